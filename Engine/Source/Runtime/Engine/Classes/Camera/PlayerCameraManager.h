// APlayerCameraManager: computes, once per frame, the point of view of one player controller
// (PCOwner): which actor is viewed, from where, in which direction and how wide, and how the
// view blends from one view target to the next. It owns the screen effects on top of the view
// (fading, colour scaling), limits how the view rotation may turn, and keeps the result in
// CameraCache for everyone who asks where the camera is.
//
// A frame: UpdateCamera -> ComputeCameraFrame: colour scale, the current target's view, the
// pending target's view and the blend between them, FillCameraCache, fading.
#pragma once

#include "Containers/Array.h"
#include "GameFramework/Actor.h"
#include "Camera/CameraTypes.h"
#include "Engine/PostProcessSettings.h"
#include "Math/Color.h"
#include "Math/Vector2D.h"

class APawn;
class APlayerController;
class APlayerState;
class UCameraModifier;
class USceneComponent;

// A computed view and the world time it was computed at.
struct FCameraCacheEntry
{
    // World seconds.
    float TimeStamp = 0.f;
    FMinimalViewInfo POV;
};
VT_REFLECTED_STRUCT(FCameraCacheEntry)

// An actor a camera views, its last view, and the player state it stands for.
struct FTViewTarget
{
    AActor* Target = nullptr;
    FMinimalViewInfo POV;
    APlayerState* PlayerState = nullptr;

    // Same target, same player state and equal views.
    bool Equal(const FTViewTarget& Other) const;
    // Keeps the record valid for OwningController: an empty target becomes the controller, a
    // dead or stale target falls back to the controller's pawn, then to the controller.
    void CheckViewTarget(APlayerController* OwningController);
    // The target as a pawn: a pawn target itself, a controller target's pawn, else null.
    APawn* GetTargetPawn() const;
};
VT_REFLECTED_STRUCT(FTViewTarget)

class APlayerCameraManager : public AActor
{
    VT_DECLARE_CLASS(APlayerCameraManager, AActor, 0, 0, "/Script/Engine", "Engine")
public:
    // Hidden, not replicated, not damageable; its root is "TransformComponent0".
    explicit APlayerCameraManager(const FObjectInitializer& ObjectInitializer);

    // ---- data (reflected unless marked) ----

    APlayerController* PCOwner = nullptr;
    // Carries the camera's transform; also the root.
    USceneComponent* TransformComponent = nullptr;
    // Camera mode; the built-in styles are "Fixed", "ThirdPerson", "FreeCam",
    // "FreeCam_Default" and "FirstPerson".
    FName CameraStyle;
    float DefaultFOV = 90.0f;
    // Used while bLockedFOV.
    float LockedFOV = 0.f;
    float DefaultOrthoWidth = 512.0f;
    // Used while bLockedOrthoWidth.
    float LockedOrthoWidth = 0.f;
    bool bIsOrthographic = false;
    float DefaultAspectRatio = 1.33333f;
    FColor FadeColor = FColor(0, 0, 0, 0);
    // Current fade; 0 is none.
    float FadeAmount = 0.f;
    // (1, 1, 1) once colour scaling is on.
    FVector ColorScale = FVector(0.f);
    FVector DesiredColorScale = FVector(0.f);
    FVector OriginalColorScale = FVector(0.f);
    // World seconds.
    float ColorScaleInterpDuration = 0.f;
    float ColorScaleInterpStartTime = 0.f;
    // This frame's result and the previous frame's.
    FCameraCacheEntry CameraCache;
    FCameraCacheEntry LastFrameCameraCache;
    FTViewTarget ViewTarget;
    // The target being blended to; its Target is null when no blend runs.
    FTViewTarget PendingViewTarget;
    // Seconds left of the running blend.
    float BlendTimeToGo = 0.f;
    FViewTargetTransitionParams BlendParams;
    // Applied in order each frame.
    TArray<UCameraModifier*> ModifierList;
    float FreeCamDistance = 256.0f;
    FVector FreeCamOffset = FVector(0.f);
    // Fades from X to Y.
    FVector2D FadeAlpha = FVector2D(0.f, 0.f);
    float FadeTime = 0.f;
    float FadeTimeRemaining = 0.f;
    // Apply modifiers even with the styles that compute the view themselves.
    bool bAlwaysApplyModifiers = false;
    // Post-process settings that camera effects contributed this frame, with one weight each
    // (not reflected). Rebuilt on every modifier pass; the local player's view blends them in.
    TArray<FPostProcessSettings> PostProcessBlendCache;
    TArray<float> PostProcessBlendCacheWeights;

    bool bLockedFOV = false;
    bool bLockedOrthoWidth = false;
    bool bEnableFading = false;
    bool bFadeAudio = false;
    bool bEnableColorScaling = false;
    bool bEnableColorScaleInterp = false;
    bool bClientSimulatingViewTarget = false;
    // A server leaves the camera of a remote player to that player's machine.
    bool bUseClientSideCameraUpdates = true;
    bool bDebugClientSideCamera = false;
    // A client reports its camera to the server with the next update.
    bool bShouldSendClientSideCameraUpdate = false;
    bool bGameCameraCutThisFrame = false;
    bool bFollowHmdOrientation = false;

    // Limits of the view rotation, in degrees.
    float ViewPitchMin = -89.99f;
    float ViewPitchMax = 89.99f;
    float ViewYawMin = 0.f;
    float ViewYawMax = 359.999f;
    float ViewRollMin = -89.99f;
    float ViewRollMax = 89.99f;

    // ---- virtual operations, in slot order ----

    // Script event: true when the script computed the view of CameraTarget.
    virtual bool BlueprintUpdateCamera(AActor* CameraTarget, FVector& NewCameraLocation, FRotator& NewCameraRotation,
                                       float& NewCameraFOV);
    virtual APlayerController* GetOwningPlayerController() const;
    // Makes NewTarget the record's target with the default aspect ratio and FOV, telling the
    // old and new targets; a server also tells a remote owner's client.
    virtual void AssignViewTarget(AActor* NewTarget, FTViewTarget& VT,
                                  FViewTargetTransitionParams TransitionParams = FViewTargetTransitionParams());
    // Once per frame: computes the view and, on a client, reports it to the server when asked.
    virtual void UpdateCamera(float DeltaTime);
    // A new modifier of the class listed with this camera; null for a class that is no modifier.
    virtual UCameraModifier* SpawnCameraModifier(UClass* ModifierClass);
    // Runs the enabled modifiers in order until one answers true; clears the post-process
    // blend cache.
    virtual void ApplyCameraModifiers(float DeltaTime, FMinimalViewInfo& InOutPOV);
    // Binds the camera to its controller, views the controller and computes a first view.
    virtual void InitializeForController(APlayerController* PC);
    // LockedFOV while bLockedFOV, else the cached view's FOV.
    virtual float GetFOVAngle() const;
    virtual void LockFOV(float NewFOV);
    virtual void UnlockFOV();
    virtual bool IsOrthographic() const;
    // LockedOrthoWidth while bLockedOrthoWidth, else DefaultOrthoWidth.
    virtual float GetOrthoWidth() const;
    virtual void LockOrthoWidth(float OrthoWidth);
    virtual void UnlockOrthoWidth();
    // Starts interpolating ColorScale to NewColorScale over InterpTime world seconds.
    virtual void SetDesiredColorScale(FVector NewColorScale, float InterpTime);
    virtual void ComputeCameraFrame(float DeltaTime);
    // The audio device's transient master volume follows the fade.
    virtual void ApplyAudioFade();
    // Fills the record's view from its target by the camera style.
    virtual void UpdateViewTarget(FTViewTarget& OutVT, float DeltaTime);
    // Offers the rotation to the modifiers, adds the delta and clamps to the view limits.
    virtual void ProcessViewRotation(float DeltaTime, FRotator& OutViewRotation, FRotator& OutDeltaRot);
    // Each clamps one component as an angle to [Min, Max] and wraps it into [0, 360).
    virtual void ClampViewPitch(FRotator& ViewRotation, float InViewPitchMin, float InViewPitchMax);
    virtual void ClampViewRoll(FRotator& ViewRotation, float InViewRollMin, float InViewRollMax);
    virtual void ClampViewYaw(FRotator& ViewRotation, float InViewYawMin, float InViewYawMax);
    // The script's view of the target when it gives one, else the target's own camera view.
    virtual void UpdateViewTargetFromTarget(FTViewTarget& OutVT, float DeltaTime);

    // ---- actor overrides ----

    // The caches and view targets move with the world's origin.
    void ApplyOriginShift(const FVector& InOffset, bool bWorldShift) override;
    // True once the camera has an owner.
    bool ShouldTickIfViewportsOnly() const override;
    void DisplayDebug(UCanvas* Canvas, const FDebugDisplayInfo& DebugDisplay, float& YL, float& YPos) override;

    // ---- view targets and the cached view ----

    // Views NewTarget (null: the owner), blending over the transition's time when it has one.
    // Choosing the current target during a blend abandons the blend.
    void SetViewTarget(AActor* NewTarget, FViewTargetTransitionParams TransitionParams = FViewTargetTransitionParams());
    // The pending target when one survives its check, else the current target.
    AActor* GetViewTarget();
    // GetViewTarget resolved to a pawn.
    APawn* GetViewTargetPawn();
    FVector GetCameraLocation() const { return CameraCache.POV.Location; }
    FRotator GetCameraRotation() const { return CameraCache.POV.Rotation; }
    // Stores the view with this world second's time stamp, moving the previous second's entry
    // to LastFrameCameraCache.
    void FillCameraCache(const FMinimalViewInfo& NewInfo);
    void AddCachedPPBlend(const FPostProcessSettings& PPSettings, float BlendWeight);
    void ClearCachedPPBlends();
};
