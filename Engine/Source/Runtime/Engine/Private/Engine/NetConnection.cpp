/*
 * Runs one connection's packet protocol. Incoming datagrams are trimmed at their termination bit
 * and split into ack items and bunch items, which are routed to the channels in ChannelTable and
 * OpenChannels. Outgoing acks and bunches are appended to SendWriter, and FlushPacket sends them
 * as one numbered packet. NextOutPacketId numbers what is sent; OutAckPacketId follows what the
 * peer has acknowledged, turning gaps into NAKs for the channels and the package map;
 * LastInPacketId drops anything older than the newest packet received. Tick measures time, closes
 * silent connections, ticks channels, repeats acks, flushes and refills the send allowance that
 * CanSendMore checks. InitBase or InitWithoutSocket must run before any of this, and Cleanup ends
 * by clearing Driver, which is why many methods recheck Driver after calls that may close the
 * connection.
 */
#include "Engine/NetConnection.h"

#include "Engine/ActorChannel.h"
#include "Engine/Channel.h"
#include "Engine/ChildConnection.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/Level.h"
#include "Engine/LocalPlayer.h"
#include "Engine/NetDriver.h"
#include "Engine/PackageMapClient.h"
#include "Engine/World.h"
#include "EngineGlobals.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/PlayerController.h"
#include "Net/NetControlMessage.h"
#include "CoreGlobals.h"
#include "UObject/GarbageCollection.h"
#include "HAL/PlatformTime.h"
#include "Misc/FatalError.h"
#include "Net/NetLog.h"
#include "Net/NetworkNotify.h"
#include "UObject/CoreNet.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>
#include <utility>

// Registers the reflected properties. Children is marked transient; the others carry no flags.
VT_IMPLEMENT_CLASS(UNetConnection, UObject,
    VT_PROPERTY(Children, CPF_Transient)
    VT_PROPERTY(Driver, 0)
    VT_PROPERTY(PackageMap, 0)
    VT_PROPERTY(OpenChannels, 0)
    VT_PROPERTY(SentTemporaries, 0)
    VT_PROPERTY(Viewer, 0)
    VT_PROPERTY(OwningActor, 0)
    VT_PROPERTY(MaxPacket, 0)
    VT_PROPERTY(InternalAck, 0)
    VT_PROPERTY(LastReceiveTime, 0))

namespace
{
    // Capacity of the writer a bunch header is built in; a header never exceeds it.
    constexpr int32 BunchHeaderWriterBits = 64;
    // Capacity of the writer an ack is built in: IsAck, the id, and on a client the ping check
    // flag and its 32-bit value (48 bits at most).
    constexpr int32 AckWriterBits = 64;
    // Reserve kept by the ack lists when they are emptied.
    constexpr int32 AckListSlack = 32;
}

UNetConnection::UNetConnection(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
{
    // Object memory arrives zero-filled, so the lag and ping slots, the channel table and the
    // reliable sequence tables already hold their start state; writing them again would touch
    // every page of this large object a second time.
}

FString UNetConnection::LowLevelGetRemoteAddress(bool)
{
    // The three low-level transport methods must be supplied by a concrete connection class.
    // Reaching the base version is a fatal error, and the return after it only satisfies the
    // signature.
    VT_FATAL_ERROR(TEXT("Pure virtual not implemented (%s)"), TEXT("UNetConnection::LowLevelGetRemoteAddress"));
    return FString();
}

FString UNetConnection::LowLevelDescribe()
{
    VT_FATAL_ERROR(TEXT("Pure virtual not implemented (%s)"), TEXT("UNetConnection::LowLevelDescribe"));
    return FString();
}

void UNetConnection::LowLevelSend(void*, int32)
{
    VT_FATAL_ERROR(TEXT("Pure virtual not implemented (%s)"), TEXT("UNetConnection::LowLevelSend"));
}

void UNetConnection::ValidateSendBuffer()
{
    // Any error on SendWriter is fatal. Each send path calls this after writing, so a failed write
    // stops the program instead of going out.
    if (SendWriter.HasError())
    {
        VT_FATAL_ERROR(TEXT("UNetConnection::ValidateSendBuffer: Out.IsError() == true. NumBits: %i, NumBytes: %i, MaxBits: %i"),
            int32(SendWriter.GetNumBits()), int32(SendWriter.GetNumBytes()), int32(SendWriter.GetMaxBits()));
    }
}

void UNetConnection::ResetSendBuffer()
{
    // Capacity is in bits: a MaxPacket of 512 gives 4096. The writer is rebuilt only when that
    // capacity has changed; otherwise it is reset in place.
    const int64 Capacity = int64(MaxPacket) * 8;
    if (SendWriter.GetMaxBits() == Capacity)
    {
        SendWriter.Reset();
    }
    else
    {
        SendWriter = FBitWriter(Capacity, false);
    }
    ValidateSendBuffer();
}

void UNetConnection::CheckValid()
{
}

FString UNetConnection::Describe()
{
    return FString::Printf(TEXT("%s (%s)"), *GetName(), *LowLevelGetRemoteAddress(true));
}

void UNetConnection::CloseAfterMalformedInput(const FString& Reason)
{
    // Each receive check that fails ends here, and its caller then stops reading the packet.
    VT_LOG(LogNet, Warning, TEXT("Closing connection %s: %s"), *Describe(), *Reason);
    Close();
}

// ---- receiving ----

void UNetConnection::ReceivedRawPacket(void* InData, int32 Count)
{
    if (Driver == nullptr)
    {
        return;
    }
    const uint8* Data = static_cast<const uint8*>(InData);
    // Byte counters include the per-packet header overhead and are updated before the packet is
    // checked, so malformed datagrams still count.
    BytesIn += Count + PacketHeaderOverhead;
    Driver->BytesIn += Count + PacketHeaderOverhead;
    Driver->PacketsIn += 1;

    const int64 NumBits = CountPacketBits(Data, Count);
    if (NumBits < 0)
    {
        CloseAfterMalformedInput(FString::Printf(TEXT("received a datagram of %d bytes without termination bit"), Count));
        return;
    }
    FBitReader Reader(Data, NumBits);
    ReceivedPacket(Reader);
}

int64 UNetConnection::CountPacketBits(const uint8* Data, int32 Count)
{
    // An empty or null buffer has no last byte, and a zero last byte holds no termination bit.
    // Both cases return -1.
    if (Data == nullptr || Count <= 0 || Data[Count - 1] == 0)
    {
        return -1;
    }
    // The highest set bit of the last byte terminates the packet; the bits above it are padding.
    uint8 LastByte = Data[Count - 1];
    // Trace: Count 2 with a last byte of 0x05 (binary 00000101). NumBits starts at 15. Five shifts
    // move bit 2 up to bit 7, leaving 10: all 8 bits of the first byte plus bits 0 and 1 of the
    // last, with bit 2 as the terminator that FlushPacket appended.
    int64 NumBits = int64(Count) * 8 - 1;
    while ((LastByte & 0x80) == 0)
    {
        LastByte = uint8(LastByte << 1);
        --NumBits;
    }
    return NumBits;
}

void UNetConnection::ReceivedPacket(FBitReader& Reader)
{
    if (Reader.HasError() || Driver == nullptr)
    {
        return;
    }
    ValidateSendBuffer();

    // Every packet whose id parses refreshes LastReceiveTime, which is what Tick's timeout
    // measures.
    LastReceiveTime = Driver->Time;
    const uint32 RawPacketId = Reader.TakeIntBelow(MaxPacketId);
    if (Reader.HasError())
    {
        CloseAfterMalformedInput(FString::Printf(TEXT("received a packet of %d bits, too short for its id"),
            int32(Reader.GetNumBits())));
        return;
    }
    // The wire id holds only values below MaxPacketId. MakeRelative widens it to a full id
    // measured against LastInPacketId, so the comparison below works across wraparound.
    const int32 PacketId = MakeRelative(int32(RawPacketId), LastInPacketId, MaxPacketId);
    if (PacketId <= LastInPacketId)
    {
        // Older than the newest received: dropped and not acknowledged; the sender's NAK
        // handling resends what was reliable.
        Driver->PacketsOutOfOrderIn += 1;
        return;
    }
    // Example: with LastInPacketId at 10, a PacketId of 13 counts 11 and 12 as lost.
    const int32 Lost = PacketId - LastInPacketId - 1;
    PacketsLostIn += Lost;
    Driver->PacketsLostIn += Lost;
    LastInPacketId = PacketId;

    // Only a client, one with a ServerConnection, answers ping checks, and only for ids that are
    // multiples of 16. WriteAck and the server side of ReceivedAckItem use the same rule, so the
    // bit layouts agree.
    const bool bPingCheckCandidate = Driver->ServerConnection != nullptr && (PacketId & 15) == 0;
    bool bSkipAck = false;
    bool bHasPingCheck = false;
    uint32 PingCheckValue = 0;

    // Items lie back to back until the reader's end. A close during an item sets State to
    // USOCK_Closed and ends the loop. A handler that returns false has already closed the
    // connection, and then no ack is written.
    while (!Reader.AtEnd() && State != USOCK_Closed)
    {
        const uint8 IsAck = Reader.TakeBit();
        if (Reader.HasError())
        {
            CloseAfterMalformedInput(TEXT("packet item without its kind bit"));
            return;
        }
        const bool bGoOn = IsAck ? ReceivedAckItem(Reader)
                                 : ReceivedBunchItem(Reader, PacketId, bPingCheckCandidate, bHasPingCheck, PingCheckValue, bSkipAck);
        if (!bGoOn || Driver == nullptr)
        {
            return;
        }
    }

    ValidateSendBuffer();
    // A bunch can ask for the packet to go unacknowledged. The sender then treats the id as lost
    // and resends anything reliable in it.
    if (!bSkipAck)
    {
        WriteAck(PacketId, true, bHasPingCheck, PingCheckValue);
    }
}

bool UNetConnection::ReceivedAckItem(FBitReader& Reader)
{
    const uint32 RawAckId = Reader.TakeIntBelow(MaxPacketId);
    if (Reader.HasError())
    {
        CloseAfterMalformedInput(TEXT("truncated acknowledgement"));
        return false;
    }
    const int32 AckPacketId = MakeRelative(int32(RawAckId), OutAckPacketId, MaxPacketId);
    // A valid ack always names an id below NextOutPacketId, since only ids already flushed can be
    // answered.
    if (AckPacketId >= NextOutPacketId)
    {
        // A packet never sent cannot be acknowledged; taking it would report every id up to it
        // as lost.
        CloseAfterMalformedInput(FString::Printf(TEXT("acknowledgement of packet %d, which was never sent (next %d)"),
            AckPacketId, NextOutPacketId));
        return false;
    }
    LastAckReceiveTime = float(Driver->Time);

    // A server always consumes the ping-check bits for ack ids that are multiples of 16, keeping
    // the reader aligned with the client's WriteAck. The value read is not used further here.
    if (Driver->IsServer() && (AckPacketId & 15) == 0)
    {
        uint32 ServerPingCheck = 0;
        if (Reader.TakeBit() != 0)
        {
            Reader.Serialize(&ServerPingCheck, sizeof(ServerPingCheck));
        }
        if (Reader.HasError())
        {
            CloseAfterMalformedInput(TEXT("truncated ping check of an acknowledgement"));
            return false;
        }
    }

    if (AckPacketId > OutAckPacketId)
    {
        // Example: with OutAckPacketId at 5, an ack for 8 reports 6 and 7 as NAKs. An ack at or
        // below OutAckPacketId, such as a repeated ack, reports nothing and leaves it unchanged,
        // but still marks bunches below.
        for (int32 NakPacketId = OutAckPacketId + 1; NakPacketId < AckPacketId; ++NakPacketId)
        {
            PacketsLostOut += 1;
            Driver->PacketsLostOut += 1;
            ReceivedNak(NakPacketId);
            // Handling a NAK can lead to cleanup, which clears Driver.
            if (Driver == nullptr)
            {
                return false;
            }
        }
        OutAckPacketId = AckPacketId;
    }

    // FlushPacket stores each packet's send time in a ring slot chosen by masking its id. The id
    // check ignores slots that a later packet has overwritten. Example: sent at 10.0 and acked at
    // 10.25 with TickFrameTime 0.1 gives a 0.2 sample.
    const int32 LagSlot = AckPacketId & (LagProbeSlots - 1);
    if (LagPacketIds[LagSlot] == AckPacketId)
    {
        const float LagSample = float(Driver->Time - LagSendTimes[LagSlot] - TickFrameTime * 0.5);
        LagSamples += 1;
        LagSum += LagSample;
        // The sample goes on to the player state's ping (a server's only when the ping check
        // matched, a client's unless the ack was late) once connections own replicated player
        // controllers.
    }

    if (PackageMap != nullptr)
    {
        PackageMap->NotifyPacketAcked(AckPacketId);
    }
    // The loop runs backward and rechecks the bound because a channel may leave OpenChannels while
    // it releases bunches.
    for (int32 Index = OpenChannels.Num() - 1; Index >= 0; --Index)
    {
        if (Index >= OpenChannels.Num())
        {
            continue;
        }
        UChannel* Channel = OpenChannels[Index];
        // OpenAcked is set when the open packet's last id is acked. It is cleared again while any
        // open bunch is still unacknowledged on the channel.
        if (Channel->OpenPacketId.Last == AckPacketId)
        {
            Channel->OpenAcked = 1;
        }
        for (FOutgoingBunch* Out = Channel->UnackedOut; Out != nullptr; Out = Out->Next)
        {
            if (Out->bOpen)
            {
                Channel->OpenAcked = 0;
            }
            if (Out->PacketId == AckPacketId)
            {
                Out->bAcked = true;
            }
        }
        Channel->ReleaseAcknowledged();
    }
    return true;
}

bool UNetConnection::ReadBunchHeader(FBitReader& Reader, int32 MaxPacketBytes, FBunchHeader& Out)
{
    // Fields are read in the same order SendRawBunch writes them after the ack bit. Optional
    // fields are read only when the flags before them say they are present, so the two methods
    // must change together.
    Out.bControl = Reader.TakeBit();
    Out.bOpen = Out.bControl ? Reader.TakeBit() : 0;
    Out.bClose = Out.bControl ? Reader.TakeBit() : 0;
    Out.bDormant = Out.bClose ? Reader.TakeBit() : 0;
    Out.bReliable = Reader.TakeBit();
    Out.ChIndex = int32(Reader.TakeIntBelow(MaxChannels));
    Out.bHasNetGUIDs = Reader.TakeBit();
    Out.bHasMustBeMappedGUIDs = Reader.TakeBit();
    Out.bPartial = Reader.TakeBit();
    Out.RawChSequence = Out.bReliable ? int32(Reader.TakeIntBelow(MaxChSequence)) : 0;
    Out.bPartialInitial = Out.bPartial ? Reader.TakeBit() : 0;
    Out.bPartialFinal = Out.bPartial ? Reader.TakeBit() : 0;
    Out.ChType = (Out.bReliable || Out.bOpen) ? int32(Reader.TakeIntBelow(EChannelType::MAX)) : EChannelType::None;
    Out.DataBits = int32(Reader.TakeIntBelow(uint32(MaxPacketBytes) * 8));
    // The header is valid only when no read failed and at least DataBits remain for the payload.
    return !Reader.HasError() && Reader.GetBitsLeft() >= Out.DataBits;
}

bool UNetConnection::ReceivedBunchItem(FBitReader& Reader, int32 PacketId, bool bPingCheckCandidate, bool& bHasPingCheck,
                                       uint32& PingCheckValue, bool& bSkipAck)
{
    FIncomingBunch Bunch(this);
    const int64 HeaderStart = Reader.GetPosBits();
    FBunchHeader Header;
    ReadBunchHeader(Reader, MaxPacket, Header);
    Bunch.PacketId = PacketId;
    Bunch.bOpen = Header.bOpen;
    Bunch.bClose = Header.bClose;
    Bunch.bDormant = Header.bDormant;
    Bunch.bReliable = Header.bReliable;
    Bunch.ChIndex = Header.ChIndex;
    Bunch.bHasNetGUIDs = Header.bHasNetGUIDs;
    Bunch.bHasMustBeMappedGUIDs = Header.bHasMustBeMappedGUIDs;
    Bunch.bPartial = Header.bPartial;
    if (Bunch.bReliable)
    {
        // A reliable bunch gets a full sequence measured against the channel's last received
        // reliable sequence. An unreliable partial bunch uses the packet id as its sequence.
        Bunch.ChSequence = MakeRelative(Header.RawChSequence, InReliableSeq[Bunch.ChIndex], MaxChSequence);
    }
    else if (Bunch.bPartial)
    {
        Bunch.ChSequence = PacketId;
    }
    Bunch.bPartialInitial = Header.bPartialInitial;
    Bunch.bPartialFinal = Header.bPartialFinal;
    Bunch.ChType = Header.ChType;
    const int32 BunchDataBits = Header.DataBits;
    const int64 HeaderBits = Reader.GetPosBits() - HeaderStart;
    if (Reader.HasError())
    {
        CloseAfterMalformedInput(TEXT("truncated bunch header"));
        return false;
    }
    // The bunch takes the DataBits that follow the header. An overrun shows up as an error on the
    // reader or on the bunch.
    Bunch.ResetFrom(Reader, BunchDataBits);
    if (Reader.HasError() || Bunch.HasError())
    {
        CloseAfterMalformedInput(FString::Printf(TEXT("bunch of %d bits on channel %d runs past the end of its packet"),
            BunchDataBits, Bunch.ChIndex));
        return false;
    }
    if (Bunch.bHasNetGUIDs)
    {
        // Counted with header bits: a 100-bit payload plus a 30-bit header adds 16 bytes.
        Driver->GuidBytesIn += uint32((BunchDataBits + HeaderBits) / 8);
    }

    UChannel* Channel = ChannelTable[Bunch.ChIndex];
    // These checks apply before any channel exists at the index. The control channel at index 0
    // must open first. On a server-side connection, one listed in ClientConnections, nothing else
    // may open before a player controller is assigned.
    if (Channel == nullptr && !(Bunch.ChIndex == 0 && Bunch.ChType == EChannelType::Control))
    {
        if (ChannelTable[0] == nullptr)
        {
            CloseAfterMalformedInput(FString::Printf(
                TEXT("UNetConnection::ReceivedPacket: Received non-control bunch before control channel was created. ChIndex: %i, ChType: %i"),
                Bunch.ChIndex, Bunch.ChType));
            return false;
        }
        if (PlayerController == nullptr && Driver->ClientConnections.Contains(this))
        {
            CloseAfterMalformedInput(FString::Printf(
                TEXT("UNetConnection::ReceivedPacket: Received non-control bunch before player controller was assigned. ChIndex: %i, ChType: %i"),
                Bunch.ChIndex, Bunch.ChType));
            return false;
        }
    }
    if (Bunch.ChIndex == 0 && ChannelTable[0] == nullptr && Bunch.bClose && Bunch.ChType == EChannelType::Control)
    {
        CloseAfterMalformedInput(TEXT("UNetConnection::ReceivedPacket: Received control channel close before open"));
        return false;
    }

    // Within a candidate packet, only the first bunch of at least 32 bits yields a ping-check
    // value, and at most once per half second of driver time.
    if (bPingCheckCandidate && !bHasPingCheck && BunchDataBits >= 32 && std::fabs(Driver->Time - LastPingCheckTime) >= 0.5)
    {
        PingCheckValue = ComputePingCheckValue(Bunch.GetData(), BunchDataBits, PacketId);
        bHasPingCheck = true;
        LastPingCheckTime = float(Driver->Time);
    }

    // A reliable bunch at or below the channel's received sequence is a duplicate. It is not
    // processed, and the packet is still acked.
    if (Bunch.bReliable && Bunch.ChSequence <= InReliableSeq[Bunch.ChIndex])
    {
        // Processed already; acknowledged again all the same.
        return true;
    }

    if (Channel == nullptr)
    {
        // An unreliable bunch for a missing channel is dropped and the packet left unacked. The
        // exception is a bunch that opens the channel and also closes it or starts a partial.
        if (!Bunch.bReliable && !(Bunch.bOpen && (Bunch.bClose || Bunch.bPartial)))
        {
            bSkipAck = true;
            return true;
        }
        if (!UChannel::IsKnownChannelType(Bunch.ChType))
        {
            CloseAfterMalformedInput(FString::Printf(TEXT("UNetConnection::ReceivedPacket: Connection unknown channel type (%i)"),
                Bunch.ChType));
            return false;
        }
        Channel = NewChannel(Bunch.ChType, false, Bunch.ChIndex);
        if (Channel == nullptr)
        {
            CloseAfterMalformedInput(FString::Printf(TEXT("could not open channel %d of type %d"), Bunch.ChIndex, Bunch.ChType));
            return false;
        }
        // The world decides which channels a peer may open; without one nothing is accepted.
        if (Driver->NotifyTarget == nullptr || !Driver->NotifyTarget->NotifyAcceptingChannel(Channel))
        {
            // A refused channel gets a reliable close bunch, flushed at once, and is then cleaned
            // up. Refusing index 0 marks the whole connection closed. The return value reports
            // whether the connection still has a driver.
            FOutgoingBunch CloseBunch(Channel, true);
            CloseBunch.bReliable = 1;
            Channel->SendBunch(&CloseBunch, false);
            FlushPacket();
            Channel->ConditionalCleanUp(false);
            if (Bunch.ChIndex == 0)
            {
                VT_LOG(LogNet, Log, TEXT("Closing connection %s: its control channel was refused"), *Describe());
                State = USOCK_Closed;
            }
            return Driver != nullptr;
        }
    }

    bool bChannelSkipAck = false;
    // The channel can ask for the packet to go unacknowledged; that request is carried back to
    // ReceivedPacket through bSkipAck.
    Channel->ReceivedRawBunch(Bunch, bChannelSkipAck);
    if (bChannelSkipAck)
    {
        bSkipAck = true;
    }
    if (Driver == nullptr)
    {
        return false;
    }
    Driver->BunchesIn += 1;
    // Errors that appear on the bunch while the channel processes it also close the connection.
    if (Bunch.HasError() || Bunch.IsCriticalError())
    {
        CloseAfterMalformedInput(FString::Printf(TEXT("malformed bunch on channel %d of type %d"), Bunch.ChIndex, Bunch.ChType));
        return false;
    }
    return true;
}

void UNetConnection::ReceivedNak(int32 NakPacketId)
{
    // A lost id goes first to the package map, then to every open channel. Channels whose open
    // range contains the id also release whatever has been acknowledged.
    if (PackageMap != nullptr)
    {
        PackageMap->NotifyPacketLost(NakPacketId);
    }
    for (int32 Index = OpenChannels.Num() - 1; Index >= 0; --Index)
    {
        if (Index >= OpenChannels.Num())
        {
            continue;
        }
        UChannel* Channel = OpenChannels[Index];
        Channel->ReceivedNak(NakPacketId);
        if (Channel->OpenPacketId.InRange(NakPacketId))
        {
            Channel->ReleaseAcknowledged();
        }
    }
}

uint32 UNetConnection::ComputePingCheckValue(const uint8* Data, int32 NumBits, int32 PacketId)
{
    const int32 NumBytes = NumBits / 8;
    if (Data == nullptr || NumBytes <= 0)
    {
        return 0;
    }
    // Trace for a PacketId of 48 with a 10-byte payload: Start is 3, so bytes 3, 4, 5 and 6 form
    // the value, most significant first. Indexes wrap modulo the byte count. Sender and receiver
    // compute this the same way.
    const int32 Start = (PacketId & (MaxPacketId - 1)) / 16;
    return (uint32(Data[Start % NumBytes]) << 24) | (uint32(Data[(Start + 1) % NumBytes]) << 16) |
           (uint32(Data[(Start + 2) % NumBytes]) << 8) | uint32(Data[(Start + 3) % NumBytes]);
}

// ---- sending ----

void UNetConnection::WriteAck(int32 AckPacketId, bool bFirstTime, bool bHavePingAck, uint32 PingAckValue)
{
    ValidateSendBuffer();
    // With InternalAck nothing is written; Tick marks everything acknowledged instead.
    if (InternalAck)
    {
        return;
    }
    if (bFirstTime)
    {
        // Only a first-time ack is listed. FlushPacket moves the list into AcksToRepeat, and a
        // repeated ack passes false here, so each ack goes out at most twice.
        RepeatAcks();
        AcksThisPacket.Add(AckPacketId);
    }
    FBitWriter AckData(AckWriterBits, false);
    AckData.AppendBit(true);
    uint32 WireId = uint32(AckPacketId) & uint32(MaxPacketId - 1);
    AckData.SerializeInt(WireId, MaxPacketId);
    // The ping-check field is written only by a client and only for ids that are multiples of 16,
    // matching what the server reads in ReceivedAckItem.
    if (Driver->ServerConnection != nullptr && (AckPacketId & 15) == 0)
    {
        AckData.AppendBit(bHavePingAck);
        if (bHavePingAck)
        {
            AckData.Serialize(&PingAckValue, sizeof(PingAckValue));
        }
    }
    WriteBitsToSendBuffer(AckData.GetData(), int32(AckData.GetNumBits()));
    MergeAllowed = false;
}

void UNetConnection::RepeatAcks()
{
    // A flush while they are written adds that packet's first-time acks to the list again;
    // those are for the next time.
    TArray<int32> Repeating = std::move(AcksToRepeat);
    // Example: acks 40 and 41, written first into packet 50, move to AcksToRepeat when 50 is
    // flushed. The next first-time ack or Tick writes them once more.
    AcksToRepeat.Empty(AckListSlack);
    for (int32 Index = 0; Index < Repeating.Num(); ++Index)
    {
        WriteAck(Repeating[Index], false, false, 0);
    }
}

int32 UNetConnection::WriteBitsToSendBuffer(const uint8* Bits1, int32 SizeInBits1, const uint8* Bits2, int32 SizeInBits2)
{
    ValidateSendBuffer();
    // Room for the termination bit, and for the packet id while nothing is written yet.
    auto FreeBits = [this]() -> int64 {
        const int64 Written = SendWriter.GetNumBits();
        // Example: with MaxPacket 512, an empty buffer leaves 4096 − 17 = 4079 bits. After 100
        // bits have been written, 3995 remain.
        return int64(MaxPacket) * 8 - Written - (Written == 0 ? 17 : 1);
    };
    // When both pieces together do not fit, the current packet is sent first so they start a fresh
    // one.
    if (int64(SizeInBits1) + SizeInBits2 > FreeBits())
    {
        FlushPacket();
    }

    LastBunchStart = SendWriter;
    // Each packet begins with its id, masked to the wire range, which is the NextOutPacketId that
    // the coming flush will assign.
    if (SendWriter.GetNumBits() == 0)
    {
        uint32 WireId = uint32(NextOutPacketId) & uint32(MaxPacketId - 1);
        SendWriter.SerializeInt(WireId, MaxPacketId);
        ValidateSendBuffer();
    }
    if (SizeInBits1 > 0)
    {
        SendWriter.SerializeBits(const_cast<uint8*>(Bits1), SizeInBits1);
        ValidateSendBuffer();
    }
    if (SizeInBits2 > 0)
    {
        SendWriter.SerializeBits(const_cast<uint8*>(Bits2), SizeInBits2);
        ValidateSendBuffer();
    }
    // The id is taken before the exact-fit flush below advances NextOutPacketId, so the caller
    // gets the id of the packet that holds these bits.
    const int32 PacketId = NextOutPacketId;
    if (FreeBits() == 0)
    {
        FlushPacket();
    }
    return PacketId;
}

int32 UNetConnection::SendRawBunch(FOutgoingBunch& Bunch, bool bAllowMerge)
{
    ValidateSendBuffer();
    // FlushSoon makes the next Tick send the packet, even if it is not full.
    Driver->BunchesOut += 1;
    FlushSoon = true;

    FBitWriter Header(BunchHeaderWriterBits, false);
    // The first bit marks a bunch rather than an ack. The control bit is set when the bunch opens
    // or closes, and only then do the open, close and dormant bits follow.
    Header.AppendBit(false);
    Header.AppendBit(Bunch.bOpen || Bunch.bClose);
    if (Bunch.bOpen || Bunch.bClose)
    {
        Header.AppendBit(Bunch.bOpen != 0);
        Header.AppendBit(Bunch.bClose != 0);
        if (Bunch.bClose)
        {
            Header.AppendBit(Bunch.bDormant != 0);
        }
    }
    Header.AppendBit(Bunch.bReliable != 0);
    uint32 ChIndex = uint32(Bunch.ChIndex);
    Header.SerializeInt(ChIndex, MaxChannels);
    Header.AppendBit(Bunch.bHasNetGUIDs != 0);
    Header.AppendBit(Bunch.bHasMustBeMappedGUIDs != 0);
    Header.AppendBit(Bunch.bPartial != 0);
    if (Bunch.bReliable)
    {
        // Only the sequence's low bits go on the wire; the receiver restores the full value with
        // MakeRelative.
        uint32 WireSequence = uint32(Bunch.ChSequence) & uint32(MaxChSequence - 1);
        Header.SerializeInt(WireSequence, MaxChSequence);
    }
    if (Bunch.bPartial)
    {
        Header.AppendBit(Bunch.bPartialInitial != 0);
        Header.AppendBit(Bunch.bPartialFinal != 0);
    }
    if (Bunch.bReliable || Bunch.bOpen)
    {
        uint32 ChType = uint32(Bunch.ChType);
        Header.SerializeInt(ChType, EChannelType::MAX);
    }
    uint32 PayloadBits = uint32(Bunch.GetNumBits());
    // The payload size is written with the same MaxPacket * 8 bound that ReadBunchHeader reads it
    // with.
    Header.SerializeInt(PayloadBits, uint32(MaxPacket) * 8);

    MergeAllowed = bAllowMerge;
    Bunch.Time = Driver->Time;
    // The bunch records the packet id it went out in, which ack and NAK handling later match
    // against.
    Bunch.PacketId = WriteBitsToSendBuffer(Header.GetData(), int32(Header.GetNumBits()), Bunch.GetData(),
                                           int32(Bunch.GetNumBits()));
    if (Bunch.bHasNetGUIDs)
    {
        if (UPackageMapClient* Map = Cast<UPackageMapClient>(PackageMap))
        {
            Map->NoteExportsSent(Bunch.PacketId, Bunch.ExportNetGUIDs);
        }
        // The count uses header and payload bits together, truncated to whole bytes.
        Driver->GuidBytesOut += uint32((Header.GetNumBits() + Bunch.GetNumBits()) / 8);
    }
    // Only a server stores ping-check values, one per slot of 16 packet ids. LastPingCheckPacketId
    // keeps later bunches in the same packet from replacing the first one's value.
    if (Driver->ServerConnection == nullptr && Bunch.PacketId != LastPingCheckPacketId && (Bunch.PacketId & 15) == 0 &&
        Bunch.GetNumBits() >= 32)
    {
        // Only the first qualifying bunch of a packet counts.
        PingCheckValues[(Bunch.PacketId & (MaxPacketId - 1)) / 16] =
            ComputePingCheckValue(Bunch.GetData(), int32(Bunch.GetNumBits()), Bunch.PacketId);
        LastPingCheckPacketId = Bunch.PacketId;
    }
    return Bunch.PacketId;
}

void UNetConnection::FlushPacket(bool)
{
    ValidateSendBuffer();
    LastBunchEnd = FBitWriterSavepoint();
    FlushSoon = false;

    // A keep-alive goes out when nothing has been sent for KeepAliveTime, unless acks are internal
    // or the connection is closed.
    const bool bKeepAlive = Driver->Time - LastPacketSendTime > Driver->KeepAliveTime && !InternalAck && State != USOCK_Closed;
    if (SendWriter.GetNumBits() > 0 || bKeepAlive)
    {
        if (SendWriter.GetNumBits() == 0)
        {
            // An empty keep-alive packet carries just its id.
            WriteBitsToSendBuffer(nullptr, 0);
        }
        // The termination bit, then zero padding to a byte boundary. This is what CountPacketBits
        // looks for. Example: 37 bits written become 38 with the terminator and are padded to 40,
        // so 5 bytes are sent.
        SendWriter.AppendBit(true);
        while ((SendWriter.GetNumBits() & 7) != 0)
        {
            SendWriter.AppendBit(false);
        }
        ValidateSendBuffer();

        // Ids, counters and times advance even when the driver's resource is invalid and nothing
        // is actually sent.
        if (Driver->IsNetResourceValid())
        {
            LowLevelSend(SendWriter.GetData(), int32(SendWriter.GetNumBytes()));
        }

        const int32 LagSlot = NextOutPacketId & (LagProbeSlots - 1);
        LagPacketIds[LagSlot] = NextOutPacketId;
        LagSendTimes[LagSlot] = Driver->Time;
        NextOutPacketId += 1;
        Driver->PacketsOut += 1;
        LastPacketSendTime = Driver->Time;

        const int32 PacketBytes = int32(SendWriter.GetNumBytes()) + PacketHeaderOverhead;
        // QueuedSendBytes grows by each packet's size. Tick drains it by the connection's speed,
        // and CanSendMore compares against it.
        QueuedSendBytes += PacketBytes;
        BytesOut += PacketBytes;
        Driver->BytesOut += PacketBytes;
        ResetSendBuffer();
    }

    // The packet's first-time acks are kept to be written once more later, whether or not a packet
    // went out.
    AcksToRepeat.Append(AcksThisPacket);
    AcksThisPacket.Empty(AckListSlack);
}

bool UNetConnection::CanSendMore(bool bSaturate)
{
    const int32 PendingBytes = int32(SendWriter.GetNumBytes());
    if (bSaturate)
    {
        // Saturating sets the queue to minus the pending bytes. Example: 100 pending gives −100,
        // so the check below passes this time.
        QueuedSendBytes = -PendingBytes;
    }
    // More data may be sent while queued plus pending bytes do not exceed the allowance Tick has
    // built up.
    return QueuedSendBytes + PendingBytes <= 0;
}

// ---- connection ----

double UNetConnection::RealTimeSeconds() const
{
    // A RealTimeClock, when set, replaces the platform clock for frame timing and log-rate
    // tracking.
    return RealTimeClock != nullptr ? RealTimeClock() : FPlatformTime::Seconds();
}

void UNetConnection::Tick()
{
    CheckValid();
    if (Driver == nullptr)
    {
        return;
    }

    const double Now = RealTimeSeconds();
    TickFrameTime = Now - LastTickRealTime;
    LastTickRealTime = Now;
    FrameTimeSum += TickFrameTime;
    FrameTimeSamples += 1;
    // Frame times are averaged over windows of just over one second. Example: 60 ticks adding up
    // to 1.01 s give an average of about 0.0168 s.
    if (FrameTimeSum > 1.0)
    {
        AverageTickFrameTime = FrameTimeSum / FrameTimeSamples;
        FrameTimeSum = 0.0;
        FrameTimeSamples = 0;
    }

    if (InternalAck)
    {
        // Everything sent counts as acknowledged.
        OutAckPacketId = NextOutPacketId;
        LastReceiveTime = Driver->Time;
        // Every bunch on every channel counts as acked and every open as confirmed, so nothing
        // waits for a peer.
        for (int32 Index = OpenChannels.Num() - 1; Index >= 0; --Index)
        {
            if (Index >= OpenChannels.Num())
            {
                continue;
            }
            UChannel* Channel = OpenChannels[Index];
            for (FOutgoingBunch* Out = Channel->UnackedOut; Out != nullptr; Out = Out->Next)
            {
                Out->bAcked = true;
            }
            Channel->OpenAcked = 1;
            Channel->ReleaseAcknowledged();
        }
    }

    // Every StatsPeriod, the lag average is refreshed from the samples taken in that period and
    // the counters start over. With no samples, the previous average stays.
    if (Driver->Time - StatsStartTime > StatsPeriod)
    {
        if (LagSamples > 0)
        {
            AverageLag = LagSum / LagSamples;
        }
        RecentLag = AverageLag;
        LagSum = 0.f;
        BestLagSum = 9999.f;
        LagSamples = 0;
        BytesIn = BytesOut = PacketsLostIn = PacketsLostOut = 0;
        StatsStartTime = Driver->Time;
    }

    const float DeltaTime = float(Driver->Time - LastConnTickTime);
    LastConnTickTime = Driver->Time;

    // The timeout is InitialConnectTimeout unless the connection is past connecting and either
    // pending destroy (2 seconds) or flagged for a short timeout (ConnectionTimeout).
    float Timeout = Driver->InitialConnectTimeout;
    const bool bShortTimeOut = PlayerController != nullptr && PlayerController->bShortConnectTimeOut;
    if (State != USOCK_Connecting && (PendingDestroy || bShortTimeOut))
    {
        Timeout = PendingDestroy ? 2.f : Driver->ConnectionTimeout;
    }

    if (Driver->Time - LastReceiveTime > Timeout)
    {
        const FString Error = FString::Printf(
            TEXT("UNetConnection::Tick: Connection TIMED OUT. Closing connection. Driver: %s, Elapsed: %f, Threshold: %f, RemoteAddr: %s, PC: %s, Owner: %s"),
            *Driver->GetName(), Driver->Time - LastReceiveTime, double(Timeout), *LowLevelGetRemoteAddress(true),
            PlayerController != nullptr ? *PlayerController->GetName() : TEXT("NoPC"),
            OwningActor != nullptr ? *OwningActor->GetName() : TEXT("No Owner"));
        VT_LOG(LogNet, Warning, TEXT("%s"), *Error);
        if (GEngine != nullptr)
        {
            // The failure event is broadcast before Close, while Driver is still set.
            GEngine->NetworkFailureEvent.Broadcast(Driver->World, Driver, ENetworkFailure::ConnectionTimeout, Error);
        }
        Close();
        if (Driver == nullptr)
        {
            return;
        }
    }
    else
    {
        // Channels are ticked backward with a bound recheck because a tick can remove a channel
        // from OpenChannels.
        for (int32 Index = OpenChannels.Num() - 1; Index >= 0; --Index)
        {
            if (Index < OpenChannels.Num())
            {
                OpenChannels[Index]->Tick();
            }
        }
        if (Driver == nullptr)
        {
            return;
        }
        // Actor channels closed for dormancy while still holding queued bunches: those gone
        // meanwhile are dropped, those that have processed every bunch are cleaned up.
        TArray<TPair<FNetworkGUID, UActorChannel*>> Finishing;
        // The map is copied first because entries are removed while the copy is walked.
        for (const TPair<FNetworkGUID, UActorChannel*>& Pair : KeepProcessingActorChannelBunchesMap)
        {
            Finishing.Add(Pair);
        }
        for (const TPair<FNetworkGUID, UActorChannel*>& Pair : Finishing)
        {
            UActorChannel* Channel = Pair.Value;
            if (Channel == nullptr || Channel->IsPendingKill())
            {
                KeepProcessingActorChannelBunchesMap.Remove(Pair.Key);
            }
            else if (Channel->ProcessQueuedBunches())
            {
                KeepProcessingActorChannelBunchesMap.Remove(Pair.Key);
                Channel->ConditionalCleanUp(false);
            }
        }
        if (ChannelTable[0] == nullptr && (OutReliableSeq[0] != 0 || InReliableSeq[0] != 0))
        {
            // The control channel existed and is gone.
            State = USOCK_Closed;
        }
    }

    // Acks from the last flushed packet are repeated each tick, then the packet is sent if a bunch
    // asked for it or the keep-alive interval has passed.
    RepeatAcks();
    if (FlushSoon || Driver->Time - LastPacketSendTime > Driver->KeepAliveTime)
    {
        FlushPacket();
    }

    // A connection banks at most two ticks' worth of bandwidth it did not spend.
    const float Allowance = float(CurrentNetSpeed) * DeltaTime;
    // Example: a speed of 10000 and a DeltaTime of 0.1 give an allowance of 1000. QueuedSendBytes
    // drops by 1000 but never below −2000.
    QueuedSendBytes -= int32(Allowance);
    if (float(QueuedSendBytes) < -2.f * Allowance)
    {
        QueuedSendBytes = int32(-2.f * Allowance);
    }
}

UChannel* UNetConnection::NewChannel(int32 ChType, bool bOpenedLocally, int32 ChIndex)
{
    CheckValid();
    if (!UChannel::IsKnownChannelType(ChType))
    {
        return nullptr;
    }
    if (ChIndex == -1)
    {
        // Index 0 is reserved for the control channel, so other types search from 1. Example: with
        // 0, 1 and 2 taken, a new channel gets 3. When every slot is taken, nullptr is returned.
        const int32 FirstIndex = ChType == EChannelType::Control ? 0 : 1;
        for (ChIndex = FirstIndex; ChIndex < MaxChannels && ChannelTable[ChIndex] != nullptr; ++ChIndex)
        {
        }
        if (ChIndex == MaxChannels)
        {
            return nullptr;
        }
    }
    // An explicit index must be in range and free; otherwise nullptr is returned and nothing is
    // created.
    if (ChIndex < 0 || ChIndex >= MaxChannels || ChannelTable[ChIndex] != nullptr)
    {
        return nullptr;
    }
    // The channel's class is looked up by type. The new channel is listed in both ChannelTable and
    // OpenChannels.
    UChannel* Channel = NewObject<UChannel>(GetTransientPackageObject(), UChannel::ChannelClasses[ChType]);
    Channel->Init(this, ChIndex, bOpenedLocally);
    ChannelTable[ChIndex] = Channel;
    OpenChannels.Add(Channel);
    return Channel;
}

void UNetConnection::Close()
{
    if (Driver != nullptr && State != USOCK_Closed)
    {
        // Closing the control channel queues its close bunch, and the flush below sends it before
        // the connection stops.
        if (ChannelTable[0] != nullptr)
        {
            ChannelTable[0]->Close();
        }
        State = USOCK_Closed;
        FlushPacket();
    }
    // The log-rate window is reset even when the connection was already closed.
    LogWindowStart = 0.0;
    LogWindowCount = 0;
    LogSustainedCount = 0;
}

void UNetConnection::Cleanup()
{
    // Child connections are cleaned up before this one, and the list is then emptied.
    for (int32 Index = 0; Index < Children.Num(); ++Index)
    {
        if (Children[Index] != nullptr)
        {
            Children[Index]->Cleanup();
        }
    }
    Children.Empty();

    // Close runs while Driver is still set, so the final control close can still be sent.
    Close();
    if (Driver != nullptr)
    {
        // A client's connection is its driver's ServerConnection, which is cleared. A server-side
        // connection is removed from ClientConnections instead.
        if (Driver->ServerConnection != nullptr)
        {
            Driver->ServerConnection = nullptr;
        }
        else
        {
            Driver->ClientConnections.Remove(this);
        }
    }
    // Channels are cleaned up backward with a bound recheck, since each one may remove itself from
    // OpenChannels.
    for (int32 Index = OpenChannels.Num() - 1; Index >= 0; --Index)
    {
        if (Index < OpenChannels.Num())
        {
            OpenChannels[Index]->ConditionalCleanUp(true);
        }
    }
    PackageMap = nullptr;

    // The owning actor is told only while the engine runs and the actor is still live. Without an
    // owner, the game mode hears of a lost pending connection.
    if (GIsRunning)
    {
        if (OwningActor != nullptr)
        {
            if (!OwningActor->IsPendingKill() && !OwningActor->IsUnreachable())
            {
                OwningActor->OnNetCleanup(this);
            }
            OwningActor = nullptr;
            PlayerController = nullptr;
        }
        else if (Driver != nullptr && Driver->World != nullptr && Driver->World->AuthorityGameMode != nullptr)
        {
            Driver->World->AuthorityGameMode->NotifyPendingConnectionLost();
        }
    }
    DormantReplicators.Empty();
    // Driver is cleared last. Receive and tick paths check it after calls that can reach here.
    Driver = nullptr;
}

void UNetConnection::InitBase(UNetDriver* InDriver, FSocket*, const FURL& InURL, int32 InState, int32 InMaxPacket,
                              int32 InPacketOverhead)
{
    Driver = InDriver;
    // Every timer starts at the driver's current time, so timeouts, keep-alives and statistics
    // count from initialisation.
    StatsStartTime = Driver->Time;
    LastReceiveTime = Driver->Time;
    LastPacketSendTime = Driver->Time;
    LastConnTickTime = Driver->Time;
    LastAckReceiveTime = float(Driver->Time);
    ConnectStartTime = float(Driver->Time);
    State = InState;
    URL = InURL;
    MaxPacket = InMaxPacket;
    PacketHeaderOverhead = InPacketOverhead;
    ApplyConfiguredNetSpeed();
    ResetSendBuffer();
    CreatePackageMap();
    // A voice channel is opened locally at index 1. Other non-control channels opened without an
    // index therefore land at 2 or above.
    NewChannel(EChannelType::Voice, true, 1);
}

void UNetConnection::InitRemoteConnection(UNetDriver*, FSocket*, const FURL&, const FString&, int32, int32, int32)
{
    VT_FATAL_ERROR(TEXT("Pure virtual not implemented (%s)"), TEXT("UNetConnection::InitRemoteConnection"));
}

void UNetConnection::InitLocalConnection(UNetDriver*, FSocket*, const FURL&, int32, int32, int32)
{
    VT_FATAL_ERROR(TEXT("Pure virtual not implemented (%s)"), TEXT("UNetConnection::InitLocalConnection"));
}

void UNetConnection::InitWithoutSocket(UNetDriver* InDriver, int32 InState, const FURL&, int32 InConnectionSpeed)
{
    Driver = InDriver;
    State = InState;
    // Without a socket there is a fixed 512-byte packet and no header overhead. A nonzero speed
    // argument overrides the configured speed.
    MaxPacket = 512;
    PacketHeaderOverhead = 0;
    if (InConnectionSpeed != 0)
    {
        CurrentNetSpeed = InConnectionSpeed;
    }
    else
    {
        ApplyConfiguredNetSpeed();
    }
    ResetSendBuffer();
    CreatePackageMap();
}

void UNetConnection::CreatePackageMap()
{
    UPackageMapClient* Map = NewObject<UPackageMapClient>(this);
    // The package map shares the driver's NetGuidCache, so Driver must be set before this runs.
    Map->Initialize(this, Driver->NetGuidCache);
    PackageMap = Map;
}

void UNetConnection::ApplyConfiguredNetSpeed()
{
    const UPlayer* Defaults = static_cast<const UPlayer*>(UPlayer::StaticClass()->GetDefaultObject());
    const int32 Configured = URL.ContainsOption(TEXT("LAN")) ? Defaults->ConfiguredLanSpeed : Defaults->ConfiguredInternetSpeed;
    // A configured speed of 0 becomes 2600, and anything below 1800 is raised to 1800. Example:
    // 1200 becomes 1800, while 5000 is kept.
    CurrentNetSpeed = Configured == 0 ? 2600 : (Configured < 1800 ? 1800 : Configured);
}

void UNetConnection::AcceptClientPlayer(APlayerController* PC, UNetConnection* Connection)
{
    UWorld* World = Driver != nullptr ? Driver->World : nullptr;
    // Only the first local player of the driver's world takes the controller. Without a controller
    // or a local player nothing changes.
    ULocalPlayer* LocalPlayer = LocalPlayerOfWorld(World, 0);
    if (PC == nullptr || LocalPlayer == nullptr)
    {
        return;
    }
    SwapInClientPlayer(World, LocalPlayer, PC, Connection, this, -1);
    State = USOCK_Ready;
    PlayerController = PC;
    OwningActor = PC;
    // LastReceiveTime is refreshed so the timeout counts from acceptance.
    LastReceiveTime = Driver->Time;
    // Telling the server which streaming levels are visible and asking the other local players
    // to join come with level streaming and split-screen players.
}

void UNetConnection::SwapInClientPlayer(UWorld* World, ULocalPlayer* LocalPlayer, APlayerController* PC, UNetConnection* Connection,
                                       UNetConnection* SwapConnection, int32 SwapIndex)
{
    if (APlayerController* Old = LocalPlayer->PlayerController)
    {
        // An old controller with authority is destroyed. Otherwise the swap connection is sent a
        // PCSwap message. Either way the old controller is unlinked from the player and the
        // connection.
        if (Old->Role == ROLE_Authority)
        {
            World->DestroyActor(Old);
        }
        else
        {
            FNetControlMessage<EControlMessage::PCSwap>::Send(SwapConnection, SwapIndex);
        }
        Old->Player = nullptr;
        Old->NetConnection = nullptr;
        LocalPlayer->PlayerController = nullptr;
    }

    LocalPlayer->CurrentNetSpeed = CurrentNetSpeed;
    // The new controller becomes an autonomous proxy tied to the local player and to the given
    // connection.
    PC->Role = ROLE_AutonomousProxy;
    PC->Player = LocalPlayer;
    PC->NetConnection = Connection;
    LocalPlayer->PlayerController = PC;
}

ULocalPlayer* UNetConnection::LocalPlayerOfWorld(UWorld* World, int32 Index)
{
    if (World == nullptr || World->OwningGameInstance == nullptr)
    {
        return nullptr;
    }
    const TArray<ULocalPlayer*>& Players = World->OwningGameInstance->GetLocalPlayers();
    return Players.IsValidIndex(Index) ? Players[Index] : nullptr;
}

bool UNetConnection::HasClientLoadedLevelOf(UObject* Object)
{
    ULevel* Level = nullptr;
    // The object's outers are walked up to the nearest level. An object with no level counts as
    // loaded.
    for (UObject* Outer = Object; Outer != nullptr; Outer = Outer->GetOuter())
    {
        if (ULevel* AsLevel = Cast<ULevel>(Outer))
        {
            Level = AsLevel;
            break;
        }
    }
    if (Level == nullptr)
    {
        return true;
    }
    UWorld* World = Driver != nullptr ? Driver->World : nullptr;
    // The persistent level of the world whose package matches WorldPackageName counts as loaded;
    // any other level must be in VisibleLevelNames.
    if (World != nullptr && Level == World->PersistentLevel && World->GetOutermost()->GetFName() == WorldPackageName)
    {
        return true;
    }
    return VisibleLevelNames.Contains(Level->GetOutermost()->GetFName());
}

void UNetConnection::SetClientLoginState(int32 NewState)
{
    if (ClientLoginState != NewState)
    {
        ClientLoginState = NewState;
    }
}

void UNetConnection::SetExpectedClientLoginMsgType(uint8 NewType)
{
    if (ExpectedClientLoginMsgType != NewType)
    {
        ExpectedClientLoginMsgType = NewType;
    }
}

bool UNetConnection::IsClientMsgTypeValid(uint8 MsgType) const
{
    // While ClientLoginState is 1, only the expected message type is valid. In every other state,
    // Hello and Login are rejected and all other types pass.
    if (ClientLoginState == 1)
    {
        return MsgType == ExpectedClientLoginMsgType;
    }
    return MsgType != EControlMessage::Hello && MsgType != EControlMessage::Login;
}

void UNetConnection::ResetWorldState()
{
    PendingDestroyGuids.Empty();
    RecentDormantSet.Empty();
    DormantSet.Empty();
    VisibleLevelNames.Empty();
    KeepProcessingActorChannelBunchesMap.Empty();
    DormantReplicators.Empty();
}

bool UNetConnection::TrackLogsPerSecond()
{
    const double Now = RealTimeSeconds();
    LogWindowCount += 1;
    // Rates are measured over windows longer than half a second. A burst above
    // MAX_LOGS_PER_SECOND_BURST closes at once. Sustained excess closes after more than
    // MAX_SUSTAINED_COUNT windows in a row, and one calm window resets the count.
    const double Elapsed = Now - LogWindowStart;
    if (Elapsed > 0.5)
    {
        const double LogsPerSecond = double(LogWindowCount) / Elapsed;
        LogWindowCount = 0;
        LogWindowStart = Now;
        if (LogsPerSecond > MAX_LOGS_PER_SECOND_BURST)
        {
            VT_LOG(LogNet, Warning, TEXT("UNetConnection::TrackLogsPerSecond instant FAILED. LogsPerSecond: %f, RemoteAddr: %s"),
                LogsPerSecond, *LowLevelGetRemoteAddress(false));
            Close();
            return false;
        }
        if (LogsPerSecond > MAX_LOGS_PER_SECOND_SUSTAINED)
        {
            LogSustainedCount += 1;
            VT_LOG(LogNet, Warning,
                TEXT("UNetConnection::TrackLogsPerSecond: LogsPerSecond > MAX_LOGS_PER_SECOND_SUSTAINED. LogSustainedCount: %i, LogsPerSecond: %f, RemoteAddr: %s"),
                LogSustainedCount, LogsPerSecond, *LowLevelGetRemoteAddress(false));
            if (LogSustainedCount > MAX_SUSTAINED_COUNT)
            {
                VT_LOG(LogNet, Warning,
                    TEXT("UNetConnection::TrackLogsPerSecond: LogSustainedCount > MAX_SUSTAINED_COUNT. LogsPerSecond: %f, RemoteAddr: %s"),
                    LogsPerSecond, *LowLevelGetRemoteAddress(false));
                Close();
                return false;
            }
        }
        else
        {
            LogSustainedCount = 0;
        }
    }
    return true;
}

void UNetConnection::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    // The package map and every channel table slot go through the archive as object references,
    // and whatever comes back is stored.
    UObject* Map = PackageMap;
    Ar << Map;
    PackageMap = static_cast<UPackageMap*>(Map);
    for (int32 Index = 0; Index < MaxChannels; ++Index)
    {
        UObject* Channel = ChannelTable[Index];
        Ar << Channel;
        ChannelTable[Index] = static_cast<UChannel*>(Channel);
    }
    if (Ar.IsCountingMemory())
    {
        // For the maps and sets, the count multiplies element counts by entry size rather than
        // asking for allocated size.
        const SIZE_T Bytes = Children.GetAllocatedSize() + OpenChannels.GetAllocatedSize() + SentTemporaries.GetAllocatedSize() +
                             AcksThisPacket.GetAllocatedSize() + AcksToRepeat.GetAllocatedSize() +
                             VisibleLevelNames.GetAllocatedSize() + OwnerOnlyCandidates.GetAllocatedSize() +
                             SIZE_T(ActorChannelMap.Num()) * sizeof(TPair<TWeakObjectPtr<AActor>, UActorChannel*>) +
                             SIZE_T(KeepProcessingActorChannelBunchesMap.Num()) * sizeof(TPair<FNetworkGUID, UActorChannel*>) +
                             SIZE_T(DormantSet.Num() + RecentDormantSet.Num()) * sizeof(AActor*) +
                             SIZE_T(DormantReplicators.Num()) * sizeof(TPair<TWeakObjectPtr<AActor>, TSharedPtr<FObjectReplicator>>) +
                             SIZE_T(PendingDestroyGuids.Num()) * sizeof(FNetworkGUID);
        Ar.CountBytes(Bytes, Bytes);
    }
}

void UNetConnection::FinishDestroy()
{
    // The class default object never had a live connection, so only real instances are cleaned up.
    if (!HasAnyFlags(RF_ClassDefaultObject))
    {
        Cleanup();
    }
    Super::FinishDestroy();
}
