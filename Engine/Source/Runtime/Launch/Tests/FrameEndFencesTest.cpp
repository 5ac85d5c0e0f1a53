// The frame-end fences against a real rendering thread: without lag each frame waits for its
// own fence; with lag each waits for the fence of the frame before. Render commands held on
// events show which fence a frame waited for; no test sleeps.
#include "LaunchEngineLoop.h"

#include "Core.h"
#include "HAL/Event.h"
#include "HAL/EventPool.h"
#include "RenderingThread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
    class FrameEndFencesTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            if (!FCommandLine::IsInitialized())
            {
                FCommandLine::Set(TEXT(""));
            }
            bStartedTaskGraph = !FTaskGraph::IsRunning();
            if (bStartedTaskGraph)
            {
                FTaskGraph::Startup(8);
                FTaskGraph::Get().AttachThread(ETaskThread::GameThread);
            }
            GameThreadId = FPlatformTLS::GetCurrentThreadId();
            GIsGameThreadIdInitialized = true;
            GUseRenderingThread = true;
            LaunchRenderThread();
            ASSERT_TRUE(GRenderingThreadActive.load());
        }

        void TearDown() override
        {
            if (GRenderingThreadActive.load())
            {
                HaltRenderThread();
            }
            GUseRenderingThread = false;
            if (bStartedTaskGraph)
            {
                FTaskGraph::Shutdown();
            }
        }

        // Queues a command that waits for Gate and then marks Ran.
        static void EnqueueGatedCommand(FEvent* Gate, std::atomic<bool>& Ran)
        {
            EnqueueRenderCommand([Gate, &Ran] {
                Gate->Wait(FEvent::WaitForever);
                Ran.store(true);
            });
        }

        bool bStartedTaskGraph = false;
    };
}

TEST_F(FrameEndFencesTest, WithoutLagEveryFrameWaitsForItsOwnFence)
{
    FFrameEndFences Fences;
    std::atomic<int32> Frames{0};
    for (int32 Frame = 1; Frame <= 3; ++Frame)
    {
        EnqueueRenderCommand([&Frames] { Frames.fetch_add(1); });
        Fences.SyncFrameEnd(false);
        EXPECT_EQ(Frames.load(), Frame);
        EXPECT_EQ(Fences.GetFenceIndex(), 0);
    }
}

TEST_F(FrameEndFencesTest, WithLagEveryFrameWaitsForTheFenceOfTheFrameBefore)
{
    FFrameEndFences Fences;
    FEvent* Gates[2] = {FEventPool::Get(), FEventPool::Get()};
    std::atomic<bool> Ran[2] = {false, false};

    // The first frame's wait is on a fence never begun: it returns while the rendering
    // thread is still held inside that frame.
    EnqueueGatedCommand(Gates[0], Ran[0]);
    Fences.SyncFrameEnd(true);
    EXPECT_EQ(Fences.GetFenceIndex(), 1);
    EXPECT_FALSE(Ran[0].load());

    // The second frame waits for the first frame's fence only.
    EnqueueGatedCommand(Gates[1], Ran[1]);
    Gates[0]->Trigger();
    Fences.SyncFrameEnd(true);
    EXPECT_EQ(Fences.GetFenceIndex(), 0);
    EXPECT_TRUE(Ran[0].load());
    EXPECT_FALSE(Ran[1].load());

    Gates[1]->Trigger();
    Fences.SyncFrameEnd(true);
    EXPECT_EQ(Fences.GetFenceIndex(), 1);
    EXPECT_TRUE(Ran[1].load());

    FlushRenderingCommands();
    FEventPool::Return(Gates[0]);
    FEventPool::Return(Gates[1]);
}
