// The two process-wide pools of memory-stack chunks, 64 KiB and 1 KiB. Chunks given back
// stay in their pool for reuse and never return to the allocator while the program runs,
// so steady frame-by-frame use of the memory stacks does not reach the allocator.
#pragma once

#include "CoreTypes.h"
#include "HAL/LockFreeList.h"

#include <atomic>

// Chunks of one size on a lock-free stack, with two counts changed atomically: chunks in
// use (+1 at every Allocate, pooled or new; -1 at every Free) and spare chunks held
// (-1 when Allocate takes a pooled chunk, +1 at every Free, -1 for each chunk freed at exit).
// Safe from any thread.
class FChunkPagePool
{
public:
    explicit FChunkPagePool(SIZE_T InChunkSize);
    // Frees every spare chunk to the allocator.
    ~FChunkPagePool();

    FChunkPagePool(const FChunkPagePool&) = delete;
    FChunkPagePool& operator=(const FChunkPagePool&) = delete;

    // A spare chunk, else a new one from FMemory.
    void* Allocate();
    // Keeps the chunk for a later Allocate.
    void Free(void* Chunk);

    SIZE_T GetChunkSize() const { return Blocks.GetBlockSize(); }
    int32 GetNumInUse() const { return NumInUse.load(); }
    int32 GetNumSpare() const { return NumSpare.load(); }

private:
    FLockFreeBlockPool Blocks;
    std::atomic<int32> NumInUse;
    std::atomic<int32> NumSpare;
};

struct FChunkPagePools
{
    static constexpr uint32 LargeChunkSize = 65536;
    static constexpr uint32 SmallChunkSize = 1024;

    // Each pool is built on first use, after the link pool, and destroyed at exit.
    static FChunkPagePool& GetLargePool();
    static FChunkPagePool& GetSmallPool();
};
