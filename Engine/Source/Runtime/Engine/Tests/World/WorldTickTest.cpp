// The world's frame tick: clocks, what each tick kind runs, network hooks, latent actions,
// tickable objects, garbage-collection requests and the compaction of the actor lists.
#include "WorldTestSupport.h"

#include "Engine/GameEngine.h"
#include "Engine/GameTickable.h"
#include "Engine/LatentActionManager.h"
#include "EngineGlobals.h"
#include "TimerManager.h"
#include "UObject/AsyncLoading.h"
#include "UObject/GarbageCollection.h"
#include "UObject/WeakObjectPtr.h"

namespace
{
    // Counts its ticks and keeps the last delta; IsTickable is always true, so only the paused
    // check decides whether the world ticks it.
    class FCountingTickable : public FGameTickable
    {
    public:
        explicit FCountingTickable(bool bInWhenPaused) : bWhenPaused(bInWhenPaused) {}
        void Tick(float DeltaTime) override
        {
            ++Ticks;
            LastDelta = DeltaTime;
        }
        bool IsTickable() const override { return true; }
        bool IsTickableWhenPaused() const override { return bWhenPaused; }

        bool bWhenPaused;
        int32 Ticks = 0;
        float LastDelta = 0.0f;
    };

    // Finishes at its Nth update, firing no link.
    class FCountdownAction : public FLatentAction
    {
    public:
        // Counters are held by reference, so the caller's ints must outlive the action; Remaining
        // is how many updates are left.
        FCountdownAction(int32 InUpdates, int32& InFinished, int32& InAborted, int32& InOrphaned)
            : Remaining(InUpdates), Finished(InFinished), Aborted(InAborted), Orphaned(InOrphaned) {}
        void Update(FLatentActionResponse& Response) override
        {
            // Each update lowers Remaining by one; with 2 updates, the first leaves 1 and the
            // second reaches 0, counts one finish and reports done.
            --Remaining;
            if (Remaining <= 0)
            {
                ++Finished;
            }
            // The done flag is passed on every update, so the manager keeps the action until
            // Remaining reaches 0.
            Response.FinishAndTrigger(Remaining <= 0, NAME_None, -1, nullptr);
        }
        void OnAborted() override { ++Aborted; }
        void OnOwnerDestroyed() override { ++Orphaned; }

        int32 Remaining;
        int32& Finished;
        int32& Aborted;
        int32& Orphaned;
    };

    class WorldTickTest : public WorldTestBase
    {
    protected:
        // The game world and the engine are both added to the root set so the collections in the
        // garbage tests cannot destroy them; TearDown removes them again.
        void SetUp() override
        {
            WorldTestBase::SetUp();
            GameWorld = MakeGameWorld();
            GameWorld->AddToRoot();
            Settings = GameWorld->GetWorldSettings();
            ASSERT_NE(Settings, nullptr);
            // GEngine is global, so the previous value is saved here and put back first in
            // TearDown.
            SavedEngine = GEngine;
            Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
            Engine->AddToRoot();
            // The 30-second purge interval is what the garbage test's expected 31 seconds is
            // measured against.
            Engine->TimeBetweenPurgingPendingKillObjects = 30.0f;
            GEngine = Engine;
        }
        void TearDown() override
        {
            GEngine = SavedEngine;
            Engine->RemoveFromRoot();
            GameWorld->RemoveFromRoot();
            WorldTestBase::TearDown();
        }

        // An unreferenced object that the next collection destroys.
        static FWeakObjectPtr MakeGarbage()
        {
            // The object is held only weakly, so nothing keeps it alive and IsValid turns false
            // once a collection destroys it.
            return FWeakObjectPtr(NewObject<UObject>(GetTransientPackageObject(), UObject::StaticClass()));
        }

        UWorld* GameWorld = nullptr;
        AWorldSettings* Settings = nullptr;
        UGameEngine* Engine = nullptr;
        UEngine* SavedEngine = nullptr;
    };
}

TEST_F(WorldTickTest, ClocksFollowDilationClampAndPause)
{
    struct FCase
    {
        const char* Name;
        float TimeDilation;
        bool bPaused;
        float Delta;
        float ExpectedFrameDelta;
        float ExpectedGame;
        float ExpectedAudio;
    };
    // Each row gives a raw delta and the expected frame delta, game time and audio time: a 10 s
    // hitch yields a 0.4 s frame and game step while audio takes the full 10 s, dilation 0 yields
    // 0.0005 rather than 0, and a pause stops game and audio time but leaves the frame delta at
    // the raw 1/60.
    const FCase Cases[] = {
        { "10 s hitch", 1.0f, false, 10.0f, 0.4f, 0.4f, 10.0f },
        { "half speed", 0.5f, false, 1.0f / 60.0f, 1.0f / 120.0f, 1.0f / 120.0f, 1.0f / 60.0f },
        { "stopped", 0.0f, false, 1.0f / 60.0f, 0.0005f, 0.0005f, 1.0f / 60.0f },
        { "paused", 1.0f, true, 1.0f / 60.0f, 1.0f / 60.0f, 0.0f, 0.0f },
    };
    for (const FCase& Case : Cases)
    {
        GameWorld->GameTime = 0.0f;
        GameWorld->RealTime = 0.0f;
        GameWorld->AudioTime = 0.0f;
        Settings->TimeDilation = Case.TimeDilation;
        // Naming the settings as the pauser is how these tests pause the world.
        Settings->Pauser = Case.bPaused ? Settings : nullptr;
        GameWorld->TickWorld(EWorldTickKind::All, Case.Delta);
        EXPECT_FLOAT_EQ(GameWorld->GetDeltaSeconds(), Case.ExpectedFrameDelta) << Case.Name;
        EXPECT_FLOAT_EQ(GameWorld->GameTime, Case.ExpectedGame) << Case.Name;
        // Real time advances by the raw delta in every row, paused or dilated.
        EXPECT_FLOAT_EQ(GameWorld->RealTime, Case.Delta) << Case.Name;
        EXPECT_FLOAT_EQ(GameWorld->AudioTime, Case.ExpectedAudio) << Case.Name;
        EXPECT_FALSE(GameWorld->bInTick) << Case.Name;
    }
    Settings->Pauser = nullptr;
    Settings->TimeDilation = 1.0f;
}

TEST_F(WorldTickTest, PauserTakesEffectFromPauseStartDelay)
{
    Settings->Pauser = Settings;
    GameWorld->PauseStartDelay = 5.0f;
    GameWorld->GameTime = 4.0f;
    // The pauser only counts once game time reaches PauseStartDelay: at 4 s against a 5 s delay
    // the world is not paused, and at 5 s it is.
    EXPECT_FALSE(GameWorld->IsWorldPaused());
    GameWorld->GameTime = 5.0f;
    EXPECT_TRUE(GameWorld->IsWorldPaused());
    Settings->Pauser = nullptr;
}

TEST_F(WorldTickTest, TickKindsDecideWhatRuns)
{
    FCountingTickable Ordinary(false);
    FCountingTickable WhenPaused(true);
    int32 TimerFires = 0;
    FTimerId Timer = InvalidTimerId;
    // The looping timer's interval is far below the 0.1 s tick, so it fires in any tick that runs
    // timers.
    GameWorld->GetTimerManager().SetTimer(Timer, FTimerNativeDelegate::CreateLambda([&TimerFires]() { ++TimerFires; }), 0.001f, true);
    // A timer set before its manager's first tick of the frame starts at that tick.
    GameWorld->TickWorld(EWorldTickKind::All, 0.1f);

    struct FCase { const char* Name; int32 Kind; bool bPaused; int32 OrdinaryTicks; int32 PausedTicks; bool bTimers; };
    // When unpaused, a time-only tick runs no tickables and no timers, yet the paused-tolerant
    // tickable still ticks while paused with either kind.
    const FCase Cases[] = {
        { "all", EWorldTickKind::All, false, 1, 1, true },
        { "time only", EWorldTickKind::TimeOnly, false, 0, 0, false },
        { "paused", EWorldTickKind::All, true, 0, 1, false },
        { "paused, time only", EWorldTickKind::TimeOnly, true, 0, 1, false },
    };
    for (const FCase& Case : Cases)
    {
        Ordinary.Ticks = 0;
        WhenPaused.Ticks = 0;
        TimerFires = 0;
        Settings->Pauser = Case.bPaused ? Settings : nullptr;
        // The frame counter is advanced so every case runs as a new frame.
        GFrameCounter.fetch_add(1);
        GameWorld->TickWorld(Case.Kind, 0.1f);
        EXPECT_EQ(Ordinary.Ticks, Case.OrdinaryTicks) << Case.Name;
        EXPECT_EQ(WhenPaused.Ticks, Case.PausedTicks) << Case.Name;
        EXPECT_EQ(TimerFires > 0, Case.bTimers) << Case.Name;
    }
    Settings->Pauser = nullptr;
    // Even in the paused rows the paused-tolerant tickable receives the raw 0.1 s delta.
    EXPECT_FLOAT_EQ(WhenPaused.LastDelta, 0.1f);
}

TEST_F(WorldTickTest, NetworkHooksGetTheUndilatedDeltaAroundTheTick)
{
    std::vector<std::string> Order;
    float DispatchDelta = 0.0f;
    float FlushDelta = 0.0f;
    // The hooks record their call order and the delta they receive.
    GameWorld->OnTickDispatch.AddLambda([&](float Delta) { Order.push_back("dispatch"); DispatchDelta = Delta; });
    GameWorld->OnTickFlush.AddLambda([&](float Delta) { Order.push_back("flush"); FlushDelta = Delta; });
    GameWorld->OnPostTickFlush.AddLambda([&]() { Order.push_back("post flush"); });
    Settings->TimeDilation = 0.5f;
    GameWorld->TickWorld(EWorldTickKind::All, 0.2f);
    Settings->TimeDilation = 1.0f;
    EXPECT_EQ(Order, (std::vector<std::string>{"dispatch", "flush", "post flush"}));
    // Both network hooks get the raw 0.2 s while the world's frame delta is the dilated 0.1 s, and
    // they run in the order dispatch, flush, post flush.
    EXPECT_FLOAT_EQ(DispatchDelta, 0.2f);
    EXPECT_FLOAT_EQ(FlushDelta, 0.2f);
    EXPECT_FLOAT_EQ(GameWorld->GetDeltaSeconds(), 0.1f);
}

TEST_F(WorldTickTest, ViewportsOnlyRequestTakesEffectAfterTheTick)
{
    // The pending request becomes the active viewports-only flag once the tick ends, and the
    // rendered view locations are cleared.
    GameWorld->bViewportsOnlyTickPending = true;
    GameWorld->RenderedViewLocations.Add(FVector(1.0f, 2.0f, 3.0f));
    GameWorld->TickWorld(EWorldTickKind::All, 0.1f);
    EXPECT_TRUE(GameWorld->bViewportsOnlyTick);
    EXPECT_FALSE(GameWorld->bViewportsOnlyTickPending);
    EXPECT_EQ(GameWorld->RenderedViewLocations.Num(), 0);
    GameWorld->bViewportsOnlyTick = false;
}

TEST_F(WorldTickTest, LatentActionsRunOncePerUnpausedFrameAndAreAbortedOnRequest)
{
    int32 Finished = 0, Aborted = 0, Orphaned = 0;
    FLatentActionManager& Manager = GameWorld->GetLatentActionManager();
    // Two actions on the settings, with 2 and 5 updates to go, under separate ids.
    Manager.AddAction(Settings, 1, new FCountdownAction(2, Finished, Aborted, Orphaned));
    Manager.AddAction(Settings, 2, new FCountdownAction(5, Finished, Aborted, Orphaned));

    Settings->Pauser = Settings;
    GameWorld->TickWorld(EWorldTickKind::All, 0.1f);
    Settings->Pauser = nullptr;
    // The paused tick finishes neither action, so both are still registered.
    EXPECT_EQ(Manager.GetNumActionsForObject(Settings), 2);

    // An object updated this frame by its own tick is not updated again by the world.
    Manager.ClearProcessedObjects();
    // The two direct calls take action 1 from 2 updates to 0, which finishes it, and action 2 from
    // 5 to 3, which stays registered.
    Manager.ProcessLatentActions(Settings, 0.1f);
    Manager.ProcessLatentActions(Settings, 0.1f);
    GameWorld->TickWorld(EWorldTickKind::All, 0.1f);
    EXPECT_EQ(Finished, 1);
    EXPECT_EQ(Manager.FindAction(Settings, 1), nullptr);
    EXPECT_NE(Manager.FindAction(Settings, 2), nullptr);

    // The removal request takes effect at the next tick, which aborts the one remaining action
    // exactly once; its owner is still alive, so it is not reported orphaned.
    Manager.RequestRemoveActions(Settings);
    GameWorld->TickWorld(EWorldTickKind::All, 0.1f);
    EXPECT_EQ(Aborted, 1);
    EXPECT_EQ(Manager.GetNumActionsForObject(Settings), 0);
    EXPECT_EQ(Orphaned, 0);
}

TEST_F(WorldTickTest, ActionsOfADestroyedOwnerAreDroppedByTheWorldPass)
{
    int32 Finished = 0, Aborted = 0, Orphaned = 0;
    // A standalone manager holds an action whose owner is marked pending kill before any update.
    FLatentActionManager Manager;
    UObject* Owner = NewObject<UObject>(GetTransientPackageObject(), UObject::StaticClass());
    Manager.AddAction(Owner, 7, new FCountdownAction(3, Finished, Aborted, Orphaned));
    Owner->MarkPendingKill();
    // The pass with no object is the world pass; it reports the action's owner as destroyed
    // instead of updating it, so the action never counts a finish.
    Manager.ProcessLatentActions(nullptr, 0.1f);
    EXPECT_EQ(Orphaned, 1);
    EXPECT_EQ(Finished, 0);
}

TEST_F(WorldTickTest, GarbageCollectionRequests)
{
    // These collections run with play marked as started, and the flag is cleared again at the end.
    GameWorld->bPlayStarted = true;

    // A full purge collects at the next tick and restarts the timer.
    FWeakObjectPtr Garbage = MakeGarbage();
    // A full purge sets its flag, collects at the next tick, clears the flag and restarts the
    // purge timer at 0.
    GameWorld->RequestGarbageCollection(true);
    EXPECT_TRUE(GameWorld->bFullPurgeRequested);
    GameWorld->TickWorld(EWorldTickKind::All, 0.1f);
    EXPECT_FALSE(Garbage.IsValid());
    EXPECT_FALSE(GameWorld->bFullPurgeRequested);
    EXPECT_FLOAT_EQ(GameWorld->TimeSincePendingKillPurge, 0.0f);

    // A timed request skipped once collects on the tick after.
    Garbage = MakeGarbage();
    GameWorld->RequestGarbageCollection(false);
    // A timed request pushes the timer to 31 s, one second past the fixture's 30 s interval.
    EXPECT_FLOAT_EQ(GameWorld->TimeSincePendingKillPurge, 31.0f);
    // The skip holds back the next tick's collection, so the object survives it and the delay flag
    // is cleared.
    GameWorld->SkipNextGarbageCollection();
    GameWorld->TickWorld(EWorldTickKind::All, 0.1f);
    EXPECT_TRUE(Garbage.IsValid());
    EXPECT_FALSE(GameWorld->bDelayGarbageCollection);
    GameWorld->TickWorld(EWorldTickKind::All, 0.1f);
    // The tick after the skipped one starts the collection, and the incremental purge finishes it,
    // destroying the object and resetting the timer to 0.
    PurgeGarbageIncrementally(false);
    EXPECT_FALSE(Garbage.IsValid());
    EXPECT_FLOAT_EQ(GameWorld->TimeSincePendingKillPurge, 0.0f);

    // While packages load, the collection waits and the timer keeps running.
    Garbage = MakeGarbage();
    GameWorld->RequestGarbageCollection(false);
    // Loading a package that does not exist keeps an async load in progress, which defers the
    // collection while the timer keeps growing past 31 s.
    LoadPackageAsync(FString(TEXT("/Game/WorldTickTest/NoSuchPackage")));
    ASSERT_TRUE(IsAsyncLoadInProgress());
    GameWorld->TickWorld(EWorldTickKind::All, 0.1f);
    EXPECT_TRUE(Garbage.IsValid());
    EXPECT_GT(GameWorld->TimeSincePendingKillPurge, 31.0f);
    // Once loading is flushed, the next tick collects and the purge finishes it.
    FlushAsyncLoading();
    GameWorld->TickWorld(EWorldTickKind::All, 0.1f);
    PurgeGarbageIncrementally(false);
    EXPECT_FALSE(Garbage.IsValid());

    GameWorld->bPlayStarted = false;
}

TEST_F(WorldTickTest, CompactingKeepsTheFirstTwoSlotsAndMovesTheNetRelevantIndex)
{
    ULevel* Level = GameWorld->PersistentLevel;
    AActor* Kept = GameWorld->SpawnActor<AActor>();
    ASSERT_NE(Kept, nullptr);
    // The list is rebuilt by hand as [Settings, null, null, Kept, null] with the net-relevant
    // index at 4.
    Level->Actors.Empty();
    Level->Actors.Add(Settings);
    Level->Actors.Add(nullptr);
    Level->Actors.Add(nullptr);
    Level->Actors.Add(Kept);
    Level->Actors.Add(nullptr);
    Level->FirstNetRelevantActor = 4;
    GameWorld->CompactLevelActorLists();
    // Slots 0 and 1 stay even when slot 1 is null, the nulls at 2 and 4 are removed, and the
    // net-relevant index drops from 4 to 2.
    ASSERT_EQ(Level->Actors.Num(), 3);
    EXPECT_EQ(Level->Actors[0], Settings);
    EXPECT_EQ(Level->Actors[1], nullptr);
    EXPECT_EQ(Level->Actors[2], Kept);
    EXPECT_EQ(Level->FirstNetRelevantActor, 2);
}
