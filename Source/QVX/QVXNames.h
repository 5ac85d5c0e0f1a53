// The names of the game's blueprint events and remote procedures, made once while static
// initializers run, so that the native callers that raise them need no name lookup.
#pragma once

#include "CoreTypes.h"
#include "UObject/NameTypes.h"

namespace QVXNames
{
    // Each name is an extern const shared by every file that includes this header; code running in
    // another file's static initializer cannot count on the name being built yet, since the order
    // across files is not fixed.
    extern const FName EventClientDie;
    extern const FName EventConnectionMessage;
    extern const FName EventGameChangeLevel;
    extern const FName EventGameStart;
    extern const FName EventGameTerminate;
    extern const FName EventInBound;
    extern const FName EventKillMessage;
    extern const FName EventOutOfBound;
    extern const FName EventRespawn;
    extern const FName EventServerDie;
    extern const FName LaunchLerpEvent;
    extern const FName OnDeathCallback;
    extern const FName OnInitializeProjectile;
    // Each name must equal the reflected function's name exactly, because RaiseReflectedEvent
    // looks functions up by it and a mismatch stops the program.
    extern const FName RPC_ConnectionMessage;
    extern const FName RPC_DestroyProjectileOnClients;
    extern const FName RPC_Die;
    extern const FName RPC_GameChangeLevel;
    extern const FName RPC_GameStart;
    extern const FName RPC_GameTerminate;
    extern const FName RPC_InBound;
    extern const FName RPC_KillMessage;
    extern const FName RPC_LaunchProjectileLerp;
    extern const FName RPC_LostTargetOnClients;
    extern const FName RPC_NotifyFire;
    extern const FName RPC_NotifyMovement;
    extern const FName RPC_OutOfBound;
    extern const FName RPC_ReplicateMovement;
    extern const FName RPC_Respawn;
    extern const FName RPC_SpawnProjectileImpact;
    extern const FName RPC_SpawnProjectileOnClients;
    extern const FName RPC_SyncTimeReply;
    // The name is used as it stands; the function it is matched against must carry the same
    // spelling.
    extern const FName RPC_SyncTimeResquest;
    extern const FName SpawnImpactEvent;
}
