/*
 * Registers the static mesh component class; its constructor only forwards the initializer to
 * Super.
 */
#include "Components/StaticMeshComponent.h"

#include "UObject/ReflectionTraits.h"

UStaticMeshComponent::UStaticMeshComponent(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(UStaticMeshComponent, UObject)
