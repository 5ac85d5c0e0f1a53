/*
 * Implements a few process-status calls on top of the ELF module walk, for the current process
 * only. Process ids come from the numeric entries of /proc. Module handles are module base
 * addresses, and each per-module call resolves its handle through FindModule, where a null handle
 * picks the first module the walk reports. Errors are reported through SetLastError, with the
 * invalid-handle code for another process, and the module-not-found and invalid-parameter codes.
 */
#include "Psapi.h"

#include "ElfModules.h"

#include <cctype>
#include <cstring>
#include <dirent.h>

using namespace DbgHelpCompat;

namespace
{
    // Any handle other than GetCurrentProcess() is refused with ERROR_INVALID_HANDLE.
    bool IsCurrentProcess(HANDLE Process)
    {
        if (Process != GetCurrentProcess())
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        return true;
    }

    // Module null stands for the executable.
    bool FindModule(HMODULE Module, FElfModule& OutModule)
    {
        bool bFound = false;
        if (Module == nullptr)
        {
            // The callback copies the first candidate and returns false, where EnumProcessModules
            // returns true to continue, so only the first module reported is kept.
            ForEachModule([](const FElfModule& Candidate, void* UserData) {
                *static_cast<FElfModule*>(UserData) = Candidate;
                return false;
            }, &OutModule);
            bFound = true;
        }
        else
        {
            // Other handles are matched as base addresses, the values EnumProcessModules hands
            // out.
            bFound = FindModuleByBase(reinterpret_cast<std::uintptr_t>(Module), OutModule);
        }
        if (!bFound)
        {
            SetLastError(ERROR_MOD_NOT_FOUND);
        }
        return bFound;
    }

    DWORD CopyModuleText(HANDLE Process, HMODULE Module, LPSTR Buffer, DWORD Size, bool bBaseName)
    {
        FElfModule Found;
        // The process and module are checked before the buffer, so a bad handle reports its own
        // error even when the buffer is null.
        if (!IsCurrentProcess(Process) || !FindModule(Module, Found))
        {
            return 0;
        }
        if (Buffer == nullptr || Size == 0)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // Copies the full path, or only its file-name part, cut to Size, and returns what CopyCut
        // reports.
        return static_cast<DWORD>(CopyCut(Buffer, Size, bBaseName ? FileNamePart(Found.Path) : Found.Path));
    }
}

BOOL EnumProcesses(DWORD* ProcessIds, DWORD Bytes, DWORD* BytesReturned)
{
    if (ProcessIds == nullptr || BytesReturned == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DIR* Directory = opendir("/proc");
    if (Directory == nullptr)
    {
        return FALSE;
    }
    // Byte counts round down to whole DWORDs; fewer than 4 bytes gives a capacity of 0 and an
    // empty TRUE result.
    const DWORD Capacity = Bytes / sizeof(DWORD);
    DWORD Count = 0;
    while (dirent* Entry = readdir(Directory))
    {
        // Stops once the array is full without any separate signal, so a full result may mean more
        // processes exist.
        if (Count == Capacity)
        {
            break;
        }
        DWORD Id = 0;
        const char* Name = Entry->d_name;
        // Only all-digit names are process ids; entries such as "self" are skipped.
        bool bNumber = *Name != '\0';
        for (; *Name != '\0'; ++Name)
        {
            if (!std::isdigit(static_cast<unsigned char>(*Name)))
            {
                bNumber = false;
                break;
            }
            Id = Id * 10 + static_cast<DWORD>(*Name - '0');
        }
        if (bNumber)
        {
            ProcessIds[Count++] = Id;
        }
    }
    closedir(Directory);
    *BytesReturned = Count * sizeof(DWORD);
    return TRUE;
}

BOOL EnumProcessModules(HANDLE Process, HMODULE* Modules, DWORD Bytes, LPDWORD BytesNeeded)
{
    if (!IsCurrentProcess(Process))
    {
        return FALSE;
    }
    // A null array is allowed with Bytes 0, to ask only for the needed size.
    if (BytesNeeded == nullptr || (Modules == nullptr && Bytes != 0))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct FList
    {
        HMODULE* Modules;
        DWORD Capacity;
        DWORD Count;
    } List{Modules, static_cast<DWORD>(Bytes / sizeof(HMODULE)), 0};
    ForEachModule([](const FElfModule& Module, void* UserData) {
        FList& Out = *static_cast<FList*>(UserData);
        // Modules beyond the capacity are still counted, so BytesNeeded reports the full size.
        // With 5 modules and room for 2, two handles are stored and BytesNeeded is 5 *
        // sizeof(HMODULE).
        if (Out.Count < Out.Capacity)
        {
            // A module's handle is its base address.
            Out.Modules[Out.Count] = reinterpret_cast<HMODULE>(Module.Base);
        }
        ++Out.Count;
        return true;
    }, &List);
    *BytesNeeded = List.Count * sizeof(HMODULE);
    return TRUE;
}

DWORD GetModuleFileNameExA(HANDLE Process, HMODULE Module, LPSTR Filename, DWORD Size)
{
    return CopyModuleText(Process, Module, Filename, Size, false);
}

DWORD GetModuleBaseNameA(HANDLE Process, HMODULE Module, LPSTR BaseName, DWORD Size)
{
    return CopyModuleText(Process, Module, BaseName, Size, true);
}

BOOL GetModuleInformation(HANDLE Process, HMODULE Module, LPMODULEINFO ModuleInfo, DWORD Bytes)
{
    FElfModule Found;
    if (!IsCurrentProcess(Process) || !FindModule(Module, Found))
    {
        return FALSE;
    }
    if (ModuleInfo == nullptr || Bytes < sizeof(MODULEINFO))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ModuleInfo->lpBaseOfDll = reinterpret_cast<LPVOID>(Found.Base);
    // The size spans from the base to the module's end, stored in 32 bits.
    ModuleInfo->SizeOfImage = static_cast<DWORD>(Found.End - Found.Base);
    ModuleInfo->EntryPoint = reinterpret_cast<LPVOID>(Found.Entry);
    return TRUE;
}
