// USceneComponent: the actor component with a place in the world. It keeps a transform
// relative to its parent's socket (or to the world, per absolute bit), the world transform
// derived from it, bounds, visibility and mobility, and the tree of components attached to
// it.
//
// The world transform is derived top-down: a component recomputes ComponentToWorld from its
// parent's socket transform and then pushes the change to its children
// (PropagateTransformUpdate). While a deferring FScopedMovementUpdate is open on a
// component, propagation and overlap updates wait for the outermost scope to end.
//
// Attachment data may come from loaded packages, so every walk up the AttachParent chain is
// bounded: a chain that meets a component twice is a cycle and is cut, never followed.
#pragma once

#include "CoreTypes.h"
#include "ComponentInstanceDataCache.h"
#include "Components/ActorComponent.h"
#include "Containers/Array.h"
#include "Delegates/MulticastDelegate.h"
#include "Math/BoxSphereBounds.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "UObject/CoreStructs.h"
#include "UObject/NameTypes.h"

class AActor;
class APhysicsVolume;
class FScopedMovementUpdate;
class UProperty;
struct FHitResult;
struct FOverlapInfo;

// How freely a component may move once play has begun.
namespace EComponentMobility
{
    enum Type : uint8
    {
        Static = 0,
        Stationary = 1,
        Movable = 2,
    };
}

// What an attachment keeps of the component's current placement.
namespace EAttachLocation
{
    enum Type : uint8
    {
        // The relative transform stays; the world transform follows the new parent.
        KeepRelativeOffset = 0,
        // The world transform stays; the relative transform is recomputed.
        KeepWorldPosition = 1,
        // The component moves onto the socket: zero relative location and rotation.
        SnapToTarget = 2,
    };
}

// The space a socket transform is given in.
enum ERelativeTransformSpace : uint8
{
    RTS_World = 0,
    RTS_Actor = 1,
    RTS_Component = 2,
};
VT_REFLECTED_ENUM(ERelativeTransformSpace)

// The lowest detail mode in which a component is drawn.
enum EDetailMode : uint8
{
    DM_Low = 0,
    DM_Medium = 1,
    DM_High = 2,
};

// Flags of MoveComponent, a bit set.
enum EMoveComponentFlags : uint32
{
    MOVECOMP_NoFlags = 0x0000,
    // Blocking hits with actors this actor stands on, or that stand on it, are ignored.
    MOVECOMP_IgnoreBases = 0x0001,
    // The physics body does not follow the component.
    MOVECOMP_SkipPhysicsMove = 0x0002,
    // Blocking hits the move starts inside are never dropped.
    MOVECOMP_NeverIgnoreBlockingOverlaps = 0x0004,
};
inline EMoveComponentFlags operator|(EMoveComponentFlags A, EMoveComponentFlags B)
{
    return EMoveComponentFlags(uint32(A) | uint32(B));
}

// The scene component's state kept across a re-run of its actor's construction: the
// children that were attached by hand (same owner, not made by a construction script).
struct FSceneComponentInstanceData : public FActorComponentInstanceData
{
    explicit FSceneComponentInstanceData(const USceneComponent* SourceComponent);

    // The base data first; the world transform is recomputed when it restored properties;
    // then each saved child is attached again (no socket, keeping its relative offset).
    virtual void ApplyToComponent(UActorComponent* Component, ECacheApplyPhase CacheApplyPhase) override;
    // Replaces each saved child found among the keys by the mapped object.
    virtual void FindAndReplaceInstances(const TMap<UObject*, UObject*>& OldToNewInstanceMap) override;

    // Taken from the last child to the first.
    TArray<USceneComponent*> AttachedChildren;
};

class USceneComponent : public UActorComponent
{
    VT_DECLARE_CLASS(USceneComponent, UActorComponent, 0, CASTCLASS_USceneComponent, "/Script/Engine", "Engine")
public:
    explicit USceneComponent(const FObjectInitializer& ObjectInitializer);

    // ---- reflected state ----

    // Cached world transform.
    FTransform ComponentToWorld;
    // The world location comes from GetCustomLocation, not from ComponentToWorld.
    bool bRequiresCustomLocation = false;
    // The relative location, rotation or scale is a world value.
    bool bAbsoluteLocation = false;
    // Old content's form of bAbsoluteLocation; only read by Serialize.
    bool bAbsoluteTranslation = false;
    bool bAbsoluteRotation = false;
    bool bAbsoluteScale = false;
    bool bVisible = true;
    bool bHiddenInGame = false;
    // The component looks up its physics volume when it moves.
    bool bShouldUpdatePhysicsVolume = false;
    bool bBoundsChangeTriggersStreamingDataRebuild = false;
    // Bounds are the parent's instead of the component's own.
    bool bUseAttachParentBound = false;
    // ComponentToWorld has been computed since registration.
    bool bWorldToComponentUpdated = false;
    // Set only while AttachTo detaches the component: the detachment leaves overlaps alone.
    bool bDetachSuppressesOverlapUpdate = false;
    // An EComponentMobility value.
    uint8 Mobility = EComponentMobility::Movable;
    FBoxSphereBounds Bounds = FBoxSphereBounds(FVector(0.f), FVector(0.f), 0.f);
    USceneComponent* AttachParent = nullptr;
    FName AttachSocketName;
    // In attachment order.
    TArray<USceneComponent*> AttachChildren;
    FVector RelativeLocation = FVector(0.f);
    FRotator RelativeRotation = FRotator(0.f);
    // Old content's form of RelativeLocation; only read by Serialize.
    FVector RelativeTranslation = FVector(0.f);
    // An EDetailMode value.
    uint8 DetailMode = DM_Low;
    // A replicated transform property arrived; the world transform is recomputed after the
    // bunch.
    bool bNetUpdateTransform = false;
    // The attachment before a bunch was applied.
    USceneComponent* NetOldAttachParent = nullptr;
    FName NetOldAttachSocketName;
    FVector RelativeScale3D = FVector(1.f);
    FVector ComponentVelocity = FVector(0.f);
    // The physics volume last found for the component.
    APhysicsVolume* PhysicsVolume = nullptr;
    // Told the new volume when the physics volume changes.
    FMulticastDelegate<void(APhysicsVolume*)> PhysicsVolumeChangedDelegate;
    // Open deferring scopes, innermost last.
    TArray<FScopedMovementUpdate*> ScopedMovementStack;

    // ---- virtual operations of the class ----

    // Stores a finite scale (anything else becomes 1), recomputes the world transform and,
    // when registered, updates overlaps. An equal scale is ignored.
    virtual void SetRelativeScale3D(FVector NewScale3D);
    virtual bool IsSimulatingPhysics(FName BoneName = NAME_None) const;
    virtual bool IsAnySimulatingPhysics() const;
    virtual void DetachFromParent(bool bMaintainWorldPosition = false);
    virtual void GetAllSocketNames(TArray<FName>& OutNames) const;
    // The base has no sockets: the component's own transform in the given space.
    virtual FTransform GetSocketTransform(FName InSocketName, ERelativeTransformSpace TransformSpace = RTS_World) const;
    virtual FVector GetSocketLocation(FName InSocketName) const;
    virtual FRotator GetSocketRotation(FName InSocketName) const;
    virtual FQuat GetSocketQuaternion(FName InSocketName) const;
    virtual bool DoesSocketExist(FName InSocketName) const;
    virtual bool HasAnySockets() const;
    virtual void QuerySupportedSockets() const;
    virtual FVector GetComponentVelocity() const;
    // bVisible and not bHiddenInGame.
    virtual bool IsVisible() const;
    virtual void SetVisibility(bool bNewVisibility, bool bPropagateToChildren = false);
    virtual void SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren = false);
    // Runs after ComponentToWorld changed; primitive components move their bodies here.
    virtual void OnUpdateTransform(bool bSkipPhysicsMove);
    // Nothing while a deferring scope is open; otherwise the physics volume, then each
    // child's overlaps.
    virtual void UpdateOverlaps(const TArray<FOverlapInfo>* PendingOverlaps = nullptr, bool bDoNotifies = true,
                                const TArray<FOverlapInfo>* OverlapsAtEndLocation = nullptr);
    // Moves by Delta to NewRotation (world space). The base does not sweep.
    virtual bool MoveComponent(const FVector& Delta, const FRotator& NewRotation, bool bSweep,
                               FHitResult* OutHit = nullptr, EMoveComponentFlags MoveFlags = MOVECOMP_NoFlags);
    virtual void OnAttachmentChanged();
    virtual FVector GetCustomLocation() const;
    // The base bounds are a point at the transform's translation.
    virtual FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const;
    virtual void CalcBoundingCylinder(float& CylinderRadius, float& CylinderHalfHeight) const;
    virtual void UpdateBounds();
    virtual void UpdatePhysicsVolume(bool bTriggerNotifiers);
    virtual bool GetVisibleFlag() const;
    // The world transform of a relative transform under Parent (AttachParent when null).
    virtual FTransform CalcNewComponentToWorld(const FTransform& NewRelativeTransform,
                                               const USceneComponent* Parent = nullptr) const;
    // Movable reaches the whole subtree; other values stay on this component.
    virtual void SetMobility(EComponentMobility::Type NewMobility);
    virtual bool CanAttachAsChild(USceneComponent* ChildComponent, FName SocketName) const;
    virtual FBoxSphereBounds CalcLocalBounds() const;
    virtual void OnChildAttached(USceneComponent* ChildComponent);
    virtual void OnChildDetached(USceneComponent* ChildComponent);
    // Moves the component (and its subtree) with the world origin.
    virtual void ApplyWorldOffset(const FVector& InOffset, bool bWorldShift);
    // A cinematic track changed a property: a new scale recomputes the world transform.
    virtual void PostInterpChange(UProperty* PropertyThatChanged);

    // ---- overridden inherited operations ----

    virtual void BeginDestroy() override;
    // Cuts an attachment cycle that loaded data brought in.
    virtual void PostLoad() override;
    // Old content (below file version 218) takes its location from RelativeTranslation.
    virtual void Serialize(FArchive& Ar) override;
    virtual void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
    virtual void PreNetReceive() override;
    virtual void PostNetReceive() override;
    virtual void OnRegister() override;
    virtual void UpdateComponentToWorld(bool bSkipPhysicsMove = false) override;
    // A record of the children attached by hand, when there are any.
    virtual FActorComponentInstanceData* CaptureInstanceData() override;
    // "SceneComponentInstanceData".
    virtual FName GetInstanceDataTypeName() const override;
    virtual void DestroyComponent(bool bPromoteChildren = false) override;
    virtual void OnComponentDestroyed() override;

    // ---- script-callable operations ----

    void K2_SetRelativeLocation(FVector NewLocation, bool bSweep, FHitResult& SweepHitResult);
    void K2_SetRelativeRotation(FRotator NewRotation, bool bSweep, FHitResult& SweepHitResult);
    void K2_SetRelativeLocationAndRotation(FVector NewLocation, FRotator NewRotation, bool bSweep, FHitResult& SweepHitResult);
    void K2_SetRelativeTransform(const FTransform& NewTransform, bool bSweep, FHitResult& SweepHitResult);
    void K2_AddRelativeLocation(FVector DeltaLocation, bool bSweep, FHitResult& SweepHitResult);
    void K2_AddRelativeRotation(FRotator DeltaRotation, bool bSweep, FHitResult& SweepHitResult);
    void K2_AddLocalOffset(FVector DeltaLocation, bool bSweep, FHitResult& SweepHitResult);
    void K2_AddLocalRotation(FRotator DeltaRotation, bool bSweep, FHitResult& SweepHitResult);
    void K2_AddLocalTransform(const FTransform& DeltaTransform, bool bSweep, FHitResult& SweepHitResult);
    void K2_SetWorldLocation(FVector NewLocation, bool bSweep, FHitResult& SweepHitResult);
    void K2_SetWorldRotation(FRotator NewRotation, bool bSweep, FHitResult& SweepHitResult);
    void K2_SetWorldLocationAndRotation(FVector NewLocation, FRotator NewRotation, bool bSweep, FHitResult& SweepHitResult);
    void K2_SetWorldTransform(const FTransform& NewTransform, bool bSweep, FHitResult& SweepHitResult);
    void K2_AddWorldOffset(FVector DeltaLocation, bool bSweep, FHitResult& SweepHitResult);
    void K2_AddWorldRotation(FRotator DeltaRotation, bool bSweep, FHitResult& SweepHitResult);
    void K2_AddWorldTransform(const FTransform& DeltaTransform, bool bSweep, FHitResult& SweepHitResult);
    void SetWorldScale3D(FVector NewScale);
    void ResetRelativeTransform();
    void SetAbsolute(bool bNewAbsoluteLocation = false, bool bNewAbsoluteRotation = false, bool bNewAbsoluteScale = false);
    void K2_AttachTo(USceneComponent* InParent, FName InSocketName, uint8 AttachType, bool bWeldSimulatedBodies);
    bool SnapTo(USceneComponent* InParent, FName InSocketName = NAME_None);
    USceneComponent* GetAttachParent() const { return AttachParent; }
    FVector K2_GetComponentLocation() const { return GetComponentLocation(); }
    FRotator K2_GetComponentRotation() const { return GetComponentRotation(); }
    FVector K2_GetComponentScale() const { return GetComponentScale(); }
    FTransform K2_GetComponentToWorld() const { return ComponentToWorld; }
    FVector GetForwardVector() const;
    FVector GetRightVector() const;
    FVector GetUpVector() const;
    FTransform GetRelativeTransform() const;
    // With descendants: the direct children, then each child's descendants in order.
    void GetChildrenComponents(bool bIncludeAllDescendants, TArray<USceneComponent*>& Children) const;
    // The chain of parents, nearest first.
    void GetParentComponents(TArray<USceneComponent*>& Parents) const;
    int32 GetNumChildrenComponents() const { return AttachChildren.Num(); }
    USceneComponent* GetChildComponent(int32 ChildIndex) const;
    void ToggleVisibility(bool bPropagateToChildren = false);
    // The cached volume, else the world's default one.
    APhysicsVolume* GetPhysicsVolume() const;
    void OnRep_Transform();
    void OnRep_Visibility(bool OldValue);

    // ---- native operations ----

    // The core setter: moves to a relative location and rotation unless both are within
    // 1e-4 of the current ones.
    void SetRelativeLocationAndRotation(FVector NewLocation, FRotator NewRotation, bool bSweep = false,
                                        FHitResult* OutSweepHitResult = nullptr);
    void SetRelativeLocationAndRotation(FVector NewLocation, const FQuat& NewRotation, bool bSweep = false,
                                        FHitResult* OutSweepHitResult = nullptr);
    void SetRelativeLocation(FVector NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr);
    void SetRelativeRotation(FRotator NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr);
    void SetRelativeTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr);
    void AddRelativeLocation(FVector DeltaLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr);
    void AddRelativeRotation(FRotator DeltaRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr);
    void AddLocalOffset(FVector DeltaLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr);
    void AddLocalRotation(FRotator DeltaRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr);
    void AddLocalTransform(const FTransform& DeltaTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr);
    void SetWorldLocation(FVector NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr);
    void SetWorldRotation(FRotator NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr);
    void SetWorldRotation(const FQuat& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr);
    void SetWorldLocationAndRotation(FVector NewLocation, const FQuat& NewRotation, bool bSweep = false,
                                     FHitResult* OutSweepHitResult = nullptr);
    void SetWorldLocationAndRotation(FVector NewLocation, FRotator NewRotation, bool bSweep = false,
                                     FHitResult* OutSweepHitResult = nullptr);
    void SetWorldTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr);
    void AddWorldOffset(FVector DeltaLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr);
    void AddWorldRotation(FRotator DeltaRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr);
    void AddWorldTransform(const FTransform& DeltaTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr);

    // Moves to a world location and rotation without sweeping; false when the relative
    // values did not change.
    bool SetWorldLocationAndRotationInternal(const FVector& NewLocation, const FQuat& NewRotation, bool bSkipPhysicsMove = false);
    // Recomputes ComponentToWorld under Parent (the parent chain brought up to date first).
    void UpdateComponentToWorldWithParent(USceneComponent* Parent, bool bSkipPhysicsMove = false);
    void PropagateTransformUpdate(bool bTransformChanged, bool bSkipPhysicsMove = false);
    // Each child recomputes its world transform under this component.
    void UpdateChildTransforms();
    // Attaches to a parent's socket; false when refused or nothing changed.
    bool AttachTo(USceneComponent* InParent, FName InSocketName = NAME_None,
                  EAttachLocation::Type AttachType = EAttachLocation::KeepRelativeOffset, bool bWeldSimulatedBodies = false);
    bool IsAttachedTo(const USceneComponent* TestComp) const;
    // The topmost component of the attachment chain (the component itself when unattached).
    USceneComponent* GetAttachTop() const;
    // The owner actor of GetAttachTop.
    AActor* GetAttachTopOwner() const;
    void SetPhysicsVolume(APhysicsVolume* NewVolume, bool bTriggerNotifiers);
    bool ShouldRender() const;
    bool MayRender() const;
    bool IsAllowedByDetailMode() const;

    // Deferred movement.
    bool IsDeferringMovementUpdates() const { return ScopedMovementStack.Num() > 0; }
    FScopedMovementUpdate* GetCurrentScopedMovement() const
    {
        return ScopedMovementStack.Num() > 0 ? ScopedMovementStack.Last() : nullptr;
    }
    void BeginScopedMovementUpdate(FScopedMovementUpdate& ScopedUpdate);
    void EndScopedMovementUpdate(FScopedMovementUpdate& ScopedUpdate);

    // World transform parts.
    FVector GetComponentLocation() const;
    FRotator GetComponentRotation() const { return ComponentToWorld.GetRotation().ToRotator(); }
    FQuat GetComponentQuat() const { return ComponentToWorld.GetRotation(); }
    FVector GetComponentScale() const { return ComponentToWorld.GetScale3D(); }
    const FTransform& GetComponentTransform() const { return ComponentToWorld; }

    // The text of the attachment refusals, for the message log.
    static FText MakeAttachToSelfWarning(const USceneComponent* Component);
    static FText MakeAttachCycleWarning(const USceneComponent* Parent, const USceneComponent* Component);
    static FText MakeNoStaticToDynamicWarning(const USceneComponent* Parent, const USceneComponent* Component);

protected:
    // Hands a blocking hit recorded during deferred movement to the owner. Only primitive
    // components record blocking hits; the base has nothing to dispatch.
    virtual void DispatchBlockingHit(AActor& Owner, const FHitResult& BlockingHit);

private:
    friend class FScopedMovementUpdate;

    // The quaternion of the last relative rotation converted: rotators rarely change between
    // the many world-transform updates a parent's move causes, and the conversion is costly.
    mutable FRotator CachedRelativeRotator = FRotator(0.f);
    mutable FQuat CachedRelativeQuat = FQuat(0.f, 0.f, 0.f, 1.f);
    FQuat GetRelativeRotationQuat() const;

    // Set while this component waits for its parent chain to compute its world transform;
    // meeting it again on the way up means the chain is a cycle.
    bool bResolvingParentChain = false;

    // Refreshes the navigation octree entry after a transform change, when enabled.
    void UpdateNavigationOnTransformChange();

    // Sets or clears bVisible / bHiddenInGame of every descendant (an explicit stack).
    void PropagateVisibility(bool bNewVisibility);
    void PropagateHiddenInGame(bool bNewHidden);
    // Converts a world location and rotation into the parent socket's space, each part
    // unless its absolute bit says to keep the world value.
    FVector WorldToRelativeLocation(const FVector& WorldLocation) const;
    FQuat WorldToRelativeRotation(const FQuat& WorldRotation) const;
    // Cuts a cycle in the attachment chain above this component, if there is one; true when
    // one was cut.
    bool BreakAttachmentCycle();
};
