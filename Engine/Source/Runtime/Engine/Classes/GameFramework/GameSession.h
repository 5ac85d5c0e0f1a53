// AGameSession: the server-side gatekeeper of logins: capacity and split-screen limits, the
// session options of the URL, and the hooks where an online session service would be told of
// players and match states. No online subsystem exists, so the service calls are skipped.
#pragma once

#include "GameFramework/Info.h"
#include "GameFramework/OnlineReplStructs.h"

class APlayerController;

class AGameSession : public AInfo
{
    VT_DECLARE_CLASS(AGameSession, AInfo, CLASS_Config, 0, "/Script/Engine", "Game")
public:
    explicit AGameSession(const FObjectInitializer& ObjectInitializer);

    int32 MaxSpectators = 0;
    int32 MaxPlayers = 0;
    uint8 MaxSplitscreensPerConnection = 0;
    bool bRequiresPushToTalk = false;
    FName SessionName;

    // "MaxPlayers" and "MaxSpectators" of the option text (the current values by default);
    // SessionName from the game mode's player-state class.
    virtual void InitOptions(const FString& Options);
    // Asks the online identity service to log local user 0 in; false without one.
    virtual bool ProcessAutoLogin();
    // The refusal text for a join with these options; empty when approved.
    virtual FString ApproveLogin(const FString& Options);
    // Records the player's unique id with the online session.
    virtual void RegisterPlayer(APlayerController* NewPlayer, const FUniqueNetIdRepl& UniqueId, bool bWasFromInvite);
    // Whether a player (or a spectator) would exceed the limits.
    virtual bool AtCapacity(bool bSpectator);
    // Unregisters the player from the online session.
    virtual void NotifyLogout(APlayerController* PC);
    virtual bool RequiresPushToTalk() const { return bRequiresPushToTalk; }
    // True when the session takes over starting the match; false in the base.
    virtual bool HandleStartMatchRequest() { return false; }
    virtual bool CanRestartGame() { return true; }
    // Every remote primary player, then the first local one, is sent back to the main menu
    // with "Host has left the game.".
    virtual void ReturnToMainMenuHost();

    // Hooks, empty in the base.
    virtual void PostLogin(APlayerController* NewPlayer) {}
    virtual void RegisterServer() {}
    virtual void PostSeamlessTravel() {}
    virtual void HandleMatchIsWaitingToStart() {}
    virtual void HandleMatchHasStarted() {}
    virtual void HandleMatchHasEnded() {}
};
