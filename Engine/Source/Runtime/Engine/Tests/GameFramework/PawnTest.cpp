/*
 * Drives APawn, ADefaultPawn and ASpectatorPawn members directly in a test world and checks the
 * values they produce. Most tests take a pawn from SpawnPawnAt, possess it with a controller from
 * SpawnController, then call the member under test, since control rotation, input blocking and
 * instigators all come from that controller. The world-caused damage type declared here exists
 * only so the damage test can check how blame passes to the last other instigator. World and
 * GameMode come from PlayerTestBase; the damage test swaps the world's authority game mode and
 * restores it before it continues.
 */
#include "PlayerTestSupport.h"

#include "DebugDisplayInfo.h"
#include "Engine/Canvas.h"
#include "Engine/DamageEvents.h"
#include "Engine/Level.h"
#include "Engine/LocalPlayer.h"
#include "GameFramework/DamageType.h"
#include "GameFramework/DefaultPawn.h"
#include "GameFramework/PlayerState.h"
#include "GameFramework/SpectatorPawn.h"
#include "Net/RepLayout.h"
#include "UObject/ReflectionTraits.h"

using PlayerTest::PlayerTestBase;

// Damage dealt by the world, not by an instigator.
class UPawnTestWorldDamage : public UDamageType
{
    VT_DECLARE_CLASS(UPawnTestWorldDamage, UDamageType, 0, 0, "/Script/EngineTests", "Engine")
public:
    // Marking the type as caused by the world is what makes GetDamageInstigator blame the pawn's
    // last other instigator in the damage test.
    explicit UPawnTestWorldDamage(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        bCausedByWorld = true;
    }
};
VT_IMPLEMENT_CLASS(UPawnTestWorldDamage, UObject)

namespace
{
    class PawnTest : public PlayerTestBase
    {
    protected:
        // Spawns a test pawn and then moves it. The false argument moves without sweeping, so
        // several pawns can stand at the origin together; rotation defaults to zero.
        APlayerTestPawn* SpawnPawnAt(const FVector& Location, const FRotator& Rotation = FRotator(0.f, 0.f, 0.f))
        {
            APlayerTestPawn* Pawn = Spawn<APlayerTestPawn>();
            Pawn->SetActorLocationAndRotation(Location, Rotation, false);
            return Pawn;
        }
    };
}

TEST_F(PawnTest, RemoteViewPitchCompressesTheControlPitch)
{
    struct FCase
    {
        float Pitch;
        uint8 Expected;
    };
    // The expected byte is the pitch wrapped into 0..360, scaled by 255/360 and truncated: -1
    // wraps to 359 and gives 254.29, so 254, while 720 wraps to 0.
    const FCase Cases[] = {
        {-90.f, 191},  // 270 x 255 / 360 = 191.25
        {0.f, 0},
        {45.f, 31},    // 31.875, truncated
        {359.f, 254},
        {-1.f, 254},
        {720.f, 0},
    };
    APlayerTestController* Controller = SpawnController();
    APlayerTestPawn* Pawn = SpawnPawnAt(FVector(0.f));
    Controller->Possess(Pawn);
    for (const FCase& Case : Cases)
    {
        Controller->SetControlRotation(FRotator(Case.Pitch, 0.f, 0.f));
        // RemoteViewPitch is expected to be refreshed by a tick, here of zero length, after each
        // change of control rotation.
        Pawn->Tick(0.f);
        EXPECT_EQ(Pawn->RemoteViewPitch, Case.Expected) << Case.Pitch;
    }
}

TEST_F(PawnTest, AimWithoutAControllerUsesTheReplicatedPitchOnlyForALevelActor)
{
    // With no controller and a level actor rotation, the aim pitch is expanded from
    // RemoteViewPitch: 191 × 360 / 255 = 269.647. The yaw comes from the actor's 30.
    APlayerTestPawn* Level = SpawnPawnAt(FVector(0.f), FRotator(0.f, 30.f, 0.f));
    Level->RemoteViewPitch = 191;
    const FRotator Aim = Level->GetBaseAimRotation();
    EXPECT_NEAR(Aim.Pitch, 269.647f, 1e-3f);
    EXPECT_NEAR(Aim.Yaw, 30.f, 1e-4f);

    // Any actor pitch, even 0.001, means the replicated pitch is ignored and the actor's own pitch
    // comes back.
    APlayerTestPawn* Tilted = SpawnPawnAt(FVector(0.f), FRotator(0.001f, 0.f, 0.f));
    Tilted->RemoteViewPitch = 191;
    EXPECT_NEAR(Tilted->GetBaseAimRotation().Pitch, 0.001f, 1e-5f);
}

TEST_F(PawnTest, ReachedDesiredRotationWrapsYaw)
{
    struct FCase
    {
        float Desired;
        float Current;
        bool bExpected;
    };
    const FCase Cases[] = {
        {359.f, 5.f, true},    // difference 354 > 349.01
        {5.f, 359.f, true},
        {10.f, 0.f, true},     // 10 < 10.99
        {20.f, 0.f, false},
        {-10.f, 355.f, true},  // -10 wraps to 350
        {350.f, 5.f, false},   // 345
    };
    APlayerTestController* Controller = SpawnController();
    // The desired yaw comes from the control rotation and the current yaw from the actor rotation.
    // Per the cases, a difference under 10.99 or over 349.01 counts as reached, so 20 against 0
    // and 350 against 5 do not.
    for (const FCase& Case : Cases)
    {
        APlayerTestPawn* Pawn = SpawnPawnAt(FVector(0.f), FRotator(0.f, Case.Current, 0.f));
        Controller->Possess(Pawn);
        Controller->SetControlRotation(FRotator(0.f, Case.Desired, 0.f));
        EXPECT_EQ(Pawn->ReachedDesiredRotation(), Case.bExpected) << Case.Desired << " " << Case.Current;
    }
}

TEST_F(PawnTest, NetPriorityWeighsDistanceAndDirection)
{
    struct FCase
    {
        FVector Viewer;
        bool bControlled;
        float Factor;
    };
    // The pawn stands at the origin; the viewer looks along +X.
    const FCase Cases[] = {
        {FVector(400.f, 0.f, 0.f), false, 1.f},    // behind, s = 160 000
        {FVector(1000.f, 0.f, 0.f), false, 0.5f},  // behind, s = 1 000 000
        {FVector(3000.f, 0.f, 0.f), false, 0.3f},  // behind, s = 9 000 000
        {FVector(-3000.f, 0.f, 0.f), true, 2.f},   // ahead, in the view cone
        {FVector(-3000.f, 0.f, 0.f), false, 1.f},
        {FVector(-3200.f, 0.f, 0.f), false, 0.5f}, // s = 10 240 000
        {FVector(-9000.f, 0.f, 0.f), true, 0.5f},  // too far to be doubled
    };
    // The expected priority is 3 × the time argument 2 × the case's factor. For example, a
    // controlled pawn ahead at 3000 gives 12, the same pawn uncontrolled gives 6, and a controlled
    // pawn at 9000 gives 3.
    APlayerTestController* Controller = SpawnController();
    for (const FCase& Case : Cases)
    {
        APlayerTestPawn* Pawn = SpawnPawnAt(FVector(0.f));
        // Only the controlled cases are possessed by the controller that is also passed as the
        // viewer; factor 2 appears only for those, and only within the nearer range.
        if (Case.bControlled)
        {
            Controller->Possess(Pawn);
        }
        const float Priority =
            Pawn->ComputeNetPriority(Case.Viewer, FVector(1.f, 0.f, 0.f), Controller, nullptr, 2.f, false);
        EXPECT_FLOAT_EQ(Priority, 3.f * 2.f * Case.Factor) << Case.Viewer.X << " " << Case.bControlled;
    }
    // A hidden pawn keeps the time.
    APlayerTestPawn* Hidden = SpawnPawnAt(FVector(0.f));
    // While hidden, the pawn gets factor 1 even 3000 behind, where a visible pawn gets 0.3, so the
    // result is 3 × 2 = 6.
    Hidden->bHidden = true;
    EXPECT_FLOAT_EQ(Hidden->ComputeNetPriority(FVector(3000.f, 0.f, 0.f), FVector(1.f, 0.f, 0.f), nullptr, nullptr,
                                               2.f, false),
                    6.f);
}

TEST_F(PawnTest, MovementInputGathersUnlessIgnored)
{
    APlayerTestController* Controller = SpawnController();
    APlayerTestPawn* Pawn = SpawnPawnAt(FVector(0.f));
    Controller->Possess(Pawn);
    // Inputs add up as direction × scale: (2,0,0) + (0,1,0) gives (2,1,0).
    Pawn->AddMovementInput(FVector(1.f, 0.f, 0.f), 2.f);
    Pawn->AddMovementInput(FVector(0.f, 1.f, 0.f), 1.f);
    EXPECT_EQ(Pawn->GetPendingMovementInputVector(), FVector(2.f, 1.f, 0.f));

    // One input block makes the pawn ignore input, so the next add is dropped; passing true as the
    // third argument forces the input through anyway.
    Controller->MoveInputBlockCount = 1;
    EXPECT_TRUE(Pawn->IsMoveInputIgnored());
    Pawn->AddMovementInput(FVector(0.f, 0.f, 1.f), 1.f);
    EXPECT_EQ(Pawn->GetPendingMovementInputVector(), FVector(2.f, 1.f, 0.f));
    Pawn->AddMovementInput(FVector(0.f, 0.f, 1.f), 1.f, true);
    EXPECT_EQ(Pawn->GetPendingMovementInputVector(), FVector(2.f, 1.f, 1.f));

    // Consuming returns the whole sum, clears the pending vector and keeps the sum as the last
    // input.
    EXPECT_EQ(Pawn->ConsumeMovementInputVector(), FVector(2.f, 1.f, 1.f));
    EXPECT_EQ(Pawn->GetPendingMovementInputVector(), FVector(0.f));
    EXPECT_EQ(Pawn->GetLastMovementInputVector(), FVector(2.f, 1.f, 1.f));
}

TEST_F(PawnTest, DetachingLeavesAControllerOfAnotherPawnAlone)
{
    APlayerTestController* Controller = SpawnController();
    APlayerTestPawn* Possessed = SpawnPawnAt(FVector(0.f));
    APlayerTestPawn* Stale = SpawnPawnAt(FVector(0.f));
    Controller->Possess(Possessed);
    // Stale names the controller, but the controller's pawn is Possessed; detaching Stale must
    // leave both links as they are.
    Stale->Controller = Controller;
    Stale->DetachFromControllerPendingDestroy();
    EXPECT_EQ(Controller->Pawn, Possessed);
    EXPECT_EQ(Stale->Controller, Controller);

    // Detaching the pawn the controller really holds clears that pawn's Controller.
    Possessed->DetachFromControllerPendingDestroy();
    EXPECT_EQ(Possessed->Controller, nullptr);
}

TEST_F(PawnTest, PossessionRolesFollowTheKindOfController)
{
    APlayerTestController* Player = SpawnController();
    APlayerTestPawn* Pawn = SpawnPawnAt(FVector(0.f));
    // With replication off, possession by a player controller is expected to leave the remote role
    // at None and to count the pawn as locally controlled.
    Pawn->SetReplicates(false);
    Player->Possess(Pawn);
    // Standalone: the roles stay as they were.
    EXPECT_EQ(Pawn->GetRemoteRole(), ROLE_None);
    EXPECT_TRUE(Pawn->IsLocallyControlled());
    EXPECT_TRUE(Pawn->IsControlled());
    APlayerState* State = Spawn<APlayerState>();
    Player->PlayerState = State;
    // Possessing again after PlayerState is set is what copies it to the pawn, whose readable name
    // then comes from the player name.
    Player->Possess(Pawn);
    EXPECT_EQ(Pawn->PlayerState, State);
    EXPECT_EQ(Pawn->GetHumanReadableName(), State->PlayerName);

    // Any other controller gives the pawn the class default's remote role back.
    AController* Other = Spawn<AController>();
    // Unpossessing clears the pawn's PlayerState. A later possession by a plain controller is
    // expected to restore the class default remote role and to stop counting the pawn as
    // controlled.
    Player->UnPossess();
    EXPECT_EQ(Pawn->PlayerState, nullptr);
    Pawn->OnPossessed(Other);
    EXPECT_EQ(Pawn->GetRemoteRole(), ROLE_SimulatedProxy);
    EXPECT_FALSE(Pawn->IsControlled());
}

TEST_F(PawnTest, ReplicatesControllerStateAndPitchWithTheirConditions)
{
    APlayerTestPawn* Pawn = SpawnPawnAt(FVector(0.f));
    TArray<FLifetimeProperty> Lifetime;
    Pawn->GetLifetimeReplicatedProps(Lifetime);
    struct FCase
    {
        const TCHAR* Name;
        int32 Condition;
    };
    const FCase Cases[] = {
        {TEXT("PlayerState"), RepCond_None},
        {TEXT("Controller"), RepCond_None},
        {TEXT("RemoteViewPitch"), RepCond_SkipOwner},
    };
    for (const FCase& Case : Cases)
    {
        // For each name, exactly one lifetime entry must resolve to that property through its
        // RepIndex into APawn's replication records and must carry the listed condition; a missing
        // or doubled entry fails the count.
        int32 Found = 0;
        for (const FLifetimeProperty& Entry : Lifetime)
        {
            UProperty* Property = APawn::StaticClass()->ReplicationRecords[Entry.RepIndex].Property;
            if (Property->GetFName() == FName(Case.Name))
            {
                ++Found;
                EXPECT_EQ(Entry.Condition, Case.Condition) << Utf8(Case.Name);
            }
        }
        EXPECT_EQ(Found, 1) << Utf8(Case.Name);
    }
}

TEST_F(PawnTest, APlacedPawnWaitsForItsLocalPlayer)
{
    // The pawn is spawned from a template that asks for auto-possession by player index 1. With no
    // such player present, it waits in the persistent level's queue without a controller.
    APlayerTestPawn* Template = NewObject<APlayerTestPawn>(GetTransientPackageObject(), APlayerTestPawn::StaticClass());
    Template->AutoPossessPlayer = EAutoReceiveInput::Player1;
    FActorSpawnSettings SpawnSettings;
    SpawnSettings.Template = Template;
    APlayerTestPawn* Pawn = Spawn<APlayerTestPawn>(SpawnSettings);
    ASSERT_NE(Pawn, nullptr);
    // Waiting is a reference to the queue, so the later counts see its updates.
    const TArray<FPendingAutoReceiveInputActor>& Waiting = World->PersistentLevel->PendingAutoPossessPawns;
    ASSERT_EQ(Waiting.Num(), 1);
    EXPECT_EQ(Waiting[0].Actor.Get(), Pawn);
    EXPECT_EQ(Waiting[0].PlayerIndex, 1);
    EXPECT_EQ(Pawn->Controller, nullptr);

    // A pawn for the first player waits too, until that player's controller is attached.
    Template->AutoPossessPlayer = EAutoReceiveInput::Player0;
    // The template change takes effect because SpawnSettings still points to the same template
    // object.
    APlayerTestPawn* First = Spawn<APlayerTestPawn>(SpawnSettings);
    EXPECT_EQ(Waiting.Num(), 2);
    APlayerTestController* Controller = SpawnController();
    // Attaching a local player is expected to possess the waiting player-0 pawn and drop it from
    // the queue, leaving the player-1 pawn.
    Controller->AttachPlayer(NewObject<ULocalPlayer>(GetTransientPackageObject(), ULocalPlayer::StaticClass()));
    EXPECT_EQ(First->Controller, Controller);
    ASSERT_EQ(Waiting.Num(), 1);
    EXPECT_EQ(Waiting[0].Actor.Get(), Pawn);

    // With a first player present, a pawn for player 0 is possessed at once.
    APlayerTestPawn* Possessed = Spawn<APlayerTestPawn>(SpawnSettings);
    EXPECT_EQ(Possessed->Controller, Controller);
}

TEST_F(PawnTest, DefaultAndSpectatorPawnsCarryTheirDefaults)
{
    ADefaultPawn* Default = Spawn<ADefaultPawn>();
    ASSERT_NE(Default, nullptr);
    EXPECT_TRUE(Default->bReplicates);
    EXPECT_TRUE(Default->bCanBeDamaged);
    EXPECT_FALSE(Default->bCollideWhenPlacing);
    EXPECT_EQ(Default->BaseEyeHeight, 0.f);
    EXPECT_EQ(Default->NetPriority, 3.f);
    EXPECT_EQ(Default->BaseTurnRate, 45.f);
    EXPECT_TRUE(Default->bAddDefaultMovementBindings);

    ASpectatorPawn* Spectator = Spawn<ASpectatorPawn>();
    ASSERT_NE(Spectator, nullptr);
    EXPECT_FALSE(Spectator->bReplicates);
    EXPECT_FALSE(Spectator->bCanBeDamaged);
    EXPECT_EQ(Spectator->GetRemoteRole(), ROLE_None);
    EXPECT_EQ(Spectator->MeshComponent, nullptr);

    // A spectator's possession only takes the controller: no roles change.
    APlayerTestController* Controller = SpawnController();
    Spectator->OnPossessed(Controller);
    EXPECT_EQ(Spectator->Controller, Controller);
    EXPECT_EQ(Spectator->GetRemoteRole(), ROLE_None);
}

TEST_F(PawnTest, DefaultPawnMovesAlongTheControlRotation)
{
    APlayerTestController* Controller = SpawnController();
    ADefaultPawn* Pawn = Spawn<ADefaultPawn>();
    Controller->Possess(Pawn);
    // With the control yaw at 90, forward maps to +Y and right to -X; MoveRight(0) adds nothing
    // and MoveUp_World adds -2 along world Z.
    Controller->SetControlRotation(FRotator(0.f, 90.f, 0.f));
    Pawn->MoveForward(1.f);
    Pawn->MoveRight(0.f);
    Pawn->MoveUp_World(-2.f);
    const FVector Input = Pawn->ConsumeMovementInputVector();
    EXPECT_NEAR(Input.X, 0.f, 1e-5f);
    EXPECT_NEAR(Input.Y, 1.f, 1e-5f);
    EXPECT_NEAR(Input.Z, -2.f, 1e-5f);
    Pawn->MoveRight(1.f);
    const FVector Right = Pawn->ConsumeMovementInputVector();
    EXPECT_NEAR(Right.X, -1.f, 1e-5f);
    EXPECT_NEAR(Right.Y, 0.f, 1e-5f);

    // Looking goes through the controller's input scaling.
    Controller->InputYawScale = 2.5f;
    // Turn(2) with a yaw scale of 2.5 adds 2 × 2.5 = 5 to the controller's pending yaw.
    Pawn->Turn(2.f);
    EXPECT_FLOAT_EQ(Controller->PendingRotationInput.Yaw, 5.f);
}

TEST_F(PawnTest, DamageIsFilteredAndRemembersTheLastOtherInstigator)
{
    APlayerTestController* Own = SpawnController();
    AController* Enemy = Spawn<AController>();
    APlayerTestPawn* Pawn = SpawnPawnAt(FVector(0.f));
    Own->Possess(Pawn);
    const FDamageEvent Event;

    struct FCase
    {
        const TCHAR* What;
        float Damage;
        bool bCanBeDamaged;
        bool bGameMode;
        bool bTaken;
    };
    // Zero damage, an undamageable pawn and a missing authority game mode are each expected to
    // return 0 and leave LastHitBy unset; only the full case returns non-zero and records Enemy.
    const FCase Cases[] = {
        {TEXT("no damage"), 0.f, true, true, false},
        {TEXT("cannot be damaged"), 10.f, false, true, false},
        {TEXT("no game mode"), 10.f, true, false, false},
        {TEXT("taken"), 10.f, true, true, true},
    };
    for (const FCase& Case : Cases)
    {
        // LastHitBy is cleared each round so that a hit from an earlier case cannot satisfy the
        // check.
        Pawn->LastHitBy = nullptr;
        Pawn->bCanBeDamaged = Case.bCanBeDamaged;
        World->AuthorityGameMode = Case.bGameMode ? GameMode : nullptr;
        const float Taken = Pawn->TakeDamage(Case.Damage, Event, Enemy, nullptr);
        EXPECT_EQ(Taken != 0.f, Case.bTaken) << Utf8(Case.What);
        EXPECT_EQ(Pawn->LastHitBy, Case.bTaken ? Enemy : nullptr) << Utf8(Case.What);
    }
    // The game mode is restored so that the remaining damage calls are not filtered out by its
    // absence.
    World->AuthorityGameMode = GameMode;

    // Hurting oneself does not replace the last other instigator.
    Pawn->TakeDamage(5.f, Event, Own, nullptr);
    EXPECT_EQ(Pawn->LastHitBy, Enemy);

    // Damage from the world is blamed on the last other instigator.
    EXPECT_EQ(Pawn->GetDamageInstigator(Own, UPawnTestWorldDamage::StaticClass()), Enemy);
    // Ordinary damage keeps the given instigator, and world damage dealt by Enemy stays with
    // Enemy.
    EXPECT_EQ(Pawn->GetDamageInstigator(Own, UDamageType::StaticClass()), Own);
    EXPECT_EQ(Pawn->GetDamageInstigator(Enemy, UPawnTestWorldDamage::StaticClass()), Enemy);
}

TEST_F(PawnTest, DebugDisplayNamesWhatIsMissing)
{
    APlayerTestPawn* Pawn = SpawnPawnAt(FVector(0.f));
    UCanvas* Canvas = NewObject<UCanvas>(GetTransientPackageObject());
    FDebugDisplayInfo Info;
    // YL is the line height; the test expects YPos to advance by at least two lines, that is at
    // least 20.
    float YL = 10.f;
    float YPos = 0.f;
    Pawn->DisplayDebug(Canvas, Info, YL, YPos);
    const TArray<FCanvasTextRecord>& Texts = Canvas->GetDrawnTexts();
    ASSERT_GE(Texts.Num(), 2);
    // A lone pawn is expected to report its missing PlayerState first, drawn at X 4, and its
    // missing Controller last.
    EXPECT_EQ(Texts[0].Text, FString(TEXT("NO PlayerState")));
    EXPECT_EQ(Texts[0].X, 4.f);
    EXPECT_EQ(Texts.Last().Text, FString(TEXT("NO Controller")));
    EXPECT_GE(YPos, 2.f * YL);
}
