// The death-match rules: admission, player starts, the match clock and the per-frame rules
// of a timed free-for-all match, on the host only.
//
// The match moves through the base's match states; bDelayedStart keeps the base from starting
// it, so only the one-second clock does: warm-up (WaitingToStart), match (InProgress), pause
// (WaitingPostMatch), then a seamless restart of the level. The clock's remaining seconds live
// in the game state so every client shows them.
#pragma once

#include "GameFramework/GameMode.h"

class ADefaultPlayerState;
class APlayerStart;

class ADeathMatch_GameMode : public AGameMode
{
    VT_DECLARE_CLASS(ADeathMatch_GameMode, AGameMode, CLASS_Config | CLASS_Transient, 0, "/Script/QVX", "Game")
public:
    explicit ADeathMatch_GameMode(const FObjectInitializer& ObjectInitializer);
    ~ADeathMatch_GameMode() override;

    // ---- overrides ----

    // The base tick, then Update.
    void Tick(float DeltaSeconds) override;
    // Arms the warm-up clock; the base's handling is not run.
    void HandleMatchIsWaitingToStart() override;
    // The base's handling, then the match clock and every player's start call and reset.
    void HandleMatchHasStarted() override;
    // The base, then the options "Zaduv_Players_Count", "Zaduv_Game_Time" (minutes) and
    // "Zaduv_Max_Frags".
    void InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage) override;
    // Refuses with "Match is over!" after a match and "Match is full !" at the join limit.
    void PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId,
                  FString& ErrorMessage) override;
    // The base login, then the spectator flag and the player's name from the options.
    APlayerController* Login(UPlayer* NewPlayer, const FString& Portal, const FString& Options,
                             const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage) override;
    // The base, then a late joiner's start call and reset while a match runs.
    void PostLogin(APlayerController* NewPlayer) override;
    void Logout(AController* Exiting) override;
    // A first spawn on the "PS" starts in a fixed spread order, else a random free start
    // among the others.
    AActor* ChoosePlayerStart(AController* Player) override;
    // Counts the game state's RemainingTime down and acts when it reaches 0.
    void TickMatchClock() override;

    // ---- match ----

    // Ends a match in progress: every player frozen and dead, the pause between matches
    // begins. Also a console command.
    void FinishMatch();
    // Sends the player's client its new place at a start chosen for it.
    void RespawnPlayer(AController* Controller);
    // The name of the player with PlayerId in the game state's player array; empty if none.
    FString FindPlayerNameById(int32 PlayerId) const;
    // The per-frame rules of a match in progress: bounds, oxygen, deaths, kills, scores and
    // respawns.
    void Update(float DeltaSeconds);

    // Ship positions at a squared distance from the origin above this are out of bounds.
    static constexpr float ArenaRadiusSquared = 2668755712.0f;
    // Seconds out of bounds after which the ship is destroyed (strictly more).
    static constexpr float OutOfBoundGrace = 5.0f;
    // Fraction of the maximum health lost per second without oxygen.
    static constexpr float SuffocationRate = 0.1f;
    // Seconds from a death to the respawn.
    static constexpr float RespawnDelay = 3.0f;
    // Number of "PS" starts that first spawns are spread over.
    static constexpr int32 FirstSpawnStartCount = 16;

    // The index into the tag-sorted "PS" starts of the FirstSpawnIndex-th first spawn (from 0);
    // 0 from the 17th on.
    static int32 FirstSpawnStartIndex(int32 FirstSpawnIndex);
    // Sorts starts by tag text, ascending, ignoring case.
    static void SortPlayerStartsByTag(TArray<APlayerStart*>& Starts);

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

private:
    // Splits the base's starts into the two arrays, once per game mode.
    void SortPlayerStartsIntoArrays();
    // A start among RespawnPlayerStarts: free ones first, then crowded but usable ones.
    APlayerStart* ChooseRespawnStart();
    // The start call and the reset of a player at the start of a match.
    static void StartPlayerForMatch(AController* Controller);
    // Server travel to the same map with the restart option.
    void RestartLevel();
};
