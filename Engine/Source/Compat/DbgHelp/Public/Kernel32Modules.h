// The kernel32 module calls of the symbol engine's users: loading a system library by name
// and resolving its functions, the error mode, and full path names.
//
// The program is monolithic and loads nothing at run time: LoadLibraryW answers a handle
// only for the libraries whose functions this layer implements itself ("PSAPI.DLL") and
// for the stand-in libraries tests add, and GetProcAddress looks their functions up in a
// table by name.
#pragma once

#include "Win32Kernel.h"

typedef unsigned int UINT;
typedef char         CHAR;
typedef char*        LPSTR;
typedef const char*  LPCSTR;
typedef void*        HMODULE;
typedef void (*FARPROC)();

constexpr DWORD ERROR_MOD_NOT_FOUND  = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

constexpr UINT SEM_FAILCRITICALERRORS     = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX      = 0x0002;
constexpr UINT SEM_NOALIGNMENTFAULTEXCEPT = 0x0004;
constexpr UINT SEM_NOOPENFILEERRORBOX     = 0x8000;

// Sets the process's error mode and returns the previous one. The mode is only kept: no
// dialog is ever shown on this system.
UINT SetErrorMode(UINT Mode);

// A handle of a library the layer provides, matched ignoring case with or without its
// ".DLL" extension; null with ERROR_MOD_NOT_FOUND for any other name.
HMODULE LoadLibraryW(LPCWSTR FileName);
BOOL FreeLibrary(HMODULE Module);
// The function ProcName of a library from LoadLibraryW; null with ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE Module, LPCSTR ProcName);

// The absolute, normalised form of FileName ('.' and '..' resolved, relative names taken
// from the working directory) in Buffer of BufferLength characters. Returns the length
// without the terminator, or the size needed with the terminator when it does not fit.
// *FilePart (when given) points at the file-name part inside Buffer, null when the path
// ends with a separator. 0 on failure.
DWORD GetFullPathNameA(LPCSTR FileName, DWORD BufferLength, LPSTR Buffer, LPSTR* FilePart);

namespace Win32Compat
{
    struct FCompatLibraryExport
    {
        const char* Name;
        FARPROC Function;
    };

    // Test hook: makes LoadLibraryW find a library of Name (matched like the layer's own,
    // ignoring case, with or without ".dll") exporting Exports; replaces a stand-in of the
    // same name. Name and Exports are copied.
    void AddCompatLibrary(const char* Name, const FCompatLibraryExport* Exports, int NumExports);
    void RemoveCompatLibrary(const char* Name);
    // LoadLibraryW calls minus FreeLibrary calls of a stand-in since it was added; -1 when
    // there is no stand-in of that name.
    int GetCompatLibraryLoadCount(const char* Name);
}
