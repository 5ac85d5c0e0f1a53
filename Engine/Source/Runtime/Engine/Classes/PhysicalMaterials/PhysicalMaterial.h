// UPhysicalMaterial: the surface properties of a physics body. Holds the surface type that
// gameplay reads from hits; the friction and restitution the physics scene uses come with it.
#pragma once

#include "CoreTypes.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

// The kind of surface a hit struck, as the game names them in its settings.
enum EPhysicalSurface : uint8
{
    SurfaceType_Default = 0,
    SurfaceType1,
    SurfaceType2,
    SurfaceType3,
    SurfaceType4,
    SurfaceType5,
    SurfaceType6,
    SurfaceType7,
    SurfaceType8,
    SurfaceType9,
    SurfaceType10,
    SurfaceType11,
    SurfaceType12,
    SurfaceType13,
    SurfaceType14,
    SurfaceType15,
    SurfaceType16,
    SurfaceType17,
    SurfaceType18,
    SurfaceType19,
    SurfaceType20,
    SurfaceType21,
    SurfaceType22,
    SurfaceType23,
    SurfaceType24,
    SurfaceType25,
    SurfaceType26,
    SurfaceType27,
    SurfaceType28,
    SurfaceType29,
    SurfaceType30,
    SurfaceType31,
    SurfaceType32,
    SurfaceType33,
    SurfaceType34,
    SurfaceType35,
    SurfaceType36,
    SurfaceType37,
    SurfaceType38,
    SurfaceType39,
    SurfaceType40,
    SurfaceType41,
    SurfaceType42,
    SurfaceType43,
    SurfaceType44,
    SurfaceType45,
    SurfaceType46,
    SurfaceType47,
    SurfaceType48,
    SurfaceType49,
    SurfaceType50,
    SurfaceType51,
    SurfaceType52,
    SurfaceType53,
    SurfaceType54,
    SurfaceType55,
    SurfaceType56,
    SurfaceType57,
    SurfaceType58,
    SurfaceType59,
    SurfaceType60,
    SurfaceType61,
    SurfaceType62,
    SurfaceType_Max,
};
VT_REFLECTED_ENUM(EPhysicalSurface)

class UPhysicalMaterial : public UObject
{
    VT_DECLARE_CLASS(UPhysicalMaterial, UObject, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UPhysicalMaterial(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    EPhysicalSurface SurfaceType = SurfaceType_Default;

    // The material's surface type; a null material stands for the engine's default physical
    // material (SurfaceType_Default when the engine has none).
    static EPhysicalSurface SurfaceTypeOf(const UPhysicalMaterial* PhysicalMaterial);
};
