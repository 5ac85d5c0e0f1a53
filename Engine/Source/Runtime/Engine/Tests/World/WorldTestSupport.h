// Shared set-up of the world tests: the task graph and object system the actors need, worlds
// made the way the engine makes them, and counters for the process-wide world events.
#pragma once

#include "EngineTestSupport.h"
#include "TickTestSupport.h"
#include "GameFramework/ActorTestSupport.h"

#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/WorldSettings.h"

// Counts the world events while it exists.
class FWorldEventCounter
{
public:
    FWorldEventCounter()
    {
        PreHandle = FWorldDelegates::OnPreWorldInitialization.AddLambda([this](UWorld*, FWorldInitOptions) { ++PreInitializations; });
        PostHandle = FWorldDelegates::OnPostWorldInitialization.AddLambda([this](UWorld*, FWorldInitOptions) { ++PostInitializations; });
        CreatedHandle = FWorldDelegates::OnPostWorldCreation.AddLambda([this](UWorld*) { ++Creations; });
        CleanupHandle = FWorldDelegates::OnWorldCleanup.AddLambda([this](UWorld*, bool, bool) { ++Cleanups; });
    }
    ~FWorldEventCounter()
    {
        FWorldDelegates::OnPreWorldInitialization.RemoveByHandle(PreHandle);
        FWorldDelegates::OnPostWorldInitialization.RemoveByHandle(PostHandle);
        FWorldDelegates::OnPostWorldCreation.RemoveByHandle(CreatedHandle);
        FWorldDelegates::OnWorldCleanup.RemoveByHandle(CleanupHandle);
    }
    FWorldEventCounter(const FWorldEventCounter&) = delete;
    FWorldEventCounter& operator=(const FWorldEventCounter&) = delete;

    int32 PreInitializations = 0;
    int32 PostInitializations = 0;
    int32 Creations = 0;
    int32 Cleanups = 0;

private:
    uint64 PreHandle = 0;
    uint64 PostHandle = 0;
    uint64 CreatedHandle = 0;
    uint64 CleanupHandle = 0;
};

class WorldTestBase : public TickTest::TickTestBase
{
protected:
    // The plain world of the tick tests, with its persistent level as the spawn level.
    void SetUp() override
    {
        TickTest::TickTestBase::SetUp();
        World->CurrentLevel = World->PersistentLevel;
    }

    // A game world made as the engine makes a new one, kept out of the root set.
    static UWorld* MakeGameWorld()
    {
        return UWorld::MakeWorld(EWorldKind::Game, false, NAME_None, nullptr, false);
    }
};
