// A listen server and a client as two runs of the staged game on 127.0.0.1. Every step is
// read from their logs, each with its own deadline; the network log lines come from the
// "LogNet" category, which the runs turn on with "-LogCmds".
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>

namespace
{
    using namespace std::chrono_literals;

    const std::string Game = VT_STAGED_GAME;
    constexpr std::chrono::milliseconds StartLimit = 60s;
    constexpr std::chrono::milliseconds StepLimit = 30s;

    std::vector<std::string> Switches(std::vector<std::string> Arguments)
    {
        for (const char* Switch : { "-nullrhi", "-nosound", "-stdout", "-LogCmds=LogNet Verbose" })
        {
            Arguments.push_back(Switch);
        }
        return Arguments;
    }

    // True when some line of the output matches Pattern.
    bool HasLine(const std::string& Output, const std::regex& Pattern)
    {
        return std::regex_search(Output, Pattern);
    }

    int CountLines(const std::string& Output, const std::regex& Pattern)
    {
        return static_cast<int>(std::distance(std::sregex_iterator(Output.begin(), Output.end(), Pattern), std::sregex_iterator()));
    }

    bool WaitForLine(FGameProcess& Process, const std::string& Pattern, std::chrono::milliseconds Limit)
    {
        const std::regex Compiled(Pattern);
        return Process.WaitFor([&Compiled](const std::string& Output) { return HasLine(Output, Compiled); }, Limit);
    }
}

TEST(ListenServerProcess, AClientJoinsReceivesItsStateAndLeaves)
{
    const int Port = PickFreeUdpPort();
    ASSERT_GT(Port, 0);
    FGameProcess Server(Game, Switches({ "/Game/Maps/Entry?listen?Port=" + std::to_string(Port) }), MakeProcessUserRoot("server"));
    ASSERT_TRUE(Server.IsStarted());
    ASSERT_TRUE(WaitForLine(Server, "Engine loop running", StartLimit)) << Server.Output();
    // The driver moves on to the next port when the one asked for was taken meanwhile.
    std::smatch Listening;
    const std::string ServerStart = Server.Output();
    ASSERT_TRUE(std::regex_search(ServerStart, Listening, std::regex("IpNetDriver listening on 127\\.0\\.0\\.1:([0-9]+)|listening on [0-9.]+:([0-9]+)")))
        << ServerStart;
    const std::string BoundPort = Listening[1].matched ? Listening[1].str() : Listening[2].str();

    FGameProcess Client(Game, Switches({ "127.0.0.1:" + BoundPort + "?Name=Alice" }), MakeProcessUserRoot("client"));
    ASSERT_TRUE(Client.IsStarted());

    struct FStep
    {
        FGameProcess& Process;
        const char* Pattern;
        const char* What;
    };
    const FStep Steps[] = {
        { Client, "Spawned [^\\n]* of class [A-Za-z_]*PlayerController from the network", "the client receives its player controller" },
        { Client, "Spawned [^\\n]* of class [A-Za-z_]*GameState[A-Za-z_]* from the network", "the client receives the game state" },
        { Client, "Spawned [^\\n]* of class [A-Za-z_]*PlayerState[A-Za-z_]* from the network", "the client receives a player state" },
        { Client, "Player name of [^\\n]* is now Alice", "the name given with ?Name= comes back in the replicated player state" },
        { Client, "Remote function ClientSetHUD called on", "the server's call of the client procedure arrives" },
        { Server, "Remote function ServerShortTimeout called on", "the client's call of the server procedure arrives" },
    };
    for (const FStep& Step : Steps)
    {
        EXPECT_TRUE(WaitForLine(Step.Process, Step.Pattern, StepLimit))
            << Step.What << "\n--- server\n" << Server.Output() << "\n--- client\n" << Client.Output();
    }

    Client.Signal(SIGINT);
    EXPECT_EQ(Client.WaitForExit(StepLimit), 0) << Client.Output();
    EXPECT_TRUE(WaitForLine(Server, "[Cc]los(ed|ing) connection[^\\n]*127\\.0\\.0\\.1", StepLimit)) << Server.Output();
    Server.Signal(SIGINT);
    EXPECT_EQ(Server.WaitForExit(StepLimit), 0) << Server.Output();

    // Each procedure ran once on its side.
    const std::string ServerLog = Server.Output();
    const std::string ClientLog = Client.Output();
    EXPECT_EQ(CountLines(ClientLog, std::regex("Remote function ClientSetHUD called on")), 1) << ClientLog;
    EXPECT_EQ(CountLines(ServerLog, std::regex("Remote function ServerShortTimeout called on")), 1) << ServerLog;
}
