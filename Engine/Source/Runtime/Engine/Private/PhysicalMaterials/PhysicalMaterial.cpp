/*
 * Maps a physical material to its surface type. A null material falls back to the engine's default
 * physical material, and SurfaceType_Default is used when neither material exists.
 */
#include "PhysicalMaterials/PhysicalMaterial.h"

#include "Engine/Engine.h"
#include "EngineGlobals.h"
#include "UObject/ReflectionTraits.h"

EPhysicalSurface UPhysicalMaterial::SurfaceTypeOf(const UPhysicalMaterial* PhysicalMaterial)
{
    // The IsA check guarantees that the static_cast below only ever runs on a real
    // UPhysicalMaterial.
    if (PhysicalMaterial == nullptr && GEngine != nullptr && GEngine->DefaultPhysMaterial != nullptr
        && GEngine->DefaultPhysMaterial->IsA(UPhysicalMaterial::StaticClass()))
    {
        PhysicalMaterial = static_cast<const UPhysicalMaterial*>(GEngine->DefaultPhysMaterial);
    }
    return PhysicalMaterial != nullptr ? PhysicalMaterial->SurfaceType : SurfaceType_Default;
}

VT_IMPLEMENT_CLASS(UPhysicalMaterial, UObject,
    VT_PROPERTY(SurfaceType, CPF_Edit))
