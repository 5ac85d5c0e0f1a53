// What a map load asks of the world beyond set-up and play: the record of the world kind a
// map is being loaded for and the level-removed event.
#include "Engine/World.h"

TMap<FName, uint8> UWorld::WorldTypePreLoadMap;
FWorldDelegates::FLevelRemovedEvent FWorldDelegates::LevelRemovedFromWorld;
