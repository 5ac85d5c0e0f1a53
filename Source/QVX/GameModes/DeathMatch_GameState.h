// ADeathMatch_GameState: the game state of a death-match level. The host asks it to destroy
// a projectile by id; a reliable multicast then destroys the copy of that projectile on every
// machine.
#pragma once

#include "GameFramework/GameState.h"

class ABaseProjectile;

class ADeathMatch_GameState : public AGameState
{
    VT_DECLARE_CLASS(ADeathMatch_GameState, AGameState, 0, 0, "/Script/QVX", "Game")
public:
    explicit ADeathMatch_GameState(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Multicasts RPC_DestroyProjectileOnClients(_ProjectileId); called on the host, it reaches
    // every machine.
    void DestroyProjectile(const int32& _ProjectileId);

    // ---- reliable multicast: the sending entry and its body ----
    void RPC_DestroyProjectileOnClients(int32 _ProjectileId);
    // Raises OnDeathCallback on this machine's first live projectile with the id, then
    // destroys it through the world; an unknown id is ignored.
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

private:
    // The first live projectile of the world's levels with the id, in actor order.
    ABaseProjectile* FindProjectile(int32 ProjectileId) const;
};
