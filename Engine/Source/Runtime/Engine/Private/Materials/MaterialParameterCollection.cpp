/*
 * A material parameter collection and its per-world instance; the instance only records its
 * collection and world when SetCollection is called, and both fields are registered for
 * reflection.
 */
#include "Materials/MaterialParameterCollection.h"

#include "Engine/World.h"
#include "UObject/ReflectionTraits.h"

UMaterialParameterCollection::UMaterialParameterCollection(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

UMaterialParameterCollectionInstance::UMaterialParameterCollectionInstance(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

void UMaterialParameterCollectionInstance::SetCollection(UMaterialParameterCollection* InCollection, UWorld* InWorld)
{
    Collection = InCollection;
    World = InWorld;
}

VT_IMPLEMENT_CLASS(UMaterialParameterCollection, UObject)
VT_IMPLEMENT_CLASS(UMaterialParameterCollectionInstance, UObject,
    VT_PROPERTY(Collection, 0)
    VT_PROPERTY(World, 0))
