// Stands in for the content's gatling projectile class (weapon type 2): flies at 15000 units
// per second and takes 4 health from the ship it hits (see StandInProjectile.h).
#pragma once

#include "BaseProjectile.h"
#include "StandIns/ContentStandIn.h"
#include "StandIns/StandInProjectile.h"

class ABP_GatlingProj_C : public ABaseProjectile
{
    QVX_DECLARE_STAND_IN(ABP_GatlingProj_C, ABaseProjectile,
                         "/Game/Props/Blueprints/Projectiles/Gatling/BP_GatlingProj", "Engine")
public:
    static constexpr FStandInWeapon Weapon{2, 15000.f, 4.f};

    // A scene root to fly with.
    explicit ABP_GatlingProj_C(const FObjectInitializer& ObjectInitializer);

    void Tick(float DeltaSeconds) override;
    void OnInitializeProjectile_Implementation(const int32& _Type) override;
    void LaunchLerpEvent_Implementation(const FVector& _StartLocation, const FVector& _EndLocation) override;
    void SpawnImpactEvent_Implementation(const FVector& _Location, bool _IsAsteroid) override;
    void OnDeathCallback_Implementation() override;

    FStandInProjectileFlight Flight{Weapon};
};
