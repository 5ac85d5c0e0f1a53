// AGameState: the replicated state of a match that every machine holds: the match state
// mirrored from the game mode, the seconds the match has been in progress, the player states
// and the game-mode and spectator classes. On the server the game mode spawns it and drives
// its match state; on clients the notifies bring the local view of the match in line.
#pragma once

#include "GameFramework/Info.h"
#include "TimerManager.h"

class AGameMode;
class APlayerState;

class AGameState : public AInfo
{
    VT_DECLARE_CLASS(AGameState, AInfo, CLASS_Config, 0, "/Script/Engine", "Game")
public:
    // Replicated, always relevant, not loaded on clients, simulated proxy remotely; both
    // match-state fields start at "EnteringMap".
    explicit AGameState(const FObjectInitializer& ObjectInitializer);

    // Class of the server's game mode (initial replication only).
    UClass* GameModeClass = nullptr;
    // The game mode on the server; null on clients.
    AGameMode* AuthorityGameMode = nullptr;
    UClass* SpectatorClass = nullptr;
    FName MatchState;
    // The state the last notify saw.
    FName PreviousMatchState;
    // Whole seconds the match has been in progress.
    int32 ElapsedTime = 0;
    // Active player states of this machine.
    TArray<APlayerState*> PlayerArray;
    // Player states marked inactive.
    TArray<APlayerState*> InactivePlayerArray;

    FTimerId TimerHandle_DefaultTimer = InvalidTimerId;

    // ---- actor overrides ----

    void CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
    // Starts the elapsed-time timer, becomes the world's game state and lists the player
    // states already in the world.
    void PostInitializeComponents() override;

    // ---- virtual operations ----

    // True unless "EnteringMap" or "WaitingToStart".
    virtual bool IsMatchUnderway() const;
    // "InProgress".
    virtual bool IsMatchPlaying() const;
    // "WaitingPostMatch" or "LeavingMap".
    virtual bool IsMatchOver() const;
    // Without authority: the world settings begin play for every actor.
    virtual void HandleMatchIsWaitingToStart();
    // Without authority: the world settings mark the match started.
    virtual void HandleMatchHasStarted();
    virtual void HandleMatchHasEnded();
    virtual void HandleMatchLeavingMap();
    virtual void OnRep_GameModeClass();
    virtual void OnRep_SpectatorClass();
    // Runs the handlers of the new state, then PreviousMatchState = MatchState.
    virtual void OnRep_MatchState();
    virtual void ApplyGameModeClass();
    virtual void ApplySpectatorClass();
    virtual void MarkPlayersFromPreviousLevel();
    // Lists the state (inactive ones apart) once.
    virtual void AddPlayerState(APlayerState* PlayerState);
    // Removes the first occurrence from PlayerArray only.
    virtual void RemovePlayerState(APlayerState* PlayerState);
    // One second of match time when playing; then the timer is set again.
    virtual void DefaultTimer();

    // On the authority: MatchState = NewState and OnRep_MatchState runs here.
    void SetMatchState(FName NewState);

private:
    void StartElapsedTimer();
};
