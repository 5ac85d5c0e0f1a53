// Swept movement of primitive components: MoveComponent, the actors a move ignores, the
// static-mobility guard and the dispatch of blocking hits to both parties.
#include "Components/PrimitiveComponent.h"

#include "Collision/WorldCollisionQuery.h"
#include "EngineConsoleVariables.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/WorldSettings.h"
#include "Internationalization/Text.h"
#include "Logging/MessageLog.h"
#include "Math/MathUtility.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>

namespace
{
    // Built once on the first call and kept for every later move; it tags the sweep's collision
    // query parameters.
    const FName& NameMoveComponent()
    {
        static const FName Name(TEXT("MoveComponent"));
        return Name;
    }

    // Built once like NameMoveComponent; it tags the query made by K2_LineTraceComponent.
    const FName& NameTraceComponent()
    {
        static const FName Name(TEXT("VazazaTraceComponent"));
        return Name;
    }

    // Squared distance under which a sweep counts as no movement (0.0004 units).
    constexpr float MinSweepMovementDistSq = 0.0004f * 0.0004f;

    // An absent console variable counts as allowed; only a value of 0 turns the cached end
    // overlaps off.
    bool AllowCachedOverlaps()
    {
        const IConsoleVariable* const Variable = EngineConsoleVariables::CVarPAllowCachedOverlaps.AsVariable();
        return Variable == nullptr || Variable->GetIntValue() != 0;
    }

    bool QuatsEqualOrNegated(const FQuat& A, const FQuat& B)
    {
        // Q and -Q describe the same rotation, so a match with either one, within 1e-4 per
        // component, counts as unchanged.
        return A.Equals(B, 1.e-4f) || A.Equals(FQuat(-B.X, -B.Y, -B.Z, -B.W), 1.e-4f);
    }

    // Moves every hit's Time back along the sweep so that the component stops short of what
    // it hit.
    void PullBackHit(FHitResult& Hit, float DeltaSize)
    {
        const float PullBack = FMath::Clamp(0.1f, 0.1f / DeltaSize, 1.0f / DeltaSize) + 0.001f;
        // The result stays within [0,1]. A pull-back larger than the hit's Time leaves it at 0,
        // the start of the sweep.
        Hit.Time = FMath::Clamp(Hit.Time - PullBack, 0.0f, 1.0f);
    }

    // Blocking hits a move disregards: with bases (when asked) and, when the move starts
    // inside the object and leaves it, the initial penetration.
    bool ShouldIgnoreHitResult(const FHitResult& Hit, const FVector& Delta, const AActor* MovingActor,
                               EMoveComponentFlags MoveFlags)
    {
        // Overlaps are never dropped here; MoveComponent filters them through
        // ShouldIgnoreSweptOverlap instead.
        if (!Hit.bBlockingHit)
        {
            return false;
        }
        // Basing is tested in both directions, so with MOVECOMP_IgnoreBases set, a rider and what
        // it stands on never block each other.
        if ((MoveFlags & MOVECOMP_IgnoreBases) != 0 && MovingActor != nullptr)
        {
            const AActor* const HitActor = Hit.Actor.Get();
            if (HitActor != nullptr && (MovingActor->IsBasedOnActor(HitActor) || HitActor->IsBasedOnActor(MovingActor)))
            {
                return true;
            }
        }
        if (Hit.bStartPenetrating && (MoveFlags & MOVECOMP_NeverIgnoreBlockingOverlaps) == 0)
        {
            const float SizeSq = Delta.SizeSquared();
            const FVector MoveDirection = SizeSq < 1.e-8f ? FVector(0.f, 0.f, 0.f) : Delta * (1.0f / std::sqrt(SizeSq));
            const float Tolerance = EngineConsoleVariables::CVarPInitialOverlapTolerance.GetValueOnGameThread();
            // The dot product is positive when the move leaves the surface. Moving straight out
            // along the normal gives 1, which is above a small tolerance, so the hit is ignored;
            // moving into the surface gives a negative value and the hit stays. A delta shorter
            // than 1e-4 has a zero direction and a dot of 0.
            if ((MoveDirection | Hit.ImpactNormal) > Tolerance)
            {
                return true;
            }
        }
        return false;
    }

    // Whether a swept overlap with OtherComp is left out; see UpdateOverlaps.
    bool ShouldIgnoreSweptOverlap(const UWorld* World, const AActor* MyActor, const UPrimitiveComponent* MyComp,
                                  const AActor* OtherActor, const UPrimitiveComponent* OtherComp)
    {
        // A component never overlaps itself, and a pair is skipped if either side does not
        // generate overlap events.
        if (MyComp == OtherComp || !MyComp->bGenerateOverlapEvents || !OtherComp->bGenerateOverlapEvents)
        {
            return true;
        }
        if (MyActor == nullptr || OtherActor == nullptr || World == nullptr)
        {
            return true;
        }
        // The world settings actor and actors that are not yet initialized never give swept
        // overlaps.
        return OtherActor == World->GetWorldSettings(false, true) || !OtherActor->bActorInitialized;
    }
}

bool UPrimitiveComponent::WarnIfStaticMove(const FText& ActionText) const
{
    const AActor* const Owner = GetOwner();
    // Only a static component with an initialized owner is refused; without an owner, or before
    // initialization, the move goes ahead silently.
    if (Mobility != EComponentMobility::Static || Owner == nullptr || !Owner->bActorInitialized)
    {
        return false;
    }
    const FText Localized = VT_LOCTEXT("PrimitiveComponent", "InvalidStaticMove",
                                       "Mobility of {0} : {1} has to be 'Movable' if you'd like to {2}. ");
    // The pattern's own quotes are text, not the formatter's escapes.
    const FText Pattern = FText::FromString(Localized.ToString().Replace(TEXT("'"), TEXT("''")));
    const FText Message = FText::Format(Pattern, FText::FromString(GetName()), FText::FromString(Owner->GetName()),
                                        ActionText);
    // The warning goes to the PIE message log. The true result only reports the refusal; callers
    // must refuse the action themselves.
    FMessageLog(FName(TEXT("PIE"))).AddWarning(Message);
    return true;
}

bool UPrimitiveComponent::MoveComponent(const FVector& Delta, const FRotator& NewRotation, bool bSweep,
                                        FHitResult* OutHit, EMoveComponentFlags MoveFlags)
{
    // A pending-kill component neither moves nor reports a hit; OutHit is reset to a default
    // result.
    if (IsPendingKill())
    {
        if (OutHit != nullptr)
        {
            *OutHit = FHitResult();
        }
        return false;
    }

    AActor* const Actor = GetOwner();
    if (WarnIfStaticMove(VT_LOCTEXT("PrimitiveComponent", "InvalidMove", "move")))
    {
        if (OutHit != nullptr)
        {
            *OutHit = FHitResult();
        }
        return false;
    }

    // ComponentToWorld has to be current before the trace start and the initial rotation are read
    // from it.
    if (!bWorldToComponentUpdated)
    {
        UpdateComponentToWorld();
    }

    FHitResult BlockingHit;
    // Time 1 with no blocking flag stands for an unobstructed move over the full delta.
    BlockingHit.Time = 1.0f;
    const FVector TraceStart = bRequiresCustomLocation ? GetCustomLocation() : ComponentToWorld.GetTranslation();
    const FVector TraceEnd = TraceStart + Delta;
    float DeltaSizeSq = Delta.SizeSquared();
    // Without a sweep any nonzero delta moves the component; with a sweep, deltas within 0.0004
    // units count as no movement.
    const float MinMovementDistSq = bSweep ? MinSweepMovementDistSq : 0.0f;
    const FQuat InitialRotation = ComponentToWorld.GetRotation();
    const FQuat NewQuat = NewRotation.Quaternion();

    // A negligible move with an unchanged rotation returns true at once with the empty hit. If the
    // rotation does change, the delta is zeroed so that the rotation-only branch below handles it.
    if (DeltaSizeSq <= MinMovementDistSq)
    {
        if (QuatsEqualOrNegated(InitialRotation, NewQuat))
        {
            if (OutHit != nullptr)
            {
                *OutHit = BlockingHit;
            }
            return true;
        }
        DeltaSizeSq = 0.0f;
    }

    TArray<FOverlapInfo> PendingOverlaps;
    // Index in PendingOverlaps where the overlaps with Time above 0 begin, so that they can be cut
    // off if the component ends up not leaving its start.
    int32 FirstNonInitialOverlap = INDEX_NONE;
    TArray<FOverlapInfo> OverlapsAtEnd;
    // Stays null unless the end overlaps are settled below; when set, it is handed on as the known
    // overlaps at the new location.
    const TArray<FOverlapInfo>* OverlapsAtEndLocation = nullptr;
    const bool bSkipPhysicsMove = (MoveFlags & MOVECOMP_SkipPhysicsMove) != 0;
    UWorld* const World = GetWorld();

    FVector NewLocation = TraceStart;
    if (!bSweep)
    {
        // Teleport: no query is made and PendingOverlaps stays empty.
        NewLocation = TraceEnd;
    }
    else if (DeltaSizeSq > 0.0f)
    {
        if (!IsCollisionEnabled())
        {
            NewLocation = TraceEnd;
        }
        else
        {
            FCollisionQueryParams Params(NameMoveComponent(), false, Actor);
            FCollisionResponseParams ResponseParams(ECR_Block);
            FillSweepQueryParams(Params, ResponseParams);

            TArray<FHitResult> Hits;
            // A null world gives no hits, so the move runs to TraceEnd.
            const bool bHadBlockingHit = World != nullptr
                && World->SweepComponentMulti(Hits, this, TraceStart, TraceEnd, InitialRotation.ToRotator(), Params);

            const float DeltaSize = std::sqrt(DeltaSizeSq);
            for (FHitResult& Hit : Hits)
            {
                PullBackHit(Hit, DeltaSize);
            }

            if (bHadBlockingHit || bGenerateOverlapEvents)
            {
                int32 BlockingHitIndex = INDEX_NONE;
                // Larger than any dot product of a normal with the delta, so the first hit found
                // in initial penetration is always taken.
                float BlockingHitNormalDotDelta = 3.4e38f;
                for (int32 HitIndex = 0; HitIndex < Hits.Num(); ++HitIndex)
                {
                    const FHitResult& TestHit = Hits[HitIndex];
                    if (ShouldIgnoreHitResult(TestHit, Delta, Actor, MoveFlags))
                    {
                        continue;
                    }
                    if (TestHit.bBlockingHit)
                    {
                        if (TestHit.Time == 0.0f)
                        {
                            // Starting in penetration: keep the hit whose normal opposes the
                            // move most.
                            const float NormalDotDelta = TestHit.ImpactNormal | Delta;
                            if (NormalDotDelta < BlockingHitNormalDotDelta)
                            {
                                BlockingHitNormalDotDelta = NormalDotDelta;
                                BlockingHitIndex = HitIndex;
                            }
                        }
                        else if (BlockingHitIndex == INDEX_NONE)
                        {
                            BlockingHitIndex = HitIndex;
                            break;
                        }
                    }
                    else if (bGenerateOverlapEvents)
                    {
                        UPrimitiveComponent* const OverlapComponent = TestHit.Component.Get();
                        if (OverlapComponent == nullptr || !OverlapComponent->bGenerateOverlapEvents
                            || ShouldIgnoreSweptOverlap(World, Actor, this, OverlapComponent->GetOwner(), OverlapComponent))
                        {
                            continue;
                        }
                        // The component never reaches an overlap that lies later than the chosen
                        // blocking hit, so the scan stops there.
                        if (BlockingHitIndex != INDEX_NONE && TestHit.Time > Hits[BlockingHitIndex].Time)
                        {
                            break;
                        }
                        if (FirstNonInitialOverlap == INDEX_NONE && TestHit.Time > 0.0f)
                        {
                            FirstNonInitialOverlap = PendingOverlaps.Num();
                        }
                        FOverlapInfo Overlap;
                        Overlap.bFromSweep = true;
                        Overlap.OverlapInfo = TestHit;
                        // AddUnique drops an overlap equal to one already gathered.
                        PendingOverlaps.AddUnique(Overlap);
                    }
                }
                if (BlockingHitIndex != INDEX_NONE)
                {
                    BlockingHit = Hits[BlockingHitIndex];
                }
            }

            if (BlockingHit.bBlockingHit)
            {
                // Example: a Delta of (100,0,0) with a Time of 0.25 puts the component 25 units
                // along X from TraceStart.
                NewLocation = TraceStart + (TraceEnd - TraceStart) * BlockingHit.Time;
                // If the stop point is within the sweep threshold, the component stays at
                // TraceStart with Time 0, and only the overlaps found at Time 0 are kept.
                if ((NewLocation - TraceStart).SizeSquared() <= MinMovementDistSq)
                {
                    NewLocation = TraceStart;
                    BlockingHit.Time = 0.0f;
                    if (FirstNonInitialOverlap != INDEX_NONE)
                    {
                        PendingOverlaps.SetNum(FirstNonInitialOverlap, false);
                    }
                }
            }
            else
            {
                NewLocation = TraceEnd;
            }

            // Nothing new swept and everything colliding moves with the root: the only
            // overlaps at the end are those with the owner's own components.
            if (PendingOverlaps.Num() == 0 && AllowCachedOverlaps() && Actor != nullptr
                && Actor->GetRootComponent() == this && AreRotationsSymmetric(InitialRotation, NewQuat, GetComponentScale())
                && AreCollidingDescendantsRelative(true))
            {
                CollectOverlapsWithActor(Actor, OverlapsAtEnd);
                OverlapsAtEndLocation = &OverlapsAtEnd;
            }
        }
    }
    else
    {
        // A sweep that only rotates.
        if (IsCollisionEnabled() && AllowCachedOverlaps() && Actor != nullptr && Actor->GetRootComponent() == this
            && !IsDeferringMovementUpdates() && AreRotationsSymmetric(InitialRotation, NewQuat, GetComponentScale())
            && AreCollidingDescendantsRelative(true))
        {
            // The location does not change and the rotation is symmetric, so the current
            // OverlappingComponents are copied as the end set.
            OverlapsAtEnd = OverlappingComponents;
            OverlapsAtEndLocation = &OverlapsAtEnd;
        }
        NewLocation = TraceStart;
    }

    // MoveComponent returns bMoved. Overlap updates depend on it, but a blocking hit below is
    // reported whether or not the component moved.
    const bool bMoved = SetWorldLocationAndRotationInternal(NewLocation, NewQuat, bSkipPhysicsMove);

    if (bMoved)
    {
        // Inside a scoped movement, the overlaps and the blocking hit are queued on the scope
        // instead of being dispatched now.
        if (IsDeferringMovementUpdates())
        {
            GetCurrentScopedMovement()->AppendOverlaps(PendingOverlaps, OverlapsAtEndLocation);
        }
        else
        {
            UpdateOverlaps(&PendingOverlaps, true, OverlapsAtEndLocation);
        }
    }

    if (BlockingHit.bBlockingHit)
    {
        if (IsDeferringMovementUpdates())
        {
            GetCurrentScopedMovement()->AppendBlockingHit(BlockingHit);
        }
        else
        {
            // Dispatched only after the overlaps have been brought up to date.
            NotifyBlockingHit(Actor, BlockingHit);
        }
    }

    if (OutHit != nullptr)
    {
        *OutHit = BlockingHit;
    }
    return bMoved;
}

void UPrimitiveComponent::NotifyBlockingHit(AActor* Owner, const FHitResult& Hit)
{
    if (Owner != nullptr)
    {
        // The owner hears first, with this component as its own side (true). The hit actor then
        // hears with the roles swapped (false).
        Owner->DeliverBlockingHit(this, Hit.Component.Get(), true, Hit);
    }
    // Looked up again: the owner's handlers may have destroyed what was hit.
    AActor* const HitActor = Hit.Actor.Get();
    UPrimitiveComponent* const HitComponent = Hit.Component.Get();
    if (HitActor != nullptr && HitComponent != nullptr && !HitComponent->IsPendingKill())
    {
        HitActor->DeliverBlockingHit(HitComponent, this, false, Hit);
    }
}

void UPrimitiveComponent::DispatchBlockingHit(AActor& Owner, const FHitResult& BlockingHit)
{
    NotifyBlockingHit(&Owner, BlockingHit);
}

void UPrimitiveComponent::IgnoreActorWhenMoving(AActor* Actor, bool bShouldIgnore)
{
    // Dead weak entries are pruned on every call, even when Actor is null.
    for (int32 Index = MoveIgnoreActors.Num() - 1; Index >= 0; --Index)
    {
        if (MoveIgnoreActors[Index].Get() == nullptr)
        {
            MoveIgnoreActors.RemoveAt(Index);
        }
    }
    if (Actor == nullptr)
    {
        return;
    }
    const TWeakObjectPtr<AActor> Weak(Actor);
    if (bShouldIgnore)
    {
        // AddUnique keeps at most one entry per actor.
        MoveIgnoreActors.AddUnique(Weak);
    }
    else
    {
        const int32 Index = MoveIgnoreActors.Find(Weak);
        if (Index != INDEX_NONE)
        {
            // RemoveAtSwap moves the last entry into the gap, so the list order is not kept.
            MoveIgnoreActors.RemoveAtSwap(Index, 1, false);
            MoveIgnoreActors.Shrink();
        }
    }
}

// Prunes dead entries in place, then returns the list by value, so the caller gets a copy.
TArray<TWeakObjectPtr<AActor>> UPrimitiveComponent::GetMoveIgnoreActors()
{
    for (int32 Index = MoveIgnoreActors.Num() - 1; Index >= 0; --Index)
    {
        if (MoveIgnoreActors[Index].Get() == nullptr)
        {
            MoveIgnoreActors.RemoveAt(Index);
        }
    }
    return MoveIgnoreActors;
}

void UPrimitiveComponent::ClearMoveIgnoreActors()
{
    MoveIgnoreActors.Empty();
}

bool UPrimitiveComponent::K2_LineTraceComponent(FVector TraceStart, FVector TraceEnd, bool bTraceComplex,
                                                bool bShowTrace, FVector& HitLocation, FVector& HitNormal,
                                                FName& BoneName)
{
    FHitResult Hit;
    const FCollisionQueryParams Params(NameTraceComponent(), bTraceComplex);
    const bool bHit = LineTraceComponent(Hit, TraceStart, TraceEnd, Params);
    if (bHit)
    {
        HitLocation = Hit.Location;
        HitNormal = Hit.Normal;
        BoneName = Hit.BoneName;
    }
    else
    {
        // On a miss every output is reset, so callers never see values left over from an earlier
        // call.
        HitLocation = FVector(0.f, 0.f, 0.f);
        HitNormal = FVector(0.f, 0.f, 0.f);
        BoneName = NAME_None;
    }

    // Drawing the trace needs the world's line batch component, which worlds do not make
    // yet; the trace itself is unaffected.
    (void)bShowTrace;
    return bHit;
}
