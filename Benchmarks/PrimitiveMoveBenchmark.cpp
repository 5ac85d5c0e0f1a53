// Moving the root primitive of an actor whose four other primitives, attached to the root,
// overlap it. The world's collision queries are answered from boxes by the tests' scripted
// query interface, so the figures are those of the movement and overlap bookkeeping alone.
//
//   SweptMove/1         MoveComponent with a sweep, "p.AllowCachedOverlaps" 1: nothing new is
//                       swept, so the root's overlaps at the end are taken from its records.
//   SweptMove/0         The same with "p.AllowCachedOverlaps" 0: the root asks the world.
//   UnsweptSetLocation  SetWorldLocation without a sweep.
#include "UObject/ObjectInitializer.h"
#include "EngineBenchmarkSupport.h"

#include "Components/PrimitiveComponent.h"
#include "Components/ScriptedCollisionQuery.h"
#include "EngineConsoleVariables.h"
#include "GameFramework/Actor.h"
#include "HAL/IConsoleManager.h"
#include "UObject/ReflectionTraits.h"

#include <benchmark/benchmark.h>

class ABenchOverlapActor : public AActor
{
    VT_DECLARE_CLASS(ABenchOverlapActor, AActor, 0, 0, "/Script/Benchmarks", "Engine")
public:
    explicit ABenchOverlapActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        Root = ObjectInitializer.CreateDefaultSubobject<UPrimitiveComponent>(this, FName(TEXT("Root")));
        RootComponent = Root;
        for (int32 Index = 0; Index < 4; ++Index)
        {
            Parts[Index] = ObjectInitializer.CreateDefaultSubobject<UPrimitiveComponent>(
                this, FName(*FString::Printf(TEXT("Part%d"), Index)));
            Parts[Index]->AttachTo(Root);
        }
    }
    UPrimitiveComponent* Root = nullptr;
    UPrimitiveComponent* Parts[4] = {};
};
VT_IMPLEMENT_CLASS(ABenchOverlapActor, UObject)

namespace
{
    struct FOverlapSetup
    {
        UWorld* World = nullptr;
        ABenchOverlapActor* Actor = nullptr;
        FScriptedCollisionQuery Query;

        FOverlapSetup()
        {
            EngineBenchmark::StartEngineObjects();
            World = EngineBenchmark::MakePlayingWorld();
            World->SetCollisionQuery(&Query);
            const FVector Origin(0.f, 0.f, 0.f);
            Actor = static_cast<ABenchOverlapActor*>(World->SpawnActor(ABenchOverlapActor::StaticClass(), &Origin, nullptr));
            Actor->Root->SetCollisionResponseToAllChannels(ECR_Overlap);
            Query.AddBox(Actor->Root, FVector(50.f, 50.f, 50.f));
            for (int32 Index = 0; Index < 4; ++Index)
            {
                UPrimitiveComponent* Part = Actor->Parts[Index];
                Part->SetRelativeLocation(FVector(Index % 2 == 0 ? 30.f : -30.f, Index < 2 ? 30.f : -30.f, 0.f));
                Part->SetCollisionResponseToAllChannels(ECR_Overlap);
                Query.AddBox(Part, FVector(20.f, 20.f, 20.f));
            }
            Actor->UpdateOverlaps(true);
            // World time stands still here, and a fresh component's negative descendants
            // answer counts as cached for its first second: ask once without the cache.
            Actor->Root->AreCollidingDescendantsRelative(false);
        }
    };

    FOverlapSetup& Setup()
    {
        static FOverlapSetup Instance;
        return Instance;
    }

    void SetAllowCachedOverlaps(int32 Value)
    {
        EngineConsoleVariables::CVarPAllowCachedOverlaps->SetFromInt(Value, EConsoleSetBy::Console);
    }

    void SweptMove(benchmark::State& State)
    {
        UPrimitiveComponent* const Root = Setup().Actor->Root;
        SetAllowCachedOverlaps(int32(State.range(0)));
        float Step = 1.f;
        for (auto _ : State)
        {
            Step = -Step;
            FHitResult Hit;
            benchmark::DoNotOptimize(Root->MoveComponent(FVector(Step, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), true, &Hit));
        }
        if (Root->OverlappingComponents.Num() != 4)
        {
            State.SkipWithError("the root lost its overlaps");
        }
        SetAllowCachedOverlaps(1);
    }
    BENCHMARK(SweptMove)->Arg(1)->Arg(0);

    void UnsweptSetLocation(benchmark::State& State)
    {
        UPrimitiveComponent* const Root = Setup().Actor->Root;
        float X = 0.f;
        for (auto _ : State)
        {
            X = X == 0.f ? 1.f : 0.f;
            Root->SetWorldLocation(FVector(X, 0.f, 0.f));
        }
        if (Root->OverlappingComponents.Num() != 4)
        {
            State.SkipWithError("the root lost its overlaps");
        }
    }
    BENCHMARK(UnsweptSetLocation);
}
