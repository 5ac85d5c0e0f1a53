// APlayerStart: a place where the game mode may spawn a player. A start registers itself with
// the world's game mode once its components are initialised and unregisters when they are
// unregistered. APlayerStartPIE differs only in its class: the start used when playing from
// the editor, which the game mode takes before any other.
#pragma once

#include "GameFramework/Actor.h"
#include "UObject/ClassFlags.h"

class UCapsuleComponent;

class APlayerStart : public AActor
{
    VT_DECLARE_CLASS(APlayerStart, AActor, CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    // The root capsule "CollisionCapsule", radius 40 and half height 92.
    explicit APlayerStart(const FObjectInitializer& ObjectInitializer);

    // The standing volume of a pawn at the start (the root).
    UCapsuleComponent* CapsuleComponent = nullptr;
    // Chosen by the game mode when a player arrives through a portal of that name.
    FName PlayerStartTag;

    // Registers with the world's game mode unless pending kill.
    void PostInitializeComponents() override;
    // Unregisters from the world's game mode.
    void PostUnregisterAllComponents() override;
};

class APlayerStartPIE : public APlayerStart
{
    VT_DECLARE_CLASS(APlayerStartPIE, APlayerStart, CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit APlayerStartPIE(const FObjectInitializer& ObjectInitializer);
};
