/*
 * After the base initialization runs, logs which player controller owns the HUD, or "no player"
 * when none does.
 */
#include "StandIns/BP_HUD_C.h"

#include "GameFramework/PlayerController.h"
#include "UObject/ReflectionTraits.h"

void ABP_HUD_C::PostInitializeHook()
{
    Super::PostInitializeHook();
    VT_LOG(LogStandIn, Log, TEXT("%s: ready for %s"), *GetName(),
           PlayerOwner != nullptr ? *PlayerOwner->GetName() : TEXT("no player"));
}

VT_IMPLEMENT_CLASS(ABP_HUD_C, UObject)
