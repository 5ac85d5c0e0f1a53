/*
 * Tests FSocketBSD against the real WinSock stack over loopback. The tests cover datagram error
 * reporting, sends after a peer has closed, closing twice, and a stream connect and accept with
 * peeking and filling reads. They also cover flag translation and state probes, connection-state
 * queries, and option setters read back with getsockopt. Each test builds its sockets through the
 * FSocketsTest fixture helpers and reads the reason for each failure through Subsystem.LastError.
 */
#include "SocketsTestSupport.h"

#include <cstring>

TEST_F(FSocketsTest, OversizedDatagramGivesMessageSizeAndTheNextOneArrives)
{
    FSocketBSD* Sender = BoundDatagram();
    FSocketBSD* Receiver = BoundDatagram();
    FInternetAddressPtr To = Loopback(Receiver->GetPortNo());

    uint8 Big[600];
    for (int32 Index = 0; Index < 600; ++Index)
    {
        // Each byte is Index * 7 kept to its low 8 bits, so the contents are not all equal.
        Big[Index] = static_cast<uint8>(Index * 7);
    }
    int32 Sent = 0;
    ASSERT_TRUE(Sender->SendTo(Big, 600, Sent, *To));
    ASSERT_EQ(Sent, 600);
    ASSERT_TRUE(Sender->SendTo(reinterpret_cast<const uint8*>("after"), 5, Sent, *To));

    ASSERT_TRUE(WaitReadable(Receiver));
    // 576 bytes is smaller than the 600 sent, so the first read cannot hold the whole datagram.
    uint8 Buffer[576];
    int32 Read = 0;
    FInternetAddressPtr Source = Subsystem.NewAddress();
    // The oversized datagram fails with MessageSize yet still reports its source. It is gone
    // afterwards, so the next read returns the short datagram.
    EXPECT_FALSE(Receiver->RecvFrom(Buffer, sizeof(Buffer), Read, *Source));
    EXPECT_EQ(Subsystem.LastError(), ESocketErrors::MessageSize);
    EXPECT_EQ(Source->PortNumber(), Sender->GetPortNo());

    ASSERT_TRUE(WaitReadable(Receiver));
    ASSERT_TRUE(Receiver->RecvFrom(Buffer, sizeof(Buffer), Read, *Source));
    EXPECT_EQ(Read, 5);
    EXPECT_EQ(std::memcmp(Buffer, "after", 5), 0);
}

TEST_F(FSocketsTest, SendToAClosedPortGivesConnectionResetNamingThatPort)
{
    FSocketBSD* Sender = BoundDatagram();
    FSocketBSD* Gone = BoundDatagram();
    const int32 ClosedPort = Gone->GetPortNo();
    // Closing frees the port, so nothing listens there when the datagram arrives.
    ASSERT_TRUE(Gone->Close());

    int32 Sent = 0;
    ASSERT_TRUE(Sender->SendTo(reinterpret_cast<const uint8*>("ping"), 4, Sent, *Loopback(ClosedPort)));
    // The ICMP port-unreachable reply makes the sender readable, and WinSock reports it on the
    // next receive as a connection reset.
    ASSERT_TRUE(WaitReadable(Sender));

    uint8 Buffer[64];
    int32 Read = 0;
    FInternetAddressPtr Source = Subsystem.NewAddress();
    EXPECT_FALSE(Sender->RecvFrom(Buffer, sizeof(Buffer), Read, *Source));
    EXPECT_EQ(Subsystem.LastError(), ESocketErrors::ConnectionReset);
    // The error carries the address of the closed port as its source.
    EXPECT_EQ(Source->ToText(true), Loopback(ClosedPort)->ToText(true));

    // Reported once; the socket then has nothing to read.
    ASSERT_TRUE(Sender->SetNonBlocking(true));
    EXPECT_FALSE(Sender->RecvFrom(Buffer, sizeof(Buffer), Read, *Source));
    EXPECT_EQ(Subsystem.LastError(), ESocketErrors::WouldBlock);
}

TEST_F(FSocketsTest, SendOnAConnectionThePeerClosedFailsInsteadOfEndingTheProcess)
{
    FSocketBSD* Client = nullptr;
    FSocketBSD* Server = nullptr;
    ConnectedPair(Client, Server);
    ASSERT_TRUE(Server->Close());

    uint8 Data[32] = {};
    int32 Sent = 0;
    bool bSent = Client->Send(Data, sizeof(Data), Sent);
    // The first send can still succeed because the peer's reset has not arrived yet. Once the
    // reset makes the client readable, the second send must fail.
    if (bSent)
    {
        ASSERT_TRUE(WaitReadable(Client));
        bSent = Client->Send(Data, sizeof(Data), Sent);
    }
    EXPECT_FALSE(bSent);
    EXPECT_EQ(Subsystem.LastError(), ESocketErrors::ConnectionReset);
}

TEST_F(FSocketsTest, CloseTwice)
{
    FSocketBSD* Socket = NewDatagram();
    EXPECT_TRUE(Socket->Close());
    // Close replaces the native handle with INVALID_SOCKET, so the second Close and the Bind after
    // it both fail.
    EXPECT_EQ(Socket->GetNativeSocket(), INVALID_SOCKET);
    EXPECT_FALSE(Socket->Close());
    EXPECT_FALSE(Socket->Bind(*Loopback(0)));
}

TEST_F(FSocketsTest, StreamConnectAcceptAndPendingData)
{
    FSocketBSD* Listener = NewStream();
    ASSERT_TRUE(Listener->Bind(*Loopback(0)));
    ASSERT_TRUE(Listener->Listen(4));
    bool bWaiting = true;
    ASSERT_TRUE(Listener->HasWaitingConnection(bWaiting));
    // No client has connected yet, so the listener reports nothing waiting.
    EXPECT_FALSE(bWaiting);

    // A non-blocking connect under way still counts as success.
    FSocketBSD* Client = NewStream();
    ASSERT_TRUE(Client->SetNonBlocking(true));
    ASSERT_TRUE(Client->Connect(*Loopback(Listener->GetPortNo())));
    // The socket becoming writable within five seconds means the non-blocking connect finished.
    ASSERT_TRUE(Client->WaitFor(EWaitCondition::Write, FTimespan(0, 0, 0, 5, 0)));
    ASSERT_TRUE(WaitReadable(Listener));
    ASSERT_TRUE(Listener->HasWaitingConnection(bWaiting));
    EXPECT_TRUE(bWaiting);

    FInternetAddressPtr Peer = Subsystem.NewAddress();
    FSocketBSD* Server = Track(Listener->Accept(*Peer, TEXT("peer")));
    EXPECT_EQ(Server->GetSocketKind(), ESocketKind::Streaming);
    EXPECT_EQ(Server->GetDescription(), FString(TEXT("peer")));
    // Accept fills Peer with the client's address, whose port matches the client's local port. The
    // accepted socket's own address is the listener's address and port.
    EXPECT_EQ(Peer->PortNumber(), Client->GetPortNo());
    FInternetAddressPtr Local = Subsystem.NewAddress();
    Server->GetAddress(*Local);
    EXPECT_EQ(Local->ToText(true), Loopback(Listener->GetPortNo())->ToText(true));

    uint32 Pending = 99;
    // Pending starts at 99 to prove it is reset to 0 when nothing waits.
    EXPECT_FALSE(Server->HasPendingData(Pending));
    EXPECT_EQ(Pending, 0u);
    int32 Sent = 0;
    ASSERT_TRUE(Client->Send(reinterpret_cast<const uint8*>("hello"), 5, Sent));
    EXPECT_EQ(Client->QueryConnectionState(), EConnectionState::Connected);
    ASSERT_TRUE(WaitReadable(Server));
    EXPECT_TRUE(Server->HasPendingData(Pending));
    EXPECT_EQ(Pending, 5u);

    // Peeking leaves the bytes; filling waits for all of them.
    uint8 Buffer[8] = {};
    int32 Read = 0;
    // The peek with FillBuffer leaves the five bytes queued, so the plain FillBuffer read returns
    // the same five.
    ASSERT_TRUE(Server->Recv(Buffer, 5, Read, EReceiveFlags::Type(EReceiveFlags::PeekOnly | EReceiveFlags::FillBuffer)));
    EXPECT_EQ(Read, 5);
    ASSERT_TRUE(Server->Recv(Buffer, 5, Read, EReceiveFlags::FillBuffer));
    EXPECT_EQ(Read, 5);
    EXPECT_EQ(std::memcmp(Buffer, "hello", 5), 0);

    // A closed peer leaves the socket readable with nothing to read.
    ASSERT_TRUE(Client->Close());
    ASSERT_TRUE(WaitReadable(Server));
    // After the peer closes, the socket is readable for the end of stream, but HasPendingData is
    // false because no byte waits.
    EXPECT_FALSE(Server->HasPendingData(Pending));
    EXPECT_EQ(Pending, 0u);
}

TEST_F(FSocketsTest, ReceiveFlagsAndProbes)
{
    EXPECT_EQ(FSocketBSD::TranslateFlags(EReceiveFlags::None), 0);
    EXPECT_EQ(FSocketBSD::TranslateFlags(EReceiveFlags::PeekOnly), MSG_PEEK);
    EXPECT_EQ(FSocketBSD::TranslateFlags(EReceiveFlags::FillBuffer), MSG_WAITALL);
    // The unknown 0x40 bit is dropped, and only the two known flags translate.
    EXPECT_EQ(FSocketBSD::TranslateFlags(EReceiveFlags::Type(EReceiveFlags::PeekOnly | EReceiveFlags::FillBuffer | 0x40)),
        MSG_WAITALL | MSG_PEEK);

    FSocketBSD* Socket = BoundDatagram();
    // A query value outside the enumeration answers No rather than Failed; Failed appears only for
    // the closed socket below.
    EXPECT_EQ(Socket->ProbeState(static_cast<ESocketStateQuery>(3), FTimespan()), ESocketProbeResult::No);
    // Nothing was sent to this socket, so even a tiny wait finds it not readable.
    EXPECT_EQ(Socket->ProbeState(ESocketStateQuery::Readable, FTimespan(0, 0, 0, 0, 1)), ESocketProbeResult::No);
    EXPECT_EQ(Socket->ProbeState(ESocketStateQuery::Writable, FTimespan()), ESocketProbeResult::Yes);
    EXPECT_EQ(Socket->ProbeState(ESocketStateQuery::InError, FTimespan()), ESocketProbeResult::No);
    // ReadOrWrite succeeds on writability alone, while Read alone fails for the same socket.
    EXPECT_TRUE(Socket->WaitFor(EWaitCondition::ReadOrWrite, FTimespan()));
    EXPECT_FALSE(Socket->WaitFor(EWaitCondition::Read, FTimespan()));

    ASSERT_TRUE(Socket->Close());
    EXPECT_EQ(Socket->ProbeState(ESocketStateQuery::Readable, FTimespan()), ESocketProbeResult::Failed);
}

TEST_F(FSocketsTest, ConnectionStateFromProbesAndActivity)
{
    // Never active and nothing to report: a bound datagram socket can be written to.
    FSocketBSD* Idle = BoundDatagram();
    // No activity is recorded at first; the state query's successful probe records some.
    EXPECT_EQ(Idle->GetLastActivity().GetTicks(), 0);
    EXPECT_EQ(Idle->QueryConnectionState(), EConnectionState::Connected);
    EXPECT_GT(Idle->GetLastActivity().GetTicks(), 0) << "a successful probe counts as activity";

    FSocketBSD* Closed = NewStream();
    ASSERT_TRUE(Closed->Close());
    // A closed socket cannot be probed, and the query reports Broken.
    EXPECT_EQ(Closed->QueryConnectionState(), EConnectionState::Broken);
}

TEST_F(FSocketsTest, OptionSetters)
{
    FSocketBSD* Datagram = NewDatagram();
    FSocketBSD* Stream = NewStream();
    EXPECT_TRUE(Datagram->SetBroadcast(true));
    EXPECT_TRUE(Datagram->SetReuseAddr(true));
    EXPECT_TRUE(Datagram->SetMulticastLoopback(false));
    EXPECT_TRUE(Datagram->SetMulticastTtl(4));
    EXPECT_TRUE(Datagram->SetReportReceiveErrors(true));
    // 0x10003 & 0xFFFF = 3, so the 0x10000 bit of the time-out is dropped.
    EXPECT_TRUE(Stream->SetLinger(true, 0x10003));

    linger Linger = {};
    int Length = sizeof(Linger);
    ASSERT_EQ(getsockopt(Stream->GetNativeSocket(), SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&Linger), &Length), 0);
    EXPECT_EQ(Linger.l_onoff, 1);
    EXPECT_EQ(Linger.l_linger, 3) << "the low 16 bits of the time-out";

    // A size the system adjusts: the out value is the size in force.
    int32 NewSize = 0;
    // The system raises a 1-byte request, so NewSize is larger than asked and equals what
    // getsockopt then reads.
    EXPECT_TRUE(Datagram->SetSendBufferSize(1, NewSize));
    EXPECT_GT(NewSize, 1);
    int32 InForce = 0;
    Length = sizeof(InForce);
    ASSERT_EQ(getsockopt(Datagram->GetNativeSocket(), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<char*>(&InForce), &Length), 0);
    EXPECT_EQ(NewSize, InForce);
    EXPECT_TRUE(Datagram->SetReceiveBufferSize(65536, NewSize));
    // At least the requested size is in force, and the system may give more.
    EXPECT_GE(NewSize, 65536);

    ASSERT_TRUE(Datagram->Close());
    // On a closed socket the setter fails.
    EXPECT_FALSE(Datagram->SetSendBufferSize(4096, NewSize));
}
