/*
 * Tests that package headers written by WriteTestPackage read back through the summary and record
 * serializers in either byte order, and that the summary's Check refuses damaged headers in a
 * fixed order. They also cover older summary layouts, a versionless file, and name references and
 * name map entries with out-of-range input. Each test builds an FTestPackage, writes it to bytes
 * and reads the summary first. The first test then seeks to the summary's name, import and export
 * offsets in that order, because import and export records hold names that resolve only against a
 * name map filled beforehand.
 */
#include "gtest/gtest.h"
#include "PackageWriter.h"
#include "UObject/PackageFileSummary.h"
#include "UObject/LinkerRecords.h"
#include "Serialization/MemoryArchive.h"

namespace
{
    // Copies element by element, because the memory readers here take an engine array rather than
    // the std::vector that WriteTestPackage returns.
    TArray<uint8> ToArray(const std::vector<uint8>& Bytes)
    {
        TArray<uint8> Out;
        for (uint8 B : Bytes) Out.Add(B);
        return Out;
    }

    // Reads names as package name references against a name map.
    class FNameMapReader : public FMemoryReader
    {
    public:
        using FMemoryReader::FMemoryReader;
        // Must hold every name map entry before any record with a name is read; an index past its
        // end fails the read.
        TArray<FName> NameMap;
        // A name is stored as an index into NameMap followed by a number; both ints are read even
        // when the resolve then fails.
        FArchive& SerializeName(FName& Name) override
        {
            int32 Index = 0, Number = 0;
            *this << Index << Number;
            // Resolution is skipped once the two ints failed to read, and an unresolvable
            // reference sets the archive's error so the caller sees it through HasError.
            if (!HasError() && !ResolveNameReference(NameMap, Index, Number, Name)) SetError();
            return *this;
        }
    };

    // The minimal package every test edits: name 0 is "None", and the import's class name and
    // object name point at "Class" and "Thing".
    FTestPackage BasePackage()
    {
        FTestPackage P;
        P.Names = {"None", "Pkg", "Class", "Thing"};
        P.Imports = {{1, 2, 0, 3}};
        P.Exports.resize(1);
        P.Exports[0].ObjectName = 3;
        P.Exports[0].ObjectNumber = 5;
        // All bits set, so the test shows the reader keeps only EXPORT_OBJECT_FLAGS_MASK.
        P.Exports[0].ObjectFlags = 0xFFFFFFFFu;
        // A nonzero value other than 1, so the test shows the reader turns any nonzero value into
        // true.
        P.Exports[0].bForeign = 7;
        return P;
    }
}

TEST(PackageFormatTest, SummaryAndMapsReadInEitherByteOrder)
{
    for (bool bSwapped : {false, true})
    {
        FTestPackage P = BasePackage();
        P.bSwapped = bSwapped;
        TArray<uint8> Bytes = ToArray(WriteTestPackage(P));
        FNameMapReader Ar(Bytes);
        FPackageSummary S;
        Ar << S;
        ASSERT_FALSE(Ar.HasError());
        // The byte order is taken from the file itself; nothing tells the reader in advance.
        EXPECT_EQ(Ar.IsByteSwapping(), bSwapped);
        EXPECT_EQ(S.Tag, PACKAGE_FILE_TAG);
        EXPECT_EQ(S.FileVersion, 434);
        EXPECT_EQ(S.PackageFolder, FString(TEXT("Root")));
        EXPECT_EQ(S.Guid, FGuid(11, 22, 33, 44));
        EXPECT_EQ(S.BulkDataOffset, int64(0x123456789ll));
        ASSERT_EQ(S.ChunkTable.Num(), 1);
        EXPECT_EQ(S.ChunkTable[0].StoredSize, 4);
        ASSERT_EQ(S.PreallocationRecords.Num(), 1);
        EXPECT_EQ(S.PreallocationRecords[0].ExportNumbers.Num(), 2);
        ASSERT_EQ(S.ChunkIdList.Num(), 1);
        EXPECT_EQ(S.ChunkIdList[0], 7);
        EXPECT_TRUE(Ar.IsFilterEditorOnly());
        EXPECT_EQ(S.Check(Ar), EPackageSummaryCheck::Accepted);

        // Names are read before imports and exports, because the archive's SerializeName resolves
        // against NameMap.
        Ar.Seek(S.NameOffset);
        for (int32 I = 0; I < S.NameCount; ++I)
        {
            FName Name;
            ASSERT_TRUE(SerializeNameMapEntry(Ar, Name));
            Ar.NameMap.Add(Name);
        }
        EXPECT_TRUE(Ar.NameMap[0].IsNone());
        Ar.Seek(S.ImportOffset);
        FImportRecord Import;
        Ar << Import;
        EXPECT_EQ(Import.ClassName, FName(TEXT("Class")));
        EXPECT_TRUE(Import.OuterRef.IsNull());
        Ar.Seek(S.ExportOffset);
        FExportRecord Export;
        // Preset to true, so the check below shows the read overwrites it rather than leaving it
        // alone.
        Export.bSkipInEditorGame = true;
        Ar << Export;
        ASSERT_FALSE(Ar.HasError());
        EXPECT_EQ(Export.ObjectName, FName(TEXT("Thing"), 5));
        EXPECT_EQ(Export.ObjectFlags, EXPORT_OBJECT_FLAGS_MASK);
        EXPECT_TRUE(Export.bForeignExport);
        EXPECT_FALSE(Export.bSkipInEditorGame);
        EXPECT_TRUE(Export.ClassRef.IsNull());
        // The export record ends the header, so the last read must stop exactly at HeaderSize.
        EXPECT_EQ(Ar.GetPosition(), S.HeaderSize);
    }
}

// Each case edits the field its refusal is about and also breaks a field that a later check would
// refuse. For example, "tag" also sets FileVersion to 100, which alone would be too old, yet
// BadTag must win. The expected result therefore shows which check runs first.
TEST(PackageFormatTest, RefusalsInOrder)
{
    // Edit is a plain function pointer, which the captureless lambdas below convert to.
    struct FCase { const char* What; void (*Edit)(FTestPackage&); EPackageSummaryCheck Expected; };
    const FCase Cases[] = {
        {"tag", [](FTestPackage& P) { P.Tag = 0x12345678u; P.FileVersion = 100; }, EPackageSummaryCheck::BadTag},
        {"old", [](FTestPackage& P) { P.FileVersion = 213; P.EngineMajor = 99; }, EPackageSummaryCheck::FileVersionTooOld},
        {"engine", [](FTestPackage& P) { P.EngineMajor = 99; P.EngineChangelist = 5; P.LicenseeVersion = 1; }, EPackageSummaryCheck::EngineVersionIncompatible},
        {"new", [](FTestPackage& P) { P.FileVersion = 435; P.LicenseeVersion = 1; }, EPackageSummaryCheck::FileVersionTooNew},
        {"licensee", [](FTestPackage& P) { P.LicenseeVersion = 1; P.PackageFlags = 0; }, EPackageSummaryCheck::LicenseeVersionTooNew},
        {"stripped", [](FTestPackage& P) { P.PackageFlags = 0x7FFFFFFFu; P.ClosingTag = 0; }, EPackageSummaryCheck::EditorDataNotStripped},
        {"closing", [](FTestPackage& P) { P.ClosingTag = 0xC1832A9Eu; }, EPackageSummaryCheck::BadClosingTag},
        {"legacy positive", [](FTestPackage& P) { P.LegacyVersion = 3; }, EPackageSummaryCheck::FileVersionTooOld},
    };
    for (const FCase& Case : Cases)
    {
        for (bool bSwapped : {false, true})
        {
            FTestPackage P = BasePackage();
            P.bSwapped = bSwapped;
            Case.Edit(P);
            TArray<uint8> Bytes = ToArray(WriteTestPackage(P));
            FMemoryReader Ar(Bytes);
            FPackageSummary S;
            Ar << S;
            EXPECT_EQ(S.Check(Ar), Case.Expected) << Case.What << " swapped " << bSwapped;
        }
    }
}

// ExpectedChunks is the number of chunk ids that read back: ChunkId -1 gives none, and file
// versions 277 and 223 give none even with an id. Where bChangelistOnly is set, the saved engine
// version must read as major 4 with an empty branch, keeping only the changelist.
TEST(PackageFormatTest, LegacyLayoutsAndVersionGatedFields)
{
    struct FCase { int32 Legacy; int32 Version; int32 ChunkId; int32 ExpectedChunks; bool bChangelistOnly; };
    const FCase Cases[] = {
        {-4, 434, 7, 1, false}, {-1, 434, 7, 1, false}, {-2, 325, 3, 1, false},
        {-5, 325, -1, 0, false}, {-5, 277, 3, 0, false}, {-5, 335, 3, 1, true}, {-3, 223, 3, 0, true},
    };
    for (const FCase& Case : Cases)
    {
        FTestPackage P = BasePackage();
        P.LegacyVersion = Case.Legacy;
        P.FileVersion = Case.Version;
        P.ChunkId = Case.ChunkId;
        P.EngineChangelist = 1234;
        P.CustomVersions = {{9, 2}};
        TArray<uint8> Bytes = ToArray(WriteTestPackage(P));
        FMemoryReader Ar(Bytes);
        FPackageSummary S;
        Ar << S;
        ASSERT_FALSE(Ar.HasError()) << Case.Legacy << "/" << Case.Version;
        EXPECT_EQ(S.FileVersion, Case.Version);
        EXPECT_EQ(S.ChunkIdList.Num(), Case.ExpectedChunks) << Case.Version;
        EXPECT_EQ(S.SavedEngineVersion.ChangelistNumber(), 1234u);
        if (Case.bChangelistOnly)
        {
            EXPECT_EQ(S.SavedEngineVersion.Major, 4);
            EXPECT_TRUE(S.SavedEngineVersion.Branch.IsEmpty());
        }
        if (Case.Legacy == -1)
        {
            // Legacy layout -1 carries no custom version list, so the written {9, 2} entry must
            // not appear.
            EXPECT_EQ(S.CustomVersions.Num(), 0);
        }
        if (Case.Legacy == -2)
        {
            // Under layout -2 the key 9 reads back as the guid (0, 0, 0, 9) with a generated
            // friendly name.
            const FNamedVersion* V = S.CustomVersions.GetVersion(FGuid(0, 0, 0, 9));
            ASSERT_NE(V, nullptr);
            EXPECT_EQ(V->FriendlyName, FString(TEXT("Old enum-based tag: 9")));
        }
        // Ending exactly at the name offset shows every field gated by layout or version was
        // consumed, and none extra.
        EXPECT_EQ(Ar.GetPosition(), S.NameOffset) << Case.Version;
    }
}

// A file version of 0 marks the file versionless; the reader substitutes VER_PACKAGE_LATEST, which
// Check accepts.
TEST(PackageFormatTest, VersionlessTakesLatest)
{
    FTestPackage P = BasePackage();
    P.FileVersion = 0;
    TArray<uint8> Bytes = ToArray(WriteTestPackage(P));
    FMemoryReader Ar(Bytes);
    FPackageSummary S;
    Ar << S;
    EXPECT_TRUE(S.bVersionless);
    EXPECT_EQ(S.FileVersion, VER_PACKAGE_LATEST);
    EXPECT_EQ(S.Check(Ar), EPackageSummaryCheck::Accepted);
}

TEST(PackageFormatTest, NameReferencesAndEntries)
{
    TArray<FName> Map;
    Map.Add(FName());
    Map.Add(FName(TEXT("Foo")));
    FName Out;
    // Index 0 gives None whatever number comes with it, here 7.
    EXPECT_TRUE(ResolveNameReference(Map, 0, 7, Out));
    EXPECT_TRUE(Out.IsNone());
    EXPECT_TRUE(ResolveNameReference(Map, 1, 3, Out));
    EXPECT_EQ(Out, FName(TEXT("Foo"), 3));
    // Below zero, one past the end (2) and the most negative int are all refused.
    for (int32 Bad : {-1, 2, int32(0x80000000u)}) EXPECT_FALSE(ResolveNameReference(Map, Bad, 0, Out)) << Bad;

    // Lengths of 1025 of either sign, and the most negative int, are refused although 2100 bytes
    // follow. The failure therefore comes from the length check, not from running out of data, and
    // it also sets the archive's error.
    for (int32 Length : {1025, -1025, int32(0x80000000u)})
    {
        TArray<uint8> Bytes;
        FMemoryWriter W(Bytes);
        W << Length;
        for (int32 I = 0; I < 2100; ++I) { uint8 Z = 'a'; W << Z; }
        FMemoryReader R(Bytes);
        FName Name;
        EXPECT_FALSE(SerializeNameMapEntry(R, Name)) << Length;
        EXPECT_TRUE(R.HasError());
    }
}
