// Event selection on datagram sockets as a polling reader uses it: wait on the event
// without blocking, enumerate, receive. No datagram may be left unannounced.
#include "WinSockTestSupport.h"

#include "Win32Dialogs.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace
{
    bool SignalledWithin(WSAEVENT Event, DWORD Milliseconds) { return WaitForSingleObject(Event, Milliseconds) == WAIT_OBJECT_0; }
}

using FWinSockPendingTest = FWinSockEventFixture;

TEST_F(FWinSockPendingTest, DatagramQueuedBeforeTheSelectionIsTold)
{
    SOCKET Receiver = BoundDatagram();
    SOCKET Sender = BoundDatagram();
    const sockaddr_in To = Loopback(LocalPort(Receiver));
    ASSERT_EQ(sendto(Sender, "early", 5, 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To)), 5);
    ASSERT_TRUE(WaitReadable(Receiver));

    ASSERT_EQ(WSAEventSelect(Receiver, Event, FD_READ), 0);
    ASSERT_TRUE(SignalledWithin(Event, 5000));
    WSANETWORKEVENTS Events = {};
    ASSERT_EQ(WSAEnumNetworkEvents(Receiver, Event, &Events), 0);
    EXPECT_EQ(Events.lNetworkEvents, FD_READ);

    u_long Pending = 0;
    ASSERT_EQ(ioctlsocket(Receiver, FIONREAD, &Pending), 0);
    EXPECT_EQ(Pending, 5u) << "the size of the next datagram";
    char Buffer[8];
    EXPECT_EQ(recvfrom(Receiver, Buffer, sizeof(Buffer), 0, nullptr, nullptr), 5);
}

// A reader that takes one datagram per announcement, while another thread keeps sending,
// receives every datagram: each receive announces the next one when it is already queued.
TEST_F(FWinSockPendingTest, OneReceivePerAnnouncementLosesNothingWhileDatagramsArrive)
{
    constexpr int Count = 100;
    SOCKET Receiver = BoundDatagram();
    SOCKET Sender = BoundDatagram();
    const int BufferSize = 1 << 20;
    setsockopt(Receiver, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&BufferSize), sizeof(BufferSize));
    ASSERT_EQ(WSAEventSelect(Receiver, Event, FD_READ), 0);
    const sockaddr_in To = Loopback(LocalPort(Receiver));

    std::atomic<int> Sent{0};
    std::thread Sending([&] {
        for (int Index = 0; Index < Count; ++Index)
        {
            if (sendto(Sender, reinterpret_cast<const char*>(&Index), 4, 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To)) == 4)
            {
                Sent.fetch_add(1);
            }
        }
    });

    // The sender is joined on every way out, so a failed assertion never ends the program.
    struct FJoin
    {
        std::thread& Thread;
        ~FJoin()
        {
            if (Thread.joinable())
            {
                Thread.join();
            }
        }
    } JoinSending{Sending};

    bool Seen[Count] = {};
    int Received = 0;
    while (Received < Count && SignalledWithin(Event, 5000))
    {
        WSANETWORKEVENTS Events = {};
        ASSERT_EQ(WSAEnumNetworkEvents(Receiver, Event, &Events), 0);
        if ((Events.lNetworkEvents & FD_READ) == 0)
        {
            continue;
        }
        int Value = -1;
        const int Got = recvfrom(Receiver, reinterpret_cast<char*>(&Value), 4, 0, nullptr, nullptr);
        if (Got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
        {
            // An announcement may come without a datagram; only a lost one is a fault.
            continue;
        }
        ASSERT_EQ(Got, 4) << WSAGetLastError();
        ASSERT_TRUE(Value >= 0 && Value < Count);
        EXPECT_FALSE(Seen[Value]) << Value;
        Seen[Value] = true;
        ++Received;
    }
    Sending.join();
    ASSERT_EQ(Sent.load(), Count);
    EXPECT_EQ(Received, Count) << "a queued datagram was never announced";
}

// Socket calls report through the thread's one last-error slot, whose system text the
// error reports of socket code show.
TEST_F(FWinSockTest, SocketErrorsAreTheThreadsLastErrorWithASystemText)
{
    SOCKET First = BoundDatagram();
    SOCKET Second = Track(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    const sockaddr_in Taken = Loopback(LocalPort(First));
    ASSERT_EQ(bind(Second, reinterpret_cast<const sockaddr*>(&Taken), sizeof(Taken)), SOCKET_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSAEADDRINUSE));
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    SetLastError(ERROR_INVALID_HANDLE);
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(ERROR_INVALID_HANDLE));

    struct FCase { DWORD Code; const char* Contains; };
    const FCase Cases[] = {
        { WSAEADDRINUSE, "already in use" },
        { WSAEWOULDBLOCK, "non-blocking" },
        { WSAENOTSOCK, "not a socket" },
        { WSAHOST_NOT_FOUND, "not known" },
    };
    for (const FCase& Case : Cases)
    {
        char Text[512];
        const DWORD Length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Case.Code, 0, Text, sizeof(Text), nullptr);
        ASSERT_GT(Length, 2u) << Case.Code;
        EXPECT_EQ(std::strlen(Text), Length);
        EXPECT_NE(std::string(Text).find(Case.Contains), std::string::npos) << Text;
        EXPECT_EQ(std::string(Text + Length - 2), "\r\n");
        EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, Case.Code, 0, Text, Length, nullptr), 0u) << "no room for the terminator";
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    }
    char Text[64];
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 54321, 0, Text, sizeof(Text), nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
}
