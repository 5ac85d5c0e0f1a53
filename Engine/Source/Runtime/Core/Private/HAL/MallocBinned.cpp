// The binned allocator.
//
// Finding the owner of a pointer: every page of address space that holds a pool has a 32-byte
// page record; an OS allocation has one on its first page. The records of P / 32 consecutive
// pages share one OS page, reached through an FAddressBucket whose key is the page address
// shifted right by BucketShift. Buckets sit in a fixed array of BucketCount entries; the home
// bucket of a key is Buckets[key & (BucketCount - 1)], and keys that collide live in a chain of
// spare buckets behind the home bucket. The array is used as the OS hands it out, zeroed: an
// untouched bucket is empty and ends its chain, so only the pages of buckets in use are ever
// touched. Keys are full pointer-width values compared in the
// ring, so any address of a 64-bit process is found and none is truncated. BucketCount comes
// from the address limit given to the constructor; it only spreads keys, it limits nothing.
//
// Lock rule: a size-class table's lock, then MainLock; never two table locks. Looking up a
// record takes no lock: buckets and record pages are only ever added (published with release
// stores), and the records of a live block never change while it is live.
//
// Alignment: a pool starts on a page boundary, so a class serves alignment A when its block
// size is a multiple of A and A is at most a page; above 16 the first such class at or above
// the size is taken, and without one the request goes to the OS. OS regions are page-aligned.
// A region that needs more (an alignment above the page size, or a page size above the OS's)
// is over-allocated and handed out from an aligned start inside it; the OS base of such a
// region is kept in a small table keyed by that start, so the region can be returned whole.
//
// Thread caches: with them, each thread keeps per size class a singly linked list of free
// blocks (the link in a block's first 8 bytes), at most a class-dependent count. Malloc pops
// from the list and Free pushes onto it, without a lock; an empty list takes half its limit
// from the pools under the class lock, and a list over its limit gives half back the same way,
// so the locks are taken once per batch. A block moves between threads freely: it goes to the
// cache of whichever thread frees it. To the pools, cached blocks are taken (counted in their
// pool's Taken), so a pool is released only once no cache holds any of its blocks. A thread
// finds its cache through a thread-local record naming the allocator that owns it (so several
// allocators can coexist, each with its own id) and keeps it under a pthread key of the
// allocator, whose destructor returns the cache when the thread ends. Page pools are not cached.
//
// All bookkeeping (buckets, record pages, spare buckets, the offset-region table, the thread
// caches) comes straight from the OS, never from the allocator itself, so allocating can never
// recurse.
#include "HAL/MallocBinned.h"

#include "HAL/Memory.h"
#include "HAL/PlatformMemory.h"
#include "Misc/AssertionMacros.h"
#include "Misc/FatalError.h"

#include <algorithm>
#include <new>

#include <pthread.h>

// Written into the first block of a run of consecutive free blocks. The successor is held as
// a byte offset from this run (0: none) rather than a pointer, so that the header fits the
// 8-byte class of a 64-bit process; runs of one pool are never more than a pool apart.
struct FMallocBinned::FFreeRun
{
    int32 NextOffset;
    uint32 Count;
};

struct FMallocBinned::FPageRecord
{
    // Blocks of the pool in use.
    uint16 Taken;
    // Pool head: the request size that created the pool (its class gives the table back),
    // 32768 + i for page pool i, or OsTableIndex. Further page k of a pool: k - 1.
    uint16 TableIndex;
    // Pool head: bytes of all its blocks. OS allocation: its request size, clamped to 32 bits
    // (the full value is OsRequestSize). 0 on further pages and on released pools.
    uint32 AllocSize;
    union
    {
        FFreeRun* FirstFree;
        // OS allocation: the bytes of its region.
        SIZE_T OsBytes;
        // Further page of a pool: 1 + the index of its size class when thread caches may hold
        // its blocks, else 0. It lets Free find a block's class without reaching the head.
        SIZE_T CachedClass;
    };
    union
    {
        FPageRecord* Next;
        // OS allocation: the rounded request size.
        SIZE_T OsRequestSize;
    };
    // The pointer that points at this record (a list head or the previous record's Next).
    FPageRecord** PrevLink;
};

// All zero: an empty bucket at the end of its chain. 32 bytes, so none straddles a cache line.
struct alignas(32) FMallocBinned::FAddressBucket
{
    std::atomic<UPTRINT> Key;
    // Null while the bucket is unused.
    std::atomic<FPageRecord*> Records;
    // Next bucket of the home bucket's chain; null at its end.
    std::atomic<FAddressBucket*> Next;
};

struct FMallocBinned::FThreadCache
{
    struct FBin
    {
        // Free blocks of the class, each holding the address of the next.
        void* Head;
        // Consecutive blocks RunNext, RunNext + BlockSize, ... (RunCount of them) taken from a
        // pool's untouched tail. Nothing is written into them before they are handed out, so
        // a page of the run is first touched by the caller that gets a block on it.
        uint8* RunNext;
        // Blocks in the list and in the run.
        uint32 Count;
        uint32 RunCount;
        uint32 BlockSize;
        // Above this many blocks half of them go back to the pools.
        uint16 Limit;
        // Blocks the next refill takes: it starts near one page's worth and doubles with each
        // refill up to half the limit, so a class a thread uses a few times costs it a few
        // blocks, not a batch of pages it never touches.
        uint16 RefillBlocks;

        // The list first (its blocks are already touched), then the run; null when empty.
        FORCEINLINE void* TakeBlock()
        {
            if (void* Block = Head)
            {
                Head = *static_cast<void**>(Block);
                --Count;
                return Block;
            }
            if (RunCount != 0)
            {
                uint8* Block = RunNext;
                RunNext = Block + BlockSize;
                --RunCount;
                --Count;
                return Block;
            }
            return nullptr;
        }
    };

    FBin Bins[NumSizeClasses];
    FMallocBinned* Owner;
    // Next spare cache while the cache belongs to no thread.
    FThreadCache* NextSpare;
};

// A region handed out aligned at Start whose OS allocation begins at Base < Start.
struct FMallocBinned::FOffsetRegion
{
    UPTRINT Start; // 0: empty slot
    UPTRINT Base;
};

namespace
{
    const uint32 BlockSizes[FMallocBinned::NumSizeClasses] = {
        8, 16, 32, 48, 64, 80, 96, 112, 128, 160, 192, 224, 256, 288, 320, 384, 448, 512, 576, 640, 704,
        768, 896, 1024, 1168, 1360, 1632, 2048, 2336, 2720, 3264, 4096, 4672, 5456, 6544, 8192, 9360, 10912,
        13104, 16384, 21840, 32768,
    };

    // Beyond this a request cannot be rounded and padded without overflow; it cannot be met anyway.
    constexpr SIZE_T MaxRequestSize = SIZE_T(1) << 62;

    // Requests whose alignment is at most this need no search for a suitable class: every class
    // from 16 bytes up is a multiple of 16, and a rounded request is at least its alignment.
    constexpr uint32 ClassSpacing = 16;

    uint32 CeilLog2(uint64 Value)
    {
        uint32 Log = 0;
        while ((uint64(1) << Log) < Value)
        {
            ++Log;
        }
        return Log;
    }

    FORCEINLINE UPTRINT AlignUp(UPTRINT Value, UPTRINT Alignment)
    {
        return (Value + Alignment - 1) & ~(Alignment - 1);
    }

    FORCEINLINE bool IsAligned(const void* Ptr, UPTRINT Alignment)
    {
        return (reinterpret_cast<UPTRINT>(Ptr) & (Alignment - 1)) == 0;
    }

    // The calling thread's current cache, with the id of the allocator it belongs to (ids start
    // at 1; an allocator without thread caches has one that no thread holds). Threads start
    // with {0, null}, which matches no allocator.
    struct FThreadCacheSlot
    {
        uint64 OwnerId;
        void* Cache;
    };
    thread_local FThreadCacheSlot GThreadCacheSlot;
    // Set once a cache of the thread was returned at its end: later calls on the thread (from
    // other thread-exit destructors) go straight to the pools.
    thread_local bool GThreadCachesClosed;

    std::atomic<uint64> GNextThreadCacheOwnerId{1};

    // Bytes of blocks a thread's cache may hold per class, and the bounds of its block count.
    constexpr uint32 ThreadCacheBytesPerClass = 65536;
    constexpr uint32 MinThreadCacheBlocks = 4;
    constexpr uint32 MaxThreadCacheBlocks = 256;
    // Bytes of blocks the first refill of a class takes.
    constexpr uint32 FirstRefillBytes = 4096;
    // Blocks given back to the pools under one taking of the lock. The batches live on the
    // stack, which is small on some threads.
    constexpr uint32 ReturnBatchBlocks = 64;

    FORCEINLINE void* NextCachedBlock(void* Block)
    {
        return *static_cast<void**>(Block);
    }

    FORCEINLINE void SetNextCachedBlock(void* Block, void* Next)
    {
        *static_cast<void**>(Block) = Next;
    }

    VT_NORETURN void FatalOutOfMemory(SIZE_T Bytes)
    {
        LowLevelFatalError("Runtime/Core/Private/GenericPlatform/GenericPlatformMemory", 54,
            TEXT("Ran out of memory allocating %llu bytes with alignment %u"), static_cast<unsigned long long>(Bytes), 0u);
    }

    template <typename RunType>
    FORCEINLINE RunType* NextRun(RunType* Run)
    {
        return Run->NextOffset == 0 ? nullptr : reinterpret_cast<RunType*>(reinterpret_cast<uint8*>(Run) + Run->NextOffset);
    }

    template <typename RunType>
    FORCEINLINE void SetNextRun(RunType* Run, RunType* Next)
    {
        Run->NextOffset = Next == nullptr
            ? 0
            : static_cast<int32>(reinterpret_cast<uint8*>(Next) - reinterpret_cast<uint8*>(Run));
    }

    template <typename RecordType>
    FORCEINLINE void LinkAtHead(RecordType*& Head, RecordType* Record)
    {
        Record->Next = Head;
        if (Head != nullptr)
        {
            Head->PrevLink = &Record->Next;
        }
        Head = Record;
        Record->PrevLink = &Head;
    }

    template <typename RecordType>
    FORCEINLINE void Unlink(RecordType* Record)
    {
        *Record->PrevLink = Record->Next;
        if (Record->Next != nullptr)
        {
            Record->Next->PrevLink = Record->PrevLink;
        }
        Record->Next = nullptr;
        Record->PrevLink = nullptr;
    }
}

FMallocBinned::FMallocBinned(uint32 InPageSize, uint64 InAddressLimit, bool bInThreadCaches)
    : PageSize(InPageSize)
    , AddressLimit(InAddressLimit)
    , Buckets(nullptr)
    , ThreadCacheOwnerId(~uint64(0))
    , bThreadCaches(false)
    , ThreadCacheKey(0)
    , SpareBuckets(nullptr)
    , SpareThreadCaches(nullptr)
    , BookkeepingNext(nullptr)
    , BookkeepingEnd(nullptr)
    , CachedBlocks{}
    , CachedBlockCount(0)
    , CachedBytes(0)
    , OffsetRegions(nullptr)
    , OffsetRegionCapacity(0)
    , OffsetRegionCount(0)
{
    static_assert(sizeof(FFreeRun) <= 8, "A run header must fit the 8-byte class");
    static_assert(sizeof(FPageRecord) == 32, "A page of records holds the records of PageSize / 32 pages");
    static_assert(sizeof(FAddressBucket) == 32, "A spare page is cut into PageSize / 32 buckets");
    VT_CHECK(PageSize >= 4096 && (PageSize & (PageSize - 1)) == 0);

    PageShift = CeilLog2(PageSize);
    RecordsPerBucket = PageSize / sizeof(FPageRecord);
    const uint32 RecordShift = CeilLog2(RecordsPerBucket);
    RecordMask = (UPTRINT(1) << RecordShift) - 1;
    BucketShift = PageShift + RecordShift;
    BucketCount = static_cast<UPTRINT>(AddressLimit >> BucketShift);
    if (BucketCount == 0 || (BucketCount & (BucketCount - 1)) != 0)
    {
        // The home bucket is found by masking: keep the count a power of two.
        BucketCount = UPTRINT(1) << CeilLog2(BucketCount == 0 ? 1 : BucketCount);
    }
    MaxLookupSteps = PoolBytes / PageSize + 1;

    // The OS hands out regions aligned to its page size; regions that must be aligned further
    // (a page size above the OS's, or an alignment above the page size) are over-allocated.
    const SIZE_T OsPageSize = FPlatformMemory::GetConstants().PageSize;
    OsGranularity = (OsPageSize >= 4096 && (OsPageSize & (OsPageSize - 1)) == 0) ? OsPageSize : 4096;

    for (uint32 Index = 0; Index < NumSizeClasses; ++Index)
    {
        SizeClasses[Index].BlockSize = BlockSizes[Index];
    }
    PagePoolTables[0].BlockSize = PageSize == 65536 ? 49152 : 0;
    PagePoolTables[1].BlockSize = PageSize == 65536 ? 98304 : 0;

    uint32 ClassIndex = 0;
    for (uint32 Size = 0; Size <= PooledSizeLimit; Size += 8)
    {
        while (SizeClasses[ClassIndex].BlockSize < Size)
        {
            ++ClassIndex;
        }
        SizeToClassIndex[Size / 8] = static_cast<uint8>(ClassIndex);
    }

    pthread_key_t Key;
    if (bInThreadCaches && pthread_key_create(&Key, &FMallocBinned::OnThreadExit) == 0)
    {
        static_assert(sizeof(pthread_key_t) <= sizeof(ThreadCacheKey), "A pthread key must fit ThreadCacheKey");
        ThreadCacheKey = static_cast<uint32>(Key);
        ThreadCacheOwnerId = GNextThreadCacheOwnerId.fetch_add(1, std::memory_order_relaxed);
        bThreadCaches = true;
    }
}

FMallocBinned::~FMallocBinned()
{
    if (bThreadCaches)
    {
        // Caches still held by live threads are left as they are: no call may reach this
        // allocator any more, and the key's destructor no longer runs for them.
        pthread_key_delete(static_cast<pthread_key_t>(ThreadCacheKey));
    }
}

// ---------------------------------------------------------------- thread caches

FORCEINLINE FMallocBinned::FThreadCache* FMallocBinned::GetThreadCache()
{
    const FThreadCacheSlot& Slot = GThreadCacheSlot;
    if (VT_LIKELY(Slot.OwnerId == ThreadCacheOwnerId))
    {
        return static_cast<FThreadCache*>(Slot.Cache);
    }
    return FindThreadCache();
}

FORCENOINLINE FMallocBinned::FThreadCache* FMallocBinned::FindThreadCache()
{
    if (!bThreadCaches || GThreadCachesClosed)
    {
        return nullptr;
    }
    const pthread_key_t Key = static_cast<pthread_key_t>(ThreadCacheKey);
    FThreadCache* Cache = static_cast<FThreadCache*>(pthread_getspecific(Key));
    if (Cache == nullptr)
    {
        {
            FScopeLock Lock(&MainLock);
            Cache = SpareThreadCaches;
            if (Cache != nullptr)
            {
                SpareThreadCaches = Cache->NextSpare;
            }
        }
        if (Cache == nullptr)
        {
            // Zeroed by the OS. Caches of different threads never share a cache line (nor the
            // neighbouring line that may be fetched with it).
            Cache = static_cast<FThreadCache*>(CarveBookkeeping(sizeof(FThreadCache), 128));
            Cache->Owner = this;
            for (uint32 ClassIndex = 0; ClassIndex < NumSizeClasses; ++ClassIndex)
            {
                const uint32 Blocks = ThreadCacheBytesPerClass / SizeClasses[ClassIndex].BlockSize;
                Cache->Bins[ClassIndex].Limit = static_cast<uint16>(std::clamp(Blocks, MinThreadCacheBlocks, MaxThreadCacheBlocks));
                Cache->Bins[ClassIndex].BlockSize = SizeClasses[ClassIndex].BlockSize;
            }
        }
        // A new thread starts every class with small refills.
        for (uint32 ClassIndex = 0; ClassIndex < NumSizeClasses; ++ClassIndex)
        {
            FThreadCache::FBin& Bin = Cache->Bins[ClassIndex];
            const uint32 Blocks = FirstRefillBytes / SizeClasses[ClassIndex].BlockSize;
            Bin.RefillBlocks = static_cast<uint16>(std::clamp(Blocks, 1u, Bin.Limit / 2u));
        }
        Cache->NextSpare = nullptr;
        if (pthread_setspecific(Key, Cache) != 0)
        {
            // Without the key nothing would return the cache when the thread ends.
            FScopeLock Lock(&MainLock);
            Cache->NextSpare = SpareThreadCaches;
            SpareThreadCaches = Cache;
            return nullptr;
        }
    }
    GThreadCacheSlot = FThreadCacheSlot{ThreadCacheOwnerId, Cache};
    return Cache;
}

// Under the lock only the pool records and run headers change: a pool whose free blocks all fit
// the batch hands over its whole chain of runs at once (and counts every block as taken), any
// other gives blocks from the end of its first run. After the lock is released the first span of
// more than one block becomes the bin's run and is left untouched; the other blocks are linked
// into the list, so other threads do not wait while this one touches their memory.
void* FMallocBinned::RefillThreadCache(FThreadCache& Cache, uint32 ClassIndex, uint32 TableIndex)
{
    struct FTaken
    {
        // Blocks From, From + BlockSize, ... (Count of them); or, with Count 0, a chain of runs.
        uint8* From;
        uint32 Count;
    };
    FSizeClassTable& Table = SizeClasses[ClassIndex];
    FThreadCache::FBin& Bin = Cache.Bins[ClassIndex];
    const SIZE_T BlockSize = Table.BlockSize;
    const uint32 Wanted = Bin.RefillBlocks;
    Bin.RefillBlocks = static_cast<uint16>(std::min(2u * Wanted, Bin.Limit / 2u));
    // Every entry holds at least one block, and a refill wants at most half the largest limit.
    FTaken Taken[MaxThreadCacheBlocks / 2];
    uint32 TakenCount = 0;
    uint32 Got = 0;

    Table.Lock.Lock();
    while (Got < Wanted)
    {
        FPageRecord* Pool = Table.FirstPool;
        if (Pool == nullptr)
        {
            if (Got > 0)
            {
                // No pool is made just to fill the batch.
                break;
            }
            Pool = CreatePool(Table, TableIndex, PoolBytes);
        }
        const uint32 BlockCount = static_cast<uint32>(Pool->AllocSize / BlockSize);
        const uint32 FreeCount = BlockCount - Pool->Taken;
        if (FreeCount <= Wanted - Got)
        {
            Taken[TakenCount++] = FTaken{reinterpret_cast<uint8*>(Pool->FirstFree), 0};
            Pool->FirstFree = nullptr;
            Pool->Taken = static_cast<uint16>(BlockCount);
            Unlink(Pool);
            LinkAtHead(Table.FirstExhaustedPool, Pool);
            Got += FreeCount;
            continue;
        }
        FFreeRun* Run = Pool->FirstFree;
        const uint32 Count = Run->Count < Wanted - Got ? Run->Count : Wanted - Got;
        Run->Count -= Count;
        Pool->Taken = static_cast<uint16>(Pool->Taken + Count);
        Taken[TakenCount++] = FTaken{reinterpret_cast<uint8*>(Run) + BlockSize * Run->Count, Count};
        Got += Count;
        if (Run->Count == 0)
        {
            Pool->FirstFree = NextRun(Run);
            if (Pool->FirstFree == nullptr)
            {
                Unlink(Pool);
                LinkAtHead(Table.FirstExhaustedPool, Pool);
            }
        }
    }
    Table.Lock.Unlock();

    // The bin was empty, run included, or no refill would have been asked for.
    void* Head = Bin.Head;
    auto AddBlocks = [&Head, &Bin, BlockSize](uint8* From, uint32 Count)
    {
        if (Count > 1 && Bin.RunCount == 0)
        {
            Bin.RunNext = From;
            Bin.RunCount = Count;
            return;
        }
        for (uint8* Block = From + BlockSize * Count; Block != From;)
        {
            Block -= BlockSize;
            SetNextCachedBlock(Block, Head);
            Head = Block;
        }
    };
    for (uint32 Index = 0; Index < TakenCount; ++Index)
    {
        if (Taken[Index].Count != 0)
        {
            AddBlocks(Taken[Index].From, Taken[Index].Count);
            continue;
        }
        for (FFreeRun* Run = reinterpret_cast<FFreeRun*>(Taken[Index].From); Run != nullptr;)
        {
            FFreeRun* Next = NextRun(Run);
            AddBlocks(reinterpret_cast<uint8*>(Run), Run->Count);
            Run = Next;
        }
    }
    Bin.Head = Head;
    Bin.Count += Got;
    // One of the blocks is the caller's.
    return Bin.TakeBlock();
}

void FMallocBinned::ReturnCachedBlocks(FThreadCache& Cache, uint32 ClassIndex, uint32 Count)
{
    struct FReturned
    {
        void* Block;
        FPageRecord* Record;
        UPTRINT HeadPage;
    };
    FSizeClassTable& Table = SizeClasses[ClassIndex];
    FThreadCache::FBin& Bin = Cache.Bins[ClassIndex];
    if (Count > 0 && Bin.RunCount != 0)
    {
        // The run goes first, from its end and as one run: only its first block is written.
        const uint32 RunBlocks = Count < Bin.RunCount ? Count : Bin.RunCount;
        Bin.RunCount -= RunBlocks;
        Bin.Count -= RunBlocks;
        Count -= RunBlocks;
        void* First = Bin.RunNext + SIZE_T(Bin.BlockSize) * Bin.RunCount;
        UPTRINT HeadPage;
        FPageRecord* Record = FindHeadRecord(First, HeadPage);
        VT_CHECK(Record != nullptr);
        Table.Lock.Lock();
        FreeBlocksLocked(Table, Record, HeadPage, First, RunBlocks);
        Table.Lock.Unlock();
    }
    FReturned Returned[ReturnBatchBlocks];
    while (Count > 0 && Bin.Head != nullptr)
    {
        // Records are found before the lock is taken, to keep it short.
        uint32 Batch = 0;
        while (Batch < Count && Batch < ReturnBatchBlocks && Bin.Head != nullptr)
        {
            void* Block = Bin.Head;
            Bin.Head = NextCachedBlock(Block);
            --Bin.Count;
            FReturned& Entry = Returned[Batch++];
            Entry.Block = Block;
            Entry.Record = FindHeadRecord(Block, Entry.HeadPage);
            VT_CHECK(Entry.Record != nullptr);
        }
        Table.Lock.Lock();
        for (uint32 Index = 0; Index < Batch; ++Index)
        {
            FreeBlocksLocked(Table, Returned[Index].Record, Returned[Index].HeadPage, Returned[Index].Block, 1);
        }
        Table.Lock.Unlock();
        Count -= Batch;
    }
}

void FMallocBinned::ReturnThreadCache(FThreadCache& Cache)
{
    for (uint32 ClassIndex = 0; ClassIndex < NumSizeClasses; ++ClassIndex)
    {
        ReturnCachedBlocks(Cache, ClassIndex, Cache.Bins[ClassIndex].Count);
    }
}

void FMallocBinned::OnThreadExit(void* Value)
{
    // Whatever the thread still frees from here on goes straight to the pools.
    GThreadCachesClosed = true;
    GThreadCacheSlot = FThreadCacheSlot{0, nullptr};

    FThreadCache* Cache = static_cast<FThreadCache*>(Value);
    FMallocBinned* Owner = Cache->Owner;
    Owner->ReturnThreadCache(*Cache);
    FScopeLock Lock(&Owner->MainLock);
    Cache->NextSpare = Owner->SpareThreadCaches;
    Owner->SpareThreadCaches = Cache;
}

void FMallocBinned::Trim()
{
    if (!bThreadCaches)
    {
        return;
    }
    if (FThreadCache* Cache = static_cast<FThreadCache*>(pthread_getspecific(static_cast<pthread_key_t>(ThreadCacheKey))))
    {
        ReturnThreadCache(*Cache);
    }
}

// ---------------------------------------------------------------- requests

SIZE_T FMallocBinned::RoundRequest(SIZE_T Size, uint32 Alignment) const
{
    if (VT_UNLIKELY(Size > MaxRequestSize))
    {
        FatalOutOfMemory(Size);
    }
    const SIZE_T Rounded = (Size + Alignment - 1) & ~SIZE_T(Alignment - 1);
    return Rounded < Alignment ? Alignment : Rounded;
}

FMallocBinned::FSizeClassTable* FMallocBinned::ChooseTable(SIZE_T Size, uint32 Alignment, uint32& OutTableIndex, SIZE_T& OutPoolBytes)
{
    if (Size < PooledSizeLimit)
    {
        FSizeClassTable* Table = TableOfIndex(static_cast<uint32>(Size));
        OutPoolBytes = PoolBytes;
        OutTableIndex = static_cast<uint32>(Size);
        if (VT_LIKELY(Alignment <= ClassSpacing))
        {
            return Table;
        }
        // A pool starts on a page boundary, so its blocks are aligned to A exactly when the
        // block size is a multiple of A and A is at most a page.
        if (Alignment > PageSize)
        {
            return nullptr;
        }
        for (FSizeClassTable* Candidate = Table; Candidate < SizeClasses + NumSizeClasses; ++Candidate)
        {
            if (Candidate->BlockSize % Alignment == 0)
            {
                if (Candidate != Table)
                {
                    // The pool must record a size whose class is this one.
                    OutTableIndex = Candidate->BlockSize < PooledSizeLimit ? Candidate->BlockSize : PooledSizeLimit - 1;
                }
                return Candidate;
            }
        }
        return nullptr;
    }

    // Page pools exist only with 64 KiB pages.
    if (PagePoolTables[0].BlockSize == 0 || Alignment > PageSize)
    {
        return nullptr;
    }
    uint32 PoolIndex;
    if (Alignment == 8 && Size <= PagePoolTables[0].BlockSize)
    {
        PoolIndex = 0;
    }
    else if (Size > PageSize && Size <= PagePoolTables[1].BlockSize && PagePoolTables[1].BlockSize % Alignment == 0)
    {
        PoolIndex = 1;
    }
    else
    {
        return nullptr;
    }
    OutTableIndex = PooledSizeLimit + PoolIndex;
    OutPoolBytes = SIZE_T(3) * (PoolIndex + 1) * PageSize;
    return &PagePoolTables[PoolIndex];
}

void* FMallocBinned::Malloc(SIZE_T Size, uint32 Alignment)
{
    // The common request: default alignment and a pooled size, on a thread whose current cache
    // is this allocator's. A size of 0 maps to the first class just as its rounding to 8 does.
    const FThreadCacheSlot& Slot = GThreadCacheSlot;
    if (VT_LIKELY(Alignment <= 8 && Size <= PooledSizeLimit - 8 && Slot.OwnerId == ThreadCacheOwnerId))
    {
        FThreadCache* Cache = static_cast<FThreadCache*>(Slot.Cache);
        FThreadCache::FBin& Bin = Cache->Bins[SizeToClassIndex[(Size + 7) >> 3]];
        if (void* Block = Bin.TakeBlock())
        {
            return Block;
        }
    }
    return MallocFromTables(Size, Alignment);
}

FORCENOINLINE void* FMallocBinned::MallocFromTables(SIZE_T Size, uint32 Alignment)
{
    const uint32 EffectiveAlignment = Alignment < 8 ? 8 : Alignment;
    const SIZE_T Rounded = RoundRequest(Size, EffectiveAlignment);
    uint32 TableIndex;
    SIZE_T NewPoolBytes;
    if (FSizeClassTable* Table = ChooseTable(Rounded, EffectiveAlignment, TableIndex, NewPoolBytes))
    {
        const UPTRINT ClassIndex = (reinterpret_cast<UPTRINT>(Table) - reinterpret_cast<UPTRINT>(SizeClasses)) / sizeof(FSizeClassTable);
        if (ClassIndex < NumSizeClasses)
        {
            if (FThreadCache* Cache = GetThreadCache())
            {
                FThreadCache::FBin& Bin = Cache->Bins[ClassIndex];
                if (void* Block = Bin.TakeBlock())
                {
                    // An aligned request served by a larger class that the cache holds.
                    return Block;
                }
                return RefillThreadCache(*Cache, static_cast<uint32>(ClassIndex), TableIndex);
            }
        }
        return AllocateBlock(*Table, TableIndex, NewPoolBytes);
    }
    return AllocateOs(Rounded, EffectiveAlignment);
}

void* FMallocBinned::MallocZeroed(SIZE_T Size, uint32 Alignment)
{
    const uint32 EffectiveAlignment = Alignment < 8 ? 8 : Alignment;
    const SIZE_T Rounded = RoundRequest(Size, EffectiveAlignment);
    uint32 TableIndex;
    SIZE_T NewPoolBytes;
    if (ChooseTable(Rounded, EffectiveAlignment, TableIndex, NewPoolBytes) == nullptr)
    {
        // Anonymous pages from the OS read zero; a cached region held an earlier block.
        bool bFresh = false;
        void* Block = AllocateOs(Rounded, EffectiveAlignment, &bFresh);
        if (!bFresh)
        {
            FMemory::Memzero(Block, Size);
        }
        return Block;
    }
    void* Block = Malloc(Size, Alignment);
    FMemory::Memzero(Block, Size);
    return Block;
}

void* FMallocBinned::AllocateBlock(FSizeClassTable& Table, uint32 TableIndex, SIZE_T PoolBytesToCreate)
{
    Table.Lock.Lock();
    void* Block = TakeBlockLocked(Table, TableIndex, PoolBytesToCreate);
    Table.Lock.Unlock();
    return Block;
}

void* FMallocBinned::TakeBlockLocked(FSizeClassTable& Table, uint32 TableIndex, SIZE_T PoolBytesToCreate)
{
    FPageRecord* Pool = Table.FirstPool;
    if (Pool == nullptr)
    {
        Pool = CreatePool(Table, TableIndex, PoolBytesToCreate);
    }
    // Blocks leave a run from its end, so the run header is handed out last.
    FFreeRun* Run = Pool->FirstFree;
    const uint32 Remaining = --Run->Count;
    ++Pool->Taken;
    void* Block = reinterpret_cast<uint8*>(Run) + SIZE_T(Table.BlockSize) * Remaining;
    if (Remaining == 0)
    {
        Pool->FirstFree = NextRun(Run);
        if (Pool->FirstFree == nullptr)
        {
            Unlink(Pool);
            LinkAtHead(Table.FirstExhaustedPool, Pool);
        }
    }
    return Block;
}

FMallocBinned::FPageRecord* FMallocBinned::CreatePool(FSizeClassTable& Table, uint32 TableIndex, SIZE_T PoolBytesToCreate)
{
    const uint32 BlockCount = static_cast<uint32>(PoolBytesToCreate / Table.BlockSize);
    const SIZE_T UsedBytes = SIZE_T(BlockCount) * Table.BlockSize;
    const SIZE_T RegionBytes = AlignUp(UsedBytes, PageSize);

    // Cached regions are at most 64 KiB and pools at least that, so a cached region that fits
    // a pool fits it exactly and the pool's region size stays AllocSize rounded to a page.
    SIZE_T TakenBytes = 0;
    void* Start = TakeCachedRegion(RegionBytes, PageSize, TakenBytes);
    if (Start == nullptr)
    {
        Start = AllocateRegionOrDie(RegionBytes, PageSize);
    }

    const UPTRINT ClassIndex = (reinterpret_cast<UPTRINT>(&Table) - reinterpret_cast<UPTRINT>(SizeClasses)) / sizeof(FSizeClassTable);
    const SIZE_T CachedClass = bThreadCaches && ClassIndex < NumSizeClasses ? ClassIndex + 1 : 0;

    FScopeLock Lock(&MainLock);
    const UPTRINT StartPage = reinterpret_cast<UPTRINT>(Start);
    const SIZE_T PageCount = RegionBytes >> PageShift;
    for (SIZE_T PageIndex = 1; PageIndex < PageCount; ++PageIndex)
    {
        FPageRecord* Record = GetRecordForInsert(StartPage + (PageIndex << PageShift));
        Record->Taken = 0;
        Record->TableIndex = static_cast<uint16>(PageIndex - 1);
        Record->AllocSize = 0;
        Record->CachedClass = CachedClass;
    }
    FPageRecord* Head = GetRecordForInsert(StartPage);
    Head->Taken = 0;
    Head->TableIndex = static_cast<uint16>(TableIndex);
    Head->AllocSize = static_cast<uint32>(UsedBytes);
    FFreeRun* Run = static_cast<FFreeRun*>(Start);
    Run->NextOffset = 0;
    Run->Count = BlockCount;
    Head->FirstFree = Run;
    LinkAtHead(Table.FirstPool, Head);
    return Head;
}

void* FMallocBinned::AllocateOs(SIZE_T Size, uint32 Alignment, bool* bOutFresh)
{
    const SIZE_T Bytes = AlignUp(Size, PageSize);
    const SIZE_T RegionAlignment = Alignment > PageSize ? Alignment : PageSize;
    SIZE_T CachedRegionBytes = 0;
    void* Start = TakeCachedRegion(Bytes, RegionAlignment, CachedRegionBytes);
    if (bOutFresh != nullptr)
    {
        *bOutFresh = Start == nullptr;
    }
    if (Start == nullptr)
    {
        Start = AllocateRegionOrDie(Bytes, RegionAlignment);
    }

    FScopeLock Lock(&MainLock);
    FPageRecord* Head = GetRecordForInsert(reinterpret_cast<UPTRINT>(Start));
    Head->Taken = 0;
    Head->TableIndex = OsTableIndex;
    Head->AllocSize = Size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32>(Size);
    // The page-rounded request, even when a somewhat larger cached region was taken: the
    // in-place test of Realloc and the size this region is cached with again depend on it.
    // The OS still releases such a region whole.
    Head->OsBytes = Bytes;
    Head->OsRequestSize = Size;
    Head->PrevLink = nullptr;
    return Start;
}

void* FMallocBinned::Realloc(void* Ptr, SIZE_T NewSize, uint32 Alignment)
{
    if (Ptr == nullptr)
    {
        return Malloc(NewSize, Alignment);
    }
    if (NewSize == 0)
    {
        Free(Ptr);
        return nullptr;
    }
    const uint32 EffectiveAlignment = Alignment < 8 ? 8 : Alignment;
    const SIZE_T Rounded = RoundRequest(NewSize, EffectiveAlignment);

    UPTRINT HeadPage;
    FPageRecord* Record = FindHeadRecord(Ptr, HeadPage);
    VT_CHECK(Record != nullptr);

    SIZE_T OldSize;
    if (Record->TableIndex >= OsTableIndex)
    {
        const SIZE_T OsBytes = Record->OsBytes;
        if (Rounded <= OsBytes && 3 * Rounded >= 2 * OsBytes && IsAligned(Ptr, EffectiveAlignment))
        {
            Record->AllocSize = Rounded > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32>(Rounded);
            Record->OsRequestSize = Rounded;
            return Ptr;
        }
        OldSize = Record->OsRequestSize;
    }
    else
    {
        // A pool records the request size that created it, not a class number, so comparing
        // neighbouring table indices says little. The block stays where it is exactly when a
        // fresh request would land in the same class: growing within the class costs no copy,
        // and shrinking into a smaller class still gives the larger block back.
        FSizeClassTable* OldTable = TableOfIndex(Record->TableIndex);
        uint32 NewTableIndex;
        SIZE_T NewPoolBytes;
        if (ChooseTable(Rounded, EffectiveAlignment, NewTableIndex, NewPoolBytes) == OldTable)
        {
            return Ptr;
        }
        OldSize = OldTable->BlockSize;
    }

    void* NewPtr = Malloc(Rounded, EffectiveAlignment);
    __builtin_memcpy(NewPtr, Ptr, Rounded < OldSize ? Rounded : OldSize);
    Free(Ptr);
    return NewPtr;
}

void FMallocBinned::Free(void* Ptr)
{
    // The common case without a call: a block of a size class whose page record sits in the
    // home bucket of its key, freed into the calling thread's cache. A block of this allocator
    // exists, so the buckets do.
    const FThreadCacheSlot& Slot = GThreadCacheSlot;
    if (VT_LIKELY(Ptr != nullptr && Slot.OwnerId == ThreadCacheOwnerId))
    {
        const FAddressBucket* Table = Buckets.load(std::memory_order_acquire);
        UPTRINT Page = reinterpret_cast<UPTRINT>(Ptr) & ~UPTRINT(PageSize - 1);
        const UPTRINT Key = Page >> BucketShift;
        const FAddressBucket& Home = Table[Key & (BucketCount - 1)];
        FPageRecord* Records = Home.Records.load(std::memory_order_acquire);
        if (VT_LIKELY(Records != nullptr && Home.Key.load(std::memory_order_relaxed) == Key))
        {
            const FPageRecord* Record = &Records[(Page >> PageShift) & RecordMask];
            UPTRINT ClassIndex;
            if (Record->AllocSize == 0)
            {
                // A further page of a live pool: the block's class is on its own record.
                ClassIndex = Record->CachedClass - 1;
            }
            else if (Record->TableIndex < OsTableIndex)
            {
                ClassIndex = ClassOfTableIndex(Record->TableIndex);
            }
            else
            {
                ClassIndex = NumSizeClasses;
            }
            if (VT_LIKELY(ClassIndex < NumSizeClasses))
            {
                FThreadCache* Cache = static_cast<FThreadCache*>(Slot.Cache);
                FThreadCache::FBin& Bin = Cache->Bins[ClassIndex];
                SetNextCachedBlock(Ptr, Bin.Head);
                Bin.Head = Ptr;
                if (VT_UNLIKELY(++Bin.Count > Bin.Limit))
                {
                    ReturnCachedBlocks(*Cache, static_cast<uint32>(ClassIndex), Bin.Limit / 2);
                }
                return;
            }
        }
    }
    FreeWithLookup(Ptr);
}

FORCENOINLINE void FMallocBinned::FreeWithLookup(void* Ptr)
{
    if (Ptr == nullptr)
    {
        return;
    }
    UPTRINT HeadPage;
    FPageRecord* Record = FindHeadRecord(Ptr, HeadPage);
    VT_CHECK(Record != nullptr);

    if (Record->TableIndex >= OsTableIndex)
    {
        // The record keeps its values until the pages are used again.
        ReleaseRegion(reinterpret_cast<void*>(HeadPage), Record->OsBytes);
        return;
    }

    FSizeClassTable* Table = TableOfIndex(Record->TableIndex);
    const UPTRINT ClassIndex = ClassOfTableIndex(Record->TableIndex);
    if (ClassIndex < NumSizeClasses)
    {
        if (FThreadCache* Cache = GetThreadCache())
        {
            FThreadCache::FBin& Bin = Cache->Bins[ClassIndex];
            SetNextCachedBlock(Ptr, Bin.Head);
            Bin.Head = Ptr;
            if (++Bin.Count > Bin.Limit)
            {
                ReturnCachedBlocks(*Cache, static_cast<uint32>(ClassIndex), Bin.Limit / 2);
            }
            return;
        }
    }
    Table->Lock.Lock();
    FreeBlocksLocked(*Table, Record, HeadPage, Ptr, 1);
    Table->Lock.Unlock();
}

// Gives back Count consecutive taken blocks of one pool, starting at Ptr, as one run.
void FMallocBinned::FreeBlocksLocked(FSizeClassTable& Table, FPageRecord* Record, UPTRINT HeadPage, void* Ptr, uint32 Count)
{
    if (Record->FirstFree == nullptr)
    {
        Unlink(Record);
        LinkAtHead(Table.FirstPool, Record);
    }
    FFreeRun* Run = static_cast<FFreeRun*>(Ptr);
    Run->Count = Count;
    SetNextRun(Run, Record->FirstFree);
    Record->FirstFree = Run;
    Record->Taken = static_cast<uint16>(Record->Taken - Count);
    if (Record->Taken == 0)
    {
        Unlink(Record);
        const SIZE_T RegionBytes = AlignUp(Record->AllocSize, PageSize);
        Record->TableIndex = 0;
        Record->AllocSize = 0;
        ReleaseRegion(reinterpret_cast<void*>(HeadPage), RegionBytes);
    }
}

bool FMallocBinned::QueryBlockSize(void* Ptr, SIZE_T& SizeOut)
{
    if (Ptr == nullptr)
    {
        return false;
    }
    UPTRINT HeadPage;
    const FPageRecord* Record = FindHeadRecord(Ptr, HeadPage);
    if (Record == nullptr)
    {
        return false;
    }
    SizeOut = Record->TableIndex >= OsTableIndex ? Record->OsRequestSize : SIZE_T(TableOfIndex(Record->TableIndex)->BlockSize);
    return true;
}

bool FMallocBinned::CheckHeap()
{
    bool bConsistent = true;
    for (FSizeClassTable* Table = SizeClasses; Table < SizeClasses + NumSizeClasses; ++Table)
    {
        FScopeLock Lock(&Table->Lock);
        bConsistent &= CheckPoolList(*Table, Table->FirstPool, false);
        bConsistent &= CheckPoolList(*Table, Table->FirstExhaustedPool, true);
    }
    for (FSizeClassTable& Table : PagePoolTables)
    {
        FScopeLock Lock(&Table.Lock);
        bConsistent &= CheckPoolList(Table, Table.FirstPool, false);
        bConsistent &= CheckPoolList(Table, Table.FirstExhaustedPool, true);
    }
    if (bThreadCaches && !GThreadCachesClosed)
    {
        if (FThreadCache* Cache = static_cast<FThreadCache*>(pthread_getspecific(static_cast<pthread_key_t>(ThreadCacheKey))))
        {
            bConsistent &= CheckThreadCache(*Cache);
        }
    }
    return bConsistent;
}

// Called with the table's lock held. Every pool of the list must link back to its list, belong
// to the table, and have free runs that lie on block boundaries inside it, overlap nowhere and
// add up with its Taken to its block count; a pool of the exhausted list has no free block.
bool FMallocBinned::CheckPoolList(const FSizeClassTable& Table, FPageRecord* const& Head, bool bExhausted) const
{
    constexpr uint32 MaxBlocksPerPool = PoolBytes / 8;
    uint64 FreeMap[MaxBlocksPerPool / 64];
    FPageRecord* const* ExpectedPrevLink = &Head;
    for (const FPageRecord* Pool = Head; Pool != nullptr; Pool = Pool->Next)
    {
        if (Pool->PrevLink != ExpectedPrevLink || Pool->AllocSize == 0 || Pool->TableIndex >= OsTableIndex
            || TableOfIndex(Pool->TableIndex) != &Table || Table.BlockSize == 0)
        {
            return false;
        }
        ExpectedPrevLink = &Pool->Next;
        const uint32 BlockCount = Pool->AllocSize / Table.BlockSize;
        if (BlockCount == 0 || BlockCount > MaxBlocksPerPool || Pool->Taken > BlockCount)
        {
            return false;
        }
        if (bExhausted)
        {
            if (Pool->FirstFree != nullptr || Pool->Taken != BlockCount)
            {
                return false;
            }
            continue;
        }
        if (Pool->FirstFree == nullptr)
        {
            return false;
        }
        // The region's start comes from the lookup of its first run, which must find this pool.
        UPTRINT Start = 0;
        if (FindHeadRecord(Pool->FirstFree, Start) != Pool)
        {
            return false;
        }
        __builtin_memset(FreeMap, 0, sizeof(FreeMap));
        uint32 FreeBlocks = 0;
        for (FFreeRun* Run = Pool->FirstFree; Run != nullptr; Run = NextRun(Run))
        {
            const UPTRINT Offset = reinterpret_cast<UPTRINT>(Run) - Start;
            if (reinterpret_cast<UPTRINT>(Run) < Start || Offset % Table.BlockSize != 0 || Run->Count == 0)
            {
                return false;
            }
            const uint32 First = static_cast<uint32>(Offset / Table.BlockSize);
            if (First >= BlockCount || Run->Count > BlockCount - First)
            {
                return false;
            }
            for (uint32 Index = First; Index < First + Run->Count; ++Index)
            {
                uint64& Word = FreeMap[Index / 64];
                const uint64 Bit = uint64(1) << (Index % 64);
                if ((Word & Bit) != 0)
                {
                    return false;
                }
                Word |= Bit;
            }
            FreeBlocks += Run->Count;
        }
        if (FreeBlocks + Pool->Taken != BlockCount)
        {
            return false;
        }
    }
    return true;
}

// Every block in the cache (list and run) must be a block of its bin's class that is taken in
// its pool (free in no run) and held once; each bin's count must match its list and run.
bool FMallocBinned::CheckThreadCache(FThreadCache& Cache)
{
    for (uint32 ClassIndex = 0; ClassIndex < NumSizeClasses; ++ClassIndex)
    {
        FSizeClassTable& Table = SizeClasses[ClassIndex];
        const FThreadCache::FBin& Bin = Cache.Bins[ClassIndex];
        if (Bin.Count > Bin.Limit || Bin.RunCount > Bin.Count || Bin.BlockSize != Table.BlockSize)
        {
            return false;
        }
        void* Blocks[MaxThreadCacheBlocks];
        uint32 Count = 0;
        for (uint32 Index = 0; Index < Bin.RunCount; ++Index)
        {
            Blocks[Count++] = Bin.RunNext + SIZE_T(Index) * Bin.BlockSize;
        }
        for (void* Block = Bin.Head; Block != nullptr; Block = NextCachedBlock(Block))
        {
            if (Count == Bin.Count)
            {
                return false;
            }
            Blocks[Count++] = Block;
        }
        if (Count != Bin.Count)
        {
            return false;
        }
        std::sort(Blocks, Blocks + Count);
        if (std::adjacent_find(Blocks, Blocks + Count) != Blocks + Count)
        {
            return false;
        }
        FScopeLock Lock(&Table.Lock);
        for (uint32 Index = 0; Index < Count; ++Index)
        {
            UPTRINT Start = 0;
            const FPageRecord* Pool = FindHeadRecord(Blocks[Index], Start);
            if (Pool == nullptr || Pool->AllocSize == 0 || Pool->TableIndex >= OsTableIndex || TableOfIndex(Pool->TableIndex) != &Table)
            {
                return false;
            }
            const UPTRINT Offset = reinterpret_cast<UPTRINT>(Blocks[Index]) - Start;
            if (Offset % Table.BlockSize != 0 || Offset >= Pool->AllocSize)
            {
                return false;
            }
            for (FFreeRun* Run = Pool->FirstFree; Run != nullptr; Run = NextRun(Run))
            {
                const UPTRINT RunStart = reinterpret_cast<UPTRINT>(Run);
                const UPTRINT Block = reinterpret_cast<UPTRINT>(Blocks[Index]);
                if (Block >= RunStart && Block < RunStart + UPTRINT(Run->Count) * Table.BlockSize)
                {
                    return false;
                }
            }
        }
    }
    return true;
}

void FMallocBinned::WriteAllocatorStats(FOutputDevice& Ar)
{
    CheckHeap();
}

// ---------------------------------------------------------------- page records

FMallocBinned::FPageRecord* FMallocBinned::FindRecords(const FAddressBucket* Table, UPTRINT Key) const
{
    for (const FAddressBucket* Bucket = &Table[Key & (BucketCount - 1)]; Bucket != nullptr; Bucket = Bucket->Next.load(std::memory_order_acquire))
    {
        FPageRecord* Records = Bucket->Records.load(std::memory_order_acquire);
        if (Records != nullptr && Bucket->Key.load(std::memory_order_relaxed) == Key)
        {
            return Records;
        }
    }
    return nullptr;
}

FMallocBinned::FPageRecord* FMallocBinned::FindHeadRecord(const void* Ptr, UPTRINT& OutHeadPage) const
{
    const FAddressBucket* Table = Buckets.load(std::memory_order_acquire);
    if (Table == nullptr)
    {
        return nullptr;
    }
    UPTRINT Page = reinterpret_cast<UPTRINT>(Ptr) & ~UPTRINT(PageSize - 1);
    // A step back usually stays within the key just looked up: its records are reused.
    UPTRINT RecordsKey = 0;
    FPageRecord* Records = nullptr;
    for (uint32 Step = 0; Step < MaxLookupSteps; ++Step)
    {
        const UPTRINT Key = Page >> BucketShift;
        if (Records == nullptr || Key != RecordsKey)
        {
            Records = FindRecords(Table, Key);
            RecordsKey = Key;
            if (Records == nullptr)
            {
                Page -= PageSize;
                continue;
            }
        }
        FPageRecord* Record = &Records[(Page >> PageShift) & RecordMask];
        if (Record->AllocSize != 0)
        {
            OutHeadPage = Page;
            return Record;
        }
        Page -= (UPTRINT(Record->TableIndex) + 1) << PageShift;
    }
    return nullptr;
}

FMallocBinned::FAddressBucket* FMallocBinned::CreateBuckets()
{
    // Zeroed by the OS, which is how an empty bucket reads: nothing is written here, so the
    // pages of buckets never used are never touched.
    FAddressBucket* Table = static_cast<FAddressBucket*>(AllocateBookkeeping(AlignUp(BucketCount * sizeof(FAddressBucket), PageSize)));
    Buckets.store(Table, std::memory_order_release);
    return Table;
}

FMallocBinned::FAddressBucket* FMallocBinned::TakeSpareBucket()
{
    if (SpareBuckets == nullptr)
    {
        // Zeroed by the OS; the spare list is linked through Next.
        FAddressBucket* Page = static_cast<FAddressBucket*>(CarveBookkeeping(PageSize, OsGranularity));
        const uint32 Count = PageSize / sizeof(FAddressBucket);
        for (uint32 Index = 0; Index + 1 < Count; ++Index)
        {
            Page[Index].Next.store(&Page[Index + 1], std::memory_order_relaxed);
        }
        SpareBuckets = Page;
    }
    FAddressBucket* Bucket = SpareBuckets;
    SpareBuckets = Bucket->Next.load(std::memory_order_relaxed);
    Bucket->Next.store(nullptr, std::memory_order_relaxed);
    return Bucket;
}

// Called with MainLock held.
FMallocBinned::FPageRecord* FMallocBinned::GetRecordForInsert(UPTRINT Page)
{
    FAddressBucket* Table = Buckets.load(std::memory_order_relaxed);
    if (Table == nullptr)
    {
        Table = CreateBuckets();
    }
    const UPTRINT Key = Page >> BucketShift;
    const UPTRINT RecordIndex = (Page >> PageShift) & RecordMask;
    FAddressBucket* Unused = nullptr;
    FAddressBucket* Last = nullptr;
    for (FAddressBucket* Bucket = &Table[Key & (BucketCount - 1)]; Bucket != nullptr; Bucket = Bucket->Next.load(std::memory_order_relaxed))
    {
        FPageRecord* Records = Bucket->Records.load(std::memory_order_relaxed);
        if (Records == nullptr)
        {
            if (Unused == nullptr)
            {
                Unused = Bucket;
            }
        }
        else if (Bucket->Key.load(std::memory_order_relaxed) == Key)
        {
            return &Records[RecordIndex];
        }
        Last = Bucket;
    }

    // Zeroed by the OS.
    FPageRecord* Records = static_cast<FPageRecord*>(CarveBookkeeping(PageSize, OsGranularity));
    if (Unused != nullptr)
    {
        // Readers test Records before Key, so the key must be in place first.
        Unused->Key.store(Key, std::memory_order_relaxed);
        Unused->Records.store(Records, std::memory_order_release);
    }
    else
    {
        // Appended to the chain; publishing the link makes the filled bucket visible to readers.
        FAddressBucket* Spare = TakeSpareBucket();
        Spare->Key.store(Key, std::memory_order_relaxed);
        Spare->Records.store(Records, std::memory_order_relaxed);
        Last->Next.store(Spare, std::memory_order_release);
    }
    return &Records[RecordIndex];
}

void* FMallocBinned::CarveBookkeeping(SIZE_T Bytes, SIZE_T Alignment)
{
    // Regions of this size: one OS call for the record pages of 8 MiB of address space (with
    // 4 KiB pages), or for the caches of a few dozen threads. Larger pieces get their own.
    const SIZE_T RegionBytes = 65536;
    if (Bytes > RegionBytes / 2 || Alignment > OsGranularity)
    {
        return AllocateBookkeeping(AlignUp(Bytes, OsGranularity));
    }
    FScopeLock Lock(&MainLock);
    UPTRINT Start = AlignUp(reinterpret_cast<UPTRINT>(BookkeepingNext), Alignment);
    if (BookkeepingNext == nullptr || Start + Bytes > reinterpret_cast<UPTRINT>(BookkeepingEnd))
    {
        // The tail of the previous region is left unused.
        BookkeepingNext = static_cast<uint8*>(AllocateBookkeeping(RegionBytes));
        BookkeepingEnd = BookkeepingNext + RegionBytes;
        Start = AlignUp(reinterpret_cast<UPTRINT>(BookkeepingNext), Alignment);
    }
    BookkeepingNext = reinterpret_cast<uint8*>(Start + Bytes);
    return reinterpret_cast<void*>(Start);
}

void* FMallocBinned::AllocateBookkeeping(SIZE_T Bytes)
{
    void* Memory = FPlatformMemory::BinnedAllocFromOS(Bytes);
    if (Memory == nullptr)
    {
        FatalOutOfMemory(Bytes);
    }
    return Memory;
}

// ---------------------------------------------------------------- OS regions and their cache

void* FMallocBinned::TakeCachedRegion(SIZE_T Bytes, SIZE_T RegionAlignment, SIZE_T& OutRegionBytes)
{
    // No cached region is larger than MaxCachedRegionBytes.
    if (Bytes > MaxCachedRegionBytes)
    {
        return nullptr;
    }
    FScopeLock Lock(&MainLock);
    for (uint32 Index = 0; Index < CachedBlockCount; ++Index)
    {
        const FCachedOsBlock Block = CachedBlocks[Index];
        if (Block.Bytes >= Bytes && 3 * Block.Bytes <= 4 * Bytes && IsAligned(Block.Address, RegionAlignment))
        {
            CachedBlocks[Index] = CachedBlocks[--CachedBlockCount];
            CachedBytes -= Block.Bytes;
            OutRegionBytes = Block.Bytes;
            return Block.Address;
        }
    }
    return nullptr;
}

void* FMallocBinned::AllocateRegion(SIZE_T Bytes, SIZE_T RegionAlignment)
{
    if (RegionAlignment <= OsGranularity)
    {
        return FPlatformMemory::BinnedAllocFromOS(Bytes);
    }
    // Over-allocate so that an aligned start with Bytes behind it lies inside the OS region;
    // the OS base is remembered so that the region can be returned later.
    const UPTRINT Base = reinterpret_cast<UPTRINT>(FPlatformMemory::BinnedAllocFromOS(Bytes + RegionAlignment - OsGranularity));
    if (Base == 0)
    {
        return nullptr;
    }
    const UPTRINT Start = AlignUp(Base, RegionAlignment);
    if (Start != Base)
    {
        FScopeLock Lock(&MainLock);
        AddOffsetRegion(Start, Base);
    }
    return reinterpret_cast<void*>(Start);
}

void* FMallocBinned::AllocateRegionOrDie(SIZE_T Bytes, SIZE_T RegionAlignment)
{
    void* Start = AllocateRegion(Bytes, RegionAlignment);
    if (Start == nullptr)
    {
        FlushOsCache();
        Start = AllocateRegion(Bytes, RegionAlignment);
        if (Start == nullptr)
        {
            FatalOutOfMemory(Bytes);
        }
    }
    return Start;
}

void FMallocBinned::ReleaseRegion(void* Start, SIZE_T Bytes)
{
    FScopeLock Lock(&MainLock);
    if (CachedBytes + Bytes > MaxCachedOsBytes || Bytes > MaxCachedRegionBytes)
    {
        FreeRegionToOs(Start);
        return;
    }
    if (CachedBlockCount == MaxCachedOsBlocks)
    {
        const FCachedOsBlock Last = CachedBlocks[--CachedBlockCount];
        CachedBytes -= Last.Bytes;
        FreeRegionToOs(Last.Address);
    }
    CachedBlocks[CachedBlockCount++] = FCachedOsBlock{Start, Bytes};
    CachedBytes += Bytes;
}

// Called with MainLock held.
void FMallocBinned::FreeRegionToOs(void* Start)
{
    const UPTRINT StartAddress = reinterpret_cast<UPTRINT>(Start);
    const UPTRINT Base = OffsetRegionCount != 0 ? TakeOffsetRegionBase(StartAddress) : StartAddress;
    FPlatformMemory::BinnedFreeToOS(reinterpret_cast<void*>(Base));
}

void FMallocBinned::FlushOsCache()
{
    FScopeLock Lock(&MainLock);
    for (uint32 Index = 0; Index < CachedBlockCount; ++Index)
    {
        FreeRegionToOs(CachedBlocks[Index].Address);
    }
    CachedBlockCount = 0;
    CachedBytes = 0;
}

uint32 FMallocBinned::GetCachedOsBlockCount() const
{
    FScopeLock Lock(&MainLock);
    return CachedBlockCount;
}

SIZE_T FMallocBinned::GetCachedOsBytes() const
{
    FScopeLock Lock(&MainLock);
    return CachedBytes;
}

void* FMallocBinned::GetCachedOsBlockAddress(uint32 Index) const
{
    FScopeLock Lock(&MainLock);
    return Index < CachedBlockCount ? CachedBlocks[Index].Address : nullptr;
}

// ---------------------------------------------------------------- offset regions
// An open-addressing table keyed by the aligned start, with linear probing and backward-shift
// deletion, at most half full. Called with MainLock held.

namespace
{
    FORCEINLINE SIZE_T OffsetRegionSlot(UPTRINT Start, SIZE_T Capacity)
    {
        return static_cast<SIZE_T>((Start >> 12) * 0x9E3779B97F4A7C15ull >> 20) & (Capacity - 1);
    }
}

void FMallocBinned::AddOffsetRegion(UPTRINT Start, UPTRINT Base)
{
    if ((OffsetRegionCount + 1) * 2 > OffsetRegionCapacity)
    {
        const SIZE_T NewCapacity = OffsetRegionCapacity == 0 ? PageSize / sizeof(FOffsetRegion) : OffsetRegionCapacity * 2;
        FOffsetRegion* NewSlots = static_cast<FOffsetRegion*>(AllocateBookkeeping(NewCapacity * sizeof(FOffsetRegion)));
        for (SIZE_T Index = 0; Index < OffsetRegionCapacity; ++Index)
        {
            if (OffsetRegions[Index].Start != 0)
            {
                SIZE_T Slot = OffsetRegionSlot(OffsetRegions[Index].Start, NewCapacity);
                while (NewSlots[Slot].Start != 0)
                {
                    Slot = (Slot + 1) & (NewCapacity - 1);
                }
                NewSlots[Slot] = OffsetRegions[Index];
            }
        }
        if (OffsetRegions != nullptr)
        {
            FPlatformMemory::BinnedFreeToOS(OffsetRegions);
        }
        OffsetRegions = NewSlots;
        OffsetRegionCapacity = NewCapacity;
    }
    SIZE_T Slot = OffsetRegionSlot(Start, OffsetRegionCapacity);
    while (OffsetRegions[Slot].Start != 0)
    {
        Slot = (Slot + 1) & (OffsetRegionCapacity - 1);
    }
    OffsetRegions[Slot] = FOffsetRegion{Start, Base};
    ++OffsetRegionCount;
}

UPTRINT FMallocBinned::TakeOffsetRegionBase(UPTRINT Start)
{
    const SIZE_T Mask = OffsetRegionCapacity - 1;
    SIZE_T Slot = OffsetRegionSlot(Start, OffsetRegionCapacity);
    while (OffsetRegions[Slot].Start != Start)
    {
        if (OffsetRegions[Slot].Start == 0)
        {
            // The region begins where the OS placed it.
            return Start;
        }
        Slot = (Slot + 1) & Mask;
    }
    const UPTRINT Base = OffsetRegions[Slot].Base;
    SIZE_T Hole = Slot;
    for (SIZE_T Next = (Hole + 1) & Mask; OffsetRegions[Next].Start != 0; Next = (Next + 1) & Mask)
    {
        const SIZE_T Home = OffsetRegionSlot(OffsetRegions[Next].Start, OffsetRegionCapacity);
        const bool bHomeBetween = Hole <= Next ? (Hole < Home && Home <= Next) : (Hole < Home || Home <= Next);
        if (!bHomeBetween)
        {
            OffsetRegions[Hole] = OffsetRegions[Next];
            Hole = Next;
        }
    }
    OffsetRegions[Hole] = FOffsetRegion{0, 0};
    --OffsetRegionCount;
    return Base;
}
