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

APlayerController::APlayerController(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

APawn::APawn(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

void APawn::PostInitializeComponents()
{
    Super::PostInitializeComponents();
    if (!IsPendingKill())
    {
        if (UWorld* World = GetWorld())
        {
            World->ListPawn(this);
        }
    }
}

void APawn::Destroyed()
{
    if (UWorld* World = GetWorld())
    {
        World->UnlistPawn(this);
    }
    Super::Destroyed();
}

VT_IMPLEMENT_CLASS(AController, UObject,
    VT_PROPERTY(Pawn, 0))
VT_IMPLEMENT_CLASS(APlayerController, UObject,
    VT_PROPERTY(Player, CPF_Transient))
VT_IMPLEMENT_CLASS(APawn, UObject,
    VT_PROPERTY(Controller, 0))
