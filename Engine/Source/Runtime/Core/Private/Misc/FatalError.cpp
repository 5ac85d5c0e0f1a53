// The failure recorder and the low-level fatal error. The failure is recorded first, then
// the message goes to the error device, which ends the process with exit code 3.
#include "Misc/FatalError.h"

#include "Containers/String.h"
#include "Containers/StringConv.h"
#include "CoreGlobals.h"
#include "HAL/CriticalSection.h"
#include "HAL/MallocCrash.h"
#include "HAL/MemoryBase.h"
#include "HAL/OutputDevices.h"
#include "HAL/PlatformMisc.h"
#include "Misc/CharStringOps.h"
#include "Misc/LogRedirector.h"

#include <cstdarg>

TCHAR GLastFailureMessage[MAX_ERROR_MESSAGE_LENGTH];
TCHAR GErrorHistory[MAX_ERROR_HISTORY_LENGTH];

namespace
{
    // Created on first use: a failure can be recorded during static initialisation.
    FCriticalSection& GetFailureLock()
    {
        static FCriticalSection FailureLock;
        return FailureLock;
    }

    // Copies at most Capacity - 1 characters and terminates; returns the characters copied.
    int32 CopyTruncated(TCHAR* Dest, int32 Capacity, const TCHAR* Source)
    {
        int32 Count = 0;
        while (Count < Capacity - 1 && Source[Count] != 0)
        {
            Dest[Count] = Source[Count];
            ++Count;
        }
        Dest[Count] = 0;
        return Count;
    }

    // Source paths are reported from the engine's source root ("Runtime/Core/Private/..."),
    // whatever directory the program was built in.
    const ANSICHAR* TrimSourcePath(const ANSICHAR* File)
    {
        if (File == nullptr)
        {
            return "";
        }
        const ANSICHAR* Root = "Engine/Source/";
        const ANSICHAR* Best = File;
        for (const ANSICHAR* At = File; *At; ++At)
        {
            const ANSICHAR* A = At;
            const ANSICHAR* B = Root;
            while (*B && *A == *B)
            {
                ++A;
                ++B;
            }
            if (*B == 0)
            {
                Best = A;
            }
        }
        return Best;
    }
}

void ReportFailure(const TCHAR* ErrorLabel, const ANSICHAR* File, int32 Line, const TCHAR* Description, bool bIsEnsure)
{
    if (!bIsEnsure)
    {
        // Reserve the crash allocator's pools before anything else can go wrong, then get
        // the lines other threads have queued out to the devices that take them now.
        FMallocCrash::Get(GAllocator);
        GetGlobalLog()->PanicFlushThreadedLines();
    }

    FScopeLock Lock(&GetFailureLock());

    const FAnsiToWide WideFile(TrimSourcePath(File));
    const FString Text = FString::Printf(TEXT("%s [File:%s] [Line: %i] \n%s\n"),
        ErrorLabel ? ErrorLabel : TEXT(""), WideFile.Get(), Line, Description ? Description : TEXT(""));
    FPlatformMisc::WriteToDebugger(*Text);

    CopyTruncated(GLastFailureMessage, MAX_ERROR_MESSAGE_LENGTH, *Text);

    // The history is replaced by this failure, then "\r\n\r\n" as far as room remains; its
    // last character is always the terminator.
    int32 Length = CopyTruncated(GErrorHistory, MAX_ERROR_HISTORY_LENGTH, GLastFailureMessage);
    Length += CopyTruncated(GErrorHistory + Length, MAX_ERROR_HISTORY_LENGTH - Length, TEXT("\r\n\r\n"));
}

void LowLevelFatalError(const ANSICHAR* File, int32 Line, const TCHAR* Format, ...)
{
    // Formatted on the stack: the engine allocator may be what failed.
    TCHAR Message[MAX_ERROR_MESSAGE_LENGTH];
    va_list Args;
    va_start(Args, Format);
    FCharStringOps::GetVarArgs(Message, MAX_ERROR_MESSAGE_LENGTH, Format, Args);
    va_end(Args);

    ReportFailure(TEXT("LowLevelFatalError"), File, Line, Message, false);

    // The message as plain text, with the thread's verbosity and category; never returns.
    const FThreadLogContext& Context = FThreadLogContext::Get();
    GErrorDevice->Write(Message, Context.Verbosity, Context.Category);
    __builtin_unreachable();
}
