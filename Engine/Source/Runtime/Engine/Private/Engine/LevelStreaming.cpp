// Streaming levels: names of the level's packages, the asynchronous load and its completion,
// the hand-over between the loaded and the pending-unload level, and the script events.
#include "Engine/LevelStreaming.h"

#include "Engine/Level.h"
#include "Engine/LevelStreamingVolume.h"
#include "Engine/World.h"
#include "Logging/LogMacros.h"
#include "UObject/AsyncLoading.h"
#include "UObject/CoreStructs.h"
#include "UObject/Linker.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/StringAssetReference.h"
#include "UObject/UObjectGlobals.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogLevelStreaming, Log, VeryVerbose);

namespace
{
// The short name of a package path: what follows its last "/".
FString ShortNameOf(const FString& LongName)
{
    // For "/Game/Maps/Sub" this yields "Sub". A name with no "/" is returned whole.
    const int32 Slash = LongName.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
    return Slash == INDEX_NONE ? LongName : LongName.Mid(Slash + 1);
}

// The path of a package name: what precedes its last "/".
FString PathOf(const FString& LongName)
{
    // For "/Game/Maps/Sub" this yields "/Game/Maps". With no "/" the result is empty, so a caller
    // that appends "/" and a short name gets "/" followed by that short name.
    const int32 Slash = LongName.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
    return Slash == INDEX_NONE ? FString() : LongName.Left(Slash);
}

// Empty text maps to NAME_None rather than to a name built from it, so an unset asset reference
// reads as no package.
FName NameOrNone(const FString& Text)
{
    return Text.IsEmpty() ? FName(NAME_None) : FName(*Text);
}

// Final, public, script-callable.
constexpr uint32 ScriptCallable = 0x00000001u | 0x00020000u | 0x04000000u;

// Broadcasts with no parameters, and only when at least one handler is bound.
void RaiseEvent(FMulticastScriptDelegate& Event)
{
    if (!Event.IsEmpty())
    {
        Event.Broadcast(nullptr);
    }
}
} // namespace

ULevelStreaming::ULevelStreaming(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

// ---------------------------------------------------------------- predicates

bool ULevelStreaming::WantsLoaded() const
{
    // The base streaming level always wants its package loaded. ULevelStreamingVazaza replaces
    // this with its own flag.
    return true;
}

bool ULevelStreaming::WantsVisible() const
{
    const UWorld* World = GetWorld();
    // In a game world, visibility also needs WantsLoaded, so a subclass whose WantsLoaded is false
    // never asks to be shown through this method. Outside game worlds only the editor flag counts.
    if (World != nullptr && World->IsGameWorld())
    {
        return bShouldBeVisible && WantsLoaded();
    }
    return bShouldBeVisibleInEditor;
}

bool ULevelStreaming::IsAlwaysResident() const
{
    // When this returns true, RequestLoad flushes async loading so the level arrives within the
    // same call. Among the classes here, only ULevelStreamingAlwaysLoaded returns true.
    return false;
}

bool ULevelStreamingVazaza::WantsLoaded() const
{
    // Both wishes are the flags themselves, which PostLoad seeds from the initial values in game
    // worlds. Unlike the base class, visibility here does not depend on WantsLoaded.
    return bShouldBeLoaded;
}

bool ULevelStreamingVazaza::WantsVisible() const
{
    return bShouldBeVisible;
}

bool ULevelStreamingAlwaysLoaded::IsAlwaysResident() const
{
    return true;
}

// ---------------------------------------------------------------- object

UWorld* ULevelStreaming::GetWorld() const
{
    // Class defaults and archetypes have no world. Any other instance reports its outer when that
    // outer is a UWorld, and null otherwise.
    if (HasAnyFlags(EObjectFlags(RF_ClassDefaultObject | RF_ArchetypeObject)))
    {
        return nullptr;
    }
    return Cast<UWorld>(GetOuter());
}

void ULevelStreaming::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    // WorldAsset has no entry in the reflected property list below, so it is written and read only
    // through this explicit call, after the reflected properties.
    Ar.SerializeAssetPtr(WorldAsset);
}

void ULevelStreaming::PostLoad()
{
    Super::PostLoad();
    const UWorld* World = GetWorld();
    // Play-in-editor copies already carry rewritten names, so the legacy conversion and the
    // existence check run only outside PIE.
    const bool bPlayInEditor = (World != nullptr && World->IsEditorPlayWorld())
                               || GetOutermost()->HasAnyPackageFlags(PackageFlag_PlayInEditor);
    if (!bPlayInEditor)
    {
        const FString OldName = PackageName.ToString();
        // A legacy PackageName that is set and starts with "/" is moved into WorldAsset as
        // "Package.Short". The new reference is then passed to the string-asset-reference
        // listener, if one is bound.
        if (PackageName != NAME_None && OldName.StartsWith(TEXT("/")))
        {
            SetLevelPackage(PackageName);
            GetOnStringAssetReferenceLoaded().ExecuteIfBound(WorldAsset.GetUniqueID().ToString());
        }
        // A missing package is only logged at Verbose level here. RequestLoad checks existence
        // again and records the failure at that point.
        if (WorldAsset.GetUniqueID().IsValid() && !FPackageName::DoesPackageExist(GetLevelPackageName()))
        {
            VT_LOG(LogLevelStreaming, Verbose, TEXT("Streaming level %s names the missing package %s"), *GetName(),
                   *GetLevelPackageName());
        }
    }
    // Data saved before VersionLevelColor only has DrawColor, so LevelColor is derived from it.
    if (GetLinkerFileVersion() < VersionLevelColor)
    {
        LevelColor = FLinearColor(DrawColor);
    }
}

void ULevelStreamingVazaza::PostLoad()
{
    Super::PostLoad();
    const UWorld* World = GetWorld();
    if (World != nullptr && World->IsGameWorld())
    {
        // In a game world the runtime wishes start from the initial flags, replacing whatever
        // values were saved with the level.
        bShouldBeLoaded = bInitiallyLoaded;
        bShouldBeVisible = bInitiallyVisible;
    }
}

// ---------------------------------------------------------------- names

ULevelStreaming* ULevelStreaming::FindForLevel(const ULevel* Level)
{
    // The search walks the owning world's StreamingLevels, so a level without an owning world
    // cannot be matched.
    if (Level == nullptr || Level->OwningWorld == nullptr)
    {
        return nullptr;
    }
    for (UObject* Entry : Level->OwningWorld->StreamingLevels)
    {
        ULevelStreaming* const Streaming = Cast<ULevelStreaming>(Entry);
        // Returns the first entry whose LoadedLevel is this level. A level that is only pending
        // unload does not match.
        if (Streaming != nullptr && Streaming->LoadedLevel == Level)
        {
            return Streaming;
        }
    }
    return nullptr;
}

FString ULevelStreaming::GetLevelPackageName() const
{
    // An asset path such as "/Game/Maps/Sub.Sub" is cut before its first ".", giving
    // "/Game/Maps/Sub". A path without "." is returned whole.
    const FString& Path = WorldAsset.GetUniqueID().ToString();
    const int32 Dot = Path.Find(TEXT("."));
    return Dot == INDEX_NONE ? Path : Path.Left(Dot);
}

FName ULevelStreaming::GetLevelPackageFName() const
{
    return NameOrNone(GetLevelPackageName());
}

void ULevelStreaming::SetLevelPackage(FName InPackageName)
{
    // NAME_None clears the reference, so GetLevelPackageFName then reads NAME_None.
    if (InPackageName == NAME_None)
    {
        WorldAsset.Reset();
        return;
    }
    const FString Name = InPackageName.ToString();
    // Builds the object path from the package and its short name: "/Game/Maps/Sub" becomes
    // "/Game/Maps/Sub.Sub".
    WorldAsset = FStringAssetReference(Name + TEXT(".") + ShortNameOf(Name));
}

FName ULevelStreaming::GetActiveLodPackage() const
{
    // An out-of-range CurrentLodIndex, or an empty LOD list, falls back to the base level package.
    if (LODPackageNames.IsValidIndex(CurrentLodIndex))
    {
        return LODPackageNames[CurrentLodIndex];
    }
    return GetLevelPackageFName();
}

FName ULevelStreaming::GetActiveLodSourcePackage() const
{
    // Without an active LOD, the level loads from PackageNameToLoad. With one, a source name
    // exists only after ApplyPlayInEditorNames has copied the LOD list. Otherwise NAME_None makes
    // RequestLoad load the LOD package from its own name.
    if (!LODPackageNames.IsValidIndex(CurrentLodIndex))
    {
        return PackageNameToLoad;
    }
    if (LodSourcePackageNames.IsValidIndex(CurrentLodIndex))
    {
        return LodSourcePackageNames[CurrentLodIndex];
    }
    return NAME_None;
}

void ULevelStreaming::ApplyPlayInEditorNames(int32 PlayInEditorInstance)
{
    if (WorldAsset.GetUniqueID().IsValid())
    {
        const FString Current = GetLevelPackageName();
        // Only the first call records the source. If the current short name already carries this
        // instance's prefix P, as in "/Game/Maps/PSub", the recorded source is "/Game/Maps/Sub".
        // Otherwise the current name is kept as is.
        if (PackageNameToLoad == NAME_None)
        {
            const FString Prefix = UWorld::BuildPIEPrefix(PlayInEditorInstance);
            const FString Short = ShortNameOf(Current);
            const FString Path = PathOf(Current);
            const FString Stripped = Short.StartsWith(Prefix) ? Path + TEXT("/") + Short.Mid(Prefix.Len()) : Current;
            PackageNameToLoad = FName(*Stripped);
        }
        // The level is then renamed to its PIE package, while PackageNameToLoad still names the
        // file on disk.
        SetLevelPackage(FName(*UWorld::MakePlayInEditorPackageName(Current, PlayInEditorInstance)));
    }
    if (LODPackageNames.Num() > 0)
    {
        // The unprefixed LOD names are kept as load sources, index for index, before each LOD name
        // is rewritten for this PIE instance.
        LodSourcePackageNames = LODPackageNames;
        for (FName& Name : LODPackageNames)
        {
            Name = FName(*UWorld::MakePlayInEditorPackageName(Name.ToString(), PlayInEditorInstance));
        }
    }
}

// ---------------------------------------------------------------- script-callable

ULevelStreaming* ULevelStreaming::CreateInstance(const FString& UniqueInstanceName)
{
    UWorld* const World = GetWorld();
    if (World == nullptr)
    {
        return nullptr;
    }
    // Example: with an empty StreamingLevelsPrefix, level "/Game/Maps/Sub" and UniqueInstanceName
    // "X/Copy1", the instance package is "/Game/Maps/Copy1". Only the short name of
    // UniqueInstanceName counts.
    const FString ShortName = World->StreamingLevelsPrefix + ShortNameOf(UniqueInstanceName);
    const FString InstancePackage = PathOf(GetLevelPackageName()) + TEXT("/") + ShortName;
    // If any streaming level already uses that package, the call returns null instead of creating
    // a second one.
    for (UObject* Entry : World->StreamingLevels)
    {
        const ULevelStreaming* const Other = Cast<ULevelStreaming>(Entry);
        if (Other != nullptr && Other->GetLevelPackageName() == InstancePackage)
        {
            return nullptr;
        }
    }
    // The copy is transient, of this object's own class, and outered to the world.
    ULevelStreaming* const Instance = NewObject<ULevelStreaming>(World, GetClass(), NAME_None, RF_Transient);
    // It reads the same file as this level under its own package name, so one map can be streamed
    // in several times.
    Instance->PackageNameToLoad = PackageNameToLoad != NAME_None ? PackageNameToLoad : GetLevelPackageFName();
    Instance->SetLevelPackage(FName(*InstancePackage));
    // It starts with both wishes off and takes this level's transform.
    Instance->bShouldBeLoaded = false;
    Instance->bShouldBeVisible = false;
    Instance->LevelTransform = LevelTransform;
    World->StreamingLevels.Add(Instance);
    return Instance;
}

bool ULevelStreaming::IsLevelVisible() const
{
    return LoadedLevel != nullptr && LoadedLevel->bIsVisible;
}

// ---------------------------------------------------------------- loading

bool ULevelStreaming::RequestLoad(UWorld* PersistentWorld, bool bAllowLevelLoadRequests, bool bBlockOnLoad)
{
    // A request already in flight counts as success. A recorded failure returns false without
    // touching disk again.
    if (bLoadRequestPending)
    {
        return true;
    }
    if (bLoadFailed)
    {
        return false;
    }
    const bool bGameWorld = PersistentWorld->IsGameWorld();
    // Game worlds stream the active LOD package. Editor worlds always use the base package and
    // PackageNameToLoad.
    const FName DesiredName = bGameWorld ? GetActiveLodPackage() : GetLevelPackageFName();
    const FName NameToLoad = bGameWorld ? GetActiveLodSourcePackage() : PackageNameToLoad;
    if (DesiredName == NAME_None)
    {
        return false;
    }

    // Nothing is done when the loaded level already lives in the wanted package.
    if (LoadedLevel != nullptr && LoadedLevel->GetOutermost()->GetFName() == DesiredName)
    {
        return true;
    }
    // A previous level still awaits release. Assigning a new one now would overwrite
    // PendingUnloadLevel before ReleasePendingUnloadLevel had removed that level from the world.
    if (PendingUnloadLevel != nullptr)
    {
        return false;
    }

    // A package already in memory, whether direct or through a redirector, is adopted without a
    // load. The check against LoadedLevel keeps AssignLoadedLevel from turning the current level
    // into its own pending unload.
    UPackage* const InMemory = FindPackageByName(nullptr, *DesiredName.ToString());
    if (InMemory != nullptr && !InMemory->IsPendingKill())
    {
        UWorld* Found = UWorld::FindPackageWorld(InMemory);
        if (Found == nullptr)
        {
            UObjectRedirector* Redirector = nullptr;
            Found = UWorld::FindPackageWorldViaRedirector(InMemory, Redirector);
        }
        if (Found != nullptr && Found->PersistentLevel != nullptr)
        {
            if (Found->PersistentLevel != LoadedLevel)
            {
                AssignLoadedLevel(Found->PersistentLevel);
                RaiseEvent(OnLevelLoaded);
            }
            return true;
        }
    }

    // In a PIE world the level is duplicated from the editor copy under its unprefixed name. The
    // copy's actors are marked as already moved.
    if (PersistentWorld->IsEditorPlayWorld())
    {
        const FName EditorName(*PersistentWorld->StripPlayInEditorPrefix(DesiredName.ToString()));
        if (UWorld* Copy = PersistentWorld->DuplicateLevelForPIE(EditorName))
        {
            Copy->PersistentLevel->bAlreadyMovedActors = true;
            AssignLoadedLevel(Copy->PersistentLevel);
            RaiseEvent(OnLevelLoaded);
            return true;
        }
    }

    // When loads are not allowed yet, the call still reports success without recording a failure,
    // so a later call can try again.
    if (!bAllowLevelLoadRequests)
    {
        return true;
    }

    // Packages are never cooked into seek-free form here, so there is no localised "_LOC"
    // companion package to load first.
    const FName LoadFrom = NameToLoad != NAME_None ? NameToLoad : DesiredName;
    // The file to read is the load source when one is set, and the package otherwise. A missing
    // file sets bLoadFailed, after which calls return false at once until the flag is cleared.
    if (!FPackageName::DoesPackageExist(LoadFrom.ToString()))
    {
        VT_LOG(LogLevelStreaming, Warning, TEXT("Streaming level %s: package %s does not exist"), *GetName(),
               *LoadFrom.ToString());
        bLoadFailed = true;
        return false;
    }

    // The pending flag and both maps are set before the load starts, because the flush below can
    // finish it within this call. OnAsyncLevelLoaded reads the owner map under this package name.
    bLoadRequestPending = true;
    UWorld::LevelStreamingOwningWorld.Add(DesiredName, TWeakObjectPtr<UWorld>(PersistentWorld));
    UWorld::WorldTypePreLoadMap.Add(DesiredName, PersistentWorld->WorldKind);
    const TWeakObjectPtr<ULevelStreaming> WeakThis(this);
    const FString LoadFromText = LoadFrom.ToString();
    // The package loads under DesiredName, and reads LoadFrom's file only when the two differ. The
    // callback holds only a weak pointer: if this object is gone when the load ends, the callback
    // just drops the map entries it would otherwise have left for OnAsyncLevelLoaded to clear.
    LoadPackageAsync(DesiredName.ToString(), FAsyncLoadCompletion::CreateLambda([WeakThis](FName Loaded, UPackage* Package) {
                         if (ULevelStreaming* Self = WeakThis.Get())
                         {
                             Self->OnAsyncLevelLoaded(Loaded, Package);
                         }
                         else
                         {
                             UWorld::LevelStreamingOwningWorld.Remove(Loaded);
                             UWorld::WorldTypePreLoadMap.Remove(Loaded);
                         }
                     }),
                     nullptr, NAME_None, LoadFrom != DesiredName ? *LoadFromText : nullptr);

    // Flushing completes pending async loads, so for blocking or always-resident levels
    // OnAsyncLevelLoaded has run before this returns.
    if (bBlockOnLoad || IsAlwaysResident())
    {
        FlushAsyncLoading();
    }
    return true;
}

void ULevelStreaming::OnAsyncLevelLoaded(FName InPackageName, UPackage* LoadedPackage)
{
    // Cleared first, so that every outcome, including a failed load with a null package, lets
    // RequestLoad issue a new request.
    bLoadRequestPending = false;
    FName MovedTo = NAME_None;
    if (LoadedPackage != nullptr)
    {
        UWorld* const LevelWorld = UWorld::FindPackageWorld(LoadedPackage);
        if (LevelWorld != nullptr && LevelWorld->PersistentLevel != nullptr)
        {
            ULevel* const Level = LevelWorld->PersistentLevel;
            // The stored visibility is the saving world's; here the level is shown only once
            // the world adds it.
            if (Level->OwningWorld == nullptr || !Level->OwningWorld->HasLevel(Level))
            {
                Level->bIsVisible = false;
            }
            AssignLoadedLevel(Level);
            RaiseEvent(OnLevelLoaded);
            // With LOD packages in use, the level renders only when fully visible. It counts as
            // client-only visible when the loaded package is one of the LOD names rather than the
            // base package.
            if (LODPackageNames.Num() > 0)
            {
                Level->bRequireFullVisibilityToRender = true;
                Level->bClientOnlyVisible = LODPackageNames.Contains(LoadedPackage->GetFName());
            }
            UWorld* const Owner = Level->OwningWorld;
            // Editor worlds add the level to their level list at once.
            if (Owner != nullptr && Owner->WorldKind == EWorldKind::Editor)
            {
                Owner->AppendLevel(Level);
            }
        }
        else
        {
            // A package without a world of its own may be a redirector. In that case the map
            // entries follow it to the destination package's name.
            UObjectRedirector* Redirector = nullptr;
            UWorld* const Destination = UWorld::FindPackageWorldViaRedirector(LoadedPackage, Redirector);
            if (Destination != nullptr)
            {
                const FName LoadedName = LoadedPackage->GetFName();
                const FName DestinationName = Destination->GetOutermost()->GetFName();
                MovedTo = DestinationName;
                if (const TWeakObjectPtr<UWorld>* Owner = UWorld::LevelStreamingOwningWorld.Find(LoadedName))
                {
                    const TWeakObjectPtr<UWorld> Moved = *Owner;
                    UWorld::LevelStreamingOwningWorld.Remove(LoadedName);
                    UWorld::LevelStreamingOwningWorld.Add(DestinationName, Moved);
                }
                if (const uint8* Kind = UWorld::WorldTypePreLoadMap.Find(LoadedName))
                {
                    const uint8 Moved = *Kind;
                    UWorld::WorldTypePreLoadMap.Remove(LoadedName);
                    UWorld::WorldTypePreLoadMap.Add(DestinationName, Moved);
                }
                // The destination becomes the file to load on the next request.
                const FName PreviousToLoad = PackageNameToLoad;
                PackageNameToLoad = DestinationName;
                // If the request used a separate load name, the loaded package's loaders are
                // reset. A redirector named like the destination world is also moved into the
                // transient package, so a later load under the real name starts fresh.
                if (PreviousToLoad != NAME_None && PreviousToLoad != GetLevelPackageFName())
                {
                    // Requested under another name: let the next request load the level anew.
                    if (GetLinkerMap().Find(LoadedPackage) != nullptr)
                    {
                        ResetPackageLoaders(LoadedPackage);
                    }
                    if (Redirector != nullptr && Redirector->GetFName() == Destination->GetFName())
                    {
                        Redirector->Rename(nullptr, GetTransientPackageObject(), 0x35);
                    }
                }
                else if (Destination->PersistentLevel != nullptr)
                {
                    // Otherwise the destination's level is bound to the world that requested it,
                    // and WorldAsset now points at the destination. LoadedLevel is not assigned on
                    // this path.
                    const TWeakObjectPtr<UWorld>* Owner = UWorld::LevelStreamingOwningWorld.Find(DestinationName);
                    if (Owner != nullptr && Owner->Get() != nullptr)
                    {
                        Destination->PersistentLevel->OwningWorld = Owner->Get();
                    }
                    // The headless level has no BSP render data to invalidate or model
                    // components to rebuild.
                    WorldAsset = Destination;
                }
            }
        }
    }
    // Whatever the outcome, the entries for the requested name are dropped.
    UWorld::LevelStreamingOwningWorld.Remove(InPackageName);
    UWorld::WorldTypePreLoadMap.Remove(InPackageName);
    // Entries moved to a redirector's destination have served too: left behind, they would
    // hand a later load of that package to this world.
    if (MovedTo != NAME_None)
    {
        UWorld::LevelStreamingOwningWorld.Remove(MovedTo);
        UWorld::WorldTypePreLoadMap.Remove(MovedTo);
    }
}

void ULevelStreaming::AssignLoadedLevel(ULevel* Level)
{
    // The old level is kept as PendingUnloadLevel until ReleasePendingUnloadLevel removes it. The
    // new level has any queued unload cancelled so that it survives.
    PendingUnloadLevel = LoadedLevel;
    LoadedLevel = Level;
    if (LoadedLevel != nullptr)
    {
        UWorld::CancelLevelUnload(LoadedLevel);
    }
}

void ULevelStreaming::ReleasePendingUnloadLevel(UWorld* PersistentWorld)
{
    if (PendingUnloadLevel == nullptr)
    {
        return;
    }
    // A visible level must leave the world first. If RemoveFromWorld leaves it visible, it stays
    // pending and a later call tries again. Only a hidden level is queued for unload and released.
    if (PendingUnloadLevel->bIsVisible)
    {
        PersistentWorld->RemoveFromWorld(PendingUnloadLevel);
    }
    if (!PendingUnloadLevel->bIsVisible)
    {
        UWorld::QueueLevelUnload(PendingUnloadLevel);
        PendingUnloadLevel = nullptr;
    }
}

void ULevelStreaming::BroadcastLoadedEvents(UWorld* World, FName LevelPackageName, bool bLoaded)
{
    // Every streaming level of World whose package equals LevelPackageName gets the event, so
    // entries sharing a package all receive it. A null world is ignored.
    if (World == nullptr)
    {
        return;
    }
    // A copy: handlers may change the list.
    const TArray<UObject*> Levels = World->StreamingLevels;
    for (UObject* Entry : Levels)
    {
        ULevelStreaming* const Streaming = Cast<ULevelStreaming>(Entry);
        if (Streaming != nullptr && Streaming->GetLevelPackageFName() == LevelPackageName)
        {
            RaiseEvent(bLoaded ? Streaming->OnLevelLoaded : Streaming->OnLevelUnloaded);
        }
    }
}

void ULevelStreaming::BroadcastVisibilityEvents(UWorld* World, FName LevelPackageName, bool bVisible)
{
    if (World == nullptr)
    {
        return;
    }
    // Iterates a copy for the same reason as BroadcastLoadedEvents.
    const TArray<UObject*> Levels = World->StreamingLevels;
    for (UObject* Entry : Levels)
    {
        ULevelStreaming* const Streaming = Cast<ULevelStreaming>(Entry);
        if (Streaming != nullptr && Streaming->GetLevelPackageFName() == LevelPackageName)
        {
            RaiseEvent(bVisible ? Streaming->OnLevelShown : Streaming->OnLevelHidden);
        }
    }
}

// The runtime state is flagged CPF_Transient: the request and failure flags, the LOD index and
// sources, and both level pointers. CreateInstance, IsLevelLoaded and IsLevelVisible are exposed
// with the ScriptCallable flags.
VT_IMPLEMENT_CLASS(ULevelStreaming, UObject,
    VT_PROPERTY(PackageName, 0)
    VT_PROPERTY(PackageNameToLoad, 0)
    VT_PROPERTY(LODPackageNames, 0)
    VT_PROPERTY(LodSourcePackageNames, CPF_Transient)
    VT_PROPERTY(LevelTransform, 0)
    VT_PROPERTY(bLoadRequestPending, CPF_Transient)
    VT_PROPERTY(bLoadFailed, CPF_Transient)
    VT_PROPERTY(bShouldBeVisibleInEditor, 0)
    VT_PROPERTY(bLocked, 0)
    VT_PROPERTY(bShouldBeLoaded, 0)
    VT_PROPERTY(bShouldBeVisible, 0)
    VT_PROPERTY(bShouldBlockOnLoad, 0)
    VT_PROPERTY(bUnloadAndRemoveRequested, CPF_Transient)
    VT_PROPERTY(bDrawOnLevelStatusMap, 0)
    VT_PROPERTY(DrawColor, 0)
    VT_PROPERTY(LevelColor, 0)
    VT_PROPERTY(EditorStreamingVolumes, 0)
    VT_PROPERTY(MinTimeBetweenVolumeUnloadRequests, 0)
    VT_PROPERTY(LastVolumeUnloadTime, CPF_Transient)
    VT_PROPERTY(Keywords, 0)
    VT_PROPERTY(CurrentLodIndex, CPF_Transient)
    VT_PROPERTY(LoadedLevel, CPF_Transient)
    VT_PROPERTY(PendingUnloadLevel, CPF_Transient)
    VT_FUNCTION(CreateInstance, ScriptCallable, "UniqueInstanceName")
    VT_FUNCTION(IsLevelLoaded, ScriptCallable)
    VT_FUNCTION(IsLevelVisible, ScriptCallable))

VT_IMPLEMENT_CLASS(ULevelStreamingVazaza, UObject,
    VT_PROPERTY(bInitiallyLoaded, 0)
    VT_PROPERTY(bInitiallyVisible, 0))

VT_IMPLEMENT_CLASS(ULevelStreamingAlwaysLoaded, UObject)

VT_IMPLEMENT_CLASS(ULevelStreamingPersistent, UObject)
