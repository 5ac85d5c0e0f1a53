// The memory stack (chunks, marks, alignment, ownership) and the chunk pools it draws from.
// The pools are process-wide, so the tests compare their counts before and after rather
// than against fixed values; nothing else in this program uses them.
#include "HAL/ChunkPagePools.h"
#include "HAL/Memory.h"
#include "Misc/MemoryStack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <thread>
#include <vector>

namespace
{
    struct FPoolCounts
    {
        int32 SmallInUse;
        int32 SmallSpare;
        int32 LargeInUse;
        int32 LargeSpare;

        static FPoolCounts Now()
        {
            FChunkPagePool& Small = FChunkPagePools::GetSmallPool();
            FChunkPagePool& Large = FChunkPagePools::GetLargePool();
            return { Small.GetNumInUse(), Small.GetNumSpare(), Large.GetNumInUse(), Large.GetNumSpare() };
        }
    };

    constexpr SIZE_T SmallChunkData = FChunkPagePools::SmallChunkSize - FMemoryStack::ChunkHeaderSize;
}

TEST(MemoryStack, FirstChunkComesFromTheSmallPoolOnlyForSmallRequests)
{
    struct FCase
    {
        SIZE_T Size;
        int32 SmallTaken;
        int32 LargeTaken;
        // Whether the chunk goes back to a pool when the stack is destroyed.
        bool bPooled;
    };
    const FCase Cases[] = {
        { 100, 1, 0, true },
        { SmallChunkData - 16, 1, 0, true },
        // The request counts its alignment: this no longer fits a 1 KiB chunk.
        { SmallChunkData - 15, 0, 1, true },
        { 2000, 0, 1, true },
        // 70000 bytes need a 131072-byte chunk, straight from the allocator.
        { 70000, 0, 0, false },
    };
    for (const FCase& Case : Cases)
    {
        const FPoolCounts Before = FPoolCounts::Now();
        FPoolCounts During;
        {
            FMemoryStack Stack(0);
            uint8* Block = static_cast<uint8*>(Stack.Allocate(Case.Size, 16));
            ASSERT_NE(Block, nullptr);
            EXPECT_TRUE(Stack.OwnsPointer(Block)) << Case.Size;
            EXPECT_TRUE(Stack.OwnsPointer(Block + Case.Size - 1)) << Case.Size;
            // The whole block is writable.
            FMemory::Memset(Block, 0xAB, Case.Size);

            During = FPoolCounts::Now();
            EXPECT_EQ(During.SmallInUse - Before.SmallInUse, Case.SmallTaken) << Case.Size;
            EXPECT_EQ(During.LargeInUse - Before.LargeInUse, Case.LargeTaken) << Case.Size;
        }
        const FPoolCounts After = FPoolCounts::Now();
        EXPECT_EQ(After.SmallInUse, Before.SmallInUse) << Case.Size;
        EXPECT_EQ(After.LargeInUse, Before.LargeInUse) << Case.Size;
        // Destroying the stack gives a pooled chunk back to its pool, any other to the allocator.
        EXPECT_EQ(After.SmallSpare - During.SmallSpare, Case.bPooled ? Case.SmallTaken : 0) << Case.Size;
        EXPECT_EQ(After.LargeSpare - During.LargeSpare, Case.bPooled ? Case.LargeTaken : 0) << Case.Size;
    }
}

TEST(MemoryStack, PoppingAMarkRestoresTheStackAndPoolsItsChunks)
{
    FMemoryStack Stack(0);
    uint8* BeforeMark = static_cast<uint8*>(Stack.Allocate(16, 16));

    std::vector<uint8*> Blocks;
    int32 LargeTaken = 0;
    {
        FMemoryStackMark Mark(Stack);
        const FPoolCounts Before = FPoolCounts::Now();
        for (int32 Index = 0; Index < 50; ++Index)
        {
            uint8* Block = static_cast<uint8*>(Stack.Allocate(4096, 16));
            FMemory::Memset(Block, uint8(Index), 4096);
            Blocks.push_back(Block);
        }
        // 15 blocks of 4 KiB fit in each 64 KiB chunk.
        LargeTaken = FPoolCounts::Now().LargeInUse - Before.LargeInUse;
        EXPECT_EQ(LargeTaken, 4);
        EXPECT_EQ(FPoolCounts::Now().SmallInUse, Before.SmallInUse);
        // Blocks do not overlap: each still holds its own fill.
        for (int32 Index = 0; Index < 50; ++Index)
        {
            EXPECT_EQ(Blocks[Index][0], uint8(Index));
            EXPECT_EQ(Blocks[Index][4095], uint8(Index));
        }

        const FPoolCounts BeforePop = FPoolCounts::Now();
        Mark.Pop();
        const FPoolCounts AfterPop = FPoolCounts::Now();
        EXPECT_EQ(BeforePop.LargeInUse - AfterPop.LargeInUse, LargeTaken);
        EXPECT_EQ(AfterPop.LargeSpare - BeforePop.LargeSpare, LargeTaken);
        EXPECT_EQ(Stack.GetNumMarks(), 0);
    }

    EXPECT_TRUE(Stack.OwnsPointer(BeforeMark));
    for (uint8* Block : Blocks)
    {
        EXPECT_FALSE(Stack.OwnsPointer(Block));
    }
    // The top is where it was before the mark: the next block follows the first one.
    EXPECT_EQ(static_cast<uint8*>(Stack.Allocate(16, 16)), BeforeMark + 16);

    // A second frame of the same size takes its chunks back from the pool.
    {
        FMemoryStackMark Mark(Stack);
        const FPoolCounts Before = FPoolCounts::Now();
        for (int32 Index = 0; Index < 50; ++Index)
        {
            Stack.Allocate(4096, 16);
        }
        const FPoolCounts After = FPoolCounts::Now();
        EXPECT_EQ(After.LargeInUse - Before.LargeInUse, LargeTaken);
        EXPECT_EQ(Before.LargeSpare - After.LargeSpare, LargeTaken);
    }
}

TEST(MemoryStack, NestedMarksReleaseBackToTheirOwnPoint)
{
    FMemoryStack Stack(1);
    FMemoryStackMark Outer(Stack);
    uint8* A = static_cast<uint8*>(Stack.Allocate(64, 8));
    uint8* B = nullptr;
    uint8* Big = nullptr;
    {
        FMemoryStackMark Inner(Stack);
        EXPECT_EQ(Stack.GetNumMarks(), 2);
        B = static_cast<uint8*>(Stack.Allocate(32, 8));
        Big = static_cast<uint8*>(Stack.Allocate(100000, 8));
        EXPECT_TRUE(Stack.OwnsPointer(Big));
        {
            FMemoryStackMark Innermost(Stack);
            Stack.Allocate(10, 1);
            // Leaving the scope pops it.
        }
        EXPECT_EQ(Stack.GetNumMarks(), 2);
        Inner.Pop();
        // A second pop, and the destruction after it, change nothing.
        Inner.Pop();
        EXPECT_EQ(Stack.GetNumMarks(), 1);
        EXPECT_FALSE(Stack.OwnsPointer(Big));
        EXPECT_EQ(static_cast<uint8*>(Stack.Allocate(32, 8)), B);
    }
    EXPECT_EQ(Stack.GetNumMarks(), 1);
    EXPECT_TRUE(Stack.OwnsPointer(A));
    Outer.Pop();
    EXPECT_EQ(Stack.GetNumMarks(), 0);

    // A mark on an empty stack releases every chunk.
    FMemoryStack Empty(1);
    {
        FMemoryStackMark Mark(Empty);
        void* Block = Empty.Allocate(8, 8);
        EXPECT_TRUE(Empty.OwnsPointer(Block));
        Mark.Pop();
        EXPECT_FALSE(Empty.OwnsPointer(Block));
    }
}

TEST(MemoryStack, AllocationsHonourTheirAlignment)
{
    struct FCase
    {
        SIZE_T Size;
        SIZE_T Alignment;
    };
    const FCase Cases[] = {
        { 1, 1 }, { 3, 2 }, { 5, 4 }, { 7, 8 }, { 1, 16 }, { 33, 64 }, { 100, 256 },
        // Larger than a chunk's own alignment, within a chunk and in a new chunk.
        { 10, 4096 }, { 65000, 4096 }, { 3, 1 }, { 8, 8 }, { 1, 1 },
    };
    FMemoryStack Stack(0);
    std::vector<uint8*> Blocks;
    for (int32 Index = 0; Index < int32(std::size(Cases)); ++Index)
    {
        const FCase& Case = Cases[Index];
        uint8* Block = static_cast<uint8*>(Stack.Allocate(Case.Size, Case.Alignment));
        EXPECT_EQ(UPTRINT(Block) % Case.Alignment, 0u) << Case.Size << " aligned " << Case.Alignment;
        EXPECT_TRUE(Stack.OwnsPointer(Block + Case.Size - 1)) << Case.Size << " aligned " << Case.Alignment;
        FMemory::Memset(Block, uint8(Index + 1), Case.Size);
        Blocks.push_back(Block);
    }
    // No block overlaps another: each still holds its own fill from end to end.
    for (int32 Index = 0; Index < int32(Blocks.size()); ++Index)
    {
        EXPECT_EQ(Blocks[Index][0], uint8(Index + 1)) << Index;
        EXPECT_EQ(Blocks[Index][Cases[Index].Size - 1], uint8(Index + 1)) << Index;
    }
}

TEST(MemoryStack, OwnsOnlyTheUsableBytesOfItsChunks)
{
    FMemoryStack Stack(0);
    int32 Local = 0;
    EXPECT_FALSE(Stack.OwnsPointer(&Local));
    EXPECT_FALSE(Stack.OwnsPointer(nullptr));

    // The first byte of a fresh stack is the start of its 1 KiB chunk's usable bytes; the
    // rest of the chunk fits exactly.
    uint8* Start = static_cast<uint8*>(Stack.Allocate(1, 1));
    uint8* Rest = static_cast<uint8*>(Stack.Allocate(SmallChunkData - 1, 1));
    EXPECT_EQ(Rest, Start + 1);
    EXPECT_TRUE(Stack.OwnsPointer(Start));
    EXPECT_TRUE(Stack.OwnsPointer(Start + SmallChunkData - 1));
    EXPECT_FALSE(Stack.OwnsPointer(Start + SmallChunkData));
    EXPECT_FALSE(Stack.OwnsPointer(Start - 1));

    // The full chunk stays owned after a new one is pushed on top; every chunk after the
    // first is a 64 KiB one, however small the request.
    const int32 LargeInUse = FChunkPagePools::GetLargePool().GetNumInUse();
    uint8* Next = static_cast<uint8*>(Stack.Allocate(1, 1));
    EXPECT_EQ(FChunkPagePools::GetLargePool().GetNumInUse(), LargeInUse + 1);
    EXPECT_NE(Next, Start + SmallChunkData);
    EXPECT_TRUE(Stack.OwnsPointer(Next));
    EXPECT_TRUE(Stack.OwnsPointer(Start + SmallChunkData - 1));
}

TEST(MemoryStack, EachThreadHasItsOwnStack)
{
    FMemoryStack& Mine = FMemoryStack::ForThisThread();
    EXPECT_EQ(&Mine, &FMemoryStack::ForThisThread());

    FMemoryStack* Other = nullptr;
    std::thread Thread([&Other]() { Other = &FMemoryStack::ForThisThread(); });
    Thread.join();
    EXPECT_NE(Other, nullptr);
    EXPECT_NE(Other, &Mine);

    FMemoryStackMark Mark(Mine);
    void* Block = Mine.Allocate(256, 16);
    EXPECT_TRUE(Mine.OwnsPointer(Block));
    Mark.Pop();
    EXPECT_FALSE(Mine.OwnsPointer(Block));
}

TEST(MemoryStackDeathTest, MisuseIsFatal)
{
    EXPECT_EXIT(
        {
            FMemoryStack& Stack = FMemoryStack::ForThisThread();
            Stack.Allocate(16, 16);
        },
        testing::ExitedWithCode(3), "needs 1 mark");
    EXPECT_EXIT(
        {
            FMemoryStack Stack(0);
            FMemoryStackMark* Outer = new FMemoryStackMark(Stack);
            FMemoryStackMark Inner(Stack);
            Outer->Pop();
        },
        testing::ExitedWithCode(3), "innermost first");
}

TEST(ChunkPagePools, CountsFollowChunksInUseAndSpare)
{
    FChunkPagePool& Pool = FChunkPagePools::GetLargePool();
    EXPECT_EQ(Pool.GetChunkSize(), SIZE_T(65536));
    EXPECT_EQ(FChunkPagePools::GetSmallPool().GetChunkSize(), SIZE_T(1024));

    const int32 InUse = Pool.GetNumInUse();
    const int32 Spare = Pool.GetNumSpare();
    // Take every spare chunk and two more, which come from the allocator.
    std::vector<void*> Chunks;
    for (int32 Index = 0; Index < Spare + 2; ++Index)
    {
        Chunks.push_back(Pool.Allocate());
        EXPECT_EQ(Pool.GetNumInUse(), InUse + Index + 1);
        EXPECT_EQ(Pool.GetNumSpare(), Spare > Index ? Spare - Index - 1 : 0);
    }
    for (void* Chunk : Chunks)
    {
        FMemory::Memset(Chunk, 0, 65536);
        Pool.Free(Chunk);
    }
    EXPECT_EQ(Pool.GetNumInUse(), InUse);
    EXPECT_EQ(Pool.GetNumSpare(), Spare + 2);

    // The freed chunks are handed out again.
    void* Again = Pool.Allocate();
    EXPECT_NE(std::find(Chunks.begin(), Chunks.end(), Again), Chunks.end());
    Pool.Free(Again);
}

TEST(ChunkPagePools, ConcurrentUseHandsEachChunkToOneHolder)
{
    FChunkPagePool& Pool = FChunkPagePools::GetSmallPool();
    const int32 InUse = Pool.GetNumInUse();
    const int32 Spare = Pool.GetNumSpare();

    constexpr int32 NumThreads = 4;
    constexpr int32 Rounds = 2000;
    constexpr int32 Held = 3;
    std::atomic<int32> Clashes(0);
    std::vector<std::thread> Threads;
    for (int32 ThreadIndex = 0; ThreadIndex < NumThreads; ++ThreadIndex)
    {
        Threads.emplace_back([&Pool, &Clashes, ThreadIndex]() {
            for (int32 Round = 0; Round < Rounds; ++Round)
            {
                uint32* Chunks[Held];
                for (int32 Index = 0; Index < Held; ++Index)
                {
                    Chunks[Index] = static_cast<uint32*>(Pool.Allocate());
                    Chunks[Index][0] = uint32(ThreadIndex * Held + Index);
                }
                for (int32 Index = 0; Index < Held; ++Index)
                {
                    if (Chunks[Index][0] != uint32(ThreadIndex * Held + Index))
                    {
                        Clashes.fetch_add(1);
                    }
                    Pool.Free(Chunks[Index]);
                }
            }
        });
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }

    EXPECT_EQ(Clashes.load(), 0);
    EXPECT_EQ(Pool.GetNumInUse(), InUse);
    // At most one new chunk per chunk held at once; all of them are spares now.
    EXPECT_GE(Pool.GetNumSpare(), Spare);
    EXPECT_LE(Pool.GetNumSpare(), Spare + NumThreads * Held);
}
