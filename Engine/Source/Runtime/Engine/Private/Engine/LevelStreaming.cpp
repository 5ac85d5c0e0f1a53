// Streaming levels and the world's flush of their requested states. A level comes into the
// world once its package is in memory and it should be visible; it leaves when it should not
// be, and its entry goes when removal was requested.
#include "Engine/LevelStreaming.h"
#include "Engine/Level.h"
#include "Engine/World.h"

#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

void UWorld::FlushLevelStreaming(bool bOnlyVisibility)
{
    for (int32 Index = 0; Index < StreamingLevels.Num(); ++Index)
    {
        ULevelStreaming* Streaming = Cast<ULevelStreaming>(StreamingLevels[Index]);
        if (Streaming == nullptr)
        {
            continue;
        }
        const bool bRemove = Streaming->bIsRequestingUnloadAndRemoval;
        if (!bRemove && Streaming->bShouldBeLoaded && Streaming->LoadedLevel == nullptr && !bOnlyVisibility)
        {
            const FString PackageName = Streaming->PackageName.ToString();
            UPackage* Package = IsCreatablePackageName(PackageName) ? FindPackageByName(nullptr, *PackageName) : nullptr;
            if (UWorld* LevelWorld = UWorld::FindPackageWorld(Package))
            {
                Streaming->LoadedLevel = LevelWorld->PersistentLevel;
            }
        }
        ULevel* Level = Streaming->LoadedLevel;
        if (Level == nullptr)
        {
            if (bRemove)
            {
                StreamingLevels.RemoveAt(Index--);
            }
            continue;
        }
        const bool bVisible = !bRemove && Streaming->bShouldBeVisible && (Streaming->bShouldBeLoaded || bOnlyVisibility);
        const int32 LevelIndex = Levels.Find(Level);
        if (bVisible && LevelIndex == INDEX_NONE)
        {
            Levels.Add(Level);
            Level->bIsVisible = true;
        }
        else if (!bVisible && LevelIndex != INDEX_NONE && Level != PersistentLevel)
        {
            Levels.RemoveAt(LevelIndex);
            Level->bIsVisible = false;
            FWorldDelegates::LevelRemovedFromWorld.Broadcast(Level, this);
        }
        if (bRemove)
        {
            StreamingLevels.RemoveAt(Index--);
        }
        else if (!Streaming->bShouldBeLoaded && !bOnlyVisibility && !bVisible)
        {
            Streaming->LoadedLevel = nullptr;
        }
    }
}

VT_IMPLEMENT_CLASS(ULevelStreaming, UObject,
    VT_PROPERTY(PackageName, 0)
    VT_PROPERTY(WorldAsset, 0)
    VT_PROPERTY(LoadedLevel, CPF_Transient)
    VT_PROPERTY(bShouldBeLoaded, 0)
    VT_PROPERTY(bShouldBeVisible, 0)
    VT_PROPERTY(bShouldBlockOnLoad, 0)
    VT_PROPERTY(LODIndex, 0))

VT_IMPLEMENT_CLASS(ULevelStreamingPersistent, UObject)
