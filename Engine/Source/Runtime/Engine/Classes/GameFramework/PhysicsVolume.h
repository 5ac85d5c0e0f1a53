// APhysicsVolume: a volume whose inside has its own movement physics (terminal velocity, fluid
// friction, water) and a priority among overlapping volumes. Scene components track the
// volume they are in and tell volumes when their owner enters or leaves. The world lists every
// physics volume but its default one.
#pragma once

#include "GameFramework/Actor.h"

class USceneComponent;

class APhysicsVolume : public AActor
{
    VT_DECLARE_CLASS(APhysicsVolume, AActor, 0, 0, "/Script/Engine", "Engine")
public:
    // Terminal velocity and fluid friction from the physics settings' defaults.
    explicit APhysicsVolume(const FObjectInitializer& ObjectInitializer);

    // Lists the volume with its world.
    void PostInitializeComponents() override;
    // Unlists the volume, then the actor's own destruction.
    void Destroyed() override;

    // Maximum falling speed inside.
    float TerminalVelocity = 0.0f;
    // The highest priority wins among overlapping volumes.
    int32 Priority = 0;
    float FluidFriction = 0.0f;
    bool bWaterVolume = false;
    // Touching the volume counts as being inside.
    bool bPhysicsOnContact = false;

    // The world's gravity.
    virtual float GetGravityZ() const;
    // An actor's component moved into the volume; nothing in the base.
    virtual void ActorEnteredVolume(AActor* Other);
    // An actor's component moved out of the volume; nothing in the base.
    virtual void ActorLeavingVolume(AActor* Other);
    // Whether the component's overlap with the volume counts as being inside it: always with
    // bPhysicsOnContact or without a primitive root; otherwise when the component's location
    // lies on or inside the root's collision.
    virtual bool IsOverlapInVolume(const USceneComponent& TestComponent) const;
};
