// Building time spans from fractional units, and their text forms: the default form,
// the property-text export and each format specifier.
#include "Misc/Timespan.h"

#include "CoreTestHelpers.h"

#include <cmath>
#include <limits>

// Each case is checked twice, once through ToString() and once through ExportTextItem, so one
// table covers both text forms of the same span.
TEST(Timespan, DefaultAndExportTexts)
{
    // The two forms differ in sign and day part. The exported form always writes a sign and a day
    // count, as in "+0.00:00:00.000". The default form writes a day part only when it is nonzero
    // and a sign only for negative spans, so -9999 ticks still prints "-00:00:00.000".
    struct FCase { FTimespan Span; const TCHAR* Default; const TCHAR* Exported; };
    const FCase Cases[] = {
        { FTimespan(0),                          TEXT("00:00:00.000"),       TEXT("+0.00:00:00.000") },
        { FTimespan(0, 0, 90, 0, 0),             TEXT("01:30:00.000"),       TEXT("+0.01:30:00.000") },
        { FTimespan(0, 0, -90, 0, 0),            TEXT("-01:30:00.000"),      TEXT("-0.01:30:00.000") },
        { FTimespan(-1, -2, -3, -4, -5),         TEXT("-1.02:03:04.005"),    TEXT("-1.02:03:04.005") },
        { FTimespan(1, 2, 3, 4, 5),              TEXT("1.02:03:04.005"),     TEXT("+1.02:03:04.005") },
        { FTimespan(-1, 0, 0, 0, 0),             TEXT("-1.00:00:00.000"),    TEXT("-1.00:00:00.000") },
        // Parts of mixed sign are summed: one day less an hour has no day part.
        { FTimespan(1, -1, 0, 0, 0),             TEXT("23:00:00.000"),       TEXT("+0.23:00:00.000") },
        { FTimespan(400, 23, 59, 59, 999),       TEXT("400.23:59:59.999"),   TEXT("+400.23:59:59.999") },
        // Less than a millisecond still carries its sign.
        { FTimespan(-9999),                      TEXT("-00:00:00.000"),      TEXT("-0.00:00:00.000") },
        { FTimespan(9999),                       TEXT("00:00:00.000"),       TEXT("+0.00:00:00.000") },
    };
    for (const FCase& C : Cases)
    {
        // The tick count is streamed on failure so that a mismatching case can be identified by
        // its exact value.
        EXPECT_TEXT_EQ(C.Span.ToString(), FString(C.Default)) << C.Span.GetTicks();

        FString Exported(TEXT("Span="));
        // ExportTextItem gets an empty default span, no parent and zero flags. It must report
        // success and add to Exported rather than overwrite it, which is why the buffer starts
        // with a prefix.
        EXPECT_TRUE(C.Span.ExportTextItem(Exported, FTimespan(), nullptr, 0, nullptr));
        EXPECT_TEXT_EQ(Exported, FString(TEXT("Span=")) + C.Exported) << "export appends; ticks " << C.Span.GetTicks();
    }
}

TEST(Timespan, FormatSpecifiers)
{
    // Upper-case specifiers print the whole span in one unit as a signed fraction with six
    // decimals; for example, 15000 ticks is 1.5 ms for %F. Lower-case ones print one wrapped part
    // without a sign. %n gives "-" only for negative spans, and %N also gives "+" otherwise.
    struct FCase { FTimespan Span; const TCHAR* Format; const TCHAR* Expected; };
    // For the wrapping case the carries work like this: 1001 ms is 1 s 1 ms, 62 s is 1 min 2 s, 62
    // min is 1 h 2 min, and 26 h leaves 02. Also, %% gives a percent, unknown letters are printed
    // as they are, and a trailing lone % is dropped.
    const FCase Cases[] = {
        { FTimespan::FromSeconds(1.5),      TEXT("%S"),          TEXT("1.500000") },
        { FTimespan(0, -12, 0, 0, 0),       TEXT("%D"),          TEXT("-0.500000") },
        { FTimespan(0, 0, 90, 0, 0),        TEXT("%H"),          TEXT("1.500000") },
        { FTimespan(0, 0, 0, -90, 0),       TEXT("%M"),          TEXT("-1.500000") },
        { FTimespan(15000),                 TEXT("%F"),          TEXT("1.500000") },
        { FTimespan(-3, -4, 0, 0, 0),       TEXT("%d days %h h"), TEXT("3 days 04 h") },
        // Hours, minutes, seconds and milliseconds wrap at their next unit.
        { FTimespan(0, 25, 61, 61, 1001),   TEXT("%h:%m:%s.%f"), TEXT("02:02:02.001") },
        { FTimespan(0),                     TEXT("[%n|%N]"),     TEXT("[|+]") },
        { FTimespan(-1),                    TEXT("[%n|%N]"),     TEXT("[-|-]") },
        { FTimespan(0),                     TEXT("100%%"),       TEXT("100%") },
        { FTimespan(0),                     TEXT("%x%q"),        TEXT("xq") },
        { FTimespan(0),                     TEXT("end%"),        TEXT("end") },
        { FTimespan(0),                     TEXT(""),            TEXT("") },
    };
    for (const FCase& C : Cases)
    {
        // The format is printed with quotes on failure so that an empty format is visible.
        EXPECT_TEXT_EQ(C.Span.ToString(C.Format), FString(C.Expected)) << testing::PrintToString(FString(C.Format)) << " on " << C.Span.GetTicks();
    }
}

TEST(Timespan, FromFractionalUnitsTruncates)
{
    // A tick is 100 ns, which makes 10,000 per millisecond and 864,000,000,000 per day, so
    // FromDays(-0.5) is -432,000,000,000. Fractions truncate toward zero, so -0.57 ms gives -5699,
    // not -5700.
    struct FCase { FTimespan Span; int64 Ticks; };
    const FCase Cases[] = {
        { FTimespan::FromSeconds(1.5),           15000000LL },
        { FTimespan::FromDays(-0.5),             -432000000000LL },
        { FTimespan::FromHours(1.0),             36000000000LL },
        { FTimespan::FromMinutes(-2.5),          -1500000000LL },
        // 0.57 * 10000.0 is 5699.999... in double precision.
        { FTimespan::FromMilliseconds(0.57),     5699LL },
        { FTimespan::FromMilliseconds(-0.57),    -5699LL },
        { FTimespan::FromMilliseconds(0.00005),  0LL },
        { FTimespan::FromDays(10000.0),          8640000000000000LL },
        // Outside the int64 range the result saturates; NaN is an empty span.
        { FTimespan::FromDays(1e300),            std::numeric_limits<int64>::max() },
        { FTimespan::FromDays(-1e300),           std::numeric_limits<int64>::min() },
        { FTimespan::FromSeconds(std::nan("")),  0LL },
    };
    for (const FCase& C : Cases)
    {
        // Whole tick counts are compared exactly, so a single tick of rounding fails the case.
        EXPECT_EQ(C.Span.GetTicks(), C.Ticks);
    }
}
