/*
 * Covers the collision side of a body instance: whether it collides, its object channel, its
 * per-channel responses, its profile name, its world transform and its query entry points. Setters
 * store the new value and then call UpdatePhysicsFilterData. SetCollisionEnabled and the
 * per-channel setters skip that call when their change reports nothing new. CollisionProfileName
 * records whether the settings came from a named profile, and picking a channel by hand reverts it
 * to the custom name. Overlap queries and the collision switch both depend on the owning
 * component.
 */
#include "PhysicsEngine/BodyInstance.h"

#include "Components/PrimitiveComponent.h"
#include "Collision/WorldCollisionQuery.h"
#include "Engine/CollisionProfile.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "PhysicsEngine/PhysicsActor.h"

// A new body starts under the custom name, so it claims no named profile until one is applied.
FBodyInstance::FBodyInstance()
    : CollisionProfileName(UCollisionProfile::CustomCollisionProfileName())
{
}

ECollisionEnabled::Type FBodyInstance::GetCollisionEnabled() const
{
    // The owning actor's switch overrides every body of its components.
    const UPrimitiveComponent* const Owner = OwnerComponent.Get();
    const AActor* const OwnerActor = Owner != nullptr ? Owner->GetOwner() : nullptr;
    // With collision switched off on the owning actor, this returns NoCollision whatever value is
    // stored. Without an owner or actor, the stored value is returned.
    if (OwnerActor != nullptr && !OwnerActor->GetActorEnableCollision())
    {
        return ECollisionEnabled::NoCollision;
    }
    return ECollisionEnabled::Type(CollisionEnabled);
}

void FBodyInstance::SetCollisionEnabled(ECollisionEnabled::Type NewType, bool bUpdatePhysicsFilterData)
{
    // An equal value returns early, so no filter update is pushed even when
    // bUpdatePhysicsFilterData is true.
    if (CollisionEnabled != NewType)
    {
        CollisionEnabled = NewType;
        if (bUpdatePhysicsFilterData)
        {
            UpdatePhysicsFilterData();
        }
    }
}

void FBodyInstance::SetObjectType(ECollisionChannel Channel)
{
    // A hand-picked channel no longer matches any named profile, so the name falls back to custom.
    CollisionProfileName = UCollisionProfile::CustomCollisionProfileName();
    ObjectType = Channel;
    UpdatePhysicsFilterData();
}

void FBodyInstance::SetCollisionProfileName(FName InCollisionProfileName)
{
    const FName Custom = UCollisionProfile::CustomCollisionProfileName();
    // None is treated like the custom name, and no profile lookup is made.
    if (InCollisionProfileName == Custom || InCollisionProfileName.IsNone())
    {
        CollisionProfileName = Custom;
        return;
    }
    // ApplyProfileToBody writes the profile's settings into this body. The name is recorded only
    // when that call succeeds.
    if (UCollisionProfile::Get()->ApplyProfileToBody(InCollisionProfileName, *this))
    {
        CollisionProfileName = InCollisionProfileName;
        return;
    }
    // The table cannot apply the name: the body keeps the settings it has.
    CollisionProfileName = Custom;
}

void FBodyInstance::SetResponseToAllChannels(ECollisionResponse NewResponse)
{
    if (CollisionResponses.SetAllChannels(NewResponse))
    {
        UpdatePhysicsFilterData();
    }
}

void FBodyInstance::SetResponseToChannel(ECollisionChannel Channel, ECollisionResponse NewResponse)
{
    if (CollisionResponses.SetResponse(Channel, NewResponse))
    {
        UpdatePhysicsFilterData();
    }
}

void FBodyInstance::SetResponseToChannels(const FCollisionResponseContainer& NewResponses)
{
    CollisionResponses.SetCollisionResponseContainer(NewResponses);
    UpdatePhysicsFilterData();
}

void FBodyInstance::UpdatePhysicsFilterData()
{
    // The filter data lives on the physics shapes; a body without one has nothing to push.
}

FTransform FBodyInstance::GetWorldTransform() const
{
    // Scene -1 takes the sync actor first, then the async one. Without either, the component's
    // transform is used, or identity when there is no owner.
    if (const FPhysicsActor* const Actor = GetActorForScene(-1))
    {
        return Actor->GetGlobalPose();
    }
    const UPrimitiveComponent* const Owner = OwnerComponent.Get();
    return Owner != nullptr ? Owner->GetComponentTransform() : FTransform::Identity;
}

bool FBodyInstance::LineTrace(FHitResult& OutHit, const FVector& Start, const FVector& End, bool bTraceComplex,
                              bool bReturnPhysicalMaterial) const
{
    (void)bTraceComplex;
    (void)bReturnPhysicalMaterial;
    // Only the trace ends are written to the hit. The return of false reports no hit.
    OutHit.TraceStart = Start;
    OutHit.TraceEnd = End;
    return false;
}

bool FBodyInstance::Sweep(FHitResult& OutHit, const FVector& Start, const FVector& End, const FCollisionShape& Shape,
                          bool bTraceComplex) const
{
    (void)Shape;
    (void)bTraceComplex;
    OutHit.TraceStart = Start;
    OutHit.TraceEnd = End;
    return false;
}

bool FBodyInstance::OverlapTest(const FVector& Position, const FQuat& Rotation, const FCollisionShape& CollisionShape) const
{
    (void)Position;
    (void)Rotation;
    (void)CollisionShape;
    return false;
}

bool FBodyInstance::OverlapMulti(TArray<FOverlapResult>& InOutOverlaps, const UWorld* World,
                                 const FTransform* WorldToComponent, const FVector& Pos, const FQuat& Rot,
                                 ECollisionChannel TestChannel, const FCollisionQueryParams& Params,
                                 const FCollisionResponseParams& ResponseParams,
                                 const FCollisionObjectQueryParams& ObjectQueryParams) const
{
    (void)WorldToComponent;
    const UPrimitiveComponent* const Owner = OwnerComponent.Get();
    // A null world or owner returns false and leaves InOutOverlaps untouched.
    if (World == nullptr || Owner == nullptr)
    {
        return false;
    }
    // The body's shapes are the component's geometry: the world's collision scene answers.
    return World->GetCollisionQuery().ComponentOverlapMulti(World, InOutOverlaps, Owner, Pos, Rot, TestChannel, Params,
                                                            ResponseParams, ObjectQueryParams);
}

float FBodyInstance::GetDistanceToBody(const FVector& Point, FVector& OutPointOnBody) const
{
    // Returns -1 and echoes the input point back, so callers get no measured distance.
    OutPointOnBody = Point;
    return -1.0f;
}
