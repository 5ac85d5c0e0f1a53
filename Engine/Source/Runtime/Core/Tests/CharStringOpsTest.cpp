/*
 * Checks the character and string routines of FCharStringOps against the C library: character
 * classes, comparison, search, word and wildcard matching, number parsing, and printf-style
 * formatting. Narrow and Widen move between TCHAR text, a 16-bit unit held in std::u16string, and
 * std::string, so results compare as readable text. ExpectSameAsC formats the same arguments with
 * snprintf and with Snprintf and requires equal text and length. The last tests cover
 * FPlatformStringOps conversion, which writes '?' for non-ASCII units and reports them on stderr.
 */
#include "Misc/CharStringOps.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <string>

namespace
{
    // ASCII text of a TCHAR string for readable comparisons; other code units as "\u{...}".
    std::string Narrow(const TCHAR* Text)
    {
        std::string Result;
        for (; Text && *Text; ++Text)
        {
            if (*Text < 128)
            {
                Result += static_cast<char>(*Text);
            }
            else
            {
                char Code[16];
                std::snprintf(Code, sizeof(Code), "\\u{%X}", unsigned(*Text));
                Result += Code;
            }
        }
        return Result;
    }

    std::u16string Widen(const char* Text)
    {
        std::u16string Result;
        for (; *Text; ++Text)
        {
            // Going through uint8 keeps a byte such as 0xE9 at 0x00E9 instead of sign-extending
            // it.
            Result += static_cast<TCHAR>(static_cast<uint8>(*Text));
        }
        return Result;
    }

    // Formats with the C library and with the engine (format and string arguments
    // widened) and expects the same text and length.
    template <typename... ArgTypes>
    void ExpectSameAsC(const char* Format, ArgTypes... Args)
    {
        char Expected[1024];
        // The same arguments reach both formatters, so both see the same default argument
        // promotions.
        const int ExpectedLength = std::snprintf(Expected, sizeof(Expected), Format, Args...);
        TCHAR Actual[1024];
        const std::u16string WideFormat = Widen(Format);
        const int32 ActualLength = FCharStringOps::Snprintf(Actual, 1024, WideFormat.c_str(), Args...);
        EXPECT_EQ(Narrow(Actual), std::string(Expected)) << "format " << Format;
        EXPECT_EQ(ActualLength, ExpectedLength) << "format " << Format;
    }

    std::string Format(const TCHAR* FormatText, ...)
    {
        TCHAR Buffer[256];
        va_list Args;
        va_start(Args, FormatText);
        // GetVarArgs takes a va_list; a negative length marks failure, which the EXPECT_GE reports
        // even though the text is still returned.
        const int32 Length = FCharStringOps::GetVarArgs(Buffer, 256, FormatText, Args);
        va_end(Args);
        EXPECT_GE(Length, 0);
        return Narrow(Buffer);
    }
}

TEST(CharStringOps, CharacterClassesMatchTheCLocale)
{
    // Whatever the process locale, the classes and case mapping are those of "C".
    const locale_t CLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    ASSERT_NE(CLocale, locale_t(0));
    // Every 16-bit unit is checked; ASSERT stops at the first mismatch instead of reporting
    // thousands.
    for (uint32 Code = 0; Code < 0x10000; ++Code)
    {
        const TCHAR C = static_cast<TCHAR>(Code);
        ASSERT_EQ(FCharStringOps::IsWhitespace(C), iswspace_l(Code, CLocale) != 0) << Code;
        ASSERT_EQ(FCharStringOps::IsDigit(C), iswdigit_l(Code, CLocale) != 0) << Code;
        ASSERT_EQ(FCharStringOps::IsAlpha(C), iswalpha_l(Code, CLocale) != 0) << Code;
        ASSERT_EQ(FCharStringOps::IsAlnum(C), iswalnum_l(Code, CLocale) != 0) << Code;
        ASSERT_EQ(FCharStringOps::IsUpper(C), iswupper_l(Code, CLocale) != 0) << Code;
        ASSERT_EQ(FCharStringOps::IsLower(C), iswlower_l(Code, CLocale) != 0) << Code;
        ASSERT_EQ(uint32(FCharStringOps::ToUpper(C)), uint32(towupper_l(Code, CLocale))) << Code;
        ASSERT_EQ(uint32(FCharStringOps::ToLower(C)), uint32(towlower_l(Code, CLocale))) << Code;
    }
    freelocale(CLocale);
}

TEST(CharStringOps, Compare)
{
    struct FCase { const TCHAR* A; const TCHAR* B; int Sensitive; int Insensitive; };
    // "[" against "a" shows lower-casing: as lower case, 0x5B < 0x61 gives -1, while upper-casing
    // would compare 0x5B with 0x41 and give +1.
    const FCase Cases[] = {
        { TEXT("abc"), TEXT("abc"), 0, 0 },
        { TEXT("abc"), TEXT("ABC"), 1, 0 },
        { TEXT("abc"), TEXT("abd"), -1, -1 },
        { TEXT("ab"), TEXT("abc"), -1, -1 },
        { TEXT("abc"), TEXT("ab"), 1, 1 },
        { TEXT(""), TEXT(""), 0, 0 },
        { TEXT("["), TEXT("a"), -1, -1 },   // '[' sorts after 'A' but before 'a'
        { TEXT("\u00E9"), TEXT("\u00C9"), 1, 1 }, // no case mapping above ASCII
    };
    // Only the sign of the plain comparisons is fixed, so results are reduced to -1, 0 or 1.
    auto Sign = [](int32 V) { return V < 0 ? -1 : (V > 0 ? 1 : 0); };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(Sign(FCharStringOps::Strcmp(C.A, C.B)), C.Sensitive) << Narrow(C.A) << " / " << Narrow(C.B);
        EXPECT_EQ(Sign(FCharStringOps::Stricmp(C.A, C.B)), C.Insensitive) << Narrow(C.A) << " / " << Narrow(C.B);
    }
    // The difference of the first unequal pair, after lower-casing.
    EXPECT_EQ(FCharStringOps::Stricmp(TEXT("A"), TEXT("c")), 'a' - 'c');
    EXPECT_EQ(FCharStringOps::Stricmp(TEXT("Door"), "dOOR"), 0);
    EXPECT_LT(FCharStringOps::Stricmp(TEXT("Doo"), "door"), 0);
    EXPECT_GT(FCharStringOps::Stricmp(TEXT("\u00E9"), "\xC3"), 0); // the byte compares as 0xC3
    // Seven units compare "NullRHI" with "nullrhi"; the eighth compares the terminator with 'X'.
    EXPECT_EQ(FCharStringOps::Strnicmp(TEXT("NullRHI"), TEXT("nullrhiX"), 7), 0);
    EXPECT_NE(FCharStringOps::Strnicmp(TEXT("NullRHI"), TEXT("nullrhiX"), 8), 0);
    EXPECT_EQ(FCharStringOps::Strncmp(TEXT("ab"), TEXT("ab"), 10), 0);
    // A count of zero compares nothing and gives equality.
    EXPECT_EQ(FCharStringOps::Strnicmp(TEXT("x"), TEXT("y"), 0), 0);
}

TEST(CharStringOps, Search)
{
    const TCHAR* Text = TEXT("Hello World, hello");
    // "Hello World, hello": the lower-case match starts at 13, "World," at 6, the first 'o' is at
    // 4 and the last at 17; an empty needle matches at the start.
    EXPECT_EQ(FCharStringOps::Strstr(Text, TEXT("hello")), Text + 13);
    EXPECT_EQ(FCharStringOps::Stristr(Text, TEXT("hELLO")), Text);
    EXPECT_EQ(FCharStringOps::Stristr(Text, TEXT("WORLD,")), Text + 6);
    EXPECT_EQ(FCharStringOps::Strstr(Text, TEXT("")), Text);
    EXPECT_EQ(FCharStringOps::Strstr(Text, TEXT("xyz")), nullptr);
    EXPECT_EQ(FCharStringOps::Stristr(Text, TEXT("hello!")), nullptr);
    // A null haystack or needle gives null.
    EXPECT_EQ(FCharStringOps::Stristr((const TCHAR*)nullptr, TEXT("a")), nullptr);
    EXPECT_EQ(FCharStringOps::Stristr(Text, nullptr), nullptr);
    EXPECT_EQ(FCharStringOps::Strchr(Text, 'o'), Text + 4);
    EXPECT_EQ(FCharStringOps::Strrchr(Text, 'o'), Text + 17);
    EXPECT_EQ(FCharStringOps::Strchr(Text, 'z'), nullptr);
}

TEST(CharStringOps, FindWordStart)
{
    struct FCase { const TCHAR* Text; const TCHAR* Pattern; int32 Expected; };
    // In these cases a match counts only when the unit before it is not a letter or digit in the C
    // classes: '-', '_', '"' and the non-ASCII unit qualify, while 'y' and '9' do not. Matching
    // ignores case; an empty pattern finds nothing.
    const FCase Cases[] = {
        { TEXT("-Port=7777"), TEXT("Port="), 1 },
        { TEXT("x Port=1"), TEXT("port="), 2 },
        { TEXT("MyPort=1"), TEXT("Port="), -1 },
        { TEXT("-MyPort=1 Port=2"), TEXT("Port="), 10 },
        { TEXT("_Port=1"), TEXT("Port="), 1 },
        { TEXT("\"Port=1"), TEXT("Port="), 1 },
        { TEXT("\u00E9Port=1"), TEXT("Port="), 1 },
        { TEXT("9Port=1"), TEXT("Port="), -1 },
        { TEXT("PORT"), TEXT("Port="), -1 },
        { TEXT("abc"), TEXT(""), -1 },
    };
    for (const FCase& C : Cases)
    {
        const TCHAR* Found = FCharStringOps::FindWordStart(C.Text, C.Pattern);
        EXPECT_EQ(Found ? int32(Found - C.Text) : -1, C.Expected) << Narrow(C.Text) << " / " << Narrow(C.Pattern);
    }
    EXPECT_EQ(FCharStringOps::FindWordStart(nullptr, TEXT("a")), nullptr);
    EXPECT_EQ(FCharStringOps::FindWordStart(TEXT("a"), nullptr), nullptr);
}

TEST(CharStringOps, MatchWildcard)
{
    struct FCase { const TCHAR* Pattern; const TCHAR* Text; bool bExpected; };
    // '*' matches any run, including an empty one, '?' exactly one unit, and the whole text must
    // be used: "abcbc" needs the star to reach past the first 'c'. Letters must match in case.
    const FCase Cases[] = {
        { TEXT("a*c"), TEXT("abc"), true },
        { TEXT("a*c"), TEXT("ac"), true },
        { TEXT("a*c"), TEXT("abcbc"), true },
        { TEXT("a*c"), TEXT("abcb"), false },
        { TEXT("a?c"), TEXT("ac"), false },
        { TEXT("a?c"), TEXT("abc"), true },
        { TEXT("a*b*"), TEXT("axxbyy"), true },
        { TEXT(""), TEXT(""), true },
        { TEXT(""), TEXT("a"), false },
        { TEXT("*"), TEXT(""), true },
        { TEXT("**"), TEXT(""), true },
        { TEXT("A*C"), TEXT("abc"), false },
        { TEXT("*.vplugin"), TEXT("Foo.vplugin"), true },
        { TEXT("*.vplugin"), TEXT("Foo.vplugin.bak"), false },
        { TEXT("ab*"), TEXT("abzzz"), true },
        { TEXT("*x"), TEXT("abc"), false },
        { TEXT("abc"), TEXT("ab"), false },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FCharStringOps::MatchWildcard(C.Pattern, C.Text), C.bExpected) << Narrow(C.Pattern) << " / " << Narrow(C.Text);
    }
    EXPECT_FALSE(FCharStringOps::MatchWildcard(nullptr, TEXT("a")));
    EXPECT_FALSE(FCharStringOps::MatchWildcard(TEXT("*"), nullptr));
}

TEST(CharStringOps, NumberParsing)
{
    struct FCase { const TCHAR* Text; int32 Base; int64 Expected64; int32 Expected32; int32 Consumed; };
    // Consumed counts leading whitespace too. Base 0 reads "0x" as hex and a leading 0 as octal
    // (017 = 15); "0xg" consumes only the "0". Text with no digits consumes nothing. Values that
    // overflow clamp to the type's limits, yet every digit is still consumed.
    const FCase Cases[] = {
        { TEXT("42"), 10, 42, 42, 2 },
        { TEXT("  -17xyz"), 10, -17, -17, 5 },
        { TEXT("+8"), 10, 8, 8, 2 },
        { TEXT("abc"), 10, 0, 0, 0 },
        { TEXT("-"), 10, 0, 0, 0 },
        { TEXT("0x1F"), 16, 31, 31, 4 },
        { TEXT("0x1F"), 0, 31, 31, 4 },
        { TEXT("017"), 0, 15, 15, 3 },
        { TEXT("0xg"), 16, 0, 0, 1 },
        { TEXT("z"), 36, 35, 35, 1 },
        { TEXT("2147483648"), 10, 2147483648LL, INT32_MAX, 10 },
        { TEXT("-2147483649"), 10, -2147483649LL, INT32_MIN, 11 },
        { TEXT("99999999999999999999"), 10, INT64_MAX, INT32_MAX, 20 },
        { TEXT("-9223372036854775808"), 10, INT64_MIN, INT32_MIN, 20 },
        { TEXT("\t\n 7"), 10, 7, 7, 4 },
    };
    for (const FCase& C : Cases)
    {
        const TCHAR* End = nullptr;
        EXPECT_EQ(FCharStringOps::Strtoi64(C.Text, &End, C.Base), C.Expected64) << Narrow(C.Text);
        EXPECT_EQ(int32(End - C.Text), C.Consumed) << Narrow(C.Text);
        EXPECT_EQ(FCharStringOps::Strtoi(C.Text, &End, C.Base), C.Expected32) << Narrow(C.Text);
    }
    EXPECT_EQ(FCharStringOps::Atoi(TEXT("123abc")), 123);
    EXPECT_EQ(FCharStringOps::Atoi64(TEXT("-5000000000")), -5000000000LL);
    // "-1" wraps to the largest value, and an overflow clamps to it.
    EXPECT_EQ(FCharStringOps::Strtoui64(TEXT("-1"), nullptr, 10), UINT64_MAX);
    EXPECT_EQ(FCharStringOps::Strtoui64(TEXT("18446744073709551616"), nullptr, 10), UINT64_MAX);

    EXPECT_DOUBLE_EQ(FCharStringOps::Atod(TEXT("3.25")), 3.25);
    // Parsing stops at the first unit that cannot continue the number, whether 'x' or a non-ASCII
    // unit; "inf" reads as infinity.
    EXPECT_DOUBLE_EQ(FCharStringOps::Atod(TEXT("  -1.5e3x")), -1500.0);
    EXPECT_DOUBLE_EQ(FCharStringOps::Atod(TEXT(".5")), 0.5);
    EXPECT_DOUBLE_EQ(FCharStringOps::Atod(TEXT("abc")), 0.0);
    EXPECT_TRUE(std::isinf(FCharStringOps::Atod(TEXT("inf"))));
    EXPECT_FLOAT_EQ(FCharStringOps::Atof(TEXT("0.1")), 0.1f);
    EXPECT_DOUBLE_EQ(FCharStringOps::Atod(TEXT("1.5\u00E9")), 1.5);
}

TEST(CharStringOps, NumberParsingIgnoresTheProcessLocale)
{
    // A locale with a decimal comma must not change how numbers read or print.
    const char* Previous = std::setlocale(LC_ALL, nullptr);
    const std::string Saved = Previous ? Previous : "C";
    const char* Candidates[] = { "de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8" };
    // The first candidate the system can install is kept; if none can, the checks run in the
    // previous locale.
    for (const char* Candidate : Candidates)
    {
        if (std::setlocale(LC_ALL, Candidate) != nullptr)
        {
            break;
        }
    }
    EXPECT_DOUBLE_EQ(FCharStringOps::Atod(TEXT("2.5")), 2.5);
    EXPECT_EQ(Format(TEXT("%.2f|%g"), 1.5, 0.25), "1.50|0.25");
    std::setlocale(LC_ALL, Saved.c_str());
}

TEST(CharStringOps, FormatIntegersLikeTheCLibrary)
{
    // 26 formats times 10 values. They cover flags, width, precision and the alternate form,
    // including edge cases such as "%.0d" printing nothing for 0 and "%#.0o" printing "0"; a
    // trailing '|' makes left-justified padding visible.
    const char* Formats[] = {
        "%d", "%i", "%5d", "%-5d|", "%05d", "%+d", "% d", "%+ d", "%.3d", "%.0d", "%+.0d", "%8.3d", "%-8.3d|",
        "%08.3d", "%u", "%x", "%X", "%#x", "%#X", "%#o", "%o", "%#.0o", "%#5o", "%#08x", "%-#8x|", "%#.4x",
    };
    const int Values[] = { 0, 1, -1, 7, 42, 255, -255, 4096, INT32_MIN, INT32_MAX };
    for (const char* FormatText : Formats)
    {
        for (const int Value : Values)
        {
            ExpectSameAsC(FormatText, Value);
        }
    }

    ExpectSameAsC("%lld %lld %llu", (long long)INT64_MIN, (long long)INT64_MAX, (unsigned long long)UINT64_MAX);
    ExpectSameAsC("%ld %lx %lu", -5000000000L, 0xABCDEF0123L, 18000000000000000000UL);
    // The h and hh modifiers truncate: 300 as %hhd is 44 (300 - 256) and 70000 as %hd is 4464
    // (70000 - 65536).
    ExpectSameAsC("%hhd %hhu %hd %hu", 300, 300, 70000, 70000);
    ExpectSameAsC("%zu %zd %jd %td", SIZE_MAX, (ssize_t)-3, (intmax_t)INT64_MIN, (ptrdiff_t)-9);
    // A negative width taken from '*' means left-justify in 6 places.
    ExpectSameAsC("%*d|%-*d|%*d", 6, 42, 6, 42, -6, 42);
    // A negative precision taken from '*' counts as none, so 7 prints as "7", while precision 4
    // gives "0007".
    ExpectSameAsC("%.*d|%.*d", 4, 7, -2, 7);
    ExpectSameAsC("%p %p %12p %-12p|", (void*)nullptr, (void*)0x1234, (void*)0xbeef, (void*)0xbeef);
    // The I64 size prefix is not one the C library takes, so the expected text is written out.
    EXPECT_EQ(Format(TEXT("%I64d %I64u %I64X"), INT64_MIN, UINT64_MAX, uint64(0xDEADBEEFCAFEull)),
        "-9223372036854775808 18446744073709551615 DEADBEEFCAFE");
}

TEST(CharStringOps, FormatFloatsLikeTheCLibrary)
{
    const char* Formats[] = {
        "%f", "%.0f", "%#.0f", "%.1f", "%.3f", "%+f", "% f", "%012.3f", "%-12.2f|", "%12f", "%+012.4f", "%.20f", "%F",
        "%e", "%.0e", "%#.0e", "%.3E", "%+e", "%015.4e", "%-15e|",
        "%g", "%G", "%.0g", "%.1g", "%.3g", "%.10g", "%#g", "%#.3g", "%#.0g", "%+g", "%012g", "%-12g|",
        "%a", "%A", "%.0a", "%#.0a", "%.1a", "%.3a", "%+a", "%020a",
    };
    // The values include ties (0.5, 2.5, 999999.5), the largest double, the smallest subnormal and
    // normal values, and infinities and NaNs of both signs.
    const double Values[] = {
        0.0, -0.0, 1.0, -1.5, 0.1, 0.5, 1.5, 2.5, 123456.789, -98765.4321, 1e-5, 1e-4, 0.0001234, 9.9999995, 999999.5,
        1234567.0, 1e15, 1e100, 1.7976931348623157e308, 5e-324, 2.2250738585072014e-308, 1.0 / 3.0,
        INFINITY, -INFINITY, NAN, -NAN,
    };
    for (const char* FormatText : Formats)
    {
        for (const double Value : Values)
        {
            // The C library drops the zeros of "%#g" when a tie rounds 999999.5 up to a power
            // of ten; the alternate form keeps them (checked below).
            if (std::strcmp(FormatText, "%#g") == 0 && Value == 999999.5)
            {
                continue;
            }
            ExpectSameAsC(FormatText, Value);
        }
    }
    // 99.96 at 3 significant digits rounds to 100, and '#' keeps the decimal point.
    EXPECT_EQ(Format(TEXT("%#g|%#.3g"), 999999.5, 99.96), "1.00000e+06|100.");
    ExpectSameAsC("%.60f %.40e", 0.1, 1.0 / 3.0);
    ExpectSameAsC("%f %.2f %e", 1e300, 1e308, 1e-300); // long fixed text goes past the stack buffer
    ExpectSameAsC("%*.*f|%-*.*f|", 10, 2, 3.14159, 10, 3, 2.71828);
    // The L modifier reads long double arguments.
    ExpectSameAsC("%Lf %.3Le %Lg", 1.25L, 12345.678L, 0.0001L);
}

TEST(CharStringOps, FormatTextAndCharacters)
{
    struct FCase { const char* Format; const char* Text; };
    const FCase Cases[] = {
        { "%s", "abc" }, { "[%10s]", "abc" }, { "[%-10s]", "abc" }, { "[%.2s]", "abc" }, { "[%10.2s]", "abc" },
        { "[%05s]", "ab" }, { "[%.0s]", "abc" }, { "[%s]", "" },
    };
    for (const FCase& C : Cases)
    {
        // %s and %ls take TCHAR text; %hs and %S take 8-bit text.
        char Expected[256];
        std::snprintf(Expected, sizeof(Expected), C.Format, C.Text);
        const std::u16string WideText = Widen(C.Text);
        const std::string FormatText = C.Format;
        TCHAR Actual[256];
        const std::u16string WideFormat = Widen(C.Format);
        // The plain %s form is compared with the C library given the same text as 8-bit bytes.
        FCharStringOps::Snprintf(Actual, 256, WideFormat.c_str(), WideText.c_str());
        EXPECT_EQ(Narrow(Actual), Expected) << C.Format;

        for (const char* Modifier : { "l", "h" })
        {
            std::string Modified = FormatText;
            // The modifier goes before the 's', turning "[%10s]" into "[%10ls]".
            Modified.insert(Modified.find('s'), Modifier);
            const std::u16string ModifiedFormat = Widen(Modified.c_str());
            if (Modifier[0] == 'l')
            {
                FCharStringOps::Snprintf(Actual, 256, ModifiedFormat.c_str(), WideText.c_str());
            }
            else
            {
                FCharStringOps::Snprintf(Actual, 256, ModifiedFormat.c_str(), C.Text);
            }
            EXPECT_EQ(Narrow(Actual), Expected) << Modified;
        }
        std::string Upper = FormatText;
        // %S takes 8-bit text, so it gets the original char string.
        Upper[Upper.find('s')] = 'S';
        const std::u16string UpperFormat = Widen(Upper.c_str());
        FCharStringOps::Snprintf(Actual, 256, UpperFormat.c_str(), C.Text);
        EXPECT_EQ(Narrow(Actual), Expected) << Upper;
    }

    ExpectSameAsC("[%c][%3c][%-3c]", 'x', 'y', 'z');
    // %c and %lc take TCHAR, %hc an 8-bit char; the non-ASCII unit passes through as U+00E9.
    EXPECT_EQ(Format(TEXT("%c%lc%hc"), TEXT('\u00E9'), TEXT('b'), 'c'), "\\u{E9}bc");
    EXPECT_EQ(Format(TEXT("%hc"), 0xE9), "?");                       // 8-bit characters are ASCII
    EXPECT_EQ(Format(TEXT("%hs|%S"), "a\xE9", "\xFF"), "a?|?");
    EXPECT_EQ(Format(TEXT("%s"), TEXT("\u20AC")), "\\u{20AC}");
    // Null text prints as "(null)" for both widths.
    EXPECT_EQ(Format(TEXT("[%s][%hs]"), (const TCHAR*)nullptr, (const char*)nullptr), "[(null)][(null)]");
    // "%%" is a literal percent, and "%5%" prints a single percent with no padding.
    EXPECT_EQ(Format(TEXT("100%% %5%|")), "100% %|");
    EXPECT_EQ(Format(TEXT("a%yb")), "a%yb");                          // unknown directives stay as written
    // A directive left unfinished at the end stays in the output as written.
    EXPECT_EQ(Format(TEXT("tail %-0")), "tail %-0");
    // A precision bounds the read: the text need not be terminated.
    const TCHAR Unterminated[3] = { 'x', 'y', 'z' };
    EXPECT_EQ(Format(TEXT("%.3s"), Unterminated), "xyz");
}

TEST(CharStringOps, FormatRefusesPercentN)
{
    int Written = 12345;
    // %n writes nothing and takes no argument: the pointer is taken by the next directive.
    EXPECT_EQ(Format(TEXT("ab%ncd%d"), 7), "abcd7");
    // Because %n is skipped, %p gets the pointer and prints it with an "0x" prefix; Written stays
    // unchanged.
    EXPECT_EQ(Format(TEXT("%n%p"), (void*)&Written).substr(0, 2), "0x");
    EXPECT_EQ(Written, 12345);
}

TEST(CharStringOps, FormatIsBounded)
{
    TCHAR Buffer[8];
    for (TCHAR& C : Buffer)
    {
        C = 'Z';
    }
    // Seven characters fit with the terminator; eight do not.
    EXPECT_EQ(FCharStringOps::Snprintf(Buffer, 8, TEXT("%s"), TEXT("1234567")), 7);
    EXPECT_EQ(Narrow(Buffer), "1234567");
    // On overflow the result is -1 and the buffer holds the first seven units and a terminator.
    EXPECT_EQ(FCharStringOps::Snprintf(Buffer, 8, TEXT("%s"), TEXT("12345678")), -1);
    EXPECT_EQ(Narrow(Buffer), "1234567");
    // A count of 4 leaves "123" and a terminator at index 3; Buffer[4] is still the '5' left by
    // the previous call.
    EXPECT_EQ(FCharStringOps::Snprintf(Buffer, 4, TEXT("%d"), 123456), -1);
    EXPECT_EQ(Narrow(Buffer), "123");
    EXPECT_EQ(Buffer[4], TCHAR('5'));        // only the given count was touched
    // "%10.3f" needs 10 units plus a terminator, but only 5 are given.
    EXPECT_EQ(FCharStringOps::Snprintf(Buffer, 5, TEXT("%10.3f"), 1.0), -1);
    // One unit holds just the terminator: empty output fits, while "x" fails but still leaves the
    // buffer terminated.
    EXPECT_EQ(FCharStringOps::Snprintf(Buffer, 1, TEXT("")), 0);
    EXPECT_EQ(Buffer[0], TCHAR(0));
    EXPECT_EQ(FCharStringOps::Snprintf(Buffer, 1, TEXT("x")), -1);
    EXPECT_EQ(Buffer[0], TCHAR(0));
    // With a count of zero nothing is written and the result is -1.
    EXPECT_EQ(FCharStringOps::Snprintf(Buffer, 0, TEXT("x")), -1);
    EXPECT_EQ(FCharStringOps::Snprintf(Buffer, 8, TEXT("%1000000d"), 5), -1); // a huge width stops at the end
}

TEST(PlatformStringOps, ConvertAsciiBothWays)
{
    TCHAR Wide[8];
    const ANSICHAR* Source = "abc";
    // The source length 4 includes the terminator, and the result points one past the last unit
    // written.
    EXPECT_EQ(FPlatformStringOps::Convert(Wide, 8, Source, 4), Wide + 4);
    EXPECT_EQ(Narrow(Wide), "abc");

    ANSICHAR Bytes[8];
    EXPECT_EQ(FPlatformStringOps::Convert(Bytes, 8, TEXT("xyz"), 4), Bytes + 4);
    EXPECT_STREQ(Bytes, "xyz");

    // A destination that is too short: null, and what fitted is there.
    std::memset(Bytes, 'Q', sizeof(Bytes));
    EXPECT_EQ(FPlatformStringOps::Convert(Bytes, 2, TEXT("xyz"), 4), nullptr);
    EXPECT_EQ(Bytes[0], 'x');
    EXPECT_EQ(Bytes[1], 'y');
    EXPECT_EQ(Bytes[2], 'Q');
    // A zero-length conversion writes nothing and returns the destination itself.
    EXPECT_EQ(FPlatformStringOps::Convert(Wide, 0, Source, 0), Wide);
}

TEST(PlatformStringOps, ReplacementAndReport)
{
    TCHAR Wide[32];
    const ANSICHAR* Source = "  caf\xE9  \r\nline two\n\n\x85tail \xFF";
    // The length includes the terminator, so with one unit per byte the result is Wide +
    // SourceLen.
    const int32 SourceLen = static_cast<int32>(std::strlen(Source)) + 1;
    testing::internal::CaptureStderr();
    TCHAR* End = FPlatformStringOps::Convert(Wide, 32, Source, SourceLen);
    const std::string Report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(End, Wide + SourceLen);
    EXPECT_EQ(Narrow(Wide), "  caf?  \r\nline two\n\n?tail ?");
    // Lines end at 10 to 13 and 0x85, are trimmed, and show every offending byte.
    EXPECT_EQ(Report, "caf[0xE9]\nline two\ntail [0xFF]\n");

    ANSICHAR Bytes[16];
    testing::internal::CaptureStderr();
    // Six units including the terminator; each non-ASCII unit becomes '?', and in the report
    // U+2028 ends a line without being listed itself.
    FPlatformStringOps::Convert(Bytes, 16, TEXT("a\u20ACb\u2028\u00E9"), 6);
    const std::string WideReport = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(Bytes, "a?b??");
    EXPECT_EQ(WideReport, "a[0x20AC]b\n[0xE9]\n");

    // Nothing replaced: no report.
    testing::internal::CaptureStderr();
    // Plain ASCII gives no report at all.
    FPlatformStringOps::Convert(Bytes, 16, TEXT("plain"), 6);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
