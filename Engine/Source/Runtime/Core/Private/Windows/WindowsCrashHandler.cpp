// Crash handling over signals. What runs inside a signal handler:
// - the translation of the signal into an exception record and a context, the crash
//   counters, DescribeException and the appends to the error history: no allocation, no
//   lock, only stack and static storage;
// - the stack walk: the capture and unwinding are signal safe once the unwinder has run,
//   which is why Install prepares the symbol engine and walks one stack before any crash;
//   symbol look-up is not (it reads the modules' symbol and debug tables): it runs only
//   while a report is written, like the rest of the report;
// - the report and the fatal-error processing that follow allocate and take locks. They run
//   once per process on the reporting thread; a lock held by the crashed code can stall
//   them, which is the price of writing a report at all.
// The stack text buffer is static rather than taken from the allocator in use: the fault
// may have happened inside that allocator while it held its lock.
#include "Windows/WindowsCrashHandler.h"

#include "CoreGlobals.h"
#include "HAL/MallocCrash.h"
#include "HAL/MemoryBase.h"
#include "HAL/OutputDevices.h"
#include "HAL/PlatformMemory.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformThread.h"
#include "HAL/StackWalker.h"
#include "Misc/FatalError.h"
#include "Windows/WindowsPlatformCrashContext.h"

#include "DbgHelp.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

std::atomic<bool> GRunningGuarded{false};

namespace
{
    constexpr int32 StackTextSize = 65535;
    // Room for the report on the alternate stack: the stack walk, the report writer and
    // the fatal-error processing all run there.
    constexpr SIZE_T AltStackSize = 1024 * 1024;
    // Faults this far below a thread's lowest stack address count as a stack overflow:
    // the guard pages of a thread, the gap the kernel keeps below the main stack.
    constexpr uintptr_t StackGuardWindow = 1024 * 1024;
    // Nested faults on the reporting thread beyond this end the process at once.
    constexpr int32 MaxNestedFaults = 2;

    const int CrashSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };

    std::atomic<int32> GCrashHandledCount{0};
    // OS id of the thread that reports the crash; 0 until one does.
    std::atomic<pid_t> GReportingThreadId{0};
    bool GHandlersInstalled = false;
    ANSICHAR GStackText[StackTextSize];

    struct FThreadCrashState
    {
        void* AltStack = nullptr;
        SIZE_T AltStackBytes = 0;
        uintptr_t StackLow = 0;
        uintptr_t StackHigh = 0;
        FPlatformThread* Guard = nullptr;
        int32 NestedFaults = 0;
    };
    thread_local FThreadCrashState GThreadState;

    pid_t CurrentOsThreadId()
    {
        return static_cast<pid_t>(syscall(SYS_gettid));
    }

    // Text helpers that allocate nothing. Each keeps a terminator within Capacity.
    void AppendAscii(TCHAR* Out, int32 Capacity, int32& Length, const char* Text)
    {
        while (*Text != 0 && Length < Capacity - 1)
        {
            Out[Length++] = static_cast<TCHAR>(static_cast<uint8>(*Text) < 128 ? *Text : '?');
            ++Text;
        }
        if (Capacity > 0)
        {
            Out[Length] = 0;
        }
    }

    void AppendHex(TCHAR* Out, int32 Capacity, int32& Length, uint64 Value, int32 MinDigits)
    {
        char Digits[17];
        int32 Count = 0;
        do
        {
            Digits[Count++] = "0123456789abcdef"[Value & 15];
            Value >>= 4;
        } while (Value != 0);
        while (Count < MinDigits)
        {
            Digits[Count++] = '0';
        }
        char Text[19] = { '0', 'x' };
        for (int32 Index = 0; Index < Count; ++Index)
        {
            Text[2 + Index] = Digits[Count - 1 - Index];
        }
        Text[2 + Count] = 0;
        AppendAscii(Out, Capacity, Length, Text);
    }

    int32 TextLength(const TCHAR* Text, int32 Capacity)
    {
        int32 Length = 0;
        while (Length < Capacity && Text[Length] != 0)
        {
            ++Length;
        }
        return Length;
    }

    // Appends to the error history as far as it has room; its last character stays the
    // terminator.
    void AppendToHistory(const TCHAR* Text)
    {
        int32 Length = TextLength(GErrorHistory, MAX_ERROR_HISTORY_LENGTH - 1);
        while (*Text != 0 && Length < MAX_ERROR_HISTORY_LENGTH - 1)
        {
            GErrorHistory[Length++] = *Text++;
        }
        GErrorHistory[Length] = 0;
    }

    void AppendAnsiToHistory(const ANSICHAR* Text)
    {
        int32 Length = TextLength(GErrorHistory, MAX_ERROR_HISTORY_LENGTH - 1);
        while (*Text != 0 && Length < MAX_ERROR_HISTORY_LENGTH - 1)
        {
            const uint8 Char = static_cast<uint8>(*Text++);
            GErrorHistory[Length++] = static_cast<TCHAR>(Char < 128 ? Char : '?');
        }
        GErrorHistory[Length] = 0;
    }

    void WriteToStdErr(const char* Text)
    {
        SIZE_T Length = 0;
        while (Text[Length] != 0)
        {
            ++Length;
        }
        while (Length > 0)
        {
            const ssize_t Written = write(STDERR_FILENO, Text, Length);
            if (Written <= 0)
            {
                return;
            }
            Text += Written;
            Length -= static_cast<SIZE_T>(Written);
        }
    }

    // The main body's guard handler: the fatal-error processing, then the forced exit
    // (exit code 3, as the processing has marked the critical error).
    VT_NORETURN void RunMainGuardHandler()
    {
        GErrorDevice->ProcessFatalError();
        FMallocCrash::Get(GAllocator);
        GIsCriticalError = true;
        FPlatformMisc::RequestExit(true);
        _exit(3);
    }

    // The guard of the crashed thread: the filter, then the handler. A thread that is not
    // the reporting one waits for the report to end the process; a fault of the reporting
    // thread inside its own report goes straight to the handler.
    VT_NORETURN void DispatchCrash(EXCEPTION_POINTERS* Pointers)
    {
        FThreadCrashState& State = GThreadState;
        if (++State.NestedFaults > MaxNestedFaults)
        {
            WriteToStdErr("Repeated faults while handling a crash; exiting.\n");
            _exit(3);
        }

        HandleCrashReport(Pointers);

        if (GReportingThreadId.load() != CurrentOsThreadId())
        {
            for (;;)
            {
                pause();
            }
        }
        if (State.Guard != nullptr)
        {
            RunnableThreadCrashHandler(State.Guard);
        }
        RunMainGuardHandler();
    }

    bool IsInStackGuard(uintptr_t Address)
    {
        const FThreadCrashState& State = GThreadState;
        if (State.StackLow == 0)
        {
            return false;
        }
        const uintptr_t Page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        const uintptr_t WindowLow = State.StackLow > StackGuardWindow ? State.StackLow - StackGuardWindow : 0;
        return Address >= WindowLow && Address < State.StackLow + Page;
    }

    void ContextFromSignal(const ucontext_t& Signal, CONTEXT& Out)
    {
        const greg_t* Regs = Signal.uc_mcontext.gregs;
        Out.ContextFlags = CONTEXT_FULL | CONTEXT_EXCEPTION_ACTIVE;
        Out.EFlags = static_cast<DWORD>(Regs[REG_EFL]);
        Out.Rax = static_cast<DWORD64>(Regs[REG_RAX]);
        Out.Rcx = static_cast<DWORD64>(Regs[REG_RCX]);
        Out.Rdx = static_cast<DWORD64>(Regs[REG_RDX]);
        Out.Rbx = static_cast<DWORD64>(Regs[REG_RBX]);
        Out.Rsp = static_cast<DWORD64>(Regs[REG_RSP]);
        Out.Rbp = static_cast<DWORD64>(Regs[REG_RBP]);
        Out.Rsi = static_cast<DWORD64>(Regs[REG_RSI]);
        Out.Rdi = static_cast<DWORD64>(Regs[REG_RDI]);
        Out.R8 = static_cast<DWORD64>(Regs[REG_R8]);
        Out.R9 = static_cast<DWORD64>(Regs[REG_R9]);
        Out.R10 = static_cast<DWORD64>(Regs[REG_R10]);
        Out.R11 = static_cast<DWORD64>(Regs[REG_R11]);
        Out.R12 = static_cast<DWORD64>(Regs[REG_R12]);
        Out.R13 = static_cast<DWORD64>(Regs[REG_R13]);
        Out.R14 = static_cast<DWORD64>(Regs[REG_R14]);
        Out.R15 = static_cast<DWORD64>(Regs[REG_R15]);
        Out.Rip = static_cast<DWORD64>(Regs[REG_RIP]);
    }

    void CrashSignalHandler(int Signal, siginfo_t* Info, void* UserContext)
    {
        const ucontext_t& Signalled = *static_cast<const ucontext_t*>(UserContext);
        CONTEXT Context = {};
        ContextFromSignal(Signalled, Context);

        EXCEPTION_RECORD Record = {};
        const uint64 ErrorBits = static_cast<uint64>(Signalled.uc_mcontext.gregs[REG_ERR]);
        const bool bInStackGuard = Signal == SIGSEGV && IsInStackGuard(reinterpret_cast<uintptr_t>(Info->si_addr));
        FCrashHandler::FillExceptionRecord(Signal, Info->si_code, Info->si_addr, ErrorBits, bInStackGuard,
                                           reinterpret_cast<void*>(Context.Rip), Record);

        EXCEPTION_POINTERS Pointers = { &Record, &Context };
        DispatchCrash(&Pointers);
    }
}

LONG HandleCrashReport(LPEXCEPTION_POINTERS ExceptionInfo)
{
    // Its pools were reserved at installation; the allocator in use does not change.
    FMallocCrash::Get(GAllocator);

    if (GCrashHandledCount.fetch_add(1) != 0)
    {
        return EXCEPTION_EXECUTE_HANDLER;
    }
    GReportingThreadId.store(CurrentOsThreadId());

    GStackText[0] = 0;
    FStackWalker::WalkAndDump(GStackText, StackTextSize, 0, ExceptionInfo->ContextRecord);

    if (ExceptionInfo->ExceptionRecord->ExceptionCode != EXCEPTION_FATAL_ERROR)
    {
        TCHAR Description[256];
        DescribeException(*ExceptionInfo->ExceptionRecord, Description, 256);
        AppendToHistory(Description);
        AppendToHistory(TEXT("\r\n\r\n"));
    }
    AppendAnsiToHistory(GStackText);

    if (GUseReportClient)
    {
        SubmitCrashReport(ExceptionInfo, GLastFailureMessage);
    }
    else
    {
        WriteMinidump(GMinidumpFileName, ExceptionInfo);
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

int32 DescribeException(const EXCEPTION_RECORD& ExceptionRecord, TCHAR* OutText, int32 Capacity)
{
    if (OutText == nullptr || Capacity <= 0)
    {
        return 0;
    }
    int32 Length = 0;
    OutText[0] = 0;
    AppendAscii(OutText, Capacity, Length, "Unhandled Exception: ");

    const char* Name = nullptr;
    switch (ExceptionRecord.ExceptionCode)
    {
    case EXCEPTION_ACCESS_VIOLATION:
        AppendAscii(OutText, Capacity, Length, "EXCEPTION_ACCESS_VIOLATION ");
        if (ExceptionRecord.ExceptionInformation[0] == 0)
        {
            AppendAscii(OutText, Capacity, Length, "reading address ");
        }
        else if (ExceptionRecord.ExceptionInformation[0] == 1)
        {
            AppendAscii(OutText, Capacity, Length, "writing address ");
        }
        AppendHex(OutText, Capacity, Length, ExceptionRecord.ExceptionInformation[1], 8);
        return Length;
    case EXCEPTION_DATATYPE_MISALIGNMENT: Name = "EXCEPTION_DATATYPE_MISALIGNMENT"; break;
    case EXCEPTION_ILLEGAL_INSTRUCTION: Name = "EXCEPTION_ILLEGAL_INSTRUCTION"; break;
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: Name = "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"; break;
    case EXCEPTION_FLT_DENORMAL_OPERAND: Name = "EXCEPTION_FLT_DENORMAL_OPERAND"; break;
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: Name = "EXCEPTION_FLT_DIVIDE_BY_ZERO"; break;
    case EXCEPTION_FLT_INVALID_OPERATION: Name = "EXCEPTION_FLT_INVALID_OPERATION"; break;
    case EXCEPTION_INT_DIVIDE_BY_ZERO: Name = "EXCEPTION_INT_DIVIDE_BY_ZERO"; break;
    case EXCEPTION_PRIV_INSTRUCTION: Name = "EXCEPTION_PRIV_INSTRUCTION"; break;
    case EXCEPTION_STACK_OVERFLOW: Name = "EXCEPTION_STACK_OVERFLOW"; break;
    default:
        AppendHex(OutText, Capacity, Length, ExceptionRecord.ExceptionCode, 8);
        return Length;
    }
    AppendAscii(OutText, Capacity, Length, Name);
    return Length;
}

FString DescribeException(const EXCEPTION_RECORD& ExceptionRecord)
{
    TCHAR Text[256];
    DescribeException(ExceptionRecord, Text, 256);
    return FString(Text);
}

void RunnableThreadCrashHandler(FPlatformThread* Thread)
{
    if (GWarningContext != nullptr)
    {
        GWarningContext->Flush();
    }
    const FString Name = Thread != nullptr ? Thread->GetName() : FString();
    AppendToHistory(TEXT("\r\nCrash in runnable thread "));
    AppendToHistory(*Name);
    // The thread never returns to its procedure, so it has no exit code to set: the process
    // ends below.
    GErrorDevice->ProcessFatalError();
    // The fatal-error processing cleared the guard, so this ends the process (exit code 3).
    LowLevelFatalError("Runtime/Core/Private/Windows/WindowsRunnableThread", 42, TEXT("Runnable thread %s crashed."), *Name);
}

void FCrashHandler::Install()
{
    PrepareThread();
    if (GHandlersInstalled)
    {
        return;
    }
    FMallocCrash::Get(GAllocator);

    // Prepares the symbol engine (it lists the program's modules) and walks one stack, so the
    // unwinder is ready before any crash. The modules' files, symbol tables and source lines
    // are read only by a report, when it formats its stack.
    FStackWalker::Init();
    FStackWalker::WarmUp();

    struct sigaction Action = {};
    Action.sa_sigaction = &CrashSignalHandler;
    // SA_NODEFER: a fault inside the report reaches the handler again, which then ends the
    // process instead of letting the kernel kill it without an exit code.
    Action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&Action.sa_mask);
    for (const int Signal : CrashSignals)
    {
        sigaction(Signal, &Action, nullptr);
    }
    GHandlersInstalled = true;
}

bool FCrashHandler::IsInstalled()
{
    return GHandlersInstalled;
}

bool FCrashHandler::PrepareThread()
{
    FThreadCrashState& State = GThreadState;

    ULONG_PTR StackLow = 0;
    ULONG_PTR StackHigh = 0;
    GetCurrentThreadStackLimits(&StackLow, &StackHigh);
    State.StackLow = StackLow;
    State.StackHigh = StackHigh;

    if (State.AltStack != nullptr)
    {
        return true;
    }
    // One guard page below the alternate stack, so a handler that overruns it faults
    // instead of writing over other memory.
    const SIZE_T Page = static_cast<SIZE_T>(sysconf(_SC_PAGESIZE));
    void* Mapping = mmap(nullptr, AltStackSize + Page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                         -1, 0);
    if (Mapping == MAP_FAILED)
    {
        return false;
    }
    mprotect(Mapping, Page, PROT_NONE);

    stack_t AltStack = {};
    AltStack.ss_sp = static_cast<uint8*>(Mapping) + Page;
    AltStack.ss_size = AltStackSize;
    AltStack.ss_flags = 0;
    if (sigaltstack(&AltStack, nullptr) != 0)
    {
        munmap(Mapping, AltStackSize + Page);
        return false;
    }
    State.AltStack = Mapping;
    State.AltStackBytes = AltStackSize + Page;
    return true;
}

void FCrashHandler::ReleaseThread()
{
    FThreadCrashState& State = GThreadState;
    State.Guard = nullptr;
    if (State.AltStack == nullptr)
    {
        return;
    }
    stack_t Disable = {};
    Disable.ss_flags = SS_DISABLE;
    sigaltstack(&Disable, nullptr);
    // A thread that ends while the process ends leaves its stack to the process's end, as
    // the allocator does with its regions then.
    if (!FPlatformMemory::IsKeepingRegionsUntilProcessEnd())
    {
        munmap(State.AltStack, State.AltStackBytes);
    }
    State.AltStack = nullptr;
    State.AltStackBytes = 0;
}

void FCrashHandler::SetThreadGuard(FPlatformThread* Thread)
{
    GThreadState.Guard = Thread;
}

void FCrashHandler::RaiseFatalError()
{
    CONTEXT Context = {};
    RtlCaptureContext(&Context);
    EXCEPTION_RECORD Record = {};
    Record.ExceptionCode = EXCEPTION_FATAL_ERROR;
    Record.ExceptionAddress = reinterpret_cast<void*>(Context.Rip);
    EXCEPTION_POINTERS Pointers = { &Record, &Context };
    DispatchCrash(&Pointers);
}

int32 FCrashHandler::GetCrashHandledCount()
{
    return GCrashHandledCount.load();
}

void FCrashHandler::FillExceptionRecord(int32 Signal, int32 SignalCode, void* FaultAddress, uint64 PageFaultErrorBits,
                                        bool bInStackGuard, void* InstructionAddress, EXCEPTION_RECORD& OutRecord)
{
    OutRecord = EXCEPTION_RECORD{};
    OutRecord.ExceptionAddress = InstructionAddress;
    switch (Signal)
    {
    case SIGSEGV:
        if (bInStackGuard)
        {
            OutRecord.ExceptionCode = EXCEPTION_STACK_OVERFLOW;
            break;
        }
        OutRecord.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
        OutRecord.NumberParameters = 2;
        // Page-fault error code: bit 4 an instruction fetch, bit 1 a write.
        OutRecord.ExceptionInformation[0] = (PageFaultErrorBits & 0x10) ? 8 : ((PageFaultErrorBits & 0x2) ? 1 : 0);
        OutRecord.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(FaultAddress);
        break;
    case SIGBUS:
        if (SignalCode == BUS_ADRALN)
        {
            OutRecord.ExceptionCode = EXCEPTION_DATATYPE_MISALIGNMENT;
        }
        else
        {
            OutRecord.ExceptionCode = EXCEPTION_IN_PAGE_ERROR;
            OutRecord.NumberParameters = 2;
            OutRecord.ExceptionInformation[0] = (PageFaultErrorBits & 0x2) ? 1 : 0;
            OutRecord.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(FaultAddress);
        }
        break;
    case SIGILL:
        OutRecord.ExceptionCode =
            (SignalCode == ILL_PRVOPC || SignalCode == ILL_PRVREG) ? EXCEPTION_PRIV_INSTRUCTION : EXCEPTION_ILLEGAL_INSTRUCTION;
        break;
    case SIGFPE:
        switch (SignalCode)
        {
        case FPE_INTDIV: OutRecord.ExceptionCode = EXCEPTION_INT_DIVIDE_BY_ZERO; break;
        case FPE_INTOVF: OutRecord.ExceptionCode = EXCEPTION_INT_OVERFLOW; break;
        case FPE_FLTDIV: OutRecord.ExceptionCode = EXCEPTION_FLT_DIVIDE_BY_ZERO; break;
        case FPE_FLTOVF: OutRecord.ExceptionCode = EXCEPTION_FLT_OVERFLOW; break;
        case FPE_FLTUND: OutRecord.ExceptionCode = EXCEPTION_FLT_UNDERFLOW; break;
        case FPE_FLTRES: OutRecord.ExceptionCode = EXCEPTION_FLT_INEXACT_RESULT; break;
        case FPE_FLTSUB: OutRecord.ExceptionCode = EXCEPTION_ARRAY_BOUNDS_EXCEEDED; break;
        default: OutRecord.ExceptionCode = EXCEPTION_FLT_INVALID_OPERATION; break;
        }
        break;
    case SIGABRT:
        OutRecord.ExceptionCode = EXCEPTION_ABORT_SIGNAL;
        break;
    default:
        // Any other signal: a code of the program's own with the signal number.
        OutRecord.ExceptionCode = 0xE0000000u | static_cast<DWORD>(Signal);
        break;
    }
}
