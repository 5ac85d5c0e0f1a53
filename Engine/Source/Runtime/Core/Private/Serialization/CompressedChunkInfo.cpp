/*
 * Reads or writes a chunk's offsets and sizes in one fixed order, the same operator serving both
 * directions.
 */
#include "Serialization/CompressedChunkInfo.h"
#include "Serialization/Archive.h"

FArchive& operator<<(FArchive& Ar, FCompressedChunkInfo& Chunk)
{
    Ar << Chunk.RawOffset << Chunk.RawSize << Chunk.StoredOffset << Chunk.StoredSize;
    return Ar;
}
