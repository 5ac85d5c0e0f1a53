// The physical surface properties of a material (friction, restitution, density), applied to
// the shapes of the bodies that use it.
#pragma once

#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class UPhysicalMaterial : public UObject
{
    VT_DECLARE_CLASS(UPhysicalMaterial, UObject, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UPhysicalMaterial(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
