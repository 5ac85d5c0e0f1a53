// The world's frame tick: network receive, clocks, the tick groups, latent actions, timers,
// tickable objects, cameras, streaming volumes, network send, end-of-frame component updates
// and the garbage-collection decision, in that order.
//
// A headless world has no physics scene, navigation, effects system, renderer scene or
// movie-scene players: the steps that would drive them have nothing to act on and are left
// out where they stand, so the order of the rest is kept.
#include "Engine/World.h"
#include "Engine/Engine.h"
#include "Engine/GameTickable.h"
#include "Engine/Level.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/WorldContext.h"
#include "EngineGlobals.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/WorldSettings.h"
#include "Tick/TickTaskManager.h"
#include "TimerManager.h"

#include "Async/TaskGraph.h"
#include "Internationalization/Text.h"
#include "Math/MathUtility.h"
#include "UObject/AsyncLoading.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ObjectFlags.h"

namespace
{
    // The dilated frame step is held to this range (seconds).
    constexpr float MinFrameDeltaSeconds = 0.0005f;
    // Upper bound of the clamp: a 1.0 s hitch at dilation 1 is stepped as 0.4 s, so GameTime falls
    // behind RealTime after long frames.
    constexpr float MaxFrameDeltaSeconds = 0.4f;
    // The time limit passed to PurgeGarbageIncrementally on frames that run no full or timed
    // collection.
    constexpr float IncrementalPurgeTimeLimit = 0.002f;

    // Linear search of the engine's world contexts for the one holding this world; null when there
    // is no engine or no context matches.
    const FWorldContext* FindContextOfWorld(const UWorld* World)
    {
        if (GEngine == nullptr)
        {
            return nullptr;
        }
        for (const FWorldContext* Context : GEngine->GetWorldContexts())
        {
            if (Context->World() == World)
            {
                return Context;
            }
        }
        return nullptr;
    }
}

bool UWorld::IsWorldPaused() const
{
    const AWorldSettings* Settings = GetWorldSettings();
    // Any one of four conditions pauses the world: a pauser once GameTime has reached
    // PauseStartDelay, a client blocking on async loading, a map change the engine is ready to
    // commit, or the debug pause of an editor play world.
    if (Settings != nullptr && Settings->Pauser != nullptr && GameTime >= PauseStartDelay)
    {
        return true;
    }
    if (bRequestedBlockOnAsyncLoading && GetNetMode() == NM_Client)
    {
        return true;
    }
    if (GEngine != nullptr && GEngine->ShouldCommitPendingMapChange(this))
    {
        return true;
    }
    return IsEditorPlayWorld() && bDebugPause;
}

void UWorld::CheckClientConnection(float DeltaSeconds)
{
    // Acts only when a server connection exists and has reached USOCK_Closed; servers and
    // standalone worlds, which have no server connection, return here.
    if (NetDriver == nullptr || NetDriver->ServerConnection == nullptr || NetDriver->ServerConnection->State != USOCK_Closed)
    {
        return;
    }
    const FWorldContext* Context = FindContextOfWorld(this);
    // While the context holds a pending net game, nothing is broadcast.
    if (GEngine == nullptr || (Context != nullptr && Context->PendingNetGame != nullptr))
    {
        return;
    }
    const FText Message = FText::CreateLocalizedText(TEXT("Your connection to the host has been lost."), TEXT("Engine"), TEXT("ConnectionFailed"));
    GEngine->NetworkFailureEvent.Broadcast(this, NetDriver, ENetworkFailure::ConnectionLost, Message.ToString());
}

void UWorld::RequestGarbageCollection(bool bFullPurge)
{
    // Setting the timer one second past the purge interval makes TickWorld's next check
    // TimeSincePendingKillPurge > PurgeInterval pass; with an interval of 30 the timer becomes 31.
    // With no engine the interval is 0 and the timed path never collects, so only a full request
    // has effect.
    const float Interval = GEngine != nullptr ? GEngine->TimeBetweenPurgingPendingKillObjects : 0.0f;
    TimeSincePendingKillPurge = Interval + 1.0f;
    // The OR keeps an earlier full-purge request from being cleared by a later non-full one.
    bFullPurgeRequested = bFullPurgeRequested || bFullPurge;
}

void UWorld::CompactLevelActorLists()
{
    for (ULevel* Level : Levels)
    {
        // The level waiting to become visible keeps its actor list untouched.
        if (Level == nullptr || Level == CurrentLevelPendingVisibility)
        {
            continue;
        }
        // Walks back to front, so a removal never shifts entries not yet visited; indices 0 and 1
        // are never removed. Removing a null at or below FirstNetRelevantActor lowers that index
        // so it keeps pointing at the same actor: with FirstNetRelevantActor 5 and a null at 3, it
        // becomes 4.
        for (int32 Index = Level->Actors.Num() - 1; Index >= 2; --Index)
        {
            if (Level->Actors[Index] == nullptr)
            {
                Level->Actors.RemoveAt(Index);
                if (Index <= Level->FirstNetRelevantActor)
                {
                    --Level->FirstNetRelevantActor;
                }
            }
        }
    }
}

void UWorld::TickWorld(int32 TickKind, float DeltaSeconds)
{
    AWorldSettings* const Settings = GetWorldSettings();
    bInTick = true;
    // The paused state is read once per frame; anything that pauses or unpauses during this frame
    // takes effect on the next one.
    const bool bPaused = IsWorldPaused();

    OnTickDispatch.Broadcast(DeltaSeconds);
    if (NetDriver != nullptr && NetDriver->ServerConnection != nullptr)
    {
        CheckClientConnection(DeltaSeconds);
    }

    // RealTime always advances by the undilated step, while AudioTime advances only when unpaused.
    RealTime += DeltaSeconds;
    if (!bPaused)
    {
        AudioTime += DeltaSeconds;
    }

    const float RealDeltaSeconds = DeltaSeconds;
    // Worked example: 0.016 s at a combined dilation of 0.01 is 0.00016, raised to 0.0005; 1.0 s
    // at dilation 1 is cut to 0.4. Without world settings the dilation is 1. LastDeltaTime and
    // GameTime both take the clamped value.
    const float Dilation = Settings != nullptr ? Settings->VorurevTimeDilation * Settings->TimeDilation * Settings->DemoPlayTimeDilation : 1.0f;
    DeltaSeconds = Dilation * RealDeltaSeconds;
    if (DeltaSeconds < MinFrameDeltaSeconds)
    {
        DeltaSeconds = MinFrameDeltaSeconds;
    }
    else if (DeltaSeconds >= MaxFrameDeltaSeconds)
    {
        DeltaSeconds = MaxFrameDeltaSeconds;
    }
    LastDeltaTime = DeltaSeconds;
    if (!bPaused)
    {
        GameTime += DeltaSeconds;
    }

    // A pending viewports-only request is promoted only at the end of the frame, so it first
    // governs the next frame's tick kind.
    if (bViewportsOnlyTick)
    {
        TickKind = EWorldTickKind::ViewportsOnly;
    }

    if ((Settings != nullptr && (Settings->bHighPriorityLoading || Settings->bHighPriorityLoadingLocal)) || IsSeamlessTravelActive())
    {
        // The engine's value is divided by 1000 before use, so a setting of 5 gives a budget of
        // 0.005.
        const float Budget = GEngine != nullptr ? GEngine->PriorityAsyncLoadingExtraTime / 1000.0f : 0.0f;
        RunAsyncLoadingSlice(true, true, Budget);
    }

    // Only the stored origin changes here; bWorldOriginShiftedThisFrame is true only on the frame
    // that applies a new requested origin.
    if (WorldOriginLocation.X != RequestedWorldOrigin.X || WorldOriginLocation.Y != RequestedWorldOrigin.Y
        || WorldOriginLocation.Z != RequestedWorldOrigin.Z)
    {
        // Nothing of a headless world holds positions relative to the origin but its actors,
        // which keep world positions.
        WorldOriginLocation = RequestedWorldOrigin;
        bWorldOriginShiftedThisFrame = true;
    }
    else
    {
        bWorldOriginShiftedThisFrame = false;
    }

    // Actor ticks need a kind other than TimeOnly, an unpaused world, and either no server
    // connection (server or standalone) or a ready one; a client whose connection is not ready
    // runs no tick groups.
    const bool bDoingActorTicks = TickKind != EWorldTickKind::TimeOnly && !bPaused
        && (NetDriver == nullptr || NetDriver->ServerConnection == nullptr || NetDriver->ServerConnection->State == USOCK_Ready);

    LatentActions.ClearProcessedObjects();

    FTickTaskManager& TickManager = FTickTaskManager::Get();
    if (bDoingActorTicks)
    {
        // The groups run in a fixed order, and CurrentTickGroup advances after each one, so code
        // running inside a group reads that group. This BeginFrame is paired with the FinishFrame
        // after TG_PostUpdateWork, under the same condition.
        CurrentTickGroup = TG_PrePhysics;
        TickManager.BeginFrame(this, DeltaSeconds, TickKind);
        TickManager.RunGroup(TG_PrePhysics, true);
        ++CurrentTickGroup;
        bInTick = false;
        BuildCollisionTreeOnce();
        bInTick = true;
        TickManager.RunGroup(TG_StartPhysics, true);
        ++CurrentTickGroup;
        TickManager.RunGroup(TG_DuringPhysics, false);
        CurrentTickGroup = TG_EndPhysics;
        TickManager.RunGroup(TG_EndPhysics, true);
        ++CurrentTickGroup;
        for (ETickingGroup Group : {TG_PreCloth, TG_StartCloth, TG_EndCloth, TG_PostPhysics})
        {
            TickManager.RunGroup(Group, true);
            ++CurrentTickGroup;
        }
    }
    else if (bPaused)
    {
        // A paused world still hands the frame to the tick manager as a pause tick; an unpaused
        // TimeOnly frame runs no tick functions at all.
        TickManager.RunPausedFrame(this, DeltaSeconds, EWorldTickKind::PauseTick);
    }

    if (!bPaused)
    {
        // Latent actions run on every unpaused frame, TimeOnly frames included; timers below also
        // skip TimeOnly frames.
        LatentActions.ProcessLatentActions(nullptr, DeltaSeconds);
    }

    if (TickKind != EWorldTickKind::TimeOnly && !bPaused)
    {
        GetTimerManager().Tick(DeltaSeconds);
    }

    // Index walk: an object may join or leave the list while it ticks.
    const TArray<FGameTickable*>& Tickables = FGameTickable::GetTickableObjects();
    for (int32 Index = 0; Index < Tickables.Num(); ++Index)
    {
        FGameTickable* const Tickable = Tickables[Index];
        if (!Tickable->IsTickable())
        {
            continue;
        }
        // When paused, only objects that tick when paused run, whatever the tick kind; when
        // unpaused, every tickable object runs unless the frame is TimeOnly.
        if (bPaused ? Tickable->IsTickableWhenPaused() : TickKind != EWorldTickKind::TimeOnly)
        {
            Tickable->Tick(DeltaSeconds);
        }
    }

    for (int32 Index = 0; Index < PlayerControllerRefs.Num(); ++Index)
    {
        APlayerController* const Controller = PlayerControllerRefs[Index].Get();
        // Cameras update on every unpaused frame, TimeOnly included. While paused, only
        // controllers that ask for a full paused tick update; references that resolve to null are
        // skipped.
        if (Controller != nullptr && (!bPaused || Controller->ShouldPerformFullTickWhenPaused()))
        {
            Controller->UpdateCameraManager(DeltaSeconds);
        }
    }

    // Streaming volumes are evaluated only in unpaused game worlds that are not clients.
    if (!bPaused && IsGameWorld() && GetNetMode() != NM_Client)
    {
        UpdateStreamingVolumes();
    }

    if (bDoingActorTicks)
    {
        TickManager.RunGroup(TG_PostUpdateWork, true);
        ++CurrentTickGroup;
        // Closes the frame that BeginFrame opened; both run only when bDoingActorTicks is true.
        TickManager.FinishFrame();
    }

    // Flush listeners receive the undilated step, not the clamped one.
    OnTickFlush.Broadcast(RealDeltaSeconds);

    FTaskEventArray CompletionEvents;
    SendEndOfFrameUpdates(&CompletionEvents);

    // Post-tick-flush listeners run while the end-of-frame updates may still be in flight; the
    // wait for their completion events comes after them.
    OnPostTickFlush.Broadcast();

    if (CompletionEvents.Num() > 0)
    {
        FTaskGraph::Get().WaitForEvents(CompletionEvents);
    }

    // A single-frame step: after one frame has ticked, the world returns to debug pause.
    if (bDebugFrameStep)
    {
        bDebugPause = true;
        bDebugFrameStep = false;
    }
    // bInTick is lowered before the garbage-collection decision, so no collection runs inside the
    // tick.
    bInTick = false;

    const float PurgeInterval = GEngine != nullptr ? GEngine->TimeBetweenPurgingPendingKillObjects : 0.0f;
    // Decision order: a requested full purge collects at once. Otherwise nothing runs until play
    // has started and the persistent level holds actors. After that, bDelayGarbageCollection skips
    // one decision, an expired interval collects unless async loading is in progress, and every
    // other frame spends up to 0.002 s purging incrementally.
    if (bFullPurgeRequested)
    {
        CollectGarbage(RF_GarbageCollectionKeepFlags, true);
        CompactLevelActorLists();
        bFullPurgeRequested = false;
        TimeSincePendingKillPurge = 0.0f;
    }
    else if (bPlayStarted && PersistentLevel != nullptr && PersistentLevel->Actors.Num() > 0)
    {
        // The timer grows by the dilated, clamped step, so at dilation 0.5 an interval of 60 takes
        // about 120 real seconds to expire.
        TimeSincePendingKillPurge += DeltaSeconds;
        if (bDelayGarbageCollection)
        {
            bDelayGarbageCollection = false;
        }
        else if (!IsPurgePending() && TimeSincePendingKillPurge > PurgeInterval && PurgeInterval > 0.0f)
        {
            // During async loading the collection is put off and the timer kept, so the check
            // passes again on the next frame; nothing is purged on this frame.
            if (!IsAsyncLoadInProgress())
            {
                CollectGarbage(RF_GarbageCollectionKeepFlags, false);
                CompactLevelActorLists();
                TimeSincePendingKillPurge = 0.0f;
            }
        }
        else
        {
            PurgeGarbageIncrementally(true, IncrementalPurgeTimeLimit);
        }
    }

    if (bViewportsOnlyTickPending)
    {
        bViewportsOnlyTick = true;
        bViewportsOnlyTickPending = false;
    }

    RenderedViewLocations.Reset();
}
