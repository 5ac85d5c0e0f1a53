/*
 * Tests event selection over loopback. Each test selects events on sockets, makes traffic, waits
 * on the event and reads the recorded bits with WSAEnumNetworkEvents. The tests check three
 * things: read, write, accept and connect are recorded once until a call re-enables them; failures
 * carry their error number; bad arguments give the documented errors. The sockets and Event come
 * from the fixture's helpers.
 */
#include "WinSockTestSupport.h"

namespace
{
    // Waits up to five seconds for the event.
    bool Signalled(WSAEVENT Event) { return WaitForSingleObject(Event, 5000) == WAIT_OBJECT_0; }
    // A zero time-out only polls: true only when the event is already set, which proves it was not
    // signalled again.
    bool SignalledNow(WSAEVENT Event) { return WaitForSingleObject(Event, 0) == WAIT_OBJECT_0; }

    // Out is cleared first so a failing call reads as no events; passing Event resets it, so a
    // later wait sees only new recordings.
    long TakeEvents(SOCKET Socket, WSAEVENT Event, WSANETWORKEVENTS& Out)
    {
        Out = {};
        EXPECT_EQ(WSAEnumNetworkEvents(Socket, Event, &Out), 0) << WSAGetLastError();
        return Out.lNetworkEvents;
    }
}

class FWinSockEventTest : public FWinSockEventFixture
{
protected:
    void SendDatagram(SOCKET From, SOCKET To, const char* Text)
    {
        // Sends four bytes to the receiver's own loopback port; every text passed here is exactly
        // four characters.
        const sockaddr_in Address = Loopback(LocalPort(To));
        ASSERT_EQ(sendto(From, Text, 4, 0, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)), 4);
    }
};

TEST_F(FWinSockEventTest, DatagramReadsAreToldOnceUntilTheNextReceive)
{
    SOCKET Receiver = BoundDatagram();
    SOCKET Sender = BoundDatagram();
    ASSERT_EQ(WSAEventSelect(Receiver, Event, FD_READ), 0);

    // Both datagrams are queued before the wait, so a single FD_READ covers them and the second is
    // told only after a receive.
    SendDatagram(Sender, Receiver, "one.");
    SendDatagram(Sender, Receiver, "two.");
    ASSERT_TRUE(Signalled(Event));
    WSANETWORKEVENTS Events;
    EXPECT_EQ(TakeEvents(Receiver, Event, Events), FD_READ) << "writing was not asked for";
    EXPECT_EQ(Events.iErrorCode[FD_READ_BIT], 0);
    EXPECT_FALSE(SignalledNow(Event)) << "reset, and not told again before a receive";

    char Buffer[16];
    ASSERT_EQ(recv(Receiver, Buffer, sizeof(Buffer), 0), 4);
    // A datagram is still waiting after the first receive, so the read event is recorded again at
    // once.
    EXPECT_TRUE(SignalledNow(Event)) << "the second datagram is told at once";
    EXPECT_EQ(TakeEvents(Receiver, Event, Events), FD_READ);
    ASSERT_EQ(recv(Receiver, Buffer, sizeof(Buffer), 0), 4);
    EXPECT_FALSE(SignalledNow(Event));
    // Both datagrams are taken; because the socket is non-blocking, the third receive fails at
    // once instead of waiting.
    EXPECT_EQ(recv(Receiver, Buffer, sizeof(Buffer), 0), SOCKET_ERROR) << "the selection made the socket non-blocking";
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    // A datagram arriving after the receive that would have blocked is recorded again.
    SendDatagram(Sender, Receiver, "thr.");
    ASSERT_TRUE(Signalled(Event));
    EXPECT_EQ(TakeEvents(Receiver, Event, Events), FD_READ);
}

TEST_F(FWinSockEventTest, DatagramSocketsAreWritableAndToldOfUnreachablePeers)
{
    SOCKET Sender = BoundDatagram();
    SOCKET Gone = BoundDatagram();
    // Once Gone is closed, no socket holds this port.
    const sockaddr_in Closed = Loopback(LocalPort(Gone));
    ASSERT_EQ(CloseTracked(Gone), 0);

    // A datagram socket is writable at once, so FD_WRITE alone is recorded first.
    ASSERT_EQ(WSAEventSelect(Sender, Event, FD_READ | FD_WRITE), 0);
    ASSERT_TRUE(Signalled(Event));
    WSANETWORKEVENTS Events;
    EXPECT_EQ(TakeEvents(Sender, Event, Events), FD_WRITE);

    // The port-unreachable reply to this datagram shows as a read event, and the receive then
    // fails with WSAECONNRESET.
    ASSERT_EQ(sendto(Sender, "x", 1, 0, reinterpret_cast<const sockaddr*>(&Closed), sizeof(Closed)), 1);
    ASSERT_TRUE(Signalled(Event));
    EXPECT_EQ(TakeEvents(Sender, Event, Events), FD_READ);
    char Buffer[4];
    EXPECT_EQ(recv(Sender, Buffer, sizeof(Buffer), 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST_F(FWinSockEventTest, StreamConnectReadAndClose)
{
    SOCKET Listening = Listener();
    // The listener has its own event so its accept can be told apart from the client's events.
    WSAEVENT AcceptEvent = WSACreateEvent();
    ASSERT_EQ(WSAEventSelect(Listening, AcceptEvent, FD_ACCEPT), 0);

    SOCKET Client = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    ASSERT_EQ(WSAEventSelect(Client, Event, FD_CONNECT | FD_READ | FD_CLOSE), 0);
    const sockaddr_in Address = Loopback(LocalPort(Listening));
    // On loopback the connect may end at once or give WSAEWOULDBLOCK; either way FD_CONNECT must
    // follow.
    if (connect(Client, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) == SOCKET_ERROR)
    {
        ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    }
    ASSERT_TRUE(Signalled(Event));
    WSANETWORKEVENTS Events;
    EXPECT_EQ(TakeEvents(Client, Event, Events), FD_CONNECT);
    EXPECT_EQ(Events.iErrorCode[FD_CONNECT_BIT], 0);

    ASSERT_TRUE(Signalled(AcceptEvent));
    EXPECT_EQ(TakeEvents(Listening, AcceptEvent, Events), FD_ACCEPT);
    SOCKET Server = Track(accept(Listening, nullptr, nullptr));
    ASSERT_NE(Server, INVALID_SOCKET);

    ASSERT_EQ(send(Server, "data", 4, 0), 4);
    ASSERT_TRUE(Signalled(Event));
    EXPECT_EQ(TakeEvents(Client, Event, Events), FD_READ);
    char Buffer[8];
    ASSERT_EQ(recv(Client, Buffer, sizeof(Buffer), 0), 4);

    ASSERT_EQ(CloseTracked(Server), 0);
    ASSERT_TRUE(Signalled(Event));
    // Only the close bit is checked, since other bits may be recorded with it.
    EXPECT_EQ(TakeEvents(Client, Event, Events) & FD_CLOSE, FD_CLOSE);
    EXPECT_EQ(Events.iErrorCode[FD_CLOSE_BIT], 0) << "a graceful close";

    // An event of 0 ends the listener's selection before its event is closed.
    ASSERT_EQ(WSAEventSelect(Listening, WSA_INVALID_EVENT, 0), 0);
    EXPECT_TRUE(WSACloseEvent(AcceptEvent));
}

TEST_F(FWinSockEventTest, FailedConnectIsToldWithItsError)
{
    SOCKET Closed = Listener();
    // Closing the listener leaves a loopback port that refuses connections.
    const sockaddr_in Refusing = Loopback(LocalPort(Closed));
    ASSERT_EQ(CloseTracked(Closed), 0);

    SOCKET Client = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    ASSERT_EQ(WSAEventSelect(Client, Event, FD_CONNECT | FD_CLOSE | FD_WRITE), 0);
    // A refusal returned by connect itself would record no event, so the test is skipped.
    if (connect(Client, reinterpret_cast<const sockaddr*>(&Refusing), sizeof(Refusing)) != SOCKET_ERROR
        || WSAGetLastError() != WSAEWOULDBLOCK)
    {
        GTEST_SKIP() << "the connection was refused synchronously";
    }
    ASSERT_TRUE(Signalled(Event));
    WSANETWORKEVENTS Events;
    // A refused connect records FD_CONNECT alone, although FD_WRITE and FD_CLOSE were asked for
    // too.
    EXPECT_EQ(TakeEvents(Client, Event, Events), FD_CONNECT) << "neither writable nor closed";
    EXPECT_EQ(Events.iErrorCode[FD_CONNECT_BIT], WSAECONNREFUSED);
}

TEST_F(FWinSockEventTest, SelectionChecksItsArguments)
{
    SOCKET Socket = BoundDatagram();
    EXPECT_EQ(WSAEventSelect(Socket, WSA_INVALID_EVENT, FD_READ), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_EQ(WSAEventSelect(INVALID_SOCKET, Event, FD_READ), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(WSAEnumNetworkEvents(Socket, Event, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    WSANETWORKEVENTS Events;
    // With no selection on the socket, enumerating still succeeds and reports no events.
    EXPECT_EQ(TakeEvents(Socket, WSA_INVALID_EVENT, Events), 0) << "no selection, nothing recorded";
}
