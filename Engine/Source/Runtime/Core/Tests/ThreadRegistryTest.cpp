// The thread factory and registry, per-thread singletons, the event pool, inline threads and
// the thread-identity tests. Threads hand over with events; no test sleeps.
#include "CoreTestHelpers.h"
#include "CoreGlobals.h"
#include "HAL/Event.h"
#include "HAL/EventPool.h"
#include "HAL/InlineThread.h"
#include "HAL/PerThreadSingletons.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformThread.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadBody.h"
#include "HAL/ThreadDirectory.h"
#include "HAL/ThreadPool.h"
#include "HAL/ThreadWaitTally.h"
#include "HAL/ThreadingBase.h"
#include "Misc/CommandLine.h"
// Private: the seam that replaces the OS thread objects, to make thread start-up fail.
#include "HAL/ThreadFactoryOverride.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <cstdio>
#include <unistd.h>

namespace
{
    // Upper bound in milliseconds for every wait that must succeed; a wait that returns false
    // within it fails the test instead of hanging it.
    constexpr uint32 MustSucceedMs = 20000;

    // A body whose Run does Work (when set) once released by the test.
    class FGatedBody : public FThreadBody
    {
    public:
        // The body owns both events and deletes them in its destructor. The test triggers Release
        // once to let Run go on, and waits on Finished once to learn that Run is over.
        FGatedBody()
            : Release(FPlatformProcess::CreateSynchEvent(true))
            , Finished(FPlatformProcess::CreateSynchEvent(true))
        {
        }
        // Run still touches both events, so each test waits on Finished and calls WaitUntilDone
        // before the body leaves scope and this destructor deletes them.
        ~FGatedBody() override
        {
            delete Release;
            delete Finished;
        }

        // Run blocks on Release before it reads Work. A test can therefore create the thread, then
        // set Work and Seen, then release it. Finished is triggered only after Work, so once the
        // test's wait on it succeeds, whatever Work stored can be read.
        uint32 Run() override
        {
            Release->Wait();
            // With no Work the thread only waits and finishes; tests that just need a live,
            // registered thread leave it null.
            if (Work != nullptr)
            {
                Work(*this);
            }
            Finished->Trigger();
            return 0;
        }

        // A plain function pointer, so only captureless lambdas fit; any data they need travels
        // through Seen or RunThreadId.
        void (*Work)(FGatedBody&) = nullptr;
        FEvent* Release;
        FEvent* Finished;
        // Two untyped slots that Work fills or reads; each test casts them back to the types it
        // put there.
        void* Seen[2] = {};
        // Atomic because the worker thread writes it and the test thread reads it.
        std::atomic<uint32> RunThreadId{0};
    };

    // A thread object whose Start always fails; records its own destruction.
    class FUnstartableThread final : public FPlatformThread
    {
    public:
        // Counts destructor runs across the process; each test that checks it resets it to 0
        // first.
        static std::atomic<int> Destroyed;

        ~FUnstartableThread() override { ++Destroyed; }
        void SetPriority(EThreadPriority) override {}
        void Suspend(bool) override {}
        bool Kill(bool) override { return true; }
        void WaitUntilDone() override {}
        // A fixed id that a test looks up afterwards to confirm that nothing was registered under
        // it.
        uint32 GetId() const override { return 0xBAD0u; }
        FString GetName() const override { return FString(); }
        // Start always fails, which drives the failure path of FPlatformThread::Create.
        bool Start(FThreadBody*, const TCHAR*, uint32, EThreadPriority, uint64) override { return false; }
    };
    std::atomic<int> FUnstartableThread::Destroyed{0};

    // Given to FThreadFactoryOverride so that Create receives an object whose start fails; each
    // call makes a new one, and the test expects Create to delete it.
    FPlatformThread* MakeUnstartableThread()
    {
        return new FUnstartableThread();
    }

    // Counts the instances made and destroyed by the per-thread singleton below.
    std::atomic<int> GTrackedMade{0};
    std::atomic<int> GTrackedDestroyed{0};

    // Create records the id of the thread that asked, so a test can tell which thread an instance
    // was made for; the two counters show when TPerThreadSingleton makes and destroys instances.
    struct FTrackedPerThread
    {
        uint32 OwnerThreadId;

        static FTrackedPerThread* Create()
        {
            ++GTrackedMade;
            return new FTrackedPerThread{FPlatformTLS::GetCurrentThreadId()};
        }
        ~FTrackedPerThread() { ++GTrackedDestroyed; }
    };
}

TEST(ThreadRegistry, CreatedThreadIsRegisteredUntilDestroyed)
{
    FGatedBody Body;
    FPlatformThread* Thread = FPlatformThread::Create(&Body, TEXT("RegistryProbe"));
    ASSERT_NE(Thread, nullptr);
    // The id is read right after Create, while the thread is still blocked on Release and so
    // cannot have ended.
    const uint32 Id = Thread->GetId();
    EXPECT_EQ(FThreadDirectory::Get().Find(Id), Thread);
    EXPECT_TEXT_EQ(FThreadDirectory::Get().Find(Id)->GetName(), TEXT("RegistryProbe"));

    // The registered id is the OS id the thread itself sees.
    Body.Work = [](FGatedBody& Self) { Self.RunThreadId = FPlatformTLS::GetCurrentThreadId(); };
    Body.Release->Trigger();
    ASSERT_TRUE(Body.Finished->Wait(MustSucceedMs));
    // Joined before comparing ids, so the thread's write to RunThreadId is complete.
    Thread->WaitUntilDone();
    EXPECT_EQ(Body.RunThreadId.load(), Id);

    // The entry is checked only after delete, which the test expects to remove it from the
    // directory.
    delete Thread;
    EXPECT_EQ(FThreadDirectory::Get().Find(Id), nullptr);
}

TEST(ThreadRegistry, StartFailureDeletesTheThreadAndRegistersNothing)
{
    FUnstartableThread::Destroyed = 0;
    // The override is set only around this Create and cleared straight after, so later tests get
    // real thread objects.
    FThreadFactoryOverride::Set(&MakeUnstartableThread);
    FGatedBody Body;
    FPlatformThread* Thread = FPlatformThread::Create(&Body, TEXT("NeverStarts"));
    FThreadFactoryOverride::Set(nullptr);

    EXPECT_EQ(Thread, nullptr);
    // Exactly one destructor run shows that Create deleted the object whose start failed.
    EXPECT_EQ(FUnstartableThread::Destroyed.load(), 1);
    EXPECT_EQ(FThreadDirectory::Get().Find(0xBAD0u), nullptr);
}

TEST(ThreadRegistry, AnEntryIsRemovedOnlyByTheThreadItNames)
{
    // An OS id can be reused by a newer thread before the old thread object is destroyed.
    FUnstartableThread Older;
    // Neither object is ever started; the test drives the directory directly with Add and Remove.
    FUnstartableThread Newer;
    const uint32 Id = 0x7FFF0001u;
    FThreadDirectory& Directory = FThreadDirectory::Get();

    Directory.Add(Id, &Older);
    // A second Add under the same id replaces the first, so Find returns Newer.
    Directory.Add(Id, &Newer);
    EXPECT_EQ(Directory.Find(Id), &Newer);
    // Removing with the stale object leaves Newer's entry in place: Remove matches the object as
    // well as the id.
    Directory.Remove(Id, &Older);
    EXPECT_EQ(Directory.Find(Id), &Newer);
    Directory.Remove(Id, &Newer);
    EXPECT_EQ(Directory.Find(Id), nullptr);
}

TEST(ThreadRegistry, PerThreadSingletonIsDestroyedWithItsThread)
{
    GTrackedMade = 0;
    GTrackedDestroyed = 0;

    FGatedBody Body;
    // Work is set only after Create; the thread waits on Release, so it cannot read Work earlier.
    FPlatformThread* Thread = FPlatformThread::Create(&Body, TEXT("SingletonOwner"));
    ASSERT_NE(Thread, nullptr);
    // Released only after Create returned, so the thread is registered when it asks.
    Body.Work = [](FGatedBody& Self)
    {
        Self.Seen[0] = TPerThreadSingleton<FTrackedPerThread>::Get();
        // A second Get on the same thread must return the same instance without making another,
        // which GTrackedMade == 1 confirms.
        Self.Seen[1] = TPerThreadSingleton<FTrackedPerThread>::Get();
        Self.RunThreadId = FPlatformTLS::GetCurrentThreadId();
    };
    Body.Release->Trigger();
    ASSERT_TRUE(Body.Finished->Wait(MustSucceedMs));
    Thread->WaitUntilDone();

    ASSERT_NE(Body.Seen[0], nullptr);
    EXPECT_EQ(Body.Seen[0], Body.Seen[1]);
    EXPECT_EQ(static_cast<FTrackedPerThread*>(Body.Seen[0])->OwnerThreadId, Body.RunThreadId.load());
    EXPECT_EQ(GTrackedMade.load(), 1);
    // The worker has returned and been joined, yet its instance is not destroyed until the thread
    // object is deleted.
    EXPECT_EQ(GTrackedDestroyed.load(), 0);

    // This thread was not made by the factory: its instance is distinct and outlives the other thread.
    FTrackedPerThread* Mine = TPerThreadSingleton<FTrackedPerThread>::Get();
    EXPECT_NE(static_cast<void*>(Mine), Body.Seen[0]);
    EXPECT_EQ(Mine->OwnerThreadId, FPlatformTLS::GetCurrentThreadId());

    // Deleting the worker's thread object takes GTrackedDestroyed from 0 to 1, while the test
    // thread's instance survives, as the next check shows.
    delete Thread;
    EXPECT_EQ(GTrackedDestroyed.load(), 1);
    EXPECT_EQ(TPerThreadSingleton<FTrackedPerThread>::Get(), Mine);
}

TEST(ThreadRegistry, SingletonsMadeBeforeCreateReturnsAreDestroyedWithTheThread)
{
    // Init runs while Start still waits, and Run may begin before Create returns: the thread
    // must already be in the directory, or what it makes there outlives it.
    class FEarlyBody : public FGatedBody
    {
    public:
        bool Init() override
        {
            // Made on the new thread during Init, before Run and possibly before Create returns.
            Seen[0] = TPerThreadSingleton<FTrackedPerThread>::Get();
            // Records whether the directory already holds this thread at the time Init runs.
            InitSawSelf = FThreadDirectory::Get().Find(FPlatformTLS::GetCurrentThreadId()) != nullptr;
            return true;
        }
        uint32 Run() override
        {
            // The wait tally is fetched first, then the inherited Run blocks on Release as usual.
            Seen[1] = FThreadWaitTally::Get();
            return FGatedBody::Run();
        }
        bool InitSawSelf = false;
    };

    GTrackedMade = 0;
    GTrackedDestroyed = 0;
    FEarlyBody Body;
    FPlatformThread* Thread = FPlatformThread::Create(&Body, TEXT("EarlySingletons"));
    ASSERT_NE(Thread, nullptr);
    // Work is left null, so Run only waits and finishes.
    Body.Release->Trigger();
    ASSERT_TRUE(Body.Finished->Wait(MustSucceedMs));
    Thread->WaitUntilDone();
    EXPECT_TRUE(Body.InitSawSelf);
    ASSERT_NE(Body.Seen[0], nullptr);
    ASSERT_NE(Body.Seen[1], nullptr);
    EXPECT_EQ(GTrackedMade.load(), 1);
    EXPECT_EQ(GTrackedDestroyed.load(), 0);

    delete Thread;
    EXPECT_EQ(GTrackedDestroyed.load(), 1) << "the instance made in Init belongs to the thread";
}

TEST(ThreadRegistry, SingletonsOfAThreadStartedDirectlyEndWithIt)
{
    GTrackedMade = 0;
    GTrackedDestroyed = 0;
    FTrackedPerThread* Mine = TPerThreadSingleton<FTrackedPerThread>::Get();
    // Read after this thread's own Get: if the test thread had no instance yet, that Get makes one
    // and MadeBefore is 1, otherwise 0, so the checks below hold in both cases.
    const int32 MadeBefore = GTrackedMade.load();

    void* Seen[2] = {};
    std::thread Worker([&Seen] {
        Seen[0] = TPerThreadSingleton<FTrackedPerThread>::Get();
        Seen[1] = TPerThreadSingleton<FTrackedPerThread>::Get();
    });
    // join returns only once the worker has ended, and the test expects its instance to be gone by
    // then.
    Worker.join();

    ASSERT_NE(Seen[0], nullptr);
    EXPECT_EQ(Seen[0], Seen[1]);
    EXPECT_NE(Seen[0], static_cast<void*>(Mine));
    EXPECT_EQ(GTrackedMade.load(), MadeBefore + 1);
    // Only the worker's instance has been destroyed since the counters were reset.
    EXPECT_EQ(GTrackedDestroyed.load(), 1) << "the worker's instance ends with the worker";
    EXPECT_EQ(TPerThreadSingleton<FTrackedPerThread>::Get(), Mine) << "the test thread keeps its own";
}

TEST(ThreadRegistry, WaitTallyBelongsToTheWaitingThread)
{
    FGatedBody Body;
    FPlatformThread* Thread = FPlatformThread::Create(&Body, TEXT("TallyOwner"));
    ASSERT_NE(Thread, nullptr);
    Body.Work = [](FGatedBody& Self)
    {
        FThreadWaitTally* Tally = FThreadWaitTally::Get();
        Self.Seen[0] = Tally;
        // 0 if Get returned null; the assertion on Seen[0] below catches that case.
        Self.RunThreadId = Tally != nullptr ? Tally->GetThreadId() : 0;
    };
    Body.Release->Trigger();
    ASSERT_TRUE(Body.Finished->Wait(MustSucceedMs));
    Thread->WaitUntilDone();

    ASSERT_NE(Body.Seen[0], nullptr);
    // The tally created on the worker records the same id that the factory registered for the
    // thread.
    EXPECT_EQ(Body.RunThreadId.load(), Thread->GetId());
    EXPECT_NE(Body.Seen[0], static_cast<void*>(FThreadWaitTally::Get()));
    delete Thread;
}

TEST(EventPool, ReturnedEventIsReusedAsItWasLeft)
{
    FEvent* Event = FEventPool::Get();
    ASSERT_NE(Event, nullptr);
    // Fresh events are auto-reset and start cleared.
    EXPECT_FALSE(Event->Wait(0));
    Event->Trigger();
    // Returned while still triggered, to show that the pool does not clear events it takes back.
    FEventPool::Return(Event);

    FEvent* Again = FEventPool::Get();
    // The event just returned is the one handed out next.
    EXPECT_EQ(Again, Event);
    EXPECT_TRUE(Again->Wait(0)) << "a returned event is not reset";
    EXPECT_FALSE(Again->Wait(0)) << "pooled events reset themselves after one wait";

    // A second Get while Again is still out must yield a different event.
    FEvent* Other = FEventPool::Get();
    EXPECT_NE(Other, Again);
    FEventPool::Return(Other);
    FEventPool::Return(Again);
}

TEST(EventPool, WaitScopeWaitsForTheTriggerAndReturnsItsEvent)
{
    FGatedBody Body;
    std::atomic<bool> bTriggered{false};
    FEvent* ScopeEvent = nullptr;
    FPlatformThread* Thread = nullptr;
    {
        // The scope takes its event from the pool; its destructor waits on it and then gives it
        // back.
        FEventWaitScope Scope;
        ScopeEvent = Scope.Get();
        ASSERT_NE(ScopeEvent, nullptr);
        // Work cannot capture, so the event and the flag travel through the Seen slots.
        Body.Seen[0] = ScopeEvent;
        Body.Seen[1] = &bTriggered;
        Body.Work = [](FGatedBody& Self)
        {
            static_cast<std::atomic<bool>*>(Self.Seen[1])->store(true);
            static_cast<FEvent*>(Self.Seen[0])->Trigger();
        };
        // Created inside the scope so that the scope's destructor has a thread to wait for.
        Thread = FPlatformThread::Create(&Body, TEXT("ScopeTrigger"));
        ASSERT_NE(Thread, nullptr);
        Body.Release->Trigger();
        // The scope's destructor blocks here until the other thread has triggered.
    }
    // The worker sets the flag before triggering, so true here shows that the destructor waited
    // for the trigger.
    EXPECT_TRUE(bTriggered.load());
    ASSERT_TRUE(Body.Finished->Wait(MustSucceedMs));
    Thread->WaitUntilDone();
    delete Thread;

    FEvent* Next = FEventPool::Get();
    // Getting the same event back shows that the scope returned its event to the pool.
    EXPECT_EQ(Next, ScopeEvent);
    EXPECT_FALSE(Next->Wait(0)) << "the scope's wait consumed the trigger";
    FEventPool::Return(Next);
}

TEST(ThreadIdentity, GameLoadingAndRenderThreadTests)
{
    // The identity globals are shared by the whole process, so they are saved here and restored at
    // the end.
    const uint32 SavedGameThreadId = GameThreadId;
    const bool bSavedKnown = GIsGameThreadIdInitialized;
    const uint32 Me = FPlatformTLS::GetCurrentThreadId();

    FGatedBody RenderBody;
    FPlatformThread* Render = FPlatformThread::Create(&RenderBody, TEXT("RenderProbe"));
    ASSERT_NE(Render, nullptr);

    struct FCase
    {
        const char* What;
        bool bGameKnown;
        uint32 Game;
        uint32 Loading;
        FPlatformThread* RenderThread;
        bool bRenderSuspended;
        bool bOnGame;
        bool bOnLoading;
        bool bOnRender;
    };
    // For example, "another game thread" sets a known game id Me + 1, so OnGameThread is false;
    // "this is the loading thread" leaves the game id elsewhere but still expects OnGameThread
    // true. OnRenderThread is false only when a render thread object is set and not suspended. Me
    // + 1 and Me + 2 serve as ids of threads other than this one.
    const FCase Cases[] = {
        {"nothing known yet", false, 0, 0, nullptr, false, true, false, true},
        {"game thread unknown, any thread qualifies", false, Me + 1, 0, nullptr, false, true, false, true},
        {"this is the game thread", true, Me, 0, nullptr, false, true, false, true},
        {"another game thread", true, Me + 1, 0, nullptr, false, false, false, true},
        {"this is the loading thread", true, Me + 1, Me, nullptr, false, true, true, true},
        {"another loading thread", true, Me + 1, Me + 2, nullptr, false, false, false, true},
        {"a rendering thread runs elsewhere", true, Me, 0, Render, false, true, false, false},
        {"the rendering thread is suspended", true, Me, 0, Render, true, true, false, true},
    };
    for (const FCase& C : Cases)
    {
        // All five globals are set before any check, so each case is judged on its own values
        // alone.
        GIsGameThreadIdInitialized = C.bGameKnown;
        GameThreadId = C.Game;
        LoadingThreadId = C.Loading;
        RenderThreadObject = C.RenderThread;
        RenderThreadSuspended = C.bRenderSuspended;
        EXPECT_EQ(OnGameThread(), C.bOnGame) << C.What;
        EXPECT_EQ(OnLoadingThread(), C.bOnLoading) << C.What;
        EXPECT_EQ(OnRenderThread(), C.bOnRender) << C.What;
    }

    // On the rendering thread itself.
    RenderThreadObject = Render;
    RenderThreadSuspended = false;
    // Starts at -1 so that "never ran" differs from a false answer.
    std::atomic<int> bOnRenderThere{-1};
    RenderBody.Seen[0] = &bOnRenderThere;
    // OnRenderThread is asked on the Render thread itself, where RenderThreadObject names that
    // very thread.
    RenderBody.Work = [](FGatedBody& Self) { static_cast<std::atomic<int>*>(Self.Seen[0])->store(OnRenderThread() ? 1 : 0); };
    RenderBody.Release->Trigger();
    ASSERT_TRUE(RenderBody.Finished->Wait(MustSucceedMs));
    EXPECT_EQ(bOnRenderThere.load(), 1);

    // Restores the globals so that later tests see the identity they had before.
    RenderThreadObject = nullptr;
    RenderThreadSuspended = false;
    LoadingThreadId = 0;
    GameThreadId = SavedGameThreadId;
    GIsGameThreadIdInitialized = bSavedKnown;
    delete Render;
}

TEST(ThreadIdentity, WorkerCountFollowsTheCores)
{
    struct FCase { int32 Cores; int32 Workers; };
    // The expected count is one fewer than the cores, at least 1 and at most 4: 3 gives 2, 5 gives
    // 4, 64 gives 4, 0 gives 1.
    const FCase Cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {8, 4}, {64, 4}};
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(GetWorkerThreadCountForCores(C.Cores), C.Workers) << C.Cores << " cores";
    }
    EXPECT_EQ(GetWorkerThreadCount(), GetWorkerThreadCountForCores(FPlatformMisc::NumberOfCores()));
    EXPECT_GE(FPlatformMisc::NumberOfCores(), 1);
}

namespace
{
    // Checks inside a subprocess: a failure ends it with code 1 and says what failed.
#define VT_CHILD_EXPECT(Condition)                                            \
    do                                                                        \
    {                                                                         \
        if (!(Condition))                                                     \
        {                                                                     \
            std::fprintf(stderr, "line %d: %s failed\n", __LINE__, #Condition); \
            std::fflush(stderr);                                              \
            _exit(1);                                                         \
        }                                                                     \
    } while (0)

    // An inline thread is driven through GetTickInterface; the counters show that Init runs once,
    // Run never does, and each Tick is seen.
    class FTickedBody : public FThreadBody, public FThreadTickInterface
    {
    public:
        int InitCalls = 0;
        int RunCalls = 0;
        int Ticks = 0;
        int* TickOrder = nullptr;
        int* NextTick = nullptr;

        bool Init() override
        {
            ++InitCalls;
            return true;
        }
        uint32 Run() override
        {
            ++RunCalls;
            return 0;
        }
        FThreadTickInterface* GetTickInterface() override { return this; }
        void Tick() override
        {
            ++Ticks;
            // NextTick is shared between bodies, so each one records where it fell in a round: A
            // gets 0 and B gets 1.
            if (TickOrder != nullptr)
            {
                *TickOrder = (*NextTick)++;
            }
        }
    };

    // Has no tick interface, so Create must refuse it when threading is off.
    class FUntickableBody : public FThreadBody
    {
    public:
        uint32 Run() override { return 0; }
    };

    struct FCountingWork : FPoolWork
    {
        int Executed = 0;
        int Discarded = 0;
        void Execute() override { ++Executed; }
        void Discard() override { ++Discarded; }
    };

    // Runs in a fresh process whose command line holds "nothreading".
    void RunWithoutThreads()
    {
        // The command line must hold the switch before anything first asks whether threading is
        // allowed.
        FCommandLine::Set(TEXT("Game -nothreading"));
        VT_CHILD_EXPECT(!FPlatformProcess::IsMultithreadingAllowed());
        // The choice is kept even when the command line changes later.
        FCommandLine::Set(TEXT("Game"));
        VT_CHILD_EXPECT(!FPlatformProcess::IsMultithreadingAllowed());

        // Events never block.
        FEvent* Event = FPlatformProcess::CreateSynchEvent(false);
        VT_CHILD_EXPECT(Event != nullptr);
        // With threading off, a wait returns true at once even with no trigger and no time limit.
        VT_CHILD_EXPECT(Event->Wait(FEvent::WaitForever));
        delete Event;
        FEvent* Pooled = FEventPool::Get();
        VT_CHILD_EXPECT(Pooled != nullptr && Pooled->Wait(FEvent::WaitForever));
        FEventPool::Return(Pooled);

        // A body without a tick interface cannot run.
        FUntickableBody Untickable;
        VT_CHILD_EXPECT(FPlatformThread::Create(&Untickable, TEXT("NoTick")) == nullptr);

        int NextTick = 0;
        int OrderA = -1;
        int OrderB = -1;
        FTickedBody A;
        FTickedBody B;
        A.TickOrder = &OrderA;
        A.NextTick = &NextTick;
        B.TickOrder = &OrderB;
        B.NextTick = &NextTick;
        FPlatformThread* First = FPlatformThread::Create(&A, TEXT("InlineA"), 0, EThreadPriority::Normal, 1);
        FPlatformThread* Second = FPlatformThread::Create(&B, TEXT("InlineB"));
        VT_CHILD_EXPECT(First != nullptr && Second != nullptr);
        // Inline ids count up from 65535 in creation order within this fresh process.
        VT_CHILD_EXPECT(First->GetId() == 65535u);
        VT_CHILD_EXPECT(Second->GetId() == 65536u);
        // The test expects an empty name even though "InlineA" was passed.
        VT_CHILD_EXPECT(First->GetName().IsEmpty());
        // Create calls Init straight away, but nothing ticks until TickInlineThreads and Run is
        // never called.
        VT_CHILD_EXPECT(A.InitCalls == 1 && A.RunCalls == 0 && A.Ticks == 0);
        VT_CHILD_EXPECT(FThreadDirectory::Get().Find(65535u) == First);

        // One call ticks every live inline thread once, in creation order.
        TickInlineThreads();
        VT_CHILD_EXPECT(A.Ticks == 1 && B.Ticks == 1);
        VT_CHILD_EXPECT(OrderA == 0 && OrderB == 1);

        // A suspended thread is skipped: A stays at 1 while B reaches 2.
        First->Suspend(true);
        TickInlineThreads();
        VT_CHILD_EXPECT(A.Ticks == 1 && B.Ticks == 2);
        First->Suspend(false);
        TickInlineThreads();
        VT_CHILD_EXPECT(A.Ticks == 2 && B.Ticks == 3);

        // After Kill, B is no longer ticked: A goes to 3 and B stays at 3.
        VT_CHILD_EXPECT(Second->Kill(true));
        TickInlineThreads();
        VT_CHILD_EXPECT(A.Ticks == 3 && B.Ticks == 3);
        VT_CHILD_EXPECT(A.RunCalls == 0 && B.RunCalls == 0);

        // Deleting removes each directory entry, and later ticks reach neither body.
        delete First;
        delete Second;
        VT_CHILD_EXPECT(FThreadDirectory::Get().Find(65535u) == nullptr);
        VT_CHILD_EXPECT(FThreadDirectory::Get().Find(65536u) == nullptr);
        TickInlineThreads();
        VT_CHILD_EXPECT(A.Ticks == 3);

        // Pool threads have no tick interface: a pool cannot start, and work given to it is
        // discarded rather than lost.
        FThreadPool* Pool = FThreadPool::New();
        VT_CHILD_EXPECT(!Pool->Create(2));
        VT_CHILD_EXPECT(Pool->GetNumThreads() == 0);
        FCountingWork Work;
        Pool->Submit(&Work);
        // Work given to a pool that failed to start is discarded at once, in the caller's thread.
        VT_CHILD_EXPECT(Work.Discarded == 1 && Work.Executed == 0);
        delete Pool;

        // The only way for the child to exit with code 0; _exit skips static destructors and the
        // test framework's own ending.
        _exit(0);
    }
}

// The switch is read once per process, so this runs in a re-executed copy of the test
// program where nothing has asked yet.
TEST(ThreadRegistryDeathTest, NoThreadingMakesInlineThreadsTickedByTheGameThread)
{
    // The threadsafe style starts the child by re-executing the program, so the switch has not
    // been read there yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An empty pattern accepts any error output; a failed VT_CHILD_EXPECT exits with 1 and so
    // fails this check.
    EXPECT_EXIT(RunWithoutThreads(), testing::ExitedWithCode(0), "");
}
