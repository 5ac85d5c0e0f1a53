// FScopedMovementUpdate: a stack-lived scope that holds back a scene component's transform
// propagation and overlap updates while a movement routine moves it several times.
//
// A deferring scope sits on its component's ScopedMovementStack from construction to
// destruction. Moves made meanwhile record their overlaps and blocking hits here instead of
// acting on them; when the outermost scope ends, the net transform change is propagated
// once, overlaps are updated once and the blocking hits are dispatched in the order they
// were recorded. An inner scope hands its records to the scope around it.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/ContainerAllocation.h"
#include "Engine/EngineTypes.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector.h"

class USceneComponent;

// One overlap met by a move: the hit that found it and whether a sweep found it.
struct FOverlapInfo
{
    bool bFromSweep = false;
    FHitResult OverlapInfo;

    // The same component (weak-pointer equality) and the same body index (the hit's Item).
    bool operator==(const FOverlapInfo& Other) const
    {
        return OverlapInfo.Component == Other.OverlapInfo.Component && OverlapInfo.Item == Other.OverlapInfo.Item;
    }
};
VT_REFLECTED_STRUCT(FOverlapInfo)

namespace EScopedUpdate
{
    enum Type : uint8
    {
        ImmediateUpdates = 0,
        DeferredUpdates = 1,
    };
}

class FScopedMovementUpdate
{
public:
    explicit FScopedMovementUpdate(USceneComponent* Component, EScopedUpdate::Type ScopeBehavior = EScopedUpdate::DeferredUpdates);
    // Ends a deferring scope on its component.
    ~FScopedMovementUpdate();

    FScopedMovementUpdate(const FScopedMovementUpdate&) = delete;
    FScopedMovementUpdate& operator=(const FScopedMovementUpdate&) = delete;

    // The component is present and not pending kill.
    bool IsValid() const;
    USceneComponent* GetOwner() const { return Owner; }
    bool IsDeferringUpdates() const { return bDeferUpdates; }
    // The owner's world transform differs from the one at opening by more than 1e-4.
    bool IsTransformDirty() const;
    // Puts the owner back where the scope found it; an immediate scope propagates at once.
    void RevertMove();
    // Appends overlaps met; with end overlaps they become the overlaps at the end position.
    void AppendOverlaps(const TArray<FOverlapInfo>& OtherOverlaps, const TArray<FOverlapInfo>* OtherOverlapsAtEnd);
    // Takes over the records of an inner scope that ended.
    void OnInnerScopeComplete(const FScopedMovementUpdate& InnerScope);
    // Records a blocking hit, dispatched when the outermost scope ends.
    void AppendBlockingHit(const FHitResult& Hit) { BlockingHits.Add(Hit); }

    const TArray<FOverlapInfo>& GetPendingOverlaps() const { return PendingOverlaps; }
    // The overlaps at the end position, or null when they are not known.
    const TArray<FOverlapInfo>* GetOverlapsAtEnd() const { return bHasValidOverlapsAtEnd ? &OverlapsAtEnd : nullptr; }
    const TArray<FHitResult, TInlineStorageAllocator<2>>& GetBlockingHits() const { return BlockingHits; }

private:
    friend class USceneComponent;

    USceneComponent* Owner;
    bool bDeferUpdates;
    bool bHasValidOverlapsAtEnd;
    FTransform InitialTransform;
    FVector InitialRelativeLocation;
    FRotator InitialRelativeRotation;
    FVector InitialRelativeScale;
    TArray<FOverlapInfo> PendingOverlaps;
    TArray<FOverlapInfo> OverlapsAtEnd;
    TArray<FHitResult, TInlineStorageAllocator<2>> BlockingHits;
};
