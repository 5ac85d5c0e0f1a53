// A listen server and a client as two runs of the staged game on 127.0.0.1. Every step is
// read from their standard output, each with its own deadline: log lines of the Log level
// are let through, and "LogNetTraffic" (what arrives from the network), quiet by default,
// is raised by each run's "-LogCmds=".
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <regex>

namespace
{
    using namespace std::chrono_literals;

    const std::string Game = VT_STAGED_GAME;
    constexpr std::chrono::milliseconds StartLimit = 60s;
    constexpr std::chrono::milliseconds StepLimit = 30s;

    std::vector<std::string> Switches(std::vector<std::string> Arguments)
    {
        for (const char* Switch :
             { "-nullrhi", "-nosound", "-stdout", "-AllowStdOutLogVerbosity", "-LogCmds=LogNetTraffic Log" })
        {
            Arguments.push_back(Switch);
        }
        return Arguments;
    }

    int CountLines(const std::string& Output, const std::regex& Pattern)
    {
        return static_cast<int>(std::distance(std::sregex_iterator(Output.begin(), Output.end(), Pattern), std::sregex_iterator()));
    }

    bool WaitForLine(FGameProcess& Process, const std::string& Pattern, std::chrono::milliseconds Limit)
    {
        const std::regex Compiled(Pattern);
        return Process.WaitFor([&Compiled](const std::string& Output) { return std::regex_search(Output, Compiled); }, Limit);
    }

    struct FStep
    {
        bool bOnServer;
        const char* Pattern;
        const char* What;
    };

    // A listen server on a free port and a client that joins it as Alice; both are stopped
    // with SIGINT at the end and must exit with 0, the server having seen the client go.
    class ListenServerProcess : public testing::Test
    {
    protected:
        void StartBoth()
        {
            const int Port = PickFreeUdpPort();
            ASSERT_GT(Port, 0);
            Server = std::make_unique<FGameProcess>(Game, Switches({ "/Game/Maps/Entry?listen?Port=" + std::to_string(Port) }),
                                                    MakeProcessUserRoot("server"));
            ASSERT_TRUE(Server->IsStarted());
            // The driver moves on to the next port when the one asked for was taken meanwhile.
            ASSERT_TRUE(WaitForLine(*Server, "IpNetDriver listening on port [0-9]+", StartLimit)) << Server->Output();
            std::smatch Listening;
            const std::string ServerStart = Server->Output();
            ASSERT_TRUE(std::regex_search(ServerStart, Listening, std::regex("IpNetDriver listening on port ([0-9]+)")));
            Client = std::make_unique<FGameProcess>(Game, Switches({ "127.0.0.1:" + Listening[1].str() + "?Name=Alice" }),
                                                    MakeProcessUserRoot("client"));
            ASSERT_TRUE(Client->IsStarted());
        }

        void ExpectSteps(std::initializer_list<FStep> Steps)
        {
            for (const FStep& Step : Steps)
            {
                EXPECT_TRUE(WaitForLine(Step.bOnServer ? *Server : *Client, Step.Pattern, StepLimit))
                    << Step.What << "\n--- server\n" << Server->Output() << "\n--- client\n" << Client->Output();
            }
        }

        void StopBoth()
        {
            Client->Signal(SIGINT);
            EXPECT_EQ(Client->WaitForExit(StepLimit), 0) << Client->Output();
            EXPECT_TRUE(WaitForLine(*Server, "[Cc]losing (connection|IpConnection)", StepLimit)) << Server->Output();
            Server->Signal(SIGINT);
            EXPECT_EQ(Server->WaitForExit(StepLimit), 0) << Server->Output();
        }

        std::unique_ptr<FGameProcess> Server;
        std::unique_ptr<FGameProcess> Client;
    };
}

// The client's player controller arrives; ClientSetHUD (sent once by the game mode when the
// player is admitted) and ServerShortTimeout (sent once by the client's controller on its
// first player tick) each run once on the other side.
TEST_F(ListenServerProcess, AClientJoinsGetsItsControllerAndLeaves)
{
    StartBoth();
    ASSERT_FALSE(HasFatalFailure());
    ExpectSteps({
        { false, "Spawned [^\\n]* of class [A-Za-z_]*PlayerController from the network", "the client receives its player controller" },
        { false, "Remote function ClientSetHUD called on", "the server's call of the client procedure arrives" },
        { true, "Remote function ServerShortTimeout called on", "the client's call of the server procedure arrives" },
        { true, "Player name of [^\\n]* is now Alice", "the server takes the name given with ?Name=" },
    });
    StopBoth();
    EXPECT_EQ(CountLines(Client->Output(), std::regex("Remote function ClientSetHUD called on")), 1) << Client->Output();
    EXPECT_EQ(CountLines(Server->Output(), std::regex("Remote function ServerShortTimeout called on")), 1) << Server->Output();
}

// The replicated game state and the client's own player state, with the name it asked for.
TEST_F(ListenServerProcess, TheClientReceivesTheGameAndPlayerStates)
{
    StartBoth();
    ASSERT_FALSE(HasFatalFailure());
    ExpectSteps({
        { false, "Spawned [^\\n]* of class [A-Za-z_]*GameState[A-Za-z_]* from the network", "the client receives the game state" },
        { false, "Spawned [^\\n]* of class [A-Za-z_]*PlayerState[A-Za-z_]* from the network", "the client receives a player state" },
        { false, "Player name of [^\\n]* is now Alice", "the name given with ?Name= comes back in the replicated player state" },
    });
    StopBoth();
}
