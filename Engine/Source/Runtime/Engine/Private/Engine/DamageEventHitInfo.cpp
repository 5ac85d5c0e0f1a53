// Where a damage event struck its receiver and which way it pushes, for receivers that react
// to the hit (impulses, hit effects).
#include "Engine/DamageEvents.h"

#include "Components/PrimitiveComponent.h"
#include "GameFramework/Actor.h"
#include "UObject/Class.h"

// Builds a hit from actor positions alone. The impulse points from the instigator to the hit
// actor, the hit sits at the hit actor's location, and both normals face back toward the
// instigator. With no instigator, or with both actors at one spot, the direction and the normals
// are zero vectors.
void FDamageEvent::ResolveHitInfo(const AActor* HitActor, const AActor* HitInstigator, FHitResult& OutHitInfo,
                                  FVector& OutImpulseDir) const
{
    const FVector HitLocation = HitActor->K2_GetActorLocation();
    OutImpulseDir = HitInstigator != nullptr ? (HitLocation - HitInstigator->K2_GetActorLocation()).GetSafeNormal()
                                             : FVector(0.f, 0.f, 0.f);

    OutHitInfo = FHitResult();
    OutHitInfo.Actor = const_cast<AActor*>(HitActor);
    OutHitInfo.bBlockingHit = true;
    // Component is null when the root component is not a primitive component.
    OutHitInfo.Component = Cast<UPrimitiveComponent>(HitActor->GetRootComponent());
    OutHitInfo.Location = HitLocation;
    OutHitInfo.ImpactPoint = HitLocation;
    OutHitInfo.Normal = -OutImpulseDir;
    OutHitInfo.ImpactNormal = -OutImpulseDir;
}

// Point damage already carries its hit and shot direction, so the actor arguments are ignored.
void FPointDamageEvent::ResolveHitInfo(const AActor*, const AActor*, FHitResult& OutHitInfo,
                                       FVector& OutImpulseDir) const
{
    OutHitInfo = HitInfo;
    OutImpulseDir = ShotDirection;
}

void FRadialDamageEvent::ResolveHitInfo(const AActor*, const AActor*, FHitResult& OutHitInfo,
                                        FVector& OutImpulseDir) const
{
    // Radial damage uses its first component hit, or a default hit when there is none. The impulse
    // then points from the origin out to that hit's impact point.
    OutHitInfo = ComponentHits.Num() > 0 ? ComponentHits[0] : FHitResult();
    OutImpulseDir = (OutHitInfo.ImpactPoint - Origin).GetSafeNormal();
}
