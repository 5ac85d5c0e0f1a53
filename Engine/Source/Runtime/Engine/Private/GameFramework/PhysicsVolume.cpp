#include "GameFramework/PhysicsVolume.h"
#include "GameFramework/DefaultPhysicsVolume.h"

#include "Engine/World.h"
#include "PhysicsEngine/PhysicsSettings.h"
#include "UObject/ReflectionTraits.h"

APhysicsVolume::APhysicsVolume(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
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

ADefaultPhysicsVolume::ADefaultPhysicsVolume(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(APhysicsVolume, UObject,
    VT_PROPERTY(TerminalVelocity, 0)
    VT_PROPERTY(Priority, 0)
    VT_PROPERTY(FluidFriction, 0)
    VT_PROPERTY(bWaterVolume, 0)
    VT_PROPERTY(bPhysicsOnContact, 0))
VT_IMPLEMENT_CLASS(ADefaultPhysicsVolume, UObject)
