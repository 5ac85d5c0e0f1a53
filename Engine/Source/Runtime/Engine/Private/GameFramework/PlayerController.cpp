// The player controller's life cycle, its three states (Playing, Spectating, Inactive),
// possession with the client/server possession handshake, spectating and pausing.
#include "GameFramework/PlayerController.h"

#include "Camera/PlayerCameraManager.h"
#include "Engine/ChildConnection.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/World.h"
#include "GameFramework/CheatManager.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/GameState.h"
#include "GameFramework/HUD.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerState.h"
#include "GameFramework/SpectatorPawn.h"
#include "GameFramework/WorldSettings.h"
#include "UObject/Package.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/PropertyBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/ObjectCommands.h"
#include "UObject/ObjectInitializer.h"
#include "Engine/Level.h"
#include "EngineGlobals.h"
#include "Net/NetLog.h"
#include "Components/SceneComponent.h"

namespace
{
    // Version from which touch events are stored apart from click events.
    constexpr int32 VER_TOUCH_EVENTS_APART = 297;
}

const FName& APlayerController::NAME_Playing()
{
    // A function-local static, built once on the first call and then shared; SwitchState and the
    // state checks compare StateName against it.
    static const FName Name(TEXT("Playing"));
    return Name;
}

const FName& APlayerController::NAME_Spectating()
{
    static const FName Name(TEXT("Spectating"));
    return Name;
}

APlayerController::APlayerController(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    NetPriority = 3.0f;
    PrimaryActorTick.TickGroup = TG_PrePhysics;
    PrimaryActorTick.bTickEvenWhenPaused = true;
    // CreateCheatManager accepts only this class or its subclasses, so this default passes its
    // class check.
    CheatClass = UCheatManager::StaticClass();
}

// ---------------------------------------------------------------- life cycle and attachment

void APlayerController::PostLoad()
{
    Super::PostLoad();
    // Assets saved before touch events were stored apart have no touch setting of their own, so
    // the touch setting takes the click setting.
    if (GetLinkerFileVersion() < VER_TOUCH_EVENTS_APART)
    {
        bEnableTouchEvents = bEnableClickEvents;
    }
}

void APlayerController::PostInitializeComponents()
{
    Super::PostInitializeComponents();
    // The player state is created only when not running as a client, and not for a controller that
    // is already pending kill.
    if (!IsPendingKill() && GetNetMode() != NM_Client)
    {
        CreatePlayerState();
    }
    CreateCameraManager();
    RestoreCameraMode();
    // Only clients create the default HUD here, and CreateDefaultHUD also needs a local player, so
    // nothing is spawned unless one is already attached.
    if (GetNetMode() == NM_Client)
    {
        CreateDefaultHUD();
    }
    // Not forced, so a cheat manager is created only when the game mode allows cheats for this
    // controller.
    CreateCheatManager(false);
    bWaitingToPlay = true;
    // Directly, without the state change: no spectator pawn before a player is attached.
    StateName = NAME_Spectating();
}

void APlayerController::AttachPlayer(UObject* InPlayer)
{
    UPlayer* NewPlayer = Cast<UPlayer>(InPlayer);
    if (NewPlayer == nullptr)
    {
        return;
    }
    // A player belongs to one controller at a time, so the old controller's link to it is cleared
    // before the new link is set.
    if (NewPlayer->PlayerController != nullptr && NewPlayer->PlayerController != this)
    {
        NewPlayer->PlayerController->Player = nullptr;
    }
    Player = NewPlayer;
    NewPlayer->PlayerController = this;

    UWorld* World = GetWorld();
    UNetDriver* Driver = World != nullptr ? World->NetDriver : nullptr;
    // Applies only when ClientCap is at least 2600 and there is a server connection. The speed is
    // ClientCap capped at the driver's maximum: a ClientCap of 20000 with a MaxClientRate of 15000
    // gives 15000 on both the connection and the player.
    if (ClientCap >= 2600 && Driver != nullptr && Driver->ServerConnection != nullptr)
    {
        const int32 Speed = ClientCap < Driver->MaxClientRate ? ClientCap : Driver->MaxClientRate;
        Driver->ServerConnection->CurrentNetSpeed = Speed;
        NewPlayer->CurrentNetSpeed = Speed;
    }

    // A local player gets an online session and input setup; a net connection instead records this
    // controller as its owning actor.
    if (ULocalPlayer* AttachedLocalPlayer = Cast<ULocalPlayer>(InPlayer))
    {
        AttachedLocalPlayer->CreateOnlineSession();
        SetupInputSystem();
    }
    else if (UNetConnection* Connection = Cast<UNetConnection>(InPlayer))
    {
        NetConnection = Connection;
        Connection->OwningActor = this;
    }
    CreateInactiveStateInputComponent();
    // Now that a player is attached, this may enter the spectating state, which
    // PostInitializeComponents set directly without entering it.
    OnPlayerAttached();
    if (ULocalPlayer* LocalPlayer = Cast<ULocalPlayer>(InPlayer))
    {
        // Possessing a waiting pawn comes last, after spectating has been entered, so possession
        // replaces the spectator.
        PossessWaitingPawn(LocalPlayer);
    }
}

void APlayerController::PossessWaitingPawn(ULocalPlayer* LocalPlayer)
{
    UWorld* World = GetWorld();
    // Nothing happens on a client or without a persistent level.
    if (World == nullptr || World->PersistentLevel == nullptr || GetNetMode() == NM_Client)
    {
        return;
    }
    UGameInstance* GameInstance = World->OwningGameInstance;
    // The index of this local player in the game instance's list, or 0 when there is no game
    // instance.
    const int32 PlayerIndex = GameInstance != nullptr ? GameInstance->GetLocalPlayers().Find(LocalPlayer) : 0;
    TArray<FPendingAutoReceiveInputActor>& Waiting = World->PersistentLevel->PendingAutoPossessPawns;
    // Only the first entry for this index is consumed. It is removed whether or not its pawn is
    // still usable, and the loop returns right after, so the shift caused by RemoveAt does no
    // harm.
    for (int32 Index = 0; Index < Waiting.Num(); ++Index)
    {
        if (Waiting[Index].PlayerIndex != PlayerIndex)
        {
            continue;
        }
        APawn* WaitingPawn = Cast<APawn>(Waiting[Index].Actor.Get());
        Waiting.RemoveAt(Index);
        if (WaitingPawn != nullptr && !WaitingPawn->IsPendingKill())
        {
            Possess(WaitingPawn);
        }
        return;
    }
}

void APlayerController::OnPlayerAttached()
{
    // The spectating state is entered only once. If a spectator pawn already exists nothing
    // happens, so repeated calls, including those from OnSpectatorClassReceived, create no second
    // pawn.
    if (StateName == NAME_Spectating() && SpectatorPawn == nullptr)
    {
        OnEnterSpectatingState();
    }
}

void APlayerController::OnSpectatorClassReceived(UClass* SpectatorClass)
{
    (void)SpectatorClass;
    // The class argument is unused; the call only retries entering spectating, because
    // CreateSpectatorPawn reads the class from the game state.
    OnPlayerAttached();
}

void APlayerController::CreateCameraManager()
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    UClass* CameraClass = PlayerCameraManagerClass;
    // An unset class, or one not derived from the camera manager, falls back to the base camera
    // manager class.
    if (CameraClass == nullptr || !CameraClass->IsChildOf(APlayerCameraManager::StaticClass()))
    {
        CameraClass = APlayerCameraManager::StaticClass();
    }
    FActorSpawnSettings Settings;
    Settings.Owner = this;
    Settings.Instigator = Instigator;
    PlayerCameraManager = Cast<APlayerCameraManager>(World->SpawnActor(CameraClass, nullptr, nullptr, Settings));
    if (PlayerCameraManager != nullptr)
    {
        // Only a successful spawn is initialized; a failed spawn leaves PlayerCameraManager null.
        PlayerCameraManager->InitializeForController(this);
    }
}

void APlayerController::CreateDefaultHUD()
{
    UWorld* World = GetWorld();
    if (World == nullptr || Cast<ULocalPlayer>(Player) == nullptr)
    {
        return;
    }
    FActorSpawnSettings Settings;
    Settings.Owner = this;
    Settings.Instigator = Instigator;
    MyHUD = Cast<AHUD>(World->SpawnActor(AHUD::StaticClass(), nullptr, nullptr, Settings));
}

void APlayerController::EnableCheats()
{
    CreateCheatManager(false);
}

void APlayerController::CreateCheatManager(bool bForce)
{
    // There is at most one cheat manager: an existing one ends the call even when bForce is set.
    if (CheatManager != nullptr)
    {
        return;
    }
    UWorld* World = GetWorld();
    AGameMode* GameMode = World != nullptr ? World->AuthorityGameMode : nullptr;
    // bForce skips only the game-mode permission check; the class check below still applies.
    if (!bForce && (GameMode == nullptr || !GameMode->AllowCheats(this)))
    {
        return;
    }
    if (CheatClass == nullptr || !CheatClass->IsChildOf(UCheatManager::StaticClass()))
    {
        return;
    }
    CheatManager = NewObject<UCheatManager>(this, CheatClass);
}

bool APlayerController::IsLocalController() const
{
    const ENetMode Mode = GetNetMode();
    // A dedicated server has no local controllers. Otherwise the base answer holds, and on a
    // client every player controller counts as local.
    if (Mode == NM_DedicatedServer)
    {
        return false;
    }
    return AController::IsLocalController() || Mode == NM_Client;
}

bool APlayerController::IsLocalPlayerController() const
{
    return IsLocalController();
}

ULocalPlayer* APlayerController::GetLocalPlayer() const
{
    return Cast<ULocalPlayer>(Player);
}

bool APlayerController::GetSplitscreenIndex(int32& OutIndex) const
{
    // OutIndex starts as NetPlayerIndex and keeps that value on every false return; true means a
    // splitscreen index was found.
    OutIndex = NetPlayerIndex;
    if (ULocalPlayer* LocalPlayer = Cast<ULocalPlayer>(Player))
    {
        UWorld* World = GetWorld();
        UGameInstance* GameInstance = World != nullptr ? World->OwningGameInstance : nullptr;
        if (GameInstance == nullptr)
        {
            return false;
        }
        const TArray<ULocalPlayer*>& LocalPlayers = GameInstance->GetLocalPlayers();
        // A single local player is not splitscreen.
        if (LocalPlayers.Num() < 2)
        {
            return false;
        }
        OutIndex = LocalPlayers.Find(LocalPlayer);
        return true;
    }
    if (UChildConnection* Child = Cast<UChildConnection>(Player))
    {
        // Children are numbered after their parent, so the first child gets 1 and the second gets
        // 2; a connection that has children gets 0 below.
        OutIndex = Child->Parent != nullptr ? Child->Parent->Children.Find(Child) + 1 : 0;
        return true;
    }
    if (UNetConnection* Connection = Cast<UNetConnection>(Player))
    {
        if (Connection->Children.Num() > 0)
        {
            OutIndex = 0;
            return true;
        }
    }
    return false;
}

bool APlayerController::IsFirstLocalPlayer() const
{
    int32 Index = 0;
    // A controller without a splitscreen index counts as the first player.
    return !GetSplitscreenIndex(Index) || Index == 0;
}

APawn* APlayerController::GetControlledOrSpectator() const
{
    return Pawn != nullptr ? Pawn : SpectatorPawn;
}

void APlayerController::ApplyNetSpeed(int32 Speed)
{
    UPlayer* CurrentPlayer = Cast<UPlayer>(Player);
    UWorld* World = GetWorld();
    UNetDriver* Driver = World != nullptr ? World->NetDriver : nullptr;
    if (CurrentPlayer == nullptr || Driver == nullptr)
    {
        return;
    }
    // The speed is clamped to at least 1800 and at most MaxClientRate: 1000 gives 1800, and 5000
    // with a maximum of 15000 gives 5000.
    const int32 NewSpeed = Speed < 1800 ? 1800 : (Speed < Driver->MaxClientRate ? Speed : Driver->MaxClientRate);
    CurrentPlayer->CurrentNetSpeed = NewSpeed;
    if (Driver->ServerConnection != nullptr)
    {
        Driver->ServerConnection->CurrentNetSpeed = NewSpeed;
    }
}

void APlayerController::ReportPing(float InPing)
{
    if (PlayerState != nullptr)
    {
        PlayerState->UpdatePing(InPing);
    }
}

// ---------------------------------------------------------------- states

void APlayerController::SwitchState(FName NewState)
{
    // Switching to the current state does nothing, so no leave or enter hook runs twice.
    if (NewState == StateName)
    {
        return;
    }
    // Leave hooks run while StateName still holds the old state; enter hooks run after the base
    // switch has stored the new state.
    if (StateName == NAME_Spectating())
    {
        OnLeaveSpectatingState();
    }
    else if (StateName == NAME_Playing())
    {
        OnLeavePlayingState();
    }
    AController::SwitchState(NewState);
    if (StateName == NAME_Playing())
    {
        OnEnterPlayingState();
    }
    else if (StateName == NAME_Spectating())
    {
        OnEnterSpectatingState();
    }
    // This runs after every switch that changes the state, whatever the new state is.
    CreateInactiveStateInputComponent();
}

void APlayerController::OnEnterInactiveState()
{
    // The pawn's link back is cleared only if it still points here, so a pawn taken by another
    // controller is left alone.
    if (Pawn != nullptr && Pawn->Controller == this)
    {
        Pawn->Controller = nullptr;
    }
    AssignPawn(nullptr);

    // The freeze lasts 1 second unless the game state's game mode class supplies its default
    // MinRespawnDelay; IsRespawnFrozen is true while this timer runs.
    float FreezeTime = 1.0f;
    UWorld* World = GetWorld();
    AGameState* GameState = World != nullptr ? Cast<AGameState>(World->GameState) : nullptr;
    if (GameState != nullptr && GameState->GameModeClass != nullptr &&
        GameState->GameModeClass->IsChildOf(AGameMode::StaticClass()))
    {
        FreezeTime = GameState->GameModeClass->GetDefaultObject<AGameMode>()->MinRespawnDelay;
    }
    if (World != nullptr)
    {
        // The timer holds only a weak reference, so a controller destroyed before the timer fires
        // is not called.
        TWeakObjectPtr<APlayerController> WeakThis(this);
        World->GetTimerManager().SetTimer(FreezeTimer, FTimerNativeDelegate::CreateLambda([WeakThis]() {
                                              if (APlayerController* Controller = WeakThis.Get())
                                              {
                                                  Controller->EndFreezePeriod();
                                              }
                                          }),
                                          FreezeTime, false);
    }
}

void APlayerController::OnLeavePlayingState()
{
    if (Pawn != nullptr)
    {
        Pawn->RemoteViewPitch = 0;
    }
}

void APlayerController::OnEnterSpectatingState()
{
    if (Pawn != nullptr)
    {
        // Entering spectating drops any possessed pawn and replaces the spectator pawn with a new
        // one, which may be null.
        UnPossess();
    }
    RemoveSpectatorPawn();
    AssignSpectatorPawn(CreateSpectatorPawn());
}

void APlayerController::OnLeaveSpectatingState()
{
    if (PlayerState != nullptr)
    {
        PlayerState->bIsSpectator = false;
    }
    // Leaving spectating ends the wait to play and destroys the spectator pawn.
    bWaitingToPlay = false;
    RemoveSpectatorPawn();
}

bool APlayerController::IsRespawnFrozen() const
{
    UWorld* World = GetWorld();
    return World != nullptr && World->GetTimerManager().IsTimerActive(FreezeTimer);
}

// ---------------------------------------------------------------- possession

void APlayerController::Possess(APawn* aPawn)
{
    // A null pawn is ignored, and a spectator-only player possesses nothing.
    if (aPawn == nullptr || (PlayerState != nullptr && PlayerState->bOnlySpectator))
    {
        return;
    }
    // The order matters: this controller first releases its old pawn, then the pawn's current
    // controller releases it, and only then is the pawn told about its new owner.
    if (Pawn != nullptr && Pawn != aPawn)
    {
        UnPossess();
    }
    if (aPawn->Controller != nullptr)
    {
        aPawn->Controller->UnPossess();
    }
    aPawn->OnPossessed(this);
    const USceneComponent* Root = aPawn->GetRootComponent();
    // Control rotation starts from the pawn's root rotation, or from zero when the pawn has no
    // root.
    SetControlRotation(Root != nullptr ? Root->GetComponentRotation() : FRotator(0.f, 0.f, 0.f));
    AssignPawn(aPawn);
    aPawn->SetActorTickEnabled(true);
    // Cleared so that the client must confirm this pawn again through ConfirmPossession and
    // ServerAcknowledgePossession.
    AcknowledgedPawn = nullptr;
    // The pawn's Restart runs here only for a controller that is not local; ClientRestart follows
    // in every case.
    if (!IsLocalPlayerController())
    {
        aPawn->Restart();
    }
    ClientRestart(aPawn);
    // Possession ends in the Playing state, so leaving spectating removes the spectator pawn.
    SwitchState(NAME_Playing());
    if (bAutoManageActiveCameraTarget)
    {
        AutoSelectViewTarget(aPawn);
        RestoreCameraMode();
    }
}

void APlayerController::UnPossess()
{
    if (Pawn != nullptr)
    {
        // With authority, the pawn is set to replicate again before it is released.
        if (Role == ROLE_Authority)
        {
            Pawn->SetReplicates(true);
        }
        Pawn->OnUnpossessed();
        // A view on the released pawn moves back to the controller.
        if (GetViewTarget() == Pawn)
        {
            ChangeViewTarget(this);
        }
    }
    AssignPawn(nullptr);
}

void APlayerController::AssignPawn(APawn* InPawn)
{
    if (InPawn == nullptr)
    {
        // Releasing a pawn stores the camera location as the next spawn location, or keeps the
        // previous one when there is no camera manager; CreateSpectatorPawn places the spectator
        // there.
        StoreSpawnLocation(PlayerCameraManager != nullptr ? PlayerCameraManager->GetCameraLocation()
                                                          : SpawnLocation);
        if (bAutoManageActiveCameraTarget)
        {
            AutoSelectViewTarget(this);
        }
    }
    AController::AssignPawn(InPawn);
}

void APlayerController::ClientRestart_Implementation(APawn* NewPawn)
{
    ResetIgnoreInputFlags();
    AcknowledgedPawn = nullptr;
    AssignPawn(NewPawn);
    if (Pawn == nullptr)
    {
        return;
    }
    // A torn-off pawn is not taken: the controller releases it and confirms possession of nothing.
    if (Pawn->bTearOff)
    {
        UnPossess();
        AssignPawn(nullptr);
        ConfirmPossession(nullptr);
        return;
    }
    ConfirmPossession(Pawn);
    Pawn->Controller = this;
    Pawn->PawnClientRestart();
    // Without authority, this side runs the state switch and camera selection that Possess runs
    // where it has authority.
    if (Role < ROLE_Authority)
    {
        SwitchState(NAME_Playing());
        if (bAutoManageActiveCameraTarget)
        {
            AutoSelectViewTarget(Pawn);
            RestoreCameraMode();
        }
    }
}

void APlayerController::ConfirmPossession(APawn* InPawn)
{
    // Only a local player confirms; for other players AcknowledgedPawn stays unchanged.
    if (Cast<ULocalPlayer>(Player) == nullptr)
    {
        return;
    }
    AcknowledgedPawn = InPawn;
    if (InPawn != nullptr)
    {
        InPawn->RecalculateBaseEyeHeight();
    }
    // Sends the pawn, or null, to the server, whose implementation stores it as AcknowledgedPawn;
    // the possession checks compare that value with Pawn.
    ServerAcknowledgePossession(InPawn);
}

void APlayerController::ServerAcknowledgePossession_Implementation(APawn* P)
{
    AcknowledgedPawn = P;
}

void APlayerController::ClientRetryClientRestart_Implementation(APawn* NewPawn)
{
    if (NewPawn == nullptr)
    {
        return;
    }
    // If the pawn is already possessed and acknowledged, there is nothing to redo.
    if (Pawn == NewPawn && NewPawn->Controller == this && NewPawn == AcknowledgedPawn)
    {
        return;
    }
    AssignPawn(NewPawn);
    NewPawn->Controller = this;
    // Passes Pawn, which AssignPawn has just set from NewPawn.
    ClientRestart_Implementation(Pawn);
}

void APlayerController::RetryClientRestartThrottled()
{
    UWorld* World = GetWorld();
    // There is nothing to retry once the client has acknowledged the current pawn.
    if (World == nullptr || AcknowledgedPawn == Pawn)
    {
        return;
    }
    const float Now = World->GetTimeSeconds();
    // At most one retry per 0.5 seconds: after a retry at 10.0, a call at 10.3 is skipped and a
    // call at 10.6 is sent.
    if (Now - LastPossessionRetryTime > 0.5f)
    {
        ClientRetryClientRestart(Pawn);
        LastPossessionRetryTime = Now;
    }
}

void APlayerController::CheckClientPossessionThrottled()
{
    UWorld* World = GetWorld();
    if (World == nullptr || Pawn == nullptr || Pawn == AcknowledgedPawn)
    {
        return;
    }
    const float Now = World->GetTimeSeconds();
    // The same throttle with 0.25 seconds, sharing LastPossessionRetryTime with the server-side
    // retry.
    if (Now - LastPossessionRetryTime > 0.25f)
    {
        ServerCheckClientPossession();
        LastPossessionRetryTime = Now;
    }
}

void APlayerController::ServerCheckClientPossession_Implementation()
{
    if (AcknowledgedPawn != Pawn)
    {
        // Zeroing the timestamp lets the throttled retry send at once, for any world time above
        // 0.5.
        LastPossessionRetryTime = 0.f;
        RetryClientRestartThrottled();
    }
}

bool APlayerController::CheckClientDataAcknowledged(APawn* InPawn, float TimeStamp)
{
    (void)TimeStamp;
    // Only a non-client checks, and only for the currently possessed pawn; an unacknowledged pawn
    // triggers a throttled retry and reports false.
    if (InPawn != Pawn || GetNetMode() == NM_Client)
    {
        return false;
    }
    if (AcknowledgedPawn == Pawn)
    {
        return true;
    }
    RetryClientRestartThrottled();
    return false;
}

// ---------------------------------------------------------------- restarting

bool APlayerController::IsReadyToRestart()
{
    // A restart needs a player state that is not spectator-only, a client that has loaded the
    // current world, and no pending connection swap.
    return PlayerState != nullptr && !PlayerState->bOnlySpectator && HasClientLoadedCurrentWorld() &&
           PendingSwapConnection == nullptr;
}

void APlayerController::ServerRestartPlayer_Implementation()
{
    if (GetNetMode() == NM_Client)
    {
        return;
    }
    // A restart is requested only when inactive, or when spectating while waiting to play;
    // otherwise a possessed pawn is sent to the client again.
    if (StateName == AController::NAME_Inactive() || (StateName == NAME_Spectating() && bWaitingToPlay))
    {
        UWorld* World = GetWorld();
        AGameMode* GameMode = World != nullptr ? World->AuthorityGameMode : nullptr;
        if (GameMode != nullptr && GameMode->PlayerCanRestart(this))
        {
            if (Pawn != nullptr)
            {
                UnPossess();
            }
            GameMode->RestartPlayer(this);
        }
    }
    else if (Pawn != nullptr)
    {
        ClientRetryClientRestart(Pawn);
    }
}

void APlayerController::StartFire(uint8 FireModeNum)
{
    (void)FireModeNum;
    // Fire restarts the player when inactive or waiting to play and the respawn freeze is over;
    // while merely spectating, it moves to the next viewed player.
    if (((StateName == NAME_Spectating() && bWaitingToPlay) || StateName == AController::NAME_Inactive()) && !IsRespawnFrozen())
    {
        ServerRestartPlayer();
    }
    else if (StateName == NAME_Spectating())
    {
        ServerViewNextPlayer();
    }
    // A pawn's own fire operation comes with the pawns that can fire.
}

void APlayerController::OnPawnSpawnFailed()
{
    AController::OnPawnSpawnFailed();
    // Both this side and the client switch to Inactive.
    SwitchState(AController::NAME_Inactive());
    ClientGotoState(AController::NAME_Inactive());
}

void APlayerController::OnGameEnded(AActor* EndGameFocus, bool bIsWinner)
{
    // The view moves to the focus here, and again on the client through ClientGameEnded.
    ChangeViewTarget(EndGameFocus);
    ClientGameEnded(EndGameFocus, bIsWinner);
}

void APlayerController::ClientGameEnded_Implementation(AActor* EndGameFocus, bool bIsWinner)
{
    (void)bIsWinner;
    ChangeViewTarget(EndGameFocus);
}

void APlayerController::ClientGotoState_Implementation(FName NewState)
{
    SwitchState(NewState);
}

// ---------------------------------------------------------------- spectating

ASpectatorPawn* APlayerController::CreateSpectatorPawn()
{
    UWorld* World = GetWorld();
    AGameState* GameState = World != nullptr ? Cast<AGameState>(World->GameState) : nullptr;
    // There is only one spectator pawn, only on a local controller, and only when a game state is
    // there to supply the class.
    if (SpectatorPawn != nullptr || !IsLocalController() || GameState == nullptr)
    {
        return nullptr;
    }
    UClass* SpectatorClass = GameState->SpectatorClass;
    if (SpectatorClass == nullptr || !SpectatorClass->IsChildOf(ASpectatorPawn::StaticClass()))
    {
        return nullptr;
    }
    FActorSpawnSettings Settings;
    Settings.Owner = this;
    // The spectator is spawned at the stored SpawnLocation facing the control rotation, with the
    // encroachment test skipped.
    Settings.bSkipEncroachmentTest = 1;
    const FRotator Rotation = GetControlRotation();
    ASpectatorPawn* NewSpectator =
        Cast<ASpectatorPawn>(World->SpawnActor(SpectatorClass, &SpawnLocation, &Rotation, Settings));
    if (NewSpectator != nullptr)
    {
        NewSpectator->OnPossessed(this);
        NewSpectator->PawnClientRestart();
        NewSpectator->SetActorTickEnabled(true);
    }
    return NewSpectator;
}

void APlayerController::AssignSpectatorPawn(ASpectatorPawn* NewSpectatorPawn)
{
    // Acts only while spectating; the old spectator's tick dependency is cleared before the new
    // spectator is stored.
    if (StateName != NAME_Spectating())
    {
        return;
    }
    if (SpectatorPawn != nullptr)
    {
        ClearPawnTickAfter(SpectatorPawn);
    }
    SpectatorPawn = NewSpectatorPawn;
    if (NewSpectatorPawn != nullptr)
    {
        AttachRootToPawn(NewSpectatorPawn);
        MakePawnTickAfter(NewSpectatorPawn);
    }
}

void APlayerController::RemoveSpectatorPawn()
{
    if (SpectatorPawn == nullptr)
    {
        return;
    }
    // The view is moved off the spectator before the spectator is destroyed.
    if (GetViewTarget() == SpectatorPawn)
    {
        ChangeViewTarget(this);
    }
    SpectatorPawn->OnUnpossessed();
    if (UWorld* World = GetWorld())
    {
        World->DestroyActor(SpectatorPawn, false, true);
    }
    // AssignSpectatorPawn only acts while spectating; the reference must go in any state.
    SpectatorPawn = nullptr;
    AssignSpectatorPawn(nullptr);
}

void APlayerController::StoreSpawnLocation(const FVector& Location)
{
    SpawnLocation = Location;
}

void APlayerController::SetInitialLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation)
{
    AController::SetInitialLocationAndRotation(NewLocation, NewRotation);
    StoreSpawnLocation(NewLocation);
    // An existing spectator pawn is moved to the new location as well.
    if (SpectatorPawn != nullptr)
    {
        SpectatorPawn->TeleportTo(NewLocation, NewRotation, false, true);
    }
}

void APlayerController::BecomeSpectatorOnly()
{
    SwitchState(NAME_Spectating());
    if (PlayerState != nullptr)
    {
        PlayerState->bIsSpectator = true;
        PlayerState->bOnlySpectator = true;
    }
    // Spectator-only players never wait to play, so StartFire and ServerRestartPlayer do not
    // restart them.
    bWaitingToPlay = false;
}

void APlayerController::Reset()
{
    if (Pawn != nullptr)
    {
        HandlePawnDestroying(Pawn);
        UnPossess();
    }
    AController::Reset();
    ChangeViewTarget(this);
    RestoreCameraMode();
    // After a reset the controller waits to play unless its player state is spectator-only, and it
    // then spectates.
    bWaitingToPlay = PlayerState == nullptr || !PlayerState->bOnlySpectator;
    SwitchState(NAME_Spectating());
}

void APlayerController::ClientReset_Implementation()
{
    RestoreCameraMode();
    ChangeViewTarget(this);
    // The client side of Reset, with the same rule for waiting to play.
    bWaitingToPlay = PlayerState == nullptr || !PlayerState->bOnlySpectator;
    SwitchState(NAME_Spectating());
}

// ---------------------------------------------------------------- pausing

void APlayerController::Pause()
{
    ServerPause();
}

bool APlayerController::ServerPause_Validate()
{
    return IsLocalController();
}

void APlayerController::ServerPause_Implementation()
{
    UWorld* World = GetWorld();
    AWorldSettings* Settings = World != nullptr ? World->GetWorldSettings() : nullptr;
    // Toggles: a world that has a pauser is unpaused, and otherwise a pause is requested.
    const bool bPaused = Settings != nullptr && Settings->Pauser != nullptr;
    RequestPause(!bPaused);
}

bool APlayerController::RequestPause(bool bPause, FCanUnpause CanUnpauseDelegate)
{
    UWorld* World = GetWorld();
    AGameMode* GameMode = World != nullptr ? World->AuthorityGameMode : nullptr;
    // Only the authority's game mode pauses; clients, and worlds without a game mode, get false.
    if (GetNetMode() == NM_Client || GameMode == nullptr)
    {
        return false;
    }
    if (bPause)
    {
        if (!CanUnpauseDelegate.IsBound())
        {
            // Without a delegate of the caller's, the controller may unpause while its player
            // state is the one that paused.
            TWeakObjectPtr<APlayerController> WeakThis(this);
            CanUnpauseDelegate = FCanUnpause::CreateLambda([WeakThis]() {
                APlayerController* Controller = WeakThis.Get();
                // A destroyed controller no longer blocks unpausing.
                return Controller == nullptr || Controller->CanUnpauseByDefault();
            });
        }
        return GameMode->SetPause(this, CanUnpauseDelegate);
    }
    // Unpausing clears the pause and always reports false.
    GameMode->ClearPause();
    return false;
}

bool APlayerController::CanUnpauseByDefault()
{
    UWorld* World = GetWorld();
    AWorldSettings* Settings = World != nullptr ? World->GetWorldSettings() : nullptr;
    // True only when this controller's player state is the world's current pauser.
    return Settings != nullptr && Settings->Pauser == PlayerState;
}

void APlayerController::SetName(const FString& S)
{
    if (!S.IsEmpty())
    {
        ServerChangeName(S);
    }
}

// ---------------------------------------------------------------- destruction

void APlayerController::Destroyed()
{
    if (Pawn != nullptr)
    {
        // On the authority, a controller with no player destroys its pawn; otherwise it only
        // releases it.
        if (Player == nullptr && Role == ROLE_Authority)
        {
            DestroyPawnOnLeave();
        }
        else
        {
            UnPossess();
        }
    }
    if (SpectatorPawn != nullptr)
    {
        RemoveSpectatorPawn();
    }
    UWorld* World = GetWorld();
    if (World != nullptr)
    {
        if (MyHUD != nullptr)
        {
            World->DestroyActor(MyHUD);
            MyHUD = nullptr;
        }
        if (PlayerCameraManager != nullptr)
        {
            World->DestroyActor(PlayerCameraManager);
            PlayerCameraManager = nullptr;
        }
        if (World->AuthorityGameMode != nullptr)
        {
            // Pauses held by this controller are removed so they do not outlive it.
            World->AuthorityGameMode->RemovePausersOwnedBy(this);
        }
    }
    PlayerInput = nullptr;
    CheatManager = nullptr;
    Super::Destroyed();
}

void APlayerController::DestroyPawnOnLeave()
{
    if (Pawn != nullptr)
    {
        if (UWorld* World = GetWorld())
        {
            World->DestroyActor(Pawn);
        }
        // Pawn is cleared through AssignPawn, which also stores the spawn location.
        AssignPawn(nullptr);
    }
}

void APlayerController::EndPlay(EEndPlayReason EndPlayReason)
{
    // Force feedback and the touch interface come with the input system; nothing to release yet.
    Super::EndPlay(EndPlayReason);
}

void APlayerController::ReleasePlayerState()
{
    UWorld* World = GetWorld();
    if (World != nullptr && World->AuthorityGameMode != nullptr && PlayerState != nullptr)
    {
        // The player state is handed to the game mode's inactive players before the controller
        // drops its reference.
        World->AuthorityGameMode->AddInactivePlayer(PlayerState, this);
    }
    PlayerState = nullptr;
}

void APlayerController::DestroySilentAudioComponents()
{
}
