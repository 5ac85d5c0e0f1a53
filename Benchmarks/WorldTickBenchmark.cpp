// The game's frame: the game engine's tick over one world context, and the world tick over
// many ticking actors against calling their Tick directly.
//
//   GameEngineTick/EmptyMap    UGameEngine::Tick with one game context whose world holds only
//                              its world settings: travel, the world tick, the viewport step,
//                              the render commands.
//   WorldTick/TickingActors    UWorld::TickWorld of 10,000 ticking actors: clocks, the tick
//                              groups through the tick task manager, latent actions, timers,
//                              end-of-frame updates, the collection check.
//   DirectActorTick            the same actors' Tick called through the vtable in a loop.
#include "CoreGlobals.h"
#include "Async/TaskGraph.h"
#include "Engine/GameEngine.h"
#include "Engine/GameInstance.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "EngineGlobals.h"
#include "GameFramework/Actor.h"
#include "GameFramework/WorldSettings.h"
#include "Misc/CommandLine.h"
#include "Tick/TickTaskManager.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include "EngineBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

// Counts its ticks.
class AWorldTickBenchActor : public AActor
{
    VT_DECLARE_CLASS(AWorldTickBenchActor, AActor, 0, 0, "/Script/WorldTickBenchmark", "Engine")
public:
    explicit AWorldTickBenchActor(const FObjectInitializer& ObjectInitializer)
        : Super(ObjectInitializer)
    {
        PrimaryActorTick.bCanEverTick = true;
    }

    virtual void Tick(float DeltaSeconds) override
    {
        Elapsed += DeltaSeconds;
        Super::Tick(DeltaSeconds);
    }

    float Elapsed = 0.0f;
};

VT_IMPLEMENT_CLASS(AWorldTickBenchActor, UObject)

namespace
{
    constexpr int32 NumActors = 10000;
    constexpr float FrameSeconds = 1.0f / 60.0f;

    struct FSetup
    {
        UGameEngine* Engine = nullptr;
        UWorld* EmptyWorld = nullptr;
        UWorld* ActorWorld = nullptr;
        std::vector<AWorldTickBenchActor*> Actors;

        FSetup()
        {
            EngineBenchmark::StartEngineObjects();

            Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
            Engine->AddToRoot();
            // No collection during the runs: the purge timer is off.
            Engine->TimeBetweenPurgingPendingKillObjects = 0.0f;
            GEngine = Engine;
            UGameInstance* Instance = NewObject<UGameInstance>(Engine, UGameInstance::StaticClass());
            Engine->GameInstance = Instance;
            FWorldContext& Context = Engine->CreateNewWorldContext(EWorldContextType::Game);
            Context.OwningGameInstance = Instance;
            Instance->SetWorldContext(&Context);
            EmptyWorld = EngineBenchmark::MakePlayingWorld();
            Context.SetCurrentWorld(EmptyWorld);

            ActorWorld = EngineBenchmark::MakePlayingWorld();
            for (int32 Index = 0; Index < NumActors; ++Index)
            {
                AWorldTickBenchActor* Actor = ActorWorld->SpawnActor<AWorldTickBenchActor>();
                Actor->RegisterActorTickFunctions(true);
                Actors.push_back(Actor);
            }
        }
    };

    FSetup& Setup()
    {
        static FSetup Instance;
        return Instance;
    }

    void GameEngineTickEmptyMap(benchmark::State& State)
    {
        FSetup& S = Setup();
        for (auto _ : State)
        {
            GFrameCounter.fetch_add(1);
            S.Engine->Tick(FrameSeconds, false);
        }
    }

    void WorldTickTickingActors(benchmark::State& State)
    {
        FSetup& S = Setup();
        for (auto _ : State)
        {
            GFrameCounter.fetch_add(1);
            S.ActorWorld->TickWorld(EWorldTickKind::All, FrameSeconds);
        }
        State.SetItemsProcessed(State.iterations() * NumActors);
    }

    void DirectActorTick(benchmark::State& State)
    {
        FSetup& S = Setup();
        for (auto _ : State)
        {
            for (AWorldTickBenchActor* Actor : S.Actors)
            {
                Actor->Tick(FrameSeconds);
            }
            benchmark::ClobberMemory();
        }
        State.SetItemsProcessed(State.iterations() * NumActors);
    }
}

BENCHMARK(GameEngineTickEmptyMap)->Name("GameEngineTick/EmptyMap");
BENCHMARK(WorldTickTickingActors)->Name("WorldTick/TickingActors")->Unit(benchmark::kMillisecond);
BENCHMARK(DirectActorTick)->Unit(benchmark::kMillisecond);
