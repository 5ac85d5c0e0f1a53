/*
 * Loads the user settings from config on the first call, and again only when a reload is forced.
 */
#include "GameFramework/GameUserSettings.h"

#include "UObject/ReflectionTraits.h"

void UGameUserSettings::LoadSettings(bool bForceReload)
{
    if (bLoaded && !bForceReload)
    {
        return;
    }
    LoadConfig();
    bLoaded = true;
}

VT_IMPLEMENT_CLASS(UGameUserSettings, UObject)
