// The game mode's match-state machine: the state queries, the transitions and their handlers.
// The mode holds the authoritative state and hands every change to its game state.
#include "GameFramework/GameMode.h"
#include "PlayerControllerIteration.h"

#include "Engine/World.h"
#include "EngineStaticNames.h"
#include "GameFramework/GameSession.h"
#include "GameFramework/GameState.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/WorldSettings.h"

namespace Match = EngineNames::MatchState;

bool AGameMode::HasMatchStarted() const
{
    return MatchState != Match::EnteringMap && MatchState != Match::WaitingToStart;
}

bool AGameMode::IsMatchInProgress() const
{
    return MatchState == Match::InProgress;
}

bool AGameMode::HasMatchEnded() const
{
    return MatchState == Match::WaitingPostMatch || MatchState == Match::LeavingMap;
}

void AGameMode::StartGamePlay()
{
    if (MatchState == Match::EnteringMap)
    {
        DispatchMatchState(Match::WaitingToStart);
    }
    if (MatchState == Match::WaitingToStart && IsReadyToStartMatch())
    {
        BeginMatch();
    }
}

void AGameMode::BeginMatch()
{
    if (HasMatchStarted())
    {
        return;
    }
    if (GameSession != nullptr && GameSession->HandleStartMatchRequest())
    {
        return;
    }
    DispatchMatchState(Match::InProgress);
}

void AGameMode::EnterPostMatch()
{
    if (IsMatchInProgress())
    {
        DispatchMatchState(Match::WaitingPostMatch);
    }
}

void AGameMode::EnterLeavingMap()
{
    DispatchMatchState(Match::LeavingMap);
}

void AGameMode::AbortMatch()
{
    DispatchMatchState(Match::Aborted);
}

void AGameMode::DispatchMatchState(FName NewState)
{
    if (NewState == MatchState)
    {
        return;
    }
    MatchState = NewState;
    if (NewState == Match::WaitingToStart)
    {
        HandleMatchIsWaitingToStart();
    }
    else if (NewState == Match::InProgress)
    {
        HandleMatchHasStarted();
    }
    else if (NewState == Match::WaitingPostMatch)
    {
        HandleMatchHasEnded();
    }
    else if (NewState == Match::LeavingMap)
    {
        HandleLeavingMap();
    }
    else if (NewState == Match::Aborted)
    {
        HandleMatchAborted();
    }
    if (GameState != nullptr)
    {
        GameState->SetMatchState(NewState);
    }
}

bool AGameMode::IsReadyToStartMatch()
{
    if (bDelayedStart)
    {
        return false;
    }
    return MatchState == Match::WaitingToStart && NumPlayers + NumBots > 0;
}

bool AGameMode::IsReadyToEndMatch()
{
    return false;
}

void AGameMode::HandleMatchIsWaitingToStart()
{
    if (GameSession != nullptr)
    {
        GameSession->HandleMatchIsWaitingToStart();
    }
    // A mode that is ready leaves begin play to HandleMatchHasStarted, which follows at once.
    if (!IsReadyToStartMatch())
    {
        if (AWorldSettings* Settings = GetWorldSettings())
        {
            Settings->BeginPlayForAllActors();
        }
    }
}

void AGameMode::HandleMatchHasStarted()
{
    if (GameSession != nullptr)
    {
        GameSession->HandleMatchHasStarted();
    }
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    // Restarting spawns pawns, and a game mode may spawn controllers on the way.
    ForEachPlayerController(World, [&](APlayerController* PC) {
        if (PC->Pawn == nullptr && PlayerCanRestart(PC))
        {
            RestartPlayer(PC);
        }
    });

    // Level streaming of a headless world completes within the streaming flush of the tick;
    // nothing is pending here to wait for.

    if (AWorldSettings* Settings = World->GetWorldSettings())
    {
        Settings->BeginPlayForAllActors();
        Settings->MarkMatchStarted();
    }

    const FString BugLoc = OptionValue(OptionsString, TEXT("BugLoc"));
    const FString BugRot = OptionValue(OptionsString, TEXT("BugRot"));
    if (!BugLoc.IsEmpty() || !BugRot.IsEmpty())
    {
        TeleportPlayersToBugLocation(BugLoc, BugRot);
    }
}

void AGameMode::HandleMatchHasEnded()
{
    if (GameSession != nullptr)
    {
        GameSession->HandleMatchHasEnded();
    }
}

void AGameMode::HandleLeavingMap()
{
}

void AGameMode::HandleMatchAborted()
{
}
