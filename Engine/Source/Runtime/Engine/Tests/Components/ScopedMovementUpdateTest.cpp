/*
 * Tests how a scene component defers movement updates inside FScopedMovementUpdate scopes. Each
 * test moves a mover that has a child attached ten units along Y. Probe counters on both
 * components show when transform and overlap updates actually run. The tests check that a
 * deferring scope holds propagation back until the outermost scope ends, and that an immediate
 * scope nested in a deferring one still defers and hands its overlaps and blocking hits outward.
 * They also check that RevertMove restores the start transform and that a scope on a pending-kill
 * or null component has no owner.
 */
#include "SceneComponentTestSupport.h"

#include "Components/ScopedMovementUpdate.h"
#include "UObject/ScriptStruct.h"
#include "UObject/PropertyIteration.h"
#include "UObject/PropertyContainer.h"
#include "UObject/UObjectGlobals.h"

namespace
{
class ScopedMovementUpdateTest : public SceneComponentTestBase
{
protected:
    // The probe class is built before any component is created. Both components' counters are then
    // zeroed, so each test counts only the updates made after setup.
    void SetUp() override
    {
        SceneComponentTestBase::SetUp();
        USceneProbeComponent::StaticBuildClass();
        Owner = NewActor();
        Mover = NewComponent<USceneProbeComponent>(Owner);
        Child = NewComponent<USceneProbeComponent>(Owner);
        Child->SetRelativeLocation(FVector(0.f, 10.f, 0.f));
        EXPECT_TRUE(Child->AttachTo(Mover));
        Mover->TransformUpdates = Child->TransformUpdates = 0;
        Mover->OverlapUpdates = Child->OverlapUpdates = 0;
    }

    // Sets only Item, so the order of DispatchedHitItems shows the order in which blocking hits
    // were recorded and dispatched.
    static FHitResult HitWithItem(int32 Item)
    {
        FHitResult Hit;
        Hit.Item = Item;
        return Hit;
    }

    AActor* Owner = nullptr;
    USceneProbeComponent* Mover = nullptr;
    USceneProbeComponent* Child = nullptr;
};
} // namespace

// The mover goes to (100,0,0) and back to the origin inside one scope. At the end the transform
// equals the start, so no transform update runs on the mover or the child, but the overlap
// recorded on the way is still processed once.
TEST_F(ScopedMovementUpdateTest, MovingAwayAndBackProcessesOverlapsWithoutPropagation)
{
    {
        FScopedMovementUpdate Scope(Mover);
        ASSERT_TRUE(Mover->IsDeferringMovementUpdates());
        EXPECT_EQ(Mover->GetCurrentScopedMovement(), &Scope);

        Mover->SetRelativeLocation(FVector(100.f, 0.f, 0.f));
        EXPECT_TRUE(Scope.IsTransformDirty());
        // Held back: the child still sits where the mover was.
        EXPECT_TRUE(VectorsNear(Child->GetComponentLocation(), FVector(0.f, 10.f, 0.f)));
        EXPECT_EQ(Mover->TransformUpdates, 0);

        // An overlap touched on the way.
        Scope.AppendOverlaps(TArray<FOverlapInfo>{FOverlapInfo()}, nullptr);
        Mover->SetRelativeLocation(FVector(0.f, 0.f, 0.f));
        // Returning to the start transform clears the dirty state, because the scope compares
        // against where the mover began.
        EXPECT_FALSE(Scope.IsTransformDirty());
        EXPECT_EQ(Mover->OverlapUpdates, 0);
    }
    EXPECT_FALSE(Mover->IsDeferringMovementUpdates());
    EXPECT_EQ(Mover->TransformUpdates, 0);
    EXPECT_EQ(Child->TransformUpdates, 0);
    EXPECT_EQ(Mover->OverlapUpdates, 1);
    EXPECT_EQ(Mover->LastPendingOverlapCount, 1);
}

// Two moves in one scope propagate once, as the net move. The child ends at the mover's 100 on X
// plus its own relative 10 on Y.
TEST_F(ScopedMovementUpdateTest, OutermostScopePropagatesNetMoveOnce)
{
    {
        FScopedMovementUpdate Scope(Mover);
        Mover->SetRelativeLocation(FVector(50.f, 0.f, 0.f));
        Mover->SetRelativeLocation(FVector(100.f, 0.f, 0.f));
        EXPECT_EQ(Mover->TransformUpdates, 0);
    }
    EXPECT_EQ(Mover->TransformUpdates, 1);
    EXPECT_EQ(Child->TransformUpdates, 1);
    EXPECT_EQ(Mover->OverlapUpdates, 1);
    EXPECT_TRUE(VectorsNear(Child->GetComponentLocation(), FVector(100.f, 10.f, 0.f)));
}

TEST_F(ScopedMovementUpdateTest, InnerImmediateScopeDefersAndHandsRecordsOutward)
{
    {
        FScopedMovementUpdate Outer(Mover);
        Outer.AppendBlockingHit(HitWithItem(1));
        {
            FScopedMovementUpdate Inner(Mover, EScopedUpdate::ImmediateUpdates);
            // It defers because an outer deferring scope is already on the stack, even though this
            // scope asked for immediate updates.
            EXPECT_TRUE(Inner.IsDeferringUpdates());
            EXPECT_EQ(Mover->ScopedMovementStack.Num(), 2);
            Mover->SetRelativeLocation(FVector(0.f, 0.f, 40.f));
            const TArray<FOverlapInfo> AtEnd{FOverlapInfo(), FOverlapInfo()};
            // One pending overlap and an end list of two. Both are expected in the outer scope
            // once this scope ends.
            Inner.AppendOverlaps(TArray<FOverlapInfo>{FOverlapInfo()}, &AtEnd);
            Inner.AppendBlockingHit(HitWithItem(2));
            Inner.AppendBlockingHit(HitWithItem(3));
        }
        EXPECT_EQ(Mover->ScopedMovementStack.Num(), 1);
        EXPECT_EQ(Outer.GetPendingOverlaps().Num(), 1);
        ASSERT_NE(Outer.GetOverlapsAtEnd(), nullptr);
        EXPECT_EQ(Outer.GetOverlapsAtEnd()->Num(), 2);
        // Three hits: the outer scope's own item 1, then the inner scope's items 2 and 3, appended
        // after it.
        EXPECT_EQ(Outer.GetBlockingHits().Num(), 3);
        // Nothing ran yet: the inner scope ending is not the outermost one.
        EXPECT_EQ(Mover->TransformUpdates, 0);
        EXPECT_TRUE(Mover->DispatchedHitItems.IsEmpty());
    }
    EXPECT_EQ(Mover->TransformUpdates, 1);
    EXPECT_EQ(Mover->OverlapUpdates, 1);
    EXPECT_TRUE(Mover->bLastHadOverlapsAtEnd);
    // Dispatch happens only at the outermost end, in recorded order: the outer hit first, then the
    // inner hits in the order they were appended.
    EXPECT_EQ(Mover->DispatchedHitItems, (TArray<int32>{1, 2, 3}));
}

// With no deferring scope outside it, an immediate scope does not defer, so the move updates the
// transform at once.
TEST_F(ScopedMovementUpdateTest, ImmediateScopeAloneDoesNotDefer)
{
    FScopedMovementUpdate Scope(Mover, EScopedUpdate::ImmediateUpdates);
    EXPECT_FALSE(Scope.IsDeferringUpdates());
    EXPECT_FALSE(Mover->IsDeferringMovementUpdates());
    Mover->SetRelativeLocation(FVector(1.f, 2.f, 3.f));
    EXPECT_EQ(Mover->TransformUpdates, 1);
}

TEST_F(ScopedMovementUpdateTest, RevertMoveRestoresStart)
{
    // An immediate scope restores and propagates at once.
    {
        FScopedMovementUpdate Scope(Mover, EScopedUpdate::ImmediateUpdates);
        Mover->SetRelativeLocationAndRotation(FVector(30.f, 0.f, 0.f), FRotator(0.f, 90.f, 0.f));
        Mover->SetRelativeScale3D(FVector(2.f));
        Scope.AppendBlockingHit(HitWithItem(5));
        // The count is taken after the moves, which already propagated under the immediate scope,
        // so the check below counts only the revert's own update.
        const int32 Updates = Mover->TransformUpdates;
        Scope.RevertMove();
        EXPECT_EQ(Mover->RelativeLocation, FVector(0.f));
        EXPECT_EQ(Mover->RelativeScale3D, FVector(1.f));
        EXPECT_TRUE(TransformsNear(Mover->ComponentToWorld, FTransform::Identity));
        EXPECT_EQ(Mover->TransformUpdates, Updates + 1);
        EXPECT_TRUE(VectorsNear(Child->GetComponentLocation(), FVector(0.f, 10.f, 0.f)));
        // Reverting also drops the blocking hits recorded so far.
        EXPECT_EQ(Scope.GetBlockingHits().Num(), 0);
    }

    // A deferring scope restores and leaves the update to its end, where nothing is dirty.
    Mover->TransformUpdates = 0;
    {
        FScopedMovementUpdate Scope(Mover);
        Mover->SetRelativeLocation(FVector(0.f, 0.f, 99.f));
        Scope.AppendBlockingHit(HitWithItem(9));
        Scope.RevertMove();
        // After the revert the transform equals the start, so the scope's end has nothing dirty to
        // propagate, and hit 9 was dropped, so nothing is dispatched.
        EXPECT_FALSE(Scope.IsTransformDirty());
        EXPECT_EQ(Mover->TransformUpdates, 0);
    }
    EXPECT_EQ(Mover->TransformUpdates, 0);
    EXPECT_TRUE(Mover->DispatchedHitItems.IsEmpty());
}

// A scope on a pending-kill component takes no owner, so it neither defers nor processes overlaps
// at its end, and RevertMove on it does nothing visible.
TEST_F(ScopedMovementUpdateTest, ScopeOfPendingKillComponentDoesNothing)
{
    USceneProbeComponent* Doomed = NewComponent<USceneProbeComponent>(Owner);
    Doomed->MarkPendingKill();
    {
        FScopedMovementUpdate Scope(Doomed);
        EXPECT_EQ(Scope.GetOwner(), nullptr);
        EXPECT_FALSE(Doomed->IsDeferringMovementUpdates());
        EXPECT_FALSE(Scope.IsTransformDirty());
        Scope.RevertMove();
    }
    EXPECT_EQ(Doomed->OverlapUpdates, 0);

    FScopedMovementUpdate NoComponent(nullptr);
    EXPECT_EQ(NoComponent.GetOwner(), nullptr);
}

// Looks the OverlapInfo struct up by name in any package. It then checks that the struct has a
// bFromSweep property and a property named OverlapInfo that is a struct property.
TEST_F(ScopedMovementUpdateTest, OverlapInfoIsReflectedStruct)
{
    UScriptStruct* Struct = FindObject<UScriptStruct>(ANY_PACKAGE, TEXT("OverlapInfo"));
    ASSERT_NE(Struct, nullptr);
    EXPECT_EQ(Struct->GetName(), FString(TEXT("OverlapInfo")));
    EXPECT_NE(Struct->LookUpProperty(FName(TEXT("bFromSweep"))), nullptr);
    EXPECT_NE(Cast<UStructProperty>(Struct->LookUpProperty(FName(TEXT("OverlapInfo")))), nullptr);
}
