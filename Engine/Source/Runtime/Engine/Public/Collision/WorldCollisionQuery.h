// IWorldCollisionQuery: the one road by which every world collision query (line traces,
// shape sweeps, overlaps, component sweeps and component overlaps) reaches the collision
// scene. Each world holds one; until a collision scene exists the world's answer is the
// built-in one that never hits anything. Tests install their own to script hits.
//
// The world's public query methods do the common preparation (the trace ends written to a
// single hit, a degenerate ray or sweep refused) before they ask the interface, so an
// implementation answers only real queries.
#pragma once

#include "CoreTypes.h"
#include "CollisionQueryParams.h"
#include "Containers/Array.h"
#include "Engine/EngineTypes.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

class UPrimitiveComponent;
class UWorld;

class IWorldCollisionQuery
{
public:
    virtual ~IWorldCollisionQuery() = default;

    // The nearest blocking hit along Start..End; true when there is one (OutHit filled).
    virtual bool RaycastSingle(const UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End,
                               ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                               const FCollisionResponseParams& ResponseParams,
                               const FCollisionObjectQueryParams& ObjectParams) = 0;
    // The touches before the first blocking hit, sorted by time, then that hit; true when
    // the hits end in a blocking hit.
    virtual bool RaycastMulti(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                              ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                              const FCollisionResponseParams& ResponseParams,
                              const FCollisionObjectQueryParams& ObjectParams) = 0;
    // Whether anything blocks Start..End.
    virtual bool RaycastBlocked(const UWorld* World, const FVector& Start, const FVector& End,
                                ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                                const FCollisionResponseParams& ResponseParams,
                                const FCollisionObjectQueryParams& ObjectParams) = 0;
    virtual bool SweepSingle(const UWorld* World, const FCollisionShape& Shape, const FQuat& Rot, FHitResult& OutHit,
                             const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
                             const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams,
                             const FCollisionObjectQueryParams& ObjectParams) = 0;
    virtual bool SweepMulti(const UWorld* World, const FCollisionShape& Shape, const FQuat& Rot,
                            TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                            ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                            const FCollisionResponseParams& ResponseParams,
                            const FCollisionObjectQueryParams& ObjectParams) = 0;
    virtual bool SweepBlocked(const UWorld* World, const FCollisionShape& Shape, const FQuat& Rot, const FVector& Start,
                              const FVector& End, ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                              const FCollisionResponseParams& ResponseParams,
                              const FCollisionObjectQueryParams& ObjectParams) = 0;
    // Every shape overlapping Shape at Pos/Rot, one record per component and item; true when
    // one of them blocks.
    virtual bool OverlapMulti(const UWorld* World, const FCollisionShape& Shape, const FVector& Pos, const FQuat& Rot,
                              TArray<FOverlapResult>& OutOverlaps, ECollisionChannel TraceChannel,
                              const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams,
                              const FCollisionObjectQueryParams& ObjectParams) = 0;
    virtual bool OverlapBlocked(const UWorld* World, const FCollisionShape& Shape, const FVector& Pos, const FQuat& Rot,
                                ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                                const FCollisionResponseParams& ResponseParams,
                                const FCollisionObjectQueryParams& ObjectParams) = 0;
    // Sweeps the component's own collision geometry, rotated by Rot, from Start to End with
    // its object type as channel and its responses. All hits in the scene's order; true when
    // one of them blocks.
    virtual bool SweepComponentMulti(const UWorld* World, TArray<FHitResult>& OutHits, UPrimitiveComponent* PrimComp,
                                     const FVector& Start, const FVector& End, const FQuat& Rot,
                                     const FCollisionQueryParams& Params) = 0;
    // Everything the component's geometry overlaps placed at Pos/Rot, seen through
    // ResponseParams; true when one of them blocks.
    virtual bool ComponentOverlapMulti(const UWorld* World, TArray<FOverlapResult>& OutOverlaps,
                                       const UPrimitiveComponent* PrimComp, const FVector& Pos, const FQuat& Rot,
                                       ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                                       const FCollisionResponseParams& ResponseParams,
                                       const FCollisionObjectQueryParams& ObjectParams) = 0;

    // The answer of a world without a collision scene: nothing is ever hit or overlapped.
    static IWorldCollisionQuery& GetNoHitQuery();
};
