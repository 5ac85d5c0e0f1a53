/*
 * Provides the Windows clock and CPU-usage readings. A global initializer calls StartClock during
 * static initialization; StartClock fixes the performance-counter period and registers
 * SampleCpuUsage to run every quarter second. SampleCpuUsage keeps the previous process CPU and
 * up-time totals in file-local state and publishes a percentage through an atomic, which
 * GetCpuUsage reads from any thread. The calendar functions copy local or UTC system time into
 * separate fields. The formatters print those fields into caller buffers or, for FormatTimestamp,
 * into one shared static buffer.
 */
#include "HAL/PlatformTime.h"
#include "Containers/Ticker.h"
#include "Misc/CharStringOps.h"

#include <atomic>

double FGenericPlatformTime::SecondsPerCycle = 0.0;

namespace
{
    // Written by the CPU-usage sampler on the game thread; the usage is read from anywhere.
    double LastProcessCpuSeconds = 0.0;
    double LastProcessUpTimeSeconds = 0.0;
    std::atomic<float> CurrentCpuUsage{0.0f};

    // FILETIME counts 100-nanosecond ticks split across two 32-bit halves, so joining them and
    // scaling by 1e-7 gives seconds: 10,000,000 ticks is 1.0.
    double FileTimeSeconds(const FILETIME& Time)
    {
        const uint64 Ticks = (static_cast<uint64>(Time.dwHighDateTime) << 32) | Time.dwLowDateTime;
        return static_cast<double>(Ticks) * 1e-7;
    }

    void ClockFromSystemTime(const SYSTEMTIME& Time, int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min,
                             int32& Sec, int32& MSec)
    {
        Year = Time.wYear;
        Month = Time.wMonth;
        DayOfWeek = Time.wDayOfWeek;
        Day = Time.wDay;
        Hour = Time.wHour;
        Min = Time.wMinute;
        Sec = Time.wSecond;
        MSec = Time.wMilliseconds;
    }
}

// Running StartClock from a global initializer sets SecondsPerCycle while this file's globals are
// built, before NowSeconds is first used here.
double GStartTime = FPlatformTime::StartClock();

double FWindowsPlatformTime::StartClock()
{
    LARGE_INTEGER Frequency;
    QueryPerformanceFrequency(&Frequency);
    // Example: a counter frequency of 10,000,000 gives 1e-7 seconds per cycle.
    SecondsPerCycle = 1.0 / static_cast<double>(Frequency.QuadPart);
    FCoreTicker::Get().AddTicker(FTickerDelegate::CreateStatic(&FWindowsPlatformTime::SampleCpuUsage), 0.25f);
    return NowSeconds();
}

bool FWindowsPlatformTime::SampleCpuUsage(float DeltaSeconds)
{
    FILETIME CreationTime, ExitTime, KernelTime, UserTime, Now;
    if (!GetProcessTimes(GetCurrentProcess(), &CreationTime, &ExitTime, &KernelTime, &UserTime))
    {
        return true;
    }
    GetSystemTimeAsFileTime(&Now);
    const double CpuSeconds = FileTimeSeconds(KernelTime) + FileTimeSeconds(UserTime);
    // Up time is the wall time since the process was created, so the ratio of the two deltas is
    // the processor share used since the last accepted sample.
    const double UpTimeSeconds = FileTimeSeconds(Now) - FileTimeSeconds(CreationTime);
    // The wall clock may stand still or step back; such a sample would divide by zero or
    // give a negative usage, so it waits for the next one.
    if (CpuSeconds > LastProcessCpuSeconds && UpTimeSeconds > LastProcessUpTimeSeconds)
    {
        // Kernel plus user time adds up all threads, so the value can pass 100: 0.5 CPU seconds
        // over 0.25 wall seconds gives 200.
        const double Usage = (CpuSeconds - LastProcessCpuSeconds) / (UpTimeSeconds - LastProcessUpTimeSeconds) * 100.0;
        CurrentCpuUsage.store(static_cast<float>(Usage), std::memory_order_relaxed);
        LastProcessCpuSeconds = CpuSeconds;
        LastProcessUpTimeSeconds = UpTimeSeconds;
    }
    return true;
}

FCpuTime FWindowsPlatformTime::GetCpuUsage()
{
    // Counted once, on the first call.
    static const uint32 NumLogicalProcessors = [] {
        SYSTEM_INFO Info;
        GetSystemInfo(&Info);
        return static_cast<uint32>(Info.dwNumberOfProcessors);
    }();
    const float Usage = CurrentCpuUsage.load(std::memory_order_relaxed);
    // Example: a raw 200 on 8 logical processors is reported as 25 for the whole machine,
    // alongside the raw 200.
    return FCpuTime{Usage / static_cast<float>(NumLogicalProcessors), Usage};
}

void FWindowsPlatformTime::LocalClock(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec)
{
    SYSTEMTIME Time;
    GetLocalTime(&Time);
    ClockFromSystemTime(Time, Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec);
}

void FWindowsPlatformTime::UtcClock(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec)
{
    SYSTEMTIME Time;
    GetSystemTime(&Time);
    ClockFromSystemTime(Time, Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec);
}

TCHAR* FWindowsPlatformTime::FormatDate(TCHAR* Dest, SIZE_T DestSize)
{
    int32 Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec;
    LocalClock(Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec);
    FCharStringOps::Snprintf(Dest, DestSize, TEXT("%02d/%02d/%02d"), Month, Day, Year % 100);
    return Dest;
}

TCHAR* FWindowsPlatformTime::FormatTime(TCHAR* Dest, SIZE_T DestSize)
{
    int32 Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec;
    LocalClock(Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec);
    FCharStringOps::Snprintf(Dest, DestSize, TEXT("%02d:%02d:%02d"), Hour, Min, Sec);
    return Dest;
}

const TCHAR* FWindowsPlatformTime::FormatTimestamp()
{
    // Every call writes into this one buffer, so each call overwrites the text an earlier call
    // returned.
    static TCHAR Result[1024];
    FormatDate(Result, ARRAY_COUNT(Result));
    SIZE_T Length = 0;
    while (Result[Length] != 0)
    {
        ++Length;
    }
    // The date's terminator becomes a space, and the time is written right after it into the room
    // that is left.
    Result[Length] = TEXT(' ');
    FormatTime(Result + Length + 1, ARRAY_COUNT(Result) - Length - 1);
    return Result;
}
