// The base of every texture asset.
#pragma once

#include "UObject/ClassFlags.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class UTexture : public UObject
{
    // Declared with CLASS_Abstract under "/Script/Engine", so texture objects are made from its
    // subclasses.
    VT_DECLARE_CLASS(UTexture, UObject, CLASS_Abstract, 0, "/Script/Engine", "Engine")
public:
    // Only forwards the initializer to UObject; no texture state exists here.
    explicit UTexture(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
