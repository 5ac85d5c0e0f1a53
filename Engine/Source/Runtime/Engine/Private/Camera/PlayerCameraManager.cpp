#include "Camera/PlayerCameraManager.h"

#include "GameFramework/Controller.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "UObject/ReflectionTraits.h"

APlayerCameraManager::APlayerCameraManager(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    CameraStyle = FName(TEXT("Default"));
}

void APlayerCameraManager::InitializeForController(APlayerController* PC)
{
    PCOwner = PC;
    SetViewTarget(PC);
}

APawn* APlayerCameraManager::GetViewTargetPawn() const
{
    AActor* Target = PendingViewTarget.Target != nullptr ? PendingViewTarget.Target : ViewTarget.Target;
    if (Target == nullptr || Target->IsPendingKill())
    {
        return nullptr;
    }
    if (APawn* Pawn = Cast<APawn>(Target))
    {
        return Pawn;
    }
    if (AController* Controller = Cast<AController>(Target))
    {
        return Controller->Pawn;
    }
    return nullptr;
}

void APlayerCameraManager::SetViewTarget(AActor* NewTarget, FViewTargetTransitionParams TransitionParams)
{
    (void)TransitionParams;
    if (NewTarget == nullptr)
    {
        NewTarget = PCOwner;
    }
    ViewTarget.Target = NewTarget;
    PendingViewTarget.Target = nullptr;
    if (APawn* Pawn = Cast<APawn>(NewTarget))
    {
        ViewTarget.PlayerState = Pawn->PlayerState;
    }
    else if (AController* Controller = Cast<AController>(NewTarget))
    {
        ViewTarget.PlayerState = Controller->PlayerState;
    }
    else
    {
        ViewTarget.PlayerState = nullptr;
    }
}

void APlayerCameraManager::UpdateCamera(float DeltaTime)
{
    (void)DeltaTime;
    AActor* Target = ViewTarget.Target;
    if (Target == nullptr || Target->IsPendingKill())
    {
        return;
    }
    Target->GetActorEyesViewPoint(CameraCacheLocation, CameraCacheRotation);
}

VT_IMPLEMENT_CLASS(APlayerCameraManager, UObject,
    VT_PROPERTY(PCOwner, 0)
    VT_PROPERTY(CameraStyle, 0)
    VT_PROPERTY(DefaultFOV, CPF_Edit))
