#include "Components/ChildActorComponent.h"

#include "GameFramework/Actor.h"
#include "UObject/Class.h"
#include "UObject/ReflectionTraits.h"

UChildActorComponent::UChildActorComponent(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

UChildActorComponent::~UChildActorComponent()
{
    delete PendingInstanceData;
}

void UChildActorComponent::OnRegister()
{
    Super::OnRegister();
}

FActorComponentInstanceData* UChildActorComponent::CaptureInstanceData()
{
    return new FChildActorInstanceData(this);
}

FName UChildActorComponent::GetInstanceDataTypeName() const
{
    static const FName TypeName(TEXT("ChildActorInstanceData"));
    return TypeName;
}

void UChildActorComponent::OnComponentCreated()
{
    Super::OnComponentCreated();
}

void UChildActorComponent::OnComponentDestroyed()
{
    Super::OnComponentDestroyed();
}

void UChildActorComponent::SpawnChildActor()
{
}

void UChildActorComponent::RemoveChildActor()
{
}

void UChildActorComponent::ApplyInstanceData(const FChildActorInstanceData& InstanceData)
{
    ChildActorObjectName = InstanceData.ChildActorObjectName;
}

FChildActorInstanceData::FChildActorInstanceData(const UChildActorComponent* Component)
    : FSceneComponentInstanceData(Component)
    , ChildActorObjectName(Component->ChildActorObjectName)
{
}

void FChildActorInstanceData::ApplyToComponent(UActorComponent* Component, ECacheApplyPhase CacheApplyPhase)
{
    FSceneComponentInstanceData::ApplyToComponent(Component, CacheApplyPhase);
    static_cast<UChildActorComponent*>(Component)->ApplyInstanceData(*this);
}

VT_IMPLEMENT_CLASS(UChildActorComponent, UObject,
    VT_PROPERTY(ChildActorClass, CPF_Edit)
    VT_PROPERTY(ChildActor, CPF_Transient))
