// Packets of eight small unreliable bunches (64 payload bits each) on one channel, parsed and
// acknowledged by a connection: the packet layer, which copies each bunch's bits into its
// incoming bunch record and hands it to its channel, against a baseline that reads the same
// headers and copies each payload into its own byte-aligned buffer.
#include "Engine/Channel.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Misc/CommandLine.h"
#include "Net/DataBunch.h"
#include "Serialization/ArchiveBits.h"
#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <benchmark/benchmark.h>

#include <vector>

// A driver that always reports itself available and its network resources valid, so connections
// can start without a socket.
class UPacketBenchDriver : public UNetDriver
{
    VT_DECLARE_CLASS(UPacketBenchDriver, UNetDriver, CLASS_Transient, 0, "/Script/PacketBench", "Engine")
public:
    explicit UPacketBenchDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    bool IsAvailable() const override { return true; }
    bool IsNetResourceValid() override { return true; }
};

// Sent data goes nowhere: LowLevelSend only adds each datagram's byte count to SentBytes.
class UPacketBenchConnection : public UNetConnection
{
    VT_DECLARE_CLASS(UPacketBenchConnection, UNetConnection, CLASS_Transient, 0, "/Script/PacketBench", "Engine")
public:
    explicit UPacketBenchConnection(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    FString LowLevelGetRemoteAddress(bool) override { return TEXT("127.0.0.1:7777"); }
    FString LowLevelDescribe() override { return TEXT("127.0.0.1:7777"); }
    void LowLevelSend(void*, int32 Count) override { SentBytes += Count; }
    int64 SentBytes = 0;
};

// Created for actor-type channels. It counts the bits of every bunch delivered to it and does no
// other work.
class UPacketBenchChannel : public UChannel
{
    VT_DECLARE_CLASS(UPacketBenchChannel, UChannel, CLASS_Transient, 0, "/Script/PacketBench", "Engine")
public:
    explicit UPacketBenchChannel(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        ChType = EChannelType::Actor;
    }
    // The running total is passed to DoNotOptimize after the loop, so the delivery of each bunch
    // stays observable.
    void ReceivedBunch(FIncomingBunch& Bunch) override { ReceivedBits += Bunch.GetNumBits(); }
    int64 ReceivedBits = 0;
};

VT_IMPLEMENT_CLASS(UPacketBenchDriver, UObject)
VT_IMPLEMENT_CLASS(UPacketBenchConnection, UObject)
VT_IMPLEMENT_CLASS(UPacketBenchChannel, UObject)

namespace
{
constexpr int32 BunchesPerPacket = 8;
// 64 bits is the size of the uint64 that each bunch serializes.
constexpr int32 PayloadBits = 64;

// The command line and object system are started only when not already running. Compiled-in
// registrations are processed on every call, so the three classes above are known before they are
// created.
void StartObjectSystem()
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

struct FPacketPair
{
    UPacketBenchDriver* SendDriver = nullptr;
    UPacketBenchDriver* ReceiveDriver = nullptr;
    UPacketBenchConnection* Sender = nullptr;
    UPacketBenchConnection* Receiver = nullptr;
    UPacketBenchChannel* ReceiverChannel = nullptr;
    std::vector<uint8> Datagram;

    FPacketPair()
    {
        StartObjectSystem();
        // With this class registered for actor channels, NewChannel on either connection creates a
        // UPacketBenchChannel, which the static_cast below relies on.
        UChannel::ChannelClasses[EChannelType::Actor] = UPacketBenchChannel::StaticClass();
        SendDriver = NewObject<UPacketBenchDriver>(GetTransientPackageObject());
        ReceiveDriver = NewObject<UPacketBenchDriver>(GetTransientPackageObject());
        ReceiveDriver->KeepAliveTime = 1000.f;
        Sender = NewObject<UPacketBenchConnection>(GetTransientPackageObject());
        Receiver = NewObject<UPacketBenchConnection>(GetTransientPackageObject());
        const FURL URL;
        Sender->InitWithoutSocket(SendDriver, USOCK_Ready, URL, 100000);
        Receiver->InitWithoutSocket(ReceiveDriver, USOCK_Ready, URL, 100000);
        // The receiver is the client: its server connection is the sender.
        ReceiveDriver->ServerConnection = Receiver;
        // Both sides open actor channel 1, so the bunches the sender writes on channel 1 arrive at
        // ReceiverChannel.
        Sender->NewChannel(EChannelType::Actor, true, 1);
        ReceiverChannel = static_cast<UPacketBenchChannel*>(Receiver->NewChannel(EChannelType::Actor, true, 1));

        // One packet of eight bunches, captured from the sender's packet writer.
        for (int32 Index = 0; Index < BunchesPerPacket; ++Index)
        {
            FOutgoingBunch Bunch(Sender->ChannelTable[1], false);
            // Each bunch gets a different payload: index 0 carries 0x0123456789ABCDEF, and index 7
            // carries 0x0123456789ABCDF6.
            uint64 Payload = 0x0123456789ABCDEFull + uint64(Index);
            Bunch.Serialize(&Payload, sizeof(Payload));
            // The bunches collect in the sender's SendWriter, which is read directly below instead
            // of being flushed through LowLevelSend.
            Sender->SendRawBunch(Bunch, false);
        }
        FBitWriter& Out = Sender->SendWriter;
        // A single 1 bit ends the packet, then zeros pad it to a whole byte. For example, 45
        // written bits become 46, and two zeros make 48 bits, six bytes.
        Out.AppendBit(true);
        while ((Out.GetNumBits() & 7) != 0)
        {
            Out.AppendBit(false);
        }
        // The bytes are captured once and replayed unchanged by both benchmarks.
        Datagram.assign(Out.GetData(), Out.GetData() + Out.GetNumBytes());
    }
};

FPacketPair& GetPair()
{
    // Built on first use and shared, so both benchmarks parse the same datagram with the same
    // connections.
    static FPacketPair Pair;
    return Pair;
}

void BM_PacketLayerParseAndAck(benchmark::State& State)
{
    FPacketPair& Pair = GetPair();
    std::vector<uint8> Datagram = Pair.Datagram;
    for (auto _ : State)
    {
        // The same packet id each time, so every packet is new to the receiver.
        Pair.Receiver->LastInPacketId = -1;
        Pair.Receiver->ReceivedRawPacket(Datagram.data(), int32(Datagram.size()));
        // The flush is timed too, so one item covers parsing a packet, delivering its eight
        // bunches and sending whatever the receiver wrote in reply.
        Pair.Receiver->FlushPacket();
    }
    benchmark::DoNotOptimize(Pair.ReceiverChannel->ReceivedBits);
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_PacketLayerParseAndAck);

// The same headers read with the same bit reader; each payload copied into a buffer of its own.
void BM_BaselineCopyEachBunch(benchmark::State& State)
{
    FPacketPair& Pair = GetPair();
    const std::vector<uint8>& Datagram = Pair.Datagram;
    // The bit length is found once, outside the timed loop.
    const int64 NumBits = UNetConnection::CountPacketBits(Datagram.data(), int32(Datagram.size()));
    int64 Total = 0;
    for (auto _ : State)
    {
        FBitReader Reader(Datagram.data(), NumBits);
        // The packet id is read and discarded, as are the header fields below. Only their order
        // and widths matter to keep the reader aligned.
        Reader.TakeIntBelow(MaxPacketId);
        // Each pass reads one bunch header and its payload, until the reader reaches the counted
        // end.
        while (!Reader.AtEnd())
        {
            Reader.TakeBit();  // IsAck
            const uint8 bControl = Reader.TakeBit();
            // A control bunch carries two more bits, and a third follows only when the second is
            // set.
            if (bControl)
            {
                Reader.TakeBit();
                if (Reader.TakeBit())
                {
                    Reader.TakeBit();
                }
            }
            const uint8 bReliable = Reader.TakeBit();
            Reader.TakeIntBelow(MaxChannels);
            Reader.TakeBit();
            Reader.TakeBit();
            Reader.TakeBit();
            // Only reliable bunches carry a sequence number and a channel type; these bunches are
            // unreliable.
            if (bReliable)
            {
                Reader.TakeIntBelow(MaxChSequence);
                Reader.TakeIntBelow(EChannelType::MAX);
            }
            // The payload length is read as a value below 4,096 bits; for these bunches it is 64.
            const int32 Bits = int32(Reader.TakeIntBelow(512 * 8));
            // Rounded up to whole bytes: 64 bits need 8 bytes, and 65 bits would need 9.
            std::vector<uint8> Payload(size_t((Bits + 7) / 8));
            Reader.SerializeBits(Payload.data(), Bits);
            // The byte total is kept alive through DoNotOptimize, so the copies cannot be dropped.
            Total += int64(Payload.size());
        }
        benchmark::DoNotOptimize(Total);
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_BaselineCopyEachBunch);
}
