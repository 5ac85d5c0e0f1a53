// The symbol engine and stack walking over Linux: program counters are captured and
// frames unwound with libunwind (from the tables the compiler emits, so frames without a
// frame pointer unwind too); function names, source lines and modules come from the ELF
// symbol tables and the DWARF data of each loaded object through libdw.
//
// Signal safety: RtlCaptureContext, RtlCaptureStackBackTrace and StackWalk64 allocate
// nothing and take no lock of their own, so a crash handler may call them inside a signal
// handler. The Sym* functions read and cache symbol files and allocate; a crash handler
// prepares the engine (SymInitialize, SymLoadModule64) before it is needed.
#pragma once

#include "Kernel32Modules.h"

typedef std::uint64_t DWORD64;
typedef DWORD64*      PDWORD64;
typedef DWORD*        PDWORD;
typedef char*         PCHAR;
typedef char*         PSTR;
typedef const char*   PCSTR;
typedef void*         PVOID;

// ---------------------------------------------------------------- thread context

constexpr DWORD CONTEXT_AMD64   = 0x00100000;
constexpr DWORD CONTEXT_CONTROL = CONTEXT_AMD64 | 0x1;
constexpr DWORD CONTEXT_INTEGER = CONTEXT_AMD64 | 0x2;
constexpr DWORD CONTEXT_FULL    = CONTEXT_CONTROL | CONTEXT_INTEGER;
// Set by whoever fills a context from a fault: Rip is then the faulting instruction
// itself, not a return address, and the walk looks up that exact address for the first
// frame (a fault in a function's first instruction still unwinds through its caller).
constexpr DWORD CONTEXT_EXCEPTION_ACTIVE = 0x08000000;

// The integer and control registers of an x86-64 thread.
struct CONTEXT
{
    DWORD ContextFlags;
    DWORD EFlags;
    DWORD64 Rax, Rcx, Rdx, Rbx, Rsp, Rbp, Rsi, Rdi;
    DWORD64 R8, R9, R10, R11, R12, R13, R14, R15;
    DWORD64 Rip;
};
typedef CONTEXT* PCONTEXT;

// The registers of the caller of RtlCaptureContext as they are after the call returns:
// Rip is the return address, Rsp the caller's stack pointer. Only the registers a call
// preserves (Rbx, Rbp, Rsp, R12-R15, Rip) are meaningful. Signal safe.
void RtlCaptureContext(PCONTEXT ContextRecord);

// The return addresses of the calling thread's stack, FramesToSkip frames after the
// caller's own skipped: entry 0 is the caller's own program counter. Returns the number
// of entries written; *BackTraceHash (when given) receives their sum. Signal safe.
WORD RtlCaptureStackBackTrace(DWORD FramesToSkip, DWORD FramesToCapture, PVOID* BackTrace, PDWORD BackTraceHash);

// ---------------------------------------------------------------- symbol engine

constexpr DWORD SYMOPT_CASE_INSENSITIVE   = 0x00000001;
constexpr DWORD SYMOPT_UNDNAME            = 0x00000002;
constexpr DWORD SYMOPT_DEFERRED_LOADS     = 0x00000004;
constexpr DWORD SYMOPT_LOAD_LINES         = 0x00000010;
constexpr DWORD SYMOPT_FAIL_CRITICAL_ERRORS = 0x00000200;
constexpr DWORD SYMOPT_EXACT_SYMBOLS      = 0x00000400;

// The options kept across SymInitialize and SymCleanup; SYMOPT_UNDNAME |
// SYMOPT_DEFERRED_LOADS at start. SYMOPT_UNDNAME turns symbol names into their source form
// without the parameter list; SYMOPT_LOAD_LINES allows source-line look-ups; without
// SYMOPT_DEFERRED_LOADS SymLoadModule64 reads a module's tables at once instead of on the
// first look-up. The other options are kept and have no effect here.
DWORD SymGetOptions();
DWORD SymSetOptions(DWORD SymOptions);

// Prepares the engine for the current process (the only one supported: any other handle
// fails with ERROR_INVALID_HANDLE). With InvadeProcess every loaded module is loaded as by
// SymLoadModule64. UserSearchPath (';'-separated directories, may be null) is where
// separate debug files are looked for besides the usual places. FALSE with
// ERROR_INVALID_PARAMETER when already initialised.
BOOL SymInitialize(HANDLE Process, PCSTR UserSearchPath, BOOL InvadeProcess);
// Forgets every module and the search path. The options stay.
BOOL SymCleanup(HANDLE Process);
BOOL SymSetSearchPath(HANDLE Process, PCSTR SearchPath);
BOOL SymGetSearchPath(HANDLE Process, PSTR SearchPath, DWORD SearchPathLength);

// Loads the symbols of the module whose image ImageName is loaded at BaseOfDll (the
// module's lowest address, as EnumProcessModules gives it). Returns BaseOfDll; 0 with
// ERROR_SUCCESS when a module at that address is loaded already, 0 with another error
// when the image cannot be read. File must be null. ModuleName may be null.
DWORD64 SymLoadModule64(HANDLE Process, HANDLE File, PCSTR ImageName, PCSTR ModuleName, DWORD64 BaseOfDll,
                        DWORD SizeOfDll);
// Drops the modules that are no longer loaded and loads those loaded since.
BOOL SymRefreshModuleList(HANDLE Process);

struct IMAGEHLP_SYMBOL64
{
    DWORD SizeOfStruct;  // at least sizeof(IMAGEHLP_SYMBOL64)
    DWORD64 Address;     // the symbol's first address
    DWORD Size;          // its size in bytes
    DWORD Flags;
    DWORD MaxNameLength; // characters of room in Name, its terminator included
    CHAR Name[1];
};
typedef IMAGEHLP_SYMBOL64* PIMAGEHLP_SYMBOL64;

struct IMAGEHLP_LINE64
{
    DWORD SizeOfStruct;  // at least sizeof(IMAGEHLP_LINE64)
    PVOID Key;
    DWORD LineNumber;
    PCHAR FileName;      // owned by the engine, valid until SymCleanup
    DWORD64 Address;     // the line's first address
};
typedef IMAGEHLP_LINE64* PIMAGEHLP_LINE64;

enum SYM_TYPE
{
    SymNone = 0,
    SymExport = 4,
    SymDia = 7,
};

struct IMAGEHLP_MODULE64
{
    DWORD SizeOfStruct;  // at least sizeof(IMAGEHLP_MODULE64)
    DWORD64 BaseOfImage;
    DWORD ImageSize;
    DWORD TimeDateStamp;
    DWORD CheckSum;
    DWORD NumSyms;
    SYM_TYPE SymType;    // SymDia with debug data, SymExport with symbol tables only
    CHAR ModuleName[32]; // the file name without its extension, cut to fit
    CHAR ImageName[256]; // the image's path, cut to fit
    CHAR LoadedImageName[256];
};
typedef IMAGEHLP_MODULE64* PIMAGEHLP_MODULE64;

// The symbol that contains Address: its name (cut to MaxNameLength - 1 characters), first
// address and size; *Displacement (when given) is Address's offset within it. Reads the
// symbol tables, so local (static) functions are found too.
BOOL SymGetSymFromAddr64(HANDLE Process, DWORD64 Address, PDWORD64 Displacement, PIMAGEHLP_SYMBOL64 Symbol);
// The source line that contains Address; *Displacement is Address's offset from the
// line's first address. Needs SYMOPT_LOAD_LINES and debug data.
BOOL SymGetLineFromAddr64(HANDLE Process, DWORD64 Address, PDWORD Displacement, PIMAGEHLP_LINE64 Line);
BOOL SymGetModuleInfo64(HANDLE Process, DWORD64 Address, PIMAGEHLP_MODULE64 ModuleInfo);
// The base of the loaded module that contains Address, 0 when none does. Signal safe.
DWORD64 SymGetModuleBase64(HANDLE Process, DWORD64 Address);
// The first address of the function that contains Address as its unwind tables describe
// it (as a pointer), null when there are no unwind tables for it.
PVOID SymFunctionTableAccess64(HANDLE Process, DWORD64 AddrBase);

// ---------------------------------------------------------------- stack walk

constexpr DWORD IMAGE_FILE_MACHINE_I386  = 0x014c;
constexpr DWORD IMAGE_FILE_MACHINE_AMD64 = 0x8664;

enum ADDRESS_MODE
{
    AddrMode1616,
    AddrMode1632,
    AddrModeReal,
    AddrModeFlat,
};

struct ADDRESS64
{
    DWORD64 Offset;
    WORD Segment;
    ADDRESS_MODE Mode;
};

struct STACKFRAME64
{
    ADDRESS64 AddrPC;     // the frame's program counter
    ADDRESS64 AddrReturn; // its return address, 0 in the outermost frame
    ADDRESS64 AddrFrame;  // its canonical frame address: the caller's stack pointer, 0 in the outermost frame
    ADDRESS64 AddrStack;  // its stack pointer
    ADDRESS64 AddrBStore;
    PVOID FuncTableEntry;
    DWORD64 Params[4];
    BOOL Far;
    BOOL Virtual;
    DWORD64 Reserved[3];  // the walk's own state: zero the frame before the first call
};
typedef STACKFRAME64* LPSTACKFRAME64;

typedef BOOL (*PREAD_PROCESS_MEMORY_ROUTINE64)(HANDLE Process, DWORD64 BaseAddress, PVOID Buffer, DWORD Size,
                                               LPDWORD BytesRead);
typedef PVOID (*PFUNCTION_TABLE_ACCESS_ROUTINE64)(HANDLE Process, DWORD64 AddrBase);
typedef DWORD64 (*PGET_MODULE_BASE_ROUTINE64)(HANDLE Process, DWORD64 Address);
typedef DWORD64 (*PTRANSLATE_ADDRESS_ROUTINE64)(HANDLE Process, HANDLE Thread, ADDRESS64* Address);

// One step of a walk over the current thread's stack. The first call (frame zeroed)
// reports the frame the context describes; each later call unwinds ContextRecord by one
// frame and reports its caller, FALSE when there is none. MachineType must be
// IMAGE_FILE_MACHINE_AMD64, Process and Thread the current ones; the stack is read
// directly and unwound with the unwinder's own tables, so ReadMemoryRoutine and
// TranslateAddress must be null. FunctionTableAccessRoutine (when given) fills
// FuncTableEntry; GetModuleBaseRoutine is not needed and may be null. Signal safe.
BOOL StackWalk64(DWORD MachineType, HANDLE Process, HANDLE Thread, LPSTACKFRAME64 StackFrame, PVOID ContextRecord,
                 PREAD_PROCESS_MEMORY_ROUTINE64 ReadMemoryRoutine,
                 PFUNCTION_TABLE_ACCESS_ROUTINE64 FunctionTableAccessRoutine,
                 PGET_MODULE_BASE_ROUTINE64 GetModuleBaseRoutine, PTRANSLATE_ADDRESS_ROUTINE64 TranslateAddress);
