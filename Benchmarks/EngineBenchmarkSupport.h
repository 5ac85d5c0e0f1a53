// Shared set-up of the engine benchmarks: the object system and task graph started the way the
// game starts them, and a world ready for play with one visible persistent level.
#pragma once

#include "Async/TaskGraph.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/WorldSettings.h"
#include "Misc/CommandLine.h"
#include "Tick/TickTaskManager.h"
#include "UObject/Package.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

namespace EngineBenchmark
{
    // Starts the object system with every compiled-in class, and the task graph with eight
    // workers; the tick manager schedules as on eight physical cores.
    inline void StartEngineObjects()
    {
        FCommandLine::Set(TEXT(""));
        StaticUObjectInit();
        ProcessCompiledInRegistrations();
        FTaskGraph::Startup(8);
        FTaskGraph::Get().AttachThread(ETaskThread::GameThread);
        FTickTaskManager::SetPhysicalCoreCountOverride(8);
    }

    // A rooted world whose play has started, with its world settings spawned.
    inline UWorld* MakePlayingWorld()
    {
        UWorld* World = NewObject<UWorld>(GetTransientPackageObject());
        World->AddToRoot();
        ULevel* Level = NewObject<ULevel>(World);
        Level->OwningWorld = World;
        Level->bIsVisible = true;
        World->PersistentLevel = Level;
        World->CurrentLevel = Level;
        World->Levels.Add(Level);
        World->SpawnActor<AWorldSettings>();
        World->bActorsPrepared = true;
        World->bPlayStarted = true;
        return World;
    }
}
