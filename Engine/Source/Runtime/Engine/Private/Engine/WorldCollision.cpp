#include "Engine/EngineTypes.h"
#include "Engine/World.h"

bool UWorld::LineTraceSingle(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
                             const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams) const
{
    (void)TraceChannel;
    (void)Params;
    (void)ResponseParams;
    // The world has no collision scene yet: the ray runs its whole length without a hit.
    OutHit = FHitResult();
    OutHit.TraceStart = Start;
    OutHit.TraceEnd = End;
    OutHit.Location = End;
    OutHit.ImpactPoint = End;
    return false;
}
