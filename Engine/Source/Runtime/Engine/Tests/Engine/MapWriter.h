// Writes map packages (".vmap") for tests and tools: a world named after the package, its
// persistent level and world settings, saved with the object system's package writer under
// the mounted content roots.
#pragma once

#include "Containers/String.h"

struct FMapWriteOptions
{
    // Without a world the package holds one plain object: a level package a map change
    // cannot use.
    bool bWithWorld = true;
    // Kill height of the world settings; lets a reader tell written maps apart.
    float KillZ = -1000.0f;
};

// Writes LongPackageName as a map file; false when it cannot be saved or written. The
// in-memory package it was built in is renamed out of the way, so a load reads the file.
bool WriteMapPackage(const FString& LongPackageName, const FMapWriteOptions& Options = FMapWriteOptions());
