// UPrimitiveComponent: the scene component that has geometry: it collides, overlaps other
// primitives, reports blocking hits to its owner and can be damaged through its owner.
//
// Collision settings live on the component itself until physics bodies exist; the answers
// follow the owner's switch (AActor::bActorEnableCollision) as a body's would.
#pragma once

#include "CoreTypes.h"
#include "Components/SceneComponent.h"
#include "Components/ScopedMovementUpdate.h"
#include "Containers/Array.h"
#include "Delegates/DynamicDelegate.h"
#include "Engine/EngineTypes.h"
#include "CollisionQueryParams.h"
#include "InputCoreTypes.h"

class AActor;
class AController;
class UClass;
struct FDamageEvent;

// Whether a component takes part in collision queries and physics.
namespace ECollisionEnabled
{
    enum Type : uint8
    {
        NoCollision = 0,
        QueryOnly = 1,
        QueryAndPhysics = 2,
    };
}

// How a component answers a collision channel.
enum ECollisionResponse : uint8
{
    ECR_Ignore = 0,
    ECR_Overlap = 1,
    ECR_Block = 2,
};
VT_REFLECTED_ENUM(ECollisionResponse)

class UPrimitiveComponent : public USceneComponent
{
    VT_DECLARE_CLASS(UPrimitiveComponent, USceneComponent, 0, CASTCLASS_UPrimitiveComponent, "/Script/Engine", "Engine")
public:
    // Number of collision channel values a component keeps a response for.
    static constexpr int32 NumCollisionChannels = 32;

    explicit UPrimitiveComponent(const FObjectInitializer& ObjectInitializer);

    // ---- fields ----

    // Drawn only in views of the owner / hidden in views of the owner.
    bool bOnlyOwnerSee = false;
    bool bOwnerNoSee = false;
    bool bGenerateOverlapEvents = true;
    bool bSimulatePhysics = false;
    // An ECollisionEnabled value.
    uint8 CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
    // World time in seconds at which the component was last drawn.
    float LastRenderTime = 0.0f;
    // The response to each channel value; every channel blocks by default.
    ECollisionResponse ResponseToChannels[NumCollisionChannels];
    // The primitives this one overlaps now (each hit's Component names the other side).
    TArray<FOverlapInfo> OverlappingComponents;
    // Broadcast with (other actor, other component, normal impulse, hit) for every blocking hit.
    FDynamicMulticastDelegate OnComponentHit;

    // ---- virtual operations ----

    // The component's own reaction to damage its owner took; nothing in the base.
    virtual void ReceiveComponentDamage(float DamageAmount, const FDamageEvent& DamageEvent, AController* EventInstigator,
                                        AActor* DamageCauser);
    virtual void SetSimulatePhysics(bool bSimulate);
    // The owner switched its collision on or off; the render and physics state follow.
    virtual void OnActorEnableCollisionChanged();
    virtual bool IsSimulatingPhysics(FName BoneName = NAME_None) const override;
    virtual bool IsAnySimulatingPhysics() const override;

    // ---- collision ----

    // The component's setting, NoCollision while the owner's collision is switched off.
    ECollisionEnabled::Type GetCollisionEnabled() const;
    bool IsCollisionEnabled() const { return GetCollisionEnabled() != ECollisionEnabled::NoCollision; }
    void SetCollisionEnabled(ECollisionEnabled::Type NewType);
    // Ignore for a channel value out of range.
    ECollisionResponse GetCollisionResponseToChannel(ECollisionChannel Channel) const;
    void SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse NewResponse);

    // ---- overlaps ----

    // The owners of the overlapped components that are of ClassFilter (any class when null),
    // each once, never this component's owner.
    void GetOverlappingActors(TArray<AActor*>& OutOverlappingActors, UClass* ClassFilter = nullptr) const;
    // The overlapped components, each once.
    void GetOverlappingComponents(TArray<UPrimitiveComponent*>& OutOverlappingComponents) const;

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
    // Hands a blocking hit found by a deferred move to the owner's DeliverBlockingHit.
    virtual void DispatchBlockingHit(AActor& Owner, const FHitResult& BlockingHit) override;
};
