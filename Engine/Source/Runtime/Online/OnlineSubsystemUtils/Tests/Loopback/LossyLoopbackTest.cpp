// A server world and a client world in one process, each with its own IP driver on
// 127.0.0.1, over the WinSock layer's loopback impairment (10 % lost, 5 % doubled, reordered
// within 4 datagrams). The server sends numbered reliable calls to the client's copy of an
// actor and changes a replicated counter; the test ticks both drivers, frame by frame, until
// every condition holds or a frame budget runs out.
#include "IpConnection.h"
#include "IpNetDriver.h"
#include "Socket.h"

#include "Core.h"
#include "CoreUObject.h"
#include "Containers/StringConv.h"
#include "Engine/ActorChannel.h"
#include "Engine/Channel.h"
#include "Engine/ControlChannel.h"
#include "Engine/Level.h"
#include "Engine/NetConnection.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/WorldSettings.h"
#include "Misc/CommandLine.h"
#include "Net/DataBunch.h"
#include "Net/NetControlMessage.h"
#include "Net/NetworkNotify.h"
#include "Net/RepLayout.h"
#include "UObject/Function.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"
#include "WinSockImpairment.h"

#include <gtest/gtest.h>

#include <string>

// Carries a replicated counter and a reliable client procedure with a sequence number. On
// the server it belongs to the one client connection.
class ALoopbackCounterActor : public AActor
{
    VT_DECLARE_CLASS(ALoopbackCounterActor, AActor, 0, 0, "/Script/LoopbackTests", "Engine")
public:
    explicit ALoopbackCounterActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        bReplicates = true;
        RemoteRole = ROLE_SimulatedProxy;
    }
    void CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const override
    {
        Super::CollectLifetimeReplicatedProperties(OutLifetimeProps);
        AddLifetimeProperty(OutLifetimeProps, StaticClass(), FName(TEXT("Counter")));
    }
    UNetConnection* GetNetConnection() override { return OwningConnection; }

    void ClientSequence(int32 Sequence) { Sequences.Add(Sequence); }

    int32 Counter = 0;
    TArray<int32> Sequences;
    UNetConnection* OwningConnection = nullptr;
};

VT_IMPLEMENT_CLASS(ALoopbackCounterActor, UObject,
    VT_PROPERTY(Counter, CPF_Net)
    VT_FUNCTION(ClientSequence, FUNC_Net | FUNC_NetReliable | FUNC_NetClient, "Sequence"))

namespace
{
    std::string Utf8(const FString& Text)
    {
        const FWideToUtf8 Converted(*Text, Text.Len(), 0);
        return std::string(Converted.Get(), Converted.Length());
    }

    // Takes every peer and channel; control messages need no answer here.
    class FLoopbackNotify : public FNetworkNotify
    {
    public:
        EConnectionAcceptance NotifyAcceptingConnection() override { return EConnectionAcceptance::Accept; }
        void NotifyAcceptedConnection(UNetConnection*) override { ++Accepted; }
        bool NotifyAcceptingChannel(UChannel*) override { return true; }
        void NotifyControlMessage(UNetConnection*, uint8, FIncomingBunch&) override {}
        int32 Accepted = 0;
    };

    struct FSequenceParms
    {
        int32 Sequence = 0;
    };

    class LossyLoopbackTest : public testing::Test
    {
    protected:
        static void SetUpTestSuite()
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
        }

        void SetUp() override
        {
            for (int32 Type = 0; Type < EChannelType::MAX; ++Type)
            {
                SavedChannelClasses[Type] = UChannel::ChannelClasses[Type];
            }
            UChannel::ChannelClasses[EChannelType::Control] = UControlChannel::StaticClass();
            UChannel::ChannelClasses[EChannelType::Actor] = UActorChannel::StaticClass();
            ServerWorld = NewWorld();
            ClientWorld = NewWorld();
        }

        void TearDown() override
        {
            for (UIpNetDriver* Driver : { ClientDriver, ServerDriver })
            {
                if (Driver != nullptr)
                {
                    Driver->DetachFromWorld();
                    Driver->World = nullptr;
                    Driver->RemoveFromRoot();
                }
            }
            for (UWorld* World : { ServerWorld, ClientWorld })
            {
                World->RemoveFromRoot();
            }
            for (int32 Type = 0; Type < EChannelType::MAX; ++Type)
            {
                UChannel::ChannelClasses[Type] = SavedChannelClasses[Type];
            }
        }

        static UWorld* NewWorld()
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
            // As a loaded map leaves it: received calls run only in a world at play.
            World->bActorsPrepared = true;
            Level->InitializeLevelActors();
            World->bPlayStarted = true;
            return World;
        }

        static UIpNetDriver* NewDriver(UWorld* World)
        {
            UIpNetDriver* Driver = NewObject<UIpNetDriver>(GetTransientPackageObject());
            Driver->AddToRoot();
            Driver->NetConnectionClassName = TEXT("/Script/OnlineSubsystemUtils.IpConnection");
            Driver->KeepAliveTime = 0.2f;
            Driver->InitialConnectTimeout = 120.f;
            Driver->ConnectionTimeout = 60.f;
            Driver->MaxPortCountToTry = 0;
            Driver->World = World;
            return Driver;
        }

        // A listening server driver and a client driver connected to it, the client's first
        // packet (opening its control channel) already taken by the server.
        void Connect()
        {
            ServerDriver = NewDriver(ServerWorld);
            FURL ListenURL;
            ListenURL.Host = TEXT("127.0.0.1");
            ListenURL.Port = 0;
            FString Error;
            ASSERT_TRUE(ServerDriver->InitListen(&ServerNotify, ListenURL, false, Error)) << Utf8(Error);
            const int32 Port = ServerDriver->Socket->GetPortNo();
            ASSERT_GT(Port, 0);

            ClientDriver = NewDriver(ClientWorld);
            FURL ConnectURL;
            ConnectURL.Host = TEXT("127.0.0.1");
            ConnectURL.Port = Port;
            ASSERT_TRUE(ClientDriver->InitConnect(&ClientNotify, ConnectURL, Error)) << Utf8(Error);
            ASSERT_NE(ClientDriver->ServerConnection, nullptr);
            ClientDriver->ServerConnection->CurrentNetSpeed = 1000000;
            uint8 IsLittleEndian = 1;
            uint32 NetworkVersion = 1;
            FNetControlMessage<EControlMessage::Hello>::Send(ClientDriver->ServerConnection, IsLittleEndian, NetworkVersion);
            ClientDriver->ServerConnection->FlushPacket();

            // The opening packet may be one of those the impairment drops: the client resends
            // its unacknowledged control bunch until the server has the connection.
            ASSERT_TRUE(TickUntil([this] { return ServerDriver->ClientConnections.Num() == 1; }, 300)) << "no connection";
            ServerSide = ServerDriver->ClientConnections[0];
            ServerSide->CurrentNetSpeed = 1000000;
            ServerSide->SetClientLoginState(ELoginProgress::Admitted);
            ServerSide->WorldPackageName = ServerWorld->GetOutermost()->GetFName();
            ServerSide->VisibleLevelNames.Add(ServerSide->WorldPackageName);
        }

        // One frame: both drivers read what arrived, the server replicates the actor, and both
        // send what they have.
        void TickFrame()
        {
            constexpr float DeltaSeconds = 1.f / 30.f;
            ServerDriver->DispatchIncoming(DeltaSeconds);
            ClientDriver->DispatchIncoming(DeltaSeconds);
            if (ServerChannel != nullptr && ServerChannel->Actor != nullptr)
            {
                ServerChannel->ReplicateActor();
            }
            ServerDriver->FlushOutgoing(DeltaSeconds);
            ClientDriver->FlushOutgoing(DeltaSeconds);
            NoteDisconnects();
        }

        // Ticks until Done answers true, at most MaxFrames frames.
        template <typename FunctionType>
        bool TickUntil(FunctionType Done, int32 MaxFrames)
        {
            for (int32 Frame = 0; Frame < MaxFrames; ++Frame)
            {
                if (Done())
                {
                    return true;
                }
                TickFrame();
            }
            return Done();
        }

        void NoteDisconnects()
        {
            const bool bClientClosed = ClientDriver->ServerConnection == nullptr || ClientDriver->ServerConnection->State == USOCK_Closed;
            const bool bServerClosed = ServerSide != nullptr &&
                (ServerDriver->ClientConnections.Num() != 1 || ServerDriver->ClientConnections[0] != ServerSide || ServerSide->State == USOCK_Closed);
            bDisconnected = bDisconnected || bClientClosed || bServerClosed;
        }

        ALoopbackCounterActor* ClientCopy() const
        {
            for (AActor* Actor : ClientWorld->PersistentLevel->Actors)
            {
                if (ALoopbackCounterActor* Copy = Cast<ALoopbackCounterActor>(Actor))
                {
                    return Copy;
                }
            }
            return nullptr;
        }

        UClass* SavedChannelClasses[EChannelType::MAX] = {};
        UWorld* ServerWorld = nullptr;
        UWorld* ClientWorld = nullptr;
        UIpNetDriver* ServerDriver = nullptr;
        UIpNetDriver* ClientDriver = nullptr;
        UNetConnection* ServerSide = nullptr;
        UActorChannel* ServerChannel = nullptr;
        FLoopbackNotify ServerNotify;
        FLoopbackNotify ClientNotify;
        bool bDisconnected = false;
    };
}

TEST_F(LossyLoopbackTest, ReliableCallsArriveOnceAndInOrderAndTheCounterConverges)
{
    WinSockCompat::FScopedImpairment Impairment(WinSockCompat::FImpairmentSettings{ 20261217, 0.10, 0.05, 4 });
    Connect();
    ASSERT_FALSE(HasFatalFailure());

    ALoopbackCounterActor* Actor = ServerWorld->SpawnActor<ALoopbackCounterActor>();
    ASSERT_NE(Actor, nullptr);
    Actor->OwningConnection = ServerSide;
    ServerChannel = Cast<UActorChannel>(ServerSide->NewChannel(EChannelType::Actor, true));
    ASSERT_NE(ServerChannel, nullptr);
    ServerChannel->SetChannelActor(Actor);
    ASSERT_TRUE(TickUntil([this] { return ClientCopy() != nullptr; }, 300)) << "the actor never reached the client";

    // Five calls a frame, each in a datagram of its own so that a frame's datagrams can be
    // reordered, with the counter moving in between, so that resent calls and property
    // updates share packets.
    UFunction* Function = ALoopbackCounterActor::StaticClass()->FindFunctionByName(FName(TEXT("ClientSequence")));
    ASSERT_NE(Function, nullptr);
    constexpr int32 Calls = 500;
    for (int32 Sequence = 0; Sequence < Calls; ++Sequence)
    {
        FSequenceParms Parms;
        Parms.Sequence = Sequence;
        ServerDriver->ProcessRemoteFunction(Actor, Function, &Parms, nullptr, nullptr, nullptr);
        ServerSide->FlushPacket();
        if (Sequence % 5 == 4)
        {
            Actor->Counter += 3;
            TickFrame();
        }
    }

    ALoopbackCounterActor* Copy = ClientCopy();
    ASSERT_NE(Copy, nullptr);
    const bool bSettled = TickUntil([&] { return Copy->Sequences.Num() >= Calls && Copy->Counter == Actor->Counter; }, 3000);
    EXPECT_TRUE(bSettled) << "calls " << Copy->Sequences.Num() << ", counter " << Copy->Counter << " of " << Actor->Counter;
    ASSERT_EQ(Copy->Sequences.Num(), Calls);
    for (int32 Sequence = 0; Sequence < Calls; ++Sequence)
    {
        ASSERT_EQ(Copy->Sequences[Sequence], Sequence);
    }
    EXPECT_EQ(Copy->Counter, Calls / 5 * 3);
    EXPECT_FALSE(bDisconnected);
    EXPECT_EQ(ServerNotify.Accepted, 1);

    // The run really went through loss, copies and reordering.
    const WinSockCompat::FImpairmentCounts Counts = WinSockCompat::GetImpairmentCounts();
    EXPECT_GT(Counts.Dropped, 0u);
    EXPECT_GT(Counts.Duplicated, 0u);
    EXPECT_GT(Counts.Reordered, 0u);
}
