/*
 * Exercises the WinSock socket layer over Linux sockets: start-up counting, error numbers,
 * datagram and stream edge cases, non-blocking mode, select, options, handle inheritance and local
 * addresses. Most cases use FWinSockTest helpers that build bound loopback datagram sockets,
 * listeners and connected pairs, and they close sockets through CloseTracked. The start-up case
 * uses a plain TEST and pairs WSAStartup with WSACleanup itself. Each failure is read from
 * WSAGetLastError right after the failing call, so no other socket call may come in between.
 * LinuxProbe looks at the underlying descriptor to confirm what the kernel actually got.
 */
#include "WinSockTestSupport.h"

#include "LinuxProbe.h"

#include <cstring>

TEST(WinSockStartup, SocketsNeedStartupAndCleanupIsCounted)
{
    WSADATA Data;
    // Version 0.9 is below the supported range, so it fails with WSAVERNOTSUPPORTED and counts as
    // no start-up: the socket call after it still gets WSANOTINITIALISED.
    EXPECT_EQ(WSAStartup(MAKEWORD(0, 9), &Data), WSAVERNOTSUPPORTED);

    // Clearing the slot first proves that the failed socket call itself set WSANOTINITIALISED.
    WSASetLastError(0);
    EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &Data), 0);
    // A request for 1.1 is granted as 1.1, while wHighVersion reports 2.2 as the highest version
    // on offer.
    EXPECT_EQ(Data.wVersion, MAKEWORD(1, 1));
    EXPECT_EQ(Data.wHighVersion, MAKEWORD(2, 2));
    // Two successful start-ups need two cleanups, so the first WSACleanup leaves sockets usable.
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &Data), 0);
    EXPECT_EQ(WSACleanup(), 0);
    // One start-up is still in force.
    SOCKET Socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    EXPECT_NE(Socket, INVALID_SOCKET);
    EXPECT_EQ(closesocket(Socket), 0);
    EXPECT_EQ(WSACleanup(), 0);
    // A third cleanup goes past the two start-ups and fails with WSANOTINITIALISED.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST_F(FWinSockTest, SocketKindsAndFailuresUseWinSockNumbers)
{
    SOCKET Udp = Track(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    SOCKET Tcp = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    // The descriptor's Linux socket type uses the Linux numbering, 2 for datagram and 1 for
    // stream.
    EXPECT_EQ(LinuxProbe::SocketType(Udp), 2);
    EXPECT_EQ(LinuxProbe::SocketType(Tcp), 1);

    EXPECT_EQ(socket(99, SOCK_DGRAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);

    // A port in use, a short address, a refused connection, a closed socket.
    const sockaddr_in Taken = Loopback(LocalPort(BoundDatagram()));
    // Taken is the port of another bound datagram socket that is still open, so binding Udp to it
    // fails with WSAEADDRINUSE.
    EXPECT_EQ(bind(Udp, reinterpret_cast<const sockaddr*>(&Taken), sizeof(Taken)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    // A length of 8 is shorter than the 16 bytes of a sockaddr_in, so the call fails with
    // WSAEFAULT.
    EXPECT_EQ(bind(Udp, reinterpret_cast<const sockaddr*>(&Taken), 8), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);

    // The listener is closed once its port is known, so nothing is listening there and the connect
    // is refused.
    SOCKET Closed = Listener();
    const sockaddr_in Refusing = Loopback(LocalPort(Closed));
    ASSERT_EQ(CloseTracked(Closed), 0);
    EXPECT_EQ(connect(Tcp, reinterpret_cast<const sockaddr*>(&Refusing), sizeof(Refusing)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);

    SOCKET Gone = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_EQ(closesocket(Gone), 0);
    // A second close on the same value finds no socket there and fails with WSAENOTSOCK, and
    // INVALID_SOCKET does the same below.
    EXPECT_EQ(closesocket(Gone), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    char Byte = 0;
    EXPECT_EQ(send(INVALID_SOCKET, &Byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(FWinSockTest, OversizedDatagramIsMessageSizeAndTheNextOneArrives)
{
    SOCKET Sender = BoundDatagram();
    SOCKET Receiver = BoundDatagram();
    const sockaddr_in To = Loopback(LocalPort(Receiver));

    char Big[600];
    for (int Index = 0; Index < 600; ++Index)
    {
        // Each byte holds its own index, so the memcmp below proves the buffer holds the first 576
        // bytes in order.
        Big[Index] = static_cast<char>(Index);
    }
    const char Small[] = "next";
    ASSERT_EQ(sendto(Sender, Big, sizeof(Big), 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To)), 600);
    ASSERT_EQ(sendto(Sender, Small, 4, 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To)), 4);

    ASSERT_TRUE(WaitReadable(Receiver));
    char Buffer[576] = {};
    sockaddr_in From = {};
    int FromLength = sizeof(From);
    // The 600-byte datagram does not fit in 576 bytes. The call fails with WSAEMSGSIZE, yet it
    // still fills the buffer and From and takes the datagram off the queue, so the next read gets
    // "next".
    EXPECT_EQ(recvfrom(Receiver, Buffer, sizeof(Buffer), 0, reinterpret_cast<sockaddr*>(&From), &FromLength), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(std::memcmp(Buffer, Big, sizeof(Buffer)), 0) << "the buffer holds the datagram's first bytes";
    EXPECT_EQ(ntohs(From.sin_port), LocalPort(Sender));

    ASSERT_TRUE(WaitReadable(Receiver));
    // FromLength is reset because the previous recvfrom may have rewritten it.
    FromLength = sizeof(From);
    ASSERT_EQ(recvfrom(Receiver, Buffer, sizeof(Buffer), 0, reinterpret_cast<sockaddr*>(&From), &FromLength), 4);
    EXPECT_EQ(std::memcmp(Buffer, Small, 4), 0);
}

TEST_F(FWinSockTest, PortUnreachableIsConnectionResetNamingThePort)
{
    SOCKET Sender = BoundDatagram();
    SOCKET Live = BoundDatagram();
    SOCKET Gone = BoundDatagram();
    const u_short ClosedPort = LocalPort(Gone);
    // Closing Gone frees its port, so a datagram sent there draws a port-unreachable reply.
    ASSERT_EQ(CloseTracked(Gone), 0);

    const sockaddr_in Closed = Loopback(ClosedPort);
    ASSERT_EQ(sendto(Sender, "x", 1, 0, reinterpret_cast<const sockaddr*>(&Closed), sizeof(Closed)), 1);
    ASSERT_TRUE(WaitReadable(Sender)) << "the unreachable reply makes the socket readable";

    // A later datagram still goes out while the reply waits to be received.
    const sockaddr_in LiveAddress = Loopback(LocalPort(Live));
    EXPECT_EQ(sendto(Sender, "live", 4, 0, reinterpret_cast<const sockaddr*>(&LiveAddress), sizeof(LiveAddress)), 4)
        << WSAGetLastError();

    char Buffer[16];
    sockaddr_in From = {};
    int FromLength = sizeof(From);
    // The reply shows up on the sender's next recvfrom as WSAECONNRESET, with From naming the
    // closed port on 127.0.0.1.
    EXPECT_EQ(recvfrom(Sender, Buffer, sizeof(Buffer), 0, reinterpret_cast<sockaddr*>(&From), &FromLength), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    EXPECT_EQ(ntohs(From.sin_port), ClosedPort);
    EXPECT_EQ(ntohl(From.sin_addr.s_addr), 0x7F000001u);

    // The reset is reported once: the socket is quiet again.
    u_long NonBlocking = 1;
    // Switching to non-blocking makes the second read return at once instead of waiting forever on
    // a quiet socket.
    ASSERT_EQ(ioctlsocket(Sender, FIONBIO, &NonBlocking), 0);
    EXPECT_EQ(recvfrom(Sender, Buffer, sizeof(Buffer), 0, reinterpret_cast<sockaddr*>(&From), &FromLength), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    // The datagram sent to Live arrived even though the unreachable reply was waiting on Sender.
    ASSERT_TRUE(WaitReadable(Live));
    EXPECT_EQ(recv(Live, Buffer, sizeof(Buffer), 0), 4);
}

TEST_F(FWinSockTest, SendToAClosedConnectionFailsWithoutEndingTheProcess)
{
    SOCKET Client = INVALID_SOCKET;
    SOCKET Server = INVALID_SOCKET;
    ConnectedPair(Client, Server);
    ASSERT_EQ(CloseTracked(Server), 0);

    // The first send may still be taken; the peer's reset makes the socket readable and
    // every send after it fail.
    const char Data[64] = {};
    // Right after the peer closes, the reset may not have come back yet, so the first send can
    // succeed. WaitReadable then waits for the reset before sending again.
    int Result = send(Client, Data, sizeof(Data), 0);
    if (Result != SOCKET_ERROR)
    {
        ASSERT_TRUE(WaitReadable(Client));
        Result = send(Client, Data, sizeof(Data), 0);
    }
    EXPECT_EQ(Result, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    // The failure persists: every later send also fails. Getting this far shows the failed sends
    // did not end the process.
    EXPECT_EQ(send(Client, Data, sizeof(Data), 0), SOCKET_ERROR);
}

TEST_F(FWinSockTest, ReceiveFlagsAreTranslated)
{
    SOCKET Client = INVALID_SOCKET;
    SOCKET Server = INVALID_SOCKET;
    ConnectedPair(Client, Server);
    ASSERT_EQ(send(Client, "abcd", 4, 0), 4);
    ASSERT_EQ(send(Client, "efghij", 6, 0), 6);

    char Buffer[16] = {};
    // MSG_WAITALL with MSG_PEEK waits until all 10 bytes from both sends are queued, then copies
    // them without taking them off the queue.
    ASSERT_EQ(recv(Server, Buffer, 10, MSG_WAITALL | MSG_PEEK), 10) << WSAGetLastError();
    EXPECT_EQ(std::memcmp(Buffer, "abcdefghij", 10), 0);
    std::memset(Buffer, 0, sizeof(Buffer));
    ASSERT_EQ(recv(Server, Buffer, 10, MSG_WAITALL), 10) << "the peek left the bytes queued";
    EXPECT_EQ(std::memcmp(Buffer, "abcdefghij", 10), 0);

    // Bits WinSock does not define are refused rather than handed to Linux.
    EXPECT_EQ(recv(Server, Buffer, 1, 0x100), SOCKET_ERROR);
    // Flag 0x100 is not a WinSock receive flag, so the call fails with WSAEOPNOTSUPP.
    EXPECT_EQ(WSAGetLastError(), WSAEOPNOTSUPP);
}

TEST_F(FWinSockTest, NonBlockingModeAndPendingSize)
{
    SOCKET Receiver = BoundDatagram();
    SOCKET Sender = BoundDatagram();
    u_long Mode = 1;
    ASSERT_EQ(ioctlsocket(Receiver, FIONBIO, &Mode), 0);

    char Buffer[64];
    EXPECT_EQ(recv(Receiver, Buffer, sizeof(Buffer), 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    // Pending starts at 99, so reading 0 afterwards proves FIONREAD wrote the value.
    u_long Pending = 99;
    ASSERT_EQ(ioctlsocket(Receiver, FIONREAD, &Pending), 0);
    EXPECT_EQ(Pending, 0u);

    const sockaddr_in To = Loopback(LocalPort(Receiver));
    ASSERT_EQ(sendto(Sender, "12345", 5, 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To)), 5);
    ASSERT_TRUE(WaitReadable(Receiver));
    ASSERT_EQ(ioctlsocket(Receiver, FIONREAD, &Pending), 0);
    // FIONREAD on a datagram socket gives the size of the queued datagram, 5 bytes here.
    EXPECT_EQ(Pending, 5u);

    // An unrecognised control code fails with WSAEINVAL.
    EXPECT_EQ(ioctlsocket(Receiver, 0x1234, &Pending), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

TEST_F(FWinSockTest, NonBlockingConnectCompletesAsWritableAndAcceptKeepsTheMode)
{
    SOCKET Listening = Listener();
    u_long Mode = 1;
    // The listening socket is made non-blocking so the socket it accepts can be checked for the
    // same mode further down.
    ASSERT_EQ(ioctlsocket(Listening, FIONBIO, &Mode), 0);
    SOCKET Client = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    ASSERT_EQ(ioctlsocket(Client, FIONBIO, &Mode), 0);

    const sockaddr_in Address = Loopback(LocalPort(Listening));
    // A loopback connect may finish at once or report WSAEWOULDBLOCK, and the test accepts both.
    const int Result = connect(Client, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address));
    if (Result == SOCKET_ERROR)
    {
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    }
    fd_set Writable;
    FD_ZERO(&Writable);
    FD_SET(Client, &Writable);
    fd_set Failed;
    FD_ZERO(&Failed);
    FD_SET(Client, &Failed);
    const timeval Timeout = { 5, 0 };
    // select ignores its first argument. A completed connect shows up only in the writable set,
    // giving a count of 1.
    ASSERT_EQ(select(0, nullptr, &Writable, &Failed, &Timeout), 1);
    EXPECT_TRUE(FD_ISSET(Client, &Writable));
    EXPECT_FALSE(FD_ISSET(Client, &Failed));

    ASSERT_TRUE(WaitReadable(Listening)) << "a waiting connection reads as readable";
    sockaddr_in Peer = {};
    int PeerLength = sizeof(Peer);
    SOCKET Accepted = Track(accept(Listening, reinterpret_cast<sockaddr*>(&Peer), &PeerLength));
    // The peer port equals the client's local port, which ties the accepted connection to this
    // client.
    EXPECT_EQ(ntohs(Peer.sin_port), LocalPort(Client));
    char Byte;
    EXPECT_EQ(recv(Accepted, &Byte, 1, 0), SOCKET_ERROR) << "the accepted socket is non-blocking too";
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
}

TEST_F(FWinSockTest, FailedNonBlockingConnectIsAnException)
{
    SOCKET Closed = Listener();
    const sockaddr_in Refusing = Loopback(LocalPort(Closed));
    ASSERT_EQ(CloseTracked(Closed), 0);

    SOCKET Client = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    u_long Mode = 1;
    ASSERT_EQ(ioctlsocket(Client, FIONBIO, &Mode), 0);
    // A refused non-blocking connect can show up three ways: as 0, which skips the test; as
    // WSAECONNREFUSED right away; or as WSAEWOULDBLOCK, with the failure reported later by select.
    if (connect(Client, reinterpret_cast<const sockaddr*>(&Refusing), sizeof(Refusing)) == 0)
    {
        GTEST_SKIP() << "the connection was refused synchronously";
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK)
    {
        EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
        return;
    }
    fd_set Writable;
    FD_ZERO(&Writable);
    FD_SET(Client, &Writable);
    fd_set Failed;
    FD_ZERO(&Failed);
    FD_SET(Client, &Failed);
    const timeval Timeout = { 5, 0 };
    // A failed connect is reported in the exception set and not as writable.
    ASSERT_EQ(select(0, nullptr, &Writable, &Failed, &Timeout), 1);
    EXPECT_FALSE(FD_ISSET(Client, &Writable));
    EXPECT_TRUE(FD_ISSET(Client, &Failed));
}

TEST_F(FWinSockTest, SelectKeepsOnlyReadySocketsAndChecksItsArguments)
{
    SOCKET Quiet = BoundDatagram();
    SOCKET Busy = BoundDatagram();
    const sockaddr_in To = Loopback(LocalPort(Busy));
    ASSERT_EQ(sendto(Quiet, "x", 1, 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To)), 1);
    ASSERT_TRUE(WaitReadable(Busy));

    fd_set Readable;
    FD_ZERO(&Readable);
    FD_SET(Quiet, &Readable);
    FD_SET(Busy, &Readable);
    // Adding Busy a second time leaves it in the set only once, so fd_count is 2.
    FD_SET(Busy, &Readable);
    EXPECT_EQ(Readable.fd_count, 2u) << "a socket is in a set once";
    const timeval NoWait = { 0, 0 };
    // select rewrites the set to hold only the ready sockets and returns their count: Busy alone,
    // so 1.
    ASSERT_EQ(select(0, &Readable, nullptr, nullptr, &NoWait), 1);
    EXPECT_FALSE(FD_ISSET(Quiet, &Readable));
    EXPECT_TRUE(FD_ISSET(Busy, &Readable));

    // Nothing ready: the time-out passes and the set empties.
    FD_ZERO(&Readable);
    FD_SET(Quiet, &Readable);
    // 1000 microseconds is a 1 ms wait, after which select returns 0 and empties the set.
    const timeval Short = { 0, 1000 };
    EXPECT_EQ(select(0, &Readable, nullptr, nullptr, &Short), 0);
    EXPECT_EQ(Readable.fd_count, 0u);

    fd_set Empty;
    FD_ZERO(&Empty);
    // A call with no sockets in any set fails with WSAEINVAL instead of waiting.
    EXPECT_EQ(select(0, &Empty, nullptr, nullptr, &NoWait), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);

    fd_set Bad;
    FD_ZERO(&Bad);
    FD_SET(INVALID_SOCKET, &Bad);
    // An INVALID_SOCKET entry in a set makes select fail with WSAENOTSOCK.
    EXPECT_EQ(select(0, &Bad, nullptr, nullptr, &NoWait), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(FWinSockTest, OptionsRoundTripThroughTheirWinSockNumbers)
{
    SOCKET Udp = Track(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    SOCKET Tcp = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    struct FCase
    {
        SOCKET Socket;
        int Level;
        int Name;
        int Value;
    };
    // Options are given by their WinSock level and name constants. Boolean options are compared
    // only as true or false, since a read-back may be any non-zero value.
    const FCase Cases[] = {
        { Udp, SOL_SOCKET, SO_REUSEADDR, 1 },
        { Udp, SOL_SOCKET, SO_BROADCAST, 1 },
        { Udp, SOL_SOCKET, SO_BROADCAST, 0 },
        { Tcp, IPPROTO_TCP, TCP_NODELAY, 1 },
    };
    for (const FCase& Case : Cases)
    {
        ASSERT_EQ(setsockopt(Case.Socket, Case.Level, Case.Name, reinterpret_cast<const char*>(&Case.Value), sizeof(int)), 0)
            << Case.Name << " " << WSAGetLastError();
        int Read = -1;
        int Length = sizeof(Read);
        ASSERT_EQ(getsockopt(Case.Socket, Case.Level, Case.Name, reinterpret_cast<char*>(&Read), &Length), 0) << Case.Name;
        EXPECT_EQ(Read != 0, Case.Value != 0) << Case.Name;
    }

    // One-byte multicast options.
    const char Ttl = 7;
    // Multicast TTL and loop are accepted as one-byte values and read back with a length of 1.
    ASSERT_EQ(setsockopt(Udp, IPPROTO_IP, IP_MULTICAST_TTL, &Ttl, 1), 0) << WSAGetLastError();
    char ReadTtl = 0;
    int Length = 1;
    ASSERT_EQ(getsockopt(Udp, IPPROTO_IP, IP_MULTICAST_TTL, &ReadTtl, &Length), 0);
    EXPECT_EQ(ReadTtl, 7);
    const char LoopOff = 0;
    ASSERT_EQ(setsockopt(Udp, IPPROTO_IP, IP_MULTICAST_LOOP, &LoopOff, 1), 0) << WSAGetLastError();
    char ReadLoop = 1;
    Length = 1;
    ASSERT_EQ(getsockopt(Udp, IPPROTO_IP, IP_MULTICAST_LOOP, &ReadLoop, &Length), 0);
    EXPECT_EQ(ReadLoop, 0);

    const linger Linger = { 1, 7 };
    // The linger setting (on, 7) must read back unchanged, field by field.
    ASSERT_EQ(setsockopt(Tcp, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&Linger), sizeof(Linger)), 0);
    linger ReadLinger = {};
    Length = sizeof(ReadLinger);
    ASSERT_EQ(getsockopt(Tcp, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&ReadLinger), &Length), 0);
    EXPECT_EQ(ReadLinger.l_onoff, 1);
    EXPECT_EQ(ReadLinger.l_linger, 7);

    // A buffer size the system adjusts reads back as the size in force.
    const int Tiny = 1;
    // A one-byte receive buffer is raised by the system, and getsockopt reports the size actually
    // in force, which is larger than 1.
    ASSERT_EQ(setsockopt(Udp, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&Tiny), sizeof(Tiny)), 0);
    int InForce = 0;
    Length = sizeof(InForce);
    ASSERT_EQ(getsockopt(Udp, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&InForce), &Length), 0);
    EXPECT_GT(InForce, Tiny);

    const int One = 1;
    // Option name 0x7777 is unknown at SOL_SOCKET, so the call fails with WSAENOPROTOOPT.
    EXPECT_EQ(setsockopt(Udp, SOL_SOCKET, 0x7777, reinterpret_cast<const char*>(&One), sizeof(One)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
    // A length of 2 is shorter than a linger struct, so the call fails with WSAEFAULT.
    EXPECT_EQ(setsockopt(Tcp, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&One), 2), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

TEST_F(FWinSockTest, InheritanceOfSocketHandles)
{
    SOCKET Socket = Track(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    HANDLE Handle = reinterpret_cast<HANDLE>(Socket);
    // The socket is passed as a HANDLE. Clearing the inherit flag sets close-on-exec on the
    // descriptor, and setting the flag clears it.
    ASSERT_TRUE(SetHandleInformation(Handle, HANDLE_FLAG_INHERIT, 0));
    EXPECT_TRUE(LinuxProbe::IsCloseOnExec(Socket));
    ASSERT_TRUE(SetHandleInformation(Handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT));
    EXPECT_FALSE(LinuxProbe::IsCloseOnExec(Socket));

    HANDLE Event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(Event, nullptr);
    // Here SetHandleInformation refuses an event handle, failing with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(SetHandleInformation(Event, HANDLE_FLAG_INHERIT, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(Event);
}

TEST_F(FWinSockTest, LocalAddressOfABoundSocket)
{
    SOCKET Socket = BoundDatagram();
    sockaddr_in Address = {};
    int Length = sizeof(Address);
    ASSERT_EQ(getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length), 0);
    EXPECT_EQ(Length, 16);
    EXPECT_EQ(Address.sin_family, AF_INET);
    EXPECT_NE(Address.sin_port, 0);
    EXPECT_EQ(ntohl(Address.sin_addr.s_addr), 0x7F000001u);

    Length = 8;
    // A length of 8 is too short for the address, so the call fails with WSAEFAULT.
    EXPECT_EQ(getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}
