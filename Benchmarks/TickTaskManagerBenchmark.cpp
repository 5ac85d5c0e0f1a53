// One frame of 10,000 enabled tick functions (a fifth of them with a prerequisite), queued on
// the game thread or in parallel on the task graph's workers and run group by group, against
// a plain loop that makes the same virtual calls with no scheduling at all.
//
//   TickFrame/GameThreadQueue   BeginFrame, the nine groups, FinishFrame; queueing on the
//                               game thread, every tick on the game thread.
//   TickFrame/ParallelQueue     the same with parallel queueing (4 chunks per worker).
//   PlainVirtualLoop            for each function: RunTick through the vtable.
#include "CoreGlobals.h"
#include "Async/TaskGraph.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "EngineConsoleVariables.h"
#include "HAL/ConsoleManager.h"
#include "Misc/CommandLine.h"
#include "Tick/TickTaskManager.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include "EngineBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
    constexpr int32 NumFunctions = 10000;

    struct FCountingTick : FTickFunction
    {
        int64 Count = 0;
        void RunTick(float DeltaTime, int32 TickType, int32 CurrentThread, const FTaskEventRef& MyCompletionEvent) override
        {
            ++Count;
        }
    };

    struct FTickSetup
    {
        UWorld* World = nullptr;
        std::vector<std::unique_ptr<FCountingTick>> Functions;

        FTickSetup()
        {
            EngineBenchmark::StartEngineObjects();

            World = NewObject<UWorld>(GetTransientPackageObject());
            ULevel* Level = NewObject<ULevel>(World);
            Level->bIsVisible = true;
            World->PersistentLevel = Level;
            World->Levels.Add(Level);
            for (int32 Index = 0; Index < NumFunctions; ++Index)
            {
                Functions.push_back(std::make_unique<FCountingTick>());
                FCountingTick& Function = *Functions.back();
                Function.bCanEverTick = true;
                Function.TickGroup = ETickingGroup(Index % 3 == 0 ? TG_PrePhysics : (Index % 3 == 1 ? TG_StartPhysics : TG_PostPhysics));
                Function.RegisterWithLevel(Level);
            }
            // A fifth depend on the function before them.
            for (int32 Index = 5; Index < NumFunctions; Index += 5)
            {
                Functions[Index]->AddPrerequisite(World, *Functions[Index - 1]);
            }
        }
    };

    FTickSetup& Setup()
    {
        static FTickSetup Instance;
        return Instance;
    }

    void SetConcurrentQueue(int32 Value)
    {
        EngineConsoleVariables::CVarAllowConcurrentTickQueue->SetFromInt(Value, EConsoleSetBy::Console);
    }

    void RunOneFrame(UWorld* World)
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

    void TickFrame(benchmark::State& State, int32 Concurrent)
    {
        FTickSetup& S = Setup();
        SetConcurrentQueue(Concurrent);
        for (auto _ : State)
        {
            RunOneFrame(S.World);
        }
        State.SetItemsProcessed(State.iterations() * NumFunctions);
    }

    void TickFrame_GameThreadQueue(benchmark::State& State) { TickFrame(State, 0); }
    void TickFrame_ParallelQueue(benchmark::State& State) { TickFrame(State, 1); }

    void PlainVirtualLoop(benchmark::State& State)
    {
        FTickSetup& S = Setup();
        std::vector<FTickFunction*> Plain;
        for (auto& Function : S.Functions)
        {
            Plain.push_back(Function.get());
        }
        const FTaskEventRef NoEvent;
        for (auto _ : State)
        {
            for (FTickFunction* Function : Plain)
            {
                Function->RunTick(0.016f, LEVELTICK_All, ETaskThread::GameThread, NoEvent);
            }
            benchmark::ClobberMemory();
        }
        State.SetItemsProcessed(State.iterations() * NumFunctions);
    }
}

BENCHMARK(TickFrame_GameThreadQueue)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(TickFrame_ParallelQueue)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PlainVirtualLoop)->Unit(benchmark::kMicrosecond);
