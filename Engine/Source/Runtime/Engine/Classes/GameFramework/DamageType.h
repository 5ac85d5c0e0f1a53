// UDamageType: a kind of damage. Code that receives damage reads the tuning values from the
// class default object of the damage-type class that a damage event names.
#pragma once

#include "CoreTypes.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class UDamageType : public UObject
{
    VT_DECLARE_CLASS(UDamageType, UObject, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UDamageType(const FObjectInitializer& ObjectInitializer);

    // The damage comes from the world rather than from an instigator.
    bool bCausedByWorld = false;
    // The impulse a receiver applies is scaled by its mass.
    bool bScaleMomentumByMass = true;
    // Impulse given to a character or physics body hit by this damage.
    float DamageImpulse = 800.0f;
    // Radial damage impulse is applied as a velocity change.
    bool bRadialDamageVelChange = false;
    // Impulse passed to a destructible's damage call.
    float DestructibleImpulse = 800.0f;
    float DestructibleDamageSpreadScale = 1.0f;
    // Falloff of radial damage with distance.
    float DamageFalloff = 1.0f;
};
