// The Win32 kernel interface that the engine's Windows layer calls, implemented on Linux:
// page allocation, critical sections, threads, events, thread-local slots, clocks and
// system/memory status. Only the names the engine uses are declared.
//
// Kernel objects (threads, events) are reference-counted objects behind HANDLE values;
// GetCurrentThread and GetCurrentProcess return pseudo handles that need no CloseHandle.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int                BOOL;
typedef unsigned char      BYTE;
typedef unsigned short     WORD;
typedef std::uint32_t      DWORD;
typedef std::int32_t       LONG;
typedef std::uint32_t      ULONG;
typedef std::int64_t       LONGLONG;
typedef std::uint64_t      ULONGLONG;
typedef std::uint64_t      DWORDLONG;
typedef std::uintptr_t     DWORD_PTR;
typedef std::uintptr_t     ULONG_PTR;
typedef ULONG_PTR*         PULONG_PTR;
typedef std::size_t        SIZE_T;
typedef LONG               HRESULT;
typedef void*              HANDLE;
typedef void*              LPVOID;
typedef DWORD*             LPDWORD;
typedef char16_t           WCHAR;
typedef const WCHAR*       LPCWSTR;
typedef const WCHAR*       PCWSTR;

struct _SECURITY_ATTRIBUTES;
typedef _SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Error codes of GetLastError.
constexpr DWORD ERROR_SUCCESS           = 0;
constexpr DWORD ERROR_INVALID_HANDLE    = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;

constexpr HRESULT S_OK         = 0;
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

DWORD GetLastError();
void SetLastError(DWORD ErrorCode);

BOOL CloseHandle(HANDLE Object);

// ---------------------------------------------------------------- virtual memory

constexpr DWORD MEM_COMMIT     = 0x00001000;
constexpr DWORD MEM_RESERVE    = 0x00002000;
constexpr DWORD MEM_RELEASE    = 0x00008000;
constexpr DWORD PAGE_READWRITE = 0x04;

// Reserves and commits zeroed read-write pages at an address of the system's choosing that
// is a multiple of the allocation granularity (64 KiB). Address must be null; Size is
// rounded up to whole pages. Null on failure.
LPVOID VirtualAlloc(LPVOID Address, SIZE_T Size, DWORD AllocationType, DWORD Protect);
// MEM_RELEASE with Size 0 returns the whole region that starts at Address.
BOOL VirtualFree(LPVOID Address, SIZE_T Size, DWORD FreeType);

// ---------------------------------------------------------------- critical sections

// Recursive lock owned by one thread at a time; embeddable, never allocates. The fields
// are private to the layer: LockState is 0 (free), 1 (held) or 2 (held, waiters asleep).
struct CRITICAL_SECTION
{
    DWORD SpinCount;
    DWORD LockState;
    DWORD OwningThread;
    DWORD RecursionCount;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION CriticalSection, DWORD SpinCount);
// Spins SpinCount times on try-enter before blocking.
void EnterCriticalSection(LPCRITICAL_SECTION CriticalSection);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION CriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION CriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION CriticalSection);

// ---------------------------------------------------------------- threads

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID Parameter);

constexpr DWORD STACK_SIZE_PARAM_IS_A_RESERVATION = 0x00010000;
constexpr DWORD STILL_ACTIVE = 259;

constexpr int THREAD_PRIORITY_NORMAL       = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// Starts StartAddress(Parameter) on a new thread. StackSize is the stack's reservation in
// bytes (0: the default). *ThreadId (when given) receives the thread's id, the same value
// GetCurrentThreadId answers on it. Null on failure.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES ThreadAttributes, SIZE_T StackSize, LPTHREAD_START_ROUTINE StartAddress,
                    LPVOID Parameter, DWORD CreationFlags, LPDWORD ThreadId);
// STILL_ACTIVE while the thread runs, then its routine's result.
BOOL GetExitCodeThread(HANDLE Thread, LPDWORD ExitCode);
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
HANDLE GetCurrentProcess();
// The calling thread's stack: the lowest usable address (above the guard page) and the end.
// Zeros when the system does not tell.
void GetCurrentThreadStackLimits(PULONG_PTR LowLimit, PULONG_PTR HighLimit);

// The priority is remembered whatever the system allows; the thread's nice value follows
// it where the process may change it.
BOOL SetThreadPriority(HANDLE Thread, int Priority);
int GetThreadPriority(HANDLE Thread);
// Returns the previous mask, 0 on failure.
DWORD_PTR SetThreadAffinityMask(HANDLE Thread, DWORD_PTR AffinityMask);
// Suspension counts: each returns the previous count, (DWORD)-1 on failure. A thread runs
// while its count is 0.
DWORD SuspendThread(HANDLE Thread);
DWORD ResumeThread(HANDLE Thread);
// Names the thread for debuggers and system tools (at most 15 bytes of UTF-8 are kept).
HRESULT SetThreadDescription(HANDLE Thread, PCWSTR Description);

// ---------------------------------------------------------------- waiting and events

constexpr DWORD INFINITE       = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0  = 0x00000000;
constexpr DWORD WAIT_TIMEOUT   = 0x00000102;
constexpr DWORD WAIT_FAILED    = 0xFFFFFFFF;

// Threads are signalled once they have ended; events while set.
DWORD WaitForSingleObject(HANDLE Object, DWORD Milliseconds);

// Unnamed events only (Name must be null). An auto-reset event releases one waiter and
// clears itself.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES EventAttributes, BOOL bManualReset, BOOL bInitialState, LPCWSTR Name);
BOOL SetEvent(HANDLE Event);
BOOL ResetEvent(HANDLE Event);

void Sleep(DWORD Milliseconds);

// ---------------------------------------------------------------- thread-local slots

constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFF;

DWORD TlsAlloc();
BOOL TlsFree(DWORD TlsIndex);
LPVOID TlsGetValue(DWORD TlsIndex);
BOOL TlsSetValue(DWORD TlsIndex, LPVOID TlsValue);

// ---------------------------------------------------------------- clocks

union LARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
};

// 100-nanosecond intervals since 1 January 1601 (UTC), or a duration in the same unit.
struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
typedef FILETIME* LPFILETIME;

struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;        // 1..12
    WORD wDayOfWeek;    // 0 Sunday .. 6 Saturday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

// A monotonic counter in 100 ns ticks since a point near boot; the frequency is 10^7.
BOOL QueryPerformanceCounter(LARGE_INTEGER* PerformanceCount);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* Frequency);
void GetSystemTimeAsFileTime(LPFILETIME SystemTimeAsFileTime);
// Process handle: GetCurrentProcess only. Creation time as a FILETIME date; kernel and user
// times as durations; the exit time of a running process is zero.
BOOL GetProcessTimes(HANDLE Process, LPFILETIME CreationTime, LPFILETIME ExitTime, LPFILETIME KernelTime, LPFILETIME UserTime);
void GetLocalTime(LPSYSTEMTIME SystemTime);
void GetSystemTime(LPSYSTEMTIME SystemTime);

// Test hook: while set, GetLocalTime and GetSystemTime answer these values (either may be
// null to leave that clock real). CompatWin32_OverrideWallClock(nullptr, nullptr) restores both.
void CompatWin32_OverrideWallClock(const SYSTEMTIME* LocalTime, const SYSTEMTIME* UtcTime);

// ---------------------------------------------------------------- system and memory status

struct SYSTEM_INFO
{
    WORD wProcessorArchitecture;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwAllocationGranularity;
};
typedef SYSTEM_INFO* LPSYSTEM_INFO;

constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;

void GetSystemInfo(LPSYSTEM_INFO SystemInfo);

// dwLength must be set to sizeof(MEMORYSTATUSEX) by the caller.
struct MEMORYSTATUSEX
{
    DWORD dwLength;
    DWORD dwMemoryLoad;          // percent of physical memory in use
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;  // commit limit: physical memory plus swap
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;   // the process's address-space limit
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
};
typedef MEMORYSTATUSEX* LPMEMORYSTATUSEX;

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX Buffer);

// Counts in pages of PageSize bytes.
struct PERFORMANCE_INFORMATION
{
    DWORD cb;
    SIZE_T CommitTotal;
    SIZE_T CommitLimit;
    SIZE_T CommitPeak;
    SIZE_T PhysicalTotal;
    SIZE_T PhysicalAvailable;
    SIZE_T SystemCache;
    SIZE_T KernelTotal;
    SIZE_T KernelPaged;
    SIZE_T KernelNonpaged;
    SIZE_T PageSize;
    DWORD HandleCount;
    DWORD ProcessCount;
    DWORD ThreadCount;
};
typedef PERFORMANCE_INFORMATION* PPERFORMANCE_INFORMATION;

BOOL GetPerformanceInfo(PPERFORMANCE_INFORMATION PerformanceInformation, DWORD Size);

// Byte counts of the process's memory.
struct PROCESS_MEMORY_COUNTERS
{
    DWORD cb;
    DWORD PageFaultCount;
    SIZE_T PeakWorkingSetSize;
    SIZE_T WorkingSetSize;
    SIZE_T PagefileUsage;
    SIZE_T PeakPagefileUsage;
};
typedef PROCESS_MEMORY_COUNTERS* PPROCESS_MEMORY_COUNTERS;

// Process handle: GetCurrentProcess only.
BOOL GetProcessMemoryInfo(HANDLE Process, PPROCESS_MEMORY_COUNTERS Counters, DWORD Size);
