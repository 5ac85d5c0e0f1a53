// The engine's allocator: a size-class ("binned") allocator over whole OS pages.
//
// Requests below 32768 bytes are carved from 64 KiB pools, one list of pools per size class,
// each class behind its own lock; larger requests go to the OS in whole pages, with a small
// cache of recently released regions. The pool or OS region that owns a pointer is found from
// the pointer alone, through a hash of its page address, so no header precedes a block.
#pragma once

#include "CoreTypes.h"
#include "HAL/CriticalSection.h"
#include "HAL/MemoryBase.h"

#include <atomic>

class FMallocBinned final : public FMalloc
{
public:
    // PageSize must be a power of two of at least 4096. AddressLimit sizes the hash of page
    // addresses (4 GiB gives 8192 buckets with 4 KiB pages); any address works whatever it is.
    FMallocBinned(uint32 InPageSize, uint64 InAddressLimit);
    // Deletes the locks; releases no memory.
    virtual ~FMallocBinned() override;

    virtual void* Malloc(SIZE_T Size, uint32 Alignment = DEFAULT_ALIGNMENT) override;
    virtual void* Realloc(void* Ptr, SIZE_T NewSize, uint32 Alignment = DEFAULT_ALIGNMENT) override;
    virtual void Free(void* Ptr) override;
    // Runs CheckHeap and writes nothing.
    virtual void WriteAllocatorStats(FOutputDevice& Ar) override;
    virtual bool IsThreadSafe() const override { return true; }
    virtual bool CheckHeap() override;
    virtual bool QueryBlockSize(void* Ptr, SIZE_T& SizeOut) override;
    virtual const TCHAR* GetAllocatorName() override { return TEXT("binned"); }

    // Returns every cached OS region to the OS.
    void FlushOsCache();

    // The cache of released OS regions, newest last.
    uint32 GetCachedOsBlockCount() const;
    SIZE_T GetCachedOsBytes() const;
    void* GetCachedOsBlockAddress(uint32 Index) const;

    enum
    {
        NumSizeClasses = 42,
        // Requests whose rounded size is below this are pooled.
        PooledSizeLimit = 32768,
        // Table index of the head record of an OS allocation.
        OsTableIndex = 32770,
        // Bytes of a small-block pool.
        PoolBytes = 65536,
        MaxCachedOsBlocks = 32,
        MaxCachedOsBytes = 4 * 1024 * 1024,
        // Released regions above this size go back to the OS at once.
        MaxCachedRegionBytes = 65536,
    };

private:
    struct FPageRecord;
    struct FFreeRun;
    struct FAddressBucket;
    struct FOffsetRegion;

    // One cache line per table, so threads working in neighbouring classes do not
    // contend for the same line.
    struct alignas(64) FSizeClassTable
    {
        // Pools with free blocks, and pools without (doubly linked through the records).
        FPageRecord* FirstPool = nullptr;
        FPageRecord* FirstExhaustedPool = nullptr;
        // 0: the table is inactive (page pools without 64 KiB pages).
        uint32 BlockSize = 0;
        FCriticalSection Lock;
    };

    struct FCachedOsBlock
    {
        void* Address;
        SIZE_T Bytes;
    };

    SIZE_T RoundRequest(SIZE_T Size, uint32 Alignment) const;
    FSizeClassTable* ChooseTable(SIZE_T Size, uint32 Alignment, uint32& OutTableIndex, SIZE_T& OutPoolBytes);
    void* AllocateBlock(FSizeClassTable& Table, uint32 TableIndex, SIZE_T PoolBytesToCreate);
    FPageRecord* CreatePool(FSizeClassTable& Table, uint32 TableIndex, SIZE_T PoolBytesToCreate);
    void* AllocateOs(SIZE_T Size, uint32 Alignment);

    FPageRecord* FindHeadRecord(const void* Ptr, UPTRINT& OutHeadPage) const;
    FPageRecord* GetRecordForInsert(UPTRINT Page);
    FAddressBucket* CreateBuckets();
    FAddressBucket* TakeSpareBucket();

    void* TakeCachedRegion(SIZE_T Bytes, SIZE_T RegionAlignment, SIZE_T& OutRegionBytes);
    void* AllocateRegion(SIZE_T Bytes, SIZE_T RegionAlignment);
    void* AllocateRegionOrDie(SIZE_T Bytes, SIZE_T RegionAlignment);
    void ReleaseRegion(void* Start, SIZE_T Bytes);
    void FreeRegionToOs(void* Start);
    void AddOffsetRegion(UPTRINT Start, UPTRINT Base);
    UPTRINT TakeOffsetRegionBase(UPTRINT Start);
    void* AllocateBookkeeping(SIZE_T Bytes);

    uint32 PageSize;
    uint64 AddressLimit;
    uint32 PageShift;
    uint32 RecordsPerBucket;
    UPTRINT RecordMask;
    uint32 BucketShift;
    UPTRINT BucketCount;
    // Pages a pointer lookup may step back before it gives up.
    uint32 MaxLookupSteps;
    // Alignment that every OS region is known to have.
    SIZE_T OsGranularity;

    // Guards the buckets, the spare buckets, record insertion, the OS cache and the offset regions.
    mutable FCriticalSection MainLock;
    FSizeClassTable SizeClasses[NumSizeClasses];
    FSizeClassTable PagePoolTables[2];
    // Entry s < 32768: first class whose block size is at least s; 32768 + i: page pool i.
    FSizeClassTable* SizeToClass[OsTableIndex];

    std::atomic<FAddressBucket*> Buckets;
    FAddressBucket* SpareBuckets;

    FCachedOsBlock CachedBlocks[MaxCachedOsBlocks];
    uint32 CachedBlockCount;
    SIZE_T CachedBytes;

    // Regions whose OS allocation starts below their aligned start (open addressing by start).
    FOffsetRegion* OffsetRegions;
    SIZE_T OffsetRegionCapacity;
    SIZE_T OffsetRegionCount;
};
