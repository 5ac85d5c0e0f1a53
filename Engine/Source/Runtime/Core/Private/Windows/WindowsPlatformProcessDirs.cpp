// The executable's and the user's directories. Both are computed on first use, on the game
// thread during start-up, and kept for the life of the process.
#include "HAL/PlatformProcess.h"
#include "Containers/String.h"
#include "Misc/Utf8Decoding.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
    void AppendUtf8(const char* Text, FString& Out)
    {
        Utf8AppendToString(reinterpret_cast<const uint8*>(Text), static_cast<int32>(std::strlen(Text)), Out);
    }

    void EnsureTrailingSlash(FString& Path)
    {
        if (!Path.IsEmpty() && !Path.EndsWith(TEXT("/")))
        {
            Path += TEXT("/");
        }
    }
}

const TCHAR* FWindowsPlatformProcess::GetExecutableDir()
{
    static FString ExecutableDir = []
    {
        FString Result;
        char Buffer[4096];
        const ssize_t Length = readlink("/proc/self/exe", Buffer, sizeof(Buffer) - 1);
        if (Length > 0)
        {
            Buffer[Length] = 0;
            if (char* LastSlash = std::strrchr(Buffer, '/'))
            {
                LastSlash[1] = 0;
                AppendUtf8(Buffer, Result);
            }
        }
        return Result;
    }();
    return *ExecutableDir;
}

const FString& FWindowsPlatformProcess::GetUserDocumentsDir()
{
    static FString DocumentsDir = []
    {
        FString Result;
        if (const char* UserRoot = std::getenv("VT_USER_ROOT"); UserRoot && *UserRoot)
        {
            AppendUtf8(UserRoot, Result);
            EnsureTrailingSlash(Result);
            Result += TEXT("Documents");
        }
        else if (const char* Documents = std::getenv("XDG_DOCUMENTS_DIR"); Documents && *Documents)
        {
            AppendUtf8(Documents, Result);
        }
        else if (const char* Home = std::getenv("HOME"))
        {
            AppendUtf8(Home, Result);
            EnsureTrailingSlash(Result);
            Result += TEXT("Documents");
        }
        EnsureTrailingSlash(Result);
        return Result;
    }();
    return DocumentsDir;
}
