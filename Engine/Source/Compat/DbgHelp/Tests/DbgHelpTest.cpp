/*
 * Tests the symbol engine and stack walking against a known call chain, a deliberate fault and the
 * module queries, checking names, source lines, displacements and module data. Each test opens its
 * own symbol session through FSymbolSession, which saves the options, initialises with every
 * module loaded and undoes both on scope exit, so tests do not leak options into each other.
 * Frames are captured first and stored in plain arrays; names and lines are looked up only
 * afterwards, through SymbolName and SourceLine. In the fault test the walk runs inside the
 * SIGSEGV handler and the session is opened only after the handler has jumped out.
 */
#include "DbgHelp.h"
#include "Psapi.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <csignal>
#include <cstring>
#include <string>
#include <ucontext.h>

namespace
{
    // Opens a symbol session over every loaded module for one test.
    struct FSymbolSession
    {
        // The constructor cannot assert, so bReady records whether SymInitialize succeeded and
        // each test asserts on it; the default options give undecorated names, line look-ups and
        // deferred table reads.
        explicit FSymbolSession(DWORD Options = SYMOPT_UNDNAME | SYMOPT_LOAD_LINES | SYMOPT_DEFERRED_LOADS)
        {
            SavedOptions = SymGetOptions();
            SymSetOptions(Options);
            bReady = SymInitialize(GetCurrentProcess(), nullptr, TRUE) != FALSE;
        }
        // SymCleanup leaves the options as they are, so they are restored explicitly; otherwise a
        // session opened with SYMOPT_LOAD_LINES alone would leave mangled names for later tests.
        ~FSymbolSession()
        {
            SymCleanup(GetCurrentProcess());
            SymSetOptions(SavedOptions);
        }
        DWORD SavedOptions;
        bool bReady;
    };

    std::string SymbolName(DWORD64 Address, DWORD64* OutDisplacement = nullptr)
    {
        // Name is a one-character trailing array, so the name's characters run on into the 512
        // extra bytes; alignas makes the cast to the record valid, and MaxNameLength of 512 counts
        // the terminator, so the room is enough.
        alignas(IMAGEHLP_SYMBOL64) char Storage[sizeof(IMAGEHLP_SYMBOL64) + 512] = {};
        IMAGEHLP_SYMBOL64* Symbol = reinterpret_cast<IMAGEHLP_SYMBOL64*>(Storage);
        Symbol->SizeOfStruct = sizeof(Storage);
        Symbol->MaxNameLength = 512;
        if (!SymGetSymFromAddr64(GetCurrentProcess(), Address, OutDisplacement, Symbol))
        {
            return "<none>";
        }
        return Symbol->Name;
    }

    // FileName belongs to the engine and is valid only until SymCleanup, so it is copied into
    // OutFile while the session is still open.
    bool SourceLine(DWORD64 Address, std::string& OutFile, DWORD& OutLine)
    {
        IMAGEHLP_LINE64 Line = {};
        Line.SizeOfStruct = sizeof(Line);
        DWORD Displacement = 0;
        if (!SymGetLineFromAddr64(GetCurrentProcess(), Address, &Displacement, &Line))
        {
            return false;
        }
        OutFile = Line.FileName;
        OutLine = Line.LineNumber;
        return true;
    }

    // The length guard keeps Text.size() - Length from wrapping around when the suffix is longer
    // than the text.
    bool EndsWith(const std::string& Text, const char* Suffix)
    {
        const size_t Length = std::strlen(Suffix);
        return Text.size() >= Length && Text.compare(Text.size() - Length, Length, Suffix) == 0;
    }
}

// A known call chain: Outer -> Middle -> Inner, each doing work after its call so that the
// return addresses stay inside the caller.
namespace DbgHelpChain
{
    // Results are gathered inside Inner and checked only after the chain has returned, so that no
    // test macro adds frames to the captured stack; each array has 32 slots.
    struct FFrames
    {
        PVOID BackTrace[32] = {};
        WORD Captured = 0;
        PVOID Skipped[32] = {};
        WORD CapturedSkipped = 0;
        DWORD64 Walked[32] = {};
        int NumWalked = 0;
    };

    // volatile stops the compiler from dropping the increments that follow each call.
    volatile int GSideEffect = 0;

    // Captures the same stack with skip 0 and skip 1 so the test can compare them shifted by one,
    // then walks from a context captured a few instructions later.
    __attribute__((noinline)) void Inner(FFrames& Frames)
    {
        Frames.Captured = RtlCaptureStackBackTrace(0, 32, Frames.BackTrace, nullptr);
        Frames.CapturedSkipped = RtlCaptureStackBackTrace(1, 32, Frames.Skipped, nullptr);

        CONTEXT Context;
        RtlCaptureContext(&Context);
        STACKFRAME64 Frame = {};
        // The first call with the zeroed frame reports Inner itself, at the point where
        // RtlCaptureContext returned; the loop ends after 32 frames or when StackWalk64 finds no
        // caller.
        while (Frames.NumWalked < 32 &&
               StackWalk64(IMAGE_FILE_MACHINE_AMD64, GetCurrentProcess(), GetCurrentThread(), &Frame, &Context, nullptr,
                           SymFunctionTableAccess64, SymGetModuleBase64, nullptr))
        {
            Frames.Walked[Frames.NumWalked++] = Frame.AddrPC.Offset;
            EXPECT_EQ(Frame.AddrPC.Mode, AddrModeFlat);
            // A zero frame address marks the outermost frame: it is recorded, and then the walk
            // stops.
            if (Frame.AddrFrame.Offset == 0)
            {
                break;
            }
            // The stack grows downwards, so the caller's stack pointer (the canonical frame
            // address) must lie above this frame's.
            EXPECT_GT(Frame.AddrFrame.Offset, Frame.AddrStack.Offset) << "the caller's stack lies above the frame's";
        }
        GSideEffect = GSideEffect + 1;
    }

    __attribute__((noinline)) void Middle(FFrames& Frames)
    {
        Inner(Frames);
        GSideEffect = GSideEffect + 1;
    }

    __attribute__((noinline)) void Outer(FFrames& Frames)
    {
        Middle(Frames);
        GSideEffect = GSideEffect + 1;
    }

    struct FWidget
    {
        // A const member function with parameters, so that its decorated name differs clearly from
        // its undecorated one.
        __attribute__((noinline)) int Measure(int Scale, const char* Label) const
        {
            return Scale * static_cast<int>(std::strlen(Label)) + GSideEffect;
        }
    };
}

namespace
{
    // Internal linkage: found through the symbol table only.
    __attribute__((noinline)) int HiddenHelper(int Value)
    {
        return Value * 3 + DbgHelpChain::GSideEffect;
    }
}

// Entries 0 to 2 are the program counters in Inner, Middle and Outer; entry 3 is the body of the
// test function as the test framework names it.
TEST(DbgHelp, CapturedAndWalkedFramesNameTheCallChain)
{
    FSymbolSession Session;
    ASSERT_TRUE(Session.bReady);
    DbgHelpChain::FFrames Frames;
    DbgHelpChain::Outer(Frames);

    // Three chain frames plus the test body.
    ASSERT_GE(Frames.Captured, 4);
    const char* const Expected[] = {"DbgHelpChain::Inner", "DbgHelpChain::Middle", "DbgHelpChain::Outer"};
    for (int Index = 0; Index < 3; ++Index)
    {
        const DWORD64 Address = reinterpret_cast<DWORD64>(Frames.BackTrace[Index]);
        EXPECT_EQ(SymbolName(Address), Expected[Index]) << "frame " << Index;
        std::string File;
        DWORD Line = 0;
        ASSERT_TRUE(SourceLine(Address, File, Line)) << "frame " << Index;
        EXPECT_TRUE(EndsWith(File, "/DbgHelpTest.cpp")) << File;
        EXPECT_GT(Line, 60u);
        EXPECT_LT(Line, 130u);
    }
    EXPECT_EQ(SymbolName(reinterpret_cast<DWORD64>(Frames.BackTrace[3])), "DbgHelp_CapturedAndWalkedFramesNameTheCallChain_Test::TestBody");

    // Skipping one frame drops Inner; the rest is the same stack.
    ASSERT_EQ(Frames.CapturedSkipped + 1, Frames.Captured);
    // With one frame skipped, each entry is the next one of the full capture; e.g. Skipped[0]
    // equals BackTrace[1], the return address in Middle.
    for (int Index = 0; Index < Frames.CapturedSkipped; ++Index)
    {
        EXPECT_EQ(Frames.Skipped[Index], Frames.BackTrace[Index + 1]) << "frame " << Index;
    }

    // The walk from a captured context starts in Inner and meets the same callers.
    ASSERT_GE(Frames.NumWalked, 4);
    // Walked[0] was taken at a different point in Inner than BackTrace[0], so only its name is
    // compared; the callers' return addresses must match exactly.
    EXPECT_EQ(SymbolName(Frames.Walked[0]), "DbgHelpChain::Inner");
    for (int Index = 1; Index < 4; ++Index)
    {
        EXPECT_EQ(Frames.Walked[Index], reinterpret_cast<DWORD64>(Frames.BackTrace[Index])) << "frame " << Index;
    }
    EXPECT_GE(Frames.NumWalked, Frames.Captured - 1) << "the walk reaches the outermost frames too";
}

TEST(DbgHelp, NamesAreUndecoratedOnlyWhenAsked)
{
    // A non-virtual member function pointer holds the function's address in its first word.
    const auto MemberPointer = &DbgHelpChain::FWidget::Measure;
    // A member function pointer cannot be cast to an integer, so its first word is copied out with
    // memcpy.
    DWORD64 Member = 0;
    std::memcpy(&Member, &MemberPointer, sizeof(Member));
    const DWORD64 Hidden = reinterpret_cast<DWORD64>(&HiddenHelper);
    {
        FSymbolSession Session;
        ASSERT_TRUE(Session.bReady);
        DWORD64 Displacement = 99;
        // Displacement starts at 99 so that an unwritten output shows; one byte past the first
        // address gives a displacement of 1.
        EXPECT_EQ(SymbolName(Member + 1, &Displacement), "DbgHelpChain::FWidget::Measure");
        EXPECT_EQ(Displacement, 1u);
        EXPECT_EQ(SymbolName(Hidden), "(anonymous namespace)::HiddenHelper");
    }
    {
        // Without SYMOPT_UNDNAME the name comes back exactly as the symbol table holds it.
        FSymbolSession Session(SYMOPT_LOAD_LINES);
        ASSERT_TRUE(Session.bReady);
        EXPECT_EQ(SymbolName(Member), "_ZNK12DbgHelpChain7FWidget7MeasureEiPKc");
    }
}

TEST(DbgHelp, SymbolRecordsAreCutToTheirRoom)
{
    FSymbolSession Session;
    ASSERT_TRUE(Session.bReady);
    // Filling the buffer with 'X' shows any byte written past the room that was given.
    alignas(IMAGEHLP_SYMBOL64) char Storage[sizeof(IMAGEHLP_SYMBOL64) + 16];
    std::memset(Storage, 'X', sizeof(Storage));
    IMAGEHLP_SYMBOL64* Symbol = reinterpret_cast<IMAGEHLP_SYMBOL64*>(Storage);
    Symbol->SizeOfStruct = sizeof(Storage);
    // Room for 8 characters including the terminator: "DbgHelpChain::Outer" is cut to its first 7
    // characters, so Name[7] is the terminator and Name[8] must still be 'X'.
    Symbol->MaxNameLength = 8;
    ASSERT_TRUE(SymGetSymFromAddr64(GetCurrentProcess(), reinterpret_cast<DWORD64>(&DbgHelpChain::Outer), nullptr, Symbol));
    EXPECT_STREQ(Symbol->Name, "DbgHelp");
    EXPECT_EQ(Symbol->Name[8], 'X') << "nothing written past MaxNameLength";

    // A SizeOfStruct smaller than the record makes the look-up fail.
    Symbol->SizeOfStruct = 4;
    EXPECT_FALSE(SymGetSymFromAddr64(GetCurrentProcess(), reinterpret_cast<DWORD64>(&DbgHelpChain::Outer), nullptr, Symbol));
}

TEST(DbgHelp, LookUpsFailOutsideModulesAndWithoutASession)
{
    const DWORD64 Function = reinterpret_cast<DWORD64>(&DbgHelpChain::Outer);
    // Without a session, every look-up fails.
    EXPECT_EQ(SymbolName(Function), "<none>") << "no session yet";
    // Only the current process's handle is accepted.
    EXPECT_FALSE(SymInitialize(reinterpret_cast<HANDLE>(0x1234), nullptr, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    FSymbolSession Session(SYMOPT_UNDNAME);
    ASSERT_TRUE(Session.bReady);
    EXPECT_FALSE(SymInitialize(GetCurrentProcess(), nullptr, TRUE)) << "already initialised";
    EXPECT_EQ(SymbolName(0x10), "<none>");
    std::string File;
    DWORD Line = 0;
    // This session was opened without SYMOPT_LOAD_LINES, so line look-ups fail even where debug
    // data exists.
    EXPECT_FALSE(SourceLine(Function, File, Line)) << "lines were not asked for";
    IMAGEHLP_MODULE64 Module = {};
    Module.SizeOfStruct = sizeof(Module);
    EXPECT_FALSE(SymGetModuleInfo64(GetCurrentProcess(), 0x10, &Module));
    EXPECT_EQ(SymGetModuleBase64(GetCurrentProcess(), 0x10), 0u);
}

TEST(DbgHelp, ModulesAreNamedByTheirImages)
{
    char ExecutablePath[4096] = {};
    // readlink writes no terminator; the zeroed buffer, read into one byte less than its size,
    // keeps one.
    ASSERT_GT(readlink("/proc/self/exe", ExecutablePath, sizeof(ExecutablePath) - 1), 0);
    const DWORD64 Function = reinterpret_cast<DWORD64>(&DbgHelpChain::Outer);

    FSymbolSession Session;
    ASSERT_TRUE(Session.bReady);
    IMAGEHLP_MODULE64 Module = {};
    Module.SizeOfStruct = sizeof(Module);
    ASSERT_TRUE(SymGetModuleInfo64(GetCurrentProcess(), Function, &Module));
    EXPECT_STREQ(Module.ImageName, ExecutablePath);
    // The module name is the image's file name without any extension.
    EXPECT_STREQ(Module.ModuleName, "CompatDbgHelpTests");
    EXPECT_EQ(Module.SymType, SymDia);
    EXPECT_GT(Module.NumSyms, 0u);
    EXPECT_LE(Module.BaseOfImage, Function);
    EXPECT_GT(Module.BaseOfImage + Module.ImageSize, Function);

    // Psapi, the symbol engine and the module-base query agree on the base address.
    MODULEINFO Info = {};
    // A null module stands for the executable.
    ASSERT_TRUE(GetModuleInformation(GetCurrentProcess(), nullptr, &Info, sizeof(Info)));
    EXPECT_EQ(reinterpret_cast<DWORD64>(Info.lpBaseOfDll), Module.BaseOfImage);
    EXPECT_EQ(Info.SizeOfImage, Module.ImageSize);
    EXPECT_EQ(SymGetModuleBase64(GetCurrentProcess(), Function), Module.BaseOfImage);
    // Any address inside Outer, here Outer + 2, gives Outer's first address back as a pointer.
    EXPECT_EQ(SymFunctionTableAccess64(GetCurrentProcess(), Function + 2), reinterpret_cast<PVOID>(Function));

    // The error is set to something else first, so ERROR_SUCCESS afterwards proves that
    // SymLoadModule64 set it.
    SetLastError(ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SymLoadModule64(GetCurrentProcess(), nullptr, ExecutablePath, "CompatDbgHelpTests", Module.BaseOfImage,
                              Module.ImageSize), 0u);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "a module loaded already is no failure";
    EXPECT_EQ(SymLoadModule64(GetCurrentProcess(), nullptr, "/nonexistent/lib.so", nullptr, 0x10000000, 0x1000), 0u);
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);

    EXPECT_TRUE(SymRefreshModuleList(GetCurrentProcess()));
    EXPECT_EQ(SymbolName(Function), "DbgHelpChain::Outer") << "modules survive a refresh";
}

// An invading session knows every module from the start, whether their tables are read at
// once or on first use: loading one again is no failure and changes nothing.
TEST(DbgHelp, InvadedModulesCountAsLoadedBeforeAnyLookUp)
{
    char ExecutablePath[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", ExecutablePath, sizeof(ExecutablePath) - 1), 0);
    const DWORD64 Function = reinterpret_cast<DWORD64>(&DbgHelpChain::Outer);
    MODULEINFO Info = {};
    ASSERT_TRUE(GetModuleInformation(GetCurrentProcess(), nullptr, &Info, sizeof(Info)));
    const DWORD64 Base = reinterpret_cast<DWORD64>(Info.lpBaseOfDll);

    const DWORD OptionSets[] = {
        SYMOPT_UNDNAME | SYMOPT_LOAD_LINES | SYMOPT_DEFERRED_LOADS,
        SYMOPT_UNDNAME | SYMOPT_LOAD_LINES,
    };
    for (const DWORD Options : OptionSets)
    {
        // Labels any failure with the option set being tested.
        SCOPED_TRACE(testing::Message() << "options 0x" << std::hex << Options);
        FSymbolSession Session(Options);
        ASSERT_TRUE(Session.bReady);
        SetLastError(ERROR_INVALID_PARAMETER);
        // Even with deferred loads and no look-up done yet, the invaded module counts as loaded: 0
        // with ERROR_SUCCESS.
        EXPECT_EQ(SymLoadModule64(GetCurrentProcess(), nullptr, ExecutablePath, nullptr, Base, Info.SizeOfImage), 0u);
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

        EXPECT_EQ(SymbolName(Function), "DbgHelpChain::Outer");
        IMAGEHLP_MODULE64 Module = {};
        Module.SizeOfStruct = sizeof(Module);
        ASSERT_TRUE(SymGetModuleInfo64(GetCurrentProcess(), Function, &Module));
        EXPECT_EQ(Module.BaseOfImage, Base);
        EXPECT_STREQ(Module.ImageName, ExecutablePath);
        std::string File;
        DWORD Line = 0;
        EXPECT_TRUE(SourceLine(Function, File, Line));
        EXPECT_NE(File.find("DbgHelpTest.cpp"), std::string::npos) << File;
    }
}

// FSymbolSession always loads every module, so this test opens an empty session by hand and
// restores the options itself.
TEST(DbgHelp, ModulesLoadedOneByOneAfterAnEmptySession)
{
    const DWORD Options = SymGetOptions();
    SymSetOptions(SYMOPT_UNDNAME | SYMOPT_LOAD_LINES);
    // The search path is stored as given, even though one of its directories does not exist.
    ASSERT_TRUE(SymInitialize(GetCurrentProcess(), "/tmp;/nonexistent", FALSE));
    const DWORD64 Function = reinterpret_cast<DWORD64>(&DbgHelpChain::Outer);
    EXPECT_EQ(SymbolName(Function), "<none>") << "nothing loaded yet";
    char SearchPath[64] = {};
    EXPECT_TRUE(SymGetSearchPath(GetCurrentProcess(), SearchPath, sizeof(SearchPath)));
    EXPECT_STREQ(SearchPath, "/tmp;/nonexistent");

    char Path[4096] = {};
    MODULEINFO Info = {};
    ASSERT_GT(GetModuleFileNameExA(GetCurrentProcess(), nullptr, Path, sizeof(Path)), 0u);
    ASSERT_TRUE(GetModuleInformation(GetCurrentProcess(), nullptr, &Info, sizeof(Info)));
    const DWORD64 Base = reinterpret_cast<DWORD64>(Info.lpBaseOfDll);
    // A first load returns the base address it was given.
    EXPECT_EQ(SymLoadModule64(GetCurrentProcess(), nullptr, Path, nullptr, Base, Info.SizeOfImage), Base);
    EXPECT_EQ(SymbolName(Function), "DbgHelpChain::Outer");
    std::string File;
    DWORD Line = 0;
    // Without SYMOPT_DEFERRED_LOADS the tables were read by SymLoadModule64 itself.
    EXPECT_TRUE(SourceLine(Function, File, Line)) << "tables read at load time";
    EXPECT_TRUE(SymCleanup(GetCurrentProcess()));
    SymSetOptions(Options);
}

// A fault: the signal handler fills a context from the faulting thread's registers and
// walks it there, then leaves through a jump. The names are looked up afterwards.
namespace DbgHelpFault
{
    // State is global because a signal handler takes no arguments of its own.
    sigjmp_buf GJump;
    DWORD64 GWalked[16];
    volatile int GNumWalked = 0;

    // Copies the general registers into a CONTEXT and marks Rip as the faulting instruction;
    // EFlags is not copied. Only the walk runs here, because the Sym* look-ups allocate.
    void OnFault(int, siginfo_t*, void* UserContext)
    {
        const greg_t* Registers = static_cast<ucontext_t*>(UserContext)->uc_mcontext.gregs;
        CONTEXT Context = {};
        Context.ContextFlags = CONTEXT_FULL | CONTEXT_EXCEPTION_ACTIVE;
        Context.Rax = Registers[REG_RAX]; Context.Rbx = Registers[REG_RBX]; Context.Rcx = Registers[REG_RCX];
        Context.Rdx = Registers[REG_RDX]; Context.Rsi = Registers[REG_RSI]; Context.Rdi = Registers[REG_RDI];
        Context.Rbp = Registers[REG_RBP]; Context.Rsp = Registers[REG_RSP]; Context.R8 = Registers[REG_R8];
        Context.R9 = Registers[REG_R9]; Context.R10 = Registers[REG_R10]; Context.R11 = Registers[REG_R11];
        Context.R12 = Registers[REG_R12]; Context.R13 = Registers[REG_R13]; Context.R14 = Registers[REG_R14];
        Context.R15 = Registers[REG_R15]; Context.Rip = Registers[REG_RIP];
        STACKFRAME64 Frame = {};
        int Count = 0;
        // The frame starts zeroed; the loop stops after 16 frames or when StackWalk64 finds no
        // caller.
        while (Count < 16 && StackWalk64(IMAGE_FILE_MACHINE_AMD64, GetCurrentProcess(), GetCurrentThread(), &Frame,
                                         &Context, nullptr, nullptr, nullptr, nullptr))
        {
            GWalked[Count++] = Frame.AddrPC.Offset;
        }
        GNumWalked = Count;
        // siglongjmp leaves the handler; with the mask saved by sigsetjmp it also unblocks
        // SIGSEGV, so that a later fault is not blocked.
        siglongjmp(GJump, 1);
    }

    // Both the pointer and its target are volatile, so the load cannot be removed and must happen
    // at run time.
    volatile int* volatile GNowhere = nullptr;

    // Faults on purpose; the undefined-behaviour checker must let the signal happen.
    __attribute__((noinline, no_sanitize("undefined"))) int Faulting()
    {
        return *GNowhere + 1;
    }

    // The value is used after the call, so that the call is not turned into a jump and
    // CallsFaulting keeps its frame.
    __attribute__((noinline)) int CallsFaulting()
    {
        const int Value = Faulting();
        return Value + DbgHelpChain::GSideEffect;
    }
}

TEST(DbgHelp, WalkInsideASignalHandlerStartsAtTheFault)
{
    struct sigaction Action = {};
    struct sigaction Previous = {};
    Action.sa_sigaction = &DbgHelpFault::OnFault;
    Action.sa_flags = SA_SIGINFO;
    sigemptyset(&Action.sa_mask);
    // The previous handler is saved and put back once the fault has been handled.
    ASSERT_EQ(sigaction(SIGSEGV, &Action, &Previous), 0);
    // sigsetjmp returns 0 on the way in and 1 when the handler jumps back, so CallsFaulting runs
    // only once.
    if (sigsetjmp(DbgHelpFault::GJump, 1) == 0)
    {
        DbgHelpFault::CallsFaulting();
    }
    sigaction(SIGSEGV, &Previous, nullptr);

    // The session opens only after the fault, so the look-ups run outside the handler.
    FSymbolSession Session;
    ASSERT_TRUE(Session.bReady);
    ASSERT_GE(DbgHelpFault::GNumWalked, 3);
    // Frame 0 is the faulting instruction inside Faulting itself, not a return address.
    EXPECT_EQ(SymbolName(DbgHelpFault::GWalked[0]), "DbgHelpFault::Faulting");
    EXPECT_EQ(SymbolName(DbgHelpFault::GWalked[1]), "DbgHelpFault::CallsFaulting");
    EXPECT_EQ(SymbolName(DbgHelpFault::GWalked[2]), "DbgHelp_WalkInsideASignalHandlerStartsAtTheFault_Test::TestBody");
}

TEST(DbgHelp, WalkRefusesForeignThreadsAndMachines)
{
    CONTEXT Context;
    RtlCaptureContext(&Context);
    STACKFRAME64 Frame = {};
    // The calls are refused in turn for a 32-bit machine, a foreign process handle and a missing
    // context.
    EXPECT_FALSE(StackWalk64(IMAGE_FILE_MACHINE_I386, GetCurrentProcess(), GetCurrentThread(), &Frame, &Context,
                             nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(StackWalk64(IMAGE_FILE_MACHINE_AMD64, reinterpret_cast<HANDLE>(0x1234), GetCurrentThread(), &Frame,
                             &Context, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(StackWalk64(IMAGE_FILE_MACHINE_AMD64, GetCurrentProcess(), GetCurrentThread(), &Frame, nullptr,
                             nullptr, nullptr, nullptr, nullptr));
    // The refused calls leave the walk's state as it was, still zero.
    EXPECT_EQ(Frame.Reserved[0], 0u);
    PVOID Trace[4];
    DWORD Hash = 7;
    // Asking for no frames writes nothing and returns 0; Hash starts at 7 to show that the empty
    // sum, 0, is still written.
    EXPECT_EQ(RtlCaptureStackBackTrace(0, 0, Trace, &Hash), 0);
    EXPECT_EQ(Hash, 0u);
}
