#include "Net/NetTestSupport.h"

namespace
{
    // A received bunch for channel 0 of Connection with Bytes of payload.
    FIncomingBunch MakeBunch(UNetConnection* Connection, int32 Sequence, bool bReliable, TArray<uint8> Bytes = {0xAB})
    {
        FIncomingBunch Bunch(Connection, Bytes.GetData(), int64(Bytes.Num()) * 8);
        Bunch.ChIndex = 0;
        Bunch.ChType = EChannelType::Control;
        Bunch.bReliable = bReliable ? 1 : 0;
        Bunch.ChSequence = Sequence;
        Bunch.PacketId = Sequence;
        return Bunch;
    }
}

TEST_F(NetPairTest, ReliableBunchesAreDeliveredOnceAndInOrder)
{
    OpenControlChannels();
    UNetTestChannel* Channel = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
    Client->InReliableSeq[0] = 4;
    for (int32 Sequence : {5, 7, 7, 6})
    {
        FIncomingBunch Bunch = MakeBunch(Client, Sequence, true);
        bool bSkipAck = false;
        Channel->ReceivedRawBunch(Bunch, bSkipAck);
        EXPECT_FALSE(bSkipAck);
        EXPECT_FALSE(Bunch.HasError());
    }
    EXPECT_EQ(Channel->ReceivedSequences, (TArray<int32>{5, 6, 7}));
    EXPECT_EQ(Channel->QueuedInCount, 0);
    EXPECT_EQ(Client->InReliableSeq[0], 7);
}

TEST_F(NetPairTest, A256thEarlyReliableBunchIsAnError)
{
    OpenControlChannels();
    UNetTestChannel* Channel = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
    for (int32 Sequence = 2; Sequence <= 257; ++Sequence)
    {
        FIncomingBunch Bunch = MakeBunch(Client, Sequence, true);
        bool bSkipAck = false;
        Channel->ReceivedRawBunch(Bunch, bSkipAck);
        EXPECT_EQ(Bunch.HasError(), Sequence == 257) << Sequence;
    }
    EXPECT_EQ(Channel->Received.Num(), 0);
}

TEST_F(NetPairTest, PartialBunchesAreReassembled)
{
    OpenControlChannels();
    UNetTestChannel* Channel = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
    struct FPiece { int32 Sequence; bool bInitial; bool bFinal; };
    const FPiece Pieces[] = { { 1, true, false }, { 2, false, false }, { 3, false, true } };
    for (const FPiece& P : Pieces)
    {
        FIncomingBunch Bunch = MakeBunch(Client, P.Sequence, true, {uint8(P.Sequence), 0x11});
        Bunch.bPartial = 1;
        Bunch.bPartialInitial = P.bInitial ? 1 : 0;
        Bunch.bPartialFinal = P.bFinal ? 1 : 0;
        bool bSkipAck = false;
        Channel->ReceivedRawBunch(Bunch, bSkipAck);
        EXPECT_FALSE(bSkipAck);
    }
    ASSERT_EQ(Channel->Received.Num(), 1);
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
        EXPECT_EQ(bSkipAck, P.bSkipAck) << P.PacketId;
    }
    EXPECT_EQ(Channel->Received.Num(), 0);
    EXPECT_EQ(Channel->PartialIn, nullptr);
}

TEST_F(NetPairTest, APartialBunchBeyond64KibibytesIsAnError)
{
    OpenControlChannels();
    UNetTestChannel* Channel = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
    TArray<uint8> Bytes;
    Bytes.AddZeroed(4096);
    bool bError = false;
    for (int32 Sequence = 1; Sequence <= 17 && !bError; ++Sequence)
    {
        FIncomingBunch Bunch = MakeBunch(Client, Sequence, false, Bytes);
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
        FIncomingBunch Piece = MakeBunch(Client, Sequence, true, Bytes);
        Piece.bPartial = 1;
        bool bSkipAck = false;
        Channel->ReceivedRawBunch(Piece, bSkipAck);
        EXPECT_FALSE(Piece.HasError()) << Sequence;
    }
    EXPECT_EQ(Channel->QueuedInCount, 16);

    FIncomingBunch Initial = MakeBunch(Client, 1, true, Bytes);
    Initial.bPartial = 1;
    Initial.bPartialInitial = 1;
    bool bSkipAck = false;
    Channel->ReceivedRawBunch(Initial, bSkipAck);
    EXPECT_TRUE(Initial.HasError());
    EXPECT_EQ(Channel->Received.Num(), 0);
}

TEST_F(NetPairTest, APeersChannelHandlesNothingBeforeItsOpen)
{
    OpenControlChannels();
    ServerDriver->ClientConnections.Remove(Server);
    UChannel* Opened = Server->NewChannel(EChannelType::Actor, false, 3);
    UNetTestChannel* Channel = static_cast<UNetTestChannel*>(Opened);
    FIncomingBunch Bunch(Server);
    Bunch.ChIndex = 3;
    Bunch.bReliable = 1;
    Bunch.ChSequence = 1;
    bool bSkipAck = false;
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
    Channel->ReceivedRawBunch(Open, bSkipAck);
    EXPECT_FALSE(bSkipAck);
    EXPECT_EQ(Channel->Received.Num(), 1);
    EXPECT_TRUE(Channel->OpenAcked);
    EXPECT_EQ(Channel->OpenPacketId.First, 40);
}

TEST_F(NetPairTest, AnAssembledBunchThatClosesTheChannelCleansItUp)
{
    OpenControlChannels();
    UNetTestChannel* Channel = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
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
    EXPECT_EQ(Channel->Received, (TArray<int32>{16}));
    EXPECT_EQ(Client->ChannelTable[0], nullptr);
    EXPECT_EQ(Channel->PartialIn, nullptr);
    EXPECT_TRUE(Channel->IsPendingKill());
}
