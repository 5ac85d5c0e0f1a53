/*
 * Scatters a small fixed number of asteroids around the spawner when play starts on the machine
 * with authority. The constructor resolves four asteroid classes once; SpawnLittleAsteroids draws
 * an offset and a class for each asteroid and gives each successful spawn a random rotation over
 * the full circle on every axis. Tick adds nothing to the actor's own.
 */
#include "LittleSpawner.h"

#include "Components/SceneComponent.h"
#include "Engine/ActorSpawnSettings.h"
#include "Engine/World.h"
#include "Math/MathUtility.h"
#include "UObject/ConstructorHelpers.h"
#include "UObject/ReflectionTraits.h"

ALittleSpawner::ALittleSpawner(const FObjectInitializer& ObjectInitializer) : AActor(ObjectInitializer)
{
    PrimaryActorTick.bCanEverTick = true;
    // Static, so the four lookups run on the first construction only and later spawners copy the
    // same pointers.
    static UClass* const Classes[4] = {
        FindClassAtConstruction(TEXT("/Game/Props/Blueprints/Asteroids/Asteroid_0/BP_Asteroid_0.BP_Asteroid_0_C"),
                                AActor::StaticClass()),
        FindClassAtConstruction(TEXT("/Game/Props/Blueprints/Asteroids/Asteroid_0/BP_Asteroid_1.BP_Asteroid_1_C"),
                                AActor::StaticClass()),
        FindClassAtConstruction(TEXT("/Game/Props/Blueprints/Asteroids/Asteroid_0/BP_Asteroid_2.BP_Asteroid_2_C"),
                                AActor::StaticClass()),
        FindClassAtConstruction(TEXT("/Game/Props/Blueprints/Asteroids/Asteroid_0/BP_Asteroid_3.BP_Asteroid_3_C"),
                                AActor::StaticClass()),
    };
    for (int32 Index = 0; Index < 4; ++Index)
    {
        m_AsteroidClasses[Index] = Classes[Index];
    }
}

void ALittleSpawner::BeginPlay()
{
    Super::BeginPlay();
    FMath::SetSRandSeed(0);
    if (HasAuthority())
    {
        SpawnLittleAsteroids();
    }
}

void ALittleSpawner::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
}

void ALittleSpawner::SpawnLittleAsteroids()
{
    UWorld* const World = GetWorld();
    if (World == nullptr)
    {
        // "LittleSpawner | Monde introuvable" goes to the on-screen debug message, which shows
        // nothing in this build.
        return;
    }
    const FVector Origin = RootComponent != nullptr ? RootComponent->GetComponentLocation() : FVector(0.f, 0.f, 0.f);
    // Each axis is offset independently by up to 5000, so the spots fill a cube 10000 units wide
    // centred on the spawner; a corner lies about 8660 units away.
    for (int32 Index = 0; Index < AsteroidCount; ++Index)
    {
        const int32 OffsetX = FMath::RandRange(-5000, 5000);
        const int32 OffsetY = FMath::RandRange(-5000, 5000);
        const int32 OffsetZ = FMath::RandRange(-5000, 5000);
        const FVector Location = Origin + FVector(float(OffsetX), float(OffsetY), float(OffsetZ));
        // Both ends of the range can be drawn, so any of the four classes may be picked.
        UClass* const Class = m_AsteroidClasses[FMath::RandRange(0, 3)];
        AActor* const Asteroid = World->SpawnActor(Class, &Location, nullptr, FActorSpawnSettings());
        // A refused spawn only skips the rotation; the loop still makes exactly five attempts and
        // never retries a spot.
        if (Asteroid != nullptr)
        {
            const float Pitch = FMath::SRand() * 360.f;
            const float Yaw = FMath::SRand() * 360.f;
            const float Roll = FMath::SRand() * 360.f;
            Asteroid->SetActorRotation(FRotator(Pitch, Yaw, Roll));
        }
    }
}

VT_IMPLEMENT_CLASS(ALittleSpawner, UObject)
