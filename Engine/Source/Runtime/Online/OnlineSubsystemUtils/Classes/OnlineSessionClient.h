// The online session object of a local player (its outer): receives session invitations for
// that player and, when the player's world disconnects, destroys the game session before the
// engine takes the player back to the default map.
#pragma once

#include "CoreTypes.h"
#include "GameFramework/OnlineSession.h"
#include "Interfaces/OnlineSessionInterface.h"
#include "OnlineSessionSettings.h"
#include "OnlineSubsystem.h"

class UNetDriver;
class UWorld;

class UOnlineSessionClient : public UOnlineSession
{
    VT_DECLARE_CLASS(UOnlineSessionClient, UOnlineSession, CLASS_Config, 0, "/Script/OnlineSubsystemUtils", "Game")
public:
    explicit UOnlineSessionClient(const FObjectInitializer& ObjectInitializer);

    // The default subsystem's session interface while the delegates are registered.
    IOnlineSessionPtr SessionInt;

    FOnSessionInviteAcceptedDelegate OnSessionInviteAcceptedDelegate;
    FOnEndSessionCompleteDelegate OnEndForJoinSessionCompleteDelegate;
    FOnDestroySessionCompleteDelegate OnDestroyForJoinSessionCompleteDelegate;
    FOnDestroySessionCompleteDelegate OnDestroyForMainMenuCompleteDelegate;

    uint64 OnSessionInviteAcceptedDelegateHandle = 0;
    uint64 OnEndForJoinSessionCompleteDelegateHandle = 0;
    uint64 OnDestroyForJoinSessionCompleteDelegateHandle = 0;
    uint64 OnDestroyForMainMenuCompleteDelegateHandle = 0;

    // The session of an accepted invitation, joined once the old session is gone.
    FSessionSearchResult CachedSessionResult;

    // A disconnect is being handled: a second one destroys nothing.
    bool bHandlingDisconnect = false;
    // The next travel comes from an invitation.
    bool bIsFromInvite = false;

    // ---- virtual operations, in their fixed order ----

    // Listens for invitations of the outer local player.
    void RegisterOnlineDelegates(UWorld* InWorld) override;
    // Stops listening for invitations and releases the session interface.
    void ClearOnlineDelegates(UWorld* InWorld) override;
    // HandleDisconnectInternal, else the engine's disconnect handling.
    void HandleDisconnect(UWorld* InWorld, UNetDriver* NetDriver) override;
    // Whether the disconnect of InWorld (the outer player's world) is handled here: the game
    // session is destroyed first.
    virtual bool HandleDisconnectInternal(UWorld* InWorld, UNetDriver* NetDriver);
    virtual void OnSessionInviteAccepted(bool bWasSuccessful, int32 ControllerId, TSharedPtr<const FUniqueNetId> UserId,
                                         const FSessionSearchResult& InviteResult);

    // Destroys (ends) the session SessionName and answers the completion binding's handle;
    // without a session interface the delegate runs at once with success and the handle is 0.
    uint64 DestroySessionOnDisconnect(FName SessionName, const FOnDestroySessionCompleteDelegate& Delegate);
    uint64 EndSessionOnDisconnect(FName SessionName, const FOnEndSessionCompleteDelegate& Delegate);

private:
    // The controller id of the outer local player; 255 when the outer is none.
    int32 OuterControllerId() const;
    void OnDestroyForMainMenuComplete(FName SessionName, bool bWasSuccessful);
};
