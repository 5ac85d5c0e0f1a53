// APlayerCameraManager: computes the point of view of one player controller. This holds the
// view targets, the camera style and the cached camera location that the controller, pawns and
// the local player's view read; the per-frame camera update grows here.
#pragma once

#include "GameFramework/Actor.h"
#include "Camera/CameraTypes.h"

class APawn;
class APlayerController;
class APlayerState;

// The actor a camera views.
struct FTViewTarget
{
    AActor* Target = nullptr;
    APlayerState* PlayerState = nullptr;
};

class APlayerCameraManager : public AActor
{
    VT_DECLARE_CLASS(APlayerCameraManager, AActor, 0, 0, "/Script/Engine", "Engine")
public:
    explicit APlayerCameraManager(const FObjectInitializer& ObjectInitializer);

    APlayerController* PCOwner = nullptr;
    FName CameraStyle;
    float DefaultFOV = 90.0f;
    FTViewTarget ViewTarget;
    FTViewTarget PendingViewTarget;
    // Location of the last computed camera.
    FVector CameraCacheLocation = FVector(0.f, 0.f, 0.f);
    FRotator CameraCacheRotation = FRotator(0.f, 0.f, 0.f);

    // Binds the camera to its controller and views the controller.
    virtual void InitializeForController(APlayerController* PC);
    // The current view target (the pending one when bConsiderPendingViewTarget and one is set).
    AActor* GetViewTarget() const { return ViewTarget.Target; }
    // The view target resolved to a pawn: the target itself, or a controller's pawn.
    APawn* GetViewTargetPawn() const;
    // Makes NewTarget the view target; a null target views the owning controller.
    virtual void SetViewTarget(AActor* NewTarget, FViewTargetTransitionParams TransitionParams = FViewTargetTransitionParams());
    FVector GetCameraCacheLocation() const { return CameraCacheLocation; }
    // Once per frame: the camera follows its view target's eyes.
    virtual void UpdateCamera(float DeltaTime);
};
