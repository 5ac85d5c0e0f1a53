// AHUD: the heads-up-display actor of one player controller. The game mode sends its class to
// every player (ClientSetHUD); the player controller spawns it and the game viewport draws it
// each frame. This class holds its defaults and its owner; drawing comes with the viewport.
#pragma once

#include "GameFramework/Actor.h"
#include "Engine/EngineBaseTypes.h"
#include "Math/Vector2D.h"
#include "Math/Color.h"
#include "UObject/ClassFlags.h"
#include "UObject/CoreStructs.h"

class APawn;
class APlayerController;
class UCanvas;

class AHUD : public AActor
{
    VT_DECLARE_CLASS(AHUD, AActor, CLASS_Config, 0, "/Script/Engine", "Game")
public:
    // Ticks during physics; hidden; no movement replication; cannot be damaged.
    explicit AHUD(const FObjectInitializer& ObjectInitializer);

    FColor WhiteColor = FColor(255, 255, 255, 255);
    FColor GreenColor = FColor(0, 255, 0, 255);
    FColor RedColor = FColor(255, 0, 0, 255);
    // The owning player controller, set at initialisation.
    APlayerController* PlayerOwner = nullptr;
    bool bLostFocusPaused = false;
    // Draw the HUD proper (configuration).
    bool bShowHUD = true;
    bool bShowDebugInfo = false;
    bool bShowHitBoxDebugInfo = false;
    bool bShowOverlays = false;
    bool bEnableDebugTextShadow = false;
    // Actors that draw overlays; freed slots hold null.
    TArray<AActor*> PostRenderedActors;
    float LastHUDRenderTime = 0.0f;
    float RenderDelta = 0.0f;
    TArray<FName> DebugDisplay;
    TArray<FName> ToggledDebugCategories;
    // Set only while the viewport draws this HUD.
    UCanvas* Canvas = nullptr;
    UCanvas* DebugCanvas = nullptr;

    // PlayerOwner = the owner as a player controller, then PostInitializeHook.
    void PostInitializeComponents() override;

    // Toggles bShowHUD.
    virtual void ShowHUD();
    // Empty hook run after initialisation.
    virtual void PostInitializeHook() {}

    APlayerController* GetOwningPlayerController() const { return PlayerOwner; }
    // The pawn of PlayerOwner, or null.
    APawn* GetOwningPawn() const;

    // ---- hit boxes (registered while the HUD draws; the base HUD keeps none) ----
    // Offers a press or release at ClickLocation to the hit boxes; true when one took it.
    virtual bool UpdateAndDispatchHitBoxClickEvents(FVector2D ClickLocation, EInputEvent InEventType);
    // Whether a hit box (only those consuming input when bConsumingInput) covers HitLocation.
    virtual bool IsHitBoxAtCoordinates(FVector2D HitLocation, bool bConsumingInput) const;
};
