// Tests of localized text: sharing of display strings, the localization table, trimming,
// comparison, stamps and formatting. The localization table is process-wide and never
// forgets a key, so every test uses namespaces of its own ("TextTest.<Test>").
#include "CoreTestHelpers.h"

#include "Internationalization/Culture.h"
#include "Internationalization/Text.h"
// Private: whether the process registry has loaded translations decides what a new key shows.
#include "Internationalization/LocalizedTextRegistry.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

namespace
{
    FText Localized(const TCHAR* Namespace, const TCHAR* Key, const TCHAR* Source)
    {
        return FText::CreateLocalizedText(Source, Namespace, Key);
    }

    FText Pattern(const TCHAR* Text)
    {
        return FText::FromString(FString(Text));
    }
}

// Texts compare and format numbers by the active culture: every test here runs in "en",
// whatever culture an earlier test left active.
class Text : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(FCultureService::Get()->SwitchCulture(FString(TEXT("en")))); }
    void TearDown() override { FCultureService::Get()->SwitchCulture(FString(TEXT("en"))); }
};

TEST_F(Text, EmptyTextsShareOneDisplayString)
{
    const FText Default;
    const FText Other;
    const FText& Empty = FText::GetEmptyText();
    EXPECT_EQ(&Default.PeekDisplayString(), &Empty.PeekDisplayString());
    EXPECT_EQ(&Other.PeekDisplayString(), &Empty.PeekDisplayString());
    EXPECT_TRUE(Default.IsEmpty());
    EXPECT_EQ(Default.GetStateFlags(), 0);
    EXPECT_FALSE(Default.NeedsLocalizationGather());

    const FText Fresh = FText::MakeFreshEmpty();
    EXPECT_TRUE(Fresh.IsEmpty());
    EXPECT_NE(&Fresh.PeekDisplayString(), &Empty.PeekDisplayString());
}

TEST_F(Text, FromStringAndNameAreCultureInvariant)
{
    const FText Text = FText::FromString(FString(TEXT("Hello")));
    EXPECT_TEXT_EQ(Text.ToString(), TEXT("Hello"));
    EXPECT_TRUE(Text.IsCultureInvariant());
    EXPECT_FALSE(Text.IsTransient());
    EXPECT_FALSE(Text.NeedsLocalizationGather());
    // The source of a plain-string text is its own display string.
    EXPECT_EQ(Text.GetSourceStringPointer(), &Text.PeekDisplayString());
    EXPECT_TEXT_EQ(Text.MakeSourceString(), TEXT("Hello"));

    const FText Empty = FText::FromString(FString());
    EXPECT_TRUE(Empty.IsEmpty());
    EXPECT_TRUE(Empty.IsCultureInvariant());

    const FText FromName = FText::FromName(FName(TEXT("TextTest_Name_3")));
    EXPECT_TEXT_EQ(FromName.ToString(), TEXT("TextTest_Name_3"));
    EXPECT_TRUE(FromName.IsCultureInvariant());

    const FText Transient = FText::MakeTransient(FString(TEXT("42")));
    EXPECT_TRUE(Transient.IsTransient());
    EXPECT_FALSE(Transient.IsCultureInvariant());
}

TEST_F(Text, LocalizedTextsShareTheRegisteredString)
{
    const FText First = Localized(TEXT("TextTest.Shared"), TEXT("Greeting"), TEXT("Hello"));
    const FText Second = VT_LOCTEXT("TextTest.Shared", "Greeting", "Hello");
    // Namespace and key compare ignoring case.
    const FText Third = Localized(TEXT("texttest.shared"), TEXT("GREETING"), TEXT("Hello"));
    EXPECT_TEXT_EQ(First.ToString(), TEXT("Hello"));
    EXPECT_EQ(&First.PeekDisplayString(), &Second.PeekDisplayString());
    EXPECT_EQ(&First.PeekDisplayString(), &Third.PeekDisplayString());
    EXPECT_EQ(First.GetStateFlags(), 0);
    EXPECT_TRUE(First.NeedsLocalizationGather());
    // The source is a copy of its own, not the registered string.
    EXPECT_NE(First.GetSourceStringPointer(), &First.PeekDisplayString());
    EXPECT_TEXT_EQ(*First.GetSourceStringPointer(), TEXT("Hello"));

    // Asked again with a different source, the shared string follows it for every copy,
    // while each text keeps the source it was made from.
    const FText Changed = Localized(TEXT("TextTest.Shared"), TEXT("Greeting"), TEXT("Good day"));
    EXPECT_EQ(&Changed.PeekDisplayString(), &First.PeekDisplayString());
    EXPECT_TEXT_EQ(First.ToString(), TEXT("Good day"));
    EXPECT_TEXT_EQ(First.MakeSourceString(), TEXT("Hello"));
    EXPECT_TEXT_EQ(Changed.MakeSourceString(), TEXT("Good day"));

    // An empty source leaves the registered string alone.
    const FText NoSource = Localized(TEXT("TextTest.Shared"), TEXT("Greeting"), nullptr);
    EXPECT_TEXT_EQ(NoSource.ToString(), TEXT("Good day"));
}

TEST_F(Text, LocalizedTextEdgeForms)
{
    // A new key without a source shows the not-yet-localized placeholder; once another test
    // has loaded translations into the process registry, it shows nothing. The key is new to
    // every run: a culture switch of another test resets the display strings of known keys.
    const bool bReady = FLocalizedTextRegistry::Get().IsReady();
    static int32 Runs = 0;
    const FString MissingKey = FString::Printf(TEXT("Missing%d"), ++Runs);
    const FText NoSource = Localized(TEXT("TextTest.Edge"), *MissingKey, nullptr);
    EXPECT_TEXT_EQ(NoSource.ToString(), bReady ? TEXT("") : TEXT("Can't access string. Loc System hasn't been initialized yet!"));

    // Without namespace and key nothing is registered: each text gets a private string.
    const FText A = Localized(nullptr, nullptr, TEXT("Loose"));
    const FText B = Localized(TEXT(""), TEXT(""), TEXT("Loose"));
    EXPECT_TEXT_EQ(A.ToString(), TEXT("Loose"));
    EXPECT_NE(&A.PeekDisplayString(), &B.PeekDisplayString());

    // A source of blanks and tabs needs no gathering.
    const FText Blank = Localized(TEXT("TextTest.Edge"), TEXT("Blank"), TEXT(" \t "));
    EXPECT_FALSE(Blank.NeedsLocalizationGather());
}

TEST_F(Text, FindInLocalizationTable)
{
    const FText Registered = Localized(TEXT("TextTest.Find"), TEXT("Key"), TEXT("Found me"));

    FText Out = FText::FromString(FString(TEXT("untouched")));
    EXPECT_FALSE(FText::FindInLocalizationTable(FString(TEXT("TextTest.Find")), FString(TEXT("Other")), Out));
    EXPECT_TEXT_EQ(Out.ToString(), TEXT("untouched"));
    EXPECT_FALSE(FText::FindInLocalizationTable(FString(TEXT("TextTest.Nowhere")), FString(TEXT("Key")), Out));
    EXPECT_TEXT_EQ(Out.ToString(), TEXT("untouched"));

    // Found whatever source is passed; the new text keeps that source (or none).
    const FString OtherSource(TEXT("Some other source"));
    ASSERT_TRUE(FText::FindInLocalizationTable(FString(TEXT("TextTest.Find")), FString(TEXT("Key")), Out, &OtherSource));
    EXPECT_TEXT_EQ(*Out.GetSourceStringPointer(), TEXT("Some other source"));
    EXPECT_EQ(Out.GetStateFlags(), 0);

    FText NoSource;
    ASSERT_TRUE(FText::FindInLocalizationTable(FString(TEXT("TextTest.Find")), FString(TEXT("Key")), NoSource));
    EXPECT_TEXT_EQ(NoSource.ToString(), Registered.ToString());
    EXPECT_TRUE(NoSource.GetSourceStringPointer()->IsEmpty());
}

TEST_F(Text, CoreTextsAreRegisteredAtStartUp)
{
    const TCHAR* const Keys[][2] = {
        { TEXT("Core"), TEXT("True") },
        { TEXT("Core"), TEXT("No") },
        { TEXT("Core"), TEXT("None") },
        { TEXT("Core.Text"), TEXT("Error_SerializationFailure") },
    };
    for (const auto& Key : Keys)
    {
        FText Out;
        EXPECT_TRUE(FText::FindInLocalizationTable(FString(Key[0]), FString(Key[1]), Out))
            << testing::PrintToString(FString(Key[1]));
    }
    FText Failure;
    ASSERT_TRUE(FText::FindInLocalizationTable(FString(TEXT("Core.Text")), FString(TEXT("Error_SerializationFailure")), Failure));
    EXPECT_TEXT_EQ(FText::Format(Failure, FText::FromString(FString(TEXT("x")))).ToString(),
                   TEXT("ERR: Transient text cannot be serialized \"x\"."));
}

TEST_F(Text, CopyMoveAndAssignShareWithoutCopying)
{
    FText Original = Localized(TEXT("TextTest.Move"), TEXT("Key"), TEXT("Moving"));
    const FString* Display = &Original.PeekDisplayString();

    const FText Copy(Original);
    EXPECT_EQ(&Copy.PeekDisplayString(), Display);
    EXPECT_EQ(Copy.GetSourceStringPointer(), Original.GetSourceStringPointer());

    // Moving shares the display string and takes the provenance: the moved-from text
    // still shows the string but has lost its separate source.
    const FString* Source = Original.GetSourceStringPointer();
    FText Moved(std::move(Original));
    EXPECT_EQ(&Moved.PeekDisplayString(), Display);
    EXPECT_EQ(Moved.GetSourceStringPointer(), Source);
    EXPECT_TEXT_EQ(Original.ToString(), TEXT("Moving"));
    EXPECT_EQ(Original.GetSourceStringPointer(), &Original.PeekDisplayString());

    // Move assignment swaps the display strings.
    FText Left = FText::FromString(FString(TEXT("Left")));
    FText Right = FText::FromString(FString(TEXT("Right")));
    const FString* LeftDisplay = &Left.PeekDisplayString();
    const FString* RightDisplay = &Right.PeekDisplayString();
    Left = std::move(Right);
    EXPECT_EQ(&Left.PeekDisplayString(), RightDisplay);
    EXPECT_EQ(&Right.PeekDisplayString(), LeftDisplay);
    EXPECT_TRUE(Left.IsCultureInvariant());

    // Copy assignment, also to itself.
    FText Target;
    Target = Moved;
    EXPECT_EQ(&Target.PeekDisplayString(), Display);
    Target = static_cast<const FText&>(Target);
    EXPECT_TEXT_EQ(Target.ToString(), TEXT("Moving"));
    Target = std::move(Target);
    EXPECT_TEXT_EQ(Target.ToString(), TEXT("Moving"));
}

TEST_F(Text, Compare)
{
    struct FCase
    {
        const TCHAR* A;
        const TCHAR* B;
        ETextCompareStrength Strength;
        int32 Expected;
    };
    const FCase Cases[] = {
        { TEXT("abc"), TEXT("abc"), ETextCompareStrength::Default, 0 },
        { TEXT("abc"), TEXT("ABC"), ETextCompareStrength::Secondary, 0 },
        { TEXT("abc"), TEXT("ABC"), ETextCompareStrength::Primary, 0 },
        { TEXT("abc"), TEXT("ABC"), ETextCompareStrength::Tertiary, -1 },
        { TEXT("ABC"), TEXT("abc"), ETextCompareStrength::Default, 1 },
        // Letters order alphabetically before case is looked at.
        { TEXT("B"), TEXT("a"), ETextCompareStrength::Tertiary, 1 },
        { TEXT("a"), TEXT("B"), ETextCompareStrength::Tertiary, -1 },
        { TEXT("Ab"), TEXT("aC"), ETextCompareStrength::Tertiary, -1 },
        { TEXT("ab"), TEXT("abc"), ETextCompareStrength::Secondary, -1 },
        { TEXT(""), TEXT("a"), ETextCompareStrength::Default, -1 },
        { TEXT(""), TEXT(""), ETextCompareStrength::Identical, 0 },
    };
    for (const FCase& C : Cases)
    {
        const FText A = FText::FromString(FString(C.A));
        const FText B = FText::FromString(FString(C.B));
        EXPECT_EQ(A.Compare(B, C.Strength), C.Expected)
            << testing::PrintToString(FString(C.A)) << " vs " << testing::PrintToString(FString(C.B));
        EXPECT_EQ(B.Compare(A, C.Strength), -C.Expected)
            << testing::PrintToString(FString(C.B)) << " vs " << testing::PrintToString(FString(C.A));
    }

    const FText Lower = FText::FromString(FString(TEXT("hello")));
    const FText Upper = FText::FromString(FString(TEXT("HELLO")));
    EXPECT_TRUE(Lower.EqualsIgnoringCase(Upper));
    EXPECT_FALSE(Lower.Equals(Upper, ETextCompareStrength::Tertiary));
    EXPECT_FALSE(Lower.Equals(Upper));
}

TEST_F(Text, Trim)
{
    struct FCase
    {
        const TCHAR* In;
        const TCHAR* Preceding;
        const TCHAR* Trailing;
        const TCHAR* Both;
    };
    const FCase Cases[] = {
        { TEXT("  abc  "), TEXT("abc  "), TEXT("  abc"), TEXT("abc") },
        { TEXT("\t\r\n x"), TEXT("x"), TEXT("\t\r\n x"), TEXT("x") },
        { TEXT("   "), TEXT(""), TEXT(""), TEXT("") },
        { TEXT(""), TEXT(""), TEXT(""), TEXT("") },
        // Ideographic space is white space; a no-break space is not.
        { u"\u3000a\u3000", u"a\u3000", u"\u3000a", u"a" },
        { u"\u00A0a\u00A0", u"\u00A0a\u00A0", u"\u00A0a\u00A0", u"\u00A0a\u00A0" },
    };
    for (const FCase& C : Cases)
    {
        const FText In = FText::FromString(FString(C.In));
        EXPECT_TEXT_EQ(FText::TrimPreceding(In).ToString(), C.Preceding) << testing::PrintToString(FString(C.In));
        EXPECT_TEXT_EQ(FText::TrimTrailing(In).ToString(), C.Trailing) << testing::PrintToString(FString(C.In));
        EXPECT_TEXT_EQ(FText::TrimPrecedingAndTrailing(In).ToString(), C.Both) << testing::PrintToString(FString(C.In));
    }

    // The result is culture-invariant, or transient when the input was converted from a string.
    FText Converted = FText::FromString(FString(TEXT(" x ")));
    Converted.AddStateFlags(ETextStateFlag::ConvertedFromString);
    const FText Plain = Localized(TEXT("TextTest.Trim"), TEXT("Flags"), TEXT(" x "));
    for (const FText& Trimmed : { FText::TrimPreceding(Plain), FText::TrimTrailing(Plain), FText::TrimPrecedingAndTrailing(Plain) })
    {
        EXPECT_EQ(Trimmed.GetStateFlags(), int32(ETextStateFlag::CultureInvariant));
    }
    for (const FText& Trimmed : { FText::TrimPreceding(Converted), FText::TrimTrailing(Converted), FText::TrimPrecedingAndTrailing(Converted) })
    {
        EXPECT_EQ(Trimmed.GetStateFlags(), int32(ETextStateFlag::Transient));
    }
}

TEST_F(Text, Stamps)
{
    FText Text = FText::FromString(FString(TEXT("Same")));
    const FTextStamp Stamp(Text);
    EXPECT_TRUE(Stamp.MatchesExactly(Text));
    EXPECT_TRUE(Stamp.HasSameDisplayString(Text));

    // A new display string object with the same characters.
    Text = FText::FromString(FString(TEXT("Same")));
    EXPECT_FALSE(Stamp.MatchesExactly(Text));
    EXPECT_TRUE(Stamp.HasSameDisplayString(Text));

    // Other characters, or only another letter case.
    EXPECT_FALSE(Stamp.HasSameDisplayString(FText::FromString(FString(TEXT("SAME")))));
    // Other flags.
    FText Flagged(Text);
    Flagged.AddStateFlags(ETextStateFlag::ConvertedFromString);
    EXPECT_FALSE(FTextStamp(Text).MatchesExactly(Flagged));
    // A text without provenance has another revision than one with, even with the same characters.
    EXPECT_FALSE(FTextStamp(FText::FromString(FString())).HasSameDisplayString(FText()));
    EXPECT_TRUE(FTextStamp(FText::MakeFreshEmpty()).HasSameDisplayString(FText()));

    const FTextStamp Default;
    EXPECT_FALSE(Default.MatchesExactly(Text));
    EXPECT_FALSE(Default.HasSameDisplayString(FText::MakeFreshEmpty()));
}

TEST_F(Text, FormatOrderedPatterns)
{
    struct FCase
    {
        const TCHAR* Pattern;
        const TCHAR* Expected;
    };
    // Arguments: "A", "B".
    const FCase Cases[] = {
        { TEXT("{0} and {1}"), TEXT("A and B") },
        { TEXT("{1}{0}{1}"), TEXT("BAB") },
        { TEXT("{ 0 }"), TEXT("A") },
        { TEXT("no placeholders"), TEXT("no placeholders") },
        // A placeholder without a value is copied out as written.
        { TEXT("{2}"), TEXT("{2}") },
        { TEXT("{ 7 }!"), TEXT("{7}!") },
        { TEXT("{Name}"), TEXT("{Name}") },
        // Apostrophes quote only before a brace; two stand for one.
        { TEXT("'{0}' is {0}"), TEXT("{0} is A") },
        { TEXT("it's {0}"), TEXT("it's A") },
        { TEXT("it''s"), TEXT("it's") },
        { TEXT("'{'''{0}"), TEXT("{'A") },
        { TEXT("'{0} open"), TEXT("{0} open") },
        // A lone closing brace is literal text.
        { TEXT("a } b {0}"), TEXT("a } b A") },
    };
    const FText A = FText::FromString(FString(TEXT("A")));
    const FText B = FText::FromString(FString(TEXT("B")));
    for (const FCase& C : Cases)
    {
        const FText Result = FText::Format(Pattern(C.Pattern), A, B);
        EXPECT_TEXT_EQ(Result.ToString(), C.Expected) << testing::PrintToString(FString(C.Pattern));
        EXPECT_TRUE(Result.IsTransient()) << testing::PrintToString(FString(C.Pattern));
    }

    const FText Empty = FText::Format(Pattern(TEXT("")), A);
    EXPECT_TRUE(Empty.IsEmpty());
    EXPECT_TRUE(Empty.IsTransient());

    EXPECT_TEXT_EQ(FText::Format(Pattern(TEXT("{3}{2}{1}{0}")), A, B, A, B).ToString(), TEXT("BABA"));
    EXPECT_TEXT_EQ(FText::Format(Pattern(TEXT("{2}{1}{0}")), A, B, B).ToString(), TEXT("BBA"));
    EXPECT_TEXT_EQ(FText::Format(Pattern(TEXT("The {0} {1} has crashed and will close")),
                                 FText::FromString(FString(TEXT("Game"))), FText::FromString(FString(TEXT("QVX"))))
                       .ToString(),
                   TEXT("The Game QVX has crashed and will close"));
}

TEST_F(Text, FormatRejectsMalformedPatterns)
{
    const TCHAR* const Patterns[] = {
        TEXT("{0"), TEXT("x {"), TEXT("{}"), TEXT("{ }"), TEXT("{01}"), TEXT("{a-b}"),
        TEXT("{0{1}}"), TEXT("{0, number}"), TEXT("{99999999999}"),
    };
    const FText A = FText::FromString(FString(TEXT("A")));
    for (const TCHAR* P : Patterns)
    {
        const FText Result = FText::Format(Pattern(P), A);
        EXPECT_TRUE(Result.IsEmpty()) << testing::PrintToString(FString(P));
        EXPECT_EQ(Result.GetStateFlags(), 0) << testing::PrintToString(FString(P));
    }
}

TEST_F(Text, FormatNumbers)
{
    struct FCase
    {
        FTextFormatArgument Argument;
        const TCHAR* Expected;
    };
    const FCase Cases[] = {
        { FTextFormatArgument(0), TEXT("0") },
        { FTextFormatArgument(999), TEXT("999") },
        { FTextFormatArgument(1234567), TEXT("1,234,567") },
        { FTextFormatArgument(-1000), TEXT("-1,000") },
        { FTextFormatArgument(int64(-9223372036854775807LL - 1)), TEXT("-9,223,372,036,854,775,808") },
        { FTextFormatArgument(uint32(4000000000u)), TEXT("4,000,000,000") },
        // Unsigned values are read as signed.
        { FTextFormatArgument(uint64(1) << 63), TEXT("-9,223,372,036,854,775,808") },
        { FTextFormatArgument(0.1f), TEXT("0.1") },
        { FTextFormatArgument(2.0), TEXT("2") },
        { FTextFormatArgument(1234.5678), TEXT("1,234.568") },
        { FTextFormatArgument(-0.5), TEXT("-0.5") },
        // Ties of the exact binary value round to even.
        { FTextFormatArgument(0.0625), TEXT("0.062") },
        { FTextFormatArgument(0.1875), TEXT("0.188") },
    };
    for (const FCase& C : Cases)
    {
        const FText Result = FText::Format(Pattern(TEXT("[{0}]")), FTextOrderedArguments{ C.Argument });
        EXPECT_TEXT_EQ(Result.ToString(), FString(TEXT("[")) + C.Expected + TEXT("]"));
    }
}

TEST_F(Text, FormatNamedArguments)
{
    FTextNamedArguments Arguments;
    Arguments.Add(FString(TEXT("Name")), FTextFormatArgument(FText::FromString(FString(TEXT("first")))));
    Arguments.Add(FString(TEXT("Count")), FTextFormatArgument(3));
    // The same name in capitals replaces the pair in place, taking the new spelling.
    Arguments.Add(FString(TEXT("NAME")), FTextFormatArgument(FText::FromString(FString(TEXT("second")))));
    ASSERT_EQ(Arguments.Num(), 2);
    const auto& FirstPair = *Arguments.begin();
    EXPECT_TEXT_EQ(FirstPair.Key, TEXT("NAME"));
    EXPECT_TEXT_EQ(FirstPair.Value.GetTextValue().ToString(), TEXT("second"));

    struct FCase
    {
        const TCHAR* Pattern;
        const TCHAR* Expected;
    };
    const FCase Cases[] = {
        { TEXT("{NAME} x{Count}"), TEXT("second x3") },
        // Placeholder names match with their letter case.
        { TEXT("{Name}"), TEXT("{Name}") },
        { TEXT("{count}"), TEXT("{count}") },
        // Numbered placeholders have no value in a named format.
        { TEXT("{0}"), TEXT("{0}") },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_TEXT_EQ(FText::Format(Pattern(C.Pattern), Arguments).ToString(), C.Expected)
            << testing::PrintToString(FString(C.Pattern));
    }
}

TEST_F(Text, FormatArgumentList)
{
    TArray<FFormatTextArgument> List;
    List.Add(FFormatTextArgument{ FText::FromString(FString(TEXT("Who"))), FText::FromString(FString(TEXT("me"))) });
    List.Add(FFormatTextArgument{ FText::FromString(FString(TEXT("Who"))), FText::FromString(FString(TEXT("you"))) });
    List.Add(FFormatTextArgument{ FText::FromString(FString(TEXT("N"))), FText::FromString(FString(TEXT("5"))) });
    // The first pair of a name wins; values are strings even when they look like numbers.
    EXPECT_TEXT_EQ(FText::Format(Pattern(TEXT("{Who}/{N}/{who}")), List).ToString(), TEXT("me/5/{who}"));
    EXPECT_TRUE(FText::Format(Pattern(TEXT("{N, plural, one{a} other{b}}")), List).IsEmpty());
}

TEST_F(Text, FormatSourceStringsUseUntranslatedTexts)
{
    // The registered strings are changed after the texts were made, so display and source differ.
    const FText PatternText = Localized(TEXT("TextTest.Source"), TEXT("Pattern"), TEXT("Hi {0}"));
    const FText Argument = Localized(TEXT("TextTest.Source"), TEXT("Who"), TEXT("world"));
    Localized(TEXT("TextTest.Source"), TEXT("Pattern"), TEXT("Hello there, {0}!"));
    Localized(TEXT("TextTest.Source"), TEXT("Who"), TEXT("everyone"));

    const FText Result = FText::Format(PatternText, Argument);
    EXPECT_TEXT_EQ(Result.ToString(), TEXT("Hello there, everyone!"));
    EXPECT_TEXT_EQ(Result.MakeSourceString(), TEXT("Hi world"));

    FTextNamedArguments Named;
    Named.Add(FString(TEXT("X")), FTextFormatArgument(Argument));
    const FText NamedPattern = Localized(TEXT("TextTest.Source"), TEXT("Named"), TEXT("<{X}>"));
    EXPECT_TEXT_EQ(FText::Format(NamedPattern, Named).MakeSourceString(), TEXT("<world>"));
    EXPECT_TEXT_EQ(FText::FormatNamed(NamedPattern, Named, false, true).ToString(), TEXT("<world>"));
    EXPECT_TEXT_EQ(FText::FormatNamed(NamedPattern, Named, true, false).ToString(), TEXT("<everyone>"));
}

TEST_F(Text, FormatArgumentsOwnTheirTexts)
{
    const FText Value = FText::FromString(FString(TEXT("value")));
    FTextFormatArgument Argument(Value);
    ASSERT_EQ(Argument.GetType(), ETextArgumentType::Text);
    // A heap copy of its own that shares the display string.
    EXPECT_NE(&Argument.GetTextValue(), &Value);
    EXPECT_EQ(&Argument.GetTextValue().PeekDisplayString(), &Value.PeekDisplayString());

    FTextFormatArgument Copy(Argument);
    EXPECT_NE(&Copy.GetTextValue(), &Argument.GetTextValue());
    EXPECT_TEXT_EQ(Copy.GetTextValue().ToString(), TEXT("value"));

    FTextFormatArgument Moved(std::move(Copy));
    EXPECT_TEXT_EQ(Moved.GetTextValue().ToString(), TEXT("value"));
    EXPECT_EQ(Copy.GetType(), ETextArgumentType::Int);

    Moved = FTextFormatArgument(2.5f);
    EXPECT_EQ(Moved.GetType(), ETextArgumentType::Float);
    EXPECT_TRUE(Moved.GetTextValue().IsEmpty());
    Argument = Argument;
    EXPECT_TEXT_EQ(Argument.GetTextValue().ToString(), TEXT("value"));

    EXPECT_EQ(FTextFormatArgument(uint32(7)).GetType(), ETextArgumentType::UInt);
    EXPECT_EQ(FTextFormatArgument(int32(-7)).GetIntValue(), -7);
    EXPECT_EQ(FTextFormatArgument(7.0).GetType(), ETextArgumentType::Double);
}
