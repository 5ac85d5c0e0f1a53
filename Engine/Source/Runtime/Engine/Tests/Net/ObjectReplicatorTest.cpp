// The object replicator between a server and a client connection of the in-process pair:
// payloads written by one replicator and read by the other, and hand-written payloads that
// a hostile peer might send.
#include "NetTestSupport.h"

#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Net/DataBunch.h"
#include "Net/DataReplication.h"
#include "Net/RepLayout.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/Stack.h"

// The base state of a counter: the value last sent.
class FReplicatorTestCounterState : public FDeltaBaseState
{
public:
    // Holds the Value that NetDeltaSerialize last wrote, so the next write can compare the current
    // value against it.
    explicit FReplicatorTestCounterState(int32 InValue) : Value(InValue) {}
    int32 Value;
};

// A struct with its own delta form: the base value it was compared against (-1: none) and
// its value; nothing when the value equals the base.
struct FReplicatorTestCounter
{
    int32 Value = 0;
    // Writes when Info.OutWriter is set and reads otherwise. The written form is two int32s, base
    // then current, and a read keeps only the second.
    bool NetDeltaSerialize(FNetDeltaSerializeInfo& Info)
    {
        if (Info.OutWriter != nullptr)
        {
            const FReplicatorTestCounterState* Old = static_cast<const FReplicatorTestCounterState*>(Info.OldBaseState);
            // When the value equals the stored base, it returns false, writes nothing and leaves
            // the previous base state in place.
            if (Old != nullptr && Old->Value == Value)
            {
                return false;
            }
            // With no base yet, -1 is written as the base. For example, the first send of Value 5
            // writes (-1, 5).
            int32 Base = Old != nullptr ? Old->Value : -1;
            int32 Current = Value;
            *Info.OutWriter << Base << Current;
            *Info.NewBaseState = TSharedPtr<FDeltaBaseState>(MakeShared<FReplicatorTestCounterState>(Value));
            return true;
        }
        // The received base is read only to move past it; Value takes the current field.
        int32 Base = 0;
        int32 Current = 0;
        *Info.InReader << Base << Current;
        Value = Current;
        return true;
    }
};
VT_REFLECTED_STRUCT(FReplicatorTestCounter)

class UReplicatorTestObject : public UObject
{
    VT_DECLARE_CLASS(UReplicatorTestObject, UObject, 0, 0, "/Script/ReplicatorTests", "Engine")
public:
    explicit UReplicatorTestObject(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    int32 Health = 0;
    FReplicatorTestCounter Counter;
    FReplicatorTestCounter Counters[3];

    // Each network function records its Amount in Calls, which is how the tests tell whether a
    // received call ran.
    void ServerMove(int32 Amount) { Calls.Add(Amount); }
    void ClientShow(int32 Amount) { Calls.Add(Amount); }
    void AllFlash(int32 Amount) { Calls.Add(Amount); }
    // A validated procedure whose validation refuses negatives.
    bool ServerChecked_Validate(int32 Amount) { return Amount >= 0; }
    // The tests expect this to run only after ServerChecked_Validate has allowed the amount.
    void ServerChecked_Implementation(int32 Amount) { Calls.Add(Amount); }
    void ServerVanish(int32 Amount)
    {
        Calls.Add(Amount);
        // Marks the object pending kill after recording, so a test can check that later entries of
        // the same payload are not read.
        MarkPendingKill();
    }
    // A rep-notify with two parameters: the value before the update and an element array. Only the
    // old value and the array length are recorded.
    void OnRep_Counter(FReplicatorTestCounter Old, TArray<uint8> Elements)
    {
        NotifyOldValues.Add(Old.Value);
        NotifyElementCounts.Add(Elements.Num());
    }

    // The three CPF_Net properties are registered for lifetime replication by name.
    virtual void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override
    {
        AddLifetimeProperty(OutLifetimeProps, StaticClass(), FName(TEXT("Health")));
        AddLifetimeProperty(OutLifetimeProps, StaticClass(), FName(TEXT("Counter")));
        AddLifetimeProperty(OutLifetimeProps, StaticClass(), FName(TEXT("Counters")));
    }

    TArray<int32> Calls;
    TArray<int32> NotifyOldValues;
    TArray<int32> NotifyElementCounts;
};

// Counter carries CPF_RepNotify, and its notify function is attached in SetUp. OnRep_Counter
// itself has no net flags.
VT_IMPLEMENT_STRUCT(FReplicatorTestCounter, "/Script/ReplicatorTests", 0,
    VT_PROPERTY(Value, CPF_Edit))
VT_IMPLEMENT_CLASS(UReplicatorTestObject, UObject,
    VT_PROPERTY(Health, CPF_Net)
    VT_PROPERTY(Counter, CPF_Net | CPF_RepNotify)
    VT_PROPERTY(Counters, CPF_Net)
    VT_FUNCTION(ServerMove, FUNC_Net | FUNC_NetServer, "Amount")
    VT_FUNCTION(ClientShow, FUNC_Net | FUNC_NetClient, "Amount")
    VT_FUNCTION(AllFlash, FUNC_Net | FUNC_NetMulticast, "Amount")
    VT_VALIDATED_FUNCTION(ServerChecked, FUNC_Net | FUNC_NetServer, "Amount")
    VT_FUNCTION(ServerVanish, FUNC_Net | FUNC_NetServer, "Amount")
    VT_FUNCTION(OnRep_Counter, 0, "Old", "Elements"))

namespace
{
    // A fake time source. SetUp points the server connection's RealTimeClock at it, and tests move
    // GReplicatorTestNow by hand.
    double GReplicatorTestNow = 100.0;
    double ReplicatorTestClock() { return GReplicatorTestNow; }

    // Parameter block matching the single int32 Amount parameter of the test functions, as passed
    // to WriteFunctionParameters.
    struct FAmountParms
    {
        int32 Amount = 0;
    };

    class ObjectReplicatorTest : public NetPairTest
    {
    protected:
        void SetUp() override
        {
            NetPairTest::SetUp();
            // The class is built and the counter's reflected struct fetched before any object of
            // the class is made.
            Class = UReplicatorTestObject::StaticBuildClass();
            GetReflectedStruct<FReplicatorTestCounter>();
            // Attaches OnRep_Counter by name to the Counter field, so received Counter updates
            // have a notify to call.
            FindFieldOrFatal(Class, FName(TEXT("Counter")))->RepNotifyFunc = FName(TEXT("OnRep_Counter"));
            ServerObject = NewObject<UReplicatorTestObject>(GetTransientPackageObject(), Class);
            ClientObject = NewObject<UReplicatorTestObject>(GetTransientPackageObject(), Class);
            // The server object replicates over Server and the client object over Client, so each
            // test picks a side by choosing a replicator and connection together.
            ServerSide.BindObject(ServerObject, Server, true);
            ServerSide.StartReplicating(nullptr);
            ClientSide.BindObject(ClientObject, Client, true);
            ClientSide.StartReplicating(nullptr);
            // Only the server connection uses the fake clock; TearDown clears it before the
            // connection is cleaned up.
            Server->RealTimeClock = &ReplicatorTestClock;
        }
        void TearDown() override
        {
            Server->RealTimeClock = nullptr;
            ServerSide.Release();
            ClientSide.Release();
            // The recorded validation failure is cleared so that a failure from one test is not
            // seen by the next. The base TearDown then cleans up the connections and restores the
            // channel classes.
            RpcValidationFailure::Clear();
            NetPairTest::TearDown();
        }

        // The server driver's net field table for the class. Field indices and the max index both
        // come from it, so hand-written payloads use the server's numbering.
        FClassNetFieldTable* Table() { return ServerDriver->ClassNetCaches->GetTable(Class); }
        uint32 MaxIndex() { return uint32(Table()->GetMaxIndex()); }
        uint32 IndexOf(const TCHAR* FieldName)
        {
            UField* Field = FindFieldOrFatal(Class, FName(FieldName));
            if (Field == nullptr)
            {
                // Falls back to the class's functions when no property of that name is found.
                Field = Class->FindFunctionByName(FName(FieldName));
            }
            return uint32(Table()->FindEntry(Field)->FieldNetIndex);
        }

        // Appends one call entry (index and parameters) of FunctionName to Bunch.
        void WriteCall(FPackageMapBitWriter& Bunch, const TCHAR* FunctionName, int32 Amount)
        {
            UFunction* Function = Class->FindFunctionByName(FName(FunctionName));
            uint32 Index = uint32(Table()->FindEntry(Function)->FieldNetIndex);
            // The index is written with MaxIndex()+1 as the bound, so MaxIndex() itself remains
            // writable and is kept for the end marker.
            Bunch.SerializeInt(Index, MaxIndex() + 1);
            FAmountParms Parms;
            Parms.Amount = Amount;
            // Parameters are written with the layout the server driver builds for the function,
            // after the index.
            ServerDriver->FindOrCreateFunctionLayout(Function)->WriteFunctionParameters(Bunch, &Parms);
        }
        void WriteEnd(FPackageMapBitWriter& Bunch)
        {
            // The end marker is the largest writable value. For example, with a max index of 8,
            // the values 0..8 fit the bound 9, and 8 ends the payload.
            uint32 End = MaxIndex();
            Bunch.SerializeInt(End, End + 1);
        }

        // Reads Payload on the given side (the server's or the client's replicator).
        bool Receive(FObjectReplicator& Side, UNetConnection* On, const FBitWriter& Payload, uint32 RepFlags = 0)
        {
            // Wraps the writer's data and exact bit count as an incoming bunch on connection On.
            FIncomingBunch Bunch(On, Payload.GetData(), Payload.GetNumBits());
            bool bUnmapped = false;
            // bUnmapped is not inspected; only the accept or refuse result is returned.
            const bool bResult = Side.ReceivedBunch(Bunch, RepFlags, bUnmapped);
            // PostReceivedBunch runs only for accepted bunches. The notify test relies on it
            // having emptied PendingRepNotifies.
            if (bResult)
            {
                Side.PostReceivedBunch();
            }
            return bResult;
        }

        UClass* Class = nullptr;
        UReplicatorTestObject* ServerObject = nullptr;
        UReplicatorTestObject* ClientObject = nullptr;
        FObjectReplicator ServerSide;
        FObjectReplicator ClientSide;
    };
} // namespace

TEST_F(ObjectReplicatorTest, EndMarkerAloneIsAcceptedAndChangesNothing)
{
    ClientObject->Health = 7;
    FPackageMapBitWriter Payload(ClientMap, 0, true);
    WriteEnd(Payload);
    EXPECT_TRUE(Receive(ClientSide, Client, Payload));
    EXPECT_EQ(ClientObject->Health, 7);
    EXPECT_EQ(ClientObject->Calls.Num(), 0);
    // No property entry was read, so bReceivedProperties stays false even though the bunch is
    // accepted.
    EXPECT_FALSE(ClientSide.bReceivedProperties);
}

TEST_F(ObjectReplicatorTest, UpdatesReachTheClientAndAServerRefusesPropertyValues)
{
    ServerObject->Health = 42;
    ServerObject->Counter.Value = 5;
    FOutgoingBunch Bunch(ServerMap, 0);
    Bunch.SetAllowResize(true);
    // With RepFlag_Initial, both Health and Counter are written, and ReplicateProperties returns
    // true because the bunch is not empty.
    ASSERT_TRUE(ServerSide.ReplicateProperties(Bunch, RepFlag_Initial));
    EXPECT_FALSE(ServerSide.bLastUpdateEmpty);

    EXPECT_TRUE(Receive(ClientSide, Client, Bunch));
    EXPECT_EQ(ClientObject->Health, 42);
    EXPECT_EQ(ClientObject->Counter.Value, 5);

    // The same entries sent to a server (the bunch begins with a property entry).
    FObjectReplicator ServerReceiver;
    UReplicatorTestObject* Other = NewObject<UReplicatorTestObject>(GetTransientPackageObject(), Class);
    ServerReceiver.BindObject(Other, Server, true);
    ServerReceiver.StartReplicating(nullptr);
    // The same bunch received on a server-side replicator is refused as a whole, and neither value
    // is applied to Other.
    EXPECT_FALSE(Receive(ServerReceiver, Server, Bunch));
    EXPECT_EQ(Other->Health, 0);
    EXPECT_EQ(Other->Counter.Value, 0);
}

TEST_F(ObjectReplicatorTest, UpdateWithNothingChangedWritesNothing)
{
    FOutgoingBunch Bunch(ServerMap, 0);
    Bunch.SetAllowResize(true);
    // Nothing has changed since StartReplicating, so the update returns false, writes zero bits
    // and sets bLastUpdateEmpty.
    EXPECT_FALSE(ServerSide.ReplicateProperties(Bunch, 0));
    EXPECT_EQ(Bunch.GetNumBits(), 0);
    EXPECT_TRUE(ServerSide.bLastUpdateEmpty);
}

TEST_F(ObjectReplicatorTest, ReceivedCallsFollowDirectionAndOwnership)
{
    // Each case gives the receiving side, the function, the flags, whether the bunch is accepted
    // and whether the call runs.
    struct FCase
    {
        bool bToServer;
        const TCHAR* Function;
        uint32 RepFlags;
        bool bAccepted;
        bool bRuns;
    };
    // The client side runs client and multicast calls but refuses a server call. The server side
    // refuses client and multicast calls, runs ServerMove from the owner (RepFlag_NetOwner), and
    // accepts ServerMove without ownership but does not run it.
    const FCase Cases[] = {
        {false, TEXT("ServerMove"), 0, false, false},
        {false, TEXT("ClientShow"), 0, true, true},
        {false, TEXT("AllFlash"), 0, true, true},
        {true, TEXT("ClientShow"), RepFlag_NetOwner, false, false},
        {true, TEXT("AllFlash"), RepFlag_NetOwner, false, false},
        {true, TEXT("ServerMove"), RepFlag_NetOwner, true, true},
        {true, TEXT("ServerMove"), 0, true, false},
    };
    for (const FCase& C : Cases)
    {
        UReplicatorTestObject* Target = C.bToServer ? ServerObject : ClientObject;
        // Calls is reset for each case because the same objects serve every case.
        Target->Calls.Reset();
        FPackageMapBitWriter Payload(ClientMap, 0, true);
        WriteCall(Payload, C.Function, 9);
        WriteEnd(Payload);
        FObjectReplicator& Side = C.bToServer ? ServerSide : ClientSide;
        UNetConnection* On = C.bToServer ? static_cast<UNetConnection*>(Server) : Client;
        // The case index is printed so that a failing row can be found.
        EXPECT_EQ(Receive(Side, On, Payload, C.RepFlags), C.bAccepted) << "case " << (&C - Cases);
        EXPECT_EQ(Target->Calls.Num(), C.bRuns ? 1 : 0) << "case " << (&C - Cases);
    }
}

TEST_F(ObjectReplicatorTest, RepeatedCallsOnAnActorOfAnotherConnectionCloseItThroughTheThrottle)
{
    GReplicatorTestNow = 100.0;
    // The log window starts at the current fake time with a zero count, so the throttle counts
    // only this test's attempts.
    Server->LogWindowStart = GReplicatorTestNow;
    Server->LogWindowCount = 0;
    FPackageMapBitWriter Payload(ClientMap, 0, true);
    WriteCall(Payload, TEXT("ServerMove"), 1);
    WriteEnd(Payload);

    int32 Accepted = 0;
    bool bRefused = false;
    // Up to 200 attempts, 5 ms apart, which is 1 s in all; the loop stops at the first refusal.
    for (int32 Attempt = 0; Attempt < 200 && !bRefused; ++Attempt)
    {
        GReplicatorTestNow += 0.005;
        // With flags 0, the server connection does not own the object. Each accepted call is
        // skipped and only counted by the throttle.
        if (Receive(ServerSide, Server, Payload, 0))
        {
            ++Accepted;
        }
        else
        {
            bRefused = true;
        }
    }
    EXPECT_TRUE(bRefused);
    EXPECT_GT(Accepted, 0);
    // The refusal is expected to come with the server connection closed.
    EXPECT_EQ(Server->State, int32(USOCK_Closed));
    // No attempt came from the owner, so none of the calls ran.
    EXPECT_EQ(ServerObject->Calls.Num(), 0);
}

TEST_F(ObjectReplicatorTest, CallThatDestroysItsObjectEndsThePayload)
{
    FPackageMapBitWriter Payload(ClientMap, 0, true);
    WriteCall(Payload, TEXT("ServerVanish"), 3);
    WriteCall(Payload, TEXT("ServerMove"), 4);
    // No end marker: the rest must not be read.
    EXPECT_TRUE(Receive(ServerSide, Server, Payload, RepFlag_NetOwner));
    EXPECT_TRUE(ServerObject->IsPendingKill());
    ASSERT_EQ(ServerObject->Calls.Num(), 1);
    EXPECT_EQ(ServerObject->Calls[0], 3);
}

TEST_F(ObjectReplicatorTest, ValidatedCallThatFailsRefusesTheBunch)
{
    FPackageMapBitWriter Payload(ClientMap, 0, true);
    // -1 fails ServerChecked_Validate, which refuses negative amounts.
    WriteCall(Payload, TEXT("ServerChecked"), -1);
    // Never reached: the refused call ends the payload.
    WriteCall(Payload, TEXT("ServerMove"), 4);
    WriteEnd(Payload);
    EXPECT_FALSE(Receive(ServerSide, Server, Payload, RepFlag_NetOwner));
    ASSERT_NE(RpcValidationFailure::Get(), nullptr);
    // RpcValidationFailure names the validate function that failed.
    EXPECT_EQ(FString(RpcValidationFailure::Get()), FString(TEXT("ServerChecked_Validate")));
    EXPECT_EQ(ServerObject->Calls.Num(), 0);

    // The failure left over from the refused call is cleared before the next received call.

    FPackageMapBitWriter Good(ClientMap, 0, true);
    WriteCall(Good, TEXT("ServerChecked"), 2);
    WriteEnd(Good);
    // A valid call clears the stored failure and runs with Amount 2.
    EXPECT_TRUE(Receive(ServerSide, Server, Good, RepFlag_NetOwner));
    EXPECT_EQ(RpcValidationFailure::Get(), nullptr);
    EXPECT_EQ(ServerObject->Calls, TArray<int32>({2}));
}

TEST_F(ObjectReplicatorTest, ThirdQueuedMulticastOfOneFunctionIsDropped)
{
    UFunction* Flash = Class->FindFunctionByName(FName(TEXT("AllFlash")));
    // AllFlash is queued three times within one update; only the first two are expected to reach
    // the client.
    for (int32 Amount = 1; Amount <= 3; ++Amount)
    {
        FOutgoingBunch Call(ServerMap, 0);
        Call.SetAllowResize(true);
        WriteCall(Call, TEXT("AllFlash"), Amount);
        ServerSide.QueueRemoteCall(Flash, Call);
    }
    FOutgoingBunch Bunch(ServerMap, 0);
    Bunch.SetAllowResize(true);
    // The queued calls alone make ReplicateProperties return true, while bLastUpdateEmpty stays
    // true because no property changed. The per-function counts are cleared by the update.
    ASSERT_TRUE(ServerSide.ReplicateProperties(Bunch, 0));
    EXPECT_TRUE(ServerSide.bLastUpdateEmpty);
    EXPECT_EQ(ServerSide.QueuedCallCounts.Num(), 0);

    EXPECT_TRUE(Receive(ClientSide, Client, Bunch));
    EXPECT_EQ(ClientObject->Calls, TArray<int32>({1, 2}));

    // The counts start again after the update.
    FOutgoingBunch Call(ServerMap, 0);
    Call.SetAllowResize(true);
    WriteCall(Call, TEXT("AllFlash"), 7);
    // After the update a new AllFlash call is allowed again, so the client ends with 1, 2 and 7.
    ServerSide.QueueRemoteCall(Flash, Call);
    FOutgoingBunch Next(ServerMap, 0);
    Next.SetAllowResize(true);
    ASSERT_TRUE(ServerSide.ReplicateProperties(Next, 0));
    EXPECT_TRUE(Receive(ClientSide, Client, Next));
    EXPECT_EQ(ClientObject->Calls, TArray<int32>({1, 2, 7}));
}

TEST_F(ObjectReplicatorTest, NakOfACustomDeltaUpdateRollsItsElementBack)
{
    // RepIndex selects both Counter's send-record list and its custom delta base.
    const int32 RepIndex = int32(FindFieldOrFatal(Class, FName(TEXT("Counter")))->RepIndex);
    struct FCase
    {
        int32 LostPacket;
        // Ranges of the records left, oldest first.
        TArray<int32> LeftFirsts;
        // The base value the next update is computed against.
        int32 Base;
    };
    // Updates: value 1 in packet 10, value 2 in packets 11-12, value 3 in packet 14.
    const FCase Cases[] = {
        {9, {10, 11, 14}, 3},   // older than every record: all stay
        {10, {}, 0},            // the first record's packet: back to before value 1
        {12, {}, 1},            // inside the second record's range
        {13, {14}, 3},          // between records: the older ones go, the younger stays
        {14, {}, 2},            // the youngest record's packet
    };
    // Each case uses a fresh replicator, so records from one case do not carry into the next. For
    // example, lost 12 falls inside the 11-12 record: all three records go, and the base returns
    // to 1, the value sent before that record.
    for (const FCase& C : Cases)
    {
        FObjectReplicator Side;
        UReplicatorTestObject* Object = NewObject<UReplicatorTestObject>(GetTransientPackageObject(), Class);
        Side.BindObject(Object, Server, true);
        Side.StartReplicating(nullptr);
        // Packet ranges of the three updates, matching the table above. Packet 13 carries no
        // update.
        const int32 Ranges[3][2] = {{10, 10}, {11, 12}, {14, 14}};
        for (int32 Update = 0; Update < 3; ++Update)
        {
            // The values 1, 2 and 3 differ from each previous base, so every update writes and
            // leaves a record.
            Object->Counter.Value = Update + 1;
            FOutgoingBunch Bunch(ServerMap, 0);
            Bunch.SetAllowResize(true);
            ASSERT_TRUE(Side.ReplicateProperties(Bunch, 0));
            Side.PostSendBunch(Ranges[Update][0], Ranges[Update][1], false);
        }
        Side.ReceivedNak(C.LostPacket);

        TArray<int32> Firsts;
        // Walks the list from the head's Next, oldest first, collecting PacketIdFirst of each
        // record left after the nak.
        for (FPropertySendRecord* Record = Side.PropertyRecords[RepIndex].Next; Record != nullptr; Record = Record->Next)
        {
            Firsts.Add(Record->PacketIdFirst);
        }
        EXPECT_EQ(Firsts, C.LeftFirsts) << "lost " << C.LostPacket;
        const TSharedPtr<FDeltaBaseState>* Base = Side.CustomDeltaBaseStates.Find(RepIndex);
        // A base has to exist after every nak; its Value is what the next delta is computed
        // against.
        ASSERT_TRUE(Base != nullptr && Base->IsValid()) << "lost " << C.LostPacket;
        EXPECT_EQ(static_cast<FReplicatorTestCounterState*>(Base->Get())->Value, C.Base) << "lost " << C.LostPacket;
        // Each case's replicator is released before the next iteration.
        Side.Release();
    }
}

TEST_F(ObjectReplicatorTest, TwoParameterNotifyWithoutElementDataGetsAnEmptyArray)
{
    ClientObject->Counter.Value = 4;
    ServerObject->Counter.Value = 6;
    FOutgoingBunch Bunch(ServerMap, 0);
    Bunch.SetAllowResize(true);
    ASSERT_TRUE(ServerSide.ReplicateProperties(Bunch, 0));
    EXPECT_TRUE(Receive(ClientSide, Client, Bunch));
    EXPECT_EQ(ClientObject->Counter.Value, 6);
    // Counter's update carries no element data, so OnRep_Counter receives an empty array, and the
    // notify queue is empty once PostReceivedBunch has run.
    EXPECT_EQ(ClientObject->NotifyElementCounts, TArray<int32>({0}));
    EXPECT_EQ(ClientSide.PendingRepNotifies.Num(), 0);
}

TEST_F(ObjectReplicatorTest, CustomDeltaElementOutsideTheArrayIsRefused)
{
    struct FCase
    {
        uint32 Delta;
        bool bAccepted;
    };
    // Counters has 3 elements. A delta of 2 lands on the last element, 3 is one past the end, and
    // both large values are refused as well.
    const FCase Cases[] = {
        {2u, true},
        {3u, false},
        // Read as a step it runs below element 0.
        {0xFFFFFFFFu, false},
        {0x80000000u, false},
    };
    for (const FCase& C : Cases)
    {
        FPackageMapBitWriter Payload(ClientMap, 0, true);
        uint32 Index = IndexOf(TEXT("Counters"));
        // The entry is built by hand: Counters' index, a packed element delta, then the counter's
        // own form with base -1 and value 11.
        Payload.SerializeInt(Index, MaxIndex() + 1);
        uint32 Delta = C.Delta;
        Payload.SerializePackedInt(Delta);
        int32 Base = -1;
        int32 Value = 11;
        Payload << Base << Value;
        WriteEnd(Payload);
        EXPECT_EQ(Receive(ClientSide, Client, Payload), C.bAccepted) << C.Delta;
    }
    // Only the delta-2 case was applied, so element 2 is 11 and element 0 keeps its default.
    EXPECT_EQ(ClientObject->Counters[2].Value, 11);
    EXPECT_EQ(ClientObject->Counters[0].Value, 0);
}

#include "EngineConsoleVariables.h"
#include "GameFramework/ActorTestSupport.h"

TEST_F(ObjectReplicatorTest, DormancyFlushGivesDormantConnectionsFreshReplicators)
{
    AActorTestActor* Actor = NewObject<AActorTestActor>(GetTransientPackageObject(), AActorTestActor::StaticClass());
    // DormantReplicators is keyed by a weak pointer to the actor.
    const TWeakObjectPtr<UObject> Key(Actor);

    // Not dormant on the connection: nothing is kept for it.
    ServerDriver->FlushActorDormancy(Actor);
    EXPECT_EQ(Server->DormantReplicators.Find(Key), nullptr);
    EXPECT_FALSE(Server->RecentDormantSet.Contains(Actor));

    // Dormancy off: the connection keeps the actor dormant.
    Server->DormantSet.Add(Actor);
    IConsoleVariable* Enable = EngineConsoleVariables::CVarNetDormancyEnable.AsVariable();
    const uint32 SavedFlags = Enable->GetFlagWord();
    // With CVarNetDormancyEnable at 0, the flush leaves the actor in DormantSet. The variable is
    // then set back to 1, and its flag word is restored because SetValue records who set it.
    Enable->SetValue(TEXT("0"), EConsoleSetBy::Code);
    ServerDriver->FlushActorDormancy(Actor);
    Enable->SetValue(TEXT("1"), EConsoleSetBy::Code);
    // Who set it is part of the variable's table row: put it back as registered.
    Enable->SetFlagWord(SavedFlags);
    EXPECT_TRUE(Server->DormantSet.Contains(Actor));

    TSharedPtr<FObjectReplicator> Old = MakeShared<FObjectReplicator>();
    Server->DormantReplicators.Add(Key, Old);
    // With dormancy enabled, the flush moves the actor from DormantSet to RecentDormantSet and
    // replaces Old with a new replicator bound to the actor on Server.
    ServerDriver->FlushActorDormancy(Actor);
    EXPECT_FALSE(Server->DormantSet.Contains(Actor));
    EXPECT_TRUE(Server->RecentDormantSet.Contains(Actor));
    TSharedPtr<FObjectReplicator>* Fresh = Server->DormantReplicators.Find(Key);
    ASSERT_NE(Fresh, nullptr);
    EXPECT_NE(Fresh->Get(), Old.Get());
    EXPECT_EQ((*Fresh)->Object.Get(), Actor);
    EXPECT_EQ((*Fresh)->Connection, Server);
    // Bound to the actor's current values: nothing differs from them.
    EXPECT_TRUE((*Fresh)->ValidateAgainstState(Actor));
    // The map is emptied so the replicators it holds do not outlive the test's objects.
    Server->DormantReplicators.Empty();
}

TEST_F(ObjectReplicatorTest, UnmappedRetryOnAClosedConnectionLeavesTheOutValue)
{
    Client->State = USOCK_Closed;
    bool bHasMore = true;
    // While Client is closed and ClientObject is alive, the call leaves bHasMore at true. Once the
    // object is pending kill, it sets bHasMore to false.
    ClientSide.UpdateUnmappedObjects(bHasMore);
    EXPECT_TRUE(bHasMore);
    ClientObject->MarkPendingKill();
    ClientSide.UpdateUnmappedObjects(bHasMore);
    EXPECT_FALSE(bHasMore);
}

#include "Engine/ActorChannel.h"

TEST_F(ObjectReplicatorTest, ActorChannelQueuesMulticastsInTheTargetsReplicator)
{
    UActorChannel* Channel = NewObject<UActorChannel>(GetTransientPackageObject(), UActorChannel::StaticClass());
    // A bare actor channel attached to Server, with no actor of its own.
    Channel->Connection = Server;
    UFunction* Flash = Class->FindFunctionByName(FName(TEXT("AllFlash")));
    int64 CallBits = 0;
    for (int32 Amount = 1; Amount <= 3; ++Amount)
    {
        FOutgoingBunch Call(ServerMap, 0);
        Call.SetAllowResize(true);
        WriteCall(Call, TEXT("AllFlash"), Amount);
        // All three calls write the same amount of data, so the last call's size stands for each
        // of them.
        CallBits = Call.GetNumBits();
        // Queuing for ServerObject makes one replicator, keyed by that object and tied to this
        // channel.
        Channel->QueueRemoteCallFor(ServerObject, Flash, Call);
    }
    ASSERT_EQ(Channel->Replicators.Num(), 1);
    TSharedPtr<FObjectReplicator>* Replicator = Channel->Replicators.Find(TWeakObjectPtr<UObject>(ServerObject));
    ASSERT_NE(Replicator, nullptr);
    EXPECT_EQ((*Replicator)->Channel, Channel);
    ASSERT_NE((*Replicator)->QueuedRemoteCalls, nullptr);
    // Only two calls' bits are queued, because the third AllFlash of the same update is dropped
    // here too.
    EXPECT_EQ((*Replicator)->QueuedRemoteCalls->GetNumBits(), 2 * CallBits);
    // The channel is detached from its replicator and connection before the fixture tears down.
    Channel->Replicators.Empty();
    Channel->Connection = nullptr;
}

TEST_F(ObjectReplicatorTest, DormancyWaitsForAnEmptyUpdateAndAcknowledgedDeltas)
{
    // A replicator that has sent no update is not ready for dormancy.
    EXPECT_FALSE(ServerSide.ReadyForDormancy());

    ServerObject->Counter.Value = 3;
    FOutgoingBunch First(ServerMap, 0);
    First.SetAllowResize(true);
    ASSERT_TRUE(ServerSide.ReplicateProperties(First, 0));
    // The Counter delta is recorded as sent in packet 5, which is not yet acknowledged.
    ServerSide.PostSendBunch(5, 5, false);
    EXPECT_FALSE(ServerSide.ReadyForDormancy());

    // Nothing new, but the delta of packet 5 is not acknowledged yet.
    FOutgoingBunch Second(ServerMap, 0);
    Second.SetAllowResize(true);
    // The update is empty, but the record for packet 5 is still unacknowledged, so the replicator
    // is not ready.
    EXPECT_FALSE(ServerSide.ReplicateProperties(Second, 0));
    EXPECT_TRUE(ServerSide.bLastUpdateEmpty);
    EXPECT_FALSE(ServerSide.ReadyForDormancy());

    // Once OutAckPacketId reaches 5, the next update is still empty, and afterwards Counter has no
    // records left.
    Server->OutAckPacketId = 5;
    ServerSide.ForceRefreshUnreliableProperties();
    FOutgoingBunch Third(ServerMap, 0);
    Third.SetAllowResize(true);
    EXPECT_FALSE(ServerSide.ReplicateProperties(Third, 0));
    const int32 RepIndex = int32(FindFieldOrFatal(Class, FName(TEXT("Counter")))->RepIndex);
    EXPECT_EQ(ServerSide.PropertyRecords[RepIndex].Next, nullptr);
    // With an empty last update and no outstanding records, the replicator is ready for dormancy.
    EXPECT_TRUE(ServerSide.ReadyForDormancy());

    ServerSide.StartBecomingDormant();
    // After StartBecomingDormant, ReadyForDormancy reports false again.
    EXPECT_FALSE(ServerSide.ReadyForDormancy());
}
