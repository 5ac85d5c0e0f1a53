// FScriptedCollisionQuery: a world collision query interface for tests. It answers from
// scripted data and records what it was asked.
//
// Two ways to script it:
// - Explicit answers: fill RaycastHits, SweepHits or Overlaps; a query of that kind returns
//   them as they stand (a single ray cast returns the first blocking hit among RaycastHits).
// - Boxes: AddBox gives a component an axis-aligned box (centred on the component's world
//   location, half extent given). Component sweeps and component overlaps without explicit
//   answers are then computed against the boxes of the other components, with each pair's
//   response the smaller of the two components' responses to each other's object type.
//   Swept hits come sorted by time, touches before the first block only, the block last.
//
// Install it on a world with FScopedCollisionQuery; the world forgets it when the scope ends.
#pragma once

#include "Collision/WorldCollisionQuery.h"
#include "Components/PrimitiveComponent.h"
#include "Engine/CollisionProfile.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Math/Box.h"
#include "Misc/ConfigFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

class FScriptedCollisionQuery : public IWorldCollisionQuery
{
public:
    // Pairs a component with the half extent of its axis-aligned box; the box's centre is always
    // the component's current world location.
    struct FScriptedBox
    {
        UPrimitiveComponent* Component = nullptr;
        FVector HalfExtent = FVector(0.f, 0.f, 0.f);
    };

    // ---- explicit answers ----
    TArray<FHitResult> RaycastHits;
    TArray<FHitResult> SweepHits;
    TArray<FOverlapResult> Overlaps;
    // When set, component sweeps return this function's hits (and explicit SweepHits and
    // boxes are not consulted).
    std::function<void(const UPrimitiveComponent*, const FVector& Start, const FVector& End, TArray<FHitResult>&)>
        SweepScript;

    // ---- boxes ----
    void AddBox(UPrimitiveComponent* Component, const FVector& HalfExtent)
    {
        // Appends without checking for duplicates. HalfExtentOf uses the first box of a component,
        // while RemoveBox erases all of that component's boxes.
        Boxes.push_back({Component, HalfExtent});
    }
    void RemoveBox(UPrimitiveComponent* Component)
    {
        // The erase-remove idiom drops every box whose component matches, and keeps the order of
        // the rest.
        Boxes.erase(std::remove_if(Boxes.begin(), Boxes.end(),
                                   [Component](const FScriptedBox& Box) { return Box.Component == Component; }),
                    Boxes.end());
    }

    // ---- records ----
    int32 RaycastCalls = 0;
    int32 SweepCalls = 0;
    int32 OverlapCalls = 0;
    int32 ComponentSweepCalls = 0;
    int32 ComponentOverlapCalls = 0;
    // Each record field is overwritten by every query through Record, so it holds only the most
    // recent query's values.
    FCollisionQueryParams LastParams;
    FCollisionResponseParams LastResponseParams;
    ECollisionChannel LastChannel = ECC_WorldStatic;
    FVector LastStart = FVector(0.f, 0.f, 0.f);
    FVector LastEnd = FVector(0.f, 0.f, 0.f);
    // Only sweeps and overlaps set LastRotation; raycasts leave it as it was, starting from the
    // identity rotation.
    FQuat LastRotation = FQuat(0.f, 0.f, 0.f, 1.f);

    // ---- the interface ----

    bool RaycastSingle(const UWorld*, FHitResult& OutHit, const FVector& Start, const FVector& End,
                       ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                       const FCollisionResponseParams& ResponseParams, const FCollisionObjectQueryParams&) override
    {
        Record(Start, End, TraceChannel, Params, ResponseParams);
        ++RaycastCalls;
        // Non-blocking entries are skipped. If none blocks, the result is false and OutHit is left
        // untouched.
        for (const FHitResult& Hit : RaycastHits)
        {
            if (Hit.bBlockingHit)
            {
                OutHit = Hit;
                // The returned hit takes this query's start and end, whatever the scripted entry
                // held.
                OutHit.TraceStart = Start;
                OutHit.TraceEnd = End;
                return true;
            }
        }
        return false;
    }
    bool RaycastMulti(const UWorld*, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                      ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                      const FCollisionResponseParams& ResponseParams, const FCollisionObjectQueryParams&) override
    {
        Record(Start, End, TraceChannel, Params, ResponseParams);
        ++RaycastCalls;
        OutHits = RaycastHits;
        // All scripted hits come back, but the result is true only when the last one blocks, so a
        // script should put its block last.
        return OutHits.Num() > 0 && OutHits.Last().bBlockingHit;
    }
    bool RaycastBlocked(const UWorld* World, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
                        const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams,
                        const FCollisionObjectQueryParams& ObjectParams) override
    {
        FHitResult Hit;
        // Goes through RaycastSingle, so it also records the query and counts as a raycast call.
        return RaycastSingle(World, Hit, Start, End, TraceChannel, Params, ResponseParams, ObjectParams);
    }
    bool SweepSingle(const UWorld*, const FCollisionShape&, const FQuat& Rot, FHitResult& OutHit, const FVector& Start,
                     const FVector& End, ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                     const FCollisionResponseParams& ResponseParams, const FCollisionObjectQueryParams&) override
    {
        Record(Start, End, TraceChannel, Params, ResponseParams);
        LastRotation = Rot;
        ++SweepCalls;
        for (const FHitResult& Hit : SweepHits)
        {
            if (Hit.bBlockingHit)
            {
                // Unlike RaycastSingle, the scripted hit is returned as it stands, with its trace
                // start and end unchanged.
                OutHit = Hit;
                return true;
            }
        }
        return false;
    }
    bool SweepMulti(const UWorld*, const FCollisionShape&, const FQuat& Rot, TArray<FHitResult>& OutHits,
                    const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
                    const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams,
                    const FCollisionObjectQueryParams&) override
    {
        Record(Start, End, TraceChannel, Params, ResponseParams);
        LastRotation = Rot;
        ++SweepCalls;
        OutHits = SweepHits;
        // Same rule as RaycastMulti: true only when the final scripted hit blocks.
        return OutHits.Num() > 0 && OutHits.Last().bBlockingHit;
    }
    bool SweepBlocked(const UWorld* World, const FCollisionShape& Shape, const FQuat& Rot, const FVector& Start,
                      const FVector& End, ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                      const FCollisionResponseParams& ResponseParams,
                      const FCollisionObjectQueryParams& ObjectParams) override
    {
        FHitResult Hit;
        // Delegates to SweepSingle, so it counts as a sweep call and records the query.
        return SweepSingle(World, Shape, Rot, Hit, Start, End, TraceChannel, Params, ResponseParams, ObjectParams);
    }
    bool OverlapMulti(const UWorld*, const FCollisionShape&, const FVector& Pos, const FQuat& Rot,
                      TArray<FOverlapResult>& OutOverlaps, ECollisionChannel TraceChannel,
                      const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams,
                      const FCollisionObjectQueryParams&) override
    {
        // An overlap has no path, so its position is recorded as both the start and the end.
        Record(Pos, Pos, TraceChannel, Params, ResponseParams);
        LastRotation = Rot;
        ++OverlapCalls;
        OutOverlaps = Overlaps;
        // Here any blocking result makes the query report blocked, not just the last one.
        return AnyBlocks(OutOverlaps);
    }
    bool OverlapBlocked(const UWorld* World, const FCollisionShape& Shape, const FVector& Pos, const FQuat& Rot,
                        ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                        const FCollisionResponseParams& ResponseParams,
                        const FCollisionObjectQueryParams& ObjectParams) override
    {
        TArray<FOverlapResult> Found;
        // Delegates to OverlapMulti, counting as an overlap call and recording the query.
        return OverlapMulti(World, Shape, Pos, Rot, Found, TraceChannel, Params, ResponseParams, ObjectParams);
    }
    bool SweepComponentMulti(const UWorld*, TArray<FHitResult>& OutHits, UPrimitiveComponent* PrimComp,
                             const FVector& Start, const FVector& End, const FQuat& Rot,
                             const FCollisionQueryParams& Params) override
    {
        // A component sweep has no trace channel of its own, so the record takes the component's
        // object type as the channel and its per-channel responses as the response params.
        Record(Start, End, PrimComp->GetCollisionObjectType(), Params,
               FCollisionResponseParams(PrimComp->GetCollisionResponseToChannels()));
        LastRotation = Rot;
        ++ComponentSweepCalls;
        // Cleared first, because SweepBoxes only appends.
        OutHits.Reset();
        // Precedence: the script, then explicit SweepHits, then boxes. An empty SweepHits array,
        // not an unset one, is what lets the boxes answer.
        if (SweepScript)
        {
            SweepScript(PrimComp, Start, End, OutHits);
        }
        else if (SweepHits.Num() > 0)
        {
            OutHits = SweepHits;
        }
        else
        {
            SweepBoxes(PrimComp, Start, End, Params, OutHits);
        }
        // Any blocking hit in the output makes the sweep report a block; the box path puts a
        // non-penetrating block last, but scripted output may not.
        for (const FHitResult& Hit : OutHits)
        {
            if (Hit.bBlockingHit)
            {
                return true;
            }
        }
        return false;
    }
    bool ComponentOverlapMulti(const UWorld*, TArray<FOverlapResult>& OutOverlaps, const UPrimitiveComponent* PrimComp,
                               const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel,
                               const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams,
                               const FCollisionObjectQueryParams&) override
    {
        Record(Pos, Pos, TraceChannel, Params, ResponseParams);
        LastRotation = Rot;
        ++ComponentOverlapCalls;
        // Explicit Overlaps win whenever the array is non-empty; the boxes answer only when it is
        // empty.
        if (Overlaps.Num() > 0)
        {
            OutOverlaps = Overlaps;
        }
        else
        {
            OverlapBoxes(PrimComp, Pos, Params, OutOverlaps);
        }
        return AnyBlocks(OutOverlaps);
    }

    // The response between two components: the smaller of each one's response to the
    // other's object type.
    static ECollisionResponse PairResponse(const UPrimitiveComponent* A, const UPrimitiveComponent* B)
    {
        // ECollisionResponse orders ignore below overlap below block. A block paired with an
        // overlap gives overlap, so a pair blocks only when both sides block, and ignore on either
        // side hides the pair.
        const ECollisionResponse AB = A->GetCollisionResponseToChannel(B->GetCollisionObjectType());
        const ECollisionResponse BA = B->GetCollisionResponseToChannel(A->GetCollisionObjectType());
        return AB < BA ? AB : BA;
    }

private:
    // Kept in insertion order, which is also the tie order of swept hits with equal times, since
    // the sort below is stable.
    std::vector<FScriptedBox> Boxes;

    void Record(const FVector& Start, const FVector& End, ECollisionChannel Channel, const FCollisionQueryParams& Params,
                const FCollisionResponseParams& ResponseParams)
    {
        LastStart = Start;
        LastEnd = End;
        LastChannel = Channel;
        LastParams = Params;
        LastResponseParams = ResponseParams;
    }

    static bool AnyBlocks(const TArray<FOverlapResult>& Results)
    {
        for (const FOverlapResult& Result : Results)
        {
            if (Result.bBlockingHit)
            {
                return true;
            }
        }
        return false;
    }

    // A component without a box gets a zero extent, so it acts as a point: only its centre is
    // tested against the other boxes.
    FVector HalfExtentOf(const UPrimitiveComponent* Component) const
    {
        for (const FScriptedBox& Box : Boxes)
        {
            if (Box.Component == Component)
            {
                return Box.HalfExtent;
            }
        }
        return FVector(0.f, 0.f, 0.f);
    }

    // Whether a box may answer a query of Querier with Params.
    bool Candidate(const FScriptedBox& Box, const UPrimitiveComponent* Querier, const FCollisionQueryParams& Params) const
    {
        // Rejects a missing component, the querier itself, pending-kill or collision-disabled
        // components, and components or owners the params ignore. A pair that ignores each other
        // is rejected too.
        const UPrimitiveComponent* const Other = Box.Component;
        if (Other == nullptr || Other == Querier || Other->IsPendingKill() || !Other->IsCollisionEnabled()
            || Params.IsIgnoredComponent(Other) || Params.IsIgnoredActor(Other->GetOwner()))
        {
            return false;
        }
        return PairResponse(Querier, Other) != ECR_Ignore;
    }

    void OverlapBoxes(const UPrimitiveComponent* Querier, const FVector& Pos, const FCollisionQueryParams& Params,
                      TArray<FOverlapResult>& OutOverlaps) const
    {
        const FVector MyExtent = HalfExtentOf(Querier);
        for (const FScriptedBox& Box : Boxes)
        {
            if (!Candidate(Box, Querier, Params))
            {
                continue;
            }
            // Two axis-aligned boxes overlap when, on every axis, their centres are no farther
            // apart than the sum of their half extents. Touching faces count. For example, half
            // extents of 10 and 5 give a reach of 15, so centres 15 apart on X overlap, while 15.1
            // apart do not.
            const FVector Delta = Box.Component->GetComponentLocation() - Pos;
            const FVector Reach = MyExtent + Box.HalfExtent;
            if (std::fabs(Delta.X) <= Reach.X && std::fabs(Delta.Y) <= Reach.Y && std::fabs(Delta.Z) <= Reach.Z)
            {
                FOverlapResult Result;
                Result.Component = Box.Component;
                Result.Actor = Box.Component->GetOwner();
                Result.ItemIndex = 0;
                // An overlap response still yields a result, marked non-blocking; only a pair
                // response of block marks it blocking.
                Result.bBlockingHit = PairResponse(Querier, Box.Component) == ECR_Block;
                OutOverlaps.Add(Result);
            }
        }
    }

    // Swept box against box (the other box grown by the mover's half extent, then a slab
    // test of the centre's path).
    void SweepBoxes(const UPrimitiveComponent* Mover, const FVector& Start, const FVector& End,
                    const FCollisionQueryParams& Params, TArray<FHitResult>& OutHits) const
    {
        const FVector MyExtent = HalfExtentOf(Mover);
        const FVector Delta = End - Start;
        struct FFound
        {
            FHitResult Hit;
        };
        std::vector<FHitResult> Found;
        for (const FScriptedBox& Box : Boxes)
        {
            if (!Candidate(Box, Mover, Params))
            {
                continue;
            }
            const FVector Centre = Box.Component->GetComponentLocation();
            const FVector Reach = MyExtent + Box.HalfExtent;
            // Growing the other box by the mover's half extent turns the box-against-box sweep
            // into a point (the mover's centre) moving through the grown box.
            const float Min[3] = {Centre.X - Reach.X, Centre.Y - Reach.Y, Centre.Z - Reach.Z};
            const float Max[3] = {Centre.X + Reach.X, Centre.Y + Reach.Y, Centre.Z + Reach.Z};
            const float S[3] = {Start.X, Start.Y, Start.Z};
            const float D[3] = {Delta.X, Delta.Y, Delta.Z};
            // The path is parametrised from 0 at Start to 1 at End. The overlap interval starts as
            // the whole move, so a box beyond End misses.
            float TEnter = 0.f;
            float TExit = 1.f;
            // It stays -1 when no axis raises the entry time above 0, which means the centre
            // starts inside or on the grown box.
            int32 EnterAxis = -1;
            float EnterSign = 0.f;
            bool bMiss = false;
            for (int32 Axis = 0; Axis < 3 && !bMiss; ++Axis)
            {
                if (D[Axis] == 0.f)
                {
                    // On an axis with no motion, the path stays in the slab for the whole move or
                    // never enters it.
                    bMiss = S[Axis] < Min[Axis] || S[Axis] > Max[Axis];
                    continue;
                }
                // Entry and exit times through this axis's slab. For example, Start X 0, End X 100
                // and a slab from 35 to 65 give T0 0.35 and T1 0.65. The entry face is the min
                // face, so the normal is -X and the hit lies at X 35.
                float T0 = (Min[Axis] - S[Axis]) / D[Axis];
                float T1 = (Max[Axis] - S[Axis]) / D[Axis];
                float Sign = -1.f;
                // When moving toward negative values, the max face is met first, so the times swap
                // and the normal points along +axis.
                if (T0 > T1)
                {
                    std::swap(T0, T1);
                    Sign = 1.f;
                }
                // The latest entry over all axes is where the path is inside every slab. The
                // strict comparison means an entry at exactly 0 keeps the start-penetrating case.
                if (T0 > TEnter)
                {
                    TEnter = T0;
                    EnterAxis = Axis;
                    EnterSign = Sign;
                }
                TExit = std::min(TExit, T1);
                // The path enters all slabs only if the latest entry comes no later than the
                // earliest exit.
                bMiss = TEnter > TExit;
            }
            if (bMiss)
            {
                continue;
            }
            FHitResult Hit;
            Hit.Component = Box.Component;
            Hit.Actor = Box.Component->GetOwner();
            Hit.bBlockingHit = PairResponse(Mover, Box.Component) == ECR_Block;
            Hit.TraceStart = Start;
            Hit.TraceEnd = End;
            if (EnterAxis < 0)
            {
                // Inside at the start.
                Hit.bStartPenetrating = true;
                Hit.Time = 0.f;
                const FVector Away = Start - Centre;
                // The normal pushes from the box centre toward the start. Exactly at the centre
                // there is no direction, so +Z is used.
                Hit.ImpactNormal = Away.SizeSquared() > 0.f ? Away.GetSafeNormal() : FVector(0.f, 0.f, 1.f);
            }
            else
            {
                Hit.Time = TEnter;
                FVector Normal(0.f, 0.f, 0.f);
                (EnterAxis == 0 ? Normal.X : EnterAxis == 1 ? Normal.Y : Normal.Z) = EnterSign;
                Hit.ImpactNormal = Normal;
            }
            Hit.Normal = Hit.ImpactNormal;
            // Location and ImpactPoint are both the mover's centre at the time of contact, not a
            // point on the other box's surface.
            Hit.Location = Start + Delta * Hit.Time;
            Hit.ImpactPoint = Hit.Location;
            Found.push_back(Hit);
        }
        // The stable sort keeps box insertion order among hits with equal times, such as several
        // start-penetrating hits at time 0.
        std::stable_sort(Found.begin(), Found.end(),
                         [](const FHitResult& A, const FHitResult& B) { return A.Time < B.Time; });
        for (const FHitResult& Hit : Found)
        {
            OutHits.Add(Hit);
            // The list ends at the first block that was not already penetrating at the start, so
            // touches after it are dropped. Start-penetrating blocks do not end the list.
            if (Hit.bBlockingHit && !Hit.bStartPenetrating)
            {
                break;
            }
        }
    }
};

// Installs a query interface on a world for the scope's life.
class FScopedCollisionQuery
{
public:
    // Clears to nullptr rather than restoring an earlier query, so when a nested scope ends the
    // world has no query even if an outer scope is still alive.
    FScopedCollisionQuery(UWorld* InWorld, IWorldCollisionQuery* Query) : World(InWorld) { World->SetCollisionQuery(Query); }
    ~FScopedCollisionQuery() { World->SetCollisionQuery(nullptr); }
    // Copying is deleted so that only one destructor clears the world's query.
    FScopedCollisionQuery(const FScopedCollisionQuery&) = delete;
    FScopedCollisionQuery& operator=(const FScopedCollisionQuery&) = delete;

private:
    // Not owned: the world must outlive the scope, since the destructor calls it.
    UWorld* World;
};
