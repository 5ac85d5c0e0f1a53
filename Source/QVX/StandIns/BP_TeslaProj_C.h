// Stands in for the content's tesla projectile class (weapon type 3): flies at 8000 units
// per second and takes 15 health from the ship it hits (see StandInProjectile.h).
#pragma once

#include "BaseProjectile.h"
#include "StandIns/ContentStandIn.h"
#include "StandIns/StandInProjectile.h"

class ABP_TeslaProj_C : public ABaseProjectile
{
    QVX_DECLARE_STAND_IN(ABP_TeslaProj_C, ABaseProjectile,
                         "/Game/Props/Blueprints/Projectiles/Tesla/BP_TeslaProj", "Engine")
public:
    static constexpr FStandInWeapon Weapon{3, 8000.f, 15.f};

    // A scene root to fly with.
    explicit ABP_TeslaProj_C(const FObjectInitializer& ObjectInitializer);

    void Tick(float DeltaSeconds) override;
    void OnInitializeProjectile_Implementation(const int32& _Type) override;
    void LaunchLerpEvent_Implementation(const FVector& _StartLocation, const FVector& _EndLocation) override;
    void SpawnImpactEvent_Implementation(const FVector& _Location, bool _IsAsteroid) override;
    void OnDeathCallback_Implementation() override;

    FStandInProjectileFlight Flight{Weapon};
};
