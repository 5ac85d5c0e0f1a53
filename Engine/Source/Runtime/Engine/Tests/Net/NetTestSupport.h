// Fixture types of the networking tests: a driver and a connection whose low-level send
// queues each datagram for the other end of an in-process pair, channels and a package map
// that record what reaches them, and a notify target that accepts or refuses channels.
#pragma once

#include "EngineTestSupport.h"

#include "Containers/Array.h"
#include "Engine/Channel.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"
#include "Net/DataBunch.h"
#include "Net/NetworkNotify.h"
#include "UObject/CoreNet.h"

class UNetTestDriver : public UNetDriver
{
    VT_DECLARE_CLASS(UNetTestDriver, UNetDriver, CLASS_Transient, 0, "/Script/NetTests", "Engine")
public:
    explicit UNetTestDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    bool IsAvailable() const override { return true; }
    bool IsNetResourceValid() override { return true; }
};

class UNetTestConnection : public UNetConnection
{
    VT_DECLARE_CLASS(UNetTestConnection, UNetConnection, CLASS_Transient, 0, "/Script/NetTests", "Engine")
public:
    explicit UNetTestConnection(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    FString LowLevelGetRemoteAddress(bool) override { return RemoteAddress; }
    FString LowLevelDescribe() override { return RemoteAddress; }
    void LowLevelSend(void* Data, int32 Count) override
    {
        TArray<uint8> Datagram;
        Datagram.Append(static_cast<const uint8*>(Data), Count);
        Sent.Add(Datagram);
        Outbox.Add(Datagram);
    }

    // Hands every queued datagram to the other end; returns how many went.
    int32 Deliver()
    {
        TArray<TArray<uint8>> Pending = Outbox;
        Outbox.Empty();
        for (TArray<uint8>& Datagram : Pending)
        {
            Peer->ReceivedRawPacket(Datagram.GetData(), Datagram.Num());
        }
        return Pending.Num();
    }

    UNetTestConnection* Peer = nullptr;
    FString RemoteAddress = TEXT("127.0.0.1:7777");
    TArray<TArray<uint8>> Sent;
    TArray<TArray<uint8>> Outbox;
};

// Records every bunch it receives; can fail the next one.
class UNetTestChannel : public UChannel
{
    VT_DECLARE_CLASS(UNetTestChannel, UChannel, CLASS_Transient, 0, "/Script/NetTests", "Engine")
public:
    explicit UNetTestChannel(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        ChType = EChannelType::Actor;
    }

    void ReceivedBunch(FIncomingBunch& Bunch) override
    {
        Received.Add(int32(Bunch.GetNumBits()));
        ReceivedSequences.Add(Bunch.ChSequence);
        if (bFailNextBunch)
        {
            bFailNextBunch = false;
            Bunch.SetError();
        }
    }
    void ReceivedNak(int32 PacketId) override
    {
        Naks.Add(PacketId);
        Super::ReceivedNak(PacketId);
    }

    TArray<int32> Received;
    TArray<int32> ReceivedSequences;
    TArray<int32> Naks;
    bool bFailNextBunch = false;
};

class UNetTestControlChannel : public UNetTestChannel
{
    VT_DECLARE_CLASS(UNetTestControlChannel, UNetTestChannel, CLASS_Transient, 0, "/Script/NetTests", "Engine")
public:
    explicit UNetTestControlChannel(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        ChType = EChannelType::Control;
    }
};

class UNetTestPackageMap : public UPackageMap
{
    VT_DECLARE_CLASS(UNetTestPackageMap, UPackageMap, CLASS_Transient, 0, "/Script/NetTests", "Engine")
public:
    explicit UNetTestPackageMap(const FObjectInitializer& ObjectInitializer) : UPackageMap(ObjectInitializer) {}

    void NotifyPacketAcked(int32 PacketId) override { Acked.Add(PacketId); }
    void NotifyPacketLost(int32 PacketId) override { Lost.Add(PacketId); }

    TArray<int32> Acked;
    TArray<int32> Lost;
};

class FNetTestNotify : public FNetworkNotify
{
public:
    EConnectionAcceptance NotifyAcceptingConnection() override { return EConnectionAcceptance::Accept; }
    void NotifyAcceptedConnection(UNetConnection*) override {}
    bool NotifyAcceptingChannel(UChannel*) override { return bAcceptChannels; }
    void NotifyControlMessage(UNetConnection*, uint8, FIncomingBunch&) override {}

    bool bAcceptChannels = true;
};

class FNetLogCapture : public FOutputDevice
{
public:
    FNetLogCapture() { GLogRedirector->AddDevice(this); }
    ~FNetLogCapture() override { GLogRedirector->RemoveDevice(this); }
    void Write(const TCHAR* Text, ELogVerbosity::Type, const FName&) override { Lines.Add(FString(Text)); }

    // Lines that contain every one of the texts.
    int32 CountLines(std::initializer_list<const TCHAR*> Texts)
    {
        GLogRedirector->Flush();
        int32 Count = 0;
        for (const FString& Line : Lines)
        {
            bool bAll = true;
            for (const TCHAR* Text : Texts)
            {
                bAll = bAll && Line.Contains(Text);
            }
            Count += bAll ? 1 : 0;
        }
        return Count;
    }

    TArray<FString> Lines;
};

// The channel class of every type, kept so that a fixture can put them back after its test.
struct FSavedChannelClasses
{
    void Save();
    // Save(), then ControlClass and ActorClass stand for the control and actor types.
    void SaveAndUse(UClass* ControlClass, UClass* ActorClass);
    void Restore() const;

    UClass* Classes[EChannelType::MAX] = {};
};

// A test driver reporting to Notify, with the fixtures' keep-alive and timeouts, its clock at Time.
UNetTestDriver* NewTestDriver(FNetworkNotify* Notify, float Time = 0.f);
// A test connection of Driver, ready without a socket.
UNetTestConnection* NewTestConnection(UNetTestDriver* Driver);
// A client connection of ServerDriver and the server connection of ClientDriver, each the
// other's peer.
void JoinTestConnections(UNetTestDriver* ServerDriver, UNetTestDriver* ClientDriver, UNetTestConnection*& OutServer,
                         UNetTestConnection*& OutClient);

// A server driver and a client driver joined by one pair of connections. The test channel
// classes stand in for the control (1) and actor (2) types while a test runs.
class NetPairTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens channel 0 on both ends, as the login handshake would.
    void OpenControlChannels();
    // Sets the clock of both drivers.
    void SetTime(float Seconds);
    // Sends one raw packet built in Writer from the client end and delivers it.
    void SendFromClient(FBitWriter& Writer);

    UNetTestDriver* ServerDriver = nullptr;
    UNetTestDriver* ClientDriver = nullptr;
    UNetTestConnection* Server = nullptr;
    UNetTestConnection* Client = nullptr;
    UNetTestPackageMap* ServerMap = nullptr;
    UNetTestPackageMap* ClientMap = nullptr;
    FNetTestNotify ServerNotify;
    FNetTestNotify ClientNotify;
    FSavedChannelClasses SavedChannelClasses;
};
