// One chunk of a package stored in compressed chunks.
#pragma once

#include "CoreTypes.h"

class FArchive;

// Position and size of one compressed chunk: in the uncompressed package, then in the file.
struct FCompressedChunkInfo
{
    int32 RawOffset = 0;
    int32 RawSize = 0;
    int32 StoredOffset = 0;
    int32 StoredSize = 0;

    friend FArchive& operator<<(FArchive& Ar, FCompressedChunkInfo& Chunk);
};
