// GUID text forms. Every reader first checks the fixed characters of its form and gathers
// the 32 hexadecimal digits from fixed ranges into one normalized text, then reads the four
// words from that text; so one digit check and one word reader serve all six forms.
#include "Misc/Guid.h"

#include "Misc/Parser.h"
#include "Win32Guid.h"

#include <cstring>

namespace
{
    // One run of digits in a text form: the place where it starts and how many digits it holds.
    struct FGuidRange
    {
        int32 Start;
        int32 Count;
    };

    // The runs of every layout add up to 32 digits, which fills Normalized exactly; Length is the
    // length of the whole text and matches Fixed.
    struct FGuidLayout
    {
        int32 Length;
        // Zero-terminated text of the fixed characters; '_' marks a place for a digit.
        const char* Fixed;
        FGuidRange Ranges[11];
        int32 NumRanges;
    };

    // Indexed by EGuidFormats::Type.
    const FGuidLayout Layouts[] = {
        { 32, "________________________________",
          { { 0, 32 } }, 1 },
        { 36, "________-____-____-____-____________",
          { { 0, 8 }, { 9, 4 }, { 14, 4 }, { 19, 4 }, { 24, 12 } }, 5 },
        { 38, "{________-____-____-____-____________}",
          { { 1, 8 }, { 10, 4 }, { 15, 4 }, { 20, 4 }, { 25, 12 } }, 5 },
        { 38, "(________-____-____-____-____________)",
          { { 1, 8 }, { 10, 4 }, { 15, 4 }, { 20, 4 }, { 25, 12 } }, 5 },
        { 68, "{0x________,0x____,0x____,{0x__,0x__,0x__,0x__,0x__,0x__,0x__,0x__}}",
          { { 3, 8 }, { 14, 4 }, { 21, 4 }, { 29, 2 }, { 34, 2 }, { 39, 2 }, { 44, 2 }, { 49, 2 }, { 54, 2 }, { 59, 2 }, { 64, 2 } }, 11 },
        { 35, "________-________-________-________",
          { { 0, 8 }, { 9, 8 }, { 18, 8 }, { 27, 8 } }, 4 },
    };

    bool IsHexDigit(TCHAR Character)
    {
        // Accepts both letter cases, so both uppercase and lowercase text parse.
        return (Character >= '0' && Character <= '9') || (Character >= 'a' && Character <= 'f') || (Character >= 'A' && Character <= 'F');
    }

    // The value of eight digits that are known to be hexadecimal.
    uint32 ReadWord(const TCHAR* Digits)
    {
        // Copied into its own terminated buffer, because Normalized has no terminator and holds
        // all 32 digits in a row.
        TCHAR Word[9];
        for (int32 Index = 0; Index < 8; ++Index)
        {
            Word[Index] = Digits[Index];
        }
        Word[8] = 0;
        return FParser::HexValue(Word);
    }
}

FGuid FGuid::NewGuid()
{
    // The generator's structure is read back as four little-endian words, so B holds its
    // second field in the low half and its third in the high half.
    GUID Generated;
    std::memset(&Generated, 0, sizeof(Generated));
    CoCreateGuid(&Generated);
    uint8 Bytes[16];
    std::memcpy(Bytes, &Generated, sizeof(Bytes));
    auto WordAt = [&Bytes](int32 Offset)
    {
        return uint32(Bytes[Offset]) | (uint32(Bytes[Offset + 1]) << 8) | (uint32(Bytes[Offset + 2]) << 16) | (uint32(Bytes[Offset + 3]) << 24);
    };
    // Each word reads four bytes with the low byte first, so bytes 01 02 03 04 give 0x04030201.
    return FGuid(WordAt(0), WordAt(4), WordAt(8), WordAt(12));
}

// Digits are uppercase, and the words are split as each form needs. For A=0x12345678,
// B=0x9ABCDEF0, C=0x11223344 and D=0x55667788, the hyphen form is
// "12345678-9ABC-DEF0-1122-334455667788", and parsing it gives back the same four words.
FString FGuid::ToString(EGuidFormats::Type Format) const
{
    switch (Format)
    {
    case EGuidFormats::DigitsWithHyphens:
        return FString::Printf(TEXT("%08X-%04X-%04X-%04X-%04X%08X"), A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
    case EGuidFormats::DigitsWithHyphensInBraces:
        return FString::Printf(TEXT("{%08X-%04X-%04X-%04X-%04X%08X}"), A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
    case EGuidFormats::DigitsWithHyphensInParentheses:
        return FString::Printf(TEXT("(%08X-%04X-%04X-%04X-%04X%08X)"), A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
    case EGuidFormats::HexValuesInBraces:
        return FString::Printf(TEXT("{0x%08X,0x%04X,0x%04X,{0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X}}"),
            A, B >> 16, B & 0xFFFF,
            C >> 24, (C >> 16) & 0xFF, (C >> 8) & 0xFF, C & 0xFF,
            D >> 24, (D >> 16) & 0xFF, (D >> 8) & 0xFF, D & 0xFF);
    case EGuidFormats::UniqueObjectGuid:
        return FString::Printf(TEXT("%08X-%08X-%08X-%08X"), A, B, C, D);
    case EGuidFormats::Digits:
    // Formats that are not listed fall back to 32 plain digits.
    default:
        return FString::Printf(TEXT("%08X%08X%08X%08X"), A, B, C, D);
    }
}

// Picks the form by length alone. At 38 characters a leading '{' means braces, and anything else
// is tried as parentheses, where the fixed-character check rejects a wrong opener.
bool FGuid::ParseText(const FString& Text, FGuid& OutGuid)
{
    switch (Text.Len())
    {
    case 32: return ParseTextExact(Text, EGuidFormats::Digits, OutGuid);
    case 35: return ParseTextExact(Text, EGuidFormats::UniqueObjectGuid, OutGuid);
    case 36: return ParseTextExact(Text, EGuidFormats::DigitsWithHyphens, OutGuid);
    case 38:
        return ParseTextExact(Text, Text[0] == '{' ? EGuidFormats::DigitsWithHyphensInBraces : EGuidFormats::DigitsWithHyphensInParentheses, OutGuid);
    case 68: return ParseTextExact(Text, EGuidFormats::HexValuesInBraces, OutGuid);
    default: return false;
    }
}

bool FGuid::ParseTextExact(const FString& Text, EGuidFormats::Type Format, FGuid& OutGuid)
{
    // Checked before Layouts is indexed, so an out-of-range format returns false instead of
    // reading past the table.
    if (static_cast<int32>(Format) < 0 || static_cast<int32>(Format) >= static_cast<int32>(sizeof(Layouts) / sizeof(Layouts[0])))
    {
        return false;
    }
    const FGuidLayout& Layout = Layouts[Format];
    if (Text.Len() != Layout.Length)
    {
        return false;
    }
    const TCHAR* Chars = *Text;
    for (int32 Index = 0; Index < Layout.Length; ++Index)
    {
        // Only fixed places are compared here; '_' places accept any character until the digit
        // check below.
        if (Layout.Fixed[Index] != '_' && Chars[Index] != static_cast<TCHAR>(Layout.Fixed[Index]))
        {
            return false;
        }
    }
    TCHAR Normalized[32];
    int32 Gathered = 0;
    for (int32 RangeIndex = 0; RangeIndex < Layout.NumRanges; ++RangeIndex)
    {
        const FGuidRange& Range = Layout.Ranges[RangeIndex];
        for (int32 Index = 0; Index < Range.Count; ++Index)
        {
            Normalized[Gathered++] = Chars[Range.Start + Index];
        }
    }
    // OutGuid is assigned only after all 32 gathered characters prove hexadecimal, so a failed
    // parse leaves it unchanged.
    for (TCHAR Character : Normalized)
    {
        if (!IsHexDigit(Character))
        {
            return false;
        }
    }
    OutGuid = FGuid(ReadWord(Normalized), ReadWord(Normalized + 8), ReadWord(Normalized + 16), ReadWord(Normalized + 24));
    return true;
}

// Appends rather than replaces, and always uses the 32-digit form.
bool FGuid::ExportTextItem(FString& ValueText, const FGuid&, UObject*, int32, UObject*) const
{
    ValueText += ToString(EGuidFormats::Digits);
    return true;
}

bool FGuid::ImportTextItem(const TCHAR*& Buffer, int32, UObject*, FOutputDevice*)
{
    constexpr int32 TextLength = 32;
    // Each of the 32 characters is checked for a terminator first, so a shorter buffer fails
    // without being read past its end.
    for (int32 Index = 0; Index < TextLength; ++Index)
    {
        if (Buffer[Index] == 0)
        {
            return false;
        }
    }
    if (!ParseTextExact(FString(TextLength, Buffer), EGuidFormats::Digits, *this))
    {
        return false;
    }
    // Buffer moves past the digits only on success, and any text after them is left for the
    // caller.
    Buffer += TextLength;
    return true;
}
