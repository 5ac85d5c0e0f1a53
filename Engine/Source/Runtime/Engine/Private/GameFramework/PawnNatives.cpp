// The script-callable natives of the pawn, the controller and the default pawn.
//
// Most of them are declared with their classes; this file adds the rest and gives every one its
// dispatch mark (bit 0x1 for natives that call a non-virtual member, with the catalogue's
// exceptions).
#include "GameFramework/Controller.h"
#include "GameFramework/DefaultPawn.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"

#include "AI/Navigation/NavAgentInterface.h"
#include "Components/SceneComponent.h"
#include "UObject/ReflectionTraits.h"

#include "NativeCatalogues.h"

// Adds Flags to the declaration the class table already made for Function.
#define VT_NATIVE_FLAGS(Function, Flags)                                                       \
    ::VtReflection::TFunctionDeclarationFor<ReflectedType, &ReflectedType::Function,          \
                                            ::VtReflection::NoValidation>::Storage().FunctionFlags |= uint32(Flags);

FVector APawn::NavAgentLocationFromInterface() const
{
    if (const INavAgentInterface* Agent = dynamic_cast<const INavAgentInterface*>(this))
    {
        return Agent->GetNavAgentLocation();
    }
    VT_NATIVE_NOT_BUILT("GetNavAgentLocation", "the pawn's navigation agent");
    return FVector(0.f, 0.f, 0.f);
}

void DeclarePawnNatives(FClassDeclarationBuilder& Builder)
{
    using ReflectedType [[maybe_unused]] = APawn;
    using namespace NativeFlags;
    // Bit 0x40000 marks the three movement-state queries, which nonetheless call virtual members.
    constexpr uint32 StateQuery = Final | 0x00040000u;

    VT_FUNCTION(GetMovementBaseActor, Final | Callable | Public, "Pawn")
    VT_FUNCTION_AS("GetNavAgentLocation", NavAgentLocationFromInterface, Callable | Public)

    VT_NATIVE_FLAGS(GetControlRotation, Final)
    VT_NATIVE_FLAGS(GetController, Final)
    VT_NATIVE_FLAGS(GetLastMovementInputVector, Final)
    VT_NATIVE_FLAGS(GetPendingMovementInputVector, Final)
    VT_NATIVE_FLAGS(IsControlled, Final)
    VT_NATIVE_FLAGS(K2_GetMovementInputVector, Final)
    VT_NATIVE_FLAGS(LaunchPawn, Final)
    VT_NATIVE_FLAGS(PawnMakeNoise, Final)
    VT_NATIVE_FLAGS(SetCanAffectNavigationGeneration, Final)
    VT_NATIVE_FLAGS(IsCrouched, StateQuery)
    VT_NATIVE_FLAGS(IsFalling, StateQuery)
    VT_NATIVE_FLAGS(IsWalking, StateQuery)
}

void DeclareControllerNatives(FClassDeclarationBuilder& Builder)
{
    using ReflectedType [[maybe_unused]] = AController;
    using namespace NativeFlags;

    VT_FUNCTION(LineOfSightTo, Callable | Public, "Other", "ViewPoint", "bAlternateChecks")

    VT_NATIVE_FLAGS(CastToPlayerController, Final)
    VT_NATIVE_FLAGS(K2_GetPawn, Final)
}

void DeclareDefaultPawnNatives(FClassDeclarationBuilder& Builder)
{
    using ReflectedType [[maybe_unused]] = ADefaultPawn;
    (void)Builder;
    using namespace NativeFlags;

    VT_NATIVE_FLAGS(LookUpAtRate, Final)
    VT_NATIVE_FLAGS(TurnAtRate, Final)
    // Marked direct, yet they call virtual members.
    VT_NATIVE_FLAGS(LookUp, Final | 0x00040000u)
    VT_NATIVE_FLAGS(Turn, Final | 0x00040000u)
}
