#include "Net/NetTestSupport.h"

namespace
{
    // An unreliable or reliable bunch of Bits zero bits on Channel.
    void SendBits(UChannel* Channel, int64 Bits, bool bReliable, bool bMerge, bool bClose = false)
    {
        FOutgoingBunch Bunch(Channel, bClose);
        Bunch.bReliable = bReliable ? 1 : 0;
        TArray<uint8> Zeros;
        Zeros.AddZeroed(int32((Bits + 7) / 8));
        Bunch.SerializeBits(Zeros.GetData(), Bits);
        Channel->SendBunch(&Bunch, bMerge);
    }

    constexpr int64 MaxSingleBunchBits = 512 * 8 - 81;
    constexpr int64 PartialBits = (MaxSingleBunchBits / 8) * 8;
}

TEST_F(NetPairTest, BunchesOfOneChannelMergeUnderOneHeader)
{
    OpenControlChannels();
    SetTime(1.f);
    UNetTestChannel* Received = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
    SendBits(Server->ChannelTable[0], 24, false, true);
    const int64 AfterFirst = Server->SendWriter.GetNumBits();
    SendBits(Server->ChannelTable[0], 40, false, true);
    // The second bunch's header did not go in: 40 more bits, plus one more bit of payload count.
    EXPECT_LE(Server->SendWriter.GetNumBits() - AfterFirst, 41);
    EXPECT_EQ(ServerDriver->BunchesOut, 1u);
    Server->FlushPacket();
    Server->Deliver();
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
    const FCase Cases[] = { { MaxSingleBunchBits, 1 }, { MaxSingleBunchBits + 1, 2 }, { 3 * PartialBits + 5, 4 } };
    for (const FCase& C : Cases)
    {
        Received->Received.Empty();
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
    const FCase Cases[] = { { 5, false, false }, { 6, true, false }, { 6, false, true } };
    for (const FCase& C : Cases)
    {
        UChannel* Channel = Server->NewChannel(EChannelType::Actor, true);
        ASSERT_NE(Channel, nullptr);
        Channel->NumOutRec = 250;
        FNetLogCapture Log;
        const int32 ControlBefore = Server->ChannelTable[0]->NumOutRec;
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
