// UBodySetup: the asset-side description of one rigid body (its collision shapes and the
// default body instance components copy). Collision geometry is not built yet: a body setup
// holds no shapes, so the mass of its shapes is zero.
#pragma once

#include "CoreTypes.h"
#include "PhysicsEngine/BodyInstance.h"
#include "UObject/NameTypes.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class UPrimitiveComponent;

class UBodySetup : public UObject
{
    VT_DECLARE_CLASS(UBodySetup, UObject, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UBodySetup(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // The mass in kilograms of the setup's shapes at Component's scale, from the density of
    // their physical material; 0 without shapes.
    float CalculateMass(const UPrimitiveComponent* Component) const;

    // The bone this body follows (physics assets).
    FName BoneName;
    FWalkableSlopeOverride WalkableSlopeOverride;
};
