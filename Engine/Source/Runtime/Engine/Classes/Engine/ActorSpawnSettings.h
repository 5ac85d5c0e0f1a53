// The options of one actor spawn, read by UWorld::SpawnActor.
#pragma once

#include "CoreTypes.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectFlags.h"

class AActor;
class APawn;
class ULevel;

struct FActorSpawnSettings
{
    // None lets the object system choose the name.
    FName Name;
    // The actor whose values the new actor copies; null means the class default object. A
    // template of another class fails the spawn unless bMustSucceed.
    AActor* Template = nullptr;
    // Its level is the default spawn level.
    AActor* Owner = nullptr;
    APawn* Instigator = nullptr;
    // Null: the owner's level, else the world's CurrentLevel.
    ULevel* OverrideLevel = nullptr;
    // Do not refuse a spot that overlaps blocking geometry.
    uint32 bSkipEncroachmentTest : 1;
    // The new actor's Role and RemoteRole are exchanged.
    uint32 bRemoteOwned : 1;
    // A template of another class, or an actor that ends up pending kill, does not fail.
    uint32 bMustSucceed : 1;
    // Post-spawn set-up stops before construction; the caller calls FinishSpawning.
    uint32 bDeferConstruction : 1;
    uint32 bAllowDuringConstructionScript : 1;
    // Flags of the new object.
    uint32 ObjectFlags = RF_Transactional;

    FActorSpawnSettings();
};

// The name under which shared engine code knows these options.
using FActorSpawnOptions = FActorSpawnSettings;
