#include "GameFramework/DefaultPawn.h"

#include "UObject/ReflectionTraits.h"

UPawnMovementComponent* ADefaultPawn::GetMovementComponent() const
{
    return Super::GetMovementComponent();
}

void ADefaultPawn::BindPawnInput(UInputComponent* InInputComponent)
{
}

void ADefaultPawn::MoveForward(float Val)
{
}

void ADefaultPawn::MoveRight(float Val)
{
}

void ADefaultPawn::MoveUp_World(float Val)
{
}

void ADefaultPawn::LookUp(float Val)
{
}

void ADefaultPawn::Turn(float Val)
{
}

void ADefaultPawn::TurnAtRate(float Rate)
{
}

void ADefaultPawn::LookUpAtRate(float Rate)
{
}


ADefaultPawn::ADefaultPawn(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(ADefaultPawn, UObject)
