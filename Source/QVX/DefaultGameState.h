// ADefaultGameState: a plain game state for the game's content: four replicated values that
// only the content's scripts read and write. It does not tick.
#pragma once

#include "GameFramework/GameState.h"

class ADefaultGameState : public AGameState
{
    VT_DECLARE_CLASS(ADefaultGameState, AGameState, 0, 0, "/Script/QVX", "Game")
public:
    explicit ADefaultGameState(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    bool gameIsStarted = false;
    bool gameIsTerminated = false;
    float time = 0.f;
    uint32 numberOfPlayerAlive = 0;

    void CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
    // Does nothing: neither the base tick nor the script tick event runs.
    void Tick(float DeltaSeconds) override;
};
