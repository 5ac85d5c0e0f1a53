// ADefaultPawn: the engine's ready-made flying pawn for games without a pawn of their own. It
// moves along its controller's view with MoveForward / MoveRight, straight up with MoveUp_World,
// and turns through the player controller's look input.
#pragma once

#include "GameFramework/Pawn.h"

class UFloatingPawnMovement;
class UInputComponent;
class USphereComponent;
class UStaticMeshComponent;

class ADefaultPawn : public APawn
{
    VT_DECLARE_CLASS(ADefaultPawn, APawn, 0, 0, "/Script/Engine", "Game")
public:
    explicit ADefaultPawn(const FObjectInitializer& ObjectInitializer);

    // Degrees per second at full rate input.
    float BaseTurnRate = 45.0f;
    float BaseLookUpRate = 45.0f;
    // Components of the flying body; made once their component classes exist.
    UFloatingPawnMovement* MovementComponent = nullptr;
    USphereComponent* CollisionComponent = nullptr;
    UStaticMeshComponent* MeshComponent = nullptr;
    bool bAddDefaultMovementBindings = true;

    // Radius of the collision sphere.
    static constexpr float CollisionRadius = 35.0f;

    // ---- overrides ----
    UPawnMovementComponent* GetMovementComponent() const override;
    void RefreshNavigationRelevance() override {}
    // Binds the default axes to InInputComponent when bAddDefaultMovementBindings is set.
    virtual void BindPawnInput(UInputComponent* InInputComponent);

    // ---- virtual operations added, in slot order ----
    virtual void MoveForward(float Val);
    virtual void MoveRight(float Val);
    virtual void MoveUp_World(float Val);
    virtual void LookUp(float Val);
    virtual void Turn(float Val);

    void TurnAtRate(float Rate);
    void LookUpAtRate(float Rate);
};
