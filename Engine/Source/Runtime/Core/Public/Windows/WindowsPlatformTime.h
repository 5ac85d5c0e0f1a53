// The high-resolution clock, process CPU usage and wall-clock date and time.
#pragma once

#include "GenericPlatform/GenericPlatformTime.h"
#include "Win32Kernel.h"

struct FWindowsPlatformTime : public FGenericPlatformTime
{
    // Reads the counter frequency, registers the CPU-usage sampler with the core ticker
    // (every 0.25 s) and answers NowSeconds. Runs once during static initialisation.
    static double StartClock();

    // Counter seconds offset by 2^24, so that float differences of nearby times keep their
    // precision.
    static FORCEINLINE double NowSeconds()
    {
        LARGE_INTEGER Cycles;
        QueryPerformanceCounter(&Cycles);
        return static_cast<double>(Cycles.QuadPart) * GetSecondsPerCycle() + 16777216.0;
    }

    static FORCEINLINE double Seconds()
    {
        return NowSeconds();
    }

    // The counter's low 32 bits (wraps).
    static FORCEINLINE uint32 Cycles()
    {
        LARGE_INTEGER Cycles;
        QueryPerformanceCounter(&Cycles);
        return static_cast<uint32>(Cycles.QuadPart);
    }

    static FORCEINLINE uint64 Cycles64()
    {
        LARGE_INTEGER Cycles;
        QueryPerformanceCounter(&Cycles);
        return static_cast<uint64>(Cycles.QuadPart);
    }

    // Samples the process CPU time; updates the usage only when the CPU time grew since
    // the last sample. Always true, so the ticker keeps calling it.
    static bool SampleCpuUsage(float DeltaSeconds);
    static FCpuTime GetCpuUsage();

    // Month 1..12, day of week 0 (Sunday)..6.
    static void LocalClock(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec);
    static void UtcClock(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec);

    // Local date "MM/DD/YY" and time "HH:MM:SS" into Dest (DestSize characters with the
    // terminator; a text that does not fit is cut). Both return Dest.
    static TCHAR* FormatDate(TCHAR* Dest, SIZE_T DestSize);
    static TCHAR* FormatTime(TCHAR* Dest, SIZE_T DestSize);
    // Date, one blank, time, in one static buffer shared by all callers.
    static const TCHAR* FormatTimestamp();
};
