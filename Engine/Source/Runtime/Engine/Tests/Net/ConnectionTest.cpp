// The connection's life: net speed, bandwidth, time-outs, the log throttle, channel indices,
// login-state checks, clean-up and child connections.
#include "Net/NetTestSupport.h"

#include "Engine/ChildConnection.h"
#include "Engine/GameEngine.h"
#include "Engine/GameInstance.h"
#include "Engine/Level.h"
#include "Engine/LocalPlayer.h"
#include "Engine/PackageMapClient.h"
#include "Engine/World.h"
#include "EngineGlobals.h"
#include "GameFramework/PlayerController.h"
#include "Net/NetControlMessage.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
    // Read by ConnectionTestClock, which the log-throttle test installs as the server connection's
    // RealTimeClock, so that test moves the clock by assigning this value instead of waiting.
    double GConnectionTestClock = 0.0;
    double ConnectionTestClock()
    {
        return GConnectionTestClock;
    }

    // One broadcast of the engine's NetworkFailureEvent as the fixture's lambda captured it; tests
    // compare Driver with ServerDriver, Failure with the expected kind and Error with the full
    // message text.
    struct FRecordedFailure
    {
        UNetDriver* Driver = nullptr;
        ENetworkFailure Failure = ENetworkFailure::ConnectionLost;
        FString Error;
    };
}

// Runs each test on the NetPairTest server/client pair with a fresh UGameEngine installed as
// GEngine, so every network failure the connections report lands in Failures for the test to
// inspect.
class ConnectionTest : public NetPairTest
{
protected:
    void SetUp() override
    {
        NetPairTest::SetUp();
        Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
        // The previous GEngine is saved before being replaced so that TearDown can put it back.
        SavedEngine = GEngine;
        GEngine = Engine;
        // The lambda captures this, so Failures collects only while this fixture lives; tests that
        // loop over cases empty it themselves.
        Engine->NetworkFailureEvent.AddLambda([this](UWorld*, UNetDriver* Driver, ENetworkFailure Failure, const FString& Error) {
            Failures.Add({Driver, Failure, Error});
        });
        for (UNetTestDriver* Driver : {ServerDriver, ClientDriver})
        {
            // A keep-alive time of 1000 s lies beyond every driver time the tests set (500 s at
            // most); the 30 s and 60 s time-outs are the thresholds the time-out tests cross by
            // half a second.
            Driver->KeepAliveTime = 1000.f;
            Driver->InitialConnectTimeout = 30.f;
            Driver->ConnectionTimeout = 60.f;
        }
    }

    void TearDown() override
    {
        // The engine saved in SetUp is restored first, so the base class's tear-down runs with the
        // original GEngine in place.
        GEngine = SavedEngine;
        NetPairTest::TearDown();
    }

    UGameEngine* Engine = nullptr;
    UEngine* SavedEngine = nullptr;
    TArray<FRecordedFailure> Failures;
};

TEST_F(ConnectionTest, NetSpeedComesFromTheConfiguredSpeedTheURLAsksFor)
{
    // Each row sets only the configured speed for its kind of URL and puts 99999 in the other, so
    // reading the wrong setting would show as 99999. The LAN rows expect 2600 and 1800 rather than
    // the configured 0 and 1000, while the internet row expects its 20000 unchanged.
    struct FCase { bool bLan; int32 Configured; int32 Expected; };
    const FCase Cases[] = {
        { true, 0, 2600 },
        { true, 1000, 1800 },
        { false, 20000, 20000 },
    };
    // The configured speeds live on UPlayer's default object, so they are edited there and put
    // back after the loop.
    UPlayer* Defaults = static_cast<UPlayer*>(UPlayer::StaticClass()->GetDefaultObject());
    const int32 SavedLan = Defaults->ConfiguredLanSpeed;
    const int32 SavedInternet = Defaults->ConfiguredInternetSpeed;
    for (const FCase& C : Cases)
    {
        Defaults->ConfiguredLanSpeed = C.bLan ? C.Configured : 99999;
        Defaults->ConfiguredInternetSpeed = C.bLan ? 99999 : C.Configured;
        FURL URL;
        if (C.bLan)
        {
            URL.SetOption(TEXT("LAN"));
        }
        UNetTestConnection* Connection = NewObject<UNetTestConnection>(GetTransientPackageObject());
        // InitBase is expected to stamp LastReceiveTime with the driver time, hence the 7 set here
        // and checked below.
        ServerDriver->Time = 7.f;
        Connection->InitBase(ServerDriver, nullptr, URL, USOCK_Connecting, 512, 32);
        EXPECT_EQ(Connection->CurrentNetSpeed, C.Expected) << C.bLan << " " << C.Configured;
        EXPECT_EQ(Connection->LastReceiveTime, 7.0);
        UPackageMapClient* Map = Cast<UPackageMapClient>(Connection->PackageMap);
        ASSERT_NE(Map, nullptr);
        EXPECT_EQ(Map->Connection, Connection);
        EXPECT_EQ(Map->GuidCache, ServerDriver->NetGuidCache) << "every map shares the driver's cache";
        // Cleanup clears the connection's Driver and PackageMap, as the clean-up test checks,
        // before the next row builds another connection.
        Connection->Cleanup();
    }
    Defaults->ConfiguredLanSpeed = SavedLan;
    Defaults->ConfiguredInternetSpeed = SavedInternet;
}

TEST_F(ConnectionTest, BandwidthBanksAtMostTwoTicks)
{
    // At 10000 bytes per second each 0.1 s tick allows 1000 bytes: 500 queued becomes -500, then
    // -1500, and the third tick would reach -2500 but stops at -2000, the credit of two ticks.
    Server->CurrentNetSpeed = 10000;
    Server->QueuedSendBytes = 500;
    Server->LastConnTickTime = 0.0;
    // A receive time of 0 keeps the silence at most 0.3 s, far under the 30 s time-out, so the
    // ticks only spend bandwidth.
    Server->LastReceiveTime = 0.0;
    const int32 Expected[] = { -500, -1500, -2000, -2000 };
    int32 Tick = 0;
    // Each tick measures its delta from LastConnTickTime, which starts at 0, so every tick here
    // covers 0.1 s.
    for (const float Time : {0.1f, 0.2f, 0.3f})
    {
        ServerDriver->Time = Time;
        Server->Tick();
        EXPECT_EQ(Server->QueuedSendBytes, Expected[Tick]) << "tick " << Tick;
        ++Tick;
    }
}

TEST_F(ConnectionTest, TimeOutsFollowStateControllerAndPendingDestruction)
{
    // Per the rows, a Ready connection whose controller has bShortConnectTimeOut clear closes past
    // the 30 s InitialConnectTimeout but not at 29.5 s; with the flag set it outlasts 30.5 s and
    // closes at 60.5 s, past the ConnectionTimeout. Pending destruction with the flag set closes
    // after only 2.5 s, and a Connecting connection with the flag set still closes at 30.5 s.
    struct FCase { int32 State; bool bShortTimeOut; bool bPendingDestroy; float Silence; bool bTimesOut; };
    const FCase Cases[] = {
        { USOCK_Ready, false, false, 29.5f, false },
        { USOCK_Ready, false, false, 30.5f, true },
        { USOCK_Ready, true, false, 30.5f, false },
        { USOCK_Ready, true, false, 60.5f, true },
        { USOCK_Ready, false, true, 1.5f, false },
        { USOCK_Ready, true, true, 2.5f, true },
        { USOCK_Connecting, false, true, 2.5f, false },
        { USOCK_Connecting, true, false, 30.5f, true },
    };
    // One controller serves every row; only its bShortConnectTimeOut changes, and it is detached
    // from Server after the loop.
    APlayerController* PC = NewObject<APlayerController>(GetTransientPackageObject());
    for (const FCase& C : Cases)
    {
        Failures.Empty();
        Server->State = C.State;
        Server->PendingDestroy = C.bPendingDestroy;
        PC->bShortConnectTimeOut = C.bShortTimeOut;
        Server->PlayerController = PC;
        // Receive and tick times both start at 100, so the tick sees exactly Silence seconds
        // without a packet.
        Server->LastReceiveTime = 100.0;
        Server->LastConnTickTime = 100.0;
        ServerDriver->Time = 100.f + C.Silence;
        Server->Tick();
        EXPECT_EQ(Server->State == USOCK_Closed, C.bTimesOut) << C.State << " " << C.bShortTimeOut << " " << C.Silence;
        // ASSERT ends the test before Failures[0] is read whenever the count of recorded failures
        // differs from the expected one.
        ASSERT_EQ(Failures.Num(), C.bTimesOut ? 1 : 0);
        if (C.bTimesOut)
        {
            EXPECT_EQ(Failures[0].Driver, ServerDriver);
            EXPECT_EQ(Failures[0].Failure, ENetworkFailure::ConnectionTimeout);
            EXPECT_TRUE(Failures[0].Error.StartsWith(TEXT("UNetConnection::Tick: Connection TIMED OUT. Closing connection. Driver: ")));
        }
    }
    Server->PlayerController = nullptr;
}

TEST_F(ConnectionTest, TimeOutTextNamesDriverThresholdAddressAndOwners)
{
    // No controller is attached, so the 30 s InitialConnectTimeout applies and 31 s of silence
    // crosses it; the text then reports Elapsed 31 and Threshold 30 with six decimals, the pair's
    // client address, and NoPC and No Owner for the missing controller and owner.
    Server->LastReceiveTime = 0.0;
    ServerDriver->Time = 31.f;
    Server->Tick();
    ASSERT_EQ(Failures.Num(), 1);
    const FString Expected = FString::Printf(
        TEXT("UNetConnection::Tick: Connection TIMED OUT. Closing connection. Driver: %s, Elapsed: 31.000000, Threshold: 30.000000, RemoteAddr: 127.0.0.2:50001, PC: NoPC, Owner: No Owner"),
        *ServerDriver->GetName());
    EXPECT_EQ(Failures[0].Error, Expected);
    EXPECT_EQ(Server->State, USOCK_Closed);
}

TEST_F(ConnectionTest, InternalAckTreatsEverythingSentAsAcknowledged)
{
    // With InternalAck the tick sets OutAckPacketId to NextOutPacketId and LastReceiveTime to the
    // driver time, so 500 s without a packet, well past both time-outs, leaves the connection open
    // and sends nothing.
    Server->InternalAck = true;
    Server->NextOutPacketId = 12;
    Server->LastReceiveTime = 0.0;
    ServerDriver->Time = 500.f;
    Server->Tick();
    EXPECT_EQ(Server->OutAckPacketId, 12);
    EXPECT_EQ(Server->LastReceiveTime, 500.0);
    EXPECT_NE(Server->State, USOCK_Closed) << "it never times out";
    EXPECT_TRUE(Server->Sent.IsEmpty()) << "no acks, no keep-alives";
}

TEST_F(ConnectionTest, LosingTheControlChannelClosesAtTheNextTick)
{
    // Opens control channels on both sides; slot 0 of Server's table then holds its control
    // channel.
    OpenControlChannels();
    // The channel leaves the table as its clean-up would, the connection still open.
    UChannel* Control = Server->ChannelTable[0];
    Server->ChannelTable[0] = nullptr;
    Server->OpenChannels.Remove(Control);
    Server->OutReliableSeq[0] = 3;
    // Driver time and receive time are kept equal, so the silence is zero and a time-out cannot be
    // the reason for closing.
    ServerDriver->Time = 0.5f;
    Server->LastReceiveTime = 0.5;
    // The connection stays open until the next tick finds the empty control slot.
    EXPECT_NE(Server->State, USOCK_Closed);
    ServerDriver->Time = 1.f;
    Server->LastReceiveTime = 1.0;
    Server->Tick();
    EXPECT_EQ(Server->State, USOCK_Closed);
}

TEST_F(ConnectionTest, LogThrottleClosesOnBurstsAndSustainedRates)
{
    // Each run: a sequence of (time, calls); returns the 1-based window whose end failed, 0 for none.
    struct FWindow { double End; int32 Calls; };
    // Run starts from an open connection with an empty log window every time, so one run's close
    // or counts never carry into the next.
    auto Run = [this](std::initializer_list<FWindow> Windows) {
        Server->State = USOCK_Ready;
        Server->LogWindowStart = 0.0;
        Server->LogWindowCount = 0;
        Server->LogSustainedCount = 0;
        GConnectionTestClock = 10.0;
        Server->TrackLogsPerSecond(); // opens the first window at 10
        int32 Index = 0;
        for (const FWindow& W : Windows)
        {
            ++Index;
            // All but the window's last call happen 0.2 s before its end, inside the window, so
            // only the call at W.End is expected to end it and possibly close the connection.
            GConnectionTestClock = W.End - 0.2;
            for (int32 Call = 0; Call < W.Calls - 1; ++Call)
            {
                if (!Server->TrackLogsPerSecond())
                {
                    return -Index; // failed inside a window: never expected
                }
            }
            GConnectionTestClock = W.End;
            if (!Server->TrackLogsPerSecond())
            {
                return Index;
            }
        }
        return 0;
    };
    // Pointing RealTimeClock at ConnectionTestClock puts the log windows on GConnectionTestClock;
    // it is set back to null at the end of the test.
    Server->RealTimeClock = &ConnectionTestClock;

    // 37 calls over 0.6 s: about 62 per second.
    EXPECT_EQ(Run({{10.6, 37}}), 1);
    EXPECT_EQ(Server->State, USOCK_Closed);
    // Run puts State back to USOCK_Ready, so the close above does not affect this run; 30 calls in
    // 0.6 s is 50 per second.
    EXPECT_EQ(Run({{10.6, 30}}), 0) << "50 per second is no burst";

    // Ten per second in windows of 0.6 s: the eleventh window in a row closes.
    std::initializer_list<FWindow> Sustained = {{10.6, 6}, {11.2, 6}, {11.8, 6}, {12.4, 6}, {13.0, 6}, {13.6, 6},
                                                {14.2, 6}, {14.8, 6}, {15.4, 6}, {16.0, 6}, {16.6, 6}, {17.2, 6}};
    // 6 calls every 0.6 s is 10 per second; windows one to ten pass, the eleventh fails, and the
    // twelfth is never reached.
    EXPECT_EQ(Run(Sustained), 11);

    // A quiet window in between starts the count again.
    EXPECT_EQ(Run({{10.6, 6}, {11.2, 6}, {11.8, 6}, {12.4, 6}, {13.0, 6}, {13.6, 6}, {14.2, 6}, {14.8, 6},
                   {15.4, 6}, {16.0, 6}, {16.6, 2}, {17.2, 6}, {17.8, 6}}),
              0);
    // Ten sustained windows are followed by only 2 calls in the eleventh, which resets the count;
    // the twelfth and thirteenth bring it back up to just 2.
    EXPECT_EQ(Server->LogSustainedCount, 2);
    Server->RealTimeClock = nullptr;
}

TEST_F(ConnectionTest, NewChannelSearchesFromZeroForControlAndFromOneOtherwise)
{
    // Control takes slot 0; actor channels, searched from 1, take the lowest free slots, 1 and
    // then 2, and an explicit index that is already taken yields null.
    UChannel* Control = Server->NewChannel(EChannelType::Control, true);
    ASSERT_NE(Control, nullptr);
    EXPECT_EQ(Control->ChIndex, 0);
    UChannel* Actor = Server->NewChannel(EChannelType::Actor, true);
    ASSERT_NE(Actor, nullptr);
    EXPECT_EQ(Actor->ChIndex, 1);
    UChannel* Next = Server->NewChannel(EChannelType::Actor, true);
    EXPECT_EQ(Next->ChIndex, 2);
    EXPECT_EQ(Server->NewChannel(EChannelType::Actor, true, 1), nullptr) << "index taken";

    // A full table answers null.
    for (int32 Index = 3; Index < MaxChannels; ++Index)
    {
        // Every slot from 3 up holds the same Actor pointer just to mark it used, with 0 to 2
        // already taken; afterwards the slots go back to null so the table again holds only the
        // channels NewChannel made.
        Server->ChannelTable[Index] = Actor;
    }
    EXPECT_EQ(Server->NewChannel(EChannelType::Actor, true), nullptr);
    for (int32 Index = 3; Index < MaxChannels; ++Index)
    {
        Server->ChannelTable[Index] = nullptr;
    }
}

TEST_F(ConnectionTest, ConnectionStartsWithEmptyTablesEvenOverAnOverwrittenOne)
{
    // ASSERT inside the lambda returns only from the lambda, so a failure ends that one table
    // check and the test carries on.
    const auto ExpectEmptyTables = [](const UNetConnection* Connection, const char* What) {
        for (int32 Index = 0; Index < MaxChannels; ++Index)
        {
            ASSERT_EQ(Connection->ChannelTable[Index], nullptr) << What << " channel " << Index;
            ASSERT_EQ(Connection->OutReliableSeq[Index], 0) << What << " out sequence " << Index;
            ASSERT_EQ(Connection->InReliableSeq[Index], 0) << What << " in sequence " << Index;
            ASSERT_EQ(Connection->PendingReliableSeq[Index], 0) << What << " pending sequence " << Index;
        }
        for (int32 Index = 0; Index < LagProbeSlots; ++Index)
        {
            ASSERT_EQ(Connection->LagSendTimes[Index], 0.0) << What << " lag time " << Index;
            ASSERT_EQ(Connection->LagPacketIds[Index], 0) << What << " lag packet " << Index;
        }
        for (int32 Index = 0; Index < PingCheckSlots; ++Index)
        {
            ASSERT_EQ(Connection->PingCheckValues[Index], 0u) << What << " ping check " << Index;
        }
    };
    // The default objects of both the base class and the derived class must start with empty
    // tables.
    ExpectEmptyTables(static_cast<UNetConnection*>(UNetConnection::StaticClass()->GetDefaultObject()), "default object");
    ExpectEmptyTables(static_cast<UNetConnection*>(UNetTestConnection::StaticClass()->GetDefaultObject()), "derived default object");

    // A connection made under the name of a live one is built in that one's memory: every
    // table written before must read empty again.
    const FName Name(TEXT("OverwrittenConnection"));
    UNetTestConnection* First = NewObject<UNetTestConnection>(GetTransientPackageObject(), UNetTestConnection::StaticClass(), Name);
    UChannel* AnyChannel = NewObject<UNetTestChannel>(GetTransientPackageObject(), UNetTestChannel::StaticClass());
    // Every slot gets a nonzero value, distinct per index for the sequences, so any entry the
    // rebuild leaves uncleared would show.
    for (int32 Index = 0; Index < MaxChannels; ++Index)
    {
        First->ChannelTable[Index] = AnyChannel;
        First->OutReliableSeq[Index] = Index + 1;
        First->InReliableSeq[Index] = Index + 2;
        First->PendingReliableSeq[Index] = Index + 3;
    }
    for (int32 Index = 0; Index < LagProbeSlots; ++Index)
    {
        First->LagSendTimes[Index] = 1.5;
        First->LagPacketIds[Index] = Index + 1;
    }
    for (int32 Index = 0; Index < PingCheckSlots; ++Index)
    {
        First->PingCheckValues[Index] = 0xDEADBEEFu;
    }
    UNetTestConnection* Second = NewObject<UNetTestConnection>(GetTransientPackageObject(), UNetTestConnection::StaticClass(), Name);
    // Same outer, class and name means NewObject is expected to reuse First's memory; the table
    // check below only means something if it did.
    ASSERT_EQ(static_cast<void*>(Second), static_cast<void*>(First)) << "the name's object is rebuilt in place";
    ExpectEmptyTables(Second, "rebuilt connection");
}

TEST_F(ConnectionTest, ClientMessagesAreCheckedAgainstTheLoginState)
{
    // The rows show that in login state 1 only the expected type passes; in state 2 Join passes
    // while Login is expected but Hello fails; in state 0 Netspeed passes but Login does not.
    struct FCase { int32 LoginState; uint8 Expected; uint8 Type; bool bValid; };
    const FCase Cases[] = {
        { 1, EControlMessage::Hello, EControlMessage::Hello, true },
        { 1, EControlMessage::Hello, EControlMessage::Login, false },
        { 1, EControlMessage::Login, EControlMessage::Login, true },
        { 1, EControlMessage::Login, EControlMessage::Join, false },
        { 2, EControlMessage::Login, EControlMessage::Join, true },
        { 2, EControlMessage::Login, EControlMessage::Hello, false },
        { 0, EControlMessage::Hello, EControlMessage::Login, false },
        { 0, EControlMessage::Hello, EControlMessage::Netspeed, true },
    };
    for (const FCase& C : Cases)
    {
        // State and expected type are both set on every row, so the rows do not depend on one
        // another.
        Server->SetClientLoginState(C.LoginState);
        Server->SetExpectedClientLoginMsgType(C.Expected);
        EXPECT_EQ(Server->IsClientMsgTypeValid(C.Type), C.bValid)
            << C.LoginState << " " << int32(C.Expected) << " " << int32(C.Type);
    }
}

TEST_F(ConnectionTest, CleanupDetachesChildrenChannelsAndDriver)
{
    OpenControlChannels();
    // The child takes its parent's package map and net speed and reports the parent's remote
    // address; only the child answers AsChildConnection with itself.
    UChildConnection* Child = ServerDriver->CreateChildConnection(Server);
    EXPECT_EQ(Child->Parent, Server);
    EXPECT_EQ(Child->PackageMap, Server->PackageMap);
    EXPECT_EQ(Child->CurrentNetSpeed, Server->CurrentNetSpeed);
    EXPECT_EQ(Child->AsChildConnection(), Child);
    EXPECT_EQ(Server->AsChildConnection(), nullptr);
    EXPECT_EQ(Child->LowLevelGetRemoteAddress(true), Server->LowLevelGetRemoteAddress(true));
    ASSERT_EQ(Server->Children.Num(), 1);

    // A closed parent closes the child on the child's own tick; the parent is set back to Ready
    // before Cleanup runs.
    Server->State = USOCK_Closed;
    Child->Tick();
    EXPECT_EQ(Child->State, USOCK_Closed) << "a child follows its parent";
    Server->State = USOCK_Ready;

    // Cleaning up the parent empties Children and clears the child's Driver and PackageMap along
    // with its own, removes it from ServerDriver's ClientConnections, empties its open channels
    // and resets the log window count.
    Server->Cleanup();
    EXPECT_TRUE(Server->Children.IsEmpty());
    EXPECT_EQ(Child->Driver, nullptr);
    EXPECT_EQ(Child->PackageMap, nullptr);
    EXPECT_EQ(Server->Driver, nullptr);
    EXPECT_EQ(Server->PackageMap, nullptr);
    EXPECT_FALSE(ServerDriver->ClientConnections.Contains(Server));
    EXPECT_TRUE(Server->OpenChannels.IsEmpty());
    EXPECT_EQ(Server->LogWindowCount, 0);
}

TEST_F(ConnectionTest, ChildTakesOnlyAnExistingLocalPlayer)
{
    // AcceptClientPlayer finds the local player through the world's game instance, so ClientDriver
    // is given this world, holding players at indices 0 and 1.
    UWorld* World = NewObject<UWorld>(GetTransientPackageObject());
    World->OwningGameInstance = NewObject<UGameInstance>(GetTransientPackageObject(), UGameInstance::StaticClass());
    ULocalPlayer* First = NewObject<ULocalPlayer>(GetTransientPackageObject(), ULocalPlayer::StaticClass());
    ULocalPlayer* Second = NewObject<ULocalPlayer>(GetTransientPackageObject(), ULocalPlayer::StaticClass());
    World->OwningGameInstance->AddLocalPlayer(First, 0);
    World->OwningGameInstance->AddLocalPlayer(Second, 1);
    ClientDriver->World = World;
    UChildConnection* Child = ClientDriver->CreateChildConnection(Client);
    // A distinct speed shows that AcceptClientPlayer copies the child's net speed to the local
    // player it binds.
    Child->CurrentNetSpeed = 4321;

    // An index from the server without a local player here changes nothing.
    APlayerController* Stray = NewObject<APlayerController>(GetTransientPackageObject());
    // Index 7 has no local player among the two, so nothing is bound and neither player is
    // touched.
    Stray->NetPlayerIndex = 7;
    Child->AcceptClientPlayer(Stray, Child);
    EXPECT_EQ(Child->PlayerController, nullptr);
    EXPECT_EQ(Stray->Player, nullptr);
    EXPECT_EQ(First->PlayerController, nullptr);
    EXPECT_EQ(Second->PlayerController, nullptr);

    APlayerController* Old = NewObject<APlayerController>(GetTransientPackageObject());
    // Second's old controller is a simulated proxy; PC, with index 1, replaces it, becomes an
    // autonomous proxy owned by the child, and Old loses its player while First stays untouched.
    Old->Role = ROLE_SimulatedProxy;
    Old->Player = Second;
    Second->PlayerController = Old;
    APlayerController* PC = NewObject<APlayerController>(GetTransientPackageObject());
    PC->NetPlayerIndex = 1;
    Child->AcceptClientPlayer(PC, Child);
    EXPECT_EQ(Second->PlayerController, PC);
    EXPECT_EQ(PC->Player, Second);
    EXPECT_EQ(PC->NetConnection, Child);
    EXPECT_EQ(PC->Role, ROLE_AutonomousProxy);
    EXPECT_EQ(Second->CurrentNetSpeed, 4321);
    EXPECT_EQ(Child->PlayerController, PC);
    EXPECT_EQ(Child->OwningActor, PC);
    EXPECT_EQ(Old->Player, nullptr);
    EXPECT_EQ(First->PlayerController, nullptr);
    ClientDriver->World = nullptr;
}

TEST_F(ConnectionTest, ClientTakesItsControllerAndBecomesReady)
{
    UWorld* World = NewObject<UWorld>(GetTransientPackageObject());
    World->OwningGameInstance = NewObject<UGameInstance>(GetTransientPackageObject(), UGameInstance::StaticClass());
    ULocalPlayer* First = NewObject<ULocalPlayer>(GetTransientPackageObject(), ULocalPlayer::StaticClass());
    World->OwningGameInstance->AddLocalPlayer(First, 0);
    ClientDriver->World = World;
    // The client is still Connecting at driver time 12; accepting its controller makes it Ready
    // and stamps LastReceiveTime with that time.
    Client->State = USOCK_Connecting;
    ClientDriver->Time = 12.f;
    OpenControlChannels();

    // The local player's old controller is a replica: the server is asked to swap it.
    APlayerController* Old = NewObject<APlayerController>(GetTransientPackageObject());
    Old->Role = ROLE_SimulatedProxy;
    Old->Player = First;
    First->PlayerController = Old;

    APlayerController* PC = NewObject<APlayerController>(GetTransientPackageObject());
    // PC goes to First, the only local player; Old is unbound at once, while the swap request
    // reaches the server only after the flush and delivery below.
    Client->AcceptClientPlayer(PC, Client);
    EXPECT_EQ(Old->Player, nullptr);
    Client->FlushPacket();
    Client->Deliver();
    UNetTestChannel* ServerControl = static_cast<UNetTestChannel*>(Server->ChannelTable[0]);
    ASSERT_EQ(ServerControl->Received.Num(), 1);
    EXPECT_EQ(ServerControl->Received[0], 8 + 32) << "PCSwap with index -1";
    EXPECT_EQ(Client->State, USOCK_Ready);
    EXPECT_EQ(Client->PlayerController, PC);
    EXPECT_EQ(Client->OwningActor, PC);
    EXPECT_EQ(Client->LastReceiveTime, 12.0);
    EXPECT_EQ(First->PlayerController, PC);
    EXPECT_EQ(First->CurrentNetSpeed, Client->CurrentNetSpeed);
    EXPECT_EQ(PC->Role, ROLE_AutonomousProxy);
    ClientDriver->World = nullptr;
    Client->OwningActor = nullptr;
    Client->PlayerController = nullptr;
}

TEST_F(ConnectionTest, ClientHasLoadedALevelWhenItsPackageIsVisible)
{
    // VisibleLevelNames must hold the level's package name; an object created inside the level
    // counts as in it, while one in the transient package has no level.
    UPackage* LevelPackage = CreatePackage(nullptr, TEXT("/Game/ConnectionTest/Streamed"));
    ULevel* Level = NewObject<ULevel>(LevelPackage, ULevel::StaticClass());
    UObject* InLevel = NewObject<UNetTestChannel>(Level);
    UObject* Outside = NewObject<UNetTestChannel>(GetTransientPackageObject());

    EXPECT_TRUE(Server->HasClientLoadedLevelOf(Outside)) << "no level: nothing to load";
    EXPECT_FALSE(Server->HasClientLoadedLevelOf(InLevel));
    EXPECT_FALSE(Server->HasClientLoadedLevelOf(Level));
    Server->VisibleLevelNames.Add(LevelPackage->GetFName());
    EXPECT_TRUE(Server->HasClientLoadedLevelOf(InLevel));
    // ResetWorldState clears the visible names, so the same object reads as not loaded again.
    Server->ResetWorldState();
    EXPECT_FALSE(Server->HasClientLoadedLevelOf(InLevel));
}
