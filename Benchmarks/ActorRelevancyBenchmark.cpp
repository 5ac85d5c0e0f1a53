// One replication frame's relevancy and priority work: 2,000 actors scattered over a map,
// each asked IsNetRelevantFor and, when relevant, ComputeNetPriority for each of 16 viewers.
#include "Components/SceneComponent.h"
#include "GameFramework/Actor.h"
#include "GameFramework/PlayerController.h"
#include "Misc/CommandLine.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
// Each timed iteration asks every one of the 2,000 actors about every one of the 16 viewers, which
// makes 32,000 relevancy checks; SetItemsProcessed reports that product.
constexpr int32 NumActors = 2000;
constexpr int32 NumViewers = 16;

// Built once, on the first call to Scene(). Viewers, ViewLocations and ViewDirections are filled
// in the same loop, so entry i of each belongs to the same viewer.
struct FRelevancyScene
{
    std::vector<AActor*> Actors;
    std::vector<APlayerController*> Viewers;
    std::vector<FVector> ViewLocations;
    std::vector<FVector> ViewDirections;

    FRelevancyScene()
    {
        // The command line is set only if none exists, and the object system is started only if it
        // is not yet up. The fixture therefore works whether or not something else in the program
        // has already done this.
        if (!FCommandLine::IsInitialized())
        {
            FCommandLine::Set(TEXT(""));
        }
        if (!UObjectInitialized())
        {
            RegisterQueuedClasses();
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
        UPackage* Package = GetTransientPackageObject();
        // The fixed seed 5 gives the same actor positions and viewer placements on every run, so
        // timings and the relevant count can be compared between runs.
        std::mt19937 Random(5);
        std::uniform_real_distribution<float> Coordinate(-30000.0f, 30000.0f);
        for (int32 Index = 0; Index < NumActors; ++Index)
        {
            AActor* Actor = NewObject<AActor>(Package);
            // Rooted so that no garbage collection run elsewhere in the program frees the actors
            // or viewers while the scene still points at them.
            Actor->AddToRoot();
            USceneComponent* Root = NewObject<USceneComponent>(Actor);
            Root->RelativeLocation = FVector(Coordinate(Random), Coordinate(Random), 0.0f);
            // Recomputes the component's world transform from the relative location just set, so
            // the actor's location reflects the random coordinates.
            Root->UpdateComponentToWorld();
            Actor->RootComponent = Root;
            // Indices 0, 50, 100 and so on are always relevant, which is 40 of the 2,000 actors
            // for every viewer whatever the distance.
            Actor->bAlwaysRelevant = (Index % 50) == 0;
            Actors.push_back(Actor);
        }
        for (int32 Index = 0; Index < NumViewers; ++Index)
        {
            APlayerController* Viewer = NewObject<APlayerController>(Package);
            Viewer->AddToRoot();
            Viewers.push_back(Viewer);
            ViewLocations.push_back(FVector(Coordinate(Random), Coordinate(Random), 0.0f));
            FVector Direction(Coordinate(Random), Coordinate(Random), 0.0f);
            // Scaled to unit length. Z is zero, so every view direction lies in the horizontal
            // plane.
            Direction.Normalize();
            ViewDirections.push_back(Direction);
        }
    }
};

FRelevancyScene& Scene()
{
    static FRelevancyScene Result;
    return Result;
}

void BM_RelevancyAndPriorityFrame(benchmark::State& State)
{
    FRelevancyScene& Bench = Scene();
    // Reset at the start of each iteration. Because it is declared outside the loop, after the
    // loop it holds the last frame's count, which is what the counter reports.
    int64 Relevant = 0;
    for (auto _ : State)
    {
        float PrioritySum = 0.0f;
        Relevant = 0;
        for (int32 ViewerIndex = 0; ViewerIndex < NumViewers; ++ViewerIndex)
        {
            APlayerController* Viewer = Bench.Viewers[ViewerIndex];
            const FVector& ViewLocation = Bench.ViewLocations[ViewerIndex];
            for (AActor* Actor : Bench.Actors)
            {
                // The controller is passed both as the real viewer and as the view target.
                if (Actor->IsNetRelevantFor(Viewer, Viewer, ViewLocation))
                {
                    ++Relevant;
                    // Priority is computed only for actors that passed the relevancy test. The
                    // results are summed so that DoNotOptimize keeps the calls from being dropped.
                    PrioritySum += Actor->ComputeNetPriority(ViewLocation, Bench.ViewDirections[ViewerIndex], Viewer,
                                                             nullptr, 0.1f, false);
                }
            }
        }
        benchmark::DoNotOptimize(PrioritySum);
    }
    // The scene never changes between iterations, so this count is the same for every frame.
    State.counters["relevant/frame"] = benchmark::Counter(double(Relevant));
    State.SetItemsProcessed(State.iterations() * NumActors * NumViewers);
}
} // namespace

BENCHMARK(BM_RelevancyAndPriorityFrame)->Unit(benchmark::kMicrosecond);
