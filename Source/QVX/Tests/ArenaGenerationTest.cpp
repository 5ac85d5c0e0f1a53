#include "GameWorldTestSupport.h"

#include "LevelElement.h"
#include "LevelGenerator.h"
#include "LittleSpawner.h"
#include "PortionCeinture.h"
#include "StandIns/BP_Asteroid_0_C.h"
#include "StandIns/BP_Asteroid_1_C.h"
#include "StandIns/BP_Asteroid_2_C.h"
#include "StandIns/BP_Asteroid_3_C.h"
#include "StandIns/BP_Asteroide_3_C.h"
#include "StandIns/BP_Asteroide_4_C.h"
#include "StandIns/BP_Asteroide_5_C.h"

#include "Components/StaticMeshComponent.h"
#include "GameFramework/PlayerController.h"
#include "Math/MathUtility.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "Components/SceneComponent.h"

#include <cmath>

// The arena actors with a scene root, as the level places them, so that they have a place.
#define ARENA_ROOTED_TEST_CLASS(TClass, TBase)                                              \
    class TClass : public TBase                                                             \
    {                                                                                       \
        VT_DECLARE_CLASS(TClass, TBase, 0, 0, "/Script/QVXTests", "Game")                   \
    public:                                                                                 \
        explicit TClass(const FObjectInitializer& ObjectInitializer) : TBase(ObjectInitializer) \
        {                                                                                   \
            RootComponent = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Root"))); \
        }                                                                                   \
    };
ARENA_ROOTED_TEST_CLASS(ARootedLevelGenerator, ALevelGenerator)
ARENA_ROOTED_TEST_CLASS(ARootedPortionCeinture, APortionCeinture)
ARENA_ROOTED_TEST_CLASS(ARootedLittleSpawner, ALittleSpawner)
#undef ARENA_ROOTED_TEST_CLASS
VT_IMPLEMENT_CLASS(ARootedLevelGenerator, UObject)
VT_IMPLEMENT_CLASS(ARootedPortionCeinture, UObject)
VT_IMPLEMENT_CLASS(ARootedLittleSpawner, UObject)

using GameTest::FScopedLogLines;
using GameTest::GameWorldTest;

namespace
{
    // Fixture for the arena tests; fixed seeds make every test draw the same numbers on every run.
    class ArenaGenerationTest : public GameWorldTest
    {
    protected:
        void SetUp() override
        {
            GameWorldTest::SetUp();
            // RandInit seeds the stream behind RandRange and SetSRandSeed the one behind SRand;
            // the ring replay below shows the generators draw positions and classes from the first
            // and scales and tilts from the second.
            FMath::RandInit(12345);
            FMath::SetSRandSeed(0);
        }

        // The stand-ins' queued log lines are written out here, so that they never reach
        // another test's collector.
        void TearDown() override
        {
            World->bPlayStarted = false;
            GetGlobalLog()->FlushThreadedLines();
        }

        // Spawns an actor of Class at Location; begin-play runs when play has started.
        template <class T>
        T* SpawnAt(const FVector& Location)
        {
            // The spawn result is cast to T without a check, so a failed spawn reaches the
            // callers' ASSERT_NE as null.
            return static_cast<T*>(World->SpawnActor(T::StaticClass(), &Location, nullptr, FActorSpawnSettings()));
        }

        // Makes spawned actors run begin-play (the world needs an actor in its level first).
        void StartPlay() { World->bPlayStarted = true; }

        // The grid entries that hold an asteroid.
        static int32 CountFilled(const ALevelGenerator& Generator)
        {
            int32 Count = 0;
            for (const auto& Row : Generator.m_AsteroidGrid)
            {
                for (const TWeakObjectPtr<AActor>& Entry : Row)
                {
                    // Destroyed asteroids count as empty, since their weak references give null.
                    Count += Entry.Get() != nullptr ? 1 : 0;
                }
            }
            return Count;
        }

        static bool IsRingAsteroid(const AActor* Actor)
        {
            // Only the three classes ALevelGenerator's defaults name, as the first test checks,
            // count as ring asteroids.
            return Actor != nullptr && (Actor->GetClass() == ABP_Asteroide_3_C::StaticClass() ||
                                        Actor->GetClass() == ABP_Asteroide_4_C::StaticClass() ||
                                        Actor->GetClass() == ABP_Asteroide_5_C::StaticClass());
        }
    };
}

TEST_F(ArenaGenerationTest, ConstructionFindsTheAsteroidStandIns)
{
    // Checks the class default objects, so the classes must be found at construction, before any
    // actor is spawned.
    const ALevelGenerator* Ring = static_cast<const ALevelGenerator*>(ALevelGenerator::StaticClass()->GetDefaultObject());
    EXPECT_EQ(Ring->m_AsteroidClasses[0], ABP_Asteroide_3_C::StaticClass());
    EXPECT_EQ(Ring->m_AsteroidClasses[1], ABP_Asteroide_4_C::StaticClass());
    EXPECT_EQ(Ring->m_AsteroidClasses[2], ABP_Asteroide_5_C::StaticClass());
    EXPECT_TRUE(Ring->PrimaryActorTick.bCanEverTick);

    const APortionCeinture* Belt =
        static_cast<const APortionCeinture*>(APortionCeinture::StaticClass()->GetDefaultObject());
    EXPECT_EQ(Belt->m_AsteroidClass, ABP_Asteroid_0_C::StaticClass());
    EXPECT_TRUE(Belt->PrimaryActorTick.bCanEverTick);

    const ALittleSpawner* Little = static_cast<const ALittleSpawner*>(ALittleSpawner::StaticClass()->GetDefaultObject());
    EXPECT_EQ(Little->m_AsteroidClasses[0], ABP_Asteroid_0_C::StaticClass());
    EXPECT_EQ(Little->m_AsteroidClasses[1], ABP_Asteroid_1_C::StaticClass());
    EXPECT_EQ(Little->m_AsteroidClasses[2], ABP_Asteroid_2_C::StaticClass());
    EXPECT_EQ(Little->m_AsteroidClasses[3], ABP_Asteroid_3_C::StaticClass());
    EXPECT_TRUE(Little->PrimaryActorTick.bCanEverTick);
}

TEST_F(ArenaGenerationTest, LevelElementHasAVisibleRootMeshAndAnAttachedBody)
{
    ALevelElement* Element = Spawn<ALevelElement>();
    ASSERT_NE(Element, nullptr);
    UClass* const Class = ALevelElement::StaticClass();
    // Declared in this order, both editable and visible to scripts.
    UProperty* const Root = static_cast<UProperty*>(Class->Children);
    ASSERT_NE(Root, nullptr);
    UProperty* const Body = static_cast<UProperty*>(Root->Next);
    ASSERT_NE(Body, nullptr);
    EXPECT_EQ(Root->GetName(), FString(TEXT("mesh_root")));
    EXPECT_EQ(Body->GetName(), FString(TEXT("mesh_body")));
    // A null Next after mesh_body means the class reflects no third property.
    EXPECT_EQ(Body->Next, nullptr);
    for (UProperty* Property : {Root, Body})
    {
        // Masking with both flags and comparing to both requires each flag to be set, not just
        // one.
        EXPECT_EQ(Property->PropertyFlags & (CPF_Edit | CPF_BlueprintVisible), CPF_Edit | CPF_BlueprintVisible);
    }
    // ContainerPtrToValuePtr gives the address of the field inside Element, read here as the
    // component pointer the field holds.
    UStaticMeshComponent* const RootMesh = *Root->ContainerPtrToValuePtr<UStaticMeshComponent*>(Element);
    UStaticMeshComponent* const BodyMesh = *Body->ContainerPtrToValuePtr<UStaticMeshComponent*>(Element);
    ASSERT_NE(RootMesh, nullptr);
    ASSERT_NE(BodyMesh, nullptr);
    EXPECT_EQ(Element->GetRootComponent(), RootMesh);
    EXPECT_TRUE(RootMesh->bVisible);
    EXPECT_EQ(BodyMesh->GetAttachParent(), RootMesh);
    EXPECT_TRUE(Element->PrimaryActorTick.bCanEverTick);
}

// A generator at the origin has a zero radius: every asteroid lies within its jitter of the
// centre, raised or lowered by the lift.
TEST_F(ArenaGenerationTest, RingAtTheOriginStaysWithinTheJitterOfTheCentre)
{
    ALevelGenerator* Generator = SpawnAt<ARootedLevelGenerator>(FVector(0.f, 0.f, 0.f));
    ASSERT_NE(Generator, nullptr);
    // 4 sectors of 10 slots, distance step 0.075 and lift 500; at the origin each ring distance
    // scales a zero vector, so only the ±300 jitter in X and Y, the ±500 in Z and the lift remain.
    Generator->GenerateAsteroidRing(4, 10, 0.075f, 500.f);
    EXPECT_EQ(CountFilled(*Generator), 40);
    for (uint32 Sector = 0; Sector < 4; ++Sector)
    {
        for (uint32 Slot = 0; Slot < 10; ++Slot)
        {
            AActor* const Asteroid = Generator->m_AsteroidGrid[Sector][Slot].Get();
            ASSERT_TRUE(IsRingAsteroid(Asteroid)) << Sector << "/" << Slot;
            const FVector Location = Asteroid->K2_GetActorLocation();
            // Even slots are lifted up, odd ones down.
            const float Lift = Slot % 2 == 0 ? 500.f : -500.f;
            EXPECT_LE(std::fabs(Location.X), 300.f);
            EXPECT_LE(std::fabs(Location.Y), 300.f);
            EXPECT_LE(std::fabs(Location.Z - Lift), 500.f);
        }
    }
}

// One sector lies in the generator's own direction (rotated a full turn); the lift alternates
// from above to below. A lift larger than the vertical jitter keeps the two sides apart.
TEST_F(ArenaGenerationTest, OneSectorLiesInTheGeneratorsDirectionWithAlternatingLift)
{
    const FVector Place(0.f, 20000.f, 0.f);
    ALevelGenerator* Generator = SpawnAt<ARootedLevelGenerator>(Place);
    ASSERT_NE(Generator, nullptr);
    // One sector of 4 slots with step 0.5 and lift 2000: the slot distances along +Y are 20000,
    // 30000, 40000 and 50000.
    Generator->GenerateAsteroidRing(1, 4, 0.5f, 2000.f);
    EXPECT_EQ(CountFilled(*Generator), 4);
    for (uint32 Slot = 0; Slot < 4; ++Slot)
    {
        AActor* const Asteroid = Generator->m_AsteroidGrid[0][Slot].Get();
        ASSERT_NE(Asteroid, nullptr);
        const FVector Location = Asteroid->K2_GetActorLocation();
        const float Distance = 20000.f * (1.f + 0.5f * float(Slot));
        // The bound is the ±300 jitter plus one unit.
        EXPECT_LE(std::fabs(Location.X), 301.f) << Slot;
        EXPECT_LE(std::fabs(Location.Y - Distance), 301.f) << Slot;
        if (Slot % 2 == 0)
        {
            // Lift 2000 less the largest downward jitter of 500 leaves at least 1500 above; the
            // odd slots mirror this below.
            EXPECT_GE(Location.Z, 1500.f) << Slot;
        }
        else
        {
            EXPECT_LE(Location.Z, -1500.f) << Slot;
        }
    }
    // The other rows stay empty.
    EXPECT_EQ(Generator->m_AsteroidGrid[1][0].Get(), nullptr);
}

// Replaying the two generators gives every asteroid's place, class, scale and tilt: the draws
// happen in the order x, y, z, class per asteroid, scale then pitch, yaw, roll.
TEST_F(ArenaGenerationTest, RingDrawsInTheirOrder)
{
    const FVector Place(3000.f, 4000.f, 100.f);
    ALevelGenerator* Generator = SpawnAt<ARootedLevelGenerator>(Place);
    ASSERT_NE(Generator, nullptr);
    // Both streams are seeded the same before generating and again before the replay, so the
    // replay draws exactly the generator's numbers.
    FMath::RandInit(777);
    FMath::SetSRandSeed(0);
    Generator->GenerateAsteroidRing(3, 3, 0.2f, 250.f);

    FMath::RandInit(777);
    FMath::SetSRandSeed(0);
    for (uint32 Sector = 0; Sector < 3; ++Sector)
    {
        // Sector s is turned about Z by 120 * (s + 1) degrees, so the last sector, at 360, points
        // back along the generator's place.
        const float Angle = FMath::DegreesToRadians(120.f * float(Sector + 1));
        // Rotating (3000, 4000) by 120 degrees gives about (-4964, 598); Z stays 100.
        const FVector Direction(Place.X * std::cos(Angle) - Place.Y * std::sin(Angle),
                                Place.X * std::sin(Angle) + Place.Y * std::cos(Angle), Place.Z);
        for (uint32 Slot = 0; Slot < 3; ++Slot)
        {
            const float X = float(FMath::RandRange(-300, 300));
            const float Y = float(FMath::RandRange(-300, 300));
            const float Z = float(FMath::RandRange(-500, 500));
            // The class is drawn after the three position draws; a different order in the
            // generator would shift every later value and fail here.
            UClass* const Class = Generator->m_AsteroidClasses[FMath::RandRange(0, 2)];
            const float Size = FMath::SRand() * 4.f + 1.f;
            const float Pitch = FMath::SRand() * 60.f - 30.f;
            const float Yaw = FMath::SRand() * 60.f - 30.f;
            const float Roll = FMath::SRand() * 60.f - 30.f;
            const FRotator Tilt(Pitch, Yaw, Roll);
            // For slot 1 the direction is scaled by 1.2, the jitter added and the 250 lift
            // subtracted, since odd slots go down.
            const FVector Expected = Direction * (1.f + 0.2f * float(Slot)) + FVector(X, Y, Z) +
                                     FVector(0.f, 0.f, Slot % 2 == 0 ? 250.f : -250.f);

            AActor* const Asteroid = Generator->m_AsteroidGrid[Sector][Slot].Get();
            ASSERT_NE(Asteroid, nullptr);
            EXPECT_EQ(Asteroid->GetClass(), Class) << Sector << "/" << Slot;
            const FVector Location = Asteroid->K2_GetActorLocation();
            EXPECT_NEAR(Location.X, Expected.X, 0.5f) << Sector << "/" << Slot;
            EXPECT_NEAR(Location.Y, Expected.Y, 0.5f) << Sector << "/" << Slot;
            EXPECT_NEAR(Location.Z, Expected.Z, 0.5f) << Sector << "/" << Slot;
            const FVector Scale = Asteroid->GetRootComponent()->RelativeScale3D;
            // Only X and Z of the scale are compared.
            EXPECT_NEAR(Scale.X, Size, 1e-4f);
            EXPECT_NEAR(Scale.Z, Size, 1e-4f);
            const FRotator Rotation = Asteroid->K2_GetActorRotation();
            EXPECT_NEAR(Rotation.Pitch, Tilt.Pitch, 1e-2f);
            EXPECT_NEAR(Rotation.Yaw, Tilt.Yaw, 1e-2f);
            EXPECT_NEAR(Rotation.Roll, Tilt.Roll, 1e-2f);
        }
    }
}

TEST_F(ArenaGenerationTest, RingLargerThanTheGridIsBoundedByIt)
{
    ALevelGenerator* Generator = SpawnAt<ARootedLevelGenerator>(FVector(1000.f, 0.f, 0.f));
    ASSERT_NE(Generator, nullptr);
    const int32 Before = World->CountActors();
    // 101 sectors of 12 slots ask for 1212 asteroids, but the grid holds 100 by 10, so exactly
    // 1000 are spawned.
    Generator->GenerateAsteroidRing(101, 12, 0.01f, 0.f);
    EXPECT_EQ(World->CountActors() - Before, 1000);
    EXPECT_EQ(CountFilled(*Generator), 1000);

    ALevelGenerator* Empty = SpawnAt<ARootedLevelGenerator>(FVector(1000.f, 0.f, 0.f));
    ASSERT_NE(Empty, nullptr);
    const int32 BeforeEmpty = World->CountActors();
    // Zero sectors spawn nothing at all.
    Empty->GenerateAsteroidRing(0, 10, 0.075f, 500.f);
    EXPECT_EQ(World->CountActors(), BeforeEmpty);
}

// Begin-play builds the full ring where the generator has authority, and nothing elsewhere;
// the scales and tilts repeat from run to run because the seeded generator starts from 0.
TEST_F(ArenaGenerationTest, BeginPlayBuildsTheRingWithAuthorityOnly)
{
    // With play started, SpawnAt runs begin-play, which builds the ring at once.
    StartPlay();
    FMath::SetSRandSeed(99);
    ALevelGenerator* First = SpawnAt<ARootedLevelGenerator>(FVector(50000.f, 0.f, 0.f));
    ASSERT_NE(First, nullptr);
    // Begin-play fills all 100 by 10 entries.
    EXPECT_EQ(CountFilled(*First), 1000);
    // 3.6 degrees apart, the last sector back in the generator's direction.
    const FVector LastInner = First->m_AsteroidGrid[99][0].Get()->K2_GetActorLocation();
    EXPECT_NEAR(LastInner.X, 50000.f, 301.f);
    EXPECT_NEAR(LastInner.Y, 0.f, 301.f);
    // Slot 9 lies at 1 + 9 * 0.075 = 1.675 times the generator's distance, in sector 0 at 3.6
    // degrees, and being odd is lowered by 500.
    const FVector OuterFirst = First->m_AsteroidGrid[0][9].Get()->K2_GetActorLocation();
    const float Angle = FMath::DegreesToRadians(3.6f);
    EXPECT_NEAR(OuterFirst.X, 50000.f * 1.675f * std::cos(Angle), 301.f);
    EXPECT_NEAR(OuterFirst.Y, 50000.f * 1.675f * std::sin(Angle), 301.f);
    EXPECT_NEAR(OuterFirst.Z, -500.f, 500.f);

    // Begin-play starts from seed 0 and overrides the new seed 4242, so sector 7 must match the
    // first ring exactly.
    FMath::SetSRandSeed(4242);
    ALevelGenerator* Second = SpawnAt<ARootedLevelGenerator>(FVector(50000.f, 0.f, 0.f));
    ASSERT_NE(Second, nullptr);
    for (uint32 Slot = 0; Slot < 10; ++Slot)
    {
        const AActor* A = First->m_AsteroidGrid[7][Slot].Get();
        const AActor* B = Second->m_AsteroidGrid[7][Slot].Get();
        ASSERT_NE(A, nullptr);
        ASSERT_NE(B, nullptr);
        EXPECT_EQ(A->GetRootComponent()->RelativeScale3D, B->GetRootComponent()->RelativeScale3D);
        EXPECT_EQ(A->K2_GetActorRotation(), B->K2_GetActorRotation());
    }

    FActorSpawnSettings Remote;
    // bRemoteOwned asks for a copy without authority, whose begin-play must not build a ring.
    Remote.bRemoteOwned = true;
    const int32 Before = World->CountActors();
    const FVector Place(50000.f, 0.f, 0.f);
    ALevelGenerator* Proxy =
        static_cast<ALevelGenerator*>(World->SpawnActor(ARootedLevelGenerator::StaticClass(), &Place, nullptr, Remote));
    ASSERT_NE(Proxy, nullptr);
    // If the world gives the copy authority anyway, the checks below would prove nothing.
    if (Proxy->HasAuthority())
    {
        GTEST_SKIP() << "a remote-owned spawn kept authority";
    }
    // Only the generator itself is added.
    EXPECT_EQ(World->CountActors() - Before, 1);
    EXPECT_EQ(CountFilled(*Proxy), 0);
}

namespace
{
    // A player's ship at the origin and a ring generator whose grid the test fills by hand.
    class RingVisibilityTest : public ArenaGenerationTest
    {
    protected:
        void SetUp() override
        {
            ArenaGenerationTest::SetUp();
            Controller = Spawn<APlayerController>();
            Ship = Spawn<AGameTestPawn>();
            ASSERT_NE(Controller, nullptr);
            ASSERT_NE(Ship, nullptr);
            if (World->GetFirstPlayerController() != Controller)
            {
                // The generator follows the first player controller's pawn, so the test controller
                // is moved to the front when another one came first.
                World->PlayerControllerRefs.Insert(TWeakObjectPtr<APlayerController>(Controller), 0);
            }
            ASSERT_EQ(World->GetFirstPlayerController(), Controller);
            Controller->Possess(Ship);
            ASSERT_EQ(Controller->GetPawn(), Ship);
            // Play has not started, so begin-play builds no ring and the grid starts empty for
            // Place to fill.
            Generator = Spawn<ALevelGenerator>();
            ASSERT_NE(Generator, nullptr);
        }

        AActor* Place(uint32 Sector, uint32 Slot, const FVector& Location)
        {
            AActor* const Asteroid = SpawnAt<ABP_Asteroide_3_C>(Location);
            Generator->m_AsteroidGrid[Sector][Slot] = Asteroid;
            return Asteroid;
        }

        APlayerController* Controller = nullptr;
        AGameTestPawn* Ship = nullptr;
        ALevelGenerator* Generator = nullptr;
    };
}

TEST_F(RingVisibilityTest, HidesBeyondTheHideDistanceOnTheNextVisit)
{
    struct FCase
    {
        FVector Location;
        bool bHidden;
    };
    // The hide distance lies between 15811 and 15812 units and is measured in three dimensions:
    // (10000, 10000, 10000) is about 17321 away and is hidden.
    const FCase Cases[] = {
        {FVector(15811.f, 0.f, 0.f), false},
        {FVector(15812.f, 0.f, 0.f), true},
        {FVector(0.f, -15811.f, 0.f), false},
        {FVector(10000.f, 10000.f, 10000.f), true},
        {FVector(100.f, 0.f, 0.f), false},
    };
    AActor* Asteroids[5] = {};
    for (int32 Index = 0; Index < 5; ++Index)
    {
        Asteroids[Index] = Place(0, uint32(Index), Cases[Index].Location);
        ASSERT_NE(Asteroids[Index], nullptr);
        // Every asteroid starts ticking; hiding must turn its tick off and showing must turn it on
        // again.
        ASSERT_TRUE(Asteroids[Index]->PrimaryActorTick.IsTickFunctionEnabled());
    }
    // A close asteroid that was hidden is shown again: the calls are made on every visit.
    Asteroids[4]->SetActorHiddenInGame(true);

    // Flushed before collecting, so lines queued earlier are not counted.
    GetGlobalLog()->FlushThreadedLines();
    FScopedLogLines Log;
    Generator->Tick(0.016f);
    for (int32 Index = 0; Index < 5; ++Index)
    {
        EXPECT_EQ(Asteroids[Index]->bHidden, Cases[Index].bHidden) << Index;
        EXPECT_EQ(Asteroids[Index]->PrimaryActorTick.IsTickFunctionEnabled(), !Cases[Index].bHidden) << Index;
    }
    // The stand-ins report each change once.
    const std::vector<FString> Lines = Log.LinesOf(TEXT("LogStandIn"));
    // Three lines: two hides and the re-show of asteroid 4; asteroids whose state does not change
    // log nothing.
    EXPECT_EQ(Lines.size(), 3u);

    // The ship moves next to the far one: it comes back on its next visit, 10 frames later.
    Ship->SetActorLocation(FVector(15000.f, 0.f, 0.f));
    // Each tick covers 10 sectors of the 100, so entry (0, 1) is visited again on the tenth tick
    // after the first.
    for (int32 Frame = 0; Frame < 9; ++Frame)
    {
        Generator->Tick(0.016f);
    }
    EXPECT_TRUE(Asteroids[1]->bHidden);
    Generator->Tick(0.016f);
    EXPECT_FALSE(Asteroids[1]->bHidden);
    EXPECT_TRUE(Asteroids[1]->PrimaryActorTick.IsTickFunctionEnabled());
}

TEST_F(RingVisibilityTest, VisitsEveryEntryOnceInTenFrames)
{
    // Far asteroids at the first and last entry of each frame's share.
    AActor* FirstOfSecondFrame = Place(10, 0, FVector(90000.f, 0.f, 0.f));
    AActor* LastOfFirstFrame = Place(9, 9, FVector(90000.f, 0.f, 0.f));
    AActor* LastEntry = Place(99, 9, FVector(90000.f, 0.f, 0.f));
    // A destroyed asteroid reads as empty and is passed over.
    AActor* Gone = Place(5, 5, FVector(90000.f, 0.f, 0.f));
    // Its entry now reads null, and the scan passes over it.
    ASSERT_TRUE(Gone->Destroy());

    // The first tick covers sectors 0 to 9 and leaves the scan at sector 10, slot 0.
    Generator->Tick(0.016f);
    EXPECT_TRUE(LastOfFirstFrame->bHidden);
    EXPECT_FALSE(FirstOfSecondFrame->bHidden);
    EXPECT_EQ(Generator->m_ScanSector, 10u);
    EXPECT_EQ(Generator->m_ScanSlot, 0u);
    Generator->Tick(0.016f);
    EXPECT_TRUE(FirstOfSecondFrame->bHidden);
    // Ticks 3 to 9 cover sectors 20 to 89; the tenth covers 90 to 99 and wraps to the start.
    for (int32 Frame = 2; Frame < 9; ++Frame)
    {
        Generator->Tick(0.016f);
    }
    EXPECT_FALSE(LastEntry->bHidden);
    Generator->Tick(0.016f);
    EXPECT_TRUE(LastEntry->bHidden);
    // Back at the start of the grid.
    EXPECT_EQ(Generator->m_ScanSector, 0u);
    EXPECT_EQ(Generator->m_ScanSlot, 0u);
}

TEST_F(RingVisibilityTest, DoesNothingWithoutAShip)
{
    AActor* Far = Place(0, 0, FVector(90000.f, 0.f, 0.f));
    // Without a pawn the tick returns before scanning, so nothing is hidden and the scan stays at
    // 0, 0.
    Controller->UnPossess();
    ASSERT_EQ(Controller->GetPawn(), nullptr);
    Generator->Tick(0.016f);
    EXPECT_FALSE(Far->bHidden);
    EXPECT_EQ(Generator->m_ScanSector, 0u);
    EXPECT_EQ(Generator->m_ScanSlot, 0u);
}

// The belt's quarter circle around its fixed centre: 3 degrees apart with 30 sectors, one
// class, physics off, full-turn tilts.
TEST_F(ArenaGenerationTest, BeltPortionCoversAQuarterCircleAroundItsCentre)
{
    const FVector Centre(102540.f, -110.f, 0.f);
    // Placed 200000 along +X from the fixed centre, so the portion's base radius is 200000.
    const FVector Place = Centre + FVector(200000.f, 0.f, 0.f);
    StartPlay();
    FMath::SetSRandSeed(0);
    const int32 Before = World->CountActors();
    APortionCeinture* Belt = SpawnAt<ARootedPortionCeinture>(Place);
    ASSERT_NE(Belt, nullptr);
    // Begin-play adds 90 asteroids, 3 in each of the 30 sectors, besides the portion itself.
    EXPECT_EQ(World->CountActors() - Before, 1 + 90);

    int32 Found = 0;
    for (AActor* Actor : World->PersistentLevel->Actors)
    {
        if (Actor == nullptr || Actor->GetClass() != ABP_Asteroid_0_C::StaticClass())
        {
            continue;
        }
        ++Found;
        const FVector Offset = Actor->K2_GetActorLocation() - Centre;
        // Between 1.0 and 1.2 times the base radius, in the quarter from +X to +Y (beyond 0
        // degrees by one 3-degree step, jitter allowed).
        const float Distance = std::sqrt(Offset.X * Offset.X + Offset.Y * Offset.Y);
        // 8500 is the allowance on either side of the band from 1.0 to 1.2 times the base radius.
        EXPECT_GE(Distance, 200000.f - 8500.f);
        EXPECT_LE(Distance, 240000.f + 8500.f);
        const float Degrees = FMath::RadiansToDegrees(std::atan2(Offset.Y, Offset.X));
        EXPECT_GE(Degrees, 3.f - 2.5f);
        EXPECT_LE(Degrees, 90.f + 2.5f);
        EXPECT_LE(std::fabs(Offset.Z), 10750.f);
        UPrimitiveComponent* const Mesh = static_cast<UPrimitiveComponent*>(Actor->GetRootComponent());
        EXPECT_FALSE(Mesh->BodyInstance.bSimulatePhysics);
        const float Size = Actor->GetRootComponent()->RelativeScale3D.X;
        // Scales lie in [1, 5).
        EXPECT_GE(Size, 1.f);
        EXPECT_LT(Size, 5.f);
    }
    EXPECT_EQ(Found, 90);
}

// Five asteroids within 5000 units of the spawner on each axis, of the four classes; their
// tilts repeat from spawner to spawner since begin-play resets the seeded generator.
TEST_F(ArenaGenerationTest, LittleSpawnerScattersFiveAroundItself)
{
    StartPlay();
    const FVector Place(-7000.f, 2500.f, 800.f);
    // Collects, in level order, each actor added while the spawner was spawned and ran begin-play,
    // except the spawner itself.
    auto SpawnAndCollect = [&](std::vector<AActor*>& Out) {
        const int32 Before = World->PersistentLevel->Actors.Num();
        ALittleSpawner* Spawner = SpawnAt<ARootedLittleSpawner>(Place);
        ASSERT_NE(Spawner, nullptr);
        for (int32 Index = Before; Index < World->PersistentLevel->Actors.Num(); ++Index)
        {
            AActor* const Actor = World->PersistentLevel->Actors[Index];
            if (Actor != nullptr && Actor != Spawner)
            {
                Out.push_back(Actor);
            }
        }
    };
    FMath::SetSRandSeed(17);
    std::vector<AActor*> First;
    SpawnAndCollect(First);
    ASSERT_EQ(First.size(), 5u);
    for (AActor* Asteroid : First)
    {
        UClass* const Class = Asteroid->GetClass();
        EXPECT_TRUE(Class == ABP_Asteroid_0_C::StaticClass() || Class == ABP_Asteroid_1_C::StaticClass() ||
                    Class == ABP_Asteroid_2_C::StaticClass() || Class == ABP_Asteroid_3_C::StaticClass());
        const FVector Offset = Asteroid->K2_GetActorLocation() - Place;
        EXPECT_LE(std::fabs(Offset.X), 5000.f);
        EXPECT_LE(std::fabs(Offset.Y), 5000.f);
        EXPECT_LE(std::fabs(Offset.Z), 5000.f);
    }
    FMath::SetSRandSeed(31);
    std::vector<AActor*> Second;
    SpawnAndCollect(Second);
    ASSERT_EQ(Second.size(), 5u);
    // Compared by index, so both spawners must add their asteroids in the same order.
    for (size_t Index = 0; Index < 5; ++Index)
    {
        EXPECT_EQ(First[Index]->K2_GetActorRotation(), Second[Index]->K2_GetActorRotation()) << Index;
    }
}

TEST_F(ArenaGenerationTest, AsteroidStandInsLogPlacementAndRemoval)
{
    StartPlay();
    GetGlobalLog()->FlushThreadedLines();
    FScopedLogLines Log;
    // Spawning after play has started runs begin-play, which logs the place; Destroy logs the
    // removal.
    AActor* Asteroid = SpawnAt<ABP_Asteroid_2_C>(FVector(10.f, 20.f, 30.f));
    ASSERT_NE(Asteroid, nullptr);
    ASSERT_TRUE(Asteroid->Destroy());
    const std::vector<FString> Lines = Log.LinesOf(TEXT("LogStandIn"));
    ASSERT_EQ(Lines.size(), 2u);
    // Coordinates are written with one decimal.
    EXPECT_EQ(Lines[0], Asteroid->GetName() + TEXT(": placed at X=10.0 Y=20.0 Z=30.0"));
    EXPECT_EQ(Lines[1], Asteroid->GetName() + TEXT(": removed"));
}
