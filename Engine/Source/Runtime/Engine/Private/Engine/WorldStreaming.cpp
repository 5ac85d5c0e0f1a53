// The world's side of level streaming: the per-frame update that brings each streaming level
// to its requested state, adding and removing levels, the unload queue, play-in-editor
// package names, and the streaming volumes that switch levels by player position.
#include "Engine/World.h"

#include "Components/SceneComponent.h"
#include "Engine/Level.h"
#include "Engine/LevelStreaming.h"
#include "Engine/LevelStreamingVolume.h"
#include "GameFramework/Actor.h"
#include "GameFramework/PlayerController.h"
#include "Logging/LogMacros.h"
#include "UObject/AsyncLoading.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

// This map and bSuppressLevelUnloads are static, so all worlds share them.
TMap<FName, TWeakObjectPtr<UWorld>> UWorld::LevelStreamingOwningWorld;
// While true, QueueLevelUnload ignores requests. Levels already queued are still processed.
bool UWorld::bSuppressLevelUnloads = false;

namespace
{
// Levels queued for unloading, oldest first.
TArray<TWeakObjectPtr<ULevel>>& LevelUnloadQueue()
{
    // A function-local static, so every world shares one queue, built on first use. Weak entries
    // let a level destroyed while queued read as null, and ProcessLevelUnloadQueue then skips it.
    static TArray<TWeakObjectPtr<ULevel>> Queue;
    return Queue;
}

// BuildPIEPrefix starts with this text, and MakePlayInEditorPackageName checks for it so names are
// not prefixed twice.
const TCHAR* const PIEPackagePrefix = TEXT("VTDPIE");

// Tells the server, through every local player's controller, that a level was shown or
// hidden here.
void NotifyLevelVisibility(UWorld& World, ULevel& Level, bool bVisible)
{
    // The level's outermost package name identifies it to the server. Only local controllers send
    // the update.
    const FName PackageName = Level.GetOutermost()->GetFName();
    for (int32 Index = 0; Index < World.PlayerControllerRefs.Num(); ++Index)
    {
        APlayerController* const Controller = World.PlayerControllerRefs[Index].Get();
        if (Controller != nullptr && Controller->IsLocalController())
        {
            Controller->ServerUpdateLevelVisibility(PackageName, bVisible);
        }
    }
}

// The streaming levels of a world, skipping entries of other classes.
template <class TFunc>
void ForEachStreamingLevel(const UWorld& World, TFunc&& Func)
{
    // A copy: the callee may change the list.
    const TArray<UObject*> Entries = World.StreamingLevels;
    for (UObject* Entry : Entries)
    {
        if (ULevelStreaming* Streaming = Cast<ULevelStreaming>(Entry))
        {
            Func(*Streaming);
        }
    }
}
} // namespace

// ---------------------------------------------------------------- adding and removing levels

void UWorld::AddToWorld(ULevel* Level, const FTransform& LevelTransform)
{
    // Ignores null levels and levels already in the world. Order matters: the level is owned and
    // placed, appended, its actors registered, the server told, and only then marked visible, with
    // the pending flag cleared last.
    if (Level == nullptr || HasLevel(Level))
    {
        return;
    }
    Level->bVisibilityRequestPending = true;
    Level->OwningWorld = this;
    // The flag stops a level that is removed and added again from being moved twice.
    // LevelTransform is ignored on every add after the first.
    if (!Level->bAlreadyMovedActors)
    {
        TransformLevelContents(Level, LevelTransform);
        Level->bAlreadyMovedActors = true;
    }
    // Appending before registration means Levels and HasLevel already include the level while its
    // actors register.
    AppendLevel(Level);
    for (int32 Index = 0; Index < Level->Actors.Num(); ++Index)
    {
        if (AActor* Actor = Level->Actors[Index]; Actor != nullptr && !Actor->IsPendingKill())
        {
            Actor->IncrementalRegisterComponents(0);
        }
    }
    NotifyLevelVisibility(*this, *Level, true);
    Level->bIsVisible = true;
    Level->bVisibilityRequestPending = false;
    ULevelStreaming::BroadcastVisibilityEvents(this, Level->GetOutermost()->GetFName(), true);
}

void UWorld::RemoveFromWorld(ULevel* Level)
{
    // The persistent level is never removed. A level not in Levels is only marked invisible: no
    // components are unregistered and no events fire.
    if (Level == nullptr || Level == PersistentLevel)
    {
        return;
    }
    const int32 Index = FindLevelIndex(Level);
    if (Index == INDEX_NONE)
    {
        Level->bIsVisible = false;
        return;
    }
    // Components of every actor are unregistered, including pending-kill ones that AddToWorld
    // skipped.
    for (int32 ActorIndex = 0; ActorIndex < Level->Actors.Num(); ++ActorIndex)
    {
        if (AActor* Actor = Level->Actors[ActorIndex])
        {
            Actor->UnregisterAllComponents();
        }
    }
    NotifyLevelVisibility(*this, *Level, false);
    // RemoveAt keeps the order of the remaining levels, so every level after this one moves down
    // one index.
    Levels.RemoveAt(Index);
    // If the current level leaves, the persistent level becomes current.
    if (CurrentLevel == Level)
    {
        CurrentLevel = PersistentLevel;
    }
    Level->bIsVisible = false;
    OnLevelsChanged.Broadcast();
    FWorldDelegates::LevelRemovedFromWorld.Broadcast(Level, this);
    ULevelStreaming::BroadcastVisibilityEvents(this, Level->GetOutermost()->GetFName(), false);
}

bool UWorld::AreAlwaysLoadedLevelsLoaded() const
{
    // Fails on any always-resident entry whose level is not loaded and visible. A world with no
    // such entries answers true.
    for (UObject* Entry : StreamingLevels)
    {
        const ULevelStreaming* const Streaming = Cast<ULevelStreaming>(Entry);
        if (Streaming != nullptr && Streaming->IsAlwaysResident()
            && (Streaming->LoadedLevel == nullptr || !Streaming->LoadedLevel->bIsVisible))
        {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- unload queue

void UWorld::QueueLevelUnload(ULevel* Level)
{
    if (Level == nullptr || bSuppressLevelUnloads)
    {
        return;
    }
    // AddUnique keeps each level in the queue once.
    LevelUnloadQueue().AddUnique(TWeakObjectPtr<ULevel>(Level));
}

void UWorld::CancelLevelUnload(ULevel* Level)
{
    // Has no effect on a level that is not queued.
    LevelUnloadQueue().Remove(TWeakObjectPtr<ULevel>(Level));
}

void UWorld::ProcessLevelUnloadQueue()
{
    // The queue is copied and emptied before the loop, so levels queued during processing wait for
    // the next call. A level that is visible again is dropped from the queue, not retried. For
    // example, with A visible and B hidden, B's objects lose RF_Standalone and A simply leaves the
    // queue.
    TArray<TWeakObjectPtr<ULevel>> Queued = LevelUnloadQueue();
    LevelUnloadQueue().Empty();
    for (const TWeakObjectPtr<ULevel>& Entry : Queued)
    {
        ULevel* const Level = Entry.Get();
        if (Level == nullptr || Level->bIsVisible)
        {
            continue;
        }
        // The package and everything in it go at the next collection.
        UPackage* const Package = Level->GetOutermost();
        TArray<UObject*> Inner;
        // The true includes nested objects, so objects whose outer is another object in the
        // package lose the flag too.
        CollectObjectsWithOuter(Package, Inner, true);
        for (UObject* Object : Inner)
        {
            Object->ClearFlags(RF_Standalone);
        }
        Package->ClearFlags(RF_Standalone);
    }
}

// ---------------------------------------------------------------- play-in-editor names

FString UWorld::BuildPIEPrefix(int32 PlayInEditorInstance)
{
    // For example, instance 2 gives VTDPIE_2_.
    return FString::Printf(TEXT("%s_%d_"), PIEPackagePrefix, PlayInEditorInstance);
}

FString UWorld::MakePlayInEditorPackageName(const FString& InPackageName, int32 PlayInEditorInstance)
{
    // The prefix goes before the short name, after the last slash. For example, /Game/Maps/Town
    // with instance 1 gives /Game/Maps/VTDPIE_1_Town. A name without a slash is prefixed whole.
    const int32 Slash = InPackageName.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
    const FString Path = Slash == INDEX_NONE ? FString() : InPackageName.Left(Slash + 1);
    const FString Short = Slash == INDEX_NONE ? InPackageName : InPackageName.Mid(Slash + 1);
    // A short name that already has the prefix comes back unchanged, so applying this twice equals
    // applying it once.
    if (Short.StartsWith(PIEPackagePrefix))
    {
        return InPackageName;
    }
    return Path + BuildPIEPrefix(PlayInEditorInstance) + Short;
}

FString UWorld::StripPlayInEditorPrefix(const FString& InPackageName) const
{
    // A world without a prefix returns names unchanged.
    if (StreamingLevelsPrefix.IsEmpty())
    {
        return InPackageName;
    }
    const int32 Slash = InPackageName.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
    const FString Path = Slash == INDEX_NONE ? FString() : InPackageName.Left(Slash + 1);
    const FString Short = Slash == INDEX_NONE ? InPackageName : InPackageName.Mid(Slash + 1);
    // Only this world's own prefix is stripped. For example, with VTDPIE_1_,
    // /Game/Maps/VTDPIE_1_Town becomes /Game/Maps/Town, while a name carrying another instance's
    // prefix is left as is.
    return Short.StartsWith(StreamingLevelsPrefix) ? Path + Short.Mid(StreamingLevelsPrefix.Len()) : InPackageName;
}

UWorld* UWorld::DuplicateLevelForPIE(FName InPackageName)
{
    // The game has no editor worlds to copy from.
    (void)InPackageName;
    return nullptr;
}

// ---------------------------------------------------------------- the streaming update

namespace
{
// One streaming level's step towards its requested state. True while a load is pending.
bool UpdateStreamingLevel(UWorld& World, ULevelStreaming& Streaming, bool bBlockOnLoad)
{
    // A removal request overrides loading, and unloading all streaming levels forces no load.
    // Visibility needs the level to be loaded, and bShowAllStreamingLevels makes every
    // wanted-loaded level visible.
    const bool bRemove = Streaming.bUnloadAndRemoveRequested;
    const bool bWantsLoaded = !bRemove && !World.bUnloadAllStreamingLevels && Streaming.WantsLoaded();
    const bool bWantsVisible = bWantsLoaded && (World.bShowAllStreamingLevels || Streaming.WantsVisible());

    Streaming.ReleasePendingUnloadLevel(&World);

    if (bWantsLoaded)
    {
        // Loads run only when AllowLevelLoadOverride is nonzero. The load blocks if either the
        // caller or the streaming level asks for it.
        const bool bAllowLoads = World.AllowLevelLoadOverride != 0;
        Streaming.RequestLoad(&World, bAllowLoads, bBlockOnLoad || Streaming.bShouldBlockOnLoad);
        // A level of another LOD replaced the loaded one: the old one leaves the world.
        Streaming.ReleasePendingUnloadLevel(&World);
    }

    if (ULevel* const Level = Streaming.LoadedLevel)
    {
        // Visibility is settled first, so a level that is both unwanted and visible is removed
        // from the world and then released in this same call.
        if (bWantsVisible && !World.HasLevel(Level))
        {
            World.AddToWorld(Level, Streaming.LevelTransform);
        }
        else if (!bWantsVisible && World.HasLevel(Level))
        {
            World.RemoveFromWorld(Level);
        }
        // The persistent level stays assigned here, because RemoveFromWorld never takes it out of
        // the world.
        if (!bWantsLoaded && !World.HasLevel(Level))
        {
            Streaming.AssignLoadedLevel(nullptr);
            if (Streaming.OnLevelUnloaded.Num() > 0)
            {
                Streaming.OnLevelUnloaded.Broadcast(nullptr);
            }
            Streaming.ReleasePendingUnloadLevel(&World);
        }
    }
    // FlushLevelStreaming uses this result to decide whether to flush async loading.
    return Streaming.bLoadRequestPending;
}
} // namespace

void UWorld::UpdateLevelStreaming()
{
    // A frozen world skips both the level updates and the unload queue.
    if (bStreamingFrozen)
    {
        return;
    }
    for (int32 Index = 0; Index < StreamingLevels.Num(); ++Index)
    {
        ULevelStreaming* const Streaming = Cast<ULevelStreaming>(StreamingLevels[Index]);
        if (Streaming == nullptr)
        {
            continue;
        }
        UpdateStreamingLevel(*this, *Streaming, false);
        // An entry is dropped once removal is requested and nothing is loaded, pending unload or
        // loading. Index-- makes the loop visit the entry that shifts into this slot.
        if (Streaming->bUnloadAndRemoveRequested && Streaming->LoadedLevel == nullptr
            && Streaming->PendingUnloadLevel == nullptr && !Streaming->bLoadRequestPending)
        {
            StreamingLevels.RemoveAt(Index--);
        }
    }
    // The queue is processed once per update, after every streaming level has taken its step.
    ProcessLevelUnloadQueue();
}

void UWorld::FlushLevelStreaming(bool bOnlyVisibility)
{
    // Loads requested here complete before the next pass; a few passes settle levels whose
    // previous level had to leave the world first.
    (void)bOnlyVisibility;
    // Runs at most four passes and stops after a pass with no pending load, but never before the
    // second pass. For example, with no loads at all, passes 0 and 1 run and then the loop breaks.
    // Loads still pending after pass 3 are left unfinished.
    for (int32 Pass = 0; Pass < 4; ++Pass)
    {
        bool bPending = false;
        for (int32 Index = 0; Index < StreamingLevels.Num(); ++Index)
        {
            ULevelStreaming* const Streaming = Cast<ULevelStreaming>(StreamingLevels[Index]);
            if (Streaming == nullptr)
            {
                continue;
            }
            bPending |= UpdateStreamingLevel(*this, *Streaming, true);
            if (Streaming->bUnloadAndRemoveRequested && Streaming->LoadedLevel == nullptr
                && Streaming->PendingUnloadLevel == nullptr && !Streaming->bLoadRequestPending)
            {
                StreamingLevels.RemoveAt(Index--);
            }
        }
        if (bPending)
        {
            FlushAsyncLoading();
        }
        else if (Pass > 0)
        {
            break;
        }
    }
    ProcessLevelUnloadQueue();
}

// ---------------------------------------------------------------- streaming volumes

void UWorld::UpdateStreamingVolumes(const FVector* OverrideViewLocation)
{
    // A positive delay counts down one call at a time: a delay of 2 skips two calls and runs on
    // the third. A delay of -1 turns volumes off.
    if (StreamingVolumeUpdateDelay > 0)
    {
        --StreamingVolumeUpdateDelay;
        return;
    }
    if (StreamingVolumeUpdateDelay == -1)
    {
        return;
    }

    // Each level with at least one usable volume, once; and whether its first usable volume
    // lets volumes unload it.
    struct FVolumeLevel
    {
        ULevelStreaming* Streaming = nullptr;
        TArray<ALevelStreamingVolume*> Volumes;
        bool bUnloadableByVolumes = false;
        // Set once some player's view lies inside one of the level's volumes. Settings then holds
        // the OR of those volumes' usages.
        bool bFoundSettings = false;
        FStreamingVolumeSettings Settings;
    };
    TArray<FVolumeLevel> VolumeLevels;
    for (UObject* Entry : StreamingLevels)
    {
        ULevelStreaming* const Streaming = Cast<ULevelStreaming>(Entry);
        if (Streaming == nullptr)
        {
            continue;
        }
        FVolumeLevel Collected;
        Collected.Streaming = Streaming;
        for (ALevelStreamingVolume* Volume : Streaming->EditorStreamingVolumes)
        {
            if (Volume == nullptr || Volume->bEditorPreVisOnly || Volume->bDisabled)
            {
                continue;
            }
            if (Collected.Volumes.Num() == 0)
            {
                Collected.bUnloadableByVolumes = Volume->StreamingUsage != SVB_BlockingOnLoad;
            }
            Collected.Volumes.Add(Volume);
        }
        if (Collected.Volumes.Num() > 0)
        {
            VolumeLevels.Add(Collected);
        }
    }

    if (VolumeLevels.Num() == 0)
    {
        return;
    }

    // NumControllers counts live player controllers. NumUsingVolumes counts those that drive
    // streaming volumes.
    int32 NumControllers = 0;
    int32 NumUsingVolumes = 0;
    for (const TWeakObjectPtr<APlayerController>& Ref : PlayerControllerRefs)
    {
        APlayerController* const Controller = Ref.Get();
        if (Controller == nullptr)
        {
            continue;
        }
        ++NumControllers;
        if (!Controller->bDrivesStreamingVolumes)
        {
            continue;
        }
        ++NumUsingVolumes;
        FVector ViewLocation(0.f);
        // An override location replaces every player's view point, so all players test the same
        // point.
        if (OverrideViewLocation != nullptr)
        {
            ViewLocation = *OverrideViewLocation;
        }
        else
        {
            FRotator ViewRotation(0.f);
            Controller->GetPlayerViewPoint(ViewLocation, ViewRotation);
        }
        // Whether each volume holds this player's view, asked once per volume.
        TMap<ALevelStreamingVolume*, bool> Encompassed;
        for (FVolumeLevel& Level : VolumeLevels)
        {
            // A level whose settings already have every flag enabled, from an earlier player, is
            // skipped.
            if (Level.bFoundSettings && Level.Settings.AllSettingsEnabled())
            {
                continue;
            }
            FStreamingVolumeSettings Settings = Level.Settings;
            for (ALevelStreamingVolume* Volume : Level.Volumes)
            {
                bool bInside = false;
                if (const bool* Known = Encompassed.Find(Volume))
                {
                    bInside = *Known;
                }
                else
                {
                    bInside = Volume->EncompassesPoint(ViewLocation);
                    Encompassed.Add(Volume, bInside);
                }
                if (bInside)
                {
                    // Settings starts from the level's stored value, so usages accumulate by OR
                    // across volumes and across players.
                    Settings |= FStreamingVolumeSettings(uint8(Volume->StreamingUsage));
                    Level.Settings = Settings;
                    Level.bFoundSettings = true;
                    if (Settings.AllSettingsEnabled())
                    {
                        break;
                    }
                }
            }
        }
    }

    // With no player driving volumes, no level's flags change and nothing is sent.
    if (NumUsingVolumes == 0)
    {
        return;
    }
    const float Now = GetTimeSeconds();
    for (FVolumeLevel& Level : VolumeLevels)
    {
        ULevelStreaming& Streaming = *Level.Streaming;
        const bool bWasLoaded = Streaming.bShouldBeLoaded;
        const bool bWasVisible = Streaming.bShouldBeVisible;
        const bool bWasBlocking = Streaming.bShouldBlockOnLoad;
        const int32 WasLod = Streaming.CurrentLodIndex;
        if (Level.bFoundSettings)
        {
            // Being inside any volume means load. Visibility changes only when a volume's usage
            // affects it, and blocking is copied as is.
            Streaming.bShouldBeLoaded = true;
            if (Level.Settings.bAffectsVisibility)
            {
                Streaming.bShouldBeVisible = Level.Settings.bShouldBeVisible;
            }
            Streaming.bShouldBlockOnLoad = Level.Settings.bShouldBlockOnLoad;
        }
        else if (Level.bUnloadableByVolumes)
        {
            // Volumes unload a level only when the minimum time has passed since their last
            // unload, or when the last-unload time is below 0.1, which counts as never. For
            // example, with a minimum of 5, a last unload at 10 and now at 13, nothing happens; at
            // 16 the level unloads.
            if ((Now - Streaming.LastVolumeUnloadTime > Streaming.MinTimeBetweenVolumeUnloadRequests
                 || Streaming.LastVolumeUnloadTime < 0.1f)
                && NumControllers > 0)
            {
                Streaming.bShouldBeLoaded = false;
                Streaming.bShouldBeVisible = false;
                Streaming.LastVolumeUnloadTime = Now;
            }
        }
        // Any change is sent to every live player controller, not only to those that drive
        // volumes.
        if (bWasLoaded != Streaming.bShouldBeLoaded || bWasVisible != Streaming.bShouldBeVisible
            || bWasBlocking != Streaming.bShouldBlockOnLoad || WasLod != Streaming.CurrentLodIndex)
        {
            const FName PackageName = Streaming.GetLevelPackageFName();
            for (const TWeakObjectPtr<APlayerController>& Ref : PlayerControllerRefs)
            {
                if (APlayerController* const Controller = Ref.Get())
                {
                    Controller->ClientUpdateLevelStreamingStatus(PackageName, Streaming.bShouldBeLoaded,
                                                                 Streaming.bShouldBeVisible,
                                                                 Streaming.bShouldBlockOnLoad,
                                                                 Streaming.CurrentLodIndex);
                }
            }
        }
    }
}

// ---------------------------------------------------------------- placing a level

void TransformLevelContents(ULevel* Level, const FTransform& Transform)
{
    // A transform within 0.0001 of identity leaves the level untouched.
    if (Level == nullptr || Transform.NearlyEquals(FTransform::Identity, 0.0001f))
    {
        return;
    }
    for (auto& Pair : Level->StaticTextureInstances)
    {
        for (FStreamableTextureInstance& Instance : Pair.Value)
        {
            // Texture bounds origins move with the level so they stay over their actors.
            Instance.BoundsOrigin = Transform.TransformPosition(Instance.BoundsOrigin);
        }
    }
    const FQuat LevelRotation = Transform.GetRotation();
    for (int32 Index = 0; Index < Level->Actors.Num(); ++Index)
    {
        AActor* const Actor = Level->Actors[Index];
        // Only unattached actors with a root component move. Attached actors follow their parent,
        // and actors without a root component stay put.
        if (Actor == nullptr || Actor->GetAttachParentActor() != nullptr || Actor->RootComponent == nullptr)
        {
            continue;
        }
        USceneComponent* const Root = Actor->RootComponent;
        // The location takes the full transform, scale included. The rotation is only composed
        // with the level's rotation, and the actor's scale is left as is.
        const FVector NewLocation = Transform.TransformPosition(Root->RelativeLocation);
        const FQuat NewRotation = LevelRotation * Root->RelativeRotation.Quaternion();
        Root->SetRelativeLocationAndRotation(NewLocation, NewRotation.ToRotator(), false);
    }
}
