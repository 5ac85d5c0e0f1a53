/*
 * Provides a fallback allocator that reserves two regions from the OS up front: a small region cut
 * into fixed-size cells grouped by size class, and a large region handed out by a forward-only
 * offset. Malloc takes the first size class whose payload fits and falls back to the large region.
 * Free recycles only small-pool cells. Realloc copies into a new block and then frees the old one.
 * Malloc, Free and Realloc put every thread except the one whose id is in CrashedThreadId to sleep
 * forever and do their pool work under InternalLock, and exhausting any pool requests process
 * exit.
 */
#include "HAL/MallocCrash.h"

#include "HAL/Memory.h"
#include "HAL/PlatformMemory.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "Misc/CharStringOps.h"

namespace
{
    // One size class: the payload bytes per cell and how many cells the class reserves.
    struct FCrashPoolDescription
    {
        uint32 DataSize;
        uint32 MaxNumAllocations;
    };

    // Ordered by ascending DataSize, which FindPoolForSize relies on for best fit: a 100-byte
    // request skips 64 and 96 and lands in the 128 class.
    const FCrashPoolDescription PoolDescriptions[FMallocCrash::NumPools] = {
        {64, 224}, {96, 144}, {128, 80}, {192, 560}, {256, 384}, {384, 208}, {512, 48},
        {768, 32}, {1024, 32}, {2048, 32}, {4096, 32}, {8192, 32}, {16384, 16}, {32768, 16},
    };

    // Rounds up to a multiple of a power-of-two Alignment, e.g. AlignUp(100, 16) masks 115 down to
    // 112.
    SIZE_T AlignUp(SIZE_T Value, SIZE_T Alignment)
    {
        return (Value + Alignment - 1) & ~(Alignment - 1);
    }
}

// A function-local static, so only the first caller's InPreviousAllocator is kept and later
// arguments are ignored.
FMallocCrash& FMallocCrash::Get(FMalloc* InPreviousAllocator)
{
    static FMallocCrash Instance(InPreviousAllocator);
    return Instance;
}

FMallocCrash::FMallocCrash(FMalloc* InPreviousAllocator)
    : CrashedThreadId(0)
    , LargeMemoryPool(nullptr)
    , LargeMemoryPoolOffset(0)
    , LargeMemoryPoolBytes(0)
    , SmallMemoryPool(nullptr)
    , SmallMemoryPoolOffset(0)
    , SmallMemoryPoolBytes(0)
    , PreviousAllocator(InPreviousAllocator)
    , Pools{}
{
    SIZE_T PageSize = FPlatformMemory::GetConstants().PageSize;
    // Falls back to 64 KiB when the platform reports no page size, so AlignUp never gets a zero
    // mask.
    if (PageSize == 0)
    {
        PageSize = 65536;
    }
    LargeMemoryPoolBytes = AlignUp(LARGE_MEMORYPOOL_SIZE, PageSize);
    SIZE_T SmallBytes = 0;
    for (const FCrashPoolDescription& Description : PoolDescriptions)
    {
        // Each cell carries its header, so the 64-byte class alone needs 224 * (64 + HeaderSize)
        // bytes.
        SmallBytes += SIZE_T(Description.MaxNumAllocations) * (Description.DataSize + HeaderSize);
    }
    SmallMemoryPoolBytes = AlignUp(SmallBytes, PageSize);

    LargeMemoryPool = static_cast<uint8*>(FPlatformMemory::BinnedAllocFromOS(LargeMemoryPoolBytes));
    SmallMemoryPool = static_cast<uint8*>(FPlatformMemory::BinnedAllocFromOS(SmallMemoryPoolBytes));
    // Returning here leaves every Pools entry null, so FindPoolForSize finds nothing and the range
    // checks fail.
    if (LargeMemoryPool == nullptr || SmallMemoryPool == nullptr)
    {
        FPlatformMisc::WriteToDebugger(TEXT("Memory pools allocations failed, exiting...\n"));
        FPlatformMisc::RequestExit(true);
        return;
    }
    // Headers and payloads are placed assuming the region bases are 16-byte aligned.
    if ((reinterpret_cast<UPTRINT>(LargeMemoryPool) & 15) != 0 || (reinterpret_cast<UPTRINT>(SmallMemoryPool) & 15) != 0)
    {
        FPlatformMisc::WriteToDebugger(TEXT("OS allocations must be aligned to a value multiple of 16, exiting...\n"));
        FPlatformMisc::RequestExit(true);
        return;
    }

    for (uint32 PoolIndex = 0; PoolIndex < NumPools; ++PoolIndex)
    {
        // From the allocator that is current now (the one this crash allocator stands beside).
        FCrashPool* Pool = new FCrashPool;
        Pool->CellSize = PoolDescriptions[PoolIndex].DataSize + HeaderSize;
        Pool->MaxNumAllocations = PoolDescriptions[PoolIndex].MaxNumAllocations;
        // Only the first MaxNumAllocations entries are ever read. The headers themselves are
        // written when a cell is handed out: the pool comes zeroed from the OS (every cell
        // free), and its pages stay untouched until a crash needs them.
        for (uint32 CellIndex = 0; CellIndex < Pool->MaxNumAllocations; ++CellIndex)
        {
            // Cells of all classes sit back to back in one region, so each class starts where the
            // previous one's running offset ended.
            Pool->Cells[CellIndex] = reinterpret_cast<FCrashHeader*>(SmallMemoryPool + SmallMemoryPoolOffset);
            SmallMemoryPoolOffset += Pool->CellSize;
        }
        Pools[PoolIndex] = Pool;
    }
}

FMallocCrash::~FMallocCrash()
{
    for (FCrashPool*& Pool : Pools)
    {
        delete Pool;
        Pool = nullptr;
    }
    if (LargeMemoryPool != nullptr)
    {
        FPlatformMemory::BinnedFreeToOS(LargeMemoryPool);
    }
    if (SmallMemoryPool != nullptr)
    {
        FPlatformMemory::BinnedFreeToOS(SmallMemoryPool);
    }
}

bool FMallocCrash::IsOnCrashedThread() const
{
    // An id of zero means no crashed thread has been recorded, so every caller is treated as
    // foreign.
    return CrashedThreadId != 0 && FPlatformTLS::GetCurrentThreadId() == CrashedThreadId;
}

bool FMallocCrash::IsInSmallPool(const void* Ptr) const
{
    const uint8* Byte = static_cast<const uint8*>(Ptr);
    // Covers the whole page-rounded region, including the unused tail after the last cell.
    return SmallMemoryPool != nullptr && Byte >= SmallMemoryPool && Byte < SmallMemoryPool + SmallMemoryPoolBytes;
}

bool FMallocCrash::IsInLargePool(const void* Ptr) const
{
    const uint8* Byte = static_cast<const uint8*>(Ptr);
    return LargeMemoryPool != nullptr && Byte >= LargeMemoryPool && Byte < LargeMemoryPool + LargeMemoryPoolBytes;
}

FMallocCrash::FCrashPool* FMallocCrash::FindPoolForSize(SIZE_T Size) const
{
    for (FCrashPool* Pool : Pools)
    {
        // First fit in ascending order, so a zero-byte request maps to the 64-byte class and
        // anything over 32768 returns null.
        if (Pool != nullptr && Pool->CellSize - HeaderSize >= Size)
        {
            return Pool;
        }
    }
    return nullptr;
}

void* FMallocCrash::AllocateFromPool(FCrashPool& Pool, SIZE_T Size)
{
    for (uint32 CellIndex = 0; CellIndex < Pool.MaxNumAllocations; ++CellIndex)
    {
        FCrashHeader* Cell = Pool.Cells[CellIndex];
        // A header Size of zero marks the cell as free; zeroed OS pages make every cell start
        // free.
        if (Cell->Size == 0)
        {
            Cell->Size = Size;
            Cell->Data = reinterpret_cast<uint8*>(Cell) + HeaderSize;
            // Fresh bytes get 0xFE and freed bytes get 0xCD (in Free), so the two states can be
            // told apart in memory.
            FMemory::Memset(Cell->Data, 0xFE, Size);
            return Cell->Data;
        }
    }
    // Reached only after the linear scan finds every cell of this class in use.
    FPlatformMisc::DebugPrintf(TEXT("AllocateFromPool run out of memory allocating %u bytes for %u allocations\n"),
        static_cast<uint32>(Size), Pool.MaxNumAllocations);
    FPlatformMisc::DebugPrintf(TEXT("Please increase MaxNumAllocations for that pool, exiting...\n"));
    FPlatformMisc::RequestExit(true);
    return nullptr;
}

void* FMallocCrash::AllocateFromLargePool(SIZE_T Size)
{
    // Each header starts on a 16-byte boundary, whatever size the previous block had.
    LargeMemoryPoolOffset = AlignUp(LargeMemoryPoolOffset, 16);
    // The second test subtracts instead of adding, so a huge Size cannot wrap the sum past the
    // limit.
    if (LargeMemoryPoolOffset + HeaderSize > LARGE_MEMORYPOOL_SIZE || Size > LARGE_MEMORYPOOL_SIZE - LargeMemoryPoolOffset - HeaderSize)
    {
        FPlatformMisc::DebugPrintf(TEXT("MallocCrash run out of memory allocating %u bytes, free %u bytes\n"),
            static_cast<uint32>(Size), static_cast<uint32>(LARGE_MEMORYPOOL_SIZE - LargeMemoryPoolOffset));
        FPlatformMisc::DebugPrintf(TEXT("Please increase LARGE_MEMORYPOOL_SIZE, exiting...\n"));
        FPlatformMisc::RequestExit(true);
        return nullptr;
    }
    FCrashHeader* Header = reinterpret_cast<FCrashHeader*>(LargeMemoryPool + LargeMemoryPoolOffset);
    Header->Size = Size;
    Header->Data = reinterpret_cast<uint8*>(Header) + HeaderSize;
    // The offset only moves forward; large blocks are never reclaimed.
    LargeMemoryPoolOffset += HeaderSize + Size;
    FPlatformMisc::DebugPrintf(TEXT("Malloc Size=%u LargeMemoryPoolOffset=%u \n"), static_cast<uint32>(Size),
        static_cast<uint32>(LargeMemoryPoolOffset));
    return Header->Data;
}

void* FMallocCrash::Malloc(SIZE_T Size, uint32 Alignment)
{
    // Larger alignments are only reported; placement still follows the 16-byte rules of the pools.
    if (Alignment > 16)
    {
        FPlatformMisc::DebugPrintf(TEXT("Alignment > 16 is not supported\n"));
    }
    // Parks every thread except the crashed one, so only one thread ever allocates from the pools.
    if (!IsOnCrashedThread())
    {
        FPlatformProcess::SleepForever();
    }
    FScopeLock Lock(&InternalLock);
    // Requests larger than the biggest class (32768 bytes) go to the large region.
    if (FCrashPool* Pool = FindPoolForSize(Size))
    {
        return AllocateFromPool(*Pool, Size);
    }
    return AllocateFromLargePool(Size);
}

void FMallocCrash::Free(void* Ptr)
{
    if (!IsOnCrashedThread())
    {
        FPlatformProcess::SleepForever();
    }
    // Large-pool blocks are never reused; blocks of the previous allocator are left alone.
    if (!IsInSmallPool(Ptr))
    {
        return;
    }
    FScopeLock Lock(&InternalLock);
    // The header sits directly before the payload in every cell.
    FCrashHeader* Cell = reinterpret_cast<FCrashHeader*>(static_cast<uint8*>(Ptr) - HeaderSize);
    FMemory::Memset(Cell->Data, 0xCD, Cell->Size);
    // Zeroing Size hands the cell back to AllocateFromPool's scan.
    Cell->Size = 0;
}

void* FMallocCrash::Realloc(void* Ptr, SIZE_T NewSize, uint32 Alignment)
{
    if (!IsOnCrashedThread())
    {
        FPlatformProcess::SleepForever();
    }
    if (Ptr == nullptr)
    {
        // A null pointer behaves as a plain allocation.
        return Malloc(NewSize, 16);
    }
    if (NewSize == 0)
    {
        Free(Ptr);
        return nullptr;
    }

    SIZE_T OldSize = 0;
    if (IsInLargePool(Ptr) || IsInSmallPool(Ptr))
    {
        OldSize = reinterpret_cast<const FCrashHeader*>(static_cast<uint8*>(Ptr) - HeaderSize)->Size;
    }
    else
    {
        // Blocks that belong to the previous allocator can only be sized when that allocator
        // reports the name "binned"; otherwise the process exits.
        if (PreviousAllocator == nullptr || FCharStringOps::Strcmp(PreviousAllocator->GetAllocatorName(), TEXT("binned")) != 0)
        {
            FPlatformMisc::DebugPrintf(TEXT("Realloc from previous malloc, exiting...\n"));
            FPlatformMisc::RequestExit(true);
            return nullptr;
        }
        PreviousAllocator->QueryBlockSize(Ptr, OldSize);
    }

    void* NewPtr = Malloc(NewSize, 16);
    // Copies the smaller of the two sizes, so shrinking truncates and growing leaves the 0xFE fill
    // past OldSize.
    FMemory::Memcpy(NewPtr, Ptr, OldSize < NewSize ? OldSize : NewSize);
    if (OldSize > 32768)
    {
        FPlatformMisc::DebugPrintf(TEXT("Realloc PtrSize=%u NewSize=%u PooledPtr=0x%016llx\n"), static_cast<uint32>(OldSize),
            static_cast<uint32>(NewSize), static_cast<unsigned long long>(reinterpret_cast<UPTRINT>(Ptr)));
    }
    // Free ignores large-pool and previous-allocator blocks, so only small-pool cells are actually
    // reclaimed here.
    Free(Ptr);
    return NewPtr;
}

bool FMallocCrash::QueryBlockSize(void* Ptr, SIZE_T& SizeOut)
{
    // Pointers outside both regions, including those from the previous allocator, report no size.
    if (Ptr == nullptr || !(IsInLargePool(Ptr) || IsInSmallPool(Ptr)))
    {
        return false;
    }
    SizeOut = reinterpret_cast<const FCrashHeader*>(static_cast<uint8*>(Ptr) - HeaderSize)->Size;
    return true;
}
