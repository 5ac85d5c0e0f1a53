// A calendar date and time of day: one signed count of 100-nanosecond ticks since
// 0001-01-01 00:00:00.000 in the proleptic Gregorian calendar, without time zone or leap
// seconds. The valid range is the years 1 to 9999.
#pragma once

#include "CoreTypes.h"
#include "Misc/Timespan.h"

class FString;
class FOutputDevice;
class UObject;

class FDateTime
{
public:
    constexpr FDateTime() : Ticks(0) {}
    constexpr explicit FDateTime(int64 InTicks) : Ticks(InTicks) {}
    // The parts are not validated (see CheckParts); parts out of range give whatever tick
    // count the day arithmetic yields.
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

    // True when the parts name a real instant of the years 1 to 9999.
    static bool CheckParts(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond);
    static bool IsLeapYear(int32 Year);
    // 28 to 31 for a month 1-12; 0 for any other month.
    static int32 DaysInMonth(int32 Year, int32 Month);
    static int32 DaysInYear(int32 Year);

    // Formats with the pattern letters %a %A %d %D %m %y %Y %h %H %M %S %s (milliseconds);
    // '%' before any other character gives that character, a trailing '%' nothing. A null
    // pattern gives the empty string.
    FString ToString(const TCHAR* Pattern) const;
    // The pattern "%Y.%m.%d-%H.%M.%S".
    FString ToString() const;

    // Reads six or seven numbers separated by runs of '-', ':', '.' or blanks: year, month,
    // day, hour, minute, second and optionally milliseconds. OutDateTime is written only
    // when the text parses and names a valid instant.
    static bool ParseText(const FString& Text, FDateTime& OutDateTime);

    // Property text: appends ToString() (whole seconds). The other arguments are unused.
    bool ExportTextItem(FString& ValueText, const FDateTime& DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const;
    // Reads the next 19 characters with ParseText; on success Buffer moves past them. On
    // failure neither Buffer nor the value change. The other arguments are unused.
    bool ImportTextItem(const TCHAR*& Buffer, int32 PortFlags, UObject* Parent, FOutputDevice* ErrorText);

    // The current local and UTC wall-clock time, to the millisecond.
    static FDateTime Now();
    static FDateTime UtcNow();

    FORCEINLINE bool operator==(const FDateTime& Other) const { return Ticks == Other.Ticks; }
    FORCEINLINE bool operator!=(const FDateTime& Other) const { return Ticks != Other.Ticks; }
    FORCEINLINE bool operator<(const FDateTime& Other) const { return Ticks < Other.Ticks; }
    FORCEINLINE bool operator>(const FDateTime& Other) const { return Ticks > Other.Ticks; }
    FORCEINLINE bool operator<=(const FDateTime& Other) const { return Ticks <= Other.Ticks; }
    FORCEINLINE bool operator>=(const FDateTime& Other) const { return Ticks >= Other.Ticks; }

    FORCEINLINE FTimespan operator-(const FDateTime& Other) const { return FTimespan(Ticks - Other.Ticks); }
    FORCEINLINE FDateTime operator+(const FTimespan& Span) const { return FDateTime(Ticks + Span.GetTicks()); }
    FORCEINLINE FDateTime operator-(const FTimespan& Span) const { return FDateTime(Ticks - Span.GetTicks()); }

    static constexpr int64 TicksPerMillisecond = FTimespan::TicksPerMillisecond;
    static constexpr int64 TicksPerSecond = FTimespan::TicksPerSecond;
    static constexpr int64 TicksPerMinute = FTimespan::TicksPerMinute;
    static constexpr int64 TicksPerHour = FTimespan::TicksPerHour;
    static constexpr int64 TicksPerDay = FTimespan::TicksPerDay;

private:
    int64 Ticks;
};
