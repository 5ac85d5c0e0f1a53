// Page allocation over mmap, in regions that start on 64 KiB boundaries. VirtualFree
// (MEM_RELEASE) receives only a region's base, so the sizes are kept in a table keyed by
// base address. The engine allocator stands on these calls, so the table itself lives in
// mmap'd memory: an open-addressing hash table with linear probing and backward-shift
// deletion, kept at most half full, grown by doubling.
//
// A region is first asked for right below the last one placed, at an address on the
// granularity: the kernel hands out addresses from the top down, so that space is usually
// free, and the region then needs no slack mapped around it and cut off again (each cut is
// an munmap, which costs a TLB flush on every processor the process runs on).
#include "Win32Kernel.h"

#include <atomic>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
    // Every region starts on a multiple of this, as the platform's callers expect.
    constexpr std::size_t AllocationGranularity = 65536;
    // Regions up to this size (the engine allocator's pools, bookkeeping and file buffers) get
    // their pages at once: a page faulted in by one call costs far less than a trap on first
    // touch, so this pays even when only a few of the pages are used.
    constexpr std::size_t PrefaultedRegionBytes = 262144;
    // Regions from this size on may be backed by huge pages: a large buffer is then faulted
    // in a few steps instead of one per 4 KiB page.
    constexpr std::size_t HugePageRegionBytes = 4u << 20;

    struct FRegion
    {
        std::uintptr_t Base; // 0: empty slot
        std::size_t Size;
    };

    struct FRegionTable
    {
        pthread_mutex_t Lock;
        FRegion* Slots;
        std::size_t Capacity; // a power of two, or 0 before the first region
        std::size_t Count;
    };

    // Constant-initialised: usable by allocations made during static initialisation.
    constinit FRegionTable GRegions = {PTHREAD_MUTEX_INITIALIZER, nullptr, 0, 0};

    // Start of the region placed last; the next one is asked for right below it. 0 at first.
    constinit std::atomic<std::uintptr_t> GLastRegionStart{0};

    // Maps Size bytes (a multiple of the page size) at an address on Granularity, or null.
    // With bPopulate the pages are faulted in as well, in the same call where the placement
    // allows (bOutPopulated tells whether that happened).
    void* MapAligned(std::size_t Size, std::size_t Granularity, std::size_t PageSize, bool bPopulate, bool& bOutPopulated)
    {
        bOutPopulated = false;
        const std::size_t Span = (Size + Granularity - 1) & ~(Granularity - 1);
        const std::uintptr_t Last = GLastRegionStart.load(std::memory_order_relaxed);
        if (Span >= Size && Last > Span)
        {
            void* const Wanted = reinterpret_cast<void*>(Last - Span);
            // Fails when anything is mapped there; a kernel that does not know the flag takes
            // the address as a mere hint and may answer another one.
            const int Populate = bPopulate ? MAP_POPULATE : 0;
            void* Placed = mmap(Wanted, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE | Populate, -1, 0);
            if (Placed == Wanted)
            {
                GLastRegionStart.store(reinterpret_cast<std::uintptr_t>(Placed), std::memory_order_relaxed);
                bOutPopulated = bPopulate;
                return Placed;
            }
            if (Placed != MAP_FAILED)
            {
                munmap(Placed, Size);
            }
        }

        // Map enough to find a start on the granularity, then return the slack before and
        // after it.
        const std::size_t MappedSize = Size + Granularity - PageSize;
        if (MappedSize < Size)
        {
            return nullptr;
        }
        void* Mapped = mmap(nullptr, MappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (Mapped == MAP_FAILED)
        {
            return nullptr;
        }
        const std::uintptr_t MappedStart = reinterpret_cast<std::uintptr_t>(Mapped);
        const std::uintptr_t Start = (MappedStart + Granularity - 1) & ~static_cast<std::uintptr_t>(Granularity - 1);
        if (Start > MappedStart)
        {
            munmap(Mapped, Start - MappedStart);
        }
        if (MappedStart + MappedSize > Start + Size)
        {
            munmap(reinterpret_cast<void*>(Start + Size), MappedStart + MappedSize - (Start + Size));
        }
        GLastRegionStart.store(Start, std::memory_order_relaxed);
        return reinterpret_cast<void*>(Start);
    }

    std::size_t HomeSlot(std::uintptr_t Base, std::size_t Capacity)
    {
        return static_cast<std::size_t>(((Base >> 12) * 0x9E3779B97F4A7C15ull) >> 17) & (Capacity - 1);
    }

    FRegion* MapSlots(std::size_t Capacity)
    {
        void* Memory = mmap(nullptr, Capacity * sizeof(FRegion), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return Memory == MAP_FAILED ? nullptr : static_cast<FRegion*>(Memory);
    }

    void PlaceRegion(FRegion* Slots, std::size_t Capacity, FRegion Region)
    {
        std::size_t Index = HomeSlot(Region.Base, Capacity);
        while (Slots[Index].Base != 0)
        {
            Index = (Index + 1) & (Capacity - 1);
        }
        Slots[Index] = Region;
    }

    // Called with the lock held.
    bool AddRegion(std::uintptr_t Base, std::size_t Size)
    {
        FRegionTable& Table = GRegions;
        if ((Table.Count + 1) * 2 > Table.Capacity)
        {
            const std::size_t NewCapacity = Table.Capacity == 0 ? 256 : Table.Capacity * 2;
            FRegion* NewSlots = MapSlots(NewCapacity);
            if (NewSlots == nullptr)
            {
                return false;
            }
            for (std::size_t Index = 0; Index < Table.Capacity; ++Index)
            {
                if (Table.Slots[Index].Base != 0)
                {
                    PlaceRegion(NewSlots, NewCapacity, Table.Slots[Index]);
                }
            }
            if (Table.Slots != nullptr)
            {
                munmap(Table.Slots, Table.Capacity * sizeof(FRegion));
            }
            Table.Slots = NewSlots;
            Table.Capacity = NewCapacity;
        }
        PlaceRegion(Table.Slots, Table.Capacity, FRegion{Base, Size});
        ++Table.Count;
        return true;
    }

    // Called with the lock held. The size of the region that starts at Base, 0 when none does.
    std::size_t RemoveRegion(std::uintptr_t Base)
    {
        FRegionTable& Table = GRegions;
        if (Table.Capacity == 0)
        {
            return 0;
        }
        const std::size_t Mask = Table.Capacity - 1;
        std::size_t Index = HomeSlot(Base, Table.Capacity);
        while (Table.Slots[Index].Base != Base)
        {
            if (Table.Slots[Index].Base == 0)
            {
                return 0;
            }
            Index = (Index + 1) & Mask;
        }
        const std::size_t Size = Table.Slots[Index].Size;
        // Backward-shift: move later members of the probe run into the hole when their home
        // slot does not lie cyclically between the hole and their current slot.
        std::size_t Hole = Index;
        for (std::size_t Next = (Hole + 1) & Mask; Table.Slots[Next].Base != 0; Next = (Next + 1) & Mask)
        {
            const std::size_t Home = HomeSlot(Table.Slots[Next].Base, Table.Capacity);
            const bool bHomeInRange = Hole <= Next ? (Hole < Home && Home <= Next) : (Hole < Home || Home <= Next);
            if (!bHomeInRange)
            {
                Table.Slots[Hole] = Table.Slots[Next];
                Hole = Next;
            }
        }
        Table.Slots[Hole] = FRegion{0, 0};
        --Table.Count;
        return Size;
    }
}

LPVOID VirtualAlloc(LPVOID Address, SIZE_T Size, DWORD AllocationType, DWORD Protect)
{
    if (Address != nullptr || Size == 0 || (AllocationType & MEM_COMMIT) == 0
        || (AllocationType & ~(MEM_COMMIT | MEM_RESERVE)) != 0 || Protect != PAGE_READWRITE)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::size_t PageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t RoundedSize = (Size + PageSize - 1) & ~(PageSize - 1);
    const std::size_t Granularity = AllocationGranularity > PageSize ? AllocationGranularity : PageSize;
    const std::size_t MappedSize = RoundedSize + Granularity - PageSize;
    if (RoundedSize < Size || MappedSize < RoundedSize)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const bool bPopulate = RoundedSize <= PrefaultedRegionBytes;
    bool bPopulated = false;
    void* Memory = MapAligned(RoundedSize, Granularity, PageSize, bPopulate, bPopulated);
    if (Memory == nullptr)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (bPopulate && !bPopulated)
    {
        // Advice only: without it the pages still come on first touch.
        madvise(Memory, RoundedSize, MADV_POPULATE_WRITE);
    }
    else if (RoundedSize >= HugePageRegionBytes)
    {
        madvise(Memory, RoundedSize, MADV_HUGEPAGE);
    }
    pthread_mutex_lock(&GRegions.Lock);
    const bool bAdded = AddRegion(reinterpret_cast<std::uintptr_t>(Memory), RoundedSize);
    pthread_mutex_unlock(&GRegions.Lock);
    if (!bAdded)
    {
        munmap(Memory, RoundedSize);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return Memory;
}

BOOL VirtualFree(LPVOID Address, SIZE_T Size, DWORD FreeType)
{
    if (Address == nullptr || Size != 0 || FreeType != MEM_RELEASE)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pthread_mutex_lock(&GRegions.Lock);
    const std::size_t RegionSize = RemoveRegion(reinterpret_cast<std::uintptr_t>(Address));
    pthread_mutex_unlock(&GRegions.Lock);
    if (RegionSize == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    munmap(Address, RegionSize);
    return TRUE;
}
