// Stands in for the content's laser projectile class (weapon type 0): flies at 20000 units
// per second and takes 10 health from the ship it hits (see StandInProjectile.h).
#pragma once

#include "BaseProjectile.h"
#include "StandIns/ContentStandIn.h"
#include "StandIns/StandInProjectile.h"

class ABP_LaserProj_C : public ABaseProjectile
{
    QVX_DECLARE_STAND_IN(ABP_LaserProj_C, ABaseProjectile,
                         "/Game/Props/Blueprints/Projectiles/Laser/BP_LaserProj", "Engine")
public:
    static constexpr FStandInWeapon Weapon{0, 20000.f, 10.f};

    // A scene root to fly with.
    explicit ABP_LaserProj_C(const FObjectInitializer& ObjectInitializer);

    void Tick(float DeltaSeconds) override;
    void OnInitializeProjectile_Implementation(const int32& _Type) override;
    void LaunchLerpEvent_Implementation(const FVector& _StartLocation, const FVector& _EndLocation) override;
    void SpawnImpactEvent_Implementation(const FVector& _Location, bool _IsAsteroid) override;
    void OnDeathCallback_Implementation() override;

    FStandInProjectileFlight Flight{Weapon};
};
