// The task graph's any-thread queue. It is internal to Core, hence the include from Private:
// its order across the ring and the overflow can only be driven to its edges (a tiny ring,
// a chosen sequence of pushes and takes) from here.
#include "../Private/Async/AnyThreadTaskQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    void* ItemOf(uintptr_t Value)
    {
        return reinterpret_cast<void*>(Value);
    }

    uintptr_t ValueOf(void* Item)
    {
        return reinterpret_cast<uintptr_t>(Item);
    }
}

// A ring of 4 cells driven through sequences of pushes (+N: push the next N values) and
// takes (-N): values always come out in the order they went in, across wrap-around and with
// the overflow in use, and HasItems tells whether anything is left.
TEST(AnyThreadTaskQueue, ItemsLeaveInTheOrderTheyCameAcrossRingAndOverflow)
{
    struct FCase
    {
        const char* Name;
        std::vector<int> Steps;
    };
    const FCase Cases[] = {
        {"empty", {}},
        {"one", {+1, -1}},
        {"fill the ring exactly", {+4, -4}},
        {"wrap around many times", {+3, -2, +3, -3, +3, -3, +3, -2, -2}},
        {"overflow, then drain", {+9, -9}},
        {"pushes while the overflow holds items stay behind them", {+6, -2, +3, -1, +4, -10}},
        {"ring used again once the overflow is empty", {+6, -6, +3, -1, +5, -7}},
        {"takes from an empty queue give nothing", {-2, +1, -3, +5, -8}},
    };
    for (const FCase& Case : Cases)
    {
        FAnyThreadTaskQueue Queue(4);
        uintptr_t NextIn = 1;
        uintptr_t NextOut = 1;
        for (int Step : Case.Steps)
        {
            for (int Count = 0; Count < Step; ++Count)
            {
                Queue.Push(ItemOf(NextIn++));
            }
            for (int Count = 0; Count < -Step; ++Count)
            {
                void* Item = Queue.Pop();
                if (NextOut == NextIn)
                {
                    EXPECT_EQ(Item, nullptr) << Case.Name;
                }
                else
                {
                    EXPECT_EQ(ValueOf(Item), NextOut) << Case.Name;
                    ++NextOut;
                }
            }
            EXPECT_EQ(Queue.HasItems(), NextOut != NextIn) << Case.Name;
        }
        EXPECT_EQ(Queue.Pop(), nullptr) << Case.Name;
        EXPECT_FALSE(Queue.HasItems()) << Case.Name;
    }
}

// Batch takes on a ring of 4 cells: pushes (+N) and batch takes of at most M items (-M, with
// the count expected back): a batch holds the oldest items in order, never more than are
// published in the ring, and once the ring is drained the overflow gives one item per take.
TEST(AnyThreadTaskQueue, BatchTakesKeepTheOrderAndStopAtTheRing)
{
    struct FStep
    {
        int Push;
        int MaxTake;
        int Expected;
    };
    struct FCase
    {
        const char* Name;
        std::vector<FStep> Steps;
    };
    const FCase Cases[] = {
        {"empty queue gives nothing", {{0, 8, 0}}},
        {"fewer published than asked", {{3, 8, 3}}},
        {"more published than asked", {{4, 3, 3}, {0, 3, 1}}},
        {"one at a time", {{2, 1, 1}, {0, 1, 1}, {0, 1, 0}}},
        {"across the wrap-around", {{3, 3, 3}, {3, 8, 3}, {2, 2, 2}}},
        {"overflow one item per take after the ring", {{7, 8, 4}, {0, 8, 1}, {0, 8, 1}, {0, 8, 1}, {0, 8, 0}}},
        {"pushes behind the overflow wait their turn", {{6, 2, 2}, {2, 8, 2}, {0, 8, 1}, {0, 8, 1}, {0, 8, 1}, {0, 8, 1}, {0, 8, 0}}},
    };
    for (const FCase& Case : Cases)
    {
        FAnyThreadTaskQueue Queue(4);
        uintptr_t NextIn = 1;
        uintptr_t NextOut = 1;
        for (const FStep& Step : Case.Steps)
        {
            for (int Count = 0; Count < Step.Push; ++Count)
            {
                Queue.Push(ItemOf(NextIn++));
            }
            void* Items[8] = {};
            const int32 Taken = Queue.PopBatch(Items, Step.MaxTake);
            EXPECT_EQ(Taken, Step.Expected) << Case.Name;
            for (int32 Index = 0; Index < Taken; ++Index)
            {
                EXPECT_EQ(ValueOf(Items[Index]), NextOut) << Case.Name;
                ++NextOut;
            }
            EXPECT_EQ(Queue.HasItems(), NextOut != NextIn) << Case.Name;
        }
    }
}

namespace
{
    // Four pushing and four taking threads on a ring of 8 cells, so that pushes keep spilling
    // into the overflow: every item is taken exactly once, and every taker sees each pusher's
    // items in the order that pusher pushed them. MaxBatch above 1: takers take batches.
    void RunConcurrentPushersAndTakers(int32 MaxBatch)
    {
        constexpr int32 NumPushers = 4;
        constexpr int32 NumTakers = 4;
        constexpr uintptr_t PerPusher = 20000;
        FAnyThreadTaskQueue Queue(8);
        std::atomic<int32> PushersDone{0};
        std::vector<std::vector<uintptr_t>> Taken(NumTakers);

        std::vector<std::thread> Threads;
        for (int32 Pusher = 0; Pusher < NumPushers; ++Pusher)
        {
            Threads.emplace_back([&Queue, &PushersDone, Pusher]
            {
                for (uintptr_t Serial = 1; Serial <= PerPusher; ++Serial)
                {
                    // Pusher in the top bits, serial (from 1, so no item is null) below.
                    Queue.Push(ItemOf((uintptr_t(Pusher) << 32) | Serial));
                }
                PushersDone.fetch_add(1);
            });
        }
        for (int32 Taker = 0; Taker < NumTakers; ++Taker)
        {
            Threads.emplace_back([&Queue, &PushersDone, &Taken, Taker, MaxBatch]
            {
                for (;;)
                {
                    // Read before the take: once every pusher is done, an empty take means empty.
                    const bool bAllPushed = PushersDone.load() == NumPushers;
                    void* Items[8] = {};
                    const int32 Count = MaxBatch > 1 ? Queue.PopBatch(Items, MaxBatch) : (Items[0] = Queue.Pop()) != nullptr;
                    for (int32 Index = 0; Index < Count; ++Index)
                    {
                        Taken[Taker].push_back(ValueOf(Items[Index]));
                    }
                    if (Count == 0 && bAllPushed)
                    {
                        break;
                    }
                }
            });
        }
        for (std::thread& Thread : Threads)
        {
            Thread.join();
        }

        std::vector<std::vector<int32>> TimesTaken(NumPushers, std::vector<int32>(PerPusher + 1, 0));
        for (int32 Taker = 0; Taker < NumTakers; ++Taker)
        {
            uintptr_t LastSerial[NumPushers] = {};
            for (uintptr_t Value : Taken[Taker])
            {
                const int32 Pusher = int32(Value >> 32);
                const uintptr_t Serial = Value & 0xFFFFFFFFu;
                ASSERT_LT(Pusher, NumPushers);
                ASSERT_GE(Serial, 1u);
                ASSERT_LE(Serial, PerPusher);
                EXPECT_GT(Serial, LastSerial[Pusher]) << "taker " << Taker << " saw pusher " << Pusher << " out of order";
                LastSerial[Pusher] = Serial;
                ++TimesTaken[Pusher][Serial];
            }
        }
        for (int32 Pusher = 0; Pusher < NumPushers; ++Pusher)
        {
            for (uintptr_t Serial = 1; Serial <= PerPusher; ++Serial)
            {
                ASSERT_EQ(TimesTaken[Pusher][Serial], 1) << "pusher " << Pusher << " item " << Serial;
            }
        }
        EXPECT_FALSE(Queue.HasItems());
    }
}

TEST(AnyThreadTaskQueue, ConcurrentPushersAndTakersKeepEachPushersOrder)
{
    RunConcurrentPushersAndTakers(1);
}

TEST(AnyThreadTaskQueue, ConcurrentBatchTakersKeepEachPushersOrder)
{
    RunConcurrentPushersAndTakers(3);
}
