/*
 * Captures per-component records and attachment transforms from an actor so they can later be
 * applied to the script-created components of an actor. FComponentInstanceCache's constructor asks
 * each script-created component for a record, filed under its instance-data type name. It also
 * saves root-relative transforms of instance components whose attach parent is script-created.
 * ApplyRecords matches each script-created component to a record by exact class and then name, or
 * else by its position among same-class script components. It then puts orphaned instance
 * components back under the root. The cache owns its records and deletes them when it is
 * destroyed.
 */
#include "ComponentInstanceDataCache.h"

#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "GameFramework/Actor.h"
#include "Serialization/MemoryArchive.h"
#include "UObject/Class.h"

namespace
{
// The position of Component among the owner's script-created components of Class; -1 when
// it is not among them.
int32 FindClassPosition(const AActor* Owner, const UClass* Class, const UActorComponent* Component)
{
    // Counts only non-null entries whose class equals Class exactly, so subclasses do not share
    // positions. With [A, null, L, B], where A and B have Class and L does not, B answers 1.
    int32 Position = -1;
    for (const UActorComponent* Each : Owner->BlueprintCreatedComponents)
    {
        if (Each == nullptr || Each->GetClass() != Class)
        {
            continue;
        }
        ++Position;
        if (Each == Component)
        {
            return Position;
        }
    }
    return -1;
}
} // namespace

FActorComponentInstanceData::FActorComponentInstanceData(const UActorComponent* SourceComponent)
    : ComponentName(SourceComponent->GetFName())
    , ComponentClass(SourceComponent->GetClass())
{
    // ClassPosition is filled only when the source component has an owner.
    if (const AActor* Owner = SourceComponent->GetOwner())
    {
        ClassPosition = FindClassPosition(Owner, ComponentClass, SourceComponent);
    }
}

void FActorComponentInstanceData::ApplyToComponent(UActorComponent* Component, ECacheApplyPhase CacheApplyPhase)
{
    // Only the phases that RestoresSavedProperties accepts write anything. The saved tagged
    // properties are then read straight into the component's own memory.
    if (!RestoresSavedProperties(CacheApplyPhase))
    {
        return;
    }
    FMemoryReader Reader(SavedPropertyBytes);
    Component->GetClass()->SerializeTaggedProperties(Reader, reinterpret_cast<uint8*>(Component), nullptr, nullptr);
}

void FActorComponentInstanceData::FindAndReplaceInstances(const TMap<UObject*, UObject*>& OldToNewInstanceMap)
{
    (void)OldToNewInstanceMap;
}

bool FActorComponentInstanceData::IsRecordFor(const UActorComponent* Component) const
{
    // The class must match exactly. A matching name is then enough; otherwise the component must
    // sit at the recorded position among its owner's same-class script components, which needs a
    // non-negative ClassPosition and an owner.
    if (Component == nullptr || Component->GetClass() != ComponentClass)
    {
        return false;
    }
    if (Component->GetFName() == ComponentName)
    {
        return true;
    }
    const AActor* Owner = Component->GetOwner();
    if (ClassPosition < 0 || Owner == nullptr)
    {
        return false;
    }
    return FindClassPosition(Owner, ComponentClass, Component) == ClassPosition;
}

FComponentInstanceCache::FComponentInstanceCache(const AActor* Actor)
{
    if (Actor == nullptr)
    {
        return;
    }
    const USceneComponent* const Root = Actor->GetRootComponent();
    // Transforms are stored relative to the root, so they still fit if the root has moved. Without
    // a root the identity is used, so the stored values are world transforms.
    const FTransform RootTransform = Root != nullptr ? Root->GetComponentTransform() : FTransform::Identity;
    for (UActorComponent* Component : Actor->OwnedComponents)
    {
        if (Component == nullptr)
        {
            continue;
        }
        // Script-created components only contribute records, and none when CaptureInstanceData
        // returns null. Their transforms are never stored.
        if (Component->IsCreatedByConstructionScript())
        {
            if (FActorComponentInstanceData* const Record = Component->CaptureInstanceData())
            {
                RecordsByType.Add(Component->GetInstanceDataTypeName(), Record);
            }
            continue;
        }
        // Of the other components, only instance-created scene components attached to a
        // script-created parent keep a transform, which ApplyRecords uses if that parent is gone.
        if (Component->CreationMethod != EComponentCreationMethod::Instance)
        {
            continue;
        }
        USceneComponent* const SceneComponent = Cast<USceneComponent>(Component);
        if (SceneComponent != nullptr && SceneComponent->AttachParent != nullptr &&
            SceneComponent->AttachParent->IsCreatedByConstructionScript())
        {
            InstanceTransformsToRoot.Add(SceneComponent,
                                         SceneComponent->GetComponentTransform().GetRelativeTransform(RootTransform));
        }
    }
}

FComponentInstanceCache::~FComponentInstanceCache()
{
    // Every record was allocated by CaptureInstanceData and belongs to the cache.
    for (auto& Pair : RecordsByType)
    {
        delete Pair.Value;
    }
    RecordsByType.Empty();
    InstanceTransformsToRoot.Empty();
}

void FComponentInstanceCache::ApplyRecords(AActor* Actor, ECacheApplyPhase CacheApplyPhase) const
{
    if (Actor == nullptr)
    {
        return;
    }
    // A copy: applying a record may add components (a child actor component spawns its actor).
    const TArray<UActorComponent*> Components = Actor->OwnedComponents;
    TArray<FActorComponentInstanceData*> Candidates;
    for (UActorComponent* Component : Components)
    {
        // Only script-created components with a type name other than None can be matched to a
        // record.
        if (Component == nullptr || !Component->IsCreatedByConstructionScript())
        {
            continue;
        }
        const FName TypeName = Component->GetInstanceDataTypeName();
        if (TypeName == NAME_None)
        {
            continue;
        }
        // Newest first: of two records that both accept the component, the later capture wins.
        Candidates.Reset();
        RecordsByType.MultiFind(TypeName, Candidates);
        for (FActorComponentInstanceData* Record : Candidates)
        {
            // The first candidate that accepts the component is applied, so each component
            // receives at most one record.
            if (Record->IsRecordFor(Component))
            {
                Record->ApplyToComponent(Component, CacheApplyPhase);
                break;
            }
        }
    }

    USceneComponent* const Root = Actor->GetRootComponent();
    for (const auto& Pair : InstanceTransformsToRoot)
    {
        USceneComponent* const SceneComponent = Pair.Key;
        // Skips components that are gone or pending kill, any actor without a root, and the root
        // itself, which cannot be attached to itself.
        if (SceneComponent == nullptr || SceneComponent->IsPendingKill() || Root == nullptr || SceneComponent == Root)
        {
            continue;
        }
        // Only components whose parent is missing or pending kill are moved under the root with
        // their saved root-relative transform; components still attached keep their current
        // placement.
        if (SceneComponent->AttachParent == nullptr || SceneComponent->AttachParent->IsPendingKill())
        {
            SceneComponent->AttachTo(Root);
            SceneComponent->SetRelativeTransform(Pair.Value);
        }
    }
}
