// The cheat commands: their messages, the pawn and world state they change, the BugIt texts,
// the capsule sweep lists, the pawn and actor cleanup, viewing and the UI tools' log line.
#include "ActorTestSupport.h"

#include "Camera/PlayerCameraManager.h"
#include "Components/CapsuleComponent.h"
#include "GameFramework/Character.h"
#include "GameFramework/CheatManager.h"
#include "GameFramework/Controller.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "GameFramework/WorldSettings.h"
#include "UObject/ReflectionTraits.h"

using namespace ActorTest;

// Keeps the messages its player is sent.
class ACheatTestPlayerController : public APlayerController
{
    VT_DECLARE_CLASS(ACheatTestPlayerController, APlayerController, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit ACheatTestPlayerController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Messages and Types grow together, so entry i of each belongs to the same message; the
    // lifetime is dropped.
    void ClientMessage_Implementation(const FString& S, FName Type, float MsgLifeTime) override
    {
        (void)MsgLifeTime;
        Messages.Add(S);
        Types.Add(Type);
    }
    TArray<FString> Messages;
    TArray<FName> Types;
};

// A pawn with a root that keeps its controller link as pawns do.
class ACheatTestPawn : public APawn
{
    VT_DECLARE_CLASS(ACheatTestPawn, APawn, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit ACheatTestPawn(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        RootComponent = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Root")));
    }
    // Possess and unpossess write the pawn's Controller field directly, so the tests can reach a
    // pawn's controller through it.
    void OnPossessed(AController* NewController) override { Controller = NewController; }
    void OnUnpossessed() override { Controller = nullptr; }
};

VT_IMPLEMENT_CLASS(ACheatTestPlayerController, UObject)
VT_IMPLEMENT_CLASS(ACheatTestPawn, UObject)

namespace
{
    // Play starts before the controller is spawned, so the controller joins a world already in
    // play. The cheat manager is created with the controller as its outer, which is how
    // Cheats->GetWorld() reaches the test world.
    class CheatManagerTest : public ActorTestBase
    {
    protected:
        void SetUp() override
        {
            ActorTestBase::SetUp();
            StartPlay();
            Controller = Spawn<ACheatTestPlayerController>();
            ASSERT_NE(Controller, nullptr);
            Cheats = NewObject<UCheatManager>(Controller);
            ASSERT_NE(Cheats, nullptr);
        }

        // Passes a location but a null rotation pointer.
        template <class T>
        T* SpawnAt(const FVector& Location)
        {
            return static_cast<T*>(World->SpawnActor(T::StaticClass(), &Location, nullptr));
        }

        ACheatTestPlayerController* Controller = nullptr;
        UCheatManager* Cheats = nullptr;
    };
}

// Without a pawn, God only sends a message and changes nothing. With a pawn, each call flips
// bCanBeDamaged and sends one message; the "on" and "off" texts differ in capitalisation exactly
// as checked.
TEST_F(CheatManagerTest, GodFlipsDamageabilityAndNeedsAPawn)
{
    EXPECT_EQ(Cheats->GetWorld(), World);
    Cheats->God();
    ASSERT_EQ(Controller->Messages.Num(), 1);
    EXPECT_EQ(Controller->Messages[0], FString(TEXT("No APawn* possessed")));

    ACheatTestPawn* Pawn = Spawn<ACheatTestPawn>();
    Pawn->bCanBeDamaged = true;
    // The pawn is set on the controller without Possess, which is enough because God works from
    // the controller's Pawn.
    Controller->Pawn = Pawn;
    Cheats->God();
    EXPECT_FALSE(Pawn->bCanBeDamaged);
    Cheats->God();
    EXPECT_TRUE(Pawn->bCanBeDamaged);
    ASSERT_EQ(Controller->Messages.Num(), 3);
    EXPECT_EQ(Controller->Messages[1], FString(TEXT("God mode on")));
    EXPECT_EQ(Controller->Messages[2], FString(TEXT("God Mode off")));
}

TEST_F(CheatManagerTest, SlomoClampsTheTimeDilation)
{
    struct FCase
    {
        float In;
        float Expected;
    };
    // Traced: 0 and -3 rise to the lower bound 0.0001, 50 falls to 20, and 0.5 and 20 pass
    // unchanged, so both bounds are inclusive.
    const FCase Cases[] = {{0.f, 0.0001f}, {-3.f, 0.0001f}, {50.f, 20.f}, {0.5f, 0.5f}, {20.f, 20.f}};
    for (const FCase& C : Cases)
    {
        Cheats->Slomo(C.In);
        // Streaming C.In labels a failing case with its input.
        EXPECT_EQ(Settings->TimeDilation, C.Expected) << C.In;
    }
}

TEST_F(CheatManagerTest, BugItTextsAndGoingThere)
{
    FString GoString;
    FString LocString;
    // The Go text prints all six numbers with six decimals. The Loc text prints the location with
    // three decimals (1 becomes "X=1.000") but the rotation with six.
    Cheats->BugItStringCreator(FVector(1.f, 2.f, 3.f), FRotator(10.f, 20.f, 30.f), GoString, LocString);
    EXPECT_EQ(GoString, FString(TEXT("BugItGo 1.000000 2.000000 3.000000 10.000000 20.000000 30.000000")));
    EXPECT_EQ(LocString, FString(TEXT("?BugLoc=X=1.000 Y=2.000 Z=3.000?BugRot=P=10.000000 Y=20.000000 R=30.000000")));

    ACheatTestPawn* Pawn = SpawnAt<ACheatTestPawn>(FVector(50.f, 50.f, 50.f));
    Controller->Pawn = Pawn;
    struct FCase
    {
        const TCHAR* Location;
        const TCHAR* Rotation;
        FVector ExpectedLocation;
        FRotator ExpectedRotation;
    };
    // Missing parts default to zero: "1,2" gives Z 0, "5" gives pitch 5 with yaw and roll 0, and
    // two empty strings put the pawn at the origin with zero rotation.
    const FCase Cases[] = {
        {TEXT("1,2"), TEXT("5"), FVector(1.f, 2.f, 0.f), FRotator(5.f, 0.f, 0.f)},
        {TEXT("-4.5,0.5,7"), TEXT("0,90,0"), FVector(-4.5f, 0.5f, 7.f), FRotator(0.f, 90.f, 0.f)},
        {TEXT(""), TEXT(""), FVector(0.f), FRotator(0.f, 0.f, 0.f)},
    };
    for (const FCase& C : Cases)
    {
        Cheats->BugItGoFromText(C.Location, C.Rotation);
        const FVector Location = Pawn->K2_GetActorLocation();
        // (&C - Cases) is the case's index, found by pointer difference.
        EXPECT_NEAR(Location.X, C.ExpectedLocation.X, 1.e-3f) << "case " << (&C - Cases);
        EXPECT_NEAR(Location.Y, C.ExpectedLocation.Y, 1.e-3f) << "case " << (&C - Cases);
        EXPECT_NEAR(Location.Z, C.ExpectedLocation.Z, 1.e-3f) << "case " << (&C - Cases);
        // The rotation is read from the controller, not the pawn.
        EXPECT_EQ(Controller->GetControlRotation(), C.ExpectedRotation) << "case " << (&C - Cases);
    }
    // Going there first turns the player into a ghost.
    EXPECT_EQ(Controller->Messages.Last(), FString(TEXT("You feel ethereal")));
}

TEST_F(CheatManagerTest, FlyGhostAndWalkSwitchACharactersMovement)
{
    // A plain ACharacter, since the flying flag, movement mode and capsule checked here are
    // character state.
    ACharacter* Character = Spawn<ACharacter>();
    ASSERT_NE(Character, nullptr);
    Controller->Pawn = Character;

    Cheats->Fly();
    EXPECT_EQ(Controller->Messages.Last(), FString(TEXT("You feel much lighter")));
    EXPECT_TRUE(Character->bCheatFlying);
    EXPECT_EQ(Character->MovementMode, MOVE_Flying);
    EXPECT_TRUE(Character->GetActorEnableCollision());

    Cheats->Ghost();
    EXPECT_EQ(Controller->Messages.Last(), FString(TEXT("You feel ethereal")));
    EXPECT_FALSE(Character->GetActorEnableCollision());

    // Walk sends no message, which the unchanged count shows.
    const int32 MessagesBefore = Controller->Messages.Num();
    Cheats->Walk();
    EXPECT_EQ(Controller->Messages.Num(), MessagesBefore);
    EXPECT_FALSE(Character->bCheatFlying);
    // Walk leaves the character falling rather than walking, with collision back on.
    EXPECT_EQ(Character->MovementMode, MOVE_Falling);
    EXPECT_TRUE(Character->GetActorEnableCollision());

    // The capsule grows from the class default's size.
    Cheats->ChangeSize(2.f);
    // With factor 2, a radius of 68 and a half-height of 176 mean the defaults are 34 and 88.
    EXPECT_EQ(Character->CapsuleComponent->CapsuleRadius, 68.f);
    EXPECT_EQ(Character->CapsuleComponent->CapsuleHalfHeight, 176.f);
}

TEST_F(CheatManagerTest, TeleportWithoutAHitGoesToTheOrigin)
{
    ACheatTestPawn* Pawn = SpawnAt<ACheatTestPawn>(FVector(300.f, 0.f, 0.f));
    Controller->Pawn = Pawn;
    // Nothing in the test world is hit, so the pawn moves from (300, 0, 0) to the origin.
    Cheats->Teleport();
    EXPECT_EQ(Pawn->K2_GetActorLocation(), FVector(0.f));
}

TEST_F(CheatManagerTest, CapsuleSweepListsFollowTheToggles)
{
    // Turning the pawn sweep on fills ten records; turning it off keeps them.
    Cheats->DebugCapsuleSweepPawn();
    EXPECT_TRUE(Cheats->bPawnSweepOn);
    EXPECT_EQ(Cheats->PawnSweepRecords.Num(), 10);
    EXPECT_EQ(Cheats->CurrentPawnSweepIndex, 0);
    Cheats->DebugCapsuleSweepPawn();
    EXPECT_FALSE(Cheats->bPawnSweepOn);
    EXPECT_EQ(Cheats->PawnSweepRecords.Num(), 10);

    // The capsule sweep starts with one record, a capture appends one and moves the index to it,
    // and turning it off trims back to one.
    Cheats->DebugCapsuleSweep();
    EXPECT_TRUE(Cheats->bCapsuleSweepOn);
    EXPECT_EQ(Cheats->SweepRecords.Num(), 1);
    EXPECT_EQ(Cheats->CurrentSweepIndex, 0);
    Cheats->DebugCapsuleSweepCapture();
    EXPECT_EQ(Cheats->SweepRecords.Num(), 2);
    EXPECT_EQ(Cheats->CurrentSweepIndex, 1);
    Cheats->DebugCapsuleSweep();
    EXPECT_FALSE(Cheats->bCapsuleSweepOn);
    EXPECT_EQ(Cheats->SweepRecords.Num(), 1);

    Cheats->DebugCapsuleSweep();
    Cheats->DebugCapsuleSweepPawn();
    // With both sweeps on, clearing resets the index to 0 and the sweep list to one record, while
    // the pawn list keeps its ten.
    Cheats->DebugCapsuleSweepClear();
    EXPECT_EQ(Cheats->CurrentSweepIndex, 0);
    EXPECT_EQ(Cheats->SweepRecords.Num(), 1);
    EXPECT_EQ(Cheats->PawnSweepRecords.Num(), 10);

    // The half-height comes first and the radius second.
    Cheats->DebugCapsuleSweepSize(50.f, 12.f);
    Cheats->DebugCapsuleSweepChannel(ECC_Visibility);
    Cheats->DebugCapsuleSweepComplex(true);
    EXPECT_EQ(Cheats->SweepCapsuleHalfHeight, 50.f);
    EXPECT_EQ(Cheats->SweepCapsuleRadius, 12.f);
    // The channel is stored as a uint8, hence the cast in the comparison.
    EXPECT_EQ(Cheats->SweepChannel, uint8(ECC_Visibility));
    EXPECT_TRUE(Cheats->bSweepTraceComplex);
}

TEST_F(CheatManagerTest, DestroyPawnsKeepsPlayersPawns)
{
    ACheatTestPawn* PlayerPawn = Spawn<ACheatTestPawn>();
    // Possession by the player controller marks this pawn as a player's, so DestroyPawns spares
    // it.
    Controller->Possess(PlayerPawn);
    ACheatTestPawn* AIPawn = Spawn<ACheatTestPawn>();
    AController* AIController = Spawn<AController>();
    AIController->Possess(AIPawn);
    ACheatTestPawn* Loose = Spawn<ACheatTestPawn>();
    AActorTestActor* NotAPawn = Spawn<AActorTestActor>();

    // A class that is no pawn class means every pawn.
    Cheats->DestroyPawns(AActorTestActor::StaticClass());
    EXPECT_FALSE(PlayerPawn->IsPendingKill());
    EXPECT_TRUE(AIPawn->IsPendingKill());
    // The AI pawn's controller is destroyed along with the pawn.
    EXPECT_TRUE(AIController->IsPendingKill());
    EXPECT_TRUE(Loose->IsPendingKill());
    // DestroyPawns skips actors that are not pawns, even of the named class; DestroyAll below
    // removes them.
    EXPECT_FALSE(NotAPawn->IsPendingKill());

    Cheats->DestroyAll(AActorTestActor::StaticClass());
    EXPECT_TRUE(NotAPawn->IsPendingKill());
}

TEST_F(CheatManagerTest, PlayersOnlyAndFreezeFrameAndWorldOrigin)
{
    // When players-only is off, the first call only requests it through the pending flag. The test
    // then sets the state as if the world had applied it, and the second call clears both flags.
    Cheats->PlayersOnly();
    EXPECT_TRUE(World->bPlayersOnlyPending);
    World->bPlayersOnlyPending = false;
    World->bPlayersOnly = true;
    Cheats->PlayersOnly();
    EXPECT_FALSE(World->bPlayersOnly);
    EXPECT_FALSE(World->bPlayersOnlyPending);

    // Without a game mode nothing pauses.
    World->PauseStartDelay = 0.f;
    // PauseStartDelay stays 0, so no pause was scheduled.
    Cheats->FreezeFrame(2.f);
    EXPECT_EQ(World->PauseStartDelay, 0.f);

    ACheatTestPawn* Pawn = SpawnAt<ACheatTestPawn>(FVector(100.7f, -200.2f, 3.f));
    Controller->Pawn = Pawn;
    // The requested origin is the current origin plus the pawn location with fractions dropped:
    // 1000 + 100.7 gives 1100, -200.2 gives -200, and 3 stays 3.
    World->WorldOriginLocation = FIntVector{1000, 0, 0};
    Cheats->SetWorldOrigin();
    EXPECT_EQ(World->RequestedWorldOrigin.X, 1100);
    EXPECT_EQ(World->RequestedWorldOrigin.Y, -200);
    EXPECT_EQ(World->RequestedWorldOrigin.Z, 3);
}

TEST_F(CheatManagerTest, UIToolsSayTheirModuleIsMissing)
{
    // Each of the three tools logs one line naming the missing module in quotes. Only the widget
    // and font tools' names are checked, once each.
    FScopedLogLines Log;
    Cheats->WidgetReflector();
    Cheats->TextureAtlasVisualizer();
    Cheats->FontAtlasVisualizer();
    EXPECT_EQ(Log.CountContaining(TEXT("\"DiruvReflector\"")), 3);
    EXPECT_EQ(Log.CountContaining(TEXT("WidgetReflector")), 1);
    EXPECT_EQ(Log.CountContaining(TEXT("FontAtlasVisualizer")), 1);
}

TEST_F(CheatManagerTest, SummonRefusesBadNamesAndSpawnsActors)
{
    FScopedLogLines Log;
    // Bad names are refused in turn, each with one log line: a space, a path without a dot, an
    // unknown class, and a class that is not an actor.
    Cheats->Summon(TEXT("Actor Test"));
    EXPECT_EQ(Log.CountContaining(TEXT("ClassName contains a space.")), 1);
    Cheats->Summon(TEXT("/Script/EngineTests/ActorTestActor"));
    EXPECT_EQ(Log.CountContaining(TEXT("must contain a dot")), 1);
    Cheats->Summon(TEXT("NoSuchClassAnywhere"));
    EXPECT_EQ(Log.CountContaining(TEXT("Failed to find class.")), 1);
    Cheats->Summon(TEXT("ActorTestNotAnActor"));
    EXPECT_EQ(Log.CountContaining(TEXT("Class is not derived from Actor.")), 1);

    const int32 Before = World->PersistentLevel->Actors.Num();
    // The short class name finds the registered class and adds exactly one actor to the persistent
    // level.
    Cheats->Summon(TEXT("ActorTestActor"));
    EXPECT_EQ(World->PersistentLevel->Actors.Num(), Before + 1);
}

TEST_F(CheatManagerTest, ViewClassCyclesAndViewPlayerFindsNamesIgnoringCase)
{
    // The controller is given a camera manager before any viewing.
    Controller->PlayerCameraManager = Spawn<APlayerCameraManager>();
    ASSERT_NE(Controller->PlayerCameraManager, nullptr);
    ACheatTestPawn* First = Spawn<ACheatTestPawn>();
    ACheatTestPawn* Second = Spawn<ACheatTestPawn>();

    // Each ViewClass call moves to the next actor of the class after the current view target and
    // wraps around, giving First, Second, First.
    const AActor* Expected[] = {First, Second, First};
    for (const AActor* Target : Expected)
    {
        Cheats->ViewClass(ACheatTestPawn::StaticClass());
        EXPECT_EQ(Controller->GetViewTarget(), Target);
    }
    // The message is "Viewing from " plus the target's readable name, sent with type Event.
    EXPECT_EQ(Controller->Messages.Last(), FString::Printf(TEXT("Viewing from %s"), *First->GetHumanReadableName()));
    EXPECT_EQ(Controller->Types.Last(), FName(TEXT("Event")));

    // No actor of the class: back to the own view.
    Cheats->ViewClass(AActorTestShortLived::StaticClass());
    EXPECT_EQ(Controller->Messages.Last(), FString(TEXT("Viewing from own camera")));
    EXPECT_EQ(Controller->GetViewTarget(), Controller);

    AController* Other = Spawn<AController>();
    Other->PlayerState = Spawn<APlayerState>();
    Other->PlayerState->PlayerName = TEXT("Zorg");
    Other->Possess(Second);
    const int32 Before = Controller->Messages.Num();
    // An unknown name sends no message at all. The match ignores case, so "zORG" finds Zorg and
    // views the pawn that Other possesses.
    Cheats->ViewPlayer(TEXT("nobody"));
    EXPECT_EQ(Controller->Messages.Num(), Before);
    Cheats->ViewPlayer(TEXT("zORG"));
    EXPECT_EQ(Controller->Messages.Last(), FString(TEXT("Viewing from Zorg")));
    EXPECT_EQ(Controller->GetViewTarget(), Second);
}
