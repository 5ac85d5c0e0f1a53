#include "GameFramework/WorldSettings.h"

#include "UObject/ReflectionTraits.h"

AWorldSettings::AWorldSettings(const FObjectInitializer& ObjectInitializer)
    : AActor(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(AWorldSettings, UObject)
