#include "GameFramework/PhysicsVolume.h"

#include "Components/SceneComponent.h"
#include "UObject/ReflectionTraits.h"

APhysicsVolume::APhysicsVolume(const FObjectInitializer& ObjectInitializer)
    : AActor(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(APhysicsVolume, UObject,
    VT_PROPERTY(TerminalVelocity, CPF_Edit)
    VT_PROPERTY(Priority, CPF_Edit)
    VT_PROPERTY(FluidFriction, CPF_Edit)
    VT_PROPERTY(bWaterVolume, CPF_Edit)
    VT_PROPERTY(bPhysicsOnContact, CPF_Edit))

void APhysicsVolume::ActorEnteredVolume(AActor* Other)
{
    (void)Other;
}

void APhysicsVolume::ActorLeavingVolume(AActor* Other)
{
    (void)Other;
}

bool APhysicsVolume::IsOverlapInVolume(const USceneComponent& TestComponent) const
{
    (void)TestComponent;
    return true;
}
