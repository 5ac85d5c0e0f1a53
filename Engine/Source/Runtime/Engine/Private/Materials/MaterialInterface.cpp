/*
 * The base material interface reports no used textures whatever quality or feature level is asked
 * for; the output list is only cleared.
 */
#include "Materials/MaterialInterface.h"

#include "UObject/ReflectionTraits.h"

void UMaterialInterface::GetUsedTextures(TArray<UTexture*>& OutTextures, EMaterialQualityLevel::Type QualityLevel,
                                         bool bAllQualityLevels, ERHIFeatureLevel::Type FeatureLevel,
                                         bool bAllFeatureLevels) const
{
    (void)QualityLevel;
    (void)bAllQualityLevels;
    (void)FeatureLevel;
    (void)bAllFeatureLevels;
    OutTextures.Reset();
}

VT_IMPLEMENT_CLASS(UMaterialInterface, UObject)
