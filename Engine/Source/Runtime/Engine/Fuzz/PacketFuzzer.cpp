// Feeds arbitrary datagrams to a connection's packet layer: packet ids, acknowledgements,
// bunch headers and payloads, with a control channel open and channels of the peer accepted,
// whose bunches are read as strings, integers and bounded integers. Every input must be
// parsed or refused (the connection closed) without crashing, reading outside a buffer or
// overflowing the packet being built. The first two bytes choose how many packets the
// connection claims to have sent; the connection is made anew now and then.
//
// A fatal error aborts so that libFuzzer keeps the input.
#include "EngineFuzzSupport.h"
#include "FuzzNetClasses.h"

#include "Engine/Channel.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Net/DataBunch.h"
#include "Net/NetworkNotify.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <cstddef>
#include <cstdint>

// Reads its bunches the way content is read: strings, integers and bounded integers.
class UPacketFuzzChannel : public UChannel
{
    VT_DECLARE_CLASS(UPacketFuzzChannel, UChannel, CLASS_Transient, 0, "/Script/PacketFuzz", "Engine")
public:
    explicit UPacketFuzzChannel(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        ChType = EChannelType::Actor;
    }
    void ReceivedBunch(FIncomingBunch& Bunch) override
    {
        while (!Bunch.AtEnd())
        {
            uint8 Kind = 0;
            Bunch << Kind;
            if ((Kind & 3) == 0)
            {
                FString Text;
                Bunch << Text;
            }
            else if ((Kind & 3) == 1)
            {
                int32 Value = 0;
                Bunch << Value;
            }
            else
            {
                Bunch.TakeIntBelow(MaxChannels);
            }
        }
    }
};

class UPacketFuzzControlChannel : public UPacketFuzzChannel
{
    VT_DECLARE_CLASS(UPacketFuzzControlChannel, UPacketFuzzChannel, CLASS_Transient, 0, "/Script/PacketFuzz", "Engine")
public:
    explicit UPacketFuzzControlChannel(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        ChType = EChannelType::Control;
    }
};

VT_IMPLEMENT_CLASS(UPacketFuzzChannel, UObject)
VT_IMPLEMENT_CLASS(UPacketFuzzControlChannel, UObject)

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

struct FFuzzTargets
{
    UFuzzNetDriver* Driver = nullptr;
    UFuzzNetConnection* Connection = nullptr;
    int32 Runs = 0;

    void ResetConnection()
    {
        ReleaseFuzzNetConnection(Connection);
        Connection = NewFuzzNetConnection(Driver);
        // Kept out of the driver's client list, as a client past its login, so that bunches
        // for new channels are taken too.
        Connection->NewChannel(EChannelType::Control, true, 0);
    }
};
FFuzzTargets* GTargets = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
    (void)Argc;
    (void)Argv;
    GTargets = new FFuzzTargets();
    GTargets->Driver = StartNetFuzzer(UPacketFuzzControlChannel::StaticClass(), UPacketFuzzChannel::StaticClass());
    GTargets->Driver->NotifyTarget = &GNotify;
    GTargets->ResetConnection();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2 || Size > 1 << 12)
    {
        return 0;
    }
    FFuzzTargets& Targets = *GTargets;
    UFuzzNetConnection* Connection = Targets.Connection;
    // As if that many packets had been sent, so acknowledgements have something to match.
    Connection->NextOutPacketId = Connection->OutAckPacketId + 1 + ((int32(Data[0]) << 8 | Data[1]) & 0x3FFF);
    Connection->State = USOCK_Ready;
    Connection->LastInPacketId = -1;
    TArray<uint8> Datagram;
    Datagram.Append(Data + 2, int32(Size - 2));
    Targets.Driver->Time += 0.1f;
    Connection->ReceivedRawPacket(Datagram.GetData(), Datagram.Num());
    if (Connection->Driver != nullptr)
    {
        Connection->Tick();
    }
    if (++Targets.Runs % 256 == 0 || Connection->Driver == nullptr)
    {
        Targets.ResetConnection();
    }
    return 0;
}
