// Component instance data: the record of one component's state that survives a re-run of its
// owner's construction. A component captures a record before its owner's script-created
// components are destroyed; the record is applied to the matching new component afterwards.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Math/Transform.h"
#include "UObject/NameTypes.h"

class AActor;
class UActorComponent;
class USceneComponent;
class UClass;
class UObject;

// When a record is applied: 0 after the simple construction script (before the user
// construction script), 1 after the user construction script.
enum class ECacheApplyPhase : uint8
{
    PostSimpleConstructionScript = 0,
    PostUserConstructionScript = 1,
};

struct FActorComponentInstanceData
{
    // Name, class and position of the source among its owner's script-created components
    // of the same class (-1 when it is not among them).
    explicit FActorComponentInstanceData(const UActorComponent* SourceComponent);
    virtual ~FActorComponentInstanceData() = default;

    // In phase 0, reads the saved tagged properties back into the component.
    virtual void ApplyToComponent(UActorComponent* Component, ECacheApplyPhase CacheApplyPhase);
    // Rewrites object references through a map from old to new objects; nothing here.
    virtual void FindAndReplaceInstances(const TMap<UObject*, UObject*>& OldToNewInstanceMap);

    // Whether this record was captured from the component's counterpart: same class, and
    // the same name or the same position among the owner's script-created components.
    bool IsRecordFor(const UActorComponent* Component) const;
    // Whether ApplyToComponent restores saved properties in that phase.
    bool RestoresSavedProperties(ECacheApplyPhase CacheApplyPhase) const
    {
        return CacheApplyPhase == ECacheApplyPhase::PostSimpleConstructionScript && SavedPropertyBytes.Num() > 0;
    }

    FName ComponentName;
    UClass* ComponentClass = nullptr;
    int32 ClassPosition = -1;
    // Saved tagged properties; no capture fills them yet.
    TArray<uint8> SavedPropertyBytes;
};

// The records of one re-run of an actor's construction: built from the actor before its
// script-created components are destroyed, applied to the new components in both phases of
// the new construction, then destroyed with every record.
class FComponentInstanceCache
{
public:
    // Captures the records of the actor's script-created components and the transforms
    // (relative to the root) of its instance components that hang on script-created parents.
    // No actor gives an empty cache.
    explicit FComponentInstanceCache(const AActor* Actor);
    ~FComponentInstanceCache();
    FComponentInstanceCache(const FComponentInstanceCache&) = delete;
    FComponentInstanceCache& operator=(const FComponentInstanceCache&) = delete;

    // Each script-created component of the actor gets the most recently captured record of
    // its type that is a record for it; then the instance components that lost their parent
    // hang on the root again with their old transforms.
    void ApplyRecords(AActor* Actor, ECacheApplyPhase CacheApplyPhase) const;

    bool HasInstanceData() const { return RecordsByType.Num() > 0; }

    // Owned records by instance-data type name. Mutable: a multi-map rehashes lazily on lookup.
    mutable TMultiMap<FName, FActorComponentInstanceData*> RecordsByType;
    TMap<USceneComponent*, FTransform> InstanceTransformsToRoot;
};
