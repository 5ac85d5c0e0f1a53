#include "GameFramework/Actor.h"

#include "Components/PrimitiveComponent.h"
#include "Engine/DamageEvents.h"
#include "GameFramework/DamageType.h"

float AActor::TakeDamage(float DamageAmount, const FDamageEvent& DamageEvent, AController* EventInstigator,
                         AActor* DamageCauser)
{
    (void)DamageEvent; (void)EventInstigator; (void)DamageCauser;
    return DamageAmount;
}

float AActor::ComputeRadialDamage(float DamageAmount, const FRadialDamageEvent& RadialDamageEvent,
                                  AController* EventInstigator, AActor* DamageCauser)
{
    (void)RadialDamageEvent; (void)EventInstigator; (void)DamageCauser;
    return DamageAmount;
}

float AActor::InternalTakePointDamage(float Damage, const FPointDamageEvent& PointDamageEvent,
                                      AController* EventInstigator, AActor* DamageCauser)
{
    (void)PointDamageEvent; (void)EventInstigator; (void)DamageCauser;
    return Damage;
}

void AActor::ReceiveAnyDamage(float, const UDamageType*, AController*, AActor*) {}
void AActor::ReceiveRadialDamage(float, const UDamageType*, FVector, const FHitResult&, AController*, AActor*) {}
void AActor::ReceivePointDamage(float, const UDamageType*, FVector, FVector, UPrimitiveComponent*, FName, FVector,
                                AController*, AActor*) {}
void AActor::ReceiveHit(UPrimitiveComponent*, AActor*, UPrimitiveComponent*, bool, FVector, FVector, FVector,
                        const FHitResult&) {}
void AActor::DeliverBlockingHit(UPrimitiveComponent*, UPrimitiveComponent*, bool, const FHitResult&) {}
void AActor::DispatchPhysicsCollisionHit(UPrimitiveComponent*, AActor*, UPrimitiveComponent*, int32, FName,
                                         const FVector&, const FVector&, const FVector&) {}
void AActor::MakeNoise(float, APawn*, FVector) {}
void AActor::InstallNoiseHandler(const FMakeNoiseDelegate&) {}
void AActor::ResetNoiseHandler() {}
bool AActor::CanNotifyActor(const AActor* Actor) { return Actor != nullptr; }
void AActor::BroadcastScriptDelegate(const FDynamicMulticastDelegate&, void*) {}
