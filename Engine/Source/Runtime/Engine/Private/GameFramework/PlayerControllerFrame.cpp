// The player controller's frame: the actor tick that drives input, rotation and the camera
// target in a fixed order, the view target and view point, camera modes and the camera
// procedures that forward to the camera manager, the audio listener and hidden components.
//
// Order inside one tick matters: input fills PendingRotationInput, ApplyRotationInput consumes
// it through the camera manager, and the end of TickActor clears it, so look input never
// outlives its frame.
#include "GameFramework/PlayerController.h"

#include "Camera/CameraActor.h"
#include "Camera/PlayerCameraManager.h"
#include "Components/PrimitiveComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/LocalPlayer.h"
#include "Engine/Player.h"
#include "Engine/World.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/GameState.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerState.h"
#include "GameFramework/SpectatorPawn.h"
#include "Math/MathUtility.h"
#include "UObject/Class.h"

namespace
{
    // Differences above this many degrees snap instead of easing.
    constexpr float MaxBlendedViewRotationDelta = 22.57f;
    // Easing speed of the spectated view rotation: the share of the gap closed per second.
    constexpr float ViewRotationBlendRate = 24.f;
    // Seconds between spectator location reports of a client.
    constexpr float SpectatorSyncInterval = 0.25f;

    // One axis of BlendTargetViewRotation; the result is in [0, 360).
    float BlendViewAxis(float TargetAxis, float CurrentAxis, float DeltaSeconds)
    {
        float Target = FRotator::ClampAxis(TargetAxis);
        float Current = CurrentAxis;
        // Take the short way round: lift the smaller end by a turn.
        if (FMath::Abs(Current - Target) > 180.f)
        {
            if (Current < Target)
            {
                Current += 360.f;
            }
            else
            {
                Target += 360.f;
            }
        }
        const float Gap = Target - Current;
        const float NewAxis = FMath::Abs(Gap) > MaxBlendedViewRotationDelta
                                  ? Target
                                  : Current + Gap * FMath::Min(ViewRotationBlendRate * DeltaSeconds, 1.f);
        return FRotator::ClampAxis(NewAxis);
    }

    FVector RootLocationOf(const AActor* Actor)
    {
        const USceneComponent* Root = Actor != nullptr ? Actor->GetRootComponent() : nullptr;
        return Root != nullptr ? Root->GetComponentLocation() : FVector(0.f, 0.f, 0.f);
    }

    // A 16-bit packed angle back in degrees, [0, 360).
    float UnpackAngle(uint32 Packed)
    {
        return static_cast<float>(Packed & 0xFFFFu) * (360.f / 65536.f);
    }
}

// ---------------------------------------------------------------- actor tick

void APlayerController::TickActor(float DeltaTime, ELevelTickType TickType, FActorTickFunction& ThisTickFunction)
{
    (void)ThisTickFunction;

    // A paused world only keeps input alive: no rotation, no camera work.
    if (TickType == LEVELTICK_PauseTick && !ShouldPerformFullTickWhenPaused())
    {
        if (PlayerInput != nullptr)
        {
            TickInput(DeltaTime, true);
        }
        PendingRotationInput = FRotator(0.f, 0.f, 0.f);
        if (!IsPendingKill())
        {
            Tick(DeltaTime);
        }
        return;
    }

    // A server does not drive a controller owned by a remote client.
    const bool bIsClient = GetNetMode() == NM_Client;
    const bool bDrivesPlayer = bIsClient || RemoteRole != ROLE_AutonomousProxy || IsLocalPlayerController();

    if (bDrivesPlayer)
    {
        if (Role > ROLE_SimulatedProxy)
        {
            if (PlayerInput != nullptr)
            {
                TickPlayer(DeltaTime);
            }
            else if (Cast<ULocalPlayer>(Player) != nullptr)
            {
                SetupInputSystem();
                if (PlayerInput != nullptr)
                {
                    TickPlayer(DeltaTime);
                }
            }

            if (IsPendingKill())
            {
                return;
            }

            if (PlayerCameraManager != nullptr)
            {
                APawn* const TargetPawn = PlayerCameraManager->GetViewTargetPawn();
                if (TargetPawn != nullptr && TargetPawn != Pawn)
                {
                    BlendTargetViewRotation(TargetPawn, DeltaTime);
                }
            }
        }
    }
    else
    {
        // The movement check of a remote client's stale pawn needs movement components with
        // server prediction data; pawns have none yet, so only the view rotation is kept.
        if (PlayerCameraManager != nullptr)
        {
            APawn* const TargetPawn = PlayerCameraManager->GetViewTargetPawn();
            if (TargetPawn != nullptr && TargetPawn != Pawn)
            {
                TargetViewRotation = TargetPawn->GetViewRotation();
            }
        }
    }

    if (!IsPendingKill())
    {
        Tick(DeltaTime);
    }
    PendingRotationInput = FRotator(0.f, 0.f, 0.f);
}

void APlayerController::TickPlayer(float DeltaSeconds)
{
    if (!bShortTimeoutSent)
    {
        bShortTimeoutSent = true;
        ServerShortTimeout();
    }

    TickInput(DeltaSeconds, DeltaSeconds == 0.f);

    UPlayer* const OwningPlayer = Cast<UPlayer>(Player);
    if (OwningPlayer == nullptr || OwningPlayer->PlayerController != this)
    {
        return;
    }

    bool bUpdateRotation = false;
    if (StateName == NAME_Playing())
    {
        if (Pawn == nullptr)
        {
            SwitchState(NAME_Inactive());
        }
        else if (Pawn == AcknowledgedPawn)
        {
            bUpdateRotation = true;
        }
    }

    // Also reached in the frame in which Playing lost its pawn.
    if (StateName == NAME_Inactive())
    {
        if (Role < ROLE_Authority)
        {
            CheckClientPossessionThrottled();
        }
        bUpdateRotation = !IsRespawnFrozen();
    }
    else if (StateName == NAME_Spectating())
    {
        if (Role < ROLE_Authority)
        {
            SyncSpectatorStateThrottled();
        }
        ApplyRotationInput(DeltaSeconds);
        return;
    }

    if (bUpdateRotation)
    {
        ApplyRotationInput(DeltaSeconds);
    }
}

void APlayerController::SyncSpectatorStateThrottled()
{
    UWorld* const World = GetWorld();
    if (World == nullptr || StateName != NAME_Spectating())
    {
        return;
    }
    const float Now = World->GetTimeSeconds();
    if (Now - LastSpectatorStateSynchTime > SpectatorSyncInterval)
    {
        ServerSetSpectatorLocation(GetFocalLocation());
        LastSpectatorStateSynchTime = Now;
    }
}

void APlayerController::ApplyRotationInput(float DeltaSeconds)
{
    FRotator ViewRotation = AController::GetControlRotation();
    FRotator DeltaRotation = PendingRotationInput;

    // The camera manager adds the delta and applies its view limits; without one the control
    // rotation stays as it is. No head-mounted display exists to turn the view further.
    if (PlayerCameraManager != nullptr)
    {
        PlayerCameraManager->ProcessViewRotation(DeltaSeconds, ViewRotation, DeltaRotation);
    }

    AController::SetControlRotation(ViewRotation);

    if (APawn* const Controlled = GetControlledOrSpectator())
    {
        Controlled->FaceRotation(ViewRotation, DeltaSeconds);
    }
}

void APlayerController::BlendTargetViewRotation(APawn* ViewTargetPawn, float DeltaSeconds)
{
    (void)ViewTargetPawn;
    SmoothedTargetViewRotation.Pitch =
        BlendViewAxis(TargetViewRotation.Pitch, SmoothedTargetViewRotation.Pitch, DeltaSeconds);
    SmoothedTargetViewRotation.Yaw =
        BlendViewAxis(TargetViewRotation.Yaw, SmoothedTargetViewRotation.Yaw, DeltaSeconds);
    SmoothedTargetViewRotation.Roll =
        BlendViewAxis(TargetViewRotation.Roll, SmoothedTargetViewRotation.Roll, DeltaSeconds);
}

void APlayerController::UpdateCameraManager(float DeltaSeconds)
{
    if (PlayerCameraManager != nullptr)
    {
        PlayerCameraManager->UpdateCamera(DeltaSeconds);
    }
}

// ---------------------------------------------------------------- view target

AActor* APlayerController::GetViewTarget() const
{
    // The camera manager repairs a stale target while answering.
    return PlayerCameraManager != nullptr ? PlayerCameraManager->GetViewTarget() : nullptr;
}

void APlayerController::ChangeViewTarget(AActor* NewViewTarget, FViewTargetTransitionParams TransitionParams)
{
    // A director track would take NewViewTarget as the target it returns to at its end;
    // cinematic tracks do not exist, so ControllingDirTrackInst holds nothing to tell.
    if (PlayerCameraManager != nullptr)
    {
        PlayerCameraManager->SetViewTarget(NewViewTarget, TransitionParams);
    }
}

void APlayerController::AutoSelectViewTarget(AActor* NewViewTarget)
{
    if (!bAutoManageActiveCameraTarget)
    {
        return;
    }
    if (GetNetMode() == NM_Client)
    {
        // A client keeps a camera the level placed for one of its players.
        const ACameraActor* const Current = Cast<ACameraActor>(GetViewTarget());
        if (Current != nullptr && Current->GetAutoActivatePlayerIndex() != -1)
        {
            return;
        }
    }
    else if (ACameraActor* const AutoCamera = FindAutoActivateCamera())
    {
        ChangeViewTarget(AutoCamera);
        return;
    }
    ChangeViewTarget(NewViewTarget);
}

ACameraActor* APlayerController::FindAutoActivateCamera() const
{
    UWorld* const World = GetWorld();
    if (World == nullptr || GetNetMode() == NM_Client)
    {
        return nullptr;
    }
    // Stale entries keep their positions: the index is this controller's slot in the list.
    int32 PlayerIndex = INDEX_NONE;
    for (int32 Index = 0; Index < World->PlayerControllerRefs.Num(); ++Index)
    {
        if (World->PlayerControllerRefs[Index].Get() == this)
        {
            PlayerIndex = Index;
            break;
        }
    }
    if (PlayerIndex == INDEX_NONE)
    {
        return nullptr;
    }
    for (const TWeakObjectPtr<ACameraActor>& Ref : World->AutoCameraRefs)
    {
        ACameraActor* const Camera = Ref.Get();
        if (Camera != nullptr && Camera->GetAutoActivatePlayerIndex() == PlayerIndex)
        {
            return Camera;
        }
    }
    return nullptr;
}

APlayerState* APlayerController::FindNextViewablePlayer(int32 Direction)
{
    UWorld* const World = GetWorld();
    AGameState* const GameState = World != nullptr ? Cast<AGameState>(World->GameState) : nullptr;
    if (GameState == nullptr || Direction == 0)
    {
        return nullptr;
    }
    const TArray<APlayerState*>& Players = GameState->PlayerArray;
    AGameMode* const GameMode = World->AuthorityGameMode;

    int32 Start = INDEX_NONE;
    if (PlayerCameraManager != nullptr && PlayerCameraManager->ViewTarget.PlayerState != nullptr)
    {
        Start = Players.Find(PlayerCameraManager->ViewTarget.PlayerState);
    }

    auto IsViewable = [this, GameMode](APlayerState* Candidate) {
        const AController* const Owner = Candidate != nullptr ? Cast<AController>(Candidate->GetOwner()) : nullptr;
        return Owner != nullptr && Owner->GetPawn() != nullptr &&
               (GameMode == nullptr || GameMode->CanSpectate(this, Candidate));
    };

    // Walk away from the start; on leaving the list, start once more just outside the other end.
    int32 Index = Start;
    bool bWrapped = false;
    for (;;)
    {
        Index += Direction;
        if (Index < 0 || Index >= Players.Num())
        {
            if (bWrapped)
            {
                return nullptr;
            }
            bWrapped = true;
            Index = Index < 0 ? Players.Num() : INDEX_NONE;
            continue;
        }
        if (IsViewable(Players[Index]))
        {
            return Players[Index];
        }
    }
}

void APlayerController::CycleViewedPlayer(int32 Direction)
{
    if (APlayerState* const Next = FindNextViewablePlayer(Direction))
    {
        ChangeViewTarget(Next);
    }
}

void APlayerController::ServerViewNextPlayer_Implementation()
{
    if (StateName == NAME_Spectating())
    {
        CycleViewedPlayer(1);
    }
}

void APlayerController::ServerViewPrevPlayer_Implementation()
{
    if (StateName == NAME_Spectating())
    {
        CycleViewedPlayer(-1);
    }
}

void APlayerController::ServerViewSelf_Implementation(FViewTargetTransitionParams TransitionParams)
{
    if (StateName == NAME_Spectating())
    {
        RestoreCameraMode();
        ChangeViewTarget(this, TransitionParams);
        ClientSetViewTarget(this, TransitionParams);
    }
}

void APlayerController::ServerVerifyViewTarget_Implementation()
{
    AActor* const Target = GetViewTarget();
    if (Target != this)
    {
        ClientSetViewTarget(Target, FViewTargetTransitionParams());
    }
}

void APlayerController::ClientSetViewTarget_Implementation(AActor* A, FViewTargetTransitionParams TransitionParams)
{
    if (PlayerCameraManager == nullptr || PlayerCameraManager->bClientSimulatingViewTarget)
    {
        return;
    }
    if (A == nullptr)
    {
        ServerVerifyViewTarget();
        return;
    }
    if (StateName == NAME_Inactive() && A == this)
    {
        return;
    }
    ChangeViewTarget(A, TransitionParams);
}

void APlayerController::SetDirectorTrack(UObject* Track, bool bSimulateViewTarget)
{
    ControllingDirTrackInst = Track;
    if (PlayerCameraManager != nullptr)
    {
        PlayerCameraManager->bClientSimulatingViewTarget = Track != nullptr && bSimulateViewTarget;
    }
}

void APlayerController::OnDirectorControlChanged(bool bNowControlling, AActor* CinematicActor)
{
    (void)CinematicActor;
    // The client showed its own view target while the track ran; ask for the real one.
    if (!bNowControlling && GetNetMode() == NM_Client && PlayerCameraManager != nullptr &&
        PlayerCameraManager->bClientSimulatingViewTarget)
    {
        ServerVerifyViewTarget();
    }
}

// ---------------------------------------------------------------- view points

void APlayerController::GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
    if (PlayerCameraManager != nullptr && PlayerCameraManager->CameraCache.TimeStamp > 0.f)
    {
        OutLocation = PlayerCameraManager->CameraCache.POV.Location;
        OutRotation = PlayerCameraManager->CameraCache.POV.Rotation;
        return;
    }
    const AActor* const Target = GetViewTarget();
    if (Target == nullptr)
    {
        GetActorEyesViewPoint(OutLocation, OutRotation);
        return;
    }
    const USceneComponent* const Root = Target->GetRootComponent();
    OutLocation = Root != nullptr ? Root->GetComponentLocation() : FVector(0.f, 0.f, 0.f);
    OutRotation = Root != nullptr ? Root->GetComponentRotation() : FRotator(0.f, 0.f, 0.f);
}

void APlayerController::GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
    if (const APawn* const Controlled = GetControlledOrSpectator())
    {
        Controlled->GetActorEyesViewPoint(OutLocation, OutRotation);
        return;
    }
    OutLocation = PlayerCameraManager != nullptr ? PlayerCameraManager->CameraCache.POV.Location : SpawnLocation;
    OutRotation = GetControlRotation();
}

FVector APlayerController::GetFocalLocation() const
{
    if (const APawn* const Controlled = GetControlledOrSpectator())
    {
        return RootLocationOf(Controlled);
    }
    return SpawnLocation;
}

void APlayerController::ComputeCameraView(float DeltaTime, FMinimalViewInfo& OutResult)
{
    (void)DeltaTime;
    OutResult.Location = GetFocalLocation();
    OutResult.Rotation = GetControlRotation();
}

// ---------------------------------------------------------------- camera mode and camera procedures

void APlayerController::ChangeCameraMode(FName NewCamMode)
{
    if (PlayerCameraManager != nullptr)
    {
        PlayerCameraManager->CameraStyle = NewCamMode;
    }
    // A dedicated server has no screen of its own: the client must switch its camera too.
    if (GetNetMode() == NM_DedicatedServer)
    {
        ClientSetCameraMode(NewCamMode);
    }
}

void APlayerController::RestoreCameraMode()
{
    ChangeCameraMode(PlayerCameraManager != nullptr ? PlayerCameraManager->CameraStyle : FName(TEXT("Default")));
}

void APlayerController::FOV(float NewFOV)
{
    if (PlayerCameraManager != nullptr)
    {
        PlayerCameraManager->LockFOV(NewFOV);
    }
}

void APlayerController::ServerCamera_Implementation(FName NewMode)
{
    ChangeCameraMode(NewMode);
}

void APlayerController::ClientSetCameraMode_Implementation(FName NewCamMode)
{
    if (PlayerCameraManager != nullptr)
    {
        PlayerCameraManager->CameraStyle = NewCamMode;
    }
}

void APlayerController::ClientSetCameraFade_Implementation(bool bEnableFading, FColor FadeColor, FVector2D FadeAlpha,
                                                           float FadeTime, bool bFadeAudio)
{
    APlayerCameraManager* const Camera = PlayerCameraManager;
    if (Camera == nullptr)
    {
        return;
    }
    Camera->bEnableFading = bEnableFading;
    if (bEnableFading)
    {
        Camera->FadeColor = FadeColor;
        Camera->FadeAlpha = FadeAlpha;
        Camera->FadeTime = FadeTime;
        Camera->FadeTimeRemaining = FadeTime;
        Camera->bFadeAudio = bFadeAudio;
    }
    else
    {
        // Stopping a fade holds the colour at its end value.
        Camera->FadeAmount = Camera->FadeAlpha.Y;
    }
}

// Shakes, camera animations and lens effects belong to the camera manager's effect layer, which
// does not exist yet: until it does these calls change nothing.
void APlayerController::ClientPlayCameraShake_Implementation(UClass*, float, uint8, FRotator) {}
void APlayerController::ClientStopCameraShake_Implementation(UClass*) {}
void APlayerController::ClientPlayCameraAnim_Implementation(UObject*, float, float, float, float, bool, bool, uint8,
                                                            FRotator)
{
}
void APlayerController::ClientStopCameraAnim_Implementation(UObject*) {}
void APlayerController::ClientSpawnCameraLensEffect_Implementation(UClass*) {}
void APlayerController::ClientClearCameraLensEffects_Implementation() {}

void APlayerController::ServerUpdateCamera_Implementation(FVector_NetQuantize CamLoc, int32 CamPitchAndYaw)
{
    APlayerCameraManager* const Camera = PlayerCameraManager;
    if (Camera == nullptr || Camera->bDebugClientSideCamera)
    {
        // The debug mode keeps the server's own camera to compare with the client's; its
        // markers need debug drawing, which has no line batchers to draw into yet.
        return;
    }
    // Yaw travels in the high 16 bits, pitch in the low 16 bits.
    const uint32 Packed = static_cast<uint32>(CamPitchAndYaw);
    FMinimalViewInfo NewPOV = Camera->CameraCache.POV;
    NewPOV.Location = CamLoc;
    NewPOV.Rotation = FRotator(UnpackAngle(Packed), UnpackAngle(Packed >> 16), 0.f);
    Camera->FillCameraCache(NewPOV);
}

// ---------------------------------------------------------------- audio listener

void APlayerController::GetListenerPlacement(FVector& OutLocation, FVector& OutFrontDir, FVector& OutRightDir)
{
    FVector Location;
    FRotator Rotation;
    if (bListenerOverridden)
    {
        if (const USceneComponent* const Attach = ListenerAttachComponent.Get())
        {
            Rotation = Attach->GetComponentRotation() + ListenerRotationOffset;
            Location = Attach->GetComponentLocation() + Rotation.Rotate(ListenerLocationOffset);
        }
        else
        {
            Location = ListenerLocationOffset;
            Rotation = ListenerRotationOffset;
        }
    }
    else
    {
        GetPlayerViewPoint(Location, Rotation);
    }
    FVector XAxis;
    FVector YAxis;
    FVector ZAxis;
    Rotation.GetAxes(XAxis, YAxis, ZAxis);
    OutLocation = Location;
    OutFrontDir = XAxis;
    OutRightDir = YAxis;
}

// ---------------------------------------------------------------- hidden components

void APlayerController::CollectHiddenComponents(const FVector& ViewLocation, TSet<uint64>& HiddenComponents)
{
    BeforeHiddenComponentsBuilt(ViewLocation);

    auto AddIfRegistered = [&HiddenComponents](const UPrimitiveComponent* Primitive) {
        if (Primitive != nullptr && Primitive->IsRegistered())
        {
            HiddenComponents.Add(Primitive->ComponentId);
        }
    };

    for (int32 Index = 0; Index < HiddenActors.Num();)
    {
        AActor* const Hidden = HiddenActors[Index];
        if (Hidden == nullptr)
        {
            HiddenActors.RemoveAt(Index);
            continue;
        }
        for (UActorComponent* Component : Hidden->OwnedComponents)
        {
            const UPrimitiveComponent* const Primitive = Cast<UPrimitiveComponent>(Component);
            if (Primitive == nullptr || !Primitive->IsRegistered())
            {
                continue;
            }
            AddIfRegistered(Primitive);
            for (const USceneComponent* Child : Primitive->AttachChildren)
            {
                AddIfRegistered(Cast<UPrimitiveComponent>(Child));
            }
        }
        ++Index;
    }

    AfterHiddenComponentsBuilt(ViewLocation, HiddenComponents);
}
