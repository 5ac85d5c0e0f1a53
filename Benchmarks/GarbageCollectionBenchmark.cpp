// A full collection over a million objects with references, marking on one thread and on
// the task-graph workers.
#include "Async/TaskGraph.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformMisc.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <benchmark/benchmark.h>

// A reflected object type with two single references and an array of references. All three are
// registered as properties below so the collector follows them when marking.
class UGcBenchNode : public UObject
{
    VT_DECLARE_CLASS(UGcBenchNode, UObject, 0, 0, "/Script/GarbageCollectionBench", "Engine")

public:
    explicit UGcBenchNode(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    UGcBenchNode* Left = nullptr;
    UGcBenchNode* Right = nullptr;
    TArray<UGcBenchNode*> Links;
};

VT_IMPLEMENT_CLASS(UGcBenchNode, UObject,
    VT_PROPERTY(Left, 0)
    VT_PROPERTY(Right, 0)
    VT_PROPERTY(Links, 0))

namespace
{
constexpr int32 NumObjects = 1000000;

UPackage* StartObjectSystem()
{
    // Static, so the set-up runs once across both argument runs; later calls only return the
    // package.
    static UPackage* Package = nullptr;
    if (Package == nullptr)
    {
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
        // Creates the default object before the rooting loop below, so it is rooted with every
        // other existing object.
        UGcBenchNode::StaticClass()->GetDefaultObject(true);
        // Roots every object present before the benchmark, so collections only free benchmark
        // nodes.
        for (int32 Index = 0; Index < GObjectTable.Num(); ++Index)
        {
            if (UObject* Object = static_cast<UObject*>(GObjectTable.GetObject(Index)))
            {
                Object->AddToRoot();
            }
        }
        Package = GetOrCreatePackage(nullptr, TEXT("/Game/BenchCollect"));
        Package->AddToRoot();
        FTaskGraph::Startup(FPlatformMisc::NumberOfCores());
        FTaskGraph::Get().AttachThread(ETaskThread::GameThread);
    }
    return Package;
}

// A binary tree over the first three quarters of the objects (reachable from the rooted
// first node), with a cross link per node; the last quarter is referenced by nothing.
void MakeObjects(UPackage* Package)
{
    TArray<UGcBenchNode*> Nodes;
    Nodes.Reserve(NumObjects);
    for (int32 Index = 0; Index < NumObjects; ++Index)
    {
        Nodes.Add(NewObject<UGcBenchNode>(Package, UGcBenchNode::StaticClass(), NAME_None, 0));
    }
    // 1,000,000 / 4 * 3 = 750,000.
    const int32 Reachable = NumObjects / 4 * 3;
    for (int32 Index = 0; Index < NumObjects; ++Index)
    {
        UGcBenchNode* Node = Nodes[Index];
        // Nodes below Reachable link only within the first 750,000, and each node i is reached
        // from its parent (i-1)/2, so node 0's tree holds exactly those nodes. Nodes from 750,000
        // on get no children, because 2i+1 exceeds 1,000,000, and their cross links use the full
        // range. Index 750,000, for example, links to 750,000*7919 % 1,000,000 = 250,000; an
        // outgoing link does not make the node reachable.
        const int32 Limit = Index < Reachable ? Reachable : NumObjects;
        if (2 * Index + 1 < Limit)
        {
            Node->Left = Nodes[2 * Index + 1];
        }
        if (2 * Index + 2 < Limit)
        {
            Node->Right = Nodes[2 * Index + 2];
        }
        // Computed in 64 bits because 999,999 * 7919 exceeds the int32 range.
        Node->Links.Add(Nodes[int32((int64(Index) * 7919) % Limit)]);
    }
    Nodes[0]->AddToRoot();
}

void BM_FullCollection(benchmark::State& State)
{
    UPackage* Package = StartObjectSystem();
    IConsoleVariable* AllowParallel = FConsoleManager::Get().FindVariable(TEXT("AllowParallelGC"));
    // Argument 0 or 1 is written to the console variable before any timing starts.
    AllowParallel->SetFromInt(int32(State.range(0)), EConsoleSetBy::Console);
    for (auto _ : State)
    {
        State.PauseTiming();
        MakeObjects(Package);
        State.ResumeTiming();

        // The only timed step: the 750,000 tree nodes are marked, and the other 250,000 are
        // unreachable.
        CollectGarbage(RF_GarbageCollectionKeepFlags, true);

        State.PauseTiming();
        // Drop the tree's root so the next round starts from an empty collected range.
        for (int32 Index = 0; Index < GObjectTable.Num(); ++Index)
        {
            UObject* Object = static_cast<UObject*>(GObjectTable.GetObject(Index));
            if (Object != nullptr && Object->IsA(UGcBenchNode::StaticClass()) && !Object->HasAnyFlags(RF_ClassDefaultObject))
            {
                // Among nodes, only Nodes[0] and the class default object are rooted. The default
                // object is skipped so it stays rooted for later rounds.
                Object->RemoveFromRoot();
            }
        }
        // With node 0 unrooted, the whole tree is unreachable, and this untimed collection takes
        // it.
        CollectGarbage(RF_GarbageCollectionKeepFlags, true);
        State.ResumeTiming();
    }
    // Items count all 1,000,000 created objects per round, not only those freed in the timed
    // collection.
    State.SetItemsProcessed(State.iterations() * NumObjects);
}
BENCHMARK(BM_FullCollection)->ArgName("AllowParallelGC")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}
