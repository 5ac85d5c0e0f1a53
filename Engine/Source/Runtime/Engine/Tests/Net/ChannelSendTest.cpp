/*
 * Tests the sending side of channels: how SendBunch merges bunches, splits large ones into partial
 * pieces, sends export bunches ahead of content, and refuses bunches that would overflow the
 * reliable window. It also covers how channels are released on acknowledgement, close and destroy.
 * Tests send zero-filled payloads with SendBits, then either inspect the sender's records (the
 * UnackedOut list, NumOutRec, SendWriter's bit count) or flush, deliver to the client, and check
 * what its recording channel received. UExportingTestChannel turns the sizes in ExportBits into
 * all-ones export bunches on the next send and then empties the list. Tests that send call SetTime
 * first.
 */
#include "Net/NetTestSupport.h"

#include "UObject/ReflectionTraits.h"

// A recording channel whose sends carry export bunches of the given sizes ahead of them.
class UExportingTestChannel : public UNetTestChannel
{
    VT_DECLARE_CLASS(UExportingTestChannel, UNetTestChannel, CLASS_Transient, 0, "/Script/NetTests", "Engine")
public:
    explicit UExportingTestChannel(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Each entry of ExportBits yields one bunch of that many one bits, flagged bHasNetGUIDs.
    // Emptying the list afterwards means the exports go with the next send only.
    void AppendExportBunches(TArray<FOutgoingBunch*>& OutExportBunches) override
    {
        for (int64 Bits : ExportBits)
        {
            FOutgoingBunch* Export = new FOutgoingBunch(Connection->PackageMap, Bits);
            TArray<uint8> Ones;
            // Bits are rounded up to whole bytes: 100 bits need 13 bytes, of which only the first
            // 100 bits are written.
            Ones.AddZeroed(int32((Bits + 7) / 8));
            for (uint8& Byte : Ones)
            {
                Byte = 0xFF;
            }
            Export->SerializeBits(Ones.GetData(), Bits);
            Export->bHasNetGUIDs = 1;
            OutExportBunches.Add(Export);
        }
        ExportBits.Empty();
    }

    TArray<int64> ExportBits;
};

VT_IMPLEMENT_CLASS(UExportingTestChannel, UObject)

namespace
{
    // An unreliable or reliable bunch of Bits zero bits on Channel.
    void SendBits(UChannel* Channel, int64 Bits, bool bReliable, bool bMerge, bool bClose = false)
    {
        FOutgoingBunch Bunch(Channel, bClose);
        Bunch.bReliable = bReliable ? 1 : 0;
        TArray<uint8> Zeros;
        // Rounds up as above, so 24 bits take 3 bytes and 4015 bits take 502.
        Zeros.AddZeroed(int32((Bits + 7) / 8));
        Bunch.SerializeBits(Zeros.GetData(), Bits);
        Channel->SendBunch(&Bunch, bMerge);
    }

    // The tests treat 4015 bits as the largest payload that still goes out as one bunch; one bit
    // more splits it.
    constexpr int64 MaxSingleBunchBits = 512 * 8 - 81;
    // Rounds down to whole bytes: 4015 / 8 = 501, so each full partial piece is 4008 bits.
    constexpr int64 PartialBits = (MaxSingleBunchBits / 8) * 8;
}

TEST_F(NetPairTest, BunchesOfOneChannelMergeUnderOneHeader)
{
    OpenControlChannels();
    SetTime(1.f);
    UNetTestChannel* Received = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
    // Both sends use the same channel with merging on and no flush between them, so the second is
    // appended to the first.
    SendBits(Server->ChannelTable[0], 24, false, true);
    const int64 AfterFirst = Server->SendWriter.GetNumBits();
    SendBits(Server->ChannelTable[0], 40, false, true);
    // The second bunch's header did not go in: 40 more bits, plus one more bit of payload count.
    EXPECT_LE(Server->SendWriter.GetNumBits() - AfterFirst, 41);
    // Only one bunch is counted for the two sends.
    EXPECT_EQ(ServerDriver->BunchesOut, 1u);
    Server->FlushPacket();
    Server->Deliver();
    // The receiver sees one bunch of 24 + 40 = 64 bits.
    EXPECT_EQ(Received->Received, (TArray<int32>{64}));
}

TEST_F(NetPairTest, AnAckBetweenBunchesStopsMerging)
{
    OpenControlChannels();
    SetTime(1.f);
    UNetTestChannel* Received = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
    SendBits(Server->ChannelTable[0], 24, true, true);
    Client->FlushPacket();
    Client->Deliver();  // the server writes an ack into the packet being built
    SendBits(Server->ChannelTable[0], 40, true, true);
    Server->FlushPacket();
    Server->Deliver();
    // The ack between the sends made them two bunches, with sequences 1 and 2.
    EXPECT_EQ(Received->Received, (TArray<int32>{24, 40}));
    EXPECT_EQ(Received->ReceivedSequences, (TArray<int32>{1, 2}));
}

TEST_F(NetPairTest, ReliableMergedBunchesKeepOneRecord)
{
    OpenControlChannels();
    SetTime(1.f);
    UChannel* Channel = Server->ChannelTable[0];
    SendBits(Channel, 24, true, true);
    SendBits(Channel, 24, true, true);
    // Two merged reliable bunches share a single record of 48 bits, under sequence 1.
    EXPECT_EQ(Channel->NumOutRec, 1);
    ASSERT_NE(Channel->UnackedOut, nullptr);
    EXPECT_EQ(Channel->UnackedOut->GetNumBits(), 48);
    EXPECT_EQ(Channel->UnackedOut->ChSequence, 1);
}

TEST_F(NetPairTest, LargeBunchesAreSplitAndReassembled)
{
    OpenControlChannels();
    SetTime(1.f);
    UNetTestChannel* Received = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
    struct FCase { int64 Bits; int32 Pieces; };
    // 4015 bits fit in one piece, and 4016 split into 4008 + 8. 3 × 4008 + 5 = 12029 bits make
    // three full pieces plus a 5-bit one.
    const FCase Cases[] = { { MaxSingleBunchBits, 1 }, { MaxSingleBunchBits + 1, 2 }, { 3 * PartialBits + 5, 4 } };
    for (const FCase& C : Cases)
    {
        Received->Received.Empty();
        // The count is measured from its earlier value, since records from earlier cases are still
        // unacknowledged.
        const int32 Before = Server->ChannelTable[0]->NumOutRec;
        SendBits(Server->ChannelTable[0], C.Bits, true, false);
        EXPECT_EQ(Server->ChannelTable[0]->NumOutRec - Before, C.Pieces) << C.Bits;
        Server->FlushPacket();
        Server->Deliver();
        EXPECT_EQ(Received->Received, (TArray<int32>{int32(C.Bits)})) << C.Bits;
    }
}

TEST_F(NetPairTest, TheReliableWindowRefusesABunchThatWouldOverflowIt)
{
    OpenControlChannels();
    SetTime(1.f);
    ServerDriver->ClientConnections.Remove(Server);
    struct FCase { int32 Pieces; bool bClose; bool bRefused; };
    // With 250 records already held, 5 pieces reach 255 and are accepted. A closing bunch of 6
    // pieces reaches 256 and is also accepted, but 6 pieces without close are refused and close
    // the connection.
    const FCase Cases[] = { { 5, false, false }, { 6, true, false }, { 6, false, true } };
    for (const FCase& C : Cases)
    {
        UChannel* Channel = Server->NewChannel(EChannelType::Actor, true);
        ASSERT_NE(Channel, nullptr);
        Channel->NumOutRec = 250;
        FNetLogCapture Log;
        const int32 ControlBefore = Server->ChannelTable[0]->NumOutRec;
        // 5 × 4008 bits split into exactly 5 pieces, and 8 more bits make a 6th.
        SendBits(Channel, 5 * PartialBits + (C.Pieces == 6 ? 8 : 0), true, false, C.bClose);
        EXPECT_EQ(Server->State == USOCK_Closed, C.bRefused) << C.Pieces << " " << C.bClose;
        if (C.bRefused)
        {
            // The failure went out on the control channel before the connection closed.
            EXPECT_EQ(Server->ChannelTable[0] != nullptr ? Server->ChannelTable[0]->NumOutRec - ControlBefore : 2, 2);
            EXPECT_EQ(Log.CountLines({TEXT("127.0.0.2:50001"), TEXT("reliable buffer overflow")}), 1);
        }
        else
        {
            EXPECT_EQ(Channel->NumOutRec, 250 + C.Pieces);
        }
        Channel->NumOutRec = 0;
    }
}

TEST_F(NetPairTest, ExportBunchesTravelAsTheFirstPiecesOfThePartialBunch)
{
    UChannel::ChannelClasses[EChannelType::Control] = UExportingTestChannel::StaticClass();
    OpenControlChannels();
    SetTime(1.f);
    UExportingTestChannel* Channel = static_cast<UExportingTestChannel*>(Server->ChannelTable[0]);
    UNetTestChannel* Received = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
    struct FCase { int64 Bits; TArray<int64> Exports; TArray<int64> Pieces; };
    // In the cases, 4015 bits with no exports stay whole, and 4016 split 4008 + 8. A 100-bit
    // export makes a 4015-bit send two pieces, both marked partial. Two exports ahead of a
    // 4016-bit send make four pieces.
    const FCase Cases[] = {
        { MaxSingleBunchBits, {}, {MaxSingleBunchBits} },
        { MaxSingleBunchBits + 1, {}, {PartialBits, MaxSingleBunchBits + 1 - PartialBits} },
        { MaxSingleBunchBits, {100}, {100, MaxSingleBunchBits} },
        { MaxSingleBunchBits + 1, {100, 60}, {100, 60, PartialBits, MaxSingleBunchBits + 1 - PartialBits} },
    };
    for (const FCase& C : Cases)
    {
        Received->Received.Empty();
        Channel->ExportBits = C.Exports;
        // Finds the tail of the record list, so the pieces of this send are the ones after it.
        // Records from earlier sends may still be there.
        FOutgoingBunch* Last = Channel->UnackedOut;
        while (Last != nullptr && Last->Next != nullptr)
        {
            Last = Last->Next;
        }
        SendBits(Channel, C.Bits, true, true);
        // If the list was empty, the new pieces start at its head.
        FOutgoingBunch* Piece = Last != nullptr ? Last->Next : Channel->UnackedOut;
        const int32 NumPieces = C.Pieces.Num();
        for (int32 Index = 0; Index < NumPieces; ++Index, Piece = Piece->Next)
        {
            ASSERT_NE(Piece, nullptr) << C.Bits;
            EXPECT_EQ(Piece->GetNumBits(), C.Pieces[Index]) << C.Bits << " piece " << Index;
            EXPECT_EQ(Piece->bPartial, NumPieces > 1 ? 1 : 0);
            EXPECT_EQ(Piece->bPartialInitial, NumPieces > 1 && Index == 0 ? 1 : 0);
            EXPECT_EQ(Piece->bPartialFinal, NumPieces > 1 && Index == NumPieces - 1 ? 1 : 0);
            EXPECT_EQ(Piece->bHasNetGUIDs, Index < C.Exports.Num() ? 1 : 0);
            EXPECT_EQ(Piece->bReliable, 1);
        }
        // The send produced exactly the expected number of pieces.
        EXPECT_EQ(Piece, nullptr);
        Server->FlushPacket();
        Server->Deliver();
        // The receiver leaves export pieces to the package map and reassembles the content.
        EXPECT_EQ(Received->Received, (TArray<int32>{int32(C.Bits)})) << C.Bits;
        // The client's reply carries the acks that release this case's records, which is why
        // NumOutRec ends at 0.
        Client->FlushPacket();
        Client->Deliver();
    }
    EXPECT_EQ(Channel->NumOutRec, 0);
}

TEST_F(NetPairTest, AReliableOpenInPiecesIsOpenOnceEveryPieceIsAcknowledged)
{
    OpenControlChannels();
    SetTime(1.f);
    ServerDriver->ClientConnections.Remove(Server);
    UChannel* Channel = Server->NewChannel(EChannelType::Actor, true);
    // 2 × 4008 + 16 = 8032 bits split into pieces of 4008, 4008 and 16 bits.
    SendBits(Channel, 2 * PartialBits + 16, true, false);
    ASSERT_EQ(Channel->NumOutRec, 3);
    FOutgoingBunch* Pieces[3] = { Channel->UnackedOut, Channel->UnackedOut->Next, Channel->UnackedOut->Next->Next };
    EXPECT_EQ(Pieces[0]->bOpen, 1);
    EXPECT_EQ(Pieces[1]->bOpen, 0);
    // OpenPacketId spans from the first piece's packet to the last piece's packet.
    EXPECT_EQ(Channel->OpenPacketId.First, Pieces[0]->PacketId);
    EXPECT_EQ(Channel->OpenPacketId.Last, Pieces[2]->PacketId);

    struct FStep { int32 Piece; int32 NumOutRec; bool bOpen; };
    // Acking pieces 0 and 2 releases nothing. Only when piece 1 is also acked are all three
    // released at once and the channel marked open.
    const FStep Steps[] = { { 0, 3, false }, { 2, 3, false }, { 1, 0, true } };
    for (const FStep& S : Steps)
    {
        Pieces[S.Piece]->bAcked = true;
        Channel->ReleaseAcknowledged();
        EXPECT_EQ(Channel->NumOutRec, S.NumOutRec) << S.Piece;
        EXPECT_EQ(bool(Channel->OpenAcked), S.bOpen) << S.Piece;
    }
}

TEST_F(NetPairTest, AnUnreliableOpenIsCleanedUpOnceAcknowledged)
{
    OpenControlChannels();
    SetTime(1.f);
    UChannel* Channel = Server->NewChannel(EChannelType::Actor, true, 7);
    SendBits(Channel, 8, false, false);
    // An unreliable first bunch marks the open as temporary.
    EXPECT_TRUE(Channel->bTemporaryOpen);
    Server->FlushPacket();
    Server->Deliver();
    EXPECT_EQ(Server->ChannelTable[7], Channel);
    // However the peer took it, the acknowledgement of its packet ends the channel.
    Client->WriteAck(Channel->OpenPacketId.Last, true);
    Client->FlushPacket();
    Client->Deliver();
    EXPECT_EQ(Server->ChannelTable[7], nullptr);
    EXPECT_TRUE(Channel->IsPendingKill());
}

TEST_F(NetPairTest, ClosingHandshakeCleansUpBothEnds)
{
    OpenControlChannels();
    SetTime(1.f);
    UChannel* Channel = Server->NewChannel(EChannelType::Actor, true, 7);
    SendBits(Channel, 8, true, false);
    Server->FlushPacket();
    Server->Deliver();
    UChannel* Peer = Client->ChannelTable[7];
    ASSERT_NE(Peer, nullptr);
    Client->FlushPacket();
    Client->Deliver();
    // The client's reply acknowledged the reliable open.
    EXPECT_TRUE(Channel->OpenAcked);

    Channel->Close();
    EXPECT_TRUE(Channel->Closing);
    // Close queued one reliable closing bunch.
    EXPECT_EQ(Channel->NumOutRec, 1);
    Server->FlushPacket();
    Server->Deliver();
    // The receiver cleans up when it handles the closing bunch, the sender when it is acknowledged.
    EXPECT_EQ(Client->ChannelTable[7], nullptr);
    EXPECT_TRUE(Peer->IsPendingKill());
    // The sender keeps the channel until the closing bunch is acknowledged.
    EXPECT_EQ(Server->ChannelTable[7], Channel);
    Client->FlushPacket();
    Client->Deliver();
    EXPECT_EQ(Server->ChannelTable[7], nullptr);
    EXPECT_TRUE(Channel->IsPendingKill());
}

TEST_F(NetPairTest, CloseOnAClosedConnectionSendsNothing)
{
    OpenControlChannels();
    UChannel* Channel = Server->NewChannel(EChannelType::Actor, true, 7);
    // With the connection already closed, Close writes nothing and does not set Closing.
    Server->State = USOCK_Closed;
    const int64 Before = Server->SendWriter.GetNumBits();
    Channel->Close();
    EXPECT_FALSE(Channel->Closing);
    EXPECT_EQ(Channel->NumOutRec, 0);
    EXPECT_EQ(Server->SendWriter.GetNumBits(), Before);
}

TEST_F(NetPairTest, BeginDestroyCleansTheChannelUp)
{
    OpenControlChannels();
    SetTime(1.f);
    UChannel* Channel = Server->NewChannel(EChannelType::Actor, true, 7);
    for (int32 Index = 0; Index < 3; ++Index)
    {
        // Three reliable 8-bit bunches, each flushed into its own packet, carry sequences 1 to 3.
        SendBits(Channel, 8, true, false);
        Server->FlushPacket();
    }
    // The oldest two were acknowledged and released.
    Channel->UnackedOut->bAcked = true;
    Channel->UnackedOut->Next->bAcked = true;
    Channel->ReleaseAcknowledged();
    ASSERT_EQ(Channel->NumOutRec, 1);
    // Destroying releases the remaining record, detaches the connection, and removes the channel
    // from the table and from OpenChannels.
    EXPECT_TRUE(Channel->ConditionalBeginDestroy());
    EXPECT_TRUE(Channel->IsPendingKill());
    EXPECT_EQ(Channel->Connection, nullptr);
    EXPECT_EQ(Channel->UnackedOut, nullptr);
    EXPECT_EQ(Server->ChannelTable[7], nullptr);
    EXPECT_FALSE(Server->OpenChannels.Contains(Channel));
    // The next channel on the index learns the oldest sequence the peer may still miss.
    EXPECT_EQ(Server->PendingReliableSeq[7], 3);
    EXPECT_EQ(Server->State, USOCK_Ready);
}
