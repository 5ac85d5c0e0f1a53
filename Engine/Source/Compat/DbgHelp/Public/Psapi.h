// The process-status functions over Linux. A module is a loaded ELF object of the process
// (the executable, its shared libraries and the system's virtual one), as the dynamic
// linker lists them; its HMODULE is the address of its lowest mapped byte, its image size
// spans all of its loaded segments. Only the current process can be inspected.
#pragma once

#include "Kernel32Modules.h"

struct MODULEINFO
{
    LPVOID lpBaseOfDll;
    DWORD SizeOfImage;
    LPVOID EntryPoint;
};
typedef MODULEINFO* LPMODULEINFO;

// The ids of the running processes (from /proc) into ProcessIds of Bytes bytes; *BytesReturned
// is the number of bytes written.
BOOL EnumProcesses(DWORD* ProcessIds, DWORD Bytes, DWORD* BytesReturned);
// The process's modules, the executable first, into Modules of Bytes bytes; *BytesNeeded
// is the size of the whole list even when it does not fit.
BOOL EnumProcessModules(HANDLE Process, HMODULE* Modules, DWORD Bytes, LPDWORD BytesNeeded);
// The module's full path (Module null: the executable) in Filename of Size characters, cut
// to fit and terminated. Returns the characters written without the terminator, 0 on failure.
DWORD GetModuleFileNameExA(HANDLE Process, HMODULE Module, LPSTR Filename, DWORD Size);
// As GetModuleFileNameExA, the file-name part only.
DWORD GetModuleBaseNameA(HANDLE Process, HMODULE Module, LPSTR BaseName, DWORD Size);
BOOL GetModuleInformation(HANDLE Process, HMODULE Module, LPMODULEINFO ModuleInfo, DWORD Bytes);
