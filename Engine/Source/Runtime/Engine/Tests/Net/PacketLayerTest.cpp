/*
 * Tests the packet layer of UNetConnection. The first tests check pure helpers: counting a
 * datagram's bits from its termination bit, widening 14-bit packet ids, the widths of bounded
 * integers and the ping check value. The NetPairTest cases use a client and a server test
 * connection joined as peers: FlushPacket sends the datagram being built, Deliver hands a sender's
 * datagrams to its peer, and SetTime sets the clock. Those cases build datagrams by hand or
 * through bunches. They check packet ids, lost counts, acks written twice, ping checks, and which
 * malformed input closes a connection with a log line naming the peer's address and a reason.
 */
#include "Net/NetTestSupport.h"

namespace
{
    // The ack ids of a datagram that holds only acknowledgements without ping checks.
    TArray<int32> DecodeAcks(const TArray<uint8>& Datagram)
    {
        TArray<int32> Acks;
        // The reader covers only the bits CountPacketBits reports, so the termination bit and the
        // zero padding after it are never read as items.
        FBitReader Reader(Datagram.GetData(), UNetConnection::CountPacketBits(Datagram.GetData(), Datagram.Num()));
        // Skips the packet id; its value is not checked here.
        Reader.TakeIntBelow(MaxPacketId);
        while (!Reader.AtEnd())
        {
            // A cleared leading bit is reported, but the loop still reads an id after it.
            EXPECT_EQ(Reader.TakeBit(), 1) << "an item that is not an ack";
            Acks.Add(int32(Reader.TakeIntBelow(MaxPacketId)));
        }
        // HasError catches an ack id cut off by the end of the packet bits.
        EXPECT_FALSE(Reader.HasError());
        return Acks;
    }

    // A packet holding only its id.
    void WritePacketId(FBitWriter& Writer, int32 PacketId)
    {
        // Masking keeps the id below MaxPacketId, assuming the power-of-two bound of these tests
        // (ids wrap at 16384), so SerializeInt always gets an in-range value; a negative id also
        // lands in range.
        uint32 Id = uint32(PacketId) & uint32(MaxPacketId - 1);
        Writer.SerializeInt(Id, MaxPacketId);
    }
}

TEST(PacketLayer, PacketBitsOfADatagram)
{
    struct FCase { TArray<uint8> Bytes; int64 Bits; };
    // The expected count is 8 bits per byte before the last, plus the index of the last byte's
    // highest set bit, which is the termination bit. For example, 0x40 in the second byte gives 8
    // + 6 = 14, and 0x01 alone gives 0. An empty datagram, or one whose last byte is zero, has no
    // termination bit and gives -1.
    const FCase Cases[] = {
        { {0x80}, 7 },
        { {0x01}, 0 },
        { {0xFF, 0x01}, 8 },
        { {0x00, 0x40}, 14 },
        { {}, -1 },
        { {0x12, 0x00}, -1 },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(UNetConnection::CountPacketBits(C.Bytes.GetData(), C.Bytes.Num()), C.Bits) << C.Bytes.Num();
    }
}

TEST(PacketLayer, WidenedIdsWrapAt14Bits)
{
    struct FCase { int32 Value; int32 Reference; int32 Expected; };
    // MakeRelative returns the widened id nearest to Reference, so 0 against 16383 becomes 16384
    // and 16383 against 0 becomes -1. A distance of exactly 8192 stays below the reference, while
    // one more moves to the next wrap: 5 against 8198 gives 16389.
    const FCase Cases[] = {
        { 0, 16383, 16384 },
        { 16383, 0, -1 },
        { 100, 16384 + 90, 16384 + 100 },
        { 5, 8197, 5 },          // half a range below
        { 5, 8198, 16384 + 5 },  // just past it: the next wrap
        { 3, 16384 + 3, 16384 + 3 },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(MakeRelative(C.Value, C.Reference, MaxPacketId), C.Expected) << C.Value << " " << C.Reference;
    }
}

TEST(PacketLayer, BoundedIntegerWidths)
{
    struct FCase { uint32 Value; uint32 Max; int64 Bits; };
    // Widths come from the writer and depend on the value as well as the bound: under the same
    // MaxChannels, 3000 takes 13 bits while 100 and 9000 take 14.
    const FCase Cases[] = {
        { 3000, MaxChannels, 13 },
        { 100, MaxChannels, 14 },
        { 9000, MaxChannels, 14 },  // low 13 bits 808, below 2048
        { 100, 512 * 8, 12 },       // payload count with MaxPacket 512
        { 5, MaxPacketId, 14 },
        { 1023, MaxChSequence, 10 },
        { 2, EChannelType::MAX, 3 },
    };
    for (const FCase& C : Cases)
    {
        // No case here needs more than 14 bits.
        FBitWriter Writer(64);
        uint32 Value = C.Value;
        Writer.SerializeInt(Value, C.Max);
        EXPECT_EQ(Writer.GetNumBits(), C.Bits) << C.Value << " of " << C.Max;
        // Reading back with the same maximum must give the value again without running past the
        // written bits.
        FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
        EXPECT_EQ(Reader.TakeIntBelow(C.Max), C.Value);
        EXPECT_FALSE(Reader.HasError());
    }
}

TEST(PacketLayer, PingCheckValueOfASmallPayload)
{
    const uint8 Data[] = {1, 2, 3, 4, 5};
    // Packet 32: start byte (32 mod 16384) / 16 = 2, wrapping over the 5 bytes.
    EXPECT_EQ(UNetConnection::ComputePingCheckValue(Data, 40, 32), 0x03040501u);
    // Id 16384 + 32 starts at the same byte as 32, because only the id modulo 16384 counts.
    EXPECT_EQ(UNetConnection::ComputePingCheckValue(Data, 40, 16384 + 32), 0x03040501u);
    // Id 0 starts at byte 0, and the first byte read becomes the highest byte of the result.
    EXPECT_EQ(UNetConnection::ComputePingCheckValue(Data, 40, 0), 0x01020304u);
    // Only whole bytes count: 39 bits are 4 bytes.
    EXPECT_EQ(UNetConnection::ComputePingCheckValue(Data, 39, 16), 0x02030401u);
}

TEST_F(NetPairTest, KeepAliveIsTheIdAndTheTerminationBit)
{
    SetTime(1.f);
    // This flush sends the 14-bit id 0 with the termination bit right after it, so 0x40 in the
    // second byte is bit 14; the id counter then moves on to 1.
    Client->FlushPacket();
    ASSERT_EQ(Client->Sent.Num(), 1);
    EXPECT_EQ(Client->Sent[0], (TArray<uint8>{0x00, 0x40}));
    EXPECT_EQ(Client->NextOutPacketId, 1);

    // Nothing more until the keep-alive time has passed again.
    SetTime(1.1f);
    Client->FlushPacket();
    EXPECT_EQ(Client->Sent.Num(), 1);
    SetTime(1.3f);
    // Tick, not FlushPacket, sends the second keep-alive once 0.3 s have passed since the first;
    // it carries id 1.
    Client->Tick();
    ASSERT_EQ(Client->Sent.Num(), 2);
    EXPECT_EQ(Client->Sent[1], (TArray<uint8>{0x01, 0x40}));

    // Deliver returns how many datagrams it handed over; the server reads both in order, ends at
    // id 1 and stays ready.
    EXPECT_EQ(Client->Deliver(), 2);
    EXPECT_EQ(Server->LastInPacketId, 1);
    EXPECT_EQ(Server->State, USOCK_Ready);
}

TEST_F(NetPairTest, MalformedDatagramsCloseTheConnection)
{
    struct FCase { TArray<uint8> Bytes; const TCHAR* Reason; };
    // A datagram whose last byte is zero has no termination bit, while {0x01} and {0x80} end after
    // 0 and 7 bits, fewer than the 14 an id needs.
    const FCase Cases[] = {
        { {}, TEXT("without termination bit") },
        { {0x35, 0x00}, TEXT("without termination bit") },
        { {0x01}, TEXT("too short for its id") },
        { {0x80}, TEXT("too short for its id") },
        // Id 0, then an ack item cut off after 3 bits of its id.
        { {0x00, 0xC0, 0x04}, TEXT("truncated acknowledgement") },
    };
    // Both ends must reject the same bytes, so every case runs once with each end as receiver.
    for (UNetTestConnection* Receiver : {Server, Client})
    {
        for (const FCase& C : Cases)
        {
            // The state is reset because the previous case closed the connection.
            Receiver->State = USOCK_Ready;
            FNetLogCapture Log;
            // C.Bytes is const, so a mutable copy is handed over.
            TArray<uint8> Bytes = C.Bytes;
            Receiver->ReceivedRawPacket(Bytes.GetData(), Bytes.Num());
            EXPECT_EQ(Receiver->State, USOCK_Closed) << Utf8(C.Reason);
            // Exactly one log line must carry both the receiver's remote address and the case's
            // reason.
            EXPECT_EQ(Log.CountLines({*Receiver->RemoteAddress, C.Reason}), 1) << Utf8(C.Reason);
        }
    }
}

TEST_F(NetPairTest, LostPacketsAreCountedAndAcksAreWrittenTwice)
{
    SetTime(1.f);
    // The server gets ids 5 and then 9. That misses five ids (0 to 4) before 5 and three (6 to 8)
    // before 9, so 8 in all, counted on the connection and on its driver.
    for (int32 PacketId : {5, 9})
    {
        FBitWriter Writer(512 * 8);
        WritePacketId(Writer, PacketId);
        SendFromClient(Writer);
    }
    EXPECT_EQ(Server->LastInPacketId, 9);
    EXPECT_EQ(Server->PacketsLostIn, 5 + 3);
    EXPECT_EQ(ServerDriver->PacketsLostIn, 8u);

    // The first flush acks both received packets.
    Server->FlushPacket();
    ASSERT_EQ(Server->Sent.Num(), 1);
    EXPECT_EQ(DecodeAcks(Server->Sent[0]), (TArray<int32>{5, 9}));

    FBitWriter Writer(512 * 8);
    WritePacketId(Writer, 10);
    SendFromClient(Writer);
    // Packet 10's flush repeats 5 and 9 beside the new 10, since each ack goes out in two
    // datagrams.
    Server->FlushPacket();
    ASSERT_EQ(Server->Sent.Num(), 2);
    EXPECT_EQ(DecodeAcks(Server->Sent[1]), (TArray<int32>{5, 9, 10}));

    // Once repeated, an ack is not written a third time.
    FBitWriter Next(512 * 8);
    WritePacketId(Next, 11);
    SendFromClient(Next);
    Server->FlushPacket();
    // Only 10, now written for the second time, and the new 11 remain.
    EXPECT_EQ(DecodeAcks(Server->Sent[2]), (TArray<int32>{10, 11}));
}

TEST_F(NetPairTest, OlderPacketsAreDroppedUnacknowledged)
{
    // The last received id is already one wrap up, so wire id 3 widens to 16387, which is no newer
    // than it.
    Server->LastInPacketId = 16384 + 3;
    FBitWriter Writer(512 * 8);
    WritePacketId(Writer, 3);  // the same id, 16384 apart
    SendFromClient(Writer);
    // Such a packet is counted as out of order, gets no ack and does not close the connection.
    EXPECT_EQ(ServerDriver->PacketsOutOfOrderIn, 1u);
    EXPECT_EQ(Server->AcksThisPacket.Num(), 0);
    EXPECT_EQ(Server->State, USOCK_Ready);
}

TEST_F(NetPairTest, AnAckReportsTheIdsItSkippedAsLost)
{
    OpenControlChannels();
    UNetTestChannel* Channel = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
    // Packets up to 20 are sent and 17 is the last one acked, so an ack of 20 leaves 18 and 19
    // unacknowledged.
    Client->NextOutPacketId = 21;
    Client->OutAckPacketId = 17;

    FBitWriter Writer(512 * 8);
    WritePacketId(Writer, 0);
    // A set bit starts an ack item, as DecodeAcks expects.
    Writer.AppendBit(true);
    uint32 AckId = 20;
    Writer.SerializeInt(AckId, MaxPacketId);
    // The termination bit is followed by zero padding to a whole byte, so it is the highest set
    // bit of the last byte.
    Writer.AppendBit(true);
    while ((Writer.GetNumBits() & 7) != 0)
    {
        Writer.AppendBit(false);
    }
    Client->ReceivedRawPacket(Writer.GetData(), int32(Writer.GetNumBytes()));

    // The skipped ids reach the map's lost list and channel 0's NAKs, and the acked id reaches the
    // map's acked list. The lost count rises by 2, and the connection stays ready.
    EXPECT_EQ(ClientMap->Lost, (TArray<int32>{18, 19}));
    EXPECT_EQ(Channel->Naks, (TArray<int32>{18, 19}));
    EXPECT_EQ(ClientMap->Acked, (TArray<int32>{20}));
    EXPECT_EQ(Client->OutAckPacketId, 20);
    EXPECT_EQ(Client->PacketsLostOut, 2);
    EXPECT_EQ(Client->State, USOCK_Ready);
}

TEST_F(NetPairTest, AnAckOfAPacketNeverSentClosesTheConnection)
{
    OpenControlChannels();
    struct FCase { int32 NextOut; uint32 AckId; };
    // Ids at or beyond the packet being built were never sent.
    const FCase Cases[] = { { 5, 5 }, { 5, 8000 }, { 0, 0 } };
    // Each case starts from a ready client with no ack yet and an empty lost list. A rejected ack
    // must therefore leave OutAckPacketId at -1 and report no id as lost; {5, 5} and {0, 0} ack
    // the very packet being built.
    for (const FCase& C : Cases)
    {
        Client->State = USOCK_Ready;
        Client->NextOutPacketId = C.NextOut;
        Client->OutAckPacketId = -1;
        ClientMap->Lost.Empty();
        Client->LastInPacketId = -1;

        FBitWriter Writer(512 * 8);
        WritePacketId(Writer, 0);
        Writer.AppendBit(true);
        uint32 AckId = C.AckId;
        Writer.SerializeInt(AckId, MaxPacketId);
        Writer.AppendBit(true);
        while ((Writer.GetNumBits() & 7) != 0)
        {
            Writer.AppendBit(false);
        }
        FNetLogCapture Log;
        Client->ReceivedRawPacket(Writer.GetData(), int32(Writer.GetNumBytes()));
        EXPECT_EQ(Client->State, USOCK_Closed) << C.AckId;
        EXPECT_EQ(ClientMap->Lost.Num(), 0) << "no NAK for a packet never sent";
        EXPECT_EQ(Client->OutAckPacketId, -1);
        // The log line names the client's remote address as this fixture sets it.
        EXPECT_EQ(Log.CountLines({TEXT("127.0.0.1:7777"), TEXT("never sent")}), 1);
    }
}

TEST_F(NetPairTest, ReliableBunchTravelsAndIsReleasedByItsAck)
{
    OpenControlChannels();
    SetTime(1.f);
    UNetTestChannel* ServerControl = static_cast<UNetTestChannel*>(Server->ChannelTable[0]);
    UNetTestChannel* ClientControl = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);

    FOutgoingBunch Bunch(ServerControl, false);
    Bunch.bReliable = 1;
    uint32 Word = 0xCAFEF00Du;
    Bunch << Word;
    // SendBunch returns the packet ids the bunch went into. Here the first is 0, and the one
    // reliable bunch is kept for resending until it is acked.
    const FPacketIdRange Range = ServerControl->SendBunch(&Bunch, false);
    EXPECT_EQ(Range.First, 0);
    EXPECT_EQ(ServerControl->NumOutRec, 1);
    // The bunch waits in the packet being built; the Tick below sends it.
    EXPECT_TRUE(Server->FlushSoon);

    Server->Tick();
    ASSERT_EQ(Server->Deliver(), 1);
    ASSERT_EQ(ClientControl->Received.Num(), 1);
    // The client channel received 32 bits, the one word written, with reliable sequence 1.
    EXPECT_EQ(ClientControl->Received[0], 32);
    EXPECT_EQ(ClientControl->ReceivedSequences[0], 1);
    EXPECT_EQ(Client->InReliableSeq[0], 1);

    // The client's tick sends its ack of packet 0. That ack frees the kept bunch and marks the
    // channel's open as acked.
    Client->Tick();
    ASSERT_EQ(Client->Deliver(), 1);
    EXPECT_EQ(Server->OutAckPacketId, 0);
    EXPECT_EQ(ServerControl->NumOutRec, 0);
    EXPECT_TRUE(ServerControl->OpenAcked);
    EXPECT_EQ(ServerMap->Acked, (TArray<int32>{0}));

    // The same reliable bunch again (its packet lost, say) is acknowledged but not handled twice.
    Bunch.ChSequence = 1;
    // With ChSequence set back to 1, the raw copy repeats a sequence already handled: the client
    // acks the packet but does not pass the bunch on again.
    Server->SendRawBunch(Bunch, false);
    Server->FlushPacket();
    Server->Deliver();
    EXPECT_EQ(ClientControl->Received.Num(), 1);
    EXPECT_EQ(Client->AcksThisPacket.Num(), 1);
}

TEST_F(NetPairTest, ClientAcksCarryThePingCheckTheServerStored)
{
    OpenControlChannels();
    SetTime(1.f);
    // The bunch goes out in packet 16. The server has its acks up to 15 and the client has
    // received up to 15, so nothing looks lost on either side.
    Server->NextOutPacketId = 16;
    Server->OutAckPacketId = 15;
    Client->LastInPacketId = 15;

    FOutgoingBunch Bunch(Server->ChannelTable[0], false);
    Bunch.bReliable = 1;
    const uint8 Payload[5] = {9, 8, 7, 6, 5};
    Bunch.Serialize(const_cast<uint8*>(Payload), 5);
    Server->ChannelTable[0]->SendBunch(&Bunch, false);
    // The value is stored as the bunch is sent, computed from its 40 payload bits and packet id
    // 16.
    EXPECT_EQ(Server->PingCheckValues[1], UNetConnection::ComputePingCheckValue(Payload, 40, 16));
    Server->FlushPacket();
    Server->Deliver();
    // The client notes the time at which it got the packet, 1.0.
    EXPECT_EQ(Client->LastPingCheckTime, 1.f);

    Client->FlushPacket();
    ASSERT_EQ(Client->Sent.Num(), 1);
    // Client id (14), IsAck (1), ack id 16 (14), has-ping-check (1), the value (32).
    EXPECT_EQ(UNetConnection::CountPacketBits(Client->Sent[0].GetData(), Client->Sent[0].Num()), 62);
    Client->Deliver();
    EXPECT_EQ(Server->State, USOCK_Ready);
    // The server accepts the ack and its ping check, stays ready and releases the kept bunch.
    EXPECT_EQ(Server->OutAckPacketId, 16);
    EXPECT_EQ(Server->ChannelTable[0]->NumOutRec, 0);

    // A server's acks never carry the ping check bit.
    Server->FlushPacket();
    // Here the ack is for the client's packet 0. DecodeAcks reads nothing between ack ids, so
    // decoding exactly {0} shows that no ping check flag was written.
    EXPECT_EQ(DecodeAcks(Server->Sent.Last()), (TArray<int32>{0}));
}

TEST_F(NetPairTest, BunchesBeforeTheControlChannelCloseTheConnection)
{
    // An actor bunch on a fresh connection.
    FOutgoingBunch Bunch;
    // Built by hand on a fresh pair, where no control channel was opened on either end.
    Bunch = FOutgoingBunch(ServerMap, 64);
    Bunch.ChIndex = 5;
    Bunch.ChType = EChannelType::Actor;
    Bunch.bReliable = 1;
    Bunch.ChSequence = 1;
    Client->SendRawBunch(Bunch, false);
    Client->FlushPacket();
    FNetLogCapture Log;
    Client->Deliver();
    EXPECT_EQ(Server->State, USOCK_Closed);
    // The reason quotes channel index 5 and the actor type, logged as 2.
    EXPECT_EQ(Log.CountLines({TEXT("127.0.0.2:50001"), TEXT("before control channel was created. ChIndex: 5, ChType: 2")}), 1);
}

namespace
{
    // Sends one reliable byte on channel 0 from Sender, whose peer's channel fails it.
    void SendBunchTheReceiverFails(UNetTestConnection* Sender)
    {
        UNetTestConnection* Receiver = Sender->Peer;
        // The flag makes the receiver's channel 0 fail the next bunch it gets, and that failure
        // must close the receiver.
        static_cast<UNetTestChannel*>(Receiver->ChannelTable[0])->bFailNextBunch = true;
        FOutgoingBunch Bunch(Sender->ChannelTable[0], false);
        Bunch.bReliable = 1;
        uint8 Byte = 7;
        Bunch << Byte;
        Sender->ChannelTable[0]->SendBunch(&Bunch, false);
        Sender->FlushPacket();
        FNetLogCapture Log;
        Sender->Deliver();
        EXPECT_EQ(Receiver->State, USOCK_Closed);
        EXPECT_EQ(Log.CountLines({*Receiver->RemoteAddress, TEXT("malformed bunch on channel 0")}), 1);
    }
}

TEST_F(NetPairTest, ABunchInErrorClosesAClient)
{
    // OpenControlChannels runs first, so channel 0 exists on both ends for the helper.
    OpenControlChannels();
    SetTime(1.f);
    SendBunchTheReceiverFails(Server);
}

TEST_F(NetPairTest, ABunchInErrorClosesAServer)
{
    OpenControlChannels();
    SetTime(1.f);
    SendBunchTheReceiverFails(Client);
}

TEST_F(NetPairTest, ServerRefusesContentBeforeThePlayerController)
{
    OpenControlChannels();
    SetTime(1.f);
    // The client opens actor channel 1 while the server connection is still in its driver's
    // ClientConnections; the next test removes it to get past this refusal.
    UChannel* Opened = Client->NewChannel(EChannelType::Actor, true);
    FOutgoingBunch Bunch(Opened, false);
    Bunch.bReliable = 1;
    Opened->SendBunch(&Bunch, false);
    Client->FlushPacket();
    FNetLogCapture Log;
    Client->Deliver();
    EXPECT_EQ(Server->State, USOCK_Closed);
    EXPECT_EQ(Log.CountLines({TEXT("before player controller was assigned. ChIndex: 1, ChType: 2")}), 1);
}

TEST_F(NetPairTest, RefusedChannelIsClosedAndUnknownTypesClose)
{
    OpenControlChannels();
    SetTime(1.f);
    // As once the player controller has arrived.
    ServerDriver->ClientConnections.Remove(Server);
    // A reliable actor bunch for a channel the server does not accept.
    ServerNotify.bAcceptChannels = false;
    // With acceptance turned off, the server drops channel 1 and sends its close straight away,
    // but it stays ready.
    UChannel* Opened = Client->NewChannel(EChannelType::Actor, true);
    ASSERT_NE(Opened, nullptr);
    EXPECT_EQ(Opened->ChIndex, 1);
    FOutgoingBunch Bunch(Opened, false);
    Bunch.bReliable = 1;
    Opened->SendBunch(&Bunch, false);
    Client->FlushPacket();
    Client->Deliver();
    EXPECT_EQ(Server->ChannelTable[1], nullptr);
    EXPECT_EQ(Server->State, USOCK_Ready);
    ASSERT_EQ(Server->Sent.Num(), 1);  // the closing bunch went out at once

    // A type without channel class.
    FOutgoingBunch Unknown(ClientMap, 64);
    Unknown.ChIndex = 7;
    // A reliable bunch of type 3 on channel 7 closes the server, and the log names the type.
    Unknown.ChType = 3;
    Unknown.bReliable = 1;
    Unknown.ChSequence = 1;
    Client->SendRawBunch(Unknown, false);
    Client->FlushPacket();
    FNetLogCapture Log;
    Client->Deliver();
    EXPECT_EQ(Server->State, USOCK_Closed);
    EXPECT_EQ(Log.CountLines({TEXT("Connection unknown channel type (3)")}), 1);
}

TEST_F(NetPairTest, ABunchThatFillsThePacketFlushesIt)
{
    SetTime(1.f);
    // After the id and a first item of 100 bits, 512 * 8 - 114 - 1 bits are free; an item of
    // exactly that many flushes at once.
    const int32 Rest = 512 * 8 - 114 - 1;
    TArray<uint8> Bits;
    // (3981 + 7) / 8 = 498 zero bytes hold the longer write.
    Bits.AddZeroed((Rest + 7) / 8);
    Client->WriteBitsToSendBuffer(Bits.GetData(), 100);
    EXPECT_EQ(Client->Sent.Num(), 0);
    // Filling the packet to its last bit flushes it during the write, which leaves the writer
    // empty.
    Client->WriteBitsToSendBuffer(Bits.GetData(), Rest);
    ASSERT_EQ(Client->Sent.Num(), 1);
    EXPECT_EQ(Client->Sent[0].Num(), 512);
    EXPECT_EQ(Client->SendWriter.GetNumBits(), 0);
}

TEST_F(NetPairTest, SendingRaisesTheQueueAndSaturationSpendsIt)
{
    SetTime(1.f);
    EXPECT_TRUE(Client->CanSendMore());
    Client->FlushPacket();
    // The keep-alive's 2 bytes stay queued, and that is enough to refuse more sending here.
    EXPECT_EQ(Client->QueuedSendBytes, 2);
    EXPECT_FALSE(Client->CanSendMore());
    // Passing true allows sending anyway and spends the queue down to zero.
    EXPECT_TRUE(Client->CanSendMore(true));
    EXPECT_EQ(Client->QueuedSendBytes, 0);
}
