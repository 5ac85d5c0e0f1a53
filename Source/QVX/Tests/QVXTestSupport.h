// Shared set-up of the game module's tests: the object system with every compiled-in class
// of the engine and the game, and a standalone world whose actors are prepared for play
// (without a net driver every remote procedure runs where it is called).
#pragma once

#include "QVX.h"
#include "EngineTestSupport.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/WorldSettings.h"

#include <gtest/gtest.h>

inline void StartObjectSystemForGameTests() { StartObjectSystemForEngineTests(); }

// A world with its persistent level as the spawn level, its world settings, and actors
// prepared for play.
class FGameWorldTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectSystemForGameTests();
        World = NewObject<UWorld>(GetTransientPackageObject());
        ULevel* Level = NewObject<ULevel>(World);
        Level->OwningWorld = World;
        Level->bIsVisible = true;
        World->PersistentLevel = Level;
        World->Levels.Add(Level);
        World->CurrentLevel = Level;
        World->bIsSetUp = true;
        Settings = World->SpawnActor<AWorldSettings>();
        ASSERT_NE(Settings, nullptr);
        World->bActorsPrepared = true;
    }

    template <class T>
    T* Spawn(FActorSpawnSettings SpawnSettings = FActorSpawnSettings())
    {
        return static_cast<T*>(World->SpawnActor(T::StaticClass(), nullptr, nullptr, SpawnSettings));
    }

    UWorld* World = nullptr;
    AWorldSettings* Settings = nullptr;
};
