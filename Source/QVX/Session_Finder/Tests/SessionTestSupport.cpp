/*
 * Test scaffolding for the session finder: main starts Winsock once around the whole run, and
 * FSessionTest either skips each test or prepares it. SetUp checks the network namespace, resets
 * and installs the stepped clock, then initializes the manager. TearDown shuts the manager down
 * before removing the clock, and closes every socket the helpers tracked. The socket helpers make
 * senders, group listeners and timed receives, and the auditor helpers pair the auditor's event
 * with single clock steps.
 */
#include "SessionTestSupport.h"

#include <cstdio>
#include <cstring>

bool InPrivateNetworkNamespace()
{
    FILE* Devices = std::fopen("/proc/net/dev", "r");
    if (Devices == nullptr)
    {
        // A missing interface table counts as being outside the namespace, so the multicast tests
        // skip.
        return false;
    }
    char Line[512];
    int Interfaces = 0;
    bool bOnlyLoopback = true;
    // Lines without a colon, such as the table's header lines, are skipped. Example: a lone "
    // lo: ..." line gives one interface, all loopback, so true; an added "eth0:" line makes two,
    // and false.
    while (std::fgets(Line, sizeof(Line), Devices) != nullptr)
    {
        const char* Colon = std::strchr(Line, ':');
        if (Colon == nullptr)
        {
            continue;
        }
        const char* Name = Line;
        while (*Name == ' ')
        {
            ++Name;
        }
        ++Interfaces;
        if (std::strncmp(Name, "lo:", 3) != 0)
        {
            bOnlyLoopback = false;
        }
    }
    std::fclose(Devices);
    return Interfaces == 1 && bOnlyLoopback;
}

void FSessionTest::SetUp()
{
    if (!InPrivateNetworkNamespace())
    {
        GTEST_SKIP() << "multicast tests run only inside the network namespace of run-in-netns.sh";
    }
    StartObjectSystemForGameTests();
    // Both pass counters are cleared before the manager can start a worker, so counting starts at
    // zero for this test.
    Clock.Reset(Session_Worker::Advertiser);
    Clock.Reset(Session_Worker::Auditor);
    Set_Pass_Clock(&Clock);
    USession_Manager::Initialize_Session_Manager();
    Session_Finder_Hooks::Reset_Sorting();
}

void FSessionTest::TearDown()
{
    // Deinitialize comes first, while the stepped clock is still installed and a worker may still
    // be waiting in it. Only then is the clock removed and the manager initialized again.
    USession_Manager::Deinitialize_Session_Manager();
    Set_Pass_Clock(nullptr);
    USession_Manager::Initialize_Session_Manager();
    Session_Finder_Hooks::Reset_Sorting();
    // Closing every tracked socket here means a test that ends on a failed assertion still
    // releases its sockets.
    for (SOCKET Socket : Sockets)
    {
        closesocket(Socket);
    }
    Sockets.clear();
}

SOCKET FSessionTest::SenderFrom(uint32 Address)
{
    // The port stays zero so the system picks one. Only the source address is fixed, and receivers
    // report it as the sender: Loopback(7) arrives as 127.0.0.7.
    SOCKET Socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    EXPECT_NE(Socket, INVALID_SOCKET);
    Sockets.push_back(Socket);
    sockaddr_in Local = {};
    Local.sin_family = AF_INET;
    Local.sin_addr.s_addr = htonl(Address);
    EXPECT_EQ(bind(Socket, reinterpret_cast<const sockaddr*>(&Local), sizeof(Local)), 0) << WSAGetLastError();
    return Socket;
}

SOCKET FSessionTest::GroupListener()
{
    SOCKET Socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    EXPECT_NE(Socket, INVALID_SOCKET);
    Sockets.push_back(Socket);
    const int One = 1;
    // Address reuse lets this socket share the group port with the finder's own listening socket.
    EXPECT_EQ(setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&One), sizeof(One)), 0);
    sockaddr_in Local = {};
    Local.sin_family = AF_INET;
    Local.sin_port = htons(15502);
    EXPECT_EQ(bind(Socket, reinterpret_cast<const sockaddr*>(&Local), sizeof(Local)), 0) << WSAGetLastError();
    // The interface field stays zero, leaving the choice of interface to the system.
    ip_mreq Membership = {};
    Membership.imr_multiaddr.s_addr = htonl(0xE2A2352Eu);
    EXPECT_EQ(setsockopt(Socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&Membership), sizeof(Membership)), 0);
    return Socket;
}

void FSessionTest::SendToGroup(SOCKET From, const std::vector<uint8>& Bytes)
{
    sockaddr_in Group = {};
    Group.sin_family = AF_INET;
    Group.sin_port = htons(15502);
    Group.sin_addr.s_addr = htonl(0xE2A2352Eu);
    // Asserting the full length makes a short or failed send end the calling test.
    ASSERT_EQ(sendto(From, reinterpret_cast<const char*>(Bytes.data()), int(Bytes.size()), 0,
                     reinterpret_cast<const sockaddr*>(&Group), sizeof(Group)), int(Bytes.size())) << WSAGetLastError();
}

bool FSessionTest::ReceiveWithin(SOCKET Socket, std::vector<uint8>& Out)
{
    fd_set Set;
    FD_ZERO(&Set);
    FD_SET(Socket, &Set);
    const timeval Timeout = { 5, 0 };
    // A time-out after five seconds and a select error both give false.
    if (select(0, &Set, nullptr, nullptr, &Timeout) != 1)
    {
        return false;
    }
    // A 2048-byte buffer is made, then cut to the received length, so Out holds exactly the
    // datagram.
    Out.assign(2048, 0);
    const int Received = recvfrom(Socket, reinterpret_cast<char*>(Out.data()), int(Out.size()), 0, nullptr, nullptr);
    if (Received < 0)
    {
        return false;
    }
    Out.resize(size_t(Received));
    return true;
}

bool FSessionTest::Pending(SOCKET Socket)
{
    fd_set Set;
    FD_ZERO(&Set);
    FD_SET(Socket, &Set);
    const timeval Now = { 0, 0 };
    // A zero time-out turns select into a poll that returns at once.
    return select(0, &Set, nullptr, nullptr, &Now) == 1;
}

bool FSessionTest::StartAuditor()
{
    // The first pass runs at once. RunTo(1) returns once that pass is counted, and the worker then
    // stays parked until the test steps it.
    return USession_Manager::Start_Auditor() && Clock.RunTo(Session_Worker::Auditor, 1);
}

bool FSessionTest::AuditorSignalled()
{
    const WSAEVENT Event = Session_Finder_Hooks::Auditor_Event();
    // An invalid event means no auditor is running. Otherwise the wait is capped at five seconds.
    return Event != WSA_INVALID_EVENT && WaitForSingleObject(Event, 5000) == WAIT_OBJECT_0;
}

void FSessionTest::AuditorHears()
{
    ASSERT_TRUE(AuditorSignalled());
    // The step comes only after the event fired, so the pass finds the datagram already waiting.
    ASSERT_TRUE(Clock.Step(Session_Worker::Auditor));
}

std::vector<uint8> AdvertisementBytes(const std::string& Name, int32 Players, int32 Maximum)
{
    // The layout is 4 bytes of total length, 2 reserved bytes, a 4-byte name length, the name,
    // then two 4-byte counts: 18 bytes plus the name. For "Arena" that is 23 bytes, with the name
    // at 10–14, players at 15 and the maximum at 19. Values are copied in host byte order.
    std::vector<uint8> Bytes(18 + Name.size(), 0);
    const uint32 Total = uint32(Bytes.size());
    const uint32 Length = uint32(Name.size());
    std::memcpy(&Bytes[0], &Total, 4);
    std::memcpy(&Bytes[6], &Length, 4);
    std::memcpy(&Bytes[10], Name.data(), Name.size());
    std::memcpy(&Bytes[10 + Name.size()], &Players, 4);
    std::memcpy(&Bytes[14 + Name.size()], &Maximum, 4);
    return Bytes;
}

std::string Utf8Of(const FString& Text)
{
    return Utf8(Text);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    WSADATA Data;
    // Winsock 2.2 must be started before any test opens a socket. If it fails to start, the
    // program exits with 1 and runs no tests.
    if (WSAStartup(MAKEWORD(2, 2), &Data) != 0)
    {
        std::fprintf(stderr, "the socket library did not start\n");
        return 1;
    }
    const int Result = RUN_ALL_TESTS();
    WSACleanup();
    return Result;
}
