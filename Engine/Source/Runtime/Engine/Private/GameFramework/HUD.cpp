/*
 * Sets up the HUD actor as hidden, ticking during physics, undamageable and not replicating
 * movement, and tracks the player controller that owns it. Its colors, flags and debug options are
 * registered for reflection, with bShowHUD and the debug lists stored in config.
 */
#include "GameFramework/HUD.h"

#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"

AHUD::AHUD(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    PrimaryActorTick.bCanEverTick = true;
    PrimaryActorTick.TickGroup = TG_DuringPhysics;
    bHidden = true;
    bReplicateMovement = false;
    bCanBeDamaged = false;
    // Config is read only for the class default object, not for each spawned HUD.
    if (HasAnyFlags(RF_ClassDefaultObject))
    {
        LoadConfig();
    }
}

void AHUD::PostInitializeComponents()
{
    Super::PostInitializeComponents();
    // Null when the owner is not a player controller, and GetOwningPawn then also returns null.
    PlayerOwner = Cast<APlayerController>(GetOwner());
    PostInitializeHook();
}

void AHUD::ShowHUD()
{
    // Toggles rather than shows, and is exposed as an exec command.
    bShowHUD = !bShowHUD;
}

APawn* AHUD::GetOwningPawn() const
{
    return PlayerOwner != nullptr ? PlayerOwner->Pawn : nullptr;
}

VT_IMPLEMENT_CLASS(AHUD, UObject,
    VT_PROPERTY(WhiteColor, 0)
    VT_PROPERTY(GreenColor, 0)
    VT_PROPERTY(RedColor, 0)
    VT_PROPERTY(PlayerOwner, 0)
    VT_PROPERTY(bLostFocusPaused, CPF_Transient)
    VT_PROPERTY(bShowHUD, CPF_Config)
    VT_PROPERTY(bShowDebugInfo, 0)
    VT_PROPERTY(bShowHitBoxDebugInfo, 0)
    VT_PROPERTY(bShowOverlays, 0)
    VT_PROPERTY(bEnableDebugTextShadow, 0)
    VT_PROPERTY(PostRenderedActors, 0)
    VT_PROPERTY(LastHUDRenderTime, 0)
    VT_PROPERTY(RenderDelta, 0)
    VT_PROPERTY(DebugDisplay, CPF_Config)
    VT_PROPERTY(ToggledDebugCategories, CPF_Config)
    VT_FUNCTION(ShowHUD, FUNC_Exec))
