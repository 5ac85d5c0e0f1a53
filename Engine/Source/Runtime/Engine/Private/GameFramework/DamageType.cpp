/*
 * Registers the editable properties that describe a damage type (world-caused, momentum and
 * impulse scaling, destructible settings, falloff) for reflection; the constructor adds nothing.
 */
#include "GameFramework/DamageType.h"

#include "UObject/ReflectionTraits.h"

UDamageType::UDamageType(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(UDamageType, UObject,
    VT_PROPERTY(bCausedByWorld, CPF_Edit)
    VT_PROPERTY(bScaleMomentumByMass, CPF_Edit)
    VT_PROPERTY(DamageImpulse, CPF_Edit)
    VT_PROPERTY(bRadialDamageVelChange, CPF_Edit)
    VT_PROPERTY(DestructibleImpulse, CPF_Edit)
    VT_PROPERTY(DestructibleDamageSpreadScale, CPF_Edit)
    VT_PROPERTY(DamageFalloff, CPF_Edit))
