// ALittleSpawner: scatters 5 asteroids within 5000 units of itself at play start, where it
// has authority.
#pragma once

#include "GameFramework/Actor.h"

class ALittleSpawner : public AActor
{
    VT_DECLARE_CLASS(ALittleSpawner, AActor, 0, 0, "/Script/QVX", "Engine")
public:
    static constexpr int32 AsteroidCount = 5;

    // Finds the four asteroid classes; able to tick.
    explicit ALittleSpawner(const FObjectInitializer& ObjectInitializer);

    // Resets the seeded generator to 0, then with authority SpawnLittleAsteroids.
    virtual void BeginPlay() override;
    virtual void Tick(float DeltaSeconds) override;

    // Five spawns at random offsets; a spot overlapping blocking geometry refuses its spawn.
    void SpawnLittleAsteroids();

    UClass* m_AsteroidClasses[4] = {};
};
