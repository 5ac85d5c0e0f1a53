// A signed length of time: one count of 100-nanosecond ticks.
#pragma once

#include "CoreTypes.h"

class FTimespan
{
public:
    static constexpr int64 TicksPerMillisecond = 10000;
    static constexpr int64 TicksPerSecond = 10000000;
    static constexpr int64 TicksPerMinute = 600000000;
    static constexpr int64 TicksPerHour = 36000000000;
    static constexpr int64 TicksPerDay = 864000000000;

    constexpr FTimespan() : Ticks(0) {}
    constexpr explicit FTimespan(int64 InTicks) : Ticks(InTicks) {}
    // Whole parts of any sign, summed: (1, -1, 0, 0, 0) is 23 hours.
    constexpr FTimespan(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 Milliseconds)
        : Ticks(((((int64(Days) * 1440 + int64(Hours) * 60 + Minutes) * 60 + Seconds) * 1000) + Milliseconds) * TicksPerMillisecond)
    {
    }

    constexpr int64 GetTicks() const { return Ticks; }

    constexpr bool operator==(const FTimespan& Other) const { return Ticks == Other.Ticks; }
    constexpr bool operator!=(const FTimespan& Other) const { return Ticks != Other.Ticks; }
    constexpr bool operator<(const FTimespan& Other) const { return Ticks < Other.Ticks; }
    constexpr bool operator>(const FTimespan& Other) const { return Ticks > Other.Ticks; }
    constexpr bool operator<=(const FTimespan& Other) const { return Ticks <= Other.Ticks; }
    constexpr bool operator>=(const FTimespan& Other) const { return Ticks >= Other.Ticks; }
    constexpr FTimespan operator-() const { return FTimespan(-Ticks); }

private:
    int64 Ticks;
};
