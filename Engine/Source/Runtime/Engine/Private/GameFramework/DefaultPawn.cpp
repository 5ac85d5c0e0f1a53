/*
 * Sets up a replicated, damageable pawn with turn and look-up rates, and turns axis values into
 * movement and controller input. The move functions use the controller's rotation axes, or a world
 * axis in the case of MoveUp_World. Turn and LookUp pass input straight to a player controller,
 * and the AtRate variants scale it by the rate and the frame time. Each handler is also declared
 * for reflection with its parameter name.
 */
#include "GameFramework/DefaultPawn.h"

#include "NativeCatalogues.h"

#include "Engine/World.h"
#include "GameFramework/Controller.h"
#include "GameFramework/PlayerController.h"
#include "Math/RotationMatrix.h"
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

ADefaultPawn::ADefaultPawn(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    bReplicates = true;
    // Replicates to other machines as a simulated proxy, with a higher net priority than the
    // default.
    RemoteRole = ROLE_SimulatedProxy;
    bCanBeDamaged = true;
    bCollideWhenPlacing = false;
    NetPriority = 3.0f;
    BaseEyeHeight = 0.0f;
    bAddDefaultMovementBindings = true;
    // The rates are scaled by the frame time in TurnAtRate and LookUpAtRate.
    BaseTurnRate = 45.0f;
    BaseLookUpRate = 45.0f;
}

// The floating movement component comes with the pawn movement classes; until then the pawn
// gathers its input itself.
UPawnMovementComponent* ADefaultPawn::GetMovementComponent() const
{
    return nullptr;
}

// Axis bindings need the player input's axis mappings; until those exist the pawn binds nothing.
void ADefaultPawn::BindPawnInput(UInputComponent* InInputComponent)
{
    (void)InInputComponent;
}

void ADefaultPawn::MoveForward(float Val)
{
    // Zero input or no controller adds nothing. Forward is the X axis of the control rotation, so
    // it includes pitch.
    if (Val != 0.f && Controller != nullptr)
    {
        const FRotatorMatrix Matrix(Controller->GetControlRotation());
        AddMovementInput(Matrix.GetAxisRow(EAxis::X), Val);
    }
}

void ADefaultPawn::MoveRight(float Val)
{
    if (Val != 0.f && Controller != nullptr)
    {
        const FRotatorMatrix Matrix(Controller->GetControlRotation());
        // Right is the Y axis of the same rotation matrix used for forward.
        AddMovementInput(Matrix.GetAxisRow(EAxis::Y), Val);
    }
}

void ADefaultPawn::MoveUp_World(float Val)
{
    if (Val != 0.f)
    {
        // Moves along world up, whatever the control rotation.
        AddMovementInput(FVector(0.f, 0.f, 1.f), Val);
    }
}

void ADefaultPawn::Turn(float Val)
{
    // Only player controllers take yaw input here; AI controllers are skipped.
    if (APlayerController* PlayerController = Cast<APlayerController>(Controller))
    {
        PlayerController->AddYawInput(Val);
    }
}

void ADefaultPawn::LookUp(float Val)
{
    if (APlayerController* PlayerController = Cast<APlayerController>(Controller))
    {
        PlayerController->AddPitchInput(Val);
    }
}

void ADefaultPawn::TurnAtRate(float Rate)
{
    const UWorld* World = GetWorld();
    // Example: Rate 1, BaseTurnRate 45 and a 0.02 s frame give 0.9 of yaw input. Without a world
    // the input is zero.
    AddControllerYawInput(Rate * BaseTurnRate * (World != nullptr ? World->GetDeltaSeconds() : 0.f));
}

void ADefaultPawn::LookUpAtRate(float Rate)
{
    const UWorld* World = GetWorld();
    // Same scaling as TurnAtRate, using BaseLookUpRate and pitch.
    AddControllerPitchInput(Rate * BaseLookUpRate * (World != nullptr ? World->GetDeltaSeconds() : 0.f));
}

VT_IMPLEMENT_CLASS(ADefaultPawn, UObject,
    VT_PROPERTY(BaseTurnRate, CPF_Edit)
    VT_PROPERTY(BaseLookUpRate, CPF_Edit)
    VT_PROPERTY(bAddDefaultMovementBindings, CPF_Edit)
    VT_FUNCTION(MoveForward, 0, "Val")
    VT_FUNCTION(MoveRight, 0, "Val")
    VT_FUNCTION(MoveUp_World, 0, "Val")
    VT_FUNCTION(Turn, 0, "Val")
    VT_FUNCTION(TurnAtRate, 0, "Rate")
    VT_FUNCTION(LookUp, 0, "Val")
    VT_FUNCTION(LookUpAtRate, 0, "Rate")
    // Script-callable natives.
    DeclareDefaultPawnNatives(Builder);)
