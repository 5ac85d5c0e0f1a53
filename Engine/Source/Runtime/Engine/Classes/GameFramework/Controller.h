// AController: what possesses a pawn. Controllers list themselves with their world while they
// exist; the possession and the rest of the controller's behaviour come with the game framework.
#pragma once

#include "GameFramework/Actor.h"

class APlayerState;

class AController : public AActor
{
    VT_DECLARE_CLASS(AController, AActor, 0, 0, "/Script/Engine", "Game")
public:
    explicit AController(const FObjectInitializer& ObjectInitializer);

    // Lists the controller with its world.
    void PostInitializeComponents() override;
    // Unlists the controller, then the actor's own destruction.
    void Destroyed() override;

    // The world is removing InPawn from its pawn list: the controller lets go of it.
    virtual void OnPawnUnlisted(APawn* InPawn);

    // The pawn the controller possesses, or null.
    APawn* Pawn = nullptr;

    // ---- view (bodies in ControllerView.cpp) ----
    // The player's state, or null before the game mode made one.
    APlayerState* PlayerState = nullptr;
    // The rotation the controller aims with.
    FRotator ControlRotation = FRotator(0.f, 0.f, 0.f);
    FRotator GetControlRotation() const { return ControlRotation; }
    // Where the player looks from: the possessed pawn's eyes, else the controller's own place
    // with its control rotation.
    virtual void GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const;
};
