/*
 * Gives info actors their defaults: hidden, not replicated, never ticking, undamageable, with a
 * net update frequency of 10.
 */
#include "GameFramework/Info.h"

#include "UObject/ReflectionTraits.h"

AInfo::AInfo(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    bReplicates = false;
    bReplicateMovement = false;
    bHidden = true;
    bCanBeDamaged = false;
    PrimaryActorTick.bCanEverTick = false;
    NetUpdateFrequency = 10.0f;
}

VT_IMPLEMENT_CLASS(AInfo, UObject)
