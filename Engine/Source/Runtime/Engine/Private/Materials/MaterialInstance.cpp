/*
 * A material instance reports its parent's textures: GetUsedTextures clears the list, then asks
 * Parent with the same quality and feature filters; Parent is exposed for editing.
 */
#include "Materials/MaterialInstance.h"

#include "UObject/ReflectionTraits.h"

void UMaterialInstance::GetUsedTextures(TArray<UTexture*>& OutTextures, EMaterialQualityLevel::Type QualityLevel,
                                        bool bAllQualityLevels, ERHIFeatureLevel::Type FeatureLevel,
                                        bool bAllFeatureLevels) const
{
    OutTextures.Reset();
    // With no parent, or with a parent that is this same instance, the list stays empty.
    if (Parent != nullptr && Parent != this)
    {
        Parent->GetUsedTextures(OutTextures, QualityLevel, bAllQualityLevels, FeatureLevel, bAllFeatureLevels);
    }
}

VT_IMPLEMENT_CLASS(UMaterialInstance, UObject,
    VT_PROPERTY(Parent, CPF_Edit))
