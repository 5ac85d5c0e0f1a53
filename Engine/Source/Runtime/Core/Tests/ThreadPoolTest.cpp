// The thread pool: hand-off to idle threads, the first-in first-out queue, withdrawal,
// destruction while work runs, and pools whose threads cannot be made. Work items block on
// events the test releases, so every ordering below is forced, never waited out.
#include "CoreTestHelpers.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformThread.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadBody.h"
#include "HAL/ThreadDirectory.h"
#include "HAL/ThreadPool.h"
// Private: the seam that replaces the OS thread objects, to make thread start-up fail.
#include "HAL/ThreadFactoryOverride.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr uint32 MustSucceedMs = 20000;

    struct FEventDeleter
    {
        void operator()(FEvent* Event) const { delete Event; }
    };
    typedef std::unique_ptr<FEvent, FEventDeleter> FEventPtr;

    FEventPtr MakeEvent()
    {
        return FEventPtr(FPlatformProcess::CreateSynchEvent(true));
    }

    std::string CurrentThreadName()
    {
        FPlatformThread* Thread = FThreadDirectory::Get().Find(FPlatformTLS::GetCurrentThreadId());
        if (Thread == nullptr)
        {
            return "<unregistered>";
        }
        const FWideToUtf8 Utf8(*Thread->GetName(), Thread->GetName().Len(), 1);
        return Utf8.Get();
    }

    // A work item that records where and how often it ran or was discarded. With a gate it
    // signals Started and then blocks until the gate opens.
    class FProbeWork : public FPoolWork
    {
    public:
        explicit FProbeWork(bool bGated = false)
            : Started(MakeEvent())
            , Done(MakeEvent())
            , Gate(bGated ? MakeEvent() : nullptr)
        {
        }

        void Execute() override
        {
            ThreadName = CurrentThreadName();
            ThreadId = FPlatformTLS::GetCurrentThreadId();
            Started->Trigger();
            if (Gate)
            {
                Gate->Wait();
            }
            ++Executed;
            Done->Trigger();
        }

        void Discard() override
        {
            DiscardThreadId = FPlatformTLS::GetCurrentThreadId();
            ++Discarded;
            Done->Trigger();
        }

        FEventPtr Started;
        FEventPtr Done;
        FEventPtr Gate;
        std::string ThreadName;
        std::atomic<uint32> ThreadId{0};
        std::atomic<uint32> DiscardThreadId{0};
        std::atomic<int> Executed{0};
        std::atomic<int> Discarded{0};
    };

    // Counts runs of many small items; the last one triggers AllDone.
    struct FCountingWork : FPoolWork
    {
        std::atomic<int>* Executed;
        std::atomic<int>* Discarded;
        std::atomic<int>* OffPool;
        int Expected;
        FEvent* AllDone;

        void Execute() override
        {
            if (CurrentThreadName().rfind("PoolThread ", 0) != 0)
            {
                ++*OffPool;
            }
            Finish(*Executed);
        }
        void Discard() override { Finish(*Discarded); }

        void Finish(std::atomic<int>& Counter)
        {
            ++Counter;
            if (Executed->load() + Discarded->load() == Expected)
            {
                AllDone->Trigger();
            }
        }
    };

    int PoolThreadNumber(const std::string& Name)
    {
        return Name.rfind("PoolThread ", 0) == 0 ? std::stoi(Name.substr(11)) : -1;
    }

    class ThreadPoolTest : public testing::Test
    {
    protected:
        void TearDown() override
        {
            FThreadFactoryOverride::Set(nullptr);
            delete Pool;
        }

        FThreadPool* Pool = FThreadPool::New();
    };
}

TEST_F(ThreadPoolTest, RunsEveryItemOnItsWorkers)
{
    ASSERT_TRUE(Pool->Create(3));
    EXPECT_EQ(Pool->GetNumThreads(), 3);

    constexpr int NumItems = 200;
    std::atomic<int> Executed{0};
    std::atomic<int> Discarded{0};
    std::atomic<int> OffPool{0};
    FEventPtr AllDone = MakeEvent();
    FCountingWork Items[NumItems];
    for (FCountingWork& Item : Items)
    {
        Item.Executed = &Executed;
        Item.Discarded = &Discarded;
        Item.OffPool = &OffPool;
        Item.Expected = NumItems;
        Item.AllDone = AllDone.get();
        Pool->Submit(&Item);
    }
    ASSERT_TRUE(AllDone->Wait(MustSucceedMs));
    EXPECT_EQ(Executed.load(), NumItems);
    EXPECT_EQ(Discarded.load(), 0);
    EXPECT_EQ(OffPool.load(), 0);

    // Idle threads pick up work again after the burst.
    FProbeWork Later;
    Pool->Submit(&Later);
    ASSERT_TRUE(Later.Done->Wait(MustSucceedMs));
    EXPECT_EQ(Later.Executed.load(), 1);
}

TEST_F(ThreadPoolTest, IdleThreadsTakeOneItemEachAndTheQueueIsFirstInFirstOut)
{
    ASSERT_TRUE(Pool->Create(3));
    FProbeWork Running[3] = {FProbeWork(true), FProbeWork(true), FProbeWork(true)};
    for (FProbeWork& Work : Running)
    {
        Pool->Submit(&Work);
    }
    for (FProbeWork& Work : Running)
    {
        ASSERT_TRUE(Work.Started->Wait(MustSucceedMs));
    }
    const int First = PoolThreadNumber(Running[0].ThreadName);
    // Threads are named in creation order and the most recently idled (the last made) goes first.
    EXPECT_GE(First, 2) << Running[0].ThreadName;
    EXPECT_EQ(PoolThreadNumber(Running[1].ThreadName), First - 1);
    EXPECT_EQ(PoolThreadNumber(Running[2].ThreadName), First - 2);

    FProbeWork QueuedA(true);
    FProbeWork QueuedB(true);
    Pool->Submit(&QueuedA);
    Pool->Submit(&QueuedB);

    // Only the middle thread finishes: it takes the oldest queued item.
    Running[1].Gate->Trigger();
    ASSERT_TRUE(QueuedA.Started->Wait(MustSucceedMs));
    EXPECT_EQ(QueuedA.ThreadId.load(), Running[1].ThreadId.load());
    EXPECT_EQ(QueuedB.Started->Wait(0), false);

    Running[2].Gate->Trigger();
    ASSERT_TRUE(QueuedB.Started->Wait(MustSucceedMs));
    EXPECT_EQ(QueuedB.ThreadId.load(), Running[2].ThreadId.load());

    for (FProbeWork* Work : {&Running[0], &QueuedA, &QueuedB})
    {
        Work->Gate->Trigger();
    }
    for (FProbeWork* Work : {&Running[0], &Running[1], &Running[2], &QueuedA, &QueuedB})
    {
        ASSERT_TRUE(Work->Done->Wait(MustSucceedMs));
        EXPECT_EQ(Work->Executed.load(), 1);
    }

    // A second pool continues the process-wide count.
    FThreadPool* Second = FThreadPool::New();
    ASSERT_TRUE(Second->Create(1));
    FProbeWork OnSecond;
    Second->Submit(&OnSecond);
    ASSERT_TRUE(OnSecond.Done->Wait(MustSucceedMs));
    EXPECT_EQ(PoolThreadNumber(OnSecond.ThreadName), First + 1);
    delete Second;
}

TEST_F(ThreadPoolTest, WithdrawTakesBackOnlyQueuedWork)
{
    ASSERT_TRUE(Pool->Create(1));
    FProbeWork Running(true);
    FProbeWork Queued;
    Pool->Submit(&Running);
    ASSERT_TRUE(Running.Started->Wait(MustSucceedMs));
    Pool->Submit(&Queued);

    EXPECT_FALSE(Pool->Withdraw(&Running)) << "a thread already took it";
    EXPECT_TRUE(Pool->Withdraw(&Queued));
    EXPECT_FALSE(Pool->Withdraw(&Queued)) << "already withdrawn";

    Running.Gate->Trigger();
    ASSERT_TRUE(Running.Done->Wait(MustSucceedMs));
    delete Pool;
    Pool = nullptr;
    EXPECT_EQ(Queued.Executed.load() + Queued.Discarded.load(), 0) << "withdrawn work belongs to the caller again";
}

namespace
{
    // Destroys a pool on a thread of its own, so the test can watch the pool while it dies.
    class FDestroyerBody : public FThreadBody
    {
    public:
        explicit FDestroyerBody(FThreadPool* InPool)
            : Pool(InPool)
        {
        }
        uint32 Run() override
        {
            Pool->Destroy();
            return 0;
        }
        FThreadPool* Pool;
    };
}

TEST_F(ThreadPoolTest, DestroyDiscardsQueuedWorkAndFinishesRunningWork)
{
    ASSERT_TRUE(Pool->Create(2));
    FProbeWork Running[2] = {FProbeWork(true), FProbeWork(true)};
    FProbeWork Queued[2];
    for (FProbeWork& Work : Running)
    {
        Pool->Submit(&Work);
        ASSERT_TRUE(Work.Started->Wait(MustSucceedMs));
    }
    for (FProbeWork& Work : Queued)
    {
        Pool->Submit(&Work);
    }

    FDestroyerBody Destroyer(Pool);
    FPlatformThread* DestroyerThread = FPlatformThread::Create(&Destroyer, TEXT("PoolDestroyer"));
    ASSERT_NE(DestroyerThread, nullptr);
    // The queued items are discarded first; Destroy then waits for the running ones.
    for (FProbeWork& Work : Queued)
    {
        ASSERT_TRUE(Work.Done->Wait(MustSucceedMs));
        EXPECT_EQ(Work.Discarded.load(), 1);
        EXPECT_EQ(Work.DiscardThreadId.load(), DestroyerThread->GetId());
    }

    // The pool is dying: new work is discarded at once in the caller's thread, and nothing
    // can be withdrawn.
    FProbeWork Late;
    Pool->Submit(&Late);
    EXPECT_EQ(Late.Discarded.load(), 1);
    EXPECT_EQ(Late.DiscardThreadId.load(), FPlatformTLS::GetCurrentThreadId());
    EXPECT_FALSE(Pool->Withdraw(&Late));

    for (FProbeWork& Work : Running)
    {
        Work.Gate->Trigger();
    }
    DestroyerThread->WaitUntilDone();
    delete DestroyerThread;

    EXPECT_EQ(Pool->GetNumThreads(), 0);
    for (FProbeWork& Work : Running)
    {
        EXPECT_EQ(Work.Executed.load(), 1);
        EXPECT_EQ(Work.Discarded.load(), 0);
    }
    for (FProbeWork* Work : {&Queued[0], &Queued[1], &Late})
    {
        EXPECT_EQ(Work->Executed.load(), 0);
        EXPECT_EQ(Work->Discarded.load(), 1);
    }

    // A destroyed pool takes no work either.
    FProbeWork AfterDestroy;
    Pool->Submit(&AfterDestroy);
    EXPECT_EQ(AfterDestroy.Discarded.load(), 1);
}

TEST_F(ThreadPoolTest, DestroyEndsEveryThreadOfALargePool)
{
    constexpr int NumThreads = 12;
    ASSERT_TRUE(Pool->Create(NumThreads));
    // One blocked item per thread: each runs on a thread of its own.
    std::unique_ptr<FProbeWork> Items[NumThreads];
    for (std::unique_ptr<FProbeWork>& Item : Items)
    {
        Item = std::make_unique<FProbeWork>(true);
        Pool->Submit(Item.get());
    }
    std::vector<int> Numbers;
    std::vector<uint32> ThreadIds;
    for (std::unique_ptr<FProbeWork>& Item : Items)
    {
        ASSERT_TRUE(Item->Started->Wait(MustSucceedMs));
        Numbers.push_back(PoolThreadNumber(Item->ThreadName));
        ThreadIds.push_back(Item->ThreadId.load());
    }
    // Named in creation order without gaps, every thread registered under its own id.
    std::sort(Numbers.begin(), Numbers.end());
    EXPECT_GE(Numbers.front(), 0);
    for (int Index = 1; Index < NumThreads; ++Index)
    {
        EXPECT_EQ(Numbers[Index], Numbers[0] + Index);
    }
    std::sort(ThreadIds.begin(), ThreadIds.end());
    EXPECT_EQ(std::unique(ThreadIds.begin(), ThreadIds.end()), ThreadIds.end());

    for (std::unique_ptr<FProbeWork>& Item : Items)
    {
        Item->Gate->Trigger();
    }
    Pool->Destroy();
    EXPECT_EQ(Pool->GetNumThreads(), 0);
    for (std::unique_ptr<FProbeWork>& Item : Items)
    {
        EXPECT_EQ(Item->Executed.load(), 1);
    }
    // Every thread has ended and its thread object is gone.
    for (const uint32 ThreadId : ThreadIds)
    {
        EXPECT_EQ(FThreadDirectory::Get().Find(ThreadId), nullptr) << ThreadId;
    }

    // The pool can be made again after the threads were ended together.
    ASSERT_TRUE(Pool->Create(2));
    FProbeWork Again;
    Pool->Submit(&Again);
    ASSERT_TRUE(Again.Done->Wait(MustSucceedMs));
    EXPECT_EQ(PoolThreadNumber(Again.ThreadName), Numbers.back() + 2);
}

namespace
{
    // Submits its share of items, starting when the gate opens.
    class FSubmitterBody : public FThreadBody
    {
    public:
        FThreadPool* Pool = nullptr;
        FEvent* StartGate = nullptr;
        FCountingWork* Items = nullptr;
        int NumItems = 0;

        uint32 Run() override
        {
            StartGate->Wait();
            for (int Index = 0; Index < NumItems; ++Index)
            {
                Pool->Submit(&Items[Index]);
            }
            return 0;
        }
    };
}

TEST_F(ThreadPoolTest, WorkRacingTheDestructionIsRunOrDiscardedNeverLost)
{
    ASSERT_TRUE(Pool->Create(2));
    constexpr int NumSubmitters = 4;
    constexpr int PerSubmitter = 500;
    constexpr int Total = NumSubmitters * PerSubmitter;
    std::atomic<int> Executed{0};
    std::atomic<int> Discarded{0};
    std::atomic<int> OffPool{0};
    FEventPtr AllDone = MakeEvent();
    FEventPtr StartGate = MakeEvent();
    static FCountingWork Items[Total];
    for (FCountingWork& Item : Items)
    {
        Item.Executed = &Executed;
        Item.Discarded = &Discarded;
        Item.OffPool = &OffPool;
        Item.Expected = Total;
        Item.AllDone = AllDone.get();
    }

    FSubmitterBody Bodies[NumSubmitters];
    FPlatformThread* Submitters[NumSubmitters];
    for (int Index = 0; Index < NumSubmitters; ++Index)
    {
        Bodies[Index].Pool = Pool;
        Bodies[Index].StartGate = StartGate.get();
        Bodies[Index].Items = &Items[Index * PerSubmitter];
        Bodies[Index].NumItems = PerSubmitter;
        Submitters[Index] = FPlatformThread::Create(&Bodies[Index], TEXT("Submitter"));
        ASSERT_NE(Submitters[Index], nullptr);
    }
    StartGate->Trigger();
    Pool->Destroy();
    for (FPlatformThread* Thread : Submitters)
    {
        Thread->WaitUntilDone();
        delete Thread;
    }

    ASSERT_TRUE(AllDone->Wait(MustSucceedMs)) << Executed.load() << " run, " << Discarded.load() << " discarded";
    EXPECT_EQ(Executed.load() + Discarded.load(), Total);
}

namespace
{
    // Thread objects for the pool: real ones, except that the third start-up fails.
    std::atomic<int> GThreadsMade{0};
    std::atomic<int> GUnstartableDestroyed{0};

    class FUnstartableThread final : public FPlatformThread
    {
    public:
        ~FUnstartableThread() override { ++GUnstartableDestroyed; }
        void SetPriority(EThreadPriority) override {}
        void Suspend(bool) override {}
        bool Kill(bool) override { return true; }
        void WaitUntilDone() override {}
        uint32 GetId() const override { return 0; }
        FString GetName() const override { return FString(); }
        bool Start(FThreadBody*, const TCHAR*, uint32, EThreadPriority, uint64) override { return false; }
    };

    FPlatformThread* MakeThirdThreadFail()
    {
        return ++GThreadsMade == 3 ? static_cast<FPlatformThread*>(new FUnstartableThread()) : FPlatformProcess::CreateThread();
    }
}

TEST_F(ThreadPoolTest, PoolThreadThatCannotStartFailsThePool)
{
    GThreadsMade = 0;
    GUnstartableDestroyed = 0;
    FThreadFactoryOverride::Set(&MakeThirdThreadFail);

    EXPECT_FALSE(Pool->Create(4));
    EXPECT_EQ(GThreadsMade.load(), 3) << "creation stops at the first failure";
    EXPECT_EQ(GUnstartableDestroyed.load(), 1);
    EXPECT_EQ(Pool->GetNumThreads(), 0) << "the pool shut down the threads it had made";

    // Work is not handed to a thread that never started.
    FProbeWork Work;
    Pool->Submit(&Work);
    EXPECT_EQ(Work.Discarded.load(), 1);
    EXPECT_EQ(Work.Executed.load(), 0);

    // A single pool thread reports its own failure.
    GThreadsMade = 2;
    FPoolThread Lone;
    EXPECT_FALSE(Lone.Create(Pool));
}
