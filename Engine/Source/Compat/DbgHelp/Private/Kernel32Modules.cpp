#include "Kernel32Modules.h"

#include "Psapi.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <strings.h>
#include <unistd.h>

namespace
{
    std::atomic<UINT> GErrorMode{0};

    struct FLibraryFunction
    {
        const char* Name;
        FARPROC Function;
    };

    struct FLibrary
    {
        const char* Name;
        const FLibraryFunction* Functions;
        int NumFunctions;
    };

    const FLibraryFunction GPsapiFunctions[] = {
        {"EnumProcesses", reinterpret_cast<FARPROC>(&EnumProcesses)},
        {"EnumProcessModules", reinterpret_cast<FARPROC>(&EnumProcessModules)},
        {"GetModuleFileNameExA", reinterpret_cast<FARPROC>(&GetModuleFileNameExA)},
        {"GetModuleBaseNameA", reinterpret_cast<FARPROC>(&GetModuleBaseNameA)},
        {"GetModuleInformation", reinterpret_cast<FARPROC>(&GetModuleInformation)},
    };

    // The libraries whose functions the compat layers implement; a handle is the address of
    // its entry.
    const FLibrary GLibraries[] = {
        {"psapi", GPsapiFunctions, static_cast<int>(sizeof(GPsapiFunctions) / sizeof(GPsapiFunctions[0]))},
    };

    // True when Name is Stem, or Stem followed by ".dll", ignoring case.
    bool MatchesLibraryName(const char* Name, const char* Stem)
    {
        const size_t StemLength = std::strlen(Stem);
        if (strncasecmp(Name, Stem, StemLength) != 0)
        {
            return false;
        }
        return Name[StemLength] == '\0' || strcasecmp(Name + StemLength, ".dll") == 0;
    }

    // A stand-in library added by a test; a handle is the address of its record.
    struct FAddedLibrary
    {
        std::string Stem;
        std::vector<std::string> Names;
        std::vector<FARPROC> Functions;
        int LoadCount = 0;
    };

    std::mutex GAddedLock;
    std::vector<std::unique_ptr<FAddedLibrary>> GAddedLibraries;

    std::string StemOf(const char* Name)
    {
        std::string Stem(Name);
        if (Stem.size() > 4 && strcasecmp(Stem.c_str() + Stem.size() - 4, ".dll") == 0)
        {
            Stem.resize(Stem.size() - 4);
        }
        return Stem;
    }

    // Needs GAddedLock.
    FAddedLibrary* FindAddedLibrary(HMODULE Module)
    {
        for (const std::unique_ptr<FAddedLibrary>& Library : GAddedLibraries)
        {
            if (Module == static_cast<const void*>(Library.get()))
            {
                return Library.get();
            }
        }
        return nullptr;
    }

    const FLibrary* FindLibrary(HMODULE Module)
    {
        for (const FLibrary& Library : GLibraries)
        {
            if (Module == static_cast<const void*>(&Library))
            {
                return &Library;
            }
        }
        return nullptr;
    }
}

UINT SetErrorMode(UINT Mode)
{
    return GErrorMode.exchange(Mode);
}

HMODULE LoadLibraryW(LPCWSTR FileName)
{
    if (FileName != nullptr)
    {
        // Library names are ASCII; anything else matches no library.
        char Name[64];
        size_t Length = 0;
        bool bAscii = true;
        for (; FileName[Length] != u'\0' && Length < sizeof(Name) - 1; ++Length)
        {
            bAscii = bAscii && FileName[Length] < 0x80;
            Name[Length] = static_cast<char>(FileName[Length]);
        }
        Name[Length] = '\0';
        if (bAscii && FileName[Length] == u'\0')
        {
            for (const FLibrary& Library : GLibraries)
            {
                if (MatchesLibraryName(Name, Library.Name))
                {
                    return const_cast<FLibrary*>(&Library);
                }
            }
            std::lock_guard<std::mutex> Guard(GAddedLock);
            for (const std::unique_ptr<FAddedLibrary>& Library : GAddedLibraries)
            {
                if (MatchesLibraryName(Name, Library->Stem.c_str()))
                {
                    ++Library->LoadCount;
                    return Library.get();
                }
            }
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE Module)
{
    {
        std::lock_guard<std::mutex> Guard(GAddedLock);
        if (FAddedLibrary* Added = FindAddedLibrary(Module))
        {
            if (Added->LoadCount == 0)
            {
                SetLastError(ERROR_INVALID_HANDLE);
                return FALSE;
            }
            --Added->LoadCount;
            return TRUE;
        }
    }
    if (FindLibrary(Module) == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE Module, LPCSTR ProcName)
{
    {
        std::lock_guard<std::mutex> Guard(GAddedLock);
        if (FAddedLibrary* Added = FindAddedLibrary(Module))
        {
            for (std::size_t Index = 0; ProcName != nullptr && Index < Added->Names.size(); ++Index)
            {
                if (Added->Names[Index] == ProcName)
                {
                    return Added->Functions[Index];
                }
            }
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
    }
    const FLibrary* Library = FindLibrary(Module);
    if (Library == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (ProcName != nullptr)
    {
        for (int Index = 0; Index < Library->NumFunctions; ++Index)
        {
            if (std::strcmp(Library->Functions[Index].Name, ProcName) == 0)
            {
                return Library->Functions[Index].Function;
            }
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

DWORD GetFullPathNameA(LPCSTR FileName, DWORD BufferLength, LPSTR Buffer, LPSTR* FilePart)
{
    if (FileName == nullptr || FileName[0] == '\0')
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The joined path, then normalised in place: components are copied one by one, "."
    // dropped and ".." taking back the previous component (never above the root).
    char Joined[8192];
    size_t Length = 0;
    if (FileName[0] != '/')
    {
        if (getcwd(Joined, sizeof(Joined)) == nullptr)
        {
            return 0;
        }
        Length = std::strlen(Joined);
        Joined[Length++] = '/';
    }
    const size_t NameLength = std::strlen(FileName);
    if (Length + NameLength >= sizeof(Joined))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::memcpy(Joined + Length, FileName, NameLength + 1);

    char Result[8192];
    size_t ResultLength = 0;
    const char* Cursor = Joined;
    const bool bTrailingSeparator = Joined[std::strlen(Joined) - 1] == '/';
    while (*Cursor != '\0')
    {
        while (*Cursor == '/')
        {
            ++Cursor;
        }
        const char* Start = Cursor;
        while (*Cursor != '\0' && *Cursor != '/')
        {
            ++Cursor;
        }
        const size_t ComponentLength = static_cast<size_t>(Cursor - Start);
        if (ComponentLength == 0 || (ComponentLength == 1 && Start[0] == '.'))
        {
            continue;
        }
        if (ComponentLength == 2 && Start[0] == '.' && Start[1] == '.')
        {
            while (ResultLength > 0 && Result[ResultLength - 1] != '/')
            {
                --ResultLength;
            }
            if (ResultLength > 0)
            {
                --ResultLength;
            }
            continue;
        }
        Result[ResultLength++] = '/';
        std::memcpy(Result + ResultLength, Start, ComponentLength);
        ResultLength += ComponentLength;
    }
    if (ResultLength == 0 || bTrailingSeparator)
    {
        Result[ResultLength++] = '/';
    }
    Result[ResultLength] = '\0';

    if (Buffer == nullptr || ResultLength + 1 > BufferLength)
    {
        return static_cast<DWORD>(ResultLength + 1);
    }
    std::memcpy(Buffer, Result, ResultLength + 1);
    if (FilePart != nullptr)
    {
        char* Slash = std::strrchr(Buffer, '/');
        *FilePart = Slash[1] != '\0' ? Slash + 1 : nullptr;
    }
    return static_cast<DWORD>(ResultLength);
}

namespace Win32Compat
{
    void AddCompatLibrary(const char* Name, const FCompatLibraryExport* Exports, int NumExports)
    {
        auto Library = std::make_unique<FAddedLibrary>();
        Library->Stem = StemOf(Name);
        for (int Index = 0; Index < NumExports; ++Index)
        {
            Library->Names.emplace_back(Exports[Index].Name);
            Library->Functions.push_back(Exports[Index].Function);
        }
        RemoveCompatLibrary(Name);
        std::lock_guard<std::mutex> Guard(GAddedLock);
        GAddedLibraries.push_back(std::move(Library));
    }

    void RemoveCompatLibrary(const char* Name)
    {
        const std::string Stem = StemOf(Name);
        std::lock_guard<std::mutex> Guard(GAddedLock);
        std::erase_if(GAddedLibraries, [&](const std::unique_ptr<FAddedLibrary>& Library) { return strcasecmp(Library->Stem.c_str(), Stem.c_str()) == 0; });
    }

    int GetCompatLibraryLoadCount(const char* Name)
    {
        const std::string Stem = StemOf(Name);
        std::lock_guard<std::mutex> Guard(GAddedLock);
        for (const std::unique_ptr<FAddedLibrary>& Library : GAddedLibraries)
        {
            if (strcasecmp(Library->Stem.c_str(), Stem.c_str()) == 0)
            {
                return Library->LoadCount;
            }
        }
        return -1;
    }
}
