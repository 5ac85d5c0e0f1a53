#include "GameFramework/PhysicsVolume.h"

#include "Components/SceneComponent.h"
#include "Engine/World.h"
#include "PhysicsEngine/PhysicsSettings.h"
#include "UObject/ReflectionTraits.h"

APhysicsVolume::APhysicsVolume(const FObjectInitializer& ObjectInitializer)
    : AActor(ObjectInitializer)
{
    const UPhysicsSettings* Settings = UPhysicsSettings::Get();
    TerminalVelocity = Settings->DefaultTerminalVelocity;
    FluidFriction = Settings->DefaultFluidFriction;
    NetUpdateFrequency = 0.1f;
    bAlwaysRelevant = true;
    bReplicateMovement = false;
}

void APhysicsVolume::PostInitializeComponents()
{
    Super::PostInitializeComponents();
    if (UWorld* World = GetWorld())
    {
        World->ListPhysicsVolume(this);
    }
}

void APhysicsVolume::Destroyed()
{
    if (UWorld* World = GetWorld())
    {
        World->UnlistPhysicsVolume(this);
    }
    Super::Destroyed();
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
