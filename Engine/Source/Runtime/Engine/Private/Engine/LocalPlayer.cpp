#include "Engine/LocalPlayer.h"
#include "Engine/GameViewportClient.h"
#include "Engine/World.h"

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
    // A client's placeholder controller joins with the local player's own code; its real
    // controller comes from the server.
    if (InWorld != nullptr && InWorld->GetNetMode() != NM_Client)
    {
        SpawnPlayActor(URL, OutError, InWorld);
    }
    return PlayerController != nullptr;
}

void ULocalPlayer::SendSplitscreenJoin()
{
    // The join message goes over an open server connection's control channel; it joins with
    // the local player's own code.
}

VT_IMPLEMENT_CLASS(ULocalPlayer, UObject,
    VT_PROPERTY(ViewportClient, CPF_Transient))
