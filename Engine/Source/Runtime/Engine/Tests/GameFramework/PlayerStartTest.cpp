// Player starts and the game mode's choice among them, pawn spawning and restarting, and the
// local player's admission in a standalone world.
#include "GameFramework/GameModeTestSupport.h"

#include "Engine/LocalPlayer.h"
#include "Math/MathUtility.h"

#include <algorithm>
#include <set>

using GameModeTest::GameModeTestBase;
using EStartFit = AGameMode::EStartFit;
namespace Match = EngineNames::MatchState;

// Each expected index equals Value*Count/32768 rounded down, once Value is held to 0..32767. For
// example, 32767 of 5 gives 4.999 and so 4; 16384 of 2 gives 1 while 16383 gives 0; and 2147483647
// acts as 32767, giving 6 of 7.
TEST(PlayerStartChoice, RandomIndexStaysInsideTheCandidatesAndCoversThemAll)
{
    struct FCase { int32 Value; int32 Count; int32 Expected; };
    const FCase Cases[] = {
        {0, 1, 0},
        {32767, 1, 0},
        {32767, 5, 4},
        {32767, 3, 2},
        {16384, 2, 1},
        {16383, 2, 0},
        {32767, 32768, 32767},
        // Values the C library of another platform reaches are held to the 15-bit range.
        {2147483647, 7, 6},
        {-5, 7, 0},
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(AGameMode::RandomIndexFromValue(C.Value, C.Count), C.Expected) << C.Value << " of " << C.Count;
    }
    // An empty candidate set yields INDEX_NONE instead of an index.
    EXPECT_EQ(AGameMode::RandomIndexFromValue(100, 0), INDEX_NONE);

    // Every index of a small set is reached, in shares that differ by at most one value.
    for (int32 Count = 1; Count <= 9; ++Count)
    {
        std::vector<int32> Hits(Count, 0);
        // All 32768 values are fed in. For Count 3, each index gets 10922 or 10923 of them, a
        // spread of one.
        for (int32 Value = 0; Value <= 32767; ++Value)
        {
            ++Hits[AGameMode::RandomIndexFromValue(Value, Count)];
        }
        const auto [Low, High] = std::minmax_element(Hits.begin(), Hits.end());
        EXPECT_LE(*High - *Low, 1) << Count;
    }
}

class PlayerStartTest : public GameModeTestBase
{
protected:
    // Classifies starts by the table the test fills.
    FSingleDelegate<EStartFit(APlayerStart*)> FitBy(const std::vector<std::pair<APlayerStart*, EStartFit>>& Table,
                                                    std::vector<APlayerStart*>* Examined = nullptr)
    {
        // The table is copied into the lambda, so a braced temporary works. Examined is kept as a
        // pointer, though, and must outlive every use of the delegate.
        return FSingleDelegate<EStartFit(APlayerStart*)>::CreateLambda([Table, Examined](APlayerStart* Start) {
            if (Examined != nullptr)
            {
                Examined->push_back(Start);
            }
            for (const auto& Entry : Table)
            {
                if (Entry.first == Start)
                {
                    return Entry.second;
                }
            }
            // A start missing from the table counts as Blocked, so an empty table blocks every
            // start.
            return EStartFit::Blocked;
        });
    }

    // Every start PickPlayerStart returns over the whole random range.
    std::set<APlayerStart*> Chosen(const TArray<APlayerStart*>& Starts, const FSingleDelegate<EStartFit(APlayerStart*)>& Fit)
    {
        std::set<APlayerStart*> Result;
        // Stepping by 7 gives 4682 values from 0 to 32767, enough to land in every index band when
        // there are only a few candidates. The set drops repeats.
        for (int32 Value = 0; Value <= 32767; Value += 7)
        {
            Result.insert(AGameMode::PickPlayerStart(Starts, Fit, Value));
        }
        Result.insert(AGameMode::PickPlayerStart(Starts, Fit, 32767));
        return Result;
    }
};

TEST_F(PlayerStartTest, FreeStartsWinOverUsableOnesAndBlockedOnesAreNeverChosen)
{
    TArray<APlayerStart*> Starts;
    for (int32 Index = 0; Index < 6; ++Index)
    {
        Starts.Add(AddStart(FVector(100.f * Index, 0.f, 0.f)));
    }
    {
        const auto Fit = FitBy({{Starts[0], EStartFit::Free}, {Starts[1], EStartFit::Usable}, {Starts[2], EStartFit::Free},
                                {Starts[3], EStartFit::Usable}, {Starts[4], EStartFit::Free}, {Starts[5], EStartFit::Blocked}});
        // Any Free start shuts out every Usable one, so only the three Free starts come back.
        EXPECT_EQ(Chosen(Starts, Fit), (std::set<APlayerStart*>{Starts[0], Starts[2], Starts[4]}));
    }
    {
        const auto Fit = FitBy({{Starts[0], EStartFit::Usable}, {Starts[1], EStartFit::Usable}, {Starts[2], EStartFit::Usable},
                                {Starts[3], EStartFit::Usable}, {Starts[4], EStartFit::Usable}, {Starts[5], EStartFit::Blocked}});
        // With no Free start, the Usable ones are chosen, and the Blocked one still never is.
        EXPECT_EQ(Chosen(Starts, Fit), (std::set<APlayerStart*>{Starts[0], Starts[1], Starts[2], Starts[3], Starts[4]}));
    }
    {
        const auto Fit = FitBy({});
        // When every start is Blocked, the pick is null for every value.
        EXPECT_EQ(Chosen(Starts, Fit), (std::set<APlayerStart*>{nullptr}));
    }
    // Null entries are skipped.
    TArray<APlayerStart*> WithHoles = {nullptr, Starts[3], nullptr};
    EXPECT_EQ(AGameMode::PickPlayerStart(WithHoles, FitBy({{Starts[3], EStartFit::Free}}), 32767), Starts[3]);
}

TEST_F(PlayerStartTest, APlayInEditorStartIsTakenAsSoonAsTheWalkReachesIt)
{
    APlayerStart* Before = AddStart(FVector(0.f, 0.f, 0.f));
    APlayerStart* Editor = AddStart(FVector(100.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), NAME_None,
                                    APlayerStartPIE::StaticClass());
    APlayerStart* After = AddStart(FVector(200.f, 0.f, 0.f));
    ASSERT_NE(Editor, nullptr);
    std::vector<APlayerStart*> Examined;
    const TArray<APlayerStart*> Starts = {Before, Editor, After};
    // With value 0 the walk classifies Before, then meets the editor start and returns it at once,
    // even though Before is Free. Examined shows that neither the editor start nor After was
    // classified.
    EXPECT_EQ(AGameMode::PickPlayerStart(Starts, FitBy({{Before, EStartFit::Free}, {After, EStartFit::Free}}, &Examined), 0),
              Editor);
    EXPECT_EQ(Examined, (std::vector<APlayerStart*>{Before}));
}

TEST_F(PlayerStartTest, StartsRegisterWithTheModeWhileTheyExist)
{
    APlayerStart* First = AddStart(FVector(0.f, 0.f, 0.f));
    APlayerStart* Second = AddStart(FVector(50.f, 0.f, 0.f));
    EXPECT_EQ(Mode->PlayerStarts, (TArray<APlayerStart*>{First, Second}));
    // Adding a start that is already registered leaves the list at two entries.
    Mode->AddPlayerStart(First);
    EXPECT_EQ(Mode->PlayerStarts.Num(), 2);
    // Destroying a start takes it off the mode's list.
    First->Destroy();
    EXPECT_EQ(Mode->PlayerStarts, (TArray<APlayerStart*>{Second}));

    // The standing capsule of a start.
    ASSERT_NE(Second->CapsuleComponent, nullptr);
    EXPECT_EQ(Second->GetRootComponent(), Second->CapsuleComponent);
    EXPECT_FLOAT_EQ(Second->CapsuleComponent->CapsuleRadius, 40.f);
    EXPECT_FLOAT_EQ(Second->CapsuleComponent->CapsuleHalfHeight, 92.f);
    // A half height below the radius is raised to it.
    Second->CapsuleComponent->SetCapsuleSize(30.f, 10.f);
    // Here the half height 10 is below the radius 30, so it becomes 30.
    EXPECT_FLOAT_EQ(Second->CapsuleComponent->CapsuleHalfHeight, 30.f);
}

TEST_F(PlayerStartTest, FindPlayerStartOrder)
{
    AGameModeTestController* PC = Spawn<AGameModeTestController>();
    ASSERT_NE(PC, nullptr);

    // No start at all: the first actor of the first level.
    EXPECT_EQ(Mode->FindPlayerStart(PC), World->PersistentLevel->Actors[0]);

    APlayerStart* Plain = AddStart(FVector(0.f, 0.f, 0.f));
    APlayerStart* Red = AddStart(FVector(500.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), FName(TEXT("Red")));
    // Without a remembered spot the mode chooses among its starts (nothing blocks here).
    const AActor* Chosen = Mode->FindPlayerStart(PC);
    // The choice is random, so either start passes.
    EXPECT_TRUE(Chosen == Plain || Chosen == Red);

    // A remembered spot wins over the choice; a matching tag wins over both.
    PC->SpawnSpot = Plain;
    EXPECT_EQ(Mode->FindPlayerStart(PC), Plain);
    EXPECT_EQ(Mode->K2_FindPlayerStart(PC), Plain);
    EXPECT_EQ(Mode->FindPlayerStart(PC, TEXT("Red")), Red);
    // "Blue" matches no start, so the call falls back to the remembered Plain rather than to a
    // random choice.
    EXPECT_EQ(Mode->FindPlayerStart(PC, TEXT("Blue")), Plain);

    // A destroyed spot is no longer remembered.
    Plain->Destroy();
    // Once Plain is destroyed the controller has no valid spot, and Red, the only start left, is
    // found.
    EXPECT_FALSE(Mode->HasValidStartSpot(PC));
    EXPECT_EQ(Mode->FindPlayerStart(PC), Red);
}

TEST_F(PlayerStartTest, RestartPlayerSpawnsAtTheStartsYawAndAppliesItsRotationToTheController)
{
    // Pitch 20 and roll 10 let the checks below show which parts of the rotation reach the pawn
    // and which reach the controller.
    APlayerStart* Start = AddStart(FVector(300.f, -40.f, 92.f), FRotator(20.f, 135.f, 10.f));
    AGameModeTestController* PC = Join();
    ASSERT_NE(PC, nullptr);
    // Joining before the match records the chosen start as the spawn spot but spawns no pawn yet.
    EXPECT_EQ(PC->SpawnSpot.Get(), Start);
    EXPECT_EQ(PC->Pawn, nullptr) << "the match has not started";

    Mode->StartGamePlay();
    ASSERT_EQ(Mode->MatchState, Match::InProgress);
    APawn* Pawn = PC->Pawn;
    ASSERT_NE(Pawn, nullptr);
    EXPECT_TRUE(Pawn->IsA(AGameModeTestPawn::StaticClass()));
    const FVector Location = Pawn->K2_GetActorLocation();
    EXPECT_NEAR(Location.X, 300.f, 1e-3f);
    EXPECT_NEAR(Location.Y, -40.f, 1e-3f);
    EXPECT_NEAR(Location.Z, 92.f, 1e-3f);
    const FRotator PawnRotation = Pawn->K2_GetActorRotation();
    // The pawn keeps only the start's yaw; its pitch and roll are zero.
    EXPECT_NEAR(PawnRotation.Pitch, 0.f, 1e-3f);
    EXPECT_NEAR(PawnRotation.Yaw, 135.f, 1e-3f);
    EXPECT_NEAR(PawnRotation.Roll, 0.f, 1e-3f);
    const FRotator Control = PC->GetControlRotation();
    // The control rotation keeps the start's pitch 20 and yaw 135 but drops the roll 10.
    EXPECT_NEAR(Control.Pitch, 20.f, 1e-3f);
    EXPECT_NEAR(Control.Yaw, 135.f, 1e-3f);
    EXPECT_NEAR(Control.Roll, 0.f, 1e-3f);
    EXPECT_EQ(PC->Possessed, (std::vector<APawn*>{Pawn}));

    // A controller that has its pawn is possessed again without a new spawn.
    const int32 Pawns = World->PawnRefs.Num();
    // Zeroing the control rotation first lets the yaw check below prove that the restart applied
    // the start's rotation again.
    PC->SetControlRotation(FRotator(0.f, 0.f, 0.f));
    Mode->RestartPlayer(PC);
    EXPECT_EQ(PC->Pawn, Pawn);
    // An unchanged pawn count shows no second pawn was spawned, while Possessed logs the same pawn
    // twice.
    EXPECT_EQ(World->PawnRefs.Num(), Pawns);
    EXPECT_EQ(PC->Possessed, (std::vector<APawn*>{Pawn, Pawn}));
    EXPECT_NEAR(PC->GetControlRotation().Yaw, 135.f, 1e-3f);
}

TEST_F(PlayerStartTest, RestartPlayerFailuresAndSpectators)
{
    AddStart(FVector(0.f, 0.f, 0.f));
    Mode->StartGamePlay();

    // No pawn class: the controller is told the spawn failed.
    Mode->DefaultPawnClass = AGameModeTestController::StaticClass();
    EXPECT_EQ(Mode->GetDefaultPawnClassForController(nullptr), nullptr);
    AGameModeTestController* NoPawn = Join();
    ASSERT_NE(NoPawn, nullptr);
    EXPECT_EQ(NoPawn->Pawn, nullptr);
    // Joining after play has started tries a spawn at once. The failure is counted once on the
    // controller, and nothing is possessed.
    EXPECT_EQ(NoPawn->SpawnFailures, 1);
    EXPECT_TRUE(NoPawn->Possessed.empty());

    // Spectators and controllers being destroyed are never restarted.
    Mode->DefaultPawnClass = AGameModeTestPawn::StaticClass();
    // The option string joins this player as a spectator only, and restarting it gives no pawn.
    AGameModeTestController* Watcher = Join(TEXT("?SpectatorOnly=1"));
    ASSERT_NE(Watcher, nullptr);
    Mode->RestartPlayer(Watcher);
    EXPECT_EQ(Watcher->Pawn, nullptr);
    // The flag marks the controller as being destroyed, which keeps a restart from giving it a
    // pawn.
    NoPawn->bPendingKillPending = true;
    Mode->RestartPlayer(NoPawn);
    EXPECT_EQ(NoPawn->Pawn, nullptr);
    // A null controller is passed only to check that the call returns.
    Mode->RestartPlayer(nullptr);
}

TEST_F(PlayerStartTest, AStandaloneWorldLogsItsLocalPlayerInAndStartsItAtTheTaggedStart)
{
    AddStart(FVector(0.f, 0.f, 0.f));
    APlayerStart* Blue = AddStart(FVector(-800.f, 250.f, 100.f), FRotator(0.f, -90.f, 0.f), FName(TEXT("Blue")));
    AddStart(FVector(800.f, 0.f, 0.f));

    ULocalPlayer* Player = NewObject<ULocalPlayer>(GetTransientPackageObject());
    FString Error;
    // The URL's "#Blue" names the start tag the pawn later spawns at, and "?Name=Local" becomes
    // the player name checked below. On failure, Error is printed.
    ASSERT_TRUE(Player->SpawnPlayActor(TEXT("/Game/Arena#Blue?Name=Local"), Error, World)) << Utf8(Error);
    AGameModeTestController* PC = Cast<AGameModeTestController>(Player->PlayerController);
    ASSERT_NE(PC, nullptr);
    EXPECT_EQ(PC->Player, Player);
    EXPECT_EQ(PC->PlayerState->PlayerName, FString(TEXT("Local")));
    EXPECT_EQ(Mode->NumPlayers, 1);

    // Starting play through the world puts the match in progress, then spawns and possesses the
    // local player's pawn at Blue, facing yaw -90.
    World->StartGamePlay();
    EXPECT_EQ(Mode->MatchState, Match::InProgress);
    ASSERT_NE(PC->Pawn, nullptr);
    EXPECT_EQ(PC->Possessed, (std::vector<APawn*>{PC->Pawn}));
    EXPECT_EQ(PC->Pawn->Controller, PC);
    const FVector Location = PC->Pawn->K2_GetActorLocation();
    const FVector Expected = Blue->K2_GetActorLocation();
    EXPECT_NEAR(Location.X, Expected.X, 1e-3f);
    EXPECT_NEAR(Location.Y, Expected.Y, 1e-3f);
    EXPECT_NEAR(Location.Z, Expected.Z, 1e-3f);
    EXPECT_NEAR(PC->Pawn->K2_GetActorRotation().Yaw, -90.f, 1e-3f);
}
