// Stands in for the content's plasma projectile class (weapon type 1): flies at 6000 units
// per second and takes 25 health from the ship it hits (see StandInProjectile.h).
#pragma once

#include "BaseProjectile.h"
#include "StandIns/ContentStandIn.h"
#include "StandIns/StandInProjectile.h"

class ABP_PlasmaProj_C : public ABaseProjectile
{
    QVX_DECLARE_STAND_IN(ABP_PlasmaProj_C, ABaseProjectile,
                         "/Game/Props/Blueprints/Projectiles/Plasma/BP_PlasmaProj", "Engine")
public:
    static constexpr FStandInWeapon Weapon{1, 6000.f, 25.f};

    // A scene root to fly with.
    explicit ABP_PlasmaProj_C(const FObjectInitializer& ObjectInitializer);

    void Tick(float DeltaSeconds) override;
    void OnInitializeProjectile_Implementation(const int32& _Type) override;
    void LaunchLerpEvent_Implementation(const FVector& _StartLocation, const FVector& _EndLocation) override;
    void SpawnImpactEvent_Implementation(const FVector& _Location, bool _IsAsteroid) override;
    void OnDeathCallback_Implementation() override;

    FStandInProjectileFlight Flight{Weapon};
};
