// World contexts, the lookups that never fail, the per-world player queries and the named
// net drivers of each context.
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "Engine/NetDriver.h"
#include "Engine/PendingNetGame.h"
#include "Engine/WorldAccess.h"
#include "Engine/WorldContext.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/GameMode.h"

#include "Logging/LogMacros.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/GarbageCollection.h"
#include "UObject/UObjectGlobals.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogNet, Log, VeryVerbose);

namespace
{
    // The defaults ask the world itself.
    ENetMode WorldNetMode(const UWorld* World) { return World->GetNetMode(); }
    uint8 WorldKindOf(const UWorld* World) { return World->WorldKind; }
    int32 AuthorityGameModeNumPlayers(const UWorld* World)
    {
        // Returns -1 rather than 0 when the world has no authority game mode, so a caller can tell
        // a world without rules from one with no players.
        return World->AuthorityGameMode != nullptr ? World->AuthorityGameMode->NumPlayers : -1;
    }
    UNetDriver* WorldNetDriver(const UWorld* World) { return World->NetDriver; }
    void SetWorldNetDriver(UWorld* World, UNetDriver* Driver) { World->NetDriver = Driver; }
    // The replay driver is torn down with demo recording; a world without one has nothing to do.
    void ClearDemoNetDriver(UWorld* World) { World->DemoNetDriver = nullptr; }
    UObject* SpawnInWorld(UWorld* World, UClass* Class) { return World->SpawnActor(Class, nullptr, nullptr); }
    UClass* WorldClass() { return UWorld::StaticClass(); }

    // Entries are matched to FWorldAccess members by position, because aggregate initialisation is
    // positional, so their order must follow that struct's member order. GWorldAccess starts as a
    // copy of this table, and ResetWorldAccess copies the table back, so any entry replaced at run
    // time can be restored.
    constexpr FWorldAccess DefaultWorldAccess = {&WorldNetMode, &WorldKindOf, &AuthorityGameModeNumPlayers, &WorldNetDriver,
        &SetWorldNetDriver, &ClearDemoNetDriver, &SpawnInWorld, &WorldClass};

    const TArray<ULocalPlayer*>& NoPlayers()
    {
        // A function-local static gives one empty array that lasts for the whole program and is
        // built on first use, so callers can be handed a reference to it without it dangling.
        static const TArray<ULocalPlayer*> Empty;
        return Empty;
    }

    const TArray<ULocalPlayer*>& PlayersOf(const FWorldContext& Context)
    {
        // A context without a game instance gets the shared empty array, so callers see zero
        // players instead of dereferencing null.
        return Context.OwningGameInstance != nullptr ? Context.OwningGameInstance->GetLocalPlayers() : NoPlayers();
    }
}

// Every GWorldAccess call in these files goes through this mutable copy, not through the constant
// table.
FWorldAccess GWorldAccess = DefaultWorldAccess;

void ResetWorldAccess()
{
    GWorldAccess = DefaultWorldAccess;
}

// Stores the world and writes it through each registered external pointer, so after this call each
// of those variables holds the same world as CurrentWorld. Null entries in ExternalReferences are
// skipped.
void FWorldContext::SetCurrentWorld(UWorld* World)
{
    CurrentWorld = World;
    for (UWorld** Reference : ExternalReferences)
    {
        if (Reference != nullptr)
        {
            *Reference = World;
        }
    }
}

// Reports every object pointer the context holds to the collector. An object field added to the
// context needs a line here too; otherwise the context alone does not keep that object reachable.
void FWorldContext::AddReferencedObjects(FReferenceCollector& Collector, const UObject* ReferencingObject)
{
    Collector.AddReferencedObject(PendingNetGame, ReferencingObject);
    for (FFullyLoadedPackagesInfo& Info : PackagesToFullyLoad)
    {
        for (UObject*& Object : Info.LoadedObjects)
        {
            Collector.AddReferencedObject(Object, ReferencingObject);
        }
    }
    for (ULevel*& Level : LoadedLevelsForPendingMapChange)
    {
        Collector.AddReferencedObject(Level, ReferencingObject);
    }
    for (UObject*& Object : ObjectReferencers)
    {
        Collector.AddReferencedObject(Object, ReferencingObject);
    }
    Collector.AddReferencedObject(GameViewport, ReferencingObject);
    Collector.AddReferencedObject(OwningGameInstance, ReferencingObject);
    for (FNamedNetDriver& Driver : ActiveNetDrivers)
    {
        Collector.AddReferencedObject(Driver.NetDriver, ReferencingObject);
    }
    Collector.AddReferencedObject(CurrentWorld, ReferencingObject);
}

FWorldContext& UEngine::CreateNewWorldContext(uint8 WorldType)
{
    // Contexts are heap-allocated and held through WorldList until DestroyWorldContext deletes
    // them.
    FWorldContext* Context = new FWorldContext;
    Context->WorldType = WorldType;
    // The handle is numbered by the list size before the add. For example, with two contexts
    // already listed, the new one is named Context_2.
    Context->ContextHandle = FName(*FString::Printf(TEXT("Context_%d"), WorldList.Num()));
    WorldList.Add(Context);
    return *Context;
}

FWorldContext& UEngine::GetWorldContextFromWorldChecked(const UWorld* InWorld)
{
    // Linear search of WorldList that returns the first context whose world matches.
    for (FWorldContext* Context : WorldList)
    {
        if (Context->World() == InWorld)
        {
            return *Context;
        }
    }
    // On a miss, a new context of type None is created and appended, so this lookup never fails.
    // Each miss for an unknown world adds another context to the list.
    return CreateNewWorldContext(EWorldContextType::None);
}

FWorldContext& UEngine::GetWorldContextFromGameViewportChecked(const UGameViewportClient* InViewport)
{
    for (FWorldContext* Context : WorldList)
    {
        if (Context->GameViewport == InViewport)
        {
            return *Context;
        }
    }
    // Same fallback as the world lookup: an unknown viewport yields a new context of type None.
    return CreateNewWorldContext(EWorldContextType::None);
}

FWorldContext& UEngine::GetWorldContextFromPendingNetGameChecked(const UPendingNetGame* InPendingNetGame)
{
    for (FWorldContext* Context : WorldList)
    {
        if (Context->PendingNetGame == InPendingNetGame)
        {
            return *Context;
        }
    }
    // Same fallback for a pending net game that no context holds.
    return CreateNewWorldContext(EWorldContextType::None);
}

void UEngine::DestroyWorldContext(UWorld* InWorld)
{
    for (int32 Index = 0; Index < WorldList.Num(); ++Index)
    {
        // Only the first context for the world is removed. If none matches, nothing happens.
        if (WorldList[Index]->World() == InWorld)
        {
            FWorldContext* Context = WorldList[Index];
            // Clearing the world first also nulls every external reference, so no outside pointer
            // keeps naming the world through this context once it is deleted.
            Context->SetCurrentWorld(nullptr);
            WorldList.RemoveAt(Index);
            delete Context;
            return;
        }
    }
}

FURL& UEngine::LastURLFromWorld(UWorld* World)
{
    // These accessors return members of the looked-up context, so for a world with no context they
    // act on a freshly created one.
    return GetWorldContextFromWorldChecked(World).LastURL;
}

UPendingNetGame* UEngine::PendingNetGameFromWorld(UWorld* World)
{
    return GetWorldContextFromWorldChecked(World).PendingNetGame;
}

FSeamlessTravelHandler& UEngine::SeamlessTravelHandlerForWorld(UWorld* World)
{
    return GetWorldContextFromWorldChecked(World).SeamlessTravel;
}

ENetMode UEngine::GetNetMode(const UWorld* World) const
{
    // A null world is reported as NM_Standalone without calling through GWorldAccess.
    return World != nullptr ? GWorldAccess.GetNetMode(World) : NM_Standalone;
}

const TArray<ULocalPlayer*>& UEngine::GetGamePlayers(UWorld* World)
{
    return PlayersOf(GetWorldContextFromWorldChecked(World));
}

const TArray<ULocalPlayer*>& UEngine::GetGamePlayers(const UGameViewportClient* Viewport)
{
    return PlayersOf(GetWorldContextFromGameViewportChecked(Viewport));
}

int32 UEngine::GetNumGamePlayers(UWorld* World)
{
    // Counts come from the same lookup and so share its fallback for unknown worlds and viewports.
    return GetGamePlayers(World).Num();
}

int32 UEngine::GetNumGamePlayers(const UGameViewportClient* Viewport)
{
    return GetGamePlayers(Viewport).Num();
}

ULocalPlayer* UEngine::GetFirstGamePlayer(UWorld* World)
{
    return GetGamePlayer(World, 0);
}

ULocalPlayer* UEngine::GetFirstGamePlayer(const UGameViewportClient* Viewport)
{
    return GetGamePlayer(Viewport, 0);
}

ULocalPlayer* UEngine::GetFirstGamePlayer(UPendingNetGame* PendingNetGame)
{
    const TArray<ULocalPlayer*>& Players = PlayersOf(GetWorldContextFromPendingNetGameChecked(PendingNetGame));
    // Returns nullptr when the context has no players, including when it has no game instance.
    return Players.Num() > 0 ? Players[0] : nullptr;
}

ULocalPlayer* UEngine::GetGamePlayer(UWorld* World, int32 PlayerIndex)
{
    const TArray<ULocalPlayer*>& Players = GetGamePlayers(World);
    // IsValidIndex rejects negative and too-large indices alike. For example, index 2 with two
    // players returns nullptr.
    return Players.IsValidIndex(PlayerIndex) ? Players[PlayerIndex] : nullptr;
}

ULocalPlayer* UEngine::GetGamePlayer(const UGameViewportClient* Viewport, int32 PlayerIndex)
{
    const TArray<ULocalPlayer*>& Players = GetGamePlayers(Viewport);
    return Players.IsValidIndex(PlayerIndex) ? Players[PlayerIndex] : nullptr;
}

ULocalPlayer* UEngine::GetLocalPlayerFromControllerId(UWorld* World, int32 ControllerId)
{
    const FWorldContext& Context = GetWorldContextFromWorldChecked(World);
    // The controller-id search is left to the game instance; with no game instance, the result is
    // nullptr.
    return Context.OwningGameInstance != nullptr ? Context.OwningGameInstance->FindLocalPlayerFromControllerId(ControllerId) : nullptr;
}

ULocalPlayer* UEngine::GetLocalPlayerFromControllerId(const UGameViewportClient* Viewport, int32 ControllerId)
{
    const FWorldContext& Context = GetWorldContextFromGameViewportChecked(Viewport);
    return Context.OwningGameInstance != nullptr ? Context.OwningGameInstance->FindLocalPlayerFromControllerId(ControllerId) : nullptr;
}

bool UEngine::IsSplitScreen(UWorld* World)
{
    if (World == nullptr)
    {
        // With no world given, split screen means that any context has a game instance with more
        // than one local player.
        for (const FWorldContext* Context : WorldList)
        {
            if (Context->OwningGameInstance != nullptr && Context->OwningGameInstance->GetNumLocalPlayers() > 1)
            {
                return true;
            }
        }
        return false;
    }
    // With a world given, only its own context decides: two or more players returns true.
    return GetNumGamePlayers(World) > 1;
}

void UEngine::CleanupGameViewport()
{
    for (FWorldContext* Context : WorldList)
    {
        // For each context, the game instance cleans up first. Then a viewport client that has
        // lost its Viewport is detached and dropped from the context.
        if (Context->OwningGameInstance != nullptr)
        {
            Context->OwningGameInstance->CleanupGameViewport();
        }
        UGameViewportClient* ViewportClient = Context->GameViewport;
        if (ViewportClient != nullptr && ViewportClient->Viewport == nullptr)
        {
            // The engine's own GameViewport is cleared when it is this client, so the engine does
            // not keep naming a detached client.
            if (GameViewport == ViewportClient)
            {
                GameViewport = nullptr;
            }
            ViewportClient->DetachViewportClient();
            Context->GameViewport = nullptr;
        }
    }
}

bool UEngine::CreateNamedNetDriver(FWorldContext& Context, FName NetDriverName, FName NetDriverDefinition)
{
    // A name already in use refuses the call and keeps the existing driver, so no two drivers of a
    // context are created under one name.
    if (FindNamedNetDriver(Context, NetDriverName) != nullptr)
    {
        VT_LOG(LogNet, Log, TEXT("CreateNamedNetDriver %s already exists as %s"), *NetDriverName.ToString(),
            *FindNamedNetDriver(Context, NetDriverName)->GetName());
        return false;
    }
    FNetDriverDefinition* Definition = nullptr;
    for (FNetDriverDefinition& Candidate : NetDriverDefinitions)
    {
        // The first definition whose DefName matches is used.
        if (Candidate.DefName == NetDriverDefinition)
        {
            Definition = &Candidate;
            break;
        }
    }
    if (Definition == nullptr)
    {
        VT_LOG(LogNet, Log, TEXT("CreateNamedNetDriver failed to find a definition %s"), *NetDriverDefinition.ToString());
        return false;
    }

    // The primary class is loaded quietly. The fallback is tried when the primary class does not
    // load or its default object reports that it is not available.
    UClass* DriverClass = LoadClassOfBase(UNetDriver::StaticClass(), nullptr, *Definition->DriverClassName.ToString(),
        nullptr, LoadFlag_Quiet, nullptr);
    if (DriverClass == nullptr || !static_cast<UNetDriver*>(DriverClass->GetDefaultObject())->IsAvailable())
    {
        // Only the primary class is checked with IsAvailable; the fallback is used whenever it
        // loads.
        DriverClass = LoadClassOfBase(UNetDriver::StaticClass(), nullptr, *Definition->DriverClassNameFallback.ToString(),
            nullptr, LoadFlag_None, nullptr);
    }
    if (DriverClass == nullptr)
    {
        VT_LOG(LogNet, Log, TEXT("CreateNamedNetDriver failed to create driver from definition %s"),
            *NetDriverDefinition.ToString());
        return false;
    }

    // The driver lives in the transient package. It is kept reachable through the context's
    // ActiveNetDrivers, which AddReferencedObjects reports.
    UNetDriver* Driver = NewObject<UNetDriver>(GetTransientPackageObject(), DriverClass);
    Driver->NetDriverName = NetDriverName;
    Context.ActiveNetDrivers.Add(FNamedNetDriver{Driver, Definition});
    return true;
}

bool UEngine::CreateNamedNetDriver(UWorld* InWorld, FName NetDriverName, FName NetDriverDefinition)
{
    return CreateNamedNetDriver(GetWorldContextFromWorldChecked(InWorld), NetDriverName, NetDriverDefinition);
}

bool UEngine::CreateNamedNetDriver(UPendingNetGame* PendingNetGame, FName NetDriverName, FName NetDriverDefinition)
{
    return CreateNamedNetDriver(GetWorldContextFromPendingNetGameChecked(PendingNetGame), NetDriverName, NetDriverDefinition);
}

UNetDriver* UEngine::FindNamedNetDriver(const FWorldContext& Context, FName NetDriverName) const
{
    for (const FNamedNetDriver& Entry : Context.ActiveNetDrivers)
    {
        // Entries with a null driver are skipped. The first driver carrying the name is returned,
        // or nullptr if none does.
        if (Entry.NetDriver != nullptr && Entry.NetDriver->NetDriverName == NetDriverName)
        {
            return Entry.NetDriver;
        }
    }
    return nullptr;
}

UNetDriver* UEngine::FindNamedNetDriver(UWorld* InWorld, FName NetDriverName)
{
    return FindNamedNetDriver(GetWorldContextFromWorldChecked(InWorld), NetDriverName);
}

UNetDriver* UEngine::FindNamedNetDriver(const UPendingNetGame* PendingNetGame, FName NetDriverName)
{
    return FindNamedNetDriver(GetWorldContextFromPendingNetGameChecked(PendingNetGame), NetDriverName);
}

void UEngine::DestroyNamedNetDriver(FWorldContext& Context, FName NetDriverName)
{
    // Only the first driver with the name is destroyed; an unknown name does nothing.
    for (int32 Index = 0; Index < Context.ActiveNetDrivers.Num(); ++Index)
    {
        UNetDriver* Driver = Context.ActiveNetDrivers[Index].NetDriver;
        if (Driver != nullptr && Driver->NetDriverName == NetDriverName)
        {
            // The driver is detached from its world before Shutdown and LowLevelDestroy, and its
            // entry is removed last.
            Driver->SetWorld(nullptr);
            Driver->Shutdown();
            Driver->LowLevelDestroy();
            // RemoveAtSwap moves the last entry into this slot, so the order of ActiveNetDrivers
            // is not kept.
            Context.ActiveNetDrivers.RemoveAtSwap(Index);
            return;
        }
    }
}

void UEngine::DestroyNamedNetDriver(UWorld* InWorld, FName NetDriverName)
{
    DestroyNamedNetDriver(GetWorldContextFromWorldChecked(InWorld), NetDriverName);
}

void UEngine::DestroyNamedNetDriver(UPendingNetGame* PendingNetGame, FName NetDriverName)
{
    DestroyNamedNetDriver(GetWorldContextFromPendingNetGameChecked(PendingNetGame), NetDriverName);
}

void UEngine::ShutdownWorldNetDriver(UWorld* World)
{
    if (World == nullptr)
    {
        return;
    }
    if (UNetDriver* WorldDriver = GWorldAccess.GetNetDriver(World))
    {
        const FName DriverName = WorldDriver->NetDriverName;
        // The world's pointer is cleared before the driver is destroyed, so the world never holds
        // a driver that has already been shut down.
        GWorldAccess.SetNetDriver(World, nullptr);
        DestroyNamedNetDriver(World, DriverName);
    }
    // Runs even when the world had no game net driver.
    GWorldAccess.DestroyDemoNetDriver(World);

    // Any other drivers of the context that are still bound to this world are destroyed as well.
    FWorldContext& Context = GetWorldContextFromWorldChecked(World);
    // Walks backwards because each destroy swaps the last entry into the freed slot. For example,
    // with [A, B, C] and B matching at index 1, C moves to index 1 after already being checked at
    // index 2, and the loop goes on at index 0.
    for (int32 Index = Context.ActiveNetDrivers.Num() - 1; Index >= 0; --Index)
    {
        UNetDriver* Driver = Context.ActiveNetDrivers[Index].NetDriver;
        if (Driver != nullptr && Driver->GetWorld() == World)
        {
            DestroyNamedNetDriver(Context, Driver->NetDriverName);
        }
    }
}
