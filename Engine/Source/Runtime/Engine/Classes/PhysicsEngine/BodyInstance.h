// FBodyInstance: the collision and physics settings of one body of a primitive component,
// and the link to its physics actor when the physics scene has made one.
//
// No physics scene exists yet, so no body is ever given a physics actor by its creation: the
// collision settings (profile name, enable state, object type, responses) and the physics
// settings are kept and answered here, the queries against the body alone find nothing, and
// the dynamics operations act on an actor only when one is there.
#pragma once

#include "CoreTypes.h"
#include "CollisionQueryParams.h"
#include "Engine/EngineTypes.h"
#include "Math/Quat.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtrTemplates.h"

class FPhysScene;
class FPhysicsActor;
class UBodySetup;
class UObject;
class UPhysicalMaterial;
class UPrimitiveComponent;
class UWorld;

// Which axis a body's motion is locked to.
namespace ELockedAxis
{
    enum Type : uint8
    {
        // As the physics settings say.
        Default = 0,
        X = 1,
        Y = 2,
        Z = 3,
        // CustomLockedAxis.
        Custom = 4,
        None = 5,
    };
}

// How the walkable slope of a surface differs from a character's own limit.
enum EWalkableSlopeBehavior : uint8
{
    WalkableSlope_Default = 0,
    WalkableSlope_Increase = 1,
    WalkableSlope_Decrease = 2,
    WalkableSlope_Unwalkable = 3,
};
VT_REFLECTED_ENUM(EWalkableSlopeBehavior)

// A surface's override of the slope characters may walk on.
struct FWalkableSlopeOverride
{
    // An EWalkableSlopeBehavior value.
    uint8 WalkableSlopeBehavior = WalkableSlope_Default;
    // Degrees.
    float WalkableSlopeAngle = 0.0f;
};
VT_REFLECTED_STRUCT(FWalkableSlopeOverride)

// A body's responses to the 32 channels.
struct FCollisionResponse
{
    FCollisionResponseContainer ResponseToChannels;

    // True when the response changed.
    bool SetResponse(ECollisionChannel Channel, ECollisionResponse NewResponse)
    {
        return ResponseToChannels.SetResponse(Channel, NewResponse);
    }
    bool SetAllChannels(ECollisionResponse NewResponse) { return ResponseToChannels.SetAllChannels(NewResponse); }
    ECollisionResponse GetResponse(ECollisionChannel Channel) const { return ResponseToChannels.GetResponse(Channel); }
    const FCollisionResponseContainer& GetResponseContainer() const { return ResponseToChannels; }
    void SetCollisionResponseContainer(const FCollisionResponseContainer& InContainer) { ResponseToChannels = InContainer; }
};

struct FBodyInstance
{
    FBodyInstance();

    // ---- collision settings ----

    // The profile the settings came from; "Custom" when the body keeps its own.
    FName CollisionProfileName;
    // An ECollisionEnabled value.
    uint8 CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
    // The body's object type (a channel).
    uint8 ObjectType = ECC_WorldStatic;
    FCollisionResponse CollisionResponses;

    // The component the body belongs to (set by the component).
    TWeakObjectPtr<UPrimitiveComponent> OwnerComponent;
    // Index of the body among its component's bodies.
    int32 InstanceBodyIndex = -1;

    // The body's setting; NoCollision while the owning actor's collision is switched off.
    ECollisionEnabled::Type GetCollisionEnabled() const;
    void SetCollisionEnabled(ECollisionEnabled::Type NewType, bool bUpdatePhysicsFilterData = true);
    ECollisionChannel GetObjectType() const { return ECollisionChannel(ObjectType); }
    // Also makes the profile "Custom".
    void SetObjectType(ECollisionChannel Channel);
    FName GetCollisionProfileName() const { return CollisionProfileName; }
    // Applies the named profile; a name the profile table cannot apply (other than None and
    // "Custom") makes the profile "Custom" and keeps the current responses.
    void SetCollisionProfileName(FName InCollisionProfileName);
    const FCollisionResponseContainer& GetResponseToChannels() const { return CollisionResponses.GetResponseContainer(); }
    ECollisionResponse GetResponseToChannel(ECollisionChannel Channel) const { return CollisionResponses.GetResponse(Channel); }
    void SetResponseToAllChannels(ECollisionResponse NewResponse);
    void SetResponseToChannel(ECollisionChannel Channel, ECollisionResponse NewResponse);
    // Copies the whole container (the profile table's application).
    void SetResponseToChannels(const FCollisionResponseContainer& NewResponses);
    // Pushes the collision settings to the physics shapes; nothing without a physics actor.
    void UpdatePhysicsFilterData();

    // ---- the physics actor ----

    // Whether the body has a physics actor.
    bool HasPhysicsBody() const { return SyncActor != nullptr || AsyncActor != nullptr; }
    bool IsValidBodyInstance() const { return HasPhysicsBody(); }
    // The actor's pose (scale 1); without a physics body the owner component's world
    // transform.
    FTransform GetWorldTransform() const;

    // ==== physics settings and dynamics ====

    bool bUseCCD = false;
    // Rigid-body contacts of this body are reported.
    bool bNotifyRigidBodyCollision = false;
    // Simulated rather than kinematic.
    bool bSimulatePhysics = false;
    // At creation, weld into the attach parent's body instead of making an own actor.
    bool bAutoWeld = false;
    // Not reflected: this body is merged into WeldParentBody.
    bool bWelded = false;
    bool bStartAwake = true;
    bool bEnableGravity = true;
    bool bUpdateMassWhenScaleChanges = false;
    // MassInKg is used instead of the mass of the shapes.
    bool bOverrideMass = false;
    float MassInKg = 100.0f;
    // An ELockedAxis value.
    uint8 LockedAxisMode = ELockedAxis::Default;
    FVector CustomLockedAxis = FVector(0.f, 0.f, 0.f);
    bool bOverrideWalkableSlopeOnInstance = false;
    FWalkableSlopeOverride WalkableSlopeOverride;
    UPhysicalMaterial* PhysMaterialOverride = nullptr;
    float MassScale = 1.0f;
    float AngularDamping = 0.0f;
    float LinearDamping = 0.01f;
    // Degrees per second.
    float MaxAngularVelocity = 400.0f;
    // 0 follows animation, 1 physics.
    float PhysicsBlendWeight = 0.0f;
    // The scale the shapes were made for.
    FVector Scale3D = FVector(1.f, 1.f, 1.f);
    // The setup the shapes came from.
    TWeakObjectPtr<UBodySetup> BodySetup;
    // The body this one is welded into; not owned.
    FBodyInstance* WeldParentBody = nullptr;
    // The actors in the synchronous and the asynchronous scene; not owned (released through
    // ReleasePhysicsBodies).
    FPhysicsActor* SyncActor = nullptr;
    FPhysicsActor* AsyncActor = nullptr;

    // Negative: the synchronous actor, else the asynchronous one; 0 the synchronous one; 1 and
    // 2 the asynchronous one; others none.
    FPhysicsActor* GetActorForScene(int32 SceneType) const;
    // The first actor, when it is dynamic.
    FPhysicsActor* GetRigidDynamic() const;
    bool IsSimulatingPhysics() const { return bSimulatePhysics && HasPhysicsBody(); }
    bool IsInstanceSimulatingPhysics() const { return bSimulatePhysics; }

    // Makes the body's actor in the scene at Transform for PrimComp; a (nearly) zero scale
    // makes nothing.
    void InitBody(UBodySetup* Setup, const FTransform& Transform, UPrimitiveComponent* PrimComp, FPhysScene* InRBScene);
    // Releases what InitBody made; safe on a body without actors.
    void ReleasePhysicsBodies();
    // The memory the physics actors take.
    int32 GetMemoryFootprint() const;
    // After loading: an unnamed profile of old data becomes "Custom" and a named profile is
    // applied again.
    void FixupLoadedCollision(UObject* Loader);

    // Turning simulation on detaches the owner from its parent (or welds its welded children
    // into this body); then the kinematic switch.
    void SetSimulatePhysics(bool bSimulate, bool bMaintainPhysicsBlending = false);
    void ApplySimulatePhysics();

    void AddForce(const FVector& Force, bool bAllowSubstepping = true);
    void AddForceAtLocation(const FVector& Force, const FVector& Location, bool bAllowSubstepping = true);
    void AddTorque(const FVector& Torque, bool bAllowSubstepping = true);
    void AddImpulse(const FVector& Impulse, bool bVelChange);
    void AddAngularImpulse(const FVector& AngularImpulse, bool bVelChange);
    void AddImpulseAtLocation(const FVector& Impulse, const FVector& Location);
    // Falloff is an ERadialImpulseFalloff value.
    void AddRadialForce(const FVector& Origin, float Radius, float Strength, uint8 Falloff);
    void AddRadialImpulse(const FVector& Origin, float Radius, float Strength, uint8 Falloff, bool bVelChange);

    void SetLinearVelocity(const FVector& NewVel, bool bAddToCurrent);
    // Degrees per second.
    void SetAngularVelocity(const FVector& NewAngVel, bool bAddToCurrent);
    void SetPhysicsMaxAngularVelocity(float NewMaxAngVel, bool bAddToCurrent);
    // Zero without a dynamic actor.
    FVector GetWorldVelocity() const;
    FVector GetWorldAngularVelocity() const;
    FVector GetCenterOfMass() const;
    // Moves the actor unless it is within 1e-4 of the transform already.
    void SetBodyTransform(const FTransform& NewTransform, bool bTeleport);
    // Rebuilds the shapes for a new scale; true when one was rebuilt.
    bool UpdateBodyScale(const FVector& InScale3D);

    // 0 without a dynamic actor.
    float GetBodyMass() const;
    void SetMassScale(float InMassScale);
    void UpdateMassProperties();
    // Pushes LinearDamping and AngularDamping to the actor.
    void ApplyDamping();
    bool IsAwake() const;
    void Wake();
    void PutToSleep();
    // Rebuilds the lock of the body's degrees of freedom from LockedAxisMode.
    void CreateAxisLock();
    void SetPhysMaterialOverride(UPhysicalMaterial* NewPhysMaterial);
    void UpdatePhysicalMaterials();
    void SetNotifyRigidBodyCollision(bool bNewNotifyRigidBodyCollision);
    // The instance's own override when set or without a body setup, else the setup's.
    const FWalkableSlopeOverride& GetWalkableSlopeOverride() const;

    // Merges Child's shapes into this body at RelativeTransform (the child relative to this
    // body's owner); true when it did.
    bool WeldChild(FBodyInstance* Child, const FTransform& RelativeTransform);
    void UnweldChild(FBodyInstance* Child);

    // ---- queries against this body alone (nothing without a physics body) ----

    bool LineTrace(FHitResult& OutHit, const FVector& Start, const FVector& End, bool bTraceComplex,
                   bool bReturnPhysicalMaterial = false) const;
    bool Sweep(FHitResult& OutHit, const FVector& Start, const FVector& End, const FCollisionShape& Shape,
               bool bTraceComplex = false) const;
    bool OverlapTest(const FVector& Position, const FQuat& Rotation, const FCollisionShape& CollisionShape) const;
    bool OverlapMulti(TArray<FOverlapResult>& InOutOverlaps, const UWorld* World, const FTransform* WorldToComponent,
                      const FVector& Pos, const FQuat& Rot, ECollisionChannel TestChannel,
                      const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams,
                      const FCollisionObjectQueryParams& ObjectQueryParams) const;
    // Distance from Point to the body's geometry, with the closest point; -1 without a body.
    float GetDistanceToBody(const FVector& Point, FVector& OutPointOnBody) const;
};
