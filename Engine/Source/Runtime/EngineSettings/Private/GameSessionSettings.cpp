/*
 * Registers the session settings class and its three config fields, which the default object reads
 * from the game ini.
 */
#include "GameSessionSettings.h"
#include "UObject/ReflectionTraits.h"

UGameSessionSettings::UGameSessionSettings(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(UGameSessionSettings, UObject,
    VT_PROPERTY(MaxSpectators, CPF_Config)
    VT_PROPERTY(MaxPlayers, CPF_Config)
    VT_PROPERTY(bRequiresPushToTalk, CPF_Config))
