// Stack walking over the symbol engine. Only Init (with module loading) takes the walker's
// lock; captures, formatting and look-ups run unlocked, their users call them from one
// thread at a time (the crash handler runs once per process).
#include "HAL/StackWalker.h"

#include "Containers/StringConv.h"
#include "HAL/CriticalSection.h"
#include "HAL/Memory.h"
#include "HAL/PlatformMisc.h"
#include "Misc/CommandLine.h"
#include "Misc/Parser.h"

#include "DbgHelp.h"
#include "Psapi.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace
{
    // Size of the capture buffer in WalkAndDump and WarmUp; frames deeper than this are never
    // formatted.
    constexpr int32 MaxDumpedFrames = 100;
    // The most frames a capture before the symbol engine is ready takes.
    constexpr uint32 FastCaptureLimit = 128;

    // Signatures of the PSAPI functions Init looks up at run time. LoadModules calls them through
    // the pointers below, which stay null until Init has found them.
    typedef BOOL (*FEnumProcesses)(DWORD*, DWORD, DWORD*);
    typedef BOOL (*FEnumProcessModules)(HANDLE, HMODULE*, DWORD, LPDWORD);
    typedef DWORD (*FGetModuleFileNameExA)(HANDLE, HMODULE, LPSTR, DWORD);
    typedef DWORD (*FGetModuleBaseNameA)(HANDLE, HMODULE, LPSTR, DWORD);
    typedef BOOL (*FGetModuleInformation)(HANDLE, HMODULE, LPMODULEINFO, DWORD);

    // Set only once Init has set the symbol engine up. Until then, CaptureBackTrace without a
    // context takes the RtlCaptureStackBackTrace path.
    std::atomic<bool> GStackWalkingInitialized{false};
    // Set by MarkModulesDirty and cleared by the next Init that reloads the modules.
    std::atomic<bool> GNeedToRefreshSymbols{false};
    // Depth cap for the fast capture path; 0 means ChooseMaxDepth has not run yet.
    std::atomic<uint32> GMaxFastCaptureDepth{0};

    FEnumProcesses GEnumProcesses = nullptr;
    FEnumProcessModules GEnumProcessModules = nullptr;
    FGetModuleFileNameExA GGetModuleFileNameExA = nullptr;
    FGetModuleBaseNameA GGetModuleBaseNameA = nullptr;
    FGetModuleInformation GGetModuleInformation = nullptr;

    // A function-local static, so the lock is built on first use whatever order other statics
    // start in.
    FCriticalSection& StackWalkLock()
    {
        static FCriticalSection Lock;
        return Lock;
    }

    // Appends Source to the terminated text in Dest of DestSize bytes, cut to fit. A
    // buffer without a terminator inside its size is left alone.
    void AppendWithin(ANSICHAR* Dest, SIZE_T DestSize, const ANSICHAR* Source)
    {
        // strnlen stops at DestSize, so a buffer with no terminator gives Used == DestSize and is
        // returned untouched.
        const SIZE_T Used = strnlen(Dest, DestSize);
        if (Used >= DestSize)
        {
            return;
        }
        SIZE_T Length = std::strlen(Source);
        // One byte is kept for the terminator. For example, with DestSize 8, Used 5 and Source
        // "abcd", only 2 characters fit, leaving 7 characters and the '\0'.
        if (Length > DestSize - 1 - Used)
        {
            Length = DestSize - 1 - Used;
        }
        std::memcpy(Dest + Used, Source, Length);
        Dest[Used + Length] = '\0';
    }

    // Empties Dest and appends, so Source is copied cut to DestSize - 1 characters. Dest[0] is
    // written unconditionally, so DestSize must be at least 1.
    void CopyWithin(ANSICHAR* Dest, SIZE_T DestSize, const ANSICHAR* Source)
    {
        Dest[0] = '\0';
        AppendWithin(Dest, DestSize, Source);
    }

    // Addresses are stored as 64-bit values, pointers widened with their sign.
    uint64 WidenAddress(const void* Address)
    {
        // The value passes through a signed pointer-width integer. On 64-bit builds it is
        // unchanged; a 32-bit pointer with its top bit set gets its upper 32 bits filled with
        // ones.
        return static_cast<uint64>(static_cast<int64>(reinterpret_cast<PTRINT>(Address)));
    }
}

// Every field starts with a placeholder text, so a failed look-up still prints something.
// LookUpSymbol overwrites only the parts it finds.
FSymbolInfo::FSymbolInfo()
    : LineNumber(0)
    , SymbolDisplacement(0)
    , ProgramCounter(0)
{
    std::memset(ModuleName, 0, sizeof(ModuleName));
    std::memset(FunctionName, 0, sizeof(FunctionName));
    std::memset(Filename, 0, sizeof(Filename));
    CopyWithin(ModuleName, sizeof(ModuleName), "UnknownModule");
    CopyWithin(FunctionName, sizeof(FunctionName), "UnknownFunction");
    CopyWithin(Filename, sizeof(Filename), "UnknownFile");
}

// Returns whether the symbol engine is ready. The first successful call sets it up, and later
// calls only reload the module list when MarkModulesDirty has asked for it. If PSAPI or any of its
// five functions cannot be found, the flag stays false and the next call tries again.
bool FStackWalker::Init()
{
    FScopeLock Lock(&StackWalkLock());
    if (!GStackWalkingInitialized)
    {
        // Keeps the system from showing a dialog box when a file cannot be opened while symbol
        // files are probed.
        SetErrorMode(SEM_NOOPENFILEERRORBOX);
        HMODULE PsapiLibrary = LoadLibraryW(TEXT("PSAPI.DLL"));
        if (PsapiLibrary != nullptr)
        {
            GEnumProcesses = reinterpret_cast<FEnumProcesses>(GetProcAddress(PsapiLibrary, "EnumProcesses"));
            GEnumProcessModules = reinterpret_cast<FEnumProcessModules>(GetProcAddress(PsapiLibrary, "EnumProcessModules"));
            GGetModuleFileNameExA =
                reinterpret_cast<FGetModuleFileNameExA>(GetProcAddress(PsapiLibrary, "GetModuleFileNameExA"));
            GGetModuleBaseNameA = reinterpret_cast<FGetModuleBaseNameA>(GetProcAddress(PsapiLibrary, "GetModuleBaseNameA"));
            GGetModuleInformation =
                reinterpret_cast<FGetModuleInformation>(GetProcAddress(PsapiLibrary, "GetModuleInformation"));
        }
        if (PsapiLibrary != nullptr && GEnumProcesses != nullptr && GEnumProcessModules != nullptr &&
            GGetModuleFileNameExA != nullptr && GGetModuleBaseNameA != nullptr && GGetModuleInformation != nullptr)
        {
            // Asks for undecorated names, symbols loaded only on first look-up, source line data,
            // no critical-error dialogs and exact symbol matches only.
            SymSetOptions(SymGetOptions() | SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_LOAD_LINES |
                          SYMOPT_FAIL_CRITICAL_ERRORS | SYMOPT_EXACT_SYMBOLS);
            // TRUE makes SymInitialize enumerate the loaded modules itself; LoadModules then loads
            // each one again with its own search path.
            SymInitialize(GetCurrentProcess(), nullptr, TRUE);
            LoadModules();
            GStackWalkingInitialized = true;
            GNeedToRefreshSymbols = false;
        }
    }
    else if (GNeedToRefreshSymbols)
    {
        // Modules loaded since the last pass are picked up here, still under the lock.
        SymRefreshModuleList(GetCurrentProcess());
        LoadModules();
        GNeedToRefreshSymbols = false;
    }
    return GStackWalkingInitialized;
}

// Called only from Init, under its lock. The module handles go into a 1024-entry stack array
// first, and into a heap buffer if the list is longer.
void FStackWalker::LoadModules()
{
    const HANDLE Process = GetCurrentProcess();
    HMODULE ModuleHandlePointer[1024];
    HMODULE* ModuleHandles = ModuleHandlePointer;
    DWORD BytesRequired = 0;
    if (!GEnumProcessModules(Process, ModuleHandles, sizeof(ModuleHandlePointer), &BytesRequired))
    {
        return;
    }
    // BytesRequired is the size of the full list; when it fits the stack array, it is also the
    // amount written.
    DWORD BytesListed = BytesRequired;
    // For example, 1500 modules on a 64-bit build need 12000 bytes, which is more than the
    // 8192-byte array, so a second listing into the heap is made.
    if (BytesRequired > sizeof(ModuleHandlePointer))
    {
        ModuleHandles = static_cast<HMODULE*>(FMemory::Malloc(BytesRequired));
        DWORD BytesRequiredAgain = 0;
        if (!GEnumProcessModules(Process, ModuleHandles, BytesRequired, &BytesRequiredAgain))
        {
            FMemory::Free(ModuleHandles);
            return;
        }
        // Modules loaded in between stay unlisted until the next refresh.
        BytesListed = BytesRequiredAgain < BytesRequired ? BytesRequiredAgain : BytesRequired;
    }

    const int32 ModuleCount = static_cast<int32>(BytesListed / sizeof(HMODULE));
    for (int32 ModuleIndex = 0; ModuleIndex < ModuleCount; ++ModuleIndex)
    {
        MODULEINFO ModuleInfo = {};
        ANSICHAR ModuleName[1024] = {};
        ANSICHAR ImageName[1024] = {};
        GGetModuleInformation(Process, ModuleHandles[ModuleIndex], &ModuleInfo, sizeof(ModuleInfo));
        GGetModuleFileNameExA(Process, ModuleHandles[ModuleIndex], ImageName, 1024);
        GGetModuleBaseNameA(Process, ModuleHandles[ModuleIndex], ModuleName, 1024);

        // Each module's symbols are searched beside it.
        ANSICHAR SearchPath[260] = {};
        ANSICHAR* FileName = nullptr;
        // GetFullPathNameA points FileName at the last path component, so cutting there leaves the
        // directory with its trailing separator. For example, "C:\Game\Bin\App.exe" becomes
        // "C:\Game\Bin\". Paths of 260 characters or more are skipped, and the previous search
        // path stays.
        const DWORD FullPathLength = GetFullPathNameA(ImageName, 260, SearchPath, &FileName);
        if (FullPathLength != 0 && FullPathLength < 260)
        {
            if (FileName != nullptr)
            {
                *FileName = '\0';
            }
            // The search path is one setting for the whole process, so it is set just before
            // loading the module it belongs to.
            SymSetSearchPath(Process, SearchPath);
        }

        SymLoadModule64(Process, nullptr, ImageName, ModuleName, WidenAddress(ModuleInfo.lpBaseOfDll),
                        ModuleInfo.SizeOfImage);
    }

    // Only the heap buffer is freed; the stack array is not.
    if (ModuleHandles != ModuleHandlePointer)
    {
        FMemory::Free(ModuleHandles);
    }
}

void FStackWalker::ChooseMaxDepth()
{
    // Windows major version 6 or later gets 128 frames, older versions 62.
    GMaxFastCaptureDepth = FWindowsPlatformMisc::IsWindowsVersionAtLeast(6) ? 128 : 62;
}

uint32 FStackWalker::GetMaxDepth()
{
    return GMaxFastCaptureDepth;
}

// Only raises the flag. The reload happens in the next Init, which WalkAndDump, WarmUp and
// LookUpSymbol all call.
void FStackWalker::MarkModulesDirty()
{
    GNeedToRefreshSymbols = true;
}

// Always fills exactly MaxDepth entries, padding unused ones with 0. With no context before Init
// it uses the quick capture; otherwise it walks the frames with StackWalk64.
void FStackWalker::CaptureBackTrace(uint64* BackTrace, uint32 MaxDepth, CONTEXT* Context)
{
    if (BackTrace == nullptr || MaxDepth == 0)
    {
        return;
    }

    if (Context == nullptr && !GStackWalkingInitialized)
    {
        if (GMaxFastCaptureDepth == 0)
        {
            ChooseMaxDepth();
        }
        void* Captured[FastCaptureLimit];
        // Depth is the smallest of the cap, MaxDepth and FastCaptureLimit. For example, MaxDepth
        // 100 with cap 128 gives 100, and with cap 62 gives 62.
        uint32 Depth = GMaxFastCaptureDepth < MaxDepth ? GMaxFastCaptureDepth.load() : MaxDepth;
        if (Depth > FastCaptureLimit)
        {
            Depth = FastCaptureLimit;
        }
        // No frames are skipped, so the first entry lies in this function.
        const uint32 NumCaptured = RtlCaptureStackBackTrace(0, Depth, Captured, nullptr);
        for (uint32 Index = 0; Index < MaxDepth; ++Index)
        {
            BackTrace[Index] = Index < NumCaptured ? WidenAddress(Captured[Index]) : 0;
        }
        return;
    }

    CONTEXT CallerContext;
    if (Context == nullptr)
    {
        // Without a given context, the walk starts from this thread's own registers at this point.
        RtlCaptureContext(&CallerContext);
        Context = &CallerContext;
    }

    // The walk updates the context it is given: work on a copy.
    CONTEXT ContextCopy = *Context;
    STACKFRAME64 StackFrame = {};
    // The walk is seeded with the x64 instruction, frame and stack pointers, all in flat
    // addressing.
    StackFrame.AddrPC.Offset = ContextCopy.Rip;
    StackFrame.AddrPC.Mode = AddrModeFlat;
    StackFrame.AddrFrame.Offset = ContextCopy.Rbp;
    StackFrame.AddrFrame.Mode = AddrModeFlat;
    StackFrame.AddrStack.Offset = ContextCopy.Rsp;
    StackFrame.AddrStack.Mode = AddrModeFlat;

    uint32 Depth = 0;
    while (Depth < MaxDepth)
    {
        // The symbol engine's function-table and module-base callbacks let StackWalk64 unwind
        // through the modules' unwind data. A failed step ends the walk.
        if (!StackWalk64(IMAGE_FILE_MACHINE_AMD64, GetCurrentProcess(), GetCurrentThread(), &StackFrame, &ContextCopy,
                         nullptr, SymFunctionTableAccess64, SymGetModuleBase64, nullptr))
        {
            break;
        }
        BackTrace[Depth++] = StackFrame.AddrPC.Offset;
        // The frame holding a zero is stored before the walk stops.
        if (StackFrame.AddrFrame.Offset == 0 || StackFrame.AddrPC.Offset == 0)
        {
            break;
        }
    }
    for (uint32 Index = Depth; Index < MaxDepth; ++Index)
    {
        BackTrace[Index] = 0;
    }
}

// Buffer must already hold terminated text, since each frame is appended to it, one per line.
// Frames start at IgnoreCount and go up to MaxDumpedFrames.
void FStackWalker::WalkAndDump(ANSICHAR* Buffer, SIZE_T BufferSize, int32 IgnoreCount, CONTEXT* Context)
{
    Init();

    uint64 StackTrace[MaxDumpedFrames];
    std::memset(StackTrace, 0, sizeof(StackTrace));
    CaptureBackTrace(StackTrace, MaxDumpedFrames, Context);

    // The first examined entry is written even when it is 0; after it a 0 ends the stack.
    const int32 FirstDepth = IgnoreCount > 0 ? IgnoreCount : 0;
    for (int32 CurrentDepth = FirstDepth; CurrentDepth < MaxDumpedFrames; ++CurrentDepth)
    {
        if (CurrentDepth > FirstDepth && StackTrace[CurrentDepth] == 0)
        {
            break;
        }
        // With a null or empty Buffer, FormatFrame writes nothing but the loop still runs.
        FormatFrame(CurrentDepth, StackTrace[CurrentDepth], Buffer, BufferSize, Context);
        if (Buffer != nullptr && BufferSize > 0)
        {
            AppendWithin(Buffer, BufferSize, "\r\n");
        }
    }

    // Only when both switches checked here are on the command line is the text also sent to the
    // debugger and printed to stdout between begin and end markers.
    if (Buffer != nullptr && FCommandLine::IsInitialized() &&
        FParser::Param(FCommandLine::Get(), TEXT("CrashForOrrin")) && FParser::Param(FCommandLine::Get(), TEXT("stdout")))
    {
        FAnsiToWide WideText(Buffer);
        FPlatformMisc::WriteToDebugger(WideText.Get());
        std::printf("\nbegin: stack for Orrin");
        std::printf("\n%s", Buffer);
        std::printf("\nend: stack for Orrin");
        std::fflush(stdout);
    }
}

void FStackWalker::WarmUp()
{
    Init();

    // One walk reads the unwind tables and sets the unwinder up. Symbol names, source lines
    // and module records are looked up only by a report: they read the modules' symbol and
    // debug tables, which a run without a crash never needs.
    uint64 StackTrace[MaxDumpedFrames];
    CaptureBackTrace(StackTrace, MaxDumpedFrames, nullptr);
}

// Appends one line of the form "Module!Name() (0x0000000140001234) + 12 bytes [File.cpp:42]". It
// returns true only when a function name was found.
bool FStackWalker::FormatFrame(int32 CurrentCallDepth, uint64 ProgramCounter, ANSICHAR* Buffer, SIZE_T BufferSize,
                               CONTEXT* Context)
{
    if (Buffer == nullptr || BufferSize == 0)
    {
        return false;
    }

    FSymbolInfo SymbolInfo;
    LookUpSymbol(ProgramCounter, SymbolInfo);

    // The module's file name: the part after the later of its last '\' and '/'.
    const ANSICHAR* ModuleName = SymbolInfo.ModuleName;
    // For example, "C:\Bin\App.exe" yields "App.exe", and a name with no separator is kept whole.
    for (const ANSICHAR* Cursor = SymbolInfo.ModuleName; *Cursor != '\0'; ++Cursor)
    {
        if (*Cursor == '\\' || *Cursor == '/')
        {
            ModuleName = Cursor + 1;
        }
    }

    ANSICHAR Line[1024];
    // The line is cut to 1023 characters on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
    std::snprintf(Line, sizeof(Line), "%s!%s (0x%016llx) + %i bytes [%s:%i]", ModuleName, SymbolInfo.FunctionName,
                  static_cast<unsigned long long>(SymbolInfo.ProgramCounter), SymbolInfo.SymbolDisplacement,
                  SymbolInfo.Filename, SymbolInfo.LineNumber);
#pragma GCC diagnostic pop
    AppendWithin(Buffer, BufferSize, Line);

    // The placeholder left by FSymbolInfo means the symbol look-up failed.
    return std::strncmp(SymbolInfo.FunctionName, "UnknownFunction", 1024) != 0;
}

// Runs three independent queries: symbol name, source line and module. Each one that fails leaves
// the placeholder from FSymbolInfo in place.
void FStackWalker::LookUpSymbol(uint64 ProgramCounter, FSymbolInfo& OutInfo)
{
    Init();
    const HANDLE Process = GetCurrentProcess();
    OutInfo.ProgramCounter = ProgramCounter;

    // The record with room for 1024 name characters.
    alignas(IMAGEHLP_SYMBOL64) uint8 SymbolStorage[sizeof(IMAGEHLP_SYMBOL64) + 1024];
    std::memset(SymbolStorage, 0, sizeof(SymbolStorage));
    IMAGEHLP_SYMBOL64* Symbol = reinterpret_cast<IMAGEHLP_SYMBOL64*>(SymbolStorage);
    Symbol->SizeOfStruct = sizeof(SymbolStorage);
    Symbol->MaxNameLength = 1024;
    if (SymGetSymFromAddr64(Process, ProgramCounter, nullptr, Symbol))
    {
        const ANSICHAR* Name = Symbol->Name;
        // Skips leading bytes below 0x20 or above 0x7F before the name is copied.
        while (*Name != '\0' && (static_cast<uint8>(*Name) < 0x20 || static_cast<uint8>(*Name) > 0x7F))
        {
            ++Name;
        }
        CopyWithin(OutInfo.FunctionName, sizeof(OutInfo.FunctionName), Name);
        // "()" is added only when it fits whole beside the name and the terminator.
        if (std::strlen(OutInfo.FunctionName) + 2 < sizeof(OutInfo.FunctionName))
        {
            AppendWithin(OutInfo.FunctionName, sizeof(OutInfo.FunctionName), "()");
        }
    }

    IMAGEHLP_LINE64 LineInfo = {};
    LineInfo.SizeOfStruct = sizeof(LineInfo);
    DWORD Displacement = 0;
    // Displacement is the byte offset from the start of the source line, so the "+ N bytes" that
    // FormatFrame prints counts from that line.
    if (SymGetLineFromAddr64(Process, ProgramCounter, &Displacement, &LineInfo))
    {
        CopyWithin(OutInfo.Filename, sizeof(OutInfo.Filename), LineInfo.FileName);
        OutInfo.LineNumber = static_cast<int32>(LineInfo.LineNumber);
        OutInfo.SymbolDisplacement = static_cast<int32>(Displacement);
    }

    IMAGEHLP_MODULE64 ModuleInfo = {};
    ModuleInfo.SizeOfStruct = sizeof(ModuleInfo);
    if (SymGetModuleInfo64(Process, ProgramCounter, &ModuleInfo))
    {
        // ImageName holds a full path; FormatFrame strips the directory.
        CopyWithin(OutInfo.ModuleName, sizeof(OutInfo.ModuleName), ModuleInfo.ImageName);
    }
}
