/*
 * Registers the HUD settings class; each DebugDisplay line in the game ini appends one name.
 */
#include "HudSettings.h"
#include "UObject/ReflectionTraits.h"

UHudSettings::UHudSettings(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(UHudSettings, UObject,
    VT_PROPERTY(bShowHUD, CPF_Config)
    VT_PROPERTY(DebugDisplay, CPF_Config))
