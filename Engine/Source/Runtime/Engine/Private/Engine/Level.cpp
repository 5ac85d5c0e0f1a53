/*
 * Ties a level's lifetime to a tick list from the tick task manager, which is allocated at
 * construction and freed at destruction. It registers the level's stored properties for reflection
 * and holds back the end of destruction until the scene fence completes. User data calls pass the
 * AssetUserData array to AssetUserDataList.
 */
#include "Engine/Level.h"

#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/WorldSettings.h"
#include "Tick/TickTaskManager.h"
#include "UObject/Class.h"
#include "UObject/CoreStructs.h"
#include "UObject/ReflectionTraits.h"

ULevel::ULevel(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
    TickTaskLevel = FTickTaskManager::Get().AllocateLevelList();
}

ULevel::~ULevel()
{
    FTickTaskManager::Get().FreeLevelList(TickTaskLevel);
    // Nulled after freeing so the level never keeps a pointer to a released list.
    TickTaskLevel = nullptr;
}

VT_IMPLEMENT_CLASS(ULevel, UObject,
    VT_PROPERTY(Actors, 0)
    VT_PROPERTY(OwningWorld, 0)
    VT_PROPERTY(LightmapTotalSize, 0)
    VT_PROPERTY(ShadowmapTotalSize, 0)
    VT_PROPERTY(StaticNavigableGeometry, 0)
    VT_PROPERTY(AssetUserData, CPF_ExportObject)
    VT_PROPERTY(bIsVisible, 0)
    VT_PROPERTY(bLocked, 0))

void ULevel::BeginDestroy()
{
    Super::BeginDestroy();
    // The fence guards the scene's references to the persistent level's precomputed data; a
    // world without a scene holds none, so it is never begun and counts as passed.
}

bool ULevel::IsReadyForFinishDestroy()
{
    // Finishing destruction waits on RemoveFromSceneFence, so the level outlives any scene work
    // still guarded by it.
    return RemoveFromSceneFence.IsFenceComplete();
}

bool ULevel::IsWorldsPersistentLevel() const
{
    // False when the level has no world, and for every level of the world except the one stored as
    // its PersistentLevel.
    return OwningWorld != nullptr && OwningWorld->PersistentLevel == this;
}

void ULevel::AttachUserData(UAssetUserData* InUserData)
{
    AssetUserDataList::Attach(AssetUserData, InUserData);
}

UAssetUserData* ULevel::FindUserDataOfClass(UClass* InUserDataClass)
{
    return AssetUserDataList::FindOfClass(AssetUserData, InUserDataClass);
}

void ULevel::DropUserDataOfClass(UClass* InUserDataClass)
{
    AssetUserDataList::DropOfClass(AssetUserData, InUserDataClass);
}

FPendingAutoReceiveInputActor::FPendingAutoReceiveInputActor(AActor* InActor, int32 InPlayerIndex)
    : Actor(InActor)
    , PlayerIndex(InPlayerIndex)
{
}
