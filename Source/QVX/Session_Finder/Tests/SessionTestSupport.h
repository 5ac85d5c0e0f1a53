// Shared pieces of the session finder's tests: the socket library started once, a check
// that the program runs inside a network namespace of its own (where multicast stays on the
// loopback), a clock that lets each worker run an exact number of passes, and loopback
// sockets that send from chosen addresses of 127.0.0.0/8.
#pragma once

#include "QVXTestSupport.h"
#include "Session_Finder/Pass_Clock.h"
#include "Session_Finder/Session_Finder_Hooks.h"
#include "Session_Finder/Session_Manager.h"

#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"
#include "Session_Finder/Socket/Socket.h"

#include "WinSock2.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// True when the only network interface is the loopback (a namespace the wrapper made).
bool InPrivateNetworkNamespace();

// Each worker runs its first pass at once, then waits after every pass until it is allowed
// the next one.
class FSteppedPassClock : public Pass_Clock
{
public:
    void Between_Passes(Session_Worker Worker, const std::atomic<bool>& bRunning) override
    {
        std::unique_lock<std::mutex> Lock(Mutex);
        const int Index = int(Worker);
        ++Done[Index];
        Changed.notify_all();
        Changed.wait(Lock, [&] { return Allowed[Index] > Done[Index] || !bRunning.load(); });
    }

    void Wake(Session_Worker) override
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Changed.notify_all();
    }

    // Forgets the passes counted; call before the worker starts.
    void Reset(Session_Worker Worker)
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Done[int(Worker)] = 0;
        Allowed[int(Worker)] = 0;
    }

    // Lets the worker run until it has finished Total passes since it started; false when
    // it did not get there within ten seconds.
    bool RunTo(Session_Worker Worker, int Total)
    {
        std::unique_lock<std::mutex> Lock(Mutex);
        const int Index = int(Worker);
        if (Allowed[Index] < Total)
        {
            Allowed[Index] = Total;
        }
        Changed.notify_all();
        return Changed.wait_for(Lock, std::chrono::seconds(10), [&] { return Done[Index] >= Total; });
    }

    int PassesDone(Session_Worker Worker)
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        return Done[int(Worker)];
    }

    // Runs one more pass of the worker.
    bool Step(Session_Worker Worker) { return RunTo(Worker, PassesDone(Worker) + 1); }

private:
    std::mutex Mutex;
    std::condition_variable Changed;
    int Done[2] = {};
    int Allowed[2] = {};
};

// Captures the finder's log lines while it exists.
class FFinderLogCapture : public FOutputDevice
{
public:
    FFinderLogCapture() { GetGlobalLog()->AddDevice(this); }
    ~FFinderLogCapture() override { GetGlobalLog()->RemoveDevice(this); }

    void Write(const TCHAR* Text, ELogVerbosity::Type, const FName& Category) override
    {
        if (Category == LogSession_Finder.GetCategoryName())
        {
            Lines.push_back(Utf8(FString(Text ? Text : TEXT(""))));
        }
    }

    // How many lines so far (the workers' lines included) contain Part.
    int Count(const std::string& Part)
    {
        GetGlobalLog()->FlushThreadedLines();
        int Found = 0;
        for (const std::string& Line : Lines)
        {
            Found += Line.find(Part) != std::string::npos ? 1 : 0;
        }
        return Found;
    }

    std::vector<std::string> Lines;
};

// Starts the socket library and the object system; skips the test outside a private
// network namespace. Stops both workers and restores the sleeping clock afterwards.
class FSessionTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A UDP socket bound to Address (host order) on a port the system picks; tracked.
    SOCKET SenderFrom(uint32 Address);
    // A UDP socket on the group's port that joined the group, as a second listener.
    SOCKET GroupListener();
    // Sends Bytes to the group.
    void SendToGroup(SOCKET From, const std::vector<uint8>& Bytes);
    // Waits up to five seconds for one datagram on Socket; its bytes, or none.
    bool ReceiveWithin(SOCKET Socket, std::vector<uint8>& Out);
    // True when a datagram is already waiting on Socket.
    bool Pending(SOCKET Socket);
    // Starts the auditor and lets its first pass (which runs at once) end, so that later
    // passes are the test's own. False when it did not start.
    bool StartAuditor();
    // Waits until the running auditor's socket has told of waiting data.
    bool AuditorSignalled();
    // Lets the auditor run one pass that sees the datagrams now waiting.
    void AuditorHears();

    FSteppedPassClock Clock;
    std::vector<SOCKET> Sockets;
};

// The advertisement bytes for a name (UTF-8 bytes as given) and counts.
std::vector<uint8> AdvertisementBytes(const std::string& Name, int32 Players, int32 Maximum);
std::string Utf8Of(const FString& Text);

constexpr uint32 Loopback(uint32 Last) { return 0x7F000000u | Last; }
