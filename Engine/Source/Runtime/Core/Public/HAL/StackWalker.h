// Readable call stacks for crash reports: program counters of a thread's stack, each
// turned into "module!function (0xaddress) + offset bytes [file:line]" by the symbol
// engine. The symbol engine is prepared on first use and kept for the life of the process.
#pragma once

#include "CoreTypes.h"

struct CONTEXT;

// One looked-up program counter. Each text ends inside its 1024 characters.
struct FSymbolInfo
{
    ANSICHAR ModuleName[1024];
    ANSICHAR FunctionName[1024];
    ANSICHAR Filename[1024];
    int32 LineNumber;
    // Byte offset of the address within its source line.
    int32 SymbolDisplacement;
    uint64 ProgramCounter;

    FSymbolInfo();
};

struct FStackWalker
{
    // Prepares the symbol engine (again after the module list changed); true when ready.
    static bool Init();
    // Loads the symbols of every module of the process. Called by Init only.
    static void LoadModules();
    // Fills BackTrace with up to MaxDepth program counters of the calling thread's stack,
    // or of the stack Context describes; the entries after the last frame are 0.
    static void CaptureBackTrace(uint64* BackTrace, uint32 MaxDepth, CONTEXT* Context = nullptr);
    // Sets the frame limit of a capture made before the symbol engine is ready.
    static void ChooseMaxDepth();
    // Appends one line per frame (at most 100 frames, the first IgnoreCount skipped) to the
    // terminated text in Buffer of BufferSize bytes; never writes past BufferSize. With the
    // switches "CrashForOrrin" and "stdout" the text also goes to the debugger and stdout.
    static void WalkAndDump(ANSICHAR* Buffer, SIZE_T BufferSize, int32 IgnoreCount, CONTEXT* Context);
    // Prepares the symbol engine and walks the calling thread's stack once, so that the
    // modules are listed and the unwind tables read before any crash. Looks up no symbols.
    static void WarmUp();
    // Appends one frame's line; true when its function was found.
    static bool FormatFrame(int32 CurrentCallDepth, uint64 ProgramCounter, ANSICHAR* Buffer, SIZE_T BufferSize,
                            CONTEXT* Context);
    static void LookUpSymbol(uint64 ProgramCounter, FSymbolInfo& OutInfo);

    // Called when modules are loaded or unloaded: the next Init refreshes the module list.
    static void MarkModulesDirty();
    // The limit ChooseMaxDepth chose (0 before it ran).
    static uint32 GetMaxDepth();
};
