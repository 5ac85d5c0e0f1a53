// The engine object of a game run: the class the shipped engine ini names.
#pragma once

#include "Engine/Engine.h"

class UGameEngine : public UEngine
{
    VT_DECLARE_CLASS(UGameEngine, UEngine, CLASS_Config | CLASS_Transient, 0, "/Script/Engine", "Engine")
public:
    explicit UGameEngine(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Longest frame step of a standalone game in seconds; 0 or less leaves the step alone.
    float MaxDeltaTime = 0.0f;

    void Init(IEngineLoop* InEngineLoop) override;
    void Tick(float DeltaSeconds, bool bIdleMode) override;
    // The base engine's rate when it is not 0; otherwise the rate of the game world's
    // network driver (0 while there is no game world).
    float GetMaxTickRate(float DeltaTime, bool bAllowFrameRateSmoothing = true) override;
};
