// The level's stored form and its load fix-up.
//
// Levels come from package files, which are untrusted. Every count read here is checked
// against the bytes the archive has left (each stored element takes at least the bytes given
// by its Min...Size constant), and the skipped block must end inside the file. The first
// failure logs what was wrong, sets the archive's error flag, empties what the level had read
// so far and stops; the loader then fails this object's load.
#include "Engine/Level.h"

#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Logging/LogMacros.h"
#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/TileLevelInfo.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogLevel, Log, VeryVerbose);

namespace
{
// Package file versions that change the stored form.
constexpr int32 VER_LEVEL_DROPPED_EDITOR_REFERENCE = 323;
constexpr int32 VER_LEVEL_DROPPED_REFERENCE_AFTER_BLOCK = 251;
constexpr int32 VER_LEVEL_TILE_INFO_FIRST = 224;
constexpr int32 VER_LEVEL_TILE_INFO_LAST = 267;

// Level flag bit: the texture streaming data has been built.
constexpr uint32 LevelFlag_TextureStreamingBuilt = 1u << 2;

// The fewest bytes one stored element can take. An object reference is at least an int32.
constexpr int64 MinReferenceSize = 4;
constexpr int64 MinStaticEntrySize = MinReferenceSize + 4;
constexpr int64 StaticInstanceSize = 5 * 4;
constexpr int64 MinComponentEntrySize = MinReferenceSize + 4;
constexpr int64 MinDynamicInstanceSize = 5 * 4 + MinReferenceSize + 4 + 4;
constexpr int64 MinForcedEntrySize = MinReferenceSize + 4;
constexpr int64 MinBucketSize = 3 * 4;
constexpr int64 CellSize = 3 * 4 + 2 * 2;
constexpr int64 MinChunkSize = 3 * 4;
constexpr int64 DistanceFieldValueSize = 4;

// Reads an element count and checks that the archive's remaining bytes can hold that many
// elements of at least MinElementSize bytes. Saving writes Count.
bool SerializeCount(FArchive& Ar, int32& Count, int64 MinElementSize, const TCHAR* What)
{
    Ar << Count;
    if (!Ar.IsLoading())
    {
        return true;
    }
    const int64 Remaining = Ar.GetRemainingBytes();
    if (Ar.HasError() || Count < 0 || (Remaining >= 0 && int64(Count) * MinElementSize > Remaining))
    {
        VT_LOG(LogLevel, Warning, TEXT("%s: level is damaged: %s holds %d entries, more than its data"), *Ar.GetDebugName(), What,
               Count);
        Ar.SetError();
        return false;
    }
    return true;
}

// Bools are stored as 32-bit values; anything but 0 is true.
void SerializeStoredBool(FArchive& Ar, bool& Value)
{
    uint32 Stored = Value ? 1u : 0u;
    Ar << Stored;
    Value = Stored != 0;
}

void SerializeInstance(FArchive& Ar, FStreamableTextureInstance& Instance)
{
    Ar << Instance.BoundsOrigin << Instance.BoundsRadius << Instance.TexelScale;
}

bool SerializeStaticTextureInstances(FArchive& Ar, TMap<UObject*, TArray<FStreamableTextureInstance>>& Map)
{
    int32 Count = Map.Num();
    if (!SerializeCount(Ar, Count, MinStaticEntrySize, TEXT("the static texture instance map")))
    {
        return false;
    }
    if (!Ar.IsLoading())
    {
        for (auto& Pair : Map)
        {
            UObject* Texture = Pair.Key;
            Ar << Texture;
            int32 InstanceCount = Pair.Value.Num();
            Ar << InstanceCount;
            for (FStreamableTextureInstance& Instance : Pair.Value)
            {
                SerializeInstance(Ar, Instance);
            }
        }
        return true;
    }
    Map.Empty();
    for (int32 Index = 0; Index < Count; ++Index)
    {
        UObject* Texture = nullptr;
        Ar << Texture;
        int32 InstanceCount = 0;
        if (!SerializeCount(Ar, InstanceCount, StaticInstanceSize, TEXT("a static texture's instance list")))
        {
            return false;
        }
        TArray<FStreamableTextureInstance> Instances;
        Instances.Reserve(InstanceCount);
        for (int32 Instance = 0; Instance < InstanceCount; ++Instance)
        {
            SerializeInstance(Ar, Instances[Instances.Emplace()]);
        }
        if (Ar.HasError())
        {
            return false;
        }
        Map.Add(Texture, Instances);
    }
    return true;
}

void SerializeDynamicInstance(FArchive& Ar, FDynamicTextureInstance& Instance)
{
    SerializeInstance(Ar, Instance);
    Ar << Instance.Texture;
    SerializeStoredBool(Ar, Instance.bAttached);
    Ar << Instance.OriginalRadius;
}

bool SerializeComponentTextureInstances(FArchive& Ar, TMap<TWeakObjectPtr<UObject>, TArray<FDynamicTextureInstance>>& Map)
{
    int32 Count = Map.Num();
    if (!SerializeCount(Ar, Count, MinComponentEntrySize, TEXT("the component texture instance map")))
    {
        return false;
    }
    if (!Ar.IsLoading())
    {
        for (auto& Pair : Map)
        {
            UObject* Component = Pair.Key.Get(true);
            Ar << Component;
            int32 InstanceCount = Pair.Value.Num();
            Ar << InstanceCount;
            for (FDynamicTextureInstance& Instance : Pair.Value)
            {
                SerializeDynamicInstance(Ar, Instance);
            }
        }
        return true;
    }
    Map.Empty();
    for (int32 Index = 0; Index < Count; ++Index)
    {
        UObject* Component = nullptr;
        Ar << Component;
        int32 InstanceCount = 0;
        if (!SerializeCount(Ar, InstanceCount, MinDynamicInstanceSize, TEXT("a component's texture instance list")))
        {
            return false;
        }
        TArray<FDynamicTextureInstance> Instances;
        Instances.Reserve(InstanceCount);
        for (int32 Instance = 0; Instance < InstanceCount; ++Instance)
        {
            SerializeDynamicInstance(Ar, Instances[Instances.Emplace()]);
        }
        if (Ar.HasError())
        {
            return false;
        }
        Map.Add(TWeakObjectPtr<UObject>(Component), Instances);
    }
    return true;
}

bool SerializeForcedStreamingTextures(FArchive& Ar, TMap<UObject*, bool>& Map)
{
    int32 Count = Map.Num();
    if (!SerializeCount(Ar, Count, MinForcedEntrySize, TEXT("the forced streaming texture map")))
    {
        return false;
    }
    if (!Ar.IsLoading())
    {
        for (auto& Pair : Map)
        {
            UObject* Texture = Pair.Key;
            Ar << Texture;
            SerializeStoredBool(Ar, Pair.Value);
        }
        return true;
    }
    Map.Empty();
    for (int32 Index = 0; Index < Count && !Ar.HasError(); ++Index)
    {
        UObject* Texture = nullptr;
        bool bForced = false;
        Ar << Texture;
        SerializeStoredBool(Ar, bForced);
        Map.Add(Texture, bForced);
    }
    return !Ar.HasError();
}

bool SerializeVisibilityCells(FArchive& Ar, FVisibilityCellGrid& Grid)
{
    Ar << Grid.BucketOriginX << Grid.BucketOriginY << Grid.CellSizeXY << Grid.CellSizeZ << Grid.CellBucketSize << Grid.NumCellBuckets;

    int32 BucketCount = Grid.Buckets.Num();
    if (!SerializeCount(Ar, BucketCount, MinBucketSize, TEXT("the visibility bucket array")))
    {
        return false;
    }
    if (Ar.IsLoading())
    {
        Grid.Buckets.Empty(BucketCount);
        Grid.Buckets.SetNum(BucketCount);
    }
    for (FVisibilityCellBucket& Bucket : Grid.Buckets)
    {
        Ar << Bucket.CellDataSize;

        int32 CellCount = Bucket.Cells.Num();
        if (!SerializeCount(Ar, CellCount, CellSize, TEXT("a visibility bucket's cell array")))
        {
            return false;
        }
        if (Ar.IsLoading())
        {
            Bucket.Cells.Empty(CellCount);
            Bucket.Cells.SetNum(CellCount);
        }
        for (FVisibilityCell& Cell : Bucket.Cells)
        {
            Ar << Cell.Min << Cell.ChunkIndex << Cell.DataOffset;
        }

        int32 ChunkCount = Bucket.DataChunks.Num();
        if (!SerializeCount(Ar, ChunkCount, MinChunkSize, TEXT("a visibility bucket's chunk array")))
        {
            return false;
        }
        if (Ar.IsLoading())
        {
            Bucket.DataChunks.Empty(ChunkCount);
            Bucket.DataChunks.SetNum(ChunkCount);
        }
        for (FVisibilityDataChunk& Chunk : Bucket.DataChunks)
        {
            SerializeStoredBool(Ar, Chunk.bCompressed);
            Ar << Chunk.UncompressedSize;
            int32 ByteCount = Chunk.Data.Num();
            if (!SerializeCount(Ar, ByteCount, 1, TEXT("a visibility chunk's data")))
            {
                return false;
            }
            if (Ar.IsLoading())
            {
                Chunk.Data.Empty(ByteCount);
                Chunk.Data.AddZeroed(ByteCount);
            }
            Ar.Serialize(Chunk.Data.GetData(), Chunk.Data.Num());
        }
        if (Ar.HasError())
        {
            return false;
        }
    }
    return !Ar.HasError();
}

bool SerializeVolumeDistanceField(FArchive& Ar, FVolumeDistanceField& Field)
{
    Ar << Field.VolumeMaxDistance << Field.VolumeBox.Min << Field.VolumeBox.Max << Field.VolumeBox.IsValid;
    Ar << Field.VolumeSizeX << Field.VolumeSizeY << Field.VolumeSizeZ;
    int32 Count = Field.Data.Num();
    if (!SerializeCount(Ar, Count, DistanceFieldValueSize, TEXT("the volume distance field")))
    {
        return false;
    }
    if (Ar.IsLoading())
    {
        Field.Data.Empty(Count);
        Field.Data.AddZeroed(Count);
    }
    for (uint32& Value : Field.Data)
    {
        Ar << Value;
    }
    return !Ar.HasError();
}

// A reference that older files hold at this place: read and dropped, written as null.
void SerializeDroppedReference(FArchive& Ar)
{
    UObject* Dropped = nullptr;
    Ar << Dropped;
}

void EmptyStoredData(ULevel& Level)
{
    Level.Actors.Empty();
    Level.ModelComponents.Empty();
    Level.StaticTextureInstances.Empty();
    Level.ComponentTextureInstances.Empty();
    Level.ForcedStreamingTextures.Empty();
    Level.PrecomputedLightVolume.ClearSamples();
    Level.VisibilityCells.Buckets.Empty();
    Level.VolumeDistanceField.Data.Empty();
}
}

void ULevel::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    if (Ar.IsLoading() && Ar.HasError())
    {
        return;
    }
    const int32 Version = Ar.GetPackageFileVersion();
    const auto Fail = [this, &Ar]() {
        Ar.SetError();
        if (Ar.IsLoading())
        {
            EmptyStoredData(*this);
        }
    };

    // The actor array: its owner (the level), then the actors.
    UObject* ActorsOwner = this;
    Ar << ActorsOwner;
    int32 ActorCount = Actors.Num();
    if (!SerializeCount(Ar, ActorCount, MinReferenceSize, TEXT("the actor array")))
    {
        return Fail();
    }
    if (Ar.IsLoading())
    {
        Actors.Empty(ActorCount);
        Actors.AddZeroed(ActorCount);
    }
    for (AActor*& Actor : Actors)
    {
        UObject* Object = Actor;
        Ar << Object;
        if (Ar.IsLoading())
        {
            Actor = Cast<AActor>(Object);
        }
    }

    Ar << URL;
    Ar << Model;

    int32 ModelComponentCount = ModelComponents.Num();
    if (!SerializeCount(Ar, ModelComponentCount, MinReferenceSize, TEXT("the model component array")))
    {
        return Fail();
    }
    if (Ar.IsLoading())
    {
        ModelComponents.Empty(ModelComponentCount);
        ModelComponents.AddZeroed(ModelComponentCount);
    }
    for (UObject*& Component : ModelComponents)
    {
        Ar << Component;
    }

    if (!Ar.IsFilterEditorOnly() || Version < VER_LEVEL_DROPPED_EDITOR_REFERENCE)
    {
        SerializeDroppedReference(Ar);
    }

    // Level scripts and navigation points have no classes in this build: their stored
    // references are read and dropped rather than trusted to be of a class that does not exist.
    UObject* ScriptActor = nullptr;
    Ar << ScriptActor;
    if (Ar.HasError())
    {
        return Fail();
    }

    // Every target this build cooks for supports texture streaming, so the maps are always
    // stored.
    if (!SerializeStaticTextureInstances(Ar, StaticTextureInstances) || !SerializeComponentTextureInstances(Ar, ComponentTextureInstances))
    {
        return Fail();
    }

    uint32 bCooked = Ar.IsCooking() ? 1u : 0u;
    Ar << bCooked;

    // A block that older builds filled and this one skips: written empty, skipped on load.
    int32 SkippedBytes = 0;
    Ar << SkippedBytes;
    if (Ar.IsLoading())
    {
        LevelFlags &= ~LevelFlag_TextureStreamingBuilt;
        const int64 Remaining = Ar.GetRemainingBytes();
        if (Ar.HasError() || SkippedBytes < 0 || (Remaining >= 0 && int64(SkippedBytes) > Remaining))
        {
            VT_LOG(LogLevel, Warning, TEXT("%s: level is damaged: its skipped block of %d bytes leaves the file"), *Ar.GetDebugName(),
                   SkippedBytes);
            return Fail();
        }
        Ar.Seek(Ar.GetPosition() + SkippedBytes);
    }

    if (Version < VER_LEVEL_DROPPED_REFERENCE_AFTER_BLOCK)
    {
        SerializeDroppedReference(Ar);
    }

    if (!SerializeForcedStreamingTextures(Ar, ForcedStreamingTextures))
    {
        return Fail();
    }

    if (!HasAnyFlags(RF_ClassDefaultObject) && Ar.IsPersistent())
    {
        if (UPackage* Package = GetOutermost())
        {
            Package->SetPackageFlags(PackageFlag_ContainsMap);
        }
    }

    UObject* ListStart = nullptr;
    UObject* ListEnd = nullptr;
    Ar << ListStart << ListEnd;

    if (HasAnyFlags(RF_ClassDefaultObject))
    {
        FBakedLightVolume Discarded;
        Ar << Discarded;
    }
    else
    {
        Ar << PrecomputedLightVolume;
    }
    if (Ar.HasError())
    {
        return Fail();
    }

    if (!SerializeVisibilityCells(Ar, VisibilityCells) || !SerializeVolumeDistanceField(Ar, VolumeDistanceField))
    {
        return Fail();
    }

    if (Version >= VER_LEVEL_TILE_INFO_FIRST && Version <= VER_LEVEL_TILE_INFO_LAST)
    {
        FTileLevelInfo Discarded;
        Ar << Discarded;
    }
    if (Ar.HasError())
    {
        return Fail();
    }
}

void ULevel::PostLoad()
{
    Super::PostLoad();
    // A level loaded with its world belongs to its outer, unless a world streams it in.
    OwningWorld = Cast<UWorld>(GetOuter());
    if (const TWeakObjectPtr<UWorld>* Streaming = UWorld::LevelStreamingOwningWorld.Find(GetOutermost()->GetFName()))
    {
        if (UWorld* StreamingWorld = Streaming->Get())
        {
            OwningWorld = StreamingWorld;
        }
    }
    ForcedStreamingTextures.Remove(nullptr);
    // The navigable geometry is kept only for a model that asks for it; the level model does
    // not exist yet, so none does.
    StaticNavigableGeometry.Empty();
}

void ULevel::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    ULevel* This = static_cast<ULevel*>(InThis);
    // Map keys are reported through copies: a collector may clear what it is handed, and a
    // key must not change while it is in the map.
    for (auto& Pair : This->StaticTextureInstances)
    {
        UObject* Texture = Pair.Key;
        Collector.AddReferencedObject(Texture, This);
    }
    for (auto& Pair : This->ComponentTextureInstances)
    {
        for (FDynamicTextureInstance& Instance : Pair.Value)
        {
            Collector.AddReferencedObject(Instance.Texture, This);
        }
    }
    for (auto& Pair : This->ForcedStreamingTextures)
    {
        UObject* Texture = Pair.Key;
        Collector.AddReferencedObject(Texture, This);
    }
    Collector.AddReferencedObjects(This->Actors, This);
    Collector.AddReferencedObject(This->Model, This);
    Collector.AddReferencedObjects(This->ModelComponents, This);
}
