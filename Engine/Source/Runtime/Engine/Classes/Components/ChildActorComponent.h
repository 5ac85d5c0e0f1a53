// UChildActorComponent: a scene component that spawns, owns and destroys a whole actor of a
// given class, attached to itself. The child actor's record (its name and the actors attached
// to it) survives a re-run of the owner's construction through FChildActorInstanceData.
#pragma once

#include "CoreTypes.h"
#include "ComponentInstanceDataCache.h"
#include "Components/SceneComponent.h"
#include "Containers/Array.h"
#include "Math/Transform.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class UChildActorComponent;

// An actor that was attached to the child actor, where and how.
struct FChildAttachedActorRecord
{
    TWeakObjectPtr<AActor> Actor;
    FName SocketName;
    FTransform RelativeTransform = FTransform::Identity;
};

// The child actor component's state across a re-run of construction.
struct FChildActorInstanceData : public FSceneComponentInstanceData
{
    explicit FChildActorInstanceData(const UChildActorComponent* Component);

    // The scene component's record first, then the child actor's name and attached actors.
    virtual void ApplyToComponent(UActorComponent* Component, ECacheApplyPhase CacheApplyPhase) override;

    FName ChildActorObjectName;
    TArray<FChildAttachedActorRecord> AttachedActorRecords;
};

class UChildActorComponent : public USceneComponent
{
    VT_DECLARE_CLASS(UChildActorComponent, USceneComponent, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UChildActorComponent(const FObjectInitializer& ObjectInitializer);
    virtual ~UChildActorComponent();

    // A subclass of AActor.
    UClass* ChildActorClass = nullptr;
    // Transient.
    AActor* ChildActor = nullptr;
    // The name the child actor was spawned with.
    FName ChildActorObjectName;
    // Captured when the child actor was removed; handed out by the next capture.
    FChildActorInstanceData* PendingInstanceData = nullptr;

    virtual void OnRegister() override;
    // The pending record when there is one, else a new record of this component.
    virtual FActorComponentInstanceData* CaptureInstanceData() override;
    // "ChildActorInstanceData".
    virtual FName GetInstanceDataTypeName() const override;
    virtual void OnComponentCreated() override;
    virtual void OnComponentDestroyed() override;

    // Replaces the child actor by a new one of ChildActorClass, placed on this component.
    void SpawnChildActor();
    // Records the child actor, frees its name at once and destroys it.
    void RemoveChildActor();
    // Restores the child actor's name and re-attaches the actors that hung on it.
    void ApplyInstanceData(const FChildActorInstanceData& InstanceData);
};
