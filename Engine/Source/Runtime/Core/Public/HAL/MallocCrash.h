// The crash allocator: fixed pools reserved from the OS at start-up, meant to serve the crashed
// thread once the normal allocator can no longer be trusted. It is constructed and its pools
// reserved, but it is never installed: no crashed thread is recorded, so every other thread that
// calls it sleeps forever.
#pragma once

#include "CoreTypes.h"
#include "HAL/CriticalSection.h"
#include "HAL/MemoryBase.h"

class FMallocCrash : public FMalloc
{
public:
    // The one crash allocator, constructed on the first call with the allocator it would replace.
    static FMallocCrash& Get(FMalloc* InPreviousAllocator = nullptr);

    virtual ~FMallocCrash() override;

    // Alignments above 16 are reported and ignored.
    virtual void* Malloc(SIZE_T Size, uint32 Alignment = DEFAULT_ALIGNMENT) override;
    virtual void* Realloc(void* Ptr, SIZE_T NewSize, uint32 Alignment = DEFAULT_ALIGNMENT) override;
    virtual void Free(void* Ptr) override;
    virtual bool IsThreadSafe() const override { return true; }
    virtual bool CheckHeap() override { return true; }
    // The size in the block's header; false for a pointer outside the crash pools.
    virtual bool QueryBlockSize(void* Ptr, SIZE_T& SizeOut) override;
    virtual const TCHAR* GetAllocatorName() override { return TEXT("MallocCrash"); }

    enum
    {
        NumPools = 14,
        MaxCellsPerPool = 2048,
        LARGE_MEMORYPOOL_SIZE = 2 * 1024 * 1024,
        // Bytes of the header in front of every block.
        HeaderSize = 16,
    };

protected:
    explicit FMallocCrash(FMalloc* InPreviousAllocator);

    // In front of every cell and every large-pool block; the data follows it.
    struct FCrashHeader
    {
        uint64 Size; // 0 while a cell is free
        uint8* Data;
    };

    struct FCrashPool
    {
        uint32 CellSize; // data size + HeaderSize
        uint32 MaxNumAllocations;
        FCrashHeader* Cells[MaxCellsPerPool];
    };

    bool IsOnCrashedThread() const;
    bool IsInSmallPool(const void* Ptr) const;
    bool IsInLargePool(const void* Ptr) const;
    FCrashPool* FindPoolForSize(SIZE_T Size) const;
    void* AllocateFromPool(FCrashPool& Pool, SIZE_T Size);
    void* AllocateFromLargePool(SIZE_T Size);

    FCriticalSection InternalLock;
    // The OS id of the crashed thread; 0 while none is recorded.
    uint32 CrashedThreadId;
    uint8* LargeMemoryPool;
    SIZE_T LargeMemoryPoolOffset;
    SIZE_T LargeMemoryPoolBytes;
    uint8* SmallMemoryPool;
    SIZE_T SmallMemoryPoolOffset;
    SIZE_T SmallMemoryPoolBytes;
    FMalloc* PreviousAllocator;
    FCrashPool* Pools[NumPools];
};
