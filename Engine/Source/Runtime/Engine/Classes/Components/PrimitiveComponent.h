// UPrimitiveComponent: the scene component that has geometry: it collides, overlaps other
// primitives, reports blocking hits to its owner and can be damaged through its owner.
//
// Collision settings live in the component's BodyInstance; its answers follow the owner's
// switch (AActor::bActorEnableCollision). Moving sweeps the component's geometry through the
// world's collision query interface, stops at the first blocking hit and then updates the
// overlap records, which are kept symmetric: when A records B, B records A with body index
// -1, and ending either side removes both.
#pragma once

#include "CoreTypes.h"
#include "Components/SceneComponent.h"
#include "Components/ScopedMovementUpdate.h"
#include "Containers/Array.h"
#include "Delegates/DynamicDelegate.h"
#include "Engine/EngineTypes.h"
#include "CollisionQueryParams.h"
#include "InputCoreTypes.h"
#include "PhysicsEngine/BodyInstance.h"
#include "Math/Box.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class AController;
class APawn;
class UClass;
class UWorld;
struct FDamageEvent;

// Whether a character may stand or step onto a component.
enum ECanBeCharacterBase : uint8
{
    ECB_No = 0,
    ECB_Yes = 1,
    // Only when the owner accepts the character as based on it.
    ECB_Owner = 2,
};
VT_REFLECTED_ENUM(ECanBeCharacterBase)

// How deep and in which direction a shape penetrates a body.
struct FMTDResult
{
    FVector Direction = FVector(0.f, 0.f, 0.f);
    float Distance = 0.0f;
};

class UPrimitiveComponent : public USceneComponent
{
    VT_DECLARE_CLASS(UPrimitiveComponent, USceneComponent, 0, CASTCLASS_UPrimitiveComponent, "/Script/Engine", "Engine")
public:
    // Number of collision channel values a component keeps a response for.
    static constexpr int32 NumCollisionChannels = FCollisionResponseContainer::NumChannels;

    explicit UPrimitiveComponent(const FObjectInitializer& ObjectInitializer);

    // ---- fields shared by rendering and physics ----

    // Drawn only in views of the owner / hidden in views of the owner.
    bool bOnlyOwnerSee = false;
    bool bOwnerNoSee = false;
    bool bSimulatePhysics = false;
    // World time in seconds at which the component was last drawn.
    float LastRenderTime = 0.0f;

    // ==== collision, movement and overlaps ====

    // Collision settings (profile, enable state, object type, responses) and physics body.
    FBodyInstance BodyInstance;
    // The component takes part in overlap bookkeeping and events.
    bool bGenerateOverlapEvents = true;
    // Per-body overlap reporting for subclasses with several bodies; the base ignores it.
    bool bMultiBodyOverlap = false;
    // Movement sweeps and overlap queries also test the asynchronous physics scene.
    bool bCheckAsyncSceneOnMove = false;
    // Movement sweeps use complex (per-triangle) collision.
    bool bTraceComplexOnMove = false;
    // Movement sweeps return the physical material.
    bool bReturnMaterialOnMove = false;
    // ECanBeCharacterBase values.
    uint8 CanBeCharacterBase = ECB_Yes;
    uint8 CanCharacterStepUpOn = ECB_Yes;
    // Broadcast with (other actor, other component, normal impulse, hit) for every blocking hit.
    FDynamicMulticastDelegate OnComponentHit;
    // (other actor, other component, other body index, from sweep, sweep result).
    FDynamicMulticastDelegate OnComponentBeginOverlap;
    // (other actor, other component, other body index).
    FDynamicMulticastDelegate OnComponentEndOverlap;
    // Actors whose geometry this component's movement sweeps and overlap queries ignore.
    TArray<TWeakObjectPtr<AActor>> MoveIgnoreActors;
    // The primitives this one overlaps now (each hit's Component names the other side).
    TArray<FOverlapInfo> OverlappingComponents;
    // Cached AreCollidingDescendantsRelative answer and the world time (seconds) of the last
    // negative answer.
    bool bCachedAllCollideableDescendantsRelative = false;
    float LastCheckedAllCollideableDescendantsTime = 0.0f;
    // Last known navigation relevance.
    bool bNavigationRelevant = false;
    // The component may ever be relevant to navigation.
    bool bCanEverAffectNavigation = false;
    // 0 none, 1 exports its own navigable geometry, 2 the same even without collision.
    uint8 CustomNavigableGeometry = 0;

    // ---- virtual operations (shared) ----

    // The component's own reaction to damage its owner took; nothing in the base.
    virtual void ReceiveComponentDamage(float DamageAmount, const FDamageEvent& DamageEvent, AController* EventInstigator,
                                        AActor* DamageCauser);
    virtual void SetSimulatePhysics(bool bSimulate);
    // The owner switched its collision on or off; the render and physics state follow.
    virtual void OnActorEnableCollisionChanged();
    virtual bool IsSimulatingPhysics(FName BoneName = NAME_None) const override;
    virtual bool IsAnySimulatingPhysics() const override;

    // ==== collision, movement and overlaps: virtual operations ====

    virtual void UpdateOverlaps(const TArray<FOverlapInfo>* PendingOverlaps = nullptr, bool bDoNotifies = true,
                                const TArray<FOverlapInfo>* OverlapsAtEndLocation = nullptr) override;
    // Sweeps (when bSweep) from the current location by Delta, stops at the first blocking
    // hit, then updates overlaps and reports the hit. False when refused (pending kill, a
    // static component of an initialised owner).
    virtual bool MoveComponent(const FVector& Delta, const FRotator& NewRotation, bool bSweep,
                               FHitResult* OutHit = nullptr, EMoveComponentFlags MoveFlags = MOVECOMP_NoFlags) override;
    // The highest-priority physics volume among the overlaps, else the world's default.
    virtual void UpdatePhysicsVolume(bool bTriggerNotifiers) override;
    virtual const FCollisionResponseContainer& GetCollisionResponseToChannels() const;
    // The body's setting, NoCollision while the owner's collision is switched off.
    virtual ECollisionEnabled::Type GetCollisionEnabled() const;
    virtual ECollisionResponse GetCollisionResponseToChannel(ECollisionChannel Channel) const;
    virtual ECollisionChannel GetCollisionObjectType() const;
    // Whether every colliding descendant moves rigidly with this component; a negative answer
    // is reused for 1 second when allowed.
    virtual bool AreCollidingDescendantsRelative(bool bAllowCachedValue = true) const;
    virtual bool ComponentOverlapMulti(TArray<FOverlapResult>& OutOverlaps, const UWorld* World, const FVector& Pos,
                                       const FRotator& Rot, ECollisionChannel TestChannel,
                                       const FCollisionQueryParams& Params,
                                       const FCollisionObjectQueryParams& ObjectQueryParams = FCollisionObjectQueryParams()) const;
    virtual void SetCollisionEnabled(ECollisionEnabled::Type NewType);
    virtual void SetCollisionProfileName(FName InCollisionProfileName);
    virtual FTransform GetTransformFromBody(const FBodyInstance& Body) const;
    // Copies the component's responses and move settings into a movement query.
    virtual void FillSweepQueryParams(FCollisionQueryParams& InOutParams, FCollisionResponseParams& OutResponseParams) const;
    // A box of the bounds' extent plus Inflation on each axis.
    virtual FCollisionShape BoundsCollisionShape(float Inflation = 0.0f) const;
    // Whether the geometry looks the same at both rotations (the base ignores the scale).
    virtual bool AreRotationsSymmetric(const FQuat& A, const FQuat& B, const FVector& WorldScale) const;
    // Refreshes the overlaps and the navigation relevance after a settings change.
    virtual void OnCollisionSettingsChanged();
    virtual bool LineTraceComponent(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                    const FCollisionQueryParams& Params);
    virtual bool SweepAgainstComponent(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                       const FCollisionShape& CollisionShape, bool bTraceComplex = false);
    virtual bool OverlapsComponentAt(const UPrimitiveComponent* OtherComp, const FVector& Pos, const FRotator& Rot,
                                     const FCollisionQueryParams& Params) const;
    virtual bool OverlapTestComponent(const FVector& Pos, const FQuat& Rot, const FCollisionShape& CollisionShape) const;
    virtual bool PenetrationAgainstBody(FMTDResult& OutResult, const FCollisionShape& CollisionShape, const FVector& Pos,
                                        const FQuat& Rot) const;
    virtual bool CanCharacterStepUp(APawn* Pawn) const;

    // ---- navigation relevance ----

    virtual FBox GetNavigationBounds() const;
    virtual bool ComputeNavigationRelevance() const;
    // Distance from Point to the component's collision and the closest point; -1 without a
    // body.
    float GetDistanceToCollision(const FVector& Point, FVector& ClosestPointOnCollision) const;
    void SetCanEverAffectNavigation(bool bRelevant);

    // ---- collision settings ----

    bool IsCollisionEnabled() const { return GetCollisionEnabled() != ECollisionEnabled::NoCollision; }
    // Profile "Custom", then the channel as object type (no settings-changed notification).
    void SetCollisionObjectType(ECollisionChannel Channel);
    void SetCollisionResponseToAllChannels(ECollisionResponse NewResponse);
    void SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse NewResponse);
    FName GetCollisionProfileName() const { return BodyInstance.GetCollisionProfileName(); }

    // ---- overlaps ----

    TArray<FOverlapInfo> GetOverlapInfos() const { return OverlappingComponents; }
    // The owners of the live overlapped components that are of ClassFilter (any class when
    // null), each once.
    void GetOverlappingActors(TArray<AActor*>& OutOverlappingActors, UClass* ClassFilter = nullptr) const;
    // One entry per overlap record whose component is alive.
    void GetOverlappingComponents(TArray<UPrimitiveComponent*>& OutOverlappingComponents) const;
    // Some overlap record's live component is owned by Actor.
    bool OverlapsAnyComponentOf(const AActor* Actor) const;
    // Appends the records whose live component is owned by Actor; true when any was added.
    bool CollectOverlapsWithActor(const AActor* Actor, TArray<FOverlapInfo>& OutOverlaps) const;
    void BeginOverlapWith(const FOverlapInfo& OtherOverlap, bool bDoNotifies = true);
    void EndOverlapWith(const FOverlapInfo& OtherOverlap, bool bDoNotifies = true, bool bNoNotifySelf = false);

    // ---- movement ----

    void IgnoreActorWhenMoving(AActor* Actor, bool bShouldIgnore);
    TArray<TWeakObjectPtr<AActor>> GetMoveIgnoreActors();
    void ClearMoveIgnoreActors();
    // Warns in the "PIE" message log and answers true when the component is static and its
    // owner has finished initialising.
    bool WarnIfStaticMove(const FText& ActionText) const;
    // Hands a blocking hit to the owner, then to the hit actor.
    void NotifyBlockingHit(AActor* Owner, const FHitResult& Hit);
    bool K2_LineTraceComponent(FVector TraceStart, FVector TraceEnd, bool bTraceComplex, bool bShowTrace,
                               FVector& HitLocation, FVector& HitNormal, FName& BoneName);

    // ---- cursor and touch events (PrimitiveComponentInput.cpp) ----
    // Script-bindable events: the cursor ones and OnClicked/OnReleased take the component, the
    // touch ones the finger and the component.
    FDynamicMulticastDelegate OnBeginCursorOver;
    FDynamicMulticastDelegate OnEndCursorOver;
    FDynamicMulticastDelegate OnClicked;
    FDynamicMulticastDelegate OnReleased;
    FDynamicMulticastDelegate OnInputTouchBegin;
    FDynamicMulticastDelegate OnInputTouchEnd;
    FDynamicMulticastDelegate OnInputTouchEnter;
    FDynamicMulticastDelegate OnInputTouchLeave;

    // A click or release on this component: the owner's script event and delegate (while the
    // owner may be notified), then the component's delegate (unless pending kill).
    void DispatchOnClicked();
    void DispatchOnReleased();
    void DispatchOnInputTouchBegin(ETouchIndex::Type FingerIndex);
    void DispatchOnInputTouchEnd(ETouchIndex::Type FingerIndex);
    // The cursor moved from OldComponent to NewComponent (either may be null): end-cursor-over
    // for the old side, begin-cursor-over for the new; owners hear it only when they differ.
    static void DispatchMouseOverEvents(UPrimitiveComponent* OldComponent, UPrimitiveComponent* NewComponent);
    // The same for a finger, with touch leave and touch enter.
    static void DispatchTouchOverEvents(ETouchIndex::Type FingerIndex, UPrimitiveComponent* OldComponent,
                                        UPrimitiveComponent* NewComponent);

protected:
    // Hands a blocking hit found by a deferred move to NotifyBlockingHit.
    virtual void DispatchBlockingHit(AActor& Owner, const FHitResult& BlockingHit) override;
};
