// The player camera manager's view targets and per-frame camera update.
//
// The view is computed per target record (FTViewTarget): the current target's view, and while
// a blend runs the pending target's view, blended by weight. Records are repaired before use
// (CheckViewTarget), so a target destroyed mid-frame falls back to the owner's pawn and then to
// the owner itself instead of leaving the camera without a view.
#include "Camera/PlayerCameraManager.h"

#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "Camera/CameraModifier.h"
#include "CollisionQueryParams.h"
#include "Components/SceneComponent.h"
#include "DebugDisplayInfo.h"
#include "Engine/Canvas.h"
#include "Engine/Engine.h"
#include "Engine/EngineTypes.h"
#include "Engine/World.h"
#include "GameFramework/Controller.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "GameFramework/WorldSettings.h"
#include "Math/MathUtility.h"
#include "Math/Quat.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

#include "GameFramework/NativeCatalogues.h"

#include <cmath>

namespace
{
// Each accessor builds its name once on the first call and returns the same object afterwards.
// UpdateViewTarget compares CameraStyle against these names, and the constructor starts with
// Default, which none of the named branches matches.
const FName& NameDefault() { static const FName Name(TEXT("Default")); return Name; }
const FName& NameFixed() { static const FName Name(TEXT("Fixed")); return Name; }
const FName& NameThirdPerson() { static const FName Name(TEXT("ThirdPerson")); return Name; }
const FName& NameFreeCam() { static const FName Name(TEXT("FreeCam")); return Name; }
const FName& NameFreeCamDefault() { static const FName Name(TEXT("FreeCam_Default")); return Name; }
const FName& NameFirstPerson() { static const FName Name(TEXT("FirstPerson")); return Name; }
// The script event that BlueprintUpdateCamera raises.
const FName& NameBlueprintUpdateCamera() { static const FName Name(TEXT("BlueprintUpdateCamera")); return Name; }

bool IsLive(const AActor* Actor)
{
    // Non-null and not pending kill; used to decide whether a view target or player state can
    // still be used.
    return Actor != nullptr && !Actor->IsPendingKill();
}

bool IsLiveAndNotDying(const AActor* Actor)
{
    // Also excludes an actor whose kill is pending; used for the owner's pawn fallback and before
    // telling a remote client.
    return IsLive(Actor) && !Actor->bPendingKillPending;
}

// The shortest signed turn from From to To, in (-180, 180].
float ShortestAngleTo(float From, float To)
{
    // ClampAxis brings the difference into [0, 360) and anything past 180 becomes the negative
    // turn. From 350 to 10: ClampAxis(-340) = 20, so +20. From 10 to 350: 340 becomes -20.
    float Delta = FRotator::ClampAxis(To - From);
    if (Delta > 180.f)
    {
        Delta -= 360.f;
    }
    return Delta;
}

// A printf format paired with the value it prints.
struct FCompactField
{
    const TCHAR* Format;
    float Value;
};

// Zero when each of the three Tested values is below 0.0001 in size, else Open followed by the
// Fields that are not below 1e-8 in size, comma-separated, and ")".
FString CompactTriple(const TCHAR* Zero, const TCHAR* Open, const float (&Tested)[3], const FCompactField (&Fields)[3])
{
    // Example: (1, 0.00005, 0) is not all below 0.0001. X prints, Y is above 1e-8 and prints as
    // 0.00, and Z is skipped, giving "V(X=1.00, Y=0.00)". (0.00005, 0, 0) gives "V(0)".
    if (std::fabs(Tested[0]) < 0.0001f && std::fabs(Tested[1]) < 0.0001f && std::fabs(Tested[2]) < 0.0001f)
    {
        return FString(Zero);
    }
    FString Text = Open;
    bool bFirst = true;
    for (const FCompactField& Field : Fields)
    {
        // Tiny but nonzero values still print, as 0.00.
        if (std::fabs(Field.Value) < 1e-8f)
        {
            continue;
        }
        if (!bFirst)
        {
            Text += TEXT(", ");
        }
        Text += FString::Printf(Field.Format, Field.Value);
        bFirst = false;
    }
    Text += TEXT(")");
    return Text;
}

// "V(0)" when every component is below 0.0001 in size, else the components that are not
// below 1e-8 as "X=%.2f" and so on.
FString CompactVector(const FVector& V)
{
    // Used only by DisplayDebug to keep the location text short.
    return CompactTriple(TEXT("V(0)"), TEXT("V("), {V.X, V.Y, V.Z},
                         {{TEXT("X=%.2f"), V.X}, {TEXT("Y=%.2f"), V.Y}, {TEXT("Z=%.2f"), V.Z}});
}

// The zero test looks at the normalized rotator, the text shows the rotator as given.
FString CompactRotator(const FRotator& R)
{
    // Normalizing first means a whole turn counts as zero. Yaw 360 normalizes to 0 and gives
    // "R(0)", while Yaw 90 gives "R(Y=90.00)".
    const FRotator Normalized = R.GetNormalized();
    return CompactTriple(TEXT("R(0)"), TEXT("R("), {Normalized.Pitch, Normalized.Yaw, Normalized.Roll},
                         {{TEXT("P=%.2f"), R.Pitch}, {TEXT("Y=%.2f"), R.Yaw}, {TEXT("R=%.2f"), R.Roll}});
}
} // namespace

// ---------------------------------------------------------------- shared camera types

float FViewTargetTransitionParams::GetBlendAlpha(float TimePct) const
{
    // Maps the fraction of blend time elapsed, 0 to 1, to the weight given to the incoming view.
    // Cubic at 0.25 gives 3*0.0625 - 2*0.015625 = 0.15625. EaseIn with BlendExp 2 at 0.5 gives
    // 0.25, while EaseOut gives about 0.707.
    switch (BlendFunction)
    {
    case VTBlend_Linear:
        return TimePct;
    case VTBlend_Cubic:
        return 3.f * TimePct * TimePct - 2.f * TimePct * TimePct * TimePct;
    case VTBlend_EaseIn:
        return std::pow(TimePct, BlendExp);
    case VTBlend_EaseOut:
        return std::pow(TimePct, 1.f / BlendExp);
    case VTBlend_EaseInOut:
        // The two halves meet at 0.5. With BlendExp 2 the weight at 0.25 is 0.5*(0.5)^2 = 0.125,
        // and at 0.5 it is 1 - 0.5*1 = 0.5.
        if (TimePct < 0.5f)
        {
            return 0.5f * std::pow(2.f * TimePct, BlendExp);
        }
        return 1.f - 0.5f * std::pow(2.f * (1.f - TimePct), BlendExp);
    default:
        // An unknown blend function gives full weight, so the incoming view shows at once.
        return 1.f;
    }
}

void FMinimalViewInfo::BlendViewInfo(const FMinimalViewInfo& Other, float Weight)
{
    // Location, FOV, ortho width and aspect ratio are interpolated linearly; projection mode and
    // post-process settings are left as they were.
    Location = Location + (Other.Location - Location) * Weight;
    // Each rotation axis takes the shortest turn. Yaw 350 toward 10 at weight 0.5 becomes 350 +
    // 20*0.5 = 360, not 180. The result is not clamped, so it can leave [0, 360).
    Rotation.Pitch += ShortestAngleTo(Rotation.Pitch, Other.Rotation.Pitch) * Weight;
    Rotation.Yaw += ShortestAngleTo(Rotation.Yaw, Other.Rotation.Yaw) * Weight;
    Rotation.Roll += ShortestAngleTo(Rotation.Roll, Other.Rotation.Roll) * Weight;
    FOV += (Other.FOV - FOV) * Weight;
    OrthoWidth += (Other.OrthoWidth - OrthoWidth) * Weight;
    AspectRatio += (Other.AspectRatio - AspectRatio) * Weight;
    // Aspect-ratio constraint stays on if either view has it.
    bConstrainAspectRatio = bConstrainAspectRatio || Other.bConstrainAspectRatio;
}

bool FMinimalViewInfo::Equals(const FMinimalViewInfo& Other) const
{
    // Exact float comparison, and post-process settings are not compared. UpdateViewTarget relies
    // on this through FTViewTarget::Equal to spot the outgoing record.
    return Location == Other.Location && Rotation == Other.Rotation && FOV == Other.FOV
           && OrthoWidth == Other.OrthoWidth && AspectRatio == Other.AspectRatio
           && bConstrainAspectRatio == Other.bConstrainAspectRatio && ProjectionMode == Other.ProjectionMode
           && PostProcessBlendWeight == Other.PostProcessBlendWeight;
}

// ---------------------------------------------------------------- view target records

bool FTViewTarget::Equal(const FTViewTarget& Other) const
{
    // Same target, same player state and an equal view, as tested by FMinimalViewInfo::Equals.
    return Target == Other.Target && PlayerState == Other.PlayerState && POV.Equals(Other.POV);
}

APawn* FTViewTarget::GetTargetPawn() const
{
    // A pawn target is its own pawn, a controller target gives its possessed pawn, and any other
    // actor gives null.
    if (APawn* const Pawn = Cast<APawn>(Target))
    {
        return Pawn;
    }
    if (AController* const Controller = Cast<AController>(Target))
    {
        return Controller->Pawn;
    }
    return nullptr;
}

// Repairs a record in place before use. PlayerState is derived from the target's kind. A target
// that stands for a player but is not that player's live pawn is replaced by the pawn. A target
// that is missing or dead falls back to the owner's pawn and then to the owner itself. Without an
// owning controller the record is left untouched.
void FTViewTarget::CheckViewTarget(APlayerController* OwningController)
{
    if (OwningController == nullptr)
    {
        return;
    }
    APlayerCameraManager* const Camera = OwningController->PlayerCameraManager;

    if (Target == nullptr)
    {
        // No target means the owning controller views itself, with no player state.
        Target = OwningController;
        PlayerState = nullptr;
    }
    else if (Target == OwningController)
    {
        PlayerState = nullptr;
    }
    else if (AController* const Controller = Cast<AController>(Target))
    {
        // Another controller, such as a spectated player's, carries its player state. The check
        // below then moves the view to that controller's pawn.
        PlayerState = Controller->PlayerState;
    }
    else if (APawn* const Pawn = Cast<APawn>(Target))
    {
        PlayerState = Pawn->PlayerState;
    }
    else if (APlayerState* const State = Cast<APlayerState>(Target))
    {
        PlayerState = State;
    }
    else
    {
        PlayerState = nullptr;
    }

    if (IsLive(PlayerState))
    {
        APawn* const TargetPawn = Cast<APawn>(Target);
        // True only when the target is a live pawn that still belongs to this player state. A
        // controller or player-state target, or a pawn that lost its state, fails the test.
        const bool bLivePawnOfState = IsLive(TargetPawn) && TargetPawn->PlayerState == PlayerState;
        if (!bLivePawnOfState)
        {
            // Clearing the target first gives AssignViewTarget no old target, so it does not
            // return early on a repeat target and does not call EndViewTarget.
            Target = nullptr;
            AController* const StateOwner = Cast<AController>(PlayerState->GetOwner());
            if (StateOwner != nullptr && IsLive(StateOwner->Pawn) && Camera != nullptr)
            {
                Camera->AssignViewTarget(StateOwner->Pawn, *this);
            }
            else
            {
                // With no live pawn to show, the player state is dropped and the live-target check
                // below chooses a fallback.
                PlayerState = nullptr;
            }
        }
    }

    if (!IsLive(Target))
    {
        // The owner's pawn is preferred only if it is live and not dying; otherwise the controller
        // itself.
        AActor* Fallback = OwningController;
        if (IsLiveAndNotDying(OwningController->Pawn))
        {
            Fallback = OwningController->Pawn;
        }
        if (Camera != nullptr)
        {
            Camera->AssignViewTarget(Fallback, *this);
        }
        else
        {
            // Without a camera manager the target is set directly, so BecomeViewTarget and
            // EndViewTarget are not called.
            Target = Fallback;
        }
    }
}

// ---------------------------------------------------------------- construction

APlayerCameraManager::APlayerCameraManager(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    // The scene component is the root, so SetActorLocationAndRotation in UpdateViewTarget moves it
    // with the view.
    TransformComponent = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("TransformComponent0")));
    RootComponent = TransformComponent;
    // Default matches none of the named styles, so UpdateViewTarget takes its last branch and asks
    // the target or script for the view.
    CameraStyle = NameDefault();
    bReplicates = false;
    bHidden = true;
    bCanBeDamaged = false;
}

// ---------------------------------------------------------------- virtual operations

bool APlayerCameraManager::BlueprintUpdateCamera(AActor* CameraTarget, FVector& NewCameraLocation,
                                                 FRotator& NewCameraRotation, float& NewCameraFOV)
{
    // Field order matches the script event's parameters. The in-out values are copied in, handed
    // to the event by address, then copied back out whether or not the event returned true.
    struct FParms
    {
        AActor* CameraTarget;
        FVector NewCameraLocation;
        FRotator NewCameraRotation;
        float NewCameraFOV;
        // Starts false; UpdateViewTargetFromTarget uses the returned values only when this ends up
        // true.
        bool ReturnValue;
    } Parms{CameraTarget, NewCameraLocation, NewCameraRotation, NewCameraFOV, false};
    CallScriptEvent(NameBlueprintUpdateCamera(), &Parms);
    NewCameraLocation = Parms.NewCameraLocation;
    NewCameraRotation = Parms.NewCameraRotation;
    NewCameraFOV = Parms.NewCameraFOV;
    return Parms.ReturnValue;
}

APlayerController* APlayerCameraManager::GetOwningPlayerController() const
{
    return PCOwner;
}

void APlayerCameraManager::AssignViewTarget(AActor* NewTarget, FTViewTarget& VT,
                                            FViewTargetTransitionParams TransitionParams)
{
    // A null target or the record's current target changes nothing: no notifications, and the POV
    // defaults are kept.
    if (NewTarget == nullptr || NewTarget == VT.Target)
    {
        return;
    }
    AActor* const OldTarget = VT.Target;
    VT.Target = NewTarget;
    // The new target starts from the default aspect ratio and FOV.
    VT.POV.AspectRatio = DefaultAspectRatio;
    VT.POV.FOV = DefaultFOV;

    if (OldTarget != nullptr)
    {
        // The old target is told first, then the new one, so each sees the hand-over in that
        // order.
        OldTarget->EndViewTarget(PCOwner);
    }
    VT.Target->BecomeViewTarget(PCOwner);

    // Only a server or standalone instance tells a non-local owner's client, passing the
    // transition so the client can blend as well.
    if (PCOwner != nullptr && !PCOwner->IsLocalPlayerController() && GetNetMode() != NM_Client)
    {
        PCOwner->ClientSetViewTarget(VT.Target, TransitionParams);
    }
}

void APlayerCameraManager::UpdateCamera(float DeltaTime)
{
    // A missing owner or player counts as remote.
    const bool bRemotePlayersCamera = PCOwner == nullptr || PCOwner->Player == nullptr
                                      || !PCOwner->IsLocalPlayerController();
    // When remote cameras are driven from client-side updates, this instance skips computing the
    // frame unless client-side camera debugging is on.
    if (bRemotePlayersCamera && bUseClientSideCameraUpdates && !bDebugClientSideCamera)
    {
        return;
    }

    ComputeCameraFrame(DeltaTime);

    if (bShouldSendClientSideCameraUpdate && GetNetMode() == NM_Client && PCOwner != nullptr)
    {
        const FRotator& Rotation = CameraCache.POV.Rotation;
        // Yaw's short form goes in the upper 16 bits and pitch's in the lower 16; roll is not
        // sent.
        const int32 PackedRotation = (int32(FRotator::AngleToShort(Rotation.Yaw)) << 16)
                                     | int32(FRotator::AngleToShort(Rotation.Pitch));
        PCOwner->ServerUpdateCamera(FVector_NetQuantize(CameraCache.POV.Location), PackedRotation);
        // One update is sent per request: the flag must be set again before the next send.
        bShouldSendClientSideCameraUpdate = false;
    }
}

UCameraModifier* APlayerCameraManager::SpawnCameraModifier(UClass* ModifierClass)
{
    // Only subclasses of UCameraModifier are accepted, otherwise null is returned.
    if (ModifierClass == nullptr || !ModifierClass->IsChildOf(UCameraModifier::StaticClass()))
    {
        return nullptr;
    }
    // The camera is the outer; AddedToCamera registers the modifier in ModifierList.
    UCameraModifier* const Modifier = Cast<UCameraModifier>(NewObject<UObject>(this, ModifierClass));
    if (Modifier != nullptr)
    {
        Modifier->AddedToCamera(this);
    }
    return Modifier;
}

void APlayerCameraManager::ApplyCameraModifiers(float DeltaTime, FMinimalViewInfo& InOutPOV)
{
    // A copy is walked: a modifier may add or remove modifiers while it runs.
    const TArray<UCameraModifier*> Modifiers = ModifierList;
    // Disabled or null entries are skipped, and the first modifier that returns true stops the
    // chain for this frame.
    for (UCameraModifier* const Modifier : Modifiers)
    {
        if (Modifier == nullptr || Modifier->IsDisabled())
        {
            continue;
        }
        if (Modifier->ModifyCamera(this, DeltaTime, InOutPOV))
        {
            break;
        }
    }
    // The post-process blend cache is emptied after every pass, whatever the modifiers did.
    ClearCachedPPBlends();
}

void APlayerCameraManager::InitializeForController(APlayerController* PC)
{
    // The owner is set before SetViewTarget, which uses PCOwner both as the fallback for a null
    // target and in CheckViewTarget.
    CameraCache.POV.FOV = DefaultFOV;
    PCOwner = PC;
    SetViewTarget(PC);
    AWorldSettings* const Settings = GetWorldSettings();
    // Without world settings the color scale heads to (1, 1, 1), fading over five seconds.
    SetDesiredColorScale(Settings != nullptr ? Settings->DefaultColorScale : FVector(1.f, 1.f, 1.f), 5.0f);
    // Runs one frame with no elapsed time so the camera cache holds a view immediately.
    UpdateCamera(0.f);
}

float APlayerCameraManager::GetFOVAngle() const
{
    // A locked FOV overrides the computed view's FOV until UnlockFOV.
    return bLockedFOV ? LockedFOV : CameraCache.POV.FOV;
}

void APlayerCameraManager::LockFOV(float NewFOV)
{
    bLockedFOV = true;
    LockedFOV = NewFOV;
}

void APlayerCameraManager::UnlockFOV()
{
    bLockedFOV = false;
}

bool APlayerCameraManager::IsOrthographic() const
{
    return bIsOrthographic;
}

float APlayerCameraManager::GetOrthoWidth() const
{
    // Reports the default width, not the cached view's width, unless the width is locked.
    return bLockedOrthoWidth ? LockedOrthoWidth : DefaultOrthoWidth;
}

void APlayerCameraManager::LockOrthoWidth(float OrthoWidth)
{
    bLockedOrthoWidth = true;
    LockedOrthoWidth = OrthoWidth;
}

void APlayerCameraManager::UnlockOrthoWidth()
{
    bLockedOrthoWidth = false;
}

void APlayerCameraManager::SetDesiredColorScale(FVector NewColorScale, float InterpTime)
{
    // The first call turns scaling on and starts from the identity scale (1, 1, 1).
    if (!bEnableColorScaling)
    {
        bEnableColorScaling = true;
        ColorScale = FVector(1.f, 1.f, 1.f);
    }
    if (NewColorScale == ColorScale)
    {
        // An equal target scale starts nothing, and any interpolation already running continues.
        return;
    }
    UWorld* const World = GetWorld();
    OriginalColorScale = ColorScale;
    DesiredColorScale = NewColorScale;
    // Start time comes from world time, or zero without a world; ComputeCameraFrame measures
    // elapsed time from it.
    ColorScaleInterpStartTime = World != nullptr ? World->GetTimeSeconds() : 0.f;
    ColorScaleInterpDuration = InterpTime;
    bEnableColorScaleInterp = true;
}

void APlayerCameraManager::ComputeCameraFrame(float DeltaTime)
{
    UWorld* const World = GetWorld();
    const float Now = World != nullptr ? World->GetTimeSeconds() : 0.f;

    if (bEnableColorScaleInterp)
    {
        // A duration of zero or less lands on the desired scale at once.
        const float Elapsed = Now - ColorScaleInterpStartTime;
        // Example: from (1,1,1) to (0,0,0) over 2 seconds, 0.5 seconds in, T is 0.25 and the scale
        // is 0.75 on each axis. The interpolation turns off once T reaches 1.
        float T = ColorScaleInterpDuration > 0.f ? Elapsed / ColorScaleInterpDuration : 1.f;
        T = FMath::Clamp(T, 0.f, 1.f);
        ColorScale = OriginalColorScale + (DesiredColorScale - OriginalColorScale) * T;
        if (T == 1.f)
        {
            bEnableColorScaleInterp = false;
        }
    }

    // While a blend locks the outgoing view, the current record is neither repaired nor updated.
    // It stays frozen at the last-frame view that SetViewTarget copied into it.
    if (PendingViewTarget.Target == nullptr || !BlendParams.bLockOutgoing)
    {
        ViewTarget.CheckViewTarget(PCOwner);
        UpdateViewTarget(ViewTarget, DeltaTime);
    }

    FMinimalViewInfo NewPOV = ViewTarget.POV;

    if (PendingViewTarget.Target != nullptr)
    {
        // Time left shrinks before the test below, so a blend set with BlendTime 2 shows 1.5 left
        // after a 0.5 step, giving DurationPct (2 - 1.5) / 2 = 0.25.
        BlendTimeToGo -= DeltaTime;
        PendingViewTarget.CheckViewTarget(PCOwner);
        UpdateViewTarget(PendingViewTarget, DeltaTime);

        if (BlendTimeToGo > 0.f)
        {
            const float DurationPct = (BlendParams.BlendTime - BlendTimeToGo) / BlendParams.BlendTime;
            const float BlendPct = BlendParams.GetBlendAlpha(DurationPct);
            NewPOV = ViewTarget.POV;
            // Starts from the current record's view and moves toward the pending one by the eased
            // weight.
            NewPOV.BlendViewInfo(PendingViewTarget.POV, BlendPct);
        }
        else
        {
            // Once time runs out, the pending record becomes the current one and its view shows in
            // full. Clearing the pending target ends the blend.
            ViewTarget = PendingViewTarget;
            PendingViewTarget.Target = nullptr;
            BlendTimeToGo = 0.f;
            NewPOV = PendingViewTarget.POV;
        }
    }

    // FillCameraCache keeps the previous frame's view in LastFrameCameraCache; SetViewTarget
    // blends from that.
    FillCameraCache(NewPOV);

    if (bEnableFading && FadeTimeRemaining > 0.f)
    {
        FadeTimeRemaining = FMath::Max(FadeTimeRemaining - DeltaTime, 0.f);
        if (FadeTime > 0.f)
        {
            // FadeAmount runs from FadeAlpha.X to FadeAlpha.Y. With FadeTime 2, 0.5 seconds
            // remaining and alpha (0, 1), it is 0.75. A FadeTime of zero or less leaves FadeAmount
            // unchanged.
            FadeAmount = FadeAlpha.X + (1.f - FadeTimeRemaining / FadeTime) * (FadeAlpha.Y - FadeAlpha.X);
        }
        if (bFadeAudio)
        {
            ApplyAudioFade();
            // Audio follows the fade only until the amount reaches zero.
            if (FadeAmount == 0.f)
            {
                bFadeAudio = false;
            }
        }
    }
}

void APlayerCameraManager::ApplyAudioFade()
{
    // No audio device exists in this build: the engine never has one for a world, so there is
    // no volume to follow the fade.
}

void APlayerCameraManager::UpdateViewTarget(FTViewTarget& OutVT, float DeltaTime)
{
    // The frozen outgoing record is skipped, so its view stays where the blend started.
    if (PendingViewTarget.Target != nullptr && BlendParams.bLockOutgoing && OutVT.Equal(ViewTarget))
    {
        return;
    }

    // Kept so the Fixed style can restore the whole previous view, undoing the defaults set below.
    const FMinimalViewInfo OrigPOV = OutVT.POV;
    OutVT.POV.FOV = DefaultFOV;
    OutVT.POV.OrthoWidth = DefaultOrthoWidth;
    OutVT.POV.bConstrainAspectRatio = false;
    OutVT.POV.ProjectionMode = bIsOrthographic ? ECameraProjectionMode::Orthographic : ECameraProjectionMode::Perspective;
    OutVT.POV.PostProcessBlendWeight = 1.0f;

    bool bDoApplyModifiers = false;
    // A camera-actor target always supplies its component's view and always gets modifiers,
    // whatever the style. With no component, the defaults above are kept.
    if (ACameraActor* const CameraActor = Cast<ACameraActor>(OutVT.Target))
    {
        if (CameraActor->CameraComponent != nullptr)
        {
            CameraActor->CameraComponent->GetCameraView(DeltaTime, OutVT.POV);
        }
        bDoApplyModifiers = true;
    }
    else if (CameraStyle == NameFixed())
    {
        OutVT.POV = OrigPOV;
        bDoApplyModifiers = bAlwaysApplyModifiers;
    }
    else if (CameraStyle == NameThirdPerson() || CameraStyle == NameFreeCam() || CameraStyle == NameFreeCamDefault())
    {
        AActor* const Target = OutVT.Target;
        FVector Loc = FVector(0.f);
        FRotator Rot = FRotator(0.f, 0.f, 0.f);
        if (Target != nullptr)
        {
            // When the owner controller is the target, its focal location stands in for an actor
            // location.
            Loc = Target == PCOwner ? PCOwner->GetFocalLocation() : Target->K2_GetActorLocation();
            Rot = Target->K2_GetActorRotation();
        }
        // Free-camera styles look along the player's control rotation rather than the target's
        // facing.
        if ((CameraStyle == NameFreeCam() || CameraStyle == NameFreeCamDefault()) && PCOwner != nullptr)
        {
            Rot = PCOwner->GetControlRotation();
        }
        // Offset is rotated with the view, then the camera backs away along the view direction.
        // With zero rotation, offset (0,0,50) and distance 200 around the origin, Pos is (-200, 0,
        // 50).
        const FVector Pos = Loc + Rot.Rotate(FreeCamOffset) - Rot.ToDirection() * FreeCamDistance;

        FCollisionQueryParams BoxParams(FName(TEXT("FreeCam")), false, this);
        BoxParams.AddIgnoredActor(Target);
        FHitResult Result;
        UWorld* const World = GetWorld();
        // A 12-unit box is swept from the target to the desired spot, ignoring the target and this
        // manager. On a hit the camera stops at the hit location instead of behind the obstacle.
        const bool bBlocked = World != nullptr
                              && World->SweepSingle(Result, Loc, Pos, FQuat(0.f, 0.f, 0.f, 1.f), ECC_Camera,
                                                    FCollisionShape::MakeBox(FVector(12.f, 12.f, 12.f)), BoxParams);
        OutVT.POV.Location = bBlocked ? Result.Location : Pos;
        OutVT.POV.Rotation = Rot;
        bDoApplyModifiers = bAlwaysApplyModifiers;
    }
    else if (CameraStyle == NameFirstPerson())
    {
        if (OutVT.Target != nullptr)
        {
            // Null target leaves the default-reset view with its previous location and rotation.
            OutVT.Target->GetActorEyesViewPoint(OutVT.POV.Location, OutVT.POV.Rotation);
        }
        bDoApplyModifiers = bAlwaysApplyModifiers;
    }
    else
    {
        // Every other style, Default included, asks script or the target itself for its view.
        UpdateViewTargetFromTarget(OutVT, DeltaTime);
        bDoApplyModifiers = true;
    }

    // Modifiers always run for camera actors and the last branch; for the Fixed, third-person,
    // free and first-person styles they run only with bAlwaysApplyModifiers.
    if (bDoApplyModifiers)
    {
        ApplyCameraModifiers(DeltaTime, OutVT.POV);
    }

    // No head-mounted display exists in this build, so the view keeps its rotation whatever
    // bFollowHmdOrientation says.

    SetActorLocationAndRotation(OutVT.POV.Location, OutVT.POV.Rotation, false);
}

void APlayerCameraManager::ProcessViewRotation(float DeltaTime, FRotator& OutViewRotation, FRotator& OutDeltaRot)
{
    // Iterates a copy, as ApplyCameraModifiers does, and the first modifier returning true ends
    // the chain.
    const TArray<UCameraModifier*> Modifiers = ModifierList;
    for (UCameraModifier* const Modifier : Modifiers)
    {
        if (Modifier == nullptr || Modifier->IsDisabled())
        {
            continue;
        }
        if (Modifier->ProcessViewRotation(ViewTarget.Target, DeltaTime, OutViewRotation, OutDeltaRot))
        {
            break;
        }
    }

    // The delta is consumed here and zeroed so that it is not applied twice.
    OutViewRotation += OutDeltaRot;
    OutDeltaRot = FRotator(0.f, 0.f, 0.f);

    // Without a stereo device the view is always limited.
    ClampViewPitch(OutViewRotation, ViewPitchMin, ViewPitchMax);
    // Yaw and roll are limited the same way as pitch, each by its own range.
    ClampViewYaw(OutViewRotation, ViewYawMin, ViewYawMax);
    ClampViewRoll(OutViewRotation, ViewRollMin, ViewRollMax);
}

void APlayerCameraManager::ClampViewPitch(FRotator& ViewRotation, float InViewPitchMin, float InViewPitchMax)
{
    // ClampAngle limits the angle to the range, and ClampAxis returns the result to [0, 360).
    // Pitch -100 with limits -89 to 89 becomes -89, stored as 271.
    ViewRotation.Pitch = FRotator::ClampAxis(FMath::ClampAngle(ViewRotation.Pitch, InViewPitchMin, InViewPitchMax));
}

void APlayerCameraManager::ClampViewRoll(FRotator& ViewRotation, float InViewRollMin, float InViewRollMax)
{
    ViewRotation.Roll = FRotator::ClampAxis(FMath::ClampAngle(ViewRotation.Roll, InViewRollMin, InViewRollMax));
}

void APlayerCameraManager::ClampViewYaw(FRotator& ViewRotation, float InViewYawMin, float InViewYawMax)
{
    ViewRotation.Yaw = FRotator::ClampAxis(FMath::ClampAngle(ViewRotation.Yaw, InViewYawMin, InViewYawMax));
}

void APlayerCameraManager::UpdateViewTargetFromTarget(FTViewTarget& OutVT, float DeltaTime)
{
    // With no target the view keeps the defaults UpdateViewTarget just set.
    if (OutVT.Target == nullptr)
    {
        return;
    }
    FVector Location = OutVT.POV.Location;
    FRotator Rotation = OutVT.POV.Rotation;
    float FOV = OutVT.POV.FOV;
    // Script gets the current location, rotation and FOV. Returning true replaces only those three
    // and skips the target's own view.
    if (BlueprintUpdateCamera(OutVT.Target, Location, Rotation, FOV))
    {
        OutVT.POV.Location = Location;
        OutVT.POV.Rotation = Rotation;
        OutVT.POV.FOV = FOV;
        return;
    }
    // Otherwise the target fills the whole view itself.
    OutVT.Target->ComputeCameraView(DeltaTime, OutVT.POV);
}

// ---------------------------------------------------------------- actor overrides

void APlayerCameraManager::ApplyOriginShift(const FVector& InOffset, bool bWorldShift)
{
    // Every stored view moves with the world, so a running blend and the last-frame view stay in
    // step with the shifted origin.
    Super::ApplyOriginShift(InOffset, bWorldShift);
    CameraCache.POV.Location += InOffset;
    LastFrameCameraCache.POV.Location += InOffset;
    ViewTarget.POV.Location += InOffset;
    PendingViewTarget.POV.Location += InOffset;
}

bool APlayerCameraManager::ShouldTickIfViewportsOnly() const
{
    // The manager ticks in viewport-only mode only once it has an owner.
    return PCOwner != nullptr;
}

void APlayerCameraManager::DisplayDebug(UCanvas* Canvas, const FDebugDisplayInfo& DebugDisplay, float& YL, float& YPos)
{
    (void)DebugDisplay;
    if (Canvas == nullptr)
    {
        return;
    }
    UObject* const Font = GetSmallFont();
    auto DrawLine = [&](const FString& Text) {
        // Each line advances YPos by YL, so the caller's cursor ends below the three lines drawn.
        Canvas->DrawText(Font, Text, 4.0f, YPos);
        YPos += YL;
    };
    Canvas->SetDrawColor(255, 255, 255, 255);
    const FString TargetName = ViewTarget.Target != nullptr ? ViewTarget.Target->GetName() : FString(TEXT("None"));
    DrawLine(FString::Printf(TEXT("   Camera Style:%s main ViewTarget:%s"), *CameraStyle.ToString(), *TargetName));
    DrawLine(FString::Printf(TEXT("   CamLoc:%s CamRot:%s FOV:%f"), *CompactVector(CameraCache.POV.Location),
                             *CompactRotator(CameraCache.POV.Rotation), CameraCache.POV.FOV));
    DrawLine(FString::Printf(TEXT("   AspectRatio: %1.3f"), CameraCache.POV.AspectRatio));
}

// ---------------------------------------------------------------- view targets and the cache

void APlayerCameraManager::SetViewTarget(AActor* NewTarget, FViewTargetTransitionParams TransitionParams)
{
    // A null request means the owning controller views itself.
    if (NewTarget == nullptr)
    {
        NewTarget = PCOwner;
    }

    // Both records are repaired first, so the comparisons below use live targets.
    ViewTarget.CheckViewTarget(PCOwner);
    if (PendingViewTarget.Target != nullptr)
    {
        PendingViewTarget.CheckViewTarget(PCOwner);
        if (PendingViewTarget.Target == NewTarget)
        {
            // A blend already heading to this target carries on unchanged.
            return;
        }
    }

    if (NewTarget != ViewTarget.Target)
    {
        if (TransitionParams.BlendTime > 0.f)
        {
            if (PendingViewTarget.Target == nullptr)
            {
                // The current target becomes the pending one for a moment, so AssignViewTarget
                // calls its EndViewTarget when the new target takes over. A blend already running
                // ends its own pending target instead.
                PendingViewTarget.Target = ViewTarget.Target;
            }
            // Blend from what was shown last.
            ViewTarget.POV = LastFrameCameraCache.POV;
            // The current record keeps its target until the blend ends; ComputeCameraFrame swaps
            // the records then.
            BlendTimeToGo = TransitionParams.BlendTime;
            BlendParams = TransitionParams;
            AssignViewTarget(NewTarget, PendingViewTarget, TransitionParams);
            PendingViewTarget.CheckViewTarget(PCOwner);
            return;
        }
        // No blend time switches the current record at once, and the code below clears any pending
        // blend.
        AssignViewTarget(NewTarget, ViewTarget);
        ViewTarget.CheckViewTarget(PCOwner);
    }
    else if (PendingViewTarget.Target != nullptr)
    {
        // Back to the current target: the blend is abandoned, and a remote owner's client is
        // told so that it stops blending too.
        if (PCOwner != nullptr && IsLiveAndNotDying(PCOwner) && !PCOwner->IsLocalPlayerController()
            && GetNetMode() != NM_Client)
        {
            // Only the remote client is told here; the local pending record is dropped below.
            PCOwner->ClientSetViewTarget(NewTarget, TransitionParams);
        }
    }

    // Reached by an immediate switch or a repeat of the current target, and in both cases no blend
    // remains.
    PendingViewTarget.Target = nullptr;
}

AActor* APlayerCameraManager::GetViewTarget()
{
    // A target still blending in is reported ahead of the current one, provided it survives
    // repair.
    if (PendingViewTarget.Target != nullptr)
    {
        PendingViewTarget.CheckViewTarget(PCOwner);
        if (PendingViewTarget.Target != nullptr)
        {
            return PendingViewTarget.Target;
        }
    }
    ViewTarget.CheckViewTarget(PCOwner);
    return ViewTarget.Target;
}

APawn* APlayerCameraManager::GetViewTargetPawn()
{
    if (PendingViewTarget.Target != nullptr)
    {
        PendingViewTarget.CheckViewTarget(PCOwner);
        if (PendingViewTarget.Target != nullptr)
        {
            // Same rule as GetViewTarget, resolved to a pawn through GetTargetPawn.
            return PendingViewTarget.GetTargetPawn();
        }
    }
    ViewTarget.CheckViewTarget(PCOwner);
    return ViewTarget.GetTargetPawn();
}

void APlayerCameraManager::FillCameraCache(const FMinimalViewInfo& NewInfo)
{
    UWorld* const World = GetWorld();
    const float Now = World != nullptr ? World->GetTimeSeconds() : 0.f;
    // The previous view moves to LastFrameCameraCache only when world time changes. Two fills at
    // time 5.0 keep the view from 4.9 as the last frame, and the second fill only overwrites the
    // current view.
    if (CameraCache.TimeStamp != Now)
    {
        LastFrameCameraCache = CameraCache;
    }
    CameraCache.TimeStamp = Now;
    CameraCache.POV = NewInfo;
}

void APlayerCameraManager::AddCachedPPBlend(const FPostProcessSettings& PPSettings, float BlendWeight)
{
    // Settings and weights are parallel arrays: each weight shares its index with its settings.
    PostProcessBlendCache.Add(PPSettings);
    PostProcessBlendCacheWeights.Add(BlendWeight);
}

void APlayerCameraManager::ClearCachedPPBlends()
{
    PostProcessBlendCache.Empty();
    PostProcessBlendCacheWeights.Empty();
}

// ---------------------------------------------------------------- modifiers

UCameraModifier::UCameraModifier(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

bool UCameraModifier::AddedToCamera(APlayerCameraManager* Camera)
{
    if (Camera == nullptr)
    {
        // A null camera is refused and nothing is registered.
        return false;
    }
    CameraOwner = Camera;
    // AddUnique keeps a modifier from running twice per pass when it is added again.
    Camera->ModifierList.AddUnique(this);
    return true;
}

bool UCameraModifier::ModifyCamera(APlayerCameraManager* Camera, float DeltaTime, FMinimalViewInfo& InOutPOV)
{
    (void)Camera;
    (void)DeltaTime;
    (void)InOutPOV;
    // The base modifier leaves the view alone and returns false, so the chain continues past it.
    return false;
}

bool UCameraModifier::ProcessViewRotation(AActor* ViewTarget, float DeltaTime, FRotator& OutViewRotation,
                                          FRotator& OutDeltaRot)
{
    (void)ViewTarget;
    (void)DeltaTime;
    (void)OutViewRotation;
    (void)OutDeltaRot;
    // Likewise leaves the rotation alone and lets later modifiers run.
    return false;
}

// ---------------------------------------------------------------- reflection

VT_IMPLEMENT_STRUCT(FViewTargetTransitionParams, "/Script/Engine", 0,
    VT_PROPERTY(BlendTime, 0)
    VT_PROPERTY(BlendFunction, 0)
    VT_PROPERTY(BlendExp, 0)
    VT_PROPERTY(bLockOutgoing, 0))

VT_IMPLEMENT_STRUCT(FPostProcessSettings, "/Script/Engine", 0)

VT_IMPLEMENT_STRUCT(FMinimalViewInfo, "/Script/Engine", 0,
    VT_PROPERTY(Location, 0)
    VT_PROPERTY(Rotation, 0)
    VT_PROPERTY(FOV, 0)
    VT_PROPERTY(OrthoWidth, 0)
    VT_PROPERTY(AspectRatio, 0)
    VT_PROPERTY(bConstrainAspectRatio, 0)
    VT_PROPERTY(ProjectionMode, 0)
    VT_PROPERTY(PostProcessBlendWeight, 0)
    VT_PROPERTY(PostProcessSettings, 0))

VT_IMPLEMENT_STRUCT(FCameraCacheEntry, "/Script/Engine", 0,
    VT_PROPERTY(TimeStamp, 0)
    VT_PROPERTY(POV, 0))

VT_IMPLEMENT_STRUCT(FTViewTarget, "/Script/Engine", 0,
    VT_PROPERTY(Target, 0)
    VT_PROPERTY(POV, 0)
    VT_PROPERTY(PlayerState, 0))

VT_IMPLEMENT_CLASS(UCameraModifier, UObject,
    VT_PROPERTY(CameraOwner, 0)
    VT_PROPERTY(bDisabled, 0))

VT_IMPLEMENT_CLASS(APlayerCameraManager, UObject,
    VT_PROPERTY(PCOwner, 0)
    VT_PROPERTY(TransformComponent, 0)
    VT_PROPERTY(CameraStyle, 0)
    VT_PROPERTY(DefaultFOV, CPF_Edit)
    VT_PROPERTY(LockedFOV, 0)
    VT_PROPERTY(DefaultOrthoWidth, CPF_Edit)
    VT_PROPERTY(LockedOrthoWidth, 0)
    VT_PROPERTY(bIsOrthographic, CPF_Edit)
    VT_PROPERTY(DefaultAspectRatio, CPF_Edit)
    VT_PROPERTY(FadeColor, 0)
    VT_PROPERTY(FadeAmount, 0)
    VT_PROPERTY(ColorScale, 0)
    VT_PROPERTY(DesiredColorScale, 0)
    VT_PROPERTY(OriginalColorScale, 0)
    VT_PROPERTY(ColorScaleInterpDuration, 0)
    VT_PROPERTY(ColorScaleInterpStartTime, 0)
    VT_PROPERTY(CameraCache, 0)
    VT_PROPERTY(LastFrameCameraCache, 0)
    VT_PROPERTY(ViewTarget, 0)
    VT_PROPERTY(PendingViewTarget, 0)
    VT_PROPERTY(BlendTimeToGo, 0)
    VT_PROPERTY(BlendParams, 0)
    VT_PROPERTY(ModifierList, 0)
    VT_PROPERTY(FreeCamDistance, CPF_Edit)
    VT_PROPERTY(FreeCamOffset, CPF_Edit)
    VT_PROPERTY(FadeAlpha, 0)
    VT_PROPERTY(FadeTime, 0)
    VT_PROPERTY(FadeTimeRemaining, 0)
    VT_PROPERTY(bAlwaysApplyModifiers, CPF_Edit)
    VT_PROPERTY(bLockedFOV, 0)
    VT_PROPERTY(bLockedOrthoWidth, 0)
    VT_PROPERTY(bEnableFading, 0)
    VT_PROPERTY(bFadeAudio, 0)
    VT_PROPERTY(bEnableColorScaling, 0)
    VT_PROPERTY(bEnableColorScaleInterp, 0)
    VT_PROPERTY(bClientSimulatingViewTarget, 0)
    VT_PROPERTY(bUseClientSideCameraUpdates, 0)
    VT_PROPERTY(bDebugClientSideCamera, 0)
    VT_PROPERTY(bShouldSendClientSideCameraUpdate, 0)
    VT_PROPERTY(bGameCameraCutThisFrame, 0)
    VT_PROPERTY(bFollowHmdOrientation, 0)
    VT_PROPERTY(ViewPitchMin, CPF_Edit)
    VT_PROPERTY(ViewPitchMax, CPF_Edit)
    VT_PROPERTY(ViewYawMin, CPF_Edit)
    VT_PROPERTY(ViewYawMax, CPF_Edit)
    VT_PROPERTY(ViewRollMin, CPF_Edit)
    VT_PROPERTY(ViewRollMax, CPF_Edit)
    VT_FUNCTION(GetCameraLocation, NativeFlags::Final | NativeFlags::Callable | NativeFlags::Public)
    VT_FUNCTION(GetCameraRotation, NativeFlags::Final | NativeFlags::Callable | NativeFlags::Public)
    VT_FUNCTION(GetOwningPlayerController, NativeFlags::Callable | NativeFlags::Public))
