#include "GameFramework/SpectatorPawn.h"

#include "UObject/ReflectionTraits.h"

void ASpectatorPawn::OnPossessed(AController* NewController)
{
    Super::OnPossessed(NewController);
}


ASpectatorPawn::ASpectatorPawn(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(ASpectatorPawn, UObject)
