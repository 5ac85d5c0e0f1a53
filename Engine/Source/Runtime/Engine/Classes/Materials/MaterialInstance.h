// A material instance: a material interface that takes its shading from a parent and
// overrides some of its parameters.
#pragma once

#include "Materials/MaterialInterface.h"

class UMaterialInstance : public UMaterialInterface
{
    VT_DECLARE_CLASS(UMaterialInstance, UMaterialInterface, CLASS_Abstract, 0, "/Script/Engine", "Engine")
public:
    explicit UMaterialInstance(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // The parent's textures; none without a parent.
    virtual void GetUsedTextures(TArray<UTexture*>& OutTextures, EMaterialQualityLevel::Type QualityLevel,
                                 bool bAllQualityLevels, ERHIFeatureLevel::Type FeatureLevel,
                                 bool bAllFeatureLevels) const override;

    UMaterialInterface* Parent = nullptr;
};
