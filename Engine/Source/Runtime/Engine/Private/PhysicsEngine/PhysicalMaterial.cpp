/*
 * Registers UPhysicalMaterial for reflection as a UObject subclass, listing no properties.
 */
#include "PhysicsEngine/PhysicalMaterial.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UPhysicalMaterial, UObject)
