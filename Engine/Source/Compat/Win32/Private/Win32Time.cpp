// Clocks: the performance counter is CLOCK_MONOTONIC in 100 ns ticks (10 MHz, the usual
// counter rate of the platform, so 32-bit tick counts wrap after minutes rather than
// seconds); dates are FILETIME values (100 ns units since 1601) from CLOCK_REALTIME.
#include "KernelObject.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

using namespace Win32Compat;

namespace
{
    // 100 ns units between 1 January 1601 and 1 January 1970.
    constexpr std::uint64_t EpochDifference = 116444736000000000ull;

    // Seconds and nanoseconds become 100 ns units, dropping any remainder under 100 ns: {2 s, 150
    // ns} gives 20000001.
    std::uint64_t ToHundredNanoseconds(const timespec& Time)
    {
        return static_cast<std::uint64_t>(Time.tv_sec) * 10000000ull + static_cast<std::uint64_t>(Time.tv_nsec) / 100;
    }

    // The 64-bit count is split into the two 32-bit halves of a FILETIME. A null destination is
    // skipped, so GetProcessTimes callers may pass null for any output they don't need.
    void StoreFileTime(std::uint64_t Value, LPFILETIME Out)
    {
        if (Out != nullptr)
        {
            Out->dwLowDateTime = static_cast<DWORD>(Value);
            Out->dwHighDateTime = static_cast<DWORD>(Value >> 32);
        }
    }

    // This mutex guards both flags and both stored times. CompatWin32_OverrideWallClock writes
    // them and ReadOverride reads them.
    pthread_mutex_t GWallClockOverrideLock = PTHREAD_MUTEX_INITIALIZER;
    bool GHasLocalOverride = false;
    bool GHasUtcOverride = false;
    SYSTEMTIME GLocalOverride;
    SYSTEMTIME GUtcOverride;

    // Under the lock, the local or UTC override is copied into Out and the result says whether one
    // was set; Out is untouched when none is.
    bool ReadOverride(bool bLocal, LPSYSTEMTIME Out)
    {
        pthread_mutex_lock(&GWallClockOverrideLock);
        const bool bHas = bLocal ? GHasLocalOverride : GHasUtcOverride;
        if (bHas)
        {
            *Out = bLocal ? GLocalOverride : GUtcOverride;
        }
        pthread_mutex_unlock(&GWallClockOverrideLock);
        return bHas;
    }

    // A set override replaces the clock reading entirely, milliseconds included. Without one, the
    // real-time clock is split into calendar fields in the local zone or in UTC.
    void FillSystemTime(bool bLocal, LPSYSTEMTIME Out)
    {
        if (Out == nullptr || ReadOverride(bLocal, Out))
        {
            return;
        }
        timespec Now;
        clock_gettime(CLOCK_REALTIME, &Now);
        tm Parts;
        if (bLocal)
        {
            localtime_r(&Now.tv_sec, &Parts);
        }
        else
        {
            gmtime_r(&Now.tv_sec, &Parts);
        }
        // tm counts years from 1900 and months from 0, while SYSTEMTIME holds the full year and
        // months from 1. tm_wday already has Sunday as 0.
        Out->wYear = static_cast<WORD>(Parts.tm_year + 1900);
        Out->wMonth = static_cast<WORD>(Parts.tm_mon + 1);
        Out->wDayOfWeek = static_cast<WORD>(Parts.tm_wday);
        Out->wDay = static_cast<WORD>(Parts.tm_mday);
        Out->wHour = static_cast<WORD>(Parts.tm_hour);
        Out->wMinute = static_cast<WORD>(Parts.tm_min);
        // A leap second shows as the last second of its minute.
        Out->wSecond = static_cast<WORD>(Parts.tm_sec > 59 ? 59 : Parts.tm_sec);
        // Milliseconds come from the same clock sample as the seconds and are truncated: 999999999
        // ns gives 999.
        Out->wMilliseconds = static_cast<WORD>(Now.tv_nsec / 1000000);
    }
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* PerformanceCount)
{
    timespec Now;
    clock_gettime(CLOCK_MONOTONIC, &Now);
    PerformanceCount->QuadPart = static_cast<LONGLONG>(ToHundredNanoseconds(Now));
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* Frequency)
{
    // This is the tick rate of QueryPerformanceCounter, so a counter difference divided by it
    // gives seconds.
    Frequency->QuadPart = 10000000LL;
    return TRUE;
}

void GetSystemTimeAsFileTime(LPFILETIME SystemTimeAsFileTime)
{
    timespec Now;
    clock_gettime(CLOCK_REALTIME, &Now);
    StoreFileTime(ToHundredNanoseconds(Now) + EpochDifference, SystemTimeAsFileTime);
}

BOOL GetProcessTimes(HANDLE Process, LPFILETIME CreationTime, LPFILETIME ExitTime, LPFILETIME KernelTime, LPFILETIME UserTime)
{
    // Only the pseudo handle of the current process is accepted, because every figure below is
    // read from this process.
    if (Process != CurrentProcessPseudoHandle())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The start time in /proc/self/stat (field 22) counts clock ticks since boot; the boot
    // moment is the difference of the real-time and boot-time clocks.
    char Stat[1024];
    if (ReadProcFile("/proc/self/stat", Stat, sizeof(Stat)) <= 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The command name sits in parentheses and may itself hold spaces or ')', so counting starts
    // after the last ')'.
    const char* Cursor = std::strrchr(Stat, ')');
    if (Cursor == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ++Cursor;
    // Field 3 follows the command name; skip fields 3..21.
    for (int Field = 3; Field < 22 && Cursor != nullptr; ++Field)
    {
        // Each strchr moves to the next space. The first pass lands on the space before field 4,
        // and after the last pass Cursor is on the space before field 22.
        Cursor = std::strchr(Cursor + 1, ' ');
    }
    if (Cursor == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const unsigned long long StartTicks = std::strtoull(Cursor + 1, nullptr, 10);
    const long TicksPerSecond = sysconf(_SC_CLK_TCK);

    timespec RealNow;
    timespec BootNow;
    clock_gettime(CLOCK_REALTIME, &RealNow);
    clock_gettime(CLOCK_BOOTTIME, &BootNow);
    const std::uint64_t BootMoment = ToHundredNanoseconds(RealNow) - ToHundredNanoseconds(BootNow) + EpochDifference;
    // Ticks since boot become 100 ns units. For example, 250 ticks at 100 per second give
    // 25000000, which is 2.5 s after boot. If sysconf reports no positive rate, 100 is used.
    const std::uint64_t SinceBoot = StartTicks * 10000000ull / static_cast<std::uint64_t>(TicksPerSecond > 0 ? TicksPerSecond : 100);
    StoreFileTime(BootMoment + SinceBoot, CreationTime);
    // The process is still running, so its exit time is zero.
    StoreFileTime(0, ExitTime);

    rusage Usage;
    getrusage(RUSAGE_SELF, &Usage);
    // rusage gives seconds and microseconds, and a microsecond is 10 units: 1 s 500 us gives
    // 10005000.
    StoreFileTime(static_cast<std::uint64_t>(Usage.ru_stime.tv_sec) * 10000000ull + static_cast<std::uint64_t>(Usage.ru_stime.tv_usec) * 10, KernelTime);
    StoreFileTime(static_cast<std::uint64_t>(Usage.ru_utime.tv_sec) * 10000000ull + static_cast<std::uint64_t>(Usage.ru_utime.tv_usec) * 10, UserTime);
    return TRUE;
}

void GetLocalTime(LPSYSTEMTIME SystemTime)
{
    FillSystemTime(true, SystemTime);
}

void GetSystemTime(LPSYSTEMTIME SystemTime)
{
    FillSystemTime(false, SystemTime);
}

// A null pointer clears that override. Each call sets both flags, so setting only a local time
// also drops an earlier UTC override, and passing two nulls restores the real clock.
void CompatWin32_OverrideWallClock(const SYSTEMTIME* LocalTime, const SYSTEMTIME* UtcTime)
{
    pthread_mutex_lock(&GWallClockOverrideLock);
    GHasLocalOverride = LocalTime != nullptr;
    GHasUtcOverride = UtcTime != nullptr;
    if (LocalTime != nullptr)
    {
        GLocalOverride = *LocalTime;
    }
    if (UtcTime != nullptr)
    {
        GUtcOverride = *UtcTime;
    }
    pthread_mutex_unlock(&GWallClockOverrideLock);
}
