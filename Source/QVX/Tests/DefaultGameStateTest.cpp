/*
 * Checks that the default game state's four match values start at false, false, zero and zero on a
 * new object, and that one replication transfer copies the host's hand-set values onto a freshly
 * spawned client even after the host has ticked.
 */
#include "GameWorldTestSupport.h"

#include "DefaultGameState.h"

using GameTest::GameWorldTest;

namespace
{
    class DefaultGameStateTest : public GameWorldTest
    {
    };
}

TEST_F(DefaultGameStateTest, ClientSeesTheHostsFourValues)
{
    ADefaultGameState* Host = Spawn<ADefaultGameState>();
    ADefaultGameState* Client = Spawn<ADefaultGameState>();
    ASSERT_NE(Host, nullptr);
    ASSERT_NE(Client, nullptr);
    EXPECT_FALSE(Client->gameIsStarted);
    EXPECT_FALSE(Client->gameIsTerminated);
    EXPECT_EQ(Client->time, 0.f);
    EXPECT_EQ(Client->numberOfPlayerAlive, 0u);

    Host->gameIsStarted = true;
    Host->gameIsTerminated = true;
    Host->time = 61.5f;
    // A value near the top of the 32-bit unsigned range, so a narrower or signed transfer of the
    // count would not arrive intact.
    Host->numberOfPlayerAlive = 0xFFFFFFF0u;
    // Ticking leaves them as they are: only content scripts write them.
    Host->Tick(0.5f);

    GameTest::FPropertyTransfer Transfer(ADefaultGameState::StaticClass());
    ASSERT_TRUE(Transfer.Transfer(Host, Client));
    EXPECT_TRUE(Client->gameIsStarted);
    EXPECT_TRUE(Client->gameIsTerminated);
    EXPECT_EQ(Client->time, 61.5f);
    EXPECT_EQ(Client->numberOfPlayerAlive, 0xFFFFFFF0u);
}
