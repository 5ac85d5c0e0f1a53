// The player controller's side of travel: following the server to another map (plainly or
// seamlessly), the console travel commands, the hand-over of a controller across a seamless
// travel, the two-phase map change, and the streaming-level status that server and client keep
// in step.
//
// The seamless-travel counters live on the server's controller of a remote player, which
// survives the travel. ClientTravel counts each seamless travel it starts; the game mode sets
// LastCompletedSeamlessTravelCount to it when it takes the controller over; a loaded-world
// report counts only while the two differ, so a second report of one travel is ignored. The
// counters are 16 bits and wrap: "differ", not "below", keeps reports counting after the wrap.
//
// A map change comes in two phases: the server names the levels (ClientPrepareMapChange, one
// call per level), then asks for the commit. Each phase waits on a 0.01 s timer of the world's
// timer manager: the preparation while an earlier one is still loading, the commit until the
// preparation has been handed to the world. A commit whose levels have not all arrived is left
// to the engine's tick, which commits once they have.
#include "GameFramework/PlayerController.h"

#include "Camera/CameraTypes.h"
#include "Camera/PlayerCameraManager.h"
#include "Components/SceneComponent.h"
#include "Engine/ActorChannel.h"
#include "Engine/Engine.h"
#include "Engine/Level.h"
#include "Engine/LevelStreaming.h"
#include "Engine/NetConnection.h"
#include "Engine/World.h"
#include "EngineGlobals.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/HUD.h"
#include "GameFramework/PlayerStart.h"
#include "GameFramework/PlayerState.h"
#include "GameFramework/SpectatorPawn.h"
#include "Net/NetLog.h"
#include "TimerManager.h"
#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/ObjectCommands.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"

namespace
{
// Seconds between two tries of a map-change phase that has to wait.
constexpr float MapChangeRetryDelay = 0.01f;

// The first live player controller of the world's list; map changes are driven through it.
APlayerController* LeadPlayerController(const UWorld* World)
{
    for (const TWeakObjectPtr<APlayerController>& Ref : World->PlayerControllerRefs)
    {
        if (APlayerController* Controller = Ref.Get())
        {
            return Controller;
        }
    }
    return nullptr;
}

// The first player start of the world's levels, in level and actor order.
APlayerStart* FirstPlayerStart(const UWorld* World)
{
    for (ULevel* Level : World->Levels)
    {
        if (Level == nullptr)
        {
            continue;
        }
        for (AActor* Actor : Level->Actors)
        {
            if (APlayerStart* Start = Cast<APlayerStart>(Actor); Start != nullptr && !Start->IsPendingKill())
            {
                return Start;
            }
        }
    }
    return nullptr;
}

// The first streaming level of the world whose level package has that name.
ULevelStreaming* FindStreamingLevelOfPackage(const UWorld* World, FName PackageName)
{
    for (UObject* Object : World->StreamingLevels)
    {
        ULevelStreaming* Streaming = Cast<ULevelStreaming>(Object);
        if (Streaming != nullptr && Streaming->GetLevelPackageFName() == PackageName)
        {
            return Streaming;
        }
    }
    return nullptr;
}

// Whether the server knows a level package a client reports visible: loaded from disk, present
// on disk, or one of the world's streaming levels. The name comes from the client, so it is
// only looked up: a name the client makes up must leave no package behind.
bool IsKnownLevelPackage(const UWorld* World, FName PackageName)
{
    UPackage* Package = FindPackageFast(nullptr, PackageName);
    if (Package != nullptr && GetLinkerMap().Contains(Package))
    {
        return true;
    }
    if (FPackageName::DoesPackageExist(PackageName.ToString()))
    {
        return true;
    }
    return FindStreamingLevelOfPackage(World, PackageName) != nullptr;
}
}

// ---------------------------------------------------------------- client travel

void APlayerController::ClientTravel(const FString& URL, ETravelType TravelType, bool bSeamless, FGuid MapPackageGuid)
{
    if (bSeamless && TravelType == TRAVEL_Relative)
    {
        SeamlessTravelCount = uint16(SeamlessTravelCount + 1);
    }
    ClientTravelInternal(URL, uint8(TravelType), bSeamless, MapPackageGuid);
}

void APlayerController::ClientTravelInternal_Implementation(const FString& URL, uint8 TravelType, bool bSeamless,
                                                            FGuid MapPackageGuid)
{
    // The package GUID is not used: a seamless travel finds the map by name.
    (void)MapPackageGuid;
    const ETravelType Type = ETravelType(TravelType);
    BeforeClientTravel(URL, Type, bSeamless);
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    if (bSeamless && Type == TRAVEL_Relative)
    {
        World->TravelSeamlessly(URL, false, FGuid());
    }
    else if (GEngine != nullptr)
    {
        GEngine->SetClientTravel(World, *URL, Type);
    }
}

// ---------------------------------------------------------------- console travel commands

void APlayerController::LocalTravel(const FString& URL)
{
    if (GetNetMode() == NM_Standalone)
    {
        ClientTravelInternal_Implementation(URL, uint8(TRAVEL_Relative), false, FGuid());
    }
}

void APlayerController::RestartLevel()
{
    if (GetNetMode() == NM_Standalone)
    {
        ClientTravelInternal_Implementation(FString(TEXT("?restart")), uint8(TRAVEL_Relative), false, FGuid());
    }
}

void APlayerController::SwitchLevel(const FString& URL)
{
    const ENetMode NetMode = GetNetMode();
    UWorld* World = GetWorld();
    if (World != nullptr && (NetMode == NM_Standalone || NetMode == NM_ListenServer))
    {
        World->BeginServerTravel(URL, false, false);
    }
}

// ---------------------------------------------------------------- seamless travel, client side

void APlayerController::HandleWorldLoaded(FName WorldPackageName, bool bFinalDest)
{
    (void)WorldPackageName;
    (void)bFinalDest;
    FViewTargetTransitionParams Blend;
    Blend.BlendTime = 0.0f;
    Blend.BlendFunction = VTBlend_Cubic;
    Blend.BlendExp = 2.0f;
    Blend.bLockOutgoing = false;
    ChangeViewTarget(this, Blend);

    const UWorld* World = GetWorld();
    APlayerStart* Start = World != nullptr ? FirstPlayerStart(World) : nullptr;
    if (Start != nullptr)
    {
        const USceneComponent* Root = Start->RootComponent;
        const FVector Location = Root != nullptr ? Root->GetComponentLocation() : FVector(0.0f, 0.0f, 0.0f);
        const float Yaw = Root != nullptr ? Root->GetComponentRotation().Yaw : 0.0f;
        SetInitialLocationAndRotation(Location, FRotator(0.0f, Yaw, 0.0f));
    }
}

void APlayerController::CollectSeamlessTravelActors(bool bToTransition, TArray<AActor*>& ActorList)
{
    (void)bToTransition;
    if (MyHUD != nullptr)
    {
        ActorList.Add(MyHUD);
    }
    // Made in PostInitializeComponents, so every controller in play has one.
    ActorList.Add(PlayerCameraManager);
}

// ---------------------------------------------------------------- seamless travel, server side

void APlayerController::ServerNotifyLoadedWorld_Implementation(FName WorldPackageName)
{
    UWorld* World = GetWorld();
    if (World == nullptr || !World->IsServer())
    {
        return;
    }
    // Only a travel the game mode has not yet completed for this player counts.
    if (SeamlessTravelCount == 0 || LastCompletedSeamlessTravelCount == SeamlessTravelCount)
    {
        return;
    }
    if (UNetConnection* Connection = Cast<UNetConnection>(Player))
    {
        Connection->WorldPackageName = WorldPackageName;
    }
    // While the server is still travelling itself, the game mode takes the player over when
    // its own travel ends (it checks HasClientLoadedWorld then).
    if (World->IsSeamlessTravelActive())
    {
        return;
    }
    if (WorldPackageName == World->GetOutermost()->GetFName() && World->AuthorityGameMode != nullptr)
    {
        AController* Travelled = this;
        World->AuthorityGameMode->HandleTravelledPlayer(Travelled);
    }
}

void APlayerController::OnSeamlessTravelFrom(APlayerController* OldPC)
{
    APlayerState* OldState = OldPC != nullptr ? OldPC->PlayerState : nullptr;
    if (OldState == nullptr)
    {
        return;
    }
    OldState->Reset();
    OldState->SeamlessTravelTo(PlayerState);
    OldState->Destroy(false, true);
    OldPC->PlayerState = nullptr;
}

// ---------------------------------------------------------------- map change in two phases

void APlayerController::ClientPrepareMapChange_Implementation(FName LevelName, bool bFirst, bool bLast)
{
    UWorld* World = GetWorld();
    if (World == nullptr || LeadPlayerController(World) != this)
    {
        return;
    }
    if (bFirst)
    {
        PendingMapChangeLevels.Empty();
        World->GetTimerManager().ClearTimer(PrepareMapChangeTimer);
    }
    PendingMapChangeLevels.Add(LevelName);
    if (bLast)
    {
        PrepareMapChangeWhenReady();
    }
}

void APlayerController::PrepareMapChangeWhenReady()
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    if (!World->IsMapChangePending())
    {
        World->BeginMapChange(PendingMapChangeLevels);
        return;
    }
    TWeakObjectPtr<APlayerController> WeakThis(this);
    World->GetTimerManager().SetTimer(PrepareMapChangeTimer, FTimerNativeDelegate::CreateLambda([WeakThis]() {
        if (APlayerController* Controller = WeakThis.Get())
        {
            Controller->PrepareMapChangeWhenReady();
        }
    }), MapChangeRetryDelay, false);
}

void APlayerController::ClientCommitMapChange_Implementation()
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    FTimerManager& Timers = World->GetTimerManager();
    if (Timers.IsTimerActive(PrepareMapChangeTimer))
    {
        // The preparation has not reached the world yet: the commit waits for it.
        TWeakObjectPtr<APlayerController> WeakThis(this);
        Timers.SetTimer(CommitMapChangeTimer, FTimerNativeDelegate::CreateLambda([WeakThis]() {
            if (APlayerController* Controller = WeakThis.Get())
            {
                Controller->ClientCommitMapChange_Implementation();
            }
        }), MapChangeRetryDelay, false);
        return;
    }
    if (bAutoManageActiveCameraTarget)
    {
        AActor* Target = Pawn != nullptr ? static_cast<AActor*>(Pawn)
                         : SpectatorPawn != nullptr ? static_cast<AActor*>(SpectatorPawn)
                                                    : static_cast<AActor*>(this);
        AutoSelectViewTarget(Target);
    }
    // A commit asked for while the levels are still loading would be refused and lost: the
    // engine's tick commits it instead once they have arrived.
    if (!World->FinishMapChange() && World->IsMapChangePending() && GEngine != nullptr)
    {
        GEngine->SetShouldCommitPendingMapChange(World, true);
    }
}

void APlayerController::ClientCancelPendingMapChange_Implementation()
{
    if (UWorld* World = GetWorld())
    {
        World->AbortMapChange();
    }
}

// ---------------------------------------------------------------- level streaming, server to client

void APlayerController::ClientFlushLevelStreaming_Implementation()
{
    UWorld* World = GetWorld();
    if (World == nullptr || GEngine == nullptr || !GEngine->ShouldCommitPendingMapChange(World))
    {
        return;
    }
    World->UpdateLevelStreaming();
    World->bRequestedBlockOnAsyncLoading = true;
    World->RequestGarbageCollection(false);
}

void APlayerController::ClientSetBlockOnAsyncLoading_Implementation()
{
    if (UWorld* World = GetWorld())
    {
        World->bRequestedBlockOnAsyncLoading = true;
    }
}

void APlayerController::ClientUpdateLevelStreamingStatus_Implementation(FName PackageName, bool bNewShouldBeLoaded,
                                                                        bool bNewShouldBeVisible,
                                                                        bool bNewShouldBlockOnLoad, int32 LODIndex)
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    if (GEngine != nullptr)
    {
        FString Path = PackageName.ToString();
        if (GEngine->NetworkRemapPath(World, Path, true))
        {
            PackageName = FName(*Path);
        }
        // Updates that arrive while a map change waits for its commit apply after it.
        if (GEngine->ShouldCommitPendingMapChange(World))
        {
            GEngine->AddPendingLevelStreamingStatusUpdate(World, PackageName, bNewShouldBeLoaded, bNewShouldBeVisible,
                                                          LODIndex);
            return;
        }
    }
    if (PackageName == NAME_None)
    {
        return;
    }
    ULevelStreaming* Streaming = FindStreamingLevelOfPackage(World, PackageName);
    if (Streaming == nullptr)
    {
        return;
    }
    // Unloading a loaded level: the next timed collection would find it half gone.
    if (Streaming->bShouldBeLoaded && !bNewShouldBeLoaded)
    {
        World->SkipNextGarbageCollection();
    }
    Streaming->bShouldBeLoaded = bNewShouldBeLoaded;
    Streaming->bShouldBeVisible = bNewShouldBeVisible;
    Streaming->bShouldBlockOnLoad = bNewShouldBlockOnLoad;
    Streaming->CurrentLodIndex = LODIndex;
}

// ---------------------------------------------------------------- level visibility, client to server

void APlayerController::ServerUpdateLevelVisibility_Implementation(FName PackageName, bool bIsVisible)
{
    UNetConnection* Connection = Cast<UNetConnection>(Player);
    UWorld* World = GetWorld();
    if (Connection == nullptr || World == nullptr)
    {
        return;
    }
    if (bIsVisible)
    {
        if (!IsKnownLevelPackage(World, PackageName))
        {
            VT_LOG(LogNet, Warning, TEXT("%s reported the unknown level %s visible; closing the connection"),
                   *Connection->Describe(), *PackageName.ToString());
            Connection->Close();
            return;
        }
        Connection->VisibleLevelNames.AddUnique(PackageName);
        return;
    }

    Connection->VisibleLevelNames.Remove(PackageName);
    // The client no longer sees that level: the channels of its actors close. Closing a channel
    // takes it out of the map, so the channels are gathered first.
    TArray<UActorChannel*> Hidden;
    for (const auto& Pair : Connection->ActorChannelMap)
    {
        UActorChannel* Channel = Pair.Value;
        AActor* Actor = Channel != nullptr ? Channel->Actor : nullptr;
        ULevel* Level = Actor != nullptr ? Actor->GetLevel() : nullptr;
        if (Level != nullptr && Level->GetOutermost()->GetFName() == PackageName)
        {
            Hidden.Add(Channel);
        }
    }
    for (UActorChannel* Channel : Hidden)
    {
        Channel->Close();
    }
}
