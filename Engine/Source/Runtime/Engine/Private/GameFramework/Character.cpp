/*
 * Sets up a character's default capsule root and its three client cheat calls. The constructor
 * makes the capsule, sizes it and makes it the root. Each public cheat member finds its reflected
 * function by name and hands it to ProcessEvent. The class registration binds that reflected
 * function to the matching _Implementation body, declared as a reliable client net function, so
 * the body may run on the owning client and not where the call was made. Each body sets collision,
 * the cheat-flying flag and the movement mode together.
 */
#include "GameFramework/Character.h"

#include "NativeCatalogues.h"

#include "Components/CapsuleComponent.h"
#include "Components/PrimitiveComponent.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"

ACharacter::ACharacter(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    bUseControllerRotationPitch = false;
    // Only yaw follows the controller's rotation; pitch and roll do not.
    bUseControllerRotationYaw = true;
    bUseControllerRotationRoll = false;
    // Radius 34 and half height 88 give a capsule 176 units tall, and only a created capsule
    // becomes the root.
    CapsuleComponent = ObjectInitializer.CreateDefaultSubobject<UCapsuleComponent>(this, FName(TEXT("CollisionCylinder")));
    if (CapsuleComponent != nullptr)
    {
        CapsuleComponent->CapsuleRadius = 34.f;
        CapsuleComponent->CapsuleHalfHeight = 88.f;
        CapsuleComponent->bShouldUpdatePhysicsVolume = true;
        RootComponent = CapsuleComponent;
    }
}

namespace
{
    // Runs the reflected client call of that name: sent to the owning client when the call
    // space says so, run here otherwise.
    void DispatchCheatCall(ACharacter* Character, const TCHAR* Name)
    {
        // A name with no reflected function does nothing; the cheat calls take no parameters, so
        // null is passed.
        if (UFunction* const Function = Character->FindFunction(FName(Name)))
        {
            Character->ProcessEvent(Function, nullptr);
        }
    }
}

void ACharacter::ClientCheatFly()
{
    DispatchCheatCall(this, TEXT("ClientCheatFly"));
}

void ACharacter::ClientCheatGhost()
{
    DispatchCheatCall(this, TEXT("ClientCheatGhost"));
}

void ACharacter::ClientCheatWalk()
{
    DispatchCheatCall(this, TEXT("ClientCheatWalk"));
}

void ACharacter::ClientCheatFly_Implementation()
{
    SetActorEnableCollision(true);
    bCheatFlying = true;
    MovementMode = MOVE_Flying;
}

void ACharacter::ClientCheatGhost_Implementation()
{
    // Unlike fly, ghost turns collision off as well as setting flying.
    SetActorEnableCollision(false);
    bCheatFlying = true;
    MovementMode = MOVE_Flying;
}

void ACharacter::ClientCheatWalk_Implementation()
{
    SetActorEnableCollision(true);
    bCheatFlying = false;
    // Walk clears cheat flying and sets falling rather than walking.
    MovementMode = MOVE_Falling;
}

namespace
{
    // The reflected bodies of the cheat calls, under the calls' names.
    template <auto Body>
    void DeclareCheatCall(FClassDeclarationBuilder& Builder, const ANSICHAR* Name)
    {
        // Each call is a reliable client net function with no parameter names.
        Builder.AddFunction(::VtReflection::TFunctionDeclarationOf<Body>::Make(
            Name, uint32(FUNC_Net | FUNC_NetReliable | FUNC_NetClient), ::VtReflection::ParameterNames()));
    }
}

VT_IMPLEMENT_CLASS(ACharacter, UObject,
    VT_PROPERTY(Mesh, CPF_ExportObject)
    VT_PROPERTY(CapsuleComponent, CPF_ExportObject)
    DeclareCheatCall<&ACharacter::ClientCheatFly_Implementation>(Builder, "ClientCheatFly");
    DeclareCheatCall<&ACharacter::ClientCheatGhost_Implementation>(Builder, "ClientCheatGhost");
    DeclareCheatCall<&ACharacter::ClientCheatWalk_Implementation>(Builder, "ClientCheatWalk");
    // Script-callable natives.
    DeclareCharacterNatives(Builder);)
