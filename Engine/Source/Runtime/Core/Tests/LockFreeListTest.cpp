// Tests of the reference-counted lock-free stacks, their link pool and the block pools.
#include "HAL/LockFreeList.h"
#include "HAL/Memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace
{
    void* ItemOf(UPTRINT Value)
    {
        return reinterpret_cast<void*>(Value);
    }

    void PushItem(std::atomic<FLockFreeLink*>& Head, UPTRINT Value)
    {
        FLockFreeLink::Push(FLockFreeLinkPool::Get().Allocate(ItemOf(Value)), Head);
    }
}

TEST(LockFreeList, PushPopAndTakeAllAreNewestFirst)
{
    std::atomic<FLockFreeLink*> Head{nullptr};
    EXPECT_EQ(FLockFreeLink::Pop(Head), nullptr);
    EXPECT_EQ(FLockFreeLink::PopItem(Head), nullptr);

    for (UPTRINT Value = 1; Value <= 3; ++Value)
    {
        PushItem(Head, Value);
    }
    FLockFreeLink* Top = FLockFreeLink::Pop(Head);
    ASSERT_NE(Top, nullptr);
    EXPECT_EQ(Top->Item, ItemOf(3));
    EXPECT_EQ(Top->Next.load(), nullptr);
    FLockFreeLink::Dispose(Top);
    EXPECT_EQ(FLockFreeLink::PopItem(Head), ItemOf(2));

    for (UPTRINT Value = 4; Value <= 6; ++Value)
    {
        PushItem(Head, Value);
    }
    TArray<void*> Items;
    FLockFreeLink::TakeAll(Head, Items);
    ASSERT_EQ(Items.Num(), 4);
    EXPECT_EQ(Items[0], ItemOf(6));
    EXPECT_EQ(Items[1], ItemOf(5));
    EXPECT_EQ(Items[2], ItemOf(4));
    EXPECT_EQ(Items[3], ItemOf(1));
    EXPECT_EQ(Head.load(), nullptr);

    // An emptied list stays open.
    PushItem(Head, 7);
    EXPECT_EQ(FLockFreeLink::PopItem(Head), ItemOf(7));
}

TEST(LockFreeList, AClosedListRefusesPushesAndGivesNothing)
{
    FLockFreeLinkPool& Pool = FLockFreeLinkPool::Get();
    FLockFreeLink* const Marker = Pool.GetClosedMarker();
    std::atomic<FLockFreeLink*> Head{nullptr};
    PushItem(Head, 1);
    EXPECT_TRUE(FLockFreeLink::PushIfHeadNotEqual(Pool.Allocate(ItemOf(2)), Head, Marker));

    TArray<void*> Items;
    FLockFreeLink::TakeAllAndClose(Head, Items);
    ASSERT_EQ(Items.Num(), 2);
    EXPECT_EQ(Items[0], ItemOf(2));
    EXPECT_EQ(Head.load(), Marker);

    FLockFreeLink* Refused = Pool.Allocate(ItemOf(3));
    EXPECT_FALSE(FLockFreeLink::PushIfHeadNotEqual(Refused, Head, Marker));
    EXPECT_EQ(Head.load(), Marker);
    FLockFreeLink::Dispose(Refused);

    EXPECT_EQ(FLockFreeLink::Pop(Head, Marker), nullptr);
    EXPECT_EQ(FLockFreeLink::PopItem(Head), nullptr);

    // Taking from a closed list takes nothing and leaves it closed.
    Items.Reset();
    FLockFreeLink::TakeAll(Head, Items);
    FLockFreeLink::TakeAllAndClose(Head, Items);
    EXPECT_EQ(Items.Num(), 0);
    EXPECT_EQ(Head.load(), Marker);

    // Closing an empty list closes it too.
    std::atomic<FLockFreeLink*> Empty{nullptr};
    FLockFreeLink::TakeAllAndClose(Empty, Items);
    EXPECT_EQ(Empty.load(), Marker);
}

TEST(LockFreeList, ALinkHeldByAnotherThreadIsRecycledOnlyWhenReleased)
{
    FLockFreeLinkPool& Pool = FLockFreeLinkPool::Get();
    std::atomic<FLockFreeLink*> Head{nullptr};
    FLockFreeLink* Link = Pool.Allocate(ItemOf(1));
    FLockFreeLink::Push(Link, Head);

    // A second thread has read the head and holds a reference to its link.
    FLockFreeLink* Held = nullptr;
    std::thread Holder([&]() { Held = FLockFreeLink::AcquireHead(Head); });
    Holder.join();
    ASSERT_EQ(Held, Link);

    // Popped and disposed meanwhile: not yet back among the spare links.
    EXPECT_EQ(FLockFreeLink::Pop(Head), Link);
    FLockFreeLink::Dispose(Link);
    FLockFreeLink* Other = Pool.Allocate(ItemOf(2));
    EXPECT_NE(Other, Link);
    FLockFreeLink::Dispose(Other);

    // Once the holder lets go, the link is the next spare handed out.
    std::thread Releaser([&]() { FLockFreeLink::ReleaseReference(Held); });
    Releaser.join();
    FLockFreeLink* Recycled = Pool.Allocate(ItemOf(3));
    EXPECT_EQ(Recycled, Link);
    EXPECT_EQ(Recycled->Item, ItemOf(3));
    EXPECT_EQ(Recycled->RefCount.load(), 1);
    FLockFreeLink::Dispose(Recycled);
}

TEST(LockFreeList, ConcurrentPushersAndPoppersLoseNothing)
{
    constexpr int32 NumThreads = 4;
    constexpr UPTRINT ItemsPerThread = 20000;
    std::atomic<FLockFreeLink*> Head{nullptr};
    std::vector<std::atomic<int32>> Seen(NumThreads * ItemsPerThread + 1);
    for (std::atomic<int32>& Count : Seen)
    {
        Count.store(0);
    }

    // Every thread pushes its own items and pops whatever it finds, in turns.
    auto Work = [&](int32 ThreadIndex)
    {
        for (UPTRINT Index = 1; Index <= ItemsPerThread; ++Index)
        {
            PushItem(Head, ThreadIndex * ItemsPerThread + Index);
            if (Index % 2 == 0)
            {
                for (int32 Pops = 0; Pops < 2; ++Pops)
                {
                    if (void* Item = FLockFreeLink::PopItem(Head))
                    {
                        ++Seen[reinterpret_cast<UPTRINT>(Item)];
                    }
                }
            }
        }
    };
    std::vector<std::thread> Threads;
    for (int32 Index = 0; Index < NumThreads; ++Index)
    {
        Threads.emplace_back(Work, Index);
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    TArray<void*> Rest;
    FLockFreeLink::TakeAll(Head, Rest);
    for (void* Item : Rest)
    {
        ++Seen[reinterpret_cast<UPTRINT>(Item)];
    }
    for (UPTRINT Value = 1; Value < Seen.size(); ++Value)
    {
        ASSERT_EQ(Seen[Value].load(), 1) << Value;
    }
}

TEST(LockFreeBlockPool, KeepsFreedBlocksForReuse)
{
    FLockFreeBlockPool Pool(256);
    EXPECT_EQ(Pool.GetBlockSize(), 256u);
    void* First = Pool.Allocate();
    void* Second = Pool.Allocate();
    ASSERT_NE(First, nullptr);
    EXPECT_NE(First, Second);
    EXPECT_GE(FMemory::GetAllocSize(First), 256u);

    Pool.Free(First);
    Pool.Free(Second);
    EXPECT_EQ(Pool.Allocate(), Second);
    EXPECT_EQ(Pool.Allocate(), First);
    Pool.Free(First);
    Pool.Free(Second);
}

TEST(LockFreeBlockPool, ABlockBelongsToOneThreadAtATime)
{
    FLockFreeBlockPool Pool(64);
    constexpr int32 NumThreads = 4;
    constexpr int32 HeldPerThread = 16;

    // More spare blocks than the threads ever hold at once, each marked free, so every
    // Allocate below pops a marked block.
    std::vector<void*> Warm;
    for (int32 Index = 0; Index < 2 * NumThreads * HeldPerThread; ++Index)
    {
        void* Block = Pool.Allocate();
        new (Block) std::atomic<int32>(0);
        Warm.push_back(Block);
    }
    for (void* Block : Warm)
    {
        Pool.Free(Block);
    }

    std::atomic<int32> Collisions{0};
    auto Work = [&](int32 ThreadIndex)
    {
        std::vector<std::atomic<int32>*> Mine;
        for (int32 Step = 0; Step < 20000; ++Step)
        {
            std::atomic<int32>* Block = static_cast<std::atomic<int32>*>(Pool.Allocate());
            // A block handed to two threads at once would carry the other thread's mark.
            if (Block->exchange(ThreadIndex + 1) != 0)
            {
                ++Collisions;
            }
            Mine.push_back(Block);
            if (Mine.size() == HeldPerThread || Step % 3 == 0)
            {
                for (std::atomic<int32>* Held : Mine)
                {
                    Held->store(0);
                    Pool.Free(Held);
                }
                Mine.clear();
            }
        }
        for (std::atomic<int32>* Held : Mine)
        {
            Held->store(0);
            Pool.Free(Held);
        }
    };
    std::vector<std::thread> Threads;
    for (int32 Index = 0; Index < NumThreads; ++Index)
    {
        Threads.emplace_back(Work, Index);
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    EXPECT_EQ(Collisions.load(), 0);
}

// A thread with its own cache keeps the links it disposes; when it ends they go back to the
// shared spare stack, where a thread without a cache finds them.
TEST(LockFreeList, AThreadCacheGoesBackWhenTheThreadEnds)
{
    FLockFreeLinkPool& Pool = FLockFreeLinkPool::Get();
    FLockFreeLinkPool::DisableThreadCache();
    constexpr int32 NumLinks = 8;
    std::vector<FLockFreeLink*> Cached;
    std::thread Owner([&] {
        FLockFreeLinkPool::EnableThreadCache();
        for (int32 Index = 0; Index < NumLinks; ++Index)
        {
            Cached.push_back(Pool.Allocate(ItemOf(Index + 1)));
        }
        for (FLockFreeLink* Link : Cached)
        {
            FLockFreeLink::Dispose(Link);
        }
        // Kept by this thread: handed out again here first.
        FLockFreeLink* Again = Pool.Allocate(ItemOf(100));
        EXPECT_EQ(Again, Cached.back());
        FLockFreeLink::Dispose(Again);
    });
    Owner.join();

    // The shared stack may hold other spare links before them; take links until all of them
    // have come back (a bound well above anything a cache holds).
    std::vector<FLockFreeLink*> Missing = Cached;
    std::vector<FLockFreeLink*> Taken;
    while (!Missing.empty() && Taken.size() < 100000)
    {
        FLockFreeLink* Link = Pool.Allocate(ItemOf(200));
        EXPECT_EQ(Link->RefCount.load(), 1);
        Taken.push_back(Link);
        Missing.erase(std::remove(Missing.begin(), Missing.end(), Link), Missing.end());
    }
    EXPECT_TRUE(Missing.empty()) << Missing.size() << " links cached by a thread that ended were not given back";
    for (FLockFreeLink* Link : Taken)
    {
        FLockFreeLink::Dispose(Link);
    }
}

// Threads with caches allocate and free blocks of a pool with a per-thread cache, so blocks
// travel between them in batches: no block is handed to two threads at once, and once the
// threads have ended every block they held is back in the pool.
TEST(LockFreeBlockPool, PerThreadCachesHandEachBlockToOneThreadAndGiveThemBack)
{
    // A pool with per-thread caches lives until the process ends.
    static FLockFreeBlockPool Pool(64, true);
    FLockFreeLinkPool::DisableThreadCache();
    while (void* Spare = Pool.AllocateSpare())
    {
        FMemory::Free(Spare);
    }

    constexpr int32 NumThreads = 4;
    constexpr int32 HeldPerThread = 40;
    std::atomic<int32> Collisions{0};
    std::vector<std::vector<void*>> Seen(NumThreads);
    auto Work = [&](int32 ThreadIndex)
    {
        FLockFreeLinkPool::EnableThreadCache();
        std::vector<std::atomic<int32>*> Mine;
        for (int32 Step = 0; Step < 20000; ++Step)
        {
            void* Raw = Pool.Allocate();
            Seen[ThreadIndex].push_back(Raw);
            // A fresh block is marked free first; a reused one carries the mark it was freed
            // with, unless another thread holds it.
            std::atomic<int32>* Block = static_cast<std::atomic<int32>*>(Raw);
            const int32 Mark = Block->exchange(ThreadIndex + 1);
            if (Mark >= 1 && Mark <= NumThreads)
            {
                ++Collisions;
            }
            Mine.push_back(Block);
            // Frees of a thread cross to the others through the shared stack: each thread
            // hands its blocks to the next one in turn by freeing many at once.
            if (Mine.size() == HeldPerThread || Step % 7 == 0)
            {
                for (std::atomic<int32>* Held : Mine)
                {
                    Held->store(0);
                    Pool.Free(Held);
                }
                Mine.clear();
            }
        }
        for (std::atomic<int32>* Held : Mine)
        {
            Held->store(0);
            Pool.Free(Held);
        }
    };
    std::vector<std::thread> Threads;
    for (int32 Index = 0; Index < NumThreads; ++Index)
    {
        Threads.emplace_back(Work, Index);
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    EXPECT_EQ(Collisions.load(), 0);

    std::vector<void*> Distinct;
    for (const std::vector<void*>& Blocks : Seen)
    {
        Distinct.insert(Distinct.end(), Blocks.begin(), Blocks.end());
    }
    std::sort(Distinct.begin(), Distinct.end());
    Distinct.erase(std::unique(Distinct.begin(), Distinct.end()), Distinct.end());
    std::vector<void*> Returned;
    while (void* Spare = Pool.AllocateSpare())
    {
        Returned.push_back(Spare);
    }
    std::sort(Returned.begin(), Returned.end());
    EXPECT_EQ(Returned, Distinct) << "blocks held in the caches of ended threads were lost";
    for (void* Block : Returned)
    {
        Pool.Free(Block);
    }
}
