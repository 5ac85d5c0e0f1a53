/*
 * Gives UBodySetup reflection with editable BoneName and WalkableSlopeOverride. CalculateMass
 * returns zero for any component.
 */
#include "PhysicsEngine/BodySetup.h"

#include "UObject/ReflectionTraits.h"

float UBodySetup::CalculateMass(const UPrimitiveComponent* Component) const
{
    (void)Component;
    return 0.0f;
}

VT_IMPLEMENT_CLASS(UBodySetup, UObject,
    VT_PROPERTY(BoneName, CPF_Edit)
    VT_PROPERTY(WalkableSlopeOverride, CPF_Edit))
