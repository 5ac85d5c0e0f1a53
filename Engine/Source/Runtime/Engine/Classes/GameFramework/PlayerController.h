// APlayerController: the controller of a human player, local or connected over the network.
#pragma once

#include "GameFramework/Controller.h"

class UActorChannel;

class APlayerController : public AController
{
    VT_DECLARE_CLASS(APlayerController, AController, 0, 0, "/Script/Engine", "Game")
public:
    explicit APlayerController(const FObjectInitializer& ObjectInitializer);

    // The player that owns the controller: a local player or a network connection; null for a
    // controller waiting for a swap.
    UObject* Player = nullptr;

    // The client could not make the actor of ActorChannel; nothing happens in this class.
    virtual void OnActorChannelFailure(UActorChannel* ActorChannel);
};
