// The executable's and the user's directories and names. Each is computed on first use, on
// the game thread during start-up, and kept for the life of the process.
#include "HAL/PlatformProcess.h"
#include "Containers/String.h"
#include "Containers/StringConv.h"
#include "HAL/PlatformDirectoryRules.h"
#include "Misc/Paths.h"
#include "Misc/Utf8Decoding.h"

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace
{
    // Text must be NUL-terminated, since its byte count comes from strlen. The decoded text is
    // appended to Out, not put in its place.
    void AppendUtf8(const char* Text, FString& Out)
    {
        Utf8AppendToString(reinterpret_cast<const uint8*>(Text), static_cast<int32>(std::strlen(Text)), Out);
    }

    // An empty path is left empty, so a folder that could not be found stays empty instead of
    // becoming the root /.
    void EnsureTrailingSlash(FString& Path)
    {
        if (!Path.IsEmpty() && !Path.EndsWith(TEXT("/")))
        {
            Path += TEXT("/");
        }
    }

    FString ExecutablePath()
    {
        FString Result;
        char Buffer[4096];
        // readlink does not terminate what it writes, so one byte is held back for the terminator.
        // On failure the result is empty, and a longer path is cut to 4095 bytes.
        const ssize_t Length = readlink("/proc/self/exe", Buffer, sizeof(Buffer) - 1);
        if (Length > 0)
        {
            Buffer[Length] = 0;
            AppendUtf8(Buffer, Result);
        }
        return Result;
    }

    // The folder named by the environment variable, else Fallback under the home folder;
    // "<VT_USER_ROOT>/UserRootName" overrides both.
    FString UserFolder(const char* UserRootName, const char* Variable, const char* HomeFallback)
    {
        FString Result;
        // Example: VT_USER_ROOT=/r with UserRootName LocalAppData gives /r/LocalAppData/. The
        // override and the named variable count only when non-empty, while HOME is used even if
        // empty.
        if (const char* UserRoot = std::getenv("VT_USER_ROOT"); UserRoot && *UserRoot)
        {
            AppendUtf8(UserRoot, Result);
            EnsureTrailingSlash(Result);
            AppendUtf8(UserRootName, Result);
        }
        else if (const char* Value = std::getenv(Variable); Value && *Value)
        {
            AppendUtf8(Value, Result);
        }
        else if (const char* Home = std::getenv("HOME"))
        {
            AppendUtf8(Home, Result);
            EnsureTrailingSlash(Result);
            AppendUtf8(HomeFallback, Result);
        }
        // With none of the three variables set, the result stays empty, since EnsureTrailingSlash
        // adds nothing to an empty path.
        EnsureTrailingSlash(Result);
        return Result;
    }

    // Copies at most Capacity - 1 characters and terminates.
    void CopyToBuffer(const FString& Text, TCHAR* Buffer, int32 Capacity)
    {
        // Capacity must be at least 1. With Capacity 4, abcdef is copied as abc plus the
        // terminator.
        const int32 Count = Text.Len() < Capacity - 1 ? Text.Len() : Capacity - 1;
        for (int32 Index = 0; Index < Count; ++Index)
        {
            Buffer[Index] = Text[Index];
        }
        Buffer[Count] = 0;
    }
}

const TCHAR* FWindowsPlatformProcess::GetExecutableDir()
{
    // The directory is built once, on the first call. The returned pointer points into this static
    // and stays valid for the life of the process.
    static FString ExecutableDir = PlatformDirectoryRules::ExecutableDirFromModulePath(ExecutablePath());
    return *ExecutableDir;
}

void FWindowsPlatformProcess::ChangeToExecutableDir()
{
    const FString Directory = GetExecutableDir();
    if (!Directory.IsEmpty())
    {
        const FWideToUtf8 Utf8(*Directory, Directory.Len(), 1);
        if (chdir(Utf8.Get()) != 0)
        {
            // The relative directory rules then resolve against the directory the program
            // was started in; nothing else depends on the change.
        }
    }
}

const TCHAR* FWindowsPlatformProcess::ExecutableName(bool bRemoveExtension)
{
    static TCHAR BaseName[512];
    static TCHAR CleanName[512];
    static bool bFilled = false;
    // Both static buffers start zeroed, so when the executable path cannot be read both names are
    // empty strings. bFilled is set first, so the read is never retried.
    if (!bFilled)
    {
        bFilled = true;
        const FString Path = ExecutablePath();
        if (!Path.IsEmpty())
        {
            CopyToBuffer(FPathHelpers::GetBaseFilename(Path), BaseName, 512);
            CopyToBuffer(FPathHelpers::GetCleanFilename(Path), CleanName, 512);
        }
    }
    return bRemoveExtension ? BaseName : CleanName;
}

const TCHAR* FWindowsPlatformProcess::GetHostComputerName()
{
    static TCHAR ComputerName[256];
    static bool bFilled = false;
    if (!bFilled)
    {
        bFilled = true;
        char Buffer[256] = {};
        // One byte is held back from gethostname and the buffer is zeroed, so the text stays
        // terminated even if the name is cut short.
        if (gethostname(Buffer, sizeof(Buffer) - 1) == 0)
        {
            FString Name;
            AppendUtf8(Buffer, Name);
            CopyToBuffer(Name, ComputerName, 256);
        }
    }
    return ComputerName;
}

const TCHAR* FWindowsPlatformProcess::GetLoginName(bool bOnlyAlphaNumeric)
{
    static TCHAR LoginName[256];
    static TCHAR FilteredLoginName[256];
    static bool bFilled = false;
    if (!bFilled)
    {
        bFilled = true;
        FString Name;
        // The effective user's password entry is tried first, then USER; with neither, both names
        // are empty. The filtered name is made from the 255-character buffer copy, so it never
        // sees more than that.
        if (const passwd* Entry = getpwuid(geteuid()); Entry && Entry->pw_name)
        {
            AppendUtf8(Entry->pw_name, Name);
        }
        else if (const char* User = std::getenv("USER"))
        {
            AppendUtf8(User, Name);
        }
        CopyToBuffer(Name, LoginName, 256);
        CopyToBuffer(PlatformDirectoryRules::FilterLoginName(LoginName), FilteredLoginName, 256);
    }
    return bOnlyAlphaNumeric ? FilteredLoginName : LoginName;
}

const TCHAR* FWindowsPlatformProcess::GetBinariesSubdirectory()
{
    return TEXT("Win32");
}

const FString& FWindowsPlatformProcess::GetUserLocalAppDataDir()
{
    // XDG_DATA_HOME is used, else .local/share under HOME, unless VT_USER_ROOT applies. The result
    // ends in a slash unless empty.
    static FString LocalAppDataDir = UserFolder("LocalAppData", "XDG_DATA_HOME", ".local/share");
    return LocalAppDataDir;
}

const FString& FWindowsPlatformProcess::GetSharedAppDataDir()
{
    static FString SharedAppDataDir = []
    {
        FString Result;
        if (const char* UserRoot = std::getenv("VT_USER_ROOT"); UserRoot && *UserRoot)
        {
            AppendUtf8(UserRoot, Result);
            EnsureTrailingSlash(Result);
            Result += TEXT("SharedAppData");
        }
        else if (const char* DataDirs = std::getenv("XDG_DATA_DIRS"); DataDirs && *DataDirs)
        {
            AppendUtf8(DataDirs, Result);
            // XDG_DATA_DIRS is a colon-separated list and only its first entry is used: /a:/b
            // gives /a, and the fixed subfolder is then appended.
            const int32 Colon = Result.FindChar(':');
            if (Colon != INDEX_NONE)
            {
                Result = Result.Left(Colon);
            }
        }
        else
        {
            Result = TEXT("/usr/local/share");
        }
        // Unlike the other folders, this one always ends in a slash and is never empty, since a
        // fixed subfolder is appended in every case.
        return Result + TEXT("/Tarnwell/");
    }();
    return SharedAppDataDir;
}

const FString& FWindowsPlatformProcess::GetUserDocumentsDir()
{
    static FString DocumentsDir = []
    {
        FString Result;
        // VT_USER_ROOT wins, then XDG_DOCUMENTS_DIR, then Documents under HOME. With none set, the
        // result stays empty.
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
