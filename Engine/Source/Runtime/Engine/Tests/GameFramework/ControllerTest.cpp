// The controller base: possession and release of pawns, the control rotation, the state name
// and its hooks, the pawn's tick prerequisite, client-side pawn replication, line of sight
// without a collision scene, the view target and the debug lines.
#include "ActorTestSupport.h"

#include "DebugDisplayInfo.h"
#include "Engine/Canvas.h"
#include "GameFramework/Controller.h"
#include "GameFramework/Character.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerState.h"
#include "UObject/ReflectionTraits.h"

using namespace ActorTest;

// A pawn that keeps its controller link as pawns do and counts what its controller tells it.
class AControllerTestPawn : public APawn
{
    VT_DECLARE_CLASS(AControllerTestPawn, APawn, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit AControllerTestPawn(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        PrimaryActorTick.bCanEverTick = true;
        RootComponent = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Root")));
    }
    void OnPossessed(AController* NewController) override
    {
        Controller = NewController;
        ++Possessions;
    }
    void OnUnpossessed() override
    {
        Controller = nullptr;
        ++Unpossessions;
    }
    void Restart() override { ++Restarts; }
    void FaceRotation(FRotator NewControlRotation, float DeltaTime) override
    {
        (void)DeltaTime;
        Faced.Add(NewControlRotation);
    }
    int32 Possessions = 0;
    int32 Unpossessions = 0;
    int32 Restarts = 0;
    TArray<FRotator> Faced;
};

// Counts the inactive-state hooks.
class AControllerTestController : public AController
{
    VT_DECLARE_CLASS(AControllerTestController, AController, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit AControllerTestController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    void OnEnterInactiveState() override { ++Enters; }
    void OnLeaveInactiveState() override { ++Leaves; }
    int32 Enters = 0;
    int32 Leaves = 0;
};

VT_IMPLEMENT_CLASS(AControllerTestPawn, UObject)
VT_IMPLEMENT_CLASS(AControllerTestController, UObject)

namespace
{
    class ControllerTest : public ActorTestBase
    {
    protected:
        // Play has started: controllers list themselves and script-callable calls run.
        void SetUp() override
        {
            ActorTestBase::SetUp();
            StartPlay();
        }

        AControllerTestPawn* SpawnPawn(const FVector& Location, const FRotator& Rotation)
        {
            return static_cast<AControllerTestPawn*>(
                World->SpawnActor(AControllerTestPawn::StaticClass(), &Location, &Rotation));
        }

        static bool PawnTicksAfter(const APawn* Pawn, AController* Controller)
        {
            return Pawn->PrimaryActorTick.Prerequisites.Contains(FTickPrerequisite(Controller, &Controller->PrimaryActorTick));
        }
    };
}

// A fresh controller is hidden, relevant only to its owner and cannot be damaged. Its root is the
// TransformComponent, which keeps an absolute rotation so that the control rotation can turn it
// directly.
TEST_F(ControllerTest, ConstructionDefaults)
{
    AController* Controller = Spawn<AController>();
    ASSERT_NE(Controller, nullptr);
    EXPECT_TRUE(Controller->bHidden);
    EXPECT_TRUE(Controller->bOnlyRelevantToOwner);
    EXPECT_FALSE(Controller->bCanBeDamaged);
    ASSERT_NE(Controller->TransformComponent, nullptr);
    EXPECT_EQ(Controller->GetRootComponent(), Controller->TransformComponent);
    EXPECT_EQ(Controller->TransformComponent->GetFName(), FName(TEXT("TransformComponent0")));
    EXPECT_TRUE(Controller->TransformComponent->bAbsoluteRotation);
    // The controller lists itself with its world and leaves the list when destroyed.
    EXPECT_TRUE(World->ControllerRefs.Contains(TWeakObjectPtr<AController>(Controller)));
    // Destroy must drop the controller from ControllerRefs. The weak pointer built from the same
    // object finds the entry before the call and no longer finds it after.
    Controller->Destroy();
    EXPECT_FALSE(World->ControllerRefs.Contains(TWeakObjectPtr<AController>(Controller)));
}

// Possess is run in order on the same pawn: first by nobody, then again by its own controller,
// then by a second controller, then replaced by another pawn, and finally released.
TEST_F(ControllerTest, PossessTakesThePawnFromItsControllerAndKeepsItsOwnPawn)
{
    AController* First = Spawn<AController>();
    AController* Second = Spawn<AController>();
    AControllerTestPawn* Pawn = SpawnPawn(FVector(10.f, 20.f, 30.f), FRotator(0.f, 45.f, 0.f));
    ASSERT_NE(Pawn, nullptr);

    // Possessing null is accepted and leaves Pawn null, so no pawn hooks run.
    First->Possess(nullptr);
    EXPECT_EQ(First->Pawn, nullptr);

    // A first possession links both sides, calls Restart once and makes the pawn tick after the
    // controller.
    First->Possess(Pawn);
    EXPECT_EQ(First->GetPawn(), Pawn);
    EXPECT_EQ(Pawn->Controller, First);
    EXPECT_EQ(Pawn->Restarts, 1);
    // The control rotation is taken from the pawn, so the yaw of 45 given when the pawn was
    // spawned becomes the controller's yaw.
    EXPECT_NEAR(First->GetControlRotation().Yaw, 45.f, 1.e-3f);
    EXPECT_TRUE(PawnTicksAfter(Pawn, First));

    // The same pawn again: it is not released first.
    First->Possess(Pawn);
    // Possessing its own pawn again releases nothing, but OnPossessed still runs: Possessions
    // becomes 2 while Unpossessions stays 0.
    EXPECT_EQ(Pawn->Unpossessions, 0);
    EXPECT_EQ(Pawn->Possessions, 2);
    EXPECT_EQ(First->Pawn, Pawn);

    // A pawn held by another controller is released by that controller first.
    Second->Possess(Pawn);
    // The single release comes from First letting go. This also removes First's tick prerequisite
    // from the pawn.
    EXPECT_EQ(Pawn->Unpossessions, 1);
    EXPECT_EQ(First->Pawn, nullptr);
    EXPECT_EQ(Second->Pawn, Pawn);
    EXPECT_EQ(Pawn->Controller, Second);
    EXPECT_FALSE(PawnTicksAfter(Pawn, First));
    EXPECT_TRUE(PawnTicksAfter(Pawn, Second));

    // Another pawn: the old one is released and no longer ticks after the controller.
    AControllerTestPawn* Other = SpawnPawn(FVector(0.f), FRotator(0.f, 0.f, 0.f));
    Second->Possess(Other);
    // Unpossessions is now 2: one release from First when Second took the pawn, and one from
    // Second when it switched to Other.
    EXPECT_EQ(Pawn->Unpossessions, 2);
    EXPECT_EQ(Pawn->Controller, nullptr);
    EXPECT_FALSE(PawnTicksAfter(Pawn, Second));
    EXPECT_TRUE(PawnTicksAfter(Other, Second));

    // UnPossess clears both ends of the link and removes the tick prerequisite, just as switching
    // pawns does.
    Second->UnPossess();
    EXPECT_EQ(Second->Pawn, nullptr);
    EXPECT_EQ(Other->Controller, nullptr);
    EXPECT_FALSE(PawnTicksAfter(Other, Second));
}

TEST_F(ControllerTest, ControlRotationTurnsAnAbsoluteRootAndIsTheDesiredRotation)
{
    AController* Controller = Spawn<AController>();
    const FRotator Rotation(10.f, 20.f, 0.f);
    // The root has absolute rotation, so SetControlRotation also turns it to pitch 10 and yaw 20.
    Controller->SetControlRotation(Rotation);
    EXPECT_EQ(Controller->GetControlRotation(), Rotation);
    // GetDesiredRotation is the control rotation, both here and after the root stops following it.
    EXPECT_EQ(Controller->GetDesiredRotation(), Controller->GetControlRotation());
    const FRotator RootRotation = Controller->GetRootComponent()->GetComponentRotation();
    EXPECT_NEAR(RootRotation.Pitch, 10.f, 1.e-3f);
    EXPECT_NEAR(RootRotation.Yaw, 20.f, 1.e-3f);

    // A root that follows its parent's rotation is left alone.
    Controller->GetRootComponent()->bAbsoluteRotation = false;
    Controller->SetControlRotation(FRotator(0.f, 90.f, 0.f));
    // The root keeps yaw 20 from the first call, while the control rotation and desired rotation
    // move to 90.
    EXPECT_NEAR(Controller->GetRootComponent()->GetComponentRotation().Yaw, 20.f, 1.e-3f);
    EXPECT_EQ(Controller->GetDesiredRotation(), FRotator(0.f, 90.f, 0.f));

    // One call both places the root and sets the control rotation.
    Controller->SetInitialLocationAndRotation(FVector(1.f, 2.f, 3.f), FRotator(0.f, 30.f, 0.f));
    EXPECT_EQ(Controller->GetRootComponent()->GetComponentLocation(), FVector(1.f, 2.f, 3.f));
    EXPECT_EQ(Controller->GetControlRotation(), FRotator(0.f, 30.f, 0.f));
}

// ClientSetRotation takes effect immediately: it sets the control rotation and asks the possessed
// pawn to face it once.
TEST_F(ControllerTest, ClientSetRotationRunsHereWithoutANetDriver)
{
    AController* Controller = Spawn<AController>();
    AControllerTestPawn* Pawn = SpawnPawn(FVector(0.f), FRotator(0.f, 0.f, 0.f));
    Controller->Possess(Pawn);

    Controller->ClientSetRotation(FRotator(5.f, 6.f, 0.f), true);
    EXPECT_EQ(Controller->GetControlRotation(), FRotator(5.f, 6.f, 0.f));
    ASSERT_EQ(Pawn->Faced.Num(), 1);
    EXPECT_EQ(Pawn->Faced[0], FRotator(5.f, 6.f, 0.f));

    // ClientSetLocation moves the possessed pawn's root rather than the controller. It also sets
    // the control rotation, so the pawn faces again and Faced reaches 2 entries.
    Controller->ClientSetLocation(FVector(100.f, 0.f, 0.f), FRotator(0.f, 70.f, 0.f));
    EXPECT_EQ(Controller->GetControlRotation(), FRotator(0.f, 70.f, 0.f));
    EXPECT_EQ(Pawn->Faced.Num(), 2);
    EXPECT_EQ(Pawn->GetRootComponent()->GetComponentLocation(), FVector(100.f, 0.f, 0.f));
}

// The inactive hooks fire only when the state name actually changes.
TEST_F(ControllerTest, StateNameCallsTheInactiveHooksOnChange)
{
    AControllerTestController* Controller = Spawn<AControllerTestController>();
    const FName Inactive = AController::NAME_Inactive();
    EXPECT_EQ(Inactive, FName(TEXT("Inactive")));

    Controller->SwitchState(Inactive);
    // Switching to Inactive a second time is not a change, so Enters stays at 1.
    Controller->SwitchState(Inactive);
    EXPECT_EQ(Controller->Enters, 1);
    EXPECT_TRUE(Controller->HasStateName(Inactive));

    Controller->SwitchState(FName(TEXT("Playing")));
    // Leaving Inactive for Playing fires OnLeaveInactiveState exactly once.
    EXPECT_EQ(Controller->Leaves, 1);
    EXPECT_EQ(Controller->GetStateName(), FName(TEXT("Playing")));

    // OnPawnSpawnFailed returns the controller to Inactive. That is a real change, so Enters goes
    // to 2.
    Controller->OnPawnSpawnFailed();
    EXPECT_EQ(Controller->Enters, 2);
    EXPECT_TRUE(Controller->HasStateName(Inactive));
}

// HandlePawnDestroying behaves differently depending on the controller. One without a PlayerState
// lets go of its pawn and destroys itself. One with a PlayerState lets go and goes Inactive
// instead.
TEST_F(ControllerTest, PawnDestructionDestroysAnAIControllerAndKeepsAPlayersInactive)
{
    AControllerTestController* AIController = Spawn<AControllerTestController>();
    AControllerTestPawn* AIPawn = SpawnPawn(FVector(0.f), FRotator(0.f, 0.f, 0.f));
    AIController->Possess(AIPawn);

    // Another pawn than its own is ignored.
    AControllerTestPawn* Stranger = SpawnPawn(FVector(0.f), FRotator(0.f, 0.f, 0.f));
    // The destroyed pawn is compared with the controller's own pawn; a different pawn leaves the
    // possession untouched.
    AIController->HandlePawnDestroying(Stranger);
    EXPECT_EQ(AIController->Pawn, AIPawn);

    AIController->HandlePawnDestroying(AIPawn);
    EXPECT_EQ(AIController->Pawn, nullptr);
    EXPECT_TRUE(AIController->IsPendingKill());

    AControllerTestController* PlayerController = Spawn<AControllerTestController>();
    // Giving the controller a PlayerState is the only difference from the first case, and it is
    // what keeps this controller alive.
    PlayerController->PlayerState = Spawn<APlayerState>();
    ASSERT_NE(PlayerController->PlayerState, nullptr);
    AControllerTestPawn* PlayerPawn = SpawnPawn(FVector(0.f), FRotator(0.f, 0.f, 0.f));
    PlayerController->Possess(PlayerPawn);
    PlayerController->HandlePawnDestroying(PlayerPawn);
    EXPECT_FALSE(PlayerController->IsPendingKill());
    EXPECT_EQ(PlayerController->Pawn, nullptr);
    EXPECT_TRUE(PlayerController->HasStateName(AController::NAME_Inactive()));
    // Enters is 1 because the pawn's destruction moved the controller to Inactive exactly once.
    EXPECT_EQ(PlayerController->Enters, 1);
}

TEST_F(ControllerTest, ReplicatedPawnArrivingThroughThePawnStillRunsTheNotify)
{
    AController* Controller = Spawn<AController>();
    AControllerTestPawn* First = SpawnPawn(FVector(0.f), FRotator(0.f, 0.f, 0.f));
    AControllerTestPawn* Second = SpawnPawn(FVector(0.f), FRotator(0.f, 0.f, 0.f));

    // The pawn's controller reference arrived first: the pawn hands itself over.
    First->Controller = Controller;
    // AcceptReplicatedPawn records the pawn as both Pawn and PreviousPawn and adds the tick
    // prerequisite. GetCharacter stays null because this pawn is not an ACharacter.
    Controller->AcceptReplicatedPawn(First);
    EXPECT_EQ(Controller->Pawn, First);
    EXPECT_EQ(Controller->PreviousPawn.Get(), First);
    EXPECT_EQ(Controller->GetCharacter(), nullptr);
    EXPECT_TRUE(PawnTicksAfter(First, Controller));

    // Then the controller's own Pawn changes: the previous pawn lets go of this controller.
    Controller->Pawn = Second;
    // Assigning Pawn directly and then calling OnRep_Pawn mimics replication. The old pawn First
    // is released (its Controller is cleared), PreviousPawn moves to Second, and Second now ticks
    // after the controller.
    Controller->OnRep_Pawn();
    EXPECT_EQ(First->Controller, nullptr);
    EXPECT_EQ(Controller->PreviousPawn.Get(), Second);
    EXPECT_TRUE(PawnTicksAfter(Second, Controller));
}

TEST_F(ControllerTest, ViewTargetAndLineOfSightWithoutCollision)
{
    AController* Controller = Spawn<AController>();
    // Without a pawn the controller is its own view target; once it possesses a pawn, the pawn
    // becomes the view target.
    EXPECT_EQ(Controller->GetViewTarget(), Controller);

    AControllerTestPawn* Pawn = SpawnPawn(FVector(0.f), FRotator(0.f, 0.f, 0.f));
    Controller->Possess(Pawn);
    EXPECT_EQ(Controller->GetViewTarget(), Pawn);

    // No collision scene answers a hit: every actor is in sight, nothing is not.
    AActorTestActor* Far = Spawn<AActorTestActor>();
    Far->GetRootComponent()->SetWorldLocation(FVector(9000.f, 0.f, 0.f));
    // The eye point and the third argument are both varied between the calls; each call is true
    // because no trace is blocked.
    EXPECT_TRUE(Controller->LineOfSightTo(Far, FVector(0.f), false));
    EXPECT_TRUE(Controller->LineOfSightTo(Far, FVector(1.f, 2.f, 3.f), true));
    // A null target is never reported as in sight.
    EXPECT_FALSE(Controller->LineOfSightTo(nullptr, FVector(0.f), false));
}

TEST_F(ControllerTest, DebugDisplayDrawsOneLineWithAPawnAndThePlayerStateLineWithout)
{
    UCanvas* Canvas = NewObject<UCanvas>(GetTransientPackageObject());
    ASSERT_NE(Canvas, nullptr);
    AController* Controller = Spawn<AController>();
    AControllerTestPawn* Pawn = SpawnPawn(FVector(0.f), FRotator(0.f, 0.f, 0.f));
    Controller->Possess(Pawn);

    // YL is the height of one line and YPos the running draw position. DisplayDebug draws at YPos
    // and then advances it by YL.
    float YL = 10.f;
    float YPos = 5.f;
    // With a pawn, exactly one red line naming the controller and the pawn is drawn at X 4, Y 5.
    // YPos then moves to 5 + 10 = 15.
    Controller->DisplayDebug(Canvas, FDebugDisplayInfo(), YL, YPos);
    ASSERT_EQ(Canvas->GetDrawnTexts().Num(), 1);
    const FCanvasTextRecord& Line = Canvas->GetDrawnTexts()[0];
    EXPECT_EQ(Line.Text, FString::Printf(TEXT("CONTROLLER %s Pawn %s"), *Controller->GetName(), *Pawn->GetName()));
    EXPECT_EQ(Line.X, 4.f);
    EXPECT_EQ(Line.Y, 5.f);
    EXPECT_EQ(Line.Color, FColor(255, 0, 0, 255));
    EXPECT_EQ(YPos, 15.f);

    // Once the pawn is released, the first line switches to the PlayerState message, drawn at the
    // reset position 0.
    Controller->UnPossess();
    Canvas->ClearDrawnTexts();
    YPos = 0.f;
    Controller->DisplayDebug(Canvas, FDebugDisplayInfo(), YL, YPos);
    ASSERT_GE(Canvas->GetDrawnTexts().Num(), 1);
    EXPECT_EQ(Canvas->GetDrawnTexts()[0].Text, FString(TEXT("NO PlayerState")));
    EXPECT_EQ(Canvas->GetDrawnTexts()[0].Y, 0.f);
    // The actor's own lines follow one line further down.
    if (Canvas->GetDrawnTexts().Num() > 1)
    {
        // The next line sits at 0 + YL = 10.
        EXPECT_EQ(Canvas->GetDrawnTexts()[1].Y, 10.f);
    }
}

TEST_F(ControllerTest, HumanReadableNameIsThePlayersName)
{
    AController* Controller = Spawn<AController>();
    // Without a PlayerState the readable name is the object name; with one it is the player's
    // PlayerName.
    EXPECT_EQ(Controller->GetHumanReadableName(), Controller->GetName());
    APlayerState* PlayerState = Spawn<APlayerState>();
    PlayerState->PlayerName = TEXT("Zorg");
    Controller->PlayerState = PlayerState;
    EXPECT_EQ(Controller->GetHumanReadableName(), FString(TEXT("Zorg")));
    // ReleasePlayerState clears the pointer and destroys the player state it held.
    Controller->ReleasePlayerState();
    EXPECT_EQ(Controller->PlayerState, nullptr);
    EXPECT_TRUE(PlayerState->IsPendingKill());
}

TEST_F(ControllerTest, PlayerStateComesFromTheGameModeAndGoesWithTheController)
{
    AController* Controller = Spawn<AController>();
    // Without an authority game mode there is none.
    Controller->CreatePlayerState();
    EXPECT_EQ(Controller->PlayerState, nullptr);

    AGameMode* Mode = Spawn<AGameMode>();
    ASSERT_NE(Mode, nullptr);
    // CreatePlayerState looks for the world's AuthorityGameMode. The new state takes the mode's
    // DefaultPlayerName and is owned by the controller.
    World->AuthorityGameMode = Mode;
    Mode->DefaultPlayerName = TEXT("Pilot");
    Controller->CreatePlayerState();
    ASSERT_NE(Controller->PlayerState, nullptr);
    EXPECT_EQ(Controller->PlayerState->PlayerName, FString(TEXT("Pilot")));
    EXPECT_EQ(Controller->PlayerState->GetOwner(), Controller);

    APlayerState* PlayerState = Controller->PlayerState;
    // Destroying the controller destroys its player state as well and clears the pointer.
    Controller->Destroy();
    EXPECT_TRUE(PlayerState->IsPendingKill());
    EXPECT_EQ(Controller->PlayerState, nullptr);
    World->AuthorityGameMode = nullptr;
}

TEST_F(ControllerTest, CharacterFollowsThePossessedPawn)
{
    AController* Controller = Spawn<AController>();
    ACharacter* Walker = Spawn<ACharacter>();
    // GetCharacter returns the pawn only while the possessed pawn is an ACharacter; possessing a
    // plain pawn resets it to null.
    Controller->Possess(Walker);
    EXPECT_EQ(Controller->GetCharacter(), Walker);
    Controller->Possess(SpawnPawn(FVector(0.f), FRotator(0.f, 0.f, 0.f)));
    EXPECT_EQ(Controller->GetCharacter(), nullptr);
}
