// Every collection here runs in a child process: a collection walks the whole object table,
// and the children root every object that existed before the scenario so that only the
// scenario's own objects can be collected.
#include "UObject/GarbageCollection.h"

#include "Async/TaskGraph.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Misc/CommandLine.h"
#include "UObject/Class.h"
#include "UObject/GCObject.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

// Each reference field is registered as a property, so the collector traces it: a single pointer,
// a fixed array of three and a dynamic array.
class UGcTestNode : public UObject
{
    VT_DECLARE_CLASS(UGcTestNode, UObject, 0, 0, "/Script/GarbageCollectionTests", "Engine")

public:
    explicit UGcTestNode(const FObjectInitializer& ObjectInitializer);
    virtual ~UGcTestNode() override;

    // A test clears bReadyForFinishDestroy to hold a node in the first purge phase; no collector
    // reads it as a reference.
    virtual bool IsReadyForFinishDestroy() override { return bReadyForFinishDestroy; }

    UGcTestNode* Ref = nullptr;
    UGcTestNode* Fixed[3] = {nullptr, nullptr, nullptr};
    TArray<UGcTestNode*> List;

    // Not reflected.
    bool bReadyForFinishDestroy = true;
};

VT_IMPLEMENT_CLASS(UGcTestNode, UObject,
    VT_PROPERTY(Ref, 0)
    VT_PROPERTY(Fixed, 0)
    VT_PROPERTY(List, 0))

namespace
{
    // Holds the addresses of destroyed nodes, so scenarios can ask about an object after its
    // memory is gone without touching that memory.
    std::set<const void*> GDestroyedNodes;
    // Whether the node's class was still in the object table when the node was destroyed.
    bool GClassOutlivedEveryNode = true;
}

// Memory of a destroyed node may be reused by a new one.
UGcTestNode::UGcTestNode(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer)
{
    // A new node may reuse a freed address; without the erase, a live node at that address would
    // count as destroyed.
    GDestroyedNodes.erase(this);
}

UGcTestNode::~UGcTestNode()
{
    // Besides recording the address, the destructor checks that the class is still at its own slot
    // in the object table; the exit-purge scenario reads the result.
    GDestroyedNodes.insert(this);
    UClass* NodeClass = GetClass();
    if (NodeClass == nullptr || NodeClass->GetObjectIndex() < 0 ||
        GObjectTable.GetObject(NodeClass->GetObjectIndex()) != NodeClass)
    {
        GClassOutlivedEveryNode = false;
    }
}

namespace
{
    // Inside the child process a nonzero exit code is what makes EXPECT_EXIT in the parent fail,
    // and the message goes to stderr.
    [[noreturn]] void Fail(const std::string& What)
    {
        std::fprintf(stderr, "%s\n", What.c_str());
        std::exit(1);
    }

    void Expect(bool bCondition, const char* What)
    {
        if (!bCondition)
        {
            Fail(What);
        }
    }

    bool IsDestroyed(const void* Object) { return GDestroyedNodes.count(Object) != 0; }

    // Starts the object system and roots everything that exists so far.
    UPackage* StartScenario(const TCHAR* PackageName)
    {
        // Every object that exists before the scenario is rooted, so a collection can only remove
        // objects the scenario makes afterwards.
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
        // The node class's default object is created before the rooting loop, so it is rooted
        // along with everything else.
        UGcTestNode::StaticClass()->GetDefaultObject(true);
        for (int32 Index = 0; Index < GObjectTable.Num(); ++Index)
        {
            // Empty table slots return null and are skipped.
            if (UObject* Object = static_cast<UObject*>(GObjectTable.GetObject(Index)))
            {
                Object->AddToRoot();
            }
        }
        UPackage* Package = CreatePackage(nullptr, PackageName);
        // The package is rooted so that it survives even when none of the nodes under it do.
        Package->AddToRoot();
        return Package;
    }

    UGcTestNode* MakeNode(UObject* Outer, const char* Name, uint32 Flags = 0)
    {
        return NewObject<UGcTestNode>(Outer, UGcTestNode::StaticClass(), FName(Name), Flags);
    }

    void SetAllowParallelGC(int32 Value)
    {
        // The child fails with a message if the console variable is not registered, rather than
        // dereferencing null.
        IConsoleVariable* Variable = FConsoleManager::Get().FindVariable(TEXT("AllowParallelGC"));
        Expect(Variable != nullptr, "AllowParallelGC is not registered");
        Variable->SetFromInt(Value, EConsoleSetBy::Console);
    }

    void StartTaskGraph()
    {
        FCommandLine::Set(TEXT(""));
        // The calling thread is attached as the game thread after the task graph starts.
        FTaskGraph::Startup(8);
        FTaskGraph::Get().AttachThread(ETaskThread::GameThread);
    }

    void RunInChild(void (*Scenario)())
    {
        // The "threadsafe" death-test style re-executes the test binary for the child instead of
        // only forking, which matters once task-graph threads exist; the earlier style is put back
        // afterwards.
        const std::string SavedStyle = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // A scenario passes only by calling std::exit(0) itself; any Expect failure exits with 1.
        // The empty pattern accepts any stderr output.
        EXPECT_EXIT(Scenario(), testing::ExitedWithCode(0), "");
        GTEST_FLAG_SET(death_test_style, SavedStyle);
    }

    // Reachability through fields, outers, fixed arrays, arrays and keep flags, with
    // pending-kill targets cleared from ordinary references only.
    template <bool bParallel>
    void RunReachabilityScenario()
    {
        UPackage* Package = StartScenario(TEXT("/Temp/GcReachability"));
        // The parallel variant needs a running task graph before parallel collection can be
        // allowed; each branch checks that the choice took effect.
        if (bParallel)
        {
            StartTaskGraph();
            SetAllowParallelGC(1);
            Expect(!ShouldCollectSingleThreaded(), "the collection would not run in parallel");
        }
        else
        {
            SetAllowParallelGC(0);
            Expect(ShouldCollectSingleThreaded(), "AllowParallelGC 0 did not force one thread");
        }

        UGcTestNode* Root = MakeNode(Package, "Root");
        Root->AddToRoot();
        UGcTestNode* Child = MakeNode(Package, "Child");
        Root->Ref = Child;
        // Kept alive only because it is the outer of a reachable object.
        UGcTestNode* OuterOnly = MakeNode(Package, "OuterOnly");
        UGcTestNode* Inner = MakeNode(OuterOnly, "Inner");
        Child->Fixed[2] = Inner;
        // A pending-kill outer survives too: outer references are never cleared.
        UGcTestNode* DoomedOuter = MakeNode(Package, "DoomedOuter");
        DoomedOuter->MarkPendingKill();
        UGcTestNode* InnerOfDoomed = MakeNode(DoomedOuter, "InnerOfDoomed");
        Root->List.Add(InnerOfDoomed);
        // Pending-kill targets of a field, a fixed-array element and an array element.
        UGcTestNode* KilledField = MakeNode(Package, "KilledField");
        KilledField->MarkPendingKill();
        Child->Ref = KilledField;
        UGcTestNode* KilledFixed = MakeNode(Package, "KilledFixed");
        KilledFixed->MarkPendingKill();
        Root->Fixed[1] = KilledFixed;
        UGcTestNode* KilledElement = MakeNode(Package, "KilledElement");
        KilledElement->MarkPendingKill();
        Root->List.Add(KilledElement);
        // Reached only through a fixed-array element behind an array element.
        UGcTestNode* Deep = MakeNode(Package, "Deep");
        InnerOfDoomed->Fixed[0] = Deep;
        // Keep flags make roots, unless pending kill.
        UGcTestNode* Kept = MakeNode(Package, "Kept", RF_Standalone);
        UGcTestNode* KeptButKilled = MakeNode(Package, "KeptButKilled", RF_Standalone);
        KeptButKilled->MarkPendingKill();
        // Unreferenced, and a cycle with no way in.
        UGcTestNode* Orphan = MakeNode(Package, "Orphan");
        UGcTestNode* CycleA = MakeNode(Package, "CycleA");
        UGcTestNode* CycleB = MakeNode(Package, "CycleB");
        CycleA->Ref = CycleB;
        CycleB->Ref = CycleA;
        // This gives Child a second path in, through Kept's list.
        Kept->List.Add(Child);

        int32 PreEvents = 0;
        int32 PostEvents = 0;
        // Records GCollectorActive as seen inside the post-collection event, where it must already
        // be false.
        bool bCollectorActiveInPost = true;
        GetPreGarbageCollectEvent().AddLambda([&PreEvents]() { ++PreEvents; });
        GetPostGarbageCollectEvent().AddLambda([&PostEvents, &bCollectorActiveInPost]()
        {
            ++PostEvents;
            bCollectorActiveInPost = GCollectorActive;
        });

        // The true argument asks for a full purge, so every unreachable node is destroyed before
        // the call returns.
        CollectGarbage(RF_Standalone, true);

        Expect(PreEvents == 1 && PostEvents == 1, "the collection events were not broadcast once each");
        Expect(!bCollectorActiveInPost && !GCollectorActive, "the collector stayed active");
        Expect(!IsPurgePending(), "a full purge left work behind");
        for (UGcTestNode* Survivor : {Root, Child, OuterOnly, Inner, DoomedOuter, InnerOfDoomed, Deep, Kept})
        {
            Expect(!IsDestroyed(Survivor), "a reachable object was destroyed");
            Expect(!Survivor->HasAnyFlags(RF_Unreachable), "a survivor kept RF_Unreachable");
        }
        for (const void* Gone : {(const void*)KilledField, (const void*)KilledFixed, (const void*)KilledElement,
                                 (const void*)KeptButKilled, (const void*)Orphan, (const void*)CycleA, (const void*)CycleB})
        {
            Expect(IsDestroyed(Gone), "an unreachable object survived");
        }
        Expect(Child->Ref == nullptr, "a field to a pending-kill object was not cleared");
        Expect(Root->Fixed[1] == nullptr && Child->Fixed[2] == Inner, "fixed-array elements are wrong");
        // The cleared element is set to null rather than removed, so the list keeps its length of
        // 2.
        Expect(Root->List.Num() == 2 && Root->List[0] == InnerOfDoomed && Root->List[1] == nullptr,
               "array elements are wrong");
        Expect(Inner->GetOuter() == OuterOnly && InnerOfDoomed->GetOuter() == DoomedOuter, "an outer was changed");
        if (bParallel)
        {
            FTaskGraph::Shutdown();
        }
        std::exit(0);
    }

    // A graph large enough to fan out across tasks: marking on one thread and in parallel
    // must give the same survivors and clear the same fields.
    void RunParallelMatchesSingleThreaded()
    {
        UPackage* Package = StartScenario(TEXT("/Temp/GcParallel"));
        StartTaskGraph();
        SetAllowParallelGC(1);
        Expect(!ShouldCollectSingleThreaded(), "the collection would not run in parallel");

        // Nodes 0 to 3699 form the head that the roots can reach; the last 300 form the tail.
        constexpr int32 NodeCount = 4000;
        std::vector<UGcTestNode*> Nodes;
        for (int32 Index = 0; Index < NodeCount; ++Index)
        {
            Nodes.push_back(NewObject<UGcTestNode>(Package, UGcTestNode::StaticClass(), NAME_None, 0));
        }
        // A fixed pseudo-random graph: wide fan-out from a few roots, shared pending-kill
        // targets met by many threads at once, and a part that nothing reaches.
        uint32 Seed = 12345;
        auto Next = [&Seed]() { Seed = Seed * 1103515245u + 12345u; return (Seed >> 8) % uint32(NodeCount); };
        for (int32 Index = 0; Index < NodeCount; ++Index)
        {
            UGcTestNode* Node = Nodes[Index];
            // Indices 5, 102, 199 and so on up to 3982 are pending kill, 42 nodes in all, shared
            // by many references.
            if (Index % 97 == 5)
            {
                Node->MarkPendingKill();
            }
            if (Index >= NodeCount - 300)
            {
                continue; // referenced by nothing outside this tail; references among themselves
            }
            // Taking Next modulo 3700 keeps every target inside the head, so nothing outside the
            // tail points into it.
            Node->Ref = Nodes[Next() % (NodeCount - 300)];
            Node->Fixed[Index % 3] = Nodes[Next() % (NodeCount - 300)];
            for (int32 Element = 0; Element < 3; ++Element)
            {
                Node->List.Add(Nodes[Next() % (NodeCount - 300)]);
            }
        }
        // Links the tail into a chain from 3700 to 3999; the tail nodes refer only to each other,
        // so the whole tail is unreachable.
        for (int32 Index = NodeCount - 300; Index < NodeCount - 1; ++Index)
        {
            Nodes[Index]->Ref = Nodes[Index + 1];
        }
        // Roots nodes 0, 10, 20 and 30.
        for (int32 Index = 0; Index < 4; ++Index)
        {
            Nodes[Index * 10]->AddToRoot();
        }
        // The roots reach most of the head through the first root's list.
        for (int32 Index = 0; Index < 400; ++Index)
        {
            // Index*7 runs from 0 to 2793, below 3700, so node 0's list gains 400 distinct head
            // nodes spread across the head.
            Nodes[0]->List.Add(Nodes[Index * 7 % (NodeCount - 300)]);
        }

        // Holds each node's unreachable flag and its reference fields in a fixed order: Ref,
        // Fixed[0] to Fixed[2], then the list elements.
        struct FSnapshot
        {
            std::vector<bool> Unreachable;
            std::vector<std::vector<UGcTestNode*>> Fields;
        };
        auto Capture = [&Nodes]()
        {
            FSnapshot Result;
            for (UGcTestNode* Node : Nodes)
            {
                Result.Unreachable.push_back(Node->HasAnyFlags(RF_Unreachable));
                std::vector<UGcTestNode*> Fields = {Node->Ref, Node->Fixed[0], Node->Fixed[1], Node->Fixed[2]};
                for (UGcTestNode* Element : Node->List)
                {
                    Fields.push_back(Element);
                }
                Result.Fields.push_back(Fields);
            }
            return Result;
        };
        // Puts the fields back and clears RF_Unreachable so the second analysis starts from the
        // same state; list lengths are unchanged because analysis nulls elements rather than
        // removing them.
        auto Restore = [&Nodes](const FSnapshot& Snapshot)
        {
            for (size_t Index = 0; Index < Nodes.size(); ++Index)
            {
                UGcTestNode* Node = Nodes[Index];
                const std::vector<UGcTestNode*>& Fields = Snapshot.Fields[Index];
                Node->Ref = Fields[0];
                Node->Fixed[0] = Fields[1];
                Node->Fixed[1] = Fields[2];
                Node->Fixed[2] = Fields[3];
                for (int32 Element = 0; Element < Node->List.Num(); ++Element)
                {
                    Node->List[Element] = Fields[4 + Element];
                }
                Node->ClearFlags(RF_Unreachable);
            }
        };

        const FSnapshot Before = Capture();
        // The second argument selects single-threaded marking for this run, and false selects
        // parallel marking for the run after it.
        PerformReachabilityAnalysis(0, true);
        const FSnapshot Single = Capture();
        Restore(Before);
        PerformReachabilityAnalysis(0, false);
        const FSnapshot Parallel = Capture();

        Expect(!GParallelMarkingActive, "parallel marking stayed active");
        Expect(Single.Unreachable == Parallel.Unreachable, "parallel marking gave other survivors");
        Expect(Single.Fields == Parallel.Fields, "parallel marking cleared other fields");
        size_t Survivors = 0;
        size_t Cleared = 0;
        for (size_t Index = 0; Index < Nodes.size(); ++Index)
        {
            Survivors += Single.Unreachable[Index] ? 0 : 1;
            for (size_t Field = 0; Field < Before.Fields[Index].size(); ++Field)
            {
                // A field counts as cleared when it held a node before and was null after
                // single-threaded marking.
                Cleared += Before.Fields[Index][Field] != nullptr && Single.Fields[Index][Field] == nullptr ? 1 : 0;
            }
        }
        // Enough survivors to have fanned out into sub-tasks, and a genuine unreachable part.
        Expect(Survivors > 1000, "too few objects were reached to exercise the fan-out");
        // Reaching all 3700 head nodes is allowed, but reaching anything in the tail would push
        // the count to 3700 or more.
        Expect(Survivors < Nodes.size() - 300, "the unreferenced tail was reached");
        Expect(Cleared > 0, "no pending-kill reference was cleared");
        FTaskGraph::Shutdown();
        std::exit(0);
    }

    // Reports Held to the collector on each collection, keeping it alive while the holder exists;
    // the base class handles registration with the referencer.
    struct FTestHolder : public FGCObject
    {
        UObject* Held = nullptr;
        void ReportReferences(FReferenceCollector& Collector) override { Collector.AddReferencedObject(Held); }
    };

    void RunGCObjectHolder()
    {
        UPackage* Package = StartScenario(TEXT("/Temp/GcHolder"));
        UGcTestNode* Held = MakeNode(Package, "Held");
        FTestHolder* Holder = new FTestHolder();
        FTestHolder* Second = new FTestHolder();
        Holder->Held = Held;
        Expect(FGCObject::GGCObjectReferencer != nullptr && FGCObject::GGCObjectReferencer->IsRooted(),
               "the referencer was not made and rooted");
        // At least two, because other FGCObjects may already be registered.
        Expect(FGCObject::GGCObjectReferencer->GetReferencedObjects().Num() >= 2, "holders did not register");

        // Held is referenced only by Holder, so it survives only through ReportReferences.
        CollectGarbage(RF_NoFlags, true);
        Expect(!IsDestroyed(Held), "an object held by an FGCObject was destroyed");

        // Deleting the holder must remove it from the referencer, so the next collection frees
        // Held.
        delete Holder;
        Expect(FGCObject::GGCObjectReferencer->GetReferencedObjects().Find(Holder) == INDEX_NONE,
               "a destroyed holder stayed registered");
        CollectGarbage(RF_NoFlags, true);
        Expect(IsDestroyed(Held), "an object whose holder is gone survived");
        delete Second;
        std::exit(0);
    }

    void RunIncrementalPurge()
    {
        UPackage* Package = StartScenario(TEXT("/Temp/GcIncremental"));
        UGcTestNode* Slow = MakeNode(Package, "Slow");
        Slow->bReadyForFinishDestroy = false;
        UGcTestNode* Quick = MakeNode(Package, "Quick");

        // The false argument skips the purge: unreachable nodes are only begin-destroyed and stay
        // in memory.
        CollectGarbage(RF_NoFlags, false);
        Expect(IsPurgePending() && GPurgeRequired, "no purge is pending after a collection without purge");
        Expect(Slow->HasAnyFlags(RF_BeginDestroyed) && Quick->HasAnyFlags(RF_BeginDestroyed),
               "unreachable objects were not begin-destroyed");
        Expect(!IsDestroyed(Slow) && !IsDestroyed(Quick), "a collection without purge destroyed objects");

        // Repeated calls must stall on Slow: Quick reaches finish-destroy but is not freed,
        // because freeing comes after the phase that waits on Slow.
        for (int32 Call = 0; Call < 3; ++Call)
        {
            PurgeGarbageIncrementally(true, 1000.0f);
            Expect(GPurgeInProgress && !GPurgePhaseOneDone, "the purge went on past an object that is not ready");
            Expect(!Slow->HasAnyFlags(RF_FinishDestroyed) && !IsDestroyed(Slow), "an object not ready was finished");
            Expect(Quick->HasAnyFlags(RF_FinishDestroyed) && !IsDestroyed(Quick),
                   "a ready object was not finished, or was destroyed in phase one");
        }
        // Once Slow reports ready, a single call completes both phases and resets the purge state.
        Slow->bReadyForFinishDestroy = true;
        PurgeGarbageIncrementally(true, 1000.0f);
        Expect(IsDestroyed(Slow) && IsDestroyed(Quick), "the purge did not finish once the object was ready");
        Expect(!IsPurgePending() && !GPurgeInProgress && !GPurgePhaseOneDone, "the purge state was not reset");

        // A collection first completes the purge that an earlier one left half done.
        UGcTestNode* First = MakeNode(Package, "First");
        CollectGarbage(RF_NoFlags, false);
        // A zero budget stops after the first few slots.
        PurgeGarbageIncrementally(true, 0.0f);
        Expect(GPurgeInProgress && !IsDestroyed(First), "a zero budget purge did not stop half way");
        UGcTestNode* Second = MakeNode(Package, "Second");
        // This collection must first finish First's purge, then begin-destroy Second without
        // freeing it.
        CollectGarbage(RF_NoFlags, false);
        Expect(IsDestroyed(First), "the earlier purge was not completed first");
        Expect(!IsDestroyed(Second) && Second->HasAnyFlags(RF_BeginDestroyed), "the new collection was not kept apart");
        // The false argument removes the time limit, so the purge runs to the end.
        PurgeGarbageIncrementally(false);
        Expect(IsDestroyed(Second) && !IsPurgePending(), "an unlimited purge left work behind");
        std::exit(0);
    }

    void RunExitPurge()
    {
        UPackage* Package = StartScenario(TEXT("/Temp/GcExit"));
        UGcTestNode* Rooted = MakeNode(Package, "Rooted");
        // Rooted is rooted, yet shutdown must still destroy it.
        Rooted->AddToRoot();
        UGcTestNode* Pending = MakeNode(Package, "Pending");
        CollectGarbage(RF_NoFlags, false);
        Expect(IsPurgePending() && !IsDestroyed(Pending), "the collection did not leave a purge");

        // Shutdown must purge the pending collection and every remaining node, destroying each
        // node before its class.
        ShutdownObjectSystem();
        Expect(IsDestroyed(Pending) && IsDestroyed(Rooted), "the exit purge left objects behind");
        Expect(GClassOutlivedEveryNode, "a class was destroyed before its objects");
        Expect(!UObjectInitialized(), "the object system is still initialised");
        std::exit(0);
    }
}

// The template argument picks single-threaded collection here and parallel collection in the next
// test, with the same graph and checks.
TEST(GarbageCollection, ReachabilityOnOneThreadClearsPendingKillFieldsAndKeepsOuters)
{
    RunInChild(&RunReachabilityScenario<false>);
}

TEST(GarbageCollection, ReachabilityInParallelClearsPendingKillFieldsAndKeepsOuters)
{
    RunInChild(&RunReachabilityScenario<true>);
}

TEST(GarbageCollection, ParallelAndSingleThreadedMarkingAgree)
{
    RunInChild(&RunParallelMatchesSingleThreaded);
}

TEST(GarbageCollection, ObjectsHeldByFGCObjectSurviveUntilTheHolderGoes)
{
    RunInChild(&RunGCObjectHolder);
}

TEST(GarbageCollection, IncrementalPurgeWaitsForObjectsNotReadyAndCompletesBeforeTheNextCollection)
{
    RunInChild(&RunIncrementalPurge);
}

TEST(GarbageCollection, ExitPurgeDestroysEverythingFieldsLast)
{
    RunInChild(&RunExitPurge);
}
