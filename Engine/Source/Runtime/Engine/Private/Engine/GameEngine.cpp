#include "Engine/GameEngine.h"

#include "UObject/ReflectionTraits.h"

void UGameEngine::Init(IEngineLoop* InEngineLoop)
{
    // The game instance and the start map join here with the game framework.
    Super::Init(InEngineLoop);
}

void UGameEngine::Tick(float DeltaSeconds, bool bIdleMode)
{
    // The world contexts ticked here come with the game framework.
    Super::Tick(DeltaSeconds, bIdleMode);
}

float UGameEngine::GetMaxTickRate(float DeltaTime, bool bAllowFrameRateSmoothing)
{
    // Without a game world there is no network driver to take a rate from.
    return Super::GetMaxTickRate(DeltaTime, bAllowFrameRateSmoothing);
}

VT_IMPLEMENT_CLASS(UGameEngine, UObject,
    VT_PROPERTY(MaxDeltaTime, CPF_Config))
