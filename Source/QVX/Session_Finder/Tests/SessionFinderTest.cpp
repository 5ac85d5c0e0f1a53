// The finder end to end: a host's advertiser and a player's auditor over the multicast
// group on the loopback, with every worker pass counted.
#include "SessionTestSupport.h"

#include "Modules/ModuleManager.h"

namespace
{
    // Short names for the two worker kinds the clock steps.
    constexpr Session_Worker Advertiser = Session_Worker::Advertiser;
    constexpr Session_Worker Auditor = Session_Worker::Auditor;

    // Names as UTF-8, in the list's current order, so whole orders can be compared at once.
    std::vector<std::string> NamesOf(const TArray<USession_Manager::FServer_Info>& Servers)
    {
        std::vector<std::string> Names;
        for (const USession_Manager::FServer_Info& Server : Servers)
        {
            Names.push_back(Utf8Of(Server.Name));
        }
        return Names;
    }
}

TEST_F(FSessionTest, AdvertisedHostIsHeardOnTheTwentiethPassAndListed)
{
    SOCKET Player = GroupListener();
    ASSERT_TRUE(StartAuditor());
    ASSERT_TRUE(USession_Manager::Start_Advertiser(TEXT("Arena"), 1, 8));

    // Nineteen advertiser passes send nothing; the twentieth sends the first datagram.
    ASSERT_TRUE(Clock.RunTo(Advertiser, 19));
    EXPECT_FALSE(Pending(Player)) << "nothing leaves before the 20th pass";
    ASSERT_TRUE(Clock.RunTo(Advertiser, 20));
    std::vector<uint8> Datagram;
    ASSERT_TRUE(ReceiveWithin(Player, Datagram));
    // 23 bytes is the "Arena" advertisement; bytes 4 and 5 are cleared before comparing, so they
    // go unchecked.
    EXPECT_EQ(Datagram.size(), 23u);
    std::vector<uint8> Expected = AdvertisementBytes("Arena", 1, 8);
    Datagram[4] = Datagram[5] = 0;
    EXPECT_EQ(Datagram, Expected);

    AuditorHears();
    const TArray<USession_Manager::FServer_Info> Servers = USession_Manager::Get_Servers();
    ASSERT_EQ(Servers.Num(), 1);
    EXPECT_EQ(Utf8Of(Servers[0].Name), "Arena");
    EXPECT_EQ(Utf8Of(Servers[0].Address), "127.0.0.1");
    EXPECT_EQ(Servers[0].Address_as_int, 0x7F000001u);
    EXPECT_EQ(Servers[0].Players_count, 1);
    EXPECT_EQ(Servers[0].Max_players, 8);
    EXPECT_FLOAT_EQ(Servers[0].Timer, 2.9f) << "refreshed to 3.0, then counted down in the same pass";

    // Passes 21 to 39 send nothing and pass 40 sends again, a period of 20 passes.
    ASSERT_TRUE(Clock.RunTo(Advertiser, 39));
    EXPECT_FALSE(Pending(Player)) << "one datagram per 20 passes";
    ASSERT_TRUE(Clock.RunTo(Advertiser, 40));
    EXPECT_TRUE(ReceiveWithin(Player, Datagram));
}

TEST_F(FSessionTest, EntryIsDroppedThirtyAuditorPassesAfterTheLastDatagram)
{
    ASSERT_TRUE(StartAuditor());
    ASSERT_TRUE(USession_Manager::Start_Advertiser(TEXT("Arena"), 1, 8));
    ASSERT_TRUE(Clock.RunTo(Advertiser, 20));
    AuditorHears();
    ASSERT_EQ(USession_Manager::Get_Servers_Count(), 1);
    // Stopping the advertiser right after its one datagram means no refresh arrives during the
    // countdown.
    ASSERT_TRUE(USession_Manager::Stop_Advertiser());

    // Passes 1 to 29 after the hearing pass keep the entry; the 30th removes it.
    for (int Pass = 1; Pass < 30; ++Pass)
    {
        ASSERT_TRUE(Clock.Step(Auditor));
        ASSERT_EQ(USession_Manager::Get_Servers_Count(), 1) << "pass " << Pass << " after the datagram";
    }
    ASSERT_TRUE(Clock.Step(Auditor));
    EXPECT_EQ(USession_Manager::Get_Servers_Count(), 0) << "gone on the 30th pass";
}

TEST_F(FSessionTest, UpdatedPlayerCountGoesOutInLaterDatagrams)
{
    SOCKET Player = GroupListener();
    ASSERT_TRUE(USession_Manager::Start_Advertiser(TEXT("Arena"), 1, 8));
    ASSERT_TRUE(Clock.RunTo(Advertiser, 20));
    std::vector<uint8> Datagram;
    ASSERT_TRUE(ReceiveWithin(Player, Datagram));

    // The update lands between passes 20 and 40. The period keeps counting from the start, so the
    // new count first goes out at pass 40.
    ASSERT_TRUE(USession_Manager::Update_Advertiser(5));
    ASSERT_TRUE(Clock.RunTo(Advertiser, 39));
    EXPECT_FALSE(Pending(Player)) << "an update does not restart the period";
    ASSERT_TRUE(Clock.RunTo(Advertiser, 40));
    ASSERT_TRUE(ReceiveWithin(Player, Datagram));
    Datagram[4] = Datagram[5] = 0;
    EXPECT_EQ(Datagram, AdvertisementBytes("Arena", 5, 8));

    ASSERT_TRUE(USession_Manager::Stop_Advertiser());
    // With the advertiser stopped, Update_Advertiser answers false.
    EXPECT_FALSE(USession_Manager::Update_Advertiser(6)) << "no advertiser runs";
}

TEST_F(FSessionTest, NonAsciiNameArrivesAsOneQuestionMarkPerByte)
{
    SOCKET Player = GroupListener();
    ASSERT_TRUE(StartAuditor());
    ASSERT_TRUE(USession_Manager::Start_Advertiser(FString(u"Caf\u00e9"), 2, 4));
    ASSERT_TRUE(Clock.RunTo(Advertiser, 20));
    std::vector<uint8> Datagram;
    ASSERT_TRUE(ReceiveWithin(Player, Datagram));
    Datagram[4] = Datagram[5] = 0;
    EXPECT_EQ(Datagram, AdvertisementBytes("Caf\xC3\xA9", 2, 4)) << "the name goes out in UTF-8";

    AuditorHears();
    const TArray<USession_Manager::FServer_Info> Servers = USession_Manager::Get_Servers();
    ASSERT_EQ(Servers.Num(), 1);
    // é is the two UTF-8 bytes C3 A9, and the auditor turns each byte of 0x80 or above into one
    // '?', giving two marks for one character.
    EXPECT_EQ(Utf8Of(Servers[0].Name), "Caf??");
}

// Malformed datagrams are dropped; a good one behind them in the same pass is still listed.
TEST_F(FSessionTest, HostileDatagramsAreDroppedAndTheNextOneIsHeard)
{
    // Both helpers take the bytes by value and overwrite one 4-byte field in host order: the
    // declared length at offset 0, or the name length at offset 6.
    auto WithHeader = [](std::vector<uint8> Bytes, uint32 Declared) {
        std::memcpy(Bytes.data(), &Declared, 4);
        return Bytes;
    };
    auto WithNameLength = [](std::vector<uint8> Bytes, uint32 Length) {
        std::memcpy(Bytes.data() + 6, &Length, 4);
        return Bytes;
    };
    struct FCase
    {
        const char* What;
        std::vector<uint8> Bytes;
        const char* ListedAs; // null: dropped
    };
    const std::vector<uint8> Good = AdvertisementBytes("Host", 3, 6);
    // The good "Host" datagram is 22 bytes: 10 before the name, 4 name bytes and 8 after. A
    // declared 16 therefore ends 6 bytes short, and a name length of 0xFFFFFFF6 plus 10 wraps to
    // 0.
    const FCase Cases[] = {
        { "declared length 0xFFFFFFFF: the bytes received bound it", WithHeader(Good, 0xFFFFFFFFu), "Host" },
        { "declared length shorter than the counts", WithHeader(Good, 16), nullptr },
        { "name length beyond the datagram", WithNameLength(Good, 50), nullptr },
        { "name length 0xFFFFFFFF", WithNameLength(Good, 0xFFFFFFFFu), nullptr },
        { "name length wrapping the bound to 0", WithNameLength(Good, 0xFFFFFFF6u), nullptr },
        { "5 bytes", std::vector<uint8>(Good.begin(), Good.begin() + 5), nullptr },
        { "empty", {}, nullptr },
        { "zero byte inside the name", AdvertisementBytes(std::string("Ho\0st", 5), 3, 6), "Ho" },
        { "bytes of 0x80 and above", AdvertisementBytes("H\x80\xFFt", 3, 6), "H??t" },
    };
    FFinderLogCapture Log;
    SOCKET Hostile = SenderFrom(Loopback(9));
    SOCKET Friendly = SenderFrom(Loopback(10));
    SOCKET Watcher = GroupListener();
    ASSERT_TRUE(StartAuditor());
    for (const FCase& Case : Cases)
    {
        // Emptying the list before each case keeps entries from earlier cases out of the expected
        // names.
        USession_Manager::Initialize_Session_Manager();
        const int Dropped = Log.Count("Dropped a datagram from 127.0.0.9");
        SendToGroup(Hostile, Case.Bytes);
        SendToGroup(Friendly, AdvertisementBytes("Friend", 1, 2));
        std::vector<uint8> Seen;
        // The watcher receiving both datagrams shows they reached the group before the auditor's
        // pass, so one pass sees both, the hostile one first.
        ASSERT_TRUE(ReceiveWithin(Watcher, Seen));
        ASSERT_TRUE(ReceiveWithin(Watcher, Seen));
        AuditorHears();

        const TArray<USession_Manager::FServer_Info> Servers = USession_Manager::Get_Servers();
        std::vector<std::string> Expected;
        if (Case.ListedAs != nullptr)
        {
            Expected.push_back(Case.ListedAs);
        }
        Expected.push_back("Friend");
        EXPECT_EQ(NamesOf(Servers), Expected) << Case.What;
        // A dropped case adds exactly one drop line naming the hostile sender; a listed case adds
        // none.
        EXPECT_EQ(Log.Count("Dropped a datagram from 127.0.0.9"), Dropped + (Case.ListedAs ? 0 : 1)) << Case.What;
        // The counts are checked only when the hostile entry was listed, ahead of "Friend".
        if (Case.ListedAs != nullptr && Servers.Num() == 2)
        {
            EXPECT_EQ(Servers[0].Players_count, 3) << Case.What;
            EXPECT_EQ(Servers[0].Max_players, 6) << Case.What;
        }
    }
}

// Everything waiting is taken in one pass, at most 64 datagrams; at most 256 hosts are listed.
TEST_F(FSessionTest, EachPassDrainsUpTo64DatagramsAndTheListHoldsAtMost256Hosts)
{
    SOCKET Watcher = GroupListener();
    ASSERT_TRUE(StartAuditor());
    uint32 Next = 0;
    auto SendBatch = [&](int Count) {
        for (int Index = 0; Index < Count; ++Index, ++Next)
        {
            SOCKET From = SenderFrom(0x7F010000u + Next);
            SendToGroup(From, AdvertisementBytes("Host", int32(Next), 300));
            // Each sender is closed right after its one datagram and taken off the back of
            // Sockets.
            closesocket(From);
            Sockets.pop_back();
        }
        std::vector<uint8> Seen;
        for (int Index = 0; Index < Count; ++Index)
        {
            ASSERT_TRUE(ReceiveWithin(Watcher, Seen));
        }
    };

    SendBatch(70);
    AuditorHears();
    // With 70 datagrams waiting, the first pass takes 64 and the second takes the remaining 6.
    EXPECT_EQ(USession_Manager::Get_Servers_Count(), 64);
    AuditorHears();
    EXPECT_EQ(USession_Manager::Get_Servers_Count(), 70) << "the rest in the next pass";

    for (int Batch = 0; Batch < 4; ++Batch)
    {
        SendBatch(50);
        AuditorHears();
    }
    const TArray<USession_Manager::FServer_Info> Servers = USession_Manager::Get_Servers();
    ASSERT_EQ(Servers.Num(), 256) << "hosts beyond 256 are not listed";
    EXPECT_EQ(Servers[255].Address_as_int, 0x7F010000u + 255);

    // A listed host is still refreshed while the list is full.
    SOCKET Known = SenderFrom(0x7F010000u + 3);
    // Host 3 is already listed, so the full list takes this datagram as a refresh: same position,
    // new name and count.
    SendToGroup(Known, AdvertisementBytes("Renamed", 9, 300));
    std::vector<uint8> Seen;
    ASSERT_TRUE(ReceiveWithin(Watcher, Seen));
    AuditorHears();
    const TArray<USession_Manager::FServer_Info> After = USession_Manager::Get_Servers();
    ASSERT_EQ(After.Num(), 256);
    EXPECT_EQ(Utf8Of(After[3].Name), "Renamed");
    EXPECT_EQ(After[3].Players_count, 9);
}

TEST_F(FSessionTest, SortingByNameAddressAndPlayersWithTheOrderCycling)
{
    struct FHost { uint32 Last; const char* Name; int32 Players; };
    const FHost Hosts[] = { { 5, "beta", 3 }, { 3, "Alpha", 7 }, { 4, "gamma", 1 } };
    SOCKET Watcher = GroupListener();
    ASSERT_TRUE(StartAuditor());
    EXPECT_TRUE(USession_Manager::Get_Servers().Num() == 0);
    for (const FHost& Host : Hosts)
    {
        SendToGroup(SenderFrom(Loopback(Host.Last)), AdvertisementBytes(Host.Name, Host.Players, 8));
        std::vector<uint8> Seen;
        ASSERT_TRUE(ReceiveWithin(Watcher, Seen));
    }
    AuditorHears();
    ASSERT_EQ(USession_Manager::Get_Servers_Count(), 3);
    // Stopping the auditor freezes the list, so every sorting step below sees the same three
    // entries.
    ASSERT_TRUE(USession_Manager::Stop_Auditor()) << "the entries stay, and stop expiring";

    using FNames = std::vector<std::string>;
    // The arrival order is beta (.5), Alpha (.3), gamma (.4).
    EXPECT_EQ(NamesOf(USession_Manager::Get_Servers()), (FNames{ "beta", "Alpha", "gamma" })) << "order 0: arrival order";

    struct FStep { bool bSwitch; int32 Mode; FNames Expected; };
    // Switching goes from order 0 to 1, then 2, then back to 1, so after leaving arrival order it
    // alternates between ascending and descending; the order persists across Set_Sorting_Mode
    // calls.
    const FStep Steps[] = {
        { true, 0, { "Alpha", "beta", "gamma" } },    // order 1, by name ignoring case
        { true, 0, { "gamma", "beta", "Alpha" } },    // order 2
        { true, 0, { "Alpha", "beta", "gamma" } },    // order 1 again
        { false, 1, { "Alpha", "gamma", "beta" } },   // by address 127.0.0.3, .4, .5
        { false, 2, { "gamma", "beta", "Alpha" } },   // by players 1, 3, 7
        { true, 2, { "Alpha", "beta", "gamma" } },    // players descending: 7, 3, 1
        { false, 7, { "gamma", "beta", "Alpha" } },   // any other mode: by name, still descending
    };
    for (const FStep& Step : Steps)
    {
        // The mode is set before any switch, so each step shows the new mode under the current
        // order.
        USession_Manager::Set_Sorting_Mode(Step.Mode);
        if (Step.bSwitch)
        {
            USession_Manager::Switch_Sorting_Order();
        }
        EXPECT_EQ(NamesOf(USession_Manager::Get_Servers()), Step.Expected) << "mode " << Step.Mode;
    }

    // Initialize_Session_Manager empties the list even with the auditor stopped.
    USession_Manager::Initialize_Session_Manager();
    EXPECT_EQ(USession_Manager::Get_Servers().Num(), 0) << "emptied";
}

TEST_F(FSessionTest, StartingTwiceAnswersFalseAndKeepsTheFirstAdvertisement)
{
    SOCKET Player = GroupListener();
    EXPECT_FALSE(USession_Manager::Stop_Advertiser());
    EXPECT_FALSE(USession_Manager::Stop_Auditor());
    ASSERT_TRUE(USession_Manager::Start_Advertiser(TEXT("First"), 1, 8));
    // The second start fails and changes nothing stored, so the datagrams keep "First" and maximum
    // 8.
    EXPECT_FALSE(USession_Manager::Start_Advertiser(TEXT("Second"), 2, 16));
    ASSERT_TRUE(StartAuditor());
    EXPECT_FALSE(USession_Manager::Start_Auditor());

    ASSERT_TRUE(Clock.RunTo(Advertiser, 20));
    std::vector<uint8> Datagram;
    ASSERT_TRUE(ReceiveWithin(Player, Datagram));
    Datagram[4] = Datagram[5] = 0;
    EXPECT_EQ(Datagram, AdvertisementBytes("First", 1, 8));
    // An update changes only the player count.
    ASSERT_TRUE(USession_Manager::Update_Advertiser(3));
    ASSERT_TRUE(Clock.RunTo(Advertiser, 40));
    ASSERT_TRUE(ReceiveWithin(Player, Datagram));
    Datagram[4] = Datagram[5] = 0;
    EXPECT_EQ(Datagram, AdvertisementBytes("First", 3, 8)) << "the stored name and maximum are the first call's";

    EXPECT_TRUE(USession_Manager::Stop_Advertiser());
    EXPECT_TRUE(USession_Manager::Stop_Auditor());
    // A second stop of either worker answers false.
    EXPECT_FALSE(USession_Manager::Stop_Advertiser());
    EXPECT_FALSE(USession_Manager::Stop_Auditor());
}

TEST_F(FSessionTest, AuditorThatCannotBindAnswersFalseAndLeavesNothingRunning)
{
    // A socket on the port without address reuse keeps every other socket off it.
    SOCKET Blocker = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(Blocker, INVALID_SOCKET);
    sockaddr_in Any = {};
    Any.sin_family = AF_INET;
    Any.sin_port = htons(15502);
    // Bound on 15502 without address reuse, this socket makes the auditor's own bind fail.
    ASSERT_EQ(bind(Blocker, reinterpret_cast<const sockaddr*>(&Any), sizeof(Any)), 0) << WSAGetLastError();

    EXPECT_FALSE(USession_Manager::Start_Auditor());
    // A failed start leaves no auditor event behind.
    EXPECT_EQ(Session_Finder_Hooks::Auditor_Event(), WSA_INVALID_EVENT);
    EXPECT_FALSE(USession_Manager::Stop_Auditor()) << "nothing runs";

    ASSERT_EQ(closesocket(Blocker), 0);
    // Once the blocker is closed the port is free, and the same call succeeds.
    EXPECT_TRUE(USession_Manager::Start_Auditor()) << "a later start works";
}

TEST_F(FSessionTest, ReleasingTheGameModuleStopsBothWorkers)
{
    // The module is loaded first, so it is its release, and not the test's teardown, that stops
    // the workers.
    ASSERT_NE(FModuleManager::Get().LoadModuleInterface(FName(TEXT("QVX"))), nullptr);
    ASSERT_TRUE(USession_Manager::Start_Advertiser(TEXT("Arena"), 1, 8));
    ASSERT_TRUE(StartAuditor());
    ASSERT_TRUE(Clock.RunTo(Advertiser, 3));

    EXPECT_TRUE(FModuleManager::Get().ReleaseModule(FName(TEXT("QVX")), false));
    EXPECT_FALSE(USession_Manager::Stop_Advertiser()) << "already stopped";
    EXPECT_FALSE(USession_Manager::Stop_Auditor()) << "already stopped";
}
