/*
 * Builds the asteroid ring once at play start, then keeps only the asteroids near the local ship
 * shown. GenerateAsteroidRing turns the generator's offset from m_RingCenter one sector at a time
 * and fills m_AsteroidGrid with weak references to what it spawns. Tick walks that grid with a
 * cursor kept in m_ScanSector and m_ScanSlot, a fixed number of entries per frame. The grid is the
 * only link between spawning and culling, so an asteroid that is not stored there is never hidden
 * or shown.
 */
#include "LevelGenerator.h"

#include "Components/SceneComponent.h"
#include "Engine/ActorSpawnSettings.h"
#include "Engine/World.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "Math/MathUtility.h"
#include "UObject/ConstructorHelpers.h"
#include "UObject/ReflectionTraits.h"

#include <cmath>

ALevelGenerator::ALevelGenerator(const FObjectInitializer& ObjectInitializer) : AActor(ObjectInitializer)
{
    PrimaryActorTick.bCanEverTick = true;
    // The static locals look the classes up on the first construction in the process only; later
    // generators reuse the same three pointers.
    static UClass* const Asteroid3 =
        FindClassAtConstruction(TEXT("/Game/Props/Asteroids/BP_Asteroide_3.BP_Asteroide_3_C"), AActor::StaticClass());
    static UClass* const Asteroid4 =
        FindClassAtConstruction(TEXT("/Game/Props/Asteroids/BP_Asteroide_4.BP_Asteroide_4_C"), AActor::StaticClass());
    static UClass* const Asteroid5 =
        FindClassAtConstruction(TEXT("/Game/Props/Asteroids/BP_Asteroide_5.BP_Asteroide_5_C"), AActor::StaticClass());
    m_AsteroidClasses[0] = Asteroid3;
    m_AsteroidClasses[1] = Asteroid4;
    m_AsteroidClasses[2] = Asteroid5;
}

void ALevelGenerator::BeginPlay()
{
    Super::BeginPlay();
    FMath::SetSRandSeed(0);
    if (HasAuthority())
    {
        GenerateAsteroidRing(100, 10, 0.075f, 500.f);
    }
}

void ALevelGenerator::GenerateAsteroidRing(uint32 Sectors, uint32 Count, float Spacing, float Lift)
{
    UWorld* const World = GetWorld();
    if (World == nullptr || Sectors == 0)
    {
        return;
    }
    // The grid is the ring's only record: a ring larger than the grid would have nowhere to
    // keep its asteroids.
    Sectors = FMath::Min(Sectors, MaxSectors);
    Count = FMath::Min(Count, MaxPerSector);

    // Radius is the generator's offset from the ring centre; if the generator stands on the centre
    // it is zero, and every asteroid lands at the centre plus jitter.
    FVector Radius = (RootComponent != nullptr ? RootComponent->GetComponentLocation() : FVector(0.f, 0.f, 0.f)) - m_RingCenter;
    // Example: 100 sectors give 3.6 degrees per step; its sine and cosine are computed once and
    // reused as a rotation about the vertical.
    const float Step = FMath::DegreesToRadians(360.f / float(Sectors));
    const float Cos = std::cos(Step);
    const float Sin = std::sin(Step);

    FActorSpawnSettings SpawnSettings;
    SpawnSettings.bSkipEncroachmentTest = true;
    SpawnSettings.bMustSucceed = true;

    for (uint32 Sector = 0; Sector < Sectors; ++Sector)
    {
        // Turning before the first spawn is what makes the last sector land back on the
        // generator's own direction.
        Radius = FVector(Radius.X * Cos - Radius.Y * Sin, Radius.X * Sin + Radius.Y * Cos, Radius.Z);
        for (uint32 Slot = 0; Slot < Count; ++Slot)
        {
            const int32 JitterX = FMath::RandRange(-300, 300);
            const int32 JitterY = FMath::RandRange(-300, 300);
            const int32 JitterZ = FMath::RandRange(-500, 500);
            // Example with the defaults: slot 9 sits at 1 + 9 x 0.075 = 1.675 times the radius,
            // 500 units below, since 9 is odd.
            const float Scale = 1.f + float(Slot) * Spacing;
            FVector Location = m_RingCenter + Radius * Scale + FVector(float(JitterX), float(JitterY), float(JitterZ));
            Location.Z += (Slot % 2 == 0) ? Lift : -Lift;
            UClass* const Class = m_AsteroidClasses[FMath::RandRange(0, 2)];

            AActor* const Asteroid = World->SpawnActor(Class, &Location, nullptr, SpawnSettings);
            if (Asteroid != nullptr)
            {
                // Uniform scale from 1 to 5 and tilts within 30 degrees either way on each axis.
                const float Size = FMath::SRand() * 4.f + 1.f;
                Asteroid->SetActorScale3D(FVector(Size, Size, Size));
                const float Pitch = FMath::SRand() * 60.f - 30.f;
                const float Yaw = FMath::SRand() * 60.f - 30.f;
                const float Roll = FMath::SRand() * 60.f - 30.f;
                Asteroid->SetActorRotation(FRotator(Pitch, Yaw, Roll));
            }
            // A failed spawn stores null, which overwrites what the entry held and reads as empty
            // in Tick.
            m_AsteroidGrid[Sector][Slot] = Asteroid;
        }
    }
    // The total goes to the on-screen debug message, which shows nothing in this build.
}

void ALevelGenerator::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    UWorld* const World = GetWorld();
    APlayerController* const Player = World != nullptr ? World->GetFirstPlayerController() : nullptr;
    APawn* const Ship = Player != nullptr ? Player->GetPawn() : nullptr;
    if (Ship == nullptr)
    {
        // The missing link is named on the on-screen debug message, which shows nothing here.
        return;
    }
    const FVector ShipLocation = Ship->GetRootComponent() != nullptr ? Ship->GetRootComponent()->GetComponentLocation()
                                                                      : FVector(0.f, 0.f, 0.f);
    // The cursor survives between frames: 100 visits a frame over the 1000-entry grid make a full
    // sweep every 10 frames, and empty entries still use up visits.
    for (uint32 Visit = 0; Visit < VisitsPerTick; ++Visit)
    {
        if (AActor* const Asteroid = m_AsteroidGrid[m_ScanSector][m_ScanSlot].Get())
        {
            const FVector AsteroidLocation = Asteroid->GetRootComponent() != nullptr
                                                 ? Asteroid->GetRootComponent()->GetComponentLocation()
                                                 : FVector(0.f, 0.f, 0.f);
            const bool bFar = (AsteroidLocation - ShipLocation).SizeSquared() > HideDistanceSquared;
            // A hidden asteroid also stops ticking; once the ship is back within about 15811
            // units, its next visit shows it and lets it tick again.
            Asteroid->SetActorHiddenInGame(bFar);
            Asteroid->SetActorTickEnabled(!bFar);
        }
        if (++m_ScanSlot == MaxPerSector)
        {
            m_ScanSlot = 0;
            if (++m_ScanSector == MaxSectors)
            {
                m_ScanSector = 0;
            }
        }
    }
}

VT_IMPLEMENT_CLASS(ALevelGenerator, UObject)
