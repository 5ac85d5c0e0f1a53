/*
 * Remembers the player controller and player that the debug camera took over from when it
 * activates, clears both when it deactivates, and registers the two references as reflected
 * properties.
 */
#include "Engine/DebugCameraController.h"

#include "Engine/Player.h"
#include "UObject/ReflectionTraits.h"

ADebugCameraController::ADebugCameraController(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

void ADebugCameraController::OnActivate(APlayerController* OriginalPC)
{
    OriginalControllerRef = OriginalPC;
    // The player reference is null when there is no original controller or its Player is not a
    // UPlayer.
    OriginalPlayer = OriginalPC != nullptr ? Cast<UPlayer>(OriginalPC->Player) : nullptr;
}

void ADebugCameraController::OnDeactivate(APlayerController* RestoredPC)
{
    (void)RestoredPC;
    OriginalControllerRef = nullptr;
    OriginalPlayer = nullptr;
}

VT_IMPLEMENT_CLASS(ADebugCameraController, UObject,
    VT_PROPERTY(OriginalControllerRef, 0)
    VT_PROPERTY(OriginalPlayer, 0))
