#include "GameFramework/Controller.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"

#include "Engine/World.h"
#include "UObject/ReflectionTraits.h"

AController::AController(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

void AController::PostInitializeComponents()
{
    Super::PostInitializeComponents();
    if (!IsPendingKill())
    {
        if (UWorld* World = GetWorld())
        {
            World->ListController(this);
        }
    }
}

void AController::Destroyed()
{
    if (UWorld* World = GetWorld())
    {
        World->UnlistController(this);
    }
    Super::Destroyed();
}

void AController::OnPawnUnlisted(APawn* InPawn)
{
    if (InPawn != nullptr && Pawn == InPawn)
    {
        Pawn = nullptr;
    }
}

VT_IMPLEMENT_CLASS(AController, UObject,
    VT_PROPERTY(Pawn, 0))

