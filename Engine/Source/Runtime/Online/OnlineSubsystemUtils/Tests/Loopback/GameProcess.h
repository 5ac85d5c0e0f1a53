// One run of the staged game executable, started with posix_spawn (never a shell) and an
// argument vector, with a user folder of its own. A reader thread keeps its standard output
// and error so that a chatty process never blocks on a full pipe while a test waits on
// another one; waits are on a condition variable with a deadline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

class FGameProcess
{
public:
    FGameProcess(const std::string& Program, const std::vector<std::string>& Arguments, const std::filesystem::path& UserRoot);
    ~FGameProcess();
    FGameProcess(const FGameProcess&) = delete;
    FGameProcess& operator=(const FGameProcess&) = delete;

    bool IsStarted() const { return Pid > 0; }

    // True once Text is in the output; false when the output ends or Timeout passes first.
    bool WaitForText(const std::string& Text, std::chrono::milliseconds Timeout);
    // Waits for the output to match; Match gets the whole output so far.
    bool WaitFor(const std::function<bool(const std::string&)>& Match, std::chrono::milliseconds Timeout);
    // Occurrences of Text in the output so far.
    int Count(const std::string& Text) const;
    std::string Output() const;

    void Signal(int Number);
    // The exit code once the process ended within Timeout (-1 after a signal); on timeout
    // the process is killed and -2 answered.
    int WaitForExit(std::chrono::milliseconds Timeout);

private:
    void ReadOutput();

    pid_t Pid = -1;
    int Pipe = -1;
    std::thread Reader;
    mutable std::mutex Mutex;
    std::condition_variable Changed;
    std::string Log;
    bool bOutputEnded = false;
};

// A folder for one process's user files under the tests' user root, unique to this run.
std::filesystem::path MakeProcessUserRoot(const std::string& Name);

// A UDP port on 127.0.0.1 that was free a moment ago (the system's pick for port 0).
int PickFreeUdpPort();
