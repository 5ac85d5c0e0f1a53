// Tests of formatted texts: patterns with arguments, number, percent and currency texts,
// date, time and time-span texts, in the "en" and "de" cultures and the UTC time zone.
#include "CoreTestHelpers.h"

#include "Internationalization/Culture.h"
#include "Internationalization/Text.h"
#include "Misc/DateTime.h"
#include "Misc/Timespan.h"

#include <gtest/gtest.h>

#include <unicode/timezone.h>

#include <cstdlib>

namespace
{
    // Turns a literal into the text that FText::Format takes as its pattern.
    FText Pattern(const TCHAR* Text)
    {
        return FText::FromString(FString(Text));
    }

    // Returns a null pointer when there is no culture service, so the IsValid checks in SetUp fail
    // for a missing service as well as for an unknown culture name.
    FCulturePtr Culture(const TCHAR* Name)
    {
        FCultureService* Service = FCultureService::Get();
        return Service ? Service->FindOrCreateCulture(FString(Name)) : FCulturePtr();
    }

    class TextFormat : public testing::Test
    {
    protected:
        // Runs once before the suite. The C library (through TZ) and ICU both get UTC as their
        // default zone, so date and time expectations do not depend on the machine. "en" becomes
        // the active culture that expectations without an explicit culture assume.
        static void SetUpTestSuite()
        {
            setenv("TZ", "UTC", 1);
            FCultureService* Service = FCultureService::Get();
            ASSERT_NE(Service, nullptr);
            // adoptDefault takes ownership of the zone that createTimeZone allocates, so it is not
            // deleted here.
            icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
            ASSERT_TRUE(Service->SwitchCulture(FString(TEXT("en"))));
        }

        // Tests switch to "de" and back through ASSERT_TRUE, which returns early on failure.
        // Switching to "en" once more here keeps a failed test from leaving German active after
        // the suite.
        static void TearDownTestSuite()
        {
            FCultureService* Service = FCultureService::Get();
            if (Service)
            {
                Service->SwitchCulture(FString(TEXT("en")));
            }
        }

        // Looks up both cultures before each test for the calls that take an explicit culture; the
        // asserts stop the test if either is missing.
        void SetUp() override
        {
            En = Culture(TEXT("en"));
            De = Culture(TEXT("de"));
            ASSERT_TRUE(En.IsValid());
            ASSERT_TRUE(De.IsValid());
        }

        FCulturePtr En;
        FCulturePtr De;
    };
}

// With ordered arguments "A" and "B", three kinds of placeholder are copied as written: an index
// with no argument ({2}), a name when only ordered values were given, and a name that is not a
// plain index ({1a}). A quoted placeholder stays literal, and two single quotes give one quote.
TEST_F(TextFormat, PlaceholdersWithoutValuesAreCopied)
{
    struct FCase
    {
        const TCHAR* Pattern;
        const TCHAR* Expected;
    };
    // Ordered arguments: "A", "B".
    const FCase Cases[] = {
        { TEXT("{0} and {1}"), TEXT("A and B") },
        { TEXT("{2}"), TEXT("{2}") },
        { TEXT("<{Name}>"), TEXT("<{Name}>") },
        { TEXT("{1a}"), TEXT("{1a}") },
        { TEXT("'{0}' is {0}"), TEXT("{0} is A") },
        { TEXT("it''s {1}"), TEXT("it's B") },
    };
    const FText A = FText::FromString(FString(TEXT("A")));
    const FText B = FText::FromString(FString(TEXT("B")));
    for (const FCase& C : Cases)
    {
        const FText Result = FText::Format(Pattern(C.Pattern), A, B);
        EXPECT_TEXT_EQ(Result.ToString(), C.Expected) << testing::PrintToString(FString(C.Pattern));
        // Every formatted result is transient, including results where placeholders were only
        // copied.
        EXPECT_TRUE(Result.IsTransient());
    }

    // Named placeholders match with their letter case, though the map ignores it.
    FTextNamedArguments Named;
    Named.Add(FString(TEXT("Player")), FTextFormatArgument(FText::FromString(FString(TEXT("Ann")))));
    // {0} is copied too, because a call with named arguments has no ordered value for it.
    EXPECT_TEXT_EQ(FText::Format(Pattern(TEXT("{Player}/{player}/{0}")), Named).ToString(), TEXT("Ann/{player}/{0}"));
}

// Each malformed pattern fails the whole format instead of copying the bad part. The cases are an
// unclosed brace, an empty or nested placeholder, a hyphen in a name, and an unknown word after
// the comma.
TEST_F(TextFormat, MalformedPatternsGiveEmptyTextsWithoutProvenance)
{
    const TCHAR* const Patterns[] = { TEXT("{0"), TEXT("x {"), TEXT("{}"), TEXT("{0{1}}"), TEXT("{a-b}"),
                                      TEXT("{0, nonsense}") };
    const FText A = FText::FromString(FString(TEXT("A")));
    for (const TCHAR* P : Patterns)
    {
        const FText Result = FText::Format(Pattern(P), A);
        EXPECT_TRUE(Result.IsEmpty()) << testing::PrintToString(FString(P));
        // Zero state flags means not even the transient flag is set, which tells a failed format
        // apart from the empty pattern below.
        EXPECT_EQ(Result.GetStateFlags(), 0) << testing::PrintToString(FString(P));
        // Without provenance the source string is the display string itself.
        EXPECT_EQ(Result.GetSourceStringPointer(), &Result.PeekDisplayString());
    }

    // An empty pattern is no error: an empty, transient text.
    const FText Empty = FText::Format(Pattern(TEXT("")), A);
    EXPECT_TRUE(Empty.IsEmpty());
    EXPECT_TRUE(Empty.IsTransient());

    // A text value where the pattern asks for a number fails while formatting.
    EXPECT_TRUE(FText::Format(Pattern(TEXT("{0, number}")), A).IsEmpty());
    // The list form binds the name N to the text value "1", which is not a number: the plural
    // pattern fails on it, while a plain placeholder copies it.
    TArray<FFormatTextArgument> List;
    List.Add(FFormatTextArgument{ FText::FromString(FString(TEXT("N"))), FText::FromString(FString(TEXT("1"))) });
    EXPECT_TRUE(FText::Format(Pattern(TEXT("{N, plural, one{a} other{b}}")), List).IsEmpty());
    EXPECT_TEXT_EQ(FText::Format(Pattern(TEXT("[{N}]")), List).ToString(), TEXT("[1]"));
}

TEST_F(TextFormat, NumericArgumentsFollowTheActiveCulture)
{
    struct FCase
    {
        FTextFormatArgument Argument;
        const TCHAR* English;
        const TCHAR* German;
    };
    // Worked values: 2^63 read as a signed 64-bit value is its minimum,
    // -9,223,372,036,854,775,808. The double 1234.5678 is shown with three fraction digits,
    // rounding to 1,234.568 or 1.234,568.
    const FCase Cases[] = {
        { FTextFormatArgument(1234567), TEXT("1,234,567"), TEXT("1.234.567") },
        { FTextFormatArgument(uint32(4000000000u)), TEXT("4,000,000,000"), TEXT("4.000.000.000") },
        // Unsigned values of 2^63 and more are read as signed.
        { FTextFormatArgument(uint64(1) << 63), TEXT("-9,223,372,036,854,775,808"), TEXT("-9.223.372.036.854.775.808") },
        { FTextFormatArgument(1234.5678), TEXT("1,234.568"), TEXT("1.234,568") },
        { FTextFormatArgument(0.5f), TEXT("0.5"), TEXT("0,5") },
    };
    FCultureService* Service = FCultureService::Get();
    for (const FCase& C : Cases)
    {
        // Format reads the active culture when it runs, so the same argument is formatted once
        // under "en" and once under "de".
        const FText English = FText::Format(Pattern(TEXT("[{0}]")), FTextOrderedArguments{ C.Argument });
        EXPECT_TEXT_EQ(English.ToString(), FString(TEXT("[")) + C.English + TEXT("]"));

        ASSERT_TRUE(Service->SwitchCulture(FString(TEXT("de"))));
        const FText German = FText::Format(Pattern(TEXT("[{0}]")), FTextOrderedArguments{ C.Argument });
        EXPECT_TEXT_EQ(German.ToString(), FString(TEXT("[")) + C.German + TEXT("]"));
        // Switching back inside the loop keeps the next case's English expectation under "en".
        ASSERT_TRUE(Service->SwitchCulture(FString(TEXT("en"))));
    }

    // Argument styles and plurals are the message format's.
    FTextNamedArguments Named;
    Named.Add(FString(TEXT("Count")), FTextFormatArgument(1));
    const FText Plural = Pattern(TEXT("{Count, plural, one{# item} other{# items}}"));
    // # is replaced by the count, and a count of 1 picks the one branch.
    EXPECT_TEXT_EQ(FText::Format(Plural, Named).ToString(), TEXT("1 item"));
    Named.Add(FString(TEXT("COUNT")), FTextFormatArgument(3));
    // The replaced pair took the new spelling, so "Count" no longer has a value.
    EXPECT_TEXT_EQ(FText::Format(Pattern(TEXT("{COUNT, plural, one{# item} other{# items}}")), Named).ToString(),
                   TEXT("3 items"));
}

TEST_F(TextFormat, NumberTexts)
{
    // With a minimum and maximum of two integral digits, 5 is padded to 05 and 123 is cut to its
    // last two digits, 23.
    FNumberDisplayOptions TwoDigits;
    TwoDigits.MinimumIntegralDigits = 2;
    TwoDigits.MaximumIntegralDigits = 2;

    struct FCase
    {
        FText Text;
        const TCHAR* Expected;
    };
    // Percent multiplies by 100, so 0.25 gives 25. German puts a no-break space (U+00A0) before
    // the percent and currency signs. Currency texts get two fraction digits, so 12 becomes
    // $12.00.
    const FCase Cases[] = {
        { FText::AsNumber(uint8(255), nullptr, En), TEXT("255") },
        { FText::AsNumber(int32(255), nullptr, En), TEXT("255") },
        { FText::AsNumber(int32(-1234567), nullptr, En), TEXT("-1,234,567") },
        { FText::AsNumber(int32(-1234567), nullptr, De), TEXT("-1.234.567") },
        // A uint32 is never shown negative.
        { FText::AsNumber(uint32(4000000000u), nullptr, En), TEXT("4,000,000,000") },
        { FText::AsNumber(1234.5f, nullptr, De), TEXT("1.234,5") },
        { FText::AsNumber(int32(5), &TwoDigits, En), TEXT("05") },
        { FText::AsNumber(int32(123), &TwoDigits, En), TEXT("23") },
        { FText::AsPercent(0.25f, nullptr, En), TEXT("25%") },
        { FText::AsPercent(0.25f, nullptr, De), TEXT("25\u00A0%") },
        { FText::AsCurrency(int32(12), FString(TEXT("USD")), nullptr, En), TEXT("$12.00") },
        { FText::AsCurrency(1234.5f, FString(TEXT("EUR")), nullptr, De), TEXT("1.234,50\u00A0\u20AC") },
    };
    // Every number, percent and currency text is transient, bound to a culture and left out of
    // localization gathering.
    for (const FCase& C : Cases)
    {
        EXPECT_TEXT_EQ(C.Text.ToString(), C.Expected);
        EXPECT_TRUE(C.Text.IsTransient());
        EXPECT_FALSE(C.Text.IsCultureInvariant());
        EXPECT_FALSE(C.Text.NeedsLocalizationGather());
    }
}

TEST_F(TextFormat, NumberTextsFollowTheActiveCultureUnlessOneWasGiven)
{
    FCultureService* Service = FCultureService::Get();
    // No culture is given, so this text follows whichever culture is active; the next line binds
    // "en" explicitly.
    const FText Active = FText::AsNumber(1234.5f);
    const FText English = FText::AsNumber(1234.5f, nullptr, En);
    EXPECT_TEXT_EQ(Active.ToString(), TEXT("1,234.5"));

    ASSERT_TRUE(Service->SwitchCulture(FString(TEXT("de"))));
    EXPECT_TEXT_EQ(FText::AsNumber(1234.5f).ToString(), TEXT("1.234,5"));
    // The source form is written with the invariant culture, whichever culture is active.
    EXPECT_TEXT_EQ(Active.MakeSourceString(), TEXT("1234.5"));
    EXPECT_TEXT_EQ(English.MakeSourceString(), TEXT("1234.5"));
    // The text with a given culture keeps its English display after the switch.
    EXPECT_TEXT_EQ(English.ToString(), TEXT("1,234.5"));
    ASSERT_TRUE(Service->SwitchCulture(FString(TEXT("en"))));
}

TEST_F(TextFormat, DateTexts)
{
    struct FCase
    {
        FDateTime DateTime;
        ETextDateTimeStyle Style;
        bool bGerman;
        const TCHAR* Expected;
    };
    // 2^31 seconds are about 68 years, so the 2040 and 1850 cases lie outside a signed 32-bit
    // count of seconds from 1970.
    const FCase Cases[] = {
        { FDateTime(2014, 3, 9, 17, 4, 5), ETextDateTimeStyle::Default, false, TEXT("Mar 9, 2014") },
        { FDateTime(2014, 3, 9, 17, 4, 5), ETextDateTimeStyle::Short, false, TEXT("3/9/14") },
        { FDateTime(2014, 3, 9, 17, 4, 5), ETextDateTimeStyle::Long, true, TEXT("9. M\u00E4rz 2014") },
        { FDateTime(2014, 3, 9, 17, 4, 5), ETextDateTimeStyle::Medium, true, TEXT("09.03.2014") },
        // More than 2^31 seconds from 1970 on either side keeps its real date.
        { FDateTime(2040, 7, 1), ETextDateTimeStyle::Long, false, TEXT("July 1, 2040") },
        { FDateTime(1850, 2, 3), ETextDateTimeStyle::Long, false, TEXT("February 3, 1850") },
        { FDateTime(2200, 12, 31, 23, 59, 59), ETextDateTimeStyle::Medium, true, TEXT("31.12.2200") },
    };
    for (const FCase& C : Cases)
    {
        // The zone is passed explicitly as UTC, so the 17:04 time of day never moves the date.
        const FText Text = FText::AsDate(C.DateTime, C.Style, FString(TEXT("UTC")), C.bGerman ? De : En);
        EXPECT_TEXT_EQ(Text.ToString(), C.Expected);
        EXPECT_TRUE(Text.IsTransient());
    }
}

TEST_F(TextFormat, TimeAndDateTimeTexts)
{
    const FDateTime Moment(2040, 1, 2, 15, 4, 5);
    // Short style drops the seconds; Default shows them.
    EXPECT_TEXT_EQ(FText::AsTime(Moment, ETextDateTimeStyle::Short, FString(TEXT("UTC")), De).ToString(), TEXT("15:04"));
    EXPECT_TEXT_EQ(FText::AsTime(Moment, ETextDateTimeStyle::Default, FString(TEXT("UTC")), De).ToString(),
                   TEXT("15:04:05"));
    // Both parts use short style: a two-digit year, joined to the time by a comma and a space.
    EXPECT_TEXT_EQ(FText::AsDateTime(Moment, ETextDateTimeStyle::Short, ETextDateTimeStyle::Short,
                                     FString(TEXT("UTC")), De)
                       .ToString(),
                   TEXT("02.01.40, 15:04"));
    // The date-time is read as universal time and moved into the zone.
    EXPECT_TEXT_EQ(FText::AsTime(Moment, ETextDateTimeStyle::Short, FString(TEXT("Europe/Berlin")), De).ToString(),
                   TEXT("16:04"));
    // An empty zone is the default zone (UTC here).
    EXPECT_TEXT_EQ(FText::AsTime(Moment, ETextDateTimeStyle::Short, FString(), De).ToString(), TEXT("15:04"));

    // Fractions of a second are dropped toward zero: half a second before 1970 is 1970.
    const FDateTime JustBefore = FDateTime(1970, 1, 1) - FTimespan(5000000);
    // Truncation turns minus half a second into zero seconds, so the result is the epoch itself;
    // flooring would have given the last second before it.
    EXPECT_TEXT_EQ(FText::AsDateTime(JustBefore, ETextDateTimeStyle::Medium, ETextDateTimeStyle::Medium,
                                     FString(TEXT("UTC")), De)
                       .ToString(),
                   TEXT("01.01.1970, 00:00:00"));

    // The source form uses the invariant culture; the text itself keeps its culture.
    const FText German = FText::AsDate(Moment, ETextDateTimeStyle::Medium, FString(TEXT("UTC")), De);
    // The expected source string is built by formatting the same moment with the POSIX culture.
    EXPECT_TEXT_EQ(German.MakeSourceString(), FText::AsDate(Moment, ETextDateTimeStyle::Medium, FString(TEXT("UTC")),
                                                            FCultureService::Get()->GetPosixCulture())
                                                  .ToString());
    EXPECT_TEXT_EQ(German.ToString(), TEXT("02.01.2040"));
}

TEST_F(TextFormat, TimespanTexts)
{
    struct FCase
    {
        FTimespan Span;
        const TCHAR* Expected;
    };
    // The constructor order is days, hours, minutes, seconds, then a sub-second part that is not
    // shown, so 59 s plus 999 gives 0:00:59. Hours get group separators: 1234 gives 1,234.
    const FCase Cases[] = {
        // Hours are not reduced to a day; minutes and seconds have two digits.
        { FTimespan(0, 26, 5, 7, 0), TEXT("26:05:07") },
        { FTimespan(0, 0, 0, 59, 999), TEXT("0:00:59") },
        // A negative span gives negative fields.
        { FTimespan(0, 0, -5, 0, 0), TEXT("0:-05:00") },
        { FTimespan(0, -2, -30, -1, 0), TEXT("-2:-30:-01") },
        { FTimespan(0, 1234, 0, 0, 0), TEXT("1,234:00:00") },
    };
    for (const FCase& C : Cases)
    {
        // Formatted with the explicit "en" culture, which supplies the comma in 1,234.
        const FText Text = FText::AsTimespan(C.Span, En);
        EXPECT_TEXT_EQ(Text.ToString(), C.Expected);
        EXPECT_TRUE(Text.IsTransient());
    }
}
