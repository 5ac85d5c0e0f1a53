// What a local player's controller does around a seamless travel of its world.
#include "GameFramework/PlayerController.h"

#include "Camera/CameraTypes.h"
#include "Components/SceneComponent.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/HUD.h"
#include "GameFramework/PlayerStart.h"
#include "GameFramework/PlayerState.h"
#include "UObject/Class.h"

namespace
{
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
}

void APlayerController::HandleWorldLoaded(FName WorldPackageName, bool bFinalDest)
{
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
    if (MyHUD != nullptr)
    {
        ActorList.Add(MyHUD);
    }
    // The camera manager travels too once its class exists; until then a controller has none.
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
