/*
 * Recycles fixed-size memory chunks: Allocate reuses a spare block from Blocks or mallocs one of
 * Blocks' block size, Free hands chunks back to Blocks, and the destructor frees every spare left.
 */
#include "HAL/ChunkPagePools.h"
#include "HAL/Memory.h"

FChunkPagePool::FChunkPagePool(SIZE_T InChunkSize)
    : Blocks(InChunkSize)
    , NumInUse(0)
    , NumSpare(0)
{
}

FChunkPagePool::~FChunkPagePool()
{
    while (void* Chunk = Blocks.AllocateSpare())
    {
        FMemory::Free(Chunk);
        NumSpare.fetch_sub(1);
    }
}

void* FChunkPagePool::Allocate()
{
    // Counted before either path is taken, so NumInUse includes chunks fresh from malloc.
    NumInUse.fetch_add(1);
    if (void* Chunk = Blocks.AllocateSpare())
    {
        NumSpare.fetch_sub(1);
        return Chunk;
    }
    return FMemory::Malloc(Blocks.GetBlockSize());
}

void FChunkPagePool::Free(void* Chunk)
{
    NumInUse.fetch_sub(1);
    NumSpare.fetch_add(1);
    Blocks.Free(Chunk);
}

FChunkPagePool& FChunkPagePools::GetLargePool()
{
    static FChunkPagePool Pool(LargeChunkSize);
    return Pool;
}

FChunkPagePool& FChunkPagePools::GetSmallPool()
{
    static FChunkPagePool Pool(SmallChunkSize);
    return Pool;
}
