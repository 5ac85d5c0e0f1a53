/*
 * Starts the game program with posix_spawn, sending both its standard output and error into one
 * close-on-exec pipe. A reader thread appends everything from that pipe to Log under Mutex and
 * notifies Changed; WaitFor, Count and Output read Log under the same lock. The reader sets
 * bOutputEnded at end of file or a read error, which WaitForExit takes as the process having gone.
 * The destructor kills a still running child, reaps it, joins the reader and closes the pipe.
 */
#include "GameProcess.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

FGameProcess::FGameProcess(const std::string& Program, const std::vector<std::string>& Arguments, const std::filesystem::path& UserRoot)
{
    int Ends[2];
    // If the pipe cannot be made, the object stays with Pid and Pipe at -1 and no reader thread,
    // so the destructor does nothing.
    if (pipe2(Ends, O_CLOEXEC) != 0)
    {
        return;
    }
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&Actions, Ends[1], STDERR_FILENO);
    // Argv and Envp point into Words and Environment, which must stay alive until posix_spawn
    // returns.
    std::vector<std::string> Words = { Program };
    Words.insert(Words.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> Argv;
    for (std::string& Word : Words)
    {
        Argv.push_back(Word.data());
    }
    Argv.push_back(nullptr);
    std::vector<std::string> Environment;
    // Inherited VT_USER_ROOT entries are dropped so the child sees only the folder given here.
    for (char** Entry = environ; *Entry != nullptr; ++Entry)
    {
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
    if (posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), Envp.data()) != 0)
    {
        Pid = -1;
    }
    posix_spawn_file_actions_destroy(&Actions);
    // Closing the parent's write end lets read return 0 once the child exits; without it
    // bOutputEnded would never be set. After a failed spawn this makes the reader end at once.
    close(Ends[1]);
    Pipe = Ends[0];
    Reader = std::thread([this] { ReadOutput(); });
}

FGameProcess::~FGameProcess()
{
    if (Pid > 0)
    {
        kill(Pid, SIGKILL);
        WaitForExit(std::chrono::seconds(10));
    }
    if (Reader.joinable())
    {
        Reader.join();
    }
    if (Pipe >= 0)
    {
        close(Pipe);
    }
}

void FGameProcess::ReadOutput()
{
    for (;;)
    {
        char Buffer[4096];
        const ssize_t Read = read(Pipe, Buffer, sizeof(Buffer));
        // Interrupted reads are retried; any other error is treated like end of file.
        if (Read < 0 && errno == EINTR)
        {
            continue;
        }
        std::lock_guard<std::mutex> Lock(Mutex);
        if (Read <= 0)
        {
            bOutputEnded = true;
            Changed.notify_all();
            return;
        }
        Log.append(Buffer, static_cast<size_t>(Read));
        Changed.notify_all();
    }
}

bool FGameProcess::WaitFor(const std::function<bool(const std::string&)>& Match, std::chrono::milliseconds Timeout)
{
    std::unique_lock<std::mutex> Lock(Mutex);
    const auto Deadline = std::chrono::steady_clock::now() + Timeout;
    for (;;)
    {
        if (Match(Log))
        {
            return true;
        }
        // Spurious wakeups loop back to recheck; after end of output or the deadline, Match gets
        // one last look.
        if (bOutputEnded || Changed.wait_until(Lock, Deadline) == std::cv_status::timeout)
        {
            return Match(Log);
        }
    }
}

bool FGameProcess::WaitForText(const std::string& Text, std::chrono::milliseconds Timeout)
{
    return WaitFor([&Text](const std::string& Output) { return Output.find(Text) != std::string::npos; }, Timeout);
}

int FGameProcess::Count(const std::string& Text) const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    int Found = 0;
    // Searching from At + 1 counts overlapping matches: "aa" occurs twice in "aaa".
    for (size_t At = Log.find(Text); At != std::string::npos; At = Log.find(Text, At + 1))
    {
        ++Found;
    }
    return Found;
}

std::string FGameProcess::Output() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return Log;
}

void FGameProcess::Signal(int Number)
{
    if (Pid > 0)
    {
        kill(Pid, Number);
    }
}

int FGameProcess::WaitForExit(std::chrono::milliseconds Timeout)
{
    if (Pid <= 0)
    {
        return -1;
    }
    // The output ends when the process is gone.
    const bool bEnded = WaitFor([this](const std::string&) { return bOutputEnded; }, Timeout);
    int Status = 0;
    int Result = -2;
    if (!bEnded)
    {
        // On timeout the child is killed and reaped, and -2 is answered.
        kill(Pid, SIGKILL);
        waitpid(Pid, &Status, 0);
    }
    else if (waitpid(Pid, &Status, 0) == Pid)
    {
        // A normal exit gives its code, death by a signal -1; a failed waitpid leaves -2.
        Result = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    }
    // Clearing Pid stops Signal and the destructor from acting on a reaped process id.
    Pid = -1;
    return Result;
}

std::filesystem::path MakeProcessUserRoot(const std::string& Name)
{
    const char* Root = std::getenv("VT_USER_ROOT");
    // An unset or empty VT_USER_ROOT falls back to /tmp; pid 4242 and name "Server" give
    // /tmp/Loopback-4242-Server.
    std::filesystem::path Folder = std::filesystem::path(Root != nullptr && *Root != '\0' ? Root : "/tmp") /
                                   ("Loopback-" + std::to_string(getpid()) + "-" + Name);
    // Leftovers from an earlier use of the same folder are removed.
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    return Folder;
}

int PickFreeUdpPort()
{
    const int Socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (Socket < 0)
    {
        return -1;
    }
    // Zeroing leaves the port at 0 so bind lets the system choose one, which getsockname reads
    // back; -1 when any step fails.
    sockaddr_in Address = {};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof(Address);
    int Port = -1;
    if (bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0 &&
        getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
    {
        Port = ntohs(Address.sin_port);
    }
    close(Socket);
    return Port;
}
