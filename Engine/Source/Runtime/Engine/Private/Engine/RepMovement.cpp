/*
 * Holds the data an actor's replicated movement and attachment carry. FRigidBodyState is a physics
 * snapshot that FillFrom turns into an FRepMovement. NetSerialize both writes and reads the
 * movement, in one fixed order, so the reading side takes its layout from the same flag bits the
 * writing side sent. The attachment struct and all three reflected layouts are also defined here.
 */
#include "Engine/RepMovement.h"

#include "Components/SceneComponent.h"
#include "GameFramework/Actor.h"

#include "Serialization/Archive.h"
#include "UObject/CoreStructs.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

FRigidBodyState::FRigidBodyState()
    : Position(0.0f, 0.0f, 0.0f)
    , Quaternion(0.0f, 0.0f, 0.0f, 1.0f)
    , LinVel(0.0f, 0.0f, 0.0f)
    , AngVel(0.0f, 0.0f, 0.0f)
    , Flags(0)
{
}

FRepMovement::FRepMovement()
    : LinearVelocity(0.0f, 0.0f, 0.0f)
    , AngularVelocity(0.0f, 0.0f, 0.0f)
    , Location(0.0f, 0.0f, 0.0f)
    , Rotation(0.0f, 0.0f, 0.0f)
    , bSimulatedPhysicSleep(false)
    , bRepPhysics(false)
{
}

void FRepMovement::FillFrom(const FRigidBodyState& State)
{
    Location = State.Position;
    // The quaternion is turned into a rotator, because Rotation is a rotator and is net-serialised
    // as one.
    Rotation = State.Quaternion.ToRotator();
    LinearVelocity = State.LinVel;
    AngularVelocity = State.AngVel;
    // Only the sleeping bit of the physics flags is kept; every other flag bit is dropped.
    bSimulatedPhysicSleep = (State.Flags & RigidBody_Sleeping) != 0;
    // Setting bRepPhysics makes NetSerialize also send AngularVelocity for this movement.
    bRepPhysics = true;
}

bool FRepMovement::NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess)
{
    // Bit 0 of the flag byte first.
    uint8 Flags = uint8((bSimulatedPhysicSleep ? 1 : 0) | (bRepPhysics ? 2 : 0));
    // Two bits carry both bools. For example, sleeping but not physics gives Flags 1. When
    // loading, the archive overwrites Flags and the next two lines unpack it; when saving, they
    // store back the same values.
    Ar.SerializeBits(&Flags, 2);
    bSimulatedPhysicSleep = (Flags & 1) != 0;
    bRepPhysics = (Flags & 2) != 0;

    bOutSuccess = true;
    bool bPartSuccess = true;
    Location.NetSerialize(Ar, Map, bPartSuccess);
    // bPartSuccess is reused for each part, and bOutSuccess ends false if any single part failed.
    bOutSuccess &= bPartSuccess;
    Rotation.NetSerialize(Ar, Map, bPartSuccess);
    bOutSuccess &= bPartSuccess;
    LinearVelocity.NetSerialize(Ar, Map, bPartSuccess);
    bOutSuccess &= bPartSuccess;
    // The reader tests the bit it has just read, so both sides agree whether angular velocity
    // follows. When it is absent, the loaded AngularVelocity keeps its previous value.
    if (bRepPhysics)
    {
        AngularVelocity.NetSerialize(Ar, Map, bPartSuccess);
        bOutSuccess &= bPartSuccess;
    }
    return true;
}

bool FRepMovement::operator==(const FRepMovement& Other) const
{
    return LinearVelocity == Other.LinearVelocity && AngularVelocity == Other.AngularVelocity &&
           Location == Other.Location && Rotation == Other.Rotation &&
           bSimulatedPhysicSleep == Other.bSimulatedPhysicSleep && bRepPhysics == Other.bRepPhysics;
}

FRepAttachment::FRepAttachment()
    : AttachParent(nullptr)
    , LocationOffset(0.0f, 0.0f, 0.0f)
    , RelativeScale3D(0.0f, 0.0f, 0.0f)
    , RotationOffset(0.0f, 0.0f, 0.0f)
    , AttachSocket()
    , AttachComponent(nullptr)
{
}

VT_IMPLEMENT_STRUCT(FRigidBodyState, "/Script/Engine", 0,
    VT_PROPERTY(Position, 0)
    VT_PROPERTY(Quaternion, 0)
    VT_PROPERTY(LinVel, 0)
    VT_PROPERTY(AngVel, 0)
    VT_PROPERTY(Flags, 0))

VT_IMPLEMENT_STRUCT(FRepMovement, "/Script/Engine", 0,
    VT_PROPERTY(LinearVelocity, 0)
    VT_PROPERTY(AngularVelocity, 0)
    VT_PROPERTY(Location, 0)
    VT_PROPERTY(Rotation, 0)
    VT_PROPERTY(bSimulatedPhysicSleep, 0)
    VT_PROPERTY(bRepPhysics, 0))

VT_IMPLEMENT_STRUCT(FRepAttachment, "/Script/Engine", 0,
    VT_PROPERTY(AttachParent, 0)
    VT_PROPERTY(LocationOffset, 0)
    VT_PROPERTY(RelativeScale3D, 0)
    VT_PROPERTY(RotationOffset, 0)
    VT_PROPERTY(AttachSocket, 0)
    VT_PROPERTY(AttachComponent, 0))
