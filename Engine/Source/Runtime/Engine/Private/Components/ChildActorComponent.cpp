// The child actor component spawns a whole actor of its class on itself and destroys it with
// itself. When the child actor goes, its name is freed at once (the actor is renamed out of
// the way before it is destroyed), so the actor that replaces it in the same frame can take
// the same name; the record of the child (name and attached actors) waits in
// PendingInstanceData for the next capture.
#include "Components/ChildActorComponent.h"

#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Math/MathUtility.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectHash.h"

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
    if (ChildActor != nullptr)
    {
        ChildActorObjectName = ChildActor->GetFName();
        if (USceneComponent* const ChildRoot = ChildActor->GetRootComponent())
        {
            ChildRoot->AttachTo(this, NAME_None, EAttachLocation::SnapToTarget);
        }
    }
}

FActorComponentInstanceData* UChildActorComponent::CaptureInstanceData()
{
    if (PendingInstanceData != nullptr)
    {
        FActorComponentInstanceData* const Captured = PendingInstanceData;
        PendingInstanceData = nullptr;
        return Captured;
    }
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
    SpawnChildActor();
}

void UChildActorComponent::OnComponentDestroyed()
{
    Super::OnComponentDestroyed();
    RemoveChildActor();
}

void UChildActorComponent::RemoveChildActor()
{
    if (GFinalPurge)
    {
        return;
    }
    if (ChildActor != nullptr && !ChildActor->IsPendingKill())
    {
        delete PendingInstanceData;
        PendingInstanceData = new FChildActorInstanceData(this);

        if (UWorld* const World = ChildActor->GetWorld())
        {
            UClass* const ChildClass = ChildActor->GetClass();
            // The counter must pass the old name's number, or the unique name could be the old one.
            ChildClass->UniqueNameCounter = FMath::Max(ChildClass->UniqueNameCounter, ChildActor->GetFName().GetNumber());
            const FString BaseName = FString::Printf(TEXT("DESTROYED_%s_CHILDACTOR"), *ChildClass->GetName());
            const FName TrashName = MakeUniqueObjectName(ChildActor->GetOuter(), ChildClass, FName(*BaseName));
            ChildActor->Rename(*TrashName.ToString(), ChildActor->GetOuter(), REN_DoNotDirty);
            World->DestroyActor(ChildActor);
        }
    }
    ChildActor = nullptr;
}

void UChildActorComponent::SpawnChildActor()
{
    RemoveChildActor();
    delete PendingInstanceData;
    PendingInstanceData = nullptr;

    UWorld* const World = GetWorld();
    if (ChildActorClass == nullptr || !ChildActorClass->IsChildOf(AActor::StaticClass()) || World == nullptr)
    {
        return;
    }

    // A class that would nest itself through the chain of parents spawns nothing. The walk is
    // bounded: the chain comes from weak links that loaded data could close into a loop.
    AActor* const MyOwner = GetOwner();
    TArray<const AActor*> Visited;
    for (const AActor* Actor = MyOwner; Actor != nullptr && !Visited.Contains(Actor);
         Actor = Actor->ParentComponentActor.Get())
    {
        if (Actor->GetClass() == ChildActorClass)
        {
            return;
        }
        Visited.Add(Actor);
    }

    FActorSpawnSettings Params;
    Params.OverrideLevel = MyOwner != nullptr ? Cast<ULevel>(MyOwner->GetOuter()) : nullptr;
    // A recorded name still held by another object would make the spawn replace that object;
    // the new actor then takes a fresh name instead.
    ULevel* const SpawnLevel = Params.OverrideLevel != nullptr ? Params.OverrideLevel : World->CurrentLevel;
    const bool bNameFree = ChildActorObjectName == NAME_None || SpawnLevel == nullptr ||
                           StaticFindObjectFast(nullptr, SpawnLevel, ChildActorObjectName) == nullptr;
    Params.Name = bNameFree ? ChildActorObjectName : NAME_None;
    Params.bSkipEncroachmentTest = true;
    Params.bDeferConstruction = true;
    Params.bAllowDuringConstructionScript = true;
    Params.ObjectFlags = HasAnyFlags(RF_Transactional) ? uint32(RF_Transactional) : uint32(RF_NoFlags);

    const FVector Location = GetComponentLocation();
    const FRotator Rotation = GetComponentRotation();
    AActor* const Spawned = World->SpawnActor(ChildActorClass, &Location, &Rotation, Params);
    if (Spawned == nullptr)
    {
        return;
    }
    ChildActor = Spawned;
    ChildActorObjectName = Spawned->GetFName();
    Spawned->ParentComponentActor = MyOwner;
    if (USceneComponent* const ChildRoot = Spawned->GetRootComponent())
    {
        ChildRoot->AttachTo(this);
    }
    Spawned->FinishSpawning(GetComponentTransform());
}

void UChildActorComponent::ApplyInstanceData(const FChildActorInstanceData& InstanceData)
{
    ChildActorObjectName = InstanceData.ChildActorObjectName;
    if (ChildActor == nullptr)
    {
        return;
    }
    if (ChildActorObjectName != NAME_None)
    {
        const FString NewName = ChildActorObjectName.ToString();
        if (ChildActor->Rename(*NewName, nullptr, REN_Test))
        {
            ChildActor->Rename(*NewName, nullptr, REN_DoNotDirty);
        }
    }
    USceneComponent* const ChildRoot = ChildActor->GetRootComponent();
    if (ChildRoot == nullptr)
    {
        return;
    }
    for (const FChildAttachedActorRecord& Record : InstanceData.AttachedActorRecords)
    {
        AActor* const AttachedActor = Record.Actor.Get();
        USceneComponent* const AttachedRoot = AttachedActor != nullptr ? AttachedActor->GetRootComponent() : nullptr;
        if (AttachedRoot == nullptr)
        {
            continue;
        }
        AttachedActor->DetachRootComponentFromParent(true);
        AttachedRoot->AttachTo(ChildRoot, Record.SocketName, EAttachLocation::KeepWorldPosition);
        AttachedRoot->SetRelativeTransform(Record.RelativeTransform);
        AttachedRoot->UpdateComponentToWorld();
    }
}

FChildActorInstanceData::FChildActorInstanceData(const UChildActorComponent* Component)
    : FSceneComponentInstanceData(Component)
    , ChildActorObjectName(Component->ChildActorObjectName)
{
    const AActor* const Child = Component->ChildActor;
    const USceneComponent* const ChildRoot = Child != nullptr ? Child->GetRootComponent() : nullptr;
    if (ChildRoot == nullptr)
    {
        return;
    }
    for (USceneComponent* Attached : ChildRoot->AttachChildren)
    {
        AActor* const AttachedOwner = Attached != nullptr ? Attached->GetOwner() : nullptr;
        if (AttachedOwner == nullptr || AttachedOwner == Child)
        {
            continue;
        }
        FChildAttachedActorRecord& Record = AttachedActorRecords[AttachedActorRecords.Emplace()];
        Record.Actor = AttachedOwner;
        Record.SocketName = Attached->AttachSocketName;
        Record.RelativeTransform = Attached->GetRelativeTransform();
    }
}

void FChildActorInstanceData::ApplyToComponent(UActorComponent* Component, ECacheApplyPhase CacheApplyPhase)
{
    FSceneComponentInstanceData::ApplyToComponent(Component, CacheApplyPhase);
    static_cast<UChildActorComponent*>(Component)->ApplyInstanceData(*this);
}

VT_IMPLEMENT_CLASS(UChildActorComponent, UObject,
    VT_PROPERTY(ChildActorClass, CPF_Edit)
    VT_PROPERTY(ChildActor, CPF_Transient))
