/*
 * Runs the engine's networking over one non-blocking UDP socket per driver, bound at
 * initialization and released by DetachFromWorld. As a client the driver holds one server
 * connection toward the URL; as a listen server it accepts peers. Each frame, DispatchIncoming
 * runs the base step and then drains the socket. HandleDatagram routes every datagram by sender
 * address to its connection. An unknown sender goes to MayAcceptNewPeer, which admits only a
 * datagram that opens the control channel, and only while fewer than MaxPendingConnections peers
 * are logging in. Refusals are logged at most once a second.
 */
#include "IpNetDriver.h"

#include "Engine/Channel.h"
#include "Engine/ChildConnection.h"
#include "Engine/NetConnection.h"
#include "Engine/NetViewer.h"
#include "GameFramework/Actor.h"
#include "HAL/PlatformTime.h"
#include "IpConnection.h"
#include "IpNetLog.h"
#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parser.h"
#include "Net/NetworkNotify.h"
#include "Socket.h"
#include "SocketSubsystem.h"
#include "UObject/Function.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/ReflectionTraits.h"

// LogPortUnreach, AllowPlayerPortUnreach, MaxPortCountToTry and MaxPendingConnections are read
// from configuration.
VT_IMPLEMENT_CLASS(UIpNetDriver, UNetDriver,
    VT_PROPERTY(LogPortUnreach, CPF_Config)
    VT_PROPERTY(AllowPlayerPortUnreach, CPF_Config)
    VT_PROPERTY(MaxPortCountToTry, CPF_Config)
    VT_PROPERTY(MaxPendingConnections, CPF_Config))

namespace
{
    // What a datagram socket reports for an earlier datagram to a port nobody listens on.
    constexpr ESocketErrorCode PortUnreachableError = 52;
}

UIpNetDriver::UIpNetDriver(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

UIpNetDriver::~UIpNetDriver()
{
    LocalAddr.Reset();
}

bool UIpNetDriver::IsAvailable() const
{
    return true;
}

bool UIpNetDriver::InitBase(bool bInitAsClient, FNetworkNotify* InNotify, const FURL& URL, bool bReuseAddressAndPort,
                            FString& Error)
{
    // The steps run in this order and the first failure returns false. Error is set when the
    // socket, broadcast, bind or non-blocking step fails.
    if (!Super::InitBase(bInitAsClient, InNotify, URL, bReuseAddressAndPort, Error))
    {
        return false;
    }
    ISocketSubsystem* SocketSubsystem = GetSocketSubsystem();
    if (SocketSubsystem == nullptr)
    {
        return false;
    }

    Socket = CreateSocket();
    if (Socket == nullptr)
    {
        Error = FString::Printf(TEXT("WinSock: socket failed (%i)"), SocketSubsystem->LastError());
        return false;
    }
    if (!SocketSubsystem->SkipsSocketBroadcast() && !Socket->SetBroadcast(true))
    {
        Error = FString::Printf(TEXT("%s: setsockopt SO_BROADCAST failed (%i)"), SocketSubsystem->ApiName(),
                                SocketSubsystem->LastError());
        return false;
    }
    // Requests only: a refusal does not stop the set-up.
    Socket->SetReuseAddr(bReuseAddressAndPort);
    // Receive errors must be reported, so that ReceiveIncomingPackets can see reset and
    // unreachable reports for earlier sends.
    Socket->SetReportReceiveErrors(true);
    // The granted sizes are not checked; the system may grant less than was asked.
    const int32 BufferBytes = bInitAsClient ? ClientSocketBufferBytes : ServerSocketBufferBytes;
    int32 GrantedBytes = 0;
    Socket->SetReceiveBufferSize(BufferBytes, GrantedBytes);
    Socket->SetSendBufferSize(BufferBytes, GrantedBytes);

    LocalAddr = SocketSubsystem->ChooseBindAddress(*GLogRedirector);
    // A client binds to GetClientBindPort and a server to the URL's port.
    LocalAddr->SetPortNumber(bInitAsClient ? GetClientBindPort() : URL.Port);
    const int32 FirstPort = LocalAddr->PortNumber();
    // Ports are tried upward one at a time, MaxPortCountToTry + 1 in all: port 7777 with
    // MaxPortCountToTry 4 tries 7777 through 7781.
    if (SocketSubsystem->BindFirstFreePort(*Socket, *LocalAddr, MaxPortCountToTry + 1, 1) == 0)
    {
        Error = FString::Printf(TEXT("%s: binding to port %i failed (%i)"), SocketSubsystem->ApiName(), FirstPort,
                                SocketSubsystem->LastError());
        return false;
    }
    // Non-blocking mode is needed because ReceiveIncomingPackets reads until the socket reports it
    // would block; a blocking socket would stall the frame once the queue is empty.
    if (!Socket->SetNonBlocking(true))
    {
        Error = FString::Printf(TEXT("%s: SetNonBlocking failed (%i)"), SocketSubsystem->ApiName(),
                                SocketSubsystem->LastError());
        return false;
    }
    return true;
}

bool UIpNetDriver::InitConnect(FNetworkNotify* InNotify, const FURL& ConnectURL, FString& Error)
{
    if (!InitBase(true, InNotify, ConnectURL, false, Error))
    {
        VT_LOG(LogNet, Warning, TEXT("Failed to init net driver ConnectURL: %s: %s"), *ConnectURL.BuildString(), *Error);
        return false;
    }
    // The server connection shares the driver's socket and starts in the connecting state. Channel
    // 0 is then opened as its control channel.
    ServerConnection = NewObject<UNetConnection>(GetTransientPackageObject(), NetConnectionClass);
    ServerConnection->InitLocalConnection(this, Socket, ConnectURL, USOCK_Connecting);
    VT_LOG(LogNet, Display, TEXT("Game client on port %i, rate %i"), ConnectURL.Port, ServerConnection->CurrentNetSpeed);
    ServerConnection->NewChannel(EChannelType::Control, true, 0);
    return true;
}

bool UIpNetDriver::InitListen(FNetworkNotify* InNotify, FURL& ListenURL, bool bReuseAddressAndPort, FString& Error)
{
    if (!InitBase(false, InNotify, ListenURL, bReuseAddressAndPort, Error))
    {
        VT_LOG(LogNet, Log, TEXT("Failed to init net driver ListenURL: %s: %s"), *ListenURL.BuildString(), *Error);
        return false;
    }
    // The bound port, which after BindFirstFreePort may differ from the one requested, is written
    // back so the caller learns it.
    ListenURL.Port = LocalAddr->PortNumber();
    VT_LOG(LogNet, Display, TEXT("%s IpNetDriver listening on port %i"), *DescribeDriver(), Socket->GetPortNo());
    return true;
}

void UIpNetDriver::DetachFromWorld()
{
    // The base detaches first; then the socket is closed and deleted, except on the class default
    // object. Once Socket is null, IsNetResourceValid fails, connections stop sending and
    // ReceiveIncomingPackets reads nothing.
    Super::DetachFromWorld();
    if (Socket != nullptr && !HasAnyFlags(RF_ClassDefaultObject))
    {
        Socket->Close();
        if (ISocketSubsystem* SocketSubsystem = GetSocketSubsystem())
        {
            SocketSubsystem->DeleteSocket(Socket);
        }
        Socket = nullptr;
    }
}

FString UIpNetDriver::LowLevelGetNetworkNumber()
{
    return LocalAddr ? LocalAddr->ToText(true) : FString();
}

void UIpNetDriver::ProcessRemoteFunction(AActor* Actor, UFunction* Function, void* Parameters, FOutParamRecord* OutParms,
                                         FFrame* Stack, UObject* SubObject)
{
    const bool bIsServer = IsServer();
    // A client, or a server calling a function that is not multicast, sends only over the actor's
    // own connection; an actor without one sends nothing.
    if (!bIsServer || (Function->FunctionFlags & FUNC_NetMulticast) == 0)
    {
        if (UNetConnection* Connection = Actor->GetNetConnection())
        {
            SendRemoteFunction(Actor, SubObject, Connection, Function, Parameters, OutParms, Stack, bIsServer);
        }
        return;
    }
    const bool bReliable = (Function->FunctionFlags & FUNC_NetReliable) != 0;
    for (int32 Index = 0; Index < ClientConnections.Num(); ++Index)
    {
        UNetConnection* Connection = ClientConnections[Index];
        // A multicast call reaches each client connection that has a viewer: reliable calls
        // always, unreliable ones only when the actor is relevant to that viewer.
        if (Connection == nullptr || Connection->Viewer == nullptr)
        {
            continue;
        }
        bool bSend = bReliable;
        if (!bSend)
        {
            const FNetViewer View(Connection);
            bSend = Actor->IsNetRelevantFor(View.InViewer, View.Viewer, View.ViewLocation);
        }
        if (bSend)
        {
            UChildConnection* Child = Connection->AsChildConnection();
            // A child connection's call is sent through its parent.
            UNetConnection* Target = Child != nullptr ? Child->Parent : Connection;
            SendRemoteFunction(Actor, SubObject, Target, Function, Parameters, OutParms, Stack, bIsServer);
        }
    }
}

void UIpNetDriver::DispatchIncoming(float DeltaTime)
{
    // The base step cleans up the client connections that closed since the last frame.
    if (ServerConnection == nullptr)
    {
        // Only a server logs these, and it must do so before Super removes them.
        for (UNetConnection* Connection : ClientConnections)
        {
            if (Connection != nullptr && Connection->State == USOCK_Closed)
            {
                VT_LOG(LogNet, Display, TEXT("%s: connection %s closed"), *DescribeDriver(), *Connection->Describe());
            }
        }
    }
    Super::DispatchIncoming(DeltaTime);
    // Packets are read once per frame, after the base step.
    ReceiveIncomingPackets();
}

ISocketSubsystem* UIpNetDriver::GetSocketSubsystem()
{
    return ISocketSubsystem::Get();
}

bool UIpNetDriver::IsNetResourceValid()
{
    return Socket != nullptr;
}

FSocket* UIpNetDriver::CreateSocket()
{
    ISocketSubsystem* SocketSubsystem = GetSocketSubsystem();
    if (SocketSubsystem == nullptr)
    {
        return nullptr;
    }
    static const FName DatagramKind(TEXT("DGram"));
    // DGram asks the subsystem for a datagram socket.
    return SocketSubsystem->NewSocket(DatagramKind, TEXT("Vantor"), false);
}

int32 UIpNetDriver::GetClientBindPort()
{
    return 0;
}

bool UIpNetDriver::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar)
{
    // FParser::Command advances Cmd past the word, so the base is handed the literal SOCKETS to
    // still recognize the command.
    if (FParser::Command(&Cmd, TEXT("SOCKETS")))
    {
        Ar.Logf(TEXT(""));
        if (Socket != nullptr)
        {
            TSharedPtr<FInternetAddress, ESPMode::ThreadSafe> Bound;
            if (ISocketSubsystem* SocketSubsystem = GetSocketSubsystem())
            {
                Bound = SocketSubsystem->NewAddress();
                Socket->GetAddress(*Bound);
            }
            // The bound address is printed with its port, or as an empty string when no subsystem
            // is available.
            Ar.Logf(TEXT("%s Socket: %s"), *DescribeDriver(), Bound ? *Bound->ToText(true) : TEXT(""));
        }
        else
        {
            Ar.Logf(TEXT("%s Socket: null"), *DescribeDriver());
        }
        return Super::Exec(InWorld, TEXT("SOCKETS"), Ar);
    }
    return Super::Exec(InWorld, Cmd, Ar);
}

void UIpNetDriver::ReceiveIncomingPackets()
{
    ISocketSubsystem* SocketSubsystem = GetSocketSubsystem();
    if (SocketSubsystem == nullptr)
    {
        return;
    }
    FInternetAddressPtr FromAddr = SocketSubsystem->NewAddress();
    uint8 Data[ReceiveBufferBytes];
    // Reads until the queue is empty or an unexpected error occurs; the loop also ends if the
    // socket is gone.
    while (Socket != nullptr)
    {
        int32 BytesRead = 0;
        bool bError = false;
        if (!Socket->RecvFrom(Data, ReceiveBufferBytes, BytesRead, *FromAddr))
        {
            // Would-block and no-error mean the queue is empty; a reset or an unreachable
            // port reports an earlier send to FromAddr; anything else (a datagram too long
            // for the buffer, which is then lost) waits for the next frame.
            const ESocketErrorCode ErrorCode = SocketSubsystem->LastError();
            if (ErrorCode != ESocketErrors::ConnectionReset && ErrorCode != PortUnreachableError)
            {
                if (ErrorCode != ESocketErrors::WouldBlock && ErrorCode != ESocketErrors::NoError)
                {
                    VT_LOG(LogNet, Verbose, TEXT("%s: receive failed (%i); next attempt next frame"), *DescribeDriver(),
                           ErrorCode);
                }
                break;
            }
            // A report becomes an error datagram of 0 bytes, so HandleDatagram can close the
            // connection of FromAddr.
            bError = true;
            BytesRead = 0;
        }
        HandleDatagram(Data, BytesRead, *FromAddr, bError);
    }
}

UNetConnection* UIpNetDriver::FindConnectionFor(const FInternetAddress& From) const
{
    // The server connection is checked before the client list, each by full address and port.
    // Closed connections still in ClientConnections match too.
    if (ServerConnection != nullptr)
    {
        const UIpConnection* Server = Cast<UIpConnection>(ServerConnection);
        if (Server != nullptr && Server->RemoteAddr && *Server->RemoteAddr == From)
        {
            return ServerConnection;
        }
    }
    // This is a linear search, so each datagram costs one comparison per client connection.
    for (UNetConnection* Connection : ClientConnections)
    {
        const UIpConnection* Client = Cast<UIpConnection>(Connection);
        if (Client != nullptr && Client->RemoteAddr && *Client->RemoteAddr == From)
        {
            return Connection;
        }
    }
    return nullptr;
}

void UIpNetDriver::HandleDatagram(const uint8* Data, int32 Count, const FInternetAddress& From, bool bError)
{
    UNetConnection* Connection = FindConnectionFor(From);
    if (bError)
    {
        // The server connection rides out such reports: its time-out decides.
        if (Connection != nullptr && Connection != ServerConnection &&
            !(Connection->State == USOCK_Ready && AllowPlayerPortUnreach))
        {
            // When AllowPlayerPortUnreach is off, any client connection is closed on a report;
            // when it is on, only connections not yet ready are. Reports from unknown senders are
            // ignored.
            VT_LOG(LogNet, Display, TEXT("%s: %s is unreachable; closing connection %s"), *DescribeDriver(),
                   *From.ToText(true), *Connection->Describe());
            Connection->Cleanup();
        }
        return;
    }
    if (Connection != nullptr)
    {
        // Known senders get every datagram, valid or not; checking it is up to the connection.
        Connection->ReceivedRawPacket(const_cast<uint8*>(Data), Count);
        return;
    }
    // An unknown sender needs a notify target, a connection class and a datagram that passes
    // MayAcceptNewPeer.
    if (NotifyTarget == nullptr || NetConnectionClass == nullptr || !MayAcceptNewPeer(Data, Count, From))
    {
        return;
    }
    if (NotifyTarget->NotifyAcceptingConnection() != EConnectionAcceptance::Accept)
    {
        return;
    }
    UNetConnection* NewConnection = NewObject<UNetConnection>(GetTransientPackageObject(), NetConnectionClass);
    // The peer starts ready, with its address taken as text from the sender.
    NewConnection->InitRemoteConnection(this, Socket, FURL(), From.ToText(true), USOCK_Ready);
    VT_LOG(LogNet, Display, TEXT("%s: new connection from %s"), *DescribeDriver(), *From.ToText(true));
    NotifyTarget->NotifyAcceptedConnection(NewConnection);
    // The connection is registered before its first packet is processed, so later datagrams from
    // the same address are routed to it and it counts toward the logging-in cap.
    RegisterClientConnection(NewConnection);
    NewConnection->ReceivedRawPacket(const_cast<uint8*>(Data), Count);
}

bool UIpNetDriver::MayAcceptNewPeer(const uint8* Data, int32 Count, const FInternetAddress& From)
{
    // A new peer has nothing to acknowledge yet: its packet starts with the bunch that opens
    // the control channel.
    const int64 NumBits = UNetConnection::CountPacketBits(Data, Count);
    bool bOpensControl = false;
    if (NumBits > 0)
    {
        FBitReader Reader(Data, NumBits);
        // The packet id is read past and not checked here.
        Reader.TakeIntBelow(MaxPacketId);
        const uint8 IsAck = Reader.TakeBit();
        FBunchHeader Header;
        // Every read must succeed, and the first bunch must open, not close, control channel 0. A
        // datagram carrying an acknowledgement, or one whose first bunch is on channel 1, is
        // refused.
        bOpensControl = !Reader.HasError() && IsAck == 0 &&
                        UNetConnection::ReadBunchHeader(Reader, UIpConnection::DefaultMaxPacket, Header) &&
                        Header.bOpen && !Header.bClose && Header.ChIndex == 0 && Header.ChType == EChannelType::Control;
    }
    if (!bOpensControl)
    {
        LogRefusedPeer(From, TEXT("its datagram does not open a connection"));
        return false;
    }
    // A connection counts as logging in when it is neither closed nor admitted.
    int32 LoggingIn = 0;
    for (UNetConnection* Connection : ClientConnections)
    {
        if (Connection != nullptr && Connection->State != USOCK_Closed &&
            Connection->ClientLoginState != ELoginProgress::Admitted)
        {
            ++LoggingIn;
        }
    }
    // With MaxPendingConnections at 2 and two peers logging in, a third is refused until one of
    // them is admitted or closes. A cap of 0 refuses every new peer.
    if (LoggingIn >= MaxPendingConnections)
    {
        LogRefusedPeer(From, TEXT("too many connections are logging in"));
        return false;
    }
    return true;
}

void UIpNetDriver::LogRefusedPeer(const FInternetAddress& From, const TCHAR* Reason)
{
    const double Now = RealTimeSeconds();
    // At most one warning is logged a second. With refusals at 0.0, 0.3, 0.7 and 1.2 s, the first
    // and last are logged, and the last reports 2 more. A negative LastRefusalLogTime logs the
    // first refusal at once.
    if (LastRefusalLogTime >= 0.0 && Now - LastRefusalLogTime < 1.0)
    {
        ++UnloggedRefusals;
        return;
    }
    VT_LOG(LogNet, Warning, TEXT("%s: refused a connection from %s: %s (%d more refused since the last report)"),
           *DescribeDriver(), *From.ToText(true), Reason, UnloggedRefusals);
    LastRefusalLogTime = Now;
    UnloggedRefusals = 0;
}

double UIpNetDriver::RealTimeSeconds() const
{
    // RealTimeClock, when set, replaces the platform clock.
    return RealTimeClock != nullptr ? RealTimeClock() : FPlatformTime::Seconds();
}
