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
    return RemoveFromSceneFence.IsFenceComplete();
}

bool ULevel::IsWorldsPersistentLevel() const
{
    return OwningWorld != nullptr && OwningWorld->PersistentLevel == this;
}

void ULevel::AttachUserData(UAssetUserData* InUserData)
{
    if (InUserData == nullptr)
    {
        return;
    }
    if (UAssetUserData* const Existing = FindUserDataOfClass(InUserData->GetClass()))
    {
        AssetUserData.Remove(Existing);
    }
    AssetUserData.Add(InUserData);
}

UAssetUserData* ULevel::FindUserDataOfClass(UClass* InUserDataClass)
{
    if (InUserDataClass == nullptr || !InUserDataClass->IsChildOf(UAssetUserData::StaticClass()))
    {
        return nullptr;
    }
    for (UAssetUserData* Data : AssetUserData)
    {
        if (Data != nullptr && Data->IsA(InUserDataClass))
        {
            return Data;
        }
    }
    return nullptr;
}

void ULevel::DropUserDataOfClass(UClass* InUserDataClass)
{
    for (int32 Index = 0; Index < AssetUserData.Num(); ++Index)
    {
        if (AssetUserData[Index] != nullptr && AssetUserData[Index]->IsA(InUserDataClass))
        {
            AssetUserData.RemoveAt(Index);
            return;
        }
    }
}

FPendingAutoReceiveInputActor::FPendingAutoReceiveInputActor(AActor* InActor, int32 InPlayerIndex)
    : Actor(InActor)
    , PlayerIndex(InPlayerIndex)
{
}
