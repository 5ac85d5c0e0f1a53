// What a local player's controller does around a seamless travel of its world.
#include "GameFramework/PlayerController.h"

#include "Camera/CameraTypes.h"

void APlayerController::HandleWorldLoaded(FName WorldPackageName, bool bFinalDest)
{
    FViewTargetTransitionParams Blend;
    Blend.BlendTime = 0.0f;
    Blend.BlendFunction = VTBlend_Cubic;
    Blend.BlendExp = 2.0f;
    Blend.bLockOutgoing = false;
    ChangeViewTarget(this, Blend);
}

void APlayerController::CollectSeamlessTravelActors(bool bToTransition, TArray<AActor*>& ActorList)
{
}
