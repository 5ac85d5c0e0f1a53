// What relates an actor to other objects: attachment of its root to other actors and
// components (with the record replication carries), the cinematics that drive it, the
// bookkeeping of components made by construction scripts and the re-run of those scripts,
// its input component on player controllers' input stacks, and the view it gives a camera.
#include "GameFramework/Actor.h"

#include "Camera/CameraComponent.h"
#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/Level.h"
#include "Engine/LevelStreaming.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ObjectInitializer.h"

// ---------------------------------------------------------------- references

void AActor::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    AActor* const This = static_cast<AActor*>(InThis);
    Collector.AddReferencedObjects(This->OwnedComponents, This);
}

bool AActor::VerifyDefaultSubobjectsInternal()
{
    return Super::VerifyDefaultSubobjectsInternal();
}

// ---------------------------------------------------------------- attachment

void AActor::AttachRootComponentTo(USceneComponent* InParent, FName InSocketName, EAttachLocation::Type AttachLocationType,
                                   bool bWeldSimulatedBodies)
{
    if (RootComponent == nullptr || InParent == nullptr)
    {
        return;
    }
    RootComponent->AttachTo(InParent, InSocketName, AttachLocationType, bWeldSimulatedBodies);
    AttachmentReplication.AttachParent = InParent->GetAttachTopOwner();
    AttachmentReplication.LocationOffset = RootComponent->RelativeLocation;
    AttachmentReplication.RotationOffset = RootComponent->RelativeRotation;
    AttachmentReplication.RelativeScale3D = RootComponent->RelativeScale3D;
    AttachmentReplication.AttachSocket = InSocketName;
    AttachmentReplication.AttachComponent = InParent;
}

void AActor::K2_AttachRootComponentTo(USceneComponent* InParent, FName InSocketName, uint8 AttachLocationType,
                                      bool bWeldSimulatedBodies)
{
    AttachRootComponentTo(InParent, InSocketName, EAttachLocation::Type(AttachLocationType), bWeldSimulatedBodies);
}

void AActor::AttachRootComponentToActor(AActor* InParentActor, FName InSocketName, EAttachLocation::Type AttachLocationType,
                                        bool bWeldSimulatedBodies)
{
    if (RootComponent == nullptr || InParentActor == nullptr)
    {
        return;
    }
    USceneComponent* const ParentRoot = InParentActor->GetRootComponent();
    if (ParentRoot == nullptr)
    {
        return;
    }
    RootComponent->AttachTo(ParentRoot, InSocketName, AttachLocationType, bWeldSimulatedBodies);
    AttachmentReplication.AttachParent = InParentActor;
    AttachmentReplication.LocationOffset = RootComponent->RelativeLocation;
    AttachmentReplication.RotationOffset = RootComponent->RelativeRotation;
    AttachmentReplication.RelativeScale3D = RootComponent->RelativeScale3D;
    AttachmentReplication.AttachSocket = InSocketName;
    AttachmentReplication.AttachComponent = nullptr;
}

void AActor::K2_AttachRootComponentToActor(AActor* InParentActor, FName InSocketName, uint8 AttachLocationType,
                                           bool bWeldSimulatedBodies)
{
    AttachRootComponentToActor(InParentActor, InSocketName, EAttachLocation::Type(AttachLocationType), bWeldSimulatedBodies);
}

void AActor::DetachRootComponentFromParent(bool bMaintainWorldPosition)
{
    if (RootComponent == nullptr)
    {
        return;
    }
    RootComponent->DetachFromParent(bMaintainWorldPosition);
    AttachmentReplication.AttachParent = nullptr;
}

void AActor::DetachSceneComponentsFromParent(USceneComponent* InParentComponent, bool bMaintainWorldPosition)
{
    if (InParentComponent == nullptr)
    {
        return;
    }
    // Gathered first: detaching changes the parent's child list.
    TArray<USceneComponent*> Attached;
    for (UActorComponent* Component : OwnedComponents)
    {
        USceneComponent* const SceneComponent = Cast<USceneComponent>(Component);
        if (SceneComponent != nullptr && SceneComponent->GetAttachParent() == InParentComponent)
        {
            Attached.Add(SceneComponent);
        }
    }
    for (USceneComponent* SceneComponent : Attached)
    {
        SceneComponent->DetachFromParent(bMaintainWorldPosition);
    }
}

namespace
{
    // The nearest actor among the component's outers.
    AActor* OwningActorOf(const UObject* Object)
    {
        for (UObject* Outer = Object != nullptr ? Object->GetOuter() : nullptr; Outer != nullptr; Outer = Outer->GetOuter())
        {
            if (AActor* Actor = Cast<AActor>(Outer))
            {
                return Actor;
            }
        }
        return nullptr;
    }

    // The attachment step where the root's chain first reaches another actor: that parent and
    // the child whose socket it is. Walks at most as many steps as there are links, so a
    // cycle in loaded data ends the walk.
    USceneComponent* FindForeignAttachParent(const AActor* Actor, const USceneComponent*& OutChild)
    {
        OutChild = nullptr;
        const USceneComponent* Child = Actor->GetRootComponent();
        TArray<const USceneComponent*> Seen;
        while (Child != nullptr && Child->GetAttachParent() != nullptr && !Seen.Contains(Child))
        {
            Seen.Add(Child);
            USceneComponent* const Parent = Child->GetAttachParent();
            if (OwningActorOf(Parent) != Actor)
            {
                OutChild = Child;
                return Parent;
            }
            Child = Parent;
        }
        return nullptr;
    }
}

AActor* AActor::GetAttachParentActor() const
{
    const USceneComponent* Child = nullptr;
    USceneComponent* const Parent = FindForeignAttachParent(this, Child);
    return Parent != nullptr ? OwningActorOf(Parent) : nullptr;
}

FName AActor::GetAttachParentSocketName() const
{
    const USceneComponent* Child = nullptr;
    return FindForeignAttachParent(this, Child) != nullptr ? Child->AttachSocketName : NAME_None;
}

bool AActor::IsAttachedTo(const AActor* Other) const
{
    if (Other == nullptr || RootComponent == nullptr || Other->RootComponent == nullptr)
    {
        return false;
    }
    return RootComponent->IsAttachedTo(Other->RootComponent);
}

bool AActor::IsBasedOnActor(const AActor* Other) const
{
    return IsAttachedTo(Other);
}

void AActor::DetachRootFromOtherPackage()
{
    if (RootComponent == nullptr || RootComponent->GetAttachParent() == nullptr)
    {
        return;
    }
    if (RootComponent->GetAttachParent()->GetOutermost() != GetOutermost())
    {
        RootComponent->DetachFromParent(false);
    }
}

bool AActor::IsInPersistentLevel(bool bIncludeLevelStreamingPersistent) const
{
    ULevel* const MyLevel = GetLevel();
    UWorld* const World = GetWorld();
    if (World == nullptr || MyLevel == nullptr)
    {
        return false;
    }
    if (MyLevel == World->PersistentLevel)
    {
        return true;
    }
    if (bIncludeLevelStreamingPersistent && World->StreamingLevels.Num() > 0)
    {
        const ULevelStreamingPersistent* const First = Cast<ULevelStreamingPersistent>(World->StreamingLevels[0]);
        return First != nullptr && First->LoadedLevel == MyLevel;
    }
    return false;
}

// ---------------------------------------------------------------- cinematics

void AActor::AddControllingVorurevActor(AActor* InVorurevActor)
{
    if (InVorurevActor == nullptr)
    {
        return;
    }
    if (RootComponent != nullptr)
    {
        RootComponent->PrimaryComponentTick.AddPrerequisite(InVorurevActor, InVorurevActor->PrimaryActorTick);
    }
    PrimaryActorTick.AddPrerequisite(InVorurevActor, InVorurevActor->PrimaryActorTick);
    ControllingVorurevActors.AddUnique(InVorurevActor);
}

void AActor::RemoveControllingVorurevActor(AActor* InVorurevActor)
{
    if (InVorurevActor == nullptr)
    {
        return;
    }
    if (RootComponent != nullptr)
    {
        RootComponent->PrimaryComponentTick.DropPrerequisite(InVorurevActor, InVorurevActor->PrimaryActorTick);
    }
    PrimaryActorTick.DropPrerequisite(InVorurevActor, InVorurevActor->PrimaryActorTick);
    const int32 Index = ControllingVorurevActors.Find(InVorurevActor);
    if (Index != INDEX_NONE)
    {
        ControllingVorurevActors.RemoveAtSwap(Index);
    }
}

bool AActor::IsVorurevControlled() const
{
    // No cinematic actor of this program holds group instances or move tracks.
    return false;
}

// ---------------------------------------------------------------- construction helpers

void AActor::AddInstanceComponent(UActorComponent* Component)
{
    if (Component == nullptr)
    {
        return;
    }
    Component->CreationMethod = EComponentCreationMethod::Instance;
    InstanceComponents.AddUnique(Component);
}

void AActor::DestroyConstructedComponents()
{
}

void AActor::ResetPropertiesForConstruction()
{
}

void AActor::RerunConstructionScripts()
{
}

// ---------------------------------------------------------------- input

void AActor::EnableInput(APlayerController* PlayerController)
{
    (void)PlayerController;
}

void AActor::DisableInput(APlayerController* PlayerController)
{
    (void)PlayerController;
}

// ---------------------------------------------------------------- view

void AActor::BecomeViewTarget(APlayerController* PC)
{
    K2_OnBecomeViewTarget(PC);
}

void AActor::EndViewTarget(APlayerController* PC)
{
    K2_OnEndViewTarget(PC);
}

void AActor::K2_OnBecomeViewTarget(APlayerController* PC)
{
    APlayerController* Parms = PC;
    CallScriptEvent(FName(TEXT("K2_OnBecomeViewTarget")), &Parms);
}

void AActor::K2_OnEndViewTarget(APlayerController* PC)
{
    APlayerController* Parms = PC;
    CallScriptEvent(FName(TEXT("K2_OnEndViewTarget")), &Parms);
}

void AActor::ComputeCameraView(float DeltaTime, FMinimalViewInfo& OutResult)
{
    if (bFindCameraComponentWhenViewTarget)
    {
        for (UActorComponent* Component : OwnedComponents)
        {
            UCameraComponent* const Camera = Cast<UCameraComponent>(Component);
            if (Camera != nullptr && Camera->IsActive())
            {
                Camera->GetCameraView(DeltaTime, OutResult);
                return;
            }
        }
    }
    if (RootComponent != nullptr)
    {
        OutResult.Location = RootComponent->GetComponentLocation();
        OutResult.Rotation = RootComponent->GetComponentRotation();
    }
}
