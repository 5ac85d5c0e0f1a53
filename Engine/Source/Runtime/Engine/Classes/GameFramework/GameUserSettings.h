// The user's own settings (resolution, window mode, scalability), kept in the game user
// settings file. Applying them comes with the viewport code.
#pragma once

#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

class UGameUserSettings : public UObject
{
    VT_DECLARE_CLASS(UGameUserSettings, UObject, CLASS_Config, 0, "/Script/Engine", "GameUserSettings")
public:
    explicit UGameUserSettings(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Reads the settings from the file; bForceReload reads them again although loaded.
    virtual void LoadSettings(bool bForceReload = false);

private:
    bool bLoaded = false;
};
