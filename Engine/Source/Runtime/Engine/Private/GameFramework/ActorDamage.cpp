// How damage, blocking hits and noises reach an actor: the damage event is sorted into point,
// radial or generic damage and reported to scripts, bound delegates, the hit component and the
// instigating controller; hits reach scripts and delegates unless the actor went away meanwhile;
// noises go to one process-wide handler that AI hearing may replace.
#include "GameFramework/Actor.h"

#include "Components/PrimitiveComponent.h"
#include "Engine/DamageEvents.h"
#include "GameFramework/Controller.h"
#include "GameFramework/DamageType.h"
#include "GameFramework/Pawn.h"
#include "Math/MathUtility.h"
#include "PhysicsEngine/RigidBodyCollision.h"
#include "UObject/Class.h"

namespace
{
// Each name is built once, on first use, and reused for every later lookup.
const FName& NameReceiveAnyDamage() { static const FName Name(TEXT("ReceiveAnyDamage")); return Name; }
const FName& NameReceiveRadialDamage() { static const FName Name(TEXT("ReceiveRadialDamage")); return Name; }
const FName& NameReceivePointDamage() { static const FName Name(TEXT("ReceivePointDamage")); return Name; }
const FName& NameReceiveHit() { static const FName Name(TEXT("ReceiveHit")); return Name; }
const FName& NameEmitterMakeNoise() { static const FName Name(TEXT("MakeNoise")); return Name; }

// The default handler: the instigator's noise emitter records the noise. The emitter is found
// through the pawn and called through its class's "MakeNoise" (noise maker, loudness,
// location), so any emitter class that declares it receives the noise.
void DefaultMakeNoise(AActor* NoiseMaker, float Loudness, APawn* NoiseInstigator, const FVector& NoiseLocation)
{
    // With no instigator or no emitter component the noise is dropped without effect.
    UObject* const Emitter = NoiseInstigator != nullptr ? NoiseInstigator->GetNoiseEmitterComponent() : nullptr;
    if (Emitter == nullptr)
    {
        return;
    }
    if (UFunction* const Function = Emitter->FindFunction(NameEmitterMakeNoise()))
    {
        // ProcessEvent reads this block as the function's parameters, so the fields keep the order
        // and types of MakeNoise's parameters.
        struct FParms
        {
            AActor* NoiseMaker;
            float Loudness;
            FVector NoiseLocation;
        } Parms{NoiseMaker, Loudness, NoiseLocation};
        Emitter->ProcessEvent(Function, &Parms);
    }
}

FMakeNoiseDelegate& CurrentNoiseHandler()
{
    // Starts bound to DefaultMakeNoise; InstallNoiseHandler and ResetNoiseHandler overwrite this
    // same static.
    static FMakeNoiseDelegate Handler = FMakeNoiseDelegate::CreateStatic(&DefaultMakeNoise);
    return Handler;
}
} // namespace

// ---- damage ----

float AActor::TakeDamage(float DamageAmount, const FDamageEvent& DamageEvent, AController* EventInstigator,
                         AActor* DamageCauser)
{
    // Resolved once and passed to every handler below.
    UDamageType* const DamageType = GetDamageTypeDefaultObject(DamageEvent);
    float ActualDamage = DamageAmount;

    // Point and radial events are told apart by ClassID; any other event skips both branches and
    // goes straight to the any-damage notifications with DamageAmount unchanged.
    if (DamageEvent.IsOfType(FPointDamageEvent::ClassID))
    {
        const FPointDamageEvent& PointEvent = static_cast<const FPointDamageEvent&>(DamageEvent);
        ActualDamage = InternalTakePointDamage(ActualDamage, PointEvent, EventInstigator, DamageCauser);
        // Zero damage returns before any notification, the any-damage ones included.
        if (ActualDamage == 0.0f)
        {
            return 0.0f;
        }
        const FHitResult& Hit = PointEvent.HitInfo;
        UPrimitiveComponent* const HitComponent = Hit.Component.Get();
        ReceivePointDamage(ActualDamage, DamageType, Hit.ImpactPoint, Hit.ImpactNormal, HitComponent, Hit.BoneName,
                           PointEvent.ShotDirection, EventInstigator, DamageCauser);

        // The broadcast reads this block as the delegate's parameters, so field order and types
        // must stay in step with OnTakePointDamage.
        struct FParms
        {
            float Damage;
            AController* InstigatedBy;
            FVector HitLocation;
            UPrimitiveComponent* FHitComponent;
            FName BoneName;
            FVector ShotFromDirection;
            const UDamageType* DamageType;
            AActor* DamageCauser;
        } Parms{ActualDamage, EventInstigator, Hit.ImpactPoint, HitComponent, Hit.BoneName, PointEvent.ShotDirection,
                DamageType, DamageCauser};
        BroadcastScriptDelegate(OnTakePointDamage, &Parms);

        // The handlers above may have destroyed the component.
        if (UPrimitiveComponent* const StillValid = Hit.Component.Get())
        {
            if (!StillValid->IsPendingKill())
            {
                // The component receives the raw DamageAmount and the original event, not the
                // adjusted ActualDamage.
                StillValid->ReceiveComponentDamage(DamageAmount, DamageEvent, EventInstigator, DamageCauser);
            }
        }
    }
    else if (DamageEvent.IsOfType(FRadialDamageEvent::ClassID))
    {
        const FRadialDamageEvent& RadialEvent = static_cast<const FRadialDamageEvent&>(DamageEvent);
        ActualDamage = ComputeRadialDamage(ActualDamage, RadialEvent, EventInstigator, DamageCauser);
        if (ActualDamage == 0.0f)
        {
            return 0.0f;
        }
        // The script event sees only the first component hit; with no hits it gets a default
        // FHitResult.
        const FHitResult Hit = RadialEvent.ComponentHits.Num() > 0 ? RadialEvent.ComponentHits[0] : FHitResult();
        ReceiveRadialDamage(ActualDamage, DamageType, RadialEvent.Origin, Hit, EventInstigator, DamageCauser);

        for (const FHitResult& ComponentHit : RadialEvent.ComponentHits)
        {
            UPrimitiveComponent* const Component = ComponentHit.Component.Get();
            // Only components that still exist, are not pending kill and belong to this actor are
            // damaged, each with the raw DamageAmount.
            if (Component != nullptr && !Component->IsPendingKill() && Component->GetOwner() == this)
            {
                Component->ReceiveComponentDamage(DamageAmount, DamageEvent, EventInstigator, DamageCauser);
            }
        }
    }

    // Reached by point and radial damage with non-zero results, and by any other event whose
    // DamageAmount is non-zero.
    if (ActualDamage != 0.0f)
    {
        ReceiveAnyDamage(ActualDamage, DamageType, EventInstigator, DamageCauser);

        struct FParms
        {
            float Damage;
            const UDamageType* DamageType;
            AController* InstigatedBy;
            AActor* DamageCauser;
        } Parms{ActualDamage, DamageType, EventInstigator, DamageCauser};
        BroadcastScriptDelegate(OnTakeAnyDamage, &Parms);

        if (EventInstigator != nullptr)
        {
            // The instigating controller is told last, after the script event and the delegate.
            EventInstigator->NotifyInstigatedDamage(ActualDamage, DamageType, this, DamageCauser);
        }
    }
    return ActualDamage;
}

float AActor::ComputeRadialDamage(float DamageAmount, const FRadialDamageEvent& RadialDamageEvent,
                                  AController* EventInstigator, AActor* DamageCauser)
{
    (void)EventInstigator;
    (void)DamageCauser;
    // Without hits the distance is beyond any radius: only the minimum damage remains.
    float ClosestHitDistSq = 3.4028235e38f;
    // Only the closest hit sets the distance; further hits on the same actor add nothing.
    for (const FHitResult& Hit : RadialDamageEvent.ComponentHits)
    {
        const float DistSq = (Hit.ImpactPoint - RadialDamageEvent.Origin).SizeSquared();
        if (DistSq < ClosestHitDistSq)
        {
            ClosestHitDistSq = DistSq;
        }
    }
    const FRadialDamageParams& Params = RadialDamageEvent.Params;
    const float Scale = Params.GetDamageScale(FMath::Sqrt(ClosestHitDistSq));
    // Interpolates between full and minimum damage: with DamageAmount 100, MinimumDamage 10 and a
    // scale of 0.5 the result is 90 * 0.5 + 10 = 55; a negative scale is clamped to 0, leaving
    // exactly MinimumDamage.
    return (DamageAmount - Params.MinimumDamage) * FMath::Max(Scale, 0.0f) + Params.MinimumDamage;
}

float AActor::InternalTakePointDamage(float Damage, const FPointDamageEvent& PointDamageEvent,
                                      AController* EventInstigator, AActor* DamageCauser)
{
    (void)PointDamageEvent;
    (void)EventInstigator;
    (void)DamageCauser;
    // Returns Damage unchanged, so the point branch of TakeDamage keeps the incoming amount.
    return Damage;
}

// ---- script events ----

void AActor::ReceiveAnyDamage(float Damage, const UDamageType* DamageType, AController* InstigatedBy,
                              AActor* DamageCauser)
{
    struct FParms
    {
        float Damage;
        const UDamageType* DamageType;
        AController* InstigatedBy;
        AActor* DamageCauser;
    } Parms{Damage, DamageType, InstigatedBy, DamageCauser};
    // Script events are found by name and receive this block as their parameters, so the field
    // order of each such struct must match its event.
    CallScriptEvent(NameReceiveAnyDamage(), &Parms);
}

void AActor::ReceiveRadialDamage(float DamageReceived, const UDamageType* DamageType, FVector Origin,
                                 const FHitResult& HitInfo, AController* InstigatedBy, AActor* DamageCauser)
{
    struct FParms
    {
        float DamageReceived;
        const UDamageType* DamageType;
        FVector Origin;
        FHitResult HitInfo;
        AController* InstigatedBy;
        AActor* DamageCauser;
    } Parms{DamageReceived, DamageType, Origin, HitInfo, InstigatedBy, DamageCauser};
    CallScriptEvent(NameReceiveRadialDamage(), &Parms);
}

void AActor::ReceivePointDamage(float Damage, const UDamageType* DamageType, FVector HitLocation, FVector HitNormal,
                                UPrimitiveComponent* HitComponent, FName BoneName, FVector ShotFromDirection,
                                AController* InstigatedBy, AActor* DamageCauser)
{
    struct FParms
    {
        float Damage;
        const UDamageType* DamageType;
        FVector HitLocation;
        FVector HitNormal;
        UPrimitiveComponent* HitComponent;
        FName BoneName;
        FVector ShotFromDirection;
        AController* InstigatedBy;
        AActor* DamageCauser;
    } Parms{Damage, DamageType, HitLocation, HitNormal, HitComponent, BoneName, ShotFromDirection, InstigatedBy,
            DamageCauser};
    CallScriptEvent(NameReceivePointDamage(), &Parms);
}

void AActor::ReceiveHit(UPrimitiveComponent* MyComp, AActor* Other, UPrimitiveComponent* OtherComp, bool bSelfMoved,
                        FVector HitLocation, FVector HitNormal, FVector NormalImpulse, const FHitResult& Hit)
{
    struct FParms
    {
        UPrimitiveComponent* MyComp;
        AActor* Other;
        UPrimitiveComponent* OtherComp;
        bool bSelfMoved;
        FVector HitLocation;
        FVector HitNormal;
        FVector NormalImpulse;
        FHitResult Hit;
    } Parms{MyComp, Other, OtherComp, bSelfMoved, HitLocation, HitNormal, NormalImpulse, Hit};
    // The hit result is copied into the block, since the event takes all its parameters from one
    // struct.
    CallScriptEvent(NameReceiveHit(), &Parms);
}

// ---- hits ----

namespace
{
// Parameter blocks for the OnComponentHit and OnActorHit broadcasts; their field order must match
// those delegates.
struct FComponentHitParms
{
    AActor* OtherActor;
    UPrimitiveComponent* OtherComp;
    FVector NormalImpulse;
    FHitResult Hit;
};

struct FActorHitParms
{
    AActor* SelfActor;
    AActor* OtherActor;
    FVector NormalImpulse;
    FHitResult Hit;
};
} // namespace

void AActor::DeliverBlockingHit(UPrimitiveComponent* MyComp, UPrimitiveComponent* OtherComp, bool bSelfMoved,
                                const FHitResult& Hit)
{
    // A null OtherComp leaves OtherActor null, and both reach the handlers as null.
    AActor* const OtherActor = OtherComp != nullptr ? OtherComp->GetOwner() : nullptr;
    // These hits carry no impulse, so all three notifications receive a zero vector.
    const FVector ZeroImpulse(0.f, 0.f, 0.f);

    // The script event, the actor delegate and the component delegate run in that order; each one
    // rechecks its target because an earlier one may have destroyed it.
    if (CanNotifyActor(this))
    {
        ReceiveHit(MyComp, OtherActor, OtherComp, bSelfMoved, Hit.ImpactPoint, Hit.ImpactNormal, ZeroImpulse, Hit);
    }
    // The script event may have destroyed the actor or the component.
    if (CanNotifyActor(this))
    {
        FActorHitParms Parms{this, OtherActor, ZeroImpulse, Hit};
        BroadcastScriptDelegate(OnActorHit, &Parms);
    }
    // Depends only on the component, so it still fires when the actor can no longer be notified.
    if (MyComp != nullptr && !MyComp->IsPendingKill())
    {
        FComponentHitParms Parms{OtherActor, OtherComp, ZeroImpulse, Hit};
        BroadcastScriptDelegate(MyComp->OnComponentHit, &Parms);
    }
}

void AActor::DispatchPhysicsCollisionHit(const FRigidBodyCollisionInfo& MyInfo, const FRigidBodyCollisionInfo& OtherInfo,
                                         const FCollisionImpactData& RigidCollisionData)
{
    // Only the first contact is used; with none, a default contact supplies position, normal and
    // material.
    const FRigidBodyContactInfo Contact =
        RigidCollisionData.ContactInfos.Num() > 0 ? RigidCollisionData.ContactInfos[0] : FRigidBodyContactInfo();

    FHitResult Result;
    Result.bBlockingHit = true;
    Result.Time = 1.0f;
    Result.Location = Contact.ContactPosition;
    Result.ImpactPoint = Contact.ContactPosition;
    Result.Normal = Contact.ContactNormal;
    Result.ImpactNormal = Contact.ContactNormal;
    Result.PhysMaterial = Contact.PhysMaterial;
    // Item and BoneName describe this actor's body, while Actor and Component name the other side.
    Result.Item = MyInfo.BodyIndex;
    Result.BoneName = MyInfo.BoneName;
    Result.Actor = OtherInfo.Actor;
    Result.Component = OtherInfo.Component;

    UPrimitiveComponent* const MyComp = MyInfo.Component.Get();
    AActor* const OtherActor = OtherInfo.Actor.Get();
    UPrimitiveComponent* const OtherComp = OtherInfo.Component.Get();

    // bSelfMoved is always true for physics hits, and the collision's total normal impulse is
    // passed on.
    ReceiveHit(MyComp, OtherActor, OtherComp, true, Contact.ContactPosition, Contact.ContactNormal,
               RigidCollisionData.TotalNormalImpulse, Result);

    // Broadcasts are skipped when nothing is bound.
    if (OnActorHit.InvocationList.Num() > 0)
    {
        FActorHitParms Parms{this, OtherActor, RigidCollisionData.TotalNormalImpulse, Result};
        BroadcastScriptDelegate(OnActorHit, &Parms);
    }
    // Looked up again: the handlers above may have destroyed the component.
    UPrimitiveComponent* const StillValid = MyInfo.Component.Get();
    if (StillValid != nullptr && !StillValid->IsPendingKill() && StillValid->OnComponentHit.InvocationList.Num() > 0)
    {
        FComponentHitParms Parms{OtherActor, OtherComp, RigidCollisionData.TotalNormalImpulse, Result};
        BroadcastScriptDelegate(StillValid->OnComponentHit, &Parms);
    }
}

bool AActor::CanNotifyActor(const AActor* Actor)
{
    // An actor whose class carries CLASS_ScriptDisabled is treated here like one pending kill.
    return Actor != nullptr && !Actor->IsPendingKill() && !Actor->GetClass()->HasAnyClassFlags(CLASS_ScriptDisabled);
}

// ---- noise ----

void AActor::MakeNoise(float Loudness, APawn* NoiseInstigator, FVector NoiseLocation)
{
    if (NoiseInstigator == nullptr)
    {
        // Falls back to the actor's own Instigator; if that is null too, the noise is dropped
        // below.
        NoiseInstigator = Instigator;
    }
    // Clients never emit noise; only other net modes reach the handler.
    if (GetNetMode() == NM_Client || NoiseInstigator == nullptr)
    {
        return;
    }
    // A zero vector means "use the actor's location", so a noise exactly at the world origin is
    // reported at the actor instead.
    if (NoiseLocation.IsZero())
    {
        NoiseLocation = K2_GetActorLocation();
    }
    // A copy: the handler may install another while it runs.
    const FMakeNoiseDelegate Handler = CurrentNoiseHandler();
    Handler.ExecuteIfBound(this, Loudness, NoiseInstigator, NoiseLocation);
}

void AActor::InstallNoiseHandler(const FMakeNoiseDelegate& NoiseMaker)
{
    FMakeNoiseDelegate& Current = CurrentNoiseHandler();
    // Unbound delegates are ignored, so the handler can't be replaced by nothing; passing the
    // current handler itself changes nothing.
    if (!NoiseMaker.IsBound() || &NoiseMaker == &Current)
    {
        return;
    }
    Current = NoiseMaker;
}

void AActor::ResetNoiseHandler()
{
    // Rebinds the default handler, undoing any InstallNoiseHandler.
    CurrentNoiseHandler() = FMakeNoiseDelegate::CreateStatic(&DefaultMakeNoise);
}
