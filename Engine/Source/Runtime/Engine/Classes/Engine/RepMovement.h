// The replicated movement and attachment of an actor, and the rigid-body state that physics
// hands to and takes from them.
#pragma once

#include "CoreTypes.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Net/NetSerialization.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"

class AActor;
class FArchive;
class UPackageMap;
class USceneComponent;

// The state of one rigid body: where it is, how it turns and moves.
struct FRigidBodyState
{
    FVector Position;
    FQuat Quaternion;
    FVector LinVel;
    FVector AngVel;
    // Bit 0: asleep. Bit 1: built from replicated movement.
    uint8 Flags;

    // Position and velocities zero, identity rotation, no flags.
    FRigidBodyState();
};

enum ERigidBodyFlags : uint8
{
    RigidBody_Sleeping = 1,
    RigidBody_NeedsUpdate = 2,
};

// The movement a server sends for an actor. It serializes itself for the network: two flag
// bits, Location, Rotation, LinearVelocity and, only with bRepPhysics, AngularVelocity.
struct FRepMovement
{
    FVector_NetQuantize100 LinearVelocity;
    // Physics only; kept by a receiver when the record carries no physics state.
    FVector_NetQuantize100 AngularVelocity;
    FVector_NetQuantize100 Location;
    FRotator Rotation;
    // The physics body is asleep.
    bool bSimulatedPhysicSleep;
    // The record carries a physics state.
    bool bRepPhysics;

    // Every field and both flags cleared.
    FRepMovement();

    // The state of a simulating body; sets bRepPhysics.
    void FillFrom(const FRigidBodyState& State);

    // bOutSuccess is false when any part went out clamped (a non-finite vector goes out as
    // zero); the connection decides what that means. Always true: the record serialized itself.
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);

    bool operator==(const FRepMovement& Other) const;
    bool operator!=(const FRepMovement& Other) const { return !(*this == Other); }
};

// Where an actor hangs on another: the server fills it when it attaches the actor's root,
// and clients attach to match.
struct FRepAttachment
{
    AActor* AttachParent;
    FVector LocationOffset;
    FVector RelativeScale3D;
    FRotator RotationOffset;
    FName AttachSocket;
    USceneComponent* AttachComponent;

    // All of it cleared.
    FRepAttachment();
};

VT_REFLECTED_STRUCT(FRigidBodyState)
VT_REFLECTED_STRUCT(FRepMovement)
VT_REFLECTED_STRUCT(FRepAttachment)
