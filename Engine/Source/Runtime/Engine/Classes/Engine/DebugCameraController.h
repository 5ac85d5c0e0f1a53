// ADebugCameraController: a player controller that takes over a player's view as a free
// camera and hands the player back to the controller it replaced.
#pragma once

#include "GameFramework/PlayerController.h"

class UPlayer;

class ADebugCameraController : public APlayerController
{
    VT_DECLARE_CLASS(ADebugCameraController, APlayerController, 0, 0, "/Script/Engine", "Engine")
public:
    explicit ADebugCameraController(const FObjectInitializer& ObjectInitializer);

    // The controller this one replaced, and its player.
    APlayerController* OriginalControllerRef = nullptr;
    UPlayer* OriginalPlayer = nullptr;

    // Takes over OriginalPC's player: remembers both.
    virtual void OnActivate(APlayerController* OriginalPC);
    // Gives the player back; forgets both.
    virtual void OnDeactivate(APlayerController* RestoredPC);
};
