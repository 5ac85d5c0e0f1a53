// The driver's work that needs a world with actors: remote calls, the connection's viewer and
// standby detection. A server driver with in-process connections serves a world of test actors.
#include "GameFramework/ActorTestSupport.h"
#include "Net/NetTestSupport.h"

#include "Engine/ActorChannel.h"
#include "Engine/NetViewer.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/GameNetworkManager.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "Serialization/BitReader.h"
#include "UObject/Function.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"

// Records every standby report.
class ANetTestNetworkManager : public AGameNetworkManager
{
    VT_DECLARE_CLASS(ANetTestNetworkManager, AGameNetworkManager, 0, 0, "/Script/NetTests", "Game")
public:
    explicit ANetTestNetworkManager(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Stores each standby kind as an int32 in call order, so tests compare Reports with lists such
    // as {STDBY_Rx}; an empty list means no report was made.
    void OnStandbyDetected(EStandbyType StandbyType) override { Reports.Add(int32(StandbyType)); }
    TArray<int32> Reports;
};

// An actor with remote functions of every kind and one local function.
class ANetTestCaller : public AActorTestActor
{
    VT_DECLARE_CLASS(ANetTestCaller, AActorTestActor, 0, 0, "/Script/NetTests", "Engine")
public:
    explicit ANetTestCaller(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // The bodies do nothing. The tests look only at what the driver sends for these functions and
    // never run them.
    void ServerHit(int32 Amount) { (void)Amount; }
    void ClientBlink(int32 Amount) { (void)Amount; }
    void AllFlash(int32 Amount) { (void)Amount; }
    void LocalOnly(int32 Amount) { (void)Amount; }
    // Takes a non-const reference. The out-parameter test asserts that the registered parameter
    // carries CPF_OutParm.
    void ClientTell(FString& Text) { (void)Text; }
};

// Keeps the payload of every bunch it receives.
class UNetTestPayloadChannel : public UChannel
{
    VT_DECLARE_CLASS(UNetTestPayloadChannel, UChannel, CLASS_Transient, 0, "/Script/NetTests", "Engine")
public:
    explicit UNetTestPayloadChannel(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        // Marked as an actor channel. Once this class is put in the actor slot of
        // UChannel::ChannelClasses, the receiving side creates one of these for an incoming actor
        // channel, and tests can then read its bunches.
        ChType = EChannelType::Actor;
    }
    // Copies the bits still unread in each bunch, one entry per bunch in arrival order.
    void ReceivedBunch(FIncomingBunch& Bunch) override
    {
        TArray<uint8> Bits;
        const int64 NumBits = Bunch.GetBitsLeft();
        // Rounds up to whole bytes: 13 bits need (13 + 7) / 8 = 2 bytes. Zeroing keeps the spare
        // high bits of the last byte clear.
        Bits.AddZeroed(int32((NumBits + 7) / 8));
        Bunch.SerializeBits(Bits.GetData(), NumBits);
        Payloads.Add(Bits);
        // The exact bit count is kept because the byte array loses it. Readers are built with it,
        // so GetBitsLeft ends at 0 when a payload has been fully parsed.
        PayloadBits.Add(NumBits);
    }
    TArray<TArray<uint8>> Payloads;
    TArray<int64> PayloadBits;
};

// These registrations give ANetTestCaller's functions their flags. ServerHit and ClientTell are
// reliable net functions, ClientBlink is unreliable and AllFlash is an unreliable multicast.
// LocalOnly has no net flag, so calls to it are dropped.
VT_IMPLEMENT_CLASS(ANetTestNetworkManager, UObject)
VT_IMPLEMENT_CLASS(ANetTestCaller, UObject,
    VT_FUNCTION(ServerHit, FUNC_Net | FUNC_NetReliable, "Amount")
    VT_FUNCTION(ClientBlink, FUNC_Net, "Amount")
    VT_FUNCTION(AllFlash, FUNC_Net | FUNC_NetMulticast, "Amount")
    VT_FUNCTION(LocalOnly, 0, "Amount")
    VT_FUNCTION(ClientTell, FUNC_Net | FUNC_NetReliable, "Text"))
VT_IMPLEMENT_CLASS(UNetTestPayloadChannel, UObject)

namespace
{
    // Laid out as the parameter block of the one-int32 functions. Call passes its address as the
    // parameters to send.
    struct FAmountParms
    {
        int32 Amount = 0;
    };
}

class NetDriverWorldTest : public ActorTest::ActorTestBase
{
protected:
    void SetUp() override
    {
        ActorTest::ActorTestBase::SetUp();
        // Registers the test control channel and the real actor channel class. TearDown restores
        // the previous classes, which the tests that overwrite the actor slot rely on.
        SavedChannelClasses.SaveAndUse(UNetTestControlChannel::StaticClass(), UActorChannel::StaticClass());

        ServerDriver = NewTestDriver(&ServerNotify, 1.f);
        ClientDriver = NewTestDriver(&ClientNotify, 1.f);
        // Only the server driver gets the world, so its remote calls and standby checks see the
        // spawned actors and the world's network manager.
        ServerDriver->World = World;
    }

    void TearDown() override
    {
        // Every connection the fixture made, on both the server and client side, is cleaned up
        // before the channel classes are restored and the world is torn down.
        for (UNetTestConnection* Connection : Connections)
        {
            Connection->Cleanup();
        }
        SavedChannelClasses.Restore();
        ActorTest::ActorTestBase::TearDown();
    }

    // A ready client connection of the server whose client has loaded the world's level.
    UNetTestConnection* AddClient()
    {
        UNetTestConnection* Connection = NewTestConnection(ServerDriver);
        Connection->PackageMap = NewObject<UNetTestPackageMap>(GetTransientPackageObject());
        // The level check compares against this name. Adding it to VisibleLevelNames makes the
        // client count as having loaded the actor's level. Tests empty the list and rename the
        // package to get the opposite.
        Connection->WorldPackageName = World->GetOutermost()->GetFName();
        Connection->VisibleLevelNames.Add(Connection->WorldPackageName);
        // Registration adds the connection to ClientConnections, and Client(Index) in the standby
        // tests relies on that order.
        ServerDriver->RegisterClientConnection(Connection);
        Connections.Add(Connection);
        return Connection;
    }

    // AddClient with a client driver's connection as its peer, both control channels open.
    UNetTestConnection* AddClientWithPeer()
    {
        UNetTestConnection* Server = AddClient();
        UNetTestConnection* Client = NewTestConnection(ClientDriver);
        Client->PackageMap = NewObject<UNetTestPackageMap>(GetTransientPackageObject());
        // Makes this connection the client driver's server connection.
        ClientDriver->ServerConnection = Client;
        Connections.Add(Client);
        // Deliver uses the Peer links to hand flushed packets to the other side, and tests read
        // the received channels through Peer->ChannelTable.
        Server->Peer = Client;
        Client->Peer = Server;
        Server->NewChannel(EChannelType::Control, true, 0);
        Client->NewChannel(EChannelType::Control, true, 0);
        return Server;
    }

    UFunction* FindFunction(const TCHAR* Name)
    {
        // Returns null for a name the class lacks. LocalOnly is found but carries no net flag.
        return ANetTestCaller::StaticClass()->FindFunctionByName(FName(Name));
    }

    // Calls Name on Actor through the driver with Amount as its parameter.
    void Call(AActor* Actor, UNetConnection* Connection, const TCHAR* Name, int32 Amount, bool bIsServer)
    {
        FAmountParms Parms;
        Parms.Amount = Amount;
        // No out-parameter records are passed. With bIsServer false the driver sends as a client,
        // which cannot create a channel; the first case of the drop test checks this.
        ServerDriver->SendRemoteFunction(Actor, nullptr, Connection, FindFunction(Name), &Parms, nullptr, nullptr,
                                         bIsServer);
    }

    UActorChannel* ChannelOf(UNetConnection* Connection, AActor* Actor)
    {
        // Channels are looked up by a weak pointer to the actor. Null means the connection has no
        // channel for it.
        UActorChannel** Found = Connection->ActorChannelMap.Find(TWeakObjectPtr<AActor>(Actor));
        return Found != nullptr ? *Found : nullptr;
    }

    UNetTestDriver* ServerDriver = nullptr;
    UNetTestDriver* ClientDriver = nullptr;
    FNetTestNotify ServerNotify;
    FNetTestNotify ClientNotify;
    // Every connection made by AddClient and AddClientWithPeer, kept so TearDown can clean them
    // up.
    TArray<UNetTestConnection*> Connections;
    FSavedChannelClasses SavedChannelClasses;
};

// ---- remote calls ----

TEST_F(NetDriverWorldTest, RemoteCallsThatCannotGoAreDroppedWithoutAChannel)
{
    ANetTestCaller* Caller = Spawn<ANetTestCaller>();
    ANetTestCaller* Dying = Spawn<ANetTestCaller>();
    // Marks the actor as being destroyed, so any call on it must be dropped.
    Dying->bPendingKillPending = true;
    struct FCase
    {
        const TCHAR* What;
        AActor* Actor;
        const TCHAR* Function;
        bool bIsServer;
        bool bSaturated;
        bool bLevelLoaded;
    };
    // Each case names one reason a call cannot go out. Every case must leave the connection
    // untouched.
    const FCase Cases[] = {
        {TEXT("a client has no channel to create"), Caller, TEXT("ServerHit"), false, false, true},
        {TEXT("not a network function of the class"), Caller, TEXT("LocalOnly"), true, false, true},
        {TEXT("unreliable while the connection is saturated"), Caller, TEXT("ClientBlink"), true, true, true},
        {TEXT("the actor is being destroyed"), Dying, TEXT("ServerHit"), true, false, true},
        {TEXT("the client has not loaded the actor's level"), Caller, TEXT("ServerHit"), true, false, false},
    };
    for (const FCase& Case : Cases)
    {
        // A fresh connection per case keeps one case's saturation or level state from reaching the
        // next.
        UNetTestConnection* Connection = AddClient();
        if (Case.bSaturated)
        {
            // Enough queued bytes to count as saturated, which drops the unreliable ClientBlink.
            Connection->QueuedSendBytes = 1000;
        }
        if (!Case.bLevelLoaded)
        {
            Connection->VisibleLevelNames.Empty();
            Connection->WorldPackageName = FName(TEXT("/Game/OtherMap"));
        }
        // A dropped call must open no channel and write no bits. It must also leave the connection
        // ready rather than close it.
        const int32 ChannelsBefore = Connection->OpenChannels.Num();
        Call(Case.Actor, Connection, Case.Function, 7, Case.bIsServer);
        EXPECT_EQ(Connection->OpenChannels.Num(), ChannelsBefore) << Utf8(FString(Case.What));
        EXPECT_EQ(Connection->ActorChannelMap.Num(), 0) << Utf8(FString(Case.What));
        EXPECT_EQ(Connection->SendWriter.GetNumBits(), 0) << Utf8(FString(Case.What));
        EXPECT_EQ(Connection->State, USOCK_Ready) << Utf8(FString(Case.What));
    }
}

TEST_F(NetDriverWorldTest, AServerOpensAChannelForACallOnANewActor)
{
    ANetTestCaller* Caller = Spawn<ANetTestCaller>();
    UNetTestConnection* Connection = AddClient();
    // Without a registered actor channel class no channel can be made and the call is dropped.
    UChannel::ChannelClasses[EChannelType::Actor] = nullptr;
    Call(Caller, Connection, TEXT("ServerHit"), 7, true);
    EXPECT_EQ(Connection->OpenChannels.Num(), 0);
    EXPECT_EQ(Connection->SendWriter.GetNumBits(), 0);
    // Restores the real class so the next call can open a channel.
    UChannel::ChannelClasses[EChannelType::Actor] = UActorChannel::StaticClass();

    // The frame counter shows whether the actor was replicated as part of the call.
    const int32 FrameBefore = ServerDriver->ReplicationFrame;
    Call(Caller, Connection, TEXT("ServerHit"), 7, true);
    UActorChannel* Channel = ChannelOf(Connection, Caller);
    ASSERT_NE(Channel, nullptr);
    EXPECT_EQ(Channel->Actor, Caller);
    // Index 1 is the first index this connection gives to an actor channel.
    EXPECT_EQ(Channel->ChIndex, 1);
    EXPECT_TRUE(Channel->OpenedLocally != 0);
    // The actor is replicated once before the call goes: the opening bunch is the first
    // reliable record, the call's bunch the one after it.
    EXPECT_EQ(ServerDriver->ReplicationFrame, FrameBefore + 1);
    // The head of the unacked list is the opening bunch, so it is flagged bOpen.
    ASSERT_NE(Channel->UnackedOut, nullptr);
    EXPECT_TRUE(Channel->UnackedOut->bOpen);

    // The client's own controller needs no loaded level.
    APlayerController* Controller = Spawn<APlayerController>();
    UNetTestConnection* Elsewhere = AddClient();
    Elsewhere->VisibleLevelNames.Empty();
    Elsewhere->WorldPackageName = FName(TEXT("/Game/OtherMap"));
    // Being this connection's own controller is what lets the call through, even though the
    // client's level is elsewhere.
    Elsewhere->PlayerController = Controller;
    UFunction* Hit = FindFunction(TEXT("ServerHit"));
    FAmountParms Parms;
    // The same kind of call made through the full signature, with Caller passed as the second
    // argument.
    ServerDriver->SendRemoteFunction(Controller, Caller, Elsewhere, Hit, &Parms, nullptr, nullptr, true);
    EXPECT_NE(ChannelOf(Elsewhere, Controller), nullptr);
}

TEST_F(NetDriverWorldTest, AReliableCallWritesOneContentBlockForTheActor)
{
    ANetTestCaller* Caller = Spawn<ANetTestCaller>();
    UNetTestConnection* Connection = AddClientWithPeer();
    // Opened locally on the server while the real actor channel class is still registered.
    UActorChannel* Channel = Cast<UActorChannel>(Connection->NewChannel(EChannelType::Actor, true));
    ASSERT_NE(Channel, nullptr);
    Channel->SetChannelActor(Caller);
    // Open the channel with an empty reliable bunch, as the actor's first replication would.
    UChannel::ChannelClasses[EChannelType::Actor] = UNetTestPayloadChannel::StaticClass();
    FOutgoingBunch Open(Channel, false);
    Open.bReliable = 1;
    Channel->SendBunch(&Open, false);
    // An assigned packet id shows the open bunch went out, so the call that follows needs no
    // replication.
    ASSERT_NE(Channel->OpenPacketId.First, -1);
    const int32 FrameBefore = ServerDriver->ReplicationFrame;

    Call(Caller, Connection, TEXT("ServerHit"), 42, true);
    // The frame is unchanged: with the channel already open, the call does not replicate the actor
    // first, unlike the call on a new actor.
    EXPECT_EQ(ServerDriver->ReplicationFrame, FrameBefore);
    Connection->FlushPacket();
    // FlushPacket closes the pending packet and Deliver hands it to the peer.
    Connection->Deliver();

    UNetTestPayloadChannel* Received = Cast<UNetTestPayloadChannel>(Connection->Peer->ChannelTable[Channel->ChIndex]);
    ASSERT_NE(Received, nullptr);
    // One payload holds the empty opening bunch and one holds the call.
    ASSERT_EQ(Received->Payloads.Num(), 2);
    FBitReader Reader(Received->Payloads[1].GetData(), Received->PayloadBits[1]);
    uint8 ForActor = 0;
    // The first bit is 1 when the block is for the actor itself.
    Reader.SerializeBits(&ForActor, 1);
    EXPECT_EQ(ForActor, 1);
    FClassNetFieldTable* Table = ServerDriver->ClassNetCaches->GetTable(ANetTestCaller::StaticClass());
    const uint32 MaxIndex = uint32(Table->GetMaxIndex());
    uint32 FieldIndex = 0;
    // The field index is written with SerializeInt bounded by MaxIndex + 1, so values 0 to
    // MaxIndex fit. The value MaxIndex itself is used later to end the block.
    Reader.SerializeInt(FieldIndex, MaxIndex + 1);
    EXPECT_EQ(int32(FieldIndex), Table->FindEntry(FindFunction(TEXT("ServerHit")))->FieldNetIndex);
    uint8 Present = 0;
    // One presence bit comes before each parameter's value.
    Reader.SerializeBits(&Present, 1);
    EXPECT_EQ(Present, 1);
    int32 Amount = 0;
    Reader << Amount;
    EXPECT_EQ(Amount, 42);
    uint32 EndMarker = 0;
    Reader.SerializeInt(EndMarker, MaxIndex + 1);
    EXPECT_EQ(EndMarker, MaxIndex);
    EXPECT_FALSE(Reader.HasError());
    // No bits left means the block holds exactly these fields and nothing more.
    EXPECT_EQ(Reader.GetBitsLeft(), 0);
}

TEST_F(NetDriverWorldTest, AnUnreliableMulticastIsQueuedNotSent)
{
    ANetTestCaller* Caller = Spawn<ANetTestCaller>();
    UNetTestConnection* Connection = AddClient();
    UActorChannel* Channel = Cast<UActorChannel>(Connection->NewChannel(EChannelType::Actor, true));
    ASSERT_NE(Channel, nullptr);
    Channel->SetChannelActor(Caller);
    FOutgoingBunch Open(Channel, false);
    Open.bReliable = 1;
    Channel->SendBunch(&Open, false);
    // Room to send: an unreliable call is dropped, not queued, while the connection is full.
    Connection->FlushPacket();
    Connection->QueuedSendBytes = 0;
    // The bit count and bunch counter taken before the call show whether it sent anything.
    const int64 Written = Connection->SendWriter.GetNumBits();
    const uint32 BunchesBefore = ServerDriver->BunchesOut;
    Call(Caller, Connection, TEXT("AllFlash"), 3, true);
    // Nothing written and no bunch sent: the multicast waits on the channel.
    EXPECT_EQ(Connection->SendWriter.GetNumBits(), Written);
    EXPECT_EQ(ServerDriver->BunchesOut, BunchesBefore);

    // The queued call goes with the actor's next replication, which has nothing else to say.
    EXPECT_TRUE(Channel->ReplicateActor());
    // Exactly one bunch carries the queued call.
    EXPECT_EQ(ServerDriver->BunchesOut, BunchesBefore + 1);
    // The second replication has nothing queued or changed, so it returns false.
    EXPECT_FALSE(Channel->ReplicateActor());
}

TEST_F(NetDriverWorldTest, AFullReliableBufferClosesTheConnectionOnlyForAReliableCall)
{
    ANetTestCaller* Caller = Spawn<ANetTestCaller>();
    UNetTestConnection* Connection = AddClientWithPeer();
    UActorChannel* Channel = Cast<UActorChannel>(Connection->NewChannel(EChannelType::Actor, true));
    ASSERT_NE(Channel, nullptr);
    Channel->SetChannelActor(Caller);
    // Fills the reliable buffer with reliable bunches of one bit each, up to ReliableBufferLimit
    // records.
    for (int32 Index = 0; Index < ReliableBufferLimit; ++Index)
    {
        FOutgoingBunch Bunch(Channel, false);
        Bunch.bReliable = 1;
        Bunch.AppendBit(false);
        Channel->SendBunch(&Bunch, false);
    }
    ASSERT_EQ(Channel->NumOutRec, ReliableBufferLimit);

    FNetLogCapture Log;
    // An unreliable call with a full buffer is simply dropped: the connection stays open and no
    // overflow is logged.
    Call(Caller, Connection, TEXT("ClientBlink"), 1, true);
    EXPECT_EQ(Connection->State, USOCK_Ready);
    EXPECT_EQ(Log.CountLines({TEXT("reliable buffer overflow")}), 0);

    // The sent count before the reliable call, used to show that a message went out.
    const int32 SentBefore = Connection->Sent.Num();
    // A reliable call instead closes the connection and logs one overflow line that names the
    // function.
    Call(Caller, Connection, TEXT("ServerHit"), 1, true);
    EXPECT_EQ(Connection->State, USOCK_Closed);
    EXPECT_EQ(Log.CountLines({TEXT("reliable buffer overflow"), TEXT("ServerHit")}), 1);
    // The failure message went out before the connection closed.
    EXPECT_GT(Connection->Sent.Num(), SentBefore);
}

TEST_F(NetDriverWorldTest, OutParametersAreSentFromTheirRecordsAndTheCallersBlockIsLeftAlone)
{
    ANetTestCaller* Caller = Spawn<ANetTestCaller>();
    UNetTestConnection* Connection = AddClientWithPeer();
    UActorChannel* Channel = Cast<UActorChannel>(Connection->NewChannel(EChannelType::Actor, true));
    ASSERT_NE(Channel, nullptr);
    Channel->SetChannelActor(Caller);
    UChannel::ChannelClasses[EChannelType::Actor] = UNetTestPayloadChannel::StaticClass();
    FOutgoingBunch Open(Channel, false);
    Open.bReliable = 1;
    Channel->SendBunch(&Open, false);

    UFunction* Tell = FindFunction(TEXT("ClientTell"));
    ASSERT_NE(Tell, nullptr);
    // The function's first child is its only parameter, Text.
    UProperty* TextParm = Cast<UProperty>(Tell->Children);
    ASSERT_NE(TextParm, nullptr);
    ASSERT_TRUE(TextParm->HasAnyPropertyFlags(CPF_OutParm));
    TArray<uint8> CallerBlock;
    // The caller's block is raw zeroed bytes, sized to the function's parameter block.
    CallerBlock.AddZeroed(Tell->ParamBlockSize);
    // CallerText lives inside the byte array, which never runs FString's destructor. That is why
    // the destructor is called by hand at the end.
    FString* CallerText = TextParm->ContainerPtrToValuePtr<FString>(CallerBlock.GetData());
    *CallerText = TEXT("stale");
    FString Stored = TEXT("fresh words");
    // The record points Text at separate storage, and the driver sends the value from there rather
    // than from the caller's block.
    FOutParamRecord Record;
    Record.Property = TextParm;
    Record.StorageAddress = reinterpret_cast<uint8*>(&Stored);

    ServerDriver->SendRemoteFunction(Caller, nullptr, Connection, Tell, CallerBlock.GetData(), &Record, nullptr, true);
    // The send reads both places but writes to neither.
    EXPECT_EQ(*CallerText, FString(TEXT("stale")));
    EXPECT_EQ(Stored, FString(TEXT("fresh words")));
    Connection->FlushPacket();
    Connection->Deliver();

    UNetTestPayloadChannel* Received = Cast<UNetTestPayloadChannel>(Connection->Peer->ChannelTable[Channel->ChIndex]);
    ASSERT_NE(Received, nullptr);
    ASSERT_EQ(Received->Payloads.Num(), 2);
    FBitReader Reader(Received->Payloads[1].GetData(), Received->PayloadBits[1]);
    uint8 ForActor = 0;
    Reader.SerializeBits(&ForActor, 1);
    const uint32 MaxIndex = uint32(ServerDriver->ClassNetCaches->GetTable(ANetTestCaller::StaticClass())->GetMaxIndex());
    uint32 FieldIndex = 0;
    Reader.SerializeInt(FieldIndex, MaxIndex + 1);
    uint8 Present = 0;
    Reader.SerializeBits(&Present, 1);
    EXPECT_EQ(Present, 1);
    FString Text;
    // The string follows the presence bit directly.
    Reader << Text;
    EXPECT_EQ(Text, FString(TEXT("fresh words")));
    EXPECT_FALSE(Reader.HasError());
    // Releases the string held inside the raw byte block.
    CallerText->~FString();
}

TEST_F(NetDriverWorldTest, ANewActorOnAReusedIndexTakesTheSequencesLeftUndelivered)
{
    ANetTestCaller* Caller = Spawn<ANetTestCaller>();
    UNetTestConnection* Connection = AddClient();
    // Index 1 last sent sequence 5 and still has sequence 3 pending and undelivered.
    Connection->OutReliableSeq[1] = 5;
    Connection->PendingReliableSeq[1] = 3;
    UActorChannel* Channel = Cast<UActorChannel>(Connection->NewChannel(EChannelType::Actor, true, 1));
    ASSERT_NE(Channel, nullptr);
    // The actor is put in the dormant set first, to show that giving it to a channel removes it.
    Connection->DormantSet.Add(Caller);
    Channel->SetChannelActor(Caller);

    TArray<int32> Sequences;
    for (FOutgoingBunch* Out = Channel->UnackedOut; Out != nullptr; Out = Out->Next)
    {
        Sequences.Add(Out->ChSequence);
    }
    // The catch-up records run from the pending sequence through the last one sent, 3, 4 and 5, in
    // order.
    EXPECT_EQ(Sequences, (TArray<int32>{3, 4, 5}));
    EXPECT_EQ(Connection->OutReliableSeq[1], 5);
    // The pending sequence is reset to 0 once taken, while OutReliableSeq keeps its value.
    EXPECT_EQ(Connection->PendingReliableSeq[1], 0);
    EXPECT_EQ(ChannelOf(Connection, Caller), Channel);
    EXPECT_FALSE(Connection->DormantSet.Contains(Caller));

    // More sequences than the reliable window holds: the catch-up stops at the full window
    // instead of retrying forever.
    Connection->OutReliableSeq[2] = 400;
    Connection->PendingReliableSeq[2] = 1;
    // Sequences 1 to 400 would need 400 records. The count is capped at ReliableBufferLimit and
    // one log line is written.
    UActorChannel* Crowded = Cast<UActorChannel>(Connection->NewChannel(EChannelType::Actor, true, 2));
    ASSERT_NE(Crowded, nullptr);
    FNetLogCapture Log;
    Crowded->SetChannelActor(Spawn<ANetTestCaller>());
    EXPECT_EQ(Crowded->NumOutRec, ReliableBufferLimit);
    EXPECT_EQ(Log.CountLines({TEXT("stops re-sending old reliable sequences"), TEXT("reliable window is full")}), 1);
    EXPECT_EQ(Connection->OutReliableSeq[2], 400);
    EXPECT_EQ(Connection->PendingReliableSeq[2], 0);
}

// ---- the connection's viewer ----

TEST_F(NetDriverWorldTest, TheViewerLooksAheadOnOddServes)
{
    const FVector Start(100.f, 0.f, 0.f);
    AActorTestActor* Viewer = static_cast<AActorTestActor*>(
        World->SpawnActor(AActorTestActor::StaticClass(), &Start, nullptr));
    ASSERT_NE(Viewer, nullptr);
    // Moving at 10 units per second along X gives the look-ahead its distance.
    Viewer->GetRootComponent()->ComponentVelocity = FVector(10.f, 0.f, 0.f);
    UNetTestConnection* Connection = AddClient();
    Connection->Viewer = Viewer;

    struct FCase
    {
        int32 ViewTickCount;
        float ExpectedX;
    };
    // Traced numbers: counts 1 and 5 give 100 + 10 × 0.9 = 109, count 3 gives 100 + 10 × 0.4 =
    // 104, and even counts give no offset.
    const FCase Cases[] = {
        {0, 100.f},
        {1, 109.f},  // 0.9 s ahead
        {2, 100.f},
        {3, 104.f},  // 0.4 s ahead
        {5, 109.f},
    };
    for (const FCase& Case : Cases)
    {
        Connection->ViewTickCount = Case.ViewTickCount;
        const FNetViewer View(Connection);
        // The connection has no player controller, so InViewer is null and the view direction is
        // zero.
        EXPECT_EQ(View.InViewer, nullptr);
        EXPECT_EQ(View.Viewer, Viewer);
        EXPECT_FLOAT_EQ(View.ViewLocation.X, Case.ExpectedX) << Case.ViewTickCount;
        EXPECT_TRUE(View.ViewDir.IsZero());
    }
}

TEST_F(NetDriverWorldTest, AControllerGivesTheViewPointAndDirection)
{
    const FVector PawnPlace(0.f, 50.f, 0.f);
    AActorTestActor* Viewer = static_cast<AActorTestActor*>(
        World->SpawnActor(AActorTestActor::StaticClass(), &PawnPlace, nullptr));
    APlayerController* Controller = Spawn<APlayerController>();
    ASSERT_NE(Controller, nullptr);
    // A yaw of 90 points along +Y, so the expected direction is (0, 1, 0).
    Controller->ControlRotation = FRotator(0.f, 90.f, 0.f);
    UNetTestConnection* Connection = AddClient();
    Connection->Viewer = Viewer;
    Connection->PlayerController = Controller;

    const FNetViewer View(Connection);
    // The controller, not Connection->Viewer at Y 50, decides the view point.
    EXPECT_EQ(View.InViewer, Controller);
    // Without a pawn the controller views from its own place (it has no root) with its rotation.
    EXPECT_TRUE(View.ViewLocation.IsZero());
    EXPECT_NEAR(View.ViewDir.X, 0.f, 1.e-6f);
    EXPECT_NEAR(View.ViewDir.Y, 1.f, 1.e-6f);
}

TEST(NetViewer, IsAReflectedStruct)
{
    // Starts the object system before the struct lookup.
    StartObjectSystemForEngineTests();
    UScriptStruct* Struct = VtReflection::FindReflectedStruct(TEXT("NetViewer"));
    ASSERT_NE(Struct, nullptr);
    EXPECT_EQ(Struct->GetName(), FString(TEXT("NetViewer")));
}

// ---- standby detection ----

class NetStandbyTest : public NetDriverWorldTest
{
protected:
    void SetUp() override
    {
        NetDriverWorldTest::SetUp();
        Manager = Spawn<ANetTestNetworkManager>();
        // Reports go to the world's network manager, so the recorder is installed there.
        World->NetworkManager = Manager;
        ServerDriver->StandbyCheckEnabled = true;
        // The limits are 5 s without a receive or an ack and a ping of 500 ms. A kind must affect
        // more than a 0.5 share of clients, and clients are only counted after a 10 s join wait.
        ServerDriver->StandbyRxTime = 5.f;
        ServerDriver->StandbyTxTime = 5.f;
        ServerDriver->StandbyBadPing = 500;
        ServerDriver->StandbyRxPercent = 0.5f;
        ServerDriver->StandbyTxPercent = 0.5f;
        ServerDriver->StandbyBadPingPercent = 0.5f;
        ServerDriver->StandbyJoinWait = 10.f;
    }

    // Clients that joined long ago and are healthy at driver time 100.
    void AddJoinedClients(int32 Count)
    {
        for (int32 Index = 0; Index < Count; ++Index)
        {
            UNetTestConnection* Connection = AddClient();
            APlayerController* Controller = Spawn<APlayerController>();
            // Ping is read from the player state, so each controller gets one.
            Controller->PlayerState = Spawn<APlayerState>();
            Connection->PlayerController = Controller;
        }
        // GameTime reaches 100 only after the controllers are spawned. So the 10 s join wait has
        // passed, while a 200 s wait has not.
        World->GameTime = 100.f;
        ServerDriver->Time = 100.f;
        for (UNetConnection* Connection : ServerDriver->ClientConnections)
        {
            // A last receive and ack at the current time mark each client as healthy.
            Connection->LastReceiveTime = 100.0;
            Connection->LastAckReceiveTime = 100.f;
        }
    }

    // Indexes ClientConnections in registration order.
    UNetConnection* Client(int32 Index) { return ServerDriver->ClientConnections[Index]; }

    ANetTestNetworkManager* Manager = nullptr;
};

TEST_F(NetStandbyTest, ReportsTheFirstKindOverItsShare)
{
    // Bit flags, so one case can combine several faults.
    enum EFault { Receive = 1, Send = 2, Ping = 4 };
    struct FCase
    {
        const TCHAR* What;
        int32 NumClients;
        int32 NumFaulty;
        int32 Faults;
        const TCHAR* MatchState;
        TArray<int32> Expected;
    };
    // With 3 clients, 2 faulty is 2/3, above the 0.5 share, so a report is made; 1 of 3 is not.
    // With 4 clients, 2 faulty is exactly half and gives no report, and 2 clients are too few.
    // When several kinds pass, receive is reported before ping and ping before send. Send only
    // counts while the match is InProgress.
    const FCase Cases[] = {
        {TEXT("two of three not heard from"), 3, 2, Receive, nullptr, {STDBY_Rx}},
        {TEXT("one of three not heard from"), 3, 1, Receive, nullptr, {}},
        {TEXT("two of three with a bad ping"), 3, 2, Ping, nullptr, {STDBY_BadPing}},
        {TEXT("every fault: receive comes first"), 3, 3, Receive | Send | Ping, TEXT("InProgress"), {STDBY_Rx}},
        {TEXT("send and ping: ping comes before send"), 3, 3, Send | Ping, TEXT("InProgress"), {STDBY_BadPing}},
        {TEXT("no acks while the match is in progress"), 3, 2, Send, TEXT("InProgress"), {STDBY_Tx}},
        {TEXT("no acks while the match waits"), 3, 2, Send, TEXT("WaitingToStart"), {}},
        {TEXT("no acks without a game mode"), 3, 2, Send, nullptr, {}},
        {TEXT("two clients are too few"), 2, 2, Receive, nullptr, {}},
        {TEXT("four clients, two silent is not over half"), 4, 2, Receive, nullptr, {}},
    };
    for (const FCase& Case : Cases)
    {
        // A fresh world needs its manager, the driver's world link and the once-only flag set
        // again.
        ReplaceWorld();
        Manager = Spawn<ANetTestNetworkManager>();
        World->NetworkManager = Manager;
        ServerDriver->World = World;
        ServerDriver->StandbyTriggered = false;
        for (UNetTestConnection* Connection : Connections)
        {
            Connection->Cleanup();
        }
        Connections.Empty();
        // Cases without a match state run with no game mode at all.
        World->AuthorityGameMode = nullptr;
        if (Case.MatchState != nullptr)
        {
            AGameMode* GameMode = Spawn<AGameMode>();
            GameMode->MatchState = FName(Case.MatchState);
            World->AuthorityGameMode = GameMode;
        }
        AddJoinedClients(Case.NumClients);
        for (int32 Index = 0; Index < Case.NumFaulty; ++Index)
        {
            if (Case.Faults & Receive)
            {
                // 10 s of silence against a 5 s limit.
                Client(Index)->LastReceiveTime = 90.0;
            }
            if (Case.Faults & Send)
            {
                Client(Index)->LastAckReceiveTime = 90.f;
            }
            if (Case.Faults & Ping)
            {
                // Above the 500 ms limit.
                Client(Index)->PlayerController->PlayerState->Ping = 200;  // 800 ms
            }
        }
        // Dispatching incoming data runs the standby check at driver time 100.
        ServerDriver->DispatchIncoming(0.f);
        EXPECT_EQ(Manager->Reports, Case.Expected) << Utf8(FString(Case.What));
        EXPECT_EQ(ServerDriver->StandbyTriggered, Case.Expected.Num() > 0) << Utf8(FString(Case.What));
    }
}

TEST_F(NetStandbyTest, FiresOnce)
{
    AddJoinedClients(3);
    for (int32 Index = 0; Index < 3; ++Index)
    {
        Client(Index)->LastReceiveTime = 90.0;
    }
    ServerDriver->DispatchIncoming(0.f);
    // Later dispatches add no report, even with a new bad ping, because StandbyTriggered stays
    // set.
    ServerDriver->DispatchIncoming(0.5f);
    Client(0)->PlayerController->PlayerState->Ping = 255;
    ServerDriver->DispatchIncoming(0.5f);
    EXPECT_EQ(Manager->Reports, (TArray<int32>{STDBY_Rx}));
}

TEST_F(NetStandbyTest, IgnoresWhatItMustNotCount)
{
    struct FCase
    {
        const TCHAR* What;
        std::function<void()> Change;
    };
    // Each change must stop the report that three silent clients would otherwise cause.
    const FCase Cases[] = {
        {TEXT("detection is off"), [this] { ServerDriver->StandbyCheckEnabled = false; }},
        {TEXT("controllers still within the join wait"), [this] { ServerDriver->StandbyJoinWait = 200.f; }},
        {TEXT("controllers being destroyed"),
         [this]
         {
             for (UNetConnection* Connection : ServerDriver->ClientConnections)
             {
                 Connection->PlayerController->bPendingKillPending = true;
             }
         }},
        {TEXT("no network manager"), [this] { World->NetworkManager = nullptr; }},
        {TEXT("connections without controllers"),
         [this]
         {
             for (UNetConnection* Connection : ServerDriver->ClientConnections)
             {
                 Connection->PlayerController = nullptr;
             }
         }},
    };
    for (const FCase& Case : Cases)
    {
        // Connections are reset and settings restored each round, so that no change carries into
        // the next case.
        for (UNetTestConnection* Connection : Connections)
        {
            Connection->Cleanup();
        }
        Connections.Empty();
        ServerDriver->StandbyCheckEnabled = true;
        ServerDriver->StandbyJoinWait = 10.f;
        World->NetworkManager = Manager;
        AddJoinedClients(3);
        for (int32 Index = 0; Index < 3; ++Index)
        {
            Client(Index)->LastReceiveTime = 90.0;
        }
        // Applied after the clients join, so it can act on their controllers.
        Case.Change();
        ServerDriver->DispatchIncoming(0.f);
        // Reports build up across cases, so any report fails this case and every later one.
        EXPECT_EQ(Manager->Reports.Num(), 0) << Utf8(FString(Case.What));
        EXPECT_FALSE(ServerDriver->StandbyTriggered) << Utf8(FString(Case.What));
    }
}
