/*
 * Registers the default physics volume class for reflection with no added properties.
 */
#include "GameFramework/DefaultPhysicsVolume.h"

#include "UObject/ReflectionTraits.h"

ADefaultPhysicsVolume::ADefaultPhysicsVolume(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(ADefaultPhysicsVolume, UObject)
