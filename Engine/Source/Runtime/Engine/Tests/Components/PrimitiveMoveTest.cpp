// Swept movement of primitive components: where a sweep stops, which blocking hit it
// reports, when a move is refused, what the sweep asks the world, and who hears of the hit.
#include "Components/ScriptedCollisionQuery.h"
#include "Components/SceneComponentTestSupport.h"
#include "GameFramework/ActorTestSupport.h"

#include "Components/PrimitiveComponent.h"
#include "Components/ScopedMovementUpdate.h"
#include "EngineConsoleVariables.h"
#include "HAL/IConsoleManager.h"
#include "UObject/ReflectionTraits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Records the blocking hits it receives; its root is a primitive component.
class APrimMoveTestActor : public AActor
{
    VT_DECLARE_CLASS(APrimMoveTestActor, AActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    // When the static MoveDuringInitialization flag is set before spawning, the constructor makes
    // the body Static. The flag must therefore already be true when Spawn runs, as the
    // initialisation test does. TearDown clears it again so that bodies spawned afterwards keep
    // their default mobility.
    explicit APrimMoveTestActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        Body = ObjectInitializer.CreateDefaultSubobject<UPrimitiveComponent>(this, FName(TEXT("Body")));
        RootComponent = Body;
        if (MoveDuringInitialization)
        {
            Body->Mobility = EComponentMobility::Static;
        }
    }

    // Keeps the components, the actors, the self-moved flag and the hit's Item. The tests set Item
    // through HitOnOther, so each report can be matched to the scripted hit that caused it. The
    // location, normal and impulse are not checked.
    void ReceiveHit(UPrimitiveComponent* MyComp, AActor* Other, UPrimitiveComponent* OtherComp, bool bSelfMoved,
                    FVector HitLocation, FVector HitNormal, FVector NormalImpulse, const FHitResult& Hit) override
    {
        (void)HitLocation;
        (void)HitNormal;
        (void)NormalImpulse;
        Hits.push_back({MyComp, Other, OtherComp, bSelfMoved, Hit.Item});
    }

    void PostInitializeComponents() override
    {
        // Runs before the initialised bit is set.
        if (MoveDuringInitialization)
        {
            // Tries a 5 unit move of the Static body without a sweep. The result is stored so that
            // the initialisation test can check that the move was not refused.
            bMovedDuringInitialization = Body->MoveComponent(FVector(5.f, 0.f, 0.f), Body->GetComponentRotation(), false);
        }
        Super::PostInitializeComponents();
    }

    // One delivered hit; Item copies FHitResult::Item.
    struct FHitRecord
    {
        UPrimitiveComponent* MyComp;
        AActor* Other;
        UPrimitiveComponent* OtherComp;
        bool bSelfMoved;
        int32 Item;
    };
    UPrimitiveComponent* Body = nullptr;
    std::vector<FHitRecord> Hits;
    bool bMovedDuringInitialization = false;
    static bool MoveDuringInitialization;
};
// Shared by every instance and read in both the constructor and PostInitializeComponents, so it
// affects every actor spawned while it is true.
bool APrimMoveTestActor::MoveDuringInitialization = false;
VT_IMPLEMENT_CLASS(APrimMoveTestActor, UObject)

using namespace ActorTest;

namespace
{
    class PrimitiveMoveTest : public ActorTestBase
    {
    protected:
        void SetUp() override
        {
            ActorTestBase::SetUp();
            // Every sweep and trace in these tests goes to Query, so the hits come from its
            // scripted lists. Other sits 1000 units away, yet its scripted hits are still reported
            // for a 10 unit move.
            World->SetCollisionQuery(&Query);
            // Spawned actors initialise their components at once.
            World->bActorsPrepared = true;
            Mover = Spawn(FVector(0.f, 0.f, 0.f));
            Other = Spawn(FVector(1000.f, 0.f, 0.f));
        }

        void TearDown() override
        {
            // Query is a member of this fixture and dies with it, so the world is given null
            // before the base TearDown runs.
            World->SetCollisionQuery(nullptr);
            APrimMoveTestActor::MoveDuringInitialization = false;
            ActorTestBase::TearDown();
        }

        // Spawns at Location with no rotation; the cast takes the result as an APrimMoveTestActor.
        APrimMoveTestActor* Spawn(const FVector& Location)
        {
            FActorSpawnSettings SpawnSettings;
            return static_cast<APrimMoveTestActor*>(
                World->SpawnActor(APrimMoveTestActor::StaticClass(), &Location, nullptr, SpawnSettings));
        }

        // A hit on the other actor's body, Item naming it in the results.
        FHitResult HitOnOther(float Time, bool bBlocking, int32 Item, const FVector& ImpactNormal = FVector(-1.f, 0.f, 0.f),
                              bool bStartPenetrating = false)
        {
            // Normal and ImpactNormal are set alike. The default (-1, 0, 0) faces straight against
            // a +X move, which decides which penetrating hit is chosen and whether a move out of
            // one is let through.
            FHitResult Hit;
            Hit.Time = Time;
            Hit.bBlockingHit = bBlocking;
            Hit.bStartPenetrating = bStartPenetrating;
            Hit.Item = Item;
            Hit.ImpactNormal = ImpactNormal;
            Hit.Normal = ImpactNormal;
            Hit.Component = Other->Body;
            Hit.Actor = Other;
            return Hit;
        }

        FScriptedCollisionQuery Query;
        APrimMoveTestActor* Mover = nullptr;
        APrimMoveTestActor* Other = nullptr;
    };

    // The fraction of a move of DeltaSize that a hit's Time loses before it is used.
    float PullBackFor(float DeltaSize)
    {
        // Clamp keeps 0.1 between a distance of 0.1 and 1 unit, expressed as fractions of
        // DeltaSize, and then 0.001 is added. For DeltaSize 10 the bounds are 0.01 and 0.1, so the
        // result is 0.1 + 0.001 = 0.101. For DeltaSize 100 the bounds are 0.001 and 0.01, giving
        // 0.011.
        return FMath::Clamp(0.1f, 0.1f / DeltaSize, 1.0f / DeltaSize) + 0.001f;
    }
}

TEST_F(PrimitiveMoveTest, SweptMovesStopAtTheRightPlaceAndReportTheRightHit)
{
    // Back is 0.101 for the 10 unit moves below. A hit at Time 0.5 leaves 0.5 - 0.101 = 0.399, so
    // the mover stops at X = 3.99. A hit at 0.101 + 0.00002 leaves only 0.00002, and that case
    // expects no move and a reported Time of 0.
    const float Back = PullBackFor(10.f);
    // Each case gives the delta, target rotation, scripted sweep hits and flags. It then gives the
    // expected return value, location, blocking flag, Time and reported Item, and whether the
    // sweep query is called once.
    struct FCase
    {
        const char* Name;
        FVector Delta;
        FRotator Rotation;
        std::vector<FHitResult> Hits;
        EMoveComponentFlags Flags;
        bool bExpectMoved;
        FVector ExpectedLocation;
        bool bExpectBlock;
        float ExpectedTime;
        int32 ExpectedItem;
        bool bExpectSweep;
    };
    // The first three cases expect no sweep. A 360 degree yaw gives the negated quaternion of the
    // start, which counts as the same rotation, and a 0.0003 unit delta leaves the body at the
    // origin while MoveComponent still returns true. In the penetrating case, the normals (-0.5,
    // 0.866, 0) and (-1, 0, 0) have dot products of -0.5 and -1 with the +X move, so Item 2 is
    // expected and the later Time 0.5 hit is not. A normal pointing along the move is skipped
    // unless MOVECOMP_NeverIgnoreBlockingOverlaps is set.
    const FCase Cases[] = {
        {"zero delta, same rotation", FVector(0.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), {}, MOVECOMP_NoFlags, true,
         FVector(0.f, 0.f, 0.f), false, 1.f, 0, false},
        {"zero delta, the negated quaternion", FVector(0.f, 0.f, 0.f), FRotator(0.f, 360.f, 0.f), {}, MOVECOMP_NoFlags,
         true, FVector(0.f, 0.f, 0.f), false, 1.f, 0, false},
        {"a delta below the minimum", FVector(0.0003f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), {}, MOVECOMP_NoFlags, true,
         FVector(0.f, 0.f, 0.f), false, 1.f, 0, false},
        {"nothing in the way", FVector(10.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), {}, MOVECOMP_NoFlags, true,
         FVector(10.f, 0.f, 0.f), false, 1.f, 0, true},
        {"a block half way, pulled back", FVector(10.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f),
         {HitOnOther(0.5f, true, 7)}, MOVECOMP_NoFlags, true, FVector(10.f * (0.5f - Back), 0.f, 0.f), true,
         0.5f - Back, 7, true},
        {"a block nearer than 0.0004", FVector(10.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f),
         {HitOnOther(Back + 0.00002f, true, 7)}, MOVECOMP_NoFlags, false, FVector(0.f, 0.f, 0.f), true, 0.f, 7, true},
        {"two penetrating blocks: the one opposing the move most", FVector(10.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f),
         {HitOnOther(0.f, true, 1, FVector(-0.5f, 0.866f, 0.f), true), HitOnOther(0.f, true, 2, FVector(-1.f, 0.f, 0.f), true),
          HitOnOther(0.5f, true, 3)},
         MOVECOMP_NoFlags, false, FVector(0.f, 0.f, 0.f), true, 0.f, 2, true},
        {"moving out of a penetrating block", FVector(10.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f),
         {HitOnOther(0.f, true, 4, FVector(1.f, 0.f, 0.f), true)}, MOVECOMP_NoFlags, true, FVector(10.f, 0.f, 0.f), false,
         1.f, 0, true},
        {"moving out, never ignoring blocking overlaps", FVector(10.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f),
         {HitOnOther(0.f, true, 4, FVector(1.f, 0.f, 0.f), true)}, MOVECOMP_NeverIgnoreBlockingOverlaps, false,
         FVector(0.f, 0.f, 0.f), true, 0.f, 4, true},
        {"a touch alone does not stop", FVector(10.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), {HitOnOther(0.3f, false, 5)},
         MOVECOMP_NoFlags, true, FVector(10.f, 0.f, 0.f), false, 1.f, 0, true},
    };

    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        // Each case starts from the origin with no rotation because earlier cases move the body.
        // The scripted hits, the sweep counter and the recorded hits are reset for the same
        // reason.
        Mover->Body->SetWorldLocationAndRotation(FVector(0.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f));
        Query.SweepHits.Reset();
        for (const FHitResult& Hit : C.Hits)
        {
            Query.SweepHits.Add(Hit);
        }
        Query.ComponentSweepCalls = 0;
        Mover->Hits.clear();

        FHitResult OutHit;
        // A value no case expects, so an Item check cannot pass on an OutHit the move never wrote.
        OutHit.Item = -99;
        const bool bMoved = Mover->Body->MoveComponent(C.Delta, C.Rotation, true, &OutHit, C.Flags);

        EXPECT_EQ(bMoved, C.bExpectMoved);
        EXPECT_TRUE(VectorsNear(Mover->Body->GetComponentLocation(), C.ExpectedLocation, 1.e-3f));
        EXPECT_EQ(bool(OutHit.bBlockingHit), C.bExpectBlock);
        EXPECT_NEAR(OutHit.Time, C.ExpectedTime, 1.e-5f);
        // A blocking result must also reach the mover's ReceiveHit exactly once with the same
        // Item; a non-blocking one must notify nothing.
        if (C.bExpectBlock)
        {
            EXPECT_EQ(OutHit.Item, C.ExpectedItem);
            ASSERT_EQ(Mover->Hits.size(), 1u);
            EXPECT_EQ(Mover->Hits[0].Item, C.ExpectedItem);
        }
        else
        {
            EXPECT_TRUE(Mover->Hits.empty());
        }
        EXPECT_EQ(Query.ComponentSweepCalls, C.bExpectSweep ? 1 : 0);
    }
}

TEST_F(PrimitiveMoveTest, SweepAsksForTheComponentsGeometryIgnoringOwnerAndMoveIgnoreActors)
{
    // Ignored sits in the move's path. The sweep parameters must list it, together with the
    // mover's own actor.
    APrimMoveTestActor* const Ignored = Spawn(FVector(50.f, 0.f, 0.f));
    Mover->Body->IgnoreActorWhenMoving(Ignored, true);
    Mover->Body->bTraceComplexOnMove = true;
    // A 90 degree yaw, so the LastRotation check shows that the sweep is given the component's
    // current rotation.
    Mover->Body->SetWorldRotation(FRotator(0.f, 90.f, 0.f));

    FHitResult OutHit;
    Mover->Body->MoveComponent(FVector(10.f, 0.f, 0.f), Mover->Body->GetComponentRotation(), true, &OutHit);

    ASSERT_EQ(Query.ComponentSweepCalls, 1);
    EXPECT_EQ(Query.LastParams.TraceTag, FName(TEXT("MoveComponent")));
    EXPECT_TRUE(Query.LastParams.bTraceComplex);
    EXPECT_TRUE(Query.LastParams.IsIgnoredActor(Mover));
    EXPECT_TRUE(Query.LastParams.IsIgnoredActor(Ignored));
    EXPECT_TRUE(VectorsNear(Query.LastStart, FVector(0.f, 0.f, 0.f)));
    EXPECT_TRUE(VectorsNear(Query.LastEnd, FVector(10.f, 0.f, 0.f)));
    EXPECT_TRUE(Query.LastRotation.Equals(FRotator(0.f, 90.f, 0.f).Quaternion(), 1.e-4f));

    // Stop ignoring: the actor leaves the list and later sweeps.
    Mover->Body->IgnoreActorWhenMoving(Ignored, false);
    EXPECT_EQ(Mover->Body->GetMoveIgnoreActors().Num(), 0);
    Mover->Body->MoveComponent(FVector(10.f, 0.f, 0.f), Mover->Body->GetComponentRotation(), true, &OutHit);
    EXPECT_FALSE(Query.LastParams.IsIgnoredActor(Ignored));
}

TEST_F(PrimitiveMoveTest, BlockingHitReachesTheMoverThenTheActorItHit)
{
    Query.SweepHits.Add(HitOnOther(0.5f, true, 3));
    // No OutHit pointer is passed; the hit is still delivered to both actors.
    Mover->Body->MoveComponent(FVector(10.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), true, nullptr);

    // The mover hears of the hit as the one that moved. Other gets it with the roles swapped: its
    // own body as MyComp, the mover as Other, and bSelfMoved false.
    ASSERT_EQ(Mover->Hits.size(), 1u);
    EXPECT_EQ(Mover->Hits[0].MyComp, Mover->Body);
    EXPECT_EQ(Mover->Hits[0].Other, Other);
    EXPECT_TRUE(Mover->Hits[0].bSelfMoved);
    ASSERT_EQ(Other->Hits.size(), 1u);
    EXPECT_EQ(Other->Hits[0].MyComp, Other->Body);
    EXPECT_EQ(Other->Hits[0].OtherComp, Mover->Body);
    EXPECT_EQ(Other->Hits[0].Other, Mover);
    EXPECT_FALSE(Other->Hits[0].bSelfMoved);
}

TEST_F(PrimitiveMoveTest, BlockingHitInsideAScopedMoveWaitsForTheScopeToEnd)
{
    Query.SweepHits.Add(HitOnOther(0.5f, true, 3));
    {
        // While the scope lives the hit is held back. It reaches both actors only when Scope is
        // destroyed at the closing brace.
        FScopedMovementUpdate Scope(Mover->Body);
        Mover->Body->MoveComponent(FVector(10.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), true, nullptr);
        EXPECT_TRUE(Mover->Hits.empty());
    }
    ASSERT_EQ(Mover->Hits.size(), 1u);
    EXPECT_EQ(Mover->Hits[0].Item, 3);
    EXPECT_EQ(Other->Hits.size(), 1u);
}

TEST_F(PrimitiveMoveTest, StaticComponentsRefuseToMoveOnceTheirOwnerIsInitialised)
{
    // For each mobility: whether the move is allowed, and how many warnings the log capture should
    // hold.
    struct FCase
    {
        const char* Name;
        EComponentMobility::Type Mobility;
        bool bExpectMoved;
        int32 ExpectedWarnings;
    };
    const FCase Cases[] = {
        {"static", EComponentMobility::Static, false, 1},
        {"stationary", EComponentMobility::Stationary, true, 0},
        {"movable", EComponentMobility::Movable, true, 0},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        // A new capture for each case, so the count holds only this case's warnings.
        FPIELogCapture Log;
        Mover->Body->Mobility = C.Mobility;
        const FVector Before = Mover->Body->GetComponentLocation();
        FHitResult OutHit;
        // 0.25 is a value the refused move must overwrite, since a refused call leaves Time at 1.
        OutHit.Time = 0.25f;
        const bool bMoved = Mover->Body->MoveComponent(FVector(10.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), true, &OutHit);
        EXPECT_EQ(bMoved, C.bExpectMoved);
        EXPECT_EQ(Log.PIETexts().Num(), C.ExpectedWarnings);
        if (!C.bExpectMoved)
        {
            EXPECT_TRUE(VectorsNear(Mover->Body->GetComponentLocation(), Before));
            EXPECT_EQ(OutHit.Time, 1.f);
            ASSERT_EQ(Log.PIETexts().Num(), 1);
            EXPECT_TRUE(Log.PIETexts()[0].Contains(TEXT("has to be 'Movable' if you'd like to move.")))
                << Utf8(Log.PIETexts()[0]);
            // One warning per refused call.
            Mover->Body->MoveComponent(FVector(10.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), true, &OutHit);
            EXPECT_EQ(Log.PIETexts().Num(), 2);
        }
    }
}

TEST_F(PrimitiveMoveTest, StaticComponentMovesWhileItsOwnerIsBeingInitialised)
{
    // Spawned with a static body that moves inside PostInitializeComponents.
    APrimMoveTestActor::MoveDuringInitialization = true;
    // The capture starts before the spawn, so any warning from the move in
    // PostInitializeComponents would be counted.
    FPIELogCapture Log;
    APrimMoveTestActor* const Spawned = Spawn(FVector(0.f, 0.f, 0.f));

    ASSERT_NE(Spawned, nullptr);
    EXPECT_EQ(Spawned->Body->Mobility, EComponentMobility::Static);
    // The body is still Static, yet the 5 unit move succeeded without a warning, because the owner
    // is not marked initialised until after PostInitializeComponents.
    EXPECT_TRUE(Spawned->bMovedDuringInitialization);
    EXPECT_EQ(Log.PIETexts().Num(), 0);
}

TEST_F(PrimitiveMoveTest, PendingKillComponentDoesNothing)
{
    // A pending-kill component returns false before any sweep and still resets OutHit.Time from
    // 0.5 to 1. The flag is cleared afterwards so that the component is not left pending kill for
    // TearDown.
    Mover->Body->MarkPendingKill();
    FHitResult OutHit;
    OutHit.Time = 0.5f;
    EXPECT_FALSE(Mover->Body->MoveComponent(FVector(10.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), true, &OutHit));
    EXPECT_EQ(OutHit.Time, 1.f);
    EXPECT_EQ(Query.ComponentSweepCalls, 0);
    Mover->Body->ClearFlags(RF_PendingKill);
}

TEST_F(PrimitiveMoveTest, WorldQueriesWithoutAnInstalledInterfaceFindNothing)
{
    // With no query installed, a line trace reports no block and fills TraceEnd and Location with
    // the end point. A swept move then goes the whole way to X = 10.
    World->SetCollisionQuery(nullptr);
    FHitResult Hit;
    FCollisionQueryParams Params(FName(TEXT("Test")), false);
    EXPECT_FALSE(World->LineTraceSingle(Hit, FVector(0.f, 0.f, 0.f), FVector(100.f, 0.f, 0.f), ECC_Visibility, Params));
    EXPECT_TRUE(VectorsNear(Hit.TraceEnd, FVector(100.f, 0.f, 0.f)));
    EXPECT_TRUE(VectorsNear(Hit.Location, FVector(100.f, 0.f, 0.f)));
    EXPECT_FALSE(Hit.bBlockingHit);
    EXPECT_TRUE(Mover->Body->MoveComponent(FVector(10.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), true, &Hit));
    EXPECT_TRUE(VectorsNear(Mover->Body->GetComponentLocation(), FVector(10.f, 0.f, 0.f)));
}

TEST_F(PrimitiveMoveTest, DegenerateWorldTracesNeverReachTheInterface)
{
    Query.RaycastHits.Add(HitOnOther(0.5f, true, 1));
    FCollisionQueryParams Params(FName(TEXT("Test")), false);
    FHitResult Hit;
    // Start and end differ by 0.00005 on Z, so this trace never reaches the query, yet TraceStart
    // is still filled. The 100 unit trace below does reach the query and returns the scripted Item
    // 1.
    EXPECT_FALSE(World->LineTraceSingle(Hit, FVector(1.f, 2.f, 3.f), FVector(1.f, 2.f, 3.00005f), ECC_Visibility, Params));
    EXPECT_EQ(Query.RaycastCalls, 0);
    EXPECT_TRUE(VectorsNear(Hit.TraceStart, FVector(1.f, 2.f, 3.f)));
    EXPECT_TRUE(World->LineTraceSingle(Hit, FVector(0.f, 0.f, 0.f), FVector(100.f, 0.f, 0.f), ECC_Visibility, Params));
    EXPECT_EQ(Query.RaycastCalls, 1);
    EXPECT_EQ(Hit.Item, 1);

    // Multi traces answer whether they end in a block; the object form whether anything was found.
    Query.RaycastHits.Reset();
    // One touch at Time 0.2 and no block.
    Query.RaycastHits.Add(HitOnOther(0.2f, false, 2));
    TArray<FHitResult> Hits;
    EXPECT_FALSE(World->LineTraceMulti(Hits, FVector(0.f, 0.f, 0.f), FVector(100.f, 0.f, 0.f), ECC_Visibility, Params));
    EXPECT_EQ(Hits.Num(), 1);
    EXPECT_TRUE(World->LineTraceMultiForObjects(Hits, FVector(0.f, 0.f, 0.f), FVector(100.f, 0.f, 0.f), Params,
                                                FCollisionObjectQueryParams(ECC_WorldDynamic)));
}
