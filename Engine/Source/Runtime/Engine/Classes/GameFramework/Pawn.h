// APawn: an actor a controller can possess. Pawns list themselves with their world while they
// exist; movement, input and possession come with the game framework.
#pragma once

#include "GameFramework/Actor.h"

class AController;
class USceneComponent;

class APawn : public AActor
{
    VT_DECLARE_CLASS(APawn, AActor, 0, 0, "/Script/Engine", "Game")
public:
    explicit APawn(const FObjectInitializer& ObjectInitializer);

    // Lists the pawn with its world.
    void PostInitializeComponents() override;
    // Unlists the pawn, then the actor's own destruction.
    void Destroyed() override;

    // The controller possessing the pawn, or null.
    AController* Controller = nullptr;

    // The component the pawn stands on; none for a plain pawn. (A scene component until
    // primitive components exist.)
    virtual USceneComponent* GetMovementBase() const { return nullptr; }
    // The component that records the noises the pawn makes; none for a plain pawn.
    virtual UObject* GetNoiseEmitterComponent() const { return nullptr; }
};
