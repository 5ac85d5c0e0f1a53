// Writes map packages (".vmap") for tests and tools: a world named after the package, its
// persistent level and world settings, saved with the object system's package writer under
// the mounted content roots.
#pragma once

#include "Containers/String.h"

#include <functional>

class ULevel;
class UClass;

struct FMapWriteOptions
{
    // Without a world the package holds one plain object: a level package a map change
    // cannot use.
    bool bWithWorld = true;
    // Kill height of the world settings; lets a reader tell written maps apart.
    float KillZ = -1000.0f;
    // The game mode the world settings name; none leaves the choice to the configuration.
    UClass* GameMode = nullptr;
    // Adds the map's placed actors to the persistent level (outer: the level); called after
    // the world settings are made.
    std::function<void(ULevel& Level)> PlaceActors;
};

// Writes LongPackageName as a map file; false when it cannot be saved or written. The
// in-memory package it was built in is renamed out of the way, so a load reads the file.
bool WriteMapPackage(const FString& LongPackageName, const FMapWriteOptions& Options = FMapWriteOptions());
