// The engine's record of one world: everything that belongs to it across map changes.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "UObject/NameTypes.h"

#include "Engine/EngineBaseTypes.h"
#include "Engine/SeamlessTravelHandler.h"

class FReferenceCollector;
class UGameInstance;
class UGameViewportClient;
class ULevel;
class UNetDriver;
class UObject;
class UPendingNetGame;
class UWorld;
struct FNetDriverDefinition;

// Packages kept loaded for a map, game type or mutator.
struct FFullyLoadedPackagesInfo
{
    uint8 FullyLoadType = 0;
    FString Tag;
    TArray<FName> PackagesToLoad;
    TArray<UObject*> LoadedObjects;
};

// A level-streaming status change not applied yet.
struct FLevelStreamingStatus
{
    FName PackageName;
    bool bShouldBeLoaded = false;
    bool bShouldBeVisible = false;
    int32 LODIndex = 0;
};

// A net driver created for a context and the definition it was made from.
struct FNamedNetDriver
{
    UNetDriver* NetDriver = nullptr;
    FNetDriverDefinition* NetDriverDef = nullptr;
};

// World types of a context: 0 none (made by a lookup that found nothing), 1 game.
namespace EWorldContextType
{
    constexpr uint8 None = 0;
    constexpr uint8 Game = 1;
}

struct FWorldContext
{
    uint8 WorldType = EWorldContextType::None;
    FSeamlessTravelHandler SeamlessTravel;
    // "Context_%d" with the number of contexts before this one.
    FName ContextHandle;
    // The URL to browse to at the next travel tick; empty when none.
    FString TravelURL;
    uint8 TravelType = 0;
    FURL LastURL;
    FURL LastRemoteURL;
    UPendingNetGame* PendingNetGame = nullptr;
    TArray<FFullyLoadedPackagesInfo> PackagesToFullyLoad;
    TArray<FName> LevelsToLoadForPendingMapChange;
    TArray<ULevel*> LoadedLevelsForPendingMapChange;
    FString PendingMapChangeFailureDescription;
    bool bShouldCommitPendingMapChange = false;
    TArray<UObject*> ObjectReferencers;
    TArray<FLevelStreamingStatus> PendingLevelStreamingStatusUpdates;
    UGameViewportClient* GameViewport = nullptr;
    UGameInstance* OwningGameInstance = nullptr;
    TArray<FNamedNetDriver> ActiveNetDrivers;
    // Variables elsewhere that always hold this context's current world.
    TArray<UWorld**> ExternalReferences;

    // Sets the world and every external reference to it.
    void SetCurrentWorld(UWorld* World);
    UWorld* World() const { return CurrentWorld; }

    // Reports the objects the context keeps alive.
    void AddReferencedObjects(FReferenceCollector& Collector, const UObject* ReferencingObject);

private:
    UWorld* CurrentWorld = nullptr;
};
