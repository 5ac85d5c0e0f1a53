// Pending map changes: the packages of the next map load in the background while the world
// keeps running, and the commit swaps the loaded persistent level in as a streaming level of
// the running world instead of loading a new world.
//
// A level's load completion finds its context again by the context's handle, never by a
// pointer: the context may have gone (or been replaced) by the time the package arrives. A load
// that fails, or a package without a level, still counts as arrived with a null entry, so the
// commit never waits for a level that cannot come.
#include "Engine/Engine.h"

#include "Engine/Level.h"
#include "Engine/LevelStreaming.h"
#include "Engine/World.h"
#include "GameFramework/GameMode.h"

#include "UObject/AsyncLoading.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

namespace
{
constexpr uint32 MapChangeKeepFlags = 0x804;
// The override of level loading a committed map change leaves in the world.
constexpr int32 CommittedLevelLoadOverride = 3;

UWorld* FindLevelWorld(UPackage* Package)
{
    UWorld* World = UWorld::FindPackageWorld(Package);
    if (World == nullptr)
    {
        UObjectRedirector* Redirector = nullptr;
        World = UWorld::FindPackageWorldViaRedirector(Package, Redirector);
    }
    return World;
}

ULevelStreaming* FindStreamingLevel(UWorld* World, FName PackageName)
{
    for (UObject* Object : World->StreamingLevels)
    {
        ULevelStreaming* Streaming = Cast<ULevelStreaming>(Object);
        if (Streaming != nullptr && Streaming->GetLevelPackageFName() == PackageName)
        {
            return Streaming;
        }
    }
    return nullptr;
}
}

// Starts one asynchronous package load per name and returns at once. Each completion runs later,
// on whatever tick the package arrives, and appends one entry to LoadedLevelsForPendingMapChange.
// The commit is ready when that list is as long as LevelsToLoadForPendingMapChange.
bool UEngine::PrepareMapChange(FWorldContext& WorldContext, const TArray<FName>& LevelNames)
{
    UWorld* World = WorldContext.World();
    if (World != nullptr)
    {
        World->bStreamingFrozen = false;
    }
    // Unfreezing streaming comes before the in-progress check, so a request that is refused still
    // leaves the world's streaming unfrozen.
    if (IsPreparingMapChange(WorldContext))
    {
        WorldContext.PendingMapChangeFailureDescription = TEXT("Current map change still in progress");
        return false;
    }

    // A non-empty list is what makes IsPreparingMapChange true. An empty LevelNames starts no
    // loads and returns true, but no map change is being prepared afterwards.
    WorldContext.LevelsToLoadForPendingMapChange = LevelNames;
    if (World != nullptr)
    {
        World->PreparingLevelNames = LevelNames;
    }

    // The lambda captures the handle by value, not the context reference, so a completion never
    // touches a context that is gone.
    const FName ContextHandle = WorldContext.ContextHandle;
    for (const FName& LevelName : LevelNames)
    {
        LoadPackageAsync(LevelName.ToString(), FAsyncLoadCompletion::CreateLambda([this, ContextHandle](FName PackageName, UPackage* Package) {
            FWorldContext* Context = nullptr;
            // The search runs over every context but keeps only the first one whose handle
            // matches.
            for (FWorldContext* Candidate : WorldList)
            {
                if (Context == nullptr && Candidate->ContextHandle == ContextHandle)
                {
                    Context = Candidate;
                }
            }
            if (Context == nullptr)
            {
                Context = &CreateNewWorldContext(EWorldContextType::None);
            }
            ULevel* Level = nullptr;
            if (Package != nullptr)
            {
                // A package whose world cannot be found, or whose world has no persistent level,
                // records a failure description. Its null entry is still appended below.
                UWorld* LevelWorld = FindLevelWorld(Package);
                Level = LevelWorld != nullptr ? LevelWorld->PersistentLevel : nullptr;
                if (Level == nullptr)
                {
                    Context->PendingMapChangeFailureDescription =
                        FString::Printf(TEXT("Couldn't find level in package %s"), *Package->GetName());
                }
            }
            // Entries are appended in completion order, not request order. CommitMapChange
            // therefore finds the persistent level by package name rather than by position.
            Context->LoadedLevelsForPendingMapChange.Add(Level);
        }));
    }
    return true;
}

void UEngine::ConditionalCommitMapChange(FWorldContext& WorldContext)
{
    // Committing only happens when the flag is set and levels are listed. For example, a flag that
    // is set with no preparation in progress is left set.
    if (!WorldContext.bShouldCommitPendingMapChange || !IsPreparingMapChange(WorldContext))
    {
        return;
    }
    // If some packages are still outstanding, this blocks on async loading so the completions can
    // run before the commit checks the counts.
    if (WorldContext.LoadedLevelsForPendingMapChange.Num() != WorldContext.LevelsToLoadForPendingMapChange.Num())
    {
        WaitForAsyncLoading();
    }
    CommitMapChange(WorldContext);
    // The flag is cleared whatever CommitMapChange returns, so a commit that fails is not retried
    // on every tick.
    WorldContext.bShouldCommitPendingMapChange = false;
}

bool UEngine::CommitMapChange(UWorld* InWorld)
{
    return CommitMapChange(GetWorldContextFromWorldChecked(InWorld));
}

bool UEngine::CommitMapChange(FWorldContext& WorldContext)
{
    if (!IsPreparingMapChange(WorldContext))
    {
        WorldContext.PendingMapChangeFailureDescription = TEXT("No map change is being prepared");
        return false;
    }
    // If a listed level has not arrived yet, the commit refuses and keeps all the pending state,
    // so a later call can try again.
    if (WorldContext.LoadedLevelsForPendingMapChange.Num() != WorldContext.LevelsToLoadForPendingMapChange.Num())
    {
        WorldContext.PendingMapChangeFailureDescription = TEXT("Map change is not ready yet");
        return false;
    }
    UWorld* World = WorldContext.World();
    if (World == nullptr)
    {
        return false;
    }
    const TArray<FName> RequestedNames = WorldContext.LevelsToLoadForPendingMapChange;
    // Index 0 exists because IsPreparingMapChange has just required a non-empty list. The first
    // requested name is taken to be the new persistent map.
    const FName FirstName = RequestedNames[0];

    if (World->AuthorityGameMode != nullptr)
    {
        // The game mode is told the map being left. That is the package of the first persistent
        // streaming level, or, when there is none, the package that holds the world's persistent
        // level.
        FString CurrentMapName;
        for (UObject* Object : World->StreamingLevels)
        {
            if (Object != nullptr && Object->IsA(ULevelStreamingPersistent::StaticClass()))
            {
                CurrentMapName = static_cast<ULevelStreaming*>(Object)->GetLevelPackageName();
                break;
            }
        }
        if (CurrentMapName.IsEmpty() && World->PersistentLevel != nullptr)
        {
            CurrentMapName = World->PersistentLevel->GetOutermost()->GetName();
        }
        World->AuthorityGameMode->PreCommitMapChange(CurrentMapName, FirstName.ToString());
    }

    // Streaming levels that a queued update wants loaded or visible survive the collections
    // below; only those this commit roots are released at its end.
    TArray<UObject*> KeptAlive;
    for (TObjectIterator<ULevelStreaming> It; It; ++It)
    {
        ULevelStreaming* Streaming = *It;
        for (const FLevelStreamingStatus& Update : WorldContext.PendingLevelStreamingStatusUpdates)
        {
            if (Update.PackageName == Streaming->GetLevelPackageFName() && (Update.bShouldBeLoaded || Update.bShouldBeVisible)
                && !Streaming->HasAnyFlags(RF_RootSet))
            {
                Streaming->AddToRoot();
                KeptAlive.Add(Streaming);
                // One rooting per streaming level, even if several queued updates name its
                // package.
                break;
            }
        }
    }

    World->PreparingLevelNames.Empty();
    // Every current streaming level is asked to unload and be removed before the collection runs,
    // so the old map's levels can be collected.
    for (UObject* Object : World->StreamingLevels)
    {
        if (ULevelStreaming* Streaming = Cast<ULevelStreaming>(Object))
        {
            Streaming->bUnloadAndRemoveRequested = true;
        }
    }
    CollectGarbage(MapChangeKeepFlags, true);

    World->CommittedPersistentLevelName = FirstName;
    ULevel* PersistentLoaded = nullptr;
    // The first non-null arrived level whose package is named FirstName becomes the new persistent
    // level. Null entries from failed loads are skipped. If no level matches, the streaming object
    // below gets a null LoadedLevel.
    for (ULevel* Level : WorldContext.LoadedLevelsForPendingMapChange)
    {
        if (PersistentLoaded == nullptr && Level != nullptr && Level->GetOutermost()->GetFName() == FirstName)
        {
            PersistentLoaded = Level;
        }
    }
    UPackage* Transient = GetTransientPackageObject();
    FName StreamingName(*FString::Printf(TEXT("LevelStreamingPersistent_%s"), *FirstName.ToString()));
    // The preferred name is LevelStreamingPersistent_ followed by the map name. A unique name is
    // generated only when an object of that name already exists in the transient package, such as
    // one left over from an earlier commit to the same map.
    if (StaticFindObjectFast(ULevelStreamingPersistent::StaticClass(), Transient, StreamingName) != nullptr)
    {
        StreamingName = MakeUniqueObjectName(Transient, ULevelStreamingPersistent::StaticClass(), StreamingName);
    }
    ULevelStreamingPersistent* PersistentStreaming =
        NewObject<ULevelStreamingPersistent>(Transient, ULevelStreamingPersistent::StaticClass(), StreamingName);
    PersistentStreaming->PackageName = FirstName;
    PersistentStreaming->SetLevelPackage(FirstName);
    PersistentStreaming->LoadedLevel = PersistentLoaded;
    World->StreamingLevels.Add(PersistentStreaming);
    // If the loaded level came with a world of its own, that world's streaming levels are appended
    // here too. The sublevels of the new map then stream in the running world.
    if (PersistentLoaded != nullptr && PersistentLoaded->OwningWorld != nullptr && PersistentLoaded->OwningWorld != World)
    {
        for (UObject* Object : PersistentLoaded->OwningWorld->StreamingLevels)
        {
            World->StreamingLevels.Add(Object);
        }
    }

    // This runs after the appends above, so it covers the new persistent entry and any copied
    // sublevels. Only entries whose package is among the requested names are set to load and show.
    for (UObject* Object : World->StreamingLevels)
    {
        ULevelStreaming* Streaming = Cast<ULevelStreaming>(Object);
        if (Streaming != nullptr && RequestedNames.Contains(Streaming->GetLevelPackageFName()))
        {
            Streaming->bShouldBeLoaded = true;
            Streaming->bShouldBeVisible = true;
            // Player controllers hear of the new streaming state once they replicate it.
        }
    }

    World->FlushLevelStreaming(true);
    // No audio device has sounds to stop.
    CollectGarbage(MapChangeKeepFlags, true);

    // Queued updates are applied after the first flush and override the load and visibility
    // defaults set above. Updates whose package has no streaming level are dropped, because the
    // queue is emptied either way.
    if (WorldContext.PendingLevelStreamingStatusUpdates.Num() > 0)
    {
        for (const FLevelStreamingStatus& Update : WorldContext.PendingLevelStreamingStatusUpdates)
        {
            if (ULevelStreaming* Streaming = FindStreamingLevel(World, Update.PackageName))
            {
                Streaming->bShouldBeLoaded = Update.bShouldBeLoaded;
                Streaming->bShouldBeVisible = Update.bShouldBeVisible;
                Streaming->CurrentLodIndex = Update.LODIndex;
            }
        }
        WorldContext.PendingLevelStreamingStatusUpdates.Empty();
        World->FlushLevelStreaming(false);
    }
    else
    {
        World->FlushLevelStreaming(true);
    }

    World->AllowLevelLoadOverride = CommittedLevelLoadOverride;

    WorldContext.LevelsToLoadForPendingMapChange.Empty();
    WorldContext.LoadedLevelsForPendingMapChange.Empty();
    WorldContext.PendingMapChangeFailureDescription.Empty();
    if (World->AuthorityGameMode != nullptr)
    {
        World->AuthorityGameMode->PostCommitMapChange();
    }
    // Only the streaming levels rooted at the start of this commit are unrooted. Ones that were
    // already in the root set stay rooted.
    for (UObject* Object : KeptAlive)
    {
        Object->RemoveFromRoot();
    }
    return true;
}

// Updates are queued on the world's context and take effect at the next CommitMapChange, which
// applies them and then empties the queue.
void UEngine::AddPendingLevelStreamingStatusUpdate(UWorld* InWorld, FName PackageName, bool bNewShouldBeLoaded,
                                                   bool bNewShouldBeVisible, int32 LODIndex)
{
    FLevelStreamingStatus Update;
    Update.PackageName = PackageName;
    Update.bShouldBeLoaded = bNewShouldBeLoaded;
    Update.bShouldBeVisible = bNewShouldBeVisible;
    Update.LODIndex = LODIndex;
    GetWorldContextFromWorldChecked(InWorld).PendingLevelStreamingStatusUpdates.Add(Update);
}

bool UEngine::IsPreparingMapChange(FWorldContext& WorldContext)
{
    return WorldContext.LevelsToLoadForPendingMapChange.Num() > 0;
}

bool UEngine::ShouldCommitPendingMapChange(const UWorld* InWorld) const
{
    // The first context whose world pointer equals InWorld decides the answer. If no context
    // matches, the answer is false. A null InWorld matches a context that has no world.
    for (const FWorldContext* Context : WorldList)
    {
        if (Context->World() == InWorld)
        {
            return Context->bShouldCommitPendingMapChange;
        }
    }
    return false;
}

void UEngine::SetShouldCommitPendingMapChange(UWorld* InWorld, bool NewShouldCommitPendingMapChange)
{
    GetWorldContextFromWorldChecked(InWorld).bShouldCommitPendingMapChange = NewShouldCommitPendingMapChange;
}

// Clearing the requested list is what stops IsPreparingMapChange from reporting a change in
// progress. It also drops the commit request and the failure description.
void UEngine::CancelPendingMapChange(FWorldContext& WorldContext)
{
    WorldContext.LevelsToLoadForPendingMapChange.Empty();
    WorldContext.LoadedLevelsForPendingMapChange.Empty();
    WorldContext.PendingMapChangeFailureDescription.Empty();
    WorldContext.bShouldCommitPendingMapChange = false;
    if (UWorld* World = WorldContext.World())
    {
        World->PreparingLevelNames.Empty();
    }
}
