// The task graph: prerequisites under contention, named-thread queues, waiting, task-event
// recycling, the thread-count rule and shutdown. Threads hand over through events and task
// completions; no test sleeps.
#include "CoreTestHelpers.h"
#include "Async/TaskGraph.h"
#include "HAL/Event.h"
#include "HAL/EventPool.h"
#include "HAL/InlineThread.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformThread.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadDirectory.h"
#include "Misc/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
    typedef FDelegateTask::FTaskDelegate FTaskDelegate;

    FTaskEventRef Launch(std::function<void()> Work, const FTaskEventArray* Prerequisites = nullptr,
                         int32 ThreadToRunOn = ETaskThread::AnyThread)
    {
        return FDelegateTask::CreateAndDispatchWhenReady(FTaskDelegate::CreateLambda(std::move(Work)), Prerequisites, ThreadToRunOn);
    }

    // Completes a bare event (one that no task owns) from the calling thread.
    void Complete(const FTaskEventRef& Event)
    {
        TArray<void*> Scratch;
        Event->DispatchSubsequents(Scratch);
        EXPECT_TRUE(Scratch.IsEmpty());
    }

    class TaskGraphTest : public testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            // The threading switch is read once per process; make sure it is read from a
            // command line without "nothreading" left behind by another test.
            FCommandLine::Set(TEXT(""));
        }

        void SetUp() override
        {
            ASSERT_TRUE(FPlatformProcess::IsMultithreadingAllowed()) << "the threading switch was fixed off earlier in this process";
            FTaskGraph::Startup(8);
            FTaskGraph::Get().AttachThread(ETaskThread::GameThread);
            GameThreadId = FPlatformTLS::GetCurrentThreadId();
        }

        void TearDown() override
        {
            FTaskGraph::Shutdown();
        }

        static FTaskGraph& Graph() { return FTaskGraph::Get(); }

        // Blocks on a plain event until the events complete, without letting the game thread
        // run its queue.
        static void WaitWithoutProcessing(const FTaskEventArray& Events)
        {
            FEvent* Done = FEventPool::Get();
            Graph().TriggerWhenDone(Done, Events, ETaskThread::GameThread);
            Done->Wait(FEvent::WaitForever);
            FEventPool::Return(Done);
        }

        uint32 GameThreadId = 0;
    };
}

TEST(TaskGraphRules, ThreadCountFollowsCoresAndTheWorkerBound)
{
    struct FCase { int32 Cores; int32 Named; int32 ProcessorCores; int32 Expected; };
    const FCase Cases[] = {
        { 2, 2, 2, 3 },   // one worker
        { 4, 2, 4, 5 },   // three workers
        { 8, 2, 8, 6 },   // four workers: the bound of min(4, cores - 1)
        { 16, 2, 16, 6 }, // never more than four
        { 1, 2, 1, 3 },   // at least one worker
        { 0, 2, 8, 3 },
        { 8, 2, 2, 3 },   // a two-core machine caps a larger request
        { 3, 2, 8, 5 },   // fewer requested than the machine allows
        { 1, 1, 1, 2 },   // without multithreading: one named thread, one worker
        { 1, 1, 8, 2 },
        { 12, 1, 16, 5 }, // cores + named above 8 slots, then the bound
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FTaskGraph::CalculateThreadCount(C.Cores, C.Named, C.ProcessorCores), C.Expected)
            << "cores " << C.Cores << ", named " << C.Named << ", processor cores " << C.ProcessorCores;
    }
}

// Workers are named after their position among the workers; whichever worker runs a task,
// its registered name matches its index.
TEST_F(TaskGraphTest, WorkersAreNamedAfterTheirIndex)
{
    const int32 Workers = Graph().WorkerCount();
    EXPECT_EQ(Workers, FTaskGraph::CalculateThreadCount(8, 2, FPlatformMisc::NumberOfCores()) - 2);
    ASSERT_GE(Workers, 1);

    constexpr int32 NumTasks = 200;
    std::vector<FString> Names(NumTasks);
    std::vector<int32> Indices(NumTasks, -2);
    FTaskEventArray Done;
    for (int32 Task = 0; Task < NumTasks; ++Task)
    {
        Done.Add(Launch([&, Task] {
            Indices[Task] = FTaskGraph::Get().CurrentThreadIndex();
            FPlatformThread* Thread = FThreadDirectory::Get().Find(FPlatformTLS::GetCurrentThreadId());
            Names[Task] = Thread != nullptr ? Thread->GetName() : FString(TEXT("(not registered)"));
        }));
    }
    Graph().WaitForEvents(Done);

    for (int32 Task = 0; Task < NumTasks; ++Task)
    {
        ASSERT_GE(Indices[Task], 2) << "task " << Task;
        ASSERT_LT(Indices[Task], 2 + Workers) << "task " << Task;
        EXPECT_TEXT_EQ(Names[Task], FString::Printf(TEXT("TaskGraphThread %d"), Indices[Task] - 2));
    }
    EXPECT_EQ(Graph().CurrentThreadIndex(), ETaskThread::GameThread);
}

// Many tasks with random prerequisites, some behind a gate, some bound to the game thread or
// to one worker: every task runs once, only after all its prerequisites have finished.
TEST_F(TaskGraphTest, TasksRunOnceAndOnlyAfterAllTheirPrerequisites)
{
    constexpr int32 NumTasks = 3000;
    const int32 Workers = Graph().WorkerCount();

    struct FRecord
    {
        std::atomic<int32> Runs{0};
        std::atomic<int64> Start{-1};
        std::atomic<int64> Finish{-1};
        std::atomic<int32> RanOnIndex{-2};
        std::atomic<uint32> RanOnThread{0};
    };
    std::vector<FRecord> Records(NumTasks);
    std::vector<std::vector<int32>> Prerequisites(NumTasks);
    std::vector<int32> Designations(NumTasks);
    std::vector<bool> Gated(NumTasks);
    std::atomic<int64> Clock{0};

    FTaskEventRef Gate = FTaskEvent::Create();
    TArray<FTaskEventRef> Events;
    std::mt19937 Random(20240611u);

    for (int32 Task = 0; Task < NumTasks; ++Task)
    {
        FTaskEventArray Before;
        const int32 Count = Task == 0 ? 0 : int32(Random() % 5);
        for (int32 Pick = 0; Pick < Count; ++Pick)
        {
            const int32 Window = Task < 64 ? Task : 64;
            const int32 Prerequisite = Task - 1 - int32(Random() % uint32(Window));
            Prerequisites[Task].push_back(Prerequisite);
            Before.Add(Events[Prerequisite]);
        }
        Gated[Task] = Random() % 8 == 0;
        if (Gated[Task])
        {
            Before.Add(Gate);
        }
        const uint32 Where = Random() % 16;
        Designations[Task] = Where == 0 ? int32(ETaskThread::GameThread)
                           : Where == 1 ? int32(ETaskThread::RenderingThread) + 1 + int32(Random() % uint32(Workers))
                                        : int32(ETaskThread::AnyThread);

        FRecord& Record = Records[Task];
        Events.Add(Launch(
            [&Record, &Clock]
            {
                Record.Start.store(Clock.fetch_add(1));
                Record.RanOnIndex.store(FTaskGraph::Get().CurrentThreadIndex());
                Record.RanOnThread.store(FPlatformTLS::GetCurrentThreadId());
                Record.Runs.fetch_add(1);
                Record.Finish.store(Clock.fetch_add(1));
            },
            &Before, Designations[Task]));
    }

    for (int32 Task = 0; Task < NumTasks; ++Task)
    {
        if (Gated[Task])
        {
            EXPECT_EQ(Records[Task].Runs.load(), 0) << "task " << Task << " ran before its gate opened";
        }
    }
    const int64 GateOpened = Clock.fetch_add(1);
    Complete(Gate);

    FTaskEventArray All;
    for (const FTaskEventRef& Event : Events)
    {
        All.Add(Event);
    }
    Graph().WaitForEvents(All);

    for (int32 Task = 0; Task < NumTasks; ++Task)
    {
        const FRecord& Record = Records[Task];
        ASSERT_EQ(Record.Runs.load(), 1) << "task " << Task;
        EXPECT_TRUE(Events[Task]->IsComplete()) << "task " << Task;
        for (const int32 Prerequisite : Prerequisites[Task])
        {
            EXPECT_GT(Record.Start.load(), Records[Prerequisite].Finish.load()) << "task " << Task << " after " << Prerequisite;
        }
        if (Gated[Task])
        {
            EXPECT_GT(Record.Start.load(), GateOpened) << "task " << Task;
        }
        if (Designations[Task] == ETaskThread::GameThread)
        {
            EXPECT_EQ(Record.RanOnThread.load(), GameThreadId) << "task " << Task;
        }
        else
        {
            // Tasks sent to one worker may be stolen by another, but never leave the workers.
            EXPECT_GE(Record.RanOnIndex.load(), ETaskThread::RenderingThread + 1) << "task " << Task << " ran off the workers";
        }
    }
}

// Tasks for the game thread wait in its queues until the game thread processes the queue
// they were sent to, whether they came from the game thread itself or from a worker.
TEST_F(TaskGraphTest, GameThreadTasksRunOnlyWhenTheGameThreadProcessesTheirQueue)
{
    std::atomic<uint32> MainFromGame{0};
    std::atomic<uint32> MainFromWorker{0};
    std::atomic<uint32> Local{0};
    const uint32 NotRun = 0;

    const FTaskEventRef FromGame = Launch([&] { MainFromGame.store(FPlatformTLS::GetCurrentThreadId()); }, nullptr, ETaskThread::GameThread);
    const FTaskEventRef LocalTask =
        Launch([&] { Local.store(FPlatformTLS::GetCurrentThreadId()); }, nullptr, ETaskThread::GameThread | ETaskThread::LocalQueue);
    FTaskEventRef FromWorker;
    const FTaskEventRef Launcher = Launch(
        [&]
        {
            FromWorker = Launch([&] { MainFromWorker.store(FPlatformTLS::GetCurrentThreadId()); }, nullptr, ETaskThread::GameThread);
        });
    FTaskEventArray LauncherDone;
    LauncherDone.Add(Launcher);
    WaitWithoutProcessing(LauncherDone);

    EXPECT_EQ(MainFromGame.load(), NotRun);
    EXPECT_EQ(MainFromWorker.load(), NotRun);
    EXPECT_EQ(Local.load(), NotRun);
    EXPECT_FALSE(FromGame->IsComplete());
    EXPECT_FALSE(Graph().IsProcessing(ETaskThread::GameThread));

    Graph().ProcessUntilIdle(ETaskThread::GameThread);
    EXPECT_EQ(MainFromGame.load(), GameThreadId);
    EXPECT_EQ(MainFromWorker.load(), GameThreadId);
    EXPECT_TRUE(FromGame->IsComplete());
    EXPECT_TRUE(FromWorker->IsComplete());
    EXPECT_EQ(Local.load(), NotRun) << "the main queue ran a task of the local queue";

    Graph().ProcessUntilIdle(ETaskThread::GameThread | ETaskThread::LocalQueue);
    EXPECT_EQ(Local.load(), GameThreadId);
    EXPECT_TRUE(LocalTask->IsComplete());
}

// Waiting on the game thread for work that itself needs the game thread must not deadlock:
// the game thread runs its own queue while it waits.
TEST_F(TaskGraphTest, GameThreadRunsItsQueueWhileItWaits)
{
    std::atomic<uint32> NeededRanOn{0};
    std::atomic<bool> bProcessingWhileRunning{false};
    FTaskEventRef Needed;
    const FTaskEventRef Launcher = Launch(
        [&]
        {
            Needed = Launch(
                [&]
                {
                    NeededRanOn.store(FPlatformTLS::GetCurrentThreadId());
                    bProcessingWhileRunning.store(FTaskGraph::Get().IsProcessing(ETaskThread::GameThread));
                },
                nullptr, ETaskThread::GameThread);
        });
    FTaskEventArray LauncherDone;
    LauncherDone.Add(Launcher);
    WaitWithoutProcessing(LauncherDone);

    FTaskEventArray NeededDone;
    NeededDone.Add(Needed);
    const FTaskEventRef After = Launch([] {}, &NeededDone);
    Graph().WaitForEvent(After);

    EXPECT_EQ(NeededRanOn.load(), GameThreadId);
    EXPECT_TRUE(bProcessingWhileRunning.load());
    EXPECT_TRUE(After->IsComplete());
    EXPECT_FALSE(Graph().IsProcessing(ETaskThread::GameThread));
}

TEST_F(TaskGraphTest, WaitingForNothingOrForCompletedEventsReturnsAtOnce)
{
    const FTaskEventRef Finished = Launch([] {});
    FTaskEventArray FinishedOnly;
    FinishedOnly.Add(Finished);
    WaitWithoutProcessing(FinishedOnly);
    ASSERT_TRUE(Finished->IsComplete());

    // A game-thread task that must stay queued: returning at once means not processing.
    std::atomic<bool> bQueuedRan{false};
    const FTaskEventRef Queued = Launch([&] { bQueuedRan.store(true); }, nullptr, ETaskThread::GameThread);

    const FTaskEventArray Empty;
    Graph().WaitForEvents(Empty);
    Graph().WaitForEvents(FinishedOnly);
    Graph().WaitForEvent(Finished);
    EXPECT_FALSE(bQueuedRan.load());

    // Outside the graph and on a worker, the same waits return too.
    std::thread Outside([&] {
        FTaskGraph::Get().WaitForEvents(Empty);
        FTaskGraph::Get().WaitForEvents(FinishedOnly);
    });
    Outside.join();
    const FTaskEventRef OnWorker = Launch([&] {
        FTaskGraph::Get().WaitForEvents(Empty);
        FTaskGraph::Get().WaitForEvents(FinishedOnly);
    });
    FTaskEventArray OnWorkerDone;
    OnWorkerDone.Add(OnWorker);
    WaitWithoutProcessing(OnWorkerDone);
    EXPECT_FALSE(bQueuedRan.load());

    Graph().ProcessUntilIdle(ETaskThread::GameThread);
    EXPECT_TRUE(bQueuedRan.load());
}

// Threads outside the graph, a worker and the game thread all wait for one task behind a
// gate; each sees the task's work once its wait returns.
TEST_F(TaskGraphTest, CompletionReleasesEveryWaiter)
{
    const FTaskEventRef Gate = FTaskEvent::Create();
    FTaskEventArray Before;
    Before.Add(Gate);
    int32 Result = 0; // written by the task, read by the waiters after their waits
    const FTaskEventRef Work = Launch([&] { Result = 42; }, &Before);

    constexpr int32 NumOutside = 3;
    std::atomic<int32> Seen[NumOutside + 1] = {};
    std::vector<std::thread> Outside;
    for (int32 Index = 0; Index < NumOutside; ++Index)
    {
        Outside.emplace_back([&, Index] {
            FTaskGraph::Get().WaitForEvent(Work);
            Seen[Index].store(Result);
        });
    }
    const FTaskEventRef WorkerWait = Launch([&] {
        FTaskGraph::Get().WaitForEvent(Work);
        Seen[NumOutside].store(Result);
    });

    EXPECT_FALSE(Work->IsComplete());
    Complete(Gate);
    Graph().WaitForEvent(Work);
    EXPECT_EQ(Result, 42);
    for (std::thread& Thread : Outside)
    {
        Thread.join();
    }
    Graph().WaitForEvent(WorkerWait);
    for (const std::atomic<int32>& Value : Seen)
    {
        EXPECT_EQ(Value.load(), 42);
    }
}

// An event with an unfinished event on its wait list completes only after that one, and
// only then releases the tasks waiting for it.
TEST_F(TaskGraphTest, WaitListHoldsBackCompletion)
{
    const FTaskEventRef Outer = FTaskEvent::Create();
    const FTaskEventRef Held = FTaskEvent::Create();
    Outer->AddToWaitList(Held);
    EXPECT_EQ(Held->GetRefCount(), 2);

    std::atomic<bool> bSubsequentRan{false};
    FTaskEventArray Before;
    Before.Add(Outer);
    const FTaskEventRef Subsequent = Launch([&] { bSubsequentRan.store(true); }, &Before);

    Complete(Outer);
    EXPECT_FALSE(Outer->IsComplete());
    EXPECT_FALSE(Subsequent->IsComplete());
    EXPECT_FALSE(bSubsequentRan.load());

    Complete(Held);
    Graph().WaitForEvent(Subsequent);
    EXPECT_TRUE(bSubsequentRan.load());
    EXPECT_TRUE(Outer->IsComplete());
    // The gather task and the wait list have let go of the held event.
    EXPECT_EQ(Held->GetRefCount(), 1);
}

// Long lists of prerequisites with null entries and one event still open at various places
// (first, around the sixteenth, last): a task waiting for the list, a plain event triggered
// when it is done and a wait on the game thread all hold until that one event completes.
TEST_F(TaskGraphTest, LongEventListsWaitForTheOneOpenEvent)
{
    constexpr int32 NumEvents = 40;
    for (const int32 OpenIndex : {0, 14, 15, 16, 17, 31, NumEvents - 1})
    {
        FTaskEventArray Events;
        FTaskEventRef Open;
        for (int32 Index = 0; Index < NumEvents; ++Index)
        {
            if (Index != OpenIndex && Index % 7 == 3)
            {
                Events.Add(FTaskEventRef());
                continue;
            }
            FTaskEventRef Event = FTaskEvent::Create();
            if (Index == OpenIndex)
            {
                Open = Event;
            }
            else
            {
                Complete(Event);
            }
            Events.Add(std::move(Event));
        }

        std::atomic<bool> bSubsequentRan{false};
        const FTaskEventRef Subsequent = Launch([&] { bSubsequentRan.store(true); }, &Events, ETaskThread::GameThread);
        FEvent* Done = FEventPool::Get();
        Graph().TriggerWhenDone(Done, Events, ETaskThread::GameThread);
        Graph().ProcessUntilIdle(ETaskThread::GameThread);
        EXPECT_FALSE(bSubsequentRan.load()) << "open event at " << OpenIndex;
        EXPECT_FALSE(Done->Wait(0)) << "open event at " << OpenIndex;

        // The game thread's wait returns only after running the task that completes the
        // open event, queued for it before the wait.
        std::atomic<bool> bOpenCompleted{false};
        Launch([&] { Complete(Open); bOpenCompleted.store(true); }, nullptr, ETaskThread::GameThread);
        Graph().WaitForEvents(Events);
        EXPECT_TRUE(bOpenCompleted.load()) << "open event at " << OpenIndex;
        EXPECT_TRUE(Done->Wait(FEvent::WaitForever));
        FEventPool::Return(Done);
        Graph().WaitForEvent(Subsequent);
        EXPECT_TRUE(bSubsequentRan.load()) << "open event at " << OpenIndex;
    }
}

TEST_F(TaskGraphTest, TaskEventsAreRecycledClean)
{
    // The last reference gives the event back; the next event comes from the pool.
    FTaskEvent* First = nullptr;
    {
        FTaskEventRef Event = FTaskEvent::Create();
        First = Event.Get();
        EXPECT_EQ(Event->GetRefCount(), 1);
        Complete(Event);
        EXPECT_TRUE(Event->IsComplete());
    }
    const FTaskEventRef Reused = FTaskEvent::Create();
    ASSERT_EQ(Reused.Get(), First);
    EXPECT_EQ(Reused->GetRefCount(), 1);
    EXPECT_FALSE(Reused->IsComplete()) << "a recycled event came back complete";

    // The recycled event works as a prerequisite again. The task runs on this thread, so
    // it has let go of its event by the time processing returns.
    std::atomic<bool> bRan{false};
    FTaskEventArray Before;
    Before.Add(Reused);
    const FTaskEventRef Task = Launch([&] { bRan.store(true); }, &Before, ETaskThread::GameThread);
    // Held by the caller and by the task until the task has run.
    EXPECT_EQ(Task->GetRefCount(), 2);
    Complete(Reused);
    EXPECT_FALSE(bRan.load());
    Graph().ProcessUntilIdle(ETaskThread::GameThread);
    EXPECT_TRUE(bRan.load());
    EXPECT_TRUE(Task->IsComplete());
    EXPECT_EQ(Task->GetRefCount(), 1);

    // Copies count, and an event held only by its task survives the caller letting go.
    {
        const FTaskEventRef Copy = Task;
        EXPECT_EQ(Task->GetRefCount(), 2);
    }
    EXPECT_EQ(Task->GetRefCount(), 1);
}

// A rendering thread made by the caller runs the tasks sent to it while it processes its
// queue, parks in between, and leaves when asked to return.
TEST_F(TaskGraphTest, RenderingThreadRunsItsQueueUntilAskedToReturn)
{
    FEvent* Attached = FEventPool::Get();
    std::atomic<uint32> RenderThreadId{0};
    std::thread Render([&] {
        FTaskGraph::Get().AttachThread(ETaskThread::RenderingThread);
        RenderThreadId.store(FPlatformTLS::GetCurrentThreadId());
        Attached->Trigger();
        FTaskGraph::Get().ProcessUntilReturn(ETaskThread::RenderingThread);
    });
    Attached->Wait(FEvent::WaitForever);
    FEventPool::Return(Attached);

    std::atomic<int32> Ran{0};
    std::atomic<uint32> RanOn{0};
    FTaskEventArray Done;
    for (int32 Round = 0; Round < 50; ++Round)
    {
        Done.Add(Launch(
            [&] {
                RanOn.store(FPlatformTLS::GetCurrentThreadId());
                Ran.fetch_add(1);
            },
            nullptr, ETaskThread::RenderingThread));
        // Every few tasks, wait so that the rendering thread parks and must be woken.
        if (Round % 10 == 9)
        {
            Graph().WaitForEvents(Done);
        }
    }
    Graph().WaitForEvents(Done);
    EXPECT_EQ(Ran.load(), 50);
    EXPECT_EQ(RanOn.load(), RenderThreadId.load());

    Graph().RequestReturn(ETaskThread::RenderingThread);
    Render.join();
}

// Every worker is held inside a task while tasks for the game thread and for a rendering
// thread arrive from the held workers, from the game thread and from outside the graph: each
// runs on its own thread, waiting on the game thread still works, and no named thread takes
// a task meant for the workers. Once released, the workers run those.
TEST_F(TaskGraphTest, NamedThreadTasksStayOnTheirThreadsWhileWorkersAreBusy)
{
    const int32 Workers = Graph().WorkerCount();
    ASSERT_GE(Workers, 1);

    FEvent* Attached = FEventPool::Get();
    std::atomic<uint32> RenderThreadId{0};
    std::thread Render([&] {
        FTaskGraph::Get().AttachThread(ETaskThread::RenderingThread);
        RenderThreadId.store(FPlatformTLS::GetCurrentThreadId());
        Attached->Trigger();
        FTaskGraph::Get().ProcessUntilReturn(ETaskThread::RenderingThread);
    });
    Attached->Wait(FEvent::WaitForever);
    FEventPool::Return(Attached);

    struct FNamedRecord
    {
        int32 Target = 0;
        std::atomic<uint32> RanOn{0};
        std::atomic<int32> Runs{0};
    };
    constexpr int32 PerSource = 40;
    // Sources: each held worker, the game thread, one thread outside the graph.
    std::vector<FNamedRecord> Named((Workers + 2) * PerSource);
    std::vector<FTaskEventRef> NamedEvents(Named.size());
    auto LaunchNamed = [&](int32 First)
    {
        for (int32 Index = First; Index < First + PerSource; ++Index)
        {
            FNamedRecord& Record = Named[Index];
            Record.Target = Index % 2 == 0 ? int32(ETaskThread::GameThread) : int32(ETaskThread::RenderingThread);
            NamedEvents[Index] = Launch(
                [&Record] {
                    Record.RanOn.store(FPlatformTLS::GetCurrentThreadId());
                    Record.Runs.fetch_add(1);
                },
                nullptr, Record.Target);
        }
    };

    FEvent* Release = FPlatformProcess::CreateSynchEvent(true);
    FEvent* AllHeld = FPlatformProcess::CreateSynchEvent(true);
    std::atomic<int32> NumHeld{0};
    std::vector<std::atomic<int32>> HeldIndices(Workers);
    FTaskEventArray Holders;
    for (int32 Holder = 0; Holder < Workers; ++Holder)
    {
        Holders.Add(Launch([&, Holder] {
            HeldIndices[Holder].store(FTaskGraph::Get().CurrentThreadIndex());
            LaunchNamed(Holder * PerSource);
            if (NumHeld.fetch_add(1) + 1 == Workers)
            {
                AllHeld->Trigger();
            }
            Release->Wait(FEvent::WaitForever);
        }));
    }
    AllHeld->Wait(FEvent::WaitForever);

    // Every worker holds one task: each ran on a different worker.
    std::vector<int32> Indices;
    for (const std::atomic<int32>& Index : HeldIndices)
    {
        EXPECT_GE(Index.load(), ETaskThread::RenderingThread + 1);
        Indices.push_back(Index.load());
    }
    std::sort(Indices.begin(), Indices.end());
    EXPECT_EQ(std::unique(Indices.begin(), Indices.end()), Indices.end()) << "a worker ran two holding tasks";

    LaunchNamed(Workers * PerSource);
    std::thread Outside([&] { LaunchNamed((Workers + 1) * PerSource); });
    Outside.join();

    constexpr int32 NumAnyThread = 64;
    std::atomic<int32> AnyThreadRuns{0};
    std::vector<std::atomic<int32>> AnyThreadIndices(NumAnyThread);
    FTaskEventArray AnyThreadEvents;
    for (int32 Task = 0; Task < NumAnyThread; ++Task)
    {
        AnyThreadEvents.Add(Launch([&, Task] {
            AnyThreadIndices[Task].store(FTaskGraph::Get().CurrentThreadIndex());
            AnyThreadRuns.fetch_add(1);
        }));
    }

    // The game thread waits for the rendering thread's tasks while the workers are held, and
    // runs its own queue meanwhile.
    FTaskEventArray RenderEvents;
    for (size_t Index = 0; Index < Named.size(); ++Index)
    {
        if (Named[Index].Target == ETaskThread::RenderingThread)
        {
            RenderEvents.Add(NamedEvents[Index]);
        }
    }
    Graph().WaitForEvents(RenderEvents);
    Graph().ProcessUntilIdle(ETaskThread::GameThread);
    EXPECT_EQ(AnyThreadRuns.load(), 0) << "a named thread ran a task meant for the workers";

    for (size_t Index = 0; Index < Named.size(); ++Index)
    {
        const FNamedRecord& Record = Named[Index];
        ASSERT_EQ(Record.Runs.load(), 1) << "task " << Index;
        EXPECT_TRUE(NamedEvents[Index]->IsComplete()) << "task " << Index;
        const uint32 Expected = Record.Target == ETaskThread::GameThread ? GameThreadId : RenderThreadId.load();
        EXPECT_EQ(Record.RanOn.load(), Expected) << "task " << Index << " for thread " << Record.Target;
    }

    Release->Trigger();
    Graph().WaitForEvents(AnyThreadEvents);
    Graph().WaitForEvents(Holders);
    EXPECT_EQ(AnyThreadRuns.load(), NumAnyThread);
    for (const std::atomic<int32>& Index : AnyThreadIndices)
    {
        EXPECT_GE(Index.load(), ETaskThread::RenderingThread + 1);
        EXPECT_LT(Index.load(), ETaskThread::RenderingThread + 1 + Workers);
    }

    Graph().RequestReturn(ETaskThread::RenderingThread);
    Render.join();
    delete Release;
    delete AllHeld;
}

// Threads outside the graph launch one task at a time and block on a plain event until it
// has run, while the workers keep running out of work and parking: a task queued just as the
// last searching worker parks must still wake one (otherwise the test never ends). Run on
// the usual graph and on one with a single worker, where that worker is always the last.
static void LaunchSingleTasksFromManyThreads()
{
    constexpr int32 NumThreads = 4;
    constexpr int32 TasksPerThread = 2000;
    FTaskGraph& Graph = FTaskGraph::Get();
    std::atomic<int32> Runs{0};
    std::atomic<int32> RanOffWorkers{0};
    const int32 FirstWorker = ETaskThread::RenderingThread + 1;
    const int32 Workers = Graph.WorkerCount();
    std::vector<std::thread> Threads;
    for (int32 Thread = 0; Thread < NumThreads; ++Thread)
    {
        Threads.emplace_back([&] {
            FEvent* Done = FPlatformProcess::CreateSynchEvent(false);
            for (int32 Task = 0; Task < TasksPerThread; ++Task)
            {
                FTaskEventArray Events;
                Events.Add(Launch([&] {
                    const int32 Index = FTaskGraph::Get().CurrentThreadIndex();
                    if (Index < FirstWorker || Index >= FirstWorker + Workers)
                    {
                        RanOffWorkers.fetch_add(1);
                    }
                    Runs.fetch_add(1);
                }));
                Graph.TriggerWhenDone(Done, Events);
                Done->Wait(FEvent::WaitForever);
            }
            delete Done;
        });
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    EXPECT_EQ(Runs.load(), NumThreads * TasksPerThread);
    EXPECT_EQ(RanOffWorkers.load(), 0);
}

TEST_F(TaskGraphTest, SingleTasksFromManyThreadsAlwaysFindAWorker)
{
    LaunchSingleTasksFromManyThreads();
}

// A delegate task runs its own copy of the delegate's binding, small enough to sit in the
// task or not: the caller's delegate stays usable, the copy runs once, and the copy's payload
// is destroyed by the time the task's completion is seen.
TEST_F(TaskGraphTest, DelegateTasksRunAndDestroyTheirOwnCopyOfTheBinding)
{
    struct FLivePayload
    {
        std::atomic<int32>* Live;
        explicit FLivePayload(std::atomic<int32>* InLive) : Live(InLive) { Live->fetch_add(1); }
        FLivePayload(const FLivePayload& Other) : Live(Other.Live) { Live->fetch_add(1); }
        ~FLivePayload() { Live->fetch_sub(1); }
    };
    struct FCase
    {
        const char* Name;
        SIZE_T ExtraBytes;
    };
    const FCase Cases[] = {{"small binding", 0}, {"binding too large for the task", 1024}};
    for (const FCase& Case : Cases)
    {
        std::atomic<int32> Live{0};
        std::atomic<int32> Runs{0};
        std::atomic<int32> LiveWhileRunning{-1};
        {
            const FLivePayload Payload(&Live);
            const std::vector<uint8> Extra(Case.ExtraBytes, 7);
            std::array<uint8, 512> Padding{};
            const bool bLarge = Case.ExtraBytes > 0;
            const FTaskDelegate Delegate = bLarge
                ? FTaskDelegate::CreateLambda([&Runs, &LiveWhileRunning, &Live, Payload, Padding] {
                      LiveWhileRunning.store(Live.load() + int32(Padding[0]));
                      Runs.fetch_add(1);
                  })
                : FTaskDelegate::CreateLambda([&Runs, &LiveWhileRunning, &Live, Payload] {
                      LiveWhileRunning.store(Live.load());
                      Runs.fetch_add(1);
                  });
            // The local payload and the delegate's own copy.
            ASSERT_EQ(Live.load(), 2) << Case.Name;
            Graph().WaitForEvent(FDelegateTask::CreateAndDispatchWhenReady(Delegate, nullptr));
            EXPECT_EQ(Runs.load(), 1) << Case.Name;
            // While running, the task's copy existed beside the two above.
            EXPECT_EQ(LiveWhileRunning.load(), 3) << Case.Name;
            EXPECT_EQ(Live.load(), 2) << Case.Name << ": the task's copy outlived its completion";
            // The caller's delegate still runs.
            Delegate.ExecuteIfBound();
            EXPECT_EQ(Runs.load(), 2) << Case.Name;
        }
        EXPECT_EQ(Live.load(), 0) << Case.Name;
    }
}

// Tasks queued together (released by one gate) may be taken by one worker at once. When the
// oldest of them blocks until all the others have run, the others must still run on the other
// workers instead of waiting behind it.
TEST_F(TaskGraphTest, TasksQueuedTogetherRunSideBySideWhenTheFirstBlocks)
{
    ASSERT_GE(Graph().WorkerCount(), 2);
    constexpr int32 NumTasks = 8;
    for (int32 Round = 0; Round < 20; ++Round)
    {
        FTaskEventRef Gate = FTaskEvent::Create();
        FTaskEventArray GateOnly;
        GateOnly.Add(Gate);
        FEvent* OthersDone = FPlatformProcess::CreateSynchEvent(true);
        std::atomic<int32> NumOthersRun{0};
        std::atomic<bool> bFirstSawOthers{false};
        FTaskEventArray Events;
        Events.Add(Launch([&] { bFirstSawOthers.store(OthersDone->Wait(20000)); }, &GateOnly));
        for (int32 Index = 1; Index < NumTasks; ++Index)
        {
            Events.Add(Launch(
                [&] {
                    if (NumOthersRun.fetch_add(1) + 1 == NumTasks - 1)
                    {
                        OthersDone->Trigger();
                    }
                },
                &GateOnly));
        }
        Complete(Gate);
        WaitWithoutProcessing(Events);
        delete OthersDone;
        ASSERT_TRUE(bFirstSawOthers.load()) << "round " << Round << ": tasks waited behind a blocked one";
        EXPECT_EQ(NumOthersRun.load(), NumTasks - 1);
    }
}

TEST(TaskGraphOneWorker, SingleTasksFromManyThreadsAlwaysWakeTheWorker)
{
    FCommandLine::Set(TEXT(""));
    ASSERT_TRUE(FPlatformProcess::IsMultithreadingAllowed());
    FTaskGraph::Startup(1);
    FTaskGraph::Get().AttachThread(ETaskThread::GameThread);
    ASSERT_EQ(FTaskGraph::Get().WorkerCount(), 1);
    LaunchSingleTasksFromManyThreads();
    FTaskGraph::Shutdown();
}

// With one worker the order of any-thread tasks is visible: held behind a gate, tasks queued
// from the game thread and then from another thread run oldest first, also when there are
// more of them than the queue keeps in its ring.
TEST(TaskGraphOneWorker, AnyThreadTasksRunOldestFirst)
{
    FCommandLine::Set(TEXT(""));
    ASSERT_TRUE(FPlatformProcess::IsMultithreadingAllowed());
    FTaskGraph::Startup(1);
    FTaskGraph& Graph = FTaskGraph::Get();
    Graph.AttachThread(ETaskThread::GameThread);
    ASSERT_EQ(Graph.WorkerCount(), 1);

    for (const int32 NumTasks : {100, 40000})
    {
        FEvent* Gate = FPlatformProcess::CreateSynchEvent(true);
        FTaskEventArray Events;
        Events.Add(Launch([Gate] { Gate->Wait(FEvent::WaitForever); }));
        std::vector<int32> Order;
        Order.reserve(NumTasks);
        auto LaunchRange = [&Events, &Order](int32 First, int32 Last)
        {
            for (int32 Index = First; Index < Last; ++Index)
            {
                // Only the one worker appends, one task after the other.
                Events.Add(Launch([&Order, Index] { Order.push_back(Index); }));
            }
        };
        LaunchRange(0, NumTasks / 2);
        std::thread Other([&] { LaunchRange(NumTasks / 2, NumTasks); });
        Other.join();
        Gate->Trigger();
        Graph.WaitForEvents(Events);
        ASSERT_EQ(int32(Order.size()), NumTasks);
        for (int32 Index = 0; Index < NumTasks; ++Index)
        {
            ASSERT_EQ(Order[Index], Index) << "with " << NumTasks << " tasks";
        }
        delete Gate;
    }
    FTaskGraph::Shutdown();
}

TEST(TaskGraphLifetime, ShutdownJoinsWorkersAndDropsQueuedTasks)
{
    FCommandLine::Set(TEXT(""));
    ASSERT_TRUE(FPlatformProcess::IsMultithreadingAllowed());

    struct FDestroyCounter
    {
        std::atomic<int32>* Destroyed;
        explicit FDestroyCounter(std::atomic<int32>* InDestroyed) : Destroyed(InDestroyed) {}
        FDestroyCounter(const FDestroyCounter& Other) : Destroyed(Other.Destroyed) {}
        ~FDestroyCounter() { Destroyed->fetch_add(1); }
    };

    // Started and shut down at once, repeatedly: a stop that reaches a worker before it has
    // begun to run, or while it parks, must still end it.
    for (int32 Round = 0; Round < 20; ++Round)
    {
        FTaskGraph::Startup(8);
        FTaskGraph::Shutdown();
    }

    FTaskGraph::Startup(8);
    FTaskGraph::Get().AttachThread(ETaskThread::GameThread);
    std::atomic<bool> bRan{false};
    std::atomic<int32> Destroyed{0};
    {
        const FDestroyCounter Counter(&Destroyed);
        FDelegateTask::CreateAndDispatchWhenReady(FTaskDelegate::CreateLambda([&bRan, Counter] { bRan.store(true); }), nullptr,
                                                  ETaskThread::GameThread);
    }
    const int32 DestroyedBeforeShutdown = Destroyed.load();
    FTaskGraph::Shutdown();
    EXPECT_FALSE(bRan.load());
    EXPECT_EQ(Destroyed.load(), DestroyedBeforeShutdown + 1) << "the queued task was not destroyed";

    // A new graph after the old one works as before.
    FTaskGraph::Startup(8);
    FTaskGraph::Get().AttachThread(ETaskThread::GameThread);
    std::atomic<bool> bAfterRestart{false};
    FTaskGraph::Get().WaitForEvent(Launch([&] { bAfterRestart.store(true); }));
    EXPECT_TRUE(bAfterRestart.load());
    FTaskGraph::Shutdown();
}

namespace
{
    // Checks inside a subprocess: a failure ends it with code 1 and says what failed.
#define VT_TASKGRAPH_CHILD_EXPECT(Condition)                                   \
    do                                                                        \
    {                                                                         \
        if (!(Condition))                                                     \
        {                                                                     \
            std::fprintf(stderr, "line %d: %s failed\n", __LINE__, #Condition); \
            std::fflush(stderr);                                              \
            _exit(1);                                                         \
        }                                                                     \
    } while (0)

    void RunGraphWithoutThreads()
    {
        FCommandLine::Set(TEXT("Game -nothreading"));
        VT_TASKGRAPH_CHILD_EXPECT(!FPlatformProcess::IsMultithreadingAllowed());

        FTaskGraph::Startup(8);
        FTaskGraph& Graph = FTaskGraph::Get();
        Graph.AttachThread(ETaskThread::GameThread);
        VT_TASKGRAPH_CHILD_EXPECT(Graph.WorkerCount() == 1);
        VT_TASKGRAPH_CHILD_EXPECT(Graph.CurrentThreadIndex() == 0);

        // Any-thread tasks go to the game thread's queue.
        int32 AnyThreadRuns = 0;
        const FTaskEventRef AnyThread = Launch([&] { ++AnyThreadRuns; });
        VT_TASKGRAPH_CHILD_EXPECT(AnyThreadRuns == 0);
        Graph.ProcessUntilIdle(ETaskThread::GameThread);
        VT_TASKGRAPH_CHILD_EXPECT(AnyThreadRuns == 1 && AnyThread->IsComplete());

        // The one worker (index 1) runs when the game thread ticks the inline threads.
        int32 WorkerRuns = 0;
        const FTaskEventRef OnWorker = Launch([&] { ++WorkerRuns; }, nullptr, 1);
        Graph.ProcessUntilIdle(ETaskThread::GameThread);
        VT_TASKGRAPH_CHILD_EXPECT(WorkerRuns == 0);
        TickInlineThreads();
        VT_TASKGRAPH_CHILD_EXPECT(WorkerRuns == 1 && OnWorker->IsComplete());

        // Waiting on the game thread runs the awaited chain inline.
        int32 Chain = 0;
        const FTaskEventRef First = Launch([&] { Chain = Chain * 10 + 1; });
        FTaskEventArray AfterFirst;
        AfterFirst.Add(First);
        const FTaskEventRef Second = Launch([&] { Chain = Chain * 10 + 2; }, &AfterFirst);
        Graph.WaitForEvent(Second);
        VT_TASKGRAPH_CHILD_EXPECT(Chain == 12 && Second->IsComplete());

        FTaskGraph::Shutdown();
        _exit(0);
    }
}

// The switch is read once per process, so this runs in a re-executed copy of the test
// program where nothing has asked yet.
TEST(TaskGraphDeathTest, WithoutThreadingOneWorkerIsTickedByTheGameThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunGraphWithoutThreads(), testing::ExitedWithCode(0), "");
}
