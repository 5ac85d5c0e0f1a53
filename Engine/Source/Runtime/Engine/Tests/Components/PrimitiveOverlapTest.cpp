// Overlap records of primitive components: begin and end with their component and actor
// events in order, records kept symmetric, actor events once per actor pair, the cached
// end-location overlaps of moving roots, and the settings that end overlaps.
#include "Components/ScriptedCollisionQuery.h"
#include "Components/SceneComponentTestSupport.h"
#include "GameFramework/ActorTestSupport.h"

#include "Components/PrimitiveComponent.h"
#include "EngineConsoleVariables.h"
#include "GameFramework/PhysicsVolume.h"
#include "HAL/IConsoleManager.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // Everything the overlap events said, in order.
    std::vector<std::string> GOverlapEvents;

    // Gives the object's name, or "null" for a null pointer, so an event string can always be
    // built.
    std::string NameOf(const UObject* Object)
    {
        return Object != nullptr ? Utf8(Object->GetName()) : std::string("null");
    }
}

// Two overlapping primitives, Main (the root) and Extra attached to it.
class APrimOverlapTestActor : public AActor
{
    VT_DECLARE_CLASS(APrimOverlapTestActor, AActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    // Extra is attached to Main and follows Main's moves. The descendant tests rely on that
    // relative placement until bAbsoluteLocation is set.
    explicit APrimOverlapTestActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        Main = ObjectInitializer.CreateDefaultSubobject<UPrimitiveComponent>(this, FName(TEXT("Main")));
        RootComponent = Main;
        Extra = ObjectInitializer.CreateDefaultSubobject<UPrimitiveComponent>(this, FName(TEXT("Extra")));
        Extra->AttachTo(Main);
    }

    // Actor-level virtual events log as "X actor begin Y". Lines written by a listener bound to
    // the actor delegates say "delegate" instead.
    void ReceiveActorBeginOverlap(AActor* OtherActor) override
    {
        GOverlapEvents.push_back(NameOf(this) + " actor begin " + NameOf(OtherActor));
    }
    void ReceiveActorEndOverlap(AActor* OtherActor) override
    {
        GOverlapEvents.push_back(NameOf(this) + " actor end " + NameOf(OtherActor));
    }

    UPrimitiveComponent* Main = nullptr;
    UPrimitiveComponent* Extra = nullptr;
};
VT_IMPLEMENT_CLASS(APrimOverlapTestActor, UObject)

class APrimOverlapTestVolume : public APhysicsVolume
{
    VT_DECLARE_CLASS(APrimOverlapTestVolume, APhysicsVolume, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit APrimOverlapTestVolume(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Answers from bContains alone, so a test can make an overlapped volume count as not
    // containing the component.
    bool IsOverlapInVolume(const USceneComponent&) const override { return bContains; }
    bool bContains = true;
};
VT_IMPLEMENT_CLASS(APrimOverlapTestVolume, UObject)

// Bound to the component and actor overlap delegates.
class UPrimOverlapTestListener : public UObject
{
    VT_DECLARE_CLASS(UPrimOverlapTestListener, UObject, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UPrimOverlapTestListener(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Logs Prefix, "begin", the other actor and component joined by a dot, "#" and the body index,
    // plus " swept" for sweep overlaps. For example: "A.Main begin B.Main #0 swept".
    void ComponentBegin(AActor* OtherActor, UPrimitiveComponent* OtherComp, int32 OtherBodyIndex, bool bFromSweep,
                        FHitResult SweepResult)
    {
        (void)SweepResult;
        GOverlapEvents.push_back(Prefix + " begin " + NameOf(OtherActor) + "." + NameOf(OtherComp) + " #" +
                                 std::to_string(OtherBodyIndex) + (bFromSweep ? " swept" : ""));
    }
    void ComponentEnd(AActor* OtherActor, UPrimitiveComponent* OtherComp, int32 OtherBodyIndex)
    {
        GOverlapEvents.push_back(Prefix + " end " + NameOf(OtherActor) + "." + NameOf(OtherComp) + " #" +
                                 std::to_string(OtherBodyIndex));
    }
    // Targets for the actor delegates; their lines say "delegate" to set them apart from the
    // actor's virtual events.
    void ActorBegin(AActor* OtherActor) { GOverlapEvents.push_back(Prefix + " delegate begin " + NameOf(OtherActor)); }
    void ActorEnd(AActor* OtherActor) { GOverlapEvents.push_back(Prefix + " delegate end " + NameOf(OtherActor)); }

    std::string Prefix;
};
// Registers the four methods with their parameter names, so the dynamic delegates bound in Listen
// can find them by name.
VT_IMPLEMENT_CLASS(UPrimOverlapTestListener, UObject,
    VT_FUNCTION(ComponentBegin, 0, "OtherActor", "OtherComp", "OtherBodyIndex", "bFromSweep", "SweepResult")
    VT_FUNCTION(ComponentEnd, 0, "OtherActor", "OtherComp", "OtherBodyIndex")
    VT_FUNCTION(ActorBegin, 0, "OtherActor")
    VT_FUNCTION(ActorEnd, 0, "OtherActor"))

using namespace ActorTest;

namespace
{
    class PrimitiveOverlapTest : public ActorTestBase
    {
    protected:
        void SetUp() override
        {
            ActorTestBase::SetUp();
            // The event log is global, so each test starts with it empty.
            GOverlapEvents.clear();
            World->SetCollisionQuery(&Query);
            // Spawned actors initialise their components at once.
            World->bActorsPrepared = true;
            // A starts at the origin and B 1000 units along X; A reaches B only by moving.
            A = Spawn(TEXT("A"), FVector(0.f, 0.f, 0.f));
            B = Spawn(TEXT("B"), FVector(1000.f, 0.f, 0.f));
            // B's two parts sit side by side so that one box reaches both.
            B->Extra->SetWorldLocation(FVector(1010.f, 0.f, 0.f));
            for (APrimOverlapTestActor* Actor : {A, B})
            {
                for (UPrimitiveComponent* Part : {Actor->Main, Actor->Extra})
                {
                    // Every part answers overlap on all channels and gets a box of extent 10 in
                    // the scripted query.
                    Part->SetCollisionResponseToAllChannels(ECR_Overlap);
                    Query.AddBox(Part, FVector(10.f, 10.f, 10.f));
                }
            }
            // A's second part takes no part in overlaps; only its root moves into B.
            A->Extra->bGenerateOverlapEvents = false;
            Query.RemoveBox(A->Extra);
            // Records and events left by the setup are dropped, so each test starts with no
            // overlaps and an empty log.
            ClearRecords();
            // Tests change this variable, so its value, and below its flag word, are restored in
            // TearDown.
            SavedCached = CachedOverlaps();
            // Setting a variable records who set it in its flags; they are put back too.
            SavedCachedFlags = EngineConsoleVariables::CVarPAllowCachedOverlaps->GetFlagWord();
        }

        void TearDown() override
        {
            SetCachedOverlaps(SavedCached);
            EngineConsoleVariables::CVarPAllowCachedOverlaps->SetFlagWord(SavedCachedFlags);
            World->SetCollisionQuery(nullptr);
            ActorTestBase::TearDown();
        }

        // 1 lets a moving root reuse cached overlaps and 0 forbids it; the caching test runs both
        // values.
        static int32 CachedOverlaps()
        {
            return EngineConsoleVariables::CVarPAllowCachedOverlaps->GetIntValue();
        }
        static void SetCachedOverlaps(int32 Value)
        {
            EngineConsoleVariables::CVarPAllowCachedOverlaps->SetFromInt(Value, EConsoleSetBy::Console);
        }

        APrimOverlapTestActor* Spawn(const TCHAR* Name, const FVector& Location)
        {
            FActorSpawnSettings SpawnSettings;
            SpawnSettings.Name = FName(Name);
            return static_cast<APrimOverlapTestActor*>(
                World->SpawnActor(APrimOverlapTestActor::StaticClass(), &Location, nullptr, SpawnSettings));
        }

        // Empties only the records of the four parts and the log. No end events are raised, so
        // tests can build records from scratch.
        void ClearRecords()
        {
            for (APrimOverlapTestActor* Actor : {A, B})
            {
                Actor->Main->OverlappingComponents.Reset();
                Actor->Extra->OverlappingComponents.Reset();
            }
            GOverlapEvents.clear();
        }

        UPrimOverlapTestListener* Listen(FDynamicMulticastDelegate& Begin, FDynamicMulticastDelegate& End,
                                         const char* Prefix, bool bActor)
        {
            // The listener lives in the transient package. Each delegate gets an entry naming it
            // by weak object index and serial number plus a method name: ActorBegin and ActorEnd
            // when bActor is true, ComponentBegin and ComponentEnd otherwise.
            UPrimOverlapTestListener* Listener = NewObject<UPrimOverlapTestListener>(GetTransientPackageObject());
            Listener->Prefix = Prefix;
            const FWeakObjectPtr Weak(Listener);
            Begin.InvocationList.Add(FDynamicDelegate(Weak.GetObjectIndex(), Weak.GetSerialNumber(),
                                                      FName(bActor ? TEXT("ActorBegin") : TEXT("ComponentBegin"))));
            End.InvocationList.Add(FDynamicDelegate(Weak.GetObjectIndex(), Weak.GetSerialNumber(),
                                                    FName(bActor ? TEXT("ActorEnd") : TEXT("ComponentEnd"))));
            return Listener;
        }

        // An overlap record that names Component and its body index in Item, the form
        // BeginOverlapWith and EndOverlapWith take. The body index is 0 unless given.
        static FOverlapInfo OverlapWith(UPrimitiveComponent* Component, int32 BodyIndex = 0)
        {
            FOverlapInfo Overlap;
            Overlap.OverlapInfo.Component = Component;
            Overlap.OverlapInfo.Item = BodyIndex;
            return Overlap;
        }

        // Linear search for a record that matches both the component and the body index. A record
        // for another body of the same component does not count.
        static bool Records(const UPrimitiveComponent* Holder, const UPrimitiveComponent* Other, int32 BodyIndex)
        {
            for (const FOverlapInfo& Overlap : Holder->OverlappingComponents)
            {
                if (Overlap.OverlapInfo.Component.Get() == Other && Overlap.OverlapInfo.Item == BodyIndex)
                {
                    return true;
                }
            }
            return false;
        }

        FScriptedCollisionQuery Query;
        APrimOverlapTestActor* A = nullptr;
        APrimOverlapTestActor* B = nullptr;
        // Placeholders only; SetUp overwrites both before any test runs.
        int32 SavedCached = 1;
        uint32 SavedCachedFlags = 0;
    };
}

TEST_F(PrimitiveOverlapTest, SweptMoveBeginsEveryOverlapAndActorEventsOncePerActorPair)
{
    // Listeners go on A.Main and B.Main only. B.Extra has none, so its component events never
    // appear in the log.
    Listen(A->Main->OnComponentBeginOverlap, A->Main->OnComponentEndOverlap, "A.Main", false);
    Listen(B->Main->OnComponentBeginOverlap, B->Main->OnComponentEndOverlap, "B.Main", false);
    Listen(A->OnActorBeginOverlap, A->OnActorEndOverlap, "A", true);
    Listen(B->OnActorBeginOverlap, B->OnActorEndOverlap, "B", true);

    // Sweep into both of B's parts.
    EXPECT_TRUE(A->Main->MoveComponent(FVector(1005.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), true));

    // The first overlap, with B.Main, yields both components' events, then both actors' virtual
    // events, then both actor delegates. B.Main sees the mover with body index -1.
    const std::vector<std::string> ExpectedBegin = {
        "A.Main begin B.Main #0 swept",
        "B.Main begin A.Main #-1 swept",
        "A actor begin B",
        "B actor begin A",
        "A delegate begin B",
        "B delegate begin A",
    };
    ASSERT_GE(GOverlapEvents.size(), ExpectedBegin.size());
    EXPECT_EQ(std::vector<std::string>(GOverlapEvents.begin(), GOverlapEvents.begin() + ExpectedBegin.size()),
              ExpectedBegin);
    // The second pair adds component events only.
    const std::vector<std::string> Rest(GOverlapEvents.begin() + ExpectedBegin.size(), GOverlapEvents.end());
    EXPECT_EQ(Rest, std::vector<std::string>{"A.Main begin B.Extra #0 swept"});

    // Symmetric records: the other side names the mover with body index -1.
    EXPECT_TRUE(Records(A->Main, B->Main, 0));
    EXPECT_TRUE(Records(A->Main, B->Extra, 0));
    EXPECT_TRUE(Records(B->Main, A->Main, -1));
    EXPECT_TRUE(Records(B->Extra, A->Main, -1));
    // Two records on A.Main, one for each part of B.
    EXPECT_EQ(A->Main->OverlappingComponents.Num(), 2);

    // Leaving ends both pairs; the actor events come with the last one, virtual and delegate
    // per actor.
    GOverlapEvents.clear();
    // A 500 unit move along Y takes A.Main out of both of B's boxes.
    EXPECT_TRUE(A->Main->MoveComponent(FVector(0.f, 500.f, 0.f), FRotator(0.f, 0.f, 0.f), true));
    const std::vector<std::string> ExpectedEndTail = {
        "A actor end B",
        "A delegate end B",
        "B actor end A",
        "B delegate end A",
    };
    ASSERT_GE(GOverlapEvents.size(), ExpectedEndTail.size());
    EXPECT_EQ(std::vector<std::string>(GOverlapEvents.end() - ExpectedEndTail.size(), GOverlapEvents.end()),
              ExpectedEndTail);
    // Counted over the whole log, so each actor must get exactly one actor end even though two
    // component pairs end.
    int32 ActorEnds = 0;
    for (const std::string& Event : GOverlapEvents)
    {
        ActorEnds += Event.find("actor end") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(ActorEnds, 2);
    EXPECT_EQ(A->Main->OverlappingComponents.Num(), 0);
    EXPECT_EQ(B->Main->OverlappingComponents.Num(), 0);
    EXPECT_EQ(B->Extra->OverlappingComponents.Num(), 0);
}

TEST_F(PrimitiveOverlapTest, BeginIsOncePerPairAndBodyIndexAndEndRemovesBothSides)
{
    // The same component and body index twice: the second call adds nothing and raises no events.
    A->Main->BeginOverlapWith(OverlapWith(B->Main, 3), true);
    A->Main->BeginOverlapWith(OverlapWith(B->Main, 3), true);
    EXPECT_EQ(A->Main->OverlappingComponents.Num(), 1);
    EXPECT_EQ(B->Main->OverlappingComponents.Num(), 1);
    EXPECT_TRUE(Records(B->Main, A->Main, -1));
    EXPECT_EQ(GOverlapEvents, (std::vector<std::string>{"A actor begin B", "B actor begin A"}));

    // Another body of the same component is another overlap; the actors already touch.
    A->Main->BeginOverlapWith(OverlapWith(B->Main, 4), true);
    EXPECT_EQ(A->Main->OverlappingComponents.Num(), 2);
    // B.Main still holds one record, because that record names A.Main with body index -1 whichever
    // body of B.Main is overlapped.
    EXPECT_EQ(B->Main->OverlappingComponents.Num(), 1);
    EXPECT_EQ(GOverlapEvents.size(), 2u);

    // Ending body 3 keeps the actors touching through body 4, so no actor event fires. The last
    // end also removes B's record and raises both actor end events.
    A->Main->EndOverlapWith(OverlapWith(B->Main, 3), true);
    EXPECT_EQ(A->Main->OverlappingComponents.Num(), 1);
    EXPECT_EQ(GOverlapEvents.size(), 2u);
    A->Main->EndOverlapWith(OverlapWith(B->Main, 4), true);
    EXPECT_EQ(A->Main->OverlappingComponents.Num(), 0);
    EXPECT_EQ(B->Main->OverlappingComponents.Num(), 0);
    EXPECT_EQ(GOverlapEvents, (std::vector<std::string>{"A actor begin B", "B actor begin A", "A actor end B",
                                                        "B actor end A"}));
}

TEST_F(PrimitiveOverlapTest, PendingKillComponentsNeitherBeginNorAreBegun)
{
    // Pending kill on either side stops the begin. The flag is cleared each time so that the next
    // step and TearDown see a live component.
    B->Main->MarkPendingKill();
    A->Main->BeginOverlapWith(OverlapWith(B->Main), true);
    EXPECT_EQ(A->Main->OverlappingComponents.Num(), 0);
    B->Main->ClearFlags(RF_PendingKill);

    A->Main->MarkPendingKill();
    A->Main->BeginOverlapWith(OverlapWith(B->Main), true);
    EXPECT_EQ(A->Main->OverlappingComponents.Num(), 0);
    A->Main->ClearFlags(RF_PendingKill);
    EXPECT_TRUE(GOverlapEvents.empty());
}

TEST_F(PrimitiveOverlapTest, OverlapEventsOffEndEveryOverlapFromTheLastToTheFirst)
{
    Listen(A->Main->OnComponentBeginOverlap, A->Main->OnComponentEndOverlap, "A.Main", false);
    A->Main->BeginOverlapWith(OverlapWith(B->Main), false);
    A->Main->BeginOverlapWith(OverlapWith(B->Extra), false);
    // Cleared after the begins, so only the events of the update are checked.
    GOverlapEvents.clear();

    A->Main->bGenerateOverlapEvents = false;
    // With overlap events off, the update ends every record, newest first. B.Extra was begun last
    // and ends first, and the actor events follow the component ones.
    A->Main->UpdateOverlaps();

    EXPECT_EQ(GOverlapEvents, (std::vector<std::string>{"A.Main end B.Extra #0", "A.Main end B.Main #0",
                                                        "A actor end B", "B actor end A"}));
    EXPECT_EQ(A->Main->OverlappingComponents.Num(), 0);
    EXPECT_EQ(B->Main->OverlappingComponents.Num(), 0);
}

TEST_F(PrimitiveOverlapTest, CollisionSettingChangesRefreshOverlaps)
{
    // A is moved onto B, and UpdateOverlaps builds the records that the setting changes then
    // alter.
    A->Main->SetWorldLocation(FVector(1000.f, 0.f, 0.f));
    A->Main->UpdateOverlaps();
    ASSERT_TRUE(Records(A->Main, B->Main, 0));

    // Ignoring B's object type ends the overlaps with its parts.
    A->Main->SetCollisionResponseToChannel(B->Main->GetCollisionObjectType(), ECR_Ignore);
    // No UpdateOverlaps call follows the setting change; the records change as soon as the
    // response or collision setting does.
    EXPECT_FALSE(Records(A->Main, B->Main, 0));
    EXPECT_FALSE(Records(B->Main, A->Main, -1));

    A->Main->SetCollisionResponseToChannel(B->Main->GetCollisionObjectType(), ECR_Overlap);
    EXPECT_TRUE(Records(A->Main, B->Main, 0));

    A->Main->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    EXPECT_EQ(A->Main->OverlappingComponents.Num(), 0);
    EXPECT_EQ(B->Main->OverlappingComponents.Num(), 0);
}

TEST_F(PrimitiveOverlapTest, UpdateOverlapsIgnoresBlockersUninitialisedActorsAndTheWorldSettings)
{
    A->Main->SetWorldLocation(FVector(1000.f, 0.f, 0.f));
    // B.Extra gets its own object type and blocks everything. A.Main blocks all but B.Main's
    // object type, and B.Main overlaps all, so only the Main pair is recorded.
    B->Extra->SetCollisionObjectType(ECC_WorldDynamic);
    B->Extra->SetCollisionResponseToAllChannels(ECR_Block);
    A->Main->SetCollisionResponseToAllChannels(ECR_Block);
    A->Main->SetCollisionResponseToChannel(B->Main->GetCollisionObjectType(), ECR_Overlap);
    B->Main->SetCollisionResponseToAllChannels(ECR_Overlap);
    // Main overlaps; Extra and A block each other, so that is no overlap.
    A->Main->UpdateOverlaps();
    EXPECT_TRUE(Records(A->Main, B->Main, 0));
    EXPECT_FALSE(Records(A->Main, B->Extra, 0));

    // A not-yet-initialised owner is skipped, so the record with B.Main is gone after the next
    // update. The flag is restored afterwards.
    B->bActorInitialized = false;
    A->Main->UpdateOverlaps();
    EXPECT_FALSE(Records(A->Main, B->Main, 0));
    B->bActorInitialized = true;
}

TEST_F(PrimitiveOverlapTest, MovingRootReusesItsOverlapsOnlyWhenCachedOverlapsAreAllowed)
{
    struct FCase
    {
        int32 AllowCached;
        int32 ExpectedQueries;
    };
    // With cached overlaps allowed (1), the move through empty space needs no overlap query; with
    // them forbidden (0), it makes one.
    for (const FCase C : {FCase{1, 0}, FCase{0, 1}})
    {
        SCOPED_TRACE(C.AllowCached);
        // Each case sets the variable, then starts A from the origin with no records and a zeroed
        // counter.
        SetCachedOverlaps(C.AllowCached);
        A->Main->SetWorldLocation(FVector(0.f, 0.f, 0.f));
        ClearRecords();
        Query.ComponentOverlapCalls = 0;
        // A fresh component's negative descendants answer is taken as cached for its first
        // second; ask once without the cache so that the answer is known.
        ASSERT_TRUE(A->Main->AreCollidingDescendantsRelative(false));
        // A swept move through empty space.
        EXPECT_TRUE(A->Main->MoveComponent(FVector(0.f, 100.f, 0.f), FRotator(0.f, 0.f, 0.f), true));
        EXPECT_EQ(Query.ComponentOverlapCalls, C.ExpectedQueries);
    }
}

TEST_F(PrimitiveOverlapTest, GetOverlappingActorsListsEachMatchingOwnerOnce)
{
    // The volume's part is created with the volume as its owner. GetOverlappingActors therefore
    // finds two owners: B, once for both its parts, and the volume. Each class filter narrows that
    // to one, while GetOverlappingComponents lists all three records.
    APrimOverlapTestVolume* const Volume = World->SpawnActor<APrimOverlapTestVolume>();
    ASSERT_NE(Volume, nullptr);
    UPrimitiveComponent* const VolumePart = NewObject<UPrimitiveComponent>(Volume);
    A->Main->BeginOverlapWith(OverlapWith(B->Main), false);
    A->Main->BeginOverlapWith(OverlapWith(B->Extra), false);
    A->Main->BeginOverlapWith(OverlapWith(VolumePart), false);

    TArray<AActor*> Actors;
    A->Main->GetOverlappingActors(Actors);
    EXPECT_EQ(Actors.Num(), 2);
    A->Main->GetOverlappingActors(Actors, APrimOverlapTestActor::StaticClass());
    ASSERT_EQ(Actors.Num(), 1);
    EXPECT_EQ(Actors[0], B);
    A->Main->GetOverlappingActors(Actors, APhysicsVolume::StaticClass());
    ASSERT_EQ(Actors.Num(), 1);
    EXPECT_EQ(Actors[0], Volume);

    TArray<UPrimitiveComponent*> Components;
    A->Main->GetOverlappingComponents(Components);
    EXPECT_EQ(Components.Num(), 3);
}

TEST_F(PrimitiveOverlapTest, PhysicsVolumeIsTheHighestPriorityOverlappedVolume)
{
    // Lets UpdatePhysicsVolume set PhysicsVolume from A.Main's overlaps.
    A->Main->bShouldUpdatePhysicsVolume = true;
    APrimOverlapTestVolume* const Low = World->SpawnActor<APrimOverlapTestVolume>();
    APrimOverlapTestVolume* const High = World->SpawnActor<APrimOverlapTestVolume>();
    APrimOverlapTestVolume* const Outside = World->SpawnActor<APrimOverlapTestVolume>();
    ASSERT_TRUE(Low != nullptr && High != nullptr && Outside != nullptr);
    Low->Priority = 1;
    High->Priority = 5;
    Outside->Priority = 9;
    // Outside has the highest priority, 9, but reports that it does not contain the component.
    // High, priority 5, therefore beats Low, priority 1.
    Outside->bContains = false;
    for (APrimOverlapTestVolume* Volume : {Low, High, Outside})
    {
        A->Main->BeginOverlapWith(OverlapWith(NewObject<UPrimitiveComponent>(Volume)), false);
    }
    A->Main->UpdatePhysicsVolume(false);
    EXPECT_EQ(A->Main->PhysicsVolume, High);
}

TEST_F(PrimitiveOverlapTest, CollidingDescendantsWithAbsolutePlacementAreNotRelativeAndTheAnswerIsCachedForASecond)
{
    // World time 10 is the base the one second cache window is measured from.
    World->GameTime = 10.f;
    // Extra moves with Main: relative.
    EXPECT_TRUE(A->Main->AreCollidingDescendantsRelative(false));

    // An absolute child that collides with Main's object type is not.
    A->Extra->bAbsoluteLocation = true;
    EXPECT_FALSE(A->Main->AreCollidingDescendantsRelative(false));

    // Ignoring Main's object type makes it irrelevant again, but a cached negative answer
    // stands for one second of world time.
    A->Extra->SetCollisionResponseToChannel(A->Main->GetCollisionObjectType(), ECR_Ignore);
    // Called with true, the false answer cached at time 10 still stands at 10 and at 10.5, even
    // though Extra now ignores Main. At 11.5, more than a second later, the answer is worked out
    // again and is true.
    EXPECT_FALSE(A->Main->AreCollidingDescendantsRelative(true));
    World->GameTime = 10.5f;
    EXPECT_FALSE(A->Main->AreCollidingDescendantsRelative(true));
    World->GameTime = 11.5f;
    EXPECT_TRUE(A->Main->AreCollidingDescendantsRelative(true));
    // Put back so that Extra follows Main again.
    A->Extra->bAbsoluteLocation = false;
}
