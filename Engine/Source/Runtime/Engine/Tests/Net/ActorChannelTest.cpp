// The actor channel between a server and a client driver joined by an in-process connection
// pair, both serving one world: the server's actors are replicated into client copies spawned
// in the same world. Hand-written bunches stand in for a hostile server.
#include "GameFramework/ActorTestSupport.h"
#include "Net/NetTestSupport.h"

#include "Components/ActorComponent.h"
#include "Engine/ActorChannel.h"
#include "Engine/PackageMapClient.h"
#include "GameFramework/PlayerController.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Net/DataReplication.h"
#include "Net/NetControlMessage.h"
#include "Net/RepLayout.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"

// A replicated actor with one replicated value of its own. Its new-actor hook can re-enter
// the replication that wrote it.
class AChannelTestActor : public AActor
{
    VT_DECLARE_CLASS(AChannelTestActor, AActor, 0, 0, "/Script/ActorChannelTests", "Engine")
public:
    explicit AChannelTestActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        // Replicated, and seen by clients as a simulated proxy; the autonomous-proxy test expects
        // the client copy's Role to come out as this value.
        bReplicates = true;
        RemoteRole = ROLE_SimulatedProxy;
    }
    void CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const override
    {
        Super::CollectLifetimeReplicatedProperties(OutLifetimeProps);
        // Health is added by name to the parent's list, so ReplicateActor compares it and sends it
        // when it differs: 40 then 12 sends, 12 then 12 sends nothing.
        AddLifetimeProperty(OutLifetimeProps, StaticClass(), FName(TEXT("Health")));
    }
    void OnNewActorWritten(FOutgoingBunch&) override
    {
        // The hook runs while the channel writes this actor's new-actor data. With ReentryChannel
        // set, it calls ReplicateActor on that same channel from inside the running replication
        // and records the result.
        if (ReentryChannel != nullptr)
        {
            ReentryResults.Add(ReentryChannel->ReplicateActor());
        }
    }

    // Remote functions: a reliable one for the owning client, an unreliable one for all.
    void ClientPing(int32 Amount) { Calls.Add(Amount); }
    // The negated amount keeps the two functions apart in Calls: a ping of 5 followed by a wave of
    // 3 reads {5, -3}.
    void AllWave(int32 Amount) { Calls.Add(-Amount); }

    int32 Health = 0;
    // One entry per remote call run on this object, in arrival order. On the server's actor it
    // stays empty.
    TArray<int32> Calls;
    // Set only around one ReplicateActor call in the reentry test. While it is null, the hook does
    // nothing.
    UActorChannel* ReentryChannel = nullptr;
    TArray<bool> ReentryResults;
};

// Sent once: its class says so, on both sides.
class AChannelTestTemporary : public AChannelTestActor
{
    VT_DECLARE_CLASS(AChannelTestTemporary, AChannelTestActor, 0, 0, "/Script/ActorChannelTests", "Engine")
public:
    explicit AChannelTestTemporary(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        // The temporary test expects this flag to make the opening unreliable, with no record left
        // unacknowledged and the channel closing at once.
        bNetTemporary = true;
    }
};

// Replicates from construction on, so a new one equals its class defaults: its first
// replication has nothing to write.
class UChannelTestQuietComponent : public UActorComponent
{
    VT_DECLARE_CLASS(UChannelTestQuietComponent, UActorComponent, 0, 0, "/Script/ActorChannelTests", "Engine")
public:
    explicit UChannelTestQuietComponent(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        // Set in the constructor, so the class defaults hold it and a new component differs from
        // them in nothing. Only the sub-object announcement gives its first replication something
        // to send.
        bReplicates = true;
    }
};

// Records the type and first int32 parameter of every control message.
class UChannelTestControl : public UChannel
{
    VT_DECLARE_CLASS(UChannelTestControl, UChannel, CLASS_Transient, 0, "/Script/ActorChannelTests", "Engine")
public:
    explicit UChannelTestControl(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        // Taking the control type lets SetUp install this class for control channels, so both
        // connections' control channels are recorders.
        ChType = EChannelType::Control;
    }
    void ReceivedBunch(FIncomingBunch& Bunch) override
    {
        uint8 Type = 0;
        // The type byte comes first. The int32 is read only when at least 32 bits remain, so a
        // message without a parameter is recorded with -1.
        Bunch << Type;
        int32 Param = -1;
        if (Bunch.GetBitsLeft() >= 32)
        {
            Bunch << Param;
        }
        Messages.Add(TPair<uint8, int32>(Type, Param));
    }
    TArray<TPair<uint8, int32>> Messages;
};

// Health is marked a net property. ClientPing is a reliable net function for the client and
// AllWave a net multicast, which is how the remote-call test tells a reliable call from one that
// waits for replication.
VT_IMPLEMENT_CLASS(AChannelTestActor, UObject,
    VT_PROPERTY(Health, CPF_Net)
    VT_FUNCTION(ClientPing, FUNC_Net | FUNC_NetReliable | FUNC_NetClient, "Amount")
    VT_FUNCTION(AllWave, FUNC_Net | FUNC_NetMulticast, "Amount"))
VT_IMPLEMENT_CLASS(AChannelTestTemporary, UObject)
VT_IMPLEMENT_CLASS(UChannelTestQuietComponent, UObject)
VT_IMPLEMENT_CLASS(UChannelTestControl, UObject)

namespace
{
    class ActorChannelTest : public ActorTest::ActorTestBase
    {
    protected:
        void SetUp() override
        {
            ActorTest::ActorTestBase::SetUp();
            // Swaps these classes in for the control and actor channel types and keeps the
            // previous ones, which TearDown puts back.
            SavedChannelClasses.SaveAndUse(UChannelTestControl::StaticClass(), UActorChannel::StaticClass());

            ServerDriver = NewTestDriver(&ServerNotify, 1.f);
            ClientDriver = NewTestDriver(&ClientNotify, 1.f);
            // Both drivers serve one World, so the client's copies are spawned beside the server's
            // actors. Tests tell them apart by pointer, never by class alone.
            ServerDriver->World = World;
            ClientDriver->World = World;
            // Fills Server and Client with the two ends of the pair; everything below needs them.
            JoinTestConnections(ServerDriver, ClientDriver, Server, Client);
            // Opened at index 0 on each end; the controller test checks Client->ChannelTable[0]
            // after the server end closes.
            ServerControl = Cast<UChannelTestControl>(Server->NewChannel(EChannelType::Control, true, 0));
            ClientControl = Cast<UChannelTestControl>(Client->NewChannel(EChannelType::Control, true, 0));
        }

        void TearDown() override
        {
            // Connections are cleaned up while the drivers still have their World, and the channel
            // classes are restored before the base tear-down. Looping tests call TearDown then
            // SetUp, so each case starts on a fresh pair.
            Server->Cleanup();
            Client->Cleanup();
            ServerDriver->World = nullptr;
            ClientDriver->World = nullptr;
            SavedChannelClasses.Restore();
            ActorTest::ActorTestBase::TearDown();
        }

        // Sets an int console variable for the scope, then puts value and flags back.
        struct FScopedConsoleInt
        {
            FScopedConsoleInt(IConsoleVariable* InVariable, int32 Value)
                : Variable(InVariable), SavedFlags(InVariable->GetFlagWord()), SavedValue(InVariable->GetIntValue())
            {
                Variable->SetValue(*FString::Printf(TEXT("%d"), Value), EConsoleSetBy::Code);
            }
            ~FScopedConsoleInt()
            {
                Variable->SetValue(*FString::Printf(TEXT("%d"), SavedValue), EConsoleSetBy::Code);
                Variable->SetFlagWord(SavedFlags);
            }
            IConsoleVariable* Variable;
            uint32 SavedFlags;
            int32 SavedValue;
        };

        // Everything sent either way arrives, acknowledgements included.
        void Pump()
        {
            // Two rounds: a reply the client sends in round one is delivered to the server at the
            // end of that round, and whatever the server sends back arrives in round two.
            for (int32 Round = 0; Round < 2; ++Round)
            {
                Server->FlushPacket();
                Server->Deliver();
                Client->FlushPacket();
                Client->Deliver();
            }
        }

        // A server channel for Actor, replicated once and delivered.
        UActorChannel* OpenServerChannel(AActor* Actor)
        {
            UActorChannel* Channel = Cast<UActorChannel>(Server->NewChannel(EChannelType::Actor, true));
            // Null when the connection hands back no actor channel; every caller asserts on the
            // result.
            if (Channel == nullptr)
            {
                return nullptr;
            }
            Channel->SetChannelActor(Actor);
            // A fresh channel always has its opening to write, so the first replication is
            // expected to send.
            EXPECT_TRUE(Channel->ReplicateActor());
            Pump();
            return Channel;
        }

        UActorChannel* ClientChannelAt(int32 Index)
        {
            // Both ends use the same index for a channel, so a server channel's ChIndex finds its
            // client counterpart. Cast gives null for an empty slot or for a channel that is not
            // an actor channel.
            return Cast<UActorChannel>(Client->ChannelTable[Index]);
        }

        // Sends Payload on the server's channel as one reliable bunch (opening it if it never sent).
        void SendRaw(UActorChannel* Channel, const FBitWriter& Payload)
        {
            // Built by hand and bypassing the replicators: the payload's bits are the whole
            // content. Reliable, so the client handles it in order and the channel keeps a record
            // of it.
            FOutgoingBunch Bunch(Channel, false);
            Bunch.bReliable = 1;
            Bunch.SerializeBits(const_cast<uint8*>(Payload.GetData()), Payload.GetNumBits());
            Channel->SendBunch(&Bunch, false);
            Pump();
        }

        // Reliable records of Channel that carry content (export bunches left out).
        static int32 CountContentRecords(const UActorChannel* Channel)
        {
            int32 Count = 0;
            // Walks the list of unacknowledged reliable records. Records flagged bHasNetGUIDs
            // carry GUID exports rather than actor content, so they are skipped.
            for (const FOutgoingBunch* Out = Channel->UnackedOut; Out != nullptr; Out = Out->Next)
            {
                Count += Out->bHasNetGUIDs ? 0 : 1;
            }
            return Count;
        }

        // Looked up through the server's GUID cache. Tests compare the result with the GUID the
        // client received, or write it into hand-made data.
        FNetworkGUID ServerGuidOf(UObject* Object) { return ServerDriver->NetGuidCache->AcquireGUID(Object); }

        UNetTestDriver* ServerDriver = nullptr;
        UNetTestDriver* ClientDriver = nullptr;
        UNetTestConnection* Server = nullptr;
        UNetTestConnection* Client = nullptr;
        UChannelTestControl* ServerControl = nullptr;
        UChannelTestControl* ClientControl = nullptr;
        FNetTestNotify ServerNotify;
        FNetTestNotify ClientNotify;
        // Holds the channel classes in use before SetUp, for TearDown to put back.
        FSavedChannelClasses SavedChannelClasses;
    };
} // namespace

TEST_F(ActorChannelTest, TheOpeningBunchSpawnsTheClientsCopyAndUpdatesFollow)
{
    // The opening bunch must carry Health = 40, since the copy is spawned with it.
    AChannelTestActor* Actor = Spawn<AChannelTestActor>();
    Actor->Health = 40;
    UActorChannel* Channel = OpenServerChannel(Actor);
    ASSERT_NE(Channel, nullptr);
    EXPECT_TRUE(Channel->OpenAcked);
    // Each end maps an actor to its channel: the server by its own actor, the client by the copy.
    EXPECT_EQ(Server->ActorChannelMap.FindRef(TWeakObjectPtr<AActor>(Actor)), Channel);

    UActorChannel* Remote = ClientChannelAt(Channel->ChIndex);
    ASSERT_NE(Remote, nullptr);
    AChannelTestActor* Copy = Cast<AChannelTestActor>(Remote->Actor);
    ASSERT_NE(Copy, nullptr);
    EXPECT_NE(Copy, Actor);
    EXPECT_EQ(Copy->Health, 40);
    // The copy is tied to the original through the GUID the server assigned.
    EXPECT_EQ(Remote->ActorNetGUID, ServerGuidOf(Actor));
    EXPECT_EQ(Client->ActorChannelMap.FindRef(TWeakObjectPtr<AActor>(Copy)), Remote);

    // Nothing changed: nothing is sent. A change travels on the same channel.
    EXPECT_FALSE(Channel->ReplicateActor());
    Actor->Health = 12;
    // Health going from 40 to 12 is the only difference, so one update travels on the channel that
    // is already open.
    EXPECT_TRUE(Channel->ReplicateActor());
    Pump();
    EXPECT_EQ(Copy->Health, 12);
    // Ready shows the client read the update without closing the connection.
    EXPECT_EQ(Client->State, USOCK_Ready);

    // The server closes the channel: the client's copy is destroyed.
    Channel->Close();
    Pump();
    // Closing empties both maps. Only the client's copy is destroyed; the server's actor remains.
    EXPECT_TRUE(Copy->IsPendingKill());
    EXPECT_FALSE(Actor->IsPendingKill());
    EXPECT_EQ(Client->ActorChannelMap.Num(), 0);
    EXPECT_EQ(Server->ActorChannelMap.Num(), 0);
}

TEST_F(ActorChannelTest, ATemporaryActorIsSentOnceUnreliablyAndItsChannelGoesWithTheAck)
{
    AChannelTestTemporary* Actor = Spawn<AChannelTestTemporary>();
    // Opened directly, not through OpenServerChannel, so its state can be checked before anything
    // is pumped.
    UActorChannel* Channel = Cast<UActorChannel>(Server->NewChannel(EChannelType::Actor, true));
    ASSERT_NE(Channel, nullptr);
    // Saved because the channel leaves the table once the opening is acknowledged.
    const int32 Index = Channel->ChIndex;
    Channel->SetChannelActor(Actor);
    ASSERT_TRUE(Channel->ReplicateActor());
    // Unreliable: no record waits for its acknowledgement; the channel is closing at once.
    EXPECT_EQ(Channel->UnackedOut, nullptr);
    EXPECT_TRUE(Channel->Closing);
    EXPECT_TRUE(Channel->bTemporaryOpen);
    EXPECT_TRUE(Server->SentTemporaries.Contains(Actor));
    // Still in the table: it waits for the acknowledgement before it goes.
    EXPECT_EQ(Server->ChannelTable[Index], Channel);

    Pump();
    // The acknowledgement that Pump brings back frees the slot and destroys the server's channel.
    EXPECT_EQ(Server->ChannelTable[Index], nullptr);
    EXPECT_TRUE(Channel->IsPendingKill());
    // The client's copy outlives its channel: a temporary actor is not destroyed on close.
    AChannelTestTemporary* Copy = nullptr;
    for (AActor* Candidate : World->PersistentLevel->Actors)
    {
        // Original and copy live in the same level, so the copy is the instance of the temporary
        // class that is not the original.
        if (Candidate != nullptr && Candidate != Actor && Candidate->IsA(AChannelTestTemporary::StaticClass()))
        {
            Copy = static_cast<AChannelTestTemporary*>(Candidate);
        }
    }
    ASSERT_NE(Copy, nullptr);
    EXPECT_FALSE(Copy->IsPendingKill());
    // The client's slot is freed as well, although its actor lives on.
    EXPECT_EQ(Client->ChannelTable[Index], nullptr);
}

TEST_F(ActorChannelTest, SubObjectsAreAnnouncedCreatedAndDeletedByTheServersWord)
{
    AChannelTestActor* Actor = Spawn<AChannelTestActor>();
    UActorChannel* Channel = OpenServerChannel(Actor);
    ASSERT_NE(Channel, nullptr);
    UActorChannel* Remote = ClientChannelAt(Channel->ChIndex);
    ASSERT_NE(Remote, nullptr);
    AActor* Copy = Remote->Actor;
    ASSERT_NE(Copy, nullptr);

    // A new component equal to its defaults: nothing of it changed, yet a block announces it,
    // in a reliable bunch.
    UChannelTestQuietComponent* Component = NewObject<UChannelTestQuietComponent>(Actor);
    // Registered and marked replicated before the channel looks again, so the channel's next
    // ReplicateActor finds it new.
    Component->RegisterComponent();
    Component->SetIsReplicated(true);
    // Zero here because OpenServerChannel's pump got the opening records acknowledged, so any
    // record counted next is new.
    ASSERT_EQ(CountContentRecords(Channel), 0);
    ASSERT_TRUE(Channel->ReplicateActor());
    EXPECT_EQ(CountContentRecords(Channel), 1) << "the announcing bunch is reliable";
    Pump();
    // SpawnedSubObjects lists the components the client created on the server's word.
    ASSERT_EQ(Remote->SpawnedSubObjects.Num(), 1);
    UChannelTestQuietComponent* CopyComponent = Cast<UChannelTestQuietComponent>(Remote->SpawnedSubObjects[0].Get());
    ASSERT_NE(CopyComponent, nullptr);
    // The copy's component gets the client's copy as its outer and joins its replicated
    // components, as on the server.
    EXPECT_EQ(CopyComponent->GetOuter(), Copy);
    EXPECT_TRUE(Copy->GetReplicatedComponents().Contains(CopyComponent));
    // Known now: the next pass has nothing to say about it.
    EXPECT_FALSE(Channel->ReplicateActor());

    // Gone on the server: one deletion block; the client's copy is destroyed.
    Component->DestroyComponent();
    // The deletion counts as something to send, even though no property changed.
    ASSERT_TRUE(Channel->ReplicateActor());
    // One replicator remains after the deletion pass; the deleted component's does not stay on the
    // channel.
    EXPECT_EQ(Channel->Replicators.Num(), 1);
    Pump();
    EXPECT_TRUE(CopyComponent->IsPendingKill());
    EXPECT_EQ(Remote->SpawnedSubObjects.Num(), 0);
    // Deleting a sub-object leaves its outer actor alone.
    EXPECT_FALSE(Copy->IsPendingKill());
    EXPECT_EQ(Client->State, USOCK_Ready);
    // With nothing left to announce or delete, the next pass sends nothing.
    EXPECT_FALSE(Channel->ReplicateActor());
}

TEST_F(ActorChannelTest, MalformedContentBlockHeadersCloseTheConnection)
{
    struct FCase
    {
        const char* What;
        // Writes one block header, references through the server's package map.
        std::function<void(FOutgoingBunch&, AActor*)> Write;
    };
    // Each writer produces a header the client must refuse. The case text says what each header
    // claims.
    const FCase Cases[] = {
        {"an actor named as a sub-object",
         [](FOutgoingBunch& B, AActor* Actor) { B.AppendBit(false); UObject* Named = Actor; B << Named; B.AppendBit(true); }},
        {"a header cut after its first bit", [](FOutgoingBunch& B, AActor*) { B.AppendBit(false); }},
        {"an unknown object claimed stably named",
         [](FOutgoingBunch& B, AActor*) { B.AppendBit(false); uint32 G = 5000; B << G; B.AppendBit(true); B.AppendBit(false); }},
        {"a sub-object of the object base class",
         [](FOutgoingBunch& B, AActor*) {
             B.AppendBit(false);
             uint32 G = 5002;
             B << G;
             B.AppendBit(false);
             UObject* Class = UObject::StaticClass();
             // The class goes out as an object reference through the server's package map, so the
             // client can resolve it. Refusal has to come from what the class is, not from failing
             // to find it.
             B << Class;
         }},
        {"a sub-object of an actor class",
         [](FOutgoingBunch& B, AActor*) {
             B.AppendBit(false);
             uint32 G = 5004;
             B << G;
             B.AppendBit(false);
             // A class the client knows, but an actor class, named for a sub-object of the
             // channel's actor.
             UObject* Class = AChannelTestActor::StaticClass();
             B << Class;
         }},
    };
    for (const FCase& Case : Cases)
    {
        // A refused header closes the client's connection, so each case runs on a fresh pair.
        TearDown();
        SetUp();
        AChannelTestActor* Actor = Spawn<AChannelTestActor>();
        UActorChannel* Channel = OpenServerChannel(Actor);
        ASSERT_NE(Channel, nullptr) << Case.What;
        ASSERT_NE(ClientChannelAt(Channel->ChIndex), nullptr) << Case.What;
        // Created after the channel is open, so the count covers only what the malformed bunch
        // causes: one refusal line per case.
        FNetLogCapture Log;
        FOutgoingBunch Bunch(Channel, false);
        Bunch.bReliable = 1;
        Case.Write(Bunch, Actor);
        // Sent as a whole content bunch on the open channel, so the client reads it as a block
        // header.
        Channel->SendBunch(&Bunch, false);
        Pump();
        EXPECT_EQ(Client->State, USOCK_Closed) << Case.What;
        EXPECT_EQ(Log.CountLines({TEXT("refused content block header")}), 1) << Case.What;
    }
}

TEST_F(ActorChannelTest, MustBeMappedGUIDsFromAClientCloseItsConnection)
{
    AChannelTestActor* Actor = Spawn<AChannelTestActor>();
    UActorChannel* Channel = OpenServerChannel(Actor);
    ASSERT_NE(Channel, nullptr);
    UActorChannel* Remote = ClientChannelAt(Channel->ChIndex);
    ASSERT_NE(Remote, nullptr);
    FNetLogCapture Log;
    // Sent the wrong way: from the client's end of the channel to the server.
    FOutgoingBunch Bunch(Remote, false);
    Bunch.bReliable = 1;
    // The list written below is a 16-bit count followed by that many 32-bit GUIDs.
    Bunch.bHasMustBeMappedGUIDs = 1;
    uint16 Count = 1;
    uint32 Guid = 7;
    Bunch << Count << Guid;
    Remote->SendBunch(&Bunch, false);
    Pump();
    // The server closes the client's connection and logs one line saying why.
    EXPECT_EQ(Server->State, USOCK_Closed);
    EXPECT_EQ(Log.CountLines({TEXT("must-be-mapped GUIDs to the server")}), 1);
}

TEST_F(ActorChannelTest, AnOpeningBunchNamingNothingIsAnsweredByActorChannelFailure)
{
    UActorChannel* Channel = Cast<UActorChannel>(Server->NewChannel(EChannelType::Actor, true));
    ASSERT_NE(Channel, nullptr);
    // A dynamic GUID whose archetype is none: nothing the client can find or spawn.
    FBitWriter Payload(0, true);
    uint32 Guid = 80;
    Payload << Guid;
    uint32 NoArchetype = 0;
    Payload << NoArchetype;
    FVector_NetQuantize10 Zero;
    FRotator NoRotation(0.f, 0.f, 0.f);
    bool bOk = true;
    // A separate package-map writer, because NetSerialize takes that type; its bits are then
    // appended to the plain payload.
    FPackageMapBitWriter Spawn(nullptr, 0, true);
    // After the GUID and archetype come a zero vector, a zero rotation and another zero vector, in
    // the layout of new-actor data.
    Zero.NetSerialize(Spawn, nullptr, bOk);
    NoRotation.NetSerialize(Spawn, nullptr, bOk);
    Zero.NetSerialize(Spawn, nullptr, bOk);
    Payload.SerializeBits(const_cast<uint8*>(Spawn.GetData()), Spawn.GetNumBits());
    // Counted before sending: the rejected opening must spawn nothing.
    const int32 ActorsBefore = World->CountActors();
    SendRaw(Channel, Payload);

    UActorChannel* Remote = ClientChannelAt(Channel->ChIndex);
    ASSERT_NE(Remote, nullptr);
    // The client marks its channel rejected and reports this over its control channel. The one
    // message recorded is ActorChannelFailure, and its parameter is the channel index.
    EXPECT_TRUE(Remote->bRejected);
    EXPECT_EQ(Remote->Actor, nullptr);
    EXPECT_EQ(World->CountActors(), ActorsBefore);
    ASSERT_EQ(ServerControl->Messages.Num(), 1);
    EXPECT_EQ(ServerControl->Messages[0].Key, uint8(EControlMessage::ActorChannelFailure));
    EXPECT_EQ(ServerControl->Messages[0].Value, Channel->ChIndex);

    // Later bunches on the rejected channel are ignored, however they read.
    FBitWriter Garbage(0, true);
    // A single bit that reads as nothing valid. The rejected channel drops it, so the connection
    // stays ready and no second failure is sent.
    Garbage.AppendBit(false);
    SendRaw(Channel, Garbage);
    EXPECT_EQ(Client->State, USOCK_Ready);
    EXPECT_EQ(ServerControl->Messages.Num(), 1);
}

TEST_F(ActorChannelTest, ADormantCloseKeepsTheActorAndItsReplicatorsOnlyWhileValidating)
{
    // Run once with validation off and once with it on, each pass on a fresh connection pair.
    for (const int32 Validate : {0, 1})
    {
        TearDown();
        SetUp();
        // Scoped to the loop body, so the variable is restored before the next TearDown.
        FScopedConsoleInt Setting(ObjectReplicatorConsoleVariables::CVarNetDormancyValidate.AsVariable(), Validate);
        AChannelTestActor* Actor = Spawn<AChannelTestActor>();
        UActorChannel* Channel = OpenServerChannel(Actor);
        ASSERT_NE(Channel, nullptr);
        UActorChannel* Remote = ClientChannelAt(Channel->ChIndex);
        ASSERT_NE(Remote, nullptr);
        AActor* Copy = Remote->Actor;
        // Kept for a pointer comparison with the replicator a later channel gets.
        FObjectReplicator* Replicator = Channel->OwnReplicator;
        ASSERT_NE(Replicator, nullptr);

        // Dormancy takes two steps: StartBecomingDormant only marks it pending, and BecomeDormant
        // completes it and detaches the actor.
        Channel->StartBecomingDormant();
        EXPECT_TRUE(Channel->bDormancyPending);
        Channel->BecomeDormant();
        EXPECT_FALSE(Channel->bDormancyPending);
        EXPECT_EQ(Channel->Actor, nullptr);
        EXPECT_TRUE(Server->DormantSet.Contains(Actor)) << Validate;
        EXPECT_EQ(Server->ActorChannelMap.Num(), 0) << Validate;
        TSharedPtr<FObjectReplicator>* Kept = Server->DormantReplicators.Find(TWeakObjectPtr<UObject>(Actor));
        // The replicator is kept in DormantReplicators only with validation on (1). With 0 the
        // lookup finds nothing.
        EXPECT_EQ(Kept != nullptr, Validate > 0) << Validate;
        Pump();
        // The client keeps its copy of a dormant actor.
        EXPECT_FALSE(Copy->IsPendingKill()) << Validate;
        EXPECT_TRUE(Client->DormantSet.Contains(Copy)) << Validate;

        // A later channel takes the kept replicator back.
        UActorChannel* Again = Cast<UActorChannel>(Server->NewChannel(EChannelType::Actor, true));
        ASSERT_NE(Again, nullptr);
        // Setting the actor takes it out of the dormant set. With validation on, the kept
        // replicator comes back as the same pointer; in both cases DormantReplicators ends empty.
        Again->SetChannelActor(Actor);
        EXPECT_FALSE(Server->DormantSet.Contains(Actor)) << Validate;
        EXPECT_EQ(Again->OwnReplicator == Replicator, Validate > 0) << Validate;
        EXPECT_EQ(Server->DormantReplicators.Num(), 0) << Validate;
    }
}

TEST_F(ActorChannelTest, ADormantChannelFinishesItsHeldBunchesBeforeANewerChannelForTheActor)
{
    AChannelTestActor* Actor = Spawn<AChannelTestActor>();
    Actor->Health = 1;
    UActorChannel* Channel = OpenServerChannel(Actor);
    ASSERT_NE(Channel, nullptr);
    UActorChannel* Old = ClientChannelAt(Channel->ChIndex);
    ASSERT_NE(Old, nullptr);
    AChannelTestActor* Copy = Cast<AChannelTestActor>(Old->Actor);
    ASSERT_NE(Copy, nullptr);

    // A GUID the client is still loading must be mapped before the next update.
    const FNetworkGUID Loading{1001};
    FNetGUIDCacheEntry Entry;
    Entry.PathName = FName(TEXT("StillLoading"));
    Entry.bPending = 1;
    // A cache entry marked pending makes the client treat this GUID as still loading.
    ClientDriver->NetGuidCache->ObjectLookup.Add(Loading, Entry);
    // Makes the next update carry the GUID as must-be-mapped, so the client holds that bunch
    // instead of applying it.
    Channel->HeldMustBeMappedGuids.Add(Loading);
    Actor->Health = 2;
    ASSERT_TRUE(Channel->ReplicateActor());
    Pump();
    EXPECT_EQ(Old->HeldBunches.Num(), 1);
    // Held, not applied: Health stays at 1 while the held bytes count on the connection.
    EXPECT_EQ(Copy->Health, 1);
    EXPECT_GT(Client->HeldActorBunchBytes, 0);

    // Dormant while holding: the old channel lives on, detached, under index -1.
    Channel->BecomeDormant();
    Pump();
    // The old client channel leaves the channel table (index -1). It is kept in
    // KeepProcessingActorChannelBunchesMap under the actor's GUID, so its held bunch can still be
    // applied.
    EXPECT_EQ(Old->ChIndex, -1);
    EXPECT_FALSE(Old->IsPendingKill());
    EXPECT_EQ(Client->KeepProcessingActorChannelBunchesMap.FindRef(Old->ActorNetGUID), Old);
    EXPECT_FALSE(Copy->IsPendingKill());

    // A newer channel for the same actor holds its bunches while the old one finishes.
    UActorChannel* Newer = OpenServerChannel(Actor);
    ASSERT_NE(Newer, nullptr);
    UActorChannel* NewRemote = ClientChannelAt(Newer->ChIndex);
    ASSERT_NE(NewRemote, nullptr);
    // The newer channel's opening names the same GUID. While the old channel is still processing,
    // the new one holds its bunch and has no actor.
    EXPECT_EQ(NewRemote->Actor, nullptr);
    EXPECT_EQ(NewRemote->HeldBunches.Num(), 1);
    // A tick while the GUID is still pending changes nothing.
    Client->Tick();
    EXPECT_EQ(NewRemote->Actor, nullptr);
    EXPECT_EQ(Copy->Health, 1);

    // Loaded: the old channel applies its bunch and goes; then the newer one takes the actor.
    ClientDriver->NetGuidCache->ObjectLookup.Find(Loading)->bPending = 0;
    ClientDriver->NetGuidCache->ObjectLookup.Find(Loading)->bBroken = 1;
    // First tick: the old channel applies Health 2 and is destroyed, which empties the
    // keep-processing map.
    Client->Tick();
    EXPECT_EQ(Copy->Health, 2);
    EXPECT_TRUE(Old->IsPendingKill());
    EXPECT_EQ(Client->KeepProcessingActorChannelBunchesMap.Num(), 0);
    // Second tick: the newer channel applies its held bunch, takes the same copy and becomes the
    // mapped channel. No held bytes remain.
    Client->Tick();
    EXPECT_EQ(NewRemote->Actor, Copy);
    EXPECT_EQ(NewRemote->HeldBunches.Num(), 0);
    EXPECT_EQ(Client->ActorChannelMap.FindRef(TWeakObjectPtr<AActor>(Copy)), NewRemote);
    EXPECT_EQ(Client->HeldActorBunchBytes, 0);
    EXPECT_EQ(Client->State, USOCK_Ready);
}

TEST_F(ActorChannelTest, HeldBunchesBeyondTheBoundCloseTheClientsConnection)
{
    // Held bunches may total at most 64 bytes for this test.
    FScopedConsoleInt Bound(ActorChannelConsoleVariables::CVarMaxHeldActorBunchBytes.AsVariable(), 64);
    AChannelTestActor* Actor = Spawn<AChannelTestActor>();
    UActorChannel* Channel = OpenServerChannel(Actor);
    ASSERT_NE(Channel, nullptr);
    UActorChannel* Remote = ClientChannelAt(Channel->ChIndex);
    ASSERT_NE(Remote, nullptr);

    const FNetworkGUID Loading{1003};
    FNetGUIDCacheEntry Entry;
    Entry.PathName = FName(TEXT("StillLoading"));
    Entry.bPending = 1;
    ClientDriver->NetGuidCache->ObjectLookup.Add(Loading, Entry);
    FNetLogCapture Log;
    // Each update carries the loading GUID, so each one adds a held bunch. The loop stops as soon
    // as the client closes; 40 updates is only a cap.
    for (int32 Update = 1; Update <= 40 && Client->State != USOCK_Closed; ++Update)
    {
        Channel->HeldMustBeMappedGuids.Add(Loading);
        Actor->Health = Update;
        Channel->ReplicateActor();
        Pump();
    }
    EXPECT_EQ(Client->State, USOCK_Closed);
    // One log line names the variable, and the held total never went over 64.
    EXPECT_EQ(Log.CountLines({TEXT("net.MaxHeldActorBunchBytes")}), 1);
    EXPECT_LE(Client->HeldActorBunchBytes, 64);
}

TEST_F(ActorChannelTest, ReplicateActorEnteredAgainFromInsideReturnsFalse)
{
    AChannelTestActor* Actor = Spawn<AChannelTestActor>();
    UActorChannel* Channel = Cast<UActorChannel>(Server->NewChannel(EChannelType::Actor, true));
    ASSERT_NE(Channel, nullptr);
    Channel->SetChannelActor(Actor);
    // The hook is set only for this one call.
    Actor->ReentryChannel = Channel;
    EXPECT_TRUE(Channel->ReplicateActor());
    Actor->ReentryChannel = nullptr;
    // The inner call, made while the new-actor data was being written, returned false exactly
    // once.
    EXPECT_EQ(Actor->ReentryResults, (TArray<bool>{false}));
    // The guard flag is cleared once the outer call returns.
    EXPECT_FALSE(Channel->bReplicatingNow);
    // Only the outer replication sent a bunch.
    EXPECT_EQ(CountContentRecords(Channel), 1);
}

TEST_F(ActorChannelTest, AnAutonomousProxyReplicatesAsSimulatedToOtherConnections)
{
    AChannelTestActor* Actor = Spawn<AChannelTestActor>();
    Actor->SetAutonomousProxy(true);
    // The server-side remote role before replication, to compare with after.
    ASSERT_EQ(Actor->GetRemoteRole(), ROLE_AutonomousProxy);
    UActorChannel* Channel = OpenServerChannel(Actor);
    ASSERT_NE(Channel, nullptr);
    // Restored after the replication.
    EXPECT_EQ(Actor->GetRemoteRole(), ROLE_AutonomousProxy);
    AActor* Copy = ClientChannelAt(Channel->ChIndex)->Actor;
    ASSERT_NE(Copy, nullptr);
    // The copy on this connection comes out simulated, not autonomous.
    EXPECT_EQ(Copy->Role, ROLE_SimulatedProxy);
}

TEST_F(ActorChannelTest, DestroyingARemotePlayersControllerClosesItsConnectionInstead)
{
    StartPlay();
    APlayerController* Controller = Spawn<APlayerController>();
    ASSERT_NE(Controller, nullptr);
    // Linking controller and connection both ways makes it a remote player's controller.
    Controller->Player = Server;
    Server->PlayerController = Controller;

    // DestroyActor refuses. Instead it marks the connection for destruction and starts closing the
    // server's control channel.
    EXPECT_FALSE(World->DestroyActor(Controller));
    EXPECT_FALSE(Controller->IsPendingKill());
    EXPECT_TRUE(Server->PendingDestroy);
    EXPECT_TRUE(ServerControl->Closing);
    Pump();
    EXPECT_EQ(Client->ChannelTable[0], nullptr) << "the client's control channel closed with it";

    // Already closed: still refused, nothing more happens.
    Server->State = USOCK_Closed;
    EXPECT_FALSE(World->DestroyActor(Controller));
    EXPECT_FALSE(Controller->IsPendingKill());

    // A controller without a remote player is destroyed as any actor.
    Controller->Player = nullptr;
    // With no player, DestroyActor returns true and the controller is pending kill.
    EXPECT_TRUE(World->DestroyActor(Controller));
    EXPECT_TRUE(Controller->IsPendingKill());
}

TEST_F(ActorChannelTest, DestroyingAnActorClosesItsChannelsThroughTheNetDriver)
{
    StartPlay();
    // The world needs the server driver for destruction to reach the actor's channels. It is reset
    // right after, so later steps and TearDown never see it.
    World->NetDriver = ServerDriver;
    AChannelTestActor* Actor = Spawn<AChannelTestActor>();
    UActorChannel* Channel = OpenServerChannel(Actor);
    ASSERT_NE(Channel, nullptr);
    AActor* Copy = ClientChannelAt(Channel->ChIndex)->Actor;
    ASSERT_NE(Copy, nullptr);
    EXPECT_TRUE(World->DestroyActor(Actor));
    World->NetDriver = nullptr;
    // The destruction started closing the channel; Pump carries the close to the client, which
    // destroys the copy.
    EXPECT_TRUE(Channel->Closing);
    Pump();
    EXPECT_TRUE(Copy->IsPendingKill());
}

TEST_F(ActorChannelTest, AClientLevelKeepsOnlyActorsThatLoadOnClients)
{
    struct FCase
    {
        const char* What;
        bool bNetLoadOnClient;
        bool bDestroyed;
    };
    const FCase Cases[] = {
        {"loads on clients: roles exchanged once", true, false},
        {"server only: destroyed", false, true},
    };
    for (const FCase& Case : Cases)
    {
        // Loaded with the level: present, not initialised yet.
        AChannelTestActor* Actor = Spawn<AChannelTestActor>();
        ASSERT_NE(Actor, nullptr);
        // Reset to the state of an actor loaded with a level: not initialised, roles not yet
        // exchanged, and authority roles as level data holds them.
        Actor->bActorInitialized = false;
        Actor->bExchangedRoles = false;
        Actor->Role = ROLE_Authority;
        Actor->RemoteRole = ROLE_SimulatedProxy;
        Actor->bNetLoadOnClient = Case.bNetLoadOnClient;
        // The world's driver is a client's.
        World->NetDriver = ClientDriver;
        // Prepared twice to show roles are exchanged only once. A second swap would turn simulated
        // and authority back into authority and simulated.
        World->PersistentLevel->PrepareActorsForNetwork();
        World->PersistentLevel->PrepareActorsForNetwork();
        World->NetDriver = nullptr;
        EXPECT_EQ(Actor->IsPendingKill(), Case.bDestroyed) << Case.What;
        // bNetStartup follows bNetLoadOnClient in both cases.
        EXPECT_EQ(Actor->bNetStartup, Case.bNetLoadOnClient) << Case.What;
        if (!Case.bDestroyed)
        {
            EXPECT_EQ(Actor->Role, ROLE_SimulatedProxy) << Case.What;
            EXPECT_EQ(Actor->GetRemoteRole(), ROLE_Authority) << Case.What;
        }
    }
}

TEST_F(ActorChannelTest, RemoteCallsReachTheClientsCopy)
{
    struct FAmountParms
    {
        // The parameter layout of both remote functions: one int32.
        int32 Amount = 0;
    };
    AChannelTestActor* Actor = Spawn<AChannelTestActor>();
    // Tells the server connection that the world's package is loaded and visible on its client.
    Server->WorldPackageName = World->GetOutermost()->GetFName();
    Server->VisibleLevelNames.Add(Server->WorldPackageName);
    UFunction* Ping = AChannelTestActor::StaticClass()->FindFunctionByName(FName(TEXT("ClientPing")));
    UFunction* Wave = AChannelTestActor::StaticClass()->FindFunctionByName(FName(TEXT("AllWave")));
    ASSERT_NE(Ping, nullptr);
    ASSERT_NE(Wave, nullptr);
    // Received calls run only in a world whose actors are prepared.
    StartPlay();

    // A reliable call on an actor the client has never seen: the actor goes first.
    FAmountParms Parms;
    Parms.Amount = 5;
    ServerDriver->SendRemoteFunction(Actor, nullptr, Server, Ping, &Parms, nullptr, nullptr, true);
    Pump();
    // SendRemoteFunction opened this channel, so it is looked up rather than held.
    UActorChannel* Channel = Server->ActorChannelMap.FindRef(TWeakObjectPtr<AActor>(Actor));
    ASSERT_NE(Channel, nullptr);
    UActorChannel* Remote = ClientChannelAt(Channel->ChIndex);
    ASSERT_NE(Remote, nullptr);
    AChannelTestActor* Copy = Cast<AChannelTestActor>(Remote->Actor);
    ASSERT_NE(Copy, nullptr);
    // The call ran on the copy only; the server's actor records nothing.
    EXPECT_EQ(Copy->Calls, (TArray<int32>{5}));
    EXPECT_TRUE(Actor->Calls.IsEmpty());

    // An unreliable multicast waits for the actor's next replication (sent with room to send).
    Server->FlushPacket();
    Server->QueuedSendBytes = 0;
    Parms.Amount = 3;
    // Same flag as the reliable call, but AllWave is an unreliable multicast, so it does not go
    // out on its own.
    ServerDriver->SendRemoteFunction(Actor, nullptr, Server, Wave, &Parms, nullptr, nullptr, true);
    Pump();
    EXPECT_EQ(Copy->Calls, (TArray<int32>{5}));
    EXPECT_TRUE(Channel->ReplicateActor());
    Pump();
    // The next ReplicateActor carries the queued call, which appends -3 after 5.
    EXPECT_EQ(Copy->Calls, (TArray<int32>{5, -3}));
    EXPECT_EQ(Client->State, USOCK_Ready);
}

TEST_F(ActorChannelTest, TheConsoleCommandsWorkOnTheWorldsConnection)
{
    StartPlay();
    AChannelTestActor* Actor = Spawn<AChannelTestActor>();
    UActorChannel* Channel = OpenServerChannel(Actor);
    ASSERT_NE(Channel, nullptr);
    FNetLogCapture Output;

    // Without a net driver nothing is listed or destroyed.
    Server->DormantSet.Add(Actor);
    // With no driver on the world the commands still report handled (true) but have nothing to act
    // on. The dormant actor survives and no line lists its GUID as Dynamic.
    EXPECT_TRUE(FConsoleManager::Get().ProcessConsoleInput(TEXT("net.DeleteDormantActor"), Output, World));
    EXPECT_FALSE(Actor->IsPendingKill());
    EXPECT_TRUE(FConsoleManager::Get().ProcessConsoleInput(TEXT("net.ListNetGUIDs"), Output, World));
    const FString GuidText = FString::Printf(TEXT("%u"), ServerGuidOf(Actor).Value);
    EXPECT_EQ(Output.CountLines({*GuidText, TEXT("Dynamic")}), 0);

    // The server's driver: its first client connection.
    World->NetDriver = ServerDriver;
    EXPECT_TRUE(FConsoleManager::Get().ProcessConsoleInput(TEXT("net.ListNetGUIDs"), Output, World));
    EXPECT_EQ(Output.CountLines({*GuidText, TEXT("Dynamic"), *Actor->GetName()}), 1);
    EXPECT_TRUE(FConsoleManager::Get().ProcessConsoleInput(TEXT("net.ListActorChannels"), Output, World));
    EXPECT_TRUE(FConsoleManager::Get().ProcessConsoleInput(TEXT("net.DeleteDormantActor"), Output, World));
    World->NetDriver = nullptr;
    EXPECT_TRUE(Actor->IsPendingKill());
}

TEST_F(ActorChannelTest, AChannelForADestroyedActorSendsOneReliableBunchThatOpensAndCloses)
{
    AChannelTestActor* Gone = Spawn<AChannelTestActor>();
    // The actor itself stays alive; only its GUID, level and name go into the destruction info.
    FActorDestructionInfo Info;
    Info.NetGUID = ServerGuidOf(Gone);
    Info.Level = TWeakObjectPtr<UObject>(Gone->GetOuter());
    Info.PathName = Gone->GetName();
    UActorChannel* Channel = Cast<UActorChannel>(Server->NewChannel(EChannelType::Actor, true));
    ASSERT_NE(Channel, nullptr);
    // A destroy channel writes at once and starts closing.
    Channel->SetChannelActorForDestroy(&Info);
    EXPECT_TRUE(Channel->Closing);
    int32 Records = 0;
    for (const FOutgoingBunch* Out = Channel->UnackedOut; Out != nullptr; Out = Out->Next)
    {
        // Export records are skipped. The one content record must be reliable and must both open
        // and close the channel.
        if (!Out->bHasNetGUIDs)
        {
            ++Records;
            EXPECT_TRUE(Out->bOpen && Out->bClose && Out->bReliable);
            // The reference starts with the actor's GUID.
            FBitReader Reader(Out->GetData(), Out->GetNumBits());
            uint32 Guid = 0;
            // Reads the first 32 bits of the record as a GUID value.
            Reader << Guid;
            EXPECT_EQ(Guid, Info.NetGUID.Value);
        }
    }
    EXPECT_EQ(Records, 1);

    // A closing channel sends nothing more.
    const int32 Sent = Channel->NumOutRec;
    Channel->SetChannelActorForDestroy(&Info);
    EXPECT_EQ(Channel->NumOutRec, Sent);
}

TEST_F(ActorChannelTest, FlushingDormancyStopsAChannelOnItsWayToDormancy)
{
    AChannelTestActor* Actor = Spawn<AChannelTestActor>();
    UActorChannel* Channel = OpenServerChannel(Actor);
    ASSERT_NE(Channel, nullptr);
    Channel->StartBecomingDormant();
    ASSERT_TRUE(Channel->bDormancyPending);
    // Flushing through the driver clears the pending dormancy, so the channel stays active.
    ServerDriver->FlushActorDormancy(Actor);
    EXPECT_FALSE(Channel->bDormancyPending);
    EXPECT_FALSE(Channel->Dormant);
    // The channel's tick no longer takes it dormant.
    Channel->Tick();
    EXPECT_EQ(Channel->Actor, Actor);
    EXPECT_FALSE(Server->DormantSet.Contains(Actor));
}

TEST_F(ActorChannelTest, AServerNeverSpawnsFromAClientsNewActorData)
{
    // The server knows the archetype's GUID once it has sent an actor of the class.
    AChannelTestActor* Actor = Spawn<AChannelTestActor>();
    ASSERT_NE(OpenServerChannel(Actor), nullptr);
    // Valid only because the send above made the server give the class default object a GUID.
    const FNetworkGUID Archetype = ServerGuidOf(AChannelTestActor::StaticClass()->GetDefaultObject());
    ASSERT_TRUE(Archetype.IsValid());

    // New-actor data naming an unknown dynamic GUID and that archetype, on a channel the
    // client opened.
    FPackageMapBitWriter Payload(nullptr, 0, true);
    uint32 Guid = 5000;
    uint32 ArchetypeValue = Archetype.Value;
    Payload << Guid << ArchetypeValue;
    FVector_NetQuantize10 Zero;
    FRotator NoRotation(0.f, 0.f, 0.f);
    bool bOk = true;
    Zero.NetSerialize(Payload, nullptr, bOk);
    NoRotation.NetSerialize(Payload, nullptr, bOk);
    Zero.NetSerialize(Payload, nullptr, bOk);
    // The server's end of a channel at index 7, created as one it did not open itself.
    UActorChannel* FromClient = Cast<UActorChannel>(Server->NewChannel(EChannelType::Actor, false, 7));
    ASSERT_NE(FromClient, nullptr);
    FIncomingBunch Bunch(Server, Payload.GetData(), Payload.GetNumBits());
    Bunch.ChIndex = 7;
    Bunch.ChType = EChannelType::Actor;
    Bunch.bOpen = 1;
    Bunch.bReliable = 1;
    // One past the last reliable sequence received on index 7, so the bunch is next in order and
    // gets processed, not discarded.
    Bunch.ChSequence = Server->InReliableSeq[7] + 1;
    const int32 ActorsBefore = World->CountActors();
    bool bSkipAck = false;
    // Fed straight into the server's channel; the client connection takes no part.
    FromClient->ReceivedRawBunch(Bunch, bSkipAck);
    // No actor is spawned and the channel stays without one.
    EXPECT_EQ(World->CountActors(), ActorsBefore);
    EXPECT_EQ(FromClient->Actor, nullptr);
}
