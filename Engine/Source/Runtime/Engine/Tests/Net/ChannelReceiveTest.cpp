/*
 * Tests how a channel handles incoming bunches passed to ReceivedRawBunch: reliable bunches put
 * back in order, early bunches queued, partial bunches reassembled, limits on held bytes, and
 * cleanup when a bunch closes the channel. Each test opens the control channels on the NetPairTest
 * pair, then either takes the client's channel 0 or makes a new channel on the server. It builds
 * bunches with MakeBunch, feeds them in by hand, and checks the recording fields of
 * UNetTestChannel along with the bunch's error and skip-ack results. USequenceFailingChannel marks
 * one chosen sequence as failing, so tests can reach the error path of a bunch drained from the
 * queue. To use it, a test must set it as the control-channel class before OpenControlChannels.
 */
#include "Net/NetTestSupport.h"

#include "UObject/ReflectionTraits.h"

// A recording channel that fails the bunch with one reliable sequence.
class USequenceFailingChannel : public UNetTestChannel
{
    VT_DECLARE_CLASS(USequenceFailingChannel, UNetTestChannel, CLASS_Transient, 0, "/Script/NetTests", "Engine")
public:
    explicit USequenceFailingChannel(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        // Matches the bunches MakeBunch builds, which all carry EChannelType::Control.
        ChType = EChannelType::Control;
    }
    void ReceivedBunch(FIncomingBunch& Bunch) override
    {
        // Assigned on every bunch, before the base class records it, so only the bunch whose
        // ChSequence equals FailSequence has bFailNextBunch set, and each other bunch clears it
        // again.
        bFailNextBunch = Bunch.ChSequence == FailSequence;
        Super::ReceivedBunch(Bunch);
    }

    // At -1 it matches no sequence the tests send, so the channel acts like its base class until a
    // test sets it.
    int32 FailSequence = -1;
};

VT_IMPLEMENT_CLASS(USequenceFailingChannel, UObject)

namespace
{
    // A received bunch for channel 0 of Connection with Bytes of payload.
    FIncomingBunch MakeBunch(UNetConnection* Connection, int32 Sequence, bool bReliable, TArray<uint8> Bytes = {0xAB})
    {
        // The bit count comes from the byte count: the default single byte 0xAB gives 8 bits, and
        // a 4096-byte payload gives 32768 bits. The multiply is done in int64.
        FIncomingBunch Bunch(Connection, Bytes.GetData(), int64(Bytes.Num()) * 8);
        Bunch.ChIndex = 0;
        Bunch.ChType = EChannelType::Control;
        Bunch.bReliable = bReliable ? 1 : 0;
        Bunch.ChSequence = Sequence;
        // PacketId reuses the sequence, so tests that care about packet ids, such as the
        // unreliable partial test, pass them through the Sequence argument.
        Bunch.PacketId = Sequence;
        return Bunch;
    }
}

TEST_F(NetPairTest, ReliableBunchesAreDeliveredOnceAndInOrder)
{
    OpenControlChannels();
    UNetTestChannel* Channel = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
    // With the last delivered sequence at 4, bunch 5 is next in order. Bunch 7 arrives early and
    // is queued, the second 7 is a duplicate, and 6 then releases itself and the queued 7.
    Client->InReliableSeq[0] = 4;
    // The duplicate 7 must raise no error and no skip-ack, and it must not be delivered a second
    // time.
    for (int32 Sequence : {5, 7, 7, 6})
    {
        FIncomingBunch Bunch = MakeBunch(Client, Sequence, true);
        bool bSkipAck = false;
        Channel->ReceivedRawBunch(Bunch, bSkipAck);
        EXPECT_FALSE(bSkipAck);
        EXPECT_FALSE(Bunch.HasError());
    }
    // Delivery order follows sequence, not arrival, and each sequence appears once. The queue ends
    // empty, and the last delivered sequence ends at 7.
    EXPECT_EQ(Channel->ReceivedSequences, (TArray<int32>{5, 6, 7}));
    EXPECT_EQ(Channel->QueuedInCount, 0);
    EXPECT_EQ(Client->InReliableSeq[0], 7);
}

TEST_F(NetPairTest, A256thEarlyReliableBunchIsAnError)
{
    OpenControlChannels();
    UNetTestChannel* Channel = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
    // Sequence 1 never arrives, so every bunch is early. Bunches 2 to 256 are 255 queued bunches,
    // and 257 is the 256th, which is refused with an error.
    for (int32 Sequence = 2; Sequence <= 257; ++Sequence)
    {
        FIncomingBunch Bunch = MakeBunch(Client, Sequence, true);
        bool bSkipAck = false;
        Channel->ReceivedRawBunch(Bunch, bSkipAck);
        EXPECT_EQ(Bunch.HasError(), Sequence == 257) << Sequence;
    }
    // Nothing is delivered, because the missing bunch 1 never releases the queue.
    EXPECT_EQ(Channel->Received.Num(), 0);
}

TEST_F(NetPairTest, PartialBunchesAreReassembled)
{
    OpenControlChannels();
    UNetTestChannel* Channel = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
    struct FPiece { int32 Sequence; bool bInitial; bool bFinal; };
    // Three reliable pieces carry sequences 1 to 3, each with two bytes (16 bits).
    const FPiece Pieces[] = { { 1, true, false }, { 2, false, false }, { 3, false, true } };
    for (const FPiece& P : Pieces)
    {
        // The first byte is the sequence, so each piece's payload is different.
        FIncomingBunch Bunch = MakeBunch(Client, P.Sequence, true, {uint8(P.Sequence), 0x11});
        Bunch.bPartial = 1;
        Bunch.bPartialInitial = P.bInitial ? 1 : 0;
        Bunch.bPartialFinal = P.bFinal ? 1 : 0;
        bool bSkipAck = false;
        Channel->ReceivedRawBunch(Bunch, bSkipAck);
        EXPECT_FALSE(bSkipAck);
    }
    ASSERT_EQ(Channel->Received.Num(), 1);
    // The reassembled bunch is 3 pieces × 16 bits = 48 bits, delivered once and recorded under the
    // final piece's sequence, 3.
    EXPECT_EQ(Channel->Received[0], 48);
    EXPECT_EQ(Channel->ReceivedSequences[0], 3);
}

TEST_F(NetPairTest, AnUnreliablePartialBunchMissingAPieceIsDropped)
{
    OpenControlChannels();
    UNetTestChannel* Channel = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
    struct FPiece { int32 PacketId; bool bInitial; bool bFinal; bool bSkipAck; };
    // The middle piece (packet 11) was lost.
    const FPiece Pieces[] = { { 10, true, false, false }, { 12, false, true, true } };
    for (const FPiece& P : Pieces)
    {
        FIncomingBunch Bunch = MakeBunch(Client, P.PacketId, false, {0x22});
        Bunch.bPartial = 1;
        Bunch.bPartialInitial = P.bInitial ? 1 : 0;
        Bunch.bPartialFinal = P.bFinal ? 1 : 0;
        bool bSkipAck = false;
        Channel->ReceivedRawBunch(Bunch, bSkipAck);
        // The initial piece is acknowledged as usual. The final piece, arriving after the gap at
        // 11, is dropped and reports bSkipAck.
        EXPECT_EQ(bSkipAck, P.bSkipAck) << P.PacketId;
    }
    EXPECT_EQ(Channel->Received.Num(), 0);
    // The unfinished assembly is thrown away rather than left waiting for more pieces.
    EXPECT_EQ(Channel->PartialIn, nullptr);
}

TEST_F(NetPairTest, APartialBunchBeyond64KibibytesIsAnError)
{
    OpenControlChannels();
    UNetTestChannel* Channel = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
    TArray<uint8> Bytes;
    Bytes.AddZeroed(4096);
    bool bError = false;
    // Each piece is 4096 bytes. Sixteen pieces make exactly 65536 bytes and are accepted, while
    // the 17th would make 69632 and is an error. The loop stops at the first error.
    for (int32 Sequence = 1; Sequence <= 17 && !bError; ++Sequence)
    {
        FIncomingBunch Bunch = MakeBunch(Client, Sequence, false, Bytes);
        // The pieces differ only in their PacketId, 1 to 17.
        Bunch.ChSequence = 100;  // unreliable pieces of one packet share their sequence
        Bunch.bPartial = 1;
        Bunch.bPartialInitial = Sequence == 1 ? 1 : 0;
        bool bSkipAck = false;
        Channel->ReceivedRawBunch(Bunch, bSkipAck);
        bError = Bunch.HasError();
        EXPECT_EQ(bError, Sequence == 17) << Sequence;
    }
    EXPECT_TRUE(bError);
}

TEST_F(NetPairTest, AMalformedQueuedBunchFailsTheBunchThatReleasesIt)
{
    OpenControlChannels();
    UNetTestChannel* Channel = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
    TArray<uint8> Bytes;
    Bytes.AddZeroed(4096);
    // Reliable pieces 2..17 arrive before the initial piece and wait in the queue; the 17th
    // takes the assembly past 64 KiB once the initial piece releases them.
    for (int32 Sequence = 2; Sequence <= 17; ++Sequence)
    {
        // These pieces have no initial flag, and sequence 1 has not arrived, so each one is queued
        // instead of assembled.
        FIncomingBunch Piece = MakeBunch(Client, Sequence, true, Bytes);
        Piece.bPartial = 1;
        bool bSkipAck = false;
        Channel->ReceivedRawBunch(Piece, bSkipAck);
        EXPECT_FALSE(Piece.HasError()) << Sequence;
    }
    // The 16 queued bunches are sequences 2 to 17.
    EXPECT_EQ(Channel->QueuedInCount, 16);

    FIncomingBunch Initial = MakeBunch(Client, 1, true, Bytes);
    Initial.bPartial = 1;
    Initial.bPartialInitial = 1;
    bool bSkipAck = false;
    Channel->ReceivedRawBunch(Initial, bSkipAck);
    // The error is reported on the initial bunch, whose handling drained the queue. The queued
    // pieces raised no error when they arrived.
    EXPECT_TRUE(Initial.HasError());
    EXPECT_EQ(Channel->Received.Num(), 0);
}

TEST_F(NetPairTest, APeersChannelHandlesNothingBeforeItsOpen)
{
    OpenControlChannels();
    ServerDriver->ClientConnections.Remove(Server);
    // Channel 3 exists on the server, but no open bunch has been received on it.
    UChannel* Opened = Server->NewChannel(EChannelType::Actor, false, 3);
    UNetTestChannel* Channel = static_cast<UNetTestChannel*>(Opened);
    FIncomingBunch Bunch(Server);
    Bunch.ChIndex = 3;
    Bunch.bReliable = 1;
    Bunch.ChSequence = 1;
    bool bSkipAck = false;
    // A reliable bunch without bOpen is not handled. bSkipAck asks that it not be acknowledged, so
    // the peer sends it again.
    Channel->ReceivedRawBunch(Bunch, bSkipAck);
    EXPECT_TRUE(bSkipAck);
    EXPECT_EQ(Channel->Received.Num(), 0);

    FIncomingBunch Open(Server);
    Open.ChIndex = 3;
    Open.bReliable = 1;
    Open.bOpen = 1;
    Open.ChSequence = 2;
    Open.PacketId = 40;
    bSkipAck = false;
    // The open bunch is handled, sets OpenAcked, and records its PacketId 40 as
    // OpenPacketId.First.
    Channel->ReceivedRawBunch(Open, bSkipAck);
    EXPECT_FALSE(bSkipAck);
    // Received holds only the open bunch. The earlier sequence 1 was not kept for later delivery.
    EXPECT_EQ(Channel->Received.Num(), 1);
    EXPECT_TRUE(Channel->OpenAcked);
    EXPECT_EQ(Channel->OpenPacketId.First, 40);
}

TEST_F(NetPairTest, AnAssembledBunchThatClosesTheChannelCleansItUp)
{
    OpenControlChannels();
    UNetTestChannel* Channel = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
    // There are two 8-bit pieces, and the final one also carries bClose.
    for (int32 Sequence : {1, 2})
    {
        FIncomingBunch Bunch = MakeBunch(Client, Sequence, true, {0x33});
        Bunch.bPartial = 1;
        Bunch.bPartialInitial = Sequence == 1 ? 1 : 0;
        Bunch.bPartialFinal = Sequence == 2 ? 1 : 0;
        Bunch.bClose = Sequence == 2 ? 1 : 0;
        bool bSkipAck = false;
        Channel->ReceivedRawBunch(Bunch, bSkipAck);
        EXPECT_FALSE(Bunch.HasError());
    }
    // The 16 bits are delivered as one bunch before the close takes effect.
    EXPECT_EQ(Channel->Received, (TArray<int32>{16}));
    // Closing removes the channel from the client's table, clears its assembly and marks it
    // pending kill.
    EXPECT_EQ(Client->ChannelTable[0], nullptr);
    EXPECT_EQ(Channel->PartialIn, nullptr);
    EXPECT_TRUE(Channel->IsPendingKill());
}

TEST_F(NetPairTest, AQueuedBunchInErrorFailsTheBunchThatReleasedIt)
{
    // The class is set before OpenControlChannels, so the client's channel 0 is created as a
    // USequenceFailingChannel.
    UChannel::ChannelClasses[EChannelType::Control] = USequenceFailingChannel::StaticClass();
    OpenControlChannels();
    USequenceFailingChannel* Channel = static_cast<USequenceFailingChannel*>(Client->ChannelTable[0]);
    Channel->FailSequence = 6;
    Client->InReliableSeq[0] = 4;
    // Bunches 6 and 7 are queued without error, because the failing check only applies when 6 is
    // actually handled.
    for (int32 Sequence : {6, 7})
    {
        FIncomingBunch Early = MakeBunch(Client, Sequence, true);
        bool bSkipAck = false;
        Channel->ReceivedRawBunch(Early, bSkipAck);
        EXPECT_FALSE(Early.HasError());
    }
    // 5 is fine; 6, drained from the queue behind it, is not.
    FIncomingBunch Bunch = MakeBunch(Client, 5, true);
    bool bSkipAck = false;
    Channel->ReceivedRawBunch(Bunch, bSkipAck);
    // Bunch 5 is handled cleanly, but the error from 6, drained after it, is reported on bunch 5.
    EXPECT_TRUE(Bunch.HasError());
    EXPECT_EQ(Channel->ReceivedSequences, (TArray<int32>{5, 6}));
    // 7 is not handled after the bad bunch.
    EXPECT_EQ(Channel->QueuedInCount, 1);
}

TEST_F(NetPairTest, AQueuedBunchInErrorClosesTheConnection)
{
    UChannel::ChannelClasses[EChannelType::Control] = USequenceFailingChannel::StaticClass();
    OpenControlChannels();
    static_cast<USequenceFailingChannel*>(Client->ChannelTable[0])->FailSequence = 2;
    UChannel* Sender = Server->ChannelTable[0];
    SetTime(1.f);
    // Sequences 1, 2, 3 in three packets; the first is lost, so 2 and 3 wait in the queue.
    for (int32 Index = 0; Index < 3; ++Index)
    {
        // Each reliable one-byte bunch is flushed into its own packet, carrying sequences 1, 2 and
        // 3.
        FOutgoingBunch Out(Sender, false);
        Out.bReliable = 1;
        uint8 Byte = uint8(Index);
        Out << Byte;
        Sender->SendBunch(&Out, false);
        Server->FlushPacket();
    }
    // Dropping the first packet in the outbox loses sequence 1, so Deliver brings only 2 and 3,
    // and both are queued.
    Server->Outbox.RemoveAt(0);
    Server->Deliver();
    // Queued bunches alone do not close the connection.
    EXPECT_EQ(Client->State, USOCK_Ready);
    EXPECT_EQ(Client->ChannelTable[0]->QueuedInCount, 2);
    // The resent first bunch releases the queue; its second bunch is bad.
    FNetLogCapture Log;
    // The nak names the packet of the oldest unacknowledged bunch (sequence 1), so that bunch is
    // sent again.
    Sender->ReceivedNak(Sender->UnackedOut->PacketId);
    Server->FlushPacket();
    Server->Deliver();
    // Bunch 1 is handled, queued bunch 2 fails, and the connection closes with exactly one log
    // line naming the peer address and the channel.
    EXPECT_EQ(Client->State, USOCK_Closed);
    EXPECT_EQ(Log.CountLines({TEXT("127.0.0.1:7777"), TEXT("malformed bunch on channel 0")}), 1);
}

TEST_F(NetPairTest, AConnectionHoldsAtMostOneMebibyteOfEarlyAndPartialBunches)
{
    OpenControlChannels();
    ServerDriver->ClientConnections.Remove(Server);
    TArray<uint8> Bytes;
    Bytes.AddZeroed(4096);
    // Sends one reliable 4096-byte bunch at Sequence on Channel's index and returns true if it
    // raised no error.
    auto Early = [&](UChannel* Channel, int32 Sequence) {
        FIncomingBunch Bunch = MakeBunch(Server, Sequence, true, Bytes);
        Bunch.ChIndex = Channel->ChIndex;
        bool bSkipAck = false;
        Channel->ReceivedRawBunch(Bunch, bSkipAck);
        return !Bunch.HasError();
    };
    // Actor channels are made at indexes 3, 4 and 5.
    UChannel* First = Server->NewChannel(EChannelType::Actor, true, 3);
    UChannel* Second = Server->NewChannel(EChannelType::Actor, true, 4);
    UChannel* Third = Server->NewChannel(EChannelType::Actor, true, 5);
    // 255 early bunches of 4 KiB are within one channel's bound.
    for (int32 Sequence = 2; Sequence <= 256; ++Sequence)
    {
        ASSERT_TRUE(Early(First, Sequence)) << Sequence;
    }
    // Sequences 2 to 256 are 255 early bunches, or 1044480 bytes, all held by First.
    EXPECT_EQ(Server->HeldIncomingBunchBytes, 255 * 4096);
    // The 256th over all channels reaches the bound; the 257th passes it.
    EXPECT_TRUE(Early(Second, 2));
    EXPECT_FALSE(Early(Second, 3));
    // Only the accepted bunch is queued. The refused one is not kept.
    EXPECT_EQ(Second->QueuedInCount, 1);

    // A partial bunch counts too.
    FIncomingBunch Piece = MakeBunch(Server, 1, false, Bytes);
    Piece.ChIndex = 5;
    Piece.bPartial = 1;
    Piece.bPartialInitial = 1;
    bool bSkipAck = false;
    Third->ReceivedRawBunch(Piece, bSkipAck);
    // A new partial assembly would also pass the bound, so it is refused too.
    EXPECT_TRUE(Piece.HasError());

    // Cleaning a channel up gives its bytes back.
    First->ConditionalCleanUp(false);
    // Cleanup returns First's 255 bunches, leaving only Second's queued 4096 bytes.
    EXPECT_EQ(Server->HeldIncomingBunchBytes, 4096);
    FIncomingBunch Again = MakeBunch(Server, 1, false, Bytes);
    Again.ChIndex = 5;
    Again.bPartial = 1;
    Again.bPartialInitial = 1;
    Third->ReceivedRawBunch(Again, bSkipAck);
    EXPECT_FALSE(Again.HasError());
    EXPECT_EQ(Server->HeldIncomingBunchBytes, 2 * 4096);
    // Delivering the queue and finishing the partial bunch give the rest back.
    Server->InReliableSeq[4] = 0;
    EXPECT_TRUE(Early(Second, 1));
    FIncomingBunch Final = MakeBunch(Server, 1, false, Bytes);
    Final.ChIndex = 5;
    Final.bPartial = 1;
    Final.bPartialFinal = 1;
    // The final piece completes Third's assembly, so its bytes are returned and the held total
    // falls to 0.
    Third->ReceivedRawBunch(Final, bSkipAck);
    EXPECT_FALSE(Final.HasError());
    EXPECT_EQ(Server->HeldIncomingBunchBytes, 0);
}
