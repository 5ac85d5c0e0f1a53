// Damage events: what TakeDamage receives. A point event is also a generic damage event, and
// so is a radial event; the receiver tells them apart by the type test.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Engine/EngineTypes.h"
#include "Math/Vector.h"
#include "UObject/ObjectMacros.h"

class AActor;
class UClass;
class UDamageType;

// How radial damage scales with the distance from its origin.
struct FRadialDamageParams
{
    float BaseDamage = 0.0f;
    float MinimumDamage = 0.0f;
    float InnerRadius = 0.0f;
    float OuterRadius = 0.0f;
    float DamageFalloff = 1.0f;

    // 1 inside the inner radius (or without falloff), 0 at and beyond the outer radius, and
    // (1 - (d - inner) / (outer - inner)) ^ DamageFalloff between them. Negative radii count
    // as 0 and an outer radius below the inner one as the inner one.
    float GetDamageScale(float DistanceFromEpicenter) const;
};
VT_REFLECTED_STRUCT(FRadialDamageParams)

struct FDamageEvent
{
    static constexpr int32 ClassID = 0;

    FDamageEvent() = default;
    explicit FDamageEvent(UClass* InDamageTypeClass) : DamageTypeClass(InDamageTypeClass) {}
    virtual ~FDamageEvent() = default;

    virtual int32 GetTypeID() const { return ClassID; }
    // Whether the event counts as an event of that type id.
    virtual bool IsOfType(int32 InID) const { return InID == ClassID; }
    // The hit this event stands for at HitActor and the direction of its impulse. A plain
    // event makes a blocking hit at the actor, pushed away from HitInstigator (no direction
    // without one).
    virtual void ResolveHitInfo(const AActor* HitActor, const AActor* HitInstigator, FHitResult& OutHitInfo,
                                FVector& OutImpulseDir) const;

    // A damage-type class; anything else counts as UDamageType itself.
    UClass* DamageTypeClass = nullptr;
};
VT_REFLECTED_STRUCT(FDamageEvent)

struct FPointDamageEvent : public FDamageEvent
{
    static constexpr int32 ClassID = 1;

    FPointDamageEvent() = default;
    FPointDamageEvent(float InDamage, const FHitResult& InHitInfo, const FVector& InShotDirection,
                      UClass* InDamageTypeClass)
        : FDamageEvent(InDamageTypeClass), Damage(InDamage), ShotDirection(InShotDirection), HitInfo(InHitInfo)
    {
    }

    virtual int32 GetTypeID() const override { return ClassID; }
    virtual bool IsOfType(int32 InID) const override { return InID == ClassID || FDamageEvent::IsOfType(InID); }
    // HitInfo along ShotDirection.
    virtual void ResolveHitInfo(const AActor* HitActor, const AActor* HitInstigator, FHitResult& OutHitInfo,
                                FVector& OutImpulseDir) const override;

    float Damage = 0.0f;
    FVector ShotDirection = FVector(0.f, 0.f, 0.f);
    FHitResult HitInfo;
};
VT_REFLECTED_STRUCT(FPointDamageEvent)

struct FRadialDamageEvent : public FDamageEvent
{
    static constexpr int32 ClassID = 2;

    virtual int32 GetTypeID() const override { return ClassID; }
    virtual bool IsOfType(int32 InID) const override { return InID == ClassID || FDamageEvent::IsOfType(InID); }
    // The first component hit, pushed away from Origin (no direction when it is at Origin).
    virtual void ResolveHitInfo(const AActor* HitActor, const AActor* HitInstigator, FHitResult& OutHitInfo,
                                FVector& OutImpulseDir) const override;

    FRadialDamageParams Params;
    FVector Origin = FVector(0.f, 0.f, 0.f);
    TArray<FHitResult> ComponentHits;
};
VT_REFLECTED_STRUCT(FRadialDamageEvent)

// The class default object of the event's damage type: the event's DamageTypeClass when it
// is a UDamageType class, else UDamageType itself.
UDamageType* GetDamageTypeDefaultObject(const FDamageEvent& DamageEvent);
