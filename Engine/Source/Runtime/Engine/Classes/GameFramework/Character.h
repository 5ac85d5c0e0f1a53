// ACharacter: the pawn that walks, with a capsule for collision as its root and an optional
// mesh for its looks. Until its movement component exists the character itself keeps the
// movement state that cheats switch: flying by cheat and the movement mode.
#pragma once

#include "GameFramework/Pawn.h"

class UCapsuleComponent;
class UPrimitiveComponent;

// Movement modes of a character.
enum EMovementMode : uint8
{
    MOVE_None = 0,
    MOVE_Walking = 1,
    MOVE_NavWalking = 2,
    MOVE_Falling = 3,
    MOVE_Swimming = 4,
    MOVE_Flying = 5,
    MOVE_Custom = 6,
};

class ACharacter : public APawn
{
    VT_DECLARE_CLASS(ACharacter, APawn, 0, 0, "/Script/Engine", "Game")
public:
    // The root capsule "CollisionCylinder": radius 34, half height 88.
    explicit ACharacter(const FObjectInitializer& ObjectInitializer);

    // The visible body; none for a character without one.
    UPrimitiveComponent* Mesh = nullptr;
    UCapsuleComponent* CapsuleComponent = nullptr;
    // Flying granted by a cheat.
    bool bCheatFlying = false;
    // An EMovementMode value.
    uint8 MovementMode = MOVE_Walking;

    // Client calls sent by the server's cheat commands to the owning client.
    void ClientCheatFly();
    void ClientCheatGhost();
    void ClientCheatWalk();
    // Collision on, flying by cheat.
    virtual void ClientCheatFly_Implementation();
    // Collision off, flying by cheat.
    virtual void ClientCheatGhost_Implementation();
    // Collision on, no longer flying: falling until it lands.
    virtual void ClientCheatWalk_Implementation();

    // ---- script-callable members (CharacterNatives.cpp) ----
    // The movement and montage members wait for the character movement component and animation
    // montages: until then they log once and do nothing (false, 0 or null).
    bool CanJump() const;
    // Script event with a native default.
    virtual bool CanJumpInternal_Implementation() const;
    virtual void Crouch(bool bClientSimulation = false);
    virtual void UnCrouch(bool bClientSimulation = false);
    UObject* GetCurrentMontage();
    virtual bool IsJumpProvidingForce() const;
    bool IsPlayingNetworkedRootMotionMontage() const;
    bool IsPlayingRootMotion() const;
    virtual void Jump();
    virtual void StopJumping();
    virtual void LaunchCharacter(FVector LaunchVelocity, bool bXYOverride, bool bZOverride);
    // Script event with a native default that does nothing.
    void OnJumped_Implementation() {}
    virtual void OnRep_IsCrouched();
    virtual void OnRep_ReplicatedBasedMovement();
    void OnRep_RootMotion();
    // Script event with a native default, empty here.
    virtual void OnWalkingOffLedge_Implementation() {}
    virtual float PlayAnimMontage(UObject* AnimMontage, float InPlayRate = 1.f, FName StartSectionName = NAME_None);
    virtual void StopAnimMontage(UObject* AnimMontage = nullptr);
};
