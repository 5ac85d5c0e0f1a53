#include "Engine/LocalPlayer.h"
#include "Engine/GameViewportClient.h"

#include "UObject/ReflectionTraits.h"

void ULocalPlayer::OnAddedToViewport(UGameViewportClient* InViewportClient, int32 InControllerId)
{
    ViewportClient = InViewportClient;
    ControllerId = InControllerId;
}

void ULocalPlayer::OnRemovedFromViewport()
{
}

bool ULocalPlayer::SpawnPlayerController(const FString& URL, FString& OutError, UWorld* InWorld)
{
    // The controller comes from the world's play-actor spawn through the game mode's login,
    // which joins with the local player's own code; until then the player keeps what it has.
    return PlayerController != nullptr;
}

void ULocalPlayer::SendSplitscreenJoin()
{
    // The join message goes over an open server connection's control channel; it joins with
    // the local player's own code.
}

VT_IMPLEMENT_CLASS(ULocalPlayer, UObject,
    VT_PROPERTY(ViewportClient, CPF_Transient))
