// Platform-neutral part of the clock services.
#pragma once

#include "CoreTypes.h"

// Process CPU usage as answered by FPlatformTime::GetCpuUsage, in percent.
struct FCpuTime
{
    // Usage spread over all logical processors (100 = every processor busy).
    float CpuTimePct;
    // Usage of one processor (100 = one processor busy).
    float CpuTimePctRelative;
};

struct FGenericPlatformTime
{
    // Length of one high-resolution counter tick; set by StartClock.
    static FORCEINLINE double GetSecondsPerCycle()
    {
        return SecondsPerCycle;
    }

    // Milliseconds spanned by a number of counter ticks.
    static FORCEINLINE float ToMilliseconds(uint32 Cycles)
    {
        return static_cast<float>(static_cast<double>(Cycles) * SecondsPerCycle * 1000.0);
    }

protected:
    static double SecondsPerCycle;
};
