// The match-state machine of the game mode and its mirror in the game state: start with and
// without a delayed start, the transitions and their handlers, restarting waiting players.
#include "GameFramework/GameModeTestSupport.h"

#include "GameFramework/HUD.h"
#include "GameFramework/WorldSettings.h"

using GameModeTest::GameModeTestBase;
namespace Match = EngineNames::MatchState;

// SetUp's ASSERTs end any test whose world has started play, whose mode has left EnteringMap, or
// which has no game state, so every test starts from that state.
class MatchStateTest : public GameModeTestBase
{
protected:
    void SetUp() override
    {
        GameModeTestBase::SetUp();
        ASSERT_FALSE(World->bPlayStarted);
        ASSERT_EQ(Mode->MatchState, Match::EnteringMap);
        // Tests compare GameState->MatchState with the mode's own, so they need the game state
        // spawned before they start.
        ASSERT_NE(Mode->GameState, nullptr);
    }
};

TEST_F(MatchStateTest, WithoutPlayersTheMatchWaitsWithEveryActorBegunAndTheFirstPlayerStartsIt)
{
    // Gives the first player somewhere to spawn, so the pawn checks below have one to find.
    AddStart(FVector(100.f, 0.f, 0.f));
    // With no players yet, starting play stops at WaitingToStart instead of InProgress.
    Mode->StartGamePlay();
    EXPECT_EQ(Mode->MatchState, Match::WaitingToStart);
    EXPECT_EQ(Mode->GameState->MatchState, Match::WaitingToStart);
    EXPECT_TRUE(World->bPlayStarted);
    EXPECT_FALSE(World->bMatchRunning);
    // Events records each state handler's name in the order the handlers ran.
    EXPECT_EQ(Mode->Events, (std::vector<std::string>{"WaitingToStart"}));

    // Without a delayed start, the first player to join moves the match to InProgress.
    AGameModeTestController* PC = Join();
    ASSERT_NE(PC, nullptr);
    EXPECT_EQ(Mode->MatchState, Match::InProgress);
    EXPECT_EQ(Mode->GameState->MatchState, Match::InProgress);
    EXPECT_TRUE(World->bMatchRunning);
    EXPECT_EQ(Mode->Events, (std::vector<std::string>{"WaitingToStart", "HasStarted"}));
    // Restarted once, by the match start rather than by StartNewPlayer.
    EXPECT_EQ(Mode->Restarted, (std::vector<AController*>{PC}));
    ASSERT_NE(PC->Pawn, nullptr);
    // The pawn is possessed exactly once, and it is the pawn the controller now holds.
    EXPECT_EQ(PC->Possessed, (std::vector<APawn*>{PC->Pawn}));
}

TEST_F(MatchStateTest, ADelayedStartWaitsForAnExplicitBeginMatchThatRestartsEveryWaitingPlayer)
{
    Mode->bDelayedStart = true;
    Mode->StartGamePlay();
    AGameModeTestController* First = Join();
    AGameModeTestController* Second = Join();
    // The spectator-only option lets Watcher join without ever being given a pawn.
    AGameModeTestController* Watcher = Join(TEXT("?SpectatorOnly=1"));
    ASSERT_NE(Watcher, nullptr);
    // Three ticks totalling 0.3 seconds do not start a delayed match; only BeginMatch does.
    for (int32 Frame = 0; Frame < 3; ++Frame)
    {
        Mode->Tick(0.1f);
    }
    EXPECT_EQ(Mode->MatchState, Match::WaitingToStart);
    EXPECT_TRUE(Mode->Restarted.empty());

    // Second is left out of the restart because PlayerCanRestart requires bReadyToRestart.
    Second->bReadyToRestart = false;
    Mode->BeginMatch();
    EXPECT_EQ(Mode->MatchState, Match::InProgress);
    // Only First is restarted: Second is not ready and Watcher is a spectator.
    EXPECT_EQ(Mode->Restarted, (std::vector<AController*>{First}));
    EXPECT_NE(First->Pawn, nullptr);
    EXPECT_EQ(Second->Pawn, nullptr);
    EXPECT_EQ(Watcher->Pawn, nullptr);

    // A player joining the running match is restarted at once.
    AGameModeTestController* Late = Join();
    // Once the match runs, a joining player is restarted at once instead of waiting.
    EXPECT_EQ(Mode->Restarted.back(), Late);
    EXPECT_NE(Late->Pawn, nullptr);

    // BeginMatch once started does nothing.
    Mode->BeginMatch();
    // No second HasStarted was logged.
    EXPECT_EQ(Mode->Events, (std::vector<std::string>{"WaitingToStart", "HasStarted"}));
}

TEST_F(MatchStateTest, TransitionsRunTheirHandlersOnceAndOnlyFromTheirStates)
{
    // Each step names the transition to call, the state that must hold afterwards, and the handler
    // it must log, or nullptr when the call must do nothing.
    struct FStep { const TCHAR* Name; void (AGameMode::*Call)(); FName Expected; const char* Handler; };
    // Steps run in order, each starting from the state the previous one left. For example,
    // EnterPostMatch from EnteringMap stays put and logs nothing, while from InProgress it moves
    // to WaitingPostMatch and logs HasEnded.
    const FStep Steps[] = {
        {TEXT("post match before the match"), &AGameMode::EnterPostMatch, Match::EnteringMap, nullptr},
        {TEXT("start"), &AGameMode::StartGamePlay, Match::WaitingToStart, "WaitingToStart"},
        {TEXT("post match while waiting"), &AGameMode::EnterPostMatch, Match::WaitingToStart, nullptr},
        {TEXT("begin"), &AGameMode::BeginMatch, Match::InProgress, "HasStarted"},
        {TEXT("post match"), &AGameMode::EnterPostMatch, Match::WaitingPostMatch, "HasEnded"},
        {TEXT("post match again"), &AGameMode::EnterPostMatch, Match::WaitingPostMatch, nullptr},
        {TEXT("begin after the end"), &AGameMode::BeginMatch, Match::WaitingPostMatch, nullptr},
        {TEXT("leave"), &AGameMode::EnterLeavingMap, Match::LeavingMap, "LeavingMap"},
        {TEXT("leave again"), &AGameMode::EnterLeavingMap, Match::LeavingMap, nullptr},
        {TEXT("abort"), &AGameMode::AbortMatch, Match::Aborted, "Aborted"},
    };
    // Grows only when a step logs a handler, so it always holds the full log expected so far.
    std::vector<std::string> Expected;
    for (const FStep& Step : Steps)
    {
        (Mode->*Step.Call)();
        if (Step.Handler != nullptr)
        {
            Expected.push_back(Step.Handler);
        }
        EXPECT_EQ(Mode->MatchState, Step.Expected) << Utf8(Step.Name);
        EXPECT_EQ(Mode->GameState->MatchState, Step.Expected) << Utf8(Step.Name);
        // Comparing the whole log catches both a missing handler and one that runs twice.
        EXPECT_EQ(Mode->Events, Expected) << Utf8(Step.Name);
    }
}

TEST_F(MatchStateTest, QueriesAndRestartPermissionInEveryState)
{
    struct FCase { FName State; bool bStarted; bool bInProgress; bool bEnded; };
    // Aborted counts as started, but as neither in progress nor ended.
    const FCase Cases[] = {
        {Match::EnteringMap, false, false, false},
        {Match::WaitingToStart, false, false, false},
        {Match::InProgress, true, true, false},
        {Match::WaitingPostMatch, true, false, true},
        {Match::LeavingMap, true, false, true},
        {Match::Aborted, true, false, false},
    };
    AGameModeTestController* PC = Join();
    ASSERT_NE(PC, nullptr);
    for (const FCase& C : Cases)
    {
        // The field is set directly, so no transition or handler runs.
        Mode->MatchState = C.State;
        const std::string Name = Utf8(C.State.ToString());
        EXPECT_EQ(Mode->HasMatchStarted(), C.bStarted) << Name;
        EXPECT_EQ(Mode->IsMatchInProgress(), C.bInProgress) << Name;
        EXPECT_EQ(Mode->HasMatchEnded(), C.bEnded) << Name;
        // For a ready, living player, restarting is allowed exactly while the match is in
        // progress.
        EXPECT_EQ(Mode->PlayerCanRestart(PC), C.bInProgress) << Name;
        // Assigning the mode's field does not reach the game state, so its copy is set separately.
        Mode->GameState->MatchState = C.State;
        EXPECT_EQ(Mode->GameState->IsMatchUnderway(), C.bStarted) << Name;
        EXPECT_EQ(Mode->GameState->IsMatchPlaying(), C.bInProgress) << Name;
        EXPECT_EQ(Mode->GameState->IsMatchOver(), C.bEnded) << Name;
    }
    Mode->MatchState = Match::InProgress;
    PC->bReadyToRestart = false;
    EXPECT_FALSE(Mode->PlayerCanRestart(PC));
    PC->bReadyToRestart = true;
    // Even when ready, a controller that is pending kill may not restart.
    PC->bPendingKillPending = true;
    EXPECT_FALSE(Mode->PlayerCanRestart(PC));
    EXPECT_FALSE(Mode->PlayerCanRestart(nullptr));
}

TEST_F(MatchStateTest, AClientGameStateRunsTheWaitingAndStartedStepsFromItsFirstState)
{
    AGameState* State = Mode->GameState;
    // As a simulated proxy, the game state has no authority.
    State->Role = ROLE_SimulatedProxy;
    State->MatchState = Match::InProgress;
    // Called by hand, as replication would on a client.
    State->OnRep_MatchState();
    // Without authority the state tells the world settings itself.
    EXPECT_TRUE(World->bPlayStarted);
    EXPECT_TRUE(World->bMatchRunning);
    // The state just handled is recorded as the previous state, so a later call runs only the
    // steps after it.
    EXPECT_EQ(State->PreviousMatchState, Match::InProgress);

    // SetMatchState acts only on the authority.
    State->SetMatchState(Match::LeavingMap);
    EXPECT_EQ(State->MatchState, Match::InProgress);
}

TEST_F(MatchStateTest, ElapsedTimeCountsOnlyWhilePlaying)
{
    AGameState* State = Mode->GameState;
    // Three seconds of frames of a quarter second each.
    auto RunSeconds = [this](int32 Seconds) {
        for (int32 Frame = 0; Frame < Seconds * 4; ++Frame)
        {
            TickTimers(0.25f);
        }
    };
    RunSeconds(3);
    // No time counts before the match is in progress.
    EXPECT_EQ(State->ElapsedTime, 0);
    State->SetMatchState(Match::InProgress);
    RunSeconds(3);
    // One count per second of play; setting the timer again from its own call may cost a
    // frame per second.
    EXPECT_GE(State->ElapsedTime, 2);
    EXPECT_LE(State->ElapsedTime, 3);
    const int32 AtTheEnd = State->ElapsedTime;
    State->SetMatchState(Match::WaitingPostMatch);
    RunSeconds(3);
    // Once the match has ended, the count stays where it was.
    EXPECT_EQ(State->ElapsedTime, AtTheEnd);
}

TEST_F(MatchStateTest, TheGameStateListsPlayerStatesOnceAndInactiveOnesApart)
{
    AGameState* State = Mode->GameState;
    AGameModeTestController* PC = Join();
    ASSERT_NE(PC, nullptr);
    // Counted after Join, which may already have listed the player's state.
    const int32 Listed = State->PlayerArray.Num();
    State->AddPlayerState(PC->PlayerState);
    State->AddPlayerState(PC->PlayerState);
    EXPECT_EQ(State->PlayerArray.Find(PC->PlayerState) != INDEX_NONE, true);
    // Adding the same state twice creates at most one new entry.
    EXPECT_LE(State->PlayerArray.Num(), Listed + 1);
    const int32 WithIt = State->PlayerArray.Num();

    APlayerState* Inactive = Spawn<APlayerState>();
    ASSERT_NE(Inactive, nullptr);
    // Removing first makes the inactive add below start from a state that is not listed.
    State->RemovePlayerState(Inactive);
    Inactive->bIsInactive = true;
    // An inactive state is listed only in InactivePlayerArray, never in PlayerArray.
    State->AddPlayerState(Inactive);
    EXPECT_EQ(State->PlayerArray.Find(Inactive), INDEX_NONE);
    EXPECT_NE(State->InactivePlayerArray.Find(Inactive), INDEX_NONE);

    State->RemovePlayerState(PC->PlayerState);
    // Removing the state takes out exactly one entry.
    EXPECT_EQ(State->PlayerArray.Num(), WithIt - 1);
    EXPECT_EQ(State->PlayerArray.Find(PC->PlayerState), INDEX_NONE);
}

TEST_F(MatchStateTest, TheModeHandsItsClassesToTheGameStateItSpawned)
{
    AGameState* State = Mode->GameState;
    EXPECT_EQ(World->GameState, State);
    EXPECT_EQ(State->AuthorityGameMode, Mode);
    // The recorded class is the mode's own test class, not a base class.
    EXPECT_EQ(State->GameModeClass, AGameModeTestMode::StaticClass());
    EXPECT_EQ(State->SpectatorClass, Mode->SpectatorClass);
    // The game state replicates and is always relevant, so clients receive the match state
    // mirrored above.
    EXPECT_TRUE(State->bReplicates);
    EXPECT_TRUE(State->bAlwaysRelevant);
}

TEST_F(MatchStateTest, EveryNewPlayerGetsTheModesHUDWhichKnowsItsPlayerAndPawn)
{
    AddStart(FVector(0.f, 0.f, 0.f));
    Mode->StartGamePlay();
    AGameModeTestController* PC = Join();
    ASSERT_NE(PC, nullptr);
    ASSERT_NE(PC->Pawn, nullptr);
    AHUD* HUD = PC->MyHUD;
    ASSERT_NE(HUD, nullptr);
    EXPECT_EQ(HUD->GetClass(), Mode->HUDClass);
    // The HUD's owner is the joining controller, and through it the HUD reaches the pawn that was
    // just spawned.
    EXPECT_EQ(HUD->GetOwningPlayerController(), PC);
    EXPECT_EQ(HUD->GetOwningPawn(), PC->Pawn);
    EXPECT_TRUE(HUD->bHidden);
    EXPECT_FALSE(HUD->bCanBeDamaged);
    EXPECT_EQ(HUD->PrimaryActorTick.TickGroup, TG_DuringPhysics);
    EXPECT_EQ(HUD->GreenColor, FColor(0, 255, 0, 255));
    const bool bShown = HUD->bShowHUD;
    HUD->ShowHUD();
    // ShowHUD toggles the flag rather than setting it, so the result depends on its value before
    // the call.
    EXPECT_EQ(HUD->bShowHUD, !bShown);
}
