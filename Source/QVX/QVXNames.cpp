/*
 * Defines the name constants for the game's events and remote procedures. Each text is identical
 * to its identifier, so a name passed by native code is the text written here. These are
 * namespace-scope objects built during static initialisation; their order relative to statics in
 * other files is unspecified, so another file's static initialiser must not rely on them being
 * built.
 */
#include "QVXNames.h"

namespace QVXNames
{
    const FName EventClientDie(TEXT("EventClientDie"));
    const FName EventConnectionMessage(TEXT("EventConnectionMessage"));
    const FName EventGameChangeLevel(TEXT("EventGameChangeLevel"));
    const FName EventGameStart(TEXT("EventGameStart"));
    const FName EventGameTerminate(TEXT("EventGameTerminate"));
    const FName EventInBound(TEXT("EventInBound"));
    const FName EventKillMessage(TEXT("EventKillMessage"));
    const FName EventOutOfBound(TEXT("EventOutOfBound"));
    const FName EventRespawn(TEXT("EventRespawn"));
    const FName EventServerDie(TEXT("EventServerDie"));
    const FName LaunchLerpEvent(TEXT("LaunchLerpEvent"));
    const FName OnDeathCallback(TEXT("OnDeathCallback"));
    const FName OnInitializeProjectile(TEXT("OnInitializeProjectile"));
    const FName RPC_ConnectionMessage(TEXT("RPC_ConnectionMessage"));
    const FName RPC_DestroyProjectileOnClients(TEXT("RPC_DestroyProjectileOnClients"));
    const FName RPC_Die(TEXT("RPC_Die"));
    const FName RPC_GameChangeLevel(TEXT("RPC_GameChangeLevel"));
    const FName RPC_GameStart(TEXT("RPC_GameStart"));
    const FName RPC_GameTerminate(TEXT("RPC_GameTerminate"));
    const FName RPC_InBound(TEXT("RPC_InBound"));
    const FName RPC_KillMessage(TEXT("RPC_KillMessage"));
    const FName RPC_LaunchProjectileLerp(TEXT("RPC_LaunchProjectileLerp"));
    const FName RPC_LostTargetOnClients(TEXT("RPC_LostTargetOnClients"));
    const FName RPC_NotifyFire(TEXT("RPC_NotifyFire"));
    const FName RPC_NotifyMovement(TEXT("RPC_NotifyMovement"));
    const FName RPC_OutOfBound(TEXT("RPC_OutOfBound"));
    const FName RPC_ReplicateMovement(TEXT("RPC_ReplicateMovement"));
    const FName RPC_Respawn(TEXT("RPC_Respawn"));
    const FName RPC_SpawnProjectileImpact(TEXT("RPC_SpawnProjectileImpact"));
    const FName RPC_SpawnProjectileOnClients(TEXT("RPC_SpawnProjectileOnClients"));
    const FName RPC_SyncTimeReply(TEXT("RPC_SyncTimeReply"));
    const FName RPC_SyncTimeResquest(TEXT("RPC_SyncTimeResquest"));
    const FName SpawnImpactEvent(TEXT("SpawnImpactEvent"));
}
