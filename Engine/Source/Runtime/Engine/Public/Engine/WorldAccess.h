// What the engine object asks of a world. The engine reaches a world through these entries,
// whose defaults ask the world itself; tests install their own answers.
#pragma once

#include "CoreTypes.h"

#include "Engine/EngineBaseTypes.h"

class UClass;
class UNetDriver;
class UObject;
class UWorld;

struct FWorldAccess
{
    // The world's net mode.
    ENetMode (*GetNetMode)(const UWorld* World);
    // The world type (0 none, 1 game, 4 and 5 the kinds that may outlive a map load).
    uint8 (*GetWorldType)(const UWorld* World);
    // NumPlayers of the world's authority game mode; -1 without one (a network client).
    int32 (*GetAuthorityGameModeNumPlayers)(const UWorld* World);
    UNetDriver* (*GetNetDriver)(const UWorld* World);
    void (*SetNetDriver)(UWorld* World, UNetDriver* NetDriver);
    // Destroys the world's replay driver, when it has one.
    void (*DestroyDemoNetDriver)(UWorld* World);
    // Spawns an actor of Class in World with default spawn parameters; null on failure.
    UObject* (*SpawnActor)(UWorld* World, UClass* Class);
    // The class of world objects; null while there is none.
    UClass* (*GetWorldClass)();
};

extern FWorldAccess GWorldAccess;
// Puts the defaults back.
void ResetWorldAccess();
