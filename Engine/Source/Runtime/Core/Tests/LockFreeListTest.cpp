// Tests of the reference-counted lock-free stacks, their link pool and the block pools.
#include "HAL/LockFreeList.h"
#include "HAL/Memory.h"

#include <gtest/gtest.h>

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
