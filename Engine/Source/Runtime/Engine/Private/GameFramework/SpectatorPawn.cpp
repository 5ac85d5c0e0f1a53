/*
 * A pawn used for spectating: it takes no damage, has no eye height offset and exists only on the
 * local machine, since it neither replicates nor has a remote role.
 */
#include "GameFramework/SpectatorPawn.h"

#include "UObject/ReflectionTraits.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/PropertyBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/ObjectCommands.h"
#include "UObject/ObjectInitializer.h"
#include "Engine/Level.h"
#include "EngineGlobals.h"
#include "Net/NetLog.h"
#include "Components/SceneComponent.h"

ASpectatorPawn::ASpectatorPawn(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    bCanBeDamaged = false;
    bCollideWhenPlacing = false;
    bReplicates = false;
    RemoteRole = ROLE_None;
    BaseEyeHeight = 0.0f;
}

void ASpectatorPawn::OnPossessed(AController* NewController)
{
    AController* const OldController = Controller;
    Controller = NewController;
    if (OldController != NewController)
    {
        // ReceivePossessed fires only when the controller actually changes, so possessing it again
        // with the same controller runs no event.
        ReceivePossessed(Controller);
    }
}

VT_IMPLEMENT_CLASS(ASpectatorPawn, UObject)
