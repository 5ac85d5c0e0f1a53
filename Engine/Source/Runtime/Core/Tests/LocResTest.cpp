// Translation files: reading (also damaged files), culture folders and the collision check.
// The reader's declarations are internal to Core, hence the include from Private.
#include "LocalizationTestHelpers.h"

#include "../Private/Internationalization/LocalizationResource.h"
#include "Serialization/MemoryArchive.h"

using namespace LocTest;

namespace
{
    // Copies byte by byte, so the embedded zero bytes that the writer produces survive.
    TArray<uint8> ToArray(const std::string& Bytes)
    {
        TArray<uint8> Result;
        for (char Byte : Bytes)
        {
            Result.Add(uint8(Byte));
        }
        return Result;
    }

    // Reads the bytes into Table; returns whether the reader ended in error.
    bool ReadBytes(FResourceEntryTable& Table, const std::string& Bytes, const TCHAR* Path = TEXT("/loc/a.locres"))
    {
        // Data is kept as a local because the reader reads from it until the call returns.
        TArray<uint8> Data = ToArray(Bytes);
        FMemoryReader Reader(Data);
        FLocalizationResourceFiles::ReadResourceFile(Table, Reader, FString(Path));
        // The reader's error flag is the only failure signal that is checked; entries read before
        // a failure stay in Table.
        return Reader.HasError();
    }

    const FResourceEntry* FindFirst(const FResourceEntryTable& Table, const TCHAR* Namespace, const TCHAR* Key)
    {
        // Lookups here ignore case, which the "ui"/"cut" case below relies on.
        const TMap<FString, TArray<FResourceEntry>>* Keys = Table.Find(FString(Namespace));
        const TArray<FResourceEntry>* Entries = Keys ? Keys->Find(FString(Key)) : nullptr;
        // Returns the first entry only; later files that add the same key append further entries
        // after it.
        return Entries && Entries->Num() > 0 ? &(*Entries)[0] : nullptr;
    }

    // Sums entries across all namespaces and keys, so a key supplied by two files counts twice.
    int32 CountEntries(const FResourceEntryTable& Table)
    {
        int32 Count = 0;
        for (const auto& Namespace : Table)
        {
            for (const auto& Key : Namespace.Value)
            {
                Count += Key.Value.Num();
            }
        }
        return Count;
    }
}

TEST(LocRes, ReadsEveryStringFormOfAWellFormedFile)
{
    FLocResBytes File;
    File.Int(2);
    // Layout: a namespace count, then per namespace its name and key count, then per key the key
    // string, source hash and text.
    File.Ansi("UI").Int(3);
    File.Ansi("Ok").Hash(0x737F1923u).Wide(u"Gr\u00FC\u00DFe");
    // The key itself is in the UTF-16 form, and the text is expected to end at the 0xFFFF unit,
    // reading as "ab".
    File.Wide(u"Cut").Hash(7).Wide(std::u16string(u"ab") + char16_t(0xFFFF) + u"cd");
    // A length of 1 followed by only the terminator reads as an empty text.
    File.Ansi("Empties").Hash(0).Int(1).Bytes.push_back('\0');
    File.Int(0).Int(1).Ansi("").Hash(9).Int(0);   // empty namespace and key, length-0 text
    std::string HighByte = "x";
    // A byte above 0x7F in the 8-bit form is expected to read as '?'.
    HighByte.push_back(char(0xE9));
    FLocResBytes Second;
    Second.Int(1).Ansi("Menu").Int(1).Ansi("K").Hash(1).Ansi(HighByte);

    FResourceEntryTable Table;
    EXPECT_FALSE(ReadBytes(Table, File.Bytes));
    // Both files go into one table; each entry records the path of the file it came from.
    EXPECT_FALSE(ReadBytes(Table, Second.Bytes, TEXT("/loc/b.locres")));

    struct FCase { const TCHAR* Namespace; const TCHAR* Key; uint32 Hash; const TCHAR* Text; const TCHAR* Path; };
    const FCase Cases[] = {
        { TEXT("UI"), TEXT("Ok"), 0x737F1923u, TEXT("Gr\u00FC\u00DFe"), TEXT("/loc/a.locres") },
        { TEXT("ui"), TEXT("cut"), 7, TEXT("ab"), TEXT("/loc/a.locres") },
        { TEXT("UI"), TEXT("Empties"), 0, TEXT(""), TEXT("/loc/a.locres") },
        { TEXT(""), TEXT(""), 9, TEXT(""), TEXT("/loc/a.locres") },
        { TEXT("Menu"), TEXT("K"), 1, TEXT("x?"), TEXT("/loc/b.locres") },
    };
    for (const FCase& C : Cases)
    {
        const FResourceEntry* Entry = FindFirst(Table, C.Namespace, C.Key);
        // A fatal assertion here ends the whole test, not just this case.
        ASSERT_NE(Entry, nullptr) << testing::PrintToString(FString(C.Key));
        EXPECT_EQ(Entry->SourceHash, C.Hash) << testing::PrintToString(FString(C.Key));
        EXPECT_TEXT_EQ(Entry->LocalizedString, C.Text);
        EXPECT_TEXT_EQ(Entry->ResourcePath, C.Path);
    }
    // Four entries from the first file plus one from the second.
    EXPECT_EQ(CountEntries(Table), 5);
}

TEST(LocRes, DamagedFilesKeepWhatWasReadAndNeverOverrun)
{
    const FLocResBytes Good = FLocResBytes::Single("NS", "First", 1, "one");

    FLocResBytes Truncated;
    // The key count promises 3, but the second record stops after its hash, so only "First"
    // survives.
    Truncated.Int(1).Ansi("NS").Int(3).Ansi("First").Hash(1).Ansi("one").Ansi("Second").Hash(2);

    FLocResBytes HugeString;
    HugeString.Int(1).Ansi("NS").Int(2).Ansi("First").Hash(1).Ansi("one").Ansi("Second").Hash(2).Int(0x7FFFFFFF);

    FLocResBytes HugeWide;
    // As int32 this is -2147483647, a UTF-16 length of over two billion units.
    HugeWide.Int(1).Ansi("NS").Int(2).Ansi("First").Hash(1).Ansi("one").Int(int32(0x80000001));

    FLocResBytes MinimumLength;
    // INT32_MIN, whose negation does not fit in an int32.
    MinimumLength.Int(1).Ansi("NS").Int(2).Ansi("First").Hash(1).Ansi("one").Int(int32(0x80000000));

    FLocResBytes HugeCounts;
    // The one complete record is kept, and reading the next one runs off the end of the data.
    HugeCounts.Int(0x7FFFFFFF).Ansi("NS").Int(0x7FFFFFFF).Ansi("First").Hash(1).Ansi("one");

    FLocResBytes NegativeCounts;
    // A negative key count reads no keys; the trailing bytes are then left unread without an
    // error.
    NegativeCounts.Int(1).Ansi("NS").Int(-5).Ansi("First").Hash(1).Ansi("one");

    struct FCase { const char* Name; std::string Bytes; bool bError; int32 Entries; };
    // A negative namespace count reads like zero, but a positive count with no data behind it sets
    // the error.
    const FCase Cases[] = {
        { "zero namespaces", FLocResBytes().Int(0).Bytes, false, 0 },
        { "negative namespace count", FLocResBytes().Int(-1).Bytes, false, 0 },
        { "count and nothing else", FLocResBytes().Int(1).Bytes, true, 0 },
        { "empty file", std::string(), true, 0 },
        { "well formed", Good.Bytes, false, 1 },
        { "truncated in the second record", Truncated.Bytes, true, 1 },
        { "8-bit length beyond the file", HugeString.Bytes, true, 1 },
        { "UTF-16 length beyond the file", HugeWide.Bytes, true, 1 },
        { "unrepresentable length", MinimumLength.Bytes, true, 1 },
        { "counts far beyond the file", HugeCounts.Bytes, true, 1 },
        { "negative key count", NegativeCounts.Bytes, false, 0 },
    };
    for (const FCase& C : Cases)
    {
        // Each case starts from an empty table so the counts stay separate.
        FResourceEntryTable Table;
        EXPECT_EQ(ReadBytes(Table, C.Bytes), C.bError) << C.Name;
        EXPECT_EQ(CountEntries(Table), C.Entries) << C.Name;
        if (C.Entries == 1)
        {
            const FResourceEntry* Entry = FindFirst(Table, TEXT("NS"), TEXT("First"));
            ASSERT_NE(Entry, nullptr) << C.Name;
            EXPECT_TEXT_EQ(Entry->LocalizedString, TEXT("one"));
        }
        // A key whose record broke off never appears with an empty entry list.
        for (const auto& Namespace : Table)
        {
            for (const auto& Key : Namespace.Value)
            {
                EXPECT_GT(Key.Value.Num(), 0) << C.Name;
            }
        }
    }
}

TEST(LocRes, ReadsEveryFileOfACultureFolderIntoOneTable)
{
    FTempTree Tree;
    ASSERT_TRUE(Tree.IsValid());
    // The second file uses the same namespace and key in other letter case, so both entries land
    // under one key.
    Tree.WriteFile("en/Game.locres", FLocResBytes::Single("UI", "Ok", 5, "OK").Bytes);
    Tree.WriteFile("en/Engine.locres", FLocResBytes::Single("ui", "OK", 5, "Okay").Bytes);
    // A file that fails to read does not stop the rest of the folder.
    Tree.WriteFile("en/Broken.locres", FLocResBytes().Int(1).Bytes);
    Tree.WriteFile("en/Notes.txt", FLocResBytes::Single("UI", "Ok", 5, "ignored").Bytes);
    // Only regular files with the ".locres" extension are read; a ".txt" file and a folder named
    // like a resource are skipped.
    Tree.MakeFolder("en/Sub.locres");

    FResourceEntryTable Table;
    FLocalizationResourceFiles::ReadResourceFolder(Table, Tree.Path("en"));
    // A missing folder adds nothing and reports nothing.
    FLocalizationResourceFiles::ReadResourceFolder(Table, Tree.Path("missing"));

    ASSERT_EQ(Table.Num(), 1);
    const TArray<FResourceEntry>* Entries = Table.Find(FString(TEXT("Ui")))->Find(FString(TEXT("ok")));
    ASSERT_NE(Entries, nullptr);
    ASSERT_EQ(Entries->Num(), 2);
    TArray<FString> Texts;
    for (const FResourceEntry& Entry : *Entries)
    {
        Texts.Add(Entry.LocalizedString);
        // The order of the two entries is not asserted, so either file may come first.
        EXPECT_TRUE(Entry.ResourcePath == Tree.Path("en/Game.locres") || Entry.ResourcePath == Tree.Path("en/Engine.locres"))
            << testing::PrintToString(Entry.ResourcePath);
    }
    EXPECT_TRUE(Texts.Contains(FString(TEXT("OK"))));
    EXPECT_TRUE(Texts.Contains(FString(TEXT("Okay"))));
}

TEST(LocRes, CultureFoldersMapCanonicalNamesToFolderNames)
{
    FTempTree Tree;
    ASSERT_TRUE(Tree.IsValid());
    Tree.MakeFolder("en-US");
    Tree.MakeFolder("en_US");
    Tree.MakeFolder("FR");
    Tree.WriteFile("de", "a file, not a culture folder");

    // "en-US" and "en_US" collapse into one entry and the file "de" is skipped, leaving 2.
    const TMap<FString, FString> Folders = FLocalizationResourceFiles::ListCultureFolders(Tree.Path());
    EXPECT_EQ(Folders.Num(), 2);
    const FString* English = Folders.Find(FString(TEXT("en_US")));
    ASSERT_NE(English, nullptr);
    // Which of the two folders the entry keeps is not fixed.
    EXPECT_TRUE(English->Equals(TEXT("en-US"), ESearchCase::CaseSensitive) || English->Equals(TEXT("en_US"), ESearchCase::CaseSensitive));
    const FString* French = Folders.Find(FString(TEXT("fr")));
    ASSERT_NE(French, nullptr);
    EXPECT_TEXT_EQ(*French, TEXT("FR"));
    EXPECT_EQ(Folders.Find(FString(TEXT("de"))), nullptr);

    EXPECT_EQ(FLocalizationResourceFiles::ListCultureFolders(Tree.Path("missing")).Num(), 0);
}

TEST(LocRes, CollisionsAreReportedPerKeyInEntryOrder)
{
    auto Entry = [](const TCHAR* Path, uint32 Hash, const TCHAR* Text) {
        FResourceEntry Result;
        Result.ResourcePath = Path;
        Result.SourceHash = Hash;
        Result.LocalizedString = Text;
        return Result;
    };
    FResourceEntryTable Table;
    TMap<FString, TArray<FResourceEntry>>& Keys = Table.FindOrAdd(FString(TEXT("NS")));
    // Equal hashes with texts that differ only in case are not a collision.
    Keys.FindOrAdd(FString(TEXT("SameButCase"))) = { Entry(TEXT("/a"), 5, TEXT("Hello")), Entry(TEXT("/b"), 5, TEXT("HELLO")) };
    Keys.FindOrAdd(FString(TEXT("Single"))) = { Entry(TEXT("/a"), 1, TEXT("x")) };
    // Equal texts under different hashes are a collision. 0xFFFFFFFF is logged as -1.
    Keys.FindOrAdd(FString(TEXT("Hashes"))) = { Entry(TEXT("/a"), 0xFFFFFFFFu, TEXT("Hi")), Entry(TEXT("/b"), 2, TEXT("Hi")) };
    // The first two texts differ only in case, but the third differs outright, so all three
    // entries are reported.
    Keys.FindOrAdd(FString(TEXT("LateText"))) = { Entry(TEXT("/a"), 3, TEXT("A")), Entry(TEXT("/b"), 3, TEXT("a")), Entry(TEXT("/c"), 3, TEXT("B")) };

    FLogCapture Capture(LogLocalization.GetCategoryName());
    EXPECT_EQ(FLocalizationResourceFiles::CheckCollisions(Table), 2);

    const TArray<FString>& Lines = Capture.GetLines();
    // One log line per colliding key, each listing every entry of that key.
    ASSERT_EQ(Lines.Num(), 2);
    const FString HashReport = TEXT("Resource: (/a) Hash: (-1) String: (Hi)\nResource: (/b) Hash: (2) String: (Hi)");
    const FString TextReport =
        TEXT("Resource: (/a) Hash: (3) String: (A)\nResource: (/b) Hash: (3) String: (a)\nResource: (/c) Hash: (3) String: (B)");
    // Keys are visited in the table's order, not in insertion order.
    EXPECT_TRUE(Lines[0].Equals(HashReport, ESearchCase::CaseSensitive) || Lines[1].Equals(HashReport, ESearchCase::CaseSensitive));
    EXPECT_TRUE(Lines[0].Equals(TextReport, ESearchCase::CaseSensitive) || Lines[1].Equals(TextReport, ESearchCase::CaseSensitive));
    // The check changes nothing.
    EXPECT_EQ(Table.Find(FString(TEXT("NS")))->Find(FString(TEXT("LateText")))->Num(), 3);
}
