// A level that may be streamed into a world: the package it comes from, the state the world
// should bring it to, and the level once it has loaded. The world's streaming update
// (UWorld::UpdateLevelStreaming, UWorld::FlushLevelStreaming) requests the load, adds the
// level to the world when it should be visible, removes it when it should not, and lets the
// previous level go once it is out of the world.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Engine/LatentActionManager.h"
#include "Math/Color.h"
#include "Math/Transform.h"
#include "UObject/AssetPtr.h"
#include "UObject/ClassFlags.h"
#include "UObject/NameTypes.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/WeakObjectPtrTemplates.h"

class ALevelStreamingVolume;
class ULevel;
class UPackage;
class UWorld;

class ULevelStreaming : public UObject
{
    VT_DECLARE_CLASS(ULevelStreaming, UObject, CLASS_Abstract, 0, "/Script/Engine", "Engine")
public:
    explicit ULevelStreaming(const FObjectInitializer& ObjectInitializer);

    // ---- fields ----

    // Deprecated package name; converted to WorldAsset on load.
    FName PackageName;
    // The level's world as an object path ("/Game/Maps/Sub.Sub") with a cached weak pointer.
    FAssetPtr WorldAsset;
    // Package to load the level from when it differs from the world asset's package
    // (instances, play-in-editor copies); None otherwise.
    FName PackageNameToLoad;
    // Packages of the level's level-of-detail variants.
    TArray<FName> LODPackageNames;
    // The names those packages had before play-in-editor names were applied.
    TArray<FName> LodSourcePackageNames;
    // Placement of the level in the world.
    FTransform LevelTransform;

    // The flag word, one field per flag.
    bool bLoadRequestPending = false;
    // The package does not exist; the level is never requested again.
    bool bLoadFailed = false;
    bool bShouldBeVisibleInEditor = true;
    bool bLocked = false;
    bool bShouldBeLoaded = false;
    bool bShouldBeVisible = false;
    bool bShouldBlockOnLoad = false;
    // The next streaming update drops the level from the world and this entry from its list.
    bool bUnloadAndRemoveRequested = false;
    bool bDrawOnLevelStatusMap = true;

    // Deprecated editor colour.
    FColor DrawColor;
    FLinearColor LevelColor = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The volumes that control this level.
    TArray<ALevelStreamingVolume*> EditorStreamingVolumes;
    // Seconds a volume-driven unload waits after the previous one.
    float MinTimeBetweenVolumeUnloadRequests = 2.0f;
    // Game time of the last volume-driven unload request.
    float LastVolumeUnloadTime = 0.0f;
    TArray<FString> Keywords;
    // -1 for none.
    int32 CurrentLodIndex = -1;

    // Raised on the level's transitions, without parameters.
    FMulticastScriptDelegate OnLevelLoaded;
    FMulticastScriptDelegate OnLevelUnloaded;
    FMulticastScriptDelegate OnLevelShown;
    FMulticastScriptDelegate OnLevelHidden;

    // The loaded level, if any.
    ULevel* LoadedLevel = nullptr;
    // The previously loaded level, held until it is out of the world.
    ULevel* PendingUnloadLevel = nullptr;

    // ---- predicates (virtual slots in this order) ----

    virtual bool WantsLoaded() const;
    virtual bool WantsVisible() const;
    virtual bool IsAlwaysResident() const;

    // ---- object ----

    // The outer world; null for class-default objects and archetypes.
    UWorld* GetWorld() const override;
    // Tagged properties, then the world asset's path.
    void Serialize(FArchive& Ar) override;
    // Converts the deprecated package name and colour.
    void PostLoad() override;

    // ---- names ----

    // The streaming level of the level's owning world whose LoadedLevel is Level; null for a
    // null level, a level without owning world, or no match.
    static ULevelStreaming* FindForLevel(const ULevel* Level);
    // The package part of the world asset's object path.
    FString GetLevelPackageName() const;
    // The same as a name; None when empty.
    FName GetLevelPackageFName() const;
    // The world asset becomes "<package>.<short name of package>", its cached pointer cleared.
    void SetLevelPackage(FName InPackageName);
    // The LOD package at CurrentLodIndex, else the world asset's package name.
    FName GetActiveLodPackage() const;
    // PackageNameToLoad outside the LOD range; else the LOD source name at that index, or None.
    FName GetActiveLodSourcePackage() const;
    // Renames the world asset and LOD packages to their play-in-editor forms.
    void ApplyPlayInEditorNames(int32 PlayInEditorInstance);

    // ---- script-callable ----

    // A transient copy of this streaming level under a unique package name, added to the
    // world's list; null without a world or when that name is in use.
    ULevelStreaming* CreateInstance(const FString& UniqueInstanceName);
    bool IsLevelLoaded() const { return LoadedLevel != nullptr; }
    bool IsLevelVisible() const;

    // ---- loading ----

    // Starts (or completes at once) loading the level for PersistentWorld. False when the load
    // failed or a previous level is still pending unload.
    bool RequestLoad(UWorld* PersistentWorld, bool bAllowLevelLoadRequests, bool bBlockOnLoad);
    // Completion of the asynchronous load: the loaded package, or null.
    void OnAsyncLevelLoaded(FName InPackageName, UPackage* LoadedPackage);
    // The current level moves to PendingUnloadLevel; Level becomes the loaded level.
    void AssignLoadedLevel(ULevel* Level);
    // Hands the pending unload level to the unload queue once it is out of the world.
    void ReleasePendingUnloadLevel(UWorld* PersistentWorld);

    // Raise OnLevelLoaded/OnLevelUnloaded (OnLevelShown/OnLevelHidden) on every streaming
    // level of World whose world-asset package is LevelPackageName.
    static void BroadcastLoadedEvents(UWorld* World, FName LevelPackageName, bool bLoaded);
    static void BroadcastVisibilityEvents(UWorld* World, FName LevelPackageName, bool bVisible);

    // Engine file version below which LevelColor is taken from DrawColor on load.
    static constexpr int32 VersionLevelColor = 386;
};

// Loaded and visible as requested by the server and scripts; the initial state comes from the
// map.
class ULevelStreamingVazaza : public ULevelStreaming
{
    VT_DECLARE_CLASS(ULevelStreamingVazaza, ULevelStreaming, 0, 0, "/Script/Engine", "Engine")
public:
    explicit ULevelStreamingVazaza(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    bool bInitiallyLoaded = false;
    bool bInitiallyVisible = false;

    bool WantsLoaded() const override;
    bool WantsVisible() const override;
    // In a game world the requested state starts from the initial one.
    void PostLoad() override;
};

// Always loaded; visible as the base decides.
class ULevelStreamingAlwaysLoaded : public ULevelStreaming
{
    VT_DECLARE_CLASS(ULevelStreamingAlwaysLoaded, ULevelStreaming, 0, 0, "/Script/Engine", "Engine")
public:
    explicit ULevelStreamingAlwaysLoaded(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    bool IsAlwaysResident() const override;
};

// The streaming level that holds a world's committed persistent level after a map change:
// always loaded and visible.
class ULevelStreamingPersistent : public ULevelStreaming
{
    VT_DECLARE_CLASS(ULevelStreamingPersistent, ULevelStreaming, 0, 0, "/Script/Engine", "Engine")
public:
    explicit ULevelStreamingPersistent(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    bool WantsLoaded() const override { return true; }
    bool WantsVisible() const override { return true; }
};

// Places a level's contents by Transform: texture-instance centres and the root components of
// its unattached actors. Nothing for a transform within 1e-4 of the identity.
void TransformLevelContents(ULevel* Level, const FTransform& Transform);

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
    // The script's latent info; the callback target is held weakly.
    FName ExecutionFunction;
    int32 OutputLink = -1;
    int32 CallbackUUID = -1;
    TWeakObjectPtr<UObject> CallbackTarget;
};
