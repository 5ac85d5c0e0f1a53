/*
 * Converts between calendar parts and a single tick count whose zero is 0001-01-01 00:00. The
 * constructor folds the parts into Ticks through a Gregorian day count, and GetDate recovers year,
 * month and day with integer day-number arithmetic. The date accessors and ToString build on
 * GetDate. ParseText turns separators into spaces, splits the text, checks the parts with
 * CheckParts and only then constructs. ImportTextItem hands ParseText a fixed 19-character slice
 * that matches the default ToString form, and Now and UtcNow construct from the platform clock's
 * parts.
 */
#include "Misc/DateTime.h"

#include "Containers/Array.h"
#include "Containers/String.h"
#include "HAL/PlatformTime.h"
#include "Misc/CharStringOps.h"

namespace
{
    // Index 0 is padding so that Month indexes the table directly, and February holds 28 because
    // DaysInMonth adds the leap day itself.
    const int32 DaysPerMonth[] = { 0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // Running totals of the days before each month in a common year. Entry 12 (365) lets Month 13
    // in the constructor land on the next January 1, so 2023-13-01 gives 2024-01-01.
    const int32 DaysBeforeMonth[] = { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365 };
}

FDateTime::FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
    // Months outside the table add no days before them. The tick arithmetic wraps instead of
    // overflowing for parts far out of range.
    const int64 Leap = (Month > 2 && IsLeapYear(Year)) ? 1 : 0;
    // Y counts the whole years before Year, and Y*365 plus the leap days Y/4 - Y/100 + Y/400 gives
    // the days before its January 1, so 0001-01-01 is day 0.
    const int64 Y = static_cast<int64>(Year) - 1;
    const int64 MonthDays = (Month >= 1 && Month <= 13) ? DaysBeforeMonth[Month - 1] : 0;
    // Example 2000-03-01: Y = 1999 gives 729635 + 499 - 19 + 4 = 730119. Adding 59 days before
    // March, 1 leap day and 0 for the day gives 730179.
    const uint64 Days = static_cast<uint64>(Y * 365 + Y / 4 - Y / 100 + Y / 400 + MonthDays + Leap + (static_cast<int64>(Day) - 1));
    // The days are widened to hours, then minutes, seconds and milliseconds in turn, and then
    // scaled to ticks.
    const uint64 Total = ((((Days * 24 + static_cast<uint64>(static_cast<int64>(Hour))) * 60 + static_cast<uint64>(static_cast<int64>(Minute))) * 60
        + static_cast<uint64>(static_cast<int64>(Second))) * 1000 + static_cast<uint64>(static_cast<int64>(Millisecond))) * static_cast<uint64>(TicksPerMillisecond);
    Ticks = static_cast<int64>(Total);
}

// The day has to fit its month and year, so 2023-02-29 fails while 2024-02-29 passes.
bool FDateTime::CheckParts(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
    // Negative times of day compare as large unsigned values and fail.
    return Year >= 1 && Year <= 9999
        && Month >= 1 && Month <= 12
        && Day >= 1 && Day <= DaysInMonth(Year, Month)
        && static_cast<uint32>(Hour) <= 23
        && static_cast<uint32>(Minute) <= 59
        && static_cast<uint32>(Second) <= 59
        && static_cast<uint32>(Millisecond) <= 999;
}

bool FDateTime::IsLeapYear(int32 Year)
{
    // 1900 fails the century rule, 2000 passes through the 400 rule, and 2024 is a plain leap
    // year.
    return (Year % 4 == 0) && ((Year % 100 != 0) || (Year % 400 == 0));
}

int32 FDateTime::DaysInMonth(int32 Year, int32 Month)
{
    if (Month < 1 || Month > 12)
    {
        return 0;
    }
    // Month is known to be 1..12 here, so the padded table is indexed safely by it.
    return (Month == 2 && IsLeapYear(Year)) ? 29 : DaysPerMonth[Month];
}

int32 FDateTime::DaysInYear(int32 Year)
{
    return IsLeapYear(Year) ? 366 : 365;
}

void FDateTime::GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const
{
    // Julian Day Number arithmetic; 1721426 is the day number of 0001-01-01.
    int64 L = Ticks / TicksPerDay + 1721426 + 68569;
    // Example Ticks = 0: L starts at 1789995, N = 49, L drops to 306, I = 0, L becomes 337 and J =
    // 11. That gives day 1, month 1 and year 100*(49-49)+0+1 = 1.
    const int64 N = 4 * L / 146097;
    L = L - (146097 * N + 3) / 4;
    const int64 I = 4000 * (L + 1) / 1461001;
    L = L - 1461 * I / 4 + 31;
    const int64 J = 80 * L / 2447;
    OutDay = static_cast<int32>(L - 2447 * J / 80);
    L = J / 11;
    OutMonth = static_cast<int32>(J + 2 - 12 * L);
    OutYear = static_cast<int32>(100 * (N - 49) + I + L);
}

int32 FDateTime::GetYear() const
{
    int32 Year, Month, Day;
    GetDate(Year, Month, Day);
    return Year;
}

int32 FDateTime::GetMonth() const
{
    int32 Year, Month, Day;
    GetDate(Year, Month, Day);
    return Month;
}

int32 FDateTime::GetDay() const
{
    int32 Year, Month, Day;
    GetDate(Year, Month, Day);
    return Day;
}

int32 FDateTime::GetDayOfYear() const
{
    int32 Year, Month, Day;
    GetDate(Year, Month, Day);
    // Adds the lengths of the whole months before Month, so 2024-03-01 gives 31 + 29 + 1 = 61.
    for (int32 M = 1; M < Month; ++M)
    {
        Day += DaysInMonth(Year, M);
    }
    return Day;
}

int32 FDateTime::GetHour12() const
{
    const int32 Hour = GetHour();
    // Hour 0 becomes 12 (am), 13 becomes 1 and 12 stays 12.
    if (Hour < 1)
    {
        return 12;
    }
    return Hour > 12 ? Hour - 12 : Hour;
}

FString FDateTime::ToString(const TCHAR* Pattern) const
{
    FString Result;
    if (Pattern == nullptr)
    {
        return Result;
    }
    int32 Year, Month, Day;
    GetDate(Year, Month, Day);
    // Characters other than '%' are copied as they are. After a '%', an unknown letter is copied
    // as itself, so "%%" yields "%".
    for (const TCHAR* At = Pattern; *At != 0; ++At)
    {
        if (*At != '%')
        {
            Result.AppendChar(*At);
            continue;
        }
        ++At;
        switch (*At)
        {
        // A trailing '%' ends the output without adding anything for it.
        case 0: return Result;
        case 'a': Result += IsMorning() ? TEXT("am") : TEXT("pm"); break;
        case 'A': Result += IsMorning() ? TEXT("AM") : TEXT("PM"); break;
        case 'd': Result += FString::Printf(TEXT("%02i"), Day); break;
        case 'D': Result += FString::Printf(TEXT("%03i"), GetDayOfYear()); break;
        case 'm': Result += FString::Printf(TEXT("%02i"), Month); break;
        // Only the last two digits of the year are printed, so 2005 prints as "05".
        case 'y': Result += FString::Printf(TEXT("%02i"), Year % 100); break;
        case 'Y': Result += FString::Printf(TEXT("%04i"), Year); break;
        case 'h': Result += FString::Printf(TEXT("%02i"), GetHour12()); break;
        case 'H': Result += FString::Printf(TEXT("%02i"), GetHour()); break;
        case 'M': Result += FString::Printf(TEXT("%02i"), GetMinute()); break;
        case 'S': Result += FString::Printf(TEXT("%02i"), GetSecond()); break;
        case 's': Result += FString::Printf(TEXT("%03i"), GetMillisecond()); break;
        default: Result.AppendChar(*At); break;
        }
    }
    return Result;
}

FString FDateTime::ToString() const
{
    // Gives, for example, "2024.03.01-13.05.09", 19 characters long, which is the form
    // ImportTextItem reads back.
    return ToString(TEXT("%Y.%m.%d-%H.%M.%S"));
}

bool FDateTime::ParseText(const FString& Text, FDateTime& OutDateTime)
{
    FString Copy = Text;
    // Turns the date, time and millisecond separators into spaces, so that one split yields every
    // part.
    for (TCHAR& Character : Copy.GetCharArray())
    {
        if (Character == '-' || Character == ':' || Character == '.')
        {
            Character = ' ';
        }
    }
    TArray<FString> Tokens;
    // Empty tokens are culled, so a run of separators doesn't shift the parts out of place.
    Copy.ParseIntoArray(Tokens, TEXT(" "), true);
    if (Tokens.Num() != 6 && Tokens.Num() != 7)
    {
        return false;
    }
    const int32 Year = FCharStringOps::Atoi(*Tokens[0]);
    const int32 Month = FCharStringOps::Atoi(*Tokens[1]);
    const int32 Day = FCharStringOps::Atoi(*Tokens[2]);
    const int32 Hour = FCharStringOps::Atoi(*Tokens[3]);
    const int32 Minute = FCharStringOps::Atoi(*Tokens[4]);
    const int32 Second = FCharStringOps::Atoi(*Tokens[5]);
    // A seventh token is read as a whole number, so a trailing ".5" gives 5 milliseconds.
    const int32 Millisecond = Tokens.Num() == 7 ? FCharStringOps::Atoi(*Tokens[6]) : 0;
    // The parts are checked before constructing, so out-of-range input is rejected instead of
    // wrapping in the tick arithmetic.
    if (!CheckParts(Year, Month, Day, Hour, Minute, Second, Millisecond))
    {
        return false;
    }
    OutDateTime = FDateTime(Year, Month, Day, Hour, Minute, Second, Millisecond);
    return true;
}

bool FDateTime::ExportTextItem(FString& ValueText, const FDateTime&, UObject*, int32, UObject*) const
{
    ValueText += ToString();
    return true;
}

bool FDateTime::ImportTextItem(const TCHAR*& Buffer, int32, UObject*, FOutputDevice*)
{
    // The exported form "YYYY.MM.DD-HH.MM.SS" is 19 characters long.
    constexpr int32 TextLength = 19;
    // Checks that all 19 characters exist before copying, so a shorter string is never read past
    // its terminator.
    for (int32 Index = 0; Index < TextLength; ++Index)
    {
        if (Buffer[Index] == 0)
        {
            return false;
        }
    }
    // Only these 19 characters are parsed, so milliseconds never come through this path. ParseText
    // writes *this only on success.
    if (!ParseText(FString(TextLength, Buffer), *this))
    {
        return false;
    }
    // The buffer advances only after a successful parse and stays in place on failure.
    Buffer += TextLength;
    return true;
}

FDateTime FDateTime::Now()
{
    int32 Year, Month, DayOfWeek, Day, Hour, Minute, Second, Millisecond;
    // DayOfWeek is filled in by the clock but not needed by the constructor, and the parts go in
    // without CheckParts.
    FPlatformTime::LocalClock(Year, Month, DayOfWeek, Day, Hour, Minute, Second, Millisecond);
    return FDateTime(Year, Month, Day, Hour, Minute, Second, Millisecond);
}

FDateTime FDateTime::UtcNow()
{
    int32 Year, Month, DayOfWeek, Day, Hour, Minute, Second, Millisecond;
    FPlatformTime::UtcClock(Year, Month, DayOfWeek, Day, Hour, Minute, Second, Millisecond);
    return FDateTime(Year, Month, Day, Hour, Minute, Second, Millisecond);
}
