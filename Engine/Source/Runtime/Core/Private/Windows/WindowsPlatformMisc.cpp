#include "Windows/WindowsPlatformMisc.h"

#include "Containers/StringConv.h"
#include "Misc/CharStringOps.h"

#include <unistd.h>

void FWindowsPlatformMisc::WriteToDebugger(const TCHAR* Text)
{
    if (Text == nullptr)
    {
        return;
    }
    // Text crosses to Linux as UTF-8; a short write is retried until everything is out.
    const FWideToUtf8 Utf8(Text, FCharStringOps::Strlen(Text), 0);
    const char* Bytes = Utf8.Get();
    int64 Remaining = Utf8.Length();
    while (Remaining > 0)
    {
        const ssize_t Written = write(STDERR_FILENO, Bytes, static_cast<size_t>(Remaining));
        if (Written <= 0)
        {
            break;
        }
        Bytes += Written;
        Remaining -= Written;
    }
}
