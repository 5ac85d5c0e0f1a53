// The loopback impairment: numbered datagrams go from one socket to another in batches, and
// the receiver drains each batch until WSAEWOULDBLOCK, as a game's receive loop does.
#include "WinSockTestSupport.h"

#include "WinSockImpairment.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace
{
    class FWinSockImpairmentTest : public FWinSockTest
    {
    protected:
        void TearDown() override
        {
            WinSockCompat::RemoveImpairment();
            FWinSockTest::TearDown();
        }

        SOCKET NonBlockingDatagram()
        {
            SOCKET Socket = BoundDatagram();
            u_long NonBlocking = 1;
            EXPECT_EQ(ioctlsocket(Socket, FIONBIO, &NonBlocking), 0);
            return Socket;
        }

        static void SendNumber(SOCKET Sender, SOCKET Receiver, uint32_t Number)
        {
            const sockaddr_in To = Loopback(LocalPort(Receiver));
            ASSERT_EQ(sendto(Sender, reinterpret_cast<const char*>(&Number), 4, 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To)), 4);
        }

        // Reads until the socket has nothing more; every datagram must come from Sender.
        static void Drain(SOCKET Receiver, SOCKET Sender, std::vector<uint32_t>& Delivered)
        {
            for (;;)
            {
                char Buffer[576];
                sockaddr_in From = {};
                int FromLength = sizeof(From);
                const int Received = recvfrom(Receiver, Buffer, sizeof(Buffer), 0, reinterpret_cast<sockaddr*>(&From), &FromLength);
                if (Received == SOCKET_ERROR)
                {
                    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
                    return;
                }
                ASSERT_EQ(Received, 4);
                EXPECT_EQ(ntohs(From.sin_port), LocalPort(Sender));
                uint32_t Number = 0;
                std::memcpy(&Number, Buffer, 4);
                Delivered.push_back(Number);
            }
        }

        // Sends 0..Count-1 in batches of 50 (well inside the socket's buffer) and answers
        // what the receiver read, in order.
        std::vector<uint32_t> SendAndDrain(uint32_t Count)
        {
            SOCKET Sender = BoundDatagram();
            SOCKET Receiver = NonBlockingDatagram();
            std::vector<uint32_t> Delivered;
            for (uint32_t Number = 0; Number < Count; ++Number)
            {
                SendNumber(Sender, Receiver, Number);
                if (Number % 50 == 49 || Number + 1 == Count)
                {
                    Drain(Receiver, Sender, Delivered);
                }
            }
            CloseTracked(Sender);
            CloseTracked(Receiver);
            return Delivered;
        }
    };
}

TEST_F(FWinSockImpairmentTest, LoopbackDatagramsAreDroppedDuplicatedAndReorderedWithinTheWindow)
{
    constexpr uint32_t Count = 3000;
    WinSockCompat::InstallImpairment(WinSockCompat::FImpairmentSettings{ 7, 0.10, 0.05, 4 });
    const std::vector<uint32_t> Delivered = SendAndDrain(Count);
    const WinSockCompat::FImpairmentCounts Counts = WinSockCompat::GetImpairmentCounts();

    // Every datagram taken is handed over once, less the drops, plus the copies.
    EXPECT_EQ(Counts.Received, Count);
    EXPECT_EQ(Delivered.size(), Counts.Received - Counts.Dropped + Counts.Duplicated);

    std::map<uint32_t, int> Times;
    std::set<uint32_t> Seen;
    bool bOutOfOrder = false;
    for (size_t Position = 0; Position < Delivered.size(); ++Position)
    {
        const uint32_t Number = Delivered[Position];
        ASSERT_LT(Number, Count);
        if (Times[Number]++ > 0)
        {
            continue;
        }
        // Later datagrams that went before this one's first delivery.
        const int Overtaken = static_cast<int>(std::distance(Seen.upper_bound(Number), Seen.end()));
        EXPECT_LE(Overtaken, 3) << "datagram " << Number << " at " << Position;
        bOutOfOrder = bOutOfOrder || Overtaken > 0;
        Seen.insert(Number);
    }
    int Lost = 0;
    int Doubled = 0;
    for (uint32_t Number = 0; Number < Count; ++Number)
    {
        Lost += Times.count(Number) == 0 ? 1 : 0;
        Doubled += Times.count(Number) != 0 && Times[Number] > 1 ? 1 : 0;
    }
    EXPECT_GT(Lost, static_cast<int>(Count * 7 / 100));
    EXPECT_LT(Lost, static_cast<int>(Count * 13 / 100));
    EXPECT_GT(Doubled, static_cast<int>(Count * 2 / 100));
    EXPECT_LT(Doubled, static_cast<int>(Count * 8 / 100));
    EXPECT_TRUE(bOutOfOrder);
    EXPECT_GT(Counts.Reordered, 0u);
}

TEST_F(FWinSockImpairmentTest, TheSeedDecidesTheRun)
{
    WinSockCompat::InstallImpairment(WinSockCompat::FImpairmentSettings{ 11, 0.10, 0.05, 4 });
    const std::vector<uint32_t> First = SendAndDrain(400);
    WinSockCompat::InstallImpairment(WinSockCompat::FImpairmentSettings{ 11, 0.10, 0.05, 4 });
    const std::vector<uint32_t> Again = SendAndDrain(400);
    WinSockCompat::InstallImpairment(WinSockCompat::FImpairmentSettings{ 12, 0.10, 0.05, 4 });
    const std::vector<uint32_t> Other = SendAndDrain(400);
    EXPECT_EQ(First, Again);
    EXPECT_NE(First, Other);

    // Removed, the stream is whole and in order again.
    WinSockCompat::RemoveImpairment();
    const std::vector<uint32_t> Plain = SendAndDrain(400);
    ASSERT_EQ(Plain.size(), 400u);
    for (uint32_t Number = 0; Number < 400; ++Number)
    {
        EXPECT_EQ(Plain[Number], Number);
    }
}

TEST_F(FWinSockImpairmentTest, HeldDatagramsKeepTheSocketsSemantics)
{
    // No loss and no copies, but a window: only the order may change.
    WinSockCompat::InstallImpairment(WinSockCompat::FImpairmentSettings{ 3, 0.0, 0.0, 4 });
    SOCKET Sender = BoundDatagram();
    SOCKET Receiver = NonBlockingDatagram();
    const sockaddr_in To = Loopback(LocalPort(Receiver));

    // A datagram too large for the caller's buffer fails with WSAEMSGSIZE, naming its
    // sender, whether it waited in the socket or among the held ones.
    char Big[600];
    std::memset(Big, 'b', sizeof(Big));
    for (int Round = 0; Round < 2; ++Round)
    {
        ASSERT_EQ(sendto(Sender, Big, sizeof(Big), 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To)), 600);
    }
    int MessageSize = 0;
    for (int Read = 0; Read < 2; ++Read)
    {
        char Buffer[576] = {};
        sockaddr_in From = {};
        int FromLength = sizeof(From);
        EXPECT_EQ(recvfrom(Receiver, Buffer, sizeof(Buffer), 0, reinterpret_cast<sockaddr*>(&From), &FromLength), SOCKET_ERROR);
        MessageSize += WSAGetLastError() == WSAEMSGSIZE ? 1 : 0;
        EXPECT_EQ(Buffer[575], 'b');
        EXPECT_EQ(ntohs(From.sin_port), LocalPort(Sender));
    }
    EXPECT_EQ(MessageSize, 2);
    std::vector<uint32_t> Delivered;
    Drain(Receiver, Sender, Delivered);
    EXPECT_TRUE(Delivered.empty());

    // Datagrams held for a closed socket never reach the socket that takes its place.
    for (uint32_t Number = 0; Number < 4; ++Number)
    {
        SendNumber(Sender, Receiver, Number);
    }
    char Buffer[576];
    ASSERT_EQ(recvfrom(Receiver, Buffer, sizeof(Buffer), 0, nullptr, nullptr), 4);
    ASSERT_EQ(CloseTracked(Receiver), 0);
    SOCKET Successor = NonBlockingDatagram();
    Drain(Successor, Sender, Delivered);
    EXPECT_TRUE(Delivered.empty());

    // A blocking socket still waits for its datagram.
    SOCKET Blocking = BoundDatagram();
    SendNumber(Sender, Blocking, 42);
    uint32_t Number = 0;
    ASSERT_EQ(recvfrom(Blocking, reinterpret_cast<char*>(&Number), 4, 0, nullptr, nullptr), 4);
    EXPECT_EQ(Number, 42u);
}
