#include "Components/PrimitiveComponent.h"

#include "GameFramework/Actor.h"
#include "UObject/Class.h"
#include "UObject/ReflectionTraits.h"

UPrimitiveComponent::UPrimitiveComponent(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    for (ECollisionResponse& Response : ResponseToChannels)
    {
        Response = ECR_Block;
    }
}

void UPrimitiveComponent::ReceiveComponentDamage(float DamageAmount, const FDamageEvent& DamageEvent,
                                                 AController* EventInstigator, AActor* DamageCauser)
{
    (void)DamageAmount;
    (void)DamageEvent;
    (void)EventInstigator;
    (void)DamageCauser;
}

void UPrimitiveComponent::SetSimulatePhysics(bool bSimulate)
{
    bSimulatePhysics = bSimulate;
}

void UPrimitiveComponent::OnActorEnableCollisionChanged()
{
    // Without physics bodies only the render state shows collision (debug views).
    if (IsRegistered())
    {
        RequestRenderStateRecreate();
    }
}

bool UPrimitiveComponent::IsSimulatingPhysics(FName BoneName) const
{
    (void)BoneName;
    return bSimulatePhysics;
}

bool UPrimitiveComponent::IsAnySimulatingPhysics() const
{
    return bSimulatePhysics;
}

ECollisionEnabled::Type UPrimitiveComponent::GetCollisionEnabled() const
{
    const AActor* const Owner = GetOwner();
    if (Owner != nullptr && !Owner->GetActorEnableCollision())
    {
        return ECollisionEnabled::NoCollision;
    }
    return ECollisionEnabled::Type(CollisionEnabled);
}

void UPrimitiveComponent::SetCollisionEnabled(ECollisionEnabled::Type NewType)
{
    CollisionEnabled = NewType;
}

ECollisionResponse UPrimitiveComponent::GetCollisionResponseToChannel(ECollisionChannel Channel) const
{
    return int32(Channel) < NumCollisionChannels ? ResponseToChannels[Channel] : ECR_Ignore;
}

void UPrimitiveComponent::SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse NewResponse)
{
    if (int32(Channel) < NumCollisionChannels)
    {
        ResponseToChannels[Channel] = NewResponse;
    }
}

void UPrimitiveComponent::GetOverlappingActors(TArray<AActor*>& OutOverlappingActors, UClass* ClassFilter) const
{
    OutOverlappingActors.Reset();
    const AActor* const MyOwner = GetOwner();
    for (const FOverlapInfo& Overlap : OverlappingComponents)
    {
        const UPrimitiveComponent* const Other = Overlap.OverlapInfo.Component.Get();
        AActor* const OtherOwner = Other != nullptr ? Other->GetOwner() : nullptr;
        if (OtherOwner == nullptr || OtherOwner == MyOwner)
        {
            continue;
        }
        if (ClassFilter != nullptr && !OtherOwner->IsA(ClassFilter))
        {
            continue;
        }
        OutOverlappingActors.AddUnique(OtherOwner);
    }
}

void UPrimitiveComponent::GetOverlappingComponents(TArray<UPrimitiveComponent*>& OutOverlappingComponents) const
{
    OutOverlappingComponents.Reset();
    for (const FOverlapInfo& Overlap : OverlappingComponents)
    {
        if (UPrimitiveComponent* const Other = Overlap.OverlapInfo.Component.Get())
        {
            OutOverlappingComponents.AddUnique(Other);
        }
    }
}

void UPrimitiveComponent::DispatchBlockingHit(AActor& Owner, const FHitResult& BlockingHit)
{
    Owner.DeliverBlockingHit(this, BlockingHit.Component.Get(), true, BlockingHit);
}

VT_IMPLEMENT_CLASS(UPrimitiveComponent, UObject,
    VT_PROPERTY(bOnlyOwnerSee, CPF_Edit)
    VT_PROPERTY(bOwnerNoSee, CPF_Edit)
    VT_PROPERTY(bGenerateOverlapEvents, CPF_Edit)
    VT_PROPERTY(LastRenderTime, CPF_Transient))
