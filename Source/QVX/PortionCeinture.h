// APortionCeinture: spawns, at play start and where it has authority, a quarter circle of an
// asteroid belt around the fixed point (102540, -110, 0).
#pragma once

#include "GameFramework/Actor.h"

class APortionCeinture : public AActor
{
    VT_DECLARE_CLASS(APortionCeinture, AActor, 0, 0, "/Script/QVX", "Engine")
public:
    // Finds the belt's asteroid class; able to tick.
    explicit APortionCeinture(const FObjectInitializer& ObjectInitializer);

    // With authority: 30 sectors of 3 asteroids.
    virtual void BeginPlay() override;
    virtual void Tick(float DeltaSeconds) override;

    // As the ring generator's ring over a quarter circle (90 / Sectors degrees apart), with
    // wider jitter, physics off on the new asteroids, full-turn tilts, and nothing recorded.
    // The seeded generator is used where it stands.
    void GenerateBeltPortion(uint32 Sectors, uint32 Count, float Spacing, float Lift);

    UClass* m_AsteroidClass = nullptr;
};
