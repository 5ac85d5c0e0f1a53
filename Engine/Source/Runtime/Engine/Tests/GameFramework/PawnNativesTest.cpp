// The pawn, controller and default pawn natives through their reflected functions: results by
// kind, the cast to a player controller, the static movement-base query, the navigation-agent
// location reached through the interface part, and the dispatch marks of the catalogue.
#include "EngineTestSupport.h"
#include "PlayerTestSupport.h"

#include "AI/Navigation/NavAgentInterface.h"
#include "GameFramework/Controller.h"
#include "GameFramework/DefaultPawn.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"

#include "../../../CoreUObject/Tests/ParamBlockTestSupport.h"

#include <gtest/gtest.h>

// A pawn with a navigation-agent part of its own.
class ANativesTestAgentPawn : public APawn, public INavAgentInterface
{
    VT_DECLARE_CLASS(ANativesTestAgentPawn, APawn, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit ANativesTestAgentPawn(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // A fixed, non-zero location lets the test tell this interface answer apart from the zero
    // vector that a plain pawn gives.
    FVector GetNavAgentLocation() const override { return FVector(4.f, 5.f, 6.f); }
};
VT_IMPLEMENT_CLASS(ANativesTestAgentPawn, UObject)

namespace
{
class PawnNativesTest : public PlayerTest::PlayerTestBase
{
protected:
    // Looks the function up on Class rather than on Target's own class, fills a parameter block,
    // runs it on Target through ProcessEvent and reads the ReturnValue slot as T. If the function
    // is missing, it records a non-fatal failure and returns a default T, so ProcessEvent is never
    // handed a null function and the test carries on.
    template <class T>
    static T Call(UObject* Target, UClass* Class, const TCHAR* Name)
    {
        UFunction* Function = Class->FindFunctionByName(FName(Name));
        EXPECT_NE(Function, nullptr) << Utf8(Name);
        if (Function == nullptr)
        {
            return T();
        }
        FParamBlock Block(Function);
        Target->ProcessEvent(Function, Block.Bytes);
        return Block.At<T>(TEXT("ReturnValue"));
    }
};

TEST_F(PawnNativesTest, CastToPlayerControllerAnswersOnlyForPlayerControllers)
{
    // Both calls go through AController's reflected function; the plain controller is expected to
    // give null and the player controller to give itself.
    AController* AI = Spawn<AController>();
    APlayerTestController* Player = Spawn<APlayerTestController>();
    ASSERT_NE(AI, nullptr);
    EXPECT_EQ(Call<APlayerController*>(AI, AController::StaticClass(), TEXT("CastToPlayerController")), nullptr);
    EXPECT_EQ(Call<APlayerController*>(Player, AController::StaticClass(), TEXT("CastToPlayerController")), Player);
}

TEST_F(PawnNativesTest, MovementBaseActorOfNothingIsNull)
{
    UFunction* Function = APawn::StaticClass()->FindFunctionByName(FName(TEXT("GetMovementBaseActor")));
    ASSERT_NE(Function, nullptr);
    EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_Static));
    APawn* Pawn = Spawn<APlayerTestPawn>();
    // A null pawn and a pawn with no movement base are both expected to give null.
    for (APawn* Argument : {static_cast<APawn*>(nullptr), Pawn})
    {
        FParamBlock Block(Function);
        Block.At<APawn*>(TEXT("Pawn")) = Argument;
        // The return slot is pre-filled with a non-null pawn, so reading null afterwards proves
        // the native wrote the slot rather than the block starting out zeroed.
        Block.At<AActor*>(TEXT("ReturnValue")) = Pawn;
        // The context object is ignored.
        Pawn->ProcessEvent(Function, Block.Bytes);
        EXPECT_EQ(Block.At<AActor*>(TEXT("ReturnValue")), nullptr);
    }
}

TEST_F(PawnNativesTest, NavAgentLocationComesFromTheInterfacePart)
{
    APawn* Agent = Spawn<ANativesTestAgentPawn>();
    APawn* Plain = Spawn<APlayerTestPawn>();
    // Both calls use APawn's function; the agent pawn is expected to answer from its
    // INavAgentInterface override and the plain pawn with the zero vector.
    EXPECT_EQ(Call<FVector>(Agent, APawn::StaticClass(), TEXT("GetNavAgentLocation")), FVector(4.f, 5.f, 6.f));
    EXPECT_EQ(Call<FVector>(Plain, APawn::StaticClass(), TEXT("GetNavAgentLocation")), FVector(0.f, 0.f, 0.f));
}

// Without a controller or a movement component the state queries answer false.
TEST_F(PawnNativesTest, StateQueriesOfALonePawnAreFalse)
{
    APawn* Pawn = Spawn<APlayerTestPawn>();
    // Each name is looked up on APawn and called without setting any argument.
    for (const TCHAR* Name : {TEXT("IsFalling"), TEXT("IsCrouched"), TEXT("IsWalking"), TEXT("IsLocallyControlled"),
                              TEXT("IsMoveInputIgnored"), TEXT("IsControlled")})
    {
        EXPECT_FALSE(Call<bool>(Pawn, APawn::StaticClass(), Name)) << Utf8(Name);
    }
    // A pawn with no controller is expected to report the zero rotator as its control rotation.
    EXPECT_EQ(Call<FRotator>(Pawn, APawn::StaticClass(), TEXT("GetControlRotation")), FRotator(0.f, 0.f, 0.f));
}

// Bit 0x1 marks the natives that call non-virtual members, with the catalogue's exceptions.
TEST_F(PawnNativesTest, DispatchMarksFollowTheCatalogue)
{
    // Expected holds the function's flags masked with 0x40001: 0x40001 when both bits are set, 0x1
    // for bit 0x1 alone, and 0 for neither.
    struct FCase
    {
        UClass* Class;
        const TCHAR* Name;
        uint32 Expected;
    };
    const FCase Cases[] = {
        {APawn::StaticClass(), TEXT("AddMovementInput"), 0u},
        {APawn::StaticClass(), TEXT("GetBaseAimRotation"), 0u},
        {APawn::StaticClass(), TEXT("SpawnDefaultController"), 0u},
        {APawn::StaticClass(), TEXT("GetNavAgentLocation"), 0u},
        {APawn::StaticClass(), TEXT("GetController"), 0x1u},
        {APawn::StaticClass(), TEXT("LaunchPawn"), 0x1u},
        {APawn::StaticClass(), TEXT("GetMovementBaseActor"), 0x1u},
        {APawn::StaticClass(), TEXT("IsFalling"), 0x40001u},
        {APawn::StaticClass(), TEXT("IsCrouched"), 0x40001u},
        {APawn::StaticClass(), TEXT("IsWalking"), 0x40001u},
        {AController::StaticClass(), TEXT("Possess"), 0u},
        {AController::StaticClass(), TEXT("LineOfSightTo"), 0u},
        {AController::StaticClass(), TEXT("ClientSetLocation"), 0u},
        {AController::StaticClass(), TEXT("CastToPlayerController"), 0x1u},
        {AController::StaticClass(), TEXT("K2_GetPawn"), 0x1u},
        {ADefaultPawn::StaticClass(), TEXT("MoveForward"), 0u},
        {ADefaultPawn::StaticClass(), TEXT("TurnAtRate"), 0x1u},
        {ADefaultPawn::StaticClass(), TEXT("LookUp"), 0x40001u},
        {ADefaultPawn::StaticClass(), TEXT("Turn"), 0x40001u},
    };
    for (const FCase& Case : Cases)
    {
        UFunction* Function = Case.Class->FindFunctionByName(FName(Case.Name));
        ASSERT_NE(Function, nullptr) << Utf8(Case.Name);
        // Every listed function must be registered as native before its mask is compared.
        EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_Native)) << Utf8(Case.Name);
        // One mask compares two bits at once: IsFalling must carry both, GetController only 0x1,
        // and AddMovementInput neither.
        EXPECT_EQ(Function->FunctionFlags & 0x40001u, Case.Expected) << Utf8(Case.Name);
    }
}
} // namespace

#include "GameFramework/Character.h"

// Overrides one virtual character member.
class ANativesTestCharacter : public ACharacter
{
    VT_DECLARE_CLASS(ANativesTestCharacter, ACharacter, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit ANativesTestCharacter(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Counts calls, so a reflected Jump can be shown to reach this override.
    void Jump() override { ++Jumps; }
    int32 Jumps = 0;
};
VT_IMPLEMENT_CLASS(ANativesTestCharacter, UObject)

namespace
{
// Every character native is registered with its dispatch mark; the overridable ones reach a
// subclass's override, and the montage and movement members answer neutral values.
TEST_F(PawnNativesTest, CharacterNativesAreRegisteredAndDispatched)
{
    struct FCase
    {
        const TCHAR* Name;
        // bDirect says whether bit 0x1 is set; no other flag bit is compared for characters.
        bool bDirect;
    };
    const FCase Cases[] = {
        {TEXT("CanJump"), true}, {TEXT("CanJumpInternal"), false}, {TEXT("ClientCheatFly"), false},
        {TEXT("ClientCheatGhost"), false}, {TEXT("ClientCheatWalk"), false}, {TEXT("Crouch"), false},
        {TEXT("GetCurrentMontage"), true}, {TEXT("IsJumpProvidingForce"), false},
        {TEXT("IsPlayingNetworkedRootMotionMontage"), true}, {TEXT("IsPlayingRootMotion"), true},
        {TEXT("Jump"), false}, {TEXT("LaunchCharacter"), false}, {TEXT("OnJumped"), false},
        {TEXT("OnRep_IsCrouched"), false}, {TEXT("OnRep_ReplicatedBasedMovement"), false},
        {TEXT("OnRep_RootMotion"), true}, {TEXT("OnWalkingOffLedge"), false}, {TEXT("PlayAnimMontage"), false},
        {TEXT("StopAnimMontage"), false}, {TEXT("StopJumping"), false}, {TEXT("UnCrouch"), false},
    };
    for (const FCase& Case : Cases)
    {
        UFunction* Function = ACharacter::StaticClass()->FindFunctionByName(FName(Case.Name));
        ASSERT_NE(Function, nullptr) << Utf8(Case.Name);
        EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_Native)) << Utf8(Case.Name);
        EXPECT_EQ((Function->FunctionFlags & 0x1u) != 0, Case.bDirect) << Utf8(Case.Name);
    }

    ANativesTestCharacter* Character = Spawn<ANativesTestCharacter>();
    ASSERT_NE(Character, nullptr);
    // Jump was already asserted present in the loop above, so it is used here without a null
    // check.
    UFunction* Jump = ACharacter::StaticClass()->FindFunctionByName(FName(TEXT("Jump")));
    FParamBlock Block(Jump);
    // Jump is found on ACharacter but run on the subclass instance; a count of one shows the call
    // reached the override.
    Character->ProcessEvent(Jump, Block.Bytes);
    EXPECT_EQ(Character->Jumps, 1);
    // PlayAnimMontage runs with the parameter block as FParamBlock builds it, with no montage set
    // by the test, and is expected to return 0.
    EXPECT_EQ(Call<float>(Character, ACharacter::StaticClass(), TEXT("PlayAnimMontage")), 0.f);
    // A freshly spawned character is expected to answer false to CanJump.
    EXPECT_FALSE(Call<bool>(Character, ACharacter::StaticClass(), TEXT("CanJump")));
}
} // namespace
