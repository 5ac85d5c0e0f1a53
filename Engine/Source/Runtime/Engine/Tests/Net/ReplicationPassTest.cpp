// The server's replication pass over a world of test actors: a server driver with in-process
// client connections, each owned by a player controller, whose datagrams are only queued. The
// test actors answer relevancy, priority and dormancy as the test sets them and count the
// questions.
#include "GameFramework/ActorTestSupport.h"
#include "Net/NetTestSupport.h"

#include "Engine/ActorChannel.h"
#include "Engine/ChildConnection.h"
#include "Engine/GameEngine.h"
#include "Engine/NetViewer.h"
#include "EngineConsoleVariables.h"
#include "EngineGlobals.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/PlayerController.h"
#include "HAL/IConsoleManager.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"

#include <vector>

// A replicated actor whose relevancy, priority and dormancy answers the test decides.
class ARepPassActor : public AActorTestActor
{
    VT_DECLARE_CLASS(ARepPassActor, AActorTestActor, 0, 0, "/Script/ReplicationPassTests", "Engine")
public:
    // Replicating with a simulated-proxy remote role makes the actor a candidate for the
    // replication pass as soon as it is spawned.
    explicit ARepPassActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        bReplicates = true;
        RemoteRole = ROLE_SimulatedProxy;
    }

    // Counts each relevancy query and answers bRelevant. Tests compare RelevancyTests before and
    // after a pass to prove that a query was or was not made.
    bool IsNetRelevantFor(APlayerController*, AActor*, const FVector&) override
    {
        ++RelevancyTests;
        return bRelevant;
    }
    // PriorityValue, plus the viewer's X in thousandths so that viewers can differ.
    float ComputeNetPriority(const FVector& ViewPos, const FVector&, APlayerController*, UActorChannel*, float Time,
                             bool bLowBandwidth) override
    {
        // Adds one entry per call, so the child-connection test sees two after one pass, one per
        // viewer. Time is what the pass hands in: SpawnPrioritySeconds for an actor without a
        // channel, or the seconds since the channel's last update.
        PriorityTimes.push_back(Time);
        LowBandwidthSeen.push_back(bLowBandwidth);
        // Example: a PriorityValue of -3 seen from X 500 gives -3 + 0.5 = -2.5, while from the
        // origin it stays -3.
        return PriorityValue + ViewPos.X / 1000.f;
    }
    bool AllowsDormancyFor(const FVector&, const FVector&, APlayerController*, UActorChannel*, float, bool) override
    {
        // Counted so the dormancy cases can show that the actor is asked only under partial
        // dormancy.
        ++DormancyQuestions;
        return bAllowDormancy;
    }
    void PreReplication(FRepChangeTracker& Tracker) override
    {
        // Counts each time the pass prepares this actor for replication, which the tests read as
        // the pass having considered it. It then calls the base so that change tracking still
        // runs.
        ++PreReplications;
        Super::PreReplication(Tracker);
    }

    // Answered by IsNetRelevantFor; tests clear it to make the actor drop out of relevancy.
    bool bRelevant = true;
    bool bAllowDormancy = false;
    // Large enough to sort before the world settings and the controllers.
    float PriorityValue = 100.f;
    int32 RelevancyTests = 0;
    int32 DormancyQuestions = 0;
    int32 PreReplications = 0;
    std::vector<float> PriorityTimes;
    std::vector<bool> LowBandwidthSeen;
};

VT_IMPLEMENT_CLASS(ARepPassActor, UObject)

namespace
{
    // Each test gets a dedicated-server driver attached to the test world, a game engine installed
    // as GEngine, and the test channel classes. TearDown undoes all of this in reverse order, so
    // later tests see the original globals.
    class ReplicationPassTest : public ActorTest::ActorTestBase
    {
    protected:
        void SetUp() override
        {
            ActorTest::ActorTestBase::SetUp();
            // Installs the test control channel and the actor channel, keeping the previous
            // classes for TearDown.
            SavedChannelClasses.SaveAndUse(UNetTestControlChannel::StaticClass(), UActorChannel::StaticClass());

            Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
            // A high client tick rate. When a test makes this process a listen server, the first
            // 0.1 s pass still reaches every client; the listen-server test shows that the share
            // grows with rate times accumulated seconds.
            Engine->NetClientTicksPerSecond = 1000.f;
            SavedEngine = GEngine;
            GEngine = Engine;
            // A dedicated server unless a test says otherwise: no throttle.
            SavedIsClient = GIsClient;
            GIsClient = false;

            Driver = NewTestDriver(&Notify, 10.f);
            Driver->World = World;
            // Tests that expect a channel to close advance by RelevantTimeout plus one second.
            // SpawnPrioritySeconds is the time the priority test expects to be handed to an actor
            // without a channel.
            Driver->RelevantTimeout = 5.f;
            Driver->SpawnPrioritySeconds = 1.f;
            World->NetDriver = Driver;
            World->GameTime = 10.f;
            // As a map load leaves it: its startup actors have stable names.
            World->PersistentLevel->SetFlags(RF_LoadedFromPackage);
        }

        void TearDown() override
        {
            // Connections are cleaned up while the driver is still attached. The world and driver
            // links are cut before the globals are restored.
            for (UNetTestConnection* Connection : Connections)
            {
                Connection->Cleanup();
            }
            World->NetDriver = nullptr;
            World->AuthorityGameMode = nullptr;
            Driver->World = nullptr;
            GIsClient = SavedIsClient;
            GEngine = SavedEngine;
            SavedChannelClasses.Restore();
            ActorTest::ActorTestBase::TearDown();
        }

        // A ready connection owned by a new player controller, whose client has loaded the
        // world, with bandwidth to spare.
        UNetTestConnection* AddClient()
        {
            UNetTestConnection* Connection = NewTestConnection(Driver);
            Connection->WorldPackageName = World->GetOutermost()->GetFName();
            // A connection counts as ready only if it was heard from recently, so its last receive
            // time is set to the driver's current time.
            Connection->LastReceiveTime = Driver->Time;
            // A large negative send queue leaves more bandwidth than any test's passes use. Tests
            // that want saturation set it to 0 or above.
            Connection->QueuedSendBytes = -100000000;
            APlayerController* Controller = Spawn<APlayerController>();
            EXPECT_NE(Controller, nullptr);
            // The connection views through the controller's camera, as a controller made by a
            // login does; this world does not initialise its actors' components.
            if (Controller->PlayerCameraManager == nullptr)
            {
                Controller->CreateCameraManager();
            }
            // The links run both ways: the controller names the connection as its player, and the
            // connection names the controller as both its player controller and its owner, which
            // the owner-only tests rely on.
            Controller->Player = Connection;
            Controller->NetConnection = Connection;
            Connection->PlayerController = Controller;
            Connection->OwningActor = Controller;
            // Registering also queues the destructions of startup actors recorded before it, as
            // the late-joiner test shows.
            Driver->RegisterClientConnection(Connection);
            Connections.Add(Connection);
            return Connection;
        }

        ARepPassActor* SpawnActorAt(const FVector& Location = FVector(0.f, 0.f, 0.f), bool bStartup = false)
        {
            ARepPassActor* Actor =
                static_cast<ARepPassActor*>(World->SpawnActor(ARepPassActor::StaticClass(), &Location, nullptr));
            EXPECT_NE(Actor, nullptr);
            // Startup actors keep their channels past RelevantTimeout and, when initially dormant,
            // leave the network list unsent.
            Actor->bNetStartup = bStartup;
            return Actor;
        }

        // Advances the driver and the world by Seconds; every connection was heard from now.
        void Advance(float Seconds)
        {
            // Driver time and game time move together so that channel ages and update schedules
            // agree. Refreshing LastReceiveTime keeps every connection ready however far time
            // jumps.
            Driver->Time += Seconds;
            World->GameTime += Seconds;
            for (UNetTestConnection* Connection : Connections)
            {
                Connection->LastReceiveTime = Driver->Time;
            }
        }

        // Returns the driver's count for the pass, which is zero when nothing was sent.
        int32 Pass(float DeltaSeconds = 0.1f) { return Driver->ReplicateActorsToClients(DeltaSeconds); }

        // Advances by Seconds, marks Actor as due for an update and runs a pass.
        int32 PassWhenDue(AActor* Actor, float Seconds)
        {
            Advance(Seconds);
            // A pending update makes the pass consider the actor even when its NetUpdateTime is
            // still ahead.
            Actor->bPendingNetUpdate = true;
            return Pass();
        }

        static UActorChannel* ChannelOf(UNetConnection* Connection, AActor* Actor)
        {
            // Null when the connection has no channel for the actor; the map is keyed by a weak
            // pointer to it.
            return Connection->ActorChannelMap.FindRef(TWeakObjectPtr<AActor>(Actor));
        }

        UGameEngine* Engine = nullptr;
        UEngine* SavedEngine = nullptr;
        bool SavedIsClient = true;
        UNetTestDriver* Driver = nullptr;
        FNetTestNotify Notify;
        FSavedChannelClasses SavedChannelClasses;
        TArray<UNetTestConnection*> Connections;
    };
}

TEST_F(ReplicationPassTest, AListenServerServesItsShareOfConnectionsAndRotatesThem)
{
    // As a client process, the server limits how many connections each pass serves.
    GIsClient = true;
    UNetTestConnection* First = AddClient();
    UNetTestConnection* Second = AddClient();
    UNetTestConnection* Third = AddClient();
    // A pass that serves everyone leaves no time over from earlier passes.
    Pass(0.1f);
    ASSERT_EQ(First->ViewTickCount, 1);
    // At one tick a second, service accrues with time. Each 0.4 s pass adds 0.4 s, and only after
    // three passes, at 1.2 s, is one connection due.
    Engine->NetClientTicksPerSecond = 1.f;
    ASSERT_EQ(Driver->ClientConnections[0], First);

    for (int32 Frame = 0; Frame < 2; ++Frame)
    {
        Advance(0.4f);
        // With 0.4 s and then 0.8 s accrued, nobody is served, nothing is sent and the order is
        // unchanged.
        EXPECT_EQ(Pass(0.4f), 0) << Frame;
        EXPECT_EQ(First->ViewTickCount + Second->ViewTickCount + Third->ViewTickCount, 3) << Frame;
        EXPECT_EQ(Driver->ClientConnections[0], First) << Frame;
    }

    // Flags on Second that a pass which does not serve it must clear.
    Second->FlushSoon = true;
    Second->OwnerOnlyCandidates.Add(First->PlayerController);
    // Cleared here so the assertion below can see the pass set it again.
    Settings->bPendingNetUpdate = false;
    Advance(0.4f);
    // With 1.2 s accrued, one connection, the first in order, is served.
    EXPECT_GT(Pass(0.4f), 0);
    EXPECT_EQ(First->ViewTickCount, 2);
    EXPECT_EQ(Second->ViewTickCount, 1);
    EXPECT_EQ(Third->ViewTickCount, 1);
    // The connections not served drop their flush request and their owner-only candidates.
    EXPECT_FALSE(Second->FlushSoon);
    EXPECT_EQ(Second->OwnerOnlyCandidates.Num(), 0);
    // The world settings changed since their channels there last sent: considered next frame.
    EXPECT_TRUE(Settings->bPendingNetUpdate);
    ASSERT_EQ(Driver->ClientConnections.Num(), 3);
    // The served connection moves to the end, so the next pass starts from Second.
    EXPECT_EQ(Driver->ClientConnections[0], Second);
    EXPECT_EQ(Driver->ClientConnections[1], Third);
    EXPECT_EQ(Driver->ClientConnections[2], First);
}

TEST_F(ReplicationPassTest, OnlyConnectionsHeardFromRecentlyAreServed)
{
    EXPECT_EQ(Pass(), 0) << "no client connection";
    UNetTestConnection* Silent = AddClient();
    // Last heard 1.5 s ago: the pass does not treat this connection as ready, sets no viewer and
    // opens no channel for it.
    Silent->LastReceiveTime = Driver->Time - 1.5;
    ARepPassActor* Actor = SpawnActorAt();
    EXPECT_EQ(Pass(), 0) << "no ready connection";
    EXPECT_EQ(Silent->Viewer, nullptr);

    UNetTestConnection* Heard = AddClient();
    // Adding a recently heard connection makes the pass send, while the silent one is still
    // skipped.
    EXPECT_GT(Pass(), 0);
    EXPECT_EQ(Silent->ViewTickCount, 0);
    EXPECT_EQ(ChannelOf(Silent, Actor), nullptr);
    EXPECT_EQ(Heard->ViewTickCount, 1);
    // A served connection views through its controller's view target.
    EXPECT_EQ(Heard->Viewer, Heard->PlayerController->GetViewTarget());
    EXPECT_NE(ChannelOf(Heard, Actor), nullptr);
}

TEST_F(ReplicationPassTest, AnActorIsConsideredWhenItsUpdateIsDueOrPending)
{
    AddClient();
    struct FCase
    {
        const char* Name;
        bool bPending;
        float UpdateIn;
        bool bConsidered;
    };
    // A pending flag forces consideration without touching the schedule. Without it, only an
    // overdue NetUpdateTime gets the actor considered.
    const FCase Cases[] = {
        {"pending, due later", true, 100.f, true},
        {"not pending, due later", false, 100.f, false},
        {"not pending, overdue", false, -1.f, true},
    };
    for (const FCase& Case : Cases)
    {
        ARepPassActor* Actor = SpawnActorAt();
        Actor->bPendingNetUpdate = Case.bPending;
        Actor->NetUpdateTime = World->GetTimeSeconds() + Case.UpdateIn;
        // A value of -1 marks LastNetUpdateTime as untouched, so any write by the pass is visible.
        Actor->LastNetUpdateTime = -1.f;
        const float Scheduled = Actor->NetUpdateTime;
        Pass(0.1f);

        EXPECT_EQ(Actor->PreReplications, Case.bConsidered ? 1 : 0) << Case.Name;
        // The pass clears the pending flag in every case, whether or not it considered the actor.
        EXPECT_FALSE(Actor->bPendingNetUpdate) << Case.Name;
        if (Case.bPending || !Case.bConsidered)
        {
            // A pending update does not reschedule, and an actor that was not considered keeps its
            // schedule as well.
            EXPECT_EQ(Actor->NetUpdateTime, Scheduled) << Case.Name;
            EXPECT_EQ(Actor->LastNetUpdateTime, -1.f) << Case.Name;
        }
        else
        {
            // Next due after 1 / NetUpdateFrequency plus up to one tick.
            const float Base = World->GetTimeSeconds() + 1.f / Actor->NetUpdateFrequency;
            EXPECT_GE(Actor->NetUpdateTime, Base) << Case.Name;
            EXPECT_LT(Actor->NetUpdateTime, Base + 0.1f) << Case.Name;
            EXPECT_EQ(Actor->LastNetUpdateTime, Driver->Time) << Case.Name;
        }
        World->DestroyActor(Actor);
    }
}

TEST_F(ReplicationPassTest, AnInitiallyDormantStartupActorLeavesTheNetworkList)
{
    UNetTestConnection* Connection = AddClient();
    for (const bool bStartup : {true, false})
    {
        ARepPassActor* Actor = SpawnActorAt(FVector(0.f, 0.f, 0.f), bStartup);
        Actor->NetDormancy = DORM_Initial;
        ASSERT_TRUE(World->ReplicatedActors.Contains(Actor));
        // Two passes a second apart. A non-startup actor is replicated in both, while a startup
        // one is dropped from ReplicatedActors without ever being replicated or given a channel.
        Pass();
        Advance(1.f);
        Pass();
        EXPECT_EQ(World->ReplicatedActors.Contains(Actor), !bStartup) << bStartup;
        EXPECT_EQ(Actor->PreReplications, bStartup ? 0 : 2) << bStartup;
        EXPECT_EQ(ChannelOf(Connection, Actor) != nullptr, !bStartup) << bStartup;
    }
}

TEST_F(ReplicationPassTest, ActorsOfAnotherDriverOrOfALevelBeingMadeVisibleWait)
{
    UNetTestConnection* Connection = AddClient();
    struct FCase
    {
        const char* Name;
        bool bOtherDriver;
        bool bPendingVisibility;
        bool bBeingAdded;
    };
    const FCase Cases[] = {
        {"another driver's actor", true, false, false},
        {"level the world is making visible", false, true, false},
        {"level being added", false, false, true},
    };
    for (const FCase& Case : Cases)
    {
        ARepPassActor* Actor = SpawnActorAt();
        if (Case.bOtherDriver)
        {
            // A driver name other than this driver's makes the actor wait for another driver.
            Actor->NetDriverName = FName(TEXT("DemoNetDriver"));
        }
        // Per case, the persistent level is either the level the world is making visible or marked
        // as being added.
        World->CurrentLevelPendingVisibility = Case.bPendingVisibility ? World->PersistentLevel : nullptr;
        World->PersistentLevel->bVisibilityRequestPending = Case.bBeingAdded;
        Actor->bPendingNetUpdate = true;
        Pass();
        EXPECT_EQ(Actor->PreReplications, 0) << Case.Name;
        EXPECT_EQ(ChannelOf(Connection, Actor), nullptr) << Case.Name;
        EXPECT_TRUE(World->ReplicatedActors.Contains(Actor)) << Case.Name;
        EXPECT_TRUE(Actor->bPendingNetUpdate) << "left for a later pass: " << Case.Name;

        // Once the level is in and the names agree, the actor goes out.
        World->CurrentLevelPendingVisibility = nullptr;
        World->PersistentLevel->bVisibilityRequestPending = false;
        // Restoring the driver's own name lets the next pass take the actor.
        Actor->NetDriverName = Driver->NetDriverName;
        Advance(0.1f);
        Pass();
        EXPECT_EQ(Actor->PreReplications, 1) << Case.Name;
        EXPECT_NE(ChannelOf(Connection, Actor), nullptr) << Case.Name;
    }
}

TEST_F(ReplicationPassTest, AChildsOwnerOnlyActorTravelsOnItsParentsConnection)
{
    UNetTestConnection* Parent = AddClient();
    // The child shares the parent's channels. Its own controller needs a camera manager made by
    // hand, because this world does not initialise components.
    UChildConnection* Child = Driver->CreateChildConnection(Parent);
    APlayerController* SecondPlayer = Spawn<APlayerController>();
    ASSERT_NE(SecondPlayer, nullptr);
    SecondPlayer->CreateCameraManager();
    Child->PlayerController = SecondPlayer;
    Child->OwningActor = SecondPlayer;
    ARepPassActor* Secret = SpawnActorAt();
    Secret->bOnlyRelevantToOwner = true;
    // Owned by the child's controller and relevant only to its owner.
    Secret->SetOwner(SecondPlayer);

    Pass();
    EXPECT_EQ(Child->Viewer, SecondPlayer->GetViewTarget());
    EXPECT_EQ(Secret->PreReplications, 1);
    // The channel is found on the parent connection, since the child's owner-only actor travels
    // there.
    EXPECT_NE(ChannelOf(Parent, Secret), nullptr);
    EXPECT_EQ(Child->OwnerOnlyCandidates.Num(), 0) << "emptied once listed";
    // Both viewers were asked for the priority.
    EXPECT_EQ(Secret->PriorityTimes.size(), 2u);
}

TEST_F(ReplicationPassTest, AnOwnerOnlyActorGoesOnlyToItsOwnersConnection)
{
    UNetTestConnection* OwnerConnection = AddClient();
    UNetTestConnection* Other = AddClient();
    ARepPassActor* Secret = SpawnActorAt();
    Secret->bOnlyRelevantToOwner = true;
    Secret->SetOwner(OwnerConnection->PlayerController);
    // A channel the other connection opened while the actor was still relevant there.
    UActorChannel* Stale = Cast<UActorChannel>(Other->NewChannel(EChannelType::Actor, true));
    ASSERT_NE(Stale, nullptr);
    Stale->SetChannelActor(Secret);
    Stale->LastRelevantTime = Driver->Time - 1.f;

    Pass();
    EXPECT_NE(ChannelOf(OwnerConnection, Secret), nullptr);
    // One second is within the 5 s RelevantTimeout, so the stale channel is kept even though
    // Secret is not relevant to Other.
    EXPECT_EQ(ChannelOf(Other, Secret), Stale) << "closed before RelevantTimeout";
    EXPECT_EQ(Secret->PreReplications, 1);

    // Five more seconds takes the channel past RelevantTimeout, so it closes and leaves the map
    // while the owner's channel stays.
    PassWhenDue(Secret, Driver->RelevantTimeout);
    EXPECT_EQ(ChannelOf(Other, Secret), nullptr);
    EXPECT_TRUE(Stale->Closing);
    EXPECT_NE(ChannelOf(OwnerConnection, Secret), nullptr);
}

TEST_F(ReplicationPassTest, AnActorThatStopsBeingRelevantKeepsItsChannelOnlyForRelevantTimeoutUnlessStartup)
{
    UNetTestConnection* Connection = AddClient();
    for (const bool bStartup : {false, true})
    {
        ARepPassActor* Actor = SpawnActorAt(FVector(0.f, 0.f, 0.f), bStartup);
        Pass();
        UActorChannel* Channel = ChannelOf(Connection, Actor);
        ASSERT_NE(Channel, nullptr) << bStartup;

        Actor->bRelevant = false;
        const int32 TestsBefore = Actor->RelevancyTests;
        // Two seconds later is within the 5 s timeout: the channel stays and is still replicated,
        // so LastUpdateTime equals the current time.
        PassWhenDue(Actor, 2.f);
        EXPECT_GT(Actor->RelevancyTests, TestsBefore) << "retested once a second";
        EXPECT_EQ(ChannelOf(Connection, Actor), Channel) << bStartup;
        EXPECT_EQ(Channel->LastUpdateTime, double(Driver->Time)) << "still replicated: " << bStartup;

        // Six more seconds passes RelevantTimeout. The non-startup actor's channel closes and
        // leaves the map, while the startup actor's channel is kept.
        PassWhenDue(Actor, Driver->RelevantTimeout + 1.f);
        EXPECT_EQ(ChannelOf(Connection, Actor) == Channel, bStartup) << bStartup;
        EXPECT_EQ(bool(Channel->Closing), !bStartup) << bStartup;
    }
}

TEST_F(ReplicationPassTest, ATornOffActorIsNeverTestedAndLosesItsChannelAfterRelevantTimeout)
{
    UNetTestConnection* Connection = AddClient();
    for (const bool bStartup : {false, true})
    {
        ARepPassActor* Actor = SpawnActorAt(FVector(0.f, 0.f, 0.f), bStartup);
        Pass();
        UActorChannel* Channel = ChannelOf(Connection, Actor);
        ASSERT_NE(Channel, nullptr) << bStartup;
        Actor->bTearOff = true;
        Actor->bRelevant = false;
        // Reset so that any relevancy query after tear-off would show.
        Actor->RelevancyTests = 0;

        PassWhenDue(Actor, 2.f);
        // Two seconds on, the torn-off actor's channel is still updated.
        EXPECT_EQ(Channel->LastUpdateTime, double(Driver->Time)) << bStartup;
        EXPECT_EQ(ChannelOf(Connection, Actor), Channel) << bStartup;

        // Past RelevantTimeout, the channel goes unless the actor is a startup one, and neither
        // pass made a relevancy query.
        PassWhenDue(Actor, Driver->RelevantTimeout + 1.f);
        EXPECT_EQ(ChannelOf(Connection, Actor) == Channel, bStartup) << bStartup;
        EXPECT_EQ(Actor->RelevancyTests, 0) << bStartup;
    }
}

TEST_F(ReplicationPassTest, ASaturatedConnectionSendsNothingAndMarksTheRelevantActorsPending)
{
    UNetTestConnection* Connection = AddClient();
    ARepPassActor* WithChannel = SpawnActorAt();
    Pass();
    UActorChannel* Channel = ChannelOf(Connection, WithChannel);
    ASSERT_NE(Channel, nullptr);
    ARepPassActor* Relevant = SpawnActorAt();
    ARepPassActor* Hidden = SpawnActorAt();
    Hidden->bRelevant = false;

    Advance(0.5f);
    // Found relevant half a second ago: marked without a new test.
    Channel->LastRelevantTime = Driver->Time - 0.5;
    WithChannel->bRelevant = false;
    WithChannel->bPendingNetUpdate = true;
    // A positive queue marks the connection as saturated before the pass starts.
    Connection->QueuedSendBytes = 1000;
    const int32 OpenBefore = Connection->OpenChannels.Num();
    const double UpdatedBefore = Channel->LastUpdateTime;
    // Nothing is sent, no channel opens and the existing channel is not updated.
    EXPECT_EQ(Pass(), 0);
    EXPECT_EQ(Connection->OpenChannels.Num(), OpenBefore);
    EXPECT_EQ(Channel->LastUpdateTime, UpdatedBefore);
    // The actors found relevant are left pending for a later pass, but the irrelevant one is not.
    EXPECT_TRUE(WithChannel->bPendingNetUpdate);
    EXPECT_TRUE(Relevant->bPendingNetUpdate);
    EXPECT_FALSE(Hidden->bPendingNetUpdate);
}

TEST_F(ReplicationPassTest, TheHighestPriorityIsSentFirstAndTheRestWaits)
{
    UNetTestConnection* Connection = AddClient();
    ARepPassActor* Low = SpawnActorAt();
    // Both priorities are far above the world settings and the controllers.
    Low->PriorityValue = 500.f;
    ARepPassActor* High = SpawnActorAt();
    High->PriorityValue = 1000.f;
    // Room for one bunch: the first replication saturates the connection.
    Connection->QueuedSendBytes = 0;
    // With room for one bunch, only High is replicated and given a channel.
    EXPECT_EQ(Pass(), 1);
    EXPECT_NE(ChannelOf(Connection, High), nullptr);
    EXPECT_EQ(ChannelOf(Connection, Low), nullptr);
    // The actor that missed out is left pending.
    EXPECT_TRUE(Low->bPendingNetUpdate);

    // The next pass takes it.
    Advance(0.1f);
    // Restoring the budget gives the next pass room for it.
    Connection->QueuedSendBytes = -100000000;
    Pass();
    EXPECT_NE(ChannelOf(Connection, Low), nullptr);
}

TEST_F(ReplicationPassTest, PriorityIsTheLargestOverTheViewersIn65536thsRoundedHalfUp)
{
    UNetTestConnection* Connection = AddClient();
    ARepPassActor* Actor = SpawnActorAt();
    FNetViewer Viewers[2];
    Viewers[0] = FNetViewer(Connection);
    Viewers[1] = FNetViewer(Connection);
    // Two viewers on one connection, both at the origin, so the viewer position adds nothing.
    Viewers[0].ViewLocation = Viewers[1].ViewLocation = FVector(0.f, 0.f, 0.f);

    // 2.5 / 65536 is exact in a float: 2.5 rounds up to 3.
    Actor->PriorityValue = 2.5f / 65536.f;
    // Without a channel, the actor is handed SpawnPrioritySeconds, which is 1 s here. Scaling 2.5
    // / 65536 by 65536 gives 2.5, which rounds to 3.
    const FPrioritizedActor WithoutChannel(Connection, nullptr, Actor, Viewers, 2, false);
    EXPECT_EQ(WithoutChannel.Priority, 3);
    EXPECT_EQ(WithoutChannel.Actor, Actor);
    EXPECT_EQ(WithoutChannel.DestructionRecord, nullptr);
    ASSERT_EQ(Actor->PriorityTimes.size(), 2u);
    EXPECT_EQ(Actor->PriorityTimes[0], Driver->SpawnPrioritySeconds);

    // A fresh actor channel last updated 2 s ago, so the time handed in becomes 2.
    UActorChannel* Channel = Cast<UActorChannel>(Connection->NewChannel(EChannelType::Actor, true));
    ASSERT_NE(Channel, nullptr);
    Channel->LastUpdateTime = Driver->Time - 2.0;
    Actor->PriorityValue = 1.5f;
    const FPrioritizedActor WithChannel(Connection, Channel, Actor, Viewers, 2, false);
    // 1.5 × 65536 = 98304.
    EXPECT_EQ(WithChannel.Priority, 98304);
    EXPECT_FLOAT_EQ(Actor->PriorityTimes.back(), 2.f);

    // The largest even when every viewer's is below zero: -3 and -2.5.
    Viewers[0].ViewLocation = FVector(0.f, 0.f, 0.f);
    Viewers[1].ViewLocation = FVector(500.f, 0.f, 0.f);
    Actor->PriorityValue = -3.f;
    // The viewers see -3 at the origin and -3 + 500 / 1000 = -2.5 at X 500. The larger, -2.5,
    // times 65536 gives -163840.
    EXPECT_EQ(FPrioritizedActor(Connection, Channel, Actor, Viewers, 2, false).Priority, -163840);
}

TEST_F(ReplicationPassTest, ADestructionIsWeightedByWhereItHappened)
{
    UNetTestConnection* Connection = AddClient();
    // Looking along +X from the origin.
    FNetViewer Viewer;
    Viewer.ViewDir = FVector(1.f, 0.f, 0.f);
    struct FCase
    {
        const char* Name;
        FVector Where;
        int32 Expected;
    };
    // The expected values are 1, 0.4 and 0.2 of 65536, taken to whole units: 0.4 × 65536 = 26214.4
    // gives 26214, and 0.2 × 65536 = 13107.2 gives 13107.
    const FCase Cases[] = {
        {"ahead, near", FVector(3000.f, 0.f, 0.f), 65536},
        {"ahead, beyond 3162", FVector(3200.f, 0.f, 0.f), 26214},
        {"behind, within 500", FVector(-400.f, 0.f, 0.f), 65536},
        {"behind, beyond 500", FVector(-600.f, 0.f, 0.f), 26214},
        {"behind, beyond 2000", FVector(-2100.f, 0.f, 0.f), 13107},
    };
    for (const FCase& Case : Cases)
    {
        FActorDestructionInfo Record;
        Record.DestroyedPosition = Case.Where;
        // This constructor takes a destruction record instead of an actor, so the entry has no
        // actor.
        const FPrioritizedActor Entry(Connection, &Record, &Viewer, 1);
        EXPECT_EQ(Entry.Priority, Case.Expected) << Case.Name;
        EXPECT_EQ(Entry.Actor, nullptr) << Case.Name;
        EXPECT_EQ(Entry.DestructionRecord, &Record) << Case.Name;
    }

    // The largest over the viewers.
    FNetViewer Two[2] = {Viewer, Viewer};
    // The second viewer, at -3000 looking along +X, has the destruction at -2100 only 900 units
    // ahead. Its full 65536 beats the first viewer's 13107.
    Two[1].ViewLocation = FVector(-3000.f, 0.f, 0.f);
    FActorDestructionInfo Record;
    Record.DestroyedPosition = FVector(-2100.f, 0.f, 0.f);
    EXPECT_EQ(FPrioritizedActor(Connection, &Record, Two, 2).Priority, 65536);
}

TEST_F(ReplicationPassTest, ADestroyedStartupActorOfAStreamingLevelWaitsUntilTheLevelIsVisible)
{
    UNetTestConnection* Connection = AddClient();
    const FName Streamed(TEXT("/Game/Maps/Arena_Rocks"));
    struct FCase
    {
        uint32 Guid;
        FName Level;
    };
    // GUID 11 belongs to no streaming level, while 13 belongs to a streamed level the connection
    // has not reported visible.
    const FCase Cases[] = {{11, FName()}, {13, Streamed}};
    for (const FCase& Case : Cases)
    {
        FNetworkGUID Guid;
        Guid.Value = Case.Guid;
        // Each record is added to the driver's startup destructions and queued on the connection.
        FActorDestructionInfo& Record = Driver->DestroyedStartupActors.Add(Guid, FActorDestructionInfo());
        Record.NetGUID = Guid;
        Record.PathName = TEXT("Rock");
        Record.StreamingLevelName = Case.Level;
        Connection->PendingDestroyGuids.Add(Guid);
    }
    const int32 OpenBefore = Connection->OpenChannels.Num();
    Pass();
    FNetworkGUID Persistent;
    Persistent.Value = 11;
    FNetworkGUID InStreamed;
    InStreamed.Value = 13;
    // The persistent-level destruction goes out on the first pass and opens a channel, while the
    // streamed one stays queued.
    EXPECT_FALSE(Connection->PendingDestroyGuids.Contains(Persistent));
    EXPECT_TRUE(Connection->PendingDestroyGuids.Contains(InStreamed));
    const int32 OpenAfterFirst = Connection->OpenChannels.Num();
    EXPECT_GT(OpenAfterFirst, OpenBefore);

    Advance(0.1f);
    Pass();
    EXPECT_TRUE(Connection->PendingDestroyGuids.Contains(InStreamed)) << "still not visible";

    // Once the client reports the level visible, the next pass sends the waiting destruction.
    Connection->VisibleLevelNames.Add(Streamed);
    Advance(0.1f);
    Pass();
    EXPECT_FALSE(Connection->PendingDestroyGuids.Contains(InStreamed));
}

TEST_F(ReplicationPassTest, ALateJoinerIsToldOfTheStartupActorsDestroyedBeforeIt)
{
    AddClient();
    ARepPassActor* Rocks[2] = {SpawnActorAt(FVector(0.f, 0.f, 0.f), true), SpawnActorAt(FVector(10.f, 0.f, 0.f), true)};
    ARepPassActor* Spawned = SpawnActorAt();
    TArray<FNetworkGUID> Static;
    for (ARepPassActor* Rock : Rocks)
    {
        // Each record is taken before its actor is destroyed: two startup actors and one spawned
        // actor.
        FActorDestructionInfo* Record = Driver->CreateDestructionRecord(Rock);
        ASSERT_NE(Record, nullptr);
        Static.Add(Record->NetGUID);
        World->DestroyActor(Rock);
    }
    FActorDestructionInfo* DynamicRecord = Driver->CreateDestructionRecord(Spawned);
    ASSERT_NE(DynamicRecord, nullptr);
    const FNetworkGUID Dynamic = DynamicRecord->NetGUID;
    World->DestroyActor(Spawned);
    // The driver holds all three records, yet only the startup actors' GUIDs are queued for a
    // connection registered afterwards.
    ASSERT_EQ(Driver->DestroyedStartupActors.Num(), 3);

    UNetTestConnection* Late = AddClient();
    EXPECT_TRUE(Late->PendingDestroyGuids.Contains(Static[0]));
    EXPECT_TRUE(Late->PendingDestroyGuids.Contains(Static[1]));
    EXPECT_FALSE(Late->PendingDestroyGuids.Contains(Dynamic));
    // One pass sends every queued destruction.
    Pass();
    EXPECT_EQ(Late->PendingDestroyGuids.Num(), 0);
    // One channel per announced destruction: opened for it alone, without an actor.
    int32 DestructionChannels = 0;
    for (UChannel* Channel : Late->OpenChannels)
    {
        const UActorChannel* ActorChannel = Cast<UActorChannel>(Channel);
        DestructionChannels += (ActorChannel != nullptr && ActorChannel->Actor == nullptr) ? 1 : 0;
    }
    EXPECT_EQ(DestructionChannels, 2);
}

TEST_F(ReplicationPassTest, LowBandwidthNeedsCountedPlayers)
{
    UNetTestConnection* Connection = AddClient();
    struct FCase
    {
        const char* Name;
        bool bMode;
        int32 Players;
        int32 Bots;
        int32 NetSpeed;
        bool bExpected;
    };
    // The net speed is split over the game mode's players plus bots. 800 / (1 + 1) = 400 each
    // counts as low, 800 / 1 = 800 does not, and 800 / (0 + 2) shows that bots count. With no game
    // mode or nobody counted, low bandwidth is not reported.
    const FCase Cases[] = {
        {"no game mode", false, 0, 0, 100, false},
        {"nobody counted", true, 0, 0, 100, false},
        {"400 bytes each", true, 1, 1, 800, true},
        {"800 bytes each", true, 1, 0, 800, false},
        {"bots count", true, 0, 2, 800, true},
    };
    for (const FCase& Case : Cases)
    {
        AGameMode* Mode = nullptr;
        if (Case.bMode)
        {
            Mode = Spawn<AGameMode>();
            ASSERT_NE(Mode, nullptr);
            Mode->NumPlayers = Case.Players;
            Mode->NumBots = Case.Bots;
        }
        // Assigned in every case, including null, so that no case inherits the previous one's game
        // mode.
        World->AuthorityGameMode = Mode;
        Connection->CurrentNetSpeed = Case.NetSpeed;
        ARepPassActor* Actor = SpawnActorAt();
        Pass();
        ASSERT_FALSE(Actor->LowBandwidthSeen.empty()) << Case.Name;
        EXPECT_EQ(Actor->LowBandwidthSeen.back(), Case.bExpected) << Case.Name;
        World->DestroyActor(Actor);
        if (Mode != nullptr)
        {
            World->DestroyActor(Mode);
        }
        Advance(0.1f);
    }
}

TEST_F(ReplicationPassTest, DormancyStartsOnTheChannelAsTheActorAndItsViewersAllow)
{
    UNetTestConnection* Connection = AddClient();
    struct FCase
    {
        const char* Name;
        ENetDormancy Dormancy;
        bool bAllow;
        const TCHAR* Enable;
        bool bExpected;
        int32 Questions;
    };
    // Only partial dormancy asks the actor. Dormant-for-all goes dormant without asking, and
    // net.DormancyEnable 0 stops dormancy even when the actor would allow it.
    const FCase Cases[] = {
        {"awake", DORM_Awake, true, TEXT("1"), false, 0},
        {"dormant for all", DORM_DormantAll, false, TEXT("1"), true, 0},
        {"partial, allowed", DORM_DormantPartial, true, TEXT("1"), true, 1},
        {"partial, refused", DORM_DormantPartial, false, TEXT("1"), false, 1},
        {"dormancy off", DORM_DormantAll, true, TEXT("0"), false, 0},
    };
    for (const FCase& Case : Cases)
    {
        // The console value holds for one case and is restored when the loop body ends.
        FScopedConsoleValue Enable(TEXT("net.DormancyEnable"), Case.Enable);
        ARepPassActor* Actor = SpawnActorAt();
        // The first pass, while the actor is awake, opens the channel that dormancy then acts on.
        Pass();
        UActorChannel* Channel = ChannelOf(Connection, Actor);
        ASSERT_NE(Channel, nullptr) << Case.Name;

        Actor->NetDormancy = Case.Dormancy;
        Actor->bAllowDormancy = Case.bAllow;
        // The dormancy set after the channel opened takes effect on the next due pass.
        PassWhenDue(Actor, 0.1f);
        EXPECT_EQ(bool(Channel->bDormancyPending), Case.bExpected) << Case.Name;
        EXPECT_EQ(Actor->DormancyQuestions, Case.Questions) << Case.Name;
        World->DestroyActor(Actor);
    }
}

TEST_F(ReplicationPassTest, AnActorDormantOnTheConnectionIsSkippedWithoutATest)
{
    UNetTestConnection* Connection = AddClient();
    UNetTestConnection* Other = AddClient();
    ARepPassActor* Actor = SpawnActorAt();
    // Marked dormant on this connection only.
    Connection->DormantSet.Add(Actor);
    Pass();
    // The dormant connection gets no channel, while the other connection does.
    EXPECT_EQ(ChannelOf(Connection, Actor), nullptr);
    EXPECT_NE(ChannelOf(Other, Actor), nullptr);
    // Asked once, for the other connection only.
    EXPECT_EQ(Actor->RelevancyTests, 2);
}

TEST_F(ReplicationPassTest, TheRelevancyDumpCollectsOnePassAndIsSummarized)
{
    AddClient();
    SpawnActorAt();
    FNetLogCapture Log;
    // The command only requests a dump, and the next pass collects it.
    EXPECT_TRUE(FConsoleManager::Get().ProcessConsoleInput(TEXT("net.DumpRelevantActors"), Log, World));
    EXPECT_TRUE(Driver->RelevancyDumpPending);

    Pass();
    // The pass prints the collected lists, then empties all four and clears the request.
    EXPECT_FALSE(Driver->RelevancyDumpPending);
    EXPECT_EQ(Driver->DumpPrioritized.Num() + Driver->DumpRelevant.Num() + Driver->DumpSent.Num() +
                  Driver->DumpNonRelevant.Num(),
              0);
    for (const TCHAR* Label : {TEXT(" Prioritized Actor"), TEXT(" Relevant Actor"), TEXT(" NonRelevant Actor"),
                               TEXT(" Sent Actor")})
    {
        // Each of the four labels has two lines containing "summary".
        EXPECT_EQ(Log.CountLines({Label, TEXT("summary")}), 2) << Utf8(FString(Label));
    }
    // The test actor was prioritized, found relevant and sent.
    EXPECT_EQ(Log.CountLines({TEXT("RepPassActor 1")}), 3);

    // Only the pass after the command collects.
    Log.Lines.Empty();
    Advance(0.1f);
    Pass();
    EXPECT_EQ(Log.CountLines({TEXT("summary")}), 0);
}
