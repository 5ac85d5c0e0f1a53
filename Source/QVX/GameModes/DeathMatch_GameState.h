// ADeathMatch_GameState: the game state of a death-match level. It carries the match clock,
// the projectile registry and the kill feed. The host hands out projectile ids (from 0 in
// each level, two for a laser shot) and announces every projectile event by a reliable
// multicast, so each machine spawns, drives and destroys its own copy, found by its id.
#pragma once

#include "GameFramework/GameState.h"
#include "Math/Transform.h"
#include "UObject/WeakObjectPtrTemplates.h"

class ABaseProjectile;

class ADeathMatch_GameState : public AGameState
{
    VT_DECLARE_CLASS(ADeathMatch_GameState, AGameState, 0, 0, "/Script/QVX", "Game")
public:
    // Number of weapon types: 0 laser, 1 plasma, 2 gatling, 3 tesla.
    static constexpr int32 NumWeaponTypes = 4;
    // Offset of each of the two beams of a laser shot from the ship's axis.
    static constexpr float LaserBeamOffset = 300.f;

    // Finds the projectile classes once per process and stops a running LAN server search,
    // at every construction.
    explicit ADeathMatch_GameState(const FObjectInitializer& ObjectInitializer);
    ~ADeathMatch_GameState() override;

    // ---- host operations: multicast when called on the host ----

    // For a weapon type 0..3: multicasts RPC_SpawnProjectileOnClients with the next id, then
    // advances it by 2 for a laser, else by 1. Any other type does nothing.
    void SpawnProjectile(const int32& _Type, const int32& _OwnerId, const int32& _TargetId,
                         const FTransform& _Transform);
    void DestroyProjectile(const int32& _ProjectileId);
    void ServerLaunchProjectileLerp(const int32& _ProjectileId, const FVector& _StartLocation,
                                    const FVector& _EndLocation);
    void ServerLostProjectileTarget(const int32& _ProjectileId);
    void ServerSpawnProjectileImpact(const int32& _ProjectileId, const FVector& _Location, bool _IsAsteroid);

    // ---- reliable multicasts: the sending entries ----

    void RPC_SpawnProjectileOnClients(int32 _Type, int32 _OwnerId, int32 _TargetId, int32 _ProjectileId,
                                      const FTransform& _Transform);
    void RPC_LostTargetOnClients(int32 _ProjectileId);
    void RPC_LaunchProjectileLerp(int32 _ProjectileId, const FVector& _StartLocation, const FVector& _EndLocation);
    void RPC_SpawnProjectileImpact(int32 _ProjectileId, const FVector& _Location, bool _IsAsteroid);
    void RPC_DestroyProjectileOnClients(int32 _ProjectileId);

    // ---- their bodies, run on every machine ----

    // Spawns this machine's copy (two for a laser, ids N and N + 1) placed by the HUD tools'
    // laser transform, initializes it and registers it; a failed spawn registers nothing.
    virtual void RPC_SpawnProjectileOnClients_Implementation(int32 _Type, int32 _OwnerId, int32 _TargetId,
                                                             int32 _ProjectileId, const FTransform& _Transform);
    // The projectile's target becomes -1.
    virtual void RPC_LostTargetOnClients_Implementation(int32 _ProjectileId);
    // Raises the projectile's LaunchLerpEvent.
    virtual void RPC_LaunchProjectileLerp_Implementation(int32 _ProjectileId, const FVector& _StartLocation,
                                                         const FVector& _EndLocation);
    // Raises the projectile's SpawnImpactEvent.
    virtual void RPC_SpawnProjectileImpact_Implementation(int32 _ProjectileId, const FVector& _Location,
                                                          bool _IsAsteroid);
    // Raises the projectile's OnDeathCallback, destroys it through the world and unregisters
    // it. Each body ignores an id that no live registered projectile has.
    virtual void RPC_DestroyProjectileOnClients_Implementation(int32 _ProjectileId);

    // ---- match clock and messages ----

    // Seconds left in the current phase of the match; written by the host's game mode.
    int32 RemainingTime = 0;

    void CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

    // Reliable multicasts: the kill feed and a player's connection.
    void RPC_KillMessage(int32 PlayerKillerId, const FString& PlayerKillerName, int32 PlayerKilledId,
                         const FString& PlayerKilledName, int32 WeaponType);
    void RPC_ConnectionMessage(int32 PlayerId, const FString& PlayerName);
    // Raises EventKillMessage on the world's first player controller; weapon type -1 is a suicide.
    void RPC_KillMessage_Implementation(int32 PlayerKillerId, const FString& PlayerKillerName, int32 PlayerKilledId,
                                        const FString& PlayerKilledName, int32 WeaponType);
    // Raises EventConnectionMessage when the world's first player controller is that player's.
    void RPC_ConnectionMessage_Implementation(int32 PlayerId, const FString& PlayerName);

    // ---- registry ----

    // Id the next projectile gets; used on the host only.
    int32 NextProjectileId = 0;
    // Projectile classes by weapon type; an entry is null when its class was not found.
    UClass* ProjectileClasses[NumWeaponTypes] = {};
    // Projectiles spawned on this machine and not yet destroyed, in spawn order. Weak: a
    // projectile destroyed another way (its own script, the level's end) reads as gone.
    TArray<TWeakObjectPtr<ABaseProjectile>> LiveProjectiles;

    // The first registered projectile with the id that still lives; null when none.
    ABaseProjectile* FindLiveProjectile(int32 ProjectileId) const;

private:
    static bool IsLive(const TWeakObjectPtr<ABaseProjectile>& Entry);
    // Index in LiveProjectiles of the first live projectile with the id; INDEX_NONE if none.
    int32 FindLiveProjectileIndex(int32 ProjectileId) const;
    // Spawns and registers one copy of a projectile; false when the spawn failed.
    bool SpawnLocalProjectile(int32 Type, float Offset, int32 OwnerId, int32 TargetId, int32 ProjectileId,
                              const FTransform& Transform);
};
