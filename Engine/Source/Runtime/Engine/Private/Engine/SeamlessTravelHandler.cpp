// The seamless travel of a world context. BeginTravel starts the load of the transition map
// (or, without one, makes an empty world at once); the load completion only records what
// arrived; Tick then moves the travelling actors and the net driver into the arrived world,
// makes it the context's world and, past the transition map, loads the destination.
//
// The handler lives inside its world context, which the engine owns; load completions find it
// again through the context's handle, so a context that went away meanwhile is simply missed.
#include "Engine/SeamlessTravelHandler.h"

#include "Components/ActorComponent.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/Level.h"
#include "Engine/LocalPlayer.h"
#include "Engine/NetConnection.h"
#include "Engine/ChildConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/World.h"
#include "EngineGlobals.h"
#include "GameFramework/Controller.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/GameState.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "GameMapsSettings.h"

#include "Logging/LogMacros.h"
#include "UObject/AsyncLoading.h"
#include "UObject/GarbageCollection.h"
#include "UObject/MapLoadDelegates.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectHash.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogSeamlessTravel, Log, VeryVerbose);

namespace
{
// Garbage collection around world switches keeps native and async-loading objects.
constexpr uint32 TravelKeepFlags = 0x804;

// A linear scan of the engine's contexts that returns the first one whose handle matches. It
// returns null when there is no engine.
FWorldContext* FindContext(FName Handle)
{
    if (GEngine == nullptr)
    {
        return nullptr;
    }
    for (FWorldContext* Context : GEngine->GetWorldContexts())
    {
        if (Context->ContextHandle == Handle)
        {
            return Context;
        }
    }
    return nullptr;
}

FString PackageNameOf(const UWorld* World)
{
    // Gives the name of the world's outermost package, or an empty string for a null world.
    return World != nullptr ? World->GetOutermost()->GetName() : FString();
}

// Level script actors never travel; their class comes with level scripting, so it is known
// by name here.
bool IsLevelScriptActor(const AActor* Actor)
{
    static const FName LevelScriptActorName(TEXT("LevelScriptActor"));
    // Walks up the superclass chain, so a subclass of the level script actor class also matches.
    for (const UClass* Class = Actor->GetClass(); Class != nullptr; Class = Class->GetSuperClass())
    {
        if (Class->GetFName() == LevelScriptActorName)
        {
            return true;
        }
    }
    return false;
}

// A client's actor that the server connection holds dormant.
bool IsDormantOnServerConnection(const UWorld* World, AActor* Actor)
{
    const UNetDriver* Driver = World->NetDriver;
    // This is only true for a client that has a server connection whose dormant set holds this
    // actor.
    return World->GetNetMode() == NM_Client && Driver != nullptr && Driver->ServerConnection != nullptr
           && Driver->ServerConnection->DormantSet.Contains(Actor);
}

// Ends the actor's play and marks it and its components for collection.
void DestroyForTravel(UWorld* World, AActor* Actor)
{
    Actor->EndPlayIfInitialized(EEndPlayReason::LevelTransition);
    Actor->MarkPendingKill();
    for (UActorComponent* Component : Actor->OwnedComponents)
    {
        if (Component != nullptr)
        {
            Component->MarkPendingKill();
        }
    }
    if (World->NetDriver != nullptr)
    {
        World->NetDriver->NotifyActorDestroyed(Actor, true);
    }
}

// The player states of the world's game state are marked as carried over from this level.
void MarkPlayerStatesFromPreviousLevel(UWorld* World)
{
    if (AGameState* GameState = Cast<AGameState>(World->GameState))
    {
        for (APlayerState* State : GameState->PlayerArray)
        {
            if (State != nullptr)
            {
                State->bFromPreviousLevel = true;
            }
        }
    }
}

// The actors a local player's controller takes along.
void CollectControllerTravellingActors(APlayerController* Controller, bool bToTransition, TArray<AActor*>& ActorList)
{
    Controller->CollectSeamlessTravelActors(bToTransition, ActorList);
}

// A local player's controller learns that its world was loaded and tells the server.
void NotifyControllerOfLoadedWorld(APlayerController* Controller, FName WorldPackageName, bool bFinalDest)
{
    // The local handling runs first, then the server is told through the controller's server call.
    Controller->HandleWorldLoaded(WorldPackageName, bFinalDest);
    Controller->ServerNotifyLoadedWorld(WorldPackageName);
}
}

// ---- starting ----

bool FSeamlessTravelHandler::BeginTravel(UWorld* CurrentWorld, const FURL& InURL, const FGuid& InGuid)
{
    if (GEngine == nullptr || CurrentWorld == nullptr)
    {
        return false;
    }
    // The handle is stored before the URL and package checks, so a request rejected below still
    // rebinds the handler to this world's context.
    OwnerContextHandle = GEngine->GetWorldContextFromWorldChecked(CurrentWorld).ContextHandle;

    if (!InURL.Valid)
    {
        return false;
    }
    if (!FPackageName::DoesPackageExist(InURL.Map, InGuid.IsValid() ? &InGuid : nullptr))
    {
        VT_LOG(LogSeamlessTravel, Warning, TEXT("Seamless travel to %s: no such map package"), *InURL.Map);
        return false;
    }

    LeavingWorld = CurrentWorld;
    bool bCancelled = false;
    // While a travel is under way, a request for the same map (ignoring case) only replaces the
    // URL and leaves the running load alone. Any other map aborts the current travel, and because
    // the abort clears LeavingWorld, it is set again.
    if (bInTransition)
    {
        if (TravelURL.Map.Equals(InURL.Map, ESearchCase::IgnoreCase))
        {
            TravelURL = InURL;
            return true;
        }
        AbortTravel();
        LeavingWorld = CurrentWorld;
        bCancelled = true;
    }

    TravelURL = InURL;
    TravelPackageGuid = InGuid;
    bSwitchedToTransitionMap = false;
    bInTransition = true;
    bPauseAtTransitionMap = false;
    bCancelCleanupPending = false;

    const FString CurrentMapName = PackageNameOf(CurrentWorld);
    const FString DestinationMapName = TravelURL.Map;
    const FString TransitionMapName = UGameMapsSettings::StaticClass()->GetDefaultObject<UGameMapsSettings>()->TransitionMap;

    // When the current or the destination map is itself the transition map, no transition load is
    // made. For example, travelling from the transition map to "Arena" loads "Arena" directly,
    // because bSwitchedToTransitionMap lets LoadDestination proceed.
    if (TransitionMapName.Equals(CurrentMapName, ESearchCase::IgnoreCase)
        || TransitionMapName.Equals(DestinationMapName, ESearchCase::IgnoreCase))
    {
        bSwitchedToTransitionMap = true;
        if (bCancelled)
        {
            // The cancelled travel's garbage goes first; the tick then loads the destination.
            bPauseAtTransitionMap = true;
            // Tick runs the collection once async loading is idle, and then calls LoadDestination.
            bCancelCleanupPending = true;
        }
        else
        {
            LoadDestination();
        }
    }
    else if (!TransitionMapName.IsEmpty())
    {
        if (DestinationMapName.Equals(CurrentMapName, ESearchCase::IgnoreCase) && CurrentWorld->NetDriver != nullptr)
        {
            // Clients must load the map again after the transition.
            for (UNetConnection* Connection : CurrentWorld->NetDriver->ClientConnections)
            {
                if (Connection != nullptr)
                {
                    Connection->WorldPackageName = NAME_None;
                }
            }
        }
        // The completion of this load is handled by OnTravelPackageLoaded, and Tick then switches
        // into the transition world.
        RequestTravelPackage(TransitionMapName, nullptr);
    }
    else
    {
        // With no transition map configured, an empty world of the same kind serves as the
        // transition world. It is recorded as arrived at once, so the next Tick switches into it
        // and then loads the destination.
        UWorld* EmptyWorld = UWorld::MakeWorld(EWorldKind::Type(CurrentWorld->WorldKind), false, NAME_None, nullptr, true);
        TakeLoadedWorld(nullptr, EmptyWorld);
    }
    return true;
}

void FSeamlessTravelHandler::LoadDestination()
{
    // The destination is only requested once the transition stage has been passed.
    if (!bInTransition || !bSwitchedToTransitionMap)
    {
        return;
    }
    // Game-type content and localised map packages exist only with cooked content, which this
    // build does not make.
    RequestTravelPackage(TravelURL.Map, TravelPackageGuid.IsValid() ? &TravelPackageGuid : nullptr);
}

void FSeamlessTravelHandler::RequestTravelPackage(const FString& MapName, const FGuid* Guid)
{
    const UWorld* CurrentWorld = CurrentContextWorld();
    // If the context has no world, the kind defaults to Game. The kind is registered under the map
    // name before the load starts.
    const uint8 WorldKind = CurrentWorld != nullptr ? CurrentWorld->WorldKind : uint8(EWorldKind::Game);
    UWorld::WorldTypePreLoadMap.Add(FName(*MapName), WorldKind);
    const FName Handle = OwnerContextHandle;
    // The lambda captures the context handle by value rather than the handler, and finds the
    // handler again when the load completes.
    LoadPackageAsync(MapName, FAsyncLoadCompletion::CreateLambda([Handle](FName PackageName, UPackage* Package) {
        if (FWorldContext* Context = FindContext(Handle))
        {
            Context->SeamlessTravel.OnTravelPackageLoaded(PackageName, Package);
        }
    }), Guid);
}

// ---- arrival ----

void FSeamlessTravelHandler::OnTravelPackageLoaded(FName PackageName, UPackage* LoadedPackage)
{
    // The preload entry keyed by the travel URL's map is removed whether or not a travel is still
    // active.
    UWorld::WorldTypePreLoadMap.Remove(FName(*TravelURL.Map));
    // A completion that arrives after the travel was aborted or finished is ignored.
    if (!bInTransition)
    {
        return;
    }
    UWorld* World = nullptr;
    UPackage* Package = LoadedPackage;
    if (LoadedPackage != nullptr)
    {
        World = UWorld::FindPackageWorld(LoadedPackage);
        if (World == nullptr)
        {
            UObjectRedirector* Redirector = nullptr;
            // When the package holds no world directly, a world reached through a redirector is
            // used, and the recorded package becomes that world's outermost package.
            World = UWorld::FindPackageWorldViaRedirector(LoadedPackage, Redirector);
            if (World != nullptr)
            {
                Package = World->GetOutermost();
            }
        }
    }
    // A null world is recorded too; Tick turns it into a NoLevel travel failure.
    TakeLoadedWorld(Package, World);
}

void FSeamlessTravelHandler::TakeLoadedWorld(UPackage* Package, UWorld* World)
{
    FinishedPackage = Package;
    ArrivedWorld = World;
    if (World != nullptr)
    {
        // Rooting keeps the arrived world from being collected until Tick switches into it or
        // AbortTravel unroots it.
        World->AddToRoot();
    }
}

void FSeamlessTravelHandler::AbortTravel()
{
    FinishedPackage = nullptr;
    if (ArrivedWorld != nullptr)
    {
        ArrivedWorld->RemoveFromRoot();
        // Unrooting and clearing RF_Standalone lets the next garbage collection take the abandoned
        // world.
        ArrivedWorld->ClearFlags(RF_Standalone);
        ArrivedWorld = nullptr;
    }
    if (bInTransition)
    {
        // The clients stay on the map the server stays on.
        const UWorld* CurrentWorld = CurrentContextWorld();
        const FName CurrentPackage = CurrentWorld != nullptr ? CurrentWorld->GetOutermost()->GetFName() : FName(NAME_None);
        if (LeavingWorld != nullptr && LeavingWorld->NetDriver != nullptr)
        {
            for (UNetConnection* Connection : LeavingWorld->NetDriver->ClientConnections)
            {
                if (Connection == nullptr)
                {
                    continue;
                }
                UChildConnection* Child = Connection->AsChildConnection();
                // For a child connection, the parent's world package name is the one updated.
                UNetConnection* Target = Child != nullptr && Child->Parent != nullptr ? Child->Parent : Connection;
                Target->WorldPackageName = CurrentPackage;
            }
        }
        LeavingWorld = nullptr;
        bInTransition = false;
    }
}

UWorld* FSeamlessTravelHandler::CurrentContextWorld() const
{
    const FWorldContext* Context = FindContext(OwnerContextHandle);
    return Context != nullptr ? Context->World() : nullptr;
}

// ---- the switch ----

void FSeamlessTravelHandler::CarryWorldState(UWorld* CurrentWorld, UWorld* LoadedWorld)
{
    UNetDriver* Driver = CurrentWorld->NetDriver;
    // The net driver moves: the old world loses its pointer and the driver is attached to the new
    // world.
    CurrentWorld->NetDriver = nullptr;
    LoadedWorld->NetDriver = Driver;
    if (Driver != nullptr)
    {
        Driver->AttachToWorld(LoadedWorld);
    }
    LoadedWorld->WorldKind = CurrentWorld->WorldKind;
    LoadedWorld->OwningGameInstance = CurrentWorld->OwningGameInstance;
    // The game mode and game state are carried only on the hop into the transition world. On
    // arrival at the destination, the loaded world keeps its own, and a game mode is spawned in
    // SwitchWorlds.
    if (!bSwitchedToTransitionMap)
    {
        LoadedWorld->AuthorityGameMode = CurrentWorld->AuthorityGameMode;
        LoadedWorld->GameState = CurrentWorld->GameState;
    }
    LoadedWorld->GameTime = CurrentWorld->GameTime;
    LoadedWorld->RealTime = CurrentWorld->RealTime;
    LoadedWorld->AudioTime = CurrentWorld->AudioTime;
    if (Driver != nullptr)
    {
        // The loaded world's server travel countdown starts from the driver's ServerTravelPause.
        LoadedWorld->ServerTravelCountdown = Driver->ServerTravelPause;
    }
}

UWorld* FSeamlessTravelHandler::Tick()
{
    FWorldContext* Context = FindContext(OwnerContextHandle);
    UWorld* CurrentWorld = Context != nullptr ? Context->World() : nullptr;

    // The cancelled travel's cleanup waits until no async load is running. It then resumes the
    // destination load if the travel is still active and has passed the transition stage.
    if (bCancelCleanupPending && !IsAsyncLoadInProgress())
    {
        CollectGarbage(TravelKeepFlags, true);
        bCancelCleanupPending = false;
        if (bInTransition)
        {
            bPauseAtTransitionMap = false;
            if (bSwitchedToTransitionMap)
            {
                LoadDestination();
            }
        }
    }

    // The function returns early while nothing has arrived, the context or its world is gone, or
    // another travel is pending. The arrival fields are not cleared then, so a later tick takes
    // them up.
    if (Context == nullptr || CurrentWorld == nullptr || (FinishedPackage == nullptr && ArrivedWorld == nullptr)
        || !CurrentWorld->NextTravelURL.IsEmpty())
    {
        return nullptr;
    }

    UWorld* LoadedWorld = ArrivedWorld;
    UWorld* Result = nullptr;
    // Three outcomes follow: the same world aborts the travel, a missing world or persistent level
    // aborts and broadcasts a NoLevel failure, and anything else switches worlds.
    if (LoadedWorld == CurrentWorld)
    {
        VT_LOG(LogSeamlessTravel, Log, TEXT("Travel aborted - new world is the same as current world"));
        AbortTravel();
    }
    else if (LoadedWorld == nullptr || LoadedWorld->PersistentLevel == nullptr)
    {
        const FString PackageName = FinishedPackage != nullptr ? FinishedPackage->GetName() : TravelURL.Map;
        AbortTravel();
        GEngine->TravelFailureEvent.Broadcast(CurrentWorld, ETravelFailure::NoLevel,
            FString::Printf(TEXT("Unable to travel to '%s' - package is not a level"), *PackageName));
    }
    else
    {
        SwitchWorlds(*Context, CurrentWorld, LoadedWorld);
        Result = LoadedWorld;
    }
    // Both fields are cleared after every outcome, so each arrival is handled once.
    FinishedPackage = nullptr;
    ArrivedWorld = nullptr;
    return Result;
}

void FSeamlessTravelHandler::SwitchWorlds(FWorldContext& Context, UWorld* CurrentWorld, UWorld* LoadedWorld)
{
    // When this is true, the loaded world is the destination; when false, it is the transition or
    // empty world.
    const bool bArrivingAtDestination = bSwitchedToTransitionMap;
    CurrentWorld->FlushLevelStreaming(true);
    MarkPlayerStatesFromPreviousLevel(CurrentWorld);

    // What moves to the new world.
    TArray<AActor*> KeepActors;
    if (AGameMode* GameMode = CurrentWorld->AuthorityGameMode)
    {
        if (!bSwitchedToTransitionMap)
        {
            KeepActors.Add(GameMode);
        }
        GameMode->CollectTravellingActors(!bSwitchedToTransitionMap, KeepActors);
    }
    const bool bIsClient = CurrentWorld->GetNetMode() == NM_Client;
    TArray<APlayerController*> LocalControllers;
    if (Context.OwningGameInstance != nullptr)
    {
        for (ULocalPlayer* Player : Context.OwningGameInstance->GetLocalPlayers())
        {
            if (Player != nullptr && Player->PlayerController != nullptr)
            {
                LocalControllers.Add(Player->PlayerController);
            }
        }
    }
    // A client keeps only its local players' controllers. A server keeps every listed controller
    // that has a player state, and every player controller.
    if (bIsClient)
    {
        for (APlayerController* Controller : LocalControllers)
        {
            KeepActors.AddUnique(Controller);
        }
    }
    else
    {
        for (const TWeakObjectPtr<AController>& Weak : CurrentWorld->ControllerRefs)
        {
            AController* Controller = Weak.Get();
            if (Controller != nullptr && (Controller->PlayerState != nullptr || Cast<APlayerController>(Controller) != nullptr))
            {
                KeepActors.AddUnique(Controller);
            }
        }
    }
    for (APlayerController* Controller : LocalControllers)
    {
        CollectControllerTravellingActors(Controller, !bSwitchedToTransitionMap, KeepActors);
    }

    ULevel* LoadedLevel = LoadedWorld->PersistentLevel;
    // Both the level and actor arrays are copied, because DetachActor and Rename change them
    // during the loop.
    for (ULevel* Level : TArray<ULevel*>(CurrentWorld->Levels))
    {
        if (Level == nullptr)
        {
            continue;
        }
        for (AActor* Actor : TArray<AActor*>(Level->Actors))
        {
            if (Actor == nullptr)
            {
                continue;
            }
            const bool bKept = KeepActors.Contains(Actor);
            // Every actor in a sublevel is destroyed, as is every level script actor and every
            // unkept actor that has authority, is dormant on the client's server connection, or is
            // a net startup actor. Any other actor moves; for example, a client's unkept
            // replicated actor without authority travels along.
            const bool bDestroy = Level != CurrentWorld->PersistentLevel || IsLevelScriptActor(Actor)
                                  || (!bKept && (Actor->Role == ROLE_Authority || IsDormantOnServerConnection(CurrentWorld, Actor)
                                                 || Actor->IsNetStartupActor()));
            if (bDestroy)
            {
                DestroyForTravel(CurrentWorld, Actor);
                continue;
            }
            CurrentWorld->DetachActor(Actor, false);
            // The actor is re-parented into the loaded world's persistent level without resetting
            // loaders or dirtying the package.
            Actor->Rename(nullptr, LoadedLevel, REN_ForceNoResetLoaders | REN_DoNotDirty);
            if (AController* Controller = Cast<AController>(Actor))
            {
                LoadedWorld->ListController(Controller);
            }
            else if (APawn* Pawn = Cast<APawn>(Actor))
            {
                LoadedWorld->ListPawn(Pawn);
            }
            LoadedLevel->Actors.Add(Actor);
            Actor->bActorSeamlessTraveled = true;
        }
    }

    // World state is carried only after the actors have moved.
    CarryWorldState(CurrentWorld, LoadedWorld);

    CurrentWorld->TearDownWorld(bSwitchedToTransitionMap, true, nullptr);
    CurrentWorld->RemoveFromRoot();
    CurrentWorld->ClearFlags(RF_Standalone);
    // No audio device plays the old world's sounds.

    LoadedWorld->AddToRoot();
    Context.SetCurrentWorld(LoadedWorld);
    // This overrides the world kind copied in CarryWorldState with the context's world type.
    LoadedWorld->WorldKind = Context.WorldType;

    // Everything of the old world's level packages goes with it.
    if (GWorld == CurrentWorld)
    {
        // GWorld stays null from here until the collection below has finished.
        GWorld = nullptr;
    }
    TArray<UPackage*> OldPackages;
    for (ULevel* Level : CurrentWorld->Levels)
    {
        if (Level != nullptr)
        {
            OldPackages.AddUnique(Level->GetOutermost());
        }
    }
    // Every object whose outermost is one of the old world's level packages is marked pending
    // kill, so the collection below removes it.
    for (FObjectIterator It(UObject::StaticClass()); It; ++It)
    {
        if (OldPackages.Contains(It->GetOutermost()))
        {
            It->MarkPendingKill();
        }
    }
    LeavingWorld = nullptr;
    CollectGarbage(TravelKeepFlags, true);
    GWorld = LoadedWorld;

    if (!LoadedWorld->bIsSetUp)
    {
        // Setup runs only for a world that is not already set up.
        LoadedWorld->SetUpWorld(FWorldInitOptions::ForMapLoad());
    }
    const bool bLoadedIsClient = LoadedWorld->GetNetMode() == NM_Client;
    // A game mode is spawned only when arriving at the destination and not on a client; a
    // transition world keeps the carried one.
    if (bArrivingAtDestination && !bLoadedIsClient)
    {
        LoadedWorld->SpawnGameMode(TravelURL);
    }
    // Non-client worlds that lack an AI system get one before the actors are prepared for play.
    if (!bLoadedIsClient && LoadedWorld->AISystem == nullptr)
    {
        LoadedWorld->MakeAISystem();
    }
    LoadedWorld->PrepareActorsForPlay(TravelURL, false);

    const FName LoadedPackageName = LoadedWorld->GetOutermost()->GetFName();
    if (Context.OwningGameInstance != nullptr)
    {
        for (ULocalPlayer* Player : Context.OwningGameInstance->GetLocalPlayers())
        {
            if (Player != nullptr && Player->PlayerController != nullptr)
            {
                NotifyControllerOfLoadedWorld(Player->PlayerController, LoadedPackageName, bArrivingAtDestination);
            }
        }
    }
    LoadedWorld->bWorldWasLoadedThisTick = true;

    // Arriving at the destination ends the travel and records its URL as the context's last URL.
    if (bArrivingAtDestination)
    {
        Context.LastURL = TravelURL;
        bInTransition = false;
        if (AGameMode* GameMode = LoadedWorld->AuthorityGameMode)
        {
            GameMode->ResumeAfterSeamlessTravel();
            GameMode->StartGamePlay();
        }
        FMapLoadDelegates::PostLoadMap.Broadcast();
    }
    else
    {
        bSwitchedToTransitionMap = true;
        // The transition world becomes the leaving world for the next hop. The destination load
        // waits when a cancelled travel's cleanup is still pending, and Tick resumes it
        // afterwards.
        LeavingWorld = LoadedWorld;
        if (!bPauseAtTransitionMap)
        {
            LoadDestination();
        }
    }
}
