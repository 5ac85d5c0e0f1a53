// The engine's allocator: a size-class ("binned") allocator over whole OS pages.
//
// Requests below 32768 bytes are carved from 64 KiB pools, one list of pools per size class,
// each class behind its own lock; larger requests go to the OS in whole pages, with a small
// cache of recently released regions. The pool or OS region that owns a pointer is found from
// the pointer alone, through a hash of its page address, so no header precedes a block.
//
// The program's allocator also keeps, for each thread, a cache of free blocks of every size
// class in front of the locked pools, so that most small requests and frees take no lock.
// Blocks in a thread's cache count as in use in their pools; the cache goes back to the pools
// when the thread ends and on Trim.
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
    // bInThreadCaches puts a per-thread cache of free blocks in front of the size classes;
    // without it every small request and free goes straight to its class's locked pools.
    FMallocBinned(uint32 InPageSize, uint64 InAddressLimit, bool bInThreadCaches = false);
    // Deletes the locks; releases no memory. Threads must not use the allocator any more.
    virtual ~FMallocBinned() override;

    virtual void* Malloc(SIZE_T Size, uint32 Alignment = DEFAULT_ALIGNMENT) override;
    // Blocks of a region fresh from the OS are zero already and are not written; pooled blocks
    // and regions from the OS cache are zeroed.
    virtual void* MallocZeroed(SIZE_T Size, uint32 Alignment = DEFAULT_ALIGNMENT) override;
    virtual void* Realloc(void* Ptr, SIZE_T NewSize, uint32 Alignment = DEFAULT_ALIGNMENT) override;
    virtual void Free(void* Ptr) override;
    // Runs CheckHeap and writes nothing.
    virtual void WriteAllocatorStats(FOutputDevice& Ar) override;
    virtual bool IsThreadSafe() const override { return true; }
    // Checks every pool of every class (its list links, its free runs against its block count)
    // and the calling thread's cache; false when something is inconsistent.
    virtual bool CheckHeap() override;
    virtual bool QueryBlockSize(void* Ptr, SIZE_T& SizeOut) override;
    virtual const TCHAR* GetAllocatorName() override { return TEXT("binned"); }

    // Returns every cached OS region to the OS.
    void FlushOsCache();

    // Returns the blocks in the calling thread's cache to their pools; pools this empties go
    // to the OS cache as usual.
    void Trim();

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
    struct FThreadCache;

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

    // The table a pool's TableIndex names: the class of a request size below 32768, or page
    // pool TableIndex - 32768. ClassOfTableIndex gives its index in SizeClasses (at least
    // NumSizeClasses for a page pool).
    FORCEINLINE uint32 ClassOfTableIndex(uint32 TableIndex) const
    {
        return TableIndex < PooledSizeLimit ? SizeToClassIndex[(TableIndex + 7) >> 3] : NumSizeClasses + (TableIndex - PooledSizeLimit);
    }
    FORCEINLINE FSizeClassTable* TableOfIndex(uint32 TableIndex)
    {
        return TableIndex < PooledSizeLimit ? &SizeClasses[SizeToClassIndex[(TableIndex + 7) >> 3]] : &PagePoolTables[TableIndex - PooledSizeLimit];
    }
    FORCEINLINE const FSizeClassTable* TableOfIndex(uint32 TableIndex) const
    {
        return const_cast<FMallocBinned*>(this)->TableOfIndex(TableIndex);
    }

    void* MallocFromTables(SIZE_T Size, uint32 Alignment);
    void FreeWithLookup(void* Ptr);
    SIZE_T RoundRequest(SIZE_T Size, uint32 Alignment) const;
    FSizeClassTable* ChooseTable(SIZE_T Size, uint32 Alignment, uint32& OutTableIndex, SIZE_T& OutPoolBytes);
    void* AllocateBlock(FSizeClassTable& Table, uint32 TableIndex, SIZE_T PoolBytesToCreate);
    void* TakeBlockLocked(FSizeClassTable& Table, uint32 TableIndex, SIZE_T PoolBytesToCreate);
    void FreeBlocksLocked(FSizeClassTable& Table, FPageRecord* Record, UPTRINT HeadPage, void* Ptr, uint32 Count);
    FPageRecord* CreatePool(FSizeClassTable& Table, uint32 TableIndex, SIZE_T PoolBytesToCreate);
    // bOutFresh (optional): true when the region came from the OS rather than the OS cache.
    void* AllocateOs(SIZE_T Size, uint32 Alignment, bool* bOutFresh = nullptr);

    FPageRecord* FindHeadRecord(const void* Ptr, UPTRINT& OutHeadPage) const;
    FPageRecord* FindRecords(const FAddressBucket* Table, UPTRINT Key) const;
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
    // Zeroed bookkeeping that is never given back (record pages, spare buckets, thread caches),
    // carved from larger OS regions so that each piece costs no call of its own.
    void* CarveBookkeeping(SIZE_T Bytes, SIZE_T Alignment);

    FThreadCache* GetThreadCache();
    FThreadCache* FindThreadCache();
    void* RefillThreadCache(FThreadCache& Cache, uint32 ClassIndex, uint32 TableIndex);
    void ReturnCachedBlocks(FThreadCache& Cache, uint32 ClassIndex, uint32 Count);
    void ReturnThreadCache(FThreadCache& Cache);
    static void OnThreadExit(void* Value);

    bool CheckPoolList(const FSizeClassTable& Table, FPageRecord* const& Head, bool bExhausted) const;
    bool CheckThreadCache(FThreadCache& Cache);

    // Read on every call and written only by the constructor (Buckets once), so they share
    // no cache line with anything that the locks guard.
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
    std::atomic<FAddressBucket*> Buckets;
    // Matches the calling thread's current cache record when it holds this allocator's cache;
    // an id no thread holds for an allocator without thread caches.
    uint64 ThreadCacheOwnerId;
    bool bThreadCaches;
    // Holds each thread's cache; its destructor returns the cache when the thread ends.
    uint32 ThreadCacheKey;
    // Entry (s + 7) / 8: the index in SizeClasses of the first class whose block size is at
    // least s, for every s below 32768 (every class is a multiple of 8, so s and s rounded up
    // to 8 share a class).
    uint8 SizeToClassIndex[PooledSizeLimit / 8 + 1];

    // Guards the buckets, the spare buckets, record insertion, the OS cache, the offset regions,
    // the spare thread caches and the carving of bookkeeping.
    alignas(64) mutable FCriticalSection MainLock;
    FSizeClassTable SizeClasses[NumSizeClasses];
    FSizeClassTable PagePoolTables[2];

    FAddressBucket* SpareBuckets;
    // Caches of threads that ended, kept for new threads.
    FThreadCache* SpareThreadCaches;
    // The rest of the region that CarveBookkeeping cuts pieces from.
    uint8* BookkeepingNext;
    uint8* BookkeepingEnd;

    FCachedOsBlock CachedBlocks[MaxCachedOsBlocks];
    uint32 CachedBlockCount;
    SIZE_T CachedBytes;

    // Regions whose OS allocation starts below their aligned start (open addressing by start).
    FOffsetRegion* OffsetRegions;
    SIZE_T OffsetRegionCapacity;
    SIZE_T OffsetRegionCount;
};
