// The rendering thread: ordering, flushes, fences, suspension, console-variable propagation,
// deferred deletion and clean-up. Threads meet through events, fences and flushes; no test
// sleeps.
#include "RenderingThread.h"
#include "RenderResource.h"

#include "RHICommandList.h"
#include "RHIResources.h"

#include "CoreGlobals.h"
#include "HAL/ConsoleManager.h"
#include "HAL/Event.h"
#include "HAL/EventPool.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformThread.h"
#include "HAL/PlatformTLS.h"
#include "Misc/AppInfo.h"
#include "Misc/CommandLine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

static_assert(std::is_same_v<std::remove_reference_t<decltype(GRenderingThreadActive)>, std::atomic<bool>>);
static_assert(std::is_same_v<std::remove_reference_t<decltype(GRenderingThreadIndex)>, std::atomic<int32>>);
static_assert(std::is_same_v<std::remove_reference_t<decltype(GRenderingThreadHandle)>, std::atomic<FPlatformThread*>>);
static_assert(std::is_same_v<std::remove_reference_t<decltype(GRenderingThreadHealthy)>, std::atomic<bool>>);

namespace
{
    // The game thread with a task graph, and a rendering thread when the test asks for one.
    class RenderingThreadTest : public testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            FCommandLine::Set(TEXT(""));
        }

        void SetUp() override
        {
            FTaskGraph::Startup(8);
            FTaskGraph::Get().AttachThread(ETaskThread::GameThread);
            GameThreadId = FPlatformTLS::GetCurrentThreadId();
            GIsGameThreadIdInitialized = true;
        }

        void TearDown() override
        {
            if (GRenderingThreadActive.load())
            {
                HaltRenderThread();
            }
            GUseRenderingThread = false;
            FTaskGraph::Shutdown();
        }

        void StartRenderingThread()
        {
            GUseRenderingThread = true;
            LaunchRenderThread();
            ASSERT_TRUE(GRenderingThreadActive.load());
        }
    };

    uint32 ThisThread()
    {
        return FPlatformTLS::GetCurrentThreadId();
    }

    class FCountingResource : public FRHIResource
    {
    public:
        explicit FCountingResource(std::atomic<uint32>& InDeletedOn) : DeletedOn(InDeletedOn) {}
        ~FCountingResource() override { DeletedOn.store(ThisThread()); }
        std::atomic<uint32>& DeletedOn;
    };

    class FCleanupObject : public FDeferredCleanupInterface
    {
    public:
        explicit FCleanupObject(int32& InFinished) : Finished(InFinished) {}
        void FinishCleanup() override { ++Finished; }
        int32& Finished;
    };
}

TEST_F(RenderingThreadTest, WithoutARenderingThreadCommandsRunInline)
{
    ASSERT_FALSE(GRenderingThreadActive.load());
    uint32 RanOn = 0;
    EnqueueRenderCommand([&RanOn] { RanOn = ThisThread(); });
    EXPECT_EQ(RanOn, ThisThread());

    FRenderCommandFence Fence;
    Fence.BeginFence();
    EXPECT_TRUE(Fence.IsFenceComplete());
    Fence.Wait();
    EXPECT_TRUE(OnRenderThread());
    EXPECT_EQ(GRenderingThreadIndex.load(), int32(ETaskThread::GameThread));

    int32 Finished = 0;
    FCleanupObject Cleanup(Finished);
    BeginCleanup(&Cleanup);
    FlushRenderingCommands();
    EXPECT_EQ(Finished, 1);
}

TEST_F(RenderingThreadTest, CommandsRunInOrderOnTheRenderingThread)
{
    StartRenderingThread();
    EXPECT_FALSE(OnRenderThread());

    constexpr int32 NumCommands = 2000;
    std::vector<int32> Order;
    Order.reserve(NumCommands);
    std::atomic<uint32> RanOn{0};
    std::atomic<bool> bSawRenderThread{true};
    std::atomic<int32> IndexSeen{-1};
    for (int32 Index = 0; Index < NumCommands; ++Index)
    {
        EnqueueRenderCommand([&, Index] {
            Order.push_back(Index);
            RanOn.store(ThisThread());
            bSawRenderThread.store(bSawRenderThread.load() && OnRenderThread());
            IndexSeen.store(GRenderingThreadIndex.load());
        });
    }
    // The flush returns only once everything queued before it has run.
    FlushRenderingCommands();
    ASSERT_EQ(int32(Order.size()), NumCommands);
    for (int32 Index = 0; Index < NumCommands; ++Index)
    {
        ASSERT_EQ(Order[Index], Index);
    }
    EXPECT_NE(RanOn.load(), ThisThread());
    EXPECT_EQ(RanOn.load(), GRenderingThreadHandle.load()->GetId());
    EXPECT_TRUE(bSawRenderThread.load());
    EXPECT_EQ(IndexSeen.load(), int32(ETaskThread::RenderingThread));

    HaltRenderThread();
    EXPECT_EQ(GRenderingThreadHandle.load(), nullptr);
    EXPECT_EQ(GRenderingThreadIndex.load(), int32(ETaskThread::GameThread));
}

TEST_F(RenderingThreadTest, FencesCompleteInOrder)
{
    StartRenderingThread();
    FEvent* Gate = FEventPool::Get();
    EnqueueRenderCommand([Gate] { Gate->Wait(FEvent::WaitForever); });

    FRenderCommandFence First;
    FRenderCommandFence Second;
    First.BeginFence();
    Second.BeginFence();
    EXPECT_FALSE(First.IsFenceComplete());
    EXPECT_FALSE(Second.IsFenceComplete());

    Gate->Trigger();
    Second.Wait();
    EXPECT_TRUE(Second.IsFenceComplete());
    EXPECT_TRUE(First.IsFenceComplete());
    FEventPool::Return(Gate);

    // A fence begun again while its earlier marker is pending completes after it.
    FEvent* SecondGate = FEventPool::Get();
    EnqueueRenderCommand([SecondGate] { SecondGate->Wait(FEvent::WaitForever); });
    First.BeginFence();
    First.BeginFence();
    EXPECT_FALSE(First.IsFenceComplete());
    SecondGate->Trigger();
    First.Wait(true);
    EXPECT_TRUE(First.IsFenceComplete());
    FEventPool::Return(SecondGate);
}

TEST_F(RenderingThreadTest, SuspensionHoldsTheRenderingThread)
{
    StartRenderingThread();
    std::atomic<bool> bRan{false};
    {
        FRenderingThreadSuspension Suspension;
        EXPECT_EQ(GRenderingThreadSuspended.load(), 1);
        // Every thread may act as the rendering thread meanwhile.
        EXPECT_TRUE(OnRenderThread());
        EnqueueRenderCommand([&bRan] { bRan.store(true); });
        {
            // A nested suspension only counts: a flush here would wait forever.
            FRenderingThreadSuspension Nested;
            EXPECT_EQ(GRenderingThreadSuspended.load(), 2);
        }
        EXPECT_EQ(GRenderingThreadSuspended.load(), 1);
        EXPECT_FALSE(bRan.load());
    }
    FlushRenderingCommands();
    EXPECT_TRUE(bRan.load());
    EXPECT_EQ(GRenderingThreadSuspended.load(), 0);
    EXPECT_FALSE(OnRenderThread());
}

TEST_F(RenderingThreadTest, SuspensionThatRecreatesStartsANewThread)
{
    StartRenderingThread();
    {
        FRenderingThreadSuspension Suspension(true);
        EXPECT_FALSE(GRenderingThreadActive.load());
        EXPECT_FALSE(GUseRenderingThread);
        uint32 RanOn = 0;
        EnqueueRenderCommand([&RanOn] { RanOn = ThisThread(); });
        EXPECT_EQ(RanOn, ThisThread());
    }
    ASSERT_TRUE(GRenderingThreadActive.load());
    EXPECT_TRUE(GUseRenderingThread);
    // The suspension count is back where it was, so only the new thread counts as the
    // rendering thread.
    EXPECT_EQ(GRenderingThreadSuspended.load(), 0);
    EXPECT_FALSE(OnRenderThread());
    std::atomic<uint32> RanOn{0};
    EnqueueRenderCommand([&RanOn] { RanOn.store(ThisThread()); });
    FlushRenderingCommands();
    EXPECT_NE(RanOn.load(), ThisThread());
    EXPECT_NE(RanOn.load(), 0u);
}

TEST_F(RenderingThreadTest, ConsoleValuesReachTheRenderingThreadInOrder)
{
    static FAutoConsoleVariable Variable(TEXT("test.RenderCore.Propagated"), 1, TEXT("A value with a rendering-thread copy."),
        EConsoleObjectFlags::RenderThreadCopy);
    Variable->SetValue(TEXT("1"), EConsoleSetBy::Console);
    StartRenderingThread();
    FlushRenderingCommands();

    std::atomic<int32> Before{-1};
    std::atomic<int32> After{-1};
    EnqueueRenderCommand([&Before] { Before.store(Variable.GetIntPair()->GetValueForCurrentThread()); });
    Variable->SetValue(TEXT("7"), EConsoleSetBy::Console);
    EXPECT_EQ(Variable.GetIntPair()->GetValueForCurrentThread(), 7);
    EnqueueRenderCommand([&After] { After.store(Variable.GetIntPair()->GetValueForCurrentThread()); });
    FlushRenderingCommands();
    EXPECT_EQ(Before.load(), 1);
    EXPECT_EQ(After.load(), 7);

    // Without a rendering thread the copy is written at once.
    HaltRenderThread();
    Variable->SetValue(TEXT("9"), EConsoleSetBy::Console);
    EXPECT_EQ(Variable.GetIntPair()->Values[1], 9);
}

// An RHI object whose last reference goes on the game thread while the rendering thread owns
// the RHI is deleted by the rendering thread's next flush.
TEST_F(RenderingThreadTest, ResourcesReleasedOffTheRenderingThreadAreDeletedThere)
{
    StartRenderingThread();
    std::atomic<uint32> DeletedOn{0};
    TRefCountHandle<FCountingResource> Handle(new FCountingResource(DeletedOn));
    Handle.SafeRelease();
    EXPECT_EQ(DeletedOn.load(), 0u);
    EXPECT_EQ(FRHIResource::GetNumPendingDeletes(), 1);

    FlushRenderingCommands();
    EXPECT_EQ(DeletedOn.load(), GRenderingThreadHandle.load()->GetId());
    EXPECT_EQ(FRHIResource::GetNumPendingDeletes(), 0);

    // Released inside a render command it goes at once.
    std::atomic<uint32> DeletedInCommand{0};
    FCountingResource* Resource = new FCountingResource(DeletedInCommand);
    Resource->AddRef();
    EnqueueRenderCommand([Resource] { Resource->Release(); });
    FlushRenderingCommands();
    EXPECT_NE(DeletedInCommand.load(), 0u);
    EXPECT_EQ(FRHIResource::GetNumPendingDeletes(), 0);
}

TEST_F(RenderingThreadTest, CleanupObjectsFinishAfterTheFlush)
{
    StartRenderingThread();
    int32 Finished = 0;
    FCleanupObject First(Finished);
    FCleanupObject Second(Finished);
    BeginCleanup(&First);
    BeginCleanup(&Second);
    FPendingCleanupObjects* Taken = TakePendingCleanupObjects();
    EXPECT_EQ(Taken->Num(), 2);
    EXPECT_EQ(Finished, 0);
    delete Taken;
    EXPECT_EQ(Finished, 2);

    BeginCleanup(&First);
    HaltRenderThread();
    EXPECT_EQ(Finished, 3);
}

TEST(RenderFenceWait, SliceIsCappedAt33Milliseconds)
{
    const int32 Saved = GTimeToBlockOnRenderFence;
    struct FCase { int32 Value; uint32 Expected; };
    const FCase Cases[] = { { 0, 0 }, { 1, 1 }, { 33, 33 }, { 34, 33 }, { 1000, 33 }, { -1, 33 } };
    for (const FCase& C : Cases)
    {
        GTimeToBlockOnRenderFence = C.Value;
        EXPECT_EQ(GetRenderFenceWaitSliceMs(), C.Expected) << C.Value;
    }
    GTimeToBlockOnRenderFence = Saved;
    EXPECT_NE(FConsoleManager::Get().FindVariable(TEXT("g.TimeToBlockOnRenderFence")), nullptr);
}

TEST(RenderingThreadDeathTest, AFailedRenderingThreadIsFatalAtTheNextCheck)
{
    EXPECT_EXIT(
        {
            GRenderingThreadHealthy.store(false);
            CheckRenderingThreadHealth();
            std::_Exit(9);
        },
        testing::ExitedWithCode(3), "Rendering thread exception");
}

namespace
{
    class FCountingTickable : public FRenderThreadTickable
    {
    public:
        explicit FCountingTickable(bool bInTickable) : bTickable(bInTickable) {}
        void Tick(float DeltaTime) override { Deltas.push_back(DeltaTime); }
        bool IsTickable() const override { return bTickable; }
        std::vector<float> Deltas;
        bool bTickable;
    };
}

// Tickables run at most 40 times per second however often they are asked.
TEST(RenderThreadTickables, TickedAtMostFortyTimesPerSecond)
{
    // The tick clock is process-wide; each run starts later than every earlier one.
    static double Base = 1.0e9;
    Base += 1000.0;

    FCountingTickable Ticked(true);
    FCountingTickable Skipped(false);
    TickRenderThreadObjects(Base);
    Ticked.Deltas.clear();
    // Woken every 6 ms or so; two ticks, 26 ms apart.
    const double Times[] = { 0.006, 0.012, 0.018, 0.024, 0.026, 0.032, 0.038, 0.044, 0.050, 0.052 };
    for (const double Time : Times)
    {
        TickRenderThreadObjects(Base + Time);
    }
    ASSERT_EQ(Ticked.Deltas.size(), 2u);
    EXPECT_NEAR(Ticked.Deltas[0], 0.026, 1e-4);
    EXPECT_NEAR(Ticked.Deltas[1], 0.026, 1e-4);
    EXPECT_TRUE(Skipped.Deltas.empty());

    Ticked.Unregister();
    EXPECT_FALSE(Ticked.IsRegistered());
    TickRenderThreadObjects(Base + 1.0);
    EXPECT_EQ(Ticked.Deltas.size(), 2u);
}

// Start-up as the launch code does it, with "ONETHREAD": no rendering thread starts, and
// every command runs inline. In a child process, since the worker-thread answer is decided
// once per process.
TEST(RenderingThreadDeathTest, OneThreadRunsCommandsInline)
{
    EXPECT_EXIT(
        {
            FCommandLine::Set(TEXT("-ONETHREAD"));
            GameThreadId = FPlatformTLS::GetCurrentThreadId();
            GIsGameThreadIdInitialized = true;
            GUseRenderingThread = ShouldUseWorkerThreads();
            if (GUseRenderingThread)
            {
                std::_Exit(5);
            }
            bool bRan = false;
            EnqueueRenderCommand([&bRan] { bRan = true; });
            FRenderCommandFence Fence;
            Fence.BeginFence();
            const bool bInline = bRan && Fence.IsFenceComplete() && !GRenderingThreadActive.load() && OnRenderThread();
            std::_Exit(bInline ? 0 : 6);
        },
        testing::ExitedWithCode(0), "");
}

namespace
{
    // Signals the first tick it gets and remembers the thread it ran on.
    class FSignallingTickable : public FRenderThreadTickable
    {
    public:
        explicit FSignallingTickable(FEvent* InTicked) : Ticked(InTicked) {}
        void Tick(float DeltaTime) override
        {
            if (TickedOn.exchange(ThisThread()) == 0)
            {
                Ticked->Trigger();
            }
        }
        bool IsTickable() const override { return true; }
        FEvent* Ticked;
        std::atomic<uint32> TickedOn{0};
    };
}

// While the game thread only waits, the heartbeat ticks the tickable objects on the
// rendering thread; halting stops the heartbeat with the thread. In a fresh process: the tick
// clock is process-wide and only moves forward.
TEST(RenderingThreadDeathTest, HeartbeatTicksObjectsOnTheRenderingThreadUntilHalted)
{
    const std::string SavedStyle = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FCommandLine::Set(TEXT(""));
            FTaskGraph::Startup(8);
            FTaskGraph::Get().AttachThread(ETaskThread::GameThread);
            GameThreadId = FPlatformTLS::GetCurrentThreadId();
            GIsGameThreadIdInitialized = true;

            FEvent* Ticked = FPlatformProcess::CreateSynchEvent(true);
            FSignallingTickable Tickable(Ticked);
            GUseRenderingThread = true;
            LaunchRenderThread();
            const uint32 RenderingThreadId = GRenderingThreadHandle.load()->GetId();
            // Generous: the heartbeat wakes every 6 ms and ticks 40 times a second.
            if (!Ticked->Wait(60000))
            {
                std::_Exit(4);
            }
            HaltRenderThread();
            const bool bStopped = GRenderingThreadHandle.load() == nullptr && !GRenderingThreadActive.load();
            const uint32 TickedOn = Tickable.TickedOn.load();
            Tickable.Unregister();
            std::_Exit(TickedOn == RenderingThreadId && TickedOn != ThisThread() && bStopped ? 0 : 6);
        },
        testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, SavedStyle);
}
