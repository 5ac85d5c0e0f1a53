// The UDP driver over real loopback sockets: binding, the per-frame receive loop, peers'
// unreachable ports, who may open a connection, and the texts the driver and its
// connections describe themselves with.
#include "IpNetTestSupport.h"

#include "Engine/EngineBaseTypes.h"
#include "Serialization/BitWriter.h"
#include "Socket.h"
#include "SocketSubsystem.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
    // One packet holding one reliable bunch with 8 payload bits, optionally after an ack.
    struct FPacketSpec
    {
        // Names the case in failure messages.
        const char* Name;
        // Writes an acknowledgement of packet 0 before the bunch.
        bool bAckFirst;
        // Writes the open and close bits; without this flag they are left out.
        bool bControl;
        bool bOpen;
        bool bClose;
        // Channel index, written against MaxChannels.
        int32 ChIndex;
        // Channel type, written against EChannelType::MAX.
        int32 ChType;
    };

    // Writes the bits in this order: packet id 1; with bAckFirst, a 1 bit and an ack of packet 0;
    // a 0 bit; the control flag with its open and close bits, plus one more 0 bit after a close; a
    // 1 bit; the channel index; three 0 bits; channel sequence 1; the channel type; a payload
    // length of 8 bits; a payload byte of 0; and a final 1 bit.
    TArray<uint8> BuildPacket(const FPacketSpec& Spec)
    {
        FBitWriter Writer(0, true);
        Writer.AppendIntUnclamped(1, MaxPacketId);
        if (Spec.bAckFirst)
        {
            Writer.AppendBit(true);
            Writer.AppendIntUnclamped(0, MaxPacketId);
        }
        Writer.AppendBit(false);
        Writer.AppendBit(Spec.bControl);
        if (Spec.bControl)
        {
            Writer.AppendBit(Spec.bOpen);
            Writer.AppendBit(Spec.bClose);
            if (Spec.bClose)
            {
                Writer.AppendBit(false);
            }
        }
        Writer.AppendBit(true);
        Writer.AppendIntUnclamped(uint32(Spec.ChIndex), MaxChannels);
        Writer.AppendBit(false);
        Writer.AppendBit(false);
        Writer.AppendBit(false);
        Writer.AppendIntUnclamped(1, MaxChSequence);
        Writer.AppendIntUnclamped(uint32(Spec.ChType), EChannelType::MAX);
        Writer.AppendIntUnclamped(8, UIpConnection::DefaultMaxPacket * 8);
        Writer.AppendIntUnclamped(0, 256);
        Writer.AppendBit(true);
        TArray<uint8> Bytes;
        // Only whole bytes are copied, so the receiver gets the bit stream padded up to a byte
        // boundary.
        Bytes.Append(Writer.GetData(), int32(Writer.GetNumBytes()));
        return Bytes;
    }

    // A datagram socket bound to 127.0.0.1 on a port the system picks.
    FSocket* NewLoopbackSocket(ISocketSubsystem* Subsystem, int32& OutPort)
    {
        // If binding fails, the EXPECT records the failure but the socket is still returned;
        // OutPort is 0 only when no socket was made.
        FSocket* Socket = Subsystem->NewSocket(FName(TEXT("DGram")), TEXT("test peer"));
        FInternetAddressPtr Local = Subsystem->NewAddress(0x7f000001, 0);
        EXPECT_TRUE(Socket != nullptr && Socket->Bind(*Local));
        OutPort = Socket != nullptr ? Socket->GetPortNo() : 0;
        return Socket;
    }

    // A settable clock that a test installs as the driver's RealTimeClock, so once-a-second log
    // throttling can be stepped exactly.
    double GTestClockSeconds = 0.0;
    double TestClock() { return GTestClockSeconds; }
}

// A blocker socket holds one port, and each case asks for that port or for 0, with a set number of
// further ports to try.
TEST_F(IpNetDriverTest, ListenBindsTheAskedPortOrTheNextFreeWithinItsTries)
{
    int32 Taken = 0;
    FSocket* Blocker = NewLoopbackSocket(SocketSubsystem, Taken);
    ASSERT_NE(Taken, 0);

    struct FCase
    {
        const char* Name;
        bool bAskTaken;
        int32 MaxPortCountToTry;
        bool bBinds;
    };
    // With no further tries, the taken port fails and its number appears in the error. With 2
    // tries, the driver lands on Taken+1 or Taken+2 and writes that into the URL. Port 0 binds a
    // port the system picks, but URL.Port stays 0.
    const FCase Cases[] = {
        {"taken port, no further tries", true, 0, false},
        {"taken port, two further tries", true, 2, true},
        {"port 0 is tried once and stays 0 in the URL", false, 0, true},
    };
    for (const FCase& Case : Cases)
    {
        FIpTestNotify Notify;
        UIpNetDriver* Driver = NewDriver();
        Driver->MaxPortCountToTry = Case.MaxPortCountToTry;
        FURL URL;
        URL.Port = Case.bAskTaken ? Taken : 0;
        FString Error;
        // Passing false asks InitListen for an ordinary listener, not a reuse of an existing
        // socket.
        const bool bListening = Driver->InitListen(&Notify, URL, false, Error);
        EXPECT_EQ(bListening, Case.bBinds) << Case.Name << ": " << Utf8(Error);
        if (!Case.bBinds)
        {
            EXPECT_TRUE(Error.Contains(FString::Printf(TEXT("binding to port %i failed"), Taken))) << Utf8(Error);
            continue;
        }
        const int32 Bound = BoundPort(Driver);
        if (Case.bAskTaken)
        {
            EXPECT_GT(Bound, Taken) << Case.Name;
            EXPECT_LE(Bound, Taken + Case.MaxPortCountToTry) << Case.Name;
            EXPECT_EQ(URL.Port, Bound) << Case.Name;
        }
        else
        {
            EXPECT_NE(Bound, 0) << Case.Name;
            EXPECT_EQ(URL.Port, 0) << Case.Name;
        }
        EXPECT_TRUE(Driver->IsNetResourceValid());
        // AttachToWorld(nullptr) only moves the tick bindings. DetachFromWorld releases the
        // socket, so IsNetResourceValid turns false.
        Driver->AttachToWorld(nullptr);
        EXPECT_TRUE(Driver->IsNetResourceValid()) << "moving the tick bindings keeps the socket";
        Driver->DetachFromWorld();
        EXPECT_FALSE(Driver->IsNetResourceValid()) << "the socket goes with the world";
    }
    SocketSubsystem->DeleteSocket(Blocker);
}

// InitConnect alone, with no datagram exchanged, must leave a connecting server connection with
// the default packet sizes and channel 0 already made as the control channel.
TEST_F(IpNetDriverTest, ConnectMakesAPendingServerConnectionWithItsControlChannel)
{
    FIpTestNotify ServerNotify;
    UIpNetDriver* Server = NewListeningDriver(ServerNotify);
    FIpTestNotify ClientNotify;
    UIpNetDriver* Client = NewDriver();
    FURL URL;
    URL.Host = TEXT("127.0.0.1");
    URL.Port = BoundPort(Server);
    FString Error;
    ASSERT_TRUE(Client->InitConnect(&ClientNotify, URL, Error)) << Utf8(Error);

    UIpConnection* Connection = Cast<UIpConnection>(Client->ServerConnection);
    ASSERT_NE(Connection, nullptr);
    EXPECT_EQ(Connection->State, int32(USOCK_Connecting));
    EXPECT_EQ(Connection->MaxPacket, UIpConnection::DefaultMaxPacket);
    EXPECT_EQ(Connection->PacketHeaderOverhead, UIpConnection::DefaultPacketOverhead);
    ASSERT_NE(Connection->ChannelTable[0], nullptr);
    EXPECT_EQ(Connection->ChannelTable[0]->ChType, int32(EChannelType::Control));
    EXPECT_EQ(Connection->LowLevelGetRemoteAddress(true), FString::Printf(TEXT("127.0.0.1:%i"), URL.Port));
    EXPECT_EQ(Connection->RemoteAddressAsInt(), int32(0x7f000001));
    EXPECT_EQ(Connection->RemotePort(), URL.Port);
    EXPECT_EQ(Client->LowLevelGetNetworkNumber(), TEXT("127.0.0.1:0")) << "a client asks for any port";
}

TEST_F(IpNetDriverTest, ClientAndServerCarryTheLoginExchangeOverLoopback)
{
    FIpTestNotify ServerNotify;
    UIpNetDriver* Server = NewListeningDriver(ServerNotify);
    FIpTestNotify ClientNotify;
    UIpNetDriver* Client = NewDriver();
    FURL URL;
    URL.Host = TEXT("127.0.0.1");
    URL.Port = BoundPort(Server);
    FString Error;
    ASSERT_TRUE(Client->InitConnect(&ClientNotify, URL, Error)) << Utf8(Error);

    uint8 bLittleEndian = 1;
    // An arbitrary version, checked to arrive unchanged in ServerNotify.HelloVersions.
    uint32 Version = 0x1234;
    FNetControlMessage<EControlMessage::Hello>::Send(Client->ServerConnection, bLittleEndian, Version);
    // Only Hello is sent by hand; each later message is the notify's answer to the previous one.
    Client->ServerConnection->FlushPacket();

    // Hello, Challenge, Login, Welcome, Join: one datagram each way per step.
    for (int32 Step = 0; Step < 5; ++Step)
    {
        // Even steps are received by the server and odd steps by the client: step 0 is Hello, 1
        // Challenge, 2 Login, 3 Welcome and 4 Join.
        UIpNetDriver* Receiver = Step % 2 == 0 ? Server : Client;
        ASSERT_TRUE(WaitForDatagram(Receiver)) << "step " << Step;
        Receiver->DispatchIncoming(0.1f);
    }

    // Every datagram of the exchange comes from the same client address, so the server keeps a
    // single connection for it.
    ASSERT_EQ(Server->ClientConnections.Num(), 1) << "the known peer keeps its one connection";
    UNetConnection* Accepted = Server->ClientConnections[0];
    EXPECT_EQ(ServerNotify.Accepted.Num(), 1);
    EXPECT_EQ(Accepted->State, int32(USOCK_Ready));
    EXPECT_EQ(Accepted->URL.Host, TEXT("127.0.0.1"));
    EXPECT_EQ(Accepted->RemotePort(), BoundPort(Client));
    ASSERT_EQ(ServerNotify.HelloVersions.Num(), 1);
    EXPECT_EQ(ServerNotify.HelloVersions[0], 0x1234u);
    ASSERT_EQ(ClientNotify.Challenges.Num(), 1);
    // The client must receive exactly the challenge the server notify chose, and the server must
    // receive the client's login URL unchanged.
    EXPECT_EQ(ClientNotify.Challenges[0], ServerNotify.ChallengeToSend);
    ASSERT_EQ(ServerNotify.LoginURLs.Num(), 1);
    EXPECT_EQ(ServerNotify.LoginURLs[0], ClientNotify.LoginURLToSend);
    ASSERT_EQ(ClientNotify.WelcomeLevels.Num(), 1);
    EXPECT_EQ(ClientNotify.WelcomeLevels[0], TEXT("/Game/Maps/Entry"));
    EXPECT_EQ(ServerNotify.Joins, 1);
    EXPECT_EQ(ClientNotify.AcceptQuestions, 0) << "the server's answers come from the server connection";
    EXPECT_EQ(Client->ServerConnection->State, int32(USOCK_Connecting)) << "the client's state is its login's to change";
}

// The peer sends a 600-byte zero datagram and then a valid login. The first receive call must drop
// the long one and return without reading the login, which waits for the next call.
TEST_F(IpNetDriverTest, ADatagramLongerThanTheBufferIsLostAndEndsTheFramesLoop)
{
    FIpTestNotify Notify;
    UIpNetDriver* Server = NewListeningDriver(Notify);
    int32 PeerPort = 0;
    FSocket* Peer = NewLoopbackSocket(SocketSubsystem, PeerPort);
    FInternetAddressPtr ServerAddress = SocketSubsystem->NewAddress(0x7f000001, BoundPort(Server));

    TArray<uint8> Long;
    Long.AddZeroed(600);
    const TArray<uint8> Login = MakeLoginDatagram();
    int32 Sent = 0;
    ASSERT_TRUE(Peer->SendTo(Long.GetData(), Long.Num(), Sent, *ServerAddress));
    ASSERT_TRUE(Peer->SendTo(Login.GetData(), Login.Num(), Sent, *ServerAddress));

    ASSERT_TRUE(WaitForDatagram(Server));
    Server->ReceiveIncomingPackets();
    // The notify was never asked, so the receive loop stopped before reaching the login datagram.
    EXPECT_EQ(Notify.AcceptQuestions, 0) << "the loop stops at the long datagram";
    EXPECT_EQ(Server->ClientConnections.Num(), 0);

    ASSERT_TRUE(WaitForDatagram(Server)) << "the login datagram waits for the next frame";
    Server->ReceiveIncomingPackets();
    EXPECT_EQ(Server->ClientConnections.Num(), 1);
    // Exactly one Hello arrived, from the login datagram; the long datagram produced none.
    EXPECT_EQ(Notify.HelloVersions.Num(), 1) << "nothing of the long datagram reached the connection";
    SocketSubsystem->DeleteSocket(Peer);
}

TEST_F(IpNetDriverTest, AnUnreachablePeerClosesItsConnectionUnlessAnOpenOneIsAllowedToStay)
{
    struct FCase
    {
        const char* Name;
        bool bAllow;
        int32 State;
        bool bKept;
    };
    // Only an open connection with AllowPlayerPortUnreach set survives an unreachable report. A
    // connecting connection is closed even when that setting is on.
    const FCase Cases[] = {
        {"open connection, not allowed", false, USOCK_Ready, false},
        {"open connection, allowed", true, USOCK_Ready, true},
        {"connection not yet open, allowed", true, USOCK_Connecting, false},
    };
    const TArray<uint8> Login = MakeLoginDatagram();
    for (const FCase& Case : Cases)
    {
        FIpTestNotify Notify;
        UIpNetDriver* Server = NewListeningDriver(Notify);
        Server->AllowPlayerPortUnreach = Case.bAllow;
        int32 PeerPort = 0;
        FSocket* Peer = NewLoopbackSocket(SocketSubsystem, PeerPort);
        FInternetAddressPtr ServerAddress = SocketSubsystem->NewAddress(0x7f000001, BoundPort(Server));
        int32 Sent = 0;
        // The login datagram first creates the server-side connection for this peer.
        ASSERT_TRUE(Peer->SendTo(Login.GetData(), Login.Num(), Sent, *ServerAddress));
        ASSERT_TRUE(WaitForDatagram(Server));
        Server->ReceiveIncomingPackets();
        ASSERT_EQ(Server->ClientConnections.Num(), 1) << Case.Name;
        UNetConnection* Connection = Server->ClientConnections[0];
        // The state is forced to the case's value instead of being reached through a handshake.
        Connection->State = Case.State;

        // The peer is gone: the next datagram to it comes back as unreachable.
        SocketSubsystem->DeleteSocket(Peer);
        Connection->LowLevelSend(const_cast<uint8*>(Login.GetData()), Login.Num());
        ASSERT_TRUE(WaitForDatagram(Server)) << Case.Name;
        Server->ReceiveIncomingPackets();

        EXPECT_EQ(Server->ClientConnections.Num(), Case.bKept ? 1 : 0) << Case.Name;
        // A closed connection also loses its Driver pointer, which is how the test tells closed
        // from kept.
        EXPECT_EQ(Connection->Driver != nullptr, Case.bKept) << Case.Name;
    }
}

// The client sends Hello to a port whose socket was just deleted. The unreachable report that
// follows must leave the server connection, its connecting state and the socket in place.
TEST_F(IpNetDriverTest, AnUnreachableServerNeverClosesTheServerConnection)
{
    int32 DeadPort = 0;
    // Binds a socket and deletes it at once, only to learn a port that nothing listens on.
    SocketSubsystem->DeleteSocket(NewLoopbackSocket(SocketSubsystem, DeadPort));
    FIpTestNotify Notify;
    UIpNetDriver* Client = NewDriver();
    FURL URL;
    URL.Host = TEXT("127.0.0.1");
    URL.Port = DeadPort;
    FString Error;
    ASSERT_TRUE(Client->InitConnect(&Notify, URL, Error)) << Utf8(Error);
    uint8 bLittleEndian = 1;
    uint32 Version = 1;
    FNetControlMessage<EControlMessage::Hello>::Send(Client->ServerConnection, bLittleEndian, Version);
    Client->ServerConnection->FlushPacket();

    ASSERT_TRUE(WaitForDatagram(Client));
    Client->ReceiveIncomingPackets();
    ASSERT_NE(Client->ServerConnection, nullptr);
    EXPECT_EQ(Client->ServerConnection->State, int32(USOCK_Connecting));
    EXPECT_TRUE(Client->IsNetResourceValid());
}

// Each spec changes one thing from a valid opening datagram. A connection is made only by a
// control bunch on channel 0 that opens without closing, has no ack before it and has the control
// type. Each refusal logs one line naming the sender.
TEST_F(IpNetDriverTest, OnlyADatagramThatOpensTheControlChannelMayMakeAConnection)
{
    const FPacketSpec Specs[] = {
        {"opens the control channel", false, true, true, false, 0, EChannelType::Control},
        {"acknowledges first", true, true, true, false, 0, EChannelType::Control},
        {"control bunch that does not open", false, true, false, false, 0, EChannelType::Control},
        {"opens and closes at once", false, true, true, true, 0, EChannelType::Control},
        {"opens channel 1", false, true, true, false, 1, EChannelType::Control},
        {"opens an actor channel", false, true, true, false, 0, EChannelType::Actor},
        {"no control bits", false, false, false, false, 0, EChannelType::Control},
    };
    for (const FPacketSpec& Spec : Specs)
    {
        FIpTestNotify Notify;
        FIpLogCapture Log;
        UIpNetDriver* Server = NewListeningDriver(Notify);
        const TArray<uint8> Datagram = BuildPacket(Spec);
        // The false flag passed here is the same one that all the direct datagram calls in these
        // tests pass.
        Server->HandleDatagram(Datagram.GetData(), Datagram.Num(), *Address(TEXT("127.0.0.44:5000")), false);
        // Recomputes that rule from the spec fields, so a new case needs no separate expected
        // value.
        const bool bAccepted = Spec.ChIndex == 0 && Spec.bControl && Spec.bOpen && !Spec.bClose && !Spec.bAckFirst &&
                               Spec.ChType == EChannelType::Control;
        EXPECT_EQ(Server->ClientConnections.Num(), bAccepted ? 1 : 0) << Spec.Name;
        EXPECT_EQ(Notify.AcceptQuestions, bAccepted ? 1 : 0) << Spec.Name;
        EXPECT_EQ(Log.CountLines({TEXT("refused a connection from 127.0.0.44:5000")}), bAccepted ? 0 : 1) << Spec.Name;
    }

    // Truncated and empty datagrams.
    FIpTestNotify Notify;
    UIpNetDriver* Server = NewListeningDriver(Notify);
    const TArray<uint8> Login = MakeLoginDatagram();
    // Offers every prefix of the login datagram, from 0 bytes up to one byte short, from one
    // address. None may create a connection or even ask the notify.
    for (int32 Count = 0; Count < Login.Num() - 1; ++Count)
    {
        Server->HandleDatagram(Login.GetData(), Count, *Address(TEXT("127.0.0.45:5000")), false);
    }
    EXPECT_EQ(Server->ClientConnections.Num(), 0);
    EXPECT_EQ(Notify.AcceptQuestions, 0);
}

TEST_F(IpNetDriverTest, ANotifyThatDoesNotAcceptDropsTheDatagram)
{
    const TArray<uint8> Login = MakeLoginDatagram();
    // Refuse and Ignore both drop the datagram before any control message is read, although the
    // notify is still asked once.
    for (EConnectionAcceptance Answer : {EConnectionAcceptance::Refuse, EConnectionAcceptance::Ignore})
    {
        FIpTestNotify Notify;
        Notify.Acceptance = Answer;
        UIpNetDriver* Server = NewListeningDriver(Notify);
        Server->HandleDatagram(Login.GetData(), Login.Num(), *Address(TEXT("127.0.0.46:5000")), false);
        EXPECT_EQ(Notify.AcceptQuestions, 1);
        EXPECT_EQ(Server->ClientConnections.Num(), 0) << int32(Answer);
        EXPECT_EQ(Notify.Accepted.Num(), 0);
        EXPECT_EQ(Notify.HelloVersions.Num(), 0) << "nothing of the datagram was read";
    }
}

TEST_F(IpNetDriverTest, AFloodOfSpoofedSendersLeavesAtMostTheCapOfConnectionsLoggingIn)
{
    const TArray<uint8> Login = MakeLoginDatagram();
    // Runs the same flood with the default-sized cap of 16 and with a small cap of 3.
    for (int32 Cap : {16, 3})
    {
        FIpTestNotify Notify;
        FIpLogCapture Log;
        UIpNetDriver* Server = NewListeningDriver(Notify);
        // The cap limits connections that are still logging in. The clock is pinned, so all 1000
        // refusals fall within one second.
        Server->MaxPendingConnections = Cap;
        Server->RealTimeClock = &TestClock;
        GTestClockSeconds = 100.0;
        for (int32 Index = 0; Index < 1000; ++Index)
        {
            const FString From =
                FString::Printf(TEXT("127.%i.%i.%i:%i"), 1 + Index / 62500, (Index / 250) % 250, 1 + Index % 250, 20000 + Index);
            Server->HandleDatagram(Login.GetData(), Login.Num(), *Address(*From), false);
        }
        // Exactly Cap logins are accepted and the other 1000-Cap are refused.
        EXPECT_EQ(Server->ClientConnections.Num(), Cap);
        EXPECT_EQ(Notify.Accepted.Num(), Cap);
        // Within one second only the first refusal is logged; the rest are counted.
        EXPECT_EQ(Log.CountLines({TEXT("refused a connection"), TEXT("too many connections are logging in")}), 1)
            << "refusals are reported at most once a second";

        // A second later the next refusal is reported with the count of those in between.
        GTestClockSeconds = 101.5;
        Server->HandleDatagram(Login.GetData(), Login.Num(), *Address(TEXT("127.200.0.1:1000")), false);
        EXPECT_EQ(Log.CountLines({TEXT("refused a connection")}), 2);
        const FString Suppressed = FString::Printf(TEXT("(%d more refused"), 1000 - Cap - 1);
        EXPECT_EQ(Log.CountLines({*Suppressed}), 1);

        // A client that finished logging in frees its place.
        Server->ClientConnections[0]->SetClientLoginState(ELoginProgress::Admitted);
        Server->HandleDatagram(Login.GetData(), Login.Num(), *Address(TEXT("127.200.0.2:1000")), false);
        EXPECT_EQ(Server->ClientConnections.Num(), Cap + 1);
    }
}

// The description is NetDriverName, a space and the object name, with (PEER) appended when bIsPeer
// is set.
TEST_F(IpNetDriverTest, TheDriverDescribesItselfWithThePeerMarkAfterItsName)
{
    struct FCase
    {
        bool bPeer;
        const TCHAR* Expected;
    };
    const FCase Cases[] = {
        {false, TEXT("BeaconDriver TestIpDriver")},
        {true, TEXT("BeaconDriver TestIpDriver(PEER)")},
    };
    static UIpNetDriver* Driver = NewObject<UIpNetDriver>(GetTransientPackageObject(), UIpNetDriver::StaticClass(),
                                                          FName(TEXT("TestIpDriver")));
    // NetDriverName is set separately from the object name TestIpDriver, and both appear in the
    // description.
    Driver->NetDriverName = FName(TEXT("BeaconDriver"));
    for (const FCase& Case : Cases)
    {
        Driver->bIsPeer = Case.bPeer;
        EXPECT_EQ(Driver->DescribeDriver(), FString(Case.Expected));
    }
}

// The description holds the URL host, the remote address with its port, the local bind address and
// a state word. Any state other than connecting, ready or closed reads Invalid, including
// USOCK_Unset and the out-of-range 7.
TEST_F(IpNetDriverTest, AConnectionDescribesItsAddressesAndState)
{
    FIpTestNotify Notify;
    UIpNetDriver* Server = NewListeningDriver(Notify);
    const TArray<uint8> Login = MakeLoginDatagram();
    Server->HandleDatagram(Login.GetData(), Login.Num(), *Address(TEXT("127.0.0.9:5555")), false);
    ASSERT_EQ(Server->ClientConnections.Num(), 1);
    UNetConnection* Connection = Server->ClientConnections[0];

    struct FCase
    {
        int32 State;
        const TCHAR* Word;
    };
    const FCase Cases[] = {
        {USOCK_Connecting, TEXT("Pending")},
        {USOCK_Ready, TEXT("Open")},
        {USOCK_Closed, TEXT("Closed")},
        {USOCK_Unset, TEXT("Invalid")},
        {7, TEXT("Invalid")},
    };
    for (const FCase& Case : Cases)
    {
        Connection->State = Case.State;
        EXPECT_EQ(Connection->LowLevelDescribe(),
                  FString::Printf(TEXT("url=127.0.0.9 remote=127.0.0.9:5555 local=127.0.0.1:%i state: %s"),
                                  BoundPort(Server), Case.Word));
    }
    // The loop leaves the state at 7, so it is set back to ready before teardown cleans the
    // connection up.
    Connection->State = USOCK_Ready;
}

// SOCKETS prints an empty line and then the driver description with its socket address, or null
// once the driver is detached, and still returns false.
TEST_F(IpNetDriverTest, TheSocketsCommandNamesTheDriverAndItsSocket)
{
    struct FOutput : public FOutputDevice
    {
        void Write(const TCHAR* Text, ELogVerbosity::Type, const FName&) override { Lines.Add(FString(Text)); }
        TArray<FString> Lines;
    };
    FIpTestNotify Notify;
    UIpNetDriver* Server = NewListeningDriver(Notify);
    FOutput Out;
    EXPECT_FALSE(Server->Exec(nullptr, TEXT("SOCKETS"), Out)) << "the base driver's answer";
    ASSERT_EQ(Out.Lines.Num(), 2);
    EXPECT_EQ(Out.Lines[0], TEXT(""));
    EXPECT_EQ(Out.Lines[1], FString::Printf(TEXT("%s Socket: 127.0.0.1:%i"), *Server->DescribeDriver(), BoundPort(Server)));

    // Detaching releases the socket, so the second answer names no address.
    Server->DetachFromWorld();
    FOutput Closed;
    Server->Exec(nullptr, TEXT("SOCKETS"), Closed);
    ASSERT_EQ(Closed.Lines.Num(), 2);
    EXPECT_EQ(Closed.Lines[1], Server->DescribeDriver() + TEXT(" Socket: null"));

    FOutput Other;
    // Any other command writes nothing and is reported as not handled.
    EXPECT_FALSE(Server->Exec(nullptr, TEXT("STAT NET"), Other));
    EXPECT_EQ(Other.Lines.Num(), 0);
}

TEST_F(IpNetDriverTest, AClientOfAHostNameSendsToTheResolvedAddress)
{
    FIpTestNotify ServerNotify;
    UIpNetDriver* Server = NewListeningDriver(ServerNotify);
    SocketSubsystem->AddHostToCache("ipdriver-test-host", SocketSubsystem->NewAddress(0x7f000001, 0));

    FIpTestNotify ClientNotify;
    UIpNetDriver* Client = NewDriver();
    FURL URL;
    URL.Host = TEXT("ipdriver-test-host");
    URL.Port = BoundPort(Server);
    FString Error;
    ASSERT_TRUE(Client->InitConnect(&ClientNotify, URL, Error)) << Utf8(Error);
    UIpConnection* Connection = Cast<UIpConnection>(Client->ServerConnection);
    ASSERT_NE(Connection, nullptr);
    ASSERT_NE(Connection->ResolveInfo, nullptr) << "a name is resolved, not parsed";
    EXPECT_FALSE(Connection->RemoteAddr->HasAddress());

    uint8 bLittleEndian = 1;
    uint32 Version = 7;
    FNetControlMessage<EControlMessage::Hello>::Send(Connection, bLittleEndian, Version);
    // The first flush completes the pending resolve: ResolveInfo becomes null and RemoteAddr takes
    // the resolved address.
    Connection->FlushPacket();
    EXPECT_EQ(Connection->ResolveInfo, nullptr);
    EXPECT_EQ(Connection->LowLevelGetRemoteAddress(true), FString::Printf(TEXT("127.0.0.1:%i"), URL.Port))
        << "the resolved address keeps the URL's port";

    ASSERT_TRUE(WaitForDatagram(Server));
    // Receiving the Hello on the server shows that the datagram went to the resolved address.
    Server->ReceiveIncomingPackets();
    EXPECT_EQ(ServerNotify.HelloVersions.Num(), 1);
}
