/*
 * Volume actor that takes its terminal velocity and fluid friction from the physics settings when
 * constructed, enters itself in its world's physics-volume list once its components are
 * initialized, and leaves that list when destroyed. Gravity is read from the world, and
 * IsOverlapInVolume decides whether a component counts as inside the volume; the enter and leave
 * hooks take no action.
 */
#include "GameFramework/PhysicsVolume.h"

#include "Components/PrimitiveComponent.h"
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

float APhysicsVolume::GetGravityZ() const
{
    const UWorld* World = GetWorld();
    // Without a world the volume reports zero gravity.
    return World != nullptr ? World->QueryGravityZ() : 0.0f;
}

namespace
{
    // Distance from Point to the component's collision, 0 inside it, -1 when the query fails.
    // Primitive components carry no collision bodies yet, so every query fails.
    float DistanceToCollision(const UPrimitiveComponent& Primitive, const FVector& Point)
    {
        (void)Primitive;
        (void)Point;
        return -1.0f;
    }
}

bool APhysicsVolume::IsOverlapInVolume(const USceneComponent& TestComponent) const
{
    if (bPhysicsOnContact)
    {
        return true;
    }
    const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(GetRootComponent());
    // With no root, or a root that is not a primitive, there is nothing to measure against, so any
    // component counts as inside.
    if (Primitive == nullptr)
    {
        return true;
    }
    // The comparison is exact: only a point inside the collision (distance 0) counts, and a failed
    // query returns -1 and so counts as outside.
    return DistanceToCollision(*Primitive, TestComponent.GetComponentLocation()) == 0.0f;
}
