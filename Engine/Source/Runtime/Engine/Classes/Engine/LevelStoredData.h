// What a level keeps for the renderer and the texture streamer and stores with its package:
// texture instances (static ones by texture, dynamic ones by component), the precomputed
// visibility cell grid and the volume distance field.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Math/Box.h"
#include "Math/Vector.h"

class UObject;

// One use of a texture by static geometry: a bounding sphere and the texel scale there.
struct FStreamableTextureInstance
{
    FVector BoundsOrigin;
    float BoundsRadius = 0.0f;
    float TexelScale = 0.0f;
};

// One use of a texture by a component that may move.
struct FDynamicTextureInstance : public FStreamableTextureInstance
{
    UObject* Texture = nullptr;
    bool bAttached = false;
    float OriginalRadius = 0.0f;
};

struct FVisibilityCell
{
    // Minimum corner of the cell.
    FVector Min;
    uint16 ChunkIndex = 0;
    uint16 DataOffset = 0;
};

struct FVisibilityDataChunk
{
    bool bCompressed = false;
    int32 UncompressedSize = 0;
    TArray<uint8> Data;
};

struct FVisibilityCellBucket
{
    int32 CellDataSize = 0;
    TArray<FVisibilityCell> Cells;
    TArray<FVisibilityDataChunk> DataChunks;
};

// Precomputed visibility: cells in buckets, with the data their lookups read.
struct FVisibilityCellGrid
{
    float BucketOriginX = 0.0f;
    float BucketOriginY = 0.0f;
    int32 CellSizeXY = 0;
    int32 CellSizeZ = 0;
    int32 CellBucketSize = 0;
    int32 NumCellBuckets = 0;
    // Taken from a program-wide counter; not stored.
    int32 Id = 0;
    TArray<FVisibilityCellBucket> Buckets;
};

struct FVolumeDistanceField
{
    float VolumeMaxDistance = 0.0f;
    FBox VolumeBox;
    int32 VolumeSizeX = 0;
    int32 VolumeSizeY = 0;
    int32 VolumeSizeZ = 0;
    TArray<uint32> Data;
};
