// Start-up state of the HUD (game ini).
#pragma once

#include "UObject/Object.h"
#include "UObject/ClassFlags.h"
#include "UObject/ObjectMacros.h"

class UHudSettings : public UObject
{
    VT_DECLARE_CLASS(UHudSettings, UObject, CLASS_Config, 0, "/Script/EngineSettings", "Game")
public:
    explicit UHudSettings(const FObjectInitializer& ObjectInitializer);

    bool bShowHUD = false;
    // Debug categories shown at start.
    TArray<FName> DebugDisplay;
};
