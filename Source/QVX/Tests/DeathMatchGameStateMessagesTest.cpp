/*
 * Checks how the death-match game state passes messages on. RemainingTime set on a host's state
 * reaches a client's state through a property transfer. Kill and connection calls become
 * LogStandIn lines prefixed with the spawned player controller's name, but only once that
 * controller exists. SetUp and TearDown flush threaded log lines so that each scoped capture sees
 * only its own output.
 */
#include "GameWorldTestSupport.h"

#include "DefaultPlayerState.h"
#include "GameModes/DeathMatch_GameState.h"
#include "StandIns/QVX_Player_Controller_C.h"

#include "GameFramework/PlayerState.h"

#include <vector>

using GameTest::GameWorldTest;

namespace
{
    class DeathMatchGameStateMessagesTest : public GameWorldTest
    {
    protected:
        void SetUp() override
        {
            // Flushing before the base SetUp keeps lines still queued from earlier work out of
            // this test's captures.
            GetGlobalLog()->FlushThreadedLines();
            GameWorldTest::SetUp();
        }
        void TearDown() override { GetGlobalLog()->FlushThreadedLines(); }
    };

    std::vector<FString> StandInLines(GameTest::FScopedLogLines& Log) { return Log.LinesOf(TEXT("LogStandIn")); }
}

TEST_F(DeathMatchGameStateMessagesTest, RemainingTimeReachesTheClients)
{
    ADeathMatch_GameState* Host = Spawn<ADeathMatch_GameState>();
    ADeathMatch_GameState* Client = Spawn<ADeathMatch_GameState>();
    ASSERT_NE(Host, nullptr);
    ASSERT_NE(Client, nullptr);
    // The client starts at 0, so a later 287 can only have come through the transfer.
    EXPECT_EQ(Client->RemainingTime, 0);
    Host->RemainingTime = 287;
    GameTest::FPropertyTransfer Transfer(ADeathMatch_GameState::StaticClass());
    ASSERT_TRUE(Transfer.Transfer(Host, Client));
    EXPECT_EQ(Client->RemainingTime, 287);
}

TEST_F(DeathMatchGameStateMessagesTest, MessagesReachTheFirstPlayerController)
{
    ADeathMatch_GameState* GameState = Spawn<ADeathMatch_GameState>();
    ASSERT_NE(GameState, nullptr);

    // Without a player controller both are dropped.
    {
        GameTest::FScopedLogLines Log;
        GameState->RPC_KillMessage(3, TEXT("Three"), 4, TEXT("Four"), 1);
        GameState->RPC_ConnectionMessage(5, TEXT("Five"));
        EXPECT_TRUE(StandInLines(Log).empty());
    }

    AQVX_Player_Controller_C* Local = Spawn<AQVX_Player_Controller_C>();
    ASSERT_NE(Local, nullptr);
    APlayerState* LocalState = Spawn<ADefaultPlayerState>();
    ASSERT_NE(LocalState, nullptr);
    // Id 5 matches the second connection call below and 6 does not, so exactly one of those two
    // calls may produce a line.
    LocalState->PlayerId = 5;
    Local->PlayerState = LocalState;

    struct FCase
    {
        int32 WeaponType;
        const TCHAR* Suffix;
    };
    // Weapon type -1 adds " suicide" to the end of the line, while 0 and 3 add nothing; for
    // example, type 3 ends in "weapon 3".
    for (const FCase& Case : {FCase{-1, TEXT(" suicide")}, FCase{0, TEXT("")}, FCase{3, TEXT("")}})
    {
        GameTest::FScopedLogLines Log;
        GameState->RPC_KillMessage(3, TEXT("Three"), 4, TEXT("Four"), Case.WeaponType);
        const std::vector<FString> Expected = {
            Local->GetName() +
            FString::Printf(TEXT(": EventKillMessage killer 3 \"Three\" killed 4 \"Four\" weapon %d"), Case.WeaponType) +
            Case.Suffix};
        // The weapon type is streamed into the failure message so a mismatch names its case.
        EXPECT_EQ(StandInLines(Log), Expected) << Case.WeaponType;
    }

    // Only the machine whose first player has the id shows the connection.
    GameTest::FScopedLogLines Log;
    GameState->RPC_ConnectionMessage(6, TEXT("Six"));
    GameState->RPC_ConnectionMessage(5, TEXT("Five"));
    const std::vector<FString> Expected = {Local->GetName() + TEXT(": EventConnectionMessage player 5 \"Five\"")};
    EXPECT_EQ(StandInLines(Log), Expected);
}
