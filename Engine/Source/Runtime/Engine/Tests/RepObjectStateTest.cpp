/*
 * Drives FRepObjectState through full sends and receives on the test class. It compares an object
 * against its shadow, writes changed properties into a bit stream, reads them into a second
 * object, and checks the bookkeeping between sends: a ring of sent change lists kept until
 * acknowledged, lost packets, dormancy, rep notifies, unresolved object references and conditional
 * properties. The fixture builds one class layout and one change tracker per test, and each
 * FRepEnd pairs an object with a state whose shadow starts from the class default object. Send
 * writes a field header before the properties, so Receive consumes that header before calling
 * ReadChangedProperties. Tests advance Channel.ReplicationFrame between sends, and a test that
 * rebuilds the layout does so before creating its ends.
 */
#include "Net/RepLayout.h"

#include "RepTestSupport.h"

#include "HAL/ConsoleManager.h"
#include "Misc/AssertionMacros.h"
#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyIteration.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
// Sets a networking console variable for one test and puts the old value back. The value is
// written in place so that the record of who set the variable stays as registered.
class FScopedNetVariable
{
public:
    // Both slots of the pair take the new value, but only slot 0 is saved; the destructor writes
    // that saved value back into both. VT_CHECK requires the variable to exist and hold an int
    // pair before anything is changed.
    FScopedNetVariable(const TCHAR* Name, int32 Value)
    {
        IConsoleVariable* Variable = FConsoleManager::Get().FindVariable(Name);
        VT_CHECK(Variable != nullptr && Variable->IntValuePair() != nullptr);
        Pair = Variable->IntValuePair();
        Previous = Pair->Values[0];
        Pair->Values[0] = Pair->Values[1] = Value;
    }
    ~FScopedNetVariable() { Pair->Values[0] = Pair->Values[1] = Previous; }

private:
    TThreadValuePair<int32>* Pair = nullptr;
    int32 Previous = 0;
};

// Copies a change list into a std::vector so gtest can compare it with a literal and print both on
// failure.
std::vector<uint16> ToVector(const TArray<uint16>& List)
{
    return std::vector<uint16>(List.GetData(), List.GetData() + List.Num());
}

// One end of a connection: an object of the test class and its replication state.
struct FRepEnd
{
    URepTestObject* Object = nullptr;
    FRepObjectState State;
};

class RepObjectStateTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureRepTestTypes(); }

    // Each test starts with a new layout and tracker, so the ring, shadow and active flags never
    // carry over. The channel resolves the field header through FieldTables and starts at frame 1.
    void SetUp() override
    {
        Class = URepTestObject::StaticClass();
        Layout = MakeShared<FRepLayout>();
        Layout->BuildFromClass(Class);
        Tracker = MakeShared<FRepChangeTracker>();
        Layout->InitChangeTracker(*Tracker);
        Map = NewObject<URepTestPackageMap>(GetTransientPackageObject(), URepTestPackageMap::StaticClass());
        Channel.FieldTable = FieldTables.GetTable(Class);
        Channel.RoleProperty = FindFieldOrFatal(Class, FName(TEXT("Role")));
        Channel.RemoteRoleProperty = FindFieldOrFatal(Class, FName(TEXT("RemoteRole")));
        Channel.ReplicationFrame = 1;
    }

    URepTestObject* NewTestObject()
    {
        return NewObject<URepTestObject>(GetTransientPackageObject(), Class);
    }

    // The shadow is seeded from the class default object, so a value counts as changed only when
    // it differs from the default. The sender normally passes the fixture's Tracker, and the
    // receiver passes a tracker of its own.
    void InitEnd(FRepEnd& End, const TSharedPtr<FRepChangeTracker>& InTracker)
    {
        End.Object = NewTestObject();
        End.State.InitObjectState(Layout, Class, reinterpret_cast<const uint8*>(Class->GetDefaultObject()), InTracker);
    }

    // Replicates End's object into Writer; false when nothing was written.
    bool Send(FRepEnd& End, FPackageMapBitWriter& Writer, uint32 Flags = 0)
    {
        // The content-block output is not used by these tests.
        bool bContentBlock = false;
        return End.State.ReplicateProperties(End.Object, Class, Channel, Writer, Flags, bContentBlock);
    }

    // Sends and stamps the history with one packet id.
    TArray<uint16> SendPacket(FRepEnd& End, int32 PacketId, bool bReliable = true)
    {
        FPackageMapBitWriter Writer(Map, 0, true);
        if (!Send(End, Writer))
        {
            return {};
        }
        // The newest entry sits at (HistoryEnd - 1) modulo the ring size. HistoryEnd keeps
        // counting, so with 32 slots a HistoryEnd of 33 names slot 0.
        const FRepHistoryEntry& Entry =
            End.State.ChangeHistory[(End.State.HistoryEnd - 1) % FRepObjectState::MaxChangeHistory];
        // The list is copied before StampSentHistory records PacketId as both the first and last
        // packet of that entry.
        TArray<uint16> Changed = Entry.Changed;
        End.State.StampSentHistory(PacketId, PacketId, bReliable);
        return Changed;
    }

    // Reads the header and the properties of a bunch written by Send.
    bool Receive(FRepEnd& End, const FBitWriter& Writer, bool& bOutUnmapped)
    {
        FPackageMapBitReader Reader(Map, Writer.GetData(), Writer.GetNumBits());
        uint32 FieldIndex = 0;
        // The header is a field index bounded by GetMaxIndex() + 1. Its value is discarded, but
        // its bits must be consumed for the properties that follow to line up.
        Reader.SerializeInt(FieldIndex, uint32(Channel.FieldTable->GetMaxIndex() + 1));
        // A read counts as good only when ReadChangedProperties succeeds and the reader also has
        // no error.
        return End.State.ReadChangedProperties(End.Object, Reader, bOutUnmapped) && !Reader.HasError();
    }

    // Returns false both when the sender had nothing to write and when the receiver failed to
    // read.
    bool Transfer(FRepEnd& From, FRepEnd& To)
    {
        FPackageMapBitWriter Writer(Map, 0, true);
        if (!Send(From, Writer))
        {
            return false;
        }
        bool bUnmapped = false;
        return Receive(To, Writer, bUnmapped);
    }

    UClass* Class = nullptr;
    // Shared so that states can hold the layout; tests that rebuild it replace this pointer before
    // calling InitEnd.
    TSharedPtr<FRepLayout> Layout;
    TSharedPtr<FRepChangeTracker> Tracker;
    URepTestPackageMap* Map = nullptr;
    FNetFieldTableRegistry FieldTables;
    FRepTestChannel Channel;
};
} // namespace

TEST_F(RepObjectStateTest, ChangedValuesReachTheReceiverWithRolesSwapped)
{
    FRepEnd Sender;
    FRepEnd Receiver;
    InitEnd(Sender, Tracker);
    InitEnd(Receiver, MakeShared<FRepChangeTracker>());
    URepTestObject& Out = *Sender.Object;
    Out.Role = 3;
    Out.RemoteRole = 1;
    Out.Health = 50;
    Out.Speed = 2.5f;
    Out.Ammo[1] = 7;
    Out.Inner.B[2] = 9;
    Out.Scores = {4, 5, 6};
    Out.Title = TEXT("Pilot");
    Out.Aim = FVector_NetQuantize10(1.f, 2.f, 3.f);
    Out.Items.SetNum(2);
    Out.Items[1].B[0] = 11;
    Out.OwnerOnlyValue = 8;

    // Not the owner: the owner-only value stays home.
    ASSERT_TRUE(Transfer(Sender, Receiver));
    // The single transfer wrote one content block on the channel.
    EXPECT_EQ(Channel.ContentBlocks, 1);
    const URepTestObject& In = *Receiver.Object;
    // The sender had Role 3 and RemoteRole 1, so the receiver holds them crossed through
    // RoleSwapIndex.
    EXPECT_EQ(In.RemoteRole, 3);
    EXPECT_EQ(In.Role, 1);
    EXPECT_EQ(In.Health, 50);
    EXPECT_EQ(In.Speed, 2.5f);
    EXPECT_EQ(In.Ammo[1], 7);
    EXPECT_EQ(In.Inner.B[2], 9);
    ASSERT_EQ(In.Scores.Num(), 3);
    EXPECT_EQ(In.Scores[2], 6);
    EXPECT_TRUE(In.Title == TEXT("Pilot"));
    EXPECT_EQ(In.Aim.Z, 3.f);
    ASSERT_EQ(In.Items.Num(), 2);
    EXPECT_EQ(In.Items[1].B[0], 11);
    EXPECT_EQ(In.OwnerOnlyValue, 0);

    // The shadow now holds what was sent: nothing more to send, not even a header; only the
    // owner-only value still differs from it.
    Channel.ReplicationFrame = 2;
    // Send returns false and leaves the writer at 0 bits. DiffAgainstShadow still reports a
    // difference, because OwnerOnlyValue 8 never reached the shadow.
    FPackageMapBitWriter Quiet(Map, 0, true);
    EXPECT_FALSE(Send(Sender, Quiet));
    EXPECT_EQ(Quiet.GetNumBits(), 0);
    EXPECT_TRUE(Sender.State.DiffAgainstShadow(reinterpret_cast<const uint8*>(Sender.Object)));

    // As owner the conditional value follows.
    Channel.ReplicationFrame = 3;
    // With RepFlag_NetOwner the owner-only condition holds, so the value withheld at frame 1 is
    // sent now; afterwards object and shadow agree.
    FPackageMapBitWriter Owner(Map, 0, true);
    ASSERT_TRUE(Send(Sender, Owner, RepFlag_NetOwner));
    bool bUnmapped = false;
    ASSERT_TRUE(Receive(Receiver, Owner, bUnmapped));
    EXPECT_EQ(Receiver.Object->OwnerOnlyValue, 8);
    EXPECT_FALSE(Sender.State.DiffAgainstShadow(reinterpret_cast<const uint8*>(Sender.Object)));
}

TEST_F(RepObjectStateTest, ComparisonsByTypeCode)
{
    FRepEnd End;
    InitEnd(End, Tracker);
    End.Object->Title = TEXT("alpha");
    End.Object->Scores = {1, 2, 3};
    // The first send writes Title and Scores into the shadow, so each case below is compared
    // against alpha and {1, 2, 3}.
    ASSERT_FALSE(SendPacket(End, 1).IsEmpty());

    struct FCase
    {
        const char* What;
        void (*Change)(URepTestObject&);
        std::vector<uint16> Expected;
    };
    // Expected values are each parent's list concatenated, with no outer end marker. An array
    // contributes its handle, the count of nested entries, the element handles and a nested 0.
    // Growing {1, 2, 3} to {1, 9, 3, 4} gives {12, 2, 2, 4, 0}: element 1 (handle 2) changed and
    // element 3 (handle 4) is new. Each Items element owns four handles, so two new elements list
    // 1 to 8.
    const FCase Cases[] = {
        {"letter case of a string", [](URepTestObject& O) { O.Title = TEXT("ALPHA"); }, {}},
        {"string text", [](URepTestObject& O) { O.Title = TEXT("beta"); }, {13}},
        {"not-a-number float", [](URepTestObject& O) { O.Speed = std::numeric_limits<float>::quiet_NaN(); }, {4}},
        {"static array element", [](URepTestObject& O) { O.Ammo[2] = 1; }, {7}},
        {"nested struct element", [](URepTestObject& O) { O.Inner.B[1] = 1; }, {10}},
        {"array shrinks without element change", [](URepTestObject& O) { O.Scores = {1}; }, {12, 0, 0}},
        {"array element and growth", [](URepTestObject& O) { O.Scores = {1, 9, 3, 4}; }, {12, 2, 2, 4, 0}},
        {"element of a struct array", [](URepTestObject& O) { O.Items = {FRepTestInner(), FRepTestInner()}; O.Items[1].B[2] = 5; },
         {16, 8, 1, 2, 3, 4, 5, 6, 7, 8, 0}},
    };
    for (const FCase& Case : Cases)
    {
        // Each case uses a new object set to the shadow's values, so only Case.Change differs from
        // the shadow.
        URepTestObject* Object = NewTestObject();
        Object->Title = TEXT("alpha");
        Object->Scores = {1, 2, 3};
        Case.Change(*Object);
        TArray<FRepChangedParent> Parents;
        Parents.SetNum(Layout->Parents.Num());
        End.State.CompareParentProperties(reinterpret_cast<const uint8*>(Object), Parents, Layout->UnconditionalLifetime);
        std::vector<uint16> All;
        for (const FRepChangedParent& Parent : Parents)
        {
            for (uint16 Value : Parent.Changed)
            {
                All.push_back(Value);
            }
        }
        EXPECT_EQ(All, Case.Expected) << Case.What;
    }
}

TEST_F(RepObjectStateTest, ShrinkingArraySendsItsCountWithEmptyNestedList)
{
    FRepEnd Sender;
    FRepEnd Receiver;
    InitEnd(Sender, Tracker);
    InitEnd(Receiver, MakeShared<FRepChangeTracker>());
    Sender.Object->Scores = {1, 2, 3};
    ASSERT_TRUE(Transfer(Sender, Receiver));
    ASSERT_EQ(Receiver.Object->Scores.Num(), 3);

    Channel.ReplicationFrame = 2;
    Sender.Object->Scores = {1};
    FPackageMapBitWriter Writer(Map, 0, true);
    ASSERT_TRUE(Send(Sender, Writer));
    const FRepHistoryEntry& Entry = Sender.State.ChangeHistory[(Sender.State.HistoryEnd - 1) % 32];
    // The history entry is the array's own {12, 0, 0} followed by one more 0 that ends the whole
    // list.
    EXPECT_EQ(ToVector(Entry.Changed), (std::vector<uint16>{12, 0, 0, 0}));

    // On the wire: handle 12, count 1, the empty nested list, the end of the list.
    FPackageMapBitReader Reader(Map, Writer.GetData(), Writer.GetNumBits());
    uint32 FieldIndex = 0;
    Reader.SerializeInt(FieldIndex, uint32(Channel.FieldTable->GetMaxIndex() + 1));
    uint8 Checksum = 1;
    // The leading bit is the checksum flag, 0 here because checksums are off.
    Reader.SerializeBits(&Checksum, 1);
    uint32 Handle = 0;
    uint16 Count = 0;
    uint32 Nested = 1;
    uint32 Last = 1;
    Reader.SerializePackedInt(Handle);
    Reader << Count;
    Reader.SerializePackedInt(Nested);
    Reader.SerializePackedInt(Last);
    EXPECT_EQ(Checksum, 0);
    EXPECT_EQ(Handle, 12u);
    EXPECT_EQ(Count, 1);
    EXPECT_EQ(Nested, 0u);
    EXPECT_EQ(Last, 0u);
    // No bits remain, so the handle, the count and the empty nested list make up the whole
    // payload.
    EXPECT_EQ(Reader.GetBitsLeft(), 0);

    bool bUnmapped = false;
    ASSERT_TRUE(Receive(Receiver, Writer, bUnmapped));
    // The receiver shrinks its array to the received count of 1 and keeps the first element.
    ASSERT_EQ(Receiver.Object->Scores.Num(), 1);
    EXPECT_EQ(Receiver.Object->Scores[0], 1);
}

TEST_F(RepObjectStateTest, MergeDropsElementsThatNoLongerExist)
{
    FRepEnd End;
    InitEnd(End, Tracker);
    End.Object->Scores = {7};
    // A holds Health (3) and Scores with nested handles 1, 2 and 3; B holds Speed (4), Scores with
    // nested handle 1, and Title (13). The object's Scores has one element, so A's nested handles
    // 2 and 3 point past its end and are dropped. The rest merge in ascending order, each handle
    // once.
    const TArray<uint16> A = {3, 12, 3, 1, 2, 3, 0, 0};
    const TArray<uint16> B = {4, 12, 1, 1, 0, 13, 0};
    const TArray<uint16> Merged = End.State.MergeChangeLists(reinterpret_cast<const uint8*>(End.Object), A, B);
    EXPECT_EQ(ToVector(Merged), (std::vector<uint16>{3, 4, 12, 1, 1, 0, 13, 0}));
}

TEST_F(RepObjectStateTest, FullHistoryMergesIntoTheNextChangeList)
{
    FRepEnd End;
    InitEnd(End, Tracker);
    // 31 sent lists await acknowledgement; with the next one the ring is full.
    for (int32 Send = 0; Send < 31; ++Send)
    {
        Channel.ReplicationFrame = Send + 1;
        // Sends alternate between Health (handle 3) and Ammo[0] (handle 5), each with its own
        // packet id, and none is acknowledged.
        if (Send % 2 == 0)
        {
            End.Object->Health += 1;
        }
        else
        {
            End.Object->Ammo[0] += 1;
        }
        ASSERT_FALSE(SendPacket(End, Send + 1).IsEmpty());
    }
    EXPECT_EQ(End.State.HistoryEnd - End.State.HistoryStart, 31);

    // With LastAckedPacketId 0 nothing is acknowledged, so a 32nd list would fill the ring.
    // Instead all 31 lists merge with Speed into {3, 4, 5, 0}, and the ring keeps that single
    // entry.
    Channel.ReplicationFrame = 40;
    Channel.LastAckedPacketId = 0;
    End.Object->Speed = 1.f;
    const TArray<uint16> Changed = SendPacket(End, 32);
    EXPECT_EQ(ToVector(Changed), (std::vector<uint16>{3, 4, 5, 0}));
    EXPECT_EQ(End.State.HistoryEnd - End.State.HistoryStart, 1);
}

TEST_F(RepObjectStateTest, FullHistoryWithoutChangesKeepsItsEntries)
{
    FRepEnd End;
    InitEnd(End, Tracker);
    // 32 sent lists await acknowledgement (only sends without changes leave the ring this full).
    End.State.HistoryStart = 0;
    // The ring is filled by hand: entry 0 lists Ammo[0] (5) and the other 31 list Health (3), each
    // with a distinct packet id that is not acknowledged.
    End.State.HistoryEnd = 32;
    for (int32 Index = 0; Index < 32; ++Index)
    {
        FRepHistoryEntry& Entry = End.State.ChangeHistory[Index];
        Entry.PacketIdFirst = Entry.PacketIdLast = 100 + Index;
        Entry.Resend = false;
        Entry.Changed = Index == 0 ? TArray<uint16>{5, 0} : TArray<uint16>{3, 0};
    }
    Channel.ReplicationFrame = 60;
    Channel.LastAckedPacketId = 0;
    FPackageMapBitWriter Quiet(Map, 0, true);
    // No property changed, so nothing is sent and all 32 entries stay in place.
    EXPECT_FALSE(Send(End, Quiet));
    EXPECT_EQ(End.State.HistoryEnd - End.State.HistoryStart, 32);

    // The next change list takes them over; the ring never holds more than 32.
    Channel.ReplicationFrame = 61;
    End.Object->Speed = 3.f;
    const TArray<uint16> Changed = SendPacket(End, 200);
    // The new Speed (4) merges with handles 3 and 5 from the ring, each handle once.
    EXPECT_EQ(ToVector(Changed), (std::vector<uint16>{3, 4, 5, 0}));
    EXPECT_EQ(End.State.HistoryEnd - End.State.HistoryStart, 1);
}

TEST_F(RepObjectStateTest, LostPacketIsResentMergedWithNewChanges)
{
    FRepEnd End;
    InitEnd(End, Tracker);
    End.Object->Health = 1;
    SendPacket(End, 10);
    Channel.ReplicationFrame = 2;
    End.Object->Ammo[0] = 1;
    SendPacket(End, 11);
    Channel.ReplicationFrame = 3;
    End.Object->Title = TEXT("x");
    SendPacket(End, 12);

    End.State.MarkNakedHistory(11);
    End.State.MarkNakedHistory(11);
    // Marking the same packet twice counts a single nak, and a pending nak blocks dormancy.
    EXPECT_EQ(End.State.NumNaks, 1);
    EXPECT_FALSE(FRepObjectState::CanGoDormant(&End.State));

    // Packet 10 arrived; 11 was lost: its list comes again with the new change, once each.
    Channel.ReplicationFrame = 4;
    Channel.LastAckedPacketId = 10;
    End.Object->Speed = 2.f;
    End.Object->Ammo[0] = 2;
    // Title (13) from packet 12 is not included, since that packet is neither acknowledged nor
    // lost. Sending also resets NumNaks to 0.
    EXPECT_EQ(ToVector(SendPacket(End, 13)), (std::vector<uint16>{4, 5, 0}));
    EXPECT_EQ(End.State.NumNaks, 0);

    // A lost packet alone is reason enough to send.
    End.State.MarkNakedHistory(13);
    Channel.ReplicationFrame = 5;
    // No property changed, yet losing packet 13 alone brings its {4, 5} back in packet 14.
    EXPECT_EQ(ToVector(SendPacket(End, 14)), (std::vector<uint16>{4, 5, 0}));

    // Everything acknowledged: nothing in flight.
    Channel.ReplicationFrame = 6;
    Channel.LastAckedPacketId = 14;
    // With LastAckedPacketId 14 and the opening acknowledged, nothing is left in flight, so the
    // next send writes nothing and dormancy is allowed.
    End.State.MarkOpenAcked();
    FPackageMapBitWriter Quiet(Map, 0, true);
    EXPECT_FALSE(Send(End, Quiet));
    EXPECT_TRUE(FRepObjectState::CanGoDormant(&End.State));
}

TEST_F(RepObjectStateTest, UnreliableSendsBeforeTheOpeningIsAcknowledgedAreSentAgain)
{
    FRepEnd End;
    InitEnd(End, Tracker);
    End.Object->Health = 4;
    // An unreliable send before the opening is acknowledged keeps a copy of its list, here Health
    // (3).
    SendPacket(End, 1, false);
    ASSERT_EQ(End.State.PreOpenAckHistory.Num(), 1);
    Channel.LastAckedPacketId = 1;
    End.State.MarkOpenAcked();

    Channel.ReplicationFrame = 2;
    End.Object->Speed = 1.f;
    // After MarkOpenAcked the copy merges into the next unreliable send, Health 3 with Speed 4,
    // and is then dropped.
    EXPECT_EQ(ToVector(SendPacket(End, 2, false)), (std::vector<uint16>{3, 4, 0}));
    EXPECT_EQ(End.State.PreOpenAckHistory.Num(), 0);
}

TEST_F(RepObjectStateTest, CanGoDormant)
{
    // A null state can never go dormant.
    EXPECT_FALSE(FRepObjectState::CanGoDormant(nullptr));
    struct FCase
    {
        const char* What;
        bool bOpenAcked;
        int32 Live;
        int32 NumNaks;
        int32 PreOpen;
        bool bExpected;
    };
    const FCase Cases[] = {
        {"opening not acknowledged", false, 0, 0, 0, false},
        {"idle and acknowledged", true, 0, 0, 0, true},
        {"a list awaits acknowledgement", true, 1, 0, 0, false},
        {"a lost packet", true, 0, 1, 0, false},
        {"a pre-open copy", true, 0, 0, 1, false},
    };
    for (const FCase& Case : Cases)
    {
        FRepObjectState State;
        State.OpenAcked = Case.bOpenAcked;
        // HistoryStart is 3 rather than 0, so only the difference HistoryEnd - HistoryStart
        // decides whether entries are live.
        State.HistoryStart = 3;
        State.HistoryEnd = 3 + Case.Live;
        State.NumNaks = Case.NumNaks;
        State.PreOpenAckHistory.SetNum(Case.PreOpen);
        // Dormancy needs the opening acknowledged, no live history entries, no naks and no
        // pre-open copies; any single one of these blocks it.
        EXPECT_EQ(FRepObjectState::CanGoDormant(&State), Case.bExpected) << Case.What;
    }
}

TEST_F(RepObjectStateTest, NotifyConditions)
{
    struct FCase
    {
        int32 Condition;
        int32 ExpectedNotifies;
    };
    const FCase Cases[] = {{0, 1}, {1, 2}};
    for (const FCase& Case : Cases)
    {
        // The notify condition is read while the layout is built, so it is set just for the
        // rebuild and reset to 0 so that later layouts do not inherit it.
        URepTestObject::HealthNotifyCondition = Case.Condition;
        Layout = MakeShared<FRepLayout>();
        Layout->BuildFromClass(Class);
        URepTestObject::HealthNotifyCondition = 0;

        FRepEnd Sender;
        FRepEnd Receiver;
        InitEnd(Sender, Tracker);
        InitEnd(Receiver, MakeShared<FRepChangeTracker>());
        Sender.Object->Health = 9;
        Sender.Object->Speed = 1.f;
        Sender.Object->Scores = {5, 6};
        Sender.Object->Orphan = 3;
        FPackageMapBitWriter Writer(Map, 0, true);
        ASSERT_TRUE(Send(Sender, Writer));

        // The same stream twice: the second time no value changes.
        for (int32 Pass = 0; Pass < 2; ++Pass)
        {
            bool bUnmapped = false;
            ASSERT_TRUE(Receive(Receiver, Writer, bUnmapped));
            // InvokeRepNotifies consumes the pending list, leaving RepNotifies empty after each
            // pass.
            Receiver.State.InvokeRepNotifies(Receiver.Object);
            EXPECT_TRUE(Receiver.State.RepNotifies.IsEmpty());
        }
        // Condition 0 notifies Health only when the value changes, once over two passes; condition
        // 1 notifies on every receive, twice.
        EXPECT_EQ(Receiver.Object->HealthNotifies, Case.ExpectedNotifies) << Case.Condition;
        // Two parameters: never called. One parameter: called with the previous value.
        EXPECT_EQ(Receiver.Object->SpeedNotifies, 0);
        // Scores is notified on the first pass only, because the second pass delivers equal
        // values.
        EXPECT_EQ(Receiver.Object->ScoresNotifies, 1);
        // The previous value is the shadow, already sized like the received array.
        EXPECT_EQ(Receiver.Object->PreviousScores.Num(), 2);
        // A notify function the class lacks is skipped; the value still arrives.
        EXPECT_EQ(Receiver.Object->Orphan, 3);
    }
}

TEST_F(RepObjectStateTest, SharedComparisonPerReplicationFrame)
{
    struct FCase
    {
        int32 Mode;
        bool bSecondSends;
    };
    // The second connection's shadow already holds the new value: only the shared lists
    // make it send.
    const FCase Cases[] = {{0, false}, {1, true}, {2, true}};
    for (const FCase& Case : Cases)
    {
        // Each case sets one mode of net.AllowPropertySkipping, and the mode is restored when the
        // case ends.
        FScopedNetVariable Skipping(TEXT("net.AllowPropertySkipping"), Case.Mode);
        TSharedPtr<FRepChangeTracker> Shared = MakeShared<FRepChangeTracker>();
        Layout->InitChangeTracker(*Shared);
        FRepEnd First;
        FRepEnd Second;
        InitEnd(First, Shared);
        // Both states share the tracker and, from the next line, the object as well.
        Second.State.InitObjectState(Layout, Class, reinterpret_cast<const uint8*>(Class->GetDefaultObject()), Shared);
        Second.Object = First.Object;

        Channel.ReplicationFrame = 1;
        First.Object->Health = 1;
        // Both connections send in frame 1, so each shadow holds Health 1.
        ASSERT_FALSE(SendPacket(First, 1).IsEmpty());
        ASSERT_FALSE(SendPacket(Second, 1).IsEmpty());

        Channel.ReplicationFrame = 2;
        First.Object->Health = 2;
        // First compares in frame 2 and sends Health (3).
        EXPECT_EQ(ToVector(SendPacket(First, 2)), (std::vector<uint16>{3, 0})) << Case.Mode;
        // StaticBuffer is Second's shadow, laid out like the object, so Health's offset writes the
        // new value into it. In mode 2 the shadow keeps 1, so it differs from the object too.
        if (Case.Mode != 2)
        {
            *reinterpret_cast<int32*>(Second.State.StaticBuffer.GetData() +
                                      FindFieldOrFatal(Class, FName(TEXT("Health")))->Offset) = 2;
        }
        const TArray<uint16> SecondList = SendPacket(Second, 2);
        // In mode 0 Second writes nothing, because its own shadow already matches; in mode 1 it
        // sends anyway.
        EXPECT_EQ(!SecondList.IsEmpty(), Case.bSecondSends) << Case.Mode;

        // A connection that joined later compares afresh in the same frame.
        FRepEnd Late;
        Late.Object = First.Object;
        // Late's shadow starts from the current object instead of the defaults, so its comparison
        // in frame 2 finds nothing, and the earlier frame 2 lists do not make it send.
        Late.State.InitObjectState(Layout, Class, reinterpret_cast<const uint8*>(First.Object), Shared);
        EXPECT_TRUE(SendPacket(Late, 2).IsEmpty()) << Case.Mode;
    }
}

TEST_F(RepObjectStateTest, UnresolvedReferencesAreReadAgainWhenTheObjectArrives)
{
    struct FCase
    {
        bool bBroken;
    };
    for (const FCase Case : {FCase{false}, FCase{true}})
    {
        URepTestObject* Remote = NewTestObject();
        URepTestObject* Local = NewTestObject();
        FRepEnd Sender;
        FRepEnd Receiver;
        InitEnd(Sender, Tracker);
        InitEnd(Receiver, MakeShared<FRepChangeTracker>());
        // One package map serves both ends: GUID 7 resolves to Remote while sending and is removed
        // before receiving.
        Map->Objects.Empty();
        Map->Broken.Empty();
        Map->Objects.Add(7, Remote);
        Sender.Object->Target = Remote;
        Sender.Object->Health = 2;
        FPackageMapBitWriter Writer(Map, 0, true);
        ASSERT_TRUE(Send(Sender, Writer));

        // The receiver does not know GUID 7 yet.
        Map->Objects.Empty();
        bool bUnmapped = false;
        // The unresolved reference leaves Target null and records one GUID reference, while Health
        // from the same bunch still arrives.
        ASSERT_TRUE(Receive(Receiver, Writer, bUnmapped));
        EXPECT_TRUE(bUnmapped);
        EXPECT_EQ(Receiver.Object->Target, nullptr);
        EXPECT_EQ(Receiver.Object->Health, 2);
        EXPECT_EQ(Receiver.State.GuidReferencesMap.Num(), 1);
        Receiver.State.InvokeRepNotifies(Receiver.Object);
        // Notifies from the first receive run now, so NotifiesBefore counts only those.
        const int32 NotifiesBefore = Receiver.Object->TargetNotifies;

        bool bMapped = true;
        bool bMore = false;
        // Nothing is known yet for GUID 7, so nothing maps and bMore reports that references are
        // still pending.
        Receiver.State.UpdateUnmappedObjects(Map, Receiver.Object, bMapped, bMore);
        EXPECT_FALSE(bMapped);
        EXPECT_TRUE(bMore);

        // The second pass either marks GUID 7 broken or maps it to Local; either way the pending
        // reference is settled.
        if (Case.bBroken)
        {
            Map->Broken.Add(7);
        }
        else
        {
            Map->Objects.Add(7, Local);
        }
        Receiver.State.UpdateUnmappedObjects(Map, Receiver.Object, bMapped, bMore);
        EXPECT_EQ(bMapped, !Case.bBroken);
        EXPECT_FALSE(bMore);
        EXPECT_EQ(Receiver.State.GuidReferencesMap.Num(), 0);
        Receiver.State.InvokeRepNotifies(Receiver.Object);
        // A broken GUID leaves Target null with no PreNetReceive call. A mapped one writes Local,
        // calls PreNetReceive once and fires one more Target notify.
        if (Case.bBroken)
        {
            EXPECT_EQ(Receiver.Object->Target, nullptr);
            EXPECT_EQ(Receiver.Object->PreNetReceiveCalls, 0);
        }
        else
        {
            EXPECT_EQ(Receiver.Object->Target, Local);
            EXPECT_EQ(Receiver.Object->PreNetReceiveCalls, 1);
            EXPECT_EQ(Receiver.Object->TargetNotifies, NotifiesBefore + 1);
        }
    }
}

TEST_F(RepObjectStateTest, DiffAgainstShadow)
{
    FRepEnd End;
    InitEnd(End, Tracker);
    const uint8* Data = reinterpret_cast<const uint8*>(End.Object);
    // A fresh state's shadow equals the defaults, so an untouched object shows no difference.
    EXPECT_FALSE(End.State.DiffAgainstShadow(Data));
    End.Object->Scores = {0};
    // A one-element array differs from the empty shadow even though its element is 0.
    EXPECT_TRUE(End.State.DiffAgainstShadow(Data));
    End.Object->Scores.Empty();
    End.Object->Inner.B[0] = 4;
    // An element of a nested static array is compared as well.
    EXPECT_TRUE(End.State.DiffAgainstShadow(Data));
    End.Object->Inner.B[0] = 0;

    URepTestObject::HealthNotifyCondition = 1;
    Layout = MakeShared<FRepLayout>();
    Layout->BuildFromClass(Class);
    URepTestObject::HealthNotifyCondition = 0;
    FRepEnd Always;
    InitEnd(Always, Tracker);
    // Built with HealthNotifyCondition 1, the layout reports a difference even for an object that
    // matches its shadow.
    EXPECT_TRUE(Always.State.DiffAgainstShadow(reinterpret_cast<const uint8*>(Always.Object)));
}

TEST_F(RepObjectStateTest, ChecksumModeFollowsTheSender)
{
    FRepEnd Sender;
    FRepEnd Receiver;
    InitEnd(Sender, Tracker);
    InitEnd(Receiver, MakeShared<FRepChangeTracker>());
    Sender.Object->Health = 3;
    Sender.Object->Title = TEXT("sum");
    Sender.Object->Scores = {1, 2};
    FPackageMapBitWriter Writer(Map, 0, true);
    {
        // Checksums are on only while sending; the receiver has no such setting and follows the
        // flag in the stream.
        FScopedNetVariable Checksums(TEXT("net.DoPropertyChecksum"), 1);
        ASSERT_TRUE(Send(Sender, Writer));
    }
    bool bUnmapped = false;
    ASSERT_TRUE(Receive(Receiver, Writer, bUnmapped));
    EXPECT_EQ(Receiver.Object->Health, 3);
    EXPECT_TRUE(Receiver.Object->Title == TEXT("sum"));
    ASSERT_EQ(Receiver.Object->Scores.Num(), 2);
}

// Streams from a hostile or broken peer fail the read with the reader's error set.
TEST_F(RepObjectStateTest, HostileStreamsFailTheRead)
{
    struct FCase
    {
        const char* What;
        void (*Write)(FBitWriter&);
    };
    // These streams carry no field header, so ReadChangedProperties is called on them directly.
    // Each one starts with the checksum flag bit, followed by handles and values in the sender's
    // order.
    const FCase Cases[] = {
        {"handle beyond the layout",
         [](FBitWriter& W) {
             uint8 Flag = 0;
             // Handle 99 is beyond every handle of the class.
             uint32 Handle = 99;
             uint32 End = 0;
             W.SerializeBits(&Flag, 1);
             W.SerializePackedInt(Handle);
             W.SerializePackedInt(End);
         }},
        {"handles out of order",
         [](FBitWriter& W) {
             uint8 Flag = 0;
             // Health (3) is followed by Role (1), so the handles do not ascend.
             uint32 Health = 3;
             int32 Value = 5;
             uint32 Role = 1;
             uint8 RoleValue = 2;
             uint32 End = 0;
             W.SerializeBits(&Flag, 1);
             W.SerializePackedInt(Health);
             W << Value;
             W.SerializePackedInt(Role);
             W << RoleValue;
             W.SerializePackedInt(End);
         }},
        {"wrong marker after a handle",
         [](FBitWriter& W) {
             // The flag announces checksums, so the reader expects RepChecksumMarker after the
             // handle.
             uint8 Flag = 1;
             uint32 Handle = 3;
             uint32 Marker = 0x12345678;
             W.SerializeBits(&Flag, 1);
             W.SerializePackedInt(Handle);
             W << Marker;
         }},
        {"wrong checksum record marker",
         [](FBitWriter& W) {
             uint8 Flag = 1;
             uint32 Handle = 3;
             uint32 Marker = RepChecksumMarker;
             int32 Value = 5;
             // The flag and the marker after the handle are right, but the record that follows
             // does not match.
             uint32 Record = 0xDEADBEEF;
             uint32 Crc = 0;
             uint32 End = 0;
             W.SerializeBits(&Flag, 1);
             W.SerializePackedInt(Handle);
             W << Marker << Value << Record << Crc;
             W.SerializePackedInt(End);
             W << Marker;
         }},
        {"array count over the limit",
         [](FBitWriter& W) {
             uint8 Flag = 0;
             uint32 Handle = 12;
             // A Scores count of 5000 is over the array limit.
             uint16 Count = 5000;
             uint32 Nested = 0;
             W.SerializeBits(&Flag, 1);
             W.SerializePackedInt(Handle);
             W << Count;
             W.SerializePackedInt(Nested);
             W.SerializePackedInt(Nested);
         }},
        {"nested list that does not end",
         [](FBitWriter& W) {
             uint8 Flag = 0;
             uint32 Handle = 12;
             uint16 Count = 1;
             // Count 1 allows one element, whose only handle is 1, so nested handle 5 lies beyond
             // it.
             uint32 Nested = 5;
             uint32 End = 0;
             W.SerializeBits(&Flag, 1);
             W.SerializePackedInt(Handle);
             W << Count;
             W.SerializePackedInt(Nested);
             W.SerializePackedInt(End);
         }},
        {"stream cut inside a value",
         [](FBitWriter& W) {
             uint8 Flag = 0;
             uint32 Handle = 13;
             W.SerializeBits(&Flag, 1);
             W.SerializePackedInt(Handle);
             // Title's value starts with a length of 40, and the stream ends right there.
             int32 Length = 40;
             W << Length;
         }},
        {"stream cut before the end of the list",
         [](FBitWriter& W) {
             uint8 Flag = 0;
             uint32 Handle = 3;
             int32 Value = 5;
             W.SerializeBits(&Flag, 1);
             W.SerializePackedInt(Handle);
             // Health's value is complete, but the terminating 0 is missing.
             W << Value;
         }},
        {"empty stream", [](FBitWriter&) {}},
    };
    for (const FCase& Case : Cases)
    {
        FRepEnd Receiver;
        InitEnd(Receiver, MakeShared<FRepChangeTracker>());
        FBitWriter Writer(0, true);
        Case.Write(Writer);
        FPackageMapBitReader Reader(Map, Writer.GetData(), Writer.GetNumBits());
        bool bUnmapped = false;
        EXPECT_FALSE(Receiver.State.ReadChangedProperties(Receiver.Object, Reader, bUnmapped)) << Case.What;
        EXPECT_TRUE(Reader.HasError()) << Case.What;
        // Whatever the failure, Scores never grows past MAX_ARRAY_SIZE.
        EXPECT_LE(Receiver.Object->Scores.Num(), MAX_ARRAY_SIZE) << Case.What;
    }

    // The well-formed form of the same stream is read.
    FRepEnd Receiver;
    InitEnd(Receiver, MakeShared<FRepChangeTracker>());
    FBitWriter Writer(0, true);
    uint8 Flag = 0;
    uint32 Handle = 3;
    int32 Value = 5;
    uint32 End = 0;
    Writer.SerializeBits(&Flag, 1);
    Writer.SerializePackedInt(Handle);
    Writer << Value;
    Writer.SerializePackedInt(End);
    FPackageMapBitReader Reader(Map, Writer.GetData(), Writer.GetNumBits());
    bool bUnmapped = false;
    EXPECT_TRUE(Receiver.State.ReadChangedProperties(Receiver.Object, Reader, bUnmapped));
    // The same handle and value with the 0 terminator read cleanly, so each failure above comes
    // from its malformed part alone.
    EXPECT_EQ(Receiver.Object->Health, 5);
}

TEST_F(RepObjectStateTest, ActiveConditionsFollowFlagsAndSwitches)
{
    FRepEnd End;
    InitEnd(End, Tracker);
    // RemoteRole is the custom-condition entry, and OwnerOnlyValue is the second conditional
    // entry.
    const uint16 RemoteRole = uint16(Layout->RemoteRoleIndex);
    const uint16 OwnerOnly = Layout->ConditionalLifetime[1].ParentIndex;
    struct FCase
    {
        uint32 Flags;
        std::vector<uint16> Expected;
    };
    // RemoteRole is active under every flag set here, while OwnerOnlyValue is active only with
    // RepFlag_NetOwner. RebuildActiveConditions also stores the flags in LastRepFlags.
    const FCase Cases[] = {
        {0, {RemoteRole}},
        {RepFlag_NetOwner, {RemoteRole, OwnerOnly}},
        {RepFlag_Initial | RepFlag_SimulatedProxy, {RemoteRole}},
    };
    for (const FCase& Case : Cases)
    {
        End.State.RebuildActiveConditions(Case.Flags);
        EXPECT_EQ(ToVector(End.State.ActiveConditional), Case.Expected) << Case.Flags;
        EXPECT_EQ(End.State.LastRepFlags, Case.Flags);
    }

    // Switching the remote role off takes it out at the next send, and nothing of it is sent.
    Tracker->SetPropertyActive(RemoteRole, false);
    Tracker->SetPropertyActive(RemoteRole, false);
    // Setting the same inactive state twice counts as one change.
    EXPECT_EQ(Tracker->ActiveChangeCount, 1);
    End.Object->RemoteRole = 2;
    FPackageMapBitWriter Writer(Map, 0, true);
    // The send rebuilds the active list without RemoteRole and writes nothing, though RemoteRole
    // now differs from the shadow.
    EXPECT_FALSE(Send(End, Writer));
    EXPECT_TRUE(End.State.ActiveConditional.IsEmpty());
    Tracker->SetPropertyActive(RemoteRole, true);
    Channel.ReplicationFrame = 2;
    // Switched back on, RemoteRole (handle 2) is sent at the next frame.
    EXPECT_EQ(ToVector(SendPacket(End, 1)), (std::vector<uint16>{2, 0}));
}
