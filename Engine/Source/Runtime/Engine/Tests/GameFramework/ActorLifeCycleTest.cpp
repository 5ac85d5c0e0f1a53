// The actor life cycle through the world's spawn and destroy operations: the orders of the
// set-up hooks, deferred construction, client-spawned actors, the life span on the world's
// timers, end of play, auto-destruction, the routing check, construction scripts and owners
// read from a package.
#include "ActorTestSupport.h"

#include "Engine/WorldAccess.h"
#include "GameFramework/ConstructionMobilityGuard.h"
#include "Logging/LogMacros.h"
#include "UObject/Class.h"

using namespace ActorTest;

namespace
{
    using FEvents = std::vector<std::string>;

    class ActorLifeCycleTest : public ActorTestBase
    {
    };
}

TEST_F(ActorLifeCycleTest, SpawnCases)
{
    // Names what each case does after the spawn checks: nothing, finish a deferred spawn once or
    // twice, start play on a world spawned into before preparation, or run the post-net-init step
    // of a client-spawned actor.
    enum class EFollowUp { None, FinishSpawning, FinishSpawningTwice, PrepareWorld, PostNetInit };
    struct FCase
    {
        const char* Label;
        bool bWorldStarted;
        bool bDefer;
        bool bRemoteOwned;
        EFollowUp FollowUp;
        // AtSpawn is the event list expected right after SpawnActor returns, and AfterFollowUp is
        // the list expected after the follow-up step.
        FEvents AtSpawn;
        FEvents AfterFollowUp;
        bool bInitializedAtSpawn;
        ENetRole Role;
        ENetRole RemoteRole;
    };
    // This is the complete set-up order. Every case must reach it by the end, wherever the spawn
    // itself stopped.
    const FEvents Full = {"PostActorCreated", "OnConstruction", "PreInitializeComponents", "PostInitializeComponents", "BeginPlay"};
    const FCase Cases[] = {
        {"world prepared", true, false, false, EFollowUp::None, Full, Full, true, ROLE_Authority, ROLE_SimulatedProxy},
        {"world not prepared", false, false, false, EFollowUp::PrepareWorld,
         {"PostActorCreated", "OnConstruction"}, Full, false, ROLE_Authority, ROLE_SimulatedProxy},
        {"deferred construction", true, true, false, EFollowUp::FinishSpawning,
         {"PostActorCreated"}, Full, false, ROLE_Authority, ROLE_SimulatedProxy},
        {"FinishSpawning twice", true, true, false, EFollowUp::FinishSpawningTwice,
         {"PostActorCreated"}, Full, false, ROLE_Authority, ROLE_SimulatedProxy},
        {"spawned on a client, roles exchanged", true, false, true, EFollowUp::PostNetInit,
         {"PostActorCreated", "OnConstruction", "PreInitializeComponents", "PostInitializeComponents"}, Full, true,
         ROLE_SimulatedProxy, ROLE_Authority},
    };

    for (const FCase& C : Cases)
    {
        // Each case gets a new world, so the started state, spawned actors and timers of the
        // previous case do not carry over.
        ReplaceWorld();
        if (C.bWorldStarted)
        {
            StartPlay();
        }
        FActorSpawnSettings Settings;
        Settings.bDeferConstruction = C.bDefer;
        // A remote-owned spawn is expected to swap roles at once, simulated proxy locally and
        // authority remote. BeginPlay is held back until PostNetInit.
        Settings.bRemoteOwned = C.bRemoteOwned;
        AActorTestReplicated* Actor = Spawn<AActorTestReplicated>(Settings);

        ASSERT_NE(Actor, nullptr) << C.Label;
        EXPECT_EQ(Actor->Events, C.AtSpawn) << C.Label;
        EXPECT_EQ(Actor->bActorInitialized, C.bInitializedAtSpawn) << C.Label;
        EXPECT_FALSE(Actor->IsPendingKill()) << C.Label;
        EXPECT_EQ(Actor->Role, C.Role) << C.Label;
        EXPECT_EQ(Actor->RemoteRole, C.RemoteRole) << C.Label;
        // Role exchange happens at spawn in every case, including deferred construction, before
        // any follow-up step.
        EXPECT_TRUE(Actor->bExchangedRoles) << C.Label;
        EXPECT_TRUE(World->PersistentLevel->Actors.Contains(Actor)) << C.Label;
        // Components register at spawn; they initialise only with the actor.
        EXPECT_TRUE(Actor->RootComponent->IsRegistered()) << C.Label;
        EXPECT_TRUE(Actor->First->IsRegistered()) << C.Label;
        // Initializes counts component initialisation. It is 1 only in cases that finish set-up at
        // spawn, and 0 where initialisation waits for the follow-up.
        EXPECT_EQ(Actor->First->Initializes, C.bInitializedAtSpawn ? 1 : 0) << C.Label;
        EXPECT_TRUE(Actor->PrimaryActorTick.IsTickFunctionRegistered()) << C.Label;

        const FTransform Placement(FRotator(0.f, 90.f, 0.f).Quaternion(), FVector(100.f, 200.f, 300.f));
        switch (C.FollowUp)
        {
        case EFollowUp::None:
            break;
        case EFollowUp::FinishSpawning:
            Actor->FinishSpawning(Placement);
            break;
        case EFollowUp::FinishSpawningTwice:
            Actor->FinishSpawning(Placement);
            // The second call, with an identity transform, must not replay events, since
            // AfterFollowUp is still just Full. It must not move the root either, as checked
            // below.
            Actor->FinishSpawning(FTransform());
            break;
        case EFollowUp::PrepareWorld:
            StartPlay();
            break;
        case EFollowUp::PostNetInit:
            Actor->PostNetInit();
            break;
        }
        EXPECT_EQ(Actor->Events, C.AfterFollowUp) << C.Label;
        EXPECT_TRUE(Actor->bActorInitialized) << C.Label;
        // Whatever the route, each component is initialised exactly once.
        EXPECT_EQ(Actor->First->Initializes, 1) << C.Label;
        EXPECT_EQ(Actor->Second->Initializes, 1) << C.Label;
        if (C.FollowUp == EFollowUp::FinishSpawning || C.FollowUp == EFollowUp::FinishSpawningTwice)
        {
            // A given transform places the root; the second call changed nothing.
            const FVector Location = Actor->RootComponent->GetComponentLocation();
            EXPECT_NEAR(Location.X, 100.f, 1e-3f) << C.Label;
            EXPECT_NEAR(Location.Y, 200.f, 1e-3f) << C.Label;
            EXPECT_NEAR(Location.Z, 300.f, 1e-3f) << C.Label;
        }
    }
}

TEST_F(ActorLifeCycleTest, SpawnRefusals)
{
    StartPlay();
    AActorTestActor* OtherTemplate = Spawn<AActorTestActor>();
    ASSERT_NE(OtherTemplate, nullptr);

    enum class EWorldState { Normal, TearingDown, RunningConstructionScript };
    struct FCase
    {
        const char* Label;
        UClass* Class;
        AActor* Template;
        // Only one case sets bMustSucceed. It expects a spawn despite both a template of another
        // class and a running construction script, and each of those refuses a spawn on its own in
        // the other cases.
        bool bMustSucceed;
        EWorldState State;
        bool bSpawns;
    };
    const FCase Cases[] = {
        {"null class", nullptr, nullptr, false, EWorldState::Normal, false},
        {"abstract class", AActorTestAbstract::StaticClass(), nullptr, false, EWorldState::Normal, false},
        {"not an actor class", UActorTestNotAnActor::StaticClass(), nullptr, false, EWorldState::Normal, false},
        {"template of another class", AActorTestThreeComponents::StaticClass(), OtherTemplate, false, EWorldState::Normal, false},
        {"template of another class, must succeed", AActorTestThreeComponents::StaticClass(), OtherTemplate, true,
         EWorldState::RunningConstructionScript, true},
        {"world tearing down", AActorTestActor::StaticClass(), nullptr, false, EWorldState::TearingDown, false},
        {"during a construction script", AActorTestActor::StaticClass(), nullptr, false,
         EWorldState::RunningConstructionScript, false},
        {"plain spawn", AActorTestActor::StaticClass(), nullptr, false, EWorldState::Normal, true},
    };
    for (const FCase& C : Cases)
    {
        // The world flags hold for this one call and are cleared right after it, so a refused case
        // does not leave the world tearing down or inside a construction script for the next case.
        World->bIsTearingDown = C.State == EWorldState::TearingDown;
        World->bIsRunningConstructionScript = C.State == EWorldState::RunningConstructionScript;
        FActorSpawnSettings Settings;
        Settings.Template = C.Template;
        Settings.bMustSucceed = C.bMustSucceed;
        const int32 ActorsBefore = World->PersistentLevel->Actors.Num();
        AActor* Actor = World->SpawnActor(C.Class, nullptr, nullptr, Settings);
        World->bIsTearingDown = false;
        World->bIsRunningConstructionScript = false;

        EXPECT_EQ(Actor != nullptr, C.bSpawns) << C.Label;
        // A refusal adds nothing to the level's actor list, while a spawn adds exactly one entry.
        EXPECT_EQ(World->PersistentLevel->Actors.Num(), ActorsBefore + (C.bSpawns ? 1 : 0)) << C.Label;
    }
}

TEST_F(ActorLifeCycleTest, SpawnPlacesAtTheGivenSpotOrTheOrigin)
{
    StartPlay();
    const FVector Location(10.f, -20.f, 30.f);
    const FRotator Rotation(0.f, 45.f, 0.f);
    AActor* Placed = World->SpawnActor(AActorTestActor::StaticClass(), &Location, &Rotation);
    // Null location and rotation place the root exactly at the origin, as the exact comparisons
    // below require.
    AActor* AtOrigin = World->SpawnActor(AActorTestActor::StaticClass(), nullptr, nullptr);
    ASSERT_NE(Placed, nullptr);
    ASSERT_NE(AtOrigin, nullptr);
    const FVector PlacedAt = Placed->GetRootComponent()->GetComponentLocation();
    EXPECT_NEAR(PlacedAt.X, 10.f, 1e-3f);
    EXPECT_NEAR(PlacedAt.Y, -20.f, 1e-3f);
    EXPECT_NEAR(PlacedAt.Z, 30.f, 1e-3f);
    EXPECT_NEAR(Placed->GetRootComponent()->GetComponentRotation().Yaw, 45.f, 1e-3f);
    const FVector OriginAt = AtOrigin->GetRootComponent()->GetComponentLocation();
    EXPECT_EQ(OriginAt.X, 0.f);
    EXPECT_EQ(OriginAt.Y, 0.f);
    EXPECT_EQ(OriginAt.Z, 0.f);
}

TEST_F(ActorLifeCycleTest, InitialLifeSpanDestroysTheActorThroughTheWorldTimers)
{
    StartPlay();
    // AActorTestShortLived starts with a 2.5 second life span, as the first GetLifeSpan check
    // shows, and spawning sets the world timer for it.
    AActorTestActor* Actor = Spawn<AActorTestShortLived>();
    ASSERT_NE(Actor, nullptr);

    EXPECT_NE(Actor->LifeSpanTimerHandle, InvalidTimerId);
    EXPECT_FLOAT_EQ(Actor->GetLifeSpan(), 2.5f);
    // Set before the timers ticked in this frame: the timer starts with the next tick.
    TickTimers(1.0f);
    EXPECT_FLOAT_EQ(Actor->GetLifeSpan(), 2.5f);
    // From the second tick on the span counts down: 2.5 - 1.0 = 1.5, then 0.5.
    TickTimers(1.0f);
    EXPECT_NEAR(Actor->GetLifeSpan(), 1.5f, 1e-4f);
    TickTimers(1.0f);
    EXPECT_NEAR(Actor->GetLifeSpan(), 0.5f, 1e-4f);
    EXPECT_FALSE(Actor->IsPendingKill());
    // 0.6 exceeds the remaining 0.5, so the timer fires during this tick and destroys the actor.
    TickTimers(0.6f);

    EXPECT_TRUE(Actor->IsPendingKill());
    EXPECT_FLOAT_EQ(Actor->GetLifeSpan(), 0.0f);
    EXPECT_FALSE(World->PersistentLevel->Actors.Contains(Actor));
    // Destruction records Destroyed and then EndPlay, whose number is the int value of the
    // end-play reason.
    const FEvents Tail(Actor->Events.end() - 2, Actor->Events.end());
    EXPECT_EQ(Tail, (FEvents{"Destroyed", "EndPlay 0"}));
}

TEST_F(ActorLifeCycleTest, SetLifeSpanZeroClearsTheTimerAndNonAuthorityStartsNone)
{
    StartPlay();
    AActorTestActor* Actor = Spawn<AActorTestActor>();
    ASSERT_NE(Actor, nullptr);
    Actor->SetLifeSpan(3.0f);
    ASSERT_TRUE(World->GetTimerManager().TimerExists(Actor->LifeSpanTimerHandle));
    // Zero clears the running timer and also resets InitialLifeSpan to 0, so GetLifeSpan reads 0.
    Actor->SetLifeSpan(0.0f);
    EXPECT_FALSE(World->GetTimerManager().TimerExists(Actor->LifeSpanTimerHandle));
    EXPECT_EQ(Actor->InitialLifeSpan, 0.0f);
    EXPECT_EQ(Actor->GetLifeSpan(), 0.0f);

    // A simulated proxy stores the span but runs no timer; torn off it does.
    Actor->Role = ROLE_SimulatedProxy;
    // Without authority the span is stored in InitialLifeSpan, but GetLifeSpan stays 0 because no
    // timer starts.
    Actor->SetLifeSpan(4.0f);
    EXPECT_EQ(Actor->InitialLifeSpan, 4.0f);
    EXPECT_EQ(Actor->GetLifeSpan(), 0.0f);
    Actor->bTearOff = true;
    // Once torn off, the same simulated proxy starts the timer, so the full 4 seconds remain.
    Actor->SetLifeSpan(4.0f);
    EXPECT_FLOAT_EQ(Actor->GetLifeSpan(), 4.0f);
}

TEST_F(ActorLifeCycleTest, EndPlayLevelTransitionAgainstRemovedFromWorld)
{
    struct FCase
    {
        const char* Label;
        EEndPlayReason Reason;
        // These fields give what is expected after EndPlay: whether the actor stays initialised,
        // stays in the world's replicated list and keeps its life-span timer.
        bool bInitializedAfter;
        bool bListedAfter;
        bool bTimerAfter;
    };
    const FCase Cases[] = {
        {"level transition", EEndPlayReason::LevelTransition, true, true, true},
        {"removed from world", EEndPlayReason::RemovedFromWorld, false, false, false},
    };
    StartPlay();
    for (const FCase& C : Cases)
    {
        AActorTestThreeComponents* Actor = Spawn<AActorTestThreeComponents>();
        ASSERT_NE(Actor, nullptr) << C.Label;
        // A running timer is set so each case can show whether EndPlay clears it.
        Actor->SetLifeSpan(10.0f);
        ASSERT_TRUE(World->ReplicatedActors.Contains(Actor)) << C.Label;

        // A level transition ends play but keeps the actor initialised, listed and timed. Removal
        // from the world undoes all three.
        Actor->EndPlayIfInitialized(C.Reason);

        EXPECT_EQ(Actor->Events.back(), "EndPlay " + std::to_string(int(C.Reason))) << C.Label;
        EXPECT_EQ(Actor->bActorInitialized, C.bInitializedAfter) << C.Label;
        EXPECT_EQ(World->ReplicatedActors.Contains(Actor), C.bListedAfter) << C.Label;
        EXPECT_EQ(World->GetTimerManager().TimerExists(Actor->LifeSpanTimerHandle), C.bTimerAfter) << C.Label;
        // Components are uninitialised either way.
        EXPECT_EQ(Actor->First->Uninitializes, 1) << C.Label;
        EXPECT_FALSE(Actor->First->HasBeenInitialized()) << C.Label;
    }
}

TEST_F(ActorLifeCycleTest, EndPlayAndDestroyedReachBoundListeners)
{
    StartPlay();
    AActorTestActor* Actor = Spawn<AActorTestActor>();
    ASSERT_NE(Actor, nullptr);
    UActorTestListener* Listener = NewObject<UActorTestListener>(GetTransientPackageObject());
    const FWeakObjectPtr Weak(Listener);
    // Each binding names the listener by weak-pointer index and serial number, plus the function
    // to call: Ended for OnEndPlay and Gone for OnDestroyed.
    Actor->OnEndPlay.InvocationList.Add(FDynamicDelegate(Weak.GetObjectIndex(), Weak.GetSerialNumber(), FName(TEXT("Ended"))));
    Actor->OnDestroyed.InvocationList.Add(FDynamicDelegate(Weak.GetObjectIndex(), Weak.GetSerialNumber(), FName(TEXT("Gone"))));

    // EndPlay on its own reaches only the end-play listener, so the destroyed count stays 0.
    Actor->EndPlayIfInitialized(EEndPlayReason::LevelTransition);
    EXPECT_EQ(Listener->Reasons, std::vector<EEndPlayReason>({EEndPlayReason::LevelTransition}));
    EXPECT_EQ(Listener->Gones, 0);

    // Destroy after an earlier EndPlay still sends a second end-play notice, with ActorDestroyed,
    // and then one destroyed notice.
    EXPECT_TRUE(Actor->Destroy());
    EXPECT_EQ(Listener->Reasons,
              std::vector<EEndPlayReason>({EEndPlayReason::LevelTransition, EEndPlayReason::ActorDestroyed}));
    EXPECT_EQ(Listener->Gones, 1);
}

TEST(HitResult, DefaultRefersToNothing)
{
    StartObjectSystemForEngineTests();
    const FHitResult Hit;
    EXPECT_FALSE(Hit.bBlockingHit);
    EXPECT_FALSE(Hit.bStartPenetrating);
    // The default hit has Time 1.0, and every flag, index and name is empty.
    EXPECT_EQ(Hit.Time, 1.0f);
    EXPECT_EQ(Hit.Location.X, 0.0f);
    EXPECT_EQ(Hit.TraceEnd.Z, 0.0f);
    EXPECT_EQ(Hit.Item, 0);
    EXPECT_EQ(Hit.FaceIndex, 0);
    EXPECT_EQ(Hit.BoneName, NAME_None);
    // Index 0 with serial number 0: never the object in slot 0.
    EXPECT_EQ(Hit.Actor.GetWeakPtr().GetObjectIndex(), 0);
    EXPECT_EQ(Hit.Actor.Get(), nullptr);
    EXPECT_FALSE(Hit.Component.IsValid());
    EXPECT_FALSE(Hit.PhysMaterial.IsValid());
}

TEST_F(ActorLifeCycleTest, EndOfLifeWithoutInitialisationOrPlay)
{
    // Spawned before the world prepared its actors: destroyed without EndPlay.
    AActorTestActor* Early = Spawn<AActorTestActor>();
    ASSERT_NE(Early, nullptr);
    // DestroyActor succeeds on an actor whose set-up stopped at OnConstruction and records only
    // Destroyed after that.
    EXPECT_TRUE(World->DestroyActor(Early));
    EXPECT_EQ(Early->Events, (FEvents{"PostActorCreated", "OnConstruction", "Destroyed"}));
    EXPECT_TRUE(Early->IsPendingKill());

    // Initialised but play not started: components uninitialise, no EndPlay.
    World->bActorsPrepared = true;
    AActorTestThreeComponents* Initialised = Spawn<AActorTestThreeComponents>();
    ASSERT_NE(Initialised, nullptr);
    Initialised->EndPlayIfInitialized(EEndPlayReason::Quit);
    EXPECT_EQ(Initialised->First->Uninitializes, 1);
    // PostInitializeComponents is still the last event, so neither BeginPlay nor EndPlay was
    // recorded.
    EXPECT_EQ(Initialised->Events.back(), "PostInitializeComponents");
}

TEST_F(ActorLifeCycleTest, DestroyRefusalsAndTearDown)
{
    StartPlay();
    AActorTestThreeComponents* Owner = Spawn<AActorTestThreeComponents>();
    FActorSpawnSettings Owned;
    Owned.Owner = Owner;
    AActorTestThreeComponents* Actor = Spawn<AActorTestThreeComponents>(Owned);
    ASSERT_NE(Actor, nullptr);
    // Spawning with an owner lists the actor among the owner's children.
    ASSERT_EQ(Owner->Children.Num(), 1);

    // Destroying the world settings actor held by the fixture is refused, and that actor stays
    // alive.
    EXPECT_FALSE(World->DestroyActor(Settings));
    EXPECT_FALSE(Settings->IsPendingKill());

    Actor->Role = ROLE_SimulatedProxy;
    // A simulated proxy is refused, but passing true as the second argument destroys it anyway.
    EXPECT_FALSE(World->DestroyActor(Actor));
    EXPECT_FALSE(Actor->IsPendingKill());
    EXPECT_TRUE(World->DestroyActor(Actor, true));

    EXPECT_TRUE(Actor->IsPendingKill());
    EXPECT_TRUE(Actor->bPendingKillPending);
    // Destruction detaches the actor from its owner in both directions and removes it from the
    // level, the replicated list and tick registration.
    EXPECT_EQ(Owner->Children.Num(), 0);
    EXPECT_EQ(Actor->Owner, nullptr);
    EXPECT_FALSE(World->PersistentLevel->Actors.Contains(Actor));
    EXPECT_FALSE(World->ReplicatedActors.Contains(Actor));
    EXPECT_FALSE(Actor->PrimaryActorTick.IsTickFunctionRegistered());
    // Each owned component ends up unregistered, pending kill and no longer counted as created.
    for (UActorComponent* Component : Actor->OwnedComponents)
    {
        EXPECT_FALSE(Component->IsRegistered());
        EXPECT_TRUE(Component->IsPendingKill());
        EXPECT_FALSE(Component->HasBeenCreated());
    }
    const size_t EventsAfter = Actor->Events.size();
    // Already pending kill: destroyed, and nothing runs again.
    EXPECT_TRUE(World->DestroyActor(Actor));
    EXPECT_TRUE(Actor->Destroy());
    EXPECT_EQ(Actor->Events.size(), EventsAfter);
}

TEST_F(ActorLifeCycleTest, ScriptRunsOnlyInAPreparedWorldAndOutsideCollection)
{
    AActorTestActor* Actor = Spawn<AActorTestActor>();
    ASSERT_NE(Actor, nullptr);
    // Ping is looked up as a reflected function, so the call goes through ProcessEvent and the
    // checks the cases vary.
    UFunction* const Ping = Actor->FindFunction(FName(TEXT("Ping")));
    ASSERT_NE(Ping, nullptr);
    AActorTestActor* Default = AActorTestActor::StaticClass()->GetDefaultObject<AActorTestActor>();
    // Only the change in the default object's count is checked, so its starting value does not
    // matter.
    const int32 DefaultPingsBefore = Default->Pings;

    struct FCase
    {
        const char* Label;
        bool bPrepared;
        bool bEditorScriptAllowed;
        bool bCollecting;
        // The expected number of pings from one ProcessEvent call in that state.
        int32 Pings;
    };
    const FCase Cases[] = {
        {"world not prepared", false, false, false, 0},
        {"not prepared, script allowed by scope", false, true, false, 1},
        {"world prepared", true, false, false, 1},
        {"prepared, garbage collection running", true, false, true, 0},
    };
    for (const FCase& C : Cases)
    {
        Actor->Pings = 0;
        World->bActorsPrepared = C.bPrepared;
        // This marks garbage collection as running for the call. It is cleared right after so
        // later cases and tests can run script again.
        GCollectorActive = C.bCollecting;
        if (C.bEditorScriptAllowed)
        {
            // The guard allows script only while it is in scope, which is why the call sits inside
            // its block.
            FEditorScriptGuard Guard;
            Actor->ProcessEvent(Ping, nullptr);
        }
        else
        {
            Actor->ProcessEvent(Ping, nullptr);
        }
        GCollectorActive = false;
        EXPECT_EQ(Actor->Pings, C.Pings) << C.Label;
    }
    // The class default object has no world and may always run script.
    Default->ProcessEvent(Ping, nullptr);
    EXPECT_EQ(Default->Pings, DefaultPingsBefore + 1);
}

TEST_F(ActorLifeCycleTest, WorldOfAnActor)
{
    AActorTestActor* Actor = Spawn<AActorTestActor>();
    ASSERT_NE(Actor, nullptr);
    EXPECT_EQ(Actor->GetWorld(), World);
    EXPECT_EQ(Actor->GetLevel(), World->PersistentLevel);
    EXPECT_TRUE(Actor->IsInLevel(World->PersistentLevel));
    EXPECT_EQ(Actor->GetWorldSettings(), Settings);
    EXPECT_EQ(AActorTestActor::StaticClass()->GetDefaultObject()->GetWorld(), nullptr);
    // A level being destroyed no longer leads to its world.
    World->PersistentLevel->SetFlags(RF_BeginDestroyed);
    EXPECT_EQ(Actor->GetWorld(), nullptr);
    World->PersistentLevel->ClearFlags(RF_BeginDestroyed);
}

TEST_F(ActorLifeCycleTest, TicksThroughTheTickManagerWithTimeDilation)
{
    StartPlay();
    AActorTestActor* Actor = Spawn<AActorTestActor>();
    ASSERT_NE(Actor, nullptr);
    // Dilation scales the world delta: 0.5 * 0.25 = 0.125.
    Actor->CustomTimeDilation = 0.5f;
    RunFrame(0.25f);
    ASSERT_EQ(Actor->TickDeltas.size(), 1u);
    EXPECT_FLOAT_EQ(Actor->TickDeltas[0], 0.125f);

    // With ticking disabled, the next frame adds no entry.
    Actor->SetActorTickEnabled(false);
    RunFrame(0.25f);
    EXPECT_EQ(Actor->TickDeltas.size(), 1u);
}

TEST_F(ActorLifeCycleTest, AutoDestroyWhenFinished)
{
    StartPlay();
    AActorTestThreeComponents* Finished = Spawn<AActorTestThreeComponents>();
    AActorTestThreeComponents* Kept = Spawn<AActorTestThreeComponents>();
    ASSERT_NE(Finished, nullptr);
    ASSERT_NE(Kept, nullptr);
    // Only this actor is marked. The first frame destroys it after its one tick, while Kept goes
    // on ticking.
    Finished->bAutoDestroyWhenFinished = true;

    RunFrame(0.25f);

    EXPECT_TRUE(Finished->IsPendingKill());
    EXPECT_FALSE(World->PersistentLevel->Actors.Contains(Finished));
    EXPECT_FALSE(Kept->IsPendingKill());
    RunFrame(0.25f);
    // Finished was destroyed in the first frame, so the second frame adds no tick for it: 1
    // against Kept's 2.
    EXPECT_EQ(Finished->TickDeltas.size(), 1u);
    EXPECT_EQ(Kept->TickDeltas.size(), 2u);
}

TEST_F(ActorLifeCycleTest, OwnersFormNoCycle)
{
    StartPlay();
    AActor* A = Spawn<AActorTestActor>();
    AActor* B = Spawn<AActorTestActor>();
    AActor* C = Spawn<AActorTestActor>();
    // A owns B and B owns C. Letting C own A would close a ring, so that call is refused and A
    // stays unowned, as it does when asked to own itself.
    B->SetOwner(A);
    C->SetOwner(B);
    A->SetOwner(C);
    EXPECT_EQ(A->Owner, nullptr);
    A->SetOwner(A);
    EXPECT_EQ(A->Owner, nullptr);
    // Re-owning C moves it from B's children to A's, so A has B and C and B has none.
    C->SetOwner(A);
    EXPECT_EQ(C->Owner, A);
    EXPECT_EQ(B->Children.Num(), 0);
    EXPECT_EQ(A->Children.Num(), 2);
}

TEST_F(ActorLifeCycleTest, OwnerCycleReadFromAPackageIsRefused)
{
    StartPlay();
    AActor* A = Spawn<AActorTestActor>();
    AActor* B = Spawn<AActorTestActor>();
    AActor* C = Spawn<AActorTestActor>();
    AActor* D = Spawn<AActorTestActor>();
    // As the loader leaves them: owners read from the package, post-load still to run. A, B
    // and C own each other in a ring; D hangs off the ring.
    A->Owner = C;
    B->Owner = A;
    C->Owner = B;
    D->Owner = B;

    FScopedLogLines Capture;
    // Post-load runs in this order, D first, and the order decides which link of the ring is cut.
    for (AActor* Actor : {D, A, B, C})
    {
        Actor->SetFlags(RF_NeedPostLoad);
        Actor->ConditionalPostLoad();
    }

    // D post-loaded first: its walk ends at the ring. A, first of the ring, refuses its owner.
    EXPECT_EQ(D->Owner, B);
    EXPECT_EQ(A->Owner, nullptr);
    EXPECT_EQ(B->Owner, A);
    EXPECT_EQ(C->Owner, B);
    // A gains B as a child, and B's children follow post-load order, D before C.
    EXPECT_EQ(A->Children, TArray<AActor*>({B}));
    EXPECT_EQ(B->Children, TArray<AActor*>({D, C}));
    // The refusal is logged once, for A only.
    EXPECT_EQ(Capture.CountContaining(TEXT("refusing owner")), 1);
}

TEST_F(ActorLifeCycleTest, ConstructionScriptKeepsComponentsMovableWhileItRuns)
{
    StartPlay();
    // Let the test class count as made from a script class for this spawn.
    UClass* const Class = AActorTestStaticRoot::StaticClass();
    std::vector<uint8> MobilityDuringScript;
    bool bWorldFlagDuringScript = false;
    // The static callback records the root's mobility and the world flag while the script runs. It
    // is reset to null after the spawn so other actors do not call it.
    AActorTestActor::OnUserConstructionScript = [&](AActorTestActor* Actor) {
        MobilityDuringScript.push_back(Actor->RootComponent->Mobility);
        bWorldFlagDuringScript = Actor->GetWorld()->bIsRunningConstructionScript;
        EXPECT_TRUE(Actor->bRunningUserConstructionScript);
    };
    // The asset flag makes the spawn run the user construction script. It is cleared straight
    // after, so later spawns of the class are native again.
    Class->ClassFlags |= CLASS_GeneratedFromAsset;
    AActorTestActor* Actor = Spawn<AActorTestStaticRoot>();
    Class->ClassFlags &= ~uint32(CLASS_GeneratedFromAsset);
    AActorTestActor::OnUserConstructionScript = nullptr;

    ASSERT_NE(Actor, nullptr);
    // The static root is movable during the script and static again afterwards. Afterwards the
    // world and actor flags are cleared and the guard holds no recorded actors.
    EXPECT_EQ(MobilityDuringScript, std::vector<uint8>({uint8(EComponentMobility::Movable)}));
    EXPECT_TRUE(bWorldFlagDuringScript);
    EXPECT_FALSE(World->bIsRunningConstructionScript);
    EXPECT_FALSE(Actor->bRunningUserConstructionScript);
    EXPECT_EQ(Actor->RootComponent->Mobility, uint8(EComponentMobility::Static));
    EXPECT_EQ(FConstructionMobilityGuard::Get().NumRecordedActors(), 0);
    const FEvents Start(Actor->Events.begin(), Actor->Events.begin() + 3);
    // The script event comes between PostActorCreated and OnConstruction.
    EXPECT_EQ(Start, (FEvents{"PostActorCreated", "UserConstructionScript", "OnConstruction"}));

    // A native class runs only OnConstruction.
    AActorTestActor* Native = Spawn<AActorTestActor>();
    ASSERT_NE(Native, nullptr);
    EXPECT_EQ(Native->Events[1], "OnConstruction");
}

TEST_F(ActorLifeCycleTest, DuplicatedTemplateTakesTheNameOfAnInstanceComponent)
{
    StartPlay();
    AActorTestActor* Actor = Spawn<AActorTestActor>();
    ASSERT_NE(Actor, nullptr);
    // An instance-created component already holds the name the template copy asks for.
    UActorTestComponent* ByHand = NewObject<UActorTestComponent>(Actor, UActorTestComponent::StaticClass(), FName(TEXT("Light7")));
    ByHand->CreationMethod = EComponentCreationMethod::Instance;
    // "Light8" is taken too, so the component moves on to "Light9".
    NewObject<UActorTestComponent>(Actor, UActorTestComponent::StaticClass(), FName(TEXT("Light8")));
    UActorTestComponent* Template = NewObject<UActorTestComponent>(GetTransientPackageObject());

    // The copy takes Light7, and the instance component is renamed to the next free numbered name.
    UActorComponent* Copy = Actor->DuplicateComponentTemplate(Template, FName(TEXT("Light7")));

    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(Copy->GetName(), FString(TEXT("Light7")));
    EXPECT_EQ(Copy->GetOuter(), Actor);
    // The copy counts as made by a construction script and is listed among the blueprint-created
    // components.
    EXPECT_EQ(Copy->CreationMethod, EComponentCreationMethod::UserConstructionScript);
    EXPECT_TRUE(Actor->BlueprintCreatedComponents.Contains(Copy));
    EXPECT_EQ(ByHand->GetName(), FString(TEXT("Light9")));
    // A null template gives no copy.
    EXPECT_EQ(Actor->DuplicateComponentTemplate(nullptr, FName(TEXT("Light7"))), nullptr);
    // No script class holds a template of that name.
    EXPECT_EQ(Actor->AddComponent(FName(TEXT("Light7")), false, FTransform(), nullptr), nullptr);
}

TEST(ActorRoutingDeathTest, UnroutedPostInitializeComponentsIsFatal)
{
    StartObjectSystemForEngineTests();
    // Other tests leave task-graph threads behind: start the dying child afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The world is built by hand, with a level, world settings and prepared actors, so that the
    // spawn runs component initialisation inside the death test.
    UWorld* World = NewObject<UWorld>(GetTransientPackageObject());
    ULevel* Level = NewObject<ULevel>(World);
    Level->OwningWorld = World;
    World->PersistentLevel = Level;
    World->CurrentLevel = Level;
    World->Levels.Add(Level);
    ASSERT_NE(World->SpawnActor<AWorldSettings>(), nullptr);
    World->bActorsPrepared = true;

    // The child must exit with code 3 and print the routing message for the numbered actor name.
    // Dots and parentheses are escaped because the expected text is a regular expression.
    EXPECT_EXIT(World->SpawnActor<AActorTestUnrouted>(), testing::ExitedWithCode(3),
                "ActorTestUnrouted_[0-9]+ failed to route PostInitializeComponents\\.  Please call "
                "Super::PostInitializeComponents\\(\\) in your <className>::PostInitializeComponents\\(\\) function\\.");
}

namespace
{
    class LevelActorsTest : public ActorTestBase
    {
    protected:
        void TearDown() override
        {
            // Restores the world-access hooks, since the client cases point the net mode at
            // ClientNetMode.
            ResetWorldAccess();
            ActorTestBase::TearDown();
        }
        // Net-mode hook that makes any world it is asked about report client mode.
        static ENetMode ClientNetMode(const UWorld*) { return NM_Client; }
    };
}

TEST_F(LevelActorsTest, PrepareActorsForNetworkOnClientAndServer)
{
    struct FCase
    {
        const char* Label;
        bool bClient;
        bool bNetLoadOnClient;
        // On a client, an actor not loaded on clients is destroyed, so its role is not checked.
        bool bDestroyed;
        ENetRole Role;
        bool bNetStartup;
    };
    const FCase Cases[] = {
        {"server, loads on clients", false, true, false, ROLE_Authority, true},
        {"server, server only", false, false, false, ROLE_Authority, false},
        {"client, loads on clients", true, true, false, ROLE_SimulatedProxy, true},
        {"client, server only", true, false, true, ROLE_Authority, false},
    };
    for (const FCase& C : Cases)
    {
        ReplaceWorld();
        // Each case starts with the default hooks, and only client cases swap in ClientNetMode.
        ResetWorldAccess();
        if (C.bClient)
        {
            GWorldAccess.GetNetMode = &ClientNetMode;
        }
        // Loaded level actors: in the level, not yet initialised.
        AActorTestReplicated* Actor = Spawn<AActorTestReplicated>();
        ASSERT_NE(Actor, nullptr) << C.Label;
        // The flag is cleared so the level's preparation performs the role exchange, as for loaded
        // level actors.
        Actor->bExchangedRoles = false;
        Actor->bNetLoadOnClient = C.bNetLoadOnClient;
        // Carried over by seamless travel: left alone, only its mark is cleared.
        AActorTestReplicated* Travelled = Spawn<AActorTestReplicated>();
        Travelled->bActorSeamlessTraveled = true;
        Travelled->bExchangedRoles = false;

        World->PersistentLevel->PrepareActorsForNetwork();
        EXPECT_FALSE(Travelled->bActorSeamlessTraveled) << C.Label;
        EXPECT_FALSE(Travelled->IsPendingKill()) << C.Label;
        EXPECT_EQ(Travelled->Role, ROLE_Authority) << C.Label;
        // Again: the roles are exchanged once only.
        World->PersistentLevel->PrepareActorsForNetwork();

        EXPECT_EQ(Actor->IsPendingKill(), C.bDestroyed) << C.Label;
        EXPECT_EQ(Actor->bNetStartup, C.bNetStartup) << C.Label;
        if (!C.bDestroyed)
        {
            // On a client the loaded actor is a simulated proxy even after the second preparation,
            // so its roles were not swapped back.
            EXPECT_EQ(Actor->Role, C.Role) << C.Label;
        }
    }
}

TEST_F(LevelActorsTest, OrderActorsByNetRole)
{
    struct FCase
    {
        const char* Label;
        uint8 WorldKind;
        int32 FirstNetRelevant;
    };
    const FCase Cases[] = {
        {"game world", EWorldKind::Game, 3},
        {"editor world", EWorldKind::Editor, 0},
    };
    for (const FCase& C : Cases)
    {
        ReplaceWorld();
        // World kind decides where networked actors start: after the local ones in a game world,
        // and from index 0 in an editor world.
        World->WorldKind = C.WorldKind;
        AActor* NetA = Spawn<AActorTestReplicated>();
        AActor* LocalA = Spawn<AActorTestActor>();
        AActor* Gone = Spawn<AActorTestActor>();
        AActor* NetB = Spawn<AActorTestReplicated>();
        AActor* LocalB = Spawn<AActorTestActor>();
        // A null slot is added, and the expected list shows it gone after ordering, as is the
        // destroyed actor.
        World->PersistentLevel->Actors.Add(nullptr);
        World->DestroyActor(Gone);
        // The list is emptied so the count below reflects only what the ordering adds.
        World->ReplicatedActors.Reset();

        World->PersistentLevel->OrderActorsByNetRole();

        // Local actors come first and networked ones after, each group keeping spawn order, with
        // the world settings at the front.
        EXPECT_EQ(World->PersistentLevel->Actors, TArray<AActor*>({Settings, LocalA, LocalB, NetA, NetB})) << C.Label;
        // In a game world the first networked actor is NetA at index 3, so the replicated list
        // gets 5 - 3 = 2 entries. In an editor world it gets all 5.
        EXPECT_EQ(World->PersistentLevel->FirstNetRelevantActor, C.FirstNetRelevant) << C.Label;
        EXPECT_EQ(World->ReplicatedActors.Num(), 5 - C.FirstNetRelevant) << C.Label;
        EXPECT_TRUE(World->ReplicatedActors.Contains(NetA)) << C.Label;
    }
}

TEST_F(LevelActorsTest, IncrementalRegistrationAndRenameIntoAnotherLevel)
{
    StartPlay();
    AActorTestThreeComponents* Actor = Spawn<AActorTestThreeComponents>();
    ASSERT_NE(Actor, nullptr);
    // Every component is unregistered so incremental registration starts from none.
    Actor->UnregisterAllComponents();
    for (UActorComponent* Component : Actor->OwnedComponents)
    {
        ASSERT_FALSE(Component->IsRegistered());
    }
    // The root first, then one at a time until the walk reaches the end.
    EXPECT_FALSE(Actor->IncrementalRegisterComponents(1));
    EXPECT_TRUE(Actor->RootComponent->IsRegistered());
    int32 Calls = 1;
    // Each call registers one more component. The 10-call limit stops the loop if it never reports
    // the end.
    while (!Actor->IncrementalRegisterComponents(1))
    {
        ++Calls;
        ASSERT_LT(Calls, 10);
    }
    for (UActorComponent* Component : Actor->OwnedComponents)
    {
        EXPECT_TRUE(Component->IsRegistered());
    }

    // Moving into another level moves the tick function to that level's list.
    ULevel* Other = AddLevel(World, true);
    // Renaming with a level as the new outer moves the actor into that level, and its components
    // stay registered.
    ASSERT_TRUE(Actor->Rename(nullptr, Other));
    EXPECT_EQ(Actor->GetLevel(), Other);
    EXPECT_EQ(Actor->PrimaryActorTick.GetOwnerList(), Other->TickTaskLevel);
    EXPECT_TRUE(Actor->First->IsRegistered());
}

TEST_F(LevelActorsTest, LevelUserDataKeepsOneEntryPerClass)
{
    ULevel* Level = World->PersistentLevel;
    UObject* Outer = GetTransientPackageObject();
    UActorTestUserData* First = NewObject<UActorTestUserData>(Outer);
    UActorTestUserData* Second = NewObject<UActorTestUserData>(Outer);
    UActorTestOtherUserData* Other = NewObject<UActorTestOtherUserData>(Outer);

    // A null entry is ignored.
    Level->AttachUserData(nullptr);
    Level->AttachUserData(First);
    Level->AttachUserData(Other);
    // A second object of a class already attached replaces the first and goes to the end, giving
    // Other, Second.
    Level->AttachUserData(Second);
    EXPECT_EQ(Level->AssetUserData, TArray<UAssetUserData*>({Other, Second}));
    EXPECT_EQ(Level->FindUserDataOfClass(UActorTestUserData::StaticClass()), Second);
    // Not a user-data class: nothing matches.
    EXPECT_EQ(Level->FindUserDataOfClass(AActor::StaticClass()), nullptr);

    // Two entries of one class (written directly): only the first leaves.
    Level->AssetUserData.Add(First);
    // Only the first matching entry leaves, which is Second, so Other and First remain.
    Level->DropUserDataOfClass(UActorTestUserData::StaticClass());
    EXPECT_EQ(Level->AssetUserData, TArray<UAssetUserData*>({Other, First}));
    // The next call drops First, and the third finds nothing to drop.
    Level->DropUserDataOfClass(UActorTestUserData::StaticClass());
    Level->DropUserDataOfClass(UActorTestUserData::StaticClass());
    EXPECT_EQ(Level->AssetUserData, TArray<UAssetUserData*>({Other}));
}
