// One rigid actor of the physics library, as a body instance drives it. No physics library
// is built into the program yet, so no body is ever given one by its creation; the body
// operations act on an actor only when one is there, and do nothing otherwise.
#pragma once

#include "CoreTypes.h"
#include "Math/Transform.h"
#include "Math/Vector.h"

// How a force-like quantity changes the actor's motion.
enum class EPhysicsForceMode : uint8
{
    // A force, integrated over the next step (mass-dependent).
    Force = 0,
    // An impulse, applied at once (mass-dependent).
    Impulse = 1,
    // A change of velocity, applied at once (mass-independent).
    VelocityChange = 2,
    // An acceleration, integrated over the next step (mass-independent).
    Acceleration = 3,
};

class FPhysicsActor
{
public:
    virtual ~FPhysicsActor() = default;

    // A rigid dynamic actor (simulated or kinematic) rather than a static one. The motion
    // operations below act only on dynamic actors.
    virtual bool IsDynamic() const = 0;
    virtual bool IsKinematic() const = 0;
    virtual void SetKinematic(bool bKinematic) = 0;
    virtual void SetContinuousCollision(bool bEnable) = 0;

    // The pose (rotation and translation; scale 1).
    virtual FTransform GetGlobalPose() const = 0;
    // Moves the actor there at once and wakes it.
    virtual void SetGlobalPose(const FTransform& Pose) = 0;

    // Units per second.
    virtual FVector GetLinearVelocity() const = 0;
    virtual void SetLinearVelocity(const FVector& Velocity) = 0;
    // Degrees per second.
    virtual FVector GetAngularVelocity() const = 0;
    virtual void SetAngularVelocity(const FVector& Velocity) = 0;
    virtual void SetMaxAngularVelocity(float DegreesPerSecond) = 0;

    virtual bool IsSleeping() const = 0;
    virtual void WakeUp() = 0;
    virtual void PutToSleep() = 0;

    // Each wakes the actor.
    virtual void AddForce(const FVector& Force, EPhysicsForceMode Mode) = 0;
    virtual void AddForceAtPosition(const FVector& Force, const FVector& WorldPosition, EPhysicsForceMode Mode) = 0;
    virtual void AddTorque(const FVector& Torque, EPhysicsForceMode Mode) = 0;

    virtual float GetMass() const = 0;
    // The centre of mass in world space.
    virtual FVector GetWorldCenterOfMass() const = 0;

    virtual void SetGravityEnabled(bool bEnabled) = 0;
    virtual void SetDamping(float LinearDamping, float AngularDamping) = 0;

    // Removes the actor from its scene; the body forgets it afterwards.
    virtual void Release() = 0;
};
