/*
 * Builds timespans from counts of days down to milliseconds and formats them as text. Every
 * constructor goes through FromUnits, which multiplies by ticks per unit (10000000 per second) and
 * clamps the product into int64. The formatter walks a format string and expands percent codes
 * from the stored tick count.
 */
#include "Misc/Timespan.h"

#include <cmath>

namespace
{
    FTimespan FromUnits(double Count, double TicksPerUnit)
    {
        // Example: FromSeconds(1.5) gives 15000000 ticks. A NaN count gives zero, and a product
        // outside int64 clamps to its extremes.
        const double Product = Count * TicksPerUnit;
        if (std::isnan(Product))
        {
            return FTimespan(0);
        }
        // 2^63 is exactly representable; anything at or past it would not convert.
        constexpr double Limit = 9223372036854775808.0;
        if (Product >= Limit)
        {
            return FTimespan(INT64_MAX);
        }
        if (Product < -Limit)
        {
            return FTimespan(INT64_MIN);
        }
        // The conversion truncates toward zero, so FromMilliseconds(0.00005), which is half a
        // tick, gives 0.
        return FTimespan(int64(Product));
    }

    // Narrows to int32 after dropping the sign; callers pass day counts or small remainders, and
    // even the largest day count of an int64 span fits.
    int32 AbsPart(int64 Value)
    {
        return int32(Value < 0 ? -Value : Value);
    }
}

FTimespan FTimespan::FromDays(double Days)
{
    return FromUnits(Days, 864000000000.0);
}

FTimespan FTimespan::FromHours(double Hours)
{
    return FromUnits(Hours, 36000000000.0);
}

FTimespan FTimespan::FromMinutes(double Minutes)
{
    return FromUnits(Minutes, 600000000.0);
}

FTimespan FTimespan::FromSeconds(double Seconds)
{
    return FromUnits(Seconds, 10000000.0);
}

FTimespan FTimespan::FromMilliseconds(double Milliseconds)
{
    return FromUnits(Milliseconds, 10000.0);
}

FString FTimespan::ToString(const TCHAR* Format) const
{
    FString Result;
    if (Format == nullptr)
    {
        return Result;
    }
    // Integer divisions truncate toward zero before the remainder is taken.
    for (const TCHAR* Char = Format; *Char != 0; ++Char)
    {
        // Text outside percent codes is copied as it stands. A percent at the very end of the
        // format is dropped, and an unknown code emits its letter, so %% gives %.
        if (*Char != TEXT('%'))
        {
            Result.AppendChar(*Char);
            continue;
        }
        ++Char;
        if (*Char == 0)
        {
            break;
        }
        switch (*Char)
        {
        case TEXT('n'):
            if (Ticks < 0)
            {
                Result.AppendChar(TEXT('-'));
            }
            break;
        case TEXT('N'):
            Result.AppendChar(Ticks < 0 ? TEXT('-') : TEXT('+'));
            break;
        case TEXT('d'): Result += FString::Printf(TEXT("%i"), AbsPart(Ticks / TicksPerDay)); break;
        case TEXT('D'): Result += FString::Printf(TEXT("%f"), double(Ticks) / double(TicksPerDay)); break;
        // Lower-case fields print magnitudes, so the sign comes only from %n or %N. Example: minus
        // 90 minutes gives an hour quotient of -1 and a minute remainder of -30, printed as 01 and
        // 30.
        case TEXT('h'): Result += FString::Printf(TEXT("%02i"), AbsPart((Ticks / TicksPerHour) % 24)); break;
        // Upper-case codes print the whole span in that unit with its sign, e.g. %H for 90 minutes
        // gives 1.500000.
        case TEXT('H'): Result += FString::Printf(TEXT("%f"), double(Ticks) / double(TicksPerHour)); break;
        case TEXT('m'): Result += FString::Printf(TEXT("%02i"), AbsPart((Ticks / TicksPerMinute) % 60)); break;
        case TEXT('M'): Result += FString::Printf(TEXT("%f"), double(Ticks) / double(TicksPerMinute)); break;
        case TEXT('s'): Result += FString::Printf(TEXT("%02i"), AbsPart((Ticks / TicksPerSecond) % 60)); break;
        case TEXT('S'): Result += FString::Printf(TEXT("%f"), double(Ticks) / double(TicksPerSecond)); break;
        case TEXT('f'): Result += FString::Printf(TEXT("%03i"), AbsPart((Ticks / TicksPerMillisecond) % 1000)); break;
        case TEXT('F'): Result += FString::Printf(TEXT("%f"), double(Ticks) / double(TicksPerMillisecond)); break;
        default:
            Result.AppendChar(*Char);
            break;
        }
    }
    return Result;
}

FString FTimespan::ToString() const
{
    // Days appear only when at least one whole day is present, so 25 hours prints 1.01:00:00.000
    // and 90 minutes prints 01:30:00.000.
    return ToString(Ticks / TicksPerDay != 0 ? TEXT("%n%d.%h:%m:%s.%f") : TEXT("%n%h:%m:%s.%f"));
}

bool FTimespan::ExportTextItem(FString& ValueStr, const FTimespan& DefaultValue, UObject* Parent, int32 PortFlags,
                               UObject* ExportRootScope) const
{
    (void)DefaultValue;
    (void)Parent;
    (void)PortFlags;
    (void)ExportRootScope;
    // Always writes a sign and the day field, e.g. +0.00:00:01.000 for one second, so exported
    // text keeps one fixed shape.
    ValueStr += ToString(TEXT("%N%d.%h:%m:%s.%f"));
    return true;
}
