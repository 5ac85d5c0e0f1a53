// Tests of names and the name table. Every test uses texts of its own (prefixed
// "NameTest") so that the shared, never-shrinking table gives the same results in any
// test order; tests that need a text the table has never seen add a tag of their run.
#include "CoreTestHelpers.h"

#include "Containers/Map.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformThread.h"
#include "HAL/ThreadBody.h"
#include "Internationalization/Text.h"
#include "Misc/CharStringOps.h"
#include "UObject/NameTypes.h"
// Registering a text at a fixed index is internal to the name table (only its creation
// does it); the duplicate-registration test has to reach that internal entry point.
#include "UObject/NameTableRegistrar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
    // A case-sensitive comparison of a name's text.
    testing::AssertionResult HasText(const FName& Name, const TCHAR* Expected)
    {
        // Unlike FName equality this compares the displayed text case-sensitively, so it also
        // checks which spelling the table kept.
        return VtTest::TextEquals("Name.ToString()", "Expected", Name.ToString(), FString(Expected));
    }

    // Letters that no earlier call gave ("A", "B", ..., "Z", "BA", ...), for texts that must
    // be new to the table when a test runs again in the same process.
    FString FreshTag()
    {
        // Counts in base 26 with A as zero, most significant letter first: call 0 gives "A", 25
        // gives "Z", 26 (1×26+0) gives "BA". The counter is shared by every test in the process.
        static int32 Calls = 0;
        int32 Value = Calls++;
        FString Tag;
        do
        {
            const TCHAR Letter[2] = {TCHAR(TEXT('A') + Value % 26), 0};
            Tag = FString(Letter) + Tag;
            Value /= 26;
        } while (Value > 0);
        return Tag;
    }
}

TEST(Name, NullEmptyAndBareNumberGiveNone)
{
    // Null pointers, empty texts and texts that split to an empty prefix ("_5", "_0") all resolve
    // to index 0 and number 0, even when number 7 is passed with a null text.
    const FName Names[] = {
        FName(static_cast<const TCHAR*>(nullptr)),
        FName(static_cast<const ANSICHAR*>(nullptr)),
        FName(TEXT("")),
        FName(""),
        FName(TEXT("_5")),
        FName("_0"),
        FName(static_cast<const TCHAR*>(nullptr), 7),
        FName(ENameWholeText::Tag, TEXT("")),
        FName(),
    };
    for (const FName& Name : Names)
    {
        EXPECT_EQ(Name.GetComparisonIndex(), 0);
        EXPECT_EQ(Name.GetNumber(), 0);
        EXPECT_TRUE(Name.IsNone());
        EXPECT_TRUE(HasText(Name, TEXT("None")));
    }
}

// Numbers are stored one above the suffix, so "_0" gives 1 and 0 means no suffix. The lower-case
// spelling finds the same entry, and the text shown keeps the spelling stored first.
TEST(Name, NumberSuffixIgnoresCaseAndKeepsFirstSpelling)
{
    // "NameTest<Tag>Door": the first spelling stored is this run's.
    const FString Door = FString(TEXT("NameTest")) + FreshTag() + TEXT("Door");
    const FName First(*(Door + TEXT("_0")));
    const FName Second(*(Door.ToLower() + TEXT("_0")));
    EXPECT_EQ(First.GetComparisonIndex(), Second.GetComparisonIndex());
    EXPECT_EQ(First.GetNumber(), 1);
    EXPECT_EQ(Second.GetNumber(), 1);
    EXPECT_EQ(First, Second);
    EXPECT_TRUE(HasText(Second, *(Door + TEXT("_0"))));

    // A different suffix keeps the comparison index but makes a different name; the text is shown
    // in the stored spelling, not upper case.
    const FName Seventh(*(Door.ToUpper() + TEXT("_7")));
    EXPECT_EQ(Seventh.GetComparisonIndex(), First.GetComparisonIndex());
    EXPECT_EQ(Seventh.GetNumber(), 8);
    EXPECT_NE(Seventh, First);
    EXPECT_TRUE(HasText(Seventh, *(Door + TEXT("_7"))));

    // Replace changes the stored spelling for every name of that text.
    const FString Respelled = Door.Left(Door.Len() - 4).ToUpper() + TEXT("door");
    // Respelled drops the last four characters ("Door"), upper-cases the rest and adds "door",
    // differing from the stored spelling only in case; Replace mode finds that entry and
    // overwrites its spelling, and with no suffix the number is 0.
    const FName Replaced(*Respelled, ENameFindMode::Replace);
    EXPECT_EQ(Replaced.GetComparisonIndex(), First.GetComparisonIndex());
    EXPECT_EQ(Replaced.GetNumber(), 0);
    // First was created before the replace but now shows the new spelling, because the spelling
    // lives in the shared entry.
    EXPECT_TRUE(HasText(First, *(Respelled + TEXT("_0"))));
    EXPECT_TRUE(HasText(Replaced, *Respelled));
    // Even a name built from the lower-case spelling shows the replaced one.
    EXPECT_TRUE(HasText(FName(*(Door.ToLower() + TEXT("_12"))), *(Respelled + TEXT("_12"))));
}

TEST(Name, SplitNameNumberRules)
{
    struct FCase
    {
        const TCHAR* Text;
        bool bSplits;
        const TCHAR* Prefix;
        int32 Value;
    };
    // Splitting takes the part after the last '_': at least one ASCII digit, no leading zero
    // unless it is "0" alone, and a value that fits a positive int32. 2147483648 is one past the
    // limit; 4294967297 and 18446744073709551617 wrap to 1 in 32- and 64-bit arithmetic and must
    // still be rejected; "_" alone or a bare "5" has nothing to split.
    const FCase Cases[] = {
        { TEXT("Door_12"), true, TEXT("Door"), 12 },
        { TEXT("Door_0"), true, TEXT("Door"), 0 },
        { TEXT("_5"), true, TEXT(""), 5 },
        { TEXT("A_B_3"), true, TEXT("A_B"), 3 },
        { TEXT("Door__4"), true, TEXT("Door_"), 4 },
        { TEXT("Door_2147483647"), true, TEXT("Door"), 2147483647 },
        { TEXT("Door_2147483648"), false, nullptr, 0 },
        { TEXT("Door_4294967297"), false, nullptr, 0 },
        { TEXT("Door_18446744073709551617"), false, nullptr, 0 },
        { TEXT("Door_00"), false, nullptr, 0 },
        { TEXT("Door_007"), false, nullptr, 0 },
        { TEXT("Door12"), false, nullptr, 0 },
        { TEXT("Door_"), false, nullptr, 0 },
        { TEXT("Door_1x"), false, nullptr, 0 },
        { TEXT("Door_-1"), false, nullptr, 0 },
        { TEXT("5"), false, nullptr, 0 },
        { TEXT("_"), false, nullptr, 0 },
        { TEXT(""), false, nullptr, 0 },
        { TEXT("Door_\u0661"), false, nullptr, 0 },
    };
    for (const FCase& C : Cases)
    {
        // The buffer holds NAME_SIZE characters, the size passed in; Value starts at -1 so a
        // result of 0 is known to be written.
        TCHAR Buffer[NAME_SIZE];
        int32 Value = -1;
        const bool bSplit = FName::SplitNameNumber(C.Text, Buffer, NAME_SIZE, Value);
        ASSERT_EQ(bSplit, C.bSplits) << testing::PrintToString(FString(C.Text));
        if (bSplit)
        {
            EXPECT_TEXT_EQ(Buffer, C.Prefix);
            EXPECT_EQ(Value, C.Value) << testing::PrintToString(FString(C.Text));
        }
    }

    // The prefix is cut to the buffer.
    TCHAR Small[4];
    int32 Value = 0;
    ASSERT_TRUE(FName::SplitNameNumber(TEXT("Doorway_3"), Small, 4, Value));
    EXPECT_TEXT_EQ(Small, TEXT("Doo"));
    EXPECT_EQ(Value, 3);
    // A null text does not split.
    EXPECT_FALSE(FName::SplitNameNumber(nullptr, Small, 4, Value));
}

TEST(Name, TextsThatDoNotSplitKeepTheirSuffix)
{
    const TCHAR* const Texts[] = {
        TEXT("NameTestDoor_007"), TEXT("NameTestDoor_00"), TEXT("NameTestDoor_"), TEXT("NameTestDoor_2147483648"),
    };
    // Texts that do not split are stored whole as ordinary entries, at or above the hard-coded
    // range, with number 0 and their suffix kept in the text.
    for (const TCHAR* Text : Texts)
    {
        const FName Name(Text);
        EXPECT_GE(Name.GetComparisonIndex(), int32(NAME_MaxHardcodedNameIndex));
        EXPECT_EQ(Name.GetNumber(), 0);
        EXPECT_TRUE(HasText(Name, Text));
    }
    // "_007" stays part of the text, so it does not reach the entry of "NameTestDoor" that "_7"
    // splits to.
    EXPECT_NE(FName(TEXT("NameTestDoor_007")).GetComparisonIndex(), FName(TEXT("NameTestDoor_7")).GetComparisonIndex());

    // The largest number survives the round trip through its stored form.
    const FName Largest(TEXT("NameTestLargest_2147483647"));
    // int32's largest value splits like any other number, so the name shares the bare text's
    // index.
    EXPECT_EQ(Largest.GetComparisonIndex(), FName(TEXT("NameTestLargest")).GetComparisonIndex());
    EXPECT_TRUE(HasText(Largest, TEXT("NameTestLargest_2147483647")));
    EXPECT_TRUE(Largest == TEXT("NameTestLargest_2147483647"));
    // CompareLexically orders it after suffix 5 and puts suffix 0 before it, so the number
    // survives as a large positive value.
    EXPECT_GT(Largest.CompareLexically(FName(TEXT("NameTestLargest_5"))), 0);
    EXPECT_LT(FName(TEXT("NameTestLargest_0")).CompareLexically(Largest), 0);
}

TEST(Name, ConstructionForms)
{
    // An explicit stored number turns off splitting.
    const FName Numbered(TEXT("NameTestForm_3"), 5);
    // With an explicit number "_3" stays part of the text; number 5 is shown as suffix 4 because
    // stored numbers are one above the suffix.
    EXPECT_EQ(Numbered.GetNumber(), 5);
    EXPECT_TRUE(HasText(Numbered, TEXT("NameTestForm_3_4")));
    // Passing 0 still splits "_3" off, giving the same name as the plain constructor, with stored
    // number 4.
    const FName NumberZero(TEXT("NameTestForm_3"), 0);
    EXPECT_EQ(NumberZero, FName(TEXT("NameTestForm_3")));
    EXPECT_EQ(NumberZero.GetNumber(), 4);

    // Texts taken whole keep their suffix as text.
    const FName Whole(ENameWholeText::Tag, TEXT("NameTestForm_3"));
    // The whole-text tag keeps "_3" as text with number 0, reaching the same entry as Numbered,
    // whose text also kept the suffix.
    EXPECT_EQ(Whole.GetNumber(), 0);
    EXPECT_EQ(Whole.GetComparisonIndex(), Numbered.GetComparisonIndex());
    const FName WholeAnsi(ENameWholeText::Tag, "NameTestForm_9");
    EXPECT_EQ(WholeAnsi.GetNumber(), 0);
    EXPECT_TRUE(HasText(WholeAnsi, TEXT("NameTestForm_9")));

    // 8-bit and wide texts meet in the same entry; bytes above 127 become '?'.
    EXPECT_EQ(FName("NameTestForm_2"), FName(TEXT("NameTestForm_2")));
    // The two bytes after "Caf" are each above 127, so each becomes '?' and the entry stays 8-bit.
    const FName Bogus("NameTestCaf\xC3\xA9");
    EXPECT_TRUE(HasText(Bogus, TEXT("NameTestCaf??")));
    EXPECT_FALSE(Bogus.GetEntry()->IsWide());

    // Hard-coded constants need no look-up.
    EXPECT_EQ(FName(NAME_Actor), FName(TEXT("actor")));
    EXPECT_TRUE(HasText(FName(NAME_TRUE), TEXT("TRUE")));
}

TEST(Name, FindModeNeverAdds)
{
    // Find mode returns None with number 0 when the text is absent, even if a suffix was given.
    const FName Absent(TEXT("NameTestAbsent_7"), ENameFindMode::Find);
    EXPECT_TRUE(Absent.IsNone());
    EXPECT_EQ(Absent.GetNumber(), 0);
    EXPECT_TRUE(FName(TEXT("NameTestAbsent"), ENameFindMode::Find).IsNone());
    EXPECT_TRUE(FName("NameTestAbsentToo", ENameFindMode::Find).IsNone());

    const FName Added(TEXT("NameTestPresent"));
    // A hit in Find mode keeps the suffix: "_4" becomes stored number 5, whatever the case of the
    // text.
    const FName Found(TEXT("NAMETESTPRESENT_4"), ENameFindMode::Find);
    EXPECT_EQ(Found.GetComparisonIndex(), Added.GetComparisonIndex());
    EXPECT_EQ(Found.GetNumber(), 5);
    // "none" finds index 0, the same name as the default FName.
    EXPECT_EQ(FName(TEXT("none"), ENameFindMode::Find), FName());
}

TEST(Name, WideTextsMatchIgnoringCase)
{
    FNameTable& Table = FNameTable::Get();
    // The counts and byte total are read first because earlier tests and runs have already filled
    // the shared table.
    const int32 WideBefore = Table.GetNumWideEntries();
    const int32 AnsiBefore = Table.GetNumAnsiEntries();
    const int64 BytesBefore = Table.GetEntryBytes();

    const FString Tag = FreshTag();
    // The accented characters force a wide entry; the fresh tag makes the text new, so exactly one
    // entry is added.
    const FString WideText = FString(TEXT("NameTest")) + Tag + TEXT("Caf\u00e9Cr\u00e8me");
    const FName Wide(*WideText);
    ASSERT_TRUE(Wide.GetEntry()->IsWide());
    EXPECT_EQ(Table.GetNumWideEntries(), WideBefore + 1);
    EXPECT_EQ(Table.GetNumAnsiEntries(), AnsiBefore);
    // Header of 16 bytes plus the UTF-16 characters and the terminator.
    const int64 WideBytes = 16 + 2 * (WideText.Len() + 1);
    EXPECT_EQ(Table.GetEntryBytes(), BytesBefore + WideBytes);

    // Only the ASCII letters change case here; the accented characters are the same in both
    // spellings.
    const FName Other(*(FString(TEXT("NAMETEST")) + Tag + TEXT("CAF\u00e9CR\u00e8ME_2")));
    EXPECT_EQ(Other.GetComparisonIndex(), Wide.GetComparisonIndex());
    EXPECT_EQ(Other.GetNumber(), 3);
    EXPECT_TRUE(HasText(Other, *(WideText + TEXT("_2"))));
    EXPECT_EQ(Table.GetNumWideEntries(), WideBefore + 1);
    // Comparison with text also ignores case for wide entries.
    EXPECT_TRUE(Wide == *(FString(TEXT("nametest")) + Tag + TEXT("caf\u00e9cr\u00e8me")));

    // The same letters without the accent are an 8-bit text of their own.
    const FString PlainText = FString(TEXT("NameTest")) + Tag + TEXT("CafeCreme");
    const FName Plain(*PlainText);
    EXPECT_NE(Plain.GetComparisonIndex(), Wide.GetComparisonIndex());
    EXPECT_FALSE(Plain.GetEntry()->IsWide());
    EXPECT_EQ(Table.GetNumAnsiEntries(), AnsiBefore + 1);
    // The 8-bit entry takes 16 bytes plus one per character and terminator: with tag "A", 16 + 19
    // = 35.
    EXPECT_EQ(Table.GetEntryBytes(), BytesBefore + WideBytes + 16 + (PlainText.Len() + 1));
}

TEST(Name, LongTexts)
{
    // 8-bit texts are cut to 1023 characters.
    std::u16string Long(1500, u'q');
    // Every character fits in 8 bits, so the text is stored as an 8-bit entry and cut to NAME_SIZE
    // - 1 characters.
    Long.replace(0, 8, u"NameTest");
    const FName Cut(Long.c_str());
    const FString Text = Cut.ToString();
    EXPECT_EQ(Text.Len(), NAME_SIZE - 1);
    EXPECT_TRUE(Text.Equals(FString(NAME_SIZE - 1, Long.c_str()), ESearchCase::CaseSensitive));
    // Texts of 1023 and 1200 characters sharing those first 1023 characters reach the same entry
    // as the 1500-character one.
    EXPECT_EQ(FName(std::u16string(Long, 0, NAME_SIZE - 1).c_str()), Cut);
    EXPECT_EQ(FName(std::u16string(Long, 0, 1200).c_str()), Cut);

    // Wide texts are kept whole, even beyond the size of a pool block.
    FNameTable& Table = FNameTable::Get();
    const int32 BlocksBefore = Table.GetNumPoolBlocks();
    // Every character is non-ASCII, so the text is wide.
    std::u16string Huge(40000, u'\u00e9');
    const FString HugeStart = FString(TEXT("NameTest")) + FreshTag();
    // The start is overwritten with "NameTest" plus a fresh tag so each run adds a new entry.
    Huge.replace(0, size_t(HugeStart.Len()), std::u16string(*HugeStart, size_t(HugeStart.Len())));
    const FName Big(Huge.c_str());
    // An entry this large takes one new pool block of its own.
    EXPECT_EQ(Table.GetNumPoolBlocks(), BlocksBefore + 1);
    const FString BigText = Big.ToString();
    EXPECT_EQ(BigText.Len(), 40000);
    EXPECT_TRUE(BigText.Equals(FString(Huge.c_str()), ESearchCase::CaseSensitive));
    EXPECT_EQ(FName(Huge.c_str()), Big);

    // The names added after it still land in ordinary pool blocks.
    const FName After(TEXT("NameTestAfterHuge"));
    // A name added after the oversized entry still reads back correctly.
    EXPECT_TRUE(HasText(After, TEXT("NameTestAfterHuge")));
}

TEST(Name, TextsOfEveryLengthMatchOnlyIgnoringCase)
{
    // Lengths around every word boundary of the comparison; a text and its other-case
    // spellings are one name, a text changed in any one place or in length is another.
    const std::u16string Source = u"NameTestLenAbCdEfGhIjKlMnOpQrStUvWxYzQqWw";
    // For each prefix of Source from 1 to 40 characters the name must be found from its all-upper
    // and all-lower spellings, and not from a copy with one character changed, one extra character
    // or one character dropped.
    for (size_t Length = 1; Length <= 40; ++Length)
    {
        const std::u16string Text = Source.substr(0, Length);
        // Adds the prefix if absent; the other spellings below use Find mode, so they never add
        // entries.
        const int32 Index = FName(Text.c_str()).GetComparisonIndex();
        std::u16string Upper = Text;
        std::u16string Lower = Text;
        for (size_t Position = 0; Position < Length; ++Position)
        {
            Upper[Position] = FCharStringOps::ToUpper(Text[Position]);
            Lower[Position] = FCharStringOps::ToLower(Text[Position]);
        }
        EXPECT_EQ(FName(Upper.c_str(), ENameFindMode::Find).GetComparisonIndex(), Index) << Length;
        EXPECT_EQ(FName(Lower.c_str(), ENameFindMode::Find).GetComparisonIndex(), Index) << Length;

        for (size_t Position = 0; Position < Length; ++Position)
        {
            std::u16string Changed = Text;
            // Uses 'z', or 'y' if the character is already a 'z' in either case, so the
            // replacement is never just a change of case.
            Changed[Position] = FCharStringOps::ToLower(Text[Position]) == u'z' ? u'y' : u'z';
            EXPECT_NE(FName(Changed.c_str(), ENameFindMode::Find).GetComparisonIndex(), Index) << Length << " at " << Position;
        }
        EXPECT_NE(FName((Text + u"z").c_str(), ENameFindMode::Find).GetComparisonIndex(), Index) << Length;
        if (Length > 1)
        {
            EXPECT_NE(FName(Text.substr(0, Length - 1).c_str(), ENameFindMode::Find).GetComparisonIndex(), Index) << Length;
        }
    }
}

TEST(Name, CaseFoldingTouchesOnlyLetters)
{
    // Pairs 32 apart: only the letter pairs are one character ignoring case. Each pair is
    // tried at several places of a longer text.
    struct FCase { TCHAR A; TCHAR B; bool bSame; };
    // Each pair differs by 32; only the letter pairs must count as one character ignoring case.
    // The positions sit at both ends of the text and on both sides of the 8- and 16-character
    // marks.
    const FCase Cases[] = {
        { TEXT('A'), TEXT('a'), true }, { TEXT('Z'), TEXT('z'), true }, { TEXT('M'), TEXT('m'), true },
        { TEXT('@'), TEXT('`'), false }, { TEXT('['), TEXT('{'), false }, { TEXT('\\'), TEXT('|'), false },
        { TEXT(']'), TEXT('}'), false }, { TEXT('^'), TEXT('~'), false }, { TEXT('_'), TCHAR(0x7F), false },
        { TEXT('0'), TEXT('P'), false }, { TEXT('!'), TEXT('A'), false },
    };
    const std::u16string Base = u"NameTestFoldQwertyAsdfghZxcvbn";
    const size_t Positions[] = { 0, 7, 8, 15, 16, Base.size() - 1 };
    for (const FCase& C : Cases)
    {
        for (const size_t Position : Positions)
        {
            std::u16string WithA = Base;
            std::u16string WithB = Base;
            WithA[Position] = C.A;
            WithB[Position] = C.B;
            // NameA is added; NameB is only looked up, so a pair that must differ finds None or
            // another entry, never NameA's.
            const FName NameA(WithA.c_str());
            const FName NameB(WithB.c_str(), ENameFindMode::Find);
            EXPECT_EQ(NameA.GetComparisonIndex() == NameB.GetComparisonIndex(), C.bSame)
                << int32(C.A) << "/" << int32(C.B) << " at " << Position;
        }
    }
}

TEST(Name, TextsEndingRightBeforeAnUnreadablePage)
{
    // A text whose terminator is the last unit of a page followed by an unreadable one:
    // building a name must read nothing beyond the terminator's page.
    const size_t PageSize = size_t(sysconf(_SC_PAGESIZE));
    void* Mapped = mmap(nullptr, 2 * PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(Mapped, MAP_FAILED);
    // The second page is made inaccessible, so reading even one unit past the terminator crashes
    // the test.
    ASSERT_EQ(mprotect(static_cast<uint8*>(Mapped) + PageSize, PageSize, PROT_NONE), 0);
    // Start is placed so the terminator lands on the last unit of the readable page: for length 1
    // the character is at PageEnd - 2 and the terminator at PageEnd - 1.
    TCHAR* PageEnd = reinterpret_cast<TCHAR*>(static_cast<uint8*>(Mapped) + PageSize);

    // The first text ends in "_12" so number splitting also reads near the edge; the second
    // contains a non-ASCII character, taking the wide path.
    const std::u16string Texts[] = { u"NameTestEdgeAbcdefghijklmnopq_12", u"NameTestEdge\u00e9dge" };
    for (const std::u16string& Source : Texts)
    {
        for (size_t Length = 1; Length <= Source.size(); ++Length)
        {
            TCHAR* Start = PageEnd - (Length + 1);
            std::copy(Source.begin(), Source.begin() + std::ptrdiff_t(Length), Start);
            Start[Length] = 0;
            const FName AtEdge(Start);
            // The same prefix built in ordinary memory must give the same name.
            const FName Elsewhere(Source.substr(0, Length).c_str());
            EXPECT_EQ(AtEdge, Elsewhere) << Length;
        }
    }
    // Frees both pages.
    munmap(Mapped, 2 * PageSize);
}

TEST(Name, HardcodedNamesSitAtTheirIndices)
{
    struct FCase
    {
        int32 Index;
        const TCHAR* Text;
    };
    const FCase Cases[] = {
        { 0, TEXT("None") }, { 1, TEXT("ByteProperty") }, { 2, TEXT("IntProperty") },
        { 3, TEXT("BoolProperty") }, { 4, TEXT("FloatProperty") }, { 5, TEXT("ObjectProperty") },
        { 6, TEXT("NameProperty") }, { 7, TEXT("DelegateProperty") }, { 8, TEXT("ClassProperty") },
        { 9, TEXT("ArrayProperty") }, { 10, TEXT("StructProperty") }, { 11, TEXT("VectorProperty") },
        { 12, TEXT("RotatorProperty") }, { 13, TEXT("StrProperty") }, { 14, TEXT("TextProperty") },
        { 15, TEXT("InterfaceProperty") }, { 16, TEXT("MulticastDelegateProperty") }, { 17, TEXT("WeakObjectProperty") },
        { 18, TEXT("LazyObjectProperty") }, { 19, TEXT("AssetObjectProperty") }, { 20, TEXT("UInt64Property") },
        { 21, TEXT("UInt32Property") }, { 22, TEXT("UInt16Property") }, { 23, TEXT("Int64Property") },
        { 25, TEXT("Int16Property") }, { 26, TEXT("Int8Property") }, { 27, TEXT("AssetSubclassOfProperty") },
        { 30, TEXT("Core") }, { 31, TEXT("Engine") }, { 32, TEXT("Editor") },
        { 33, TEXT("CoreUObject") }, { 50, TEXT("Cylinder") }, { 51, TEXT("BoxSphereBounds") },
        { 52, TEXT("Sphere") }, { 53, TEXT("Box") }, { 54, TEXT("Vector2D") },
        { 55, TEXT("IntRect") }, { 56, TEXT("IntPoint") }, { 57, TEXT("Vector4") },
        { 58, TEXT("Name") }, { 59, TEXT("Vector") }, { 60, TEXT("Rotator") },
        { 61, TEXT("SHVector") }, { 62, TEXT("Color") }, { 63, TEXT("Plane") },
        { 64, TEXT("Matrix") }, { 65, TEXT("LinearColor") }, { 66, TEXT("AdvanceFrame") },
        { 67, TEXT("Pointer") }, { 68, TEXT("Double") }, { 69, TEXT("Quat") },
        { 70, TEXT("Self") }, { 71, TEXT("Transform") }, { 100, TEXT("Object") },
        { 101, TEXT("Camera") }, { 102, TEXT("Actor") }, { 103, TEXT("ObjectRedirector") },
        { 104, TEXT("ObjectArchetype") }, { 105, TEXT("Class") }, { 200, TEXT("State") },
        { 201, TEXT("TRUE") }, { 202, TEXT("FALSE") }, { 203, TEXT("Enum") },
        { 204, TEXT("Default") }, { 205, TEXT("Skip") }, { 206, TEXT("Input") },
        { 207, TEXT("Package") }, { 208, TEXT("Groups") }, { 209, TEXT("Interface") },
        { 210, TEXT("Components") }, { 211, TEXT("Global") }, { 212, TEXT("Super") },
        { 213, TEXT("Outer") }, { 214, TEXT("Map") }, { 215, TEXT("Role") },
        { 216, TEXT("RemoteRole") }, { 217, TEXT("PersistentLevel") }, { 218, TEXT("TheWorld") },
        { 219, TEXT("PackageMetaData") }, { 220, TEXT("InitialState") }, { 221, TEXT("Game") },
        { 222, TEXT("SelectionColor") }, { 223, TEXT("UI") }, { 224, TEXT("ExecuteUbergraph") },
        { 225, TEXT("DeviceID") }, { 226, TEXT("RootStat") }, { 227, TEXT("MoveActor") },
        { 230, TEXT("All") }, { 231, TEXT("MeshEmitterVertexColor") }, { 232, TEXT("TextureOffsetParameter") },
        { 233, TEXT("TextureScaleParameter") }, { 234, TEXT("ImpactVel") }, { 235, TEXT("SlideVel") },
        { 236, TEXT("TextureOffset1Parameter") }, { 237, TEXT("MeshEmitterDynamicParameter") }, { 238, TEXT("ExpressionInput") },
        { 239, TEXT("Untitled") }, { 240, TEXT("Timer") }, { 241, TEXT("Team") },
        { 242, TEXT("Low") }, { 243, TEXT("High") }, { 244, TEXT("NetworkGUID") },
        { 245, TEXT("GameThread") }, { 246, TEXT("RenderThread") }, { 247, TEXT("OtherChildren") },
        { 248, TEXT("Location") }, { 249, TEXT("Rotation") }, { 250, TEXT("BSP") },
        { 251, TEXT("EditorGameAgnostic") }, { 280, TEXT("DGram") }, { 281, TEXT("Stream") },
        { 282, TEXT("GameNetDriver") }, { 283, TEXT("PendingNetDriver") }, { 284, TEXT("BeaconNetDriver") },
        { 285, TEXT("FlushNetDormancy") }, { 300, TEXT("Linear") }, { 301, TEXT("Point") },
        { 302, TEXT("Aniso") }, { 303, TEXT("LightMapResolution") }, { 311, TEXT("UnGrouped") },
        { 312, TEXT("VoiceChat") }, { 320, TEXT("Playing") }, { 322, TEXT("Spectating") },
        { 325, TEXT("Inactive") }, { 350, TEXT("PerfWarning") }, { 351, TEXT("Info") },
        { 352, TEXT("Init") }, { 353, TEXT("Exit") }, { 354, TEXT("Cmd") },
        { 355, TEXT("Warning") }, { 356, TEXT("Error") }, { 400, TEXT("FontCharacter") },
        { 401, TEXT("InitChild2StartBone") }, { 402, TEXT("SoundCueLocalized") }, { 403, TEXT("SoundCue") },
        { 404, TEXT("RawDistributionFloat") }, { 405, TEXT("RawDistributionVector") }, { 406, TEXT("InterpCurveFloat") },
        { 407, TEXT("InterpCurveVector2D") }, { 408, TEXT("InterpCurveVector") }, { 409, TEXT("InterpCurveTwoVectors") },
        { 410, TEXT("InterpCurveQuat") }, { 450, TEXT("AI") }, { 451, TEXT("NavMesh") },
        { 500, TEXT("PerformanceCapture") },  
    };
    // The count check catches entries added to or removed from the list without the expectation
    // changing with them.
    ASSERT_EQ(ARRAY_COUNT(Cases), 145u);

    // Marks every index the list fills; the loop after it requires each other index below
    // NAME_MaxHardcodedNameIndex (24, 28 and 29 among them) to have no entry.
    bool bTaken[NAME_MaxHardcodedNameIndex] = {};
    for (const FCase& C : Cases)
    {
        const FName FromText(C.Text);
        EXPECT_EQ(FromText.GetComparisonIndex(), C.Index) << testing::PrintToString(FString(C.Text));
        EXPECT_EQ(FromText.GetNumber(), 0);
        // A lower-case spelling finds the same hard-coded entry.
        EXPECT_EQ(FName(*FString(C.Text).ToLower()), FromText);
        // Building from the EName constant needs no text and shows the stored spelling.
        EXPECT_TRUE(HasText(FName(static_cast<EName>(C.Index)), C.Text));
        bTaken[C.Index] = true;
    }
    // The reserved indices in between stay empty.
    for (int32 Index = 0; Index < NAME_MaxHardcodedNameIndex; ++Index)
    {
        EXPECT_EQ(FNameTable::Get().GetEntry(Index) != nullptr, bTaken[Index]) << Index;
    }
    // The table already counts the whole hard-coded range, and ordinary texts get indices above
    // it.
    EXPECT_GE(FNameTable::Get().Num(), int32(NAME_MaxHardcodedNameIndex));
    EXPECT_GE(FName(TEXT("NameTestOrdinary")).GetComparisonIndex(), int32(NAME_MaxHardcodedNameIndex));

    const FName None(TEXT("None"));
    EXPECT_EQ(None.GetComparisonIndex(), 0);
    EXPECT_TRUE(None.IsNone());
    // "NONE_3" splits to index 0 with stored number 4, so it is not None: IsNone also needs number
    // 0.
    EXPECT_EQ(FName(TEXT("NONE_3")).GetComparisonIndex(), 0);
    EXPECT_FALSE(FName(TEXT("NONE_3")).IsNone());
}

TEST(Name, CompareWithText)
{
    struct FCase
    {
        FName Name;
        const TCHAR* Text;
        bool bEqual;
    };
    const FName Plain(TEXT("NameTestEq"));
    const FName Numbered(TEXT("NameTestEq_3"));
    const FName Wide(TEXT("NameTest\u00c4q_0"));
    // Comparison with text ignores case but needs the suffix as written: Plain against "_0" fails
    // because "_0" means number 1, and "_03" fails because a leading zero does not split. Null and
    // empty texts never equal a name, while the default name equals "none".
    const FCase Cases[] = {
        { Plain, TEXT("NameTestEq"), true },
        { Plain, TEXT("NAMETESTEQ"), true },
        { Plain, TEXT("NameTestEq_0"), false },
        { Plain, TEXT("NameTestE"), false },
        { Plain, TEXT("NameTestEqq"), false },
        { Plain, TEXT(""), false },
        { Plain, nullptr, false },
        { Numbered, TEXT("nametesteq_3"), true },
        { Numbered, TEXT("NameTestEq"), false },
        { Numbered, TEXT("NameTestEq_03"), false },
        { Numbered, TEXT("NameTestEq_4"), false },
        { Wide, TEXT("NAMETEST\u00c4Q_0"), true },
        { Wide, TEXT("NameTest\u00c4q"), false },
        { FName(), TEXT("none"), true },
        { FName(), TEXT(""), false },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(C.Name == C.Text, C.bEqual) << testing::PrintToString(C.Name) << " == " << testing::PrintToString(FString(C.Text));
        EXPECT_EQ(C.Name != C.Text, !C.bEqual);
    }
}

TEST(Name, CompareLexically)
{
    // Same text: the stored numbers decide (3 and 11), not the texts "2" and "10".
    const FName Two(TEXT("NameTestDoor_2"));
    // Same text, so the result is the difference of stored numbers: 3 - 11 = -8.
    const FName Ten(TEXT("NameTestDoor_10"));
    EXPECT_EQ(Two.CompareLexically(Ten), 3 - 11);
    EXPECT_EQ(Ten.CompareLexically(Two), 11 - 3);
    // Case is ignored, and equal numbers give 0.
    EXPECT_EQ(Two.CompareLexically(FName(TEXT("nametestdoor_2"))), 0);

    struct FCase
    {
        const TCHAR* A;
        const TCHAR* B;
        int32 Sign;
    };
    // Texts are compared first, ignoring case, and numbers only break ties; the wide character
    // sorts after every ASCII letter, and a text that is a prefix of another sorts first.
    const FCase Cases[] = {
        { TEXT("NameTestApple"), TEXT("NameTestBanana"), -1 },
        { TEXT("nametestbanana"), TEXT("NAMETESTAPPLE"), 1 },
        { TEXT("NameTestA_B"), TEXT("NameTestAB"), -1 },        // '_' sorts before letters
        { TEXT("NameTestZeta"), TEXT("NameTest\u00c4rger"), -1 }, // 8-bit against wide
        { TEXT("NameTest\u00c4rger"), TEXT("NameTestZeta"), 1 },
        { TEXT("NameTest\u00c4rger"), TEXT("NameTest\u00c4rgerlich"), -1 },
        { TEXT("NameTestZeta_9"), TEXT("NameTestZetb_1"), -1 },  // texts first, then numbers
    };
    for (const FCase& C : Cases)
    {
        const int32 Result = FName(C.A).CompareLexically(FName(C.B));
        // Only the sign of the result is checked for these cases.
        EXPECT_EQ((Result > 0) - (Result < 0), C.Sign) << testing::PrintToString(FString(C.A)) << " vs " << testing::PrintToString(FString(C.B));
    }
}

TEST(Name, HasOnlyValidCharacters)
{
    // The check reads the displayed text, including the "_2" suffix, and reports invalid when any
    // character of the given set occurs in it.
    const FName Name(TEXT("NameTest Bad.Name_2"));
    struct FCase
    {
        const TCHAR* Invalid;
        bool bValid;
    };
    // An empty set is always valid; "X" does not occur in the text, so that set is valid too.
    const FCase Cases[] = {
        { TEXT("\"',|"), true },
        { TEXT(""), true },
        { TEXT(" "), false },
        { TEXT("\",."), false },
        { TEXT("X"), true },
        { TEXT("B"), false },  // ignoring case: matches the 'b' of the text
        { TEXT("2"), false },  // the number is part of the text
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(Name.HasOnlyValidCharacters(FString(C.Invalid)), C.bValid) << testing::PrintToString(FString(C.Invalid));
    }
}

TEST(Name, HasOnlyValidCharactersGivesReason)
{
    const FName Name(TEXT("NameTest Reason.Name"));
    // Reason holds a marker so the test can see whether the call wrote to it.
    FText Reason = FText::FromString(FString(TEXT("untouched")));
    // On success the reason is left as it was.
    EXPECT_TRUE(Name.HasOnlyValidCharacters(FString(TEXT("|")), &Reason));
    EXPECT_TEXT_EQ(Reason.ToString(), TEXT("untouched"));

    // The characters found, each once, in the order of the set.
    EXPECT_FALSE(Name.HasOnlyValidCharacters(FString(TEXT("|. .E")), &Reason));
    // '|' does not occur and is left out, the second '.' is not repeated, and the order follows
    // the set, not the name.
    EXPECT_TEXT_EQ(Reason.ToString(), TEXT("Name may not contain the following characters: . E"));
}

TEST(Name, FormatForDisplay)
{
    struct FCase
    {
        const TCHAR* Source;
        bool bIsBool;
        const TCHAR* Expected;
    };
    // Underscores become spaces and words are capitalised; a capital or digit after a lower-case
    // letter starts a new word while a run of capitals stays together; for a bool a leading "b" is
    // dropped only before a capital, so "bucket" keeps it. Short words such as "in" and "the" are
    // lower-cased inside a phrase, but "Into" and "To" are not.
    const FCase Cases[] = {
        { TEXT("bIsEnabled"), true, TEXT("Is Enabled") },
        { TEXT("bIsEnabled"), false, TEXT("B Is Enabled") },
        { TEXT("bucket"), true, TEXT("Bucket") },
        { TEXT("bX"), true, TEXT("X") },
        { TEXT("MaxWalkSpeed"), false, TEXT("Max Walk Speed") },
        { TEXT("Speed_of_Light"), false, TEXT("Speed Of Light") },
        { TEXT("Vector3D"), false, TEXT("Vector 3D") },
        { TEXT("HTTPServer"), false, TEXT("HTTPServer") },
        { TEXT("ActorInTheWay"), false, TEXT("Actor in the Way") },
        { TEXT("Time_In_Range"), false, TEXT("Time in Range") },
        { TEXT("JumpInto"), false, TEXT("Jump Into") },
        { TEXT("GoTo"), false, TEXT("Go To") },
        { TEXT("Size(InMeters)"), false, TEXT("Size(in Meters)") },
        { TEXT("myValue"), false, TEXT("My Value") },
        { TEXT(""), false, TEXT("") },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_TEXT_EQ(FName::FormatForDisplay(FString(C.Source), C.bIsBool), C.Expected);
    }
}

TEST(Name, KeysContainersByComparisonIndex)
{
    const FName Key(TEXT("NameTestKey"));
    // The hash is the comparison index alone, so names that differ only in number hash alike.
    EXPECT_EQ(GetTypeHash(Key), uint32(Key.GetComparisonIndex()));
    EXPECT_EQ(GetTypeHash(FName(TEXT("NameTestKey_4"))), GetTypeHash(Key));

    // The map still keeps them apart by full equality: the number-4 name is a second key, while
    // "nametestkey" equals Key and overwrites its value with 3.
    TMap<FName, int32> Map;
    Map.Add(Key, 1);
    Map.Add(FName(TEXT("NameTestKey_4")), 2);
    Map.Add(FName(TEXT("nametestkey")), 3);
    EXPECT_EQ(Map.Num(), 2);
    EXPECT_EQ(Map.FindRef(Key), 3);
    EXPECT_EQ(Map.FindRef(FName(TEXT("NAMETESTKEY_4"))), 2);
    EXPECT_EQ(Map.Find(FName(TEXT("NameTestKey_5"))), nullptr);
}

namespace
{
    // Adds the same texts as every other adder, in one of two orders, once the start event
    // fires.
    class FNameAdder : public FThreadBody
    {
    public:
        // Every adder handles all 300 texts.
        static constexpr int32 NumTexts = 300;

        FNameAdder(FEvent* InStart, int32 InOffset)
            : Start(InStart)
            , Offset(InOffset)
        {
        }

        // Each adder blocks until the start event, then visits every text once: 7 shares no factor
        // with 300, so (Step * 7 + Offset) % 300 hits each index exactly once. Offsets 0 and 37
        // make half the threads meet the texts in another order.
        uint32 Run() override
        {
            Start->Wait();
            for (int32 Step = 0; Step < NumTexts; ++Step)
            {
                const int32 Which = (Step * 7 + Offset) % NumTexts;
                // Each adder writes only its own Indices; the test reads them after every thread
                // has finished.
                Indices[Which] = FName(*GetText(Which)).GetComparisonIndex();
            }
            return 0;
        }

        // A third of the texts are wide.
        static FString GetText(int32 Which)
        {
            // Which % 3 == 0 picks the wide form, so texts 0, 3, 6 and so on are wide.
            return FString::Printf(Which % 3 == 0 ? TEXT("NameTestRace\u00e9%d") : TEXT("NameTestRace%d"), Which);
        }

        int32 Indices[NumTexts] = {};

    private:
        FEvent* Start;
        int32 Offset;
    };
}

TEST(Name, ConcurrentAddsAgreeOnIndices)
{
    constexpr int32 NumThreads = 6;
    // All six adders wait on this one event, so a single Trigger releases them together.
    FEvent* Start = FPlatformProcess::CreateSynchEvent(true);
    ASSERT_NE(Start, nullptr);

    FNameAdder* Adders[NumThreads];
    FPlatformThread* Threads[NumThreads];
    for (int32 ThreadIndex = 0; ThreadIndex < NumThreads; ++ThreadIndex)
    {
        Adders[ThreadIndex] = new FNameAdder(Start, (ThreadIndex % 2) * 37);
        Threads[ThreadIndex] = FPlatformProcess::CreateThread();
        ASSERT_TRUE(Threads[ThreadIndex]->Start(Adders[ThreadIndex], TEXT("NameAdder")));
    }
    // Texts already added by an earlier run are counted, so the expected growth covers only the
    // absent ones.
    int32 NumAbsent = 0;
    for (int32 Which = 0; Which < FNameAdder::NumTexts; ++Which)
    {
        NumAbsent += FName(*FNameAdder::GetText(Which), ENameFindMode::Find).IsNone() ? 1 : 0;
    }
    const int32 CountBefore = FNameTable::Get().Num();
    Start->Trigger();
    for (FPlatformThread* Thread : Threads)
    {
        Thread->WaitUntilDone();
    }

    // Every thread got the same index for a text, and every text got an index of its own.
    for (int32 Which = 0; Which < FNameAdder::NumTexts; ++Which)
    {
        const int32 Index = Adders[0]->Indices[Which];
        // Ordinary texts get indices above the hard-coded range.
        EXPECT_GE(Index, int32(NAME_MaxHardcodedNameIndex));
        for (int32 ThreadIndex = 1; ThreadIndex < NumThreads; ++ThreadIndex)
        {
            EXPECT_EQ(Adders[ThreadIndex]->Indices[Which], Index) << Which;
        }
        // Compares against every earlier text, so no two texts may share an index.
        for (int32 OtherWhich = 0; OtherWhich < Which; ++OtherWhich)
        {
            EXPECT_NE(Adders[0]->Indices[OtherWhich], Index);
        }
    }
    // Concurrent adds of the same text create one entry: the table grows by exactly the number of
    // texts that were absent.
    EXPECT_EQ(FNameTable::Get().Num(), CountBefore + NumAbsent);
    // The wide text is found in upper case and keeps its stored spelling.
    EXPECT_TRUE(HasText(FName(TEXT("NAMETESTRACE\u00e90"), ENameFindMode::Find), TEXT("NameTestRace\u00e90")));

    // Threads are deleted only after WaitUntilDone, before the bodies they ran.
    for (int32 ThreadIndex = 0; ThreadIndex < NumThreads; ++ThreadIndex)
    {
        delete Threads[ThreadIndex];
        delete Adders[ThreadIndex];
    }
    delete Start;
}

namespace
{
    // "NameTestMany<Serial>", upper-cased when asked; no "_" before the digits, so nothing
    // is split off. Returns the length.
    int32 MakeManyText(int32 Serial, bool bUpper, TCHAR (&Out)[32])
    {
        // Digits are produced lowest first into Digits and copied back in reverse: 120 yields
        // "021", then "120". The stem's 12 characters, at most 10 digits and the terminator fit in
        // 32.
        const TCHAR* Stem = bUpper ? TEXT("NAMETESTMANY") : TEXT("NameTestMany");
        int32 Length = 0;
        for (; Stem[Length] != 0; ++Length)
        {
            Out[Length] = Stem[Length];
        }
        TCHAR Digits[12];
        int32 NumDigits = 0;
        do
        {
            Digits[NumDigits++] = TCHAR('0' + Serial % 10);
            Serial /= 10;
        } while (Serial != 0);
        while (NumDigits > 0)
        {
            Out[Length++] = Digits[--NumDigits];
        }
        Out[Length] = 0;
        return Length;
    }
}

// Uses 8-bit texts with no split suffix, so each serial maps to number 0 and one ordinary entry.
TEST(Name, AMillionNamesAreFoundAgainByTextAndIndex)
{
    // Far beyond the first size of the hash index, so it has grown many times.
    constexpr int32 Count = 1000000;
    TArray<int32> Indices;
    // Every element is written by the loop below before it is read.
    Indices.SetNumUninitialized(Count);
    TCHAR Text[32];
    for (int32 Serial = 0; Serial < Count; ++Serial)
    {
        MakeManyText(Serial, false, Text);
        const FName Name(Text);
        ASSERT_EQ(Name.GetNumber(), 0) << Serial;
        ASSERT_GE(Name.GetComparisonIndex(), int32(NAME_MaxHardcodedNameIndex)) << Serial;
        Indices[Serial] = Name.GetComparisonIndex();
    }

    FNameTable& Table = FNameTable::Get();
    // Mismatches are counted instead of asserted one by one, so a broken table gives one message
    // rather than a million.
    int32 Mismatches = 0;
    int32 FirstMismatch = -1;
    for (int32 Serial = 0; Serial < Count; ++Serial)
    {
        // By text, in another letter case and without adding.
        const int32 Length = MakeManyText(Serial, true, Text);
        // The upper-case spelling must find the entry in Find mode.
        const FName Found(Text, ENameFindMode::Find);
        // By index: the entry holds the text as first added.
        MakeManyText(Serial, false, Text);
        const FNameTableEntry* Entry = Table.GetEntry(Indices[Serial]);
        // The entry must report its own index, be 8-bit and have the length of the text as first
        // added.
        bool bMatches = Found.GetComparisonIndex() == Indices[Serial] && Found.GetNumber() == 0 && Entry != nullptr
            && Entry->GetIndex() == Indices[Serial] && !Entry->IsWide() && Entry->GetNameLength() == Length;
        for (int32 Position = 0; bMatches && Position < Length; ++Position)
        {
            // Compared unit by unit against the stored 8-bit characters.
            bMatches = Entry->GetAnsiName()[Position] == ANSICHAR(Text[Position]);
        }
        if (!bMatches)
        {
            FirstMismatch = FirstMismatch < 0 ? Serial : FirstMismatch;
            ++Mismatches;
        }
    }
    EXPECT_EQ(Mismatches, 0) << "first at serial " << FirstMismatch;

    // Distinct texts got distinct indices (each index holds one text, checked above), and
    // the names that existed before the index grew are still found.
    EXPECT_EQ(FName(TEXT("PerformanceCapture"), ENameFindMode::Find).GetComparisonIndex(), 500);
    // 500 and 0 are hard-coded indices set before any of these names were added, and must still be
    // found after the growth.
    EXPECT_EQ(FName(TEXT("none"), ENameFindMode::Find).GetComparisonIndex(), 0);
    // Serials ran from 0 to 999999, so 1000000 was never added.
    EXPECT_TRUE(FName(TEXT("NameTestMany1000000"), ENameFindMode::Find).IsNone());
}

TEST(Name, GetEntryOfAnUnfilledIndexIsNull)
{
    FNameTable& Table = FNameTable::Get();
    const int32 Num = Table.Num();
    // In a created chunk but never filled; in a chunk not created yet; outside the table.
    const int32 Indices[] = { 24, Num, Num + FNameTable::EntriesPerChunk, FNameTable::MaxEntries - 1,
                              FNameTable::MaxEntries, -1 };
    // 24 is a gap in the hard-coded range, Num is the next unused index, and MaxEntries and -1 lie
    // outside the table.
    for (const int32 Index : Indices)
    {
        EXPECT_EQ(Table.GetEntry(Index), nullptr) << Index;
    }
    EXPECT_NE(Table.GetEntry(NAME_Actor), nullptr);
}

namespace
{
    // Looks up texts known to exist, over and over, until told to stop; counts every
    // look-up that misses or finds the wrong index.
    class FNameFinder : public FThreadBody
    {
    public:
        // Texts, Indices and bStop are references into the caller's storage, which must outlive
        // the thread.
        FNameFinder(FEvent* InStarted, const TArray<FString>& InTexts, const TArray<int32>& InIndices, const std::atomic<bool>& bInStop)
            : Started(InStarted)
            , Texts(InTexts)
            , Indices(InIndices)
            , bStop(bInStop)
        {
        }

        uint32 Run() override
        {
            // Signals before the first look-up so the group's constructor returns only once this
            // thread is running.
            Started->Trigger();
            // The do-while makes at least one full pass even if stop was already set, so Lookups
            // is above 0 once a run has started.
            do
            {
                for (int32 Which = 0; Which < Texts.Num(); ++Which)
                {
                    const FName Found(*Texts[Which], ENameFindMode::Find);
                    // Misses and Lookups are written only by this thread and read after
                    // WaitUntilDone.
                    Misses += Found.GetComparisonIndex() == Indices[Which] ? 0 : 1;
                    ++Lookups;
                }
            } while (!bStop.load());
            return 0;
        }

        int64 Misses = 0;
        int64 Lookups = 0;

    private:
        FEvent* Started;
        const TArray<FString>& Texts;
        const TArray<int32>& Indices;
        const std::atomic<bool>& bStop;
    };

    // Threads that look the given names up again and again until stopped; the constructor
    // returns once every one of them runs.
    class FNameFinderGroup
    {
    public:
        FNameFinderGroup(int32 NumFinders, const TArray<FString>& Texts, const TArray<int32>& Indices)
        {
            // A thread that fails to start is left out of Running, so Stop never waits for it.
            for (int32 Index = 0; Index < NumFinders; ++Index)
            {
                Started.Add(FPlatformProcess::CreateSynchEvent(true));
                Finders.Add(new FNameFinder(Started.Last(), Texts, Indices, bStop));
                Threads.Add(FPlatformProcess::CreateThread());
                if (Threads.Last()->Start(Finders.Last(), TEXT("NameFinder")))
                {
                    Running.Add(Threads.Last());
                }
            }
            // Waiting happens only if every thread started; otherwise a missing Trigger would
            // block the constructor forever.
            bAllStarted = Running.Num() == NumFinders;
            for (int32 Index = 0; bAllStarted && Index < NumFinders; ++Index)
            {
                Started[Index]->Wait();
            }
        }

        // Stops and joins the threads before deleting them, their bodies and their events.
        ~FNameFinderGroup()
        {
            Stop();
            for (int32 Index = 0; Index < Threads.Num(); ++Index)
            {
                delete Threads[Index];
                delete Finders[Index];
                delete Started[Index];
            }
        }

        void Stop()
        {
            // Finders read the flag only after a full pass, so each may finish one more pass
            // before its thread ends.
            bStop.store(true);
            for (FPlatformThread* Thread : Running)
            {
                Thread->WaitUntilDone();
            }
            // Emptying Running lets Stop be called again, as the destructor does after an explicit
            // Stop.
            Running.Empty();
        }

        // False when any thread failed to start; callers check it before relying on the finders.
        bool bAllStarted = false;
        TArray<FNameFinder*> Finders;

    private:
        std::atomic<bool> bStop{false};
        TArray<FEvent*> Started;
        TArray<FPlatformThread*> Threads;
        TArray<FPlatformThread*> Running;
    };
}

TEST(Name, LookUpsFindEveryNameWhileOthersAreAdded)
{
    TArray<FString> Texts;
    TArray<int32> Indices;
    // Every fourth text is wide, so look-ups cover both entry kinds.
    for (int32 Which = 0; Which < 200; ++Which)
    {
        Texts.Add(FString::Printf(Which % 4 == 0 ? TEXT("NameTestSeen\u00e9%d") : TEXT("NameTestSeen%d"), Which));
        Indices.Add(FName(*Texts.Last()).GetComparisonIndex());
    }

    FNameFinderGroup Group(2, Texts, Indices);
    ASSERT_TRUE(Group.bAllStarted);

    // Enough additions to grow the hash index while the finders run, unless an earlier
    // run of this test in the process already added them.
    TCHAR Text[32];
    // Serials start at 2000000, clear of the million-name test's 0 to 999999 and of its absent
    // 1000000.
    for (int32 Serial = 0; Serial < 100000; ++Serial)
    {
        MakeManyText(Serial + 2000000, false, Text);
        const FName Added(Text);
        ASSERT_FALSE(Added.IsNone());
    }
    // Stopping before reading the counters lets each finder's last pass finish.
    Group.Stop();
    for (const FNameFinder* Finder : Group.Finders)
    {
        EXPECT_EQ(Finder->Misses, 0) << "of " << Finder->Lookups;
        EXPECT_GT(Finder->Lookups, 0);
    }
}

TEST(NameDeathTest, LookUpsSpanBothIndicesWhileEntriesMoveIntoAGrownOne)
{
    // Runs in a fresh process, where the table is small enough to watch its hash index
    // grow: right after a switch most entries are still only in the replaced index.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in the child process; gtest assertions there would not reach the parent, so each check
    // prints its reason to stderr and the exit code carries the verdict.
    auto Run = []()
    {
        FNameTable& Table = FNameTable::Get();
        int32 Serial = 0;
        auto AddNext = [&Serial](TArray<FString>* Texts, TArray<int32>* Indices)
        {
            const FString Text = FString::Printf(Serial % 5 == 0 ? TEXT("NameTestMove\u00e9%d") : TEXT("NameTestMove%d"), Serial);
            ++Serial;
            const int32 Index = FName(*Text).GetComparisonIndex();
            if (Texts != nullptr)
            {
                // Stored upper case so every later check also goes through case-insensitive
                // look-up.
                Texts->Add(Text.ToUpper());
                Indices->Add(Index);
            }
        };
        auto FindsAll = [&Table](const TArray<FString>& Texts, const TArray<int32>& Indices, const char* What)
        {
            for (int32 Which = 0; Which < Texts.Num(); ++Which)
            {
                const FNameTableEntry* Entry = Table.GetEntry(Indices[Which]);
                if (FName(*Texts[Which], ENameFindMode::Find).GetComparisonIndex() != Indices[Which] || Entry == nullptr
                    || Entry->GetIndex() != Indices[Which])
                {
                    std::fprintf(stderr, "%s: name %d of %d not found\n", What, Which, Texts.Num());
                    return false;
                }
            }
            return true;
        };

        // Names from before the switch, every one of them looked up throughout.
        TArray<FString> Before;
        TArray<int32> BeforeIndices;
        // Starts from a settled index of at least 32768 slots, with nothing left to move.
        while (Table.GetHashIndexSlots() < 32768 || Table.GetNumEntriesToMove() != 0)
        {
            AddNext(&Before, &BeforeIndices);
        }

        FNameFinderGroup Group(3, Before, BeforeIndices);
        if (!Group.bAllStarted)
        {
            std::fprintf(stderr, "a finder thread did not start\n");
            std::exit(1);
        }

        // Adds unrecorded names until the slot count changes, the moment the index is replaced.
        const int32 SlotsBefore = Table.GetHashIndexSlots();
        while (Table.GetHashIndexSlots() == SlotsBefore)
        {
            AddNext(nullptr, nullptr);
        }
        const int32 ToMove = Table.GetNumEntriesToMove();
        // More than half the table still waiting to move confirms the checks run right after the
        // switch, while most entries are only in the replaced index.
        bool bOk = ToMove > Table.Num() / 2;
        if (!bOk)
        {
            std::fprintf(stderr, "only %d entries left to move after the switch\n", ToMove);
        }
        // Mostly still in the replaced index only, and names added since the switch.
        bOk = bOk && FindsAll(Before, BeforeIndices, "right after the switch");
        TArray<FString> After;
        TArray<int32> AfterIndices;
        // Each name added during the move is looked up at once, and all names again once the move
        // has finished.
        while (bOk && Table.GetNumEntriesToMove() != 0)
        {
            AddNext(&After, &AfterIndices);
            bOk = FindsAll(TArray<FString>{After.Last()}, TArray<int32>{AfterIndices.Last()}, "while moving");
        }
        bOk = bOk && FindsAll(Before, BeforeIndices, "after the move") && FindsAll(After, AfterIndices, "added during the move");

        // The finders looked up the pre-switch names throughout; any miss fails the run.
        Group.Stop();
        for (int32 Index = 0; Index < Group.Finders.Num(); ++Index)
        {
            const FNameFinder* Finder = Group.Finders[Index];
            if (Finder->Misses != 0 || Finder->Lookups == 0)
            {
                std::fprintf(stderr, "finder %d: %lld misses in %lld look-ups\n", Index, (long long)Finder->Misses,
                    (long long)Finder->Lookups);
                bOk = false;
            }
        }
        // std::exit ends the child with the verdict as its exit code.
        std::exit(bOk ? 0 : 1);
    };
    EXPECT_EXIT(Run(), testing::ExitedWithCode(0), "");
}

TEST(NameDeathTest, DuplicateHardcodedIndexIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Registering a text at an index that already holds another entry must end the process with
    // code 3 and a message naming the new text, the index and the existing entry; the second case
    // checks that the message carries the source location.
    EXPECT_EXIT(FNameTableRegistrar::RegisterAtFixedIndex(TEXT("NameTestNotActor"), NAME_Actor), testing::ExitedWithCode(3),
        "Hardcoded name 'NameTestNotActor' at index 102 was duplicated \\(or unexpected concurrency\\)\\. Existing entry is 'Actor'\\.");
    EXPECT_EXIT(FNameTableRegistrar::RegisterAtFixedIndex(TEXT("NameTestNotNone"), NAME_None), testing::ExitedWithCode(3),
        "File:[^]]*Runtime/Core/Private/UObject/VantorNames\\.cpp\\]");
}

TEST(NameDeathTest, ReadingANameBeforeAnyConstructionCreatesTheTable)
{
    // The threadsafe style runs the check in a fresh process, where no name has been built
    // unless a static initialiser did so.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto ReadFirst = []()
    {
        // Reads hard-coded names as the first use in a fresh process; both must show their stored
        // spelling, so the table has to be built on demand.
        const bool bReadsBack = FName(NAME_Actor).ToString().Equals(TEXT("Actor"), ESearchCase::CaseSensitive)
            && FName().ToString().Equals(TEXT("None"), ESearchCase::CaseSensitive);
        std::exit(bReadsBack ? 0 : 1);
    };
    EXPECT_EXIT(ReadFirst(), testing::ExitedWithCode(0), "");
}
