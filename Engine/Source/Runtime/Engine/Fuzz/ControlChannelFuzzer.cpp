// Feeds arbitrary payloads to a server's control channel as the client's reliable control
// bunches: the byte-order check of the first one, then messages that the notify target reads
// (Hello, Netspeed, Login, JoinSplit, PCSwap) or leaves to the channel to discard, the
// ActorChannelFailure indices, unknown numbers and truncated parameters. Every input must be
// handled or refused (the connection closed) without crashing or reading outside a buffer.
// The first byte of an input says whether a fresh connection takes it (its first bunch then).
//
// A fatal error aborts so that libFuzzer keeps the input.
#include "EngineFuzzSupport.h"
#include "FuzzNetClasses.h"

#include "Engine/ActorChannel.h"
#include "Engine/ControlChannel.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "GameFramework/PlayerController.h"
#include "Net/DataBunch.h"
#include "Net/NetControlMessage.h"
#include "Net/NetworkNotify.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <cstddef>
#include <cstdint>

// An actor channel for ActorChannelFailure to find.
class UControlFuzzActorChannel : public UActorChannel
{
    VT_DECLARE_CLASS(UControlFuzzActorChannel, UActorChannel, CLASS_Transient, 0, "/Script/ControlFuzz", "Engine")
public:
    explicit UControlFuzzActorChannel(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    void ReceivedBunch(FIncomingBunch&) override {}
};

VT_IMPLEMENT_CLASS(UControlFuzzActorChannel, UObject)

namespace
{
// Reads the parameters of some messages, as a server world would, and leaves the rest.
class FReadingNotify : public FNetworkNotify
{
public:
    EConnectionAcceptance NotifyAcceptingConnection() override { return EConnectionAcceptance::Accept; }
    void NotifyAcceptedConnection(UNetConnection*) override {}
    bool NotifyAcceptingChannel(UChannel*) override { return true; }
    void NotifyControlMessage(UNetConnection*, uint8 MessageType, FIncomingBunch& Bunch) override
    {
        switch (MessageType)
        {
        case EControlMessage::Hello:
        {
            uint8 ByteOrder = 0;
            uint32 Version = 0;
            FNetControlMessage<EControlMessage::Hello>::Receive(Bunch, ByteOrder, Version);
            break;
        }
        case EControlMessage::Netspeed:
        {
            int32 Speed = 0;
            FNetControlMessage<EControlMessage::Netspeed>::Receive(Bunch, Speed);
            break;
        }
        case EControlMessage::Login:
        {
            FString Response;
            FString URL;
            FUniqueNetIdRepl Id;
            FNetControlMessage<EControlMessage::Login>::Receive(Bunch, Response, URL, Id);
            break;
        }
        case EControlMessage::JoinSplit:
        {
            FString URL;
            FUniqueNetIdRepl Id;
            FNetControlMessage<EControlMessage::JoinSplit>::Receive(Bunch, URL, Id);
            break;
        }
        case EControlMessage::PCSwap:
        {
            int32 Index = 0;
            FNetControlMessage<EControlMessage::PCSwap>::Receive(Bunch, Index);
            break;
        }
        default:
            break;
        }
    }
};
FReadingNotify GNotify;

struct FFuzzTargets
{
    UFuzzNetDriver* Driver = nullptr;
    UFuzzNetConnection* Connection = nullptr;
    APlayerController* Controller = nullptr;
    AActor* OtherActor = nullptr;
    int32 Resets = 0;

    void ResetConnection()
    {
        if (Connection != nullptr)
        {
            // The controller outlives its connections.
            Connection->PlayerController = nullptr;
        }
        ReleaseFuzzNetConnection(Connection);
        if (++Resets % 256 == 0)
        {
            // Connections are large: the old ones go before they add up.
            CollectGarbage(RF_NoFlags);
        }
        Connection = NewFuzzNetConnection(Driver);
        Connection->PlayerController = Controller;
        // Channels 1 and 2 carry the connection's own controller and another actor.
        Cast<UActorChannel>(Connection->NewChannel(EChannelType::Actor, true, 1))->Actor = Controller;
        Cast<UActorChannel>(Connection->NewChannel(EChannelType::Actor, true, 2))->Actor = OtherActor;
        // Opened by the peer, so its first bunch is checked for the byte order.
        Connection->NewChannel(EChannelType::Control, false, 0);
    }
};
FFuzzTargets* GTargets = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
    (void)Argc;
    (void)Argv;
    GTargets = new FFuzzTargets();
    GTargets->Driver = StartNetFuzzer(UControlChannel::StaticClass(), UControlFuzzActorChannel::StaticClass());
    GTargets->Driver->NotifyTarget = &GNotify;
    GTargets->Controller = NewObject<APlayerController>(GetTransientPackageObject());
    GTargets->Controller->AddToRoot();
    GTargets->OtherActor = NewObject<AActor>(GetTransientPackageObject());
    GTargets->OtherActor->AddToRoot();
    GTargets->ResetConnection();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 1 << 14)
    {
        return 0;
    }
    FFuzzTargets& Targets = *GTargets;
    UFuzzNetConnection* Connection = Targets.Connection;
    UChannel* Control = Connection->ChannelTable[0];
    if ((Data[0] & 1) != 0 || Connection->State == USOCK_Closed || Control == nullptr)
    {
        Targets.ResetConnection();
        Connection = Targets.Connection;
        Control = Connection->ChannelTable[0];
    }
    FIncomingBunch Bunch(Connection, Data + 1, int64(Size - 1) * 8);
    Bunch.ChIndex = 0;
    Bunch.ChType = EChannelType::Control;
    Bunch.bReliable = 1;
    Bunch.bOpen = Control->OpenAcked ? 0 : 1;
    Bunch.ChSequence = Connection->InReliableSeq[0] + 1;
    bool bSkipAck = false;
    Control->ReceivedRawBunch(Bunch, bSkipAck);
    Targets.Driver->Time += 0.1f;
    if (Connection->Driver != nullptr)
    {
        Connection->Tick();
    }
    return 0;
}
