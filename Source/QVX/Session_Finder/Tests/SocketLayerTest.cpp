// The finder's socket layer: event-driven sockets, binding, the error text, and the
// auditor's receive path on a socket of its own.
#include "SessionTestSupport.h"

#include "Session_Finder/Socket/Async_Listener.h"
#include "Session_Finder/Socket/Listener.h"
#include "Session_Finder/lan/Lan_Auditor.h"

#include <cstring>
#include <mutex>

namespace
{
    // A listener that only counts read notices, so tests can check how often the socket reports
    // waiting data.
    class FCountingListener : public Listener
    {
    public:
        void On_Read() override { ++Reads; }
        int Reads = 0;
    };

    // Returns the socket's bound port in host order, and also its bound address when OutAddress is
    // given.
    u_short LocalPort(SOCKET Socket, uint32* OutAddress = nullptr)
    {
        sockaddr_in Address = {};
        int Length = sizeof(Address);
        EXPECT_EQ(getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length), 0);
        if (OutAddress != nullptr)
        {
            *OutAddress = ntohl(Address.sin_addr.s_addr);
        }
        return ntohs(Address.sin_port);
    }

    sockaddr_in LoopbackAddress(u_short Port)
    {
        sockaddr_in Address = {};
        Address.sin_family = AF_INET;
        Address.sin_port = htons(Port);
        Address.sin_addr.s_addr = htonl(0x7F000001u);
        return Address;
    }
}

TEST(SessionSocketLayer, ErrorTextNamesCodeSystemTextFileAndLine)
{
    char Text[1024];
    // Three cases. A known code gets its system text before the file and line. Would-block gives
    // empty text. An unknown code goes straight from its number to the file.
    Format_Socket_Error(WSAEADDRINUSE, "lan/Lan_Auditor.cpp", 42, Text, sizeof(Text));
    EXPECT_STREQ(Text, "Error #10048 - The address is already in use.\r\nFile \"lan/Lan_Auditor.cpp\" at line 42");
    Format_Socket_Error(WSAEWOULDBLOCK, "x.cpp", 1, Text, sizeof(Text));
    EXPECT_STREQ(Text, "") << "would-block is no failure";
    Format_Socket_Error(54321, "x.cpp", 7, Text, sizeof(Text));
    EXPECT_STREQ(Text, "Error #54321 - File \"x.cpp\" at line 7") << "a code without system text";
}

TEST(SessionSocketLayer, EventSetsMapToThePlatformEvents)
{
    EXPECT_EQ(Async_Socket::Platform_Events(Socket_Event_Read), FD_READ);
    // Bits outside the finder's event set are dropped rather than passed through, as the 0x70 case
    // shows.
    EXPECT_EQ(Async_Socket::Platform_Events(0x8F), FD_READ | FD_ACCEPT | FD_WRITE | FD_CONNECT | FD_CLOSE);
    EXPECT_EQ(Async_Socket::Platform_Events(0x70), 0) << "bits without meaning";
}

TEST_F(FSessionTest, ReadOnlyDatagramSocketIsToldOfReadsAndNothingElse)
{
    FCountingListener Handler;
    Async_Socket Receiver(Protocol_UDP, Socket_Event_Read, false, &Handler);
    ASSERT_TRUE(Receiver.Is_Ready());
    Socket_Address Local;
    ASSERT_TRUE(Local.From_Host("127.0.0.1", 0));
    // Port zero lets the system pick a free port, which is read back below along with the bound
    // address.
    ASSERT_TRUE(Receiver.Bind(Local)) << "a unicast address is bound as it is";
    uint32 Bound = 0;
    const u_short Port = LocalPort(Receiver.Get_Handle(), &Bound);
    EXPECT_EQ(Bound, 0x7F000001u);

    // Poll(0) returns at once. Nothing was received and only reads were asked for, so the handler
    // must stay silent.
    Receiver.Poll(0);
    EXPECT_EQ(Handler.Reads, 0) << "nothing pending, and writability was not asked for";

    SOCKET Sender = SenderFrom(Loopback(2));
    const sockaddr_in To = LoopbackAddress(Port);
    ASSERT_EQ(sendto(Sender, "ping", 4, 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To)), 4);
    Receiver.Poll(5000);
    EXPECT_EQ(Handler.Reads, 1);
    // Winsock raises a new read notice only after a receive, and none was made, so the count stays
    // at one.
    Receiver.Poll(0);
    EXPECT_EQ(Handler.Reads, 1) << "told once until a receive";
}

TEST_F(FSessionTest, MulticastBindTakesAnyAddressOnThePortAndJoinsTheGroup)
{
    FCountingListener Handler;
    Async_Socket Receiver(Protocol_UDP, Socket_Event_Read, false, &Handler);
    Socket_Address Group;
    ASSERT_TRUE(Group.From_Host("226.162.53.46", 15502));
    EXPECT_TRUE(Group.Is_IPv4_Multicast());
    EXPECT_EQ(Group.Length(), 16);
    ASSERT_TRUE(Receiver.Bind(Group));
    // Bound starts at 1 so that the check below proves getsockname wrote the any address.
    uint32 Bound = 1;
    EXPECT_EQ(LocalPort(Receiver.Get_Handle(), &Bound), 15502);
    EXPECT_EQ(Bound, 0u) << "any local address";

    SendToGroup(SenderFrom(Loopback(2)), AdvertisementBytes("x", 1, 1));
    Receiver.Poll(5000);
    EXPECT_EQ(Handler.Reads, 1) << "the group's datagrams arrive";
}

TEST_F(FSessionTest, FailedConnectClosesTheSocketAndIgnoresReads)
{
    // A TCP socket bound to a free loopback port and then closed leaves that port with no
    // listener, so connecting to it is refused.
    SOCKET Closed = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in Any = LoopbackAddress(0);
    ASSERT_EQ(bind(Closed, reinterpret_cast<const sockaddr*>(&Any), sizeof(Any)), 0);
    const sockaddr_in Refusing = LoopbackAddress(LocalPort(Closed));
    ASSERT_EQ(closesocket(Closed), 0);

    FCountingListener Handler;
    Async_Socket Client(Protocol_TCP, Socket_Event_Connect | Socket_Event_Read | Socket_Event_Close, true, &Handler);
    ASSERT_TRUE(Client.Is_Ready());
    int NoDelay = 0;
    int Length = sizeof(NoDelay);
    // The test also checks that this socket was made with TCP_NODELAY on.
    ASSERT_EQ(getsockopt(Client.Get_Handle(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&NoDelay), &Length), 0);
    EXPECT_NE(NoDelay, 0);
    // A non-blocking connect normally reports would-block and fails later. A refusal on the spot
    // leaves the asynchronous path untestable, so the test skips.
    if (connect(Client.Get_Handle(), reinterpret_cast<const sockaddr*>(&Refusing), sizeof(Refusing)) != SOCKET_ERROR
        || WSAGetLastError() != WSAEWOULDBLOCK)
    {
        GTEST_SKIP() << "the connection was refused synchronously";
    }
    // The refusal arrives as a connect event. Afterwards the socket must be closed and no read
    // reported.
    Client.Poll(5000);
    EXPECT_EQ(Client.Get_Handle(), INVALID_SOCKET);
    EXPECT_FALSE(Client.Is_Connected());
    EXPECT_EQ(Handler.Reads, 0);
}

// A receive that fails applies nothing: the buffer still holds the previous datagram, which
// must not refresh or re-create its sender's entry.
TEST_F(FSessionTest, FailedOrEmptyReceiveDoesNotApplyThePreviousDatagram)
{
    FFinderLogCapture Log;
    TArray<USession_Manager::FServer_Info> Servers;
    std::mutex Lock;
    // The auditor works on a list and lock of the test's own, with no manager or worker threads,
    // so each Pass is run by hand.
    Lan_Auditor Auditor(Servers, Lock);
    Socket_Address Local;
    ASSERT_TRUE(Local.From_Host("127.0.0.1", 0));
    ASSERT_TRUE(Auditor.Bind(Local));
    const sockaddr_in To = LoopbackAddress(LocalPort(Auditor.Get_Handle()));

    SOCKET Host = SenderFrom(Loopback(7));
    const std::vector<uint8> Datagram = AdvertisementBytes("Arena", 1, 8);
    ASSERT_EQ(sendto(Host, reinterpret_cast<const char*>(Datagram.data()), int(Datagram.size()), 0,
                     reinterpret_cast<const sockaddr*>(&To), sizeof(To)), int(Datagram.size()));
    ASSERT_EQ(WaitForSingleObject(Auditor.Get_Event(), 5000), WAIT_OBJECT_0);
    // The event fired, so this pass polls, receives the datagram and adds its sender under the key
    // for 127.0.0.7.
    Auditor.Pass();
    ASSERT_EQ(Servers.Num(), 1);
    EXPECT_EQ(Servers[0].Address_as_int, Loopback(7));
    // With the list emptied, any later entry could only come from reapplying the buffered
    // datagram.
    Servers.Empty();

    // With nothing waiting, the receive reports would-block, returns false and logs nothing.
    EXPECT_FALSE(Auditor.Receive_One()) << "nothing waits";
    EXPECT_EQ(Servers.Num(), 0);
    EXPECT_EQ(Log.Count("could not be received"), 0) << "an empty queue is no failure";

    // A port-unreachable reply makes the next receive fail.
    SOCKET Gone = SenderFrom(Loopback(8));
    const sockaddr_in Unreachable = LoopbackAddress(LocalPort(Gone));
    closesocket(Gone);
    // Gone is already closed, so it leaves the tracked list and TearDown will not close it a
    // second time.
    Sockets.pop_back();
    // Sending from the auditor's own socket to the closed port brings back a port-unreachable
    // reply. Winsock reports it as error 10054 on the next receive.
    ASSERT_EQ(sendto(Auditor.Get_Handle(), "x", 1, 0, reinterpret_cast<const sockaddr*>(&Unreachable), sizeof(Unreachable)), 1);
    ASSERT_EQ(WaitForSingleObject(Auditor.Get_Event(), 5000), WAIT_OBJECT_0);
    Auditor.Pass();
    EXPECT_EQ(Servers.Num(), 0) << "the failed receive was dropped";
    EXPECT_EQ(Log.Count("Error #10054"), 1) << "the error text is logged";
    EXPECT_EQ(Log.Count("could not be received"), 1);

    ASSERT_EQ(sendto(Host, reinterpret_cast<const char*>(Datagram.data()), int(Datagram.size()), 0,
                     reinterpret_cast<const sockaddr*>(&To), sizeof(To)), int(Datagram.size()));
    ASSERT_EQ(WaitForSingleObject(Auditor.Get_Event(), 5000), WAIT_OBJECT_0);
    Auditor.Pass();
    // After the failure, a fresh datagram from the same host is received and applied as usual.
    EXPECT_EQ(Servers.Num(), 1) << "the socket goes on receiving";
}
