// UTF-8 decoding: the code-point reader over malformed and four-byte input, the length count,
// the conversion buffer, and the encoder's four-byte form of surrogate pairs read back.
#include "CoreTestHelpers.h"

#include "Containers/String.h"
#include "Containers/StringConv.h"
#include "Misc/Utf8Decoding.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    std::u16string Decode(const std::string& Bytes)
    {
        const FUtf8ToWide Wide(Bytes.data(), int32(Bytes.size()));
        EXPECT_EQ(Wide.Length(), Utf8ConvertedLength(reinterpret_cast<const uint8*>(Bytes.data()), int32(Bytes.size())));
        return std::u16string(Wide.Get(), size_t(Wide.Length()));
    }
}

TEST(Utf8, DecodesValidMalformedAndFourByteInput)
{
    struct FCase { std::string Bytes; std::u16string Expected; };
    const FCase Cases[] = {
        { "A\xC3\xA9", u"A\u00E9" },
        { "\xE2\x82\xAC", u"\u20AC" },
        { "\xEF\xBF\xBD", u"\uFFFD" },
        // Four-byte forms become surrogate pairs, at both ends of the range.
        { "\xF0\x9F\x98\x80", u"\U0001F600" },
        { "\xF0\x90\x80\x80", u"\U00010000" },
        { "\xF4\x8F\xBF\xBF", u"\U0010FFFF" },
        { "a\xF0\x9F\x98\x80z", u"a\U0001F600z" },
        // Above 0x10FFFF, overlong four-byte and truncated four-byte forms.
        { "\xF4\x90\x80\x80", u"????" },
        { "\xF0\x8F\xBF\xBF", u"????" },
        { "\xF0\x9F\x98", u"???" },
        // Overlong two- and three-byte forms.
        { "\xC0\x80", u"??" },
        { "\xE0\x80\x80", u"???" },
        // The refused surrogate values and 0xFFFE; other surrogates pass as single units.
        { "\xED\xA0\x80", u"???" },
        { "\xED\xBF\xBF", u"???" },
        { std::string("\xED\xA0\x81"), std::u16string(1, char16_t(0xD801)) },
        { "\xEF\xBF\xBE", u"???" },
        // Stray continuation bytes and a lead byte cut off by the end of the input.
        { "\x80", u"?" },
        { "\xC3", u"?" },
        { "\xC3" "A", u"?A" },
        // Five- and six-byte forms are consumed whole but never decoded.
        { "\xF8\x88\x80\x80\x80", u"?" },
        { "\xFC\x84\x80\x80\x80\x80", u"?" },
        { "\xF8" "A", u"?A" },
        { "", u"" },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(Decode(C.Bytes), C.Expected) << testing::PrintToString(C.Bytes);
    }
}

TEST(Utf8, NeverReadsAtOrPastTheEnd)
{
    // The continuation bytes are in memory but beyond End: only the lead byte is consumed.
    const uint8 Bytes[] = { 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80 };
    struct FCase { int32 Start; int32 Count; uint32 Expected; int32 Step; };
    const FCase Cases[] = {
        { 0, 3, 0x20AC, 3 },
        { 0, 2, '?', 1 },
        { 0, 1, '?', 1 },
        { 3, 4, 0x1F600, 4 },
        { 3, 3, '?', 1 },
    };
    for (const FCase& C : Cases)
    {
        const uint8* Cursor = Bytes + C.Start;
        EXPECT_EQ(Utf8DecodeCodePoint(Cursor, Bytes + C.Start + C.Count), C.Expected) << C.Start << "+" << C.Count;
        EXPECT_EQ(Cursor - (Bytes + C.Start), C.Step) << C.Start << "+" << C.Count;
    }
}

TEST(Utf8, ConversionBufferTerminatesAndGoesToTheHeapOnlyWhenNeeded)
{
    const FUtf8ToWide Terminated("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Terminated.Length(), 3);
    EXPECT_EQ(std::u16string(Terminated.Get()), u"\u00E9t\u00E9");

    const FUtf8ToWide Null(nullptr);
    EXPECT_EQ(Null.Get(), nullptr);
    EXPECT_EQ(Null.Length(), 0);

    auto IsInline = [](const FUtf8ToWide& Buffer)
    {
        const char* Begin = reinterpret_cast<const char*>(&Buffer);
        const char* Text = reinterpret_cast<const char*>(Buffer.Get());
        return Text >= Begin && Text < Begin + sizeof(Buffer);
    };
    const std::string Fits(128, 'x');
    const FUtf8ToWide Inline(Fits.data(), int32(Fits.size()));
    EXPECT_EQ(Inline.Length(), 128);
    EXPECT_TRUE(IsInline(Inline));

    // 128 units plus the terminator do not fit.
    const FUtf8ToWide TerminatedHeap(Fits.c_str());
    EXPECT_FALSE(IsInline(TerminatedHeap));
    EXPECT_EQ(TerminatedHeap.Get()[128], 0);

    std::string Long;
    for (int32 Index = 0; Index < 100; ++Index)
    {
        Long += "\xF0\x9F\x98\x80";
    }
    const FUtf8ToWide Heap(Long.data(), int32(Long.size()));
    ASSERT_EQ(Heap.Length(), 200);
    EXPECT_FALSE(IsInline(Heap));
    EXPECT_EQ(Heap.Get()[198], char16_t(0xD83D));
    EXPECT_EQ(Heap.Get()[199], char16_t(0xDE00));
}

TEST(Utf8, SurrogatePairsRoundTripAsFourByteSequences)
{
    const TCHAR Text[] = { 'a', 0xD83D, 0xDE00, 0xDBFF, 0xDFFF, 'z', 0 };
    const FWideToUtf8 Utf8(Text, 6, 1);
    EXPECT_EQ(Utf8.Length(), 10);
    EXPECT_STREQ(Utf8.Get(), "a\xF0\x9F\x98\x80\xF4\x8F\xBF\xBFz");

    const FUtf8ToWide Back(Utf8.Get(), Utf8.Length());
    EXPECT_EQ(std::u16string(Back.Get(), size_t(Back.Length())), std::u16string(Text));

    FString Appended(TEXT(">"));
    Utf8AppendToString(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length(), Appended);
    EXPECT_TEXT_EQ(Appended, FString(TEXT(">")) + Text);

    // A pair cut by the end of the counted units is not joined with the unit after it.
    const FWideToUtf8 Split(Text, 2, 1);
    EXPECT_EQ(Split.Length(), 4);
    EXPECT_EQ(std::string(Split.Get(), 4), "a\xED\xA0\xBD");
    EXPECT_EQ(std::string(Split.Get() + 4, 3), "\xED\xB8\x80");
}
