// FBodyInstance: the collision and physics settings of one body of a primitive component,
// and the link to its physics actor when the physics scene has made one.
//
// No physics scene exists yet, so no body ever has a physics actor: the collision settings
// (profile name, enable state, object type, responses) are kept and answered here, and the
// queries against the body alone find nothing.
#pragma once

#include "CoreTypes.h"
#include "CollisionQueryParams.h"
#include "Engine/EngineTypes.h"
#include "Math/Quat.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtrTemplates.h"

class UPrimitiveComponent;
class UWorld;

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

    // Whether the physics scene has made a body for this instance; never, yet.
    bool HasPhysicsBody() const { return false; }
    bool IsValidBodyInstance() const { return HasPhysicsBody(); }
    // The body's pose; without a physics body the owner component's world transform.
    FTransform GetWorldTransform() const;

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
