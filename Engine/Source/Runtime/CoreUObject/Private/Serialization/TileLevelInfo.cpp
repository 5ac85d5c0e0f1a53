// The tile description's stored form and its reader. The block is read from package files,
// which are untrusted: a damaged block fails the read and leaves the description at its
// defaults.
#include "UObject/TileLevelInfo.h"

#include "HAL/FileManager.h"
#include "Logging/LogMacros.h"
#include "Serialization/Archive.h"
#include "UObject/AsyncFileArchive.h"
#include "UObject/Package.h"
#include "UObject/PackageFileSummary.h"
#include "UObject/PropertyBase.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogTileLevelInfo, Log, VeryVerbose);

namespace
{
// Package file versions at which the fields of the tile description appear.
constexpr int32 VER_TILE_LAYER_STREAMING_DISTANCE = 268;
constexpr int32 VER_TILE_LOD_ENTRIES = 316;
constexpr int32 VER_TILE_ZORDER = 319;
constexpr int32 VER_TILE_LAYER_STREAMING_ENABLED = 329;

// Stored size of one level-of-detail entry: five 32-bit values.
constexpr int64 TileLevelLODStoredSize = 20;

// Bools are stored as uint32 0 or 1; any other stored value reads as true.
void SerializeStoredBool(FArchive& Ar, bool& Value)
{
    uint32 Stored = Value ? 1u : 0u;
    Ar << Stored;
    if (Ar.IsLoading())
    {
        Value = Stored != 0;
    }
}

void SerializeLOD(FArchive& Ar, FTileLevelLOD& LOD)
{
    Ar << LOD.RelativeDistance;
    for (int32& Value : LOD.Reserved)
    {
        Ar << Value;
    }
}
}

FArchive& operator<<(FArchive& Ar, FTileLevelInfo& Info)
{
    const int32 Version = Ar.GetPackageFileVersion();

    Ar << Info.Position.X << Info.Position.Y;
    Ar << Info.Bounds.Min << Info.Bounds.Max << Info.Bounds.IsValid;
    Ar << Info.Layer.Name << Info.Layer.Reserved0 << Info.Layer.Reserved1.X << Info.Layer.Reserved1.Y;
    if (Version >= VER_TILE_LAYER_STREAMING_DISTANCE)
    {
        Ar << Info.Layer.StreamingDistance;
    }
    if (Version >= VER_TILE_LAYER_STREAMING_ENABLED)
    {
        SerializeStoredBool(Ar, Info.Layer.StreamingEnabled);
    }
    if (Version >= VER_TILE_LAYER_STREAMING_DISTANCE)
    {
        SerializeStoredBool(Ar, Info.HiddenInTileView);
        Ar << Info.ParentPackageName;
    }
    if (Version >= VER_TILE_LOD_ENTRIES)
    {
        int32 Count = Info.LODEntries.Num();
        Ar << Count;
        if (Ar.IsLoading())
        {
            // The count comes from the file: refuse one the remaining bytes cannot hold.
            const int64 Remaining = Ar.GetTotalSize() - Ar.GetPosition();
            if (Ar.HasError() || Count < 0 || int64(Count) * TileLevelLODStoredSize > Remaining)
            {
                Ar.SetError();
                Info.LODEntries.Empty();
                return Ar;
            }
            Info.LODEntries.Empty(Count);
            for (int32 Index = 0; Index < Count; ++Index)
            {
                Info.LODEntries.Add(FTileLevelLOD());
                SerializeLOD(Ar, Info.LODEntries.Last());
            }
        }
        else
        {
            for (FTileLevelLOD& LOD : Info.LODEntries)
            {
                SerializeLOD(Ar, LOD);
            }
        }
        Ar.CountBytes(SIZE_T(Info.LODEntries.Num()) * sizeof(FTileLevelLOD), Info.LODEntries.GetAllocatedSize());
    }
    if (Version >= VER_TILE_ZORDER)
    {
        Ar << Info.ZOrder;
    }
    if (Ar.HasAnyPortFlags(PORT_PlayInEditorCopy))
    {
        Ar << Info.AbsolutePosition.X << Info.AbsolutePosition.Y;
    }
    return Ar;
}

bool ReadTileLevelInfo(const FString& FileName, FTileLevelInfo& Info)
{
    Info = FTileLevelInfo();

    FArchive* Reader = IFileManager::Get().OpenReader(*FileName);
    if (Reader == nullptr)
    {
        return false;
    }

    FPackageSummary Summary;
    *Reader << Summary;

    bool bResult = false;
    if (!Reader->HasError() && Summary.Tag == PACKAGE_FILE_TAG)
    {
        bResult = true;
        if (Summary.TileInfoOffset != 0)
        {
            if ((Summary.PackageFlags & PackageFlag_StoredCompressed) != 0 &&
                !Reader->SetCompressedChunks(&Summary.ChunkTable, Summary.ChunkCompressionFlags))
            {
                // The summary set the byte order of the package on the plain reader.
                const bool bByteSwapping = Reader->IsByteSwapping();
                delete Reader;
                FArchiveAsyncFileReader* AsyncReader = new FArchiveAsyncFileReader(*FileName);
                AsyncReader->SetByteSwapping(bByteSwapping);
                AsyncReader->UseChunkTable(&Summary.ChunkTable, Summary.ChunkCompressionFlags);
                Reader = AsyncReader;
            }
            if (!Reader->HasError())
            {
                Reader->Seek(Summary.TileInfoOffset);
                Reader->SetPackageFileVersion(Summary.FileVersion);
                *Reader << Info;
            }
            if (Reader->HasError())
            {
                VT_LOG(LogTileLevelInfo, Warning, TEXT("Package %s is damaged: its world tile description at offset %d cannot be read"),
                       *FileName, Summary.TileInfoOffset);
                Info = FTileLevelInfo();
                bResult = false;
            }
        }
    }

    // The async reader waits for its outstanding reads before it is deleted.
    delete Reader;
    return bResult;
}
