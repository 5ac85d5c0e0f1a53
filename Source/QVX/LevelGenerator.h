// ALevelGenerator: spawns the arena's ring of asteroids around m_RingCenter at play start
// (where it has authority) and, every frame, shows the ring's asteroids near the local
// player's ship and hides the distant ones, 100 grid entries per frame.
#pragma once

#include "GameFramework/Actor.h"
#include "UObject/WeakObjectPtrTemplates.h"

class ALevelGenerator : public AActor
{
    VT_DECLARE_CLASS(ALevelGenerator, AActor, 0, 0, "/Script/QVX", "Engine")
public:
    static constexpr uint32 MaxSectors = 100;
    static constexpr uint32 MaxPerSector = 10;
    // Entries visited by one visibility pass.
    static constexpr uint32 VisitsPerTick = 100;
    // Squared distance beyond which an asteroid is hidden (about 15811 units).
    static constexpr float HideDistanceSquared = 2.5e8f;

    // Finds the three asteroid classes; able to tick.
    explicit ALevelGenerator(const FObjectInitializer& ObjectInitializer);

    // Resets the seeded generator to 0, then with authority spawns 100 sectors of 10.
    virtual void BeginPlay() override;
    // The visibility pass.
    virtual void Tick(float DeltaSeconds) override;

    // Spawns Sectors x Count asteroids (Sectors clamped to the grid's 100 rows, Count to its
    // 10 columns): sector s lies at (s + 1) x 360 / Sectors degrees about the vertical from
    // the generator's direction, asteroid i of it at 1 + i x Spacing times the generator's
    // distance from the centre, Lift above (even i) or below (odd i), jittered by the
    // library generator; scales and tilts come from the seeded generator.
    void GenerateAsteroidRing(uint32 Sectors, uint32 Count, float Spacing, float Lift);

    UClass* m_AsteroidClasses[3] = {};
    FVector m_RingCenter = FVector(0.f, 0.f, 0.f);
    // Rows are sectors, columns asteroids of a sector; destroyed asteroids read as empty.
    TWeakObjectPtr<AActor> m_AsteroidGrid[MaxSectors][MaxPerSector];
    uint32 m_ScanSector = 0;
    uint32 m_ScanSlot = 0;
};
