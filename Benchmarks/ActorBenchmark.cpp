// Actors in a world whose actors are prepared and playing.
//
//   SpawnAndDestroy        10,000 actors with three components each (a scene root, a child
//                          scene component, one plain component) spawned through the world,
//                          then destroyed through it; garbage is collected outside the timing.
//   TickThroughManager     one frame of 10,000 ticking actors: the tick task manager's
//                          BeginFrame, the groups and FinishFrame, each actor's tick function
//                          running TickActor and Tick.
//   TickDirectVirtual      the same actors' Tick called through the vtable in a plain loop.
#include "CoreGlobals.h"
#include "Async/TaskGraph.h"
#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/WorldSettings.h"
#include "Misc/CommandLine.h"
#include "Tick/TickTaskManager.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include "EngineBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

// Ticks and counts; three components.
class ABenchActor : public AActor
{
    VT_DECLARE_CLASS(ABenchActor, AActor, 0, 0, "/Script/ActorBenchmark", "Engine")
public:
    explicit ABenchActor(const FObjectInitializer& ObjectInitializer)
        : Super(ObjectInitializer)
    {
        PrimaryActorTick.bCanEverTick = true;
        RootComponent = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Root")));
        Child = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Child")));
        Child->AttachTo(RootComponent);
        Plain = ObjectInitializer.CreateDefaultSubobject<UActorComponent>(this, FName(TEXT("Plain")));
    }

    virtual void Tick(float DeltaSeconds) override
    {
        Elapsed += DeltaSeconds;
        Super::Tick(DeltaSeconds);
    }

    USceneComponent* Child = nullptr;
    UActorComponent* Plain = nullptr;
    float Elapsed = 0.0f;
};

VT_IMPLEMENT_CLASS(ABenchActor, UObject,
    VT_PROPERTY(Child, 0)
    VT_PROPERTY(Plain, 0))

namespace
{
    constexpr int32 NumActors = 10000;

    struct FActorSetup
    {
        UWorld* World = nullptr;

        FActorSetup()
        {
            EngineBenchmark::StartEngineObjects();
            World = EngineBenchmark::MakePlayingWorld();
        }
    };

    FActorSetup& Setup()
    {
        static FActorSetup Instance;
        return Instance;
    }

    void SpawnAndDestroy(benchmark::State& State)
    {
        UWorld* World = Setup().World;
        std::vector<AActor*> Actors;
        Actors.reserve(NumActors);
        for (auto _ : State)
        {
            for (int32 Index = 0; Index < NumActors; ++Index)
            {
                Actors.push_back(World->SpawnActor<ABenchActor>());
            }
            for (AActor* Actor : Actors)
            {
                World->DestroyActor(Actor);
            }
            State.PauseTiming();
            Actors.clear();
            // Destroyed slots stay in the level's list; drop them with the garbage.
            World->PersistentLevel->Actors.Remove(nullptr);
            CollectGarbage(RF_NoFlags);
            State.ResumeTiming();
        }
        State.SetItemsProcessed(State.iterations() * NumActors);
    }

    struct FTickingActors
    {
        std::vector<ABenchActor*> Actors;
        FTickingActors()
        {
            UWorld* World = Setup().World;
            for (int32 Index = 0; Index < NumActors; ++Index)
            {
                Actors.push_back(World->SpawnActor<ABenchActor>());
            }
        }
    };

    FTickingActors& Ticking()
    {
        static FTickingActors Instance;
        return Instance;
    }

    void TickThroughManager(benchmark::State& State)
    {
        UWorld* World = Setup().World;
        Ticking();
        for (auto _ : State)
        {
            GFrameCounter.fetch_add(1);
            FTickTaskManager& Manager = FTickTaskManager::Get();
            Manager.BeginFrame(World, 0.016f, LEVELTICK_All);
            for (int32 Group = TG_PrePhysics; Group <= TG_PostUpdateWork; ++Group)
            {
                Manager.RunGroup(ETickingGroup(Group), Group != TG_DuringPhysics);
            }
            Manager.FinishFrame();
        }
        State.SetItemsProcessed(State.iterations() * NumActors);
    }

    void TickDirectVirtual(benchmark::State& State)
    {
        std::vector<AActor*> Plain(Ticking().Actors.begin(), Ticking().Actors.end());
        for (auto _ : State)
        {
            for (AActor* Actor : Plain)
            {
                Actor->Tick(0.016f);
            }
            benchmark::ClobberMemory();
        }
        State.SetItemsProcessed(State.iterations() * NumActors);
    }
}

BENCHMARK(SpawnAndDestroy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TickThroughManager)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(TickDirectVirtual)->Unit(benchmark::kMicrosecond);
