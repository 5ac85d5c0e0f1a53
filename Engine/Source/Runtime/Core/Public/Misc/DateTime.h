// A calendar date and time of day: one signed count of 100-nanosecond ticks since
// 0001-01-01 00:00:00.000 in the proleptic Gregorian calendar, without time zone.
#pragma once

#include "CoreTypes.h"

class FString;

class FDateTime
{
public:
    constexpr FDateTime() : Ticks(0) {}
    constexpr explicit FDateTime(int64 InTicks) : Ticks(InTicks) {}
    // The parts are not validated.
    FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour = 0, int32 Minute = 0, int32 Second = 0, int32 Millisecond = 0);

    FORCEINLINE int64 GetTicks() const { return Ticks; }

    void GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const;
    int32 GetYear() const;
    int32 GetMonth() const;
    int32 GetDay() const;
    // 1-366.
    int32 GetDayOfYear() const;
    FORCEINLINE int32 GetHour() const { return static_cast<int32>((Ticks / TicksPerHour) % 24); }
    // 12 for hours 0 and 12, else the hour on the 12-hour clock.
    int32 GetHour12() const;
    FORCEINLINE int32 GetMinute() const { return static_cast<int32>((Ticks / TicksPerMinute) % 60); }
    FORCEINLINE int32 GetSecond() const { return static_cast<int32>((Ticks / TicksPerSecond) % 60); }
    FORCEINLINE int32 GetMillisecond() const { return static_cast<int32>((Ticks / TicksPerMillisecond) % 1000); }
    FORCEINLINE bool IsMorning() const { return GetHour() < 12; }

    static bool IsLeapYear(int32 Year);
    static int32 DaysInMonth(int32 Year, int32 Month);

    // Formats with the pattern letters %a %A %d %D %m %y %Y %h %H %M %S %s (milliseconds);
    // '%' before any other character gives that character, a trailing '%' nothing. A null
    // pattern gives the empty string.
    FString ToString(const TCHAR* Pattern) const;
    // The pattern "%Y.%m.%d-%H.%M.%S".
    FString ToString() const;

    // The current local and UTC wall-clock time, to the millisecond.
    static FDateTime Now();
    static FDateTime UtcNow();

    FORCEINLINE bool operator==(const FDateTime& Other) const { return Ticks == Other.Ticks; }
    FORCEINLINE bool operator!=(const FDateTime& Other) const { return Ticks != Other.Ticks; }

    static constexpr int64 TicksPerMillisecond = 10000;
    static constexpr int64 TicksPerSecond = 10000000;
    static constexpr int64 TicksPerMinute = 600000000;
    static constexpr int64 TicksPerHour = 36000000000;
    static constexpr int64 TicksPerDay = 864000000000;

private:
    int64 Ticks;
};
