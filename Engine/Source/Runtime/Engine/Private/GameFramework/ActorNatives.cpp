// The actor's script-callable natives. Each forwards to the actor member of its name; sixteen
// reach virtual operations (a subclass's override runs), the others call their member directly.
#include "GameFramework/Actor.h"

#include "Components/ActorComponent.h"
#include "Components/PrimitiveComponent.h"
#include "Components/SceneComponent.h"
#include "GameFramework/Controller.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "UObject/ReflectionTraits.h"

#include "NativeCatalogues.h"

// Returns the object's runtime class, so a subclass instance reports its own class rather than
// AActor.
UClass* AActor::GetActorClass() const
{
    return GetClass();
}

// No input component class exists yet, so an actor never has one and every axis reads 0.
float AActor::GetInputAxisValue(FName) const
{
    // Returns zero whenever InputComponent is null; otherwise VT_NATIVE_NOT_BUILT is reached
    // first, with the native's name and the bindings it would read.
    if (InputComponent != nullptr)
    {
        // The axis name argument is never read, so the result does not depend on which axis is
        // asked for.
        VT_NATIVE_NOT_BUILT("GetInputAxisValue", "the input component's axis bindings");
    }
    return 0.f;
}

// Like GetInputAxisValue, the key is never read and a null InputComponent yields 0.
float AActor::GetInputAxisKeyValue(FKey) const
{
    if (InputComponent != nullptr)
    {
        VT_NATIVE_NOT_BUILT("GetInputAxisKeyValue", "the input component's axis bindings");
    }
    return 0.f;
}

// The vector form returns all three axes as zero under the same condition.
FVector AActor::GetInputVectorAxisValue(FKey) const
{
    if (InputComponent != nullptr)
    {
        VT_NATIVE_NOT_BUILT("GetInputVectorAxisValue", "the input component's axis bindings");
    }
    return FVector(0.f, 0.f, 0.f);
}

// Always returns null and never reads its argument.
UObject* AActor::MakeMIDForMaterial(UObject*)
{
    return nullptr;
}

// Registers each native with the builder; the strings after the flags name the parameters in
// declaration order, as InParent, InSocketName, AttachLocationType and bWeldSimulatedBodies do for
// K2_AttachRootComponentTo.
void DeclareActorNatives(FClassDeclarationBuilder& Builder)
{
    using ReflectedType [[maybe_unused]] = AActor;
    using namespace NativeFlags;
    // Virtual omits Final; it is used for members such as GetVelocity and EnableInput, where a
    // subclass's override is the one that should be reached.
    constexpr uint32 Virtual = Callable | Public;
    // Direct adds Final, so the member is bound as declared, as for GetActorClass or HasAuthority.
    constexpr uint32 Direct = Final | Callable | Public;
    // DirectOut also marks out-parameters, for natives that write through a reference, such as
    // Origin and BoxExtent of GetActorBounds or SweepHitResult of the K2 move and set functions.
    constexpr uint32 DirectOut = Direct | HasOutParms;

    // Flags come second and parameter names follow; a native with no parameters, such as
    // FlushNetDormancy, lists none, and moving a native between Virtual and Direct changes only
    // whether a subclass override is reached.
    VT_FUNCTION(ActorHasTag, Direct, "Tag")
    VT_FUNCTION(AddComponent, Direct, "TemplateName", "bManualAttachment", "RelativeTransform",
                "ComponentTemplateContext")
    VT_FUNCTION(AddTickPrerequisiteActor, Virtual, "PrerequisiteActor")
    VT_FUNCTION(AddTickPrerequisiteComponent, Virtual, "PrerequisiteComponent")
    VT_FUNCTION(DetachRootComponentFromParent, Direct, "bMaintainWorldPosition")
    VT_FUNCTION(DisableInput, Virtual, "PlayerController")
    VT_FUNCTION(EnableInput, Virtual, "PlayerController")
    VT_FUNCTION(FlushNetDormancy, Direct)
    VT_FUNCTION(ForceNetUpdate, Virtual)
    VT_FUNCTION(GetActorBounds, DirectOut, "bOnlyCollidingComponents", "Origin", "BoxExtent")
    VT_FUNCTION(GetActorClass, Direct)
    VT_FUNCTION(GetActorEnableCollision, Direct)
    VT_FUNCTION(GetActorForwardVector, Direct)
    VT_FUNCTION(GetActorRelativeScale3D, Direct)
    VT_FUNCTION(GetActorRightVector, Direct)
    VT_FUNCTION(GetActorScale3D, Direct)
    VT_FUNCTION(GetActorTimeDilation, Direct)
    VT_FUNCTION(GetActorUpVector, Direct)
    VT_FUNCTION(GetComponentByClass, Virtual, "ComponentClass")
    VT_FUNCTION(GetComponentsByClass, Direct, "ComponentClass")
    VT_FUNCTION(GetComponentsByTag, Direct, "ComponentClass", "Tag")
    VT_FUNCTION(GetDistanceTo, Direct, "OtherActor")
    VT_FUNCTION(GetDotProductTo, Direct, "OtherActor")
    VT_FUNCTION(GetHorizontalDistanceTo, Direct, "OtherActor")
    VT_FUNCTION(GetHorizontalDotProductTo, Direct, "OtherActor")
    VT_FUNCTION(GetInputAxisKeyValue, Direct, "InputAxisKey")
    VT_FUNCTION(GetInputAxisValue, Direct, "InputAxisName")
    VT_FUNCTION(GetInputVectorAxisValue, Direct, "InputAxisKey")
    VT_FUNCTION(GetInstigator, Direct)
    VT_FUNCTION(GetInstigatorController, Direct)
    VT_FUNCTION(GetLifeSpan, Virtual)
    VT_FUNCTION(GetOverlappingActors, DirectOut, "OverlappingActors", "ClassFilter")
    VT_FUNCTION(GetOverlappingComponents, DirectOut, "OverlappingComponents")
    VT_FUNCTION(GetOwner, Direct)
    VT_FUNCTION(GetTransform, Direct)
    VT_FUNCTION(GetVelocity, Virtual)
    VT_FUNCTION(GetVerticalDistanceTo, Direct, "OtherActor")
    VT_FUNCTION(HasAuthority, Direct)
    VT_FUNCTION(IsActorTickEnabled, Direct)
    VT_FUNCTION(K2_AddActorLocalOffset, DirectOut, "DeltaLocation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_AddActorLocalRotation, DirectOut, "DeltaRotation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_AddActorLocalTransform, DirectOut, "NewTransform", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_AddActorWorldOffset, DirectOut, "DeltaLocation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_AddActorWorldRotation, DirectOut, "DeltaRotation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_AddActorWorldTransform, DirectOut, "DeltaTransform", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_AttachRootComponentTo, Direct, "InParent", "InSocketName", "AttachLocationType",
                "bWeldSimulatedBodies")
    VT_FUNCTION(K2_AttachRootComponentToActor, Direct, "InParentActor", "InSocketName", "AttachLocationType",
                "bWeldSimulatedBodies")
    VT_FUNCTION(K2_DestroyActor, Virtual)
    VT_FUNCTION(K2_DestroyComponent, Direct, "Component")
    VT_FUNCTION(K2_GetActorLocation, Direct)
    VT_FUNCTION(K2_GetActorRotation, Direct)
    VT_FUNCTION(K2_GetRootComponent, Direct)
    VT_FUNCTION(K2_SetActorLocation, DirectOut, "NewLocation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_SetActorLocationAndRotation, DirectOut, "NewLocation", "NewRotation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_SetActorRelativeLocation, DirectOut, "NewRelativeLocation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_SetActorRelativeRotation, DirectOut, "NewRelativeRotation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_SetActorRelativeTransform, DirectOut, "NewRelativeTransform", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_SetActorTransform, DirectOut, "NewTransform", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_TeleportTo, Direct, "DestLocation", "DestRotation")
    VT_FUNCTION(MakeMIDForMaterial, Direct, "Parent")
    VT_FUNCTION(MakeNoise, Direct, "Loudness", "NoiseInstigator", "NoiseLocation")
    // OnRep_AttachmentReplication and OnRep_ReplicatedMovement are declared with the class's
    // replicated properties.
    VT_FUNCTION(OnRep_Instigator, Virtual)
    VT_FUNCTION(RemoveTickPrerequisiteActor, Virtual, "PrerequisiteActor")
    VT_FUNCTION(RemoveTickPrerequisiteComponent, Virtual, "PrerequisiteComponent")
    VT_FUNCTION(SetActorEnableCollision, Direct, "bNewActorEnableCollision")
    VT_FUNCTION(SetActorHiddenInGame, Virtual, "bNewHidden")
    VT_FUNCTION(SetActorRelativeScale3D, Direct, "NewRelativeScale")
    VT_FUNCTION(SetActorRotation, Direct, "NewRotation")
    VT_FUNCTION(SetActorScale3D, Direct, "NewScale3D")
    VT_FUNCTION(SetActorTickEnabled, Direct, "bEnabled")
    VT_FUNCTION(SetLifeSpan, Virtual, "InLifespan")
    VT_FUNCTION(SetReplicates, Direct, "bInReplicates")
    VT_FUNCTION(SetTickableWhenPaused, Direct, "bTickableWhenPaused")
    VT_FUNCTION(SnapRootComponentTo, Direct, "InParentActor", "InSocketName")
}
