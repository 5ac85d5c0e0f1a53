/*
 * Tests the distribution pod and the light projector inside a test game world where play has
 * started. The fixture spawns pods with deferred construction so that begin-play sees the chosen
 * type. It drives overlaps straight through the collision mesh and counts live actors by exact
 * class. The pod tests cover the mapping from type to collectible and delay, the respawn
 * countdown, disabled types, pods without authority and the bindings of collision events. The
 * projector test seeds the random generator and checks the edited values it replaces, the linear
 * swing between targets and the range of those targets.
 */
#include "GameWorldTestSupport.h"

#include "DistributionPod.h"
#include "LightProj.h"
#include "StandIns/BP_Booster_C.h"
#include "StandIns/BP_GatlingGun_C.h"
#include "StandIns/BP_OxygenTank_C.h"
#include "StandIns/BP_PlasmaCanon_C.h"
#include "StandIns/BP_TeslaCanon_C.h"

#include "Components/StaticMeshComponent.h"
#include "Math/MathUtility.h"
#include "UObject/WeakObjectPtr.h"

#include <cmath>

using GameTest::GameWorldTest;

namespace
{
    class PodAndProjectorTest : public GameWorldTest
    {
    protected:
        void SetUp() override
        {
            GameWorldTest::SetUp();
            // Begin-play runs at spawn once play has started and the level holds an actor.
            World->bPlayStarted = true;
        }

        // Clears the play flag and flushes queued log lines so that nothing from this test reaches
        // a later one.
        void TearDown() override
        {
            World->bPlayStarted = false;
            GetGlobalLog()->FlushThreadedLines();
        }

        // A pod of Type at Location whose begin-play runs after the type is set, as for a
        // pod placed in a level with an edited type.
        ADistributionPod* SpawnPod(int32 Type, const FVector& Location, bool bRemote = false)
        {
            FActorSpawnSettings Settings;
            // Deferred construction holds begin-play back until FinishSpawning, so
            // Type_Collectible below is already set when the pod picks its collectible; without
            // it, begin-play would see the default type.
            Settings.bDeferConstruction = true;
            Settings.bRemoteOwned = bRemote;
            ADistributionPod* Pod = static_cast<ADistributionPod*>(
                World->SpawnActor(ADistributionPod::StaticClass(), &Location, nullptr, Settings));
            if (Pod != nullptr)
            {
                Pod->Type_Collectible = Type;
                Pod->FinishSpawning(FTransform(FQuat::Identity, Location));
            }
            return Pod;
        }

        // Actors of Class in the level.
        int32 CountOf(UClass* Class) const
        {
            int32 Count = 0;
            for (AActor* Actor : World->PersistentLevel->Actors)
            {
                // Only exact class matches count, so subclasses are skipped, and actors pending
                // kill are left out.
                Count += (Actor != nullptr && !Actor->IsPendingKill() && Actor->GetClass() == Class) ? 1 : 0;
            }
            return Count;
        }

        // Something begins to overlap the pod's collision mesh, through the component's own
        // begin-overlap path, then stops overlapping it.
        void Touch(ADistributionPod* Pod, UPrimitiveComponent* Other)
        {
            FOverlapInfo Overlap;
            Overlap.OverlapInfo.Component = Other;
            // Begin and end are both sent so that the pod sees a complete overlap; the tests only
            // rely on the effect of the begin.
            Pod->Mesh_Collision->BeginOverlapWith(Overlap);
            Pod->Mesh_Collision->EndOverlapWith(Overlap);
        }

        UPrimitiveComponent* MakeToucher()
        {
            // An oxygen-tank actor serves as the toucher, so it adds to the tank count and to the
            // world's actor count.
            AActor* Toucher = World->SpawnActor(ABP_OxygenTank_C::StaticClass(), nullptr, nullptr, FActorSpawnSettings());
            return Toucher != nullptr ? static_cast<UPrimitiveComponent*>(Toucher->GetRootComponent()) : nullptr;
        }
    };
}

// Types 0 to 4 each pick a class and a delay, while 7 and -3 fall outside that range and are reset
// to -1 with no class and a zero delay.
TEST_F(PodAndProjectorTest, PodTypesChooseTheirCollectibleAndDelay)
{
    struct FCase
    {
        int32 Type;
        UClass* Class;
        float Delay;
        int32 TypeAfter;
    };
    const FCase Cases[] = {
        {0, ABP_OxygenTank_C::StaticClass(), 5.f, 0},
        {1, ABP_PlasmaCanon_C::StaticClass(), 15.f, 1},
        {2, ABP_GatlingGun_C::StaticClass(), 10.f, 2},
        {3, ABP_TeslaCanon_C::StaticClass(), 25.f, 3},
        {4, ABP_Booster_C::StaticClass(), 10.f, 4},
        {7, nullptr, 0.f, -1},
        {-3, nullptr, 0.f, -1},
    };
    for (const FCase& Case : Cases)
    {
        ADistributionPod* Pod = SpawnPod(Case.Type, FVector(0.f, 0.f, 0.f));
        ASSERT_NE(Pod, nullptr) << Case.Type;
        EXPECT_EQ(Pod->Type_Collectible, Case.TypeAfter) << Case.Type;
        EXPECT_EQ(Pod->m_CurrentCollectibleClass, Case.Class) << Case.Type;
        EXPECT_EQ(Pod->m_RespawnDelay, Case.Delay) << Case.Type;
        // A collectible is present at begin-play exactly when a class was chosen, and the
        // countdown starts at zero in every case.
        EXPECT_EQ(Pod->m_CollectiblePresent, Case.Class != nullptr) << Case.Type;
        EXPECT_EQ(Pod->m_RespawnTimer, 0.f) << Case.Type;
    }
}

// Type 3: the tesla canon appears at Mesh_Position at begin-play; after an overlap the next
// one comes on the first frame that brings the count to 25 s, and not before.
TEST_F(PodAndProjectorTest, TeslaPodRespawnsAfterTwentyFiveSeconds)
{
    ADistributionPod* Pod = SpawnPod(3, FVector(1000.f, 2000.f, 3000.f));
    ASSERT_NE(Pod, nullptr);
    UClass* const Tesla = ABP_TeslaCanon_C::StaticClass();
    ASSERT_EQ(CountOf(Tesla), 1);
    for (AActor* Actor : World->PersistentLevel->Actors)
    {
        if (Actor != nullptr && Actor->GetClass() == Tesla)
        {
            // The collectible spawns at Mesh_Position's world location, which matches the pod's
            // own location here.
            EXPECT_EQ(Actor->K2_GetActorLocation(), Pod->Mesh_Position->GetComponentLocation());
        }
    }
    EXPECT_EQ(Pod->Mesh_Position->GetComponentLocation(), FVector(1000.f, 2000.f, 3000.f));

    // Nothing counts while the collectible is present.
    for (int32 Frame = 0; Frame < 60; ++Frame)
    {
        // 60 one-second frames with the collectible present leave the timer at zero and spawn
        // nothing.
        Pod->Tick(1.f);
    }
    EXPECT_EQ(CountOf(Tesla), 1);
    EXPECT_EQ(Pod->m_RespawnTimer, 0.f);

    UPrimitiveComponent* Ship = MakeToucher();
    ASSERT_NE(Ship, nullptr);
    Touch(Pod, Ship);
    EXPECT_FALSE(Pod->m_CollectiblePresent);
    // Overlaps while waiting do not stack: one overlap, one respawn.
    Touch(Pod, Ship);
    // 49 frames of 0.5 s add up to 24.5 s, one frame short of the 25 s delay, so there is still
    // only one canon.
    for (int32 Frame = 0; Frame < 49; ++Frame)
    {
        Pod->Tick(0.5f);
    }
    EXPECT_EQ(CountOf(Tesla), 1);
    EXPECT_FLOAT_EQ(Pod->m_RespawnTimer, 24.5f);
    // The 50th frame brings the count to exactly 25 s: a second canon spawns and the timer resets
    // to zero. The first canon was never destroyed by Touch, so the count becomes 2.
    Pod->Tick(0.5f);
    EXPECT_EQ(CountOf(Tesla), 2);
    EXPECT_TRUE(Pod->m_CollectiblePresent);
    EXPECT_EQ(Pod->m_RespawnTimer, 0.f);
    // 50 more seconds with the collectible present spawn nothing further.
    for (int32 Frame = 0; Frame < 100; ++Frame)
    {
        Pod->Tick(0.5f);
    }
    EXPECT_EQ(CountOf(Tesla), 2);
}

TEST_F(PodAndProjectorTest, UnknownTypeDisablesThePod)
{
    // Baseline for the actor count, so that only the pod and the toucher show up in the
    // difference.
    const int32 Before = World->CountActors();
    ADistributionPod* Pod = SpawnPod(7, FVector(0.f, 0.f, 0.f));
    ASSERT_NE(Pod, nullptr);
    EXPECT_EQ(Pod->Type_Collectible, -1);
    UPrimitiveComponent* Ship = MakeToucher();
    ASSERT_NE(Ship, nullptr);
    Touch(Pod, Ship);
    for (int32 Frame = 0; Frame < 100; ++Frame)
    {
        Pod->Tick(1.f);
    }
    // Only the pod and the toucher were added.
    EXPECT_EQ(World->CountActors() - Before, 2);
    // A direct request changes nothing either, even with a class set.
    Pod->m_CurrentCollectibleClass = ABP_Booster_C::StaticClass();
    // Even with a class forced in, a pod whose type is -1 refuses a direct spawn request.
    Pod->SpawnCollectible();
    EXPECT_EQ(CountOf(ABP_Booster_C::StaticClass()), 0);
}

TEST_F(PodAndProjectorTest, PodWithoutAuthorityNeitherSpawnsNorCounts)
{
    ADistributionPod* Pod = SpawnPod(0, FVector(0.f, 0.f, 0.f), true);
    ASSERT_NE(Pod, nullptr);
    // The test depends on the remote-owned spawn lacking authority; if the world still granted it,
    // nothing below would hold, so the test is skipped.
    if (Pod->HasAuthority())
    {
        GTEST_SKIP() << "a remote-owned spawn kept authority";
    }
    const int32 Tanks = CountOf(ABP_OxygenTank_C::StaticClass());
    EXPECT_FALSE(Pod->m_CollectiblePresent);
    for (int32 Frame = 0; Frame < 20; ++Frame)
    {
        Pod->Tick(1.f);
    }
    EXPECT_EQ(Pod->m_RespawnTimer, 0.f);
    EXPECT_EQ(CountOf(ABP_OxygenTank_C::StaticClass()), Tanks);
}

TEST_F(PodAndProjectorTest, PodBindsItsCollisionEventsByName)
{
    ADistributionPod* Pod = SpawnPod(0, FVector(0.f, 0.f, 0.f));
    ASSERT_NE(Pod, nullptr);
    // The weak pointer supplies the pod's object index and serial number, which identify delegate
    // entries bound to this pod.
    const FWeakObjectPtr Self(Pod);
    struct FCase
    {
        const FDynamicMulticastDelegate* Event;
        const TCHAR* Function;
    };
    const FCase Cases[] = {
        {&Pod->Mesh_Collision->OnComponentHit, TEXT("MyEventOnHit")},
        {&Pod->Mesh_Collision->OnComponentBeginOverlap, TEXT("MyEventBeginOverlap")},
    };
    for (const FCase& Case : Cases)
    {
        int32 Bound = 0;
        for (const FDynamicDelegate& Entry : Case.Event->InvocationList)
        {
            // Entries bound to other objects are ignored; exactly one matching entry per event
            // rules out both a missing binding and a duplicate one.
            if (Entry.GetObjectIndex() == Self.GetObjectIndex() && Entry.GetObjectSerialNumber() == Self.GetSerialNumber())
            {
                EXPECT_EQ(Entry.GetFunctionName(), FName(Case.Function));
                ++Bound;
            }
        }
        EXPECT_EQ(Bound, 1) << Utf8(Case.Function);
        // The bound name must resolve to a function on the pod, or a broadcast would find nothing
        // to call.
        EXPECT_NE(Pod->FindFunction(FName(Case.Function)), nullptr) << Utf8(Case.Function);
    }
    // The other meshes hang under the root.
    EXPECT_EQ(Pod->GetRootComponent(), Pod->Mesh_Root);
    for (UStaticMeshComponent* Mesh : {Pod->Mesh_Pod, Pod->Mesh_Collision, Pod->Mesh_Position})
    {
        EXPECT_EQ(Mesh->GetAttachParent(), Pod->Mesh_Root);
    }
}

namespace
{
    // Interpolates each axis linearly without wrapping angles; for example, Alpha 0.2 from yaw 90
    // to 100 gives 92.
    FRotator Lerp(const FRotator& From, const FRotator& To, float Alpha)
    {
        return FRotator(From.Pitch * (1.f - Alpha) + To.Pitch * Alpha, From.Yaw * (1.f - Alpha) + To.Yaw * Alpha,
                        From.Roll * (1.f - Alpha) + To.Roll * Alpha);
    }

    // Allows 0.01 degree of error on each axis.
    void ExpectRotationNear(const FRotator& Actual, const FRotator& Expected, const char* What)
    {
        EXPECT_NEAR(Actual.Pitch, Expected.Pitch, 0.01f) << What;
        EXPECT_NEAR(Actual.Yaw, Expected.Yaw, 0.01f) << What;
        EXPECT_NEAR(Actual.Roll, Expected.Roll, 0.01f) << What;
    }
}

// Edited values 10 and 2 are replaced by 60 and 5: targets within ±30° of the placed
// orientation, a new one every 5 s; the frame that ends a swing stays where the previous
// frame left the root and starts the next swing from there.
TEST_F(PodAndProjectorTest, ProjectorSwingsWithinThirtyDegreesEveryFiveSeconds)
{
    const FVector Location(0.f, 0.f, 500.f);
    const FRotator Placed(10.f, 90.f, 0.f);
    FActorSpawnSettings Settings;
    Settings.bDeferConstruction = true;
    // A non-zero seed before spawning shows that the first target does not depend on the seed
    // already in effect.
    FMath::SetSRandSeed(1234);
    ALightProj* Projector =
        static_cast<ALightProj*>(World->SpawnActor(ALightProj::StaticClass(), &Location, &Placed, Settings));
    ASSERT_NE(Projector, nullptr);
    // Both values are set before FinishSpawning so that begin-play sees the edited values and
    // replaces them.
    Projector->Angle_Axes = 10.f;
    Projector->Duree_Avant_Changement_Secondes = 2.f;
    Projector->FinishSpawning(FTransform(Placed.Quaternion(), Location));

    EXPECT_EQ(Projector->Angle_Axes, 60.f);
    EXPECT_EQ(Projector->Duree_Avant_Changement_Secondes, 5.f);
    ExpectRotationNear(Projector->m_BaseRotation, Placed, "base");
    ExpectRotationNear(Projector->m_FromRotation, Placed, "first swing starts at the placed orientation");

    // The first target comes from the seeded generator reset to 0.
    FMath::SetSRandSeed(0);
    // SRand lies in [0, 1), so each offset lies in [-30, 30), which matches the bounds checked
    // below. The three draws are consumed in pitch, yaw, roll order.
    const float A = (FMath::SRand() - 0.5f) * 60.f;
    const float B = (FMath::SRand() - 0.5f) * 60.f;
    const float C = (FMath::SRand() - 0.5f) * 60.f;
    const FRotator FirstTarget(Placed.Pitch + A, Placed.Yaw + B, Placed.Roll + C);
    ExpectRotationNear(Projector->m_ToRotation, FirstTarget, "first target");

    // A 5 s swing ticked in one-second frames puts frame k at alpha k/5; for example, frame 2 is
    // 40% of the way. m_FromRotation stays fixed during the swing.
    for (int32 Frame = 1; Frame <= 4; ++Frame)
    {
        Projector->Tick(1.f);
        ExpectRotationNear(Projector->Mesh_Root->GetComponentRotation(),
                           Lerp(Projector->m_FromRotation, FirstTarget, float(Frame) / 5.f), "first swing");
    }
    const FRotator EndOfFirst = Projector->Mesh_Root->GetComponentRotation();
    // The fifth tick ends the swing: the root stays where frame 4 left it, that rotation becomes
    // the next swing's start, and the swing timer resets.
    Projector->Tick(1.f);
    ExpectRotationNear(Projector->Mesh_Root->GetComponentRotation(), EndOfFirst, "the swing's last frame stays put");
    ExpectRotationNear(Projector->m_FromRotation, EndOfFirst, "next swing starts there");
    EXPECT_EQ(Projector->m_SwingTimer, 0.f);

    // Many swings: every target stays within ±30° of the placed orientation on each axis.
    for (int32 Frame = 0; Frame < 500; ++Frame)
    {
        // 500 frames of 0.25 s make 125 s, which is 25 swings of 5 s each, with every new target
        // checked against the placed orientation.
        Projector->Tick(0.25f);
        const FRotator& To = Projector->m_ToRotation;
        ASSERT_GE(To.Pitch - Placed.Pitch, -30.f);
        ASSERT_LT(To.Pitch - Placed.Pitch, 30.f);
        ASSERT_GE(To.Yaw - Placed.Yaw, -30.f);
        ASSERT_LT(To.Yaw - Placed.Yaw, 30.f);
        ASSERT_GE(To.Roll - Placed.Roll, -30.f);
        ASSERT_LT(To.Roll - Placed.Roll, 30.f);
    }
}
