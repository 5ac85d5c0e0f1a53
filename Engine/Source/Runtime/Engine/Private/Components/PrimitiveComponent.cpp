/*
 * Sets up a primitive component and keeps its physics-simulation flag. The constructor points the
 * body instance back at the component and applies the BlockAll collision profile. The damage
 * receiver ignores all its arguments. Eleven properties are reflected, ten editable and one
 * transient.
 */
#include "Components/PrimitiveComponent.h"

#include "Engine/CollisionProfile.h"
#include "GameFramework/Actor.h"
#include "UObject/Class.h"
#include "UObject/ReflectionTraits.h"

UPrimitiveComponent::UPrimitiveComponent(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    BodyInstance.OwnerComponent = this;
    SetCollisionProfileName(FName(TEXT("BlockAll")));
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
    // Only stores the flag; nothing here creates or changes a physics state.
    bSimulatePhysics = bSimulate;
}

void UPrimitiveComponent::OnActorEnableCollisionChanged()
{
    // Without physics bodies only the render state shows collision (debug views).
    if (IsRegistered())
    {
        // Only a registered component asks for its render state to be rebuilt; an unregistered one
        // returns with nothing done.
        RequestRenderStateRecreate();
    }
}

bool UPrimitiveComponent::IsSimulatingPhysics(FName BoneName) const
{
    (void)BoneName;
    // BoneName plays no part: the one flag answers for every bone, the same as
    // IsAnySimulatingPhysics.
    return bSimulatePhysics;
}

bool UPrimitiveComponent::IsAnySimulatingPhysics() const
{
    return bSimulatePhysics;
}

VT_IMPLEMENT_CLASS(UPrimitiveComponent, UObject,
    VT_PROPERTY(bOnlyOwnerSee, CPF_Edit)
    VT_PROPERTY(bOwnerNoSee, CPF_Edit)
    VT_PROPERTY(bGenerateOverlapEvents, CPF_Edit)
    VT_PROPERTY(bMultiBodyOverlap, CPF_Edit)
    VT_PROPERTY(bCheckAsyncSceneOnMove, CPF_Edit)
    VT_PROPERTY(bTraceComplexOnMove, CPF_Edit)
    VT_PROPERTY(bReturnMaterialOnMove, CPF_Edit)
    VT_PROPERTY(CanBeCharacterBase, CPF_Edit)
    VT_PROPERTY(CanCharacterStepUpOn, CPF_Edit)
    VT_PROPERTY(bCanEverAffectNavigation, CPF_Edit)
    VT_PROPERTY(LastRenderTime, CPF_Transient))
