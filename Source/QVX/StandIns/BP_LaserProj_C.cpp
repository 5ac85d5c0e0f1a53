/*
 * Gives the laser projectile a scene root and passes each engine tick and each projectile event
 * (initialize, launch, impact, death) on to its FStandInProjectileFlight, which holds the laser's
 * weapon values. The flight acts on this actor through the reference passed with each call.
 */
#include "StandIns/BP_LaserProj_C.h"

#include "Components/SceneComponent.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

ABP_LaserProj_C::ABP_LaserProj_C(const FObjectInitializer& ObjectInitializer) : ABaseProjectile(ObjectInitializer)
{
    RootComponent = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Root")));
}

void ABP_LaserProj_C::Tick(float DeltaSeconds)
{
    // The base projectile's tick runs first, then the flight's for the same DeltaSeconds.
    Super::Tick(DeltaSeconds);
    Flight.Tick(*this, DeltaSeconds);
}

void ABP_LaserProj_C::OnInitializeProjectile_Implementation(const int32& _Type) { Flight.OnInitialize(*this, _Type); }

void ABP_LaserProj_C::LaunchLerpEvent_Implementation(const FVector& _StartLocation, const FVector& _EndLocation)
{
    Flight.OnLaunch(*this, _StartLocation, _EndLocation);
}

void ABP_LaserProj_C::SpawnImpactEvent_Implementation(const FVector& _Location, bool _IsAsteroid)
{
    Flight.OnImpact(*this, _Location, _IsAsteroid);
}

void ABP_LaserProj_C::OnDeathCallback_Implementation() { Flight.OnDeath(*this); }

VT_IMPLEMENT_CLASS(ABP_LaserProj_C, UObject)
