// A signed length of time: one count of 100-nanosecond ticks.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

class UObject;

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

    // A fractional count of one unit, multiplied in double precision and truncated toward
    // zero. NaN gives a zero span; a product beyond the int64 range saturates.
    static FTimespan FromDays(double Days);
    static FTimespan FromHours(double Hours);
    static FTimespan FromMinutes(double Minutes);
    static FTimespan FromSeconds(double Seconds);
    static FTimespan FromMilliseconds(double Milliseconds);

    constexpr int64 GetTicks() const { return Ticks; }

    // The format is copied with '%' specifiers replaced: %n sign ("-" or nothing), %N sign
    // ("-" or "+"), %d %h %m %s %f whole days, hours, minutes, seconds and milliseconds of
    // the next larger unit (unsigned), %D %H %M %S %F signed fractional totals. Any other
    // character after '%' stands for itself; a '%' at the end gives nothing.
    FString ToString(const TCHAR* Format) const;
    // [-][d.]hh:mm:ss.fff, the day part only when there are whole days.
    FString ToString() const;
    // Appends the property-text form, always signed and with days: +0.01:30:00.000.
    bool ExportTextItem(FString& ValueStr, const FTimespan& DefaultValue, UObject* Parent, int32 PortFlags,
                        UObject* ExportRootScope) const;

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
