// The damage functions of the gameplay statics against recording actors and a scripted
// collision query: which actors are damaged, with which event and how much, and the hit an
// event resolves to.
#include "../GameFramework/ActorTestSupport.h"
#include "../Components/ScriptedCollisionQuery.h"

#include "Components/PrimitiveComponent.h"
#include "Engine/DamageEvents.h"
#include "Engine/GameEngine.h"
#include "EngineGlobals.h"
#include "GameFramework/DamageType.h"
#include "GameFramework/WorldSettings.h"
#include "Scripting/GameplayStatics.h"
#include "PhysicalMaterials/PhysicalMaterial.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

#include <gtest/gtest.h>

#include <vector>

// Records every damage event it takes, with the damage the actor computed.
class AStaticsDamageTarget : public AActor
{
    VT_DECLARE_CLASS(AStaticsDamageTarget, AActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    // Two components let an actor be hit twice by one overlap query. Body is the root, so the
    // actor's location is Body's.
    explicit AStaticsDamageTarget(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        Body = ObjectInitializer.CreateDefaultSubobject<UPrimitiveComponent>(this, FName(TEXT("Body")));
        Extra = ObjectInitializer.CreateDefaultSubobject<UPrimitiveComponent>(this, FName(TEXT("Extra")));
        RootComponent = Body;
    }

    // TypeID stays -1 until an event is recorded. NumHits and Params are filled only for radial
    // events and ShotDirection only for point events; otherwise they keep their defaults.
    struct FTaken
    {
        int32 TypeID = -1;
        float Amount = 0.f;
        float Actual = 0.f;
        UClass* DamageTypeClass = nullptr;
        AController* Instigator = nullptr;
        AActor* Causer = nullptr;
        int32 NumHits = 0;
        FRadialDamageParams Params;
        FVector ShotDirection = FVector(0.f);
    };

    // The event's details are copied before the base class runs, and the base's result is both
    // stored as Actual and returned, so callers see the amount the actor itself computed.
    float TakeDamage(float DamageAmount, const FDamageEvent& DamageEvent, AController* EventInstigator,
                     AActor* DamageCauser) override
    {
        FTaken Record;
        Record.TypeID = DamageEvent.GetTypeID();
        Record.Amount = DamageAmount;
        Record.DamageTypeClass = DamageEvent.DamageTypeClass;
        Record.Instigator = EventInstigator;
        Record.Causer = DamageCauser;
        // A radial event reports how many component hits it carries, so grouping by actor can be
        // checked.
        if (DamageEvent.IsOfType(FRadialDamageEvent::ClassID))
        {
            const FRadialDamageEvent& Radial = static_cast<const FRadialDamageEvent&>(DamageEvent);
            Record.NumHits = Radial.ComponentHits.Num();
            Record.Params = Radial.Params;
        }
        if (DamageEvent.IsOfType(FPointDamageEvent::ClassID))
        {
            Record.ShotDirection = static_cast<const FPointDamageEvent&>(DamageEvent).ShotDirection;
        }
        // Actual is what the radial tests compare against falloff results; Amount is the damage as
        // passed in, before the base class handles it.
        Record.Actual = Super::TakeDamage(DamageAmount, DamageEvent, EventInstigator, DamageCauser);
        Taken.push_back(Record);
        return Record.Actual;
    }

    UPrimitiveComponent* Body = nullptr;
    UPrimitiveComponent* Extra = nullptr;
    std::vector<FTaken> Taken;
};
VT_IMPLEMENT_CLASS(AStaticsDamageTarget, UObject)

class UStaticsTestDamageKind : public UDamageType
{
    VT_DECLARE_CLASS(UStaticsTestDamageKind, UDamageType, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UStaticsTestDamageKind(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
VT_IMPLEMENT_CLASS(UStaticsTestDamageKind, UObject)

// A scripted query whose sweeps and rays block when they reach above a ceiling (a sweep of
// no size is a ray).
class FCeilingCollisionQuery : public FScriptedCollisionQuery
{
public:
    // The default ceiling is too high for any test point to reach, so nothing blocks until a test
    // lowers it.
    float CeilingZ = 1.e30f;
    // Start and end of every ray and sweep, in call order; tests read the count and the last end
    // point.
    std::vector<std::pair<FVector, FVector>> Segments;

    bool RaycastSingle(const UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End,
                       ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                       const FCollisionResponseParams& ResponseParams,
                       const FCollisionObjectQueryParams& ObjectParams) override
    {
        // The base call runs first so its bookkeeping is kept; the tests read LastParams and
        // LastChannel from it. The blocking flag is then replaced by the ceiling rule.
        FScriptedCollisionQuery::RaycastSingle(World, OutHit, Start, End, TraceChannel, Params, ResponseParams,
                                               ObjectParams);
        // A ray resets LastShape so it always describes the most recent query.
        LastShape = FCollisionShape();
        Segments.push_back({Start, End});
        // Only the two end points are compared. With CeilingZ 200, a segment from Z 150 to Z 180
        // passes even if the real arc between them rose higher.
        OutHit.bBlockingHit = End.Z > CeilingZ || Start.Z > CeilingZ;
        return OutHit.bBlockingHit;
    }

    bool SweepSingle(const UWorld* World, const FCollisionShape& Shape, const FQuat& Rot, FHitResult& OutHit,
                     const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
                     const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams,
                     const FCollisionObjectQueryParams& ObjectParams) override
    {
        FScriptedCollisionQuery::SweepSingle(World, Shape, Rot, OutHit, Start, End, TraceChannel, Params,
                                             ResponseParams, ObjectParams);
        LastShape = Shape;
        Segments.push_back({Start, End});
        // A sweep that stays under the ceiling returns false and leaves the base's hit as it was,
        // except that bBlockingHit is not forced.
        if (End.Z > CeilingZ || Start.Z > CeilingZ)
        {
            OutHit.bBlockingHit = true;
            return true;
        }
        return false;
    }
    FCollisionShape LastShape;
};

namespace
{
class GameplayStaticsDamageTest : public ActorTest::ActorTestBase
{
protected:
    void SetUp() override
    {
        ActorTest::ActorTestBase::SetUp();
        // The engine global is replaced by a rooted game engine of the test's own, so a test can
        // set its DefaultPhysMaterial; TearDown restores the saved pointer.
        SavedEngine = GEngine;
        Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
        Engine->AddToRoot();
        GEngine = Engine;
        // Gravity is fixed at -980 for the projectile tests; one test sets it to 0 and back.
        Settings->bWorldGravitySet = true;
        Settings->WorldGravityZ = -980.f;
    }
    void TearDown() override
    {
        // The global is restored before the engine is unrooted and before the base fixture tears
        // the world down.
        GEngine = SavedEngine;
        Engine->RemoveFromRoot();
        ActorTest::ActorTestBase::TearDown();
    }

    AStaticsDamageTarget* SpawnTarget(const FVector& Location)
    {
        // SpawnActor returns an untyped actor pointer; the cast assumes the requested class was
        // honored.
        AStaticsDamageTarget* Target = static_cast<AStaticsDamageTarget*>(
            World->SpawnActor(AStaticsDamageTarget::StaticClass(), &Location, nullptr, FActorSpawnSettings()));
        // EXPECT rather than ASSERT, so a failed spawn is reported and the null is still returned
        // to the caller.
        EXPECT_NE(Target, nullptr);
        return Target;
    }

    // Builds the overlap the scripted query hands back: the component and the actor that owns it.
    static FOverlapResult OverlapOf(UPrimitiveComponent* Component)
    {
        FOverlapResult Overlap;
        Overlap.Actor = Component->GetOwner();
        Overlap.Component = Component;
        return Overlap;
    }

    // An object of the world, to find it by.
    UObject* Context() const { return Settings; }

    UEngine* SavedEngine = nullptr;
    UGameEngine* Engine = nullptr;
};

TEST_F(GameplayStaticsDamageTest, ApplyDamageSkipsZeroAndValidatesTheDamageType)
{
    AStaticsDamageTarget* Target = SpawnTarget(FVector(0.f));
    struct FCase
    {
        float Damage;
        UClass* GivenType;
        bool bTaken;
        UClass* ExpectedType;
    };
    // Zero damage is never delivered, but negative damage is. A class that is not a damage type
    // falls back to UDamageType, while a subclass of it is kept.
    const FCase Cases[] = {
        {0.f, nullptr, false, nullptr},
        {-5.f, nullptr, true, UDamageType::StaticClass()},
        {12.f, AActor::StaticClass(), true, UDamageType::StaticClass()},
        {12.f, UStaticsTestDamageKind::StaticClass(), true, UStaticsTestDamageKind::StaticClass()},
    };
    for (const FCase& C : Cases)
    {
        // Each case runs through both plain and point damage, with the record cleared first so
        // each check sees a single call.
        for (bool bPoint : {false, true})
        {
            Target->Taken.clear();
            if (bPoint)
            {
                UGameplayStatics::ApplyPointDamage(Target, C.Damage, FVector(1.f, 0.f, 0.f), FHitResult(), nullptr,
                                                   Target, C.GivenType);
            }
            else
            {
                UGameplayStatics::ApplyDamage(Target, C.Damage, nullptr, Target, C.GivenType);
            }
            ASSERT_EQ(Target->Taken.size(), C.bTaken ? 1u : 0u) << C.Damage << " point " << bPoint;
            if (C.bTaken)
            {
                // Event type ids as recorded: 0 for plain, 1 for point and 2 for radial.
                EXPECT_EQ(Target->Taken[0].TypeID, bPoint ? 1 : 0);
                EXPECT_EQ(Target->Taken[0].Amount, C.Damage);
                EXPECT_EQ(Target->Taken[0].DamageTypeClass, C.ExpectedType);
                EXPECT_EQ(Target->Taken[0].Causer, Target);
                if (bPoint)
                {
                    EXPECT_EQ(Target->Taken[0].ShotDirection, FVector(1.f, 0.f, 0.f));
                }
            }
        }
    }
    // No actor: nothing to call.
    UGameplayStatics::ApplyDamage(nullptr, 10.f, nullptr, nullptr, nullptr);
    // With a null target, both calls must return without touching anything.
    UGameplayStatics::ApplyPointDamage(nullptr, 10.f, FVector(0.f), FHitResult(), nullptr, nullptr, nullptr);
}

// Base 50, minimum 10, linear falloff over 100: 30 at 50 units, the minimum beyond the radius;
// full damage without falloff; one event per actor holding each of its components' hits.
TEST_F(GameplayStaticsDamageTest, RadialDamageFallsOffAndGroupsHitsByActor)
{
    FScriptedCollisionQuery Query;
    // For its lifetime, the scope sends the world's collision queries to the scripted query.
    FScopedCollisionQuery Scope(World, &Query);
    AStaticsDamageTarget* Near = SpawnTarget(FVector(50.f, 0.f, 0.f));
    AStaticsDamageTarget* Far = SpawnTarget(FVector(0.f, 150.f, 0.f));
    // The nearest of an actor's hits counts.
    FHitResult Unused;
    // Extra moves to 80 while Body stays at 50, so Near has two hits and the damage follows the
    // nearer one, 50 units away.
    Near->Extra->K2_SetWorldLocation(FVector(80.f, 0.f, 0.f), false, Unused);
    Query.Overlaps.Add(OverlapOf(Near->Extra));
    Query.Overlaps.Add(OverlapOf(Far->Body));
    // Near's two hits are not next to each other in the list, so grouping by actor does not rely
    // on their order.
    Query.Overlaps.Add(OverlapOf(Near->Body));

    const TArray<AActor*> NoIgnores;
    // Inner radius 0, outer 100, exponent 1: damage falls linearly from 50 at the origin to 10 at
    // 100.
    EXPECT_TRUE(UGameplayStatics::ApplyRadialDamageWithFalloff(Near, 50.f, 10.f, FVector(0.f), 0.f, 100.f, 1.f,
                                                               nullptr, NoIgnores, nullptr, nullptr, ECC_Visibility));
    ASSERT_EQ(Near->Taken.size(), 1u);
    EXPECT_EQ(Near->Taken[0].TypeID, 2);
    EXPECT_EQ(Near->Taken[0].NumHits, 2);
    EXPECT_FLOAT_EQ(Near->Taken[0].Actual, 30.f);
    EXPECT_EQ(Near->Taken[0].DamageTypeClass, UDamageType::StaticClass());
    ASSERT_EQ(Far->Taken.size(), 1u);
    EXPECT_FLOAT_EQ(Far->Taken[0].Actual, 10.f);
    // The sphere looks for everything but the static world, tagged and ignoring nothing else.
    EXPECT_EQ(Query.LastParams.TraceTag, FName(TEXT("ComponentIsVisibleFrom")));
    // A single overlap query serves the whole call; the visibility checks are separate.
    EXPECT_EQ(Query.OverlapCalls, 1);

    struct FCase
    {
        bool bDoFullDamage;
        float Expected;
    };
    // Without full damage and at 50 of 100 units, 50 × (1 − 50/100) = 25. Full damage keeps 50 and
    // records a falloff of 0 instead of 1.
    for (const FCase& C : {FCase{true, 50.f}, FCase{false, 25.f}})
    {
        Near->Taken.clear();
        Query.Overlaps.Reset();
        Query.Overlaps.Add(OverlapOf(Near->Body));
        EXPECT_TRUE(UGameplayStatics::ApplyRadialDamage(Near, 50.f, FVector(0.f), 100.f, nullptr, NoIgnores, nullptr,
                                                        nullptr, C.bDoFullDamage, ECC_Visibility));
        ASSERT_EQ(Near->Taken.size(), 1u);
        EXPECT_FLOAT_EQ(Near->Taken[0].Actual, C.Expected) << C.bDoFullDamage;
        EXPECT_EQ(Near->Taken[0].Params.DamageFalloff, C.bDoFullDamage ? 0.f : 1.f);
    }
}

TEST_F(GameplayStaticsDamageTest, RadialDamageSkipsUndamageableCauserAndHiddenActors)
{
    FScriptedCollisionQuery Query;
    FScopedCollisionQuery Scope(World, &Query);
    AStaticsDamageTarget* Shy = SpawnTarget(FVector(10.f, 0.f, 0.f));
    AStaticsDamageTarget* Causer = SpawnTarget(FVector(0.f, 10.f, 0.f));
    AStaticsDamageTarget* Hidden = SpawnTarget(FVector(0.f, 0.f, 10.f));
    AStaticsDamageTarget* Ignored = SpawnTarget(FVector(0.f, 0.f, -10.f));
    // Shy is both the world context and an actor that refuses damage; Causer is passed as the
    // damage causer.
    Shy->bCanBeDamaged = false;
    Query.Overlaps.Add(OverlapOf(Shy->Body));
    Query.Overlaps.Add(OverlapOf(Causer->Body));

    TArray<AActor*> IgnoreActors;
    IgnoreActors.Add(Ignored);
    // No one takes damage, so the call returns false.
    EXPECT_FALSE(UGameplayStatics::ApplyRadialDamage(Shy, 50.f, FVector(0.f), 100.f, nullptr, IgnoreActors, Causer,
                                                     nullptr, true, ECC_MAX));
    EXPECT_TRUE(Shy->Taken.empty());
    EXPECT_TRUE(Causer->Taken.empty());
    // The query itself leaves out the causer and the ignored actors.
    EXPECT_EQ(Query.LastParams.TraceTag, FName(TEXT("ApplyRadialDamage")));
    EXPECT_FALSE(Query.LastParams.bTraceComplex);
    EXPECT_TRUE(Query.LastParams.IsIgnoredActor(Causer));
    EXPECT_TRUE(Query.LastParams.IsIgnoredActor(Ignored));

    // Behind another blocking component on the prevention channel: nothing.
    Query.Overlaps.Reset();
    // Only Hidden overlaps now, and the scripted ray reports a blocking hit on Shy's body, which
    // stands between the origin and Hidden.
    Query.Overlaps.Add(OverlapOf(Hidden->Body));
    FHitResult Wall;
    Wall.bBlockingHit = true;
    Wall.Component = Shy->Body;
    Query.RaycastHits.Add(Wall);
    EXPECT_FALSE(UGameplayStatics::ApplyRadialDamage(Shy, 50.f, FVector(0.f), 100.f, nullptr, IgnoreActors, nullptr,
                                                     nullptr, true, ECC_Visibility));
    EXPECT_TRUE(Hidden->Taken.empty());
    EXPECT_EQ(Query.LastChannel, ECC_Visibility);

    // The blocking hit is the victim itself: damaged, with that hit.
    Query.RaycastHits[0].Component = Hidden->Body;
    Query.RaycastHits[0].ImpactPoint = FVector(0.f, 0.f, 5.f);
    EXPECT_TRUE(UGameplayStatics::ApplyRadialDamage(Shy, 50.f, FVector(0.f), 100.f, nullptr, IgnoreActors, nullptr,
                                                    nullptr, false, ECC_Visibility));
    ASSERT_EQ(Hidden->Taken.size(), 1u);
    EXPECT_FLOAT_EQ(Hidden->Taken[0].Actual, 47.5f);
}

TEST_F(GameplayStaticsDamageTest, WithoutCollisionSceneNothingIsInRange)
{
    // No scoped query is installed, so the world answers with no overlaps and no damage is done.
    AStaticsDamageTarget* Target = SpawnTarget(FVector(10.f, 0.f, 0.f));
    EXPECT_FALSE(UGameplayStatics::ApplyRadialDamage(Target, 50.f, FVector(0.f), 1000.f, nullptr, TArray<AActor*>(),
                                                     nullptr, nullptr, true, ECC_Visibility));
    EXPECT_TRUE(Target->Taken.empty());
}

TEST_F(GameplayStaticsDamageTest, VisibilityTestMakesUpAHitWhenNothingBlocks)
{
    FScriptedCollisionQuery Query;
    FScopedCollisionQuery Scope(World, &Query);
    AStaticsDamageTarget* Victim = SpawnTarget(FVector(30.f, 40.f, 0.f));
    // Bounds centered on the actor at (30, 40, 0), so the ray from the origin runs 50 units.
    Victim->Body->Bounds = FBoxSphereBounds(FVector(30.f, 40.f, 0.f), FVector(1.f), 1.f);

    FHitResult Hit;
    // The scripted query has no ray hits queued, so nothing blocks and the function builds a hit
    // itself.
    EXPECT_TRUE(UGameplayStatics::ComponentIsVisibleFrom(Victim->Body, FVector(0.f), nullptr, TArray<AActor*>(),
                                                         ECC_Visibility, Hit));
    EXPECT_FALSE(Hit.bBlockingHit);
    EXPECT_EQ(Hit.Time, 0.f);
    EXPECT_EQ(Hit.ImpactPoint, FVector(30.f, 40.f, 0.f));
    // The made-up normal points back along the ray: (30, 40, 0) / 50 = (0.6, 0.8, 0), negated.
    EXPECT_TRUE(Hit.ImpactNormal.Equals(FVector(-0.6f, -0.8f, 0.f), 1.e-5f));
    EXPECT_EQ(Hit.Actor.Get(), Victim);
    EXPECT_EQ(Hit.Component.Get(), Victim->Body);
    EXPECT_TRUE(Query.LastParams.bTraceComplex);
    // The ray ends at the bounds origin and traces complex geometry.
    EXPECT_EQ(Query.LastEnd, FVector(30.f, 40.f, 0.f));

    // From the bounds origin itself: the ray starts 0.01 above it; the normal is zero.
    EXPECT_TRUE(UGameplayStatics::ComponentIsVisibleFrom(Victim->Body, FVector(30.f, 40.f, 0.f), nullptr,
                                                         TArray<AActor*>(), ECC_Visibility, Hit));
    EXPECT_EQ(Query.LastStart, FVector(30.f, 40.f, 0.01f));
    EXPECT_EQ(Hit.ImpactNormal, FVector(0.f));
}

TEST_F(GameplayStaticsDamageTest, EventsResolveTheirHit)
{
    AStaticsDamageTarget* Target = SpawnTarget(FVector(10.f, 0.f, 0.f));
    AStaticsDamageTarget* Shooter = SpawnTarget(FVector(0.f, 0.f, 0.f));
    FHitResult Hit;
    FVector Direction;

    const FDamageEvent Plain(UDamageType::StaticClass());
    Plain.ResolveHitInfo(Target, Shooter, Hit, Direction);
    // A plain event makes a blocking hit on the victim's root at the victim's location. Its
    // direction runs from the second actor to the victim, and the normal points the other way.
    EXPECT_TRUE(Hit.bBlockingHit);
    EXPECT_EQ(Hit.Actor.Get(), Target);
    EXPECT_EQ(Hit.Component.Get(), Target->Body);
    EXPECT_EQ(Hit.ImpactPoint, FVector(10.f, 0.f, 0.f));
    EXPECT_EQ(Direction, FVector(1.f, 0.f, 0.f));
    EXPECT_EQ(Hit.ImpactNormal, FVector(-1.f, 0.f, 0.f));
    Plain.ResolveHitInfo(Target, nullptr, Hit, Direction);
    // Without a second actor, the direction is zero.
    EXPECT_EQ(Direction, FVector(0.f));

    FHitResult Given;
    Given.Item = 7;
    const FPointDamageEvent Point(5.f, Given, FVector(0.f, 1.f, 0.f), nullptr);
    // A point event hands back the hit and shot direction it was built with, whatever the actors
    // are.
    Point.ResolveHitInfo(Target, Shooter, Hit, Direction);
    EXPECT_EQ(Hit.Item, 7);
    EXPECT_EQ(Direction, FVector(0.f, 1.f, 0.f));

    FRadialDamageEvent Radial;
    Radial.Origin = FVector(0.f, 0.f, 0.f);
    FHitResult First;
    First.ImpactPoint = FVector(0.f, 0.f, 4.f);
    Radial.ComponentHits.Add(First);
    Radial.ResolveHitInfo(Target, Shooter, Hit, Direction);
    // A radial event aims from its origin to its first hit's impact point: (0, 0, 4) normalizes to
    // (0, 0, 1).
    EXPECT_EQ(Direction, FVector(0.f, 0.f, 1.f));
    Radial.ComponentHits[0].ImpactPoint = FVector(0.f);
    Radial.ResolveHitInfo(Target, Shooter, Hit, Direction);
    // If the impact point equals the origin, the direction is the zero vector, not a division by
    // zero.
    EXPECT_EQ(Direction, FVector(0.f));
}

TEST_F(GameplayStaticsDamageTest, BreakHitResultAndSurfaceType)
{
    UPhysicalMaterial* Default = NewObject<UPhysicalMaterial>(GetTransientPackageObject(), UPhysicalMaterial::StaticClass());
    // The engine default's surface type differs from Metal's, so every fallback below can be told
    // apart.
    Default->SurfaceType = SurfaceType3;
    Engine->DefaultPhysMaterial = Default;
    UPhysicalMaterial* Metal = NewObject<UPhysicalMaterial>(GetTransientPackageObject(), UPhysicalMaterial::StaticClass());
    Metal->SurfaceType = SurfaceType7;
    AStaticsDamageTarget* Target = SpawnTarget(FVector(0.f));

    FHitResult Hit;
    Hit.bBlockingHit = true;
    Hit.Time = 0.25f;
    Hit.ImpactPoint = FVector(1.f, 2.f, 3.f);
    Hit.Actor = Target;
    Hit.Component = Target->Body;
    Hit.BoneName = FName(TEXT("Spine"));
    Hit.Item = 4;
    Hit.PhysMaterial = Metal;
    bool bBlocking = false;
    float Time = 0.f;
    FVector Location, Normal, ImpactPoint, ImpactNormal;
    UPhysicalMaterial* PhysMat = nullptr;
    AActor* HitActor = nullptr;
    UPrimitiveComponent* HitComponent = nullptr;
    FName Bone;
    int32 Item = 0;
    UGameplayStatics::BreakHitResult(Hit, bBlocking, Time, Location, Normal, ImpactPoint, ImpactNormal, PhysMat,
                                     HitActor, HitComponent, Bone, Item);
    EXPECT_TRUE(bBlocking);
    EXPECT_EQ(Time, 0.25f);
    EXPECT_EQ(ImpactPoint, FVector(1.f, 2.f, 3.f));
    EXPECT_EQ(PhysMat, Metal);
    EXPECT_EQ(HitActor, Target);
    EXPECT_EQ(HitComponent, Target->Body);
    EXPECT_EQ(Bone, FName(TEXT("Spine")));
    EXPECT_EQ(Item, 4);

    EXPECT_EQ(UGameplayStatics::GetSurfaceType(Hit), uint8(SurfaceType7));
    // A material pending kill counts as absent, and the engine default is used just as it is for a
    // null material.
    Metal->MarkPendingKill();
    EXPECT_EQ(UGameplayStatics::GetSurfaceType(Hit), uint8(SurfaceType3));
    Hit.PhysMaterial = nullptr;
    EXPECT_EQ(UGameplayStatics::GetSurfaceType(Hit), uint8(SurfaceType3));
    // The default is cleared so the engine does not keep the test material past this test.
    Engine->DefaultPhysMaterial = nullptr;
}

// Follows a suggested launch under gravity GravityZ and returns the height at the target's
// horizontal distance.
float HeightAtDistance(const FVector& Velocity, float Distance, float GravityZ)
{
    // At velocity (707.1, 0, 707.1) and distance 1000 under -980, t = 1000 / 707.1 ≈ 1.414, so the
    // height is 1000 − 980 = 20.
    const float HorizontalSpeed = FVector(Velocity.X, Velocity.Y, 0.f).Size();
    const float Time = Distance / HorizontalSpeed;
    return Velocity.Z * Time + 0.5f * GravityZ * Time * Time;
}

TEST_F(GameplayStaticsDamageTest, SuggestedVelocityReachesTheTargetOnEitherArc)
{
    // A sentinel no real answer produces, so a failing call can be shown to leave its output
    // untouched.
    const FVector Unset(-1.f, -1.f, -1.f);
    FVector High = Unset;
    FVector Low = Unset;
    ASSERT_TRUE(UGameplayStatics::SuggestProjectileVelocity(Context(), High, FVector(0.f), FVector(1000.f, 0.f, 0.f),
                                                            1000.f, true, 0.f, 0.f,
                                                            ESuggestProjVelocityTraceOption::DoNotTrace));
    ASSERT_TRUE(UGameplayStatics::SuggestProjectileVelocity(Context(), Low, FVector(0.f), FVector(1000.f, 0.f, 0.f),
                                                            1000.f, false, 0.f, 0.f,
                                                            ESuggestProjVelocityTraceOption::DoNotTrace));
    // Each arc is launched at speed 1000, moves forward and passes within half a unit of height 0
    // after 1000 units.
    for (const FVector& V : {High, Low})
    {
        EXPECT_NEAR(V.Size(), 1000.f, 0.1f);
        EXPECT_NEAR(HeightAtDistance(V, 1000.f, -980.f), 0.f, 0.5f);
        EXPECT_GT(V.X, 0.f);
    }
    // The high arc is steeper: more of the same speed goes upward and less forward.
    EXPECT_GT(High.Z, Low.Z);
    EXPECT_LT(High.X, Low.X);

    // Speed 50 cannot reach it: false, the velocity untouched.
    FVector Slow = Unset;
    // At speed 50 the flat-ground range is 50² / 980 ≈ 2.6 units, far short of 1000.
    EXPECT_FALSE(UGameplayStatics::SuggestProjectileVelocity(Context(), Slow, FVector(0.f), FVector(1000.f, 0.f, 0.f),
                                                             50.f, false, 0.f, 0.f,
                                                             ESuggestProjVelocityTraceOption::DoNotTrace));
    EXPECT_EQ(Slow, Unset);

    // Straight up and straight down: a vertical shot at the launch speed, traced along the line.
    FCeilingCollisionQuery Query;
    FScopedCollisionQuery Scope(World, &Query);
    struct FCase
    {
        FVector End;
        FVector Expected;
    };
    // For a target straight above or below, the answer is the launch speed along the vertical, and
    // the last traced segment ends at the target.
    for (const FCase& C : {FCase{FVector(0.f, 0.f, 100.f), FVector(0.f, 0.f, 1000.f)},
                           FCase{FVector(0.f, 0.f, -100.f), FVector(0.f, 0.f, -1000.f)}})
    {
        FVector Vertical = Unset;
        ASSERT_TRUE(UGameplayStatics::SuggestProjectileVelocity(Context(), Vertical, FVector(0.f), C.End, 1000.f, false,
                                                                0.f, 0.f,
                                                                ESuggestProjVelocityTraceOption::TraceFullPath));
        EXPECT_TRUE(Vertical.Equals(C.Expected, 1.e-2f)) << C.End.Z;
        EXPECT_EQ(Query.Segments.back().second, C.End);
    }
}

// With no gravity or the target at the start the slope formula divides 0 by 0.
TEST_F(GameplayStaticsDamageTest, SuggestedVelocityWithoutGravityOrDistance)
{
    const FVector Unset(-1.f, -1.f, -1.f);
    // Without gravity, the shot is a straight line at the launch speed: (300, 0, 400) / 500 × 50 =
    // (30, 0, 40).
    Settings->WorldGravityZ = 0.f;
    FVector Straight = Unset;
    ASSERT_TRUE(UGameplayStatics::SuggestProjectileVelocity(Context(), Straight, FVector(0.f),
                                                            FVector(300.f, 0.f, 400.f), 50.f, true, 0.f, 0.f,
                                                            ESuggestProjVelocityTraceOption::DoNotTrace));
    EXPECT_TRUE(Straight.Equals(FVector(30.f, 0.f, 40.f), 1.e-4f));

    Settings->WorldGravityZ = -980.f;
    // The target equals the start under each of the three trace options; every one of them fails
    // and leaves the output untouched.
    for (uint8 TraceOption : {uint8(0), uint8(1), uint8(2)})
    {
        FVector AtStart = Unset;
        EXPECT_FALSE(UGameplayStatics::SuggestProjectileVelocity(Context(), AtStart, FVector(5.f, 5.f, 5.f),
                                                                 FVector(5.f, 5.f, 5.f), 1000.f, false, 0.f, 0.f,
                                                                 TraceOption));
        EXPECT_EQ(AtStart, Unset);
    }
    // No launch speed straight below: 0 / 0 again, no answer rather than a NaN one.
    FVector Dropped = Unset;
    EXPECT_FALSE(UGameplayStatics::SuggestProjectileVelocity(Context(), Dropped, FVector(0.f),
                                                             FVector(0.f, 0.f, -100.f), 0.f, false, 0.f, 0.f,
                                                             ESuggestProjVelocityTraceOption::DoNotTrace));
    EXPECT_EQ(Dropped, Unset);
    // An override gravity of 0 means the world's.
    FVector Arc = Unset;
    ASSERT_TRUE(UGameplayStatics::SuggestProjectileVelocity(Context(), Arc, FVector(0.f), FVector(1000.f, 0.f, 0.f),
                                                            1000.f, false, 0.f, 0.f,
                                                            ESuggestProjVelocityTraceOption::DoNotTrace));
    // A positive Z shows the arc was aimed upward against gravity, with the world's -980 used in
    // place of the 0 override.
    EXPECT_GT(Arc.Z, 0.f);
}

TEST_F(GameplayStaticsDamageTest, TracedArcsFallBackAndStopTestingOnTheWayDown)
{
    FCeilingCollisionQuery Query;
    FScopedCollisionQuery Scope(World, &Query);
    const FVector End(1500.f, 0.f, 0.f);
    FVector Low;
    // The untraced low arc serves as the reference that the traced fallback must match.
    ASSERT_TRUE(UGameplayStatics::SuggestProjectileVelocity(Context(), Low, FVector(0.f), End, 1500.f, false, 0.f, 0.f,
                                                            ESuggestProjVelocityTraceOption::DoNotTrace));

    // A ceiling the high arc crosses and the low arc stays under: the high arc falls back.
    Query.CeilingZ = 200.f;
    FVector Chosen;
    TArray<AActor*> Ignore;
    Ignore.Add(SpawnTarget(FVector(0.f)));
    // The high arc is favored and swept with radius 5; the ignore list is handed on to the query.
    ASSERT_TRUE(UGameplayStatics::SuggestProjectileVelocity(Context(), Chosen, FVector(0.f), End, 1500.f, true, 5.f,
                                                            0.f, ESuggestProjVelocityTraceOption::TraceFullPath,
                                                            FCollisionResponseParams(), Ignore));
    EXPECT_TRUE(Chosen.Equals(Low, 1.e-3f));
    // No channel is passed, and the traces run on ECC_WorldDynamic.
    EXPECT_EQ(Query.LastChannel, ECC_WorldDynamic);
    EXPECT_EQ(Query.LastParams.TraceTag, FName(TEXT("SuggestProjVelTrace")));
    EXPECT_TRUE(Query.LastParams.bTraceComplex);
    EXPECT_TRUE(Query.LastParams.IsIgnoredActor(Ignore[0]));
    // A nonzero radius makes the trace a sphere sweep of that radius.
    EXPECT_EQ(Query.LastShape.ShapeType, ECollisionShape::Sphere);
    EXPECT_EQ(Query.LastShape.Extent.X, 5.f);
    // The last point is the target lowered by the radius.
    EXPECT_TRUE(Query.Segments.back().second.Equals(End - FVector(0.f, 0.f, 5.f), 0.5f));

    // Both arcs blocked: false, velocity untouched.
    Query.CeilingZ = -100.f;
    // Every point of both arcs lies above -100, so each arc blocks on its first segment.
    FVector Blocked(7.f, 7.f, 7.f);
    EXPECT_FALSE(UGameplayStatics::SuggestProjectileVelocity(Context(), Blocked, FVector(0.f), End, 1500.f, true, 0.f,
                                                             0.f, ESuggestProjVelocityTraceOption::TraceFullPath));
    EXPECT_EQ(Blocked, FVector(7.f, 7.f, 7.f));

    // Only while ascending: the four rising segments are tested, then the arc is taken.
    Query.CeilingZ = 1.e30f;
    struct FCase
    {
        uint8 TraceOption;
        size_t Segments;
    };
    // The full path is checked in eight segments. Tracing only while ascending stops after the
    // first four and takes the arc without checking its descent.
    for (const FCase& C : {FCase{ESuggestProjVelocityTraceOption::TraceFullPath, 8u},
                           FCase{ESuggestProjVelocityTraceOption::OnlyTraceWhileAsceding, 4u}})
    {
        Query.Segments.clear();
        ASSERT_TRUE(UGameplayStatics::SuggestProjectileVelocity(Context(), Chosen, FVector(0.f), End, 1500.f, false,
                                                                0.f, 0.f, C.TraceOption));
        EXPECT_EQ(Query.Segments.size(), C.Segments) << int(C.TraceOption);
    }
}
} // namespace
