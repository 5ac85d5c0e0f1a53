/*
 * Ties a local player's session object to the session interface of the default online subsystem.
 * RegisterOnlineDelegates takes that interface, subscribes to invite acceptance for the owning
 * player's controller id, and builds the callback that finishes a disconnect. A disconnect in the
 * player controller's own world sets bHandlingDisconnect and destroys the game session. When the
 * destroy completes, the callback unsubscribes, passes the disconnect on to the engine and clears
 * the flag, so disconnects that arrive in between are swallowed. ClearOnlineDelegates drops the
 * interface, after which destroy and end requests report success at once.
 */
#include "OnlineSessionClient.h"

#include "Engine/Engine.h"
#include "Engine/LocalPlayer.h"
#include "EngineGlobals.h"
#include "EngineStaticNames.h"
#include "GameFramework/PlayerController.h"
#include "IpNetLog.h"
#include "Engine/World.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/WeakObjectPtrTemplates.h"

VT_IMPLEMENT_CLASS(UOnlineSessionClient, UOnlineSession,
    VT_PROPERTY(bHandlingDisconnect, 0)
    VT_PROPERTY(bIsFromInvite, 0))

namespace
{
    // The controller id of no player.
    constexpr int32 NoControllerId = 255;
}

UOnlineSessionClient::UOnlineSessionClient(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

// Gives the controller id of the local player that owns this object, or NoControllerId when the
// outer is not a local player. Callers compare against NoControllerId to skip the per-player
// invite subscription.
int32 UOnlineSessionClient::OuterControllerId() const
{
    const ULocalPlayer* Player = Cast<ULocalPlayer>(GetOuter());
    return Player != nullptr ? Player->GetControllerId() : NoControllerId;
}

void UOnlineSessionClient::RegisterOnlineDelegates(UWorld* InWorld)
{
    IOnlineSubsystem* Subsystem = IOnlineSubsystem::Get();
    // With no subsystem, SessionInt is left empty, so later destroy and end requests take their
    // no-interface path and complete at once with success.
    SessionInt = Subsystem != nullptr ? Subsystem->GetSessionInterface() : IOnlineSessionPtr();
    const int32 ControllerId = OuterControllerId();
    // The lambdas capture only a weak pointer, so a callback that arrives after this object is
    // gone does nothing.
    TWeakObjectPtr<UOnlineSessionClient> WeakThis(this);
    // Invite acceptance is subscribed per player, so it needs both an interface and an owning
    // local player.
    if (SessionInt && ControllerId != NoControllerId)
    {
        OnSessionInviteAcceptedDelegate = FOnSessionInviteAcceptedDelegate::CreateLambda(
            [WeakThis](bool bWasSuccessful, int32 InviteControllerId, TSharedPtr<const FUniqueNetId> UserId,
                       const FSessionSearchResult& InviteResult)
            {
                if (UOnlineSessionClient* Client = WeakThis.Get())
                {
                    Client->OnSessionInviteAccepted(bWasSuccessful, InviteControllerId, UserId, InviteResult);
                }
            });
        OnSessionInviteAcceptedDelegateHandle =
            SessionInt->AddOnSessionInviteAcceptedDelegate_Handle(ControllerId, OnSessionInviteAcceptedDelegate);
    }
    // The destroy callback is built even without an interface, because DestroySessionOnDisconnect
    // runs it directly in that case.
    OnDestroyForMainMenuCompleteDelegate = FOnDestroySessionCompleteDelegate::CreateLambda(
        [WeakThis](FName SessionName, bool bWasSuccessful)
        {
            if (UOnlineSessionClient* Client = WeakThis.Get())
            {
                Client->OnDestroyForMainMenuComplete(SessionName, bWasSuccessful);
            }
        });
}

void UOnlineSessionClient::ClearOnlineDelegates(UWorld* InWorld)
{
    const int32 ControllerId = OuterControllerId();
    // Unsubscribes only under the same conditions under which RegisterOnlineDelegates could have
    // subscribed.
    if (IOnlineSubsystem::Get() != nullptr && SessionInt && ControllerId != NoControllerId)
    {
        SessionInt->ClearOnSessionInviteAcceptedDelegate_Handle(ControllerId, OnSessionInviteAcceptedDelegateHandle);
    }
    // After the reset, DestroySessionOnDisconnect and EndSessionOnDisconnect run their delegate at
    // once and return 0.
    SessionInt.Reset();
}

void UOnlineSessionClient::HandleDisconnect(UWorld* InWorld, UNetDriver* NetDriver)
{
    // The base class handles the disconnect only when this client declines it, that is, when it
    // has no local player controller in that world.
    if (!HandleDisconnectInternal(InWorld, NetDriver))
    {
        Super::HandleDisconnect(InWorld, NetDriver);
    }
}

bool UOnlineSessionClient::HandleDisconnectInternal(UWorld* InWorld, UNetDriver* NetDriver)
{
    const ULocalPlayer* Player = Cast<ULocalPlayer>(GetOuter());
    // The disconnect belongs to this client only if its local player's controller lives in the
    // disconnecting world.
    if (Player == nullptr || Player->PlayerController == nullptr || Player->PlayerController->GetWorld() != InWorld)
    {
        return false;
    }
    // A disconnect already in progress counts as handled, so the session is not destroyed twice;
    // OnDestroyForMainMenuComplete clears the flag.
    if (bHandlingDisconnect)
    {
        return true;
    }
    bHandlingDisconnect = true;
    // With no interface, the completion has already run synchronously inside this call, so
    // bHandlingDisconnect is false again and the stored handle is 0.
    OnDestroyForMainMenuCompleteDelegateHandle =
        DestroySessionOnDisconnect(EngineNames::Session::Game, OnDestroyForMainMenuCompleteDelegate);
    return true;
}

void UOnlineSessionClient::OnDestroyForMainMenuComplete(FName SessionName, bool bWasSuccessful)
{
    VT_LOG(LogNet, Verbose, TEXT("OnDestroyForMainMenuComplete %s bSuccess: %d"), *SessionName.ToString(),
           bWasSuccessful ? 1 : 0);
    if (SessionInt)
    {
        // The completion subscription is removed first, so it fires once for each disconnect.
        SessionInt->ClearOnDestroySessionCompleteDelegate_Handle(OnDestroyForMainMenuCompleteDelegateHandle);
    }
    const ULocalPlayer* Player = Cast<ULocalPlayer>(GetOuter());
    if (GEngine != nullptr && Player != nullptr && Player->PlayerController != nullptr)
    {
        UWorld* World = Player->PlayerController->GetWorld();
        // If this leads back to HandleDisconnect before the flag clears on the next line, that
        // call is treated as already in progress.
        GEngine->HandleDisconnect(World, World != nullptr ? World->NetDriver : nullptr);
    }
    bHandlingDisconnect = false;
}

// Only logs the result; accepting an invite does nothing else here.
void UOnlineSessionClient::OnSessionInviteAccepted(bool bWasSuccessful, int32 ControllerId,
                                                   TSharedPtr<const FUniqueNetId> UserId,
                                                   const FSessionSearchResult& InviteResult)
{
    VT_LOG(LogNet, Verbose, TEXT("OnSessionInviteAccepted LocalUserNum: %d bSuccess: %d"), ControllerId,
           bWasSuccessful ? 1 : 0);
}

uint64 UOnlineSessionClient::DestroySessionOnDisconnect(FName SessionName,
                                                        const FOnDestroySessionCompleteDelegate& Delegate)
{
    if (!SessionInt)
    {
        // Without an interface there is nothing to destroy, so the completion is reported as a
        // success at once and no handle is registered.
        Delegate.ExecuteIfBound(SessionName, true);
        return 0;
    }
    // The delegate is added before DestroySession, so a completion fired during that call still
    // reaches it.
    const uint64 Handle = SessionInt->AddOnDestroySessionCompleteDelegate_Handle(Delegate);
    SessionInt->DestroySession(SessionName);
    return Handle;
}

uint64 UOnlineSessionClient::EndSessionOnDisconnect(FName SessionName, const FOnEndSessionCompleteDelegate& Delegate)
{
    // Same pattern as DestroySessionOnDisconnect, for ending the session instead of destroying it.
    if (!SessionInt)
    {
        Delegate.ExecuteIfBound(SessionName, true);
        return 0;
    }
    const uint64 Handle = SessionInt->AddOnEndSessionCompleteDelegate_Handle(Delegate);
    SessionInt->EndSession(SessionName);
    return Handle;
}
