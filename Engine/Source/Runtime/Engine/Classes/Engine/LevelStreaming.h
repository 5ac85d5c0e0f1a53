// A level that may be streamed into a world: the package it comes from and the state the
// world should bring it to. UWorld::FlushLevelStreaming applies the requested state.
#pragma once

#include "Containers/String.h"
#include "UObject/NameTypes.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"
#include "Engine/LatentActionManager.h"

class ULevel;
class UWorld;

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

// The latent action of a script's request to load or unload a streaming level by name: it
// sets the level's requested state at once and resumes the script once that state is reached
// (at once when no streaming level has that name).
class FStreamLevelLatentAction : public FLatentAction
{
public:
    FStreamLevelLatentAction(bool bIsLoading, FName LevelName, bool bIsMakeVisibleAfterLoad, bool bShouldBlockOnLoad,
                             const FLatentActionInfo& InLatentInfo, UWorld* World);
    void Update(FLatentActionResponse& Response) override;

    // The first streaming level of the world whose world-asset package name ends with the
    // level name made safe for the world's streaming prefix (ignoring case), or null.
    static ULevelStreaming* FindStreamingLevel(UWorld* World, FName LevelName);
    // The name as text without a streaming prefix; else the prefix before the short name,
    // with a long name's package path and "/" in front.
    static FString MakeSafeLevelName(FName LevelName, const UWorld* World);

    bool bLoading = false;
    bool bMakeVisibleAfterLoad = false;
    bool bShouldBlock = false;
    TWeakObjectPtr<ULevelStreaming> Level;
    FName LevelName;
    FLatentActionInfo LatentInfo;
};
