/*
 * Tests USceneComponent behaviour: how world transforms are composed and inverted, which
 * attachments are refused and with what PIE texts, how mobility and visibility spread through a
 * tree, and the replicated property list and client-side repair of received attachments. Further
 * tests cover cutting attachment cycles that arrive by loading or registration, root promotion on
 * destruction, instance data capture, bounds, physics volume tracking and the loading of old
 * serialized fields. Each test makes its components and actors through the SceneComponentTestBase
 * helpers. The fixture's SetUp builds the probe component class after the base set-up, and log and
 * PIE captures are scoped to a test or loop round and read back after the calls under test.
 */
#include "SceneComponentTestSupport.h"

#include "Components/ScopedMovementUpdate.h"
#include "GameFramework/PhysicsVolume.h"
#include "Net/RepLayout.h"
#include "Serialization/MemoryArchive.h"
#include "UObject/CoreNet.h"
#include "UObject/Class.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyIteration.h"
#include "UObject/ReflectionTraits.h"

// Reflection implementation for USceneProbeComponent, whose class the fixture builds in SetUp
// before any test creates one.
VT_IMPLEMENT_CLASS(USceneProbeComponent, UObject)

namespace
{
class SceneComponentTest : public SceneComponentTestBase
{
protected:
    void SetUp() override
    {
        SceneComponentTestBase::SetUp();
        // Built after the base set-up so NewComponent<USceneProbeComponent> can create instances
        // in every test.
        USceneProbeComponent::StaticBuildClass();
    }
};

// Shared quarter turn about Z: it maps local +X to world +Y and local +Y to world -X, which the
// worked numbers below rely on.
const FQuat Yaw90 = FRotator(0.f, 90.f, 0.f).Quaternion();
} // namespace

// ---------------------------------------------------------------------------------------
// Transforms

TEST_F(SceneComponentTest, WorldTransformFollowsParentSocketPerAbsoluteBit)
{
    struct FCase
    {
        bool bAbsLocation, bAbsRotation, bAbsScale;
        FVector ExpectedLocation;
        float ExpectedYaw;
        FVector ExpectedScale;
    };
    // Parent at (100, 0, 0), yawed 90 degrees, scale 2; child relative (10, 0, 0), yaw 10, scale 3.
    const FCase Cases[] = {
        {false, false, false, FVector(100.f, 20.f, 0.f), 100.f, FVector(6.f)},
        {true, false, false, FVector(10.f, 0.f, 0.f), 100.f, FVector(6.f)},
        {false, true, false, FVector(100.f, 20.f, 0.f), 10.f, FVector(6.f)},
        {false, false, true, FVector(100.f, 20.f, 0.f), 100.f, FVector(3.f)},
    };
    // Default case traced: child (10,0,0) scaled by 2 is (20,0,0), turned 90 degrees it is
    // (0,20,0), plus the parent's (100,0,0) gives (100,20,0); yaw 90+10=100; scale 2*3=6. Each
    // absolute bit replaces only its own part with the relative value: location (10,0,0), yaw 10
    // or scale 3.
    for (const FCase& C : Cases)
    {
        // Fresh components each round, so no absolute bit or parent carries over into the next
        // case.
        USceneComponent* Parent = NewComponent();
        Parent->SetRelativeTransform(FTransform(Yaw90, FVector(100.f, 0.f, 0.f), FVector(2.f)));
        USceneComponent* Child = NewComponent();
        // The bits are set before AttachTo so the world transform computed during the attach
        // already honours them.
        Child->SetAbsolute(C.bAbsLocation, C.bAbsRotation, C.bAbsScale);
        Child->RelativeLocation = FVector(10.f, 0.f, 0.f);
        Child->RelativeRotation = FRotator(0.f, 10.f, 0.f);
        Child->RelativeScale3D = FVector(3.f);
        // The relative fields were written directly and the attach keeps them, so the checked
        // world values derive from them.
        ASSERT_TRUE(Child->AttachTo(Parent));

        EXPECT_TRUE(VectorsNear(Child->GetComponentLocation(), C.ExpectedLocation)) << C.bAbsLocation;
        EXPECT_NEAR(Child->GetComponentRotation().Yaw, C.ExpectedYaw, 1.e-3f);
        EXPECT_TRUE(VectorsNear(Child->GetComponentScale(), C.ExpectedScale));
    }
}

TEST_F(SceneComponentTest, WorldSettersConvertIntoParentSpace)
{
    USceneComponent* Parent = NewComponent();
    Parent->SetRelativeTransform(FTransform(Yaw90, FVector(100.f, 0.f, 0.f), FVector(2.f)));
    USceneComponent* Child = NewComponent();
    ASSERT_TRUE(Child->AttachTo(Parent));

    // Inverse of the parent: (100,50,10) minus (100,0,0) is (0,50,10); undoing the 90 degree yaw
    // gives (50,0,10); dividing by scale 2 gives the relative (25,0,5).
    Child->SetWorldLocation(FVector(100.f, 50.f, 10.f));
    EXPECT_TRUE(VectorsNear(Child->GetComponentLocation(), FVector(100.f, 50.f, 10.f)));
    EXPECT_TRUE(VectorsNear(Child->RelativeLocation, FVector(25.f, 0.f, 5.f)));

    // Rotation and scale convert the same way: yaw 135-90 = 45 and scale 4/2 = 2.
    Child->SetWorldRotation(FRotator(0.f, 135.f, 0.f));
    EXPECT_NEAR(Child->GetComponentRotation().Yaw, 135.f, 1.e-3f);
    EXPECT_NEAR(Child->RelativeRotation.Yaw, 45.f, 1.e-3f);

    Child->SetWorldScale3D(FVector(4.f));
    EXPECT_TRUE(VectorsNear(Child->RelativeScale3D, FVector(2.f)));
    EXPECT_TRUE(VectorsNear(Child->GetComponentScale(), FVector(4.f)));

    const FTransform Target(FRotator(0.f, -30.f, 0.f).Quaternion(), FVector(-5.f, 7.f, 1.f), FVector(1.f));
    // A whole world transform goes through parent space and comes back to the same world value
    // within tolerance.
    Child->SetWorldTransform(Target);
    EXPECT_TRUE(TransformsNear(Child->ComponentToWorld, Target));

    // A zero parent scale makes the inverse 0 on that axis instead of dividing by zero.
    Parent->SetRelativeScale3D(FVector(0.f, 1.f, 1.f));
    // Y and Z still divide by 1 and give 3; only X collapses to 0.
    Child->SetWorldScale3D(FVector(3.f));
    EXPECT_TRUE(VectorsNear(Child->RelativeScale3D, FVector(0.f, 3.f, 3.f)));
}

TEST_F(SceneComponentTest, CoreSetterIgnoresChangesBelowTolerance)
{
    USceneProbeComponent* Component = NewComponent<USceneProbeComponent>();
    Component->SetRelativeLocationAndRotation(FVector(1.f, 2.f, 3.f), FRotator(0.f, 180.f, 0.f));
    // Baseline taken after a real move, so later checks see only updates caused by the next calls.
    const int32 Updates = Component->TransformUpdates;

    FHitResult Hit;
    Hit.Time = 0.25f;
    Hit.Item = 7;
    // -180 is 180 once the difference is normalised.
    Component->SetRelativeLocationAndRotation(FVector(1.00005f, 2.f, 3.f), FRotator(0.f, -180.f, 0.f), false, &Hit);
    // A location change of 0.00005 and a yaw that normalises to the same value fall below the
    // tolerance, so no update runs.
    EXPECT_EQ(Component->TransformUpdates, Updates);
    // Even so the out-hit is overwritten: Time becomes 1 and Item 0, whatever the caller put
    // there.
    EXPECT_EQ(Hit.Time, 1.f);
    EXPECT_EQ(Hit.Item, 0);

    // A 0.001 step exceeds the tolerance and counts as exactly one update.
    Component->SetRelativeLocationAndRotation(FVector(1.001f, 2.f, 3.f), FRotator(0.f, 180.f, 0.f));
    EXPECT_EQ(Component->TransformUpdates, Updates + 1);
    EXPECT_NEAR(Component->GetComponentLocation().X, 1.001f, 1.e-6f);
}

TEST_F(SceneComponentTest, RelativeAndWorldAddersAndScale)
{
    USceneComponent* Component = NewComponent();
    Component->SetRelativeRotation(FRotator(0.f, 90.f, 0.f));
    // Local offsets turn with the component: (10,0,0) under a yaw of 90 becomes (0,10,0) in the
    // relative location.
    Component->AddLocalOffset(FVector(10.f, 0.f, 0.f));
    EXPECT_TRUE(VectorsNear(Component->RelativeLocation, FVector(0.f, 10.f, 0.f)));

    // World offsets are not rotated: (0,10,0) plus (1,1,1) is (1,11,1).
    Component->AddWorldOffset(FVector(1.f, 1.f, 1.f));
    EXPECT_TRUE(VectorsNear(Component->GetComponentLocation(), FVector(1.f, 11.f, 1.f)));

    // Yaw 90 plus a world yaw of 45 gives 135.
    Component->AddWorldRotation(FRotator(0.f, 45.f, 0.f));
    EXPECT_NEAR(Component->GetComponentRotation().Yaw, 135.f, 1.e-3f);

    // Whole turns change nothing but the hit.
    Component->AddLocalRotation(FRotator(360.f, -720.f, 0.f));
    EXPECT_NEAR(Component->GetComponentRotation().Yaw, 135.f, 1.e-3f);

    Component->SetRelativeScale3D(FVector(2.f));
    // The world scale afterwards is 1, neither the set 2 nor 2*7; the translation still adds, so Z
    // goes from 1 to 6 while X and Y stay.
    Component->AddWorldTransform(FTransform(FQuat(0.f, 0.f, 0.f, 1.f), FVector(0.f, 0.f, 5.f), FVector(7.f)));
    EXPECT_TRUE(VectorsNear(Component->GetComponentScale(), FVector(1.f)));
    EXPECT_TRUE(VectorsNear(Component->GetComponentLocation(), FVector(1.f, 11.f, 6.f)));

    // One NaN or infinite axis rejects the whole vector: all three axes become 1, not only the bad
    // one.
    Component->SetRelativeScale3D(FVector(NAN, 2.f, 2.f));
    EXPECT_EQ(Component->RelativeScale3D, FVector(1.f, 1.f, 1.f));
    Component->SetRelativeScale3D(FVector(INFINITY, 2.f, 2.f));
    EXPECT_EQ(Component->RelativeScale3D, FVector(1.f, 1.f, 1.f));

    // Without a parent an identity relative transform gives an identity world transform.
    Component->ResetRelativeTransform();
    EXPECT_TRUE(TransformsNear(Component->ComponentToWorld, FTransform::Identity));
}

TEST_F(SceneComponentTest, DirectionVectorsIgnoreScaleAndTranslation)
{
    USceneComponent* Component = NewComponent();
    // Scale 2 and the translation do not reach the direction vectors, which stay unit length.
    Component->SetRelativeTransform(FTransform(FQuat(0.f, 0.f, 0.f, 1.f), FVector(-40.f, 3.f, 9.f), FVector(2.f)));
    EXPECT_TRUE(VectorsNear(Component->GetForwardVector(), FVector(1.f, 0.f, 0.f), 1.e-6f));
    EXPECT_TRUE(VectorsNear(Component->GetUpVector(), FVector(0.f, 0.f, 1.f), 1.e-6f));
    // After a yaw of 90, forward is +Y and right is -X, as with Yaw90.
    Component->SetRelativeRotation(FRotator(0.f, 90.f, 0.f));
    EXPECT_TRUE(VectorsNear(Component->GetForwardVector(), FVector(0.f, 1.f, 0.f), 1.e-5f));
    EXPECT_TRUE(VectorsNear(Component->GetRightVector(), FVector(-1.f, 0.f, 0.f), 1.e-5f));
}

// ---------------------------------------------------------------------------------------
// Attachment

TEST_F(SceneComponentTest, RefusedAttachmentsLeaveComponentAndWritePIEMessages)
{
    // Four ways AttachTo refuses; the first three write one PIE message each, a class default
    // object as target writes none.
    enum class ERefusal
    {
        Self,
        Cycle,
        StaticUnderMovable,
        Template,
    };
    struct FCase
    {
        ERefusal Refusal;
        const TCHAR* MessageStart;
    };
    const FCase Cases[] = {
        {ERefusal::Self, TEXT("AttachTo: '")},
        {ERefusal::Cycle, TEXT("AttachTo: '")},
        {ERefusal::StaticUnderMovable, TEXT("AttachTo: '")},
        {ERefusal::Template, nullptr},
    };
    for (const FCase& C : Cases)
    {
        FPIELogCapture Log;
        USceneComponent* Component = NewComponent();
        USceneComponent* Parent = NewComponent();
        USceneComponent* OldParent = NewComponent();
        // Start from a valid attachment so each refusal can be checked to leave the old parent
        // link and child list untouched.
        ASSERT_TRUE(Component->AttachTo(OldParent));

        // Parent is the target unless a case changes it.
        USceneComponent* Target = Parent;
        FString Expected;
        switch (C.Refusal)
        {
        case ERefusal::Self:
            Target = Component;
            Expected = FString(TEXT("AttachTo: '")) + Component->GetPathName() + TEXT("' cannot be attached to itself. Aborting.");
            break;
        case ERefusal::Cycle:
            // Parent now hangs under Component, so attaching Component to Parent would close a
            // loop; the message names the would-be parent first.
            ASSERT_TRUE(Parent->AttachTo(Component));
            Expected = FString(TEXT("AttachTo: '")) + Parent->GetPathName() + TEXT("' already attached to '")
                + Component->GetPathName() + TEXT("', would form cycle. Aborting.");
            break;
        case ERefusal::StaticUnderMovable:
            // Component becomes static while Parent keeps its mobility; the expected text keeps
            // its blank before the comma and must match exactly.
            Component->Mobility = EComponentMobility::Static;
            Expected = FString(TEXT("AttachTo: '")) + Parent->GetPathName() + TEXT("' is not static , cannot attach '")
                + Component->GetPathName() + TEXT("' which is static to it. Aborting.");
            break;
        case ERefusal::Template:
            // The target is the class default object, and this refusal is silent.
            Target = USceneComponent::StaticClass()->GetDefaultObject<USceneComponent>();
            break;
        }

        // Copied before the call so the comparison below sees the list as it was.
        const TArray<USceneComponent*> OldChildren = OldParent->AttachChildren;
        EXPECT_FALSE(Component->AttachTo(Target));
        EXPECT_EQ(Component->AttachParent, OldParent);
        EXPECT_EQ(OldParent->AttachChildren, OldChildren);

        // Only this round's texts, since Log lives inside the loop.
        const TArray<FString> Texts = Log.PIETexts();
        if (C.MessageStart == nullptr)
        {
            EXPECT_EQ(Texts.Num(), 0);
        }
        else
        {
            ASSERT_EQ(Texts.Num(), 1);
            EXPECT_EQ(Utf8(Texts[0]), Utf8(Expected));
        }
    }
}

TEST_F(SceneComponentTest, RefusalTextsAreLocalisedUnderSceneComponentNamespace)
{
    // One component fills every argument: only the presence of each key under the SceneComponent
    // namespace is checked, not the wording.
    const USceneComponent* Component = NewComponent();
    struct FCase
    {
        FText Text;
        const TCHAR* Key;
    };
    const FCase Cases[] = {
        {USceneComponent::MakeAttachToSelfWarning(Component), TEXT("AttachToSelfWarning")},
        {USceneComponent::MakeAttachCycleWarning(Component, Component), TEXT("AttachCycleWarning")},
        {USceneComponent::MakeNoStaticToDynamicWarning(Component, Component), TEXT("NoStaticToDynamicWarning")},
    };
    for (const FCase& C : Cases)
    {
        FText Registered;
        // Registered is an out parameter; its text is not checked.
        EXPECT_TRUE(FText::FindInLocalizationTable(TEXT("SceneComponent"), C.Key, Registered)) << Utf8(C.Key);
    }
}

TEST_F(SceneComponentTest, StaticChildMayJoinMovableParentDuringUserConstruction)
{
    FPIELogCapture Log;
    AActor* Owner = NewActor();
    USceneComponent* Parent = NewComponent(Owner);
    USceneComponent* Child = NewComponent(Owner);
    Child->Mobility = EComponentMobility::Static;

    // The flag is raised only around the call; while it is set the static-under-movable refusal
    // does not apply, and the link stays after it is lowered.
    Owner->bRunningUserConstructionScript = true;
    EXPECT_TRUE(Child->AttachTo(Parent));
    Owner->bRunningUserConstructionScript = false;
    EXPECT_EQ(Child->AttachParent, Parent);

    // Movable under static is always allowed.
    USceneComponent* StaticParent = NewComponent();
    StaticParent->Mobility = EComponentMobility::Static;
    USceneComponent* Movable = NewComponent();
    EXPECT_TRUE(Movable->AttachTo(StaticParent));
    // Neither attachment wrote a PIE message.
    EXPECT_EQ(Log.PIETexts().Num(), 0);
}

TEST_F(SceneComponentTest, AttachRulesKeepOrSnapThePlacement)
{
    USceneComponent* Parent = NewComponent();
    Parent->SetRelativeTransform(FTransform(Yaw90, FVector(50.f, 0.f, 0.f), FVector(2.f)));

    // KeepWorldPosition: the world transform does not move.
    USceneComponent* Kept = NewComponent();
    Kept->SetRelativeTransform(FTransform(FRotator(10.f, 20.f, 0.f).Quaternion(), FVector(1.f, 2.f, 3.f), FVector(4.f)));
    const FTransform Before = Kept->ComponentToWorld;
    // KeepWorldPosition derives the relative values from the world ones: the relative scale is 4/2
    // = 2.
    ASSERT_TRUE(Kept->AttachTo(Parent, NAME_None, EAttachLocation::KeepWorldPosition));
    EXPECT_TRUE(TransformsNear(Kept->ComponentToWorld, Before));
    EXPECT_TRUE(VectorsNear(Kept->RelativeScale3D, FVector(2.f)));

    // SnapToTarget: zero relative location and rotation, placed on the socket.
    USceneComponent* Snapped = NewComponent();
    Snapped->SetRelativeLocationAndRotation(FVector(9.f, 9.f, 9.f), FRotator(0.f, 33.f, 0.f));
    // SnapTo zeroes the relative location and rotation, so the child sits at the parent's origin
    // (50,0,0) with yaw 90.
    ASSERT_TRUE(Snapped->SnapTo(Parent));
    EXPECT_EQ(Snapped->RelativeLocation, FVector(0.f));
    EXPECT_EQ(Snapped->RelativeRotation, FRotator(0.f));
    EXPECT_TRUE(VectorsNear(Snapped->GetComponentLocation(), FVector(50.f, 0.f, 0.f)));
    EXPECT_NEAR(Snapped->GetComponentRotation().Yaw, 90.f, 1.e-3f);

    // KeepRelativeOffset: the relative fields stay.
    USceneComponent* Relative = NewComponent();
    Relative->SetRelativeLocation(FVector(5.f, 0.f, 0.f));
    // KeepRelativeOffset keeps (5,0,0): scaled by 2 it is (10,0,0), turned it is (0,10,0), plus
    // (50,0,0) gives (50,10,0).
    ASSERT_TRUE(Relative->AttachTo(Parent, NAME_None, EAttachLocation::KeepRelativeOffset));
    EXPECT_EQ(Relative->RelativeLocation, FVector(5.f, 0.f, 0.f));
    EXPECT_TRUE(VectorsNear(Relative->GetComponentLocation(), FVector(50.f, 10.f, 0.f)));

    // Detaching with the world position kept turns the world values into relative ones.
    Relative->DetachFromParent(true);
    EXPECT_EQ(Relative->AttachParent, nullptr);
    EXPECT_FALSE(Parent->AttachChildren.Contains(Relative));
    EXPECT_TRUE(VectorsNear(Relative->RelativeLocation, FVector(50.f, 10.f, 0.f)));
    EXPECT_TRUE(VectorsNear(Relative->GetComponentLocation(), FVector(50.f, 10.f, 0.f)));
}

TEST_F(SceneComponentTest, ReattachingKeepsChildIndexAndSameAttachIsNoOp)
{
    USceneComponent* Parent = NewComponent();
    USceneComponent* A = NewComponent();
    USceneComponent* B = NewComponent();
    USceneComponent* C = NewComponent();
    ASSERT_TRUE(A->AttachTo(Parent));
    ASSERT_TRUE(B->AttachTo(Parent));
    ASSERT_TRUE(C->AttachTo(Parent));

    // Attaching to the current parent with the same socket succeeds and changes nothing.
    EXPECT_TRUE(B->AttachTo(Parent));
    // A socket change on the same parent updates AttachSocketName but keeps B at index 1 instead
    // of moving it to the end.
    ASSERT_TRUE(B->AttachTo(Parent, FName(TEXT("Muzzle"))));
    EXPECT_EQ(B->AttachSocketName, FName(TEXT("Muzzle")));
    ASSERT_EQ(Parent->AttachChildren.Num(), 3);
    EXPECT_EQ(Parent->AttachChildren[1], B);

    EXPECT_EQ(Parent->GetNumChildrenComponents(), 3);
    EXPECT_EQ(Parent->GetChildComponent(2), C);
    // Indices outside 0..2, -1 included, give null.
    EXPECT_EQ(Parent->GetChildComponent(3), nullptr);
    EXPECT_EQ(Parent->GetChildComponent(-1), nullptr);
}

TEST_F(SceneComponentTest, ChainQueries)
{
    AActor* Owner = NewActor();
    USceneComponent* Root = NewComponent(Owner);
    // Only Root has an owner; the others reach Owner through the top of the chain.
    USceneComponent* Mid = NewComponent();
    USceneComponent* Leaf = NewComponent();
    USceneComponent* Sibling = NewComponent();
    ASSERT_TRUE(Mid->AttachTo(Root));
    ASSERT_TRUE(Sibling->AttachTo(Root));
    ASSERT_TRUE(Leaf->AttachTo(Mid));

    EXPECT_EQ(Leaf->GetAttachTop(), Root);
    EXPECT_EQ(Root->GetAttachTop(), Root);
    EXPECT_EQ(Leaf->GetAttachTopOwner(), Owner);
    EXPECT_TRUE(Leaf->IsAttachedTo(Root));
    EXPECT_FALSE(Root->IsAttachedTo(Leaf));

    TArray<USceneComponent*> Parents;
    // Nearest parent first: Mid, then Root.
    Leaf->GetParentComponents(Parents);
    EXPECT_EQ(Parents, (TArray<USceneComponent*>{Mid, Root}));

    TArray<USceneComponent*> Children;
    // Direct children only, in attach order.
    Root->GetChildrenComponents(false, Children);
    EXPECT_EQ(Children, (TArray<USceneComponent*>{Mid, Sibling}));
    // The call resets Children instead of appending: the result has three entries, not five, with
    // the grandchild after the direct children.
    Root->GetChildrenComponents(true, Children);
    EXPECT_EQ(Children, (TArray<USceneComponent*>{Mid, Sibling, Leaf}));

    // A chain whose top has no owner actor.
    USceneComponent* Loose = NewComponent();
    // The parent is made without an owner, so the top of this chain has none and the query gives
    // null.
    ASSERT_TRUE(Loose->AttachTo(NewComponent()));
    EXPECT_EQ(Loose->GetAttachTopOwner(), nullptr);
}

// ---------------------------------------------------------------------------------------
// Mobility and visibility

TEST_F(SceneComponentTest, MovableReachesSubtreeStaticStaysOnComponent)
{
    USceneComponent* Root = NewComponent();
    USceneComponent* Child = NewComponent();
    USceneComponent* Grandchild = NewComponent();
    Root->Mobility = Child->Mobility = Grandchild->Mobility = EComponentMobility::Static;
    ASSERT_TRUE(Child->AttachTo(Root));
    ASSERT_TRUE(Grandchild->AttachTo(Child));

    // Movable spreads down: child and grandchild become movable though they were static.
    Root->SetMobility(EComponentMobility::Movable);
    EXPECT_EQ(Child->Mobility, EComponentMobility::Movable);
    EXPECT_EQ(Grandchild->Mobility, EComponentMobility::Movable);

    // Going back to static changes only the root; descendants stay movable.
    Root->SetMobility(EComponentMobility::Static);
    EXPECT_EQ(Root->Mobility, EComponentMobility::Static);
    EXPECT_EQ(Child->Mobility, EComponentMobility::Movable);
    EXPECT_EQ(Grandchild->Mobility, EComponentMobility::Movable);

    // Stationary does not spread either.
    Root->SetMobility(EComponentMobility::Stationary);
    EXPECT_EQ(Child->Mobility, EComponentMobility::Movable);
}

TEST_F(SceneComponentTest, VisibilityPropagatesToEveryDescendant)
{
    USceneComponent* Root = NewComponent();
    TArray<USceneComponent*> Descendants;
    USceneComponent* Parent = Root;
    // Builds a chain of pairs: Root gets two children, the second of them gets two, and so on, six
    // descendants over three levels.
    for (int32 Depth = 0; Depth < 3; ++Depth)
    {
        for (int32 Index = 0; Index < 2; ++Index)
        {
            USceneComponent* Child = NewComponent();
            ASSERT_TRUE(Child->AttachTo(Parent));
            Descendants.Add(Child);
        }
        Parent = Descendants.Last();
    }

    // With the second argument false only the root changes.
    Root->SetVisibility(false, false);
    EXPECT_FALSE(Root->bVisible);
    for (USceneComponent* Each : Descendants)
    {
        EXPECT_TRUE(Each->bVisible);
    }

    Root->SetVisibility(false, true);
    for (USceneComponent* Each : Descendants)
    {
        EXPECT_FALSE(Each->bVisible);
    }
    // Toggling flips the hidden root back to visible and, with propagation, every hidden
    // descendant too.
    Root->ToggleVisibility(true);
    for (USceneComponent* Each : Descendants)
    {
        EXPECT_TRUE(Each->bVisible);
        EXPECT_TRUE(Each->IsVisible());
    }

    // Hidden-in-game reaches primitive descendants only; these are not primitives.
    Root->SetHiddenInGame(true, true);
    EXPECT_TRUE(Root->bHiddenInGame);
    // bHiddenInGame alone makes IsVisible false although bVisible is true.
    EXPECT_FALSE(Root->IsVisible());
    for (USceneComponent* Each : Descendants)
    {
        EXPECT_FALSE(Each->bHiddenInGame);
    }
}

TEST_F(SceneComponentTest, RenderTestsInGameWorld)
{
    UWorld* World = NewGameWorld();
    AActor* Owner = NewActor();
    USceneComponent* Component = NewComponent(Owner);
    // Registered in a game world; the checks below depend on the world kind and the owner's hidden
    // flag.
    Component->RegisterComponentWithWorld(World);
    ASSERT_TRUE(Component->IsRegistered());

    Component->bVisible = false;
    // MayRender ignores bVisible, while ShouldRender also needs it.
    EXPECT_TRUE(Component->MayRender());
    EXPECT_FALSE(Component->ShouldRender());
    Component->bVisible = true;
    EXPECT_TRUE(Component->ShouldRender());
    Owner->bHidden = true;
    // A hidden owner blocks MayRender.
    EXPECT_FALSE(Component->MayRender());
    Owner->bHidden = false;

    // In an editor world MayRender is false; the kind is restored before unregistering.
    World->WorldKind = EWorldKind::Editor;
    EXPECT_FALSE(Component->MayRender());
    World->WorldKind = EWorldKind::Game;
    Component->UnregisterComponent();
}

// ---------------------------------------------------------------------------------------
// Replication

TEST_F(SceneComponentTest, ReplicatedListIsBaseListFollowedByNine)
{
    USceneComponent* Component = NewComponent();
    TArray<FLifetimeProperty> Base;
    // The qualified call runs only the parent's version, giving the base list the scene component
    // extends.
    Component->UActorComponent::GetLifetimeReplicatedProps(Base);
    TArray<FLifetimeProperty> Props;
    Component->GetLifetimeReplicatedProps(Props);
    // The nine scene entries follow the base entries, in the order of Expected.
    ASSERT_EQ(Props.Num(), Base.Num() + 9);

    UClass* Class = USceneComponent::StaticClass();
    const TCHAR* const Expected[] = {
        TEXT("bAbsoluteLocation"), TEXT("bAbsoluteRotation"), TEXT("bAbsoluteScale"),
        TEXT("bVisible"),          TEXT("AttachParent"),      TEXT("AttachSocketName"),
        TEXT("RelativeLocation"),  TEXT("RelativeRotation"),  TEXT("RelativeScale3D"),
    };
    for (int32 Index = 0; Index < 9; ++Index)
    {
        const FLifetimeProperty& Entry = Props[Base.Num() + Index];
        // All nine have condition 0 and notify condition 0.
        EXPECT_EQ(Entry.Condition, 0);
        EXPECT_EQ(Entry.RepNotifyCondition, 0);
        // Each entry's RepIndex must match the reflected field's RepIndex, so Expected also fixes
        // the order the list is built in.
        EXPECT_EQ(FindFieldOrFatal(Class, FName(Expected[Index]))->RepIndex, Entry.RepIndex) << Utf8(Expected[Index]);
    }
    // Two notify functions checked: bVisible uses OnRep_Visibility and RelativeScale3D uses
    // OnRep_Transform.
    EXPECT_EQ(FindFieldOrFatal(Class, FName(TEXT("bVisible")))->RepNotifyFunc, FName(TEXT("OnRep_Visibility")));
    EXPECT_EQ(FindFieldOrFatal(Class, FName(TEXT("RelativeScale3D")))->RepNotifyFunc, FName(TEXT("OnRep_Transform")));
}

TEST_F(SceneComponentTest, ClientAttachesComponentWithoutReceivedParentToOwnerRoot)
{
    AActor* Owner = NewActor();
    USceneComponent* Root = NewComponent(Owner);
    Owner->RootComponent = Root;
    USceneComponent* Component = NewComponent(Owner);

    // The bunch carries no parent and a new relative location.
    Component->PreNetReceive();
    // Fields written between PreNetReceive and PostNetReceive act as the received update;
    // PostNetReceive completes it and leaves bNetUpdateTransform clear.
    Component->AttachParent = nullptr;
    Component->RelativeLocation = FVector(0.f, 0.f, 30.f);
    Component->OnRep_Transform();
    Component->PostNetReceive();

    // With no received parent the component goes under the owner's root, and its relative (0,0,30)
    // becomes its world location because the root was never moved from the origin.
    EXPECT_EQ(Component->AttachParent, Root);
    EXPECT_TRUE(Root->AttachChildren.Contains(Component));
    EXPECT_FALSE(Component->bNetUpdateTransform);
    EXPECT_TRUE(VectorsNear(Component->GetComponentLocation(), FVector(0.f, 0.f, 30.f)));

    // The root itself stays where it is.
    Root->PreNetReceive();
    Root->AttachParent = nullptr;
    // The root gets no parent; it is not attached to itself.
    Root->PostNetReceive();
    EXPECT_EQ(Root->AttachParent, nullptr);

    // A received visibility goes through SetVisibility.
    Component->PreNetReceive();
    Component->bVisible = false;
    // After OnRep_Visibility with true and PostNetReceive, bVisible keeps the received false.
    Component->OnRep_Visibility(true);
    Component->PostNetReceive();
    EXPECT_FALSE(Component->bVisible);
}

TEST_F(SceneComponentTest, ClientRefusesReceivedAttachmentCycle)
{
    FPIELogCapture Log;
    AActor* Owner = NewActor();
    USceneComponent* Root = NewComponent(Owner);
    Owner->RootComponent = Root;
    USceneComponent* A = NewComponent(Owner);
    USceneComponent* B = NewComponent(Owner);
    ASSERT_TRUE(A->AttachTo(Root));
    ASSERT_TRUE(B->AttachTo(A));

    // A peer names B as A's parent: the change would close a cycle and is refused.
    A->PreNetReceive();
    A->AttachParent = B;
    // PostNetReceive refuses the cycle, puts A back under Root and writes exactly one PIE message.
    A->PostNetReceive();
    EXPECT_EQ(A->AttachParent, Root);
    EXPECT_EQ(Log.PIETexts().Num(), 1);
    EXPECT_EQ(A->GetAttachTop(), Root);
}

// ---------------------------------------------------------------------------------------
// Loaded cycles

TEST_F(SceneComponentTest, LoadedAttachmentCycleIsCutWithLogLine)
{
    FSceneLogCapture Lines;
    // As a package could hold them: A and B name each other as parent and child.
    USceneComponent* A = NewComponent();
    USceneComponent* B = NewComponent();
    // Fields are written directly, bypassing AttachTo, so no refusal runs.
    A->AttachParent = B;
    B->AttachParent = A;
    A->AttachChildren.Add(B);
    B->AttachChildren.Add(A);

    // Walks up the chain stop at a component already met.
    EXPECT_TRUE(A->GetAttachTop() == A || A->GetAttachTop() == B);
    EXPECT_TRUE(A->IsAttachedTo(B));
    USceneComponent* Newcomer = NewComponent();
    // Attaching under a component inside the cycle still succeeds.
    EXPECT_TRUE(Newcomer->AttachTo(A));

    // Computing a world transform cuts the cycle instead of recursing for ever.
    A->SetRelativeLocation(FVector(1.f, 0.f, 0.f));
    // Either link may be cut; the test only requires one parent pointer cleared and the log line
    // written.
    EXPECT_TRUE(A->AttachParent == nullptr || B->AttachParent == nullptr);
    EXPECT_TRUE(Lines.HasLineContaining(TEXT("closes a cycle")));

    // After the cut both members lead up to the same top, which has no parent.
    USceneComponent* Top = A->GetAttachTop();
    EXPECT_EQ(Top->AttachParent, nullptr);
    EXPECT_EQ(B->GetAttachTop(), Top);
}

TEST_F(SceneComponentTest, PostLoadCutsLoadedCycle)
{
    FSceneLogCapture Lines;
    USceneComponent* Outer = NewComponent();
    USceneComponent* A = NewComponent();
    USceneComponent* B = NewComponent();
    A->AttachParent = B;
    B->AttachParent = A;
    B->AttachChildren.Add(A);
    A->AttachChildren.Add(B);
    // A sound link below the cycle is kept.
    Outer->AttachParent = A;
    A->AttachChildren.Add(Outer);

    // RF_NeedPostLoad makes ConditionalPostLoad run PostLoad on A.
    A->SetFlags(RF_NeedPostLoad);
    A->ConditionalPostLoad();
    EXPECT_TRUE(Lines.HasLineContaining(TEXT("closes a cycle")));
    // The cut removes B's link to A on both sides, keeping A under B and Outer under A, so B is
    // the top.
    EXPECT_EQ(B->AttachParent, nullptr);
    EXPECT_FALSE(A->AttachChildren.Contains(B));
    EXPECT_EQ(A->AttachParent, B);
    EXPECT_EQ(Outer->AttachParent, A);
    EXPECT_EQ(Outer->GetAttachTop(), B);

    // Once cut, the chain walks and world transforms behave as for sound data.
    Outer->SetRelativeLocation(FVector(0.f, 0.f, 4.f));
    // A and B were never moved, so Outer's world location is its relative (0,0,4).
    EXPECT_TRUE(VectorsNear(Outer->GetComponentLocation(), FVector(0.f, 0.f, 4.f)));
}

TEST_F(SceneComponentTest, RegisteringLoadedCycleCutsIt)
{
    FSceneLogCapture Lines;
    UWorld* World = NewGameWorld();
    USceneComponent* A = NewComponent();
    USceneComponent* B = NewComponent();
    USceneComponent* C = NewComponent();
    // A three-link loop A to B to C to A, written only as parent pointers with empty child lists.
    A->AttachParent = B;
    B->AttachParent = C;
    C->AttachParent = A;
    A->RelativeLocation = FVector(1.f, 0.f, 0.f);

    // Registering A cuts the link from C back to A and keeps the rest, so A stays under B and C
    // becomes the top.
    A->RegisterComponentWithWorld(World);
    EXPECT_TRUE(Lines.HasLineContaining(TEXT("closes a cycle")));
    EXPECT_EQ(A->AttachParent, B);
    EXPECT_EQ(C->AttachParent, nullptr);
    // Registration also fills B's child list from A's parent pointer.
    EXPECT_TRUE(B->AttachChildren.Contains(A));
    A->UnregisterComponent();

    // Sound data loads and registers as the chain it names.
    USceneComponent* Parent = NewComponent();
    USceneComponent* Child = NewComponent();
    Child->AttachParent = Parent;
    Child->RelativeLocation = FVector(0.f, 2.f, 0.f);
    Parent->RelativeLocation = FVector(3.f, 0.f, 0.f);
    // Parent (3,0,0) plus child (0,2,0) gives the world (3,2,0); the parent's child list is filled
    // with Child alone.
    Child->RegisterComponentWithWorld(World);
    EXPECT_EQ(Child->AttachParent, Parent);
    EXPECT_EQ(Parent->AttachChildren, TArray<USceneComponent*>{Child});
    EXPECT_TRUE(VectorsNear(Child->GetComponentLocation(), FVector(3.f, 2.f, 0.f)));
    Child->UnregisterComponent();
}

// ---------------------------------------------------------------------------------------
// Destruction and instance data

TEST_F(SceneComponentTest, DestroyingRootPromotesFirstChildOrMakesDefaultRoot)
{
    AActor* Owner = NewActor();
    USceneComponent* Root = NewComponent(Owner);
    Owner->RootComponent = Root;
    USceneComponent* First = NewComponent(Owner);
    USceneComponent* Second = NewComponent(Owner);
    Root->SetRelativeLocation(FVector(10.f, 0.f, 0.f));
    ASSERT_TRUE(First->AttachTo(Root));
    ASSERT_TRUE(Second->AttachTo(Root));
    Second->SetRelativeLocation(FVector(0.f, 5.f, 0.f));

    // First, the first child, takes the root's place; Second is re-attached under it.
    Root->DestroyComponent(true);
    EXPECT_EQ(Owner->RootComponent, First);
    EXPECT_EQ(First->AttachParent, nullptr);
    EXPECT_EQ(Second->AttachParent, First);
    // First keeps the root's world location (10,0,0), so Second at relative (0,5,0) ends at
    // (10,5,0).
    EXPECT_TRUE(VectorsNear(Second->GetComponentLocation(), FVector(10.f, 5.f, 0.f)));
    EXPECT_TRUE(Root->IsPendingKill());

    // A root without children leaves a new default root in its place.
    AActor* Lonely = NewActor();
    USceneComponent* OnlyRoot = NewComponent(Lonely);
    Lonely->RootComponent = OnlyRoot;
    OnlyRoot->Mobility = EComponentMobility::Stationary;
    OnlyRoot->SetRelativeLocation(FVector(0.f, 0.f, 7.f));
    // With no child to promote, a new DefaultSceneRoot outered to the actor takes over, copying
    // mobility Stationary and location (0,0,7).
    OnlyRoot->DestroyComponent(true);
    USceneComponent* NewRoot = Lonely->RootComponent;
    ASSERT_NE(NewRoot, nullptr);
    ASSERT_NE(NewRoot, OnlyRoot);
    EXPECT_EQ(NewRoot->GetFName(), FName(TEXT("DefaultSceneRoot")));
    EXPECT_EQ(NewRoot->GetOuter(), Lonely);
    EXPECT_EQ(NewRoot->Mobility, EComponentMobility::Stationary);
    EXPECT_TRUE(VectorsNear(NewRoot->GetComponentLocation(), FVector(0.f, 0.f, 7.f)));
}

TEST_F(SceneComponentTest, DestroyingInnerComponentPromotesChildInItsPlace)
{
    AActor* Owner = NewActor();
    USceneComponent* Root = NewComponent(Owner);
    Owner->RootComponent = Root;
    USceneComponent* Before = NewComponent(Owner);
    USceneComponent* Doomed = NewComponent(Owner);
    USceneComponent* After = NewComponent(Owner);
    ASSERT_TRUE(Before->AttachTo(Root));
    ASSERT_TRUE(Doomed->AttachTo(Root));
    ASSERT_TRUE(After->AttachTo(Root));
    USceneComponent* Promoted = NewComponent(Owner);
    USceneComponent* Other = NewComponent(Owner);
    ASSERT_TRUE(Promoted->AttachTo(Doomed));
    ASSERT_TRUE(Other->AttachTo(Doomed));

    // Promoted, Doomed's first child, takes Doomed's index 1 among Root's children; the other
    // child moves under Promoted.
    Doomed->DestroyComponent(true);
    EXPECT_EQ(Root->AttachChildren, (TArray<USceneComponent*>{Before, Promoted, After}));
    EXPECT_EQ(Other->AttachParent, Promoted);
    EXPECT_EQ(Doomed->AttachParent, nullptr);
    EXPECT_EQ(Doomed->AttachChildren.Num(), 0);
}

TEST_F(SceneComponentTest, InstanceDataKeepsHandAttachedChildren)
{
    AActor* Owner = NewActor();
    USceneComponent* Source = NewComponent(Owner);
    // With no children there is nothing to capture and the result is null.
    EXPECT_EQ(Source->CaptureInstanceData(), nullptr);
    EXPECT_EQ(Source->GetInstanceDataTypeName(), FName(TEXT("SceneComponentInstanceData")));

    USceneComponent* ScriptMade = NewComponent(Owner);
    // Children made by the user construction script are left out of the capture.
    ScriptMade->CreationMethod = EComponentCreationMethod::UserConstructionScript;
    USceneComponent* First = NewComponent(Owner);
    USceneComponent* Second = NewComponent(Owner);
    ASSERT_TRUE(ScriptMade->AttachTo(Source));
    ASSERT_TRUE(First->AttachTo(Source));
    ASSERT_TRUE(Second->AttachTo(Source));

    FActorComponentInstanceData* Captured = Source->CaptureInstanceData();
    ASSERT_NE(Captured, nullptr);
    FSceneComponentInstanceData* Data = static_cast<FSceneComponentInstanceData*>(Captured);
    // Saved order is the reverse of attach order: Second, then First.
    EXPECT_EQ(Data->AttachedChildren, (TArray<USceneComponent*>{Second, First}));

    // Applied to the re-made component, the children come back in saved order.
    USceneComponent* Remade = NewComponent(Owner);
    // Detached first so the apply step attaches them anew under Remade.
    First->DetachFromParent();
    Second->DetachFromParent();
    // Applying after the user construction script reattaches the children to Remade in the saved
    // order.
    Data->ApplyToComponent(Remade, ECacheApplyPhase::PostUserConstructionScript);
    EXPECT_EQ(Remade->AttachChildren, (TArray<USceneComponent*>{Second, First}));

    USceneComponent* Replacement = NewComponent(Owner);
    TMap<UObject*, UObject*> Map;
    Map.Add(First, Replacement);
    // Replacement takes First's place in the list without changing the order.
    Data->FindAndReplaceInstances(Map);
    EXPECT_EQ(Data->AttachedChildren, (TArray<USceneComponent*>{Second, Replacement}));
    // The caller owns the captured data and frees it.
    delete Captured;
}

// ---------------------------------------------------------------------------------------
// Bounds

TEST_F(SceneComponentTest, BoundsArePointOrParentBounds)
{
    USceneComponent* Parent = NewComponent();
    Parent->SetRelativeLocation(FVector(4.f, 5.f, 6.f));
    // A plain scene component's bounds are a point at its world location with radius 0; local
    // bounds are centred on the origin.
    EXPECT_EQ(Parent->Bounds.Origin, FVector(4.f, 5.f, 6.f));
    EXPECT_EQ(Parent->Bounds.SphereRadius, 0.f);
    EXPECT_EQ(Parent->CalcLocalBounds().Origin, FVector(0.f));

    USceneComponent* Child = NewComponent();
    Child->bUseAttachParentBound = true;
    // Box extent (3,4,12) with sphere radius 13, which is sqrt(9+16+144).
    Parent->Bounds = FBoxSphereBounds(FVector(1.f), FVector(3.f, 4.f, 12.f), 13.f);
    // Attaching makes the child take over the parent's bounds because of bUseAttachParentBound.
    ASSERT_TRUE(Child->AttachTo(Parent));
    EXPECT_EQ(Child->Bounds.SphereRadius, 13.f);
    float Radius = 0.f;
    float HalfHeight = 0.f;
    // The expected values follow from the box extent: radius sqrt(3*3+4*4) = 5 and half height 12.
    Child->CalcBoundingCylinder(Radius, HalfHeight);
    EXPECT_FLOAT_EQ(Radius, 5.f);
    EXPECT_FLOAT_EQ(HalfHeight, 12.f);
}

// ---------------------------------------------------------------------------------------
// Physics volume

class APhysicsVolumeProbe : public APhysicsVolume
{
    VT_DECLARE_CLASS(APhysicsVolumeProbe, APhysicsVolume, 0, 0, "/Script/SceneComponentTests", "Engine")
public:
    explicit APhysicsVolumeProbe(const FObjectInitializer& ObjectInitializer) : APhysicsVolume(ObjectInitializer) {}
    // Both overrides record the actor passed in, so a test can check who entered and left which
    // volume.
    virtual void ActorEnteredVolume(AActor* Other) override { Entered.Add(Other); }
    virtual void ActorLeavingVolume(AActor* Other) override { Left.Add(Other); }
    TArray<AActor*> Entered;
    TArray<AActor*> Left;
};

VT_IMPLEMENT_CLASS(APhysicsVolumeProbe, UObject)

TEST_F(SceneComponentTest, MovingComponentTracksWorldPhysicsVolume)
{
    APhysicsVolumeProbe::StaticBuildClass();
    UWorld* World = NewGameWorld();
    // Outered to the transient package, not spawned, and then set as the world's default volume.
    APhysicsVolumeProbe* Default = NewObject<APhysicsVolumeProbe>(GetTransientPackageObject(), APhysicsVolumeProbe::StaticClass());
    // Far below the placed volume's priority of 5.
    Default->Priority = -1000000;
    World->DefaultPhysicsVolume = Default;

    AActor* Owner = NewActor();
    USceneComponent* Component = NewComponent(Owner);
    Component->bShouldUpdatePhysicsVolume = true;
    TArray<APhysicsVolume*> Told;
    Component->PhysicsVolumeChangedDelegate.AddLambda([&Told](APhysicsVolume* Volume) { Told.Add(Volume); });
    // Registering with bShouldUpdatePhysicsVolume set gives the component the default volume.
    Component->RegisterComponentWithWorld(World);
    EXPECT_EQ(Component->GetPhysicsVolume(), Default);

    // A listed volume of higher priority: collision queries find nothing yet, so the
    // default volume still applies.
    APhysicsVolumeProbe* Placed = NewObject<APhysicsVolumeProbe>(GetTransientPackageObject(), APhysicsVolumeProbe::StaticClass());
    Placed->Priority = 5;
    World->PhysicsVolumeRefs.Add(Placed);

    // After this move the delegate has been told once, with Default, and Owner has entered
    // Default.
    Component->SetRelativeLocation(FVector(1.f, 0.f, 0.f));
    EXPECT_EQ(Component->PhysicsVolume, Default);
    EXPECT_EQ(Told, TArray<APhysicsVolume*>{Default});
    EXPECT_EQ(Default->Entered, TArray<AActor*>{Owner});

    // Moving again in the same volume tells nobody.
    Component->SetRelativeLocation(FVector(2.f, 0.f, 0.f));
    EXPECT_EQ(Told.Num(), 1);

    // A new default: the old volume is left, the new one entered.
    APhysicsVolumeProbe* Other = NewObject<APhysicsVolumeProbe>(GetTransientPackageObject(), APhysicsVolumeProbe::StaticClass());
    World->DefaultPhysicsVolume = Other;
    // The next move picks up the new default: Owner leaves Default and enters Other, and the
    // delegate hears of Other.
    Component->SetRelativeLocation(FVector(3.f, 0.f, 0.f));
    EXPECT_EQ(Default->Left, TArray<AActor*>{Owner});
    EXPECT_EQ(Other->Entered, TArray<AActor*>{Owner});
    EXPECT_EQ(Told, (TArray<APhysicsVolume*>{Default, Other}));

    // Without notifiers the volume is only stored.
    Component->SetPhysicsVolume(Default, false);
    // The delegate list stays at two entries.
    EXPECT_EQ(Component->PhysicsVolume, Default);
    EXPECT_EQ(Told.Num(), 2);
    Component->UnregisterComponent();
}

// ---------------------------------------------------------------------------------------
// Old content

TEST_F(SceneComponentTest, OldContentTakesLocationFromRelativeTranslation)
{
    struct FCase
    {
        int32 FileVersion;
        bool bTakesOldFields;
    };
    // Version 217 takes the old fields; version 218 keeps the serialized RelativeLocation.
    const FCase Cases[] = {{217, true}, {218, false}};
    for (const FCase& C : Cases)
    {
        USceneComponent* Saved = NewComponent();
        Saved->RelativeLocation = FVector(1.f, 2.f, 3.f);

        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        // Writer and reader use the same version so the stream reads back what was written.
        Writer.SetPackageFileVersion(C.FileVersion);
        Saved->Serialize(Writer);

        // The old fields are load-only (never saved): set them as old content would fill them.
        USceneComponent* Loaded = NewComponent();
        // Set before loading; only at version 217 do they replace RelativeLocation (1,2,3) and set
        // bAbsoluteLocation.
        Loaded->RelativeTranslation = FVector(7.f, 8.f, 9.f);
        Loaded->bAbsoluteTranslation = true;
        FMemoryReader Reader(Bytes);
        Reader.SetPackageFileVersion(C.FileVersion);
        Loaded->Serialize(Reader);
        ASSERT_FALSE(Reader.HasError());

        EXPECT_EQ(Loaded->RelativeLocation, C.bTakesOldFields ? FVector(7.f, 8.f, 9.f) : FVector(1.f, 2.f, 3.f));
        EXPECT_EQ(Loaded->bAbsoluteLocation, C.bTakesOldFields);
    }
}
