// What scene components read of their world, until the world's own set-up provides it.
#include "Engine/World.h"

bool UWorld::AppliesGameHiddenFlags() const
{
    return IsGameWorld();
}

ENetMode UWorld::GetNetMode() const
{
    // A world without a net driver runs standalone.
    return NM_Standalone;
}
