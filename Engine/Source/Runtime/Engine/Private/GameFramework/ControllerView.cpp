#include "Components/SceneComponent.h"
#include "GameFramework/Controller.h"
#include "GameFramework/Pawn.h"

namespace
{
    // The root's world location and rotation; zeros without a root.
    void GetEyesViewPoint(const AActor* Actor, FVector& OutLocation, FRotator& OutRotation)
    {
        if (const USceneComponent* Root = Actor->GetRootComponent())
        {
            OutLocation = Root->GetComponentLocation();
            OutRotation = Root->GetComponentRotation();
        }
        else
        {
            OutLocation = FVector(0.f, 0.f, 0.f);
            OutRotation = FRotator(0.f, 0.f, 0.f);
        }
    }
}

void AController::GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
    if (Pawn != nullptr)
    {
        GetEyesViewPoint(Pawn, OutLocation, OutRotation);
        return;
    }
    FRotator Unused;
    GetEyesViewPoint(this, OutLocation, Unused);
    OutRotation = ControlRotation;
}
