// The damage, hit-result and projectile-aiming functions of the gameplay statics.
//
// Radial damage and the aiming path test ask the world's collision query interface; a world
// without a collision scene sees no blocking hit, so every component in range is damaged and
// every path is free.
#include "Scripting/GameplayStatics.h"

#include "Components/PrimitiveComponent.h"
#include "Engine/DamageEvents.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/Controller.h"
#include "GameFramework/DamageType.h"
#include "Math/MathUtility.h"
#include "Math/Quat.h"
#include "PhysicalMaterials/PhysicalMaterial.h"
#include "UObject/Class.h"

#include <cmath>

namespace
{
// The given class when it is a damage type, else UDamageType itself.
UClass* ValidatedDamageType(UClass* DamageTypeClass)
{
    UClass* const Base = UDamageType::StaticClass();
    // e.g. a null class or an actor class falls back to the base, so every damage event carries a
    // damage-type class.
    return DamageTypeClass != nullptr && DamageTypeClass->IsChildOf(Base) ? DamageTypeClass : Base;
}

// Function-local statics build each query tag name once, on first use.
const FName& NameApplyRadialDamage() { static const FName Name(TEXT("ApplyRadialDamage")); return Name; }
const FName& NameComponentIsVisibleFrom() { static const FName Name(TEXT("ComponentIsVisibleFrom")); return Name; }
const FName& NameSuggestProjVelTrace() { static const FName Name(TEXT("SuggestProjVelTrace")); return Name; }

void IgnoreAll(FCollisionQueryParams& Params, const TArray<AActor*>& Actors)
{
    for (AActor* Actor : Actors)
    {
        // Adds each listed actor in order to the query's ignore list.
        Params.AddIgnoredActor(Actor);
    }
}

bool HasNaN(const FVector& V)
{
    // Used to reject toss solutions that came out of a 0 / 0.
    return std::isnan(V.X) || std::isnan(V.Y) || std::isnan(V.Z);
}

float SignOf(float Value)
{
    // Zero maps to 0, so a perfectly flat slope gives no vertical component in Solve.
    return Value > 0.f ? 1.f : (Value < 0.f ? -1.f : 0.f);
}

// One launch solution: its velocity and its squared horizontal speed.
struct FTossSolution
{
    FVector Velocity;
    // Orders the solutions by arc and turns horizontal distance into flight time during the path
    // test.
    float HorizontalSpeedSq = 0.f;
};
} // namespace

// ---- damage ----

void UGameplayStatics::ApplyDamage(AActor* DamagedActor, float BaseDamage, AController* EventInstigator,
                                   AActor* DamageCauser, UClass* DamageTypeClass)
{
    // Zero damage is dropped, but negative damage still reaches TakeDamage.
    if (DamagedActor == nullptr || BaseDamage == 0.f)
    {
        return;
    }
    const FDamageEvent DamageEvent(ValidatedDamageType(DamageTypeClass));
    DamagedActor->TakeDamage(BaseDamage, DamageEvent, EventInstigator, DamageCauser);
}

void UGameplayStatics::ApplyPointDamage(AActor* DamagedActor, float BaseDamage, const FVector& HitFromDirection,
                                        const FHitResult& HitInfo, AController* EventInstigator, AActor* DamageCauser,
                                        UClass* DamageTypeClass)
{
    if (DamagedActor == nullptr || BaseDamage == 0.f)
    {
        return;
    }
    // BaseDamage goes into the event and is also passed to TakeDamage directly.
    const FPointDamageEvent PointDamageEvent(BaseDamage, HitInfo, HitFromDirection,
                                             ValidatedDamageType(DamageTypeClass));
    DamagedActor->TakeDamage(BaseDamage, PointDamageEvent, EventInstigator, DamageCauser);
}

bool UGameplayStatics::ApplyRadialDamage(UObject* WorldContextObject, float BaseDamage, const FVector& Origin,
                                         float DamageRadius, UClass* DamageTypeClass,
                                         const TArray<AActor*>& IgnoreActors, AActor* DamageCauser,
                                         AController* InstigatedByController, bool bDoFullDamage,
                                         ECollisionChannel DamagePreventionChannel)
{
    // bDoFullDamage selects a falloff of 0, otherwise 1; minimum damage and inner radius are both
    // 0.
    const float DamageFalloff = bDoFullDamage ? 0.f : 1.f;
    return ApplyRadialDamageWithFalloff(WorldContextObject, BaseDamage, 0.f, Origin, 0.f, DamageRadius, DamageFalloff,
                                        DamageTypeClass, IgnoreActors, DamageCauser, InstigatedByController,
                                        DamagePreventionChannel);
}

bool UGameplayStatics::ApplyRadialDamageWithFalloff(UObject* WorldContextObject, float BaseDamage,
                                                    float MinimumDamage, const FVector& Origin,
                                                    float DamageInnerRadius, float DamageOuterRadius,
                                                    float DamageFalloff, UClass* DamageTypeClass,
                                                    const TArray<AActor*>& IgnoreActors, AActor* DamageCauser,
                                                    AController* InstigatedByController,
                                                    ECollisionChannel DamagePreventionChannel)
{
    UWorld* const World = WorldOf(WorldContextObject);
    if (World == nullptr)
    {
        return false;
    }

    // The causer is given to the query params, and the caller's ignore list is added to them.
    FCollisionQueryParams SphereParams(NameApplyRadialDamage(), false, DamageCauser);
    IgnoreAll(SphereParams, IgnoreActors);
    // Everything but the static world can be damaged.
    FCollisionObjectQueryParams ObjectParams;
    for (ECollisionChannel Channel : {ECC_WorldDynamic, ECC_Pawn, ECC_PhysicsBody, ECC_Vehicle, ECC_Destructible})
    {
        ObjectParams.AddObjectTypesToQuery(Channel);
    }
    TArray<FOverlapResult> Overlaps;
    // One sphere of the outer radius finds candidates; the inner radius and falloff travel in the
    // event only.
    World->OverlapMultiForObjects(Overlaps, Origin, FQuat::Identity, FCollisionShape::MakeSphere(DamageOuterRadius),
                                  SphereParams, ObjectParams);

    // Actors in the order first seen, each with the hits of its components.
    TArray<AActor*> Victims;
    TArray<TArray<FHitResult>> VictimHits;
    for (const FOverlapResult& Overlap : Overlaps)
    {
        AActor* const OverlapActor = Overlap.Actor.Get();
        UPrimitiveComponent* const Component = Overlap.Component.Get();
        // Actors that cannot be damaged, the causer itself and overlaps without a component are
        // skipped.
        if (OverlapActor == nullptr || !OverlapActor->bCanBeDamaged || OverlapActor == DamageCauser
            || Component == nullptr)
        {
            continue;
        }
        FHitResult Hit;
        // ECC_MAX turns the line-of-sight test off: every overlapping component counts, with a hit
        // that names only its actor and component.
        if (DamagePreventionChannel != ECC_MAX)
        {
            if (!ComponentIsVisibleFrom(Component, Origin, DamageCauser, IgnoreActors, DamagePreventionChannel, Hit))
            {
                continue;
            }
        }
        else
        {
            Hit.Actor = OverlapActor;
            Hit.Component = Component;
        }
        // A linear search keeps first-seen order, and an actor with several overlapping components
        // gets one TakeDamage call with all their hits: overlaps A.c1, B.c1, A.c2 give Victims
        // [A,B] with hits [[c1,c2],[c1]].
        int32 Index = Victims.Find(OverlapActor);
        if (Index == INDEX_NONE)
        {
            Index = Victims.Add(OverlapActor);
            // VictimHits grows in step with Victims, so one Index addresses both.
            VictimHits.Emplace();
        }
        VictimHits[Index].Add(Hit);
    }

    UClass* const DamageType = ValidatedDamageType(DamageTypeClass);
    for (int32 Index = 0; Index < Victims.Num(); ++Index)
    {
        // A fresh event for each victim, carrying only that victim's hits.
        FRadialDamageEvent DamageEvent;
        DamageEvent.DamageTypeClass = DamageType;
        DamageEvent.Params.BaseDamage = BaseDamage;
        DamageEvent.Params.MinimumDamage = MinimumDamage;
        DamageEvent.Params.InnerRadius = DamageInnerRadius;
        DamageEvent.Params.OuterRadius = DamageOuterRadius;
        DamageEvent.Params.DamageFalloff = DamageFalloff;
        DamageEvent.Origin = Origin;
        DamageEvent.ComponentHits = VictimHits[Index];
        Victims[Index]->TakeDamage(BaseDamage, DamageEvent, InstigatedByController, DamageCauser);
    }
    // True when at least one actor was damaged; no overlaps or a blast blocked everywhere returns
    // false.
    return Victims.Num() > 0;
}

bool UGameplayStatics::ComponentIsVisibleFrom(UPrimitiveComponent* VictimComp, const FVector& Origin,
                                              const AActor* IgnoredActor, const TArray<AActor*>& IgnoreActors,
                                              ECollisionChannel TraceChannel, FHitResult& OutHitResult)
{
    FCollisionQueryParams LineParams(NameComponentIsVisibleFrom(), true, IgnoredActor);
    IgnoreAll(LineParams, IgnoreActors);

    // The line aims at the centre of the victim's bounds, not at its component location.
    const FVector TraceEnd = VictimComp->Bounds.Origin;
    FVector TraceStart = Origin;
    if (TraceStart == TraceEnd)
    {
        // A zero-length ray hits nothing: start just above the victim.
        TraceStart.Z += 0.01f;
    }

    UWorld* const World = VictimComp->GetWorld();
    FHitResult Hit;
    if (World != nullptr && World->LineTraceSingle(Hit, TraceStart, TraceEnd, TraceChannel, LineParams))
    {
        OutHitResult = Hit;
        // A hit on anything else means the victim is hidden; OutHitResult still receives the
        // blocking hit.
        return Hit.Component.Get() == VictimComp;
    }

    // Nothing in the way: a hit made up at the victim, facing the origin.
    const FVector HitLocation = VictimComp->GetComponentLocation();
    // The made-up hit sits at the component location while the trace aimed at the bounds centre;
    // both normals point from the victim towards the origin.
    const FVector FakeNormal = (Origin - HitLocation).GetSafeNormal();
    FHitResult MadeUp;
    MadeUp.Time = 0.f;
    MadeUp.Location = HitLocation;
    MadeUp.ImpactPoint = HitLocation;
    MadeUp.Normal = FakeNormal;
    MadeUp.ImpactNormal = FakeNormal;
    MadeUp.Actor = VictimComp->GetOwner();
    MadeUp.Component = VictimComp;
    OutHitResult = MadeUp;
    return true;
}

// ---- hit results ----

void UGameplayStatics::BreakHitResult(const FHitResult& Hit, bool& bBlockingHit, float& Time, FVector& Location,
                                      FVector& Normal, FVector& ImpactPoint, FVector& ImpactNormal,
                                      UPhysicalMaterial*& PhysMat, AActor*& HitActor,
                                      UPrimitiveComponent*& HitComponent, FName& HitBoneName, int32& HitItem)
{
    // Copies every field out; the weak references give null for objects that are gone.
    bBlockingHit = Hit.bBlockingHit;
    Time = Hit.Time;
    Location = Hit.Location;
    Normal = Hit.Normal;
    ImpactPoint = Hit.ImpactPoint;
    ImpactNormal = Hit.ImpactNormal;
    PhysMat = Hit.PhysMaterial.Get();
    HitActor = Hit.Actor.Get();
    HitComponent = Hit.Component.Get();
    HitBoneName = Hit.BoneName;
    HitItem = Hit.Item;
}

uint8 UGameplayStatics::GetSurfaceType(const FHitResult& Hit)
{
    const UPhysicalMaterial* Material = Hit.PhysMaterial.Get();
    // A material pending kill is treated as none, so the surface type is the one given for a null
    // material.
    if (Material != nullptr && Material->IsPendingKill())
    {
        Material = nullptr;
    }
    return uint8(UPhysicalMaterial::SurfaceTypeOf(Material));
}

// ---- projectile aiming ----

bool UGameplayStatics::BlueprintSuggestProjectileVelocity(UObject* WorldContextObject, FVector& TossVelocity,
                                                          FVector StartLocation, FVector EndLocation,
                                                          float LaunchSpeed, float OverrideGravityZ,
                                                          uint8 TraceOption, float CollisionRadius, bool bFavorHighArc,
                                                          bool bDrawDebug)
{
    // Reorders the arguments into the native's order, with default response params and no ignored
    // actors.
    return SuggestProjectileVelocity(WorldContextObject, TossVelocity, StartLocation, EndLocation, LaunchSpeed,
                                     bFavorHighArc, CollisionRadius, OverrideGravityZ, TraceOption,
                                     FCollisionResponseParams(), TArray<AActor*>(), bDrawDebug);
}

bool UGameplayStatics::SuggestProjectileVelocity(UObject* WorldContextObject, FVector& OutTossVelocity, FVector Start,
                                                 FVector End, float TossSpeed, bool bFavorHighArc,
                                                 float CollisionRadius, float OverrideGravityZ, uint8 TraceOption,
                                                 const FCollisionResponseParams& ResponseParam,
                                                 const TArray<AActor*>& ActorsToIgnore, bool bDrawDebug)
{
    // No debug lines are drawn: the world has no line batcher to draw them into yet.
    (void)bDrawDebug;
    // No world means no gravity and no collision to test against, so no answer.
    const UWorld* const World = WorldOf(WorldContextObject);
    if (World == nullptr)
    {
        return false;
    }

    const FVector FlightDelta = End - Start;
    // The unit horizontal direction; zero for a target straight above or below.
    const FVector DirXY = FVector(FlightDelta.X, FlightDelta.Y, 0.f).GetSafeNormal();
    const float DeltaXY = FMath::Sqrt(FlightDelta.X * FlightDelta.X + FlightDelta.Y * FlightDelta.Y);
    const float DeltaZ = FlightDelta.Z;

    // A target at the start has no direction to launch in.
    if (DeltaXY == 0.f && DeltaZ == 0.f)
    {
        return false;
    }

    // An override of 0 means the world's gravity; Gravity is its negation, positive for a downward
    // pull.
    const float GravityZ = OverrideGravityZ != 0.f ? OverrideGravityZ : World->QueryGravityZ();
    const float Gravity = -GravityZ;
    const float TossSpeedSq = TossSpeed * TossSpeed;

    // At most two solutions, in order of preference.
    FTossSolution Solutions[2];
    int32 NumSolutions = 0;
    if (Gravity == 0.f)
    {
        // Without gravity the only path is the straight one.
        if (TossSpeedSq == 0.f)
        {
            // Zero speed without gravity reaches nothing.
            return false;
        }
        Solutions[0].Velocity = FlightDelta.GetSafeNormal() * FMath::Sqrt(TossSpeedSq);
        // v² times the squared horizontal share of the distance: delta (3,0,4) at speed 10 gives
        // 100 * 0.6 * 0.6 = 36.
        Solutions[0].HorizontalSpeedSq = TossSpeedSq * (DeltaXY / FlightDelta.Size()) * (DeltaXY / FlightDelta.Size());
        NumSolutions = 1;
    }
    else
    {
        // The fixed-speed launch-angle formula v⁴ - g(g x² + 2 y v²); negative means the target is
        // out of range. e.g. speed 1000, gravity 1000, x 500, y 0 gives 1e12 - 2.5e11 = 7.5e11.
        const float Discriminant =
            TossSpeedSq * TossSpeedSq - Gravity * (Gravity * DeltaXY * DeltaXY + 2.f * DeltaZ * TossSpeedSq);
        if (Discriminant < 0.f)
        {
            // The target is out of reach at this speed.
            return false;
        }
        const float Root = FMath::Sqrt(Discriminant);
        // Straight above or below, g * x is 0 and the slopes are infinite: a vertical shot.
        const float TanA = (TossSpeedSq + Root) / (Gravity * DeltaXY);
        // In the example Root is about 866025, so TanA is about 3.73 (75°) and TanB about 0.27
        // (15°).
        const float TanB = (TossSpeedSq - Root) / (Gravity * DeltaXY);
        // Squared horizontal speed v² cos²θ, found as v² / (tan² + 1): in the example MagA is
        // about 66987 and MagB about 933013.
        const float MagA = TossSpeedSq / (TanA * TanA + 1.f);
        const float MagB = TossSpeedSq / (TanB * TanB + 1.f);

        // √Mag along DirXY plus the remaining speed √(v² - Mag) upwards, signed by the slope, so
        // the velocity's length stays v.
        auto Solve = [&](float Tan, float Mag) {
            FTossSolution Solution;
            Solution.Velocity =
                DirXY * FMath::Sqrt(Mag) + FVector(0.f, 0.f, 1.f) * (FMath::Sqrt(TossSpeedSq - Mag) * SignOf(Tan));
            Solution.HorizontalSpeedSq = Mag;
            return Solution;
        };
        const FTossSolution A = Solve(TanA, MagA);
        const FTossSolution B = Solve(TanB, MagB);
        // The high arc has the smaller horizontal speed; on a tie B comes first either way.
        const bool bAFirst = bFavorHighArc ? MagA < MagB : MagA > MagB;
        // With bFavorHighArc the example puts A, the 75° shot, first.
        const FTossSolution Ordered[2] = {bAFirst ? A : B, bAFirst ? B : A};
        // A zero speed straight above or below gives 0 / 0: such a slope is no solution.
        for (const FTossSolution& Solution : Ordered)
        {
            // Only valid solutions are packed in, so NumSolutions may end at one.
            if (!HasNaN(Solution.Velocity) && !std::isnan(Solution.HorizontalSpeedSq))
            {
                Solutions[NumSolutions++] = Solution;
            }
        }
        if (NumSolutions == 0)
        {
            // Both slopes came out as no solution.
            return false;
        }
    }

    if (TraceOption == ESuggestProjVelocityTraceOption::DoNotTrace)
    {
        // Without tracing the preferred solution is taken unchecked.
        OutTossVelocity = Solutions[0].Velocity;
        return true;
    }

    FCollisionQueryParams SweepParams(NameSuggestProjVelTrace(), true);
    IgnoreAll(SweepParams, ActorsToIgnore);
    const FCollisionShape Sphere = FCollisionShape::MakeSphere(CollisionRadius);
    const bool bOnlyWhileAscending = TraceOption == ESuggestProjVelocityTraceOption::OnlyTraceWhileAsceding;
    // Each path is tested as eight straight sweeps, each from the previous sample point.
    constexpr int32 NumSegments = 8;

    for (int32 SolutionIndex = 0; SolutionIndex < NumSolutions; ++SolutionIndex)
    {
        const FTossSolution& Solution = Solutions[SolutionIndex];
        const float HorizontalSpeed = FMath::Sqrt(Solution.HorizontalSpeedSq);
        // Without horizontal motion or without gravity the path is the straight line to the
        // target, which the time-based form cannot express (0 / 0) or gives alike.
        const bool bStraightPath = HorizontalSpeed == 0.f || Gravity == 0.f;

        FVector SegmentStart = Start;
        bool bBlocked = false;
        for (int32 Step = 1; Step <= NumSegments; ++Step)
        {
            const float Fraction = float(Step) / float(NumSegments);
            FVector SegmentEnd;
            if (bStraightPath)
            {
                SegmentEnd = Start + FlightDelta * Fraction;
                // Both path forms lower every sample by CollisionRadius, while the first segment
                // starts at Start itself.
                SegmentEnd.Z -= CollisionRadius;
            }
            else
            {
                // Time to cover Fraction of the horizontal distance; half way in the 75° example
                // is 250 / 258.8, about 0.97 s.
                const float Time = Fraction * DeltaXY / HorizontalSpeed;
                // Constant-gravity position: Start plus velocity times t plus ½ GravityZ t²
                // vertically.
                SegmentEnd = Start + Solution.Velocity * Time
                             + FVector(0.f, 0.f, 0.5f * GravityZ * Time * Time - CollisionRadius);
            }

            // Compared with the previous sample, so the first descending segment ends the test and
            // the path counts as clear.
            if (bOnlyWhileAscending && SegmentEnd.Z < SegmentStart.Z)
            {
                // Descending: the rest of the path is not tested.
                break;
            }
            // Sweeps on the dynamic-world channel with the caller's responses; the first blocked
            // segment rejects the whole solution.
            if (World->SweepBlocked(SegmentStart, SegmentEnd, FQuat::Identity, ECC_WorldDynamic, Sphere, SweepParams,
                                    ResponseParam))
            {
                bBlocked = true;
                break;
            }
            SegmentStart = SegmentEnd;
        }
        if (!bBlocked)
        {
            // The first unblocked solution in order of preference wins.
            OutTossVelocity = Solution.Velocity;
            return true;
        }
    }
    // Every candidate path was blocked.
    return false;
}
