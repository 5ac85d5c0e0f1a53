// The world's collision queries. Each public method does the preparation every query
// shares (a single hit gets its trace ends, a ray or sweep shorter than 1e-4 finds nothing,
// a negligible shape is traced as a ray) and then asks the world's collision query
// interface. Until a collision scene exists that interface is the no-hit answer.
#include "Collision/WorldCollisionQuery.h"
#include "Components/PrimitiveComponent.h"
#include "Engine/EngineTypes.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Logging/LogMacros.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectBaseUtility.h"

// Log category used in this file only by the unregistered-component message in
// ComponentOverlapMulti.
VT_DEFINE_LOG_CATEGORY_STATIC(LogCollision, Log, VeryVerbose);

namespace
{
    // Nothing is ever hit or overlapped.
    class FNoHitCollisionQuery final : public IWorldCollisionQuery
    {
    public:
        // The single and blocked variants return false and leave their output untouched. The multi
        // variants empty their output arrays first, so a caller never sees results left from an
        // earlier query.
        bool RaycastSingle(const UWorld*, FHitResult&, const FVector&, const FVector&, ECollisionChannel,
                           const FCollisionQueryParams&, const FCollisionResponseParams&,
                           const FCollisionObjectQueryParams&) override
        {
            return false;
        }
        bool RaycastMulti(const UWorld*, TArray<FHitResult>& OutHits, const FVector&, const FVector&, ECollisionChannel,
                          const FCollisionQueryParams&, const FCollisionResponseParams&,
                          const FCollisionObjectQueryParams&) override
        {
            // TArray::Reset empties the array but keeps its allocation, so arrays reused every
            // frame do not reallocate.
            OutHits.Reset();
            return false;
        }
        bool RaycastBlocked(const UWorld*, const FVector&, const FVector&, ECollisionChannel,
                            const FCollisionQueryParams&, const FCollisionResponseParams&,
                            const FCollisionObjectQueryParams&) override
        {
            return false;
        }
        bool SweepSingle(const UWorld*, const FCollisionShape&, const FQuat&, FHitResult&, const FVector&,
                         const FVector&, ECollisionChannel, const FCollisionQueryParams&,
                         const FCollisionResponseParams&, const FCollisionObjectQueryParams&) override
        {
            return false;
        }
        bool SweepMulti(const UWorld*, const FCollisionShape&, const FQuat&, TArray<FHitResult>& OutHits,
                        const FVector&, const FVector&, ECollisionChannel, const FCollisionQueryParams&,
                        const FCollisionResponseParams&, const FCollisionObjectQueryParams&) override
        {
            OutHits.Reset();
            return false;
        }
        bool SweepBlocked(const UWorld*, const FCollisionShape&, const FQuat&, const FVector&, const FVector&,
                          ECollisionChannel, const FCollisionQueryParams&, const FCollisionResponseParams&,
                          const FCollisionObjectQueryParams&) override
        {
            return false;
        }
        bool OverlapMulti(const UWorld*, const FCollisionShape&, const FVector&, const FQuat&,
                          TArray<FOverlapResult>& OutOverlaps, ECollisionChannel, const FCollisionQueryParams&,
                          const FCollisionResponseParams&, const FCollisionObjectQueryParams&) override
        {
            OutOverlaps.Reset();
            return false;
        }
        bool OverlapBlocked(const UWorld*, const FCollisionShape&, const FVector&, const FQuat&, ECollisionChannel,
                            const FCollisionQueryParams&, const FCollisionResponseParams&,
                            const FCollisionObjectQueryParams&) override
        {
            return false;
        }
        bool SweepComponentMulti(const UWorld*, TArray<FHitResult>& OutHits, UPrimitiveComponent*, const FVector&,
                                 const FVector&, const FQuat&, const FCollisionQueryParams&) override
        {
            OutHits.Reset();
            return false;
        }
        bool ComponentOverlapMulti(const UWorld*, TArray<FOverlapResult>& OutOverlaps, const UPrimitiveComponent*,
                                   const FVector&, const FQuat&, ECollisionChannel, const FCollisionQueryParams&,
                                   const FCollisionResponseParams&, const FCollisionObjectQueryParams&) override
        {
            OutOverlaps.Reset();
            return false;
        }
    };

    // The default channel and responses of the object-type queries.
    constexpr ECollisionChannel DefaultObjectQueryChannel = ECC_WorldStatic;

    // Rays and sweeps shorter than this find nothing.
    bool IsDegenerateDelta(const FVector& Start, const FVector& End)
    {
        // Comparing squared length against the squared threshold avoids a square root. For
        // example, a delta of (0.00005, 0, 0) has squared length 2.5e-9, which is at most 1e-8, so
        // it is degenerate. A length of exactly 1e-4 also counts as degenerate because the test is
        // <=.
        return (End - Start).SizeSquared() <= 1.e-4f * 1.e-4f;
    }

    // Only the two trace ends are written and every other field keeps what the caller passed in.
    // Line traces later rebuild the record on a miss, but sweeps do not.
    void PrepareSingleHit(FHitResult& OutHit, const FVector& Start, const FVector& End)
    {
        OutHit.TraceStart = Start;
        OutHit.TraceEnd = End;
    }

    // A single line trace that hit nothing reports its end point as the hit location (the
    // view-ahead of network viewers moves the view there), the rest of the record default.
    bool FinishSingleLineTrace(FHitResult& OutHit, const FVector& Start, const FVector& End, bool bHit)
    {
        // On a miss the whole record is replaced with a default one, which drops anything
        // RaycastSingle wrote. The trace ends are then restored. For example, a trace from (0,0,0)
        // to (100,0,0) that misses reports Location and ImpactPoint (100,0,0).
        if (!bHit)
        {
            OutHit = FHitResult();
            OutHit.TraceStart = Start;
            OutHit.TraceEnd = End;
            OutHit.Location = End;
            OutHit.ImpactPoint = End;
        }
        // On a hit, the record is exactly what the query filled in after PrepareSingleHit.
        return bHit;
    }

    // The result is false for an empty array. Otherwise only the final element is checked, so a
    // blocking flag on an earlier entry does not affect the result.
    bool EndsInBlockingHit(const TArray<FHitResult>& Hits)
    {
        return Hits.Num() > 0 && Hits.Last().bBlockingHit;
    }

    // Unlike EndsInBlockingHit, every entry is scanned, and the loop stops at the first blocking
    // one.
    bool AnyBlocks(const TArray<FOverlapResult>& Overlaps)
    {
        for (const FOverlapResult& Overlap : Overlaps)
        {
            if (Overlap.bBlockingHit)
            {
                return true;
            }
        }
        return false;
    }
}

// The function-local static is built once, on first use, and every world without a collision scene
// shares it. It holds no state, so sharing it is harmless.
IWorldCollisionQuery& IWorldCollisionQuery::GetNoHitQuery()
{
    static FNoHitCollisionQuery NoHit;
    return NoHit;
}

IWorldCollisionQuery& UWorld::GetCollisionQuery() const
{
    // The pointer is checked on every call, so a collision query assigned to the world later takes
    // effect on the next query without any re-registration.
    return CollisionQuery != nullptr ? *CollisionQuery : IWorldCollisionQuery::GetNoHitQuery();
}

bool UWorld::LineTraceSingle(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
                             const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams) const
{
    // The ends are written before the length check, so even a zero-length trace reports its ends.
    PrepareSingleHit(OutHit, Start, End);
    // The && short-circuits, so a degenerate trace never reaches the query interface. bHit is then
    // false, and FinishSingleLineTrace builds the miss record.
    const bool bHit = !IsDegenerateDelta(Start, End)
        && GetCollisionQuery().RaycastSingle(this, OutHit, Start, End, TraceChannel, Params, ResponseParams,
                                             FCollisionObjectQueryParams());
    return FinishSingleLineTrace(OutHit, Start, End, bHit);
}

// Same flow as LineTraceSingle, but the object params decide what can be hit. The channel is fixed
// to DefaultObjectQueryChannel and default response params are used.
bool UWorld::LineTraceSingleForObjects(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                       const FCollisionQueryParams& Params,
                                       const FCollisionObjectQueryParams& ObjectParams) const
{
    PrepareSingleHit(OutHit, Start, End);
    const bool bHit = !IsDegenerateDelta(Start, End)
        && GetCollisionQuery().RaycastSingle(this, OutHit, Start, End, DefaultObjectQueryChannel, Params,
                                             FCollisionResponseParams(), ObjectParams);
    return FinishSingleLineTrace(OutHit, Start, End, bHit);
}

// Only a yes/no answer is produced, with no hit record to prepare or reset.
bool UWorld::LineTraceBlocked(const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
                              const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams) const
{
    if (IsDegenerateDelta(Start, End))
    {
        return false;
    }
    return GetCollisionQuery().RaycastBlocked(this, Start, End, TraceChannel, Params, ResponseParams,
                                              FCollisionObjectQueryParams());
}

bool UWorld::LineTraceMulti(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                            ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                            const FCollisionResponseParams& ResponseParams) const
{
    // The array is emptied before the length check, so a degenerate trace returns an empty array
    // rather than stale hits.
    OutHits.Reset();
    if (IsDegenerateDelta(Start, End))
    {
        return false;
    }
    GetCollisionQuery().RaycastMulti(this, OutHits, Start, End, TraceChannel, Params, ResponseParams,
                                     FCollisionObjectQueryParams());
    // The return value only reports whether the last hit blocks. OutHits may still hold
    // non-blocking hits when this returns false.
    return EndsInBlockingHit(OutHits);
}

bool UWorld::LineTraceMultiForObjects(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                                      const FCollisionQueryParams& Params,
                                      const FCollisionObjectQueryParams& ObjectParams) const
{
    OutHits.Reset();
    if (IsDegenerateDelta(Start, End))
    {
        return false;
    }
    GetCollisionQuery().RaycastMulti(this, OutHits, Start, End, DefaultObjectQueryChannel, Params,
                                     FCollisionResponseParams(), ObjectParams);
    // For object queries any hit at all counts as success, with no blocking test.
    return OutHits.Num() > 0;
}

bool UWorld::SweepSingle(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot,
                         ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape,
                         const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams) const
{
    // A nearly-zero shape is traced as a line. A miss then gets the full line-trace miss record
    // with Location set to End, which the sweep path below does not produce.
    if (CollisionShape.IsNearlyZero())
    {
        return LineTraceSingle(OutHit, Start, End, TraceChannel, Params, ResponseParams);
    }
    // Set only after the shape check because LineTraceSingle prepares the record itself.
    PrepareSingleHit(OutHit, Start, End);
    if (IsDegenerateDelta(Start, End))
    {
        // A degenerate sweep returns here with only TraceStart and TraceEnd updated in OutHit.
        return false;
    }
    // The sweep's result is returned as-is, with no post-processing of OutHit on a miss.
    return GetCollisionQuery().SweepSingle(this, CollisionShape, Rot, OutHit, Start, End, TraceChannel, Params,
                                           ResponseParams, FCollisionObjectQueryParams());
}

bool UWorld::SweepSingleForObjects(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot,
                                   const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params,
                                   const FCollisionObjectQueryParams& ObjectParams) const
{
    // Falls back to the object line trace, so the channel and response defaults stay the same on
    // both paths.
    if (CollisionShape.IsNearlyZero())
    {
        return LineTraceSingleForObjects(OutHit, Start, End, Params, ObjectParams);
    }
    PrepareSingleHit(OutHit, Start, End);
    if (IsDegenerateDelta(Start, End))
    {
        return false;
    }
    return GetCollisionQuery().SweepSingle(this, CollisionShape, Rot, OutHit, Start, End, DefaultObjectQueryChannel,
                                           Params, FCollisionResponseParams(), ObjectParams);
}

bool UWorld::SweepBlocked(const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel,
                          const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params,
                          const FCollisionResponseParams& ResponseParams) const
{
    // A nearly-zero shape becomes LineTraceBlocked, which repeats the degenerate-length check
    // itself.
    if (CollisionShape.IsNearlyZero())
    {
        return LineTraceBlocked(Start, End, TraceChannel, Params, ResponseParams);
    }
    if (IsDegenerateDelta(Start, End))
    {
        return false;
    }
    return GetCollisionQuery().SweepBlocked(this, CollisionShape, Rot, Start, End, TraceChannel, Params,
                                            ResponseParams, FCollisionObjectQueryParams());
}

bool UWorld::SweepMulti(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rot,
                        ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape,
                        const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams) const
{
    // LineTraceMulti empties OutHits itself, which is why the Reset below comes after this branch.
    if (CollisionShape.IsNearlyZero())
    {
        return LineTraceMulti(OutHits, Start, End, TraceChannel, Params, ResponseParams);
    }
    OutHits.Reset();
    if (IsDegenerateDelta(Start, End))
    {
        return false;
    }
    GetCollisionQuery().SweepMulti(this, CollisionShape, Rot, OutHits, Start, End, TraceChannel, Params,
                                   ResponseParams, FCollisionObjectQueryParams());
    // As with LineTraceMulti, only a blocking final hit makes this true.
    return EndsInBlockingHit(OutHits);
}

bool UWorld::SweepMultiForObjects(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                                  const FQuat& Rot, const FCollisionShape& CollisionShape,
                                  const FCollisionQueryParams& Params,
                                  const FCollisionObjectQueryParams& ObjectParams) const
{
    if (CollisionShape.IsNearlyZero())
    {
        // The line fallback keeps the any-hit return rule of the object variants.
        return LineTraceMultiForObjects(OutHits, Start, End, Params, ObjectParams);
    }
    OutHits.Reset();
    if (IsDegenerateDelta(Start, End))
    {
        return false;
    }
    GetCollisionQuery().SweepMulti(this, CollisionShape, Rot, OutHits, Start, End, DefaultObjectQueryChannel, Params,
                                   FCollisionResponseParams(), ObjectParams);
    // Any swept hit counts, matching LineTraceMultiForObjects.
    return OutHits.Num() > 0;
}

bool UWorld::OverlapMulti(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot,
                          ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape,
                          const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams) const
{
    // An overlap tests one pose and has no start and end, so no degenerate-length check applies.
    // An empty or tiny shape is passed to the query unchanged.
    OutOverlaps.Reset();
    GetCollisionQuery().OverlapMulti(this, CollisionShape, Pos, Rot, OutOverlaps, TraceChannel, Params, ResponseParams,
                                     FCollisionObjectQueryParams());
    // True if any overlap blocks, in any position in the array, unlike the last-entry rule of the
    // multi traces.
    return AnyBlocks(OutOverlaps);
}

bool UWorld::OverlapMultiForObjects(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot,
                                    const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params,
                                    const FCollisionObjectQueryParams& ObjectParams) const
{
    OutOverlaps.Reset();
    GetCollisionQuery().OverlapMulti(this, CollisionShape, Pos, Rot, OutOverlaps, DefaultObjectQueryChannel, Params,
                                     FCollisionResponseParams(), ObjectParams);
    // True whenever anything overlaps, whether it blocks or not.
    return OutOverlaps.Num() > 0;
}

bool UWorld::OverlapBlocked(const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel,
                            const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params,
                            const FCollisionResponseParams& ResponseParams) const
{
    // This has no output array, so nothing needs resetting, and the query's answer is returned
    // directly.
    return GetCollisionQuery().OverlapBlocked(this, CollisionShape, Pos, Rot, TraceChannel, Params, ResponseParams,
                                              FCollisionObjectQueryParams());
}

bool UWorld::ComponentOverlapMulti(TArray<FOverlapResult>& OutOverlaps, const UPrimitiveComponent* PrimComp,
                                   const FVector& Pos, const FRotator& Rot, const FCollisionQueryParams& Params,
                                   const FCollisionObjectQueryParams& ObjectParams) const
{
    // The array is emptied first, so every early return below leaves it empty.
    OutOverlaps.Reset();
    if (PrimComp == nullptr)
    {
        return false;
    }
    // An unregistered component is refused with a log message naming it and its owner. GetNameSafe
    // handles a component that has no owner.
    if (!PrimComp->IsRegistered())
    {
        VT_LOG(LogCollision, Log,
               TEXT("Components must be registered in order to be used in a ComponentOverlapMulti call. PriComp: %s TestActor: %s"),
               *PrimComp->GetName(), *GetNameSafe(PrimComp->GetOwner()));
        return false;
    }
    // Work passes to the component itself rather than the world's query interface. The component's
    // own collision object type is used as the channel, and the rotator is passed through
    // unconverted.
    return PrimComp->ComponentOverlapMulti(OutOverlaps, this, Pos, Rot, PrimComp->GetCollisionObjectType(), Params,
                                           ObjectParams);
}

bool UWorld::SweepComponentMulti(TArray<FHitResult>& OutHits, UPrimitiveComponent* PrimComp, const FVector& Start,
                                 const FVector& End, const FRotator& Rot, const FCollisionQueryParams& Params) const
{
    OutHits.Reset();
    // Null component and degenerate movement both return false with an empty array, and the query
    // is skipped.
    if (PrimComp == nullptr || IsDegenerateDelta(Start, End))
    {
        return false;
    }
    // The query interface takes a quaternion, so the rotator is converted here.
    GetCollisionQuery().SweepComponentMulti(this, OutHits, PrimComp, Start, End, Rot.Quaternion(), Params);
    // Every hit is scanned for a blocking flag, unlike SweepMulti, which looks only at the last
    // hit. A blocking hit anywhere in the array makes this return true.
    for (const FHitResult& Hit : OutHits)
    {
        if (Hit.bBlockingHit)
        {
            return true;
        }
    }
    return false;
}

// Declares reflection data for FOverlapResult under the "/Script/Engine" path, listing Actor,
// Component, ItemIndex and bBlockingHit, each with flags 0.
VT_IMPLEMENT_STRUCT(FOverlapResult, "/Script/Engine", 0,
    VT_PROPERTY(Actor, 0)
    VT_PROPERTY(Component, 0)
    VT_PROPERTY(ItemIndex, 0)
    VT_PROPERTY(bBlockingHit, 0))
