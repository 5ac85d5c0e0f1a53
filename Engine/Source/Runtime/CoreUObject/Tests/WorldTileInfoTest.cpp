// World tile descriptions: their stored form across package versions, and reading them from
// package files without loading the package.
#include "UObject/TileLevelInfo.h"

#include "PackageWriter.h"

#include "Serialization/MemoryArchive.h"
#include "UObject/PackageFileSummary.h"
#include "UObject/PropertyBase.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Every field differs from the defaults that ExpectDefaults checks, so any field left unread or
// reset shows up; negative values check sign handling, and the two LOD entries differ in
// RelativeDistance.
FTileLevelInfo MakeSampleInfo()
{
    FTileLevelInfo Info;
    Info.Position = FIntPoint(3, -4);
    Info.AbsolutePosition = FIntPoint(300, -400);
    Info.Bounds = FBox(FVector(-1.5f, -2.f, 0.f), FVector(10.f, 20.25f, 30.f));
    Info.Layer.Name = TEXT("Mountains");
    Info.Layer.Reserved0 = 17;
    Info.Layer.Reserved1 = FIntPoint(5, 6);
    Info.Layer.StreamingDistance = 1234;
    Info.Layer.StreamingEnabled = false;
    Info.HiddenInTileView = true;
    Info.ParentPackageName = TEXT("/Game/Maps/Parent");
    FTileLevelLOD LOD;
    LOD.RelativeDistance = 777;
    LOD.Reserved[0] = 1;
    LOD.Reserved[3] = 4;
    Info.LODEntries.Add(LOD);
    LOD.RelativeDistance = 888;
    Info.LODEntries.Add(LOD);
    Info.ZOrder = -9;
    return Info;
}

// The values a default-constructed description is expected to hold; the file tests use this to
// confirm that a failed or empty read resets the output.
void ExpectDefaults(const FTileLevelInfo& Info)
{
    EXPECT_EQ(Info.Position, FIntPoint(0, 0));
    EXPECT_EQ(Info.AbsolutePosition, FIntPoint(0, 0));
    EXPECT_EQ(Info.Bounds.IsValid, 0);
    EXPECT_TRUE(Info.Layer.Name == TEXT("Uncategorized"));
    EXPECT_EQ(Info.Layer.Reserved0, 0);
    EXPECT_EQ(Info.Layer.StreamingDistance, 50000);
    EXPECT_TRUE(Info.Layer.StreamingEnabled);
    EXPECT_FALSE(Info.HiddenInTileView);
    EXPECT_TRUE(Info.ParentPackageName.IsEmpty());
    EXPECT_EQ(Info.LODEntries.Num(), 0);
    EXPECT_EQ(Info.ZOrder, 0);
}

// The stored form written field by field in table order, for one version and port flags.
TArray<uint8> ExpectedStoredForm(FTileLevelInfo Info, int32 Version, uint32 PortFlags)
{
    // The reference bytes come from plain << on each field, with no version or flags on this
    // archive, so the version only decides which fields appear. For example, version 316 writes
    // the LOD list but neither ZOrder (319) nor StreamingEnabled (329).
    TArray<uint8> Bytes;
    FMemoryWriter Ar(Bytes);
    Ar << Info.Position.X << Info.Position.Y;
    Ar << Info.Bounds.Min.X << Info.Bounds.Min.Y << Info.Bounds.Min.Z;
    Ar << Info.Bounds.Max.X << Info.Bounds.Max.Y << Info.Bounds.Max.Z << Info.Bounds.IsValid;
    Ar << Info.Layer.Name << Info.Layer.Reserved0 << Info.Layer.Reserved1.X << Info.Layer.Reserved1.Y;
    if (Version >= 268) Ar << Info.Layer.StreamingDistance;
    // The bools are stored as 4-byte words holding 0 or 1.
    uint32 Enabled = Info.Layer.StreamingEnabled ? 1 : 0;
    if (Version >= 329) Ar << Enabled;
    uint32 Hidden = Info.HiddenInTileView ? 1 : 0;
    if (Version >= 268) Ar << Hidden << Info.ParentPackageName;
    if (Version >= 316)
    {
        int32 Count = Info.LODEntries.Num();
        Ar << Count;
        // Info is a copy, so the entries can be taken by non-const reference, which << on an
        // archive needs, without touching the caller's sample.
        for (FTileLevelLOD& LOD : Info.LODEntries)
        {
            Ar << LOD.RelativeDistance << LOD.Reserved[0] << LOD.Reserved[1] << LOD.Reserved[2] << LOD.Reserved[3];
        }
    }
    if (Version >= 319) Ar << Info.ZOrder;
    // The absolute position is written last, and only when this port-flag bit is set.
    if (PortFlags & 0x400000u) Ar << Info.AbsolutePosition.X << Info.AbsolutePosition.Y;
    return Bytes;
}

// Byte order, version and port flags are set before the << call, because the version and flags
// decide which fields the operator writes.
TArray<uint8> WriteInfo(FTileLevelInfo Info, int32 Version, uint32 PortFlags = 0, bool bSwapped = false)
{
    TArray<uint8> Bytes;
    FMemoryWriter Ar(Bytes);
    Ar.SetByteSwapping(bSwapped);
    Ar.SetPackageFileVersion(Version);
    Ar.SetPortFlags(PortFlags);
    Ar << Info;
    return Bytes;
}

std::vector<uint8> ToVector(const TArray<uint8>& Bytes)
{
    return std::vector<uint8>(Bytes.GetData(), Bytes.GetData() + Bytes.Num());
}

// A package file whose only export's data is Record, with the summary's tile offset pointing
// at it (or left 0 when bPointAtRecord is false). OutRecordOffset receives where Record lies.
std::vector<uint8> MakeTilePackage(const TArray<uint8>& Record, int32 Version, bool bCompressed = false,
                                   bool bPointAtRecord = true, bool bSwapped = false, int32* OutRecordOffset = nullptr)
{
    FTestPackage Package;
    Package.bSwapped = bSwapped;
    Package.FileVersion = Version;
    Package.bCompressed = bCompressed;
    Package.Names = {"None"};
    FTestExport Export;
    Export.Data = ToVector(Record);
    Package.Exports.push_back(Export);
    // The layout gives the export data offset without writing the file, so the record's position
    // is known before the summary is patched.
    const int32 RecordOffset = LayoutTestPackage(Package).DataOffsets[0];
    if (OutRecordOffset)
    {
        *OutRecordOffset = RecordOffset;
    }
    std::vector<uint8> Bytes = WriteTestPackage(Package);
    if (!bPointAtRecord)
    {
        return Bytes;
    }

    // The tile offset is the summary's last word but for the chunk id list behind it.
    TArray<uint8> Header;
    Header.Append(Bytes.data(), int32(Bytes.size()));
    FMemoryReader Reader(Header);
    FPackageSummary Summary;
    Reader << Summary;
    EXPECT_FALSE(Reader.HasError());
    // What follows the tile offset depends on the version: from 326 a 4-byte count plus 4 bytes
    // per chunk id, from 278 one 4-byte field, before that nothing. At version 434 with two chunk
    // ids, TrailingBytes is 12 and the offset lies 16 bytes before the summary's end.
    const int64 TrailingBytes = Version >= 326 ? 4 + 4 * Summary.ChunkIdList.Num() : (Version >= 278 ? 4 : 0);
    const int64 OffsetAt = Reader.GetPosition() - TrailingBytes - 4;
    // In a swapped package the offset is stored byte-reversed, so a reader of that order gets
    // RecordOffset back.
    const int32 StoredOffset = bSwapped ? int32(__builtin_bswap32(uint32(RecordOffset))) : RecordOffset;
    // Only the four offset bytes are changed; the rest of the written file stays as it was.
    memcpy(Bytes.data() + OffsetAt, &StoredOffset, 4);
    return Bytes;
}

class FWorldTileFileTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // The error_code overload means a file that is already gone does not throw during cleanup.
        std::error_code Error;
        for (const std::filesystem::path& Path : Files)
        {
            std::filesystem::remove(Path, Error);
        }
    }

    FString WriteFile(const std::vector<uint8>& Bytes)
    {
        // The process id plus a shared counter gives each written file a distinct name, even
        // across test processes running at the same time.
        static std::atomic<int32> Counter{0};
        const std::filesystem::path Path = std::filesystem::temp_directory_path() /
            ("WorldTileInfoTest_" + std::to_string(getpid()) + "_" + std::to_string(++Counter) + ".vmap");
        std::ofstream Stream(Path, std::ios::binary | std::ios::trunc);
        Stream.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
        Stream.close();
        Files.push_back(Path);
        FString Name;
        // Each byte of the path becomes one TCHAR.
        for (char Char : Path.string())
        {
            Name += TCHAR(Char);
        }
        return Name;
    }

    std::vector<std::filesystem::path> Files;
};
}

TEST(WorldTileInfo, StoredFormFollowsPackageVersion)
{
    struct FCase { int32 Version; uint32 PortFlags; };
    const FCase Cases[] = {
        {267, 0}, {268, 0}, {316, 0}, {319, 0}, {328, 0}, {329, 0}, {434, 0}, {434, PORT_PlayInEditorCopy}, {267, PORT_PlayInEditorCopy},
    };
    const FTileLevelInfo Sample = MakeSampleInfo();
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << C.Version << " port flags " << C.PortFlags);
        TArray<uint8> Written = WriteInfo(Sample, C.Version, C.PortFlags);
        EXPECT_TRUE(Written == ExpectedStoredForm(Sample, C.Version, C.PortFlags));

        FTileLevelInfo Read;
        FMemoryReader Reader(Written);
        Reader.SetPackageFileVersion(C.Version);
        Reader.SetPortFlags(C.PortFlags);
        Reader << Read;
        EXPECT_FALSE(Reader.HasError());
        // The reader must consume exactly the bytes that were written, no more and no fewer.
        EXPECT_EQ(Reader.GetPosition(), Written.Num());

        EXPECT_EQ(Read.Position, Sample.Position);
        EXPECT_EQ(Read.Bounds.Max.Y, Sample.Bounds.Max.Y);
        EXPECT_EQ(Read.Bounds.IsValid, 1);
        EXPECT_TRUE(Read.Layer.Name == Sample.Layer.Name);
        EXPECT_EQ(Read.Layer.Reserved1, Sample.Layer.Reserved1);
        EXPECT_EQ(Read.Layer.StreamingDistance, C.Version >= 268 ? 1234 : 50000);
        EXPECT_EQ(Read.Layer.StreamingEnabled, C.Version >= 329 ? false : true);
        EXPECT_EQ(Read.HiddenInTileView, C.Version >= 268);
        EXPECT_TRUE(Read.ParentPackageName == (C.Version >= 268 ? Sample.ParentPackageName : FString()));
        ASSERT_EQ(Read.LODEntries.Num(), C.Version >= 316 ? 2 : 0);
        if (C.Version >= 316)
        {
            EXPECT_EQ(Read.LODEntries[1].RelativeDistance, 888);
            EXPECT_EQ(Read.LODEntries[1].Reserved[3], 4);
        }
        EXPECT_EQ(Read.ZOrder, C.Version >= 319 ? -9 : 0);
        // Only the cases with port flags set carry the absolute position.
        EXPECT_EQ(Read.AbsolutePosition, C.PortFlags ? Sample.AbsolutePosition : FIntPoint(0, 0));
    }
}

TEST(WorldTileInfo, StoredBoolsReadAnyNonZeroAsTrue)
{
    FTileLevelInfo Info;
    Info.Layer.StreamingEnabled = false;
    TArray<uint8> Bytes = WriteInfo(Info, 434);
    TArray<uint8> EmptyString;
    FMemoryWriter StringWriter(EmptyString);
    FString Empty;
    StringWriter << Empty;
    // Behind StreamingEnabled: HiddenInTileView, the empty parent name, the LOD count, ZOrder.
    const int32 EnabledAt = Bytes.Num() - (4 + 4 + EmptyString.Num() + 4 + 4);
    ASSERT_EQ(Bytes[EnabledAt], 0);
    // The value 2 instead of 1 checks that any non-zero word reads as true.
    Bytes[EnabledAt] = 2;
    // This sets the last byte of the HiddenInTileView word, making it non-zero but not 1.
    Bytes[EnabledAt + 4 + 3] = 0x80;
    FTileLevelInfo Read;
    FMemoryReader Reader(Bytes);
    Reader.SetPackageFileVersion(434);
    Reader << Read;
    EXPECT_FALSE(Reader.HasError());
    EXPECT_TRUE(Read.Layer.StreamingEnabled);
    EXPECT_TRUE(Read.HiddenInTileView);
    // The fields behind it still read correctly, so each bool read consumed exactly its 4 bytes.
    EXPECT_TRUE(Read.ParentPackageName.IsEmpty());
}

TEST_F(FWorldTileFileTest, ReadsTileDescriptionOfPackages)
{
    const FTileLevelInfo Sample = MakeSampleInfo();
    FTileLevelInfo Info = Sample;

    // No tile data: true, and the description is reset to its defaults.
    EXPECT_TRUE(ReadTileLevelInfo(WriteFile(MakeTilePackage(WriteInfo(Sample, 434), 434, false, false)), Info));
    ExpectDefaults(Info);

    EXPECT_TRUE(ReadTileLevelInfo(WriteFile(MakeTilePackage(WriteInfo(Sample, 434), 434)), Info));
    EXPECT_EQ(Info.Position, Sample.Position);
    EXPECT_TRUE(Info.Layer.Name == TEXT("Mountains"));
    EXPECT_EQ(Info.Layer.StreamingDistance, 1234);
    EXPECT_TRUE(Info.ParentPackageName == Sample.ParentPackageName);
    ASSERT_EQ(Info.LODEntries.Num(), 2);
    EXPECT_EQ(Info.LODEntries[0].RelativeDistance, 777);
    EXPECT_EQ(Info.ZOrder, -9);
    // Package files never carry the absolute position.
    EXPECT_EQ(Info.AbsolutePosition, FIntPoint(0, 0));

    // A version 267 package stores only the oldest fields.
    EXPECT_TRUE(ReadTileLevelInfo(WriteFile(MakeTilePackage(WriteInfo(Sample, 267), 267)), Info));
    EXPECT_EQ(Info.Position, Sample.Position);
    EXPECT_EQ(Info.Layer.Reserved0, 17);
    EXPECT_EQ(Info.Layer.StreamingDistance, 50000);
    EXPECT_TRUE(Info.ParentPackageName.IsEmpty());
    EXPECT_EQ(Info.LODEntries.Num(), 0);
}

TEST_F(FWorldTileFileTest, ReadsCompressedAndForeignByteOrderPackages)
{
    struct FCase { bool bCompressed; bool bSwapped; };
    const FCase Cases[] = {{true, false}, {false, true}, {true, true}};
    const FTileLevelInfo Sample = MakeSampleInfo();
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << "compressed " << C.bCompressed << " swapped " << C.bSwapped);
        FTileLevelInfo Info;
        // The record is written in the same byte order as the package, since it is read in the
        // package's order.
        const TArray<uint8> Record = WriteInfo(Sample, 434, 0, C.bSwapped);
        EXPECT_TRUE(ReadTileLevelInfo(WriteFile(MakeTilePackage(Record, 434, C.bCompressed, true, C.bSwapped)), Info));
        EXPECT_EQ(Info.Position, Sample.Position);
        EXPECT_EQ(Info.Bounds.Min.X, Sample.Bounds.Min.X);
        EXPECT_TRUE(Info.ParentPackageName == Sample.ParentPackageName);
        ASSERT_EQ(Info.LODEntries.Num(), 2);
        EXPECT_EQ(Info.LODEntries[1].RelativeDistance, 888);
        EXPECT_EQ(Info.ZOrder, -9);
    }
}

TEST_F(FWorldTileFileTest, FilesThatAreNotPackagesFail)
{
    FTileLevelInfo Info = MakeSampleInfo();
    EXPECT_FALSE(ReadTileLevelInfo(TEXT("/nonexistent/WorldTileInfoTest/None.vmap"), Info));
    ExpectDefaults(Info);

    std::vector<uint8> Bytes = MakeTilePackage(WriteInfo(MakeSampleInfo(), 434), 434);
    // Flipping the first byte makes the file no longer read as a package.
    Bytes[0] ^= 0xFF;
    Info = MakeSampleInfo();
    EXPECT_FALSE(ReadTileLevelInfo(WriteFile(Bytes), Info));
    ExpectDefaults(Info);

    // Cut inside the summary.
    Bytes = MakeTilePackage(WriteInfo(MakeSampleInfo(), 434), 434);
    Bytes.resize(40);
    Info = MakeSampleInfo();
    EXPECT_FALSE(ReadTileLevelInfo(WriteFile(Bytes), Info));
    ExpectDefaults(Info);
}

TEST_F(FWorldTileFileTest, DamagedTileRecordFailsCleanly)
{
    const TArray<uint8> Good = WriteInfo(MakeSampleInfo(), 434);
    // Position of the LOD count in the sample record: behind it two entries and the z order.
    const int32 CountAt = Good.Num() - 4 - 2 * 20 - 4;

    struct FCase { const char* What; int32 Count; int32 Truncate; };
    const FCase Cases[] = {
        {"negative LOD count", -1, 0},
        {"LOD count beyond the file", 0x10000000, 0},
        {"LOD count one too many for the data", 3, 0},
        {"record cut short", 2, 10},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.What);
        TArray<uint8> Record = Good;
        // The count is copied in host byte order, which matches this unswapped package.
        memcpy(Record.GetData() + CountAt, &C.Count, 4);
        // Cutting 10 bytes removes ZOrder and part of the last LOD entry.
        Record.SetNum(Record.Num() - C.Truncate);
        int32 RecordOffset = 0;
        std::vector<uint8> Bytes = MakeTilePackage(Record, 434, false, true, false, &RecordOffset);
        // The record is the last thing before the closing tag: drop what lies after it so a
        // count past the record runs off the file.
        const int32 RecordEnd = RecordOffset + Record.Num();
        // Without this cut, a count past the record could still find bytes to read in what follows
        // it.
        Bytes.resize(size_t(RecordEnd));

        FTileLevelInfo Info = MakeSampleInfo();
        EXPECT_FALSE(ReadTileLevelInfo(WriteFile(Bytes), Info));
        ExpectDefaults(Info);
    }

    // A tile offset past the end of the file.
    std::vector<uint8> Bytes = MakeTilePackage(Good, 434);
    FTileLevelInfo Info = MakeSampleInfo();
    // Removing the record and the 4 bytes after it leaves the file ending exactly where the record
    // began, so the summary's offset points at the end of the file.
    Bytes.resize(Bytes.size() - size_t(Good.Num()) - 4);
    EXPECT_FALSE(ReadTileLevelInfo(WriteFile(Bytes), Info));
    ExpectDefaults(Info);
}
