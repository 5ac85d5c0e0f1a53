// The character's script-callable natives. The character movement component and animation
// montages are not built yet: the members that need them log once and do nothing.
#include "GameFramework/Character.h"

#include "UObject/CoreStructs.h"
#include "UObject/ReflectionTraits.h"

#include "NativeCatalogues.h"

// Calls the native event's body directly, not through the reflected event.
bool ACharacter::CanJump() const
{
    return CanJumpInternal_Implementation();
}

bool ACharacter::CanJumpInternal_Implementation() const
{
    VT_NATIVE_NOT_BUILT("CanJumpInternal", "character movement");
    // The neutral values returned here, as in the members below, are false, nullptr or 0.
    return false;
}

void ACharacter::Crouch(bool)
{
    VT_NATIVE_NOT_BUILT("Crouch", "character movement");
}

void ACharacter::UnCrouch(bool)
{
    VT_NATIVE_NOT_BUILT("UnCrouch", "character movement");
}

UObject* ACharacter::GetCurrentMontage()
{
    VT_NATIVE_NOT_BUILT("GetCurrentMontage", "animation montages");
    return nullptr;
}

bool ACharacter::IsJumpProvidingForce() const
{
    VT_NATIVE_NOT_BUILT("IsJumpProvidingForce", "character movement");
    return false;
}

bool ACharacter::IsPlayingNetworkedRootMotionMontage() const
{
    VT_NATIVE_NOT_BUILT("IsPlayingNetworkedRootMotionMontage", "animation montages");
    return false;
}

bool ACharacter::IsPlayingRootMotion() const
{
    VT_NATIVE_NOT_BUILT("IsPlayingRootMotion", "animation montages");
    return false;
}

void ACharacter::Jump()
{
    VT_NATIVE_NOT_BUILT("Jump", "character movement");
}

void ACharacter::StopJumping()
{
    VT_NATIVE_NOT_BUILT("StopJumping", "character movement");
}

void ACharacter::LaunchCharacter(FVector, bool, bool)
{
    VT_NATIVE_NOT_BUILT("LaunchCharacter", "character movement");
}

void ACharacter::OnRep_IsCrouched()
{
    VT_NATIVE_NOT_BUILT("OnRep_IsCrouched", "character movement");
}

void ACharacter::OnRep_ReplicatedBasedMovement()
{
    VT_NATIVE_NOT_BUILT("OnRep_ReplicatedBasedMovement", "character movement");
}

void ACharacter::OnRep_RootMotion()
{
    VT_NATIVE_NOT_BUILT("OnRep_RootMotion", "animation montages");
}

float ACharacter::PlayAnimMontage(UObject*, float, FName)
{
    VT_NATIVE_NOT_BUILT("PlayAnimMontage", "animation montages");
    return 0.f;
}

void ACharacter::StopAnimMontage(UObject*)
{
    VT_NATIVE_NOT_BUILT("StopAnimMontage", "animation montages");
}

// Called from ACharacter's class registration; each native is registered with one of three flag
// sets.
void DeclareCharacterNatives(FClassDeclarationBuilder& Builder)
{
    using ReflectedType [[maybe_unused]] = ACharacter;
    using namespace NativeFlags;
    // Virtual is callable and public; Direct adds Final, so an override cannot replace it.
    constexpr uint32 Virtual = Callable | Public;
    constexpr uint32 Direct = Final | Callable | Public;
    // Native events are script events declared with VT_NET_FUNCTION, unlike the plain callables.
    constexpr uint32 NativeEvent = Event | ScriptEvent | Public;

    // ClientCheatFly, ClientCheatGhost and ClientCheatWalk are declared with the class.
    VT_FUNCTION(CanJump, Direct)
    VT_NET_FUNCTION(CanJumpInternal, NativeEvent)
    VT_FUNCTION(Crouch, Virtual, "bClientSimulation")
    VT_FUNCTION(GetCurrentMontage, Direct)
    VT_FUNCTION(IsJumpProvidingForce, Virtual)
    VT_FUNCTION(IsPlayingNetworkedRootMotionMontage, Direct)
    VT_FUNCTION(IsPlayingRootMotion, Direct)
    VT_FUNCTION(Jump, Virtual)
    VT_FUNCTION(LaunchCharacter, Virtual, "LaunchVelocity", "bXYOverride", "bZOverride")
    VT_NET_FUNCTION(OnJumped, NativeEvent)
    VT_FUNCTION(OnRep_IsCrouched, Virtual)
    VT_FUNCTION(OnRep_ReplicatedBasedMovement, Virtual)
    VT_FUNCTION(OnRep_RootMotion, Direct)
    VT_NET_FUNCTION(OnWalkingOffLedge, NativeEvent)
    VT_FUNCTION(PlayAnimMontage, Virtual, "AnimMontage", "InPlayRate", "StartSectionName")
    VT_FUNCTION(StopAnimMontage, Virtual, "AnimMontage")
    VT_FUNCTION(StopJumping, Virtual)
    VT_FUNCTION(UnCrouch, Virtual, "bClientSimulation")
}
