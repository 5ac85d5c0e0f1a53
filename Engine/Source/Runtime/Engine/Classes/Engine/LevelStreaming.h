// A level that may be streamed into a world: the package it comes from and the state the
// world should bring it to. UWorld::FlushLevelStreaming applies the requested state.
#pragma once

#include "Containers/String.h"
#include "UObject/NameTypes.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

class ULevel;

class ULevelStreaming : public UObject
{
    VT_DECLARE_CLASS(ULevelStreaming, UObject, CLASS_Abstract, 0, "/Script/Engine", "Engine")
public:
    explicit ULevelStreaming(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // The package of the level's world.
    FName PackageName;
    // The long package name of the level's world asset.
    FString WorldAsset;
    // The level once its package has loaded; null before.
    ULevel* LoadedLevel = nullptr;
    bool bShouldBeLoaded = false;
    bool bShouldBeVisible = false;
    bool bShouldBlockOnLoad = false;
    // -1 for none.
    int32 LODIndex = -1;
    // The next flush drops the level from the world and this entry from its list.
    bool bIsRequestingUnloadAndRemoval = false;

};

// The streaming level that holds a world's committed persistent level after a map change.
class ULevelStreamingPersistent : public ULevelStreaming
{
    VT_DECLARE_CLASS(ULevelStreamingPersistent, ULevelStreaming, 0, 0, "/Script/Engine", "Engine")
public:
    explicit ULevelStreamingPersistent(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
