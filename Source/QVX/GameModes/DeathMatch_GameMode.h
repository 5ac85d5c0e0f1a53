// The death-match rules: admission, player starts, the match clock and the per-frame rules
// of a timed free-for-all match, on the host only.
#pragma once

#include "GameFramework/GameMode.h"

class APlayerStart;

class ADeathMatch_GameMode : public AGameMode
{
    VT_DECLARE_CLASS(ADeathMatch_GameMode, AGameMode, CLASS_Config | CLASS_Transient, 0, "/Script/QVX", "Game")
public:
    explicit ADeathMatch_GameMode(const FObjectInitializer& ObjectInitializer);

protected:
    // ---- reflected config properties ----

    // Join limit.
    int32 NumberMaxOfPlayers = 16;
    // Seconds of warm-up before a match.
    int32 WarmupTime = 1;
    // Seconds of play in a match.
    int32 RoundTime = 300;
    // Seconds between the end of a match and the level restart.
    int32 TimeBetweenMatches = 10;
    // Kill limit; 0 means none.
    int32 NumberMaxOfKills = 30;
    // Score added per kill and per death.
    int32 KillScore = 10;
    int32 DeathScore = 0;

    // ---- not reflected ----

    // The level's starts whose tag contains "PS", sorted by tag (not owned).
    TArray<APlayerStart*> OrderedPlayerStarts;
    // Every other start of the level (not owned).
    TArray<APlayerStart*> RespawnPlayerStarts;
    // First spawns handed out in this level.
    int32 FirstSpawnCount = 0;
};
