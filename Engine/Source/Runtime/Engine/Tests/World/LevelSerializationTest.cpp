// The level's and the world's stored forms, through real package files: a round trip at the
// versions on either side of the reference dropped after the skipped block, a skipped block of
// 12 bytes, and damaged files, each of which must fail the object's load with a log line and
// leave nothing half read.
#include "WorldTestSupport.h"

#include "../../CoreUObject/Tests/PackageSaver.h"

#include "Camera/CameraActor.h"
#include "Materials/MaterialParameterCollection.h"
#include "UObject/LoadFlags.h"
#include "UObject/Package.h"
#include "UObject/PackageFileSummary.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
// The last value written before the level's cooked flag and skipped block: it marks their place
// in the saved bytes.
constexpr float SkippedBlockMarker = 12345.678f;

// Copies four bytes at Offset into an int in host byte order; memcpy allows any offset, aligned or
// not. The caller keeps Offset + 4 within Data.
int32 ReadInt(const std::vector<uint8>& Data, size_t Offset)
{
    int32 Value = 0;
    std::memcpy(&Value, Data.data() + Offset, 4);
    return Value;
}

// Overwrites four bytes in place, so the data keeps its size and every later field keeps its
// offset. Each damaged case plants one count this way.
void WriteInt(std::vector<uint8>& Data, size_t Offset, int32 Value)
{
    std::memcpy(Data.data() + Offset, &Value, 4);
}

// Offset of the first occurrence of the four bytes of Value at or after From; npos when none.
size_t FindInt(const std::vector<uint8>& Data, uint32 Value, size_t From = 0)
{
    // Tries every byte offset, not only multiples of four, because stored fields are packed and an
    // int can start anywhere. The Offset + 4 bound skips a partial int at the tail, so data
    // shorter than four bytes gives npos.
    for (size_t Offset = From; Offset + 4 <= Data.size(); ++Offset)
    {
        if (std::memcmp(Data.data() + Offset, &Value, 4) == 0)
        {
            return Offset;
        }
    }
    return std::string::npos;
}

class LevelSerializationTest : public WorldTestBase
{
protected:
    // Gives each test its own folder and content root, so package files from other tests or
    // processes never share a name.
    void SetUp() override
    {
        WorldTestBase::SetUp();
        static int32 Counter = 0;
        // Process id plus a per-process counter, e.g. "4242_3" for the third test set up in
        // process 4242.
        Unique = std::to_string(getpid()) + "_" + std::to_string(++Counter);
        const char* UserRoot = std::getenv("VT_USER_ROOT");
        // A non-empty VT_USER_ROOT chooses the parent folder; an unset or empty one falls back to
        // the system temporary directory.
        Folder = (UserRoot != nullptr && *UserRoot ? std::filesystem::path(UserRoot) : std::filesystem::temp_directory_path())
                 / ("LevelPkg_" + Unique);
        std::filesystem::create_directories(Folder);
        Root = FString(TEXT("/LevelPkg")) + FString(Utf8ToText(Unique));
        // Both the root and the folder end in a slash, so names built by Name() fall under this
        // mount.
        FPackageName::MountContentRoot(Root + TEXT("/"), FString(Utf8ToText(Folder.string())) + TEXT("/"));
    }

    void TearDown() override
    {
        // Each package created or loaded here first has its loaders reset, then gets a new name,
        // so a later test can use the same short name. Only after that is the folder deleted.
        for (UPackage* Package : Packages)
        {
            ResetPackageLoaders(Package);
            Retire(Package);
        }
        // The error_code overload keeps a failed removal from throwing during teardown; the error
        // is dropped.
        std::error_code Ignored;
        std::filesystem::remove_all(Folder, Ignored);
        WorldTestBase::TearDown();
    }

    // Widens each char into one TCHAR, byte by byte. The texts passed are the unique suffix and
    // the folder path.
    static FString Utf8ToText(const std::string& Text)
    {
        FString Result;
        for (char Character : Text)
        {
            Result.AppendChar(TCHAR(Character));
        }
        return Result;
    }

    // Moves the package under /Temp with a fresh numbered name (RetiredLevelPackage_1, _2, ...)
    // and no outer, which frees its old name.
    static void Retire(UPackage* Package)
    {
        static int32 Counter = 0;
        SetNameAndOuter(Package, FName(*FString::Printf(TEXT("/Temp/RetiredLevelPackage_%d"), ++Counter)), nullptr);
    }

    // Long package name, e.g. Root "/LevelPkg4242_3" with "RoundTrip250" gives
    // "/LevelPkg4242_3/RoundTrip250".
    FString Name(const TCHAR* Short) const { return Root + TEXT("/") + Short; }

    // A map package: the world "Map", its persistent level with a settings actor and a camera,
    // and every kind of stored level data, one of each where the offsets below rely on it.
    UPackage* MakeMapPackage(const TCHAR* Short)
    {
        UPackage* Package = CreatePackage(nullptr, *Name(Short));
        UWorld* Map = NewObject<UWorld>(Package, UWorld::StaticClass(), FName(TEXT("Map")), RF_Public | RF_Standalone);
        ULevel* Level = NewObject<ULevel>(Map, ULevel::StaticClass(), FName(TEXT("PersistentLevel")));
        Map->PersistentLevel = Level;
        Level->OwningWorld = Map;
        Level->bIsVisible = true;
        AWorldSettings* Settings = NewObject<AWorldSettings>(Level, AWorldSettings::StaticClass(), FName(TEXT("WorldSettings")));
        Settings->KillZ = -777.0f;
        ACameraActor* Camera = NewObject<ACameraActor>(Level, ACameraActor::StaticClass(), FName(TEXT("Camera")));
        // Settings first and camera second: the tests read Actors[0] and Actors[1] by position
        // after loading.
        Level->Actors = {Settings, Camera};

        Level->URL = FURL(nullptr, TEXT("/Game/Maps/Arena?Listen?Name=Bob"), TRAVEL_Absolute);
        Level->URL.Port = 7778;
        // The camera also stands in as a model component, so the round trip checks that one
        // reference resolves to the same loaded object as the actor.
        Level->ModelComponents = {Camera};
        UObject* Texture = NewObject<UMaterialParameterCollection>(Package, UMaterialParameterCollection::StaticClass(),
                                                                   FName(TEXT("Texture")));
        FStreamableTextureInstance Static;
        Static.BoundsOrigin = FVector(1.0f, 2.0f, 3.0f);
        Static.BoundsRadius = 4.0f;
        Static.TexelScale = 5.0f;
        // Two copies under one texture make the stored list count 2, which the load checks.
        Level->StaticTextureInstances.Add(Texture, TArray<FStreamableTextureInstance>{Static, Static});
        FDynamicTextureInstance Dynamic;
        Dynamic.BoundsOrigin = FVector(6.0f, 7.0f, 8.0f);
        Dynamic.BoundsRadius = 9.0f;
        Dynamic.TexelScale = 10.0f;
        Dynamic.Texture = Texture;
        Dynamic.bAttached = true;
        // Only one dynamic instance is added, so this list writes the marker once, and FindInt
        // locates the cooked flag and the skipped block through it.
        Dynamic.OriginalRadius = SkippedBlockMarker;
        Level->ComponentTextureInstances.Add(TWeakObjectPtr<UObject>(Camera), TArray<FDynamicTextureInstance>{Dynamic});
        Level->ForcedStreamingTextures.Add(Texture, true);

        FBakedLightSample Sample;
        Sample.Position = FVector(11.0f, 12.0f, 13.0f);
        Sample.Radius = 14.0f;
        Sample.RadianceSH[2][3] = 15.0f;
        // Saved as 0.25. Old files load without shadowing, and the round trip expects 1.0.
        Sample.DirectionalShadowing = 0.25f;
        Level->PrecomputedLightVolume.Setup(FBox(FVector(-1.0f, -1.0f, -1.0f), FVector(1.0f, 1.0f, 1.0f)));
        Level->PrecomputedLightVolume.HighQualitySamples.Add(Sample);
        // Also added to the low-quality list, which old files do not keep, so the loaded list is
        // expected to be empty.
        Level->PrecomputedLightVolume.LowQualitySamples.Add(Sample);

        FVisibilityCellGrid& Grid = Level->VisibilityCells;
        Grid.BucketOriginX = 16.0f;
        Grid.CellSizeXY = 200;
        // One bucket, one cell and one chunk of three bytes. The damage test asserts these counts
        // (1, 1, 1 and 3) at its offsets before changing them.
        Grid.NumCellBuckets = 1;
        FVisibilityCellBucket& Bucket = Grid.Buckets[Grid.Buckets.Emplace()];
        Bucket.CellDataSize = 2;
        FVisibilityCell Cell;
        Cell.Min = FVector(17.0f, 18.0f, 19.0f);
        Cell.ChunkIndex = 3;
        Cell.DataOffset = 4;
        Bucket.Cells.Add(Cell);
        FVisibilityDataChunk& Chunk = Bucket.DataChunks[Bucket.DataChunks.Emplace()];
        Chunk.bCompressed = true;
        Chunk.UncompressedSize = 9;
        Chunk.Data = {0xA1, 0xB2, 0xC3};
        Level->VolumeDistanceField.VolumeMaxDistance = 20.0f;
        Level->VolumeDistanceField.VolumeSizeX = 21;

        // Sets bit 2; the round trip expects the loaded level to have it cleared.
        Level->LevelFlags |= 1u << 2;
        // Recorded so TearDown retires it along with the loaded packages.
        Packages.push_back(Package);
        return Package;
    }

    // The index of the export named Short in Description.
    static size_t ExportNamed(const FTestPackage& Description, const char* Short)
    {
        for (size_t Index = 0; Index < Description.Exports.size(); ++Index)
        {
            // Exports name themselves by an index into Names, so the lookup goes through the name
            // table.
            if (Description.Names[size_t(Description.Exports[Index].ObjectName)] == Short)
            {
                return Index;
            }
        }
        // With no match the test is marked failed, but 0 comes back, so the caller goes on with
        // the first export.
        ADD_FAILURE() << "no export " << Short;
        return 0;
    }

    // Writes Description as the package file Short, out of the way of the in-memory package of
    // that name, and loads it.
    UPackage* WriteAndLoad(const FTestPackage& Description, const TCHAR* Short)
    {
        // The source made by MakeMapPackage shares this name. Retiring it frees the name for the
        // package read from the file.
        if (UPackage* InMemory = FindPackageByName(nullptr, *Name(Short)))
        {
            Retire(InMemory);
        }
        EXPECT_TRUE(WriteTestPackageFile(Name(Short), WriteTestPackage(Description)));
        // A null result is returned as is; every caller asserts on it.
        UPackage* Loaded = LoadPackage(nullptr, *Name(Short), LoadFlag_NoWarn | LoadFlag_Quiet);
        if (Loaded != nullptr)
        {
            // Only loaded packages are recorded for TearDown.
            Packages.push_back(Loaded);
        }
        return Loaded;
    }

    std::string Unique;
    std::filesystem::path Folder;
    FString Root;
    std::vector<UPackage*> Packages;
};
}

TEST_F(LevelSerializationTest, RoundTripSkipsTheBlockAndTheOldReference)
{
    // The level export's saved size per version, taken before the 12 bytes are inserted; the two
    // are compared after the loop.
    size_t LevelDataSize[2] = {};
    // Index 0 is the version that still writes the extra reference after the block; index 1 is the
    // first that does not.
    const int32 Versions[] = {250, 251};
    for (int32 VersionIndex = 0; VersionIndex < 2; ++VersionIndex)
    {
        const int32 Version = Versions[VersionIndex];
        SCOPED_TRACE(testing::Message() << "version " << Version);
        const FString Short = FString::Printf(TEXT("RoundTrip%d"), Version);
        UPackage* Source = MakeMapPackage(*Short);
        FTestSaveOptions Options;
        Options.FileVersion = Version;
        FTestPackage Description;
        ASSERT_TRUE(BuildTestPackage(Source, Options, Description));

        // The saved block is empty; the file gets one of 12 bytes.
        std::vector<uint8>& Data = Description.Exports[ExportNamed(Description, "PersistentLevel")].Data;
        uint32 MarkerBits = 0;
        // The float's bit pattern is copied into an int, so FindInt can search for it like any
        // other four bytes.
        std::memcpy(&MarkerBits, &SkippedBlockMarker, 4);
        const size_t Marker = FindInt(Data, MarkerBits);
        ASSERT_NE(Marker, std::string::npos);
        // The marker is followed by the four-byte cooked flag, then the block's count. A marker at
        // 100 puts the flag at 104 and the count at 108; both must be zero as saved.
        const size_t BlockCount = Marker + 8;
        ASSERT_EQ(ReadInt(Data, BlockCount - 4), 0);
        ASSERT_EQ(ReadInt(Data, BlockCount), 0);
        LevelDataSize[VersionIndex] = Data.size();
        // A count of 12 followed by twelve 0xEE bytes right after it: the fields after the block
        // now start 12 bytes later, and the load must skip exactly these bytes.
        WriteInt(Data, BlockCount, 12);
        Data.insert(Data.begin() + std::ptrdiff_t(BlockCount + 4), 12, uint8(0xEE));

        // Lines other tests left queued are written before the capture starts.
        GetGlobalLog()->FlushThreadedLines();
        ActorTest::FScopedLogLines Log;
        UPackage* Loaded = WriteAndLoad(Description, *Short);
        ASSERT_NE(Loaded, nullptr);
        // A correct skip logs no damage and no failed load.
        EXPECT_EQ(Log.CountContaining(TEXT("damaged")), 0);
        EXPECT_EQ(Log.CountContaining(TEXT("failed")), 0);
        EXPECT_TRUE(Loaded->HasAnyPackageFlags(PackageFlag_ContainsMap));

        UWorld* Map = UWorld::FindPackageWorld(Loaded);
        ASSERT_NE(Map, nullptr);
        ULevel* Level = Map->PersistentLevel;
        ASSERT_NE(Level, nullptr);
        EXPECT_EQ(Level->OwningWorld, Map);
        EXPECT_EQ(Map->CurrentLevel, Level);
        EXPECT_EQ(Level->LevelFlags & (1u << 2), 0u);
        ASSERT_EQ(Level->Actors.Num(), 2);
        AWorldSettings* Settings = Cast<AWorldSettings>(Level->Actors[0]);
        ASSERT_NE(Settings, nullptr);
        EXPECT_EQ(Settings->KillZ, -777.0f);
        ACameraActor* Camera = Cast<ACameraActor>(Level->Actors[1]);
        ASSERT_NE(Camera, nullptr);
        EXPECT_EQ(Level->URL.Map, FString(TEXT("/Game/Maps/Arena")));
        EXPECT_EQ(Level->URL.Port, 7778);
        EXPECT_TRUE(Level->URL.ContainsOption(TEXT("Listen")));
        ASSERT_EQ(Level->ModelComponents.Num(), 1);
        EXPECT_EQ(Level->ModelComponents[0], Camera);

        UObject* Texture = FindObject<UObject>(Loaded, TEXT("Texture"));
        ASSERT_NE(Texture, nullptr);
        const TArray<FStreamableTextureInstance>* Statics = Level->StaticTextureInstances.Find(Texture);
        ASSERT_NE(Statics, nullptr);
        ASSERT_EQ(Statics->Num(), 2);
        EXPECT_EQ((*Statics)[1].BoundsOrigin.Z, 3.0f);
        EXPECT_EQ((*Statics)[1].TexelScale, 5.0f);
        const TArray<FDynamicTextureInstance>* Dynamics = Level->ComponentTextureInstances.Find(TWeakObjectPtr<UObject>(Camera));
        ASSERT_NE(Dynamics, nullptr);
        ASSERT_EQ(Dynamics->Num(), 1);
        EXPECT_EQ((*Dynamics)[0].Texture, Texture);
        EXPECT_TRUE((*Dynamics)[0].bAttached);
        // The marker value reads back unchanged, so the bytes before the block were not shifted.
        EXPECT_EQ((*Dynamics)[0].OriginalRadius, SkippedBlockMarker);
        const bool* Forced = Level->ForcedStreamingTextures.Find(Texture);
        ASSERT_NE(Forced, nullptr);
        EXPECT_TRUE(*Forced);

        // Files this old keep only the high-quality samples, without shadowing.
        EXPECT_TRUE(Level->PrecomputedLightVolume.IsInitialized());
        ASSERT_EQ(Level->PrecomputedLightVolume.HighQualitySamples.Num(), 1);
        EXPECT_EQ(Level->PrecomputedLightVolume.LowQualitySamples.Num(), 0);
        const FBakedLightSample& Sample = Level->PrecomputedLightVolume.HighQualitySamples[0];
        EXPECT_EQ(Sample.Position.Y, 12.0f);
        EXPECT_EQ(Sample.RadianceSH[2][3], 15.0f);
        // The saved 0.25 is not kept; this version loads shadowing as 1.0.
        EXPECT_EQ(Sample.DirectionalShadowing, 1.0f);

        ASSERT_EQ(Level->VisibilityCells.Buckets.Num(), 1);
        const FVisibilityCellBucket& Bucket = Level->VisibilityCells.Buckets[0];
        EXPECT_EQ(Level->VisibilityCells.CellSizeXY, 200);
        ASSERT_EQ(Bucket.Cells.Num(), 1);
        EXPECT_EQ(Bucket.Cells[0].ChunkIndex, 3);
        ASSERT_EQ(Bucket.DataChunks.Num(), 1);
        EXPECT_TRUE(Bucket.DataChunks[0].bCompressed);
        EXPECT_EQ(Bucket.DataChunks[0].UncompressedSize, 9);
        ASSERT_EQ(Bucket.DataChunks[0].Data.Num(), 3);
        EXPECT_EQ(Bucket.DataChunks[0].Data[2], 0xC3);
        EXPECT_EQ(Level->VolumeDistanceField.VolumeMaxDistance, 20.0f);
        EXPECT_EQ(Level->VolumeDistanceField.VolumeSizeX, 21);
    }
    // Version 250 holds one more object reference after the block.
    EXPECT_EQ(LevelDataSize[0], LevelDataSize[1] + 4);
}

TEST_F(LevelSerializationTest, DamagedFilesAreRefused)
{
    UPackage* Source = MakeMapPackage(TEXT("DamageSource"));
    FTestPackage Description;
    // Saved at the default file version, unlike the round trip.
    ASSERT_TRUE(BuildTestPackage(Source, {}, Description));
    const size_t LevelExport = ExportNamed(Description, "PersistentLevel");
    const size_t WorldExport = ExportNamed(Description, "Map");
    // Read-only views of the undamaged data; each case damages its own copy of Description.
    const std::vector<uint8>& LevelData = Description.Exports[LevelExport].Data;
    const std::vector<uint8>& WorldData = Description.Exports[WorldExport].Data;

    uint32 MarkerBits = 0;
    std::memcpy(&MarkerBits, &SkippedBlockMarker, 4);
    const size_t Marker = FindInt(LevelData, MarkerBits);
    ASSERT_NE(Marker, std::string::npos);
    // The actor array: the owner (the level's own export reference), then the count 2.
    size_t ActorCount = std::string::npos;
    // Looks for the level's own reference, its export index plus one (index 4 is written as 5),
    // directly followed by 2. Matches that are not followed by 2 are passed over.
    for (size_t Offset = FindInt(LevelData, uint32(LevelExport + 1)); Offset != std::string::npos;
         Offset = FindInt(LevelData, uint32(LevelExport + 1), Offset + 1))
    {
        // Checks that the following int lies inside the data before reading it.
        if (Offset + 8 <= LevelData.size() && ReadInt(LevelData, Offset + 4) == 2)
        {
            ActorCount = Offset + 4;
            break;
        }
    }
    ASSERT_NE(ActorCount, std::string::npos);
    const size_t End = LevelData.size();
    // From the end: distance field data count, its fixed 41 bytes, then the visibility grid.
    const size_t VisibilityEnd = End - 4 - 41;
    // Same position as in the round trip: eight bytes after the marker.
    const size_t BlockCount = Marker + 8;
    const FTestPackageLayout Layout = LayoutTestPackage(Description);
    // Size of the whole undamaged file, used to place the level data inside it.
    const int64 FileSize = int64(WriteTestPackage(Description).size());
    // Bytes in the file after the block count. With the level data at 1000, the count at 200 and a
    // 5000-byte file, this is 5000 - 1204 = 3796. A count of 3797 then reaches one byte past the
    // end.
    const int64 BytesAfterBlockCount = FileSize - (Layout.DataOffsets[LevelExport] + int64(BlockCount) + 4);

    struct FCase
    {
        const TCHAR* Short;
        size_t Export;
        size_t Offset;
        int32 Value;
        // What the log line about the damage says.
        const TCHAR* Expected;
    };
    // Each case writes one int into one export and names the phrase its log line must contain
    // exactly once.
    const FCase Cases[] = {
        {TEXT("ActorCountHuge"), LevelExport, ActorCount, 0x7FFFFFFF, TEXT("the actor array holds")},
        {TEXT("ActorCountNegative"), LevelExport, ActorCount, -1, TEXT("the actor array holds")},
        {TEXT("ComponentMapCountHuge"), LevelExport, Marker - 40, 0x10000000, TEXT("the component texture instance map")},
        {TEXT("ComponentInstanceCountHuge"), LevelExport, Marker - 32, 0x7FFFFFF0, TEXT("a component's texture instance list")},
        {TEXT("SkippedBlockNegative"), LevelExport, BlockCount, -12, TEXT("skipped block of -12 bytes")},
        {TEXT("SkippedBlockPastTheFile"), LevelExport, BlockCount, int32(BytesAfterBlockCount + 1), TEXT("leaves the file")},
        {TEXT("SkippedBlockHuge"), LevelExport, BlockCount, 0x7FFFFFFF, TEXT("leaves the file")},
        {TEXT("ForcedTextureCountHuge"), LevelExport, BlockCount + 4, 0x40000000, TEXT("the forced streaming texture map")},
        {TEXT("LightSampleCountHuge"), LevelExport, VisibilityEnd - 71 - 152, 0x01000000, TEXT("baked light volume holds")},
        {TEXT("BucketCountHuge"), LevelExport, VisibilityEnd - 47, 0x7FFFFFFF, TEXT("the visibility bucket array")},
        {TEXT("CellCountHuge"), LevelExport, VisibilityEnd - 39, 0x20000000, TEXT("cell array")},
        {TEXT("ChunkCountHuge"), LevelExport, VisibilityEnd - 19, 0x20000000, TEXT("chunk array")},
        {TEXT("ChunkBytesPastTheData"), LevelExport, VisibilityEnd - 7, 0x7FFFFFFF, TEXT("a visibility chunk's data")},
        {TEXT("DistanceFieldCountHuge"), LevelExport, End - 4, 0x40000000, TEXT("the volume distance field")},
        {TEXT("ExtraReferencesHuge"), WorldExport, WorldData.size() - 8, 0x7FFFFFFF, TEXT("ExtraReferencedObjects holds")},
        {TEXT("StreamingLevelsNegative"), WorldExport, WorldData.size() - 4, -2, TEXT("StreamingLevels holds")},
    };
    // The offsets hold what the layout above says they hold.
    ASSERT_EQ(ReadInt(LevelData, Marker - 32), 1);
    // Each offset must hold its undamaged value: counts of 1 for the single component, instance,
    // forced texture, light sample, bucket, cell and chunk; 3 chunk bytes; zero counts elsewhere.
    // A shifted layout fails here, not as a wrong case.
    ASSERT_EQ(ReadInt(LevelData, Marker - 40), 1);
    ASSERT_EQ(ReadInt(LevelData, BlockCount), 0);
    ASSERT_EQ(ReadInt(LevelData, BlockCount + 4), 1);
    ASSERT_EQ(ReadInt(LevelData, VisibilityEnd - 71 - 152), 1);
    ASSERT_EQ(ReadInt(LevelData, VisibilityEnd - 47), 1);
    ASSERT_EQ(ReadInt(LevelData, VisibilityEnd - 39), 1);
    ASSERT_EQ(ReadInt(LevelData, VisibilityEnd - 19), 1);
    ASSERT_EQ(ReadInt(LevelData, VisibilityEnd - 7), 3);
    ASSERT_EQ(ReadInt(LevelData, End - 4), 0);
    ASSERT_EQ(ReadInt(WorldData, WorldData.size() - 8), 0);
    ASSERT_EQ(ReadInt(WorldData, WorldData.size() - 4), 0);

    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(Utf8(C.Short));
        // A fresh copy per case, so exactly one int differs from the saved data.
        FTestPackage Damaged = Description;
        WriteInt(Damaged.Exports[C.Export].Data, C.Offset, C.Value);
        GetGlobalLog()->FlushThreadedLines();
        ActorTest::FScopedLogLines Log;
        // Each case loads under its own short name, so the file and the package are new each time.
        UPackage* Loaded = WriteAndLoad(Damaged, C.Short);
        ASSERT_NE(Loaded, nullptr);
        EXPECT_EQ(Log.CountContaining(C.Expected), 1);
        // The loader fails the object's load.
        EXPECT_GT(Log.CountContaining(TEXT("failed")), 0);

        UWorld* Map = FindObject<UWorld>(Loaded, TEXT("Map"));
        ASSERT_NE(Map, nullptr);
        // Damage in the world's data must leave both of its arrays empty; the level is not checked
        // in this case.
        if (C.Export == WorldExport)
        {
            EXPECT_EQ(Map->ExtraReferencedObjects.Num(), 0);
            EXPECT_EQ(Map->StreamingLevels.Num(), 0);
            continue;
        }
        ULevel* Level = FindObject<ULevel>(Map, TEXT("PersistentLevel"));
        ASSERT_NE(Level, nullptr);
        // Nothing half read: the actors and every stored map or array checked here are empty.
        EXPECT_EQ(Level->Actors.Num(), 0);
        EXPECT_EQ(Level->StaticTextureInstances.Num(), 0);
        EXPECT_EQ(Level->VisibilityCells.Buckets.Num(), 0);
        EXPECT_EQ(Level->VolumeDistanceField.Data.Num(), 0);
    }
}

// Before version 333 a level's gravity override was kept without its switch: a non-zero value
// turns the switch on when loaded.
TEST_F(LevelSerializationTest, OldSettingsTurnOnTheirGravityOverride)
{
    const struct
    {
        const TCHAR* Short;
        int32 Version;
        float Gravity;
        bool bExpectedSet;
    } Cases[] = {
        {TEXT("OldGravity"), 332, -500.0f, true},
        {TEXT("OldNoGravity"), 332, 0.0f, false},
        {TEXT("NewGravity"), 333, -500.0f, false},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(Utf8(C.Short));
        UPackage* Source = MakeMapPackage(C.Short);
        AWorldSettings* Settings = FindObject<AWorldSettings>(UWorld::FindPackageWorld(Source)->PersistentLevel, TEXT("WorldSettings"));
        ASSERT_NE(Settings, nullptr);
        // Only the value is set; the switch keeps whatever the settings object was created with.
        Settings->GlobalGravityZ = C.Gravity;
        FTestSaveOptions Options;
        Options.FileVersion = C.Version;
        FTestPackage Description;
        ASSERT_TRUE(BuildTestPackage(Source, Options, Description));
        UPackage* Loaded = WriteAndLoad(Description, C.Short);
        ASSERT_NE(Loaded, nullptr);
        // Actors[0] is the settings actor because of the order set in MakeMapPackage.
        AWorldSettings* LoadedSettings = Cast<AWorldSettings>(UWorld::FindPackageWorld(Loaded)->PersistentLevel->Actors[0]);
        ASSERT_NE(LoadedSettings, nullptr);
        EXPECT_EQ(LoadedSettings->GlobalGravityZ, C.Gravity);
        // At 332 the switch follows the value: -500 turns it on, 0 leaves it off. At 333 the
        // stored switch is read as saved, so -500 alone does not turn it on.
        EXPECT_EQ(LoadedSettings->bGlobalGravitySet, C.bExpectedSet);
    }
}
