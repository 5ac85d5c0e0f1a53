// What the physics scene reports about a rigid-body collision: each side (actor, component,
// body index, bone) and the contacts with the total impulses.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Math/Vector.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class UPhysicalMaterial;
class UPrimitiveComponent;

// One side of a collision.
struct FRigidBodyCollisionInfo
{
    TWeakObjectPtr<AActor> Actor;
    TWeakObjectPtr<UPrimitiveComponent> Component;
    int32 BodyIndex = -1;
    FName BoneName;
};

struct FRigidBodyContactInfo
{
    FVector ContactPosition = FVector(0.f, 0.f, 0.f);
    FVector ContactNormal = FVector(0.f, 0.f, 0.f);
    float ContactPenetration = 0.0f;
    TWeakObjectPtr<UPhysicalMaterial> PhysMaterial;
};

struct FCollisionImpactData
{
    TArray<FRigidBodyContactInfo> ContactInfos;
    FVector TotalNormalImpulse = FVector(0.f, 0.f, 0.f);
    FVector TotalFrictionImpulse = FVector(0.f, 0.f, 0.f);
};
