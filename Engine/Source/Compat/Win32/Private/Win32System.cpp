// Process ending, the module path, console control events, the timer period and the
// reported Windows version.
//
// Console control events come from signals. The signal handler only writes the event code
// into a pipe; a dispatch thread reads it and calls the handlers, so they may lock, log and
// allocate like any other code.
#include "Win32System.h"
#include "Win32Dialogs.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <exception>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

// The value comes straight from getpid, so it matches the Linux process id that other tools show.
DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

BOOL TerminateProcess(HANDLE Process, UINT ExitCode)
{
    // Only the current-process pseudo handle is accepted; any other handle fails with
    // ERROR_INVALID_HANDLE and the process keeps running.
    if (Process != GetCurrentProcess())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // _exit ends the process at once: atexit handlers, static destructors and stdio flushing do
    // not run.
    _exit(static_cast<int>(ExitCode));
}

DWORD GetModuleFileNameW(void* Module, LPWSTR Filename, DWORD Size)
{
    // Only the main executable (Module == nullptr) is served, and the buffer must hold at least
    // the terminator.
    if (Module != nullptr || Filename == nullptr || Size == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    char Path[4096];
    // readlink writes no terminator, so Length alone bounds every later read of Path.
    const ssize_t Length = readlink("/proc/self/exe", Path, sizeof(Path) - 1);
    if (Length <= 0)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // UTF-8 to UTF-16.
    std::u16string Wide;
    // Lead bytes below 0xC0 pass through as one unit. A sequence cut short by the end of the path
    // uses only the bytes present. Example: "é" is C3 A9; Lead 0xC3 gives Code 0x03 and Extra 1,
    // then (0x03 << 6) | 0x29 = 0xE9.
    for (ssize_t At = 0; At < Length;)
    {
        const unsigned char Lead = static_cast<unsigned char>(Path[At]);
        char32_t Code = Lead;
        int Extra = 0;
        if (Lead >= 0xF0) { Code = Lead & 0x07; Extra = 3; }
        else if (Lead >= 0xE0) { Code = Lead & 0x0F; Extra = 2; }
        else if (Lead >= 0xC0) { Code = Lead & 0x1F; Extra = 1; }
        ++At;
        for (int Index = 0; Index < Extra && At < Length; ++Index, ++At)
        {
            Code = (Code << 6) | (static_cast<unsigned char>(Path[At]) & 0x3F);
        }
        // Code points above the 16-bit range become a surrogate pair. Example: 0x1F600 - 0x10000 =
        // 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (Code >= 0x10000)
        {
            Code -= 0x10000;
            Wide += static_cast<char16_t>(0xD800 + (Code >> 10));
            Wide += static_cast<char16_t>(0xDC00 + (Code & 0x3FF));
        }
        else
        {
            Wide += static_cast<char16_t>(Code);
        }
    }
    // When the path does not fit, Size - 1 units and a terminator are written and Size is returned
    // with ERROR_INSUFFICIENT_BUFFER. Otherwise the length without the terminator is returned.
    if (Wide.size() >= Size)
    {
        std::memcpy(Filename, Wide.data(), (Size - 1) * sizeof(WCHAR));
        Filename[Size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return Size;
    }
    std::memcpy(Filename, Wide.data(), Wide.size() * sizeof(WCHAR));
    Filename[Wide.size()] = 0;
    return static_cast<DWORD>(Wide.size());
}

// ---------------------------------------------------------------- console control events

namespace
{
    // Function-local statics are built on first use, so the lock and the list exist even when
    // called during static initialization.
    std::mutex& ConsoleHandlerLock()
    {
        static std::mutex Lock;
        return Lock;
    }

    std::vector<PHANDLER_ROUTINE>& ConsoleHandlers()
    {
        static std::vector<PHANDLER_ROUTINE> Handlers;
        return Handlers;
    }

    // These signals are caught as console events; EventForSignal and SignalForEvent map between
    // them in both directions.
    const int ConsoleSignals[] = { SIGINT, SIGHUP, SIGTERM };
    // The write end is used by OnConsoleSignal and the read end by DispatchConsoleEvents. Both
    // stay -1 until CatchConsoleSignals succeeds.
    int EventPipe[2] = { -1, -1 };
    // Read and written only inside CatchConsoleSignals, whose one caller holds ConsoleHandlerLock.
    bool bSignalsCaught = false;

    // SIGTERM, and any other signal, counts as a shutdown.
    DWORD EventForSignal(int Signal)
    {
        switch (Signal)
        {
        case SIGINT: return CTRL_C_EVENT;
        case SIGHUP: return CTRL_CLOSE_EVENT;
        default: return CTRL_SHUTDOWN_EVENT;
        }
    }

    // The inverse mapping is used to re-raise an event that no handler took.
    int SignalForEvent(DWORD Event)
    {
        switch (Event)
        {
        case CTRL_C_EVENT: return SIGINT;
        case CTRL_CLOSE_EVENT: return SIGHUP;
        default: return SIGTERM;
        }
    }

    // The handler only calls write and saves and restores errno, so the interrupted code sees its
    // own errno unchanged.
    void OnConsoleSignal(int Signal)
    {
        const int SavedErrno = errno;
        const unsigned char Event = static_cast<unsigned char>(EventForSignal(Signal));
        // The event code is sent as one byte. A failed write drops the event.
        [[maybe_unused]] const ssize_t Written = write(EventPipe[1], &Event, 1);
        errno = SavedErrno;
    }

    void* DispatchConsoleEvents(void*)
    {
        for (;;)
        {
            unsigned char Event = 0;
            const ssize_t Read = read(EventPipe[0], &Event, 1);
            // A read interrupted by a signal is retried. End of file or an error ends the thread.
            if (Read < 0 && errno == EINTR)
            {
                continue;
            }
            if (Read <= 0)
            {
                return nullptr;
            }
            // The list is copied under the lock, so handlers run without it and may themselves
            // call SetConsoleCtrlHandler without deadlocking.
            std::vector<PHANDLER_ROUTINE> Handlers;
            {
                std::lock_guard<std::mutex> Guard(ConsoleHandlerLock());
                Handlers = ConsoleHandlers();
            }
            bool bHandled = false;
            // The most recently added handler runs first, and the loop stops at the first handler
            // that returns TRUE.
            for (auto It = Handlers.rbegin(); It != Handlers.rend() && !bHandled; ++It)
            {
                bHandled = (*It)(Event) != FALSE;
            }
            // No handler took the event, so the default disposition is restored and the signal is
            // raised again to get the default action.
            if (!bHandled)
            {
                const int Signal = SignalForEvent(Event);
                std::signal(Signal, SIG_DFL);
                raise(Signal);
            }
        }
    }

    // Installs the signal handlers and the dispatch thread once; they stay for the life of
    // the process (an event arriving with no handler gets the default action).
    bool CatchConsoleSignals()
    {
        if (bSignalsCaught)
        {
            return true;
        }
        // The pipe and thread are created before any sigaction, so OnConsoleSignal never writes to
        // a descriptor of -1.
        if (pipe(EventPipe) != 0)
        {
            return false;
        }
        pthread_t Thread;
        if (pthread_create(&Thread, nullptr, &DispatchConsoleEvents, nullptr) != 0)
        {
            close(EventPipe[0]);
            close(EventPipe[1]);
            // Reset to -1 so that a later add can try again from a clean state.
            EventPipe[0] = EventPipe[1] = -1;
            return false;
        }
        pthread_detach(Thread);
        for (const int Signal : ConsoleSignals)
        {
            struct sigaction Action;
            std::memset(&Action, 0, sizeof(Action));
            Action.sa_handler = &OnConsoleSignal;
            sigemptyset(&Action.sa_mask);
            // SA_RESTART makes most system calls interrupted by these signals resume instead of
            // failing with EINTR.
            Action.sa_flags = SA_RESTART;
            sigaction(Signal, &Action, nullptr);
        }
        bSignalsCaught = true;
        return true;
    }
}

// Adding installs signal catching on first use, and the same handler may be added more than once.
// Removal takes out one copy. A null handler is rejected.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE Handler, BOOL bAdd)
{
    if (Handler == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> Guard(ConsoleHandlerLock());
    std::vector<PHANDLER_ROUTINE>& Handlers = ConsoleHandlers();
    if (bAdd)
    {
        if (!CatchConsoleSignals())
        {
            // A failure to create the pipe or the thread is reported as ERROR_NOT_ENOUGH_MEMORY.
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        Handlers.push_back(Handler);
        return TRUE;
    }
    // The search runs from the back, so with duplicates the latest registration is removed.
    for (auto It = Handlers.end(); It != Handlers.begin();)
    {
        --It;
        if (*It == Handler)
        {
            Handlers.erase(It);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// ---------------------------------------------------------------- timer resolution

namespace
{
    // Only a count of outstanding begin calls is kept; no timer setting changes.
    std::atomic<int> TimerPeriods{0};
}

MMRESULT timeBeginPeriod(UINT Period)
{
    if (Period == 0)
    {
        return TIMERR_NOCANDO;
    }
    TimerPeriods.fetch_add(1);
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT Period)
{
    // An end without a matching begin fails. Apart from zero, the period value is not checked or
    // matched.
    if (Period == 0 || TimerPeriods.load() == 0)
    {
        return TIMERR_NOCANDO;
    }
    TimerPeriods.fetch_sub(1);
    return TIMERR_NOERROR;
}

// ---------------------------------------------------------------- version

namespace
{
    // These fixed values are reported whatever the host system is.
    constexpr DWORD ReportedMajor = 6;
    constexpr DWORD ReportedMinor = 2;
    constexpr DWORD ReportedBuild = 9200;

    // Any condition other than the four listed, including zero, tests for equality.
    bool Compare(DWORD Actual, DWORD Wanted, BYTE Condition)
    {
        switch (Condition)
        {
        case VER_GREATER: return Actual > Wanted;
        case VER_GREATER_EQUAL: return Actual >= Wanted;
        case VER_LESS: return Actual < Wanted;
        case VER_LESS_EQUAL: return Actual <= Wanted;
        default: return Actual == Wanted;
        }
    }

    // TypeMask must be exactly one of the low 8 bits; the result is its position, for example 0x4
    // gives 2. Anything else gives -1.
    int FieldIndex(DWORD TypeMask)
    {
        for (int Index = 0; Index < 8; ++Index)
        {
            if (TypeMask == (1u << Index))
            {
                return Index;
            }
        }
        return -1;
    }
}

BOOL GetVersionExW(LPOSVERSIONINFOEXW VersionInfo)
{
    // Only the full EX structure size is accepted; the smaller structure is rejected.
    if (VersionInfo == nullptr || VersionInfo->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Everything after dwOSVersionInfoSize is cleared, so the service pack and CSD fields read as
    // zero.
    std::memset(reinterpret_cast<char*>(VersionInfo) + sizeof(DWORD), 0, sizeof(OSVERSIONINFOEXW) - sizeof(DWORD));
    VersionInfo->dwMajorVersion = ReportedMajor;
    VersionInfo->dwMinorVersion = ReportedMinor;
    VersionInfo->dwBuildNumber = ReportedBuild;
    VersionInfo->dwPlatformId = VER_PLATFORM_WIN32_NT;
    VersionInfo->wProductType = VER_NT_WORKSTATION;
    return TRUE;
}

ULONGLONG VerSetConditionMask(ULONGLONG ConditionMask, DWORD TypeMask, BYTE Condition)
{
    const int Index = FieldIndex(TypeMask);
    if (Index < 0)
    {
        return ConditionMask;
    }
    // Each field has 3 bits at position Index * 3. Example: TypeMask 0x4 gives Index 2 and Shift
    // 6, so bits 6 to 8 are replaced by the low 3 bits of Condition. An invalid TypeMask leaves
    // the mask unchanged.
    const ULONGLONG Shift = static_cast<ULONGLONG>(Index) * 3;
    return (ConditionMask & ~(0x7ull << Shift)) | (static_cast<ULONGLONG>(Condition & 0x7) << Shift);
}

BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW VersionInfo, DWORD TypeMask, DWORDLONG ConditionMask)
{
    if (VersionInfo == nullptr || TypeMask == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct FField { DWORD Bit; DWORD Actual; DWORD Wanted; };
    // Actual holds the reported values and Wanted holds the caller's. The service pack is always
    // reported as 0.
    const FField Fields[] = {
        { VER_MAJORVERSION, ReportedMajor, VersionInfo->dwMajorVersion },
        { VER_MINORVERSION, ReportedMinor, VersionInfo->dwMinorVersion },
        { VER_BUILDNUMBER, ReportedBuild, VersionInfo->dwBuildNumber },
        { VER_SERVICEPACKMAJOR, 0, VersionInfo->wServicePackMajor },
        { VER_SERVICEPACKMINOR, 0, VersionInfo->wServicePackMinor },
    };
    for (const FField& Field : Fields)
    {
        // Fields absent from TypeMask are skipped. A field whose condition bits are zero is tested
        // for equality.
        if (TypeMask & Field.Bit)
        {
            const BYTE Condition = static_cast<BYTE>((ConditionMask >> (FieldIndex(Field.Bit) * 3)) & 0x7);
            if (!Compare(Field.Actual, Field.Wanted, Condition))
            {
                // The first failing field stops the check with ERROR_OLD_WIN_VERSION, whatever the
                // direction of the test.
                SetLastError(ERROR_OLD_WIN_VERSION);
                return FALSE;
            }
        }
    }
    return TRUE;
}

// The native and emulated views are the same here.
void GetNativeSystemInfo(LPSYSTEM_INFO SystemInfo)
{
    GetSystemInfo(SystemInfo);
}

// ---------------------------------------------------------------- C runtime

namespace
{
    // Atomic, so setting, reading and the pure-call path need no lock.
    std::atomic<_purecall_handler> PureCallHandler{nullptr};
}

_purecall_handler _set_purecall_handler(_purecall_handler Handler)
{
    return PureCallHandler.exchange(Handler);
}

_purecall_handler _get_purecall_handler()
{
    return PureCallHandler.load();
}

// The C++ runtime calls this symbol for a call of a pure virtual function; a definition in
// the program takes the place of the runtime library's.
extern "C" void __cxa_pure_virtual()
{
    // The handler runs first. If it returns, the message is still written and the process
    // terminates.
    if (const _purecall_handler Handler = PureCallHandler.load())
    {
        Handler();
    }
    // sizeof - 1 leaves out the string's terminating null.
    static const char Message[] = "pure virtual method called\n";
    [[maybe_unused]] const ssize_t Written = write(STDERR_FILENO, Message, sizeof(Message) - 1);
    std::terminate();
}
