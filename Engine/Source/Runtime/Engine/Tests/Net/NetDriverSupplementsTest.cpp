// The driver's registration of accepted clients, the voice mute test over child connections,
// the connection's reference report, struct layouts, the changed-property tracker's active
// flags and the "NET" console command.
#include "Net/NetTestSupport.h"
#include "RepTestSupport.h"

#include "Engine/ActorChannel.h"
#include "Engine/ChildConnection.h"
#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "Engine/WorldContext.h"
#include "EngineGlobals.h"
#include "GameFramework/PlayerController.h"
#include "Misc/AutoRegisteredExec.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parser.h"
#include "Net/RepLayout.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

#include <string>
#include <vector>

// Records the console commands the "NET" command hands it (leading blanks dropped) and takes
// those whose first word is Accept, matched as console handlers match their commands.
class USupplementsTestNetDriver : public UNetDriver
{
    // NetCommandTest's driver definition refers to this class by the path
    // /Script/EngineTests.SupplementsTestNetDriver.
    VT_DECLARE_CLASS(USupplementsTestNetDriver, UNetDriver, CLASS_Transient, 0, "/Script/EngineTests", "Engine")
public:
    explicit USupplementsTestNetDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    bool IsAvailable() const override { return true; }
    bool Exec(UWorld*, const TCHAR* Cmd, FOutputDevice&) override
    {
        Received.Add(FString(Cmd).Trim());
        // Every call is recorded first, whether or not it is taken. An empty Accept takes nothing;
        // otherwise FParser::Command compares the first word of Cmd with Accept, so Accept
        // "STATUS" takes "STATUS now".
        return !Accept.IsEmpty() && FParser::Command(&Cmd, *Accept);
    }

    // Every command line passed to Exec, in the order received.
    TArray<FString> Received;
    // The one command word this driver takes; empty means it takes none.
    FString Accept;
};

VT_IMPLEMENT_CLASS(USupplementsTestNetDriver, UObject)

namespace
{
    // A net id given by its text, with validity set separately so that two ids can share a text
    // and differ only in IsValid.
    class FTextNetId : public FUniqueNetId
    {
    public:
        explicit FTextNetId(const TCHAR* InText, bool bInValid = true) : Text(InText), bValid(bInValid) {}
        bool IsValid() const override { return bValid; }
        int32 GetSize() const override { return Text.Len(); }
        FString ToString() const override { return Text; }

        FString Text;
        bool bValid = true;
    };

    // Wraps a valid id in a shared pointer, the form that PacketFilter entries take.
    TSharedPtr<const FUniqueNetId> NetId(const TCHAR* Text)
    {
        return MakeShared<FTextNetId>(Text);
    }

    FNetworkGUID Guid(uint32 Value)
    {
        FNetworkGUID Result;
        Result.Value = Value;
        return Result;
    }

    // Throws away all output so that running console commands prints nothing.
    class FNullOutput : public FOutputDevice
    {
    public:
        void Write(const TCHAR*, ELogVerbosity::Type, const FName&) override {}
    };

    // Records each reference with the object that reported it.
    class FReferrerCollector : public FReferenceCollector
    {
    public:
        // Both hooks return false, so references are reported whatever their archetype or
        // transient status.
        bool IsIgnoringArchetypeRef() const override { return false; }
        bool IsIgnoringTransient() const override { return false; }
        // Null references are skipped. If an object is reported twice, TMap::Add replaces the
        // entry, so the last referencer is kept.
        void HandleObjectReference(UObject*& Object, const UObject* Referencer, const UProperty*) override
        {
            if (Object != nullptr)
            {
                Seen.Add(Object, Referencer);
            }
        }

        TMap<UObject*, const UObject*> Seen;
    };

    class NetDriverSupplementsTest : public testing::Test
    {
    protected:
        // The object system is started once for the suite, and each test gets a new driver tied to
        // Notify.
        static void SetUpTestSuite() { StartObjectSystemForEngineTests(); }

        void SetUp() override { Driver = NewTestDriver(&Notify); }

        FNetTestNotify Notify;
        UNetTestDriver* Driver = nullptr;
    };
}

TEST_F(NetDriverSupplementsTest, LateJoinerIsToldOnlyOfDestroyedStartupActors)
{
    // Early is registered before any actor is destroyed, so it is the existing client when Late
    // joins.
    UNetTestConnection* Early = NewTestConnection(Driver);
    Driver->RegisterClientConnection(Early);

    // Two placed actors (odd, static GUIDs) and one spawned actor (even, dynamic GUID) go.
    for (uint32 Value : {3u, 4u, 7u})
    {
        // Add returns the stored value, whose NetGUID is set to match its key.
        FActorDestructionInfo& Info = Driver->DestroyedStartupActors.Add(Guid(Value), FActorDestructionInfo());
        Info.NetGUID = Guid(Value);
    }

    UNetTestConnection* Late = NewTestConnection(Driver);
    Driver->RegisterClientConnection(Late);

    // Connections keep their registration order.
    ASSERT_EQ(Driver->ClientConnections.Num(), 2);
    EXPECT_EQ(Driver->ClientConnections[0], Early);
    EXPECT_EQ(Driver->ClientConnections[1], Late);
    EXPECT_EQ(Late->PendingDestroyGuids.Num(), 2);
    EXPECT_TRUE(Late->PendingDestroyGuids.Contains(Guid(3)));
    EXPECT_TRUE(Late->PendingDestroyGuids.Contains(Guid(7)));
    EXPECT_FALSE(Late->PendingDestroyGuids.Contains(Guid(4)));
    // Registration tells only the joining client; the driver announces later destructions.
    EXPECT_EQ(Early->PendingDestroyGuids.Num(), 0);
}

TEST_F(NetDriverSupplementsTest, VoiceGoesOnlyWhereNoPlayerOfTheLinkMutedTheSender)
{
    struct FCase
    {
        const char* Name;
        bool bParentController;
        bool bParentHandshake;
        bool bParentMutes;
        bool bChildHandshake;
        bool bChildMutes;
        bool bSenderValid;
        bool bExpected;
    };
    // Each row changes one condition from the first row, and only the first row expects the voice
    // to be sent.
    const FCase Cases[] = {
        {"everyone hears", true, true, false, true, false, true, true},
        {"child muted the sender", true, true, false, true, true, true, false},
        {"parent muted the sender", true, true, true, true, false, true, false},
        {"child without handshake", true, true, false, false, false, true, false},
        {"parent without handshake", true, false, false, true, false, true, false},
        {"parent without controller", false, true, false, true, false, true, false},
        {"invalid sender", true, true, false, true, false, false, false},
    };
    // Both ids use the same text, so only IsValid differs between them.
    const FTextNetId Sender(TEXT("talker-1"));
    const FTextNetId InvalidSender(TEXT("talker-1"), false);
    for (const FCase& Case : Cases)
    {
        // A new parent, child and pair of controllers for each row keeps the filters of one row
        // out of the next.
        UNetTestConnection* Parent = NewTestConnection(Driver);
        UChildConnection* Child = Driver->CreateChildConnection(Parent);
        APlayerController* ParentController = NewObject<APlayerController>(GetTransientPackageObject());
        APlayerController* ChildController = NewObject<APlayerController>(GetTransientPackageObject());
        Parent->PlayerController = Case.bParentController ? ParentController : nullptr;
        // The child always has a controller; only the parent's controller is varied.
        Child->PlayerController = ChildController;
        ParentController->VoiceMutes.bHasVoiceHandshakeCompleted = Case.bParentHandshake;
        ChildController->VoiceMutes.bHasVoiceHandshakeCompleted = Case.bChildHandshake;
        // Another talker is muted everywhere, so only a match on the sender counts.
        ParentController->VoiceMutes.PacketFilter.Add(NetId(TEXT("talker-2")));
        ChildController->VoiceMutes.PacketFilter.Add(NetId(TEXT("talker-2")));
        if (Case.bParentMutes)
        {
            ParentController->VoiceMutes.PacketFilter.Add(NetId(TEXT("talker-1")));
        }
        if (Case.bChildMutes)
        {
            ChildController->VoiceMutes.PacketFilter.Add(NetId(TEXT("talker-1")));
        }
        // Only the parent is asked, yet a mute or a missing handshake on its child also blocks the
        // voice.
        EXPECT_EQ(Parent->ShouldSendVoiceFrom(Case.bSenderValid ? Sender : InvalidSender), Case.bExpected) << Case.Name;
    }
}

TEST_F(NetDriverSupplementsTest, ConnectionReportsCandidatesChannelsAndHeldChannels)
{
    UNetTestConnection* Connection = NewTestConnection(Driver);
    AActor* Candidate = NewObject<AActor>(GetTransientPackageObject());
    Connection->OwnerOnlyCandidates.Add(Candidate);
    // The open channel is expected among the reported references.
    UChannel* Open = Connection->NewChannel(EChannelType::Control, true, 0);
    ASSERT_NE(Open, nullptr);
    // A closed actor channel that still works through queued bunches is held only by the map.
    UActorChannel* Held = NewObject<UActorChannel>(GetTransientPackageObject());
    Connection->KeepProcessingActorChannelBunchesMap.Add(Guid(9), Held);

    FReferrerCollector Collector;
    // The class's reporter is called with the connection as the instance, so the connection is the
    // expected referencer of all three objects.
    UNetConnection::StaticClass()->InstanceReferenceReporter(Connection, Collector);
    // The casts give the initializer list a single element type.
    for (UObject* Expected : {static_cast<UObject*>(Candidate), static_cast<UObject*>(Open), static_cast<UObject*>(Held)})
    {
        const UObject* const* Referencer = Collector.Seen.Find(Expected);
        ASSERT_NE(Referencer, nullptr) << Utf8(Expected->GetName());
        EXPECT_EQ(*Referencer, Connection) << Utf8(Expected->GetName());
    }
    // Removes the map entry so the connection stops holding Held.
    Connection->KeepProcessingActorChannelBunchesMap.Empty();
}

TEST_F(NetDriverSupplementsTest, StructLayoutIsBuiltOnceAndShared)
{
    UScriptStruct* Struct = GetRepTestInnerStruct();
    const TSharedPtr<FRepLayout> First = Driver->FindOrCreateStructLayout(Struct);
    ASSERT_TRUE(First.IsValid());
    // An independent layout built from the same struct gives the sizes the driver's layout should
    // match.
    FRepLayout Expected;
    Expected.BuildFromStruct(Struct);
    EXPECT_EQ(First->Owner, static_cast<UStruct*>(Struct));
    EXPECT_EQ(First->Parents.Num(), Expected.Parents.Num());
    EXPECT_EQ(First->Cmds.Num(), Expected.Cmds.Num());
    // A second lookup returns the same shared pointer rather than building the layout again.
    EXPECT_EQ(Driver->FindOrCreateStructLayout(Struct), First);
    // A different struct gets its own layout.
    EXPECT_NE(Driver->FindOrCreateStructLayout(GetRepTestArraysStruct()), First);
}

TEST(ChangedPropertyTracker, SetPropertyActiveCountsChangesAgainstTheLastSeenState)
{
    struct FCase
    {
        const char* Name;
        bool bInitial;
        std::vector<bool> Sets;
        int32 ExpectedChanges;
        bool bExpectedActive;
    };
    // A change counts only when the new value differs from the current one. For "from inactive":
    // off to on counts 1, on again counts nothing, and back off makes 2.
    const FCase Cases[] = {
        {"opposite value twice", true, {false, false}, 1, false},
        {"same value", true, {true}, 0, true},
        {"off and on again", true, {false, true}, 2, true},
        {"from inactive", false, {true, true, false}, 2, false},
    };
    for (const FCase& Case : Cases)
    {
        FRepChangeTracker Tracker;
        // Three records, with only index 1 changed; the others keep their default Active of 1.
        Tracker.Parents.SetNum(3);
        Tracker.Parents[1].Active = Case.bInitial ? 1 : 0;
        // OldActive starts equal to Active, and after every row it must still equal Active.
        Tracker.Parents[1].OldActive = Case.bInitial ? 1 : 0;
        for (bool bActive : Case.Sets)
        {
            Tracker.SetPropertyActive(1, bActive);
        }
        EXPECT_EQ(Tracker.ActiveChangeCount, Case.ExpectedChanges) << Case.Name;
        EXPECT_EQ(Tracker.Parents[1].Active != 0, Case.bExpectedActive) << Case.Name;
        EXPECT_EQ(Tracker.Parents[1].OldActive, Tracker.Parents[1].Active) << Case.Name;
        // The neighbours keep their state.
        EXPECT_EQ(Tracker.Parents[0].Active, 1) << Case.Name;
        EXPECT_EQ(Tracker.Parents[2].Active, 1) << Case.Name;
    }
}

TEST(ChangedPropertyTrackerDeathTest, IndexOutsideTheTableStopsTheProgram)
{
    // The style is saved and put back so that later death tests run with the earlier setting.
    const std::string SavedStyle = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FRepChangeTracker Tracker;
    Tracker.Parents.SetNum(2);
    // Index 2 is one past the end of a two-record table, and 65535 is far past it; both must end
    // the process with a message naming the index.
    EXPECT_DEATH(Tracker.SetPropertyActive(2, false), "property index 2 is outside the tracker's 2 records");
    EXPECT_DEATH(Tracker.SetPropertyActive(65535, true), "property index 65535 is outside");
    GTEST_FLAG_SET(death_test_style, SavedStyle);
}

namespace
{
    class NetCommandTest : public testing::Test
    {
    protected:
        static void SetUpTestSuite() { StartObjectSystemForEngineTests(); }

        void SetUp() override
        {
            // The global engine is swapped for this test's engine and restored in TearDown.
            SavedEngine = GEngine;
            Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
            // Rooting keeps the engine from being collected while it is the global engine.
            Engine->AddToRoot();
            GEngine = Engine;
            // The definition SupplementsDriver names the test driver class in both of its class
            // fields.
            Engine->NetDriverDefinitions.Add({FName(TEXT("SupplementsDriver")),
                                              FName(TEXT("/Script/EngineTests.SupplementsTestNetDriver")),
                                              FName(TEXT("/Script/EngineTests.SupplementsTestNetDriver"))});
            Context = &Engine->CreateNewWorldContext(EWorldContextType::Game);
            // Contexts only compare their world by address here.
            World = reinterpret_cast<UWorld*>(&WorldStandIn);
            Context->SetCurrentWorld(World);
            // Two named drivers in one context: Game is created first, then Beacon.
            Game = MakeDriver(TEXT("GameNetDriver"));
            Beacon = MakeDriver(TEXT("BeaconDriver"));
        }

        void TearDown() override
        {
            // Clears the context's world and drivers before the fixture, which owns WorldStandIn,
            // goes away.
            Context->SetCurrentWorld(nullptr);
            Context->ActiveNetDrivers.Empty();
            Engine->RemoveFromRoot();
            GEngine = SavedEngine;
        }

        USupplementsTestNetDriver* MakeDriver(const TCHAR* Name)
        {
            // EXPECT_TRUE only records a failure, so the lookup still runs and may return null.
            EXPECT_TRUE(Engine->CreateNamedNetDriver(*Context, FName(Name), FName(TEXT("SupplementsDriver"))));
            return static_cast<USupplementsTestNetDriver*>(Engine->FindNamedNetDriver(*Context, FName(Name)));
        }

        // Sends the line to every auto-registered exec handler, one of which handles NET. Run
        // returns true if any handler took the line.
        bool Run(const TCHAR* Command, UWorld* InWorld)
        {
            FNullOutput Out;
            return FAutoRegisteredExec::DispatchAll(InWorld, Command, Out);
        }

        UEngine* SavedEngine = nullptr;
        UGameEngine* Engine = nullptr;
        FWorldContext* Context = nullptr;
        int32 WorldStandIn = 0;
        UWorld* World = nullptr;
        USupplementsTestNetDriver* Game = nullptr;
        USupplementsTestNetDriver* Beacon = nullptr;
    };
}

TEST_F(NetCommandTest, RoutesToTheNamedDriverOrToEveryDriverOfTheContext)
{
    // A driver's name sends the rest of the line to that driver alone.
    Beacon->Accept = TEXT("STATUS");
    // "BeaconDriver" names a driver, so only Beacon gets "STATUS now", and its Accept of STATUS
    // takes it.
    EXPECT_TRUE(Run(TEXT("NET BeaconDriver STATUS now"), World));
    ASSERT_EQ(Beacon->Received.Num(), 1);
    EXPECT_EQ(Beacon->Received[0], FString(TEXT("STATUS now")));
    EXPECT_EQ(Game->Received.Num(), 0);

    // Any other word goes, with the rest, to every driver in order; one taker is enough.
    Beacon->Received.Empty();
    // The lower-case "net" still matches. STATUS names no driver, so both drivers get "STATUS
    // all". Game's empty Accept takes nothing, and Beacon's STATUS makes the call true.
    EXPECT_TRUE(Run(TEXT("net STATUS all"), World));
    ASSERT_EQ(Game->Received.Num(), 1);
    ASSERT_EQ(Beacon->Received.Num(), 1);
    EXPECT_EQ(Game->Received[0], FString(TEXT("STATUS all")));
    EXPECT_EQ(Beacon->Received[0], FString(TEXT("STATUS all")));

    // Nobody takes it: not handled, though every driver was asked.
    EXPECT_FALSE(Run(TEXT("NET PING"), World));
    EXPECT_EQ(Game->Received.Num(), 2);
    EXPECT_EQ(Beacon->Received.Num(), 2);
}

TEST_F(NetCommandTest, LinesThatAreNotNetCommandsAreNotHandled)
{
    Game->Accept = TEXT("");
    Beacon->Accept = TEXT("X");
    // "NET" and "NET   " have no word after the command, "NETWORK X" is not the word NET, and
    // "OTHER X" is another command. None of them reach a driver, even though Beacon would take X.
    const TCHAR* const Lines[] = {TEXT("NET"), TEXT("NET   "), TEXT("NETWORK X"), TEXT("OTHER X")};
    for (const TCHAR* Line : Lines)
    {
        EXPECT_FALSE(Run(Line, World)) << Utf8(Line);
    }
    EXPECT_EQ(Game->Received.Num(), 0);
    EXPECT_EQ(Beacon->Received.Num(), 0);
    // A world outside every context has no drivers to ask.
    int32 OtherStandIn = 0;
    // This address differs from the context's world, so no context matches it.
    EXPECT_FALSE(Run(TEXT("NET X"), reinterpret_cast<UWorld*>(&OtherStandIn)));
    EXPECT_EQ(Beacon->Received.Num(), 0);
}
