// Tests of the binned allocator. Each test builds its own FMallocBinned, so that the state of
// the global allocator (its pools and its OS cache) does not matter.
#include "HAL/MallocBinned.h"
#include "HAL/PlatformMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
    constexpr uint32 PageSize4K = 4096;
    constexpr uint64 FourGiB = uint64(1) << 32;

    const uint32 ClassSizes[] = {
        8, 16, 32, 48, 64, 80, 96, 112, 128, 160, 192, 224, 256, 288, 320, 384, 448, 512, 576, 640, 704,
        768, 896, 1024, 1168, 1360, 1632, 2048, 2336, 2720, 3264, 4096, 4672, 5456, 6544, 8192, 9360, 10912,
        13104, 16384, 21840, 32768,
    };

    // The block size a pooled request of Size bytes at the default alignment should get.
    uint32 ExpectedClass(SIZE_T Size)
    {
        const SIZE_T Rounded = Size == 0 ? 8 : (Size + 7) & ~SIZE_T(7);
        for (uint32 Class : ClassSizes)
        {
            if (Class >= Rounded)
            {
                return Class;
            }
        }
        return 0;
    }

    SIZE_T BlockSizeOf(FMallocBinned& Allocator, void* Ptr)
    {
        SIZE_T Size = 0;
        EXPECT_TRUE(Allocator.QueryBlockSize(Ptr, Size));
        return Size;
    }

    bool IsInside(const void* Ptr, const void* Start, SIZE_T Bytes)
    {
        return Ptr >= Start && static_cast<const uint8*>(Ptr) < static_cast<const uint8*>(Start) + Bytes;
    }

    // Small deterministic generator for sizes and orders.
    struct FRandom
    {
        uint64 State;
        explicit FRandom(uint64 Seed) : State(Seed * 0x9E3779B97F4A7C15ull + 1) {}
        uint32 Next()
        {
            State ^= State << 13;
            State ^= State >> 7;
            State ^= State << 17;
            return static_cast<uint32>(State >> 11);
        }
        uint32 Range(uint32 Low, uint32 High) { return Low + Next() % (High - Low + 1); }
    };

    void Fill(void* Ptr, SIZE_T Size, uint32 Seed)
    {
        uint8* Bytes = static_cast<uint8*>(Ptr);
        for (SIZE_T Index = 0; Index < Size; ++Index)
        {
            Bytes[Index] = static_cast<uint8>(Seed * 31 + Index * 7);
        }
    }

    bool Check(const void* Ptr, SIZE_T Size, uint32 Seed)
    {
        const uint8* Bytes = static_cast<const uint8*>(Ptr);
        for (SIZE_T Index = 0; Index < Size; ++Index)
        {
            if (Bytes[Index] != static_cast<uint8>(Seed * 31 + Index * 7))
            {
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<FMallocBinned> MakeAllocator(uint32 PageSize = PageSize4K, uint64 AddressLimit = FourGiB)
    {
        return std::make_unique<FMallocBinned>(PageSize, AddressLimit);
    }
}

TEST(MallocBinned, EveryPooledSizeGetsTheFirstClassThatHoldsIt)
{
    auto Allocator = MakeAllocator();
    for (SIZE_T Size = 0; Size <= 32760; ++Size)
    {
        void* Ptr = Allocator->Malloc(Size);
        ASSERT_NE(Ptr, nullptr);
        ASSERT_EQ(BlockSizeOf(*Allocator, Ptr), ExpectedClass(Size)) << "size " << Size;
        ASSERT_EQ(reinterpret_cast<UPTRINT>(Ptr) % 8, 0u) << "size " << Size;
        Allocator->Free(Ptr);
    }
}

TEST(MallocBinned, RoundingOfSizeAndAlignment)
{
    struct FCase { SIZE_T Size; uint32 Alignment; SIZE_T ExpectedBlock; };
    const FCase Cases[] = {
        {0, 0, 8},         // nothing asked: the first class
        {1, 16, 16},       // rounded up to the alignment
        {0, 16, 16},
        {1, 4, 8},         // alignments below 8 count as 8
        {17, 16, 32},
        {48, 32, 64},      // 48 is not a multiple of 32: the next class that is
        {1100, 64, 2048},  // 1168, 1360 and 1632 are not multiples of 64
        {4000, 4096, 4096},
    };
    auto Allocator = MakeAllocator();
    for (const FCase& C : Cases)
    {
        void* Ptr = Allocator->Malloc(C.Size, C.Alignment);
        EXPECT_EQ(BlockSizeOf(*Allocator, Ptr), C.ExpectedBlock) << C.Size << " bytes, alignment " << C.Alignment;
        if (C.Alignment > 8)
        {
            EXPECT_EQ(reinterpret_cast<UPTRINT>(Ptr) % C.Alignment, 0u) << C.Size << " bytes, alignment " << C.Alignment;
        }
        Allocator->Free(Ptr);
    }
}

TEST(MallocBinned, RequestsFrom32761BytesUpAreOsAllocations)
{
    auto Allocator = MakeAllocator();

    // 32760 bytes come from the 32768-byte class: two blocks share one 64 KiB pool, and
    // freeing both caches the whole pool.
    void* A = Allocator->Malloc(32760);
    void* B = Allocator->Malloc(32760);
    EXPECT_EQ(BlockSizeOf(*Allocator, A), 32768u);
    EXPECT_EQ(static_cast<uint8*>(A) - static_cast<uint8*>(B), 32768);
    Allocator->Free(A);
    Allocator->Free(B);
    EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 1u);
    EXPECT_EQ(Allocator->GetCachedOsBytes(), 65536u);
    Allocator->FlushOsCache();

    // 32761 to 32768 bytes round to 32768, which is not below the pooled limit: each is a
    // 32 KiB region of its own.
    for (SIZE_T Size = 32761; Size <= 32768; ++Size)
    {
        void* Ptr = Allocator->Malloc(Size);
        EXPECT_EQ(BlockSizeOf(*Allocator, Ptr), 32768u) << Size;
        EXPECT_EQ(reinterpret_cast<UPTRINT>(Ptr) % PageSize4K, 0u);
        Allocator->Free(Ptr);
        EXPECT_EQ(Allocator->GetCachedOsBytes(), 32768u) << Size;
        Allocator->FlushOsCache();
    }

    // With 4 KiB pages there are no page pools: 40000 bytes are an OS allocation too.
    void* Large = Allocator->Malloc(40000);
    EXPECT_EQ(BlockSizeOf(*Allocator, Large), 40000u);
    Allocator->Free(Large);
    EXPECT_EQ(Allocator->GetCachedOsBytes(), 40960u);
}

TEST(MallocBinned, BlocksDoNotOverlap)
{
    auto Allocator = MakeAllocator();
    FRandom Random(7);
    struct FBlock { void* Ptr; SIZE_T Size; uint32 Seed; };
    std::vector<FBlock> Blocks;
    for (uint32 Index = 0; Index < 3000; ++Index)
    {
        const SIZE_T Size = Index % 10 == 0 ? Random.Range(20000, 70000) : Random.Range(0, 3000);
        void* Ptr = Allocator->Malloc(Size);
        Fill(Ptr, Size, Index);
        Blocks.push_back({Ptr, Size, Index});
    }
    for (const FBlock& Block : Blocks)
    {
        ASSERT_TRUE(Check(Block.Ptr, Block.Size, Block.Seed)) << Block.Size;
    }
    // Free in a shuffled order, checking what is left after each half.
    for (SIZE_T Index = Blocks.size() - 1; Index > 0; --Index)
    {
        std::swap(Blocks[Index], Blocks[Random.Next() % (Index + 1)]);
    }
    const SIZE_T Half = Blocks.size() / 2;
    for (SIZE_T Index = 0; Index < Half; ++Index)
    {
        Allocator->Free(Blocks[Index].Ptr);
    }
    for (SIZE_T Index = Half; Index < Blocks.size(); ++Index)
    {
        ASSERT_TRUE(Check(Blocks[Index].Ptr, Blocks[Index].Size, Blocks[Index].Seed));
        Allocator->Free(Blocks[Index].Ptr);
    }
    EXPECT_TRUE(Allocator->CheckHeap());
}

TEST(MallocBinned, EmptiedPoolIsCachedAndReused)
{
    struct FCase { SIZE_T Size; uint32 Alignment; bool bReuses; };
    const FCase Cases[] = {
        {1000, 0, true},   // another class builds its pool in the cached region
        {32760, 0, true},
        {49152, 0, true},  // an OS request within 3/4 of the cached 64 KiB
        {65536, 0, true},
        {45056, 0, false}, // too small for the cached region
        {65537, 0, false}, // too large
    };
    for (const FCase& C : Cases)
    {
        auto Allocator = MakeAllocator();
        void* Small = Allocator->Malloc(64);
        Allocator->Free(Small);
        ASSERT_EQ(Allocator->GetCachedOsBlockCount(), 1u);
        const void* Cached = Allocator->GetCachedOsBlockAddress(0);
        ASSERT_TRUE(IsInside(Small, Cached, 65536));

        void* Ptr = Allocator->Malloc(C.Size, C.Alignment);
        EXPECT_EQ(IsInside(Ptr, Cached, 65536), C.bReuses) << C.Size;
        EXPECT_EQ(Allocator->GetCachedOsBlockCount(), C.bReuses ? 0u : 1u) << C.Size;
        Allocator->Free(Ptr);
    }
}

TEST(MallocBinned, LargeOsBlocksAreReleasedAtOnce)
{
    auto Allocator = MakeAllocator();
    void* Large = Allocator->Malloc(65537);
    Allocator->Free(Large);
    EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 0u);

    void* AtLimit = Allocator->Malloc(65536);
    Allocator->Free(AtLimit);
    EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 1u);
    EXPECT_EQ(Allocator->GetCachedOsBlockAddress(0), AtLimit);

    Allocator->FlushOsCache();
    EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 0u);
    EXPECT_EQ(Allocator->GetCachedOsBytes(), 0u);
}

TEST(MallocBinned, The33rdCachedRegionPushesOutTheNewest)
{
    auto Allocator = MakeAllocator();
    std::vector<void*> Blocks;
    for (int32 Index = 0; Index < 33; ++Index)
    {
        Blocks.push_back(Allocator->Malloc(40960));
    }
    for (int32 Index = 0; Index < 32; ++Index)
    {
        Allocator->Free(Blocks[Index]);
    }
    ASSERT_EQ(Allocator->GetCachedOsBlockCount(), 32u);
    EXPECT_EQ(Allocator->GetCachedOsBytes(), 32u * 40960u);

    Allocator->Free(Blocks[32]);
    EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 32u);
    EXPECT_EQ(Allocator->GetCachedOsBytes(), 32u * 40960u);
    for (uint32 Index = 0; Index < 31; ++Index)
    {
        EXPECT_EQ(Allocator->GetCachedOsBlockAddress(Index), Blocks[Index]) << Index;
    }
    EXPECT_EQ(Allocator->GetCachedOsBlockAddress(31), Blocks[32]);
}

TEST(MallocBinned, ReallocOfAnOsBlock)
{
    auto Allocator = MakeAllocator();
    void* Ptr = Allocator->Malloc(40960);
    Fill(Ptr, 40960, 1);

    // 3 x 32768 >= 2 x 40960: the block stays and takes the new size.
    EXPECT_EQ(Allocator->Realloc(Ptr, 32768), Ptr);
    EXPECT_EQ(BlockSizeOf(*Allocator, Ptr), 32768u);
    // Growing back within its region also stays.
    EXPECT_EQ(Allocator->Realloc(Ptr, 40960), Ptr);

    // Too small for the region: it moves, keeping its first bytes.
    void* Moved = Allocator->Realloc(Ptr, 16384);
    EXPECT_NE(Moved, Ptr);
    EXPECT_TRUE(Check(Moved, 16384, 1));
    EXPECT_EQ(BlockSizeOf(*Allocator, Moved), 16384u);

    // Larger than the region: it moves too.
    void* Grown = Allocator->Malloc(40000);
    Fill(Grown, 40000, 2);
    void* Regrown = Allocator->Realloc(Grown, 50000);
    EXPECT_NE(Regrown, Grown);
    EXPECT_TRUE(Check(Regrown, 40000, 2));
    Allocator->Free(Regrown);
    Allocator->Free(Moved);
}

TEST(MallocBinned, OsBlockTakenFromALargerCachedRegionCountsOnlyItsOwnPages)
{
    // A 48 KiB request reuses a cached 64 KiB region; its OS byte count is 48 KiB, which
    // decides whether Realloc keeps it in place and how large the region is cached again.
    struct FCase { SIZE_T NewSize; bool bStays; };
    const FCase Cases[] = {
        {32768, true},  // 3 x 32 KiB >= 2 x 48 KiB (not against 64 KiB)
        {45056, true},
        {49152, true},
        {53248, false}, // beyond 48 KiB although inside the 64 KiB region
        {65536, false},
    };
    for (const FCase& C : Cases)
    {
        auto Allocator = MakeAllocator();
        void* Region = Allocator->Malloc(65536);
        Allocator->Free(Region);
        ASSERT_EQ(Allocator->GetCachedOsBytes(), 65536u);

        void* Ptr = Allocator->Malloc(49152);
        ASSERT_EQ(Ptr, Region);
        Fill(Ptr, 32768, 4);
        void* Result = Allocator->Realloc(Ptr, C.NewSize);
        EXPECT_EQ(Result == Ptr, C.bStays) << C.NewSize;
        EXPECT_TRUE(Check(Result, 32768, 4)) << C.NewSize;
        EXPECT_EQ(BlockSizeOf(*Allocator, Result), C.NewSize);
        Allocator->Free(Result);
        if (C.bStays)
        {
            EXPECT_EQ(Allocator->GetCachedOsBytes(), 49152u) << C.NewSize;
        }
    }
}

TEST(MallocBinned, ReallocOfAPooledBlockStaysWithinItsClass)
{
    struct FCase { SIZE_T From; SIZE_T To; bool bStays; };
    const FCase Cases[] = {
        {100, 112, true},   // still the 112-byte class
        {100, 97, true},
        {100, 96, false},   // the 96-byte class: the larger block is given back
        {100, 2000, false},
        {32760, 32768, false}, // no longer pooled
        {8, 1, true},
    };
    auto Allocator = MakeAllocator();
    for (const FCase& C : Cases)
    {
        void* Ptr = Allocator->Malloc(C.From);
        Fill(Ptr, C.From, 3);
        void* Result = Allocator->Realloc(Ptr, C.To);
        EXPECT_EQ(Result == Ptr, C.bStays) << C.From << " -> " << C.To;
        EXPECT_TRUE(Check(Result, std::min(C.From, C.To), 3)) << C.From << " -> " << C.To;
        EXPECT_EQ(BlockSizeOf(*Allocator, Result), C.To < 32761 ? ExpectedClass(C.To) : C.To);
        Allocator->Free(Result);
    }

    // A block that must move to meet a stricter alignment moves.
    void* Ptr = Allocator->Malloc(48);
    void* Aligned = Allocator->Realloc(Ptr, 48, 64);
    EXPECT_EQ(reinterpret_cast<UPTRINT>(Aligned) % 64, 0u);
    EXPECT_EQ(BlockSizeOf(*Allocator, Aligned), 64u);
    Allocator->Free(Aligned);
}

TEST(MallocBinned, NullAndZeroSizedCalls)
{
    auto Allocator = MakeAllocator();
    Allocator->Free(nullptr);

    SIZE_T Size = 123;
    EXPECT_FALSE(Allocator->QueryBlockSize(nullptr, Size));

    void* Ptr = Allocator->Realloc(nullptr, 100);
    ASSERT_NE(Ptr, nullptr);
    EXPECT_EQ(BlockSizeOf(*Allocator, Ptr), 112u);

    // Size 0 frees: the pool held only this block, so its region goes to the cache.
    EXPECT_EQ(Allocator->Realloc(Ptr, 0), nullptr);
    EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 1u);

    void* Os = Allocator->Malloc(100000);
    EXPECT_EQ(Allocator->Realloc(Os, 0), nullptr);
    EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 1u);
}

TEST(MallocBinned, PointersIntoAMultiPagePoolFindTheirPool)
{
    auto Allocator = MakeAllocator();
    // 21840-byte blocks: three to a 64 KiB pool of 16 pages; the third starts on page 10.
    void* Blocks[3];
    for (void*& Block : Blocks)
    {
        Block = Allocator->Malloc(20000);
    }
    std::sort(std::begin(Blocks), std::end(Blocks));
    ASSERT_EQ(static_cast<uint8*>(Blocks[2]) - static_cast<uint8*>(Blocks[0]), 2 * 21840);
    for (void* Block : Blocks)
    {
        for (SIZE_T Offset : {SIZE_T(0), SIZE_T(1), SIZE_T(4095), SIZE_T(4096), SIZE_T(12345), SIZE_T(21839)})
        {
            EXPECT_EQ(BlockSizeOf(*Allocator, static_cast<uint8*>(Block) + Offset), 21840u) << Offset;
        }
    }
    // Freeing the last page's block first, then the others, gives the whole pool back.
    Allocator->Free(Blocks[2]);
    Allocator->Free(Blocks[0]);
    Allocator->Free(Blocks[1]);
    EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 1u);
    EXPECT_EQ(Allocator->GetCachedOsBlockAddress(0), Blocks[0]);
}

TEST(MallocBinned, AlignedRequests)
{
    struct FCase { SIZE_T Size; uint32 Alignment; };
    const FCase Cases[] = {
        {1, 32}, {48, 32}, {24, 256}, {1100, 64}, {3000, 1024}, {5000, 4096},
        {100, 8192}, {40000, 65536}, {1, 1 << 20}, {300000, 1 << 21},
    };
    for (uint32 PageSize : {PageSize4K, 65536u})
    {
        auto Allocator = MakeAllocator(PageSize);
        for (const FCase& C : Cases)
        {
            void* Blocks[5];
            for (uint32 Index = 0; Index < 5; ++Index)
            {
                Blocks[Index] = Allocator->Malloc(C.Size, C.Alignment);
                ASSERT_EQ(reinterpret_cast<UPTRINT>(Blocks[Index]) % C.Alignment, 0u)
                    << C.Size << " bytes, alignment " << C.Alignment << ", page " << PageSize;
                ASSERT_GE(BlockSizeOf(*Allocator, Blocks[Index]), C.Size);
                Fill(Blocks[Index], C.Size, Index);
            }
            for (uint32 Index = 0; Index < 5; ++Index)
            {
                ASSERT_TRUE(Check(Blocks[Index], C.Size, Index));
                void* Grown = Allocator->Realloc(Blocks[Index], C.Size * 3, C.Alignment);
                ASSERT_EQ(reinterpret_cast<UPTRINT>(Grown) % C.Alignment, 0u);
                ASSERT_TRUE(Check(Grown, C.Size, Index));
                Allocator->Free(Grown);
            }
        }
        Allocator->FlushOsCache();
    }
}

TEST(MallocBinned, AlignedPoolsAreFreedIntoTheirOwnClass)
{
    auto Allocator = MakeAllocator();
    // Served by the 2048-byte class although 1104 bytes would map to the 1168-byte class.
    void* A = Allocator->Malloc(1100, 64);
    void* B = Allocator->Malloc(1100, 64);
    EXPECT_EQ(BlockSizeOf(*Allocator, A), 2048u);
    Allocator->Free(A);
    Allocator->Free(B);
    ASSERT_EQ(Allocator->GetCachedOsBlockCount(), 1u);

    // The 1168-byte class is untouched and builds its pool in the cached region.
    void* C = Allocator->Malloc(1100);
    EXPECT_EQ(BlockSizeOf(*Allocator, C), 1168u);
    EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 0u);
    Allocator->Free(C);
}

TEST(MallocBinned, AlignedRequestsServedByTheLargestClass)
{
    // 20000 bytes at 4096-byte alignment: no class from 21840 down is a multiple of 4096, so the
    // 32768-byte class serves it, and its pool records the largest pooled request size.
    for (bool bThreadCaches : {false, true})
    {
        FMallocBinned Allocator(PageSize4K, FourGiB, bThreadCaches);
        void* A = Allocator.Malloc(20000, 4096);
        void* B = Allocator.Malloc(20000, 4096);
        ASSERT_NE(A, B);
        for (void* Block : {A, B})
        {
            EXPECT_EQ(BlockSizeOf(Allocator, Block), 32768u);
            EXPECT_EQ(reinterpret_cast<UPTRINT>(Block) % 4096, 0u);
        }
        // Growing within the class keeps the block; a default request of the same class
        // shares its pool's class.
        ASSERT_EQ(Allocator.Realloc(A, 24000, 4096), A);
        void* C = Allocator.Malloc(30000);
        EXPECT_EQ(BlockSizeOf(Allocator, C), 32768u);
        EXPECT_TRUE(Allocator.CheckHeap());
        Allocator.Free(A);
        Allocator.Free(B);
        Allocator.Free(C);
        Allocator.Trim();
        EXPECT_TRUE(Allocator.CheckHeap());
        // Both pools of the class emptied into the OS cache.
        EXPECT_EQ(Allocator.GetCachedOsBlockCount(), 2u);
    }
}

TEST(MallocBinned, OverAlignedRegionsGoBackToTheOs)
{
    auto Allocator = MakeAllocator();
    const SIZE_T Before = FPlatformMemory::GetStats().ProcessVirtualUsed;
    std::vector<void*> Blocks;
    for (int32 Index = 0; Index < 64; ++Index)
    {
        Blocks.push_back(Allocator->Malloc(1 << 20, 1 << 21));
    }
    const SIZE_T During = FPlatformMemory::GetStats().ProcessVirtualUsed;
    EXPECT_GE(During, Before + 64 * (SIZE_T(1) << 20));
    for (void* Block : Blocks)
    {
        Allocator->Free(Block);
    }
    // Each region was returned whole through its OS base, not its aligned start.
    const SIZE_T After = FPlatformMemory::GetStats().ProcessVirtualUsed;
    EXPECT_LE(After, Before + (SIZE_T(16) << 20));
}

TEST(MallocBinned, PagePoolsWith64KiBPages)
{
    auto Allocator = MakeAllocator(65536);
    struct FCase { SIZE_T Size; uint32 Alignment; SIZE_T ExpectedBlock; };
    const FCase Cases[] = {
        {100, 0, 112},
        {32768, 0, 49152},   // page pool 0: default alignment only
        {49152, 0, 49152},
        {40000, 16, 40000},  // any other alignment: an OS allocation
        {49153, 0, 49160},   // above pool 0 and not above a page
        {65536, 0, 65536},
        {65537, 0, 98304},   // page pool 1
        {98304, 32, 98304},
        {98305, 0, 98312},
    };
    for (const FCase& C : Cases)
    {
        void* Ptr = Allocator->Malloc(C.Size, C.Alignment);
        EXPECT_EQ(BlockSizeOf(*Allocator, Ptr), C.ExpectedBlock) << C.Size;
        Allocator->Free(Ptr);
    }
    Allocator->FlushOsCache();

    // Four 49152-byte blocks share a 3-page pool; pointers anywhere in them find it.
    void* Blocks[4];
    for (uint32 Index = 0; Index < 4; ++Index)
    {
        Blocks[Index] = Allocator->Malloc(40000);
        Fill(Blocks[Index], 40000, Index);
    }
    void* Sorted[4];
    std::copy(std::begin(Blocks), std::end(Blocks), std::begin(Sorted));
    std::sort(std::begin(Sorted), std::end(Sorted));
    EXPECT_EQ(reinterpret_cast<UPTRINT>(Sorted[0]) % 65536, 0u);
    EXPECT_EQ(static_cast<uint8*>(Sorted[3]) - static_cast<uint8*>(Sorted[0]), 3 * 49152);
    for (void* Block : Sorted)
    {
        EXPECT_EQ(BlockSizeOf(*Allocator, static_cast<uint8*>(Block) + 49151), 49152u);
    }
    // A fifth block needs a second pool.
    void* Fifth = Allocator->Malloc(40000);
    EXPECT_FALSE(IsInside(Fifth, Sorted[0], 4 * 49152));
    for (uint32 Index = 0; Index < 4; ++Index)
    {
        EXPECT_TRUE(Check(Blocks[Index], 40000, Index));
        Allocator->Free(Blocks[Index]);
    }
    Allocator->Free(Fifth);
    // Page-pool regions are larger than 64 KiB, so none is cached.
    EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 0u);

    // Small pools are one 64 KiB page; an emptied one is cached and reused.
    void* Small = Allocator->Malloc(64);
    Allocator->Free(Small);
    EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 1u);
    void* Other = Allocator->Malloc(5000);
    EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 0u);
    EXPECT_EQ(reinterpret_cast<UPTRINT>(Other) & ~UPTRINT(65535), reinterpret_cast<UPTRINT>(Small) & ~UPTRINT(65535));
    Allocator->Free(Other);
    Allocator->FlushOsCache();
}

TEST(MallocBinned, MallocZeroedReadsZeroWhereverTheBlockComesFrom)
{
    // Each case first takes a block of DirtySize, fills it and frees it (a second block of that
    // size stays taken, so that a pool is not emptied), then asks for a zeroed block; bReuses
    // says whether that block must land where the dirtied one was.
    struct FCase
    {
        const char* Name;
        uint32 PageSize;
        SIZE_T DirtySize;
        SIZE_T Size;
        uint32 Alignment;
        bool bReuses;
    };
    const FCase Cases[] = {
        {"small", PageSize4K, 24, 24, 0, true},
        {"zero bytes", PageSize4K, 8, 0, 0, true},
        {"pooled", PageSize4K, 16384, 16000, 0, true},
        {"pooled, aligned", PageSize4K, 100, 100, 64, true},
        {"page pool", 65536, 40000, 49152, 0, true},
        {"OS, fresh", PageSize4K, 0, 200000, 0, false},
        {"OS, after a large block went back to the OS", PageSize4K, 200000, 200000, 0, false},
        {"OS, from the region cache", PageSize4K, 40960, 40960, 0, true},
        {"OS, from a larger cached region", PageSize4K, 65536, 49152, 0, true},
        {"OS, over-aligned, fresh", PageSize4K, 0, 100, 8192, false},
        {"OS, over-aligned from the region cache", PageSize4K, 100, 100, 8192, true},
        {"OS, over-aligned from a larger cached region", PageSize4K, 40960, 40000, 8192, true},
    };
    for (const FCase& C : Cases)
    {
        auto Allocator = MakeAllocator(C.PageSize);
        void* Dirty = nullptr;
        void* Keeper = nullptr;
        if (C.DirtySize != 0)
        {
            Keeper = Allocator->Malloc(C.DirtySize, C.Alignment);
            Dirty = Allocator->Malloc(C.DirtySize, C.Alignment);
            std::memset(Dirty, 0xA5, C.DirtySize);
            Allocator->Free(Dirty);
        }
        const uint32 CachedBefore = Allocator->GetCachedOsBlockCount();
        uint8* Ptr = static_cast<uint8*>(Allocator->MallocZeroed(C.Size, C.Alignment));
        ASSERT_NE(Ptr, nullptr) << C.Name;
        if (C.bReuses)
        {
            EXPECT_EQ(Ptr, Dirty) << C.Name;
        }
        else
        {
            EXPECT_EQ(Allocator->GetCachedOsBlockCount(), CachedBefore) << C.Name;
        }
        const SIZE_T Alignment = C.Alignment < 8 ? 8 : C.Alignment;
        EXPECT_EQ(reinterpret_cast<UPTRINT>(Ptr) % Alignment, 0u) << C.Name;
        EXPECT_EQ(std::count(Ptr, Ptr + C.Size, 0), static_cast<std::ptrdiff_t>(C.Size)) << C.Name;
        SIZE_T BlockSize = 0;
        EXPECT_TRUE(Allocator->QueryBlockSize(Ptr, BlockSize)) << C.Name;
        EXPECT_GE(BlockSize, C.Size) << C.Name;
        Allocator->Free(Ptr);
        Allocator->Free(Keeper);
        EXPECT_TRUE(Allocator->CheckHeap()) << C.Name;
    }
}

TEST(MallocBinned, KeysThatShareAHomeBucketAreChainedInItsRing)
{
    // An address limit of 1 MiB leaves two home buckets for the whole address space, so
    // every region's key collides and lives in a spare bucket of a ring.
    auto Allocator = MakeAllocator(PageSize4K, uint64(1) << 20);
    std::vector<void*> Blocks;
    // 600 KiB regions each span a 512 KiB key range of their own: more keys than one page
    // of spare buckets holds.
    for (uint32 Index = 0; Index < 300; ++Index)
    {
        void* Ptr = Allocator->Malloc(600 * 1024);
        static_cast<uint8*>(Ptr)[0] = static_cast<uint8>(Index);
        Blocks.push_back(Ptr);
        Blocks.push_back(Allocator->Malloc(Index % 500 + 1));
    }
    for (uint32 Index = 0; Index < 300; ++Index)
    {
        EXPECT_EQ(BlockSizeOf(*Allocator, Blocks[2 * Index]), 600u * 1024u);
        EXPECT_EQ(BlockSizeOf(*Allocator, Blocks[2 * Index + 1]), ExpectedClass(Index % 500 + 1));
        EXPECT_EQ(static_cast<uint8*>(Blocks[2 * Index])[0], static_cast<uint8>(Index));
    }
    for (void* Block : Blocks)
    {
        Allocator->Free(Block);
    }
}

TEST(MallocBinned, ThreadsChurnWithoutCorruption)
{
    auto Allocator = MakeAllocator();
    constexpr uint32 NumThreads = 4;
    constexpr uint32 SlotsPerThread = 256;
    constexpr uint32 Steps = 20000;
    struct FSlot { void* Ptr = nullptr; SIZE_T Size = 0; uint32 Seed = 0; };
    std::vector<std::vector<FSlot>> Slots(NumThreads, std::vector<FSlot>(SlotsPerThread));
    std::vector<uint32> Failures(NumThreads, 0);

    auto Churn = [&](uint32 ThreadIndex)
    {
        FRandom Random(ThreadIndex + 1);
        std::vector<FSlot>& Mine = Slots[ThreadIndex];
        for (uint32 Step = 0; Step < Steps; ++Step)
        {
            FSlot& Slot = Mine[Random.Next() % SlotsPerThread];
            if (Slot.Ptr != nullptr)
            {
                if (!Check(Slot.Ptr, Slot.Size, Slot.Seed))
                {
                    ++Failures[ThreadIndex];
                }
                if (Random.Next() % 4 == 0)
                {
                    const SIZE_T NewSize = Random.Range(1, 2048);
                    Slot.Ptr = Allocator->Realloc(Slot.Ptr, NewSize);
                    if (!Check(Slot.Ptr, std::min(Slot.Size, NewSize), Slot.Seed))
                    {
                        ++Failures[ThreadIndex];
                    }
                    Slot.Size = NewSize;
                    Fill(Slot.Ptr, Slot.Size, Slot.Seed);
                    continue;
                }
                Allocator->Free(Slot.Ptr);
                Slot.Ptr = nullptr;
                continue;
            }
            Slot.Size = Random.Next() % 64 == 0 ? Random.Range(32768, 70000) : Random.Range(0, 1024);
            Slot.Seed = Random.Next();
            Slot.Ptr = Allocator->Malloc(Slot.Size);
            Fill(Slot.Ptr, Slot.Size, Slot.Seed);
        }
    };

    std::vector<std::thread> Threads;
    for (uint32 Index = 0; Index < NumThreads; ++Index)
    {
        Threads.emplace_back(Churn, Index);
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }

    // Each thread now frees what its neighbour allocated, checking it first.
    auto FreeNeighbour = [&](uint32 ThreadIndex)
    {
        for (FSlot& Slot : Slots[(ThreadIndex + 1) % NumThreads])
        {
            if (Slot.Ptr != nullptr)
            {
                if (!Check(Slot.Ptr, Slot.Size, Slot.Seed))
                {
                    ++Failures[ThreadIndex];
                }
                Allocator->Free(Slot.Ptr);
                Slot.Ptr = nullptr;
            }
        }
    };
    Threads.clear();
    for (uint32 Index = 0; Index < NumThreads; ++Index)
    {
        Threads.emplace_back(FreeNeighbour, Index);
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    for (uint32 Index = 0; Index < NumThreads; ++Index)
    {
        EXPECT_EQ(Failures[Index], 0u) << "thread " << Index;
    }
    EXPECT_TRUE(Allocator->CheckHeap());
}

TEST(MallocBinnedDeathTest, RequestsThatCannotBeMetAreFatal)
{
    EXPECT_EXIT(MakeAllocator()->Malloc(SIZE_T(1) << 46), testing::ExitedWithCode(3),
        "Ran out of memory allocating 70368744177664 bytes with alignment 0");
    EXPECT_EXIT(MakeAllocator()->Malloc(~SIZE_T(0) - 3), testing::ExitedWithCode(3), "Ran out of memory allocating");
}

// ---------------------------------------------------------------- thread caches

namespace
{
    std::unique_ptr<FMallocBinned> MakeCachingAllocator()
    {
        return std::make_unique<FMallocBinned>(PageSize4K, FourGiB, true);
    }
}

TEST(MallocBinnedThreadCache, CachedBlocksKeepTheirClassAndAlignment)
{
    auto Allocator = MakeCachingAllocator();
    // Two live blocks per size, freed newest first, so that every size is served from blocks
    // that other sizes of its class (and other classes) left in the cache.
    for (SIZE_T Size = 0; Size <= 32760; Size += Size < 1100 ? 1 : 37)
    {
        void* A = Allocator->Malloc(Size);
        void* B = Allocator->Malloc(Size);
        ASSERT_NE(A, B);
        ASSERT_EQ(BlockSizeOf(*Allocator, A), ExpectedClass(Size)) << "size " << Size;
        ASSERT_EQ(BlockSizeOf(*Allocator, B), ExpectedClass(Size)) << "size " << Size;
        Allocator->Free(B);
        Allocator->Free(A);
    }
    struct FCase { SIZE_T Size; uint32 Alignment; SIZE_T ExpectedBlock; };
    const FCase Cases[] = {
        {1, 16, 16}, {17, 16, 32}, {48, 32, 64}, {1100, 64, 2048}, {4000, 4096, 4096}, {24, 256, 256},
    };
    for (const FCase& C : Cases)
    {
        void* Blocks[3];
        for (void*& Block : Blocks)
        {
            Block = Allocator->Malloc(C.Size, C.Alignment);
            EXPECT_EQ(BlockSizeOf(*Allocator, Block), C.ExpectedBlock) << C.Size << " bytes, alignment " << C.Alignment;
            EXPECT_EQ(reinterpret_cast<UPTRINT>(Block) % C.Alignment, 0u) << C.Size << " bytes, alignment " << C.Alignment;
        }
        for (void* Block : Blocks)
        {
            Allocator->Free(Block);
        }
    }
    EXPECT_TRUE(Allocator->CheckHeap());
}

TEST(MallocBinnedThreadCache, CachedBlocksStayTakenUntilTheThreadTrimsOrEnds)
{
    auto Allocator = MakeCachingAllocator();
    void* Block = Allocator->Malloc(64);
    Allocator->Free(Block);
    // The block waits in this thread's cache, so its pool is still in use.
    EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 0u);
    EXPECT_TRUE(Allocator->CheckHeap());
    Allocator->Trim();
    EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 1u);

    std::promise<void> Freed;
    std::promise<void> MayEnd;
    std::thread Thread([&]
    {
        // Builds its pool in the cached region and keeps it through its cache.
        void* Other = Allocator->Malloc(64);
        Allocator->Free(Other);
        Freed.set_value();
        MayEnd.get_future().wait();
    });
    Freed.get_future().wait();
    EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 0u);
    MayEnd.set_value();
    Thread.join();
    // The thread's end returned its cache: the pool emptied and went back to the OS cache.
    EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 1u);
    EXPECT_TRUE(Allocator->CheckHeap());
}

// 1024-byte blocks: a cache holds up to 64, refills take 4, 8, 16, 32, 32, ... and a fresh pool
// has 64. Blocks a refill takes from a fresh pool are not written before they are handed out,
// and those the cache still holds go back whole on a trim, on an overflow and at a thread's end.
TEST(MallocBinnedThreadCache, BlocksTakenFromAFreshPoolAreUntouchedAndGoBackWhole)
{
    constexpr SIZE_T Size = 1024;
    auto IsZero = [](const void* Ptr)
    {
        const uint8* Bytes = static_cast<const uint8*>(Ptr);
        return std::all_of(Bytes, Bytes + Size, [](uint8 Byte) { return Byte == 0; });
    };

    // Trim while blocks of the refill are still held: the pool empties and is cached.
    {
        auto Allocator = MakeCachingAllocator();
        void* First = Allocator->Malloc(Size);
        void* Second = Allocator->Malloc(Size);
        EXPECT_TRUE(IsZero(First));
        EXPECT_TRUE(IsZero(Second));
        EXPECT_TRUE(Allocator->CheckHeap());
        Allocator->Trim();
        // The two handed-out blocks stay taken; the two returned ones are free in the pool.
        EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 0u);
        EXPECT_TRUE(Allocator->CheckHeap());
        Allocator->Free(First);
        Allocator->Free(Second);
        Allocator->Trim();
        EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 1u);
        EXPECT_TRUE(Allocator->CheckHeap());
    }

    // Two pools' worth: the last refill leaves 28 blocks of the second pool held, and freeing
    // everything overflows the cache with those still there. Only the first block of a pool
    // (its run header) has been written before it is handed out.
    {
        auto Allocator = MakeCachingAllocator();
        std::vector<void*> Blocks;
        uint32 Written = 0;
        for (uint32 Index = 0; Index < 100; ++Index)
        {
            void* Block = Allocator->Malloc(Size);
            Written += IsZero(Block) ? 0 : 1;
            std::memset(Block, 0xA5, Size);
            Blocks.push_back(Block);
        }
        EXPECT_LE(Written, 2u);
        std::sort(Blocks.begin(), Blocks.end());
        EXPECT_EQ(std::adjacent_find(Blocks.begin(), Blocks.end()), Blocks.end());
        EXPECT_TRUE(Allocator->CheckHeap());
        for (uint32 Index = 0; Index < Blocks.size(); ++Index)
        {
            Allocator->Free(Blocks[Index]);
            ASSERT_TRUE(Index % 16 != 0 || Allocator->CheckHeap()) << "after " << Index + 1 << " frees";
        }
        EXPECT_TRUE(Allocator->CheckHeap());
        Allocator->Trim();
        EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 2u);
        EXPECT_TRUE(Allocator->CheckHeap());
    }

    // A thread ends holding blocks of its refill; one block it made outlives it.
    {
        auto Allocator = MakeCachingAllocator();
        void* Kept = nullptr;
        std::thread Thread([&]
        {
            Kept = Allocator->Malloc(Size);
            void* Other = Allocator->Malloc(Size);
            Allocator->Free(Other);
            EXPECT_TRUE(Allocator->CheckHeap());
        });
        Thread.join();
        EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 0u);
        EXPECT_TRUE(Allocator->CheckHeap());
        EXPECT_TRUE(IsZero(Kept));
        Allocator->Free(Kept);
        Allocator->Trim();
        EXPECT_EQ(Allocator->GetCachedOsBlockCount(), 1u);
        EXPECT_TRUE(Allocator->CheckHeap());
    }
}

TEST(MallocBinned, CheckHeapFindsABlockFreedTwice)
{
    // Into a pool: the block becomes two overlapping runs. Two other blocks stay taken, so the
    // pool is not released by the second free.
    {
        auto Allocator = MakeAllocator();
        void* Kept[2] = {Allocator->Malloc(64), Allocator->Malloc(64)};
        ASSERT_NE(Kept[0], Kept[1]);
        void* Twice = Allocator->Malloc(64);
        EXPECT_TRUE(Allocator->CheckHeap());
        Allocator->Free(Twice);
        EXPECT_TRUE(Allocator->CheckHeap());
        Allocator->Free(Twice);
        EXPECT_FALSE(Allocator->CheckHeap());
    }
    // Into a thread's cache: the block is listed twice.
    {
        auto Allocator = MakeCachingAllocator();
        void* Twice = Allocator->Malloc(64);
        Allocator->Free(Twice);
        EXPECT_TRUE(Allocator->CheckHeap());
        Allocator->Free(Twice);
        EXPECT_FALSE(Allocator->CheckHeap());
    }
}

TEST(MallocBinnedThreadCache, EightThreadsFreeAndReallocEachOthersBlocks)
{
    auto Allocator = MakeCachingAllocator();
    constexpr uint32 NumThreads = 8;
    constexpr uint32 Steps = 6000;

    // A block carries its seed and size in its first 8 bytes and the seed's low byte in the
    // rest; sizes start at 16 so that there is a rest.
    struct FHeader { uint32 Seed; uint32 Size; };
    auto FillBlock = [](void* Ptr, uint32 Size, uint32 Seed)
    {
        FHeader Header{Seed, Size};
        std::memcpy(Ptr, &Header, sizeof(Header));
        std::memset(static_cast<uint8*>(Ptr) + sizeof(Header), static_cast<uint8>(Seed), Size - sizeof(Header));
    };
    // Checks the first Size bytes of a block that held at least that many.
    auto IsIntact = [&Allocator](void* Ptr, uint32 Size)
    {
        FHeader Header;
        std::memcpy(&Header, Ptr, sizeof(Header));
        const uint8* Body = static_cast<const uint8*>(Ptr) + sizeof(Header);
        const SIZE_T BodySize = Size - sizeof(Header);
        SIZE_T Usable = 0;
        return Header.Size >= Size && Allocator->QueryBlockSize(Ptr, Usable) && Usable >= Size
            && Body[0] == static_cast<uint8>(Header.Seed) && std::memcmp(Body, Body + 1, BodySize - 1) == 0;
    };

    // Each thread posts the blocks it makes to another thread's mailbox.
    struct FMailbox
    {
        std::mutex Lock;
        std::vector<void*> Blocks;
    };
    FMailbox Mailboxes[NumThreads];
    std::atomic<uint32> Failures{0};

    auto Run = [&](uint32 ThreadIndex)
    {
        FRandom Random(ThreadIndex + 100);
        std::vector<void*> Received;
        auto Post = [&](void* Ptr)
        {
            FMailbox& To = Mailboxes[(ThreadIndex + 1 + Random.Next() % (NumThreads - 1)) % NumThreads];
            std::lock_guard<std::mutex> Guard(To.Lock);
            To.Blocks.push_back(Ptr);
        };
        auto PickSize = [&Random]()
        {
            const uint32 Kind = Random.Next() % 100;
            return Kind < 90 ? Random.Range(16, 1024) : Kind < 99 ? Random.Range(1025, 32760) : Random.Range(32761, 70000);
        };
        for (uint32 Step = 0; Step < Steps; ++Step)
        {
            const uint32 Size = PickSize();
            void* Ptr = Allocator->Malloc(Size);
            FillBlock(Ptr, Size, Random.Next());
            Post(Ptr);

            {
                std::lock_guard<std::mutex> Guard(Mailboxes[ThreadIndex].Lock);
                Received.swap(Mailboxes[ThreadIndex].Blocks);
            }
            for (void* Block : Received)
            {
                FHeader Header;
                std::memcpy(&Header, Block, sizeof(Header));
                if (!IsIntact(Block, Header.Size))
                {
                    ++Failures;
                    continue;
                }
                if (Random.Next() % 4 == 0)
                {
                    // Resized here, freed by yet another thread.
                    const uint32 NewSize = PickSize();
                    void* Moved = Allocator->Realloc(Block, NewSize);
                    if (!IsIntact(Moved, std::min(Header.Size, NewSize)))
                    {
                        ++Failures;
                    }
                    FillBlock(Moved, NewSize, Random.Next());
                    Post(Moved);
                    continue;
                }
                Allocator->Free(Block);
            }
            Received.clear();
        }
    };

    std::vector<std::thread> Threads;
    for (uint32 Index = 0; Index < NumThreads; ++Index)
    {
        Threads.emplace_back(Run, Index);
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    // What is still posted goes from here, a thread that made none of it.
    for (FMailbox& Mailbox : Mailboxes)
    {
        for (void* Block : Mailbox.Blocks)
        {
            FHeader Header;
            std::memcpy(&Header, Block, sizeof(Header));
            EXPECT_TRUE(IsIntact(Block, Header.Size));
            Allocator->Free(Block);
        }
        Mailbox.Blocks.clear();
    }
    EXPECT_EQ(Failures.load(), 0u);
    EXPECT_TRUE(Allocator->CheckHeap());
    Allocator->Trim();
    EXPECT_TRUE(Allocator->CheckHeap());
}
