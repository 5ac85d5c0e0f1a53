// A death match between processes of the staged game: a listen server on the arena that
// advertises it on the LAN, and clients that start on the entry map, join the first host they
// hear with a name, and play with the ship's autopilot. Every step is read from the standard
// output of the processes, each with its own deadline. The program runs inside a network
// namespace of its own, so the game's default port and the LAN group are free.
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
        for (const char* Switch : { "-nullrhi", "-nosound", "-NOSPLASH", "-stdout", "-AllowStdOutLogVerbosity" })
        {
            Arguments.push_back(Switch);
        }
        return Arguments;
    }

    bool WaitForLine(FGameProcess& Process, const std::string& Pattern, std::chrono::milliseconds Limit)
    {
        const std::regex Compiled(Pattern);
        return Process.WaitFor([&Compiled](const std::string& Output) { return std::regex_search(Output, Compiled); }, Limit);
    }

    // The first match of Pattern's group 1 in Output; empty when there is none.
    std::string FirstCapture(const std::string& Output, const std::string& Pattern)
    {
        std::smatch Match;
        return std::regex_search(Output, Match, std::regex(Pattern)) ? Match[1].str() : std::string();
    }

    std::string EscapeForPattern(const std::string& Text)
    {
        return std::regex_replace(Text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    }

    class DeathMatchProcesses : public testing::Test
    {
    protected:
        // The host on the arena, ending a match at 2 kills; Options are added to its URL.
        void StartHost(std::vector<std::string> Extra = {}, const std::string& Options = "")
        {
            std::vector<std::string> Arguments{ "Arena?listen?Zaduv_Max_Frags=2" + Options, "-QVXAdvertise" };
            Arguments.insert(Arguments.end(), Extra.begin(), Extra.end());
            Host = Start("host", Arguments);
            ASSERT_TRUE(WaitForLine(*Host, "IpNetDriver listening on port 7777", StartLimit)) << Host->Output();
            ASSERT_TRUE(WaitForLine(*Host, "Session launcher: advertising Arena", StepLimit)) << Host->Output();
        }

        // A client that joins the first listed host as Name; returns once the host admitted it,
        // so that the clients log in in the order they are started.
        std::unique_ptr<FGameProcess> StartClient(const std::string& Name, std::vector<std::string> Extra = {})
        {
            std::vector<std::string> Arguments{ "-QVXJoin", "-QVXName=" + Name };
            Arguments.insert(Arguments.end(), Extra.begin(), Extra.end());
            std::unique_ptr<FGameProcess> Client = Start(Name, Arguments);
            EXPECT_TRUE(WaitForLine(*Client, "Session launcher: listed Arena at 127\\.0\\.0\\.1 ", StartLimit))
                << Name << " lists the arena\n" << Client->Output();
            EXPECT_TRUE(WaitForLine(*Client, "Session launcher: joining 127\\.0\\.0\\.1\\?Name=" + Name, StepLimit)) << Client->Output();
            EXPECT_TRUE(WaitForLine(*Host, "Login request from [^\\n]*\\?Name=" + Name + "[?\\n]", StepLimit))
                << Name << " logs in\n" << Host->Output();
            return Client;
        }

        std::unique_ptr<FGameProcess> Start(const std::string& Name, const std::vector<std::string>& Arguments)
        {
            auto Process = std::make_unique<FGameProcess>(Game, Switches(Arguments), MakeProcessUserRoot(Name));
            EXPECT_TRUE(Process->IsStarted()) << Name;
            return Process;
        }

        std::vector<FGameProcess*> All() const { return { Host.get(), Alice.get(), Bob.get() }; }

        void ExpectOnAll(const std::string& Pattern, const std::string& What, std::chrono::milliseconds Limit = StepLimit)
        {
            const char* Names[] = { "host", "Alice", "Bob" };
            int Index = 0;
            for (FGameProcess* Process : All())
            {
                EXPECT_TRUE(WaitForLine(*Process, Pattern, Limit)) << What << " on " << Names[Index] << "\n" << Process->Output();
                ++Index;
            }
        }

        void InterruptAll()
        {
            for (FGameProcess* Process : { Bob.get(), Alice.get(), Host.get() })
            {
                if (Process != nullptr)
                {
                    Process->Signal(SIGINT);
                    EXPECT_EQ(Process->WaitForExit(StepLimit), 0) << Process->Output();
                }
            }
        }

        std::unique_ptr<FGameProcess> Host;
        std::unique_ptr<FGameProcess> Alice;
        std::unique_ptr<FGameProcess> Bob;
    };
}

// Both clients hear the arena's advert, travel to the address listed with their names and
// arrive in the arena under the death-match game mode; the host admits them in that order.
TEST_F(DeathMatchProcesses, ClientsFindTheArenaOnTheLanAndJoinByName)
{
    StartHost();
    ASSERT_FALSE(HasFatalFailure());
    Alice = StartClient("Alice");
    Bob = StartClient("Bob");
    for (FGameProcess* Client : { Alice.get(), Bob.get() })
    {
        EXPECT_TRUE(WaitForLine(*Client, "Welcomed by server \\(Level: /Game/Maps/Arena, Game: /Script/QVX\\.DeathMatch_GameMode\\)", StepLimit))
            << Client->Output();
        EXPECT_TRUE(WaitForLine(*Client, "Session launcher: Arena is up", StepLimit)) << Client->Output();
    }
    const std::string HostLog = Host->Output();
    EXPECT_LT(HostLog.find("?Name=Alice"), HostLog.find("?Name=Bob")) << HostLog;
    InterruptAll();
}

// A match of one minute ends on time: every process shows the end, a client joining in the
// pause is refused with "Match is over!", after the 10 s pause all three change level and come
// up in the restarted arena, and each ends by itself with code 0.
TEST_F(DeathMatchProcesses, MatchEndsOnTimeRefusesALateJoinerAndRestartsTheArena)
{
    const std::vector<std::string> Quit{ "-QVXQuitAfterRestart=1" };
    // The round time is an option of the host's URL, in minutes.
    StartHost(Quit, "?Zaduv_Game_Time=1");
    ASSERT_FALSE(HasFatalFailure());
    Alice = StartClient("Alice", Quit);
    Bob = StartClient("Bob", Quit);
    ExpectOnAll("EventGameStart", "the start of the match");
    ExpectOnAll("EventGameTerminate", "the end of the match on time", 150s);

    std::unique_ptr<FGameProcess> Carol = Start("Carol", { "-QVXJoin", "-QVXName=Carol" });
    EXPECT_TRUE(WaitForLine(*Carol, "Session launcher: join failed: Match is over!", StepLimit)) << Carol->Output();
    EXPECT_TRUE(WaitForLine(*Host, "Login refused for [^\\n]*: Match is over!", StepLimit)) << Host->Output();
    Carol->Signal(SIGINT);
    EXPECT_EQ(Carol->WaitForExit(StepLimit), 0) << Carol->Output();

    ExpectOnAll("EventGameChangeLevel", "the level change after the pause", StepLimit);
    ExpectOnAll("Session launcher: Arena restarted", "the restarted arena", StepLimit);
    for (FGameProcess* Process : All())
    {
        EXPECT_EQ(Process->WaitForExit(StepLimit), 0) << Process->Output();
    }
}

// The whole match: spawns at the ordered starts, a laser shot, two kills of one player, the
// pause that refuses a late joiner, the restart and the exit of every process.
TEST_F(DeathMatchProcesses, ThreePlayersPlayAMatchToTheRestart)
{
    const std::vector<std::string> Play{ "-QVXAutopilot", "-QVXQuitAfterRestart=5" };
    StartHost(Play);
    ASSERT_FALSE(HasFatalFailure());
    Alice = StartClient("Alice", Play);
    Bob = StartClient("Bob", Play);

    // First spawns in login order: the host's player at PS00 (20000, 0), Alice at PS08
    // (-20000, 0), Bob at PS04 (0, 20000).
    const char* Ship = "QVX_Original_Controller_C_[0-9]+: placed at ";
    EXPECT_TRUE(WaitForLine(*Host, std::string(Ship) + "X=20000\\.0 Y=-?0\\.0 Z=-?0\\.0", StepLimit)) << Host->Output();
    EXPECT_TRUE(WaitForLine(*Host, std::string(Ship) + "X=-20000\\.0 Y=-?0\\.0 Z=-?0\\.0", StepLimit)) << Host->Output();
    EXPECT_TRUE(WaitForLine(*Host, std::string(Ship) + "X=-?0\\.0 Y=20000\\.0 Z=-?0\\.0", StepLimit)) << Host->Output();
    const std::string Spawns = Host->Output();
    const std::size_t AtPS00 = Spawns.find("X=20000.0");
    const std::size_t AtPS08 = Spawns.find("X=-20000.0");
    const std::size_t AtPS04 = Spawns.find("Y=20000.0");
    EXPECT_LT(AtPS00, AtPS08) << Spawns;
    EXPECT_LT(AtPS08, AtPS04) << Spawns;

    // A laser shot makes two projectiles with consecutive ids, the same on every process. The
    // host may fire before the last client is in, so the shot is the first that client sees.
    const std::string Laser = "OnInitializeProjectile type 0 projectile ([0-9]+)";
    ASSERT_TRUE(WaitForLine(*Bob, Laser, StepLimit)) << Bob->Output();
    const int First = std::stoi(FirstCapture(Bob->Output(), Laser));
    ExpectOnAll("OnInitializeProjectile type 0 projectile " + std::to_string(First) + " ", "the shot's first projectile");
    ExpectOnAll("OnInitializeProjectile type 0 projectile " + std::to_string(First + 1) + " ", "the shot's second projectile");

    // The first kill, shown on all three; the killer's record and the victim's.
    const std::string Kill = "EventKillMessage killer ([0-9]+) \"([^\"]*)\" killed ([0-9]+) \"([^\"]*)\" weapon";
    ASSERT_TRUE(WaitForLine(*Host, Kill, 120s)) << Host->Output();
    std::smatch KillLine;
    const std::string HostLog = Host->Output();
    ASSERT_TRUE(std::regex_search(HostLog, KillLine, std::regex(Kill)));
    const std::string Killer = KillLine[2].str();
    const std::string Victim = KillLine[4].str();
    ExpectOnAll("EventKillMessage killer " + KillLine[1].str() + " \"" + EscapeForPattern(Killer) + "\" killed", "the first kill");
    EXPECT_TRUE(WaitForLine(*Host, "Player " + EscapeForPattern(Killer) + ": kills 1, deaths [0-9]+, score 10", StepLimit)) << HostLog;
    EXPECT_TRUE(WaitForLine(*Host, "Player " + EscapeForPattern(Victim) + ": kills [0-9]+, deaths 1,", StepLimit)) << HostLog;

    // The victim's respawn comes with the respawn call, after the 3 s delay.
    FGameProcess* VictimProcess = Victim == "Alice" ? Alice.get() : Victim == "Bob" ? Bob.get() : Host.get();
    EXPECT_TRUE(WaitForLine(*VictimProcess, "EventRespawn", 10s)) << VictimProcess->Output();

    // The second kill of one player ends the match everywhere.
    ExpectOnAll("EventGameTerminate", "the end of the match", 180s);

    // A fourth client in the pause is refused.
    std::unique_ptr<FGameProcess> Carol = Start("Carol", { "-QVXJoin", "-QVXName=Carol" });
    EXPECT_TRUE(WaitForLine(*Carol, "Session launcher: join failed: Match is over!", StepLimit)) << Carol->Output();
    Carol->Signal(SIGINT);
    EXPECT_EQ(Carol->WaitForExit(StepLimit), 0) << Carol->Output();

    // After the 10 s pause all three are in the restarted arena, where projectile ids start
    // again at 0, and each process ends by itself with code 0.
    ExpectOnAll("EventGameChangeLevel", "the level change", 20s);
    ExpectOnAll("Session launcher: Arena restarted", "the restarted arena", StepLimit);
    for (FGameProcess* Process : All())
    {
        EXPECT_TRUE(Process->WaitFor(
            [](const std::string& Output) {
                const std::size_t Restart = Output.find("Session launcher: Arena restarted");
                return Restart != std::string::npos
                    && std::regex_search(Output.substr(Restart), std::regex("OnInitializeProjectile type [0-9]+ projectile 0 "));
            },
            StepLimit))
            << Process->Output();
    }
    for (FGameProcess* Process : All())
    {
        EXPECT_EQ(Process->WaitForExit(StepLimit), 0) << Process->Output();
    }
}
