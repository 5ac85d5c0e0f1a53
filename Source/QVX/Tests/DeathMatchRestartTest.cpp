// The level restart at the end of the pause between matches goes through the game mode's
// restart request, which the game session may refuse.
#include "GameWorldTestSupport.h"

#include "GameModes/DeathMatch_GameMode.h"
#include "GameModes/DeathMatch_GameState.h"

#include "EngineStaticNames.h"
#include "GameFramework/GameSession.h"
#include "UObject/ReflectionTraits.h"

using GameTest::GameWorldTest;

// A game session that answers restart requests as told.
class ARestartTestSession : public AGameSession
{
    VT_DECLARE_CLASS(ARestartTestSession, AGameSession, 0, 0, "/Script/QVXTests", "Game")
public:
    explicit ARestartTestSession(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // The answer the game mode receives when it asks the session to restart; with false the mode
    // stays in WaitingPostMatch after the countdown, with true it moves to LeavingMap.
    bool CanRestartGame() override { return bAllowRestart; }
    bool bAllowRestart = true;
};

VT_IMPLEMENT_CLASS(ARestartTestSession, UObject)

TEST_F(GameWorldTest, DeathMatchRestartsOnlyWhenTheSessionAllowsIt)
{
    // Runs the whole match cycle twice, refused first and then allowed, each pass with its own
    // game mode and session; the mode is destroyed at the end of the pass.
    for (const bool bAllow : {false, true})
    {
        ADeathMatch_GameMode* Mode = Spawn<ADeathMatch_GameMode>();
        ASSERT_NE(Mode, nullptr);
        // The mode is made the world's authority game mode before InitGame is called on it.
        World->AuthorityGameMode = Mode;
        FString Error;
        Mode->InitGame(TEXT("Arena"), FString(), Error);
        ASSERT_TRUE(Error.IsEmpty());
        ARestartTestSession* Session = Spawn<ARestartTestSession>();
        ASSERT_NE(Session, nullptr);
        Session->bAllowRestart = bAllow;
        // Assigned after InitGame, so this session is the one the mode holds when the post-match
        // countdown ends.
        Mode->GameSession = Session;
        ADeathMatch_GameState* State = Cast<ADeathMatch_GameState>(Mode->GameState);
        ASSERT_NE(State, nullptr);

        Mode->StartGamePlay();
        // Ticks through the warm-up; the RemainingTime guard ends the loop if the mode never
        // leaves WaitingToStart, and the assert below then fails.
        while (Mode->MatchState == EngineNames::MatchState::WaitingToStart && State->RemainingTime > 0)
        {
            Mode->TickMatchClock();
        }
        ASSERT_EQ(Mode->MatchState, EngineNames::MatchState::InProgress);
        Mode->FinishMatch();
        ASSERT_EQ(Mode->MatchState, EngineNames::MatchState::WaitingPostMatch);
        // Counts down the pause between matches; the restart request is made when this reaches
        // zero.
        while (State->RemainingTime > 0)
        {
            Mode->TickMatchClock();
        }
        EXPECT_EQ(Mode->MatchState,
                  bAllow ? EngineNames::MatchState::LeavingMap : EngineNames::MatchState::WaitingPostMatch)
            << "restart allowed: " << bAllow;
        World->DestroyActor(Mode);
    }
}
