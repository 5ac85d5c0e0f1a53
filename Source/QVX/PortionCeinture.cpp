/*
 * Spawns a decorative asteroid belt segment. The constructor resolves the asteroid class once.
 * BeginPlay generates the belt only where the actor has authority. GenerateBeltPortion walks a
 * vector from the belt centre to this actor around the Z axis, sector by sector, placing a few
 * jittered, scaled and randomly turned asteroids in each sector.
 */
#include "PortionCeinture.h"

#include "Components/SceneComponent.h"
#include "Engine/ActorSpawnSettings.h"
#include "Engine/World.h"
#include "Math/MathUtility.h"
#include "UObject/ConstructorHelpers.h"
#include "UObject/ReflectionTraits.h"

#include <cmath>

namespace
{
    // The fixed centre the belt curves around; the actor's own position sets the belt's radius.
    const FVector BeltCenter(102540.f, -110.f, 0.f);
}

APortionCeinture::APortionCeinture(const FObjectInitializer& ObjectInitializer) : AActor(ObjectInitializer)
{
    PrimaryActorTick.bCanEverTick = true;
    // A function-local static, so the class path is resolved only once and every instance shares
    // the result.
    static UClass* const AsteroidClass = FindClassAtConstruction(
        TEXT("/Game/Props/Blueprints/Asteroids/Asteroid_0/BP_Asteroid_0.BP_Asteroid_0_C"), AActor::StaticClass());
    m_AsteroidClass = AsteroidClass;
}

void APortionCeinture::BeginPlay()
{
    Super::BeginPlay();
    // The belt is generated only where HasAuthority is true.
    if (HasAuthority())
    {
        GenerateBeltPortion(30, 3, 0.1f, 750.f);
    }
}

void APortionCeinture::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
}

void APortionCeinture::GenerateBeltPortion(uint32 Sectors, uint32 Count, float Spacing, float Lift)
{
    UWorld* const World = GetWorld();
    if (World == nullptr || Sectors == 0)
    {
        return;
    }
    FVector Radius = (RootComponent != nullptr ? RootComponent->GetComponentLocation() : FVector(0.f, 0.f, 0.f)) - BeltCenter;
    // With 30 sectors each step is 3 degrees. The vector is rotated before the first spawn, so
    // sectors run from 3 to 90 degrees past the actor.
    const float Step = FMath::DegreesToRadians(90.f / float(Sectors));
    const float Cos = std::cos(Step);
    const float Sin = std::sin(Step);

    FActorSpawnSettings SpawnSettings;
    // Overlaps are not tested, so asteroids may spawn inside one another.
    SpawnSettings.bSkipEncroachmentTest = true;
    SpawnSettings.bMustSucceed = true;

    for (uint32 Sector = 0; Sector < Sectors; ++Sector)
    {
        Radius = FVector(Radius.X * Cos - Radius.Y * Sin, Radius.X * Sin + Radius.Y * Cos, Radius.Z);
        for (uint32 Slot = 0; Slot < Count; ++Slot)
        {
            const int32 JitterX = FMath::RandRange(-6000, 6000);
            const int32 JitterY = FMath::RandRange(-6000, 6000);
            const int32 JitterZ = FMath::RandRange(-10000, 10000);
            // With Spacing 0.1, slots 0, 1, 2 sit at 1.0, 1.1 and 1.2 times the radius, and Lift
            // alternates +750, -750, +750.
            const float Scale = 1.f + float(Slot) * Spacing;
            FVector Location = BeltCenter + Radius * Scale + FVector(float(JitterX), float(JitterY), float(JitterZ));
            Location.Z += (Slot % 2 == 0) ? Lift : -Lift;

            AActor* const Asteroid = World->SpawnActor(m_AsteroidClass, &Location, nullptr, SpawnSettings);
            if (Asteroid == nullptr)
            {
                continue;
            }
            Asteroid->DisableComponentsSimulatePhysics();
            // Uniform scale between 1 and 5, and each rotation angle between -180 and 180 degrees.
            const float Size = FMath::SRand() * 4.f + 1.f;
            Asteroid->SetActorScale3D(FVector(Size, Size, Size));
            const float Pitch = FMath::SRand() * 360.f - 180.f;
            const float Yaw = FMath::SRand() * 360.f - 180.f;
            const float Roll = FMath::SRand() * 360.f - 180.f;
            Asteroid->SetActorRotation(FRotator(Pitch, Yaw, Roll));
        }
    }
    // The total goes to the on-screen debug message, which shows nothing in this build.
}

VT_IMPLEMENT_CLASS(APortionCeinture, UObject)
