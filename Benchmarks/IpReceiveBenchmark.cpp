// Datagrams received and dispatched per second by the IP net driver with 64 clients in the
// process, each a client IP driver of its own over loopback. Every round each client sends
// one keep-alive packet; then the server driver's receive step reads every waiting datagram,
// finds its connection and hands it to the packet layer. The baseline reads as many
// datagrams of the same size from a blocking socket, one receive each, and dispatches
// nothing.
#include "IpConnection.h"
#include "IpNetDriver.h"

#include "Engine/ActorChannel.h"
#include "Engine/Channel.h"
#include "Engine/ControlChannel.h"
#include "Engine/NetConnection.h"
#include "Engine/EngineBaseTypes.h"
#include "IPAddress.h"
#include "Misc/CommandLine.h"
#include "Net/DataBunch.h"
#include "Net/NetControlMessage.h"
#include "Net/NetworkNotify.h"
#include "Socket.h"
#include "SocketSubsystem.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    constexpr int32 ClientCount = 64;

    // Accepts every connection and channel and ignores control messages, so the server needs no
    // game or world to take clients.
    class FBenchNotify : public FNetworkNotify
    {
    public:
        EConnectionAcceptance NotifyAcceptingConnection() override { return EConnectionAcceptance::Accept; }
        void NotifyAcceptedConnection(UNetConnection*) override {}
        bool NotifyAcceptingChannel(UChannel*) override { return true; }
        void NotifyControlMessage(UNetConnection*, uint8, FIncomingBunch&) override {}
    };
    // One notify is shared by the server and every client driver.
    FBenchNotify GNotify;

    // Called by both benchmarks. The command line and object system are initialized only if not
    // already, and the channel class entries let connections create their control and actor
    // channels.
    void StartObjects()
    {
        if (!FCommandLine::IsInitialized())
        {
            FCommandLine::Set(TEXT(""));
        }
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
        UChannel::ChannelClasses[EChannelType::Control] = UControlChannel::StaticClass();
        UChannel::ChannelClasses[EChannelType::Actor] = UActorChannel::StaticClass();
    }

    UIpNetDriver* NewDriver()
    {
        UIpNetDriver* Driver = NewObject<UIpNetDriver>(GetTransientPackageObject());
        // Rooted so garbage collection keeps the driver until Stop unroots it.
        Driver->AddToRoot();
        Driver->NetConnectionClassName = TEXT("/Script/OnlineSubsystemUtils.IpConnection");
        // Below the 0.25 s that each SendRound adds to a client's Time, so every connection tick
        // finds a keep-alive due.
        Driver->KeepAliveTime = 0.2f;
        // Timeouts of a million seconds keep connections open however long a run lasts.
        Driver->InitialConnectTimeout = 1.0e6f;
        Driver->ConnectionTimeout = 1.0e6f;
        return Driver;
    }

    // A server driver with ClientCount clients whose connections it has taken and admitted.
    struct FDriverSet
    {
        UIpNetDriver* Server = nullptr;
        std::vector<UIpNetDriver*> Clients;

        bool Start()
        {
            StartObjects();
            Server = NewDriver();
            FURL ListenURL;
            ListenURL.Host = TEXT("127.0.0.1");
            FString Error;
            if (!Server->InitListen(&GNotify, ListenURL, false, Error))
            {
                return false;
            }
            for (int32 Index = 0; Index < ClientCount; ++Index)
            {
                UIpNetDriver* Client = NewDriver();
                FURL ConnectURL;
                ConnectURL.Host = TEXT("127.0.0.1");
                // Each client targets the port the server's socket ended up with.
                ConnectURL.Port = Server->Socket->GetPortNo();
                if (!Client->InitConnect(&GNotify, ConnectURL, Error))
                {
                    return false;
                }
                Client->ServerConnection->CurrentNetSpeed = 1000000;
                uint8 IsLittleEndian = 1;
                uint32 NetworkVersion = 1;
                // A Hello control message, flushed at once so its datagram is already waiting when
                // the server next receives.
                FNetControlMessage<EControlMessage::Hello>::Send(Client->ServerConnection, IsLittleEndian, NetworkVersion);
                Client->ServerConnection->FlushPacket();
                Clients.push_back(Client);
                // Taken a few at a time: peers still logging in are capped.
                if (Index % 8 == 7)
                {
                    // The server reads after clients 8, 16, ..., 64, so the final batch is taken
                    // at Index 63 before the count check. Each pass admits every connection so
                    // far, earlier ones again.
                    Server->ReceiveIncomingPackets();
                    for (UNetConnection* Connection : Server->ClientConnections)
                    {
                        Connection->SetClientLoginState(ELoginProgress::Admitted);
                        Connection->CurrentNetSpeed = 1000000;
                    }
                }
            }
            // Start succeeds only if the server holds a connection for all 64 clients.
            return Server->ClientConnections.Num() == ClientCount;
        }

        void Stop()
        {
            for (UIpNetDriver* Client : Clients)
            {
                Client->DetachFromWorld();
                Client->RemoveFromRoot();
            }
            Server->DetachFromWorld();
            Server->RemoveFromRoot();
        }

        // One keep-alive packet from every client.
        void SendRound()
        {
            for (UIpNetDriver* Client : Clients)
            {
                // Advances the client clock past KeepAliveTime (0.25 > 0.2) before its connection
                // ticks.
                Client->Time += 0.25f;
                Client->ServerConnection->Tick();
                // Acknowledgements from the server are read so the client's buffer never fills.
                Client->ReceiveIncomingPackets();
            }
        }
    };

    void BM_IpDriverReceiveAndDispatch(benchmark::State& State)
    {
        FDriverSet Set;
        if (!Set.Start())
        {
            State.SkipWithError("the drivers could not connect over loopback");
            return;
        }
        int64 Dispatched = 0;
        for (auto _ : State)
        {
            State.PauseTiming();
            // The unsigned subtraction below gives the right count even if PacketsIn wraps between
            // the two reads.
            const uint32 Before = Set.Server->PacketsIn;
            Set.SendRound();
            State.ResumeTiming();
            // The only timed step: reading and dispatching the round's datagrams.
            Set.Server->ReceiveIncomingPackets();
            State.PauseTiming();
            // Counts the packets actually taken, so items per second reflects real receipts rather
            // than an assumed 64 per round.
            Dispatched += int64(Set.Server->PacketsIn - Before);
            // The server's acknowledgements go out outside the measured part.
            Set.Server->Time += 0.25f;
            // Flushing each connection sends its pending acknowledgements, which the clients read
            // in their next SendRound.
            for (UNetConnection* Connection : Set.Server->ClientConnections)
            {
                Connection->FlushPacket();
            }
            State.ResumeTiming();
        }
        State.SetItemsProcessed(Dispatched);
        // Reports how many connections the server held at the end of the run.
        State.counters["connections"] = double(Set.Server->ClientConnections.Num());
        Set.Stop();
    }
    BENCHMARK(BM_IpDriverReceiveAndDispatch)->Unit(benchmark::kMicrosecond);

    // 64 sockets send a datagram of a keep-alive's size each round; one blocking socket reads
    // them, one receive per datagram.
    void BM_BlockingReceivePerDatagram(benchmark::State& State)
    {
        StartObjects();
        ISocketSubsystem* Sockets = ISocketSubsystem::Get();
        // A missing subsystem or socket skips the benchmark.
        FSocket* Receiver = Sockets != nullptr ? Sockets->NewSocket(FName(TEXT("DGram")), TEXT("bench receiver")) : nullptr;
        if (Receiver == nullptr)
        {
            State.SkipWithError("no datagram socket");
            return;
        }
        // Port 0 lets the system choose a free port, which is read back for the senders'
        // destination.
        FInternetAddressPtr Bound = Sockets->NewAddress(0x7F000001u, 0);
        int32 Granted = 0;
        // The same receive buffer size as the driver's server socket, so both paths can queue the
        // same backlog.
        Receiver->SetReceiveBufferSize(UIpNetDriver::ServerSocketBufferBytes, Granted);
        Receiver->Bind(*Bound);
        FInternetAddressPtr Destination = Sockets->NewAddress(0x7F000001u, Receiver->GetPortNo());
        std::vector<FSocket*> Senders;
        for (int32 Index = 0; Index < ClientCount; ++Index)
        {
            FSocket* Sender = Sockets->NewSocket(FName(TEXT("DGram")), TEXT("bench sender"));
            // Each sender binds its own port, so the receiver sees 64 distinct peers, as it does
            // with the clients.
            Sender->Bind(*Sockets->NewAddress(0x7F000001u, 0));
            Senders.push_back(Sender);
        }
        // Eight bytes, the keep-alive size named in the comment above.
        uint8 Payload[8] = { 0x21, 0x43, 0x65, 0x87, 0x09, 0xBA, 0xDC, 0xFE };
        // One source-address object is reused for every receive.
        FInternetAddressPtr From = Sockets->NewAddress();
        int64 Received = 0;
        for (auto _ : State)
        {
            State.PauseTiming();
            for (FSocket* Sender : Senders)
            {
                int32 Sent = 0;
                Sender->SendTo(Payload, sizeof(Payload), Sent, *Destination);
            }
            State.ResumeTiming();
            // Exactly ClientCount receive calls per round, one for each datagram sent untimed
            // above.
            for (int32 Index = 0; Index < ClientCount; ++Index)
            {
                // Sized like the driver's receive buffer, so both paths hand the socket the same
                // length.
                uint8 Buffer[UIpNetDriver::ReceiveBufferBytes];
                int32 Read = 0;
                if (Receiver->RecvFrom(Buffer, sizeof(Buffer), Read, *From))
                {
                    // Only successful receives count toward items processed.
                    ++Received;
                }
                benchmark::DoNotOptimize(Buffer);
            }
        }
        State.SetItemsProcessed(Received);
        // The sockets are deleted only after the timing loop ends.
        for (FSocket* Sender : Senders)
        {
            Sockets->DeleteSocket(Sender);
        }
        Sockets->DeleteSocket(Receiver);
    }
    BENCHMARK(BM_BlockingReceivePerDatagram)->Unit(benchmark::kMicrosecond);
}
