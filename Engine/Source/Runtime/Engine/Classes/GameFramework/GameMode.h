// AGameMode: the server-side rule object of a world, held by the world as its
// AuthorityGameMode. So far it offers what world start-up calls; the rules themselves come with
// the game framework.
#pragma once

#include "GameFramework/Info.h"
#include "GameFramework/OnlineReplStructs.h"
#include "Misc/Guid.h"

class APlayerController;
class UPlayer;

// An alias of a game mode class.
struct FGameClassShortName
{
    FString ShortName;
    FString GameClassName;
};
VT_REFLECTED_STRUCT(FGameClassShortName)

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
    // Whether server travel parses its URL as absolute; false in the base.
    virtual bool UsesAbsoluteTravel() const { return false; }
    // Takes the server to URL: tells every client and then travels seamlessly or on the next
    // travel tick. A short package name is refused and the travel does not proceed.
    virtual void ProcessServerTravel(const FString& URL, bool bAbsolute = false);
    // Sends remote players to URL and lets local ones prepare; the last local controller.
    virtual APlayerController* ProcessClientTravel(FString& URL, FGuid NextMapGuid, bool bSeamless, bool bAbsolute);
    virtual void SendPlayerToURL(APlayerController* Controller, const FString& URL);
    // Appends the actors that move with a seamless travel: the player states, and on the way
    // to the transition map also the game state and the game session.
    virtual void CollectTravellingActors(bool bToTransition, TArray<AActor*>& ActorList);
    // The destination world of a seamless travel is ready; runs before StartGamePlay.
    virtual void ResumeAfterSeamlessTravel();
    // The game mode class a map runs with; the base answers its own class.
    virtual UClass* GetGameModeClass(const FString& MapName, const FString& Options, const FString& Portal) const;
    // The class name an alias of GameModeClassAliases stands for, else ShortName itself.
    static FString GetFullGameClassName(const FString& ShortName);
    // Short names for game mode classes ("GAME=" option of a map URL); game ini.
    TArray<FGameClassShortName> GameModeClassAliases;
    // Server travel keeps the connections and the travelling actors.
    bool bUseSeamlessTravel = false;

    // Players in the game.
    int32 NumPlayers = 0;

    // The match state by name ("InProgress" while the match runs). Body in GameModeMatchState.cpp.
    FName MatchState;
    virtual bool IsMatchInProgress() const;
};
