// Feeds sequences of datagrams to a listening IP driver, as if they came from up to 32
// loopback peers, after the opening datagrams of a real client. The opening is recorded once
// at start-up: a client IP driver connects to the server driver over 127.0.0.1 and says
// Hello, and the test reads what reaches the server's socket. Each input then starts from a
// server without connections: the recorded opening arrives from peer 0, then the input's
// datagrams, each handed to the driver's per-datagram step. Every datagram must be taken,
// refused or close its connection without crashing or touching memory out of bounds, and
// forged openings must never leave more connections logging in than the driver allows.
//
// Input: records of one peer byte (bits 0-4: the peer; bit 7: a port-unreachable report in
// place of a datagram), two length bytes (little-endian, at most 1024) and the bytes.
//
// "-write_seeds=<dir>" records a client's traffic after the opening (its login messages,
// keep-alives and acknowledgements, answered by the server over loopback) and writes it in
// the input format, so the checked-in seeds can be made again.
//
// A fatal error aborts so that libFuzzer keeps the input.
#include "EngineFuzzSupport.h"

#include "IpConnection.h"
#include "IpNetDriver.h"

#include "Engine/ActorChannel.h"
#include "Engine/Channel.h"
#include "Engine/ControlChannel.h"
#include "Engine/Level.h"
#include "Engine/NetConnection.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/World.h"
#include "GameFramework/WorldSettings.h"
#include "IPAddress.h"
#include "Net/DataBunch.h"
#include "Net/NetControlMessage.h"
#include "Net/NetworkNotify.h"
#include "GameFramework/OnlineReplStructs.h"
#include "Socket.h"
#include "SocketSubsystem.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
class FAcceptingNotify : public FNetworkNotify
{
public:
    EConnectionAcceptance NotifyAcceptingConnection() override { return EConnectionAcceptance::Accept; }
    void NotifyAcceptedConnection(UNetConnection*) override {}
    bool NotifyAcceptingChannel(UChannel*) override { return true; }
    void NotifyControlMessage(UNetConnection*, uint8, FIncomingBunch&) override {}
};
FAcceptingNotify GNotify;

using FDatagram = std::vector<uint8_t>;

constexpr int32 PeerCount = 32;
constexpr int32 MaxRecordBytes = 1024;
constexpr uint16_t FirstPeerPort = 47000;

struct FFuzzState
{
    UWorld* World = nullptr;
    UIpNetDriver* Server = nullptr;
    FInternetAddressPtr Peers[PeerCount];
    std::vector<FDatagram> Opening;
    int32 Runs = 0;
};
FFuzzState* GState = nullptr;

UWorld* NewServerWorld()
{
    UWorld* World = NewObject<UWorld>(GetTransientPackageObject());
    World->AddToRoot();
    ULevel* Level = NewObject<ULevel>(World);
    Level->OwningWorld = World;
    Level->bIsVisible = true;
    World->PersistentLevel = Level;
    World->Levels.Add(Level);
    World->CurrentLevel = Level;
    World->bIsSetUp = true;
    World->SpawnActor<AWorldSettings>();
    return World;
}

UIpNetDriver* NewDriver(UWorld* World)
{
    UIpNetDriver* Driver = NewObject<UIpNetDriver>(GetTransientPackageObject());
    Driver->AddToRoot();
    Driver->NetConnectionClassName = TEXT("/Script/OnlineSubsystemUtils.IpConnection");
    Driver->KeepAliveTime = 0.2f;
    Driver->InitialConnectTimeout = 120.f;
    Driver->ConnectionTimeout = 60.f;
    Driver->World = World;
    return Driver;
}

UIpNetDriver* StartServer(UWorld* World)
{
    UIpNetDriver* Server = NewDriver(World);
    FURL ListenURL;
    ListenURL.Host = TEXT("127.0.0.1");
    ListenURL.Port = 0;
    FString Error;
    if (!Server->InitListen(&GNotify, ListenURL, false, Error))
    {
        std::fprintf(stderr, "the server driver cannot listen on loopback\n");
        std::abort();
    }
    return Server;
}

// Everything waiting on the server's socket, in arrival order, with its sender.
std::vector<FDatagram> TakeWaiting(UIpNetDriver* Server, FInternetAddress& From)
{
    std::vector<FDatagram> Taken;
    for (;;)
    {
        uint8 Buffer[UIpNetDriver::ReceiveBufferBytes];
        int32 Read = 0;
        if (!Server->Socket->RecvFrom(Buffer, sizeof(Buffer), Read, From))
        {
            return Taken;
        }
        Taken.emplace_back(Buffer, Buffer + Read);
    }
}

// A client driver connected to the server over loopback.
UIpNetDriver* ConnectClient(UIpNetDriver* Server)
{
    UIpNetDriver* Client = NewDriver(nullptr);
    FURL ConnectURL;
    ConnectURL.Host = TEXT("127.0.0.1");
    ConnectURL.Port = Server->Socket->GetPortNo();
    FString Error;
    if (!Client->InitConnect(&GNotify, ConnectURL, Error))
    {
        std::fprintf(stderr, "the client driver cannot connect over loopback\n");
        std::abort();
    }
    Client->ServerConnection->CurrentNetSpeed = 100000;
    return Client;
}

// The client's Hello, as the server's socket receives it.
std::vector<FDatagram> RecordOpening(UIpNetDriver* Server, UIpNetDriver* Client, FInternetAddress& ClientAddress)
{
    uint8 IsLittleEndian = 1;
    uint32 NetworkVersion = 1;
    FNetControlMessage<EControlMessage::Hello>::Send(Client->ServerConnection, IsLittleEndian, NetworkVersion);
    Client->ServerConnection->FlushPacket();
    return TakeWaiting(Server, ClientAddress);
}

void RemoveConnections(UIpNetDriver* Server)
{
    while (Server->ClientConnections.Num() > 0)
    {
        UNetConnection* Connection = Server->ClientConnections.Last();
        Connection->Cleanup();
        if (Server->ClientConnections.Num() > 0 && Server->ClientConnections.Last() == Connection)
        {
            Server->ClientConnections.Pop();
        }
    }
}

void AppendRecord(std::string& Out, uint8_t Peer, const FDatagram& Datagram)
{
    Out.push_back(static_cast<char>(Peer));
    Out.push_back(static_cast<char>(Datagram.size() & 0xFF));
    Out.push_back(static_cast<char>((Datagram.size() >> 8) & 0xFF));
    Out.append(reinterpret_cast<const char*>(Datagram.data()), Datagram.size());
}

void WriteSeed(const std::string& Folder, const char* Name, const std::string& Bytes)
{
    const std::string Path = Folder + "/" + Name;
    FILE* File = std::fopen(Path.c_str(), "wb");
    if (File == nullptr || std::fwrite(Bytes.data(), 1, Bytes.size(), File) != Bytes.size())
    {
        std::fprintf(stderr, "cannot write %s\n", Path.c_str());
        std::exit(1);
    }
    std::fclose(File);
}

// A client's traffic after its opening: login messages, then frames of keep-alives and
// acknowledgements of what the server sends back, all over loopback.
void WriteSeeds(const std::string& Folder)
{
    UIpNetDriver* Server = StartServer(NewServerWorld());
    UIpNetDriver* Client = ConnectClient(Server);
    FInternetAddressPtr ClientAddress = Server->GetSocketSubsystem()->NewAddress();
    for (const FDatagram& Datagram : RecordOpening(Server, Client, *ClientAddress))
    {
        Server->HandleDatagram(Datagram.data(), int32(Datagram.size()), *ClientAddress, false);
    }
    UNetConnection* ToServer = Client->ServerConnection;
    std::string Login;
    std::string Frames;
    auto Exchange = [&](std::string& Out) {
        for (const FDatagram& Datagram : TakeWaiting(Server, *ClientAddress))
        {
            AppendRecord(Out, 0, Datagram);
            Server->HandleDatagram(Datagram.data(), int32(Datagram.size()), *ClientAddress, false);
        }
        Server->FlushOutgoing(0.05f);
        Client->DispatchIncoming(0.05f);
        Server->Time += 0.05f;
    };
    FString Response = TEXT("0123456789abcdef");
    FString Options = TEXT("?Name=Fuzz");
    FUniqueNetIdRepl Id;
    FNetControlMessage<EControlMessage::Login>::Send(ToServer, Response, Options, Id);
    int32 NetSpeed = 10000;
    FNetControlMessage<EControlMessage::Netspeed>::Send(ToServer, NetSpeed);
    FNetControlMessage<EControlMessage::Join>::Send(ToServer);
    ToServer->FlushPacket();
    Exchange(Login);
    for (int32 Frame = 0; Frame < 12; ++Frame)
    {
        Client->FlushOutgoing(0.05f);
        Exchange(Frames);
    }
    // A second peer's own opening after the first peer's traffic.
    std::string TwoPeers = Login;
    for (const FDatagram& Datagram : GState->Opening)
    {
        AppendRecord(TwoPeers, 1, Datagram);
    }
    TwoPeers += Frames;
    WriteSeed(Folder, "login", Login);
    WriteSeed(Folder, "login-and-frames", Login + Frames);
    WriteSeed(Folder, "second-peer", TwoPeers);
    Client->DetachFromWorld();
    Server->DetachFromWorld();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
    InitFuzzCommandLine();
    InstallAbortingErrorDevice();
    StartFuzzObjectSystem();
    UChannel::ChannelClasses[EChannelType::Control] = UControlChannel::StaticClass();
    UChannel::ChannelClasses[EChannelType::Actor] = UActorChannel::StaticClass();

    GState = new FFuzzState();
    GState->World = NewServerWorld();
    GState->Server = StartServer(GState->World);
    UIpNetDriver* Recorder = ConnectClient(GState->Server);
    FInternetAddressPtr RecorderAddress = GState->Server->GetSocketSubsystem()->NewAddress();
    GState->Opening = RecordOpening(GState->Server, Recorder, *RecorderAddress);
    Recorder->DetachFromWorld();
    if (GState->Opening.empty())
    {
        std::fprintf(stderr, "no opening datagram was recorded\n");
        std::abort();
    }
    for (int32 Peer = 0; Peer < PeerCount; ++Peer)
    {
        GState->Peers[Peer] = GState->Server->GetSocketSubsystem()->NewAddress(0x7F000001u, FirstPeerPort + Peer);
    }

    for (int Index = 1; Index < *Argc; ++Index)
    {
        const std::string Argument = (*Argv)[Index];
        const std::string Switch = "-write_seeds=";
        if (Argument.rfind(Switch, 0) == 0)
        {
            WriteSeeds(Argument.substr(Switch.size()));
            std::exit(0);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 16)
    {
        return 0;
    }
    FFuzzState& State = *GState;
    UIpNetDriver* Server = State.Server;
    RemoveConnections(Server);
    // Connections of earlier inputs (and what they made) are freed now and then.
    if (++State.Runs % 64 == 0)
    {
        CollectGarbage(RF_NoFlags);
    }
    for (const FDatagram& Datagram : State.Opening)
    {
        Server->HandleDatagram(Datagram.data(), int32(Datagram.size()), *State.Peers[0], false);
    }
    size_t At = 0;
    int32 Records = 0;
    while (At + 3 <= Size)
    {
        const uint8_t PeerByte = Data[At];
        const size_t Length = size_t(Data[At + 1]) | (size_t(Data[At + 2]) << 8);
        At += 3;
        if (Length > MaxRecordBytes || At + Length > Size)
        {
            break;
        }
        // The datagram is copied so that a read past its end is a fault AddressSanitizer sees.
        FDatagram Datagram(Data + At, Data + At + Length);
        At += Length;
        const FInternetAddress& From = *State.Peers[PeerByte & (PeerCount - 1)];
        Server->HandleDatagram(Datagram.data(), int32(Datagram.size()), From, (PeerByte & 0x80) != 0);
        if (++Records % 8 == 0)
        {
            Server->Time += 0.05f;
            Server->FlushOutgoing(0.05f);
        }
    }
    Server->Time += 0.05f;
    Server->FlushOutgoing(0.05f);
    int32 LoggingIn = 0;
    for (UNetConnection* Connection : Server->ClientConnections)
    {
        LoggingIn += Connection->ClientLoginState != ELoginProgress::Admitted ? 1 : 0;
    }
    if (LoggingIn > Server->MaxPendingConnections)
    {
        std::fprintf(stderr, "%d connections logging in, more than the cap of %d\n", LoggingIn, Server->MaxPendingConnections);
        std::abort();
    }
    return 0;
}
