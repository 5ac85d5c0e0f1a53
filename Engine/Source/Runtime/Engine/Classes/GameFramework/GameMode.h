// AGameMode: the server-side rule object of a world, held by the world as its
// AuthorityGameMode. So far it offers what world start-up calls; the rules themselves come with
// the game framework.
#pragma once

#include "GameFramework/Info.h"
#include "GameFramework/OnlineReplStructs.h"

class APlayerController;
class UPlayer;

class AGameMode : public AInfo
{
    VT_DECLARE_CLASS(AGameMode, AInfo, 0, 0, "/Script/Engine", "Game")
public:
    explicit AGameMode(const FObjectInitializer& ObjectInitializer);

    // Once, before the actors of a newly loaded map are initialised; a non-empty ErrorMessage
    // reports a failure.
    virtual void InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage);
    // Play starts: the world settings begin play for every actor.
    virtual void StartGamePlay();
    // ---- login (GameModeLogin.cpp) ----
    // Whether a player may join: a non-empty ErrorMessage refuses it. The base accepts everyone.
    virtual void PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId,
                          FString& ErrorMessage);
    // Spawns the controller of a joining player (PlayerControllerClass); null with an error text
    // when none could be made.
    virtual APlayerController* Login(UPlayer* NewPlayer, const FString& Portal, const FString& Options,
                                     const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage);
    // After a joining player's controller was made and bound; nothing in the base.
    virtual void PostLogin(APlayerController* NewPlayer) {}
    // The URL a client is sent to for LevelName; empty in the base.
    virtual FString GetRedirectURL(const FString& LevelName) const { return FString(); }
    // Class of the controllers Login spawns.
    UClass* PlayerControllerClass = nullptr;

    // A connection without a player controller was lost; nothing here.
    virtual void NotifyPendingConnectionLost() {}

    // ---- travel and map changes (GameModeTravel.cpp) ----
    // The world is about to leave its map for another.
    virtual void EnterLeavingMap();
    // Ends the match after a network or travel failure.
    virtual void AbortMatch();
    // A pending map change is about to swap PendingMapName in for CurrentMapName / has been
    // committed. The base does nothing.
    virtual void PreCommitMapChange(const FString& PreviousMapName, const FString& NextMapName);
    virtual void PostCommitMapChange();

    // Players in the game.
    int32 NumPlayers = 0;

    // The match state by name ("InProgress" while the match runs). Body in GameModeMatchState.cpp.
    FName MatchState;
    virtual bool IsMatchInProgress() const;
};
