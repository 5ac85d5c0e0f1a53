/*
 * Registers the general engine settings class, which has no config properties.
 */
#include "GeneralEngineSettings.h"
#include "UObject/ReflectionTraits.h"

UGeneralEngineSettings::UGeneralEngineSettings(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(UGeneralEngineSettings, UObject)
