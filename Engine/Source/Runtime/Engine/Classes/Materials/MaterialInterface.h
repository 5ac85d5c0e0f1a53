// The interface every material and material instance offers to what draws with it.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "RHIDefinitions.h"
#include "UObject/ClassFlags.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class UTexture;

// The shader quality a material is compiled for. Num asks for the active level.
namespace EMaterialQualityLevel
{
    enum Type : uint8
    {
        Low = 0,
        High = 1,
        Num = 2,
    };
}

class UMaterialInterface : public UObject
{
    VT_DECLARE_CLASS(UMaterialInterface, UObject, CLASS_Abstract, 0, "/Script/Engine", "Engine")
public:
    explicit UMaterialInterface(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Empties OutTextures, then adds each texture the material samples at that quality and
    // feature level (or at every one with the matching flag), each once. A material without
    // texture expressions samples none.
    virtual void GetUsedTextures(TArray<UTexture*>& OutTextures, EMaterialQualityLevel::Type QualityLevel,
                                 bool bAllQualityLevels, ERHIFeatureLevel::Type FeatureLevel, bool bAllFeatureLevels) const;
};
