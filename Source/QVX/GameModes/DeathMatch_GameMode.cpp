#include "GameModes/DeathMatch_GameMode.h"

#include "GameFramework/PlayerStart.h"
#include "UObject/ReflectionTraits.h"

ADeathMatch_GameMode::ADeathMatch_GameMode(const FObjectInitializer& ObjectInitializer) : AGameMode(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(ADeathMatch_GameMode, UObject,
    VT_PROPERTY(NumberMaxOfPlayers, CPF_Config | CPF_Protected)
    VT_PROPERTY(WarmupTime, CPF_Config | CPF_Protected)
    VT_PROPERTY(RoundTime, CPF_Config | CPF_Protected)
    VT_PROPERTY(TimeBetweenMatches, CPF_Config | CPF_Protected)
    VT_PROPERTY(NumberMaxOfKills, CPF_Config | CPF_Protected)
    VT_PROPERTY(KillScore, CPF_Config | CPF_Protected)
    VT_PROPERTY(DeathScore, CPF_Config | CPF_Protected))
