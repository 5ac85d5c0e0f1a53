// APlayerController: the controller of a human player, local or connected over the network.
#pragma once

#include "GameFramework/Controller.h"

class APlayerController : public AController
{
    VT_DECLARE_CLASS(APlayerController, AController, 0, 0, "/Script/Engine", "Game")
public:
    explicit APlayerController(const FObjectInitializer& ObjectInitializer);

    // The player that owns the controller: a local player or a network connection; null for a
    // controller waiting for a swap.
    UObject* Player = nullptr;

    // ---- the world tick's camera step ----
    // Updates the controller's camera manager for the frame; no camera manager exists yet.
    virtual void UpdateCameraManager(float DeltaSeconds) {}
    // Whether the controller ticks fully while the world is paused.
    virtual bool ShouldPerformFullTickWhenPaused() const { return false; }
};
