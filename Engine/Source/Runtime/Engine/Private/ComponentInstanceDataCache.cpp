#include "ComponentInstanceDataCache.h"

#include "Components/ActorComponent.h"
#include "GameFramework/Actor.h"
#include "Serialization/MemoryArchive.h"
#include "UObject/Class.h"

namespace
{
// The position of Component among the owner's script-created components of Class; -1 when
// it is not among them.
int32 FindClassPosition(const AActor* Owner, const UClass* Class, const UActorComponent* Component)
{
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
    if (const AActor* Owner = SourceComponent->GetOwner())
    {
        ClassPosition = FindClassPosition(Owner, ComponentClass, SourceComponent);
    }
}

void FActorComponentInstanceData::ApplyToComponent(UActorComponent* Component, ECacheApplyPhase CacheApplyPhase)
{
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
    (void)Actor;
}

FComponentInstanceCache::~FComponentInstanceCache()
{
    for (auto& Pair : RecordsByType)
    {
        delete Pair.Value;
    }
    RecordsByType.Empty();
    InstanceTransformsToRoot.Empty();
}

void FComponentInstanceCache::ApplyRecords(AActor* Actor, ECacheApplyPhase CacheApplyPhase) const
{
    (void)Actor;
    (void)CacheApplyPhase;
}
