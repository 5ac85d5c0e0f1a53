/*
 * Saves a scene component's world and relative transform when a movement scope opens, so moves
 * made inside it can be undone, and gathers the overlaps and blocking hits those moves report. A
 * deferring scope registers with the component on construction and ends there on destruction. An
 * immediate scope opened inside a deferring one is made to defer. Inner scopes hand their results
 * outward through OnInnerScopeComplete.
 */
#include "Components/ScopedMovementUpdate.h"

#include "Components/SceneComponent.h"
#include "Logging/LogMacros.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogSceneComponent, Log, VeryVerbose);

namespace
{
// Tolerance that IsTransformDirty passes to NearlyEquals when comparing the saved world transform
// with the current one.
constexpr float ScopeTransformTolerance = 1.e-4f;
}

VT_IMPLEMENT_STRUCT(FOverlapInfo, "/Script/Engine", 0,
    VT_PROPERTY(bFromSweep, 0)
    VT_PROPERTY(OverlapInfo, 0))

FScopedMovementUpdate::FScopedMovementUpdate(USceneComponent* Component, EScopedUpdate::Type ScopeBehavior)
    : Owner(Component)
    , bDeferUpdates(ScopeBehavior == EScopedUpdate::DeferredUpdates)
    , bHasValidOverlapsAtEnd(false)
{
    // A null or pending-kill component leaves Owner null, so IsValid fails and the destructor,
    // RevertMove, IsTransformDirty and OnInnerScopeComplete all do nothing.
    if (Component == nullptr || Component->IsPendingKill())
    {
        Owner = nullptr;
        return;
    }

    InitialTransform = Component->ComponentToWorld;
    InitialRelativeLocation = Component->RelativeLocation;
    InitialRelativeRotation = Component->RelativeRotation;
    InitialRelativeScale = Component->RelativeScale3D;

    // Only an immediate scope checks the component's current scope; if that scope defers, this one
    // defers too and registers below.
    if (ScopeBehavior == EScopedUpdate::ImmediateUpdates)
    {
        const FScopedMovementUpdate* Outer = Component->GetCurrentScopedMovement();
        if (Outer != nullptr && Outer->bDeferUpdates)
        {
            VT_LOG(LogSceneComponent, Verbose,
                   TEXT("FScopedMovementUpdate attempting to use immediate updates within deferred scope, will use deferred updates instead."));
            bDeferUpdates = true;
        }
    }

    if (bDeferUpdates)
    {
        Component->BeginScopedMovementUpdate(*this);
    }
}

FScopedMovementUpdate::~FScopedMovementUpdate()
{
    if (bDeferUpdates && IsValid())
    {
        Owner->EndScopedMovementUpdate(*this);
    }
    Owner = nullptr;
}

bool FScopedMovementUpdate::IsValid() const
{
    return Owner != nullptr && !Owner->IsPendingKill();
}

bool FScopedMovementUpdate::IsTransformDirty() const
{
    if (!IsValid())
    {
        return false;
    }
    return !InitialTransform.NearlyEquals(Owner->ComponentToWorld, ScopeTransformTolerance);
}

void FScopedMovementUpdate::RevertMove()
{
    if (!IsValid())
    {
        return;
    }

    bHasValidOverlapsAtEnd = false;
    PendingOverlaps.Empty();
    BlockingHits.Empty();

    // Skipped when within tolerance, so an unmoved component gets no transform propagation or
    // overlap update.
    if (IsTransformDirty())
    {
        Owner->ComponentToWorld = InitialTransform;
        Owner->RelativeLocation = InitialRelativeLocation;
        Owner->RelativeRotation = InitialRelativeRotation;
        Owner->RelativeScale3D = InitialRelativeScale;

        // A deferring scope leaves this to the end of the outermost scope.
        if (!bDeferUpdates)
        {
            Owner->PropagateTransformUpdate(true);
            Owner->UpdateOverlaps(nullptr, true, nullptr);
        }
    }
}

// Overlaps accumulate across calls, while the end-of-move set is replaced by the newest one; a
// null pointer marks that set unknown.
void FScopedMovementUpdate::AppendOverlaps(const TArray<FOverlapInfo>& OtherOverlaps,
                                           const TArray<FOverlapInfo>* OtherOverlapsAtEnd)
{
    PendingOverlaps.Append(OtherOverlaps);
    if (OtherOverlapsAtEnd != nullptr)
    {
        bHasValidOverlapsAtEnd = true;
        OverlapsAtEnd = *OtherOverlapsAtEnd;
    }
    else
    {
        bHasValidOverlapsAtEnd = false;
    }
}

void FScopedMovementUpdate::OnInnerScopeComplete(const FScopedMovementUpdate& InnerScope)
{
    if (!IsValid())
    {
        return;
    }
    AppendOverlaps(InnerScope.PendingOverlaps, InnerScope.GetOverlapsAtEnd());
    for (const FHitResult& Hit : InnerScope.BlockingHits)
    {
        BlockingHits.Add(Hit);
    }
}
