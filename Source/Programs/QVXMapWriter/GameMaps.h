// The game's maps, written by the project tool: the content is not part of the sources, so the
// build writes the maps the game's configuration and travel URLs name.
#pragma once

#include "Containers/String.h"

class ULevel;

namespace QVXGameMaps
{
    // The placed actors of the arena: 16 first-spawn starts tagged "PS00" to "PS15" on a
    // circle, untagged respawn starts, the asteroid ring generator, the collectible pods,
    // the projector lights and the session launcher. Every actor has a scene root.
    void PlaceArenaActors(ULevel& Level);
    // The entry map holds the session launcher only.
    void PlaceEntryActors(ULevel& Level);

    // Writes "Maps/Entry", "Maps/Transition" and "Maps/Arena" under the content root mounted
    // at Root ("/.../"); false when one cannot be written.
    bool WriteGameMaps(const FString& Root);
}
