/*
 * Computes how radial damage falls off with distance and finds the damage-type default object for
 * a damage event. It also registers the radial parameters and the three damage event structs, with
 * their fields, with the reflection system; the point and radial events are registered as derived
 * from the base event.
 */
#include "Engine/DamageEvents.h"

#include "GameFramework/DamageType.h"
#include "Math/MathUtility.h"
#include "UObject/Class.h"
#include "UObject/CoreStructs.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

#include <cmath>

// The scale is 1 inside InnerRadius and 0 at or beyond OuterRadius. Between them it is the unused
// fraction of the ring raised to DamageFalloff. For example, inner 100, outer 300, distance 200
// and falloff 2 give a fraction of 1 - 100/200 = 0.5 and a scale of 0.25.
float FRadialDamageParams::GetDamageScale(float DistanceFromEpicenter) const
{
    const float ValidatedInnerRadius = InnerRadius > 0.0f ? InnerRadius : 0.0f;
    // Negative radii and distances clamp to 0, and an outer radius below the inner one is raised
    // to it. With equal radii every distance returns 0 or 1 before the division, so it never
    // divides by zero.
    const float ValidatedOuterRadius = OuterRadius > ValidatedInnerRadius ? OuterRadius : ValidatedInnerRadius;
    const float ValidatedDist = DistanceFromEpicenter > 0.0f ? DistanceFromEpicenter : 0.0f;

    if (ValidatedDist >= ValidatedOuterRadius)
    {
        return 0.0f;
    }
    // A falloff of 0 gives full damage anywhere inside the outer radius.
    if (DamageFalloff == 0.0f || ValidatedDist <= ValidatedInnerRadius)
    {
        return 1.0f;
    }
    const float Fraction = 1.0f - (ValidatedDist - ValidatedInnerRadius) / (ValidatedOuterRadius - ValidatedInnerRadius);
    return std::pow(Fraction, DamageFalloff);
}

// Falls back to the base UDamageType class when the event has no class or one not derived from it,
// so the cast below always matches the object's class.
UDamageType* GetDamageTypeDefaultObject(const FDamageEvent& DamageEvent)
{
    UClass* const Base = UDamageType::StaticClass();
    UClass* const Class = DamageEvent.DamageTypeClass != nullptr && DamageEvent.DamageTypeClass->IsChildOf(Base)
                              ? DamageEvent.DamageTypeClass
                              : Base;
    return static_cast<UDamageType*>(Class->GetDefaultObject(true));
}

VT_IMPLEMENT_STRUCT(FRadialDamageParams, "/Script/Engine", 0,
    VT_PROPERTY(BaseDamage, CPF_Edit)
    VT_PROPERTY(MinimumDamage, CPF_Edit)
    VT_PROPERTY(InnerRadius, CPF_Edit)
    VT_PROPERTY(OuterRadius, CPF_Edit)
    VT_PROPERTY(DamageFalloff, CPF_Edit))

VT_IMPLEMENT_STRUCT(FDamageEvent, "/Script/Engine", 0,
    VT_PROPERTY(DamageTypeClass, 0))

VT_IMPLEMENT_DERIVED_STRUCT(FPointDamageEvent, FDamageEvent, "/Script/Engine", 0,
    VT_PROPERTY(Damage, 0)
    VT_PROPERTY(ShotDirection, 0)
    VT_PROPERTY(HitInfo, 0))

VT_IMPLEMENT_DERIVED_STRUCT(FRadialDamageEvent, FDamageEvent, "/Script/Engine", 0,
    VT_PROPERTY(Params, 0)
    VT_PROPERTY(Origin, 0)
    VT_PROPERTY(ComponentHits, 0))
