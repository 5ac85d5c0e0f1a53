// A material parameter collection: named parameters that many materials read. Each world
// keeps one instance per collection in memory and hands the instances to its renderer scene.
#pragma once

#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class UWorld;

class UMaterialParameterCollection : public UObject
{
    VT_DECLARE_CLASS(UMaterialParameterCollection, UObject, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UMaterialParameterCollection(const FObjectInitializer& ObjectInitializer);
};

// One world's instance of a collection.
class UMaterialParameterCollectionInstance : public UObject
{
    VT_DECLARE_CLASS(UMaterialParameterCollectionInstance, UObject, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UMaterialParameterCollectionInstance(const FObjectInitializer& ObjectInitializer);

    // Binds the instance to its collection and world.
    void SetCollection(UMaterialParameterCollection* InCollection, UWorld* InWorld);
    UMaterialParameterCollection* GetCollection() const { return Collection; }
    UWorld* GetWorld() const override { return World; }

    UMaterialParameterCollection* Collection = nullptr;
    UWorld* World = nullptr;
};
