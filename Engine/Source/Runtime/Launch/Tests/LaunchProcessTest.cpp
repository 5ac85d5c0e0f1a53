// Runs the staged game executable with its own command lines and reads its standard output.
// Each run gets a user folder of its own, so single-instance locks never meet those of
// another test. Waits are bounded by a deadline on a pipe; nothing sleeps to synchronise.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The process environment, copied into each child with its user folder replaced.
extern char** environ;

namespace
{
    // Each WaitForText call gets its own 60 second deadline, measured from the moment it is
    // called.
    constexpr int WaitLimitMs = 60000;

    // Folders live under VT_USER_ROOT, or /tmp when that is unset or empty. The process id keeps
    // parallel test processes apart, and Name keeps the tests of one process apart.
    std::filesystem::path TestFolder(const std::string& Name)
    {
        const char* Root = std::getenv("VT_USER_ROOT");
        std::filesystem::path Folder = std::filesystem::path(Root && *Root ? Root : "/tmp") / ("Launch-" + std::to_string(getpid()) + "-" + Name);
        std::filesystem::create_directories(Folder);
        return Folder;
    }

    // One run of the game; output is read until a text appears or the process ends.
    class FGameProcess
    {
    public:
        // Standard output and standard error of the child both go into one pipe. The child closes
        // its copy of the read end.
        FGameProcess(const std::string& Program, const std::vector<std::string>& Arguments, const std::filesystem::path& UserRoot)
        {
            int Pipe[2];
            EXPECT_EQ(pipe(Pipe), 0);
            posix_spawn_file_actions_t Actions;
            posix_spawn_file_actions_init(&Actions);
            posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDERR_FILENO);
            posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
            std::vector<std::string> Words = { Program };
            Words.insert(Words.end(), Arguments.begin(), Arguments.end());
            std::vector<char*> Argv;
            for (std::string& Word : Words)
            {
                // posix_spawn takes mutable char pointers. Words and Environment outlive the call,
                // so the pointers stay valid while it runs.
                Argv.push_back(Word.data());
            }
            Argv.push_back(nullptr);
            std::vector<std::string> Environment;
            for (char** Entry = environ; *Entry; ++Entry)
            {
                // Every inherited VT_USER_ROOT entry is dropped, so the child sees only the one
                // appended below.
                if (std::string(*Entry).rfind("VT_USER_ROOT=", 0) != 0)
                {
                    Environment.push_back(*Entry);
                }
            }
            Environment.push_back("VT_USER_ROOT=" + UserRoot.string());
            std::vector<char*> Envp;
            for (std::string& Entry : Environment)
            {
                Envp.push_back(Entry.data());
            }
            Envp.push_back(nullptr);
            EXPECT_EQ(posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), Envp.data()), 0);
            posix_spawn_file_actions_destroy(&Actions);
            // The parent closes its write end so a read returns 0 once the child's copies are
            // closed. Without this, WaitForText could only end by the deadline.
            close(Pipe[1]);
            Output = Pipe[0];
        }

        // A process still running, for example after a failed assertion, is killed and reaped so
        // it never outlives the test.
        ~FGameProcess()
        {
            if (Pid > 0)
            {
                kill(Pid, SIGKILL);
                Wait();
            }
            close(Output);
        }

        // Reads until Text has appeared (true) or the output ends or the deadline passes.
        bool WaitForText(const std::string& Text)
        {
            const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitLimitMs);
            // An empty Text never counts as found, so the loop then reads until the output ends or
            // the deadline passes.
            while (Text.empty() || Log.find(Text) == std::string::npos)
            {
                const int Remaining = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now()).count());
                if (Remaining <= 0)
                {
                    return false;
                }
                pollfd Poll = { Output, POLLIN, 0 };
                // A timeout or an interrupted poll loops back, and the remaining time is
                // recomputed before the next poll.
                if (poll(&Poll, 1, Remaining) <= 0)
                {
                    continue;
                }
                char Buffer[4096];
                const ssize_t Read = read(Output, Buffer, sizeof(Buffer));
                // A read interrupted by a signal is retried rather than taken as the end of the
                // output.
                if (Read < 0 && errno == EINTR)
                {
                    continue;
                }
                // A read of 0 means every writer has closed the pipe. A matching Text may have
                // arrived in the final chunk, so the log is checked once more.
                if (Read <= 0)
                {
                    return !Text.empty() && Log.find(Text) != std::string::npos;
                }
                Log.append(Buffer, static_cast<size_t>(Read));
            }
            return true;
        }

        // Reads the rest of the output, then the exit code (-1 after a signal).
        int Wait()
        {
            // The pipe is drained before waiting, so a child blocked on a full pipe can still
            // finish.
            WaitForText(std::string());
            int Status = 0;
            // Pid is reset in both branches, so the destructor neither kills nor waits a second
            // time.
            if (Pid > 0 && waitpid(Pid, &Status, 0) == Pid)
            {
                Pid = -1;
                // A child ended by a signal reports -1, which no test expects as a normal exit
                // code.
                return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
            }
            Pid = -1;
            return -1;
        }

        void Signal(int Number) { kill(Pid, Number); }

        // The search restarts one character after each match, so overlapping matches count: "aa"
        // is found twice in "aaa".
        int Count(const std::string& Text) const
        {
            int Found = 0;
            for (size_t At = Log.find(Text); At != std::string::npos; At = Log.find(Text, At + 1))
            {
                ++Found;
            }
            return Found;
        }

        // Everything read so far. Tests stream it into failure messages.
        std::string Log;

    private:
        pid_t Pid = -1;
        int Output = -1;
    };

    // The path of the staged game comes from the build as VT_STAGED_GAME.
    const std::string Game = VT_STAGED_GAME;
    const std::string Running = "Engine loop running";
    const std::string NoFrames = "Engine loop shutting down after 0 frames.";
}

TEST(LaunchProcess, SecondInstanceRunsAsLaterOneAndTheLoopEndsOnSignals)
{
    for (const int Signal : { SIGINT, SIGTERM })
    {
        // Each signal gets its own folder, so the instances of one pass never meet the lock of the
        // other.
        const std::filesystem::path Root = TestFolder("instances-" + std::to_string(Signal));
        FGameProcess First(Game, { "-nullrhi", "-stdout" }, Root);
        // Asserting that the loop is running ensures the first instance holds its lock before the
        // second one starts.
        ASSERT_TRUE(First.WaitForText(Running)) << First.Log;
        EXPECT_EQ(First.Count("first instance yes"), 1) << First.Log;

        // Same folder as the first, so this run meets the first instance's lock and must report
        // that it is not first.
        FGameProcess Second(Game, { "-nullrhi", "-stdout", "-RUN=SmokeTest" }, Root);
        EXPECT_EQ(Second.Wait(), 0) << Second.Log;
        EXPECT_EQ(Second.Count("first instance no"), 1) << Second.Log;

        // The first instance must end cleanly on SIGINT and on SIGTERM, with exit code 0 and
        // exactly one shutdown line.
        First.Signal(Signal);
        EXPECT_EQ(First.Wait(), 0) << First.Log;
        EXPECT_EQ(First.Count("Engine loop shutting down"), 1) << First.Log;

        // The first one is gone, so the name is free again.
        FGameProcess Third(Game, { "-nullrhi", "-stdout", "-RUN=SmokeTest" }, Root);
        EXPECT_EQ(Third.Wait(), 0) << Third.Log;
        EXPECT_EQ(Third.Count("first instance yes"), 1) << Third.Log;
        std::filesystem::remove_all(Root);
    }
}

TEST(LaunchProcess, NeverFirstAloneIsNotTheFirstInstance)
{
    const std::filesystem::path Root = TestFolder("neverfirst");
    // A fresh folder with no other instance, so only -NEVERFIRST can make this run report that it
    // is not first.
    FGameProcess Alone(Game, { "-nullrhi", "-stdout", "-NEVERFIRST", "-RUN=SmokeTest" }, Root);
    EXPECT_EQ(Alone.Wait(), 0) << Alone.Log;
    EXPECT_EQ(Alone.Count("first instance no"), 1) << Alone.Log;
    std::filesystem::remove_all(Root);
}

TEST(LaunchProcess, CmdInTheProgramPathMakesAConsoleProgram)
{
    const std::filesystem::path Root = TestFolder("cmd");
    const std::filesystem::path Link = Root / "QVX-cmd";
    // The link name puts "-cmd" into the program path the child is started with.
    std::filesystem::create_symlink(Game, Link);
    {
        FGameProcess InPath(Link.string(), { "-nullrhi", "-stdout", "-RUN=SmokeTest" }, Root);
        EXPECT_EQ(InPath.Wait(), 0) << InPath.Log;
        EXPECT_EQ(InPath.Count("console program yes"), 1) << InPath.Log;
    }
    {
        // The same word as an argument does not count; only the program path decides.
        FGameProcess AsArgument(Game, { "-cmd", "-nullrhi", "-stdout", "-RUN=SmokeTest" }, Root);
        EXPECT_EQ(AsArgument.Wait(), 0) << AsArgument.Log;
        EXPECT_EQ(AsArgument.Count("console program no"), 1) << AsArgument.Log;
    }
    std::filesystem::remove_all(Root);
}

TEST(LaunchProcess, CommandletsRunWithoutAFrame)
{
    // The first three cases name the same commandlet three ways: -RUN=Name, the full class name,
    // and the short name as the first word. An unknown name exits with 1.
    struct FCase { std::vector<std::string> Arguments; int ExitCode; const char* Expected; };
    const FCase Cases[] = {
        { { "-nullrhi", "-stdout", "-RUN=SmokeTest" }, 0, "Commandlet SmokeTestCommandlet finished with result 0." },
        { { "SmokeTestCommandlet", "-nullrhi", "-stdout" }, 0, "Commandlet SmokeTestCommandlet finished with result 0." },
        { { "SmokeTest", "-nullrhi", "-stdout" }, 0, "Commandlet SmokeTestCommandlet finished with result 0." },
        { { "-nullrhi", "-stdout", "-RUN=NoSuchThing" }, 1, "NoSuchThingCommandlet looked like a commandlet" },
    };
    int Index = 0;
    for (const FCase& Case : Cases)
    {
        const std::filesystem::path Root = TestFolder("commandlet-" + std::to_string(Index++));
        FGameProcess Run(Game, Case.Arguments, Root);
        EXPECT_EQ(Run.Wait(), Case.ExitCode) << Run.Log;
        // A commandlet shows the console device too, which prints the same lines.
        EXPECT_GE(Run.Count(Case.Expected), 1) << Run.Log;
        // No frame ran: the loop never reported running, and shutdown reports 0 frames.
        EXPECT_EQ(Run.Count(Running), 0) << Run.Log;
        EXPECT_GE(Run.Count(NoFrames), 1) << Run.Log;
        std::filesystem::remove_all(Root);
    }
}

TEST(LaunchProcess, StartUpFailuresShutDownOnceWithoutAFrame)
{
    const std::filesystem::path Root = TestFolder("failures");
    // A project file that is not there cannot be loaded.
    const std::string Missing = (Root / "Missing" / "QVX.vproject").string();
    // A project whose module of the last loading phase does not exist.
    const std::filesystem::path Project = Root / "Failing" / "QVX.vproject";
    std::filesystem::create_directories(Project.parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // any run starts.
    std::ofstream(Project) << "{ \"FileVersion\": 3, \"Modules\": [ { \"Name\": \"NoSuchModule\", \"Type\": \"Runtime\", "
                              "\"LoadingPhase\": \"PostEngineInit\" } ] }";
    struct FCase { std::string ProjectFile; bool bInitialized; };
    // bInitialized marks the case that gets past loading the project file and fails later, at the
    // module of its last loading phase.
    const FCase Cases[] = { { Missing, false }, { Project.string(), true } };
    for (const FCase& Case : Cases)
    {
        FGameProcess Run(Game, { Case.ProjectFile, "-nullrhi", "-stdout" }, Root);
        EXPECT_EQ(Run.Wait(), 1) << Run.Log;
        EXPECT_EQ(Run.Count("Engine loop shutting down"), 1) << Run.Log;
        EXPECT_EQ(Run.Count(NoFrames), 1) << Run.Log;
        EXPECT_EQ(Run.Count(Running), 0) << Run.Log;
        // Only the missing file logs that it could not be loaded.
        EXPECT_EQ(Run.Count("could not be loaded"), Case.bInitialized ? 0 : 1) << Run.Log;
    }
    std::filesystem::remove_all(Root);
}
