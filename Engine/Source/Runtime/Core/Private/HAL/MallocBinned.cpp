// The binned allocator.
//
// Finding the owner of a pointer: every page of address space that holds a pool has a 32-byte
// page record; an OS allocation has one on its first page. The records of P / 32 consecutive
// pages share one OS page, reached through an FAddressBucket whose key is the page address
// shifted right by BucketShift. Buckets sit in a fixed array of BucketCount entries; the home
// bucket of a key is Buckets[key & (BucketCount - 1)], and keys that collide live in a ring of
// spare buckets linked to the home bucket. Keys are full pointer-width values compared in the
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
// All bookkeeping (buckets, record pages, spare buckets, the offset-region table) comes
// straight from the OS, never from the allocator itself, so allocating can never recurse.
#include "HAL/MallocBinned.h"

#include "HAL/PlatformMemory.h"
#include "Misc/AssertionMacros.h"
#include "Misc/FatalError.h"

#include <new>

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
    // Pool head: the request size that created the pool (its SizeToClass entry gives the table
    // back), 32768 + i for page pool i, or OsTableIndex. Further page k of a pool: k - 1.
    uint16 TableIndex;
    // Pool head: bytes of all its blocks. OS allocation: its request size, clamped to 32 bits
    // (the full value is OsRequestSize). 0 on further pages and on released pools.
    uint32 AllocSize;
    union
    {
        FFreeRun* FirstFree;
        // OS allocation: the bytes of its region.
        SIZE_T OsBytes;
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

// 32 bytes on a 64-bit process, so a spare page is cut into PageSize / 32 buckets.
struct FMallocBinned::FAddressBucket
{
    std::atomic<UPTRINT> Key;
    // Null while the bucket is unused.
    std::atomic<FPageRecord*> Records;
    FAddressBucket* Prev;
    std::atomic<FAddressBucket*> Next;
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

FMallocBinned::FMallocBinned(uint32 InPageSize, uint64 InAddressLimit)
    : PageSize(InPageSize)
    , AddressLimit(InAddressLimit)
    , Buckets(nullptr)
    , SpareBuckets(nullptr)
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
    for (uint32 Size = 0; Size < PooledSizeLimit; ++Size)
    {
        while (SizeClasses[ClassIndex].BlockSize < Size)
        {
            ++ClassIndex;
        }
        SizeToClass[Size] = &SizeClasses[ClassIndex];
    }
    SizeToClass[PooledSizeLimit] = &PagePoolTables[0];
    SizeToClass[PooledSizeLimit + 1] = &PagePoolTables[1];
}

FMallocBinned::~FMallocBinned()
{
}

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
        FSizeClassTable* Table = SizeToClass[Size];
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
                    // The pool must record a size whose SizeToClass entry is this class.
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
    const uint32 EffectiveAlignment = Alignment < 8 ? 8 : Alignment;
    const SIZE_T Rounded = RoundRequest(Size, EffectiveAlignment);
    uint32 TableIndex;
    SIZE_T NewPoolBytes;
    if (FSizeClassTable* Table = ChooseTable(Rounded, EffectiveAlignment, TableIndex, NewPoolBytes))
    {
        return AllocateBlock(*Table, TableIndex, NewPoolBytes);
    }
    return AllocateOs(Rounded, EffectiveAlignment);
}

void* FMallocBinned::AllocateBlock(FSizeClassTable& Table, uint32 TableIndex, SIZE_T PoolBytesToCreate)
{
    Table.Lock.Lock();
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
    Table.Lock.Unlock();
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

    FScopeLock Lock(&MainLock);
    const UPTRINT StartPage = reinterpret_cast<UPTRINT>(Start);
    const SIZE_T PageCount = RegionBytes >> PageShift;
    for (SIZE_T PageIndex = 1; PageIndex < PageCount; ++PageIndex)
    {
        FPageRecord* Record = GetRecordForInsert(StartPage + (PageIndex << PageShift));
        Record->Taken = 0;
        Record->TableIndex = static_cast<uint16>(PageIndex - 1);
        Record->AllocSize = 0;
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

void* FMallocBinned::AllocateOs(SIZE_T Size, uint32 Alignment)
{
    const SIZE_T Bytes = AlignUp(Size, PageSize);
    const SIZE_T RegionAlignment = Alignment > PageSize ? Alignment : PageSize;
    SIZE_T CachedRegionBytes = 0;
    void* Start = TakeCachedRegion(Bytes, RegionAlignment, CachedRegionBytes);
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
        FSizeClassTable* OldTable = SizeToClass[Record->TableIndex];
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

    FSizeClassTable& Table = *SizeToClass[Record->TableIndex];
    Table.Lock.Lock();
    if (Record->FirstFree == nullptr)
    {
        Unlink(Record);
        LinkAtHead(Table.FirstPool, Record);
    }
    FFreeRun* Run = static_cast<FFreeRun*>(Ptr);
    Run->Count = 1;
    SetNextRun(Run, Record->FirstFree);
    Record->FirstFree = Run;
    if (--Record->Taken == 0)
    {
        Unlink(Record);
        const SIZE_T RegionBytes = AlignUp(Record->AllocSize, PageSize);
        Record->TableIndex = 0;
        Record->AllocSize = 0;
        ReleaseRegion(reinterpret_cast<void*>(HeadPage), RegionBytes);
    }
    Table.Lock.Unlock();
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
    SizeOut = Record->TableIndex >= OsTableIndex ? Record->OsRequestSize : SIZE_T(SizeToClass[Record->TableIndex]->BlockSize);
    return true;
}

bool FMallocBinned::CheckHeap()
{
    for (FSizeClassTable* Table = SizeClasses; Table < SizeClasses + NumSizeClasses; ++Table)
    {
        FScopeLock Lock(&Table->Lock);
        for (const FPageRecord* Pool = Table->FirstPool; Pool != nullptr; Pool = Pool->Next)
        {
        }
    }
    return true;
}

void FMallocBinned::WriteAllocatorStats(FOutputDevice& Ar)
{
    CheckHeap();
}

// ---------------------------------------------------------------- page records

FMallocBinned::FPageRecord* FMallocBinned::FindHeadRecord(const void* Ptr, UPTRINT& OutHeadPage) const
{
    const FAddressBucket* Table = Buckets.load(std::memory_order_acquire);
    if (Table == nullptr)
    {
        return nullptr;
    }
    UPTRINT Page = reinterpret_cast<UPTRINT>(Ptr) & ~UPTRINT(PageSize - 1);
    for (uint32 Step = 0; Step < MaxLookupSteps; ++Step)
    {
        const UPTRINT Key = Page >> BucketShift;
        const FAddressBucket* Home = &Table[Key & (BucketCount - 1)];
        const FAddressBucket* Bucket = Home;
        FPageRecord* Records = nullptr;
        do
        {
            FPageRecord* BucketRecords = Bucket->Records.load(std::memory_order_acquire);
            if (BucketRecords != nullptr && Bucket->Key.load(std::memory_order_relaxed) == Key)
            {
                Records = BucketRecords;
                break;
            }
            Bucket = Bucket->Next.load(std::memory_order_acquire);
        } while (Bucket != Home);

        if (Records == nullptr)
        {
            Page -= PageSize;
            continue;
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
    FAddressBucket* Table = static_cast<FAddressBucket*>(AllocateBookkeeping(AlignUp(BucketCount * sizeof(FAddressBucket), PageSize)));
    for (UPTRINT Index = 0; Index < BucketCount; ++Index)
    {
        FAddressBucket* Bucket = new (&Table[Index]) FAddressBucket;
        Bucket->Key.store(0, std::memory_order_relaxed);
        Bucket->Records.store(nullptr, std::memory_order_relaxed);
        Bucket->Prev = Bucket;
        Bucket->Next.store(Bucket, std::memory_order_relaxed);
    }
    Buckets.store(Table, std::memory_order_release);
    return Table;
}

FMallocBinned::FAddressBucket* FMallocBinned::TakeSpareBucket()
{
    if (SpareBuckets == nullptr)
    {
        FAddressBucket* Page = static_cast<FAddressBucket*>(AllocateBookkeeping(PageSize));
        const uint32 Count = PageSize / sizeof(FAddressBucket);
        for (uint32 Index = 0; Index < Count; ++Index)
        {
            FAddressBucket* Bucket = new (&Page[Index]) FAddressBucket;
            Bucket->Key.store(0, std::memory_order_relaxed);
            Bucket->Records.store(nullptr, std::memory_order_relaxed);
            Bucket->Prev = nullptr;
            Bucket->Next.store(Index + 1 < Count ? &Page[Index + 1] : nullptr, std::memory_order_relaxed);
        }
        SpareBuckets = Page;
    }
    FAddressBucket* Bucket = SpareBuckets;
    SpareBuckets = Bucket->Next.load(std::memory_order_relaxed);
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
    FAddressBucket* Home = &Table[Key & (BucketCount - 1)];
    FAddressBucket* Unused = nullptr;
    FAddressBucket* Bucket = Home;
    do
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
        Bucket = Bucket->Next.load(std::memory_order_relaxed);
    } while (Bucket != Home);

    // Zeroed by the OS.
    FPageRecord* Records = static_cast<FPageRecord*>(AllocateBookkeeping(PageSize));
    if (Unused != nullptr)
    {
        // Readers test Records before Key, so the key must be in place first.
        Unused->Key.store(Key, std::memory_order_relaxed);
        Unused->Records.store(Records, std::memory_order_release);
    }
    else
    {
        FAddressBucket* Spare = TakeSpareBucket();
        Spare->Key.store(Key, std::memory_order_relaxed);
        Spare->Records.store(Records, std::memory_order_relaxed);
        Spare->Prev = Home->Prev;
        Spare->Next.store(Home, std::memory_order_relaxed);
        // Publishing the link makes the filled bucket visible to readers walking the ring.
        Home->Prev->Next.store(Spare, std::memory_order_release);
        Home->Prev = Spare;
    }
    return &Records[RecordIndex];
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
