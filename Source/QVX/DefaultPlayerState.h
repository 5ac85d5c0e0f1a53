// ADefaultPlayerState: the per-player record of a death match (health, oxygen, kills and
// deaths, the last shooter, the out-of-bounds and respawn timers, the movement and fire
// permissions). The host's rules and the content's scripts write it; clients receive it by
// replication. It never ticks.
#pragma once

#include "GameFramework/PlayerState.h"
#include "AABBData.h"

class ADefaultPlayerState : public APlayerState
{
    VT_DECLARE_CLASS(ADefaultPlayerState, APlayerState, 0, 0, "/Script/QVX", "Engine")
public:
    // The base's construction with the tick switched off, then the values below.
    explicit ADefaultPlayerState(const FObjectInitializer& ObjectInitializer);

    // The next spawn is this player's first in the level. Marked replicated but never listed,
    // so it stays on the host.
    bool m_IsFirstSpawn = true;
    int32 m_Kill = 0;
    int32 m_Death = 0;
    // PlayerId of the last player who hit this one; -1 for none. Host only.
    int32 m_LastShootingEnemyId = 0;
    // Weapon type of that hit (0 laser, 1 plasma, 2 gatling, 3 tesla). Host only.
    int32 m_LastShootingEnemyWeaponType = 0;
    // The ship is beyond the arena radius.
    bool m_IsOutOfBound = false;
    // Seconds spent out of bounds.
    float m_TimeOnOutOfBound = 0.f;
    FVector m_Position = FVector(0.f, 0.f, 0.f);
    float m_Health = 100.f;
    float m_MaxHealth = 100.f;
    FAABBData m_MeshBounds;
    float m_Oxygen = 100.f;
    float m_MaxOxygen = 100.f;
    // Seconds spent without oxygen.
    float m_TimerNoOxygen = 0.f;
    bool m_HasShield = false;
    float m_TimerLastDodge = 10.f;
    int32 m_CountLocked = 0;
    int32 m_CountCanDodge = 0;
    bool m_CanMove = false;
    bool m_CanFire = false;
    // The player only watches.
    bool m_IsSpectate = false;
    // Dead, waiting for the respawn.
    bool m_IsDead = false;
    // Seconds left before the respawn.
    float m_TimerRespawn = 0.f;
    int32 m_MeshID = -1;

    // Resets the record for a new match. Keeps the spectator and first-spawn flags, the last
    // shooter, the out-of-bounds time, the content's position and bounds, and Score.
    void Initialize();

    // ---- overrides ----
    void CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
    // Never runs: the tick is switched off at construction.
    void Tick(float DeltaSeconds) override;
    // Copies the name into PlayerName and nothing else: no rename handling, no old name, no
    // forced network update (clients see it with the next regular update).
    void SetPlayerName(const FString& PlayerNameValue) override;
};
