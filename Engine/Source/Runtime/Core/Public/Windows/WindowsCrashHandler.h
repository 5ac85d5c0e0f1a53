// Crash handling: a fatal error or a fault becomes one crash report, then the process ends
// with exit code 3.
//
// There are no structured exceptions on Linux. A fault arrives as a signal (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGABRT) on the thread's alternate signal stack; the handler
// turns it into an EXCEPTION_RECORD and a CONTEXT from the signal's register state and runs
// the thread's guard: the filter HandleCrashReport, then the guard's handler (a runnable
// thread's RunnableThreadCrashHandler, or the main body's fatal-error processing and forced
// exit). A fatal error under the guard (GRunningGuarded) takes the same road with code 1.
// Only the first crash of the process is reported; a thread that crashes while another
// one reports waits for that report to end the process.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Win32Exception.h"

#include <atomic>

class FPlatformThread;

// Set by the launch code around the guarded main body. A fatal error raised while it is set
// goes through HandleCrashReport; the fatal-error processing clears it.
extern std::atomic<bool> GRunningGuarded;

// Exception code of an abort (SIGABRT): 0xE0000000 (a code of the program's own) with the
// signal number. No platform code describes it, so its description is "0xe0000006".
constexpr DWORD EXCEPTION_ABORT_SIGNAL = 0xE0000000u | 6u;

// Exception code raised by the fatal-error device under the guard.
constexpr DWORD EXCEPTION_FATAL_ERROR = 1;

// The exception filter of every guard: reports the first crash of the process (stack
// walk, error history, report) and answers EXCEPTION_EXECUTE_HANDLER; a later crash
// answers at once.
LONG HandleCrashReport(LPEXCEPTION_POINTERS ExceptionInfo);

// "Unhandled Exception: " and the exception's description, cut to Capacity characters
// (terminator included). Answers the characters written. Allocates nothing.
int32 DescribeException(const EXCEPTION_RECORD& ExceptionRecord, TCHAR* OutText, int32 Capacity);
FString DescribeException(const EXCEPTION_RECORD& ExceptionRecord);

// The handler of a runnable thread's guard, run after HandleCrashReport: notes the thread in
// the error history, runs the fatal-error processing and ends the process (exit code 3).
VT_NORETURN void RunnableThreadCrashHandler(FPlatformThread* Thread);

struct FCrashHandler
{
    // Prepares the process for crashes: the crash allocator's pools, the symbol engine
    // (symbol look-up cannot run safely inside a signal handler the first time), the
    // calling thread's alternate stack, and the signal handlers. Call once, early, on the
    // main thread; later calls only prepare the calling thread.
    static void Install();
    static bool IsInstalled();

    // Gives the calling thread an alternate signal stack (so a stack overflow can be
    // handled) and records its stack bounds. Threads of the thread factory call it when
    // they start and ReleaseThread when they end.
    static bool PrepareThread();
    static void ReleaseThread();

    // The runnable thread whose guard covers the calling thread; null for the main body.
    static void SetThreadGuard(FPlatformThread* Thread);

    // The fatal-error device's road under the guard: an exception with code 1 and the
    // caller's registers, handled like a fault. Never returns.
    VT_NORETURN static void RaiseFatalError();

    // How many crashes HandleCrashReport has seen (the first one is reported).
    static int32 GetCrashHandledCount();

    // Fills an exception record from a fault signal: the signal, its si_code, the fault
    // address, the page-fault error bits of the signal context (bit 1 write, bit 4
    // instruction fetch), whether the address lies in the thread's stack guard area, and the
    // faulting instruction.
    static void FillExceptionRecord(int32 Signal, int32 SignalCode, void* FaultAddress, uint64 PageFaultErrorBits,
                                    bool bInStackGuard, void* InstructionAddress, EXCEPTION_RECORD& OutRecord);
};
