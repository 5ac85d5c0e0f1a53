// Calendar arithmetic, validation, text reading and property text of FDateTime. The
// formatting patterns and the hour/day-of-year edges are covered in OutputDeviceTest.cpp.
#include "Misc/DateTime.h"
#include "Misc/Timespan.h"

#include "CoreTestHelpers.h"

#include <cstdlib>
#include <ctime>
#include <string>

TEST(DateTime, KnownTickCounts)
{
    struct FCase { int32 Year, Month, Day, Hour, Minute, Second, Millisecond; int64 Ticks; };
    const FCase Cases[] = {
        { 1, 1, 1, 0, 0, 0, 0, 0 },
        { 1, 1, 2, 0, 0, 0, 0, 864000000000LL },
        { 1970, 1, 1, 0, 0, 0, 0, 621355968000000000LL },
        { 2015, 5, 28, 12, 34, 56, 789, 635684132967890000LL },
        { 9999, 12, 31, 23, 59, 59, 999, 3155378975999990000LL },
    };
    for (const FCase& C : Cases)
    {
        const FDateTime Time(C.Year, C.Month, C.Day, C.Hour, C.Minute, C.Second, C.Millisecond);
        EXPECT_EQ(Time.GetTicks(), C.Ticks) << C.Year << "-" << C.Month << "-" << C.Day;
        const FDateTime Back(C.Ticks);
        EXPECT_EQ(Back.GetYear(), C.Year);
        EXPECT_EQ(Back.GetMonth(), C.Month);
        EXPECT_EQ(Back.GetDay(), C.Day);
        EXPECT_EQ(Back.GetHour(), C.Hour);
        EXPECT_EQ(Back.GetMinute(), C.Minute);
        EXPECT_EQ(Back.GetSecond(), C.Second);
        EXPECT_EQ(Back.GetMillisecond(), C.Millisecond);
    }
}

// Walks every day of the valid range with a plain calendar counter and checks that the
// tick count of each day and the parts taken back from it agree.
TEST(DateTime, EveryDayOfTheRangeRoundTrips)
{
    int32 Year = 1, Month = 1, Day = 1, DayOfYear = 1;
    int64 Ticks = 0;
    int64 Mismatches = 0;
    while (Year <= 9999)
    {
        const FDateTime FromParts(Year, Month, Day, 0, 0, 0, 0);
        int32 GotYear, GotMonth, GotDay;
        FDateTime(Ticks).GetDate(GotYear, GotMonth, GotDay);
        if (FromParts.GetTicks() != Ticks || GotYear != Year || GotMonth != Month || GotDay != Day)
        {
            if (++Mismatches < 5)
            {
                ADD_FAILURE() << Year << "-" << Month << "-" << Day << " gives " << GotYear << "-" << GotMonth << "-" << GotDay;
            }
        }
        // The day of year is a loop over months: check it on the last days of the year.
        if (Month == 12 && Day >= 30)
        {
            EXPECT_EQ(FDateTime(Ticks).GetDayOfYear(), DayOfYear) << Year;
        }
        Ticks += FDateTime::TicksPerDay;
        ++DayOfYear;
        if (++Day > FDateTime::DaysInMonth(Year, Month))
        {
            Day = 1;
            if (++Month > 12)
            {
                EXPECT_EQ(DayOfYear - 1, FDateTime::DaysInYear(Year)) << Year;
                Month = 1;
                DayOfYear = 1;
                ++Year;
            }
        }
    }
    EXPECT_EQ(Mismatches, 0);
    // One day past the last valid one.
    EXPECT_EQ(Ticks, FDateTime(9999, 12, 31).GetTicks() + FDateTime::TicksPerDay);
}

TEST(DateTime, LeapYearsAndMonthLengths)
{
    struct FCase { int32 Year; bool bLeap; };
    const FCase Cases[] = {
        { 1, false }, { 4, true }, { 100, false }, { 400, true }, { 1600, true }, { 1900, false },
        { 2000, true }, { 2015, false }, { 2016, true }, { 2100, false }, { 9996, true }, { 9999, false },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FDateTime::IsLeapYear(C.Year), C.bLeap) << C.Year;
        EXPECT_EQ(FDateTime::DaysInYear(C.Year), C.bLeap ? 366 : 365) << C.Year;
        EXPECT_EQ(FDateTime::DaysInMonth(C.Year, 2), C.bLeap ? 29 : 28) << C.Year;
    }
    const int32 Lengths[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    for (int32 Month = 1; Month <= 12; ++Month)
    {
        EXPECT_EQ(FDateTime::DaysInMonth(2015, Month), Lengths[Month - 1]) << Month;
    }
    // Months outside the calendar have no days rather than reading outside the table.
    EXPECT_EQ(FDateTime::DaysInMonth(2015, 0), 0);
    EXPECT_EQ(FDateTime::DaysInMonth(2015, 13), 0);
    EXPECT_EQ(FDateTime::DaysInMonth(2015, -7), 0);
}

TEST(DateTime, CheckParts)
{
    struct FCase { int32 Year, Month, Day, Hour, Minute, Second, Millisecond; bool bValid; };
    const FCase Cases[] = {
        { 1, 1, 1, 0, 0, 0, 0, true },
        { 9999, 12, 31, 23, 59, 59, 999, true },
        { 2000, 2, 29, 0, 0, 0, 0, true },
        { 1600, 2, 29, 0, 0, 0, 0, true },
        { 1900, 2, 29, 0, 0, 0, 0, false },
        { 2015, 2, 29, 0, 0, 0, 0, false },
        { 2015, 4, 31, 0, 0, 0, 0, false },
        { 0, 1, 1, 0, 0, 0, 0, false },
        { 10000, 1, 1, 0, 0, 0, 0, false },
        { -5, 1, 1, 0, 0, 0, 0, false },
        { 2015, 0, 1, 0, 0, 0, 0, false },
        { 2015, 13, 1, 0, 0, 0, 0, false },
        { 2015, 1, 0, 0, 0, 0, 0, false },
        { 2015, 1, 1, 24, 0, 0, 0, false },
        { 2015, 1, 1, 0, 60, 0, 0, false },
        { 2015, 1, 1, 0, 0, 60, 0, false },
        { 2015, 1, 1, 0, 0, 0, 1000, false },
        { 2015, 1, 1, -1, 0, 0, 0, false },
        { 2015, 1, 1, 0, -1, 0, 0, false },
        { 2015, 1, 1, 0, 0, -1, 0, false },
        { 2015, 1, 1, 0, 0, 0, -1, false },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FDateTime::CheckParts(C.Year, C.Month, C.Day, C.Hour, C.Minute, C.Second, C.Millisecond), C.bValid)
            << C.Year << "-" << C.Month << "-" << C.Day << " " << C.Hour << ":" << C.Minute << ":" << C.Second << "." << C.Millisecond;
    }
}

TEST(DateTime, UncheckedPartsFollowTheDayArithmetic)
{
    // Parts past their range carry over; a month outside the table adds no days before it.
    EXPECT_EQ(FDateTime(2015, 1, 32), FDateTime(2015, 2, 1));
    EXPECT_EQ(FDateTime(2015, 1, 1, 24, 0, 0, 0), FDateTime(2015, 1, 2));
    EXPECT_EQ(FDateTime(2015, 13, 1), FDateTime(2016, 1, 1));
    EXPECT_EQ(FDateTime(2016, 13, 1), FDateTime(2017, 1, 1));
    EXPECT_EQ(FDateTime(2015, 0, 1), FDateTime(2015, 1, 1));
    EXPECT_EQ(FDateTime(2015, 1, 1, 0, 0, 0, -1).GetTicks(), FDateTime(2015, 1, 1).GetTicks() - FDateTime::TicksPerMillisecond);
}

TEST(DateTime, ParseText)
{
    struct FCase { const TCHAR* Text; bool bValid; FDateTime Expected; };
    const FCase Cases[] = {
        { TEXT("2015.05.28-12.34.56"), true, FDateTime(2015, 5, 28, 12, 34, 56) },
        { TEXT("2015-05-28 12:34:56"), true, FDateTime(2015, 5, 28, 12, 34, 56) },
        { TEXT("2015.05.28-12.34.56.789"), true, FDateTime(2015, 5, 28, 12, 34, 56, 789) },
        // The seventh number is a count of milliseconds, not a fraction.
        { TEXT("2015.05.28-12.34.56.5"), true, FDateTime(2015, 5, 28, 12, 34, 56, 5) },
        // Runs of separators count as one; numbers need no leading zeros.
        { TEXT("  2015--5..28  1::2::3  "), true, FDateTime(2015, 5, 28, 1, 2, 3) },
        { TEXT("0001.01.01-00.00.00"), true, FDateTime(1, 1, 1) },
        { TEXT("9999.12.31-23.59.59.999"), true, FDateTime(9999, 12, 31, 23, 59, 59, 999) },
        { TEXT("2000.02.29-00.00.00"), true, FDateTime(2000, 2, 29) },
        // A number ends at the first character that is no digit.
        { TEXT("2015x.05.28-12.34.56"), true, FDateTime(2015, 5, 28, 12, 34, 56) },
        { TEXT("+2015.05.28-12.34.56"), true, FDateTime(2015, 5, 28, 12, 34, 56) },
        { TEXT(""), false, FDateTime() },
        { TEXT("2015.05.28"), false, FDateTime() },
        { TEXT("2015.05.28-12.34"), false, FDateTime() },
        { TEXT("2015.05.28-12.34.56.789.1"), false, FDateTime() },
        { TEXT("2015.13.01-00.00.00"), false, FDateTime() },
        { TEXT("2015.05.28-24.00.00"), false, FDateTime() },
        { TEXT("2015.02.29-00.00.00"), false, FDateTime() },
        { TEXT("2015.05.28-12.34.56.1000"), false, FDateTime() },
        { TEXT("10000.01.01-00.00.00"), false, FDateTime() },
        // A non-number reads as 0, which no date accepts as a day.
        { TEXT("2015.05.xx-12.34.56"), false, FDateTime() },
        // Far out of range numbers saturate rather than wrap into range.
        { TEXT("4294969311.05.28-12.34.56"), false, FDateTime() },
        // Only '-', ':', '.' and the blank separate: a slash does not.
        { TEXT("2015/05/28 12:34:56"), false, FDateTime() },
    };
    const FDateTime Untouched(1234, 5, 6);
    for (const FCase& C : Cases)
    {
        FDateTime Out = Untouched;
        EXPECT_EQ(FDateTime::ParseText(FString(C.Text), Out), C.bValid) << testing::PrintToString(FString(C.Text));
        EXPECT_EQ(Out, C.bValid ? C.Expected : Untouched) << testing::PrintToString(FString(C.Text));
    }
}

TEST(DateTime, PropertyTextRoundTripsToTheSecond)
{
    const FDateTime Value(2015, 5, 28, 12, 34, 56, 789);
    FString Text(TEXT("Stamp="));
    EXPECT_TRUE(Value.ExportTextItem(Text, FDateTime(), nullptr, 0, nullptr));
    EXPECT_TEXT_EQ(Text, TEXT("Stamp=2015.05.28-12.34.56"));

    Text += TEXT(",next");
    const TCHAR* Buffer = *Text + 6;
    FDateTime Read;
    ASSERT_TRUE(Read.ImportTextItem(Buffer, 0, nullptr, nullptr));
    EXPECT_EQ(Read, FDateTime(2015, 5, 28, 12, 34, 56));
    EXPECT_EQ(Buffer[0], TEXT(','));
}

TEST(DateTime, ImportTextFailureLeavesValueAndPointer)
{
    const TCHAR* const Texts[] = {
        TEXT("2015.5.28-1.2.3"),          // 15 characters: too short
        TEXT(""),
        TEXT("2015.13.28-12.34.56 tail"), // 19 characters, month 13
        TEXT("2015.05.28-12.34.5"),       // 18 characters
    };
    for (const TCHAR* Source : Texts)
    {
        FDateTime Value(2001, 2, 3);
        const TCHAR* Buffer = Source;
        EXPECT_FALSE(Value.ImportTextItem(Buffer, 0, nullptr, nullptr)) << testing::PrintToString(FString(Source));
        EXPECT_EQ(Buffer, Source);
        EXPECT_EQ(Value, FDateTime(2001, 2, 3));
    }
}

// The local clock is read under TZ=UTC, so local and UTC time agree.
class DateTimeClock : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* Old = std::getenv("TZ");
        bHadTimeZone = Old != nullptr;
        OldTimeZone = Old ? Old : "";
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        if (bHadTimeZone)
        {
            setenv("TZ", OldTimeZone.c_str(), 1);
        }
        else
        {
            unsetenv("TZ");
        }
        tzset();
    }
    bool bHadTimeZone = false;
    std::string OldTimeZone;
};

TEST_F(DateTimeClock, NowAndUtcNowAgreeUnderUtc)
{
    const FDateTime Before = FDateTime::UtcNow();
    const FDateTime Local = FDateTime::Now();
    const FDateTime After = FDateTime::UtcNow();
    EXPECT_LE(Before, Local);
    EXPECT_LE(Local, After);
    EXPECT_EQ(Local.GetTicks() % FDateTime::TicksPerMillisecond, 0);
    EXPECT_TRUE(FDateTime::CheckParts(Local.GetYear(), Local.GetMonth(), Local.GetDay(), Local.GetHour(), Local.GetMinute(), Local.GetSecond(), Local.GetMillisecond()));

    // The wall clock and the C library agree on the UTC date.
    // (time() reads a coarse clock that may lag the wall clock by a few milliseconds.)
    timespec WallClock;
    clock_gettime(CLOCK_REALTIME, &WallClock);
    std::tm Parts;
    gmtime_r(&WallClock.tv_sec, &Parts);
    const FDateTime Library(Parts.tm_year + 1900, Parts.tm_mon + 1, Parts.tm_mday, Parts.tm_hour, Parts.tm_min, Parts.tm_sec);
    const FDateTime Now = FDateTime::UtcNow();
    EXPECT_LE(Library, Now);
    EXPECT_LT(Before, Library + FTimespan(0, 0, 0, 1, 0));
}

TEST(DateTime, SpansBetweenDates)
{
    const FDateTime Start(2015, 12, 31, 23, 0, 0);
    const FDateTime End(2016, 3, 1, 1, 30, 0);
    // One hour to the new year, then 31 + 29 days (2016 is a leap year), then 1.5 hours.
    EXPECT_EQ((End - Start).GetTicks(), FTimespan(60, 2, 30, 0, 0).GetTicks());
    EXPECT_EQ(Start + (End - Start), End);
    EXPECT_EQ(End - (End - Start), Start);
    EXPECT_EQ((Start - End).GetTicks(), -(End - Start).GetTicks());

    struct FCase { int32 Days, Hours, Minutes, Seconds, Milliseconds; int64 Ticks; };
    const FCase Cases[] = {
        { 0, 0, 0, 0, 1, 10000LL },
        { 1, 0, 0, 0, 0, 864000000000LL },
        { 0, 1, 30, 0, 0, 54000000000LL },
        { -1, -2, -3, -4, -5, -937840050000LL },
        { 1, -1, 0, 0, 0, 828000000000LL },
        // Past the 32-bit minute total.
        { 3000000, 0, 0, 0, 0, 2592000000000000000LL },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FTimespan(C.Days, C.Hours, C.Minutes, C.Seconds, C.Milliseconds).GetTicks(), C.Ticks) << C.Days << " " << C.Hours;
    }
}
