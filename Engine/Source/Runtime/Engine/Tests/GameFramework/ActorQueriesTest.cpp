// Actor component queries, bounds and movement helpers: finding components by class and tag,
// summing bounds and collision of primitive components, overlaps over the root's attachment
// tree, teleports, directions and distances, and the time dilation of actors outside a world.
#include "ActorTestSupport.h"

#include "Components/PrimitiveComponent.h"
#include "Components/SceneComponentTestSupport.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

#include <cmath>

// A box of half size Extent around its location.
class UQueryTestBox : public UPrimitiveComponent
{
    VT_DECLARE_CLASS(UQueryTestBox, UPrimitiveComponent, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UQueryTestBox(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // The bounds are centred on the transform's translation alone, with rotation and scale
    // ignored. Half size is Extent and the sphere radius is Extent.Size(); the default 10 on each
    // axis gives about 17.32.
    FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override
    {
        return FBoxSphereBounds(LocalToWorld.GetTranslation(), Extent, Extent.Size());
    }
    FVector Extent = FVector(10.f, 10.f, 10.f);
};
VT_IMPLEMENT_CLASS(UQueryTestBox, UObject)

// A primitive root with a primitive child and a plain component.
class AQueryTestActor : public AActor
{
    VT_DECLARE_CLASS(AQueryTestActor, AActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit AQueryTestActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        Box = ObjectInitializer.CreateDefaultSubobject<UQueryTestBox>(this, FName(TEXT("Box")));
        // Box is the root and Child hangs under it. Both are primitives, so bounds, collision and
        // overlaps have two components to combine, while Plain is a third component that is not a
        // primitive.
        RootComponent = Box;
        Child = ObjectInitializer.CreateDefaultSubobject<UQueryTestBox>(this, FName(TEXT("Child")));
        Child->AttachTo(Box);
        Plain = ObjectInitializer.CreateDefaultSubobject<UActorTestComponent>(this, FName(TEXT("Plain")));
    }
    // Each TeleportSucceeded call appends its flag, so tests can check how many notifications came
    // and in what order.
    void TeleportSucceeded(bool bIsATest) override { Teleports.push_back(bIsATest); }

    UQueryTestBox* Box = nullptr;
    UQueryTestBox* Child = nullptr;
    UActorTestComponent* Plain = nullptr;
    std::vector<bool> Teleports;
};
VT_IMPLEMENT_CLASS(AQueryTestActor, UObject)

class AQueryTestOtherActor : public AQueryTestActor
{
    // The subclass lets a class filter tell overlapping actors apart: filtering on it keeps B and
    // drops A.
    VT_DECLARE_CLASS(AQueryTestOtherActor, AQueryTestActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit AQueryTestOtherActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
VT_IMPLEMENT_CLASS(AQueryTestOtherActor, UObject)

using namespace ActorTest;

namespace
{
    class ActorQueriesTest : public ActorTestBase
    {
    protected:
        template <class T>
        T* SpawnAt(const FVector& Location, const FRotator& Rotation = FRotator(0.f))
        {
            FActorSpawnSettings Settings;
            // The cast assumes SpawnActor returned a T or null for T's class.
            return static_cast<T*>(World->SpawnActor(T::StaticClass(), &Location, &Rotation, Settings));
        }

        // The overlap is written straight into Component's list without any collision test. That
        // lets a test build overlaps by hand, including repeats and self-overlaps.
        static void Overlap(UPrimitiveComponent* Component, UPrimitiveComponent* Other)
        {
            FOverlapInfo Info;
            Info.OverlapInfo.Component = Other;
            Component->OverlappingComponents.Add(Info);
        }

        static void ExpectVector(const FVector& Actual, const FVector& Expected, const char* Label)
        {
            // Each axis is compared within 1e-3, and the label names the failing case in the
            // output.
            EXPECT_NEAR(Actual.X, Expected.X, 1e-3f) << Label;
            EXPECT_NEAR(Actual.Y, Expected.Y, 1e-3f) << Label;
            EXPECT_NEAR(Actual.Z, Expected.Z, 1e-3f) << Label;
        }
    };
}

TEST_F(ActorQueriesTest, ComponentsByClassAndTag)
{
    AQueryTestActor* Actor = SpawnAt<AQueryTestActor>(FVector(0.f));
    ASSERT_NE(Actor, nullptr);
    Actor->Child->ComponentTags.Add(FName(TEXT("Armour")));
    Actor->Plain->ComponentTags.Add(FName(TEXT("Armour")));
    Actor->Tags.Add(FName(TEXT("Enemy")));

    struct FCase
    {
        const char* Label;
        UClass* Class;
        FName Tag;
        int32 ExpectedByClass;
        int32 ExpectedByTag;
        bool bFirstFound;
    };
    // Box, Child and Plain make 3 components. Child and Plain carry Armour, so 2 match by tag. Of
    // the two primitives, only Child is tagged, so 1. An actor class or a null class finds none,
    // and NAME_None or an unused tag matches nothing even when the class matches.
    const FCase Cases[] = {
        {"the component base", UActorComponent::StaticClass(), FName(TEXT("Armour")), 3, 2, true},
        {"primitives", UPrimitiveComponent::StaticClass(), FName(TEXT("Armour")), 2, 1, true},
        {"no component class", AActor::StaticClass(), FName(TEXT("Armour")), 0, 0, false},
        {"no class", nullptr, FName(TEXT("Armour")), 0, 0, false},
        {"tag None", UActorComponent::StaticClass(), NAME_None, 3, 0, true},
        {"tag nobody has", UActorComponent::StaticClass(), FName(TEXT("Shield")), 3, 0, true},
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(Actor->GetComponentsByClass(C.Class).Num(), C.ExpectedByClass) << C.Label;
        EXPECT_EQ(Actor->GetComponentsByTag(C.Class, C.Tag).Num(), C.ExpectedByTag) << C.Label;
        EXPECT_EQ(Actor->GetComponentByClass(C.Class) != nullptr, C.bFirstFound) << C.Label;
        // In every case FindFirstComponentOfClass gives the same answer as GetComponentByClass.
        EXPECT_EQ(Actor->FindFirstComponentOfClass(C.Class), Actor->GetComponentByClass(C.Class)) << C.Label;
    }
    // The exact class of Plain finds Plain itself.
    EXPECT_EQ(Actor->GetComponentByClass(UActorTestComponent::StaticClass()), Actor->Plain);

    EXPECT_TRUE(Actor->ActorHasTag(FName(TEXT("Enemy"))));
    EXPECT_FALSE(Actor->ActorHasTag(FName(TEXT("Friend"))));
    // NAME_None never matches an actor tag.
    EXPECT_FALSE(Actor->ActorHasTag(NAME_None));
}

TEST_F(ActorQueriesTest, BoundsCylinderAndCollisionResponse)
{
    // An actor without primitive components: the empty box, origin and extent zero.
    AActorTestActor* Plain = SpawnAt<AActorTestActor>(FVector(100.f, 0.f, 0.f));
    // Origin and extent start at 1, so the zeros written for an actor without primitives are
    // visible.
    FVector Origin(1.f);
    FVector Extent(1.f);
    Plain->GetActorBounds(false, Origin, Extent);
    ExpectVector(Origin, FVector(0.f), "no primitives");
    ExpectVector(Extent, FVector(0.f), "no primitives");
    EXPECT_FALSE(Plain->GetComponentsBoundingBox(true).IsValid);
    // The -1 starting values show that both are overwritten with zero.
    float Radius = -1.f;
    float HalfHeight = -1.f;
    Plain->GetComponentsBoundingCylinder(Radius, HalfHeight, true);
    EXPECT_EQ(Radius, 0.f);
    EXPECT_EQ(HalfHeight, 0.f);
    // With no primitive components the combined response is Ignore, and the last render time is
    // -1000.
    EXPECT_EQ(Plain->GetComponentsCollisionResponseToChannel(ECC_Pawn), ECR_Ignore);
    EXPECT_FLOAT_EQ(Plain->GetLastRenderTime(), -1000.f);

    AQueryTestActor* Actor = SpawnAt<AQueryTestActor>(FVector(0.f));
    // The child box spans 95..105 on X, -5..5 on Y and -40..40 on Z. Bounds are refreshed on both
    // components so the sums below use the new extent and place.
    Actor->Child->Extent = FVector(5.f, 5.f, 40.f);
    Actor->Child->SetRelativeLocation(FVector(100.f, 0.f, 0.f));
    Actor->Child->UpdateBounds();
    Actor->Box->UpdateBounds();
    // A child without collision drops out of every query that counts only colliding components.
    Actor->Child->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Actor->Box->SetCollisionResponseToChannel(ECC_Pawn, ECR_Overlap);
    Actor->Child->SetCollisionResponseToChannel(ECC_Pawn, ECR_Block);
    // The actor reports the latest of its primitives' render times, here 7.
    Actor->Box->LastRenderTime = 3.f;
    Actor->Child->LastRenderTime = 7.f;

    // Only colliding: the root's box alone.
    Actor->GetActorBounds(true, Origin, Extent);
    ExpectVector(Origin, FVector(0.f), "colliding");
    ExpectVector(Extent, FVector(10.f, 10.f, 10.f), "colliding");
    // Non-colliding too: both boxes summed, (-10..105, -10..10, -40..40).
    Actor->GetActorBounds(false, Origin, Extent);
    // Origin X is (105 + -10) / 2 = 47.5 and extent X is (105 - -10) / 2 = 57.5. Z reaches 40 from
    // the child.
    ExpectVector(Origin, FVector(47.5f, 0.f, 0.f), "all");
    ExpectVector(Extent, FVector(57.5f, 10.f, 40.f), "all");

    // With false, only the root box counts: the radius is its horizontal half diagonal, sqrt(10² +
    // 10²) = sqrt(200), and the half height is 10. With true, the non-colliding child adds its 40.
    Actor->GetComponentsBoundingCylinder(Radius, HalfHeight, false);
    EXPECT_NEAR(Radius, std::sqrt(200.f), 1e-3f);
    EXPECT_NEAR(HalfHeight, 10.f, 1e-3f);
    Actor->GetComponentsBoundingCylinder(Radius, HalfHeight, true);
    EXPECT_NEAR(HalfHeight, 40.f, 1e-3f);
    // The simple collision cylinder comes from the root alone, so its half height is 10.
    Actor->GetSimpleCollisionCylinder(Radius, HalfHeight);
    EXPECT_NEAR(HalfHeight, 10.f, 1e-3f);

    // The non-colliding child's block does not count.
    EXPECT_EQ(Actor->GetComponentsCollisionResponseToChannel(ECC_Pawn), ECR_Overlap);
    Actor->Child->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
    // Once the child collides, its Block outranks the root's Overlap.
    EXPECT_EQ(Actor->GetComponentsCollisionResponseToChannel(ECC_Pawn), ECR_Block);
    EXPECT_FLOAT_EQ(Actor->GetLastRenderTime(), 7.f);

    // Switching the actor's collision off switches every primitive's off.
    EXPECT_TRUE(Actor->IsRootComponentCollisionRegistered());
    // Switching collision off must also unregister the root's collision, make the combined
    // response Ignore and make the bounds invalid, even with non-colliding components included.
    Actor->SetActorEnableCollision(false);
    EXPECT_FALSE(Actor->GetActorEnableCollision());
    EXPECT_FALSE(Actor->IsRootComponentCollisionRegistered());
    EXPECT_EQ(Actor->GetComponentsCollisionResponseToChannel(ECC_Pawn), ECR_Ignore);
    EXPECT_FALSE(Actor->GetComponentsBoundingBox(false).IsValid);
}

TEST_F(ActorQueriesTest, OverlapsOverTheAttachmentTree)
{
    AQueryTestActor* Actor = SpawnAt<AQueryTestActor>(FVector(0.f));
    AQueryTestActor* A = SpawnAt<AQueryTestActor>(FVector(0.f));
    AQueryTestOtherActor* B = SpawnAt<AQueryTestOtherActor>(FVector(0.f));
    // Four entries over the root's tree: A twice, through Box and Child, B once, and the actor's
    // own Box.
    Overlap(Actor->Box, A->Box);
    Overlap(Actor->Child, A->Child);   // the same actor again
    Overlap(Actor->Child, B->Box);
    Overlap(Actor->Child, Actor->Box); // never the actor itself

    TArray<AActor*> Overlapping;
    Actor->GetOverlappingActors(Overlapping);
    // A is listed once and the actor itself is left out, so 2.
    EXPECT_EQ(Overlapping.Num(), 2);
    EXPECT_TRUE(Overlapping.Contains(A));
    EXPECT_TRUE(Overlapping.Contains(B));

    // The array is refilled, not appended to: the earlier 2 entries are gone and only B passes the
    // filter.
    Actor->GetOverlappingActors(Overlapping, AQueryTestOtherActor::StaticClass());
    EXPECT_EQ(Overlapping.Num(), 1);
    EXPECT_TRUE(Overlapping.Contains(B));

    TArray<UPrimitiveComponent*> Components;
    Actor->GetOverlappingComponents(Components);
    // Components are neither grouped by actor nor filtered by owner: all 4 entries come back, the
    // actor's own Box among them.
    EXPECT_EQ(Components.Num(), 4);

    // Without a root there is no tree to walk.
    Actor->AssignRootComponent(nullptr);
    // With the root unassigned the walk finds nothing, and the reused array is emptied.
    Actor->GetOverlappingActors(Overlapping);
    EXPECT_EQ(Overlapping.Num(), 0);
}

TEST_F(ActorQueriesTest, TeleportTo)
{
    AActorTestStaticRoot* Static = SpawnAt<AActorTestStaticRoot>(FVector(0.f));
    AQueryTestActor* Primitive = SpawnAt<AQueryTestActor>(FVector(10.f, 0.f, 0.f));
    AActorTestActor* SceneRoot = SpawnAt<AActorTestActor>(FVector(0.f));
    AActor* Rootless = Spawn<AActor>();
    ASSERT_NE(Static, nullptr);

    // A static root may still move before the world's actors are prepared.
    EXPECT_TRUE(Static->TeleportTo(FVector(5.f, 0.f, 0.f), FRotator(0.f)));
    // Once play has started, the static root refuses to move and stays at X 5.
    StartPlay();
    EXPECT_FALSE(Static->TeleportTo(FVector(50.f, 0.f, 0.f), FRotator(0.f)));
    ExpectVector(Static->K2_GetActorLocation(), FVector(5.f, 0.f, 0.f), "static root stays");
    // Without a root, TeleportTo fails.
    EXPECT_FALSE(Rootless->TeleportTo(FVector(1.f), FRotator(0.f)));

    // A test at the current location succeeds without moving or notifying.
    EXPECT_TRUE(Primitive->TeleportTo(FVector(10.f, 0.f, 0.f), FRotator(0.f, 90.f, 0.f), true));
    // The test teleport sent no notification and left the yaw at 0.
    EXPECT_TRUE(Primitive->Teleports.empty());
    EXPECT_NEAR(Primitive->K2_GetActorRotation().Yaw, 0.f, 1e-3f);

    // A colliding primitive root looks for a free spot (nothing blocks), then moves.
    EXPECT_TRUE(Primitive->K2_TeleportTo(FVector(0.f, 200.f, 0.f), FRotator(0.f, 90.f, 0.f)));
    ExpectVector(Primitive->K2_GetActorLocation(), FVector(0.f, 200.f, 0.f), "primitive");
    EXPECT_NEAR(Primitive->K2_GetActorRotation().Yaw, 90.f, 1e-3f);
    // One real move sent one notification with false.
    EXPECT_EQ(Primitive->Teleports, std::vector<bool>({false}));
    // A test teleport away from the current spot succeeds and notifies with true.
    EXPECT_TRUE(Primitive->TeleportTo(FVector(1.f, 2.f, 3.f), FRotator(0.f), true));
    EXPECT_EQ(Primitive->Teleports, std::vector<bool>({false, true}));

    // Any other root is placed directly.
    EXPECT_TRUE(SceneRoot->TeleportTo(FVector(7.f, 8.f, 9.f), FRotator(0.f)));
    ExpectVector(SceneRoot->K2_GetActorLocation(), FVector(7.f, 8.f, 9.f), "scene root");
}

TEST_F(ActorQueriesTest, DirectionsAndDistances)
{
    // Yaw 90 turns forward to +Y and right to -X; up stays +Z.
    AActorTestActor* Self = SpawnAt<AActorTestActor>(FVector(0.f), FRotator(0.f, 90.f, 0.f));
    // Ahead at (0, 300, 400) is 500 away (a 3-4-5 triangle): 300 horizontally and 400 vertically.
    AActorTestActor* Ahead = SpawnAt<AActorTestActor>(FVector(0.f, 300.f, 400.f));
    AActorTestActor* Same = SpawnAt<AActorTestActor>(FVector(0.f));
    AActor* Rootless = Spawn<AActor>();

    ExpectVector(Self->GetActorForwardVector(), FVector(0.f, 1.f, 0.f), "forward");
    ExpectVector(Self->GetActorRightVector(), FVector(-1.f, 0.f, 0.f), "right");
    ExpectVector(Self->GetActorUpVector(), FVector(0.f, 0.f, 1.f), "up");
    // Without a root, the directions, scale and transform are the identity's.
    ExpectVector(Rootless->GetActorForwardVector(), FVector(1.f, 0.f, 0.f), "rootless forward");
    ExpectVector(Rootless->GetActorScale3D(), FVector(1.f), "rootless scale");
    EXPECT_TRUE(Rootless->GetTransform().NearlyEquals(FTransform::Identity));

    // A null target gives -2, below the -1..1 range of a dot product of unit vectors.
    EXPECT_FLOAT_EQ(Self->GetDotProductTo(nullptr), -2.f);
    EXPECT_FLOAT_EQ(Self->GetHorizontalDotProductTo(nullptr), -2.f);
    // Two actors in the same place have no direction between them, so the result is 0.
    EXPECT_FLOAT_EQ(Self->GetDotProductTo(Same), 0.f);
    // The direction (0, 0.6, 0.8) dotted with forward (0, 1, 0) is 0.6. The horizontal version
    // drops Z and gets 1.
    EXPECT_NEAR(Self->GetDotProductTo(Ahead), 0.6f, 1e-5f);
    EXPECT_NEAR(Self->GetHorizontalDotProductTo(Ahead), 1.f, 1e-5f);

    // A null target is at distance 0.
    EXPECT_FLOAT_EQ(Self->GetDistanceTo(nullptr), 0.f);
    EXPECT_NEAR(Self->GetDistanceTo(Ahead), 500.f, 1e-3f);
    EXPECT_NEAR(Self->GetHorizontalDistanceTo(Ahead), 300.f, 1e-3f);
    EXPECT_NEAR(Self->GetVerticalDistanceTo(Ahead), 400.f, 1e-3f);
    // A missing root counts as the origin.
    EXPECT_NEAR(Ahead->GetDistanceTo(Rootless), 500.f, 1e-3f);

    // The eyes values start non-zero so the rootless zeros are visible; the rotated actor's eyes
    // take its yaw of 90.
    FVector EyeLocation(1.f);
    FRotator EyeRotation(1.f);
    Rootless->GetActorEyesViewPoint(EyeLocation, EyeRotation);
    ExpectVector(EyeLocation, FVector(0.f), "eyes");
    EXPECT_EQ(EyeRotation.Yaw, 0.f);
    Self->GetActorEyesViewPoint(EyeLocation, EyeRotation);
    EXPECT_NEAR(EyeRotation.Yaw, 90.f, 1e-3f);
}

TEST_F(ActorQueriesTest, OriginShiftMovesOnlyAnUnattachedRoot)
{
    AActorTestActor* Free = SpawnAt<AActorTestActor>(FVector(10.f, 0.f, 0.f));
    AActorTestActor* Riding = SpawnAt<AActorTestActor>(FVector(0.f));
    // Riding hangs under Free's root, 7 above it.
    Riding->GetRootComponent()->AttachTo(Free->GetRootComponent());
    Riding->GetRootComponent()->SetRelativeLocation(FVector(0.f, 0.f, 7.f));

    Free->ApplyOriginShift(FVector(-5.f, 2.f, 0.f), true);
    // 10 + -5 = 5 on X and 0 + 2 = 2 on Y.
    ExpectVector(Free->K2_GetActorLocation(), FVector(5.f, 2.f, 0.f), "free root");
    // An attached root moves only with its parent, never by its own actor's shift.
    const FVector RelativeBefore = Riding->GetRootComponent()->RelativeLocation;
    // A root attached to a parent keeps its relative location under its own actor's shift.
    Riding->ApplyOriginShift(FVector(100.f, 0.f, 0.f), true);
    ExpectVector(Riding->GetRootComponent()->RelativeLocation, RelativeBefore, "attached root");
}

TEST_F(ActorQueriesTest, RootAssignmentAndShiftTags)
{
    AActorTestActor* Actor = Spawn<AActorTestActor>();
    AActorTestActor* Other = Spawn<AActorTestActor>();
    USceneComponent* const OldRoot = Actor->RootComponent;

    // Another actor's root is refused and the old root stays; null is accepted, and so is the old
    // root again.
    EXPECT_FALSE(Actor->AssignRootComponent(Other->RootComponent));
    EXPECT_EQ(Actor->RootComponent, OldRoot);
    EXPECT_TRUE(Actor->AssignRootComponent(nullptr));
    EXPECT_EQ(Actor->RootComponent, nullptr);
    EXPECT_TRUE(Actor->AssignRootComponent(OldRoot));
    EXPECT_EQ(Actor->RootComponent, OldRoot);

    // Each tag is non-zero, differs between actors and is stable across repeated calls on one
    // actor.
    const uint32 First = Actor->GetAnimUpdateRateShiftTag();
    const uint32 Second = Other->GetAnimUpdateRateShiftTag();
    EXPECT_NE(First, 0u);
    EXPECT_NE(Second, 0u);
    EXPECT_NE(First, Second);
    EXPECT_EQ(Actor->GetAnimUpdateRateShiftTag(), First);
}

TEST_F(ActorQueriesTest, TransformsAndScalesRefuseInvalidValues)
{
    AActorTestActor* Actor = SpawnAt<AActorTestActor>(FVector(1.f, 2.f, 3.f));
    AActor* Rootless = Spawn<AActor>();

    FHitResult Hit;
    // Hit.Time starts at 0.25 so the reset to 1 is visible. The rootless setter resets it and
    // fails even though no sweep is asked for.
    Hit.Time = 0.25f;
    EXPECT_FALSE(Rootless->SetActorTransform(FTransform(), false, &Hit));
    EXPECT_EQ(Hit.Time, 1.f);
    EXPECT_FALSE(Rootless->SetActorLocation(FVector(1.f)));
    EXPECT_FALSE(Rootless->SetActorRotation(FRotator(0.f, 10.f, 0.f)));

    // A transform with NaN is not applied, yet reported as done.
    const float NaN = std::nanf("");
    // The NaN transform reports success yet leaves the actor at (1, 2, 3).
    EXPECT_TRUE(Actor->SetActorTransform(FTransform(FQuat(0.f, 0.f, 0.f, 1.f), FVector(NaN, 0.f, 0.f)), false, &Hit));
    ExpectVector(Actor->K2_GetActorLocation(), FVector(1.f, 2.f, 3.f), "NaN transform");
    EXPECT_TRUE(Actor->SetActorTransform(FTransform(FQuat(0.f, 0.f, 0.f, 1.f), FVector(4.f, 5.f, 6.f))));
    ExpectVector(Actor->K2_GetActorLocation(), FVector(4.f, 5.f, 6.f), "transform");
    EXPECT_TRUE(Actor->SetActorLocation(FVector(7.f, 0.f, 0.f)));
    ExpectVector(Actor->K2_GetActorLocation(), FVector(7.f, 0.f, 0.f), "location");

    // The capture records the log messages raised while it exists, so the scale messages can be
    // counted.
    FPIELogCapture Log;
    // The NaN scale is refused, the scale stays 1, and one message is logged under the name
    // Zedurerud with the scale printed in its last token.
    Actor->SetActorRelativeScale3D(FVector(2.f, NaN, 1.f));
    ExpectVector(Actor->GetActorRelativeScale3D(), FVector(1.f), "refused scale");
    ASSERT_EQ(Log.LogNames.Num(), 1);
    EXPECT_EQ(Log.LogNames[0], FName(TEXT("Zedurerud")));
    const TArray<TSharedPtr<FMessageToken>>& Tokens = Log.Recorder->Messages[0]->GetMessageTokens();
    EXPECT_EQ(Tokens.Last()->GetDisplayText().ToString(), FString(TEXT("Scale 'X=2.000 Y=nan Z=1.000' is not valid.")));

    // A valid scale is taken as given, equals the world scale because the root is unattached, and
    // logs nothing new.
    Actor->SetActorRelativeScale3D(FVector(2.f, 3.f, 4.f));
    ExpectVector(Actor->GetActorRelativeScale3D(), FVector(2.f, 3.f, 4.f), "scale");
    ExpectVector(Actor->GetActorScale3D(), FVector(2.f, 3.f, 4.f), "world scale");
    EXPECT_EQ(Log.LogNames.Num(), 1);
}

TEST_F(ActorQueriesTest, TimeDilationWithAndWithoutWorldSettings)
{
    AActorTestActor* InWorld = Spawn<AActorTestActor>();
    // The result is the world settings' 4 alone: neither the actor's 0.5 nor the demo 2 enters it.
    InWorld->CustomTimeDilation = 0.5f;
    Settings->TimeDilation = 4.f;
    Settings->DemoPlayTimeDilation = 2.f;
    EXPECT_FLOAT_EQ(InWorld->GetActorTimeDilation(), 4.f);

    // Outside any world the actor's own dilation is the answer.
    AActorTestActor* Outside = NewObject<AActorTestActor>(GetTransientPackageObject());
    // Made in the transient package, this actor belongs to no world, so its own 0.25 is returned.
    Outside->CustomTimeDilation = 0.25f;
    ASSERT_EQ(Outside->GetWorld(), nullptr);
    EXPECT_FLOAT_EQ(Outside->GetActorTimeDilation(), 0.25f);

    // A world whose level has no settings actor.
    World->PersistentLevel->Actors[0] = nullptr;
    // The settings are looked up at slot 0 of the persistent level. With that slot empty, the
    // actor's own 0.5 is returned, and the settings actor is then put back.
    EXPECT_FLOAT_EQ(InWorld->GetActorTimeDilation(), 0.5f);
    World->PersistentLevel->Actors[0] = Settings;
}

TEST_F(ActorQueriesTest, ScriptMoversForwardToTheRoot)
{
    AActorTestActor* Actor = SpawnAt<AActorTestActor>(FVector(0.f), FRotator(0.f, 90.f, 0.f));
    AActor* Rootless = Spawn<AActor>();
    FHitResult Hit;

    Actor->K2_AddActorLocalOffset(FVector(10.f, 0.f, 0.f), false, Hit);
    // Facing yaw 90, a local X offset of 10 becomes +10 on world Y.
    ExpectVector(Actor->K2_GetActorLocation(), FVector(0.f, 10.f, 0.f), "local offset");
    Actor->K2_AddActorWorldOffset(FVector(10.f, 0.f, 0.f), false, Hit);
    // A world offset is applied as given: X goes from 0 to 10.
    ExpectVector(Actor->K2_GetActorLocation(), FVector(10.f, 10.f, 0.f), "world offset");
    Actor->K2_SetActorRelativeLocation(FVector(1.f, 2.f, 3.f), false, Hit);
    // The root is unattached, so the relative location is the world location.
    ExpectVector(Actor->K2_GetActorLocation(), FVector(1.f, 2.f, 3.f), "relative location");
    Actor->K2_AddActorWorldRotation(FRotator(0.f, 10.f, 0.f), false, Hit);
    // Adding yaw 10 to 90 gives 100.
    EXPECT_NEAR(Actor->K2_GetActorRotation().Yaw, 100.f, 1e-3f);
    EXPECT_TRUE(Actor->K2_SetActorLocationAndRotation(FVector(5.f), FRotator(0.f), false, Hit));
    ExpectVector(Actor->K2_GetActorLocation(), FVector(5.f), "location and rotation");

    // Without a root the hit result is reset only when sweeping.
    Hit.Time = 0.5f;
    Rootless->K2_AddActorLocalOffset(FVector(1.f), false, Hit);
    // Without a sweep the rootless call leaves Hit.Time at 0.5; with a sweep it is reset to 1.
    EXPECT_EQ(Hit.Time, 0.5f);
    Rootless->K2_AddActorLocalOffset(FVector(1.f), true, Hit);
    EXPECT_EQ(Hit.Time, 1.f);
    // Without a root, the root is null and the location is the origin.
    EXPECT_EQ(Rootless->K2_GetRootComponent(), nullptr);
    ExpectVector(Rootless->K2_GetActorLocation(), FVector(0.f), "rootless");

    // Only the actor's own components are destroyed through it.
    AActorTestActor* Other = Spawn<AActorTestActor>();
    // A component of another actor survives the call; the actor's own root is destroyed.
    Actor->K2_DestroyComponent(Other->RootComponent);
    EXPECT_FALSE(Other->RootComponent->IsPendingKill());
    UActorComponent* const Root = Actor->RootComponent;
    Actor->K2_DestroyComponent(Root);
    EXPECT_TRUE(Root->IsPendingKill());
}
