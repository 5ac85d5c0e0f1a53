// Tests of the ICU start-up, the conversions between engine and ICU strings, the
// character iterator over engine strings and the regular expressions.
#include "CoreTestHelpers.h"

#include "Containers/StringConv.h"
#include "HAL/Memory.h"
#include "Internationalization/IcuInitializer.h"
#include "Internationalization/IcuUtilities.h"
#include "Internationalization/Regex.h"
#include "Internationalization/Text.h"
#include "Internationalization/TextCharacterIterator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <unicode/ucnv.h>

TEST(Icu, StartsOverTheEngineAllocator)
{
    // The rest of the file relies on ICU being set up, so this asserts rather than expects, and a
    // failure stops the test here.
    ASSERT_TRUE(FIcuInitializer::EnsureInitialized());
    EXPECT_TRUE(FIcuInitializer::IsInitialized());
    // A repeat call must report success again without starting ICU over, so it can be called at
    // the head of every test below.
    EXPECT_TRUE(FIcuInitializer::EnsureInitialized()) << "a second call keeps the first result";

    // ICU's object allocation lands in a block the engine allocator knows.
    void* Block = icu::UMemory::operator new(200);
    ASSERT_NE(Block, nullptr);
    // GetAllocSize is asked about a pointer ICU handed out, so it only answers if the block came
    // from the engine allocator. "At least 200" also accepts a block that was made larger than
    // requested.
    EXPECT_GE(FMemory::GetAllocSize(Block), SIZE_T(200));
    // The block is released through ICU's own delete, matching how it was obtained.
    icu::UMemory::operator delete(Block);
}

TEST(Icu, StringRoundTrips)
{
    FIcuInitializer::EnsureInitialized();
    FString Long;
    // Builds 1000 printable ASCII characters: Index % 0x5F runs 0 to 94, so the character runs
    // 0x20 to 0x7E and wraps, e.g. Index 95 gives 0x20 again.
    for (int32 Index = 0; Index < 1000; ++Index)
    {
        Long.AppendChar(TCHAR(0x20 + Index % 0x5F));
    }
    // Lengths are counted in UTF-16 units, so each supplementary character written here counts as
    // two on both sides of the length check.
    const FString Cases[] = {
        FString(TEXT("a")),
        FString(TEXT("Hello, world")),
        FString(TEXT("Gr\u00FC\u00DFe \u65E5\u672C")),
        FString(TEXT("pair \U0001F600 inside")),          // surrogate pair
        FString(TEXT("\U00010348")),                       // only a pair
        Long,
    };
    for (const FString& Source : Cases)
    {
        icu::UnicodeString Icu;
        // Passing true asks for a terminated buffer, which is checked one unit past the length
        // below.
        IcuUtilities::ConvertToIcuString(Source, Icu, true);
        ASSERT_EQ(Icu.length(), Source.Len()) << "length " << Source.Len();
        // Compares sizeof(TCHAR) bytes per character against the UChar buffer, so this holds only
        // where TCHAR is a 16-bit unit.
        EXPECT_EQ(0, std::memcmp(Icu.getBuffer(), *Source, sizeof(TCHAR) * Source.Len()));
        EXPECT_EQ(Icu.getBuffer()[Icu.length()], 0) << "terminated after the characters";

        FString Back;
        IcuUtilities::ConvertFromIcuString(Icu, Back);
        EXPECT_TEXT_EQ(Back, Source);
        // The character array stores the terminator, so Num() is one more than Len().
        EXPECT_EQ(Back.GetCharArray().Num(), Source.Len() + 1) << "character count includes the terminator";
    }
}

TEST(Icu, ConversionsGiveWhatTheUtf16ConverterGives)
{
    ASSERT_TRUE(FIcuInitializer::EnsureInitialized());
    UErrorCode OpenStatus = U_ZERO_ERROR;
    // The ICU UTF-16LE converter is the reference: each case's raw char16_t bytes go through it,
    // and the helper must give the same result.
    UConverter* Converter = ucnv_open("UTF-16LE", &OpenStatus);
    ASSERT_TRUE(U_SUCCESS(OpenStatus) && Converter != nullptr);

    // Embedded NUL, byte order mark, non-characters and lone or trailing surrogates are included.
    // Whatever the converter does with them is what the engine conversion must reproduce.
    const std::u16string Cases[] = {
        u"plain",
        std::u16string(u"nul\0inside", 10),
        u"\uFEFFbyte order mark first",
        u"\uFFFF\uFFFE non-characters",
        u"\u00E9\u4E2D",
        u"pair \U0001F600 inside",
        u"lone lead \xD83D here",
        u"lone trail \xDE00 here",
        u"lead at the end \xD83D",
        u"\xDE00",
    };
    for (const std::u16string& Case : Cases)
    {
        // The count-and-pointer constructor keeps the embedded NUL, which a terminated-string
        // constructor would cut off; the next line confirms it.
        const FString Source(int32(Case.size()), reinterpret_cast<const TCHAR*>(Case.data()));
        ASSERT_EQ(Source.Len(), int32(Case.size()));

        UChar Expected[64];
        UErrorCode Status = U_ZERO_ERROR;
        // Each case starts from a fresh converter state, so nothing held from the previous input
        // affects this one.
        ucnv_reset(Converter);
        // The source size is in bytes, two per char16_t. The 64-unit buffer holds every case here.
        const int32 ExpectedLength = ucnv_toUChars(Converter, Expected, 64, reinterpret_cast<const char*>(Case.data()),
                                                   int32(Case.size() * 2), &Status);
        ASSERT_TRUE(U_SUCCESS(Status));

        // A destination that already holds a longer text, terminated and not.
        for (const bool bTerminate : { true, false })
        {
            // The destination starts longer than any case, so a conversion that appended or kept
            // old units would fail the length check.
            icu::UnicodeString Icu(u"an earlier and much longer text that is replaced");
            IcuUtilities::ConvertToIcuString(Source, Icu, bTerminate);
            ASSERT_EQ(Icu.length(), ExpectedLength) << testing::PrintToString(Source);
            EXPECT_EQ(0, std::memcmp(Icu.getBuffer(), Expected, sizeof(UChar) * ExpectedLength)) << testing::PrintToString(Source);
            if (bTerminate)
            {
                EXPECT_EQ(Icu.getBuffer()[ExpectedLength], 0);
            }
        }

        // Back to an engine string, which gets the storage the converter's sizing asks for.
        const icu::UnicodeString Icu(reinterpret_cast<const UChar*>(Case.data()), int32(Case.size()));
        char Bytes[160];
        Status = U_ZERO_ERROR;
        ucnv_reset(Converter);
        // ucnv_fromUChars returns the number of bytes written. At two bytes per unit,
        // ExpectedBytes / 2 is the unit count, e.g. "plain" gives 10 bytes, 5 units.
        const int32 ExpectedBytes = ucnv_fromUChars(Converter, Bytes, sizeof(Bytes), Icu.getBuffer(), Icu.length(), &Status);
        ASSERT_TRUE(U_SUCCESS(Status));
        FString Back(TEXT("an earlier text"));
        IcuUtilities::ConvertFromIcuString(Icu, Back);
        ASSERT_EQ(Back.Len(), ExpectedBytes / 2) << testing::PrintToString(Source);
        EXPECT_EQ(0, std::memcmp(*Back, Bytes, size_t(ExpectedBytes))) << testing::PrintToString(Source);
        // The converted string must be terminated right after its last unit.
        EXPECT_EQ((*Back)[Back.Len()], 0);
        FString Sized(TEXT("an earlier text"));
        // Reproduces the capacity formula, max bytes per character times (length + 10) / 2.
        // Comparing Max() then pins down how much storage ConvertFromIcuString allocates, not just
        // what it holds.
        Sized.GetCharArray().SetNumUninitialized(int32(ucnv_getMaxCharSize(Converter)) * (Icu.length() + 10) / 2);
        EXPECT_EQ(Back.GetCharArray().Max(), Sized.GetCharArray().Max());
    }
    ucnv_close(Converter);
}

TEST(Icu, EmptyStringsConvertToEmptyWithoutStorage)
{
    FIcuInitializer::EnsureInitialized();
    icu::UnicodeString Bogus;
    // A bogus ICU string must come out of conversion as a valid empty one, not stay bogus.
    Bogus.setToBogus();
    IcuUtilities::ConvertToIcuString(FString(), Bogus, true);
    EXPECT_FALSE(Bogus.isBogus());
    EXPECT_EQ(Bogus.length(), 0);

    // A destination with characters is emptied and freed.
    FString Destination(TEXT("old contents"));
    IcuUtilities::ConvertFromIcuString(Bogus, Destination);
    EXPECT_TRUE(Destination.IsEmpty());
    // Max() of zero means the old storage was released, not just cleared.
    EXPECT_EQ(Destination.GetCharArray().Max(), 0);

    // An ICU string with characters is replaced, not appended to.
    icu::UnicodeString Previous(u"previous");
    // An empty source with no terminator still clears the earlier "previous" characters.
    IcuUtilities::ConvertToIcuString(FString(), Previous, false);
    EXPECT_EQ(Previous.length(), 0);
    IcuUtilities::ConvertToIcuString(FString(TEXT("xy")), Previous, false);
    EXPECT_TRUE(Previous == icu::UnicodeString(u"xy"));
}

TEST(Icu, WideToAnsi)
{
    // A null input gives a null result instead of an empty buffer.
    EXPECT_EQ(FWideToAnsi(nullptr).Get(), nullptr);
    struct FCase { const TCHAR* In; const ANSICHAR* Expected; };
    const FCase Cases[] = {
        { TEXT("\u00E9"), "?" },
        { TEXT("abc"), "abc" },
        { TEXT("a\u4E2Dz\U0001F600"), "a?z??" },
        { TEXT(""), "" },
    };
    for (const FCase& C : Cases)
    {
        FWideToAnsi Converted(C.In);
        ASSERT_NE(Converted.Get(), nullptr);
        EXPECT_STREQ(Converted.Get(), C.Expected);
    }
    // Longer than the inline buffer.
    FString Long;
    // Alternates 0x100 at even indices and 'b' at odd ones, so index 0 must become '?' and index
    // 299 'b'.
    for (int32 Index = 0; Index < 300; ++Index)
    {
        Long.AppendChar(Index % 2 ? TEXT('b') : TCHAR(0x100));
    }
    FWideToAnsi Converted(*Long);
    // All 300 characters survive past the inline buffer.
    ASSERT_EQ(std::strlen(Converted.Get()), size_t(300));
    EXPECT_EQ(Converted.Get()[0], '?');
    EXPECT_EQ(Converted.Get()[299], 'b');
}

namespace
{
    // Every code point the iterator yields from the start.
    FString Walk(icu::CharacterIterator& Iterator)
    {
        FString Result;
        // Position 0 is read with first32. The loop continues while hasNext, which turns false
        // once next32 steps past the last code point. An empty iterator appends nothing.
        for (UChar32 Code = Iterator.first32(); Iterator.hasNext(); Code = Iterator.next32())
        {
            if (Code > 0xFFFF)
            {
                // Re-encodes a supplementary code point as a surrogate pair. For U+1F600, Code >>
                // 10 is 0x7D, giving the lead unit 0xD7C0 + 0x7D = 0xD83D, and Code & 0x3FF is
                // 0x200, giving the trail unit 0xDE00.
                Result.AppendChar(TCHAR(0xD7C0 + (Code >> 10)));
                Result.AppendChar(TCHAR(0xDC00 | (Code & 0x3FF)));
            }
            else
            {
                Result.AppendChar(TCHAR(Code));
            }
        }
        return Result;
    }
}

TEST(Icu, CharacterIteratorWalksEngineStrings)
{
    FIcuInitializer::EnsureInitialized();
    const FString Source(TEXT("a\U0001F600b\u00E9"));

    // Built from a string value, the iterator holds its own copy, so its string has a different
    // address.
    FTextCharacterIterator FromString(Source);
    EXPECT_EQ(FromString.getLength(), Source.Len());
    EXPECT_NE(&FromString.GetIteratedString(), &Source) << "copied";
    EXPECT_TEXT_EQ(Walk(FromString), Source);

    // Built from a pointer, the iterator reads the caller's string in place, so Source must
    // outlive it.
    FTextCharacterIterator FromPointer(&Source);
    EXPECT_EQ(&FromPointer.GetIteratedString(), &Source) << "not copied";
    EXPECT_TEXT_EQ(Walk(FromPointer), Source);

    // The count exceeds the three characters, yet the length stays 3.
    FTextCharacterIterator FromChars(TEXT("xyz"), 50);
    EXPECT_EQ(FromChars.getLength(), 3) << "the count only reserves room";
    EXPECT_TEXT_EQ(Walk(FromChars), FString(TEXT("xyz")));

    FTextCharacterIterator FromText(FText::FromString(FString(TEXT("text"))));
    EXPECT_TEXT_EQ(Walk(FromText), FString(TEXT("text")));

    FTextCharacterIterator Empty(FString{});
    EXPECT_EQ(Empty.getLength(), 0);
    // first() on an empty iterator returns DONE rather than a character.
    EXPECT_EQ(Empty.first(), icu::CharacterIterator::DONE);
}

TEST(Icu, CharacterIteratorCopiesStartAtTheBeginning)
{
    FIcuInitializer::EnsureInitialized();
    const FString Source(TEXT("hello"));
    FTextCharacterIterator Original(&Source);
    // The original is moved to index 3 to show that neither the copy nor the clone keeps that
    // position.
    Original.setIndex(3);

    FTextCharacterIterator Copy(Original);
    EXPECT_EQ(Copy.getIndex(), 0);
    // The copy owns its string even though the original only pointed at Source.
    EXPECT_NE(&Copy.GetIteratedString(), &Source) << "a copy owns its string";
    EXPECT_TEXT_EQ(Copy.GetIteratedString(), Source);

    // clone returns a heap object the caller deletes. The class ID check shows it is an engine
    // iterator, not a plain ICU one.
    icu::CharacterIterator* Cloned = Original.clone();
    ASSERT_NE(Cloned, nullptr);
    EXPECT_EQ(Cloned->getDynamicClassID(), FTextCharacterIterator::getStaticClassID());
    EXPECT_EQ(Cloned->getIndex(), 0);
    EXPECT_EQ(Cloned->getLength(), 5);
    EXPECT_TEXT_EQ(Walk(*Cloned), Source);
    delete Cloned;
}

TEST(Icu, RegularExpressionMatchesAndGroups)
{
    const FRegularExpression Pattern(TEXT("a(b)c"));
    ASSERT_TRUE(Pattern.IsValid());

    FRegularExpressionMatcher Matcher(Pattern, TEXT("xabcx"));
    EXPECT_EQ(Matcher.GetMatchStart(), INDEX_NONE) << "no match yet";
    ASSERT_TRUE(Matcher.FindNextMatch());
    // Ends are exclusive: "abc" sits at [1, 4) in "xabcx", and group 1, "b", at [2, 3).
    EXPECT_EQ(Matcher.GetMatchStart(), 1);
    EXPECT_EQ(Matcher.GetMatchEnd(), 4);
    EXPECT_EQ(Matcher.GetGroupStart(1), 2);
    EXPECT_EQ(Matcher.GetGroupEnd(1), 3);
    // The pattern has only one group, so asking for group 2 gives INDEX_NONE.
    EXPECT_EQ(Matcher.GetGroupStart(2), INDEX_NONE) << "no such group";
    EXPECT_EQ(Matcher.GetGroupEnd(2), INDEX_NONE);
    EXPECT_FALSE(Matcher.FindNextMatch());

    // Successive matches move on; copies of a pattern share it.
    const FRegularExpression Copy = Pattern;
    FRegularExpressionMatcher Repeated(Copy, TEXT("abc-abc"));
    ASSERT_TRUE(Repeated.FindNextMatch());
    EXPECT_EQ(Repeated.GetMatchStart(), 0);
    // The second search resumes after the first match and finds "abc" after the '-'.
    ASSERT_TRUE(Repeated.FindNextMatch());
    EXPECT_EQ(Repeated.GetMatchStart(), 4);
    EXPECT_FALSE(Repeated.FindNextMatch());
}

TEST(Icu, RegularExpressionRegion)
{
    const FRegularExpression Pattern(TEXT("a(b)c"));
    FRegularExpressionMatcher Matcher(Pattern, TEXT("xabcx"));
    // The default region is the whole five-character input.
    EXPECT_EQ(Matcher.GetRegionStart(), 0);
    EXPECT_EQ(Matcher.GetRegionEnd(), 5);
    // The region [0, 3) covers only "xab", so "abc" cannot match inside it.
    Matcher.SetRegion(0, 3);
    EXPECT_FALSE(Matcher.FindNextMatch());
    EXPECT_EQ(Matcher.GetRegionEnd(), 3);

    // The region [1, 4) covers exactly "abc".
    Matcher.SetRegion(1, 4);
    EXPECT_EQ(Matcher.GetRegionStart(), 1);
    ASSERT_TRUE(Matcher.FindNextMatch());
    EXPECT_EQ(Matcher.GetMatchStart(), 1);
}

TEST(Icu, BrokenPatternNeverMatches)
{
    // The unclosed group makes the pattern invalid.
    const FRegularExpression Pattern(TEXT("a(b"));
    EXPECT_FALSE(Pattern.IsValid());
    FRegularExpressionMatcher Matcher(Pattern, TEXT("ab"));
    EXPECT_FALSE(Matcher.FindNextMatch());
    EXPECT_EQ(Matcher.GetMatchStart(), INDEX_NONE);
    EXPECT_EQ(Matcher.GetMatchEnd(), INDEX_NONE);
    EXPECT_EQ(Matcher.GetGroupStart(1), INDEX_NONE);
    Matcher.SetRegion(0, 1);
    // With an invalid pattern, SetRegion is ignored and the region end stays 0.
    EXPECT_EQ(Matcher.GetRegionEnd(), 0);
}

TEST(Icu, MatcherKeepsItsOwnInput)
{
    FRegularExpressionMatcher* Matcher;
    {
        FString Input(TEXT("zz\U0001F600q"));
        const FRegularExpression Pattern(TEXT("q"));
        Matcher = new FRegularExpressionMatcher(Pattern, Input);
        // The input is overwritten and then destroyed along with the pattern when the block ends.
        // The matcher must work from its own copies.
        Input = FString(TEXT("no"));
    }
    // Positions count UTF-16 units; the pattern and input outlived their originals.
    ASSERT_TRUE(Matcher->FindNextMatch());
    // "zz" takes units 0 and 1 and the emoji takes units 2 and 3, so 'q' is at unit 4.
    EXPECT_EQ(Matcher->GetMatchStart(), 4);
    delete Matcher;
}
