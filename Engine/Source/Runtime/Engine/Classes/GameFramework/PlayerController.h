// APlayerController: the controller of a human player, local or connected over the network.
#pragma once

#include "GameFramework/Controller.h"
#include "Engine/EngineBaseTypes.h"
#include "Misc/Guid.h"

class UActorChannel;
class UNetConnection;

class APlayerController : public AController
{
    VT_DECLARE_CLASS(APlayerController, AController, 0, 0, "/Script/Engine", "Game")
public:
    explicit APlayerController(const FObjectInitializer& ObjectInitializer);

    // The player that owns the controller: a local player or a network connection; null for a
    // controller waiting for a swap.
    UObject* Player = nullptr;

    // Network connection: the connection this controller's player uses (null when local).
    UNetConnection* NetConnection = nullptr;
    // Position of the controller's local player among its machine's local players.
    uint8 NetPlayerIndex = 0;
    // Once set, an established connection times out after the driver's ConnectionTimeout.
    bool bShortConnectTimeOut = false;
    // A controller left behind by a connection swap, waiting for that connection to take it.
    UNetConnection* PendingSwapConnection = nullptr;
    // Whether the client of this controller has loaded the controller's world: its connection
    // was told that world's package; true for a controller without a connection.
    bool HasClientLoadedCurrentWorld();
    // Asks the owning client to travel to URL. Remote calls to the client are not wired to
    // this class yet, so the base sends nothing.
    virtual void ClientTravel(const FString& URL, ETravelType TravelType, bool bSeamless, FGuid MapPackageGuid) {}

    // Destroys the controller when its connection is cleaned up.
    void OnNetCleanup(UNetConnection* Connection) override;

    // The client could not make the actor of ActorChannel; nothing happens in this class.
    virtual void OnActorChannelFailure(UActorChannel* ActorChannel);

    // ---- the world tick's camera step ----
    // Updates the controller's camera manager for the frame; no camera manager exists yet.
    virtual void UpdateCameraManager(float DeltaSeconds) {}
    // Whether the controller ticks fully while the world is paused.
    virtual bool ShouldPerformFullTickWhenPaused() const { return false; }
};
