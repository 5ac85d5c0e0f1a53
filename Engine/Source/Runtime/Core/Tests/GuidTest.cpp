// GUID creation, the six text forms and their readers, and the property text.
#include "Misc/Guid.h"

#include "CoreTestHelpers.h"

#include <set>
#include <tuple>

namespace
{
    // Four 32-bit fields; the digits form writes them in order, eight hex digits each.
    const FGuid Example(0x12345678, 0x87654321, 0x12345678, 0x87654321);

    struct FFormCase
    {
        EGuidFormats::Type Format;
        const TCHAR* Text;
    };

    // Each row is the exact text Example gives in that format; row 0, the digits form, is also
    // what the default ToString is compared with.
    const FFormCase ExampleForms[] = {
        { EGuidFormats::Digits, TEXT("12345678876543211234567887654321") },
        { EGuidFormats::DigitsWithHyphens, TEXT("12345678-8765-4321-1234-567887654321") },
        { EGuidFormats::DigitsWithHyphensInBraces, TEXT("{12345678-8765-4321-1234-567887654321}") },
        { EGuidFormats::DigitsWithHyphensInParentheses, TEXT("(12345678-8765-4321-1234-567887654321)") },
        { EGuidFormats::HexValuesInBraces, TEXT("{0x12345678,0x8765,0x4321,{0x12,0x34,0x56,0x78,0x87,0x65,0x43,0x21}}") },
        { EGuidFormats::UniqueObjectGuid, TEXT("12345678-87654321-12345678-87654321") },
    };

    const EGuidFormats::Type AllFormats[] = {
        EGuidFormats::Digits, EGuidFormats::DigitsWithHyphens, EGuidFormats::DigitsWithHyphensInBraces,
        EGuidFormats::DigitsWithHyphensInParentheses, EGuidFormats::HexValuesInBraces, EGuidFormats::UniqueObjectGuid,
    };

    // Only A to F need mapping: the hex digits are the only capitals in these texts, and the x of
    // 0x is already lower case.
    FString Lower(const TCHAR* Text)
    {
        FString Result(Text);
        for (TCHAR& Character : Result.GetCharArray())
        {
            if (Character >= 'A' && Character <= 'F')
            {
                Character = TCHAR(Character - 'A' + 'a');
            }
        }
        return Result;
    }
}

TEST(Guid, ExampleFormsWriteAndReadBack)
{
    for (const FFormCase& C : ExampleForms)
    {
        EXPECT_TEXT_EQ(Example.ToString(C.Format), C.Text);

        // ParseText has to tell the form from the text alone, ParseTextExact is told the form, and
        // the lower-case copy checks that hex digits are read in either case.
        FGuid ByLength, Exact, FromLowerCase;
        EXPECT_TRUE(FGuid::ParseText(FString(C.Text), ByLength)) << testing::PrintToString(FString(C.Text));
        EXPECT_EQ(ByLength, Example);
        EXPECT_TRUE(FGuid::ParseTextExact(FString(C.Text), C.Format, Exact));
        EXPECT_EQ(Exact, Example);
        EXPECT_TRUE(FGuid::ParseText(Lower(C.Text), FromLowerCase)) << testing::PrintToString(Lower(C.Text));
        EXPECT_EQ(FromLowerCase, Example);

        // The exact reader accepts no other form's text.
        for (EGuidFormats::Type Other : AllFormats)
        {
            if (Other != C.Format)
            {
                FGuid Unused;
                EXPECT_FALSE(FGuid::ParseTextExact(FString(C.Text), Other, Unused)) << testing::PrintToString(FString(C.Text)) << " as " << Other;
            }
        }
    }
    // Without an argument ToString writes the digits form.
    EXPECT_TEXT_EQ(Example.ToString(), ExampleForms[0].Text);
    // A value outside the enumeration writes the digits form.
    EXPECT_TEXT_EQ(Example.ToString(static_cast<EGuidFormats::Type>(17)), ExampleForms[0].Text);
}

TEST(Guid, EveryFormRoundTripsAwkwardValues)
{
    // Zero, all ones, single set bits at field edges and a mixed value, plus one random value.
    const FGuid Values[] = {
        FGuid(),
        FGuid(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF),
        FGuid(0x00000001, 0x00010000, 0x00000100, 0x00000001),
        FGuid(0xA0B0C0D0, 0x0000FFFF, 0xFFFF0000, 0x0F0F0F0F),
        FGuid::NewGuid(),
    };
    for (const FGuid& Value : Values)
    {
        for (EGuidFormats::Type Format : AllFormats)
        {
            const FString Text = Value.ToString(Format);
            // Both outputs start as (1,2,3,4), so a reader that reports success without writing
            // every field is caught, above all for the all-zero value.
            FGuid ByLength(1, 2, 3, 4), Exact(1, 2, 3, 4);
            EXPECT_TRUE(FGuid::ParseText(Text, ByLength)) << testing::PrintToString(Text);
            EXPECT_EQ(ByLength, Value) << testing::PrintToString(Text);
            EXPECT_TRUE(FGuid::ParseTextExact(Text, Format, Exact)) << testing::PrintToString(Text);
            EXPECT_EQ(Exact, Value) << testing::PrintToString(Text);
        }
    }
}

TEST(Guid, HexValuesKeepLeadingZerosOfEveryByte)
{
    EXPECT_TEXT_EQ(FGuid(0, 0, 0, 1).ToString(EGuidFormats::HexValuesInBraces),
        TEXT("{0x00000000,0x0000,0x0000,{0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x01}}"));
    // A prints as eight digits, B splits into a high and a low half of four digits (0x000B,
    // 0x000C), and C and D give four bytes each, high byte first: 0x0D0E0F01 becomes
    // 0x0D,0x0E,0x0F,0x01.
    EXPECT_TEXT_EQ(FGuid(0xA, 0x000B000C, 0x0D0E0F01, 0x02030405).ToString(EGuidFormats::HexValuesInBraces),
        TEXT("{0x0000000A,0x000B,0x000C,{0x0D,0x0E,0x0F,0x01,0x02,0x03,0x04,0x05}}"));
}

TEST(Guid, BadTextsAreRejectedAndLeaveTheOutValue)
{
    // Lengths 31, 33 and 37 fit no form; the other texts have a length some form uses but a wrong
    // character or bracket.
    const TCHAR* const Texts[] = {
        TEXT(""),
        TEXT("1234567887654321123456788765432"),                    // 31
        TEXT("123456788765432112345678876543210"),                  // 33
        TEXT("1234567887654321123456788765432G"),                   // a 'G'
        TEXT(" 2345678876543211234567887654321"),                   // a blank counts as no digit
        TEXT("12345678 8765-4321-1234-567887654321"),               // hyphen missing
        TEXT("12345678-8765-4321-1234-56788765432-"),               // hyphen in a digit place
        TEXT("(12345678-8765-4321-1234-567887654321}"),             // '(' closed by '}'
        TEXT("{12345678-8765-4321-1234-567887654321)"),             // '{' closed by ')'
        TEXT("{12345678.8765-4321-1234-567887654321}"),             // '.' at 9
        TEXT("[12345678-8765-4321-1234-567887654321]"),
        TEXT("{0X12345678,0x8765,0x4321,{0x12,0x34,0x56,0x78,0x87,0x65,0x43,0x21}}"), // upper-case 'X'
        TEXT("{0x12345678,0x8765,0x4321,{0x12,0x34,0x56,0x78,0x87,0x65,0x43,0x21})"),
        TEXT("{0x12345678;0x8765,0x4321,{0x12,0x34,0x56,0x78,0x87,0x65,0x43,0x21}}"),
        TEXT("{0x12345678,0x8765,0x4321,{0x12,0x34,0x56,0x78,0x87,0x65,0x43,0x2g}}"),
        TEXT("12345678-87654321-12345678_87654321"),
        TEXT("12345678-87654321-1234567-887654321"),
        TEXT("12345678-8765-4321-1234-5678876543210"),              // 37
    };
    // A value unlike the defaults, so any write by a failing reader would change it.
    const FGuid Untouched(9, 8, 7, 6);
    for (const TCHAR* Text : Texts)
    {
        FGuid Out = Untouched;
        EXPECT_FALSE(FGuid::ParseText(FString(Text), Out)) << testing::PrintToString(FString(Text));
        EXPECT_EQ(Out, Untouched);
        for (EGuidFormats::Type Format : AllFormats)
        {
            // Out is compared again after each exact attempt, so every one of the six readers must
            // leave it alone.
            EXPECT_FALSE(FGuid::ParseTextExact(FString(Text), Format, Out)) << testing::PrintToString(FString(Text)) << " as " << Format;
            EXPECT_EQ(Out, Untouched);
        }
    }
}

TEST(Guid, ExactReaderRefusesTextsOfAnotherLength)
{
    FGuid Out;
    // A prefix of a valid text must not be read past its end, and a longer text is no match.
    EXPECT_FALSE(FGuid::ParseTextExact(FString(TEXT("{0x12345678,0x8765")), EGuidFormats::HexValuesInBraces, Out));
    EXPECT_FALSE(FGuid::ParseTextExact(FString(TEXT("1234")), EGuidFormats::Digits, Out));
    EXPECT_FALSE(FGuid::ParseTextExact(FString(TEXT("12345678876543211234567887654321FF")), EGuidFormats::Digits, Out));
    // 6 is one past the last format and -1 lies below the first; both are refused even for a valid
    // digits text.
    EXPECT_FALSE(FGuid::ParseTextExact(FString(ExampleForms[0].Text), static_cast<EGuidFormats::Type>(6), Out));
    EXPECT_FALSE(FGuid::ParseTextExact(FString(ExampleForms[0].Text), static_cast<EGuidFormats::Type>(-1), Out));
    // None of the failed reads wrote to Out, so it is still the default-constructed value.
    EXPECT_EQ(Out, FGuid());
}

TEST(Guid, PropertyText)
{
    FString Text(TEXT("Id="));
    // ExportTextItem appends the digits form after the text already in the string.
    EXPECT_TRUE(Example.ExportTextItem(Text, FGuid(), nullptr, 0, nullptr));
    EXPECT_TEXT_EQ(Text, TEXT("Id=12345678876543211234567887654321"));

    // 40 characters: the first 32 are read, the pointer stops before the 33rd.
    const TCHAR* const Source = TEXT("12345678876543211234567887654321ABCDEFAB");
    const TCHAR* Buffer = Source;
    FGuid Read;
    // ImportTextItem takes the first 32 characters as the digits form and advances the pointer
    // past them, leaving the rest for the caller.
    ASSERT_TRUE(Read.ImportTextItem(Buffer, 0, nullptr, nullptr));
    EXPECT_EQ(Read, Example);
    EXPECT_EQ(Buffer, Source + 32);

    // Too short, a bad digit, or another form: nothing moves, nothing changes.
    const TCHAR* const Bad[] = {
        TEXT("1234567887654321123456788765432"),
        TEXT("1234567887654321123456788765432Z,"),
        TEXT("12345678-8765-4321-1234-567887654321"),
        TEXT(""),
    };
    // The cases are 31 digits, a Z in the 32nd place, the hyphen form and empty text.
    for (const TCHAR* BadText : Bad)
    {
        FGuid Value(1, 2, 3, 4);
        const TCHAR* At = BadText;
        EXPECT_FALSE(Value.ImportTextItem(At, 0, nullptr, nullptr)) << testing::PrintToString(FString(BadText));
        // On failure the pointer stays at the start and the value keeps (1,2,3,4).
        EXPECT_EQ(At, BadText);
        EXPECT_EQ(Value, FGuid(1, 2, 3, 4));
    }
}

TEST(Guid, NewGuidsAreDistinctRandomIdentifiers)
{
    // Holds the four fields of each identifier, so a repeat is stored only once.
    std::set<std::tuple<uint32, uint32, uint32, uint32>> Seen;
    for (int32 Index = 0; Index < 64; ++Index)
    {
        const FGuid Guid = FGuid::NewGuid();
        EXPECT_TRUE(Guid.IsValid());
        // The generator's version 4 sits in the top nibble of its third field, the high
        // half of B; its variant in the top bits of the first byte of C.
        EXPECT_EQ(Guid.B >> 28, 4u);
        EXPECT_EQ(Guid.C & 0xC0, 0x80u);
        Seen.insert(std::make_tuple(Guid.A, Guid.B, Guid.C, Guid.D));
    }
    // 64 distinct entries mean no two of the 64 calls returned the same identifier.
    EXPECT_EQ(Seen.size(), 64u);
}
