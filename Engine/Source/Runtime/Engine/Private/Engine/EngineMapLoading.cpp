// Map browsing, loading and travel of the engine object: Browse decides what a URL asks for,
// LoadMap replaces a context's world by a loaded map, TickWorldTravel carries out travel that
// was requested earlier, and the failure handlers turn travel and network failures into a
// return to the default map.
//
// Map packages are files on disk and a server names the map a client loads: every name that
// reaches the object system from a URL is checked before it is looked up, and a package that
// does not load, holds no world or a world without a persistent level fails the load with
// "Failed to load package '%s'". A default map that cannot be loaded ends the program with
// error level 1 through an orderly exit: the cause is a missing or damaged file, not a fault
// of the program.
#include "Engine/Engine.h"

#include "Engine/GameEngine.h"
#include "Engine/GameInstance.h"
#include "Engine/Level.h"
#include "Engine/LocalPlayer.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/PendingNetGame.h"
#include "Engine/World.h"
#include "EngineGlobals.h"
#include "GameFramework/Controller.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameMapsSettings.h"

#include "CoreGlobals.h"
#include "GenericPlatform/GenericPlatformMisc.h"
#include "Internationalization/Text.h"
#include "Logging/LogMacros.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/LogRedirector.h"
#include "RHICommandList.h"
#include "RHIResources.h"
#include "RenderingThread.h"
#include "UObject/AsyncLoading.h"
#include "UObject/GarbageCollection.h"
#include "UObject/MapLoadDelegates.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogLoad, Log, VeryVerbose);

bool GDisallowedCommandsUsed = false;

namespace
{
// Garbage collection around map loads keeps native and async-loading objects.
constexpr uint32 MapLoadKeepFlags = 0x804;
// Load flags of the linker a pending game's map gets before the load (quiet, no verify, no
// warnings), so that the objects the server names can be resolved.
constexpr uint32 PendingMapLinkerLoadFlags = 0x2082;
const TCHAR* const DefaultPlayerSection = TEXT("DefaultPlayer");
const TCHAR* const TailOnlyTag = TEXT("___TAILONLY___");

FString LocalizedText(const TCHAR* Key, const TCHAR* Source)
{
    return FText::CreateLocalizedText(Source, TEXT("Engine"), Key).ToString();
}

FString LocalizedText(const TCHAR* Key, const TCHAR* Source, const FString& Argument)
{
    return FText::Format(FText::CreateLocalizedText(Source, TEXT("Engine"), Key), FText::FromString(Argument)).ToString();
}

// The game default map followed by the local map options.
FString DefaultMapText()
{
    return UGameMapsSettings::GetGameDefaultMap()
           + UGameMapsSettings::StaticClass()->GetDefaultObject<UGameMapsSettings>()->LocalMapOptions;
}

// The URL of the default map over a base that carries the "DefaultPlayer" options.
FURL DefaultMapURL()
{
    FURL DefaultURL;
    DefaultURL.LoadOptionsFromConfig(DefaultPlayerSection, GGameIniPath);
    return FURL(&DefaultURL, *DefaultMapText(), TRAVEL_Partial);
}

// The default map could not be loaded: the program cannot go on, but the cause is content on
// disk, so it leaves through the orderly exit with error level 1 instead of the fatal path.
void ExitForDefaultMapFailure(const FString& Message)
{
    VT_LOG(LogLoad, Error, TEXT("%s"), *Message);
    GRequestedExitErrorLevel = 1;
    FGenericPlatformMisc::RequestExit(false);
}

// The package of that name in memory; null for names the object system may not be asked for.
UPackage* FindMapPackage(const FString& Name)
{
    return IsCreatablePackageName(Name) ? FindPackageByName(nullptr, *Name) : nullptr;
}

// The world of a map package: the first world inside, else the one behind a redirector.
UWorld* FindMapWorld(UPackage* Package)
{
    UWorld* World = UWorld::FindPackageWorld(Package);
    if (World == nullptr)
    {
        UObjectRedirector* Redirector = nullptr;
        World = UWorld::FindPackageWorldViaRedirector(Package, Redirector);
    }
    return World;
}

bool IsConnectionLossOrTimeout(ENetworkFailure FailureType)
{
    return FailureType == ENetworkFailure::ConnectionLost || FailureType == ENetworkFailure::ConnectionTimeout;
}
}

// ---- browsing ----

EBrowseResult UEngine::Browse(FWorldContext& WorldContext, FURL URL, FString& Error)
{
    // Both strings are emptied first. Callers then see an empty Error on success, and
    // TickWorldTravel sees a client travel request as consumed once it reaches here, whatever the
    // result.
    Error.Empty();
    WorldContext.TravelURL.Empty();

    // A link file names the server to go to; "Level.vantor.vantor" is a map, not a link.
    const FString LinkExtension = TEXT(".vantor");
    // Only a name that ends in the extension counts as a link. For "Level.vantor.vantor", Find
    // returns the first match at 5, and 5 + 7 = 12 is not the length 19, so the name stays a map.
    const int32 LinkAt = URL.Map.Find(LinkExtension, ESearchCase::IgnoreCase);
    if (LinkAt != INDEX_NONE && LinkAt + LinkExtension.Len() == URL.Map.Len())
    {
        FString Server;
        // The server address comes from the "Link" section of the config file the link names. A
        // missing config or key fails the browse without raising a travel failure event.
        if (GConfig == nullptr || !GConfig->GetString(TEXT("Link"), TEXT("Server"), Server, URL.Map))
        {
            Error = LocalizedText(TEXT("InvalidLink"), TEXT("Invalid Link: {0}"), URL.Map);
            return EBrowseResult::Failure;
        }
        URL = FURL(nullptr, *Server, TRAVEL_Absolute);
    }

    if (!URL.Valid)
    {
        Error = LocalizedText(TEXT("InvalidUrl"), TEXT("Invalid URL: {0}"), URL.BuildString());
        TravelFailureEvent.Broadcast(WorldContext.World(), ETravelFailure::InvalidURL, Error);
        return EBrowseResult::Failure;
    }

    // "failed" and "closed" ask for a return to the default map. Any pending connection is dropped
    // and the current world's loaders are reset before LoadMap replaces that world.
    if (URL.ContainsOption(TEXT("failed")) || URL.ContainsOption(TEXT("closed")))
    {
        if (WorldContext.PendingNetGame != nullptr)
        {
            CancelPending(WorldContext);
        }
        if (UWorld* World = WorldContext.World())
        {
            WaitForAsyncLoading();
            ResetPackageLoaders(World->GetOutermost());
        }
        // The default map is resolved against the failing URL with partial travel, so its options
        // carry over.
        const FURL DefaultURL(&URL, *DefaultMapText(), TRAVEL_Partial);
        if (!LoadMap(WorldContext, DefaultURL, nullptr, Error))
        {
            ExitForDefaultMapFailure(
                FString::Printf(TEXT("Failed to load default map (%s). Error: (%s)"), *DefaultMapText(), *Error));
            return EBrowseResult::Failure;
        }
        CollectGarbage(MapLoadKeepFlags, true);
        // The options are removed from LastURL so that a later "restart", which reuses LastURL,
        // does not trigger this return again.
        WorldContext.LastURL.DeleteOption(TEXT("failed"), nullptr, GGameIniPath);
        WorldContext.LastURL.DeleteOption(TEXT("closed"), nullptr, GGameIniPath);
        return EBrowseResult::Success;
    }

    // "restart" swaps the whole request for the last loaded URL. All checks below then apply to
    // that URL.
    if (URL.ContainsOption(TEXT("restart")))
    {
        URL = WorldContext.LastURL;
    }

    // Once this global flag is true, no URL that asks to listen is accepted until the program
    // restarts.
    if (GDisallowedCommandsUsed && URL.ContainsOption(TEXT("listen")))
    {
        Error = LocalizedText(TEXT("UsedCheatCommands"),
            TEXT("Console commands were used which are disallowed in netplay.  You must restart the game to create a match."));
        TravelFailureEvent.Broadcast(WorldContext.World(), ETravelFailure::CheatCommands, Error);
        return EBrowseResult::Failure;
    }

    // A local URL is loaded at once. The result mirrors LoadMap, so no Pending result comes from
    // this path.
    if (URL.IsLocalDefaultProtocol())
    {
        return LoadMap(WorldContext, URL, nullptr, Error) ? EBrowseResult::Success : EBrowseResult::Failure;
    }

    // A network URL on a client starts a pending game: any earlier one is cancelled and the
    // current world stops its network driver before the new one connects.
    if (URL.UsesDefaultProtocol() && GRunsAsClient)
    {
        if (WorldContext.PendingNetGame != nullptr)
        {
            CancelPending(WorldContext);
        }
        if (UWorld* World = WorldContext.World())
        {
            ShutdownWorldNetDriver(World);
        }
        UPendingNetGame* Pending = NewObject<UPendingNetGame>(GetTransientPackageObject(), UPendingNetGame::StaticClass());
        // The context holds the pending game first: its driver is made as one of the context's.
        WorldContext.PendingNetGame = Pending;
        Pending->Initialize(URL);
        Pending->InitNetDriver();
        // Without a driver the pending game cannot connect. It is reported and dropped from the
        // context, so the context keeps no half-made pending game.
        if (Pending->NetDriver != nullptr)
        {
            return EBrowseResult::Pending;
        }
        TravelFailureEvent.Broadcast(WorldContext.World(), ETravelFailure::PendingNetGameCreateFailure, Pending->ConnectionError);
        WorldContext.PendingNetGame = nullptr;
        return EBrowseResult::Failure;
    }

    // A network URL reaches this point only when the program is not a client.
    if (URL.UsesDefaultProtocol())
    {
        Error = LocalizedText(TEXT("ServerOpen"), TEXT("Servers can't open network URLs"));
        return EBrowseResult::Failure;
    }

    // Any other protocol fails with an empty error text.
    Error.Empty();
    return EBrowseResult::Failure;
}

void UEngine::BrowseToDefaultMap(FWorldContext& WorldContext)
{
    FString Error;
    // Only Success counts here: a Pending result from the default URL also ends the program
    // through the orderly exit.
    if (Browse(WorldContext, DefaultMapURL(), Error) != EBrowseResult::Success)
    {
        ExitForDefaultMapFailure(Error);
    }
}

// ---- loading ----

bool UEngine::LoadMap(FWorldContext& WorldContext, FURL URL, UPendingNetGame* Pending, FString& Error)
{
    // Kept because URL is read again after the load to fill LastURL.
    const FString RequestedMap = URL.Map;
    Error.Empty();
    if (UWorld* World = WorldContext.World())
    {
        World->bStreamingFrozen = false;
    }

    FMapLoadDelegates::PreLoadMap.Broadcast();
    // Texture streaming and the load-map movie player come with their subsystems.
    bStartedLoadMapMovie = false;

    // Keep-loaded packages tagged with the current persistent level's package name are released
    // first. That is the same tag LoadPackagesFully uses below for the new map, so each map's set
    // lives as long as the map.
    if (UWorld* World = WorldContext.World(); World != nullptr && World->PersistentLevel != nullptr)
    {
        CleanupPackagesToFullyLoad(WorldContext, FULLYLOAD_Map, World->PersistentLevel->GetOutermost()->GetName());
    }
    CleanupPackagesToFullyLoad(WorldContext, FULLYLOAD_Game_PreLoadClass, FString());
    CleanupPackagesToFullyLoad(WorldContext, FULLYLOAD_Game_PostLoadClass, FString());
    CleanupPackagesToFullyLoad(WorldContext, FULLYLOAD_Mutator, FString());

    // Outstanding async loads finish and any map change or seamless travel is stopped before the
    // old world is torn down beneath them.
    WaitForAsyncLoading();
    CancelPendingMapChange(WorldContext);
    WorldContext.SeamlessTravel.AbortTravel();

    if (UWorld* OldWorld = WorldContext.World())
    {
        // "quiet" skips the loading screen. Otherwise the transition state is set only for one
        // forced redraw and is then reset to none.
        if (!URL.ContainsOption(TEXT("quiet")))
        {
            TransitionType = ETransitionType::TT_Loading;
            TransitionDescription = URL.Map;
            const TCHAR* GameOption = URL.FindOptionValue(TEXT("Game="), nullptr);
            TransitionGameMode = GameOption != nullptr ? FString(GameOption) : FString();
            RedrawViewports(true);
            TransitionType = ETransitionType::TT_None;
        }

        ShutdownWorldNetDriver(OldWorld);
        OldWorld->FlushLevelStreaming(true);
        FWorldDelegates::LevelRemovedFromWorld.Broadcast(nullptr, OldWorld);

        // Each local player's pawn and controller belong to the old world and are destroyed with
        // it. The controller pointer is cleared so no player keeps an actor of a dead world. The
        // split join flag is reset so the join is sent again for the new map.
        if (WorldContext.OwningGameInstance != nullptr)
        {
            for (ULocalPlayer* Player : WorldContext.OwningGameInstance->GetLocalPlayers())
            {
                if (Player == nullptr)
                {
                    continue;
                }
                if (APlayerController* Controller = Player->PlayerController)
                {
                    if (Controller->Pawn != nullptr)
                    {
                        OldWorld->DestroyActor(Controller->Pawn, true);
                    }
                    OldWorld->DestroyActor(Controller, true);
                    Player->PlayerController = nullptr;
                }
                Player->bSentSplitJoin = false;
            }
        }

        // Every actor of every level gets its end of play with the level transition reason before
        // the world is torn down.
        for (ULevel* Level : OldWorld->Levels)
        {
            if (Level == nullptr)
            {
                continue;
            }
            for (AActor* Actor : Level->Actors)
            {
                if (Actor != nullptr)
                {
                    Actor->EndPlayIfInitialized(EEndPlayReason::LevelTransition);
                }
            }
        }

        OldWorld->TearDownWorld(true, true, nullptr);
        // The game viewport's debug display properties come with the viewport code.
        WorldDestroyed(OldWorld);
        // Unrooting lets the collection below free the world itself.
        OldWorld->RemoveFromRoot();

        // Everything inside the old world's level packages goes with it.
        TArray<UPackage*> LevelPackages;
        for (ULevel* Level : OldWorld->Levels)
        {
            if (Level != nullptr)
            {
                LevelPackages.AddUnique(Level->GetOutermost());
            }
        }
        if (OldWorld->PersistentLevel != nullptr)
        {
            LevelPackages.AddUnique(OldWorld->PersistentLevel->GetOutermost());
        }
        // Each object whose outermost package is one of the old world's level packages is marked
        // for destruction, so the collection below frees it even if something still points at it.
        for (FObjectIterator It(UObject::StaticClass()); It; ++It)
        {
            if (LevelPackages.Contains(It->GetOutermost()))
            {
                It->SetFlags(RF_PendingKill);
            }
        }

        // The global world pointer is cleared only when it points at the world being removed.
        if (GWorld == OldWorld)
        {
            GWorld = nullptr;
        }
        WorldContext.SetCurrentWorld(nullptr);
    }

    // No audio device exists to flush.
    CollectGarbage(MapLoadKeepFlags, true);

    // The render thread flushes its immediate command list and pending resource deletes.
    // FlushRenderingCommands then waits for that command, so resources of the old world are gone
    // before the new map loads.
    EnqueueRenderCommand([]() {
        GetImmediateRHICommandList().ImmediateFlush();
        FRHIResource::FlushPendingDeletes();
    });
    FlushRenderingCommands();

    // With a live server connection, the map the server named gets a package and a linker before
    // the load, so the objects the server refers to can be resolved. Names the object system may
    // not be asked for are skipped.
    if (Pending != nullptr && Pending->NetDriver != nullptr && Pending->NetDriver->ServerConnection != nullptr
        && IsCreatablePackageName(Pending->URL.Map))
    {
        UPackage* MapPackage = CreatePackage(nullptr, *Pending->URL.Map);
        OpenLoadScope();
        AcquirePackageLinker(MapPackage, nullptr, PendingMapLinkerLoadFlags);
        CloseLoadScope();
    }

    UPackage* WorldPackage = nullptr;
    if (!URL.Map.IsEmpty())
    {
        // The context's world type is registered under the map name only for the duration of the
        // load and is removed right after.
        const FName MapKey(*URL.Map);
        UWorld::WorldTypePreLoadMap.Add(MapKey, WorldContext.WorldType);
        WorldPackage = FindMapPackage(URL.Map);
        // A package made for a pending game's linker is in memory before its objects are.
        if (WorldPackage == nullptr || FindMapWorld(WorldPackage) == nullptr)
        {
            WorldPackage = LoadPackage(nullptr, *URL.Map, LoadFlag_None);
        }
        UWorld::WorldTypePreLoadMap.Remove(MapKey);
    }
    UWorld* NewWorld = WorldPackage != nullptr ? FindMapWorld(WorldPackage) : nullptr;
    // Every failure path leaves the context with no current world when an old world was removed
    // above. Callers such as TickWorldTravel see this and browse to the default map.
    if (NewWorld == nullptr || NewWorld->PersistentLevel == nullptr)
    {
        if (WorldPackage != nullptr)
        {
            VT_LOG(LogLoad, Warning, TEXT("Package %s holds no world with a persistent level"), *WorldPackage->GetName());
        }
        Error = FString::Printf(TEXT("Failed to load package '%s'"), *URL.Map);
        return false;
    }

    // The new world becomes both the context's world and the global one, and is rooted so
    // collection keeps it while it is in use.
    NewWorld->OwningGameInstance = WorldContext.OwningGameInstance;
    GWorld = NewWorld;
    WorldContext.SetCurrentWorld(NewWorld);
    NewWorld->WorldKind = WorldContext.WorldType;
    NewWorld->AddToRoot();

    // A world that was set up before is not set up again.
    if (!NewWorld->bIsSetUp)
    {
        NewWorld->SetUpWorld(FWorldInitOptions::ForMapLoad());
    }

    // The pending game's drivers move to the world before the game mode is spawned.
    if (Pending != nullptr)
    {
        MovePendingLevel(WorldContext);
    }

    NewWorld->SpawnGameMode(URL);
    // No audio device takes the world settings' sound mix.

    if (Pending == nullptr && (!GRunsAsClient || URL.ContainsOption(TEXT("Listen"))))
    {
        if (!NewWorld->StartListening(URL))
        {
            VT_LOG(LogLoad, Log, TEXT("%s does not listen for connections; the load goes on"), *URL.Map);
        }
    }

    // The option is a comma-separated list, and empty entries are dropped: "Mutator=A,,B" loads
    // the sets tagged "A" and "B".
    if (const TCHAR* Mutators = URL.FindOptionValue(TEXT("Mutator="), nullptr))
    {
        TArray<FString> MutatorNames;
        FString(Mutators).ParseIntoArray(MutatorNames, TEXT(","), true);
        for (const FString& Mutator : MutatorNames)
        {
            LoadPackagesFully(NewWorld, FULLYLOAD_Mutator, Mutator);
        }
    }
    LoadPackagesFully(NewWorld, FULLYLOAD_Map, NewWorld->PersistentLevel->GetOutermost()->GetName());

    NewWorld->FlushLevelStreaming(true);
    // No navigation system exists to initialise.
    if (NewWorld->GetNetMode() != NM_Client)
    {
        NewWorld->MakeAISystem();
    }
    NewWorld->PrepareActorsForPlay(URL, true);

    WorldContext.LastURL = URL;
    WorldContext.LastURL.Map = RequestedMap;
    // Only a client records the URL as its last remote one.
    if (NewWorld->GetNetMode() == NM_Client)
    {
        WorldContext.LastRemoteURL = URL;
    }

    // Every local player needs an actor in the new world. A player that cannot be spawned ends the
    // program through the fatal path, not the orderly exit.
    if (WorldContext.OwningGameInstance != nullptr)
    {
        const FString URLText = URL.BuildString();
        for (ULocalPlayer* Player : WorldContext.OwningGameInstance->GetLocalPlayers())
        {
            FString SpawnError;
            if (Player != nullptr && !Player->SpawnPlayActor(URLText, SpawnError, NewWorld))
            {
                VT_FATAL_ERROR(TEXT("Couldn't spawn player: %s"), *SpawnError);
            }
        }
    }

    // Shader compiles and the streaming managers come with rendering.
    NewWorld->StartGamePlay();

    FMapLoadDelegates::PostLoadMap.Broadcast();
    NewWorld->bWorldWasLoadedThisTick = true;
    RedrawViewports(false);
    // A "DemoRec=" option is turned into a console command. It is only executed when this engine
    // is a game engine.
    if (const TCHAR* DemoName = URL.FindOptionValue(TEXT("DemoRec="), nullptr))
    {
        // The game engine answers console commands; the base engine has none.
        if (UGameEngine* GameEngine = Cast<UGameEngine>(this))
        {
            GameEngine->Exec(NewWorld, *FString::Printf(TEXT("DEMOREC %s"), DemoName), *GLogRedirector);
        }
    }
    return true;
}

void UEngine::MovePendingLevel(FWorldContext& Context)
{
    UWorld* World = Context.World();
    UPendingNetGame* Pending = Context.PendingNetGame;
    // Nothing moves without both a world and a pending game in the context.
    if (World == nullptr || Pending == nullptr)
    {
        return;
    }
    World->NetDriver = Pending->NetDriver;
    if (World->NetDriver != nullptr)
    {
        // The driver was made under the pending name. Renaming it to the game driver name lets
        // HandleNetworkFailure and later lookups treat it as the world's driver.
        World->NetDriver->NetDriverName = NAME_GameNetDriver;
        World->NetDriver->AttachToWorld(World);
    }
    if (Pending->DemoNetDriver != nullptr)
    {
        World->DemoNetDriver = Pending->DemoNetDriver;
        World->DemoNetDriver->AttachToWorld(World);
    }
    // The world has no navigation system to reset.
}

// ---- travel ----

bool UEngine::TickWorldTravel(FWorldContext& Context, float DeltaSeconds)
{
    // Three sources of travel are handled in order: a server travel countdown, a client travel
    // request, then a pending net game. The first two return false as soon as they act; true means
    // no travel was started this tick.
    if (Context.SeamlessTravel.IsTravelling())
    {
        Context.SeamlessTravel.Tick();
    }

    if (UWorld* World = Context.World(); World != nullptr && !World->NextTravelURL.IsEmpty())
    {
        // The countdown falls by the frame time, e.g. 0.5 with two frames of 0.3 gives 0.2, then
        // -0.1, and travel starts on the second frame.
        World->ServerTravelCountdown -= DeltaSeconds;
        if (World->ServerTravelCountdown <= 0.0f)
        {
            if (World->AuthorityGameMode != nullptr)
            {
                World->AuthorityGameMode->EnterLeavingMap();
            }
            FString Error;
            // The next URL is resolved against the last loaded URL with the travel type the server
            // chose.
            const FURL NextURL(&Context.LastURL, *World->NextTravelURL, World->ServerTravelType);
            if (Browse(Context, NextURL, Error) != EBrowseResult::Success)
            {
                // If the world survived a failed travel, its travel URL is cleared so the failure
                // does not repeat every tick. If no world is left, the default map is loaded.
                if (UWorld* Remaining = Context.World())
                {
                    Remaining->NextTravelURL.Empty();
                }
                else
                {
                    BrowseToDefaultMap(Context);
                }
                TravelFailureEvent.Broadcast(Context.World(), ETravelFailure::ServerTravelFailure, Error);
            }
            return false;
        }
    }

    if (!Context.TravelURL.IsEmpty())
    {
        if (UWorld* World = Context.World(); World != nullptr && World->AuthorityGameMode != nullptr)
        {
            World->AuthorityGameMode->EnterLeavingMap();
        }
        FString Error;
        // Browse empties the context's travel URL, so each request is tried once even when it
        // fails.
        const FString TravelURLText = Context.TravelURL;
        const FURL TravelURL(&Context.LastURL, *TravelURLText, ETravelType(Context.TravelType));
        // Only Failure is handled. A Pending result is a new connection that the pending branch
        // below carries on with.
        if (Browse(Context, TravelURL, Error) == EBrowseResult::Failure)
        {
            if (Context.World() == nullptr)
            {
                BrowseToDefaultMap(Context);
            }
            TravelFailureEvent.Broadcast(Context.World(), ETravelFailure::ClientTravelFailure, Error);
        }
        return false;
    }

    if (Context.PendingNetGame != nullptr)
    {
        Context.PendingNetGame->Tick(DeltaSeconds);
        // The context is read again after Tick, so only a pending game it still holds is used.
        if (UPendingNetGame* Pending = Context.PendingNetGame)
        {
            if (!Pending->ConnectionError.IsEmpty())
            {
                NetworkFailureEvent.Broadcast(nullptr, Pending->NetDriver, ENetworkFailure::PendingConnectionFailure,
                                              Pending->ConnectionError);
                CancelPending(Context);
            }
            else if (Pending->bConnected && !Pending->bJoinSent)
            {
                // A pending game that cannot go on is cancelled, not only forgotten: its driver
                // would otherwise stay in the context under the pending name and refuse every
                // later connection.
                FString MapName = Pending->URL.Map;
                if (!MakeSureMapNameIsValid(MapName))
                {
                    const FString RedirectURL = Pending->URL.RedirectURL;
                    CancelPending(Context);
                    BrowseToDefaultMap(Context);
                    TravelFailureEvent.Broadcast(Context.World(), ETravelFailure::PackageMissing, RedirectURL);
                }
                else
                {
                    FString Error;
                    // A load that returns true but leaves an error text is also treated as failed.
                    if (!LoadMap(Context, Pending->URL, Pending, Error) || !Error.IsEmpty())
                    {
                        CancelPending(Context);
                        BrowseToDefaultMap(Context);
                        TravelFailureEvent.Broadcast(Context.World(), ETravelFailure::LoadMapFailure, Error);
                    }
                    else
                    {
                        TransitionType = ETransitionType::TT_Connecting;
                        RedrawViewports(true);
                        // After the join is sent, the pending game lets go of the driver. The
                        // world now uses that driver, and the context forgets the pending game
                        // without CancelPending, which would close the connection the world is
                        // using.
                        Pending->SendJoin();
                        Pending->NetDriver = nullptr;
                    }
                }
                Context.PendingNetGame = nullptr;
            }
        }
    }

    // The waiting-to-connect state only lasts while a pending game exists.
    if (Context.PendingNetGame == nullptr && TransitionType == ETransitionType::TT_WaitingToConnect)
    {
        TransitionType = ETransitionType::TT_None;
    }
    return true;
}

void UEngine::SetClientTravel(UWorld* InWorld, const TCHAR* NextURL, ETravelType InTravelType)
{
    FWorldContext& Context = GetWorldContextFromWorldChecked(InWorld);
    // The request is stored and carried out by TickWorldTravel on a later tick, resolved against
    // LastURL.
    Context.TravelURL = NextURL;
    Context.TravelType = uint8(InTravelType);
    // A client that travels on no longer listens.
    if (Context.LastURL.ContainsOption(TEXT("Listen")))
    {
        Context.LastURL.DeleteOption(TEXT("Listen"), nullptr, GGameIniPath);
    }
}

bool UEngine::MakeSureMapNameIsValid(FString& InOutMapName)
{
    // Play-in-editor prefixes do not exist in a game build: the name is taken as it is.
    if (!InOutMapName.Contains(TEXT("/"), ESearchCase::CaseSensitive))
    {
        // A name without a slash is a short name. It is valid only if a package of that name is
        // found on disk, and it is replaced by the long name, e.g. "Arena" becomes the package
        // path the search returns. An empty name is never valid.
        FString LongName;
        if (!InOutMapName.IsEmpty() && FPackageName::SearchForPackageOnDisk(InOutMapName, &LongName))
        {
            InOutMapName = LongName;
            return true;
        }
        return false;
    }
    // A full path is valid when its package is already in memory or exists on disk.
    return FindMapPackage(InOutMapName) != nullptr || FPackageName::DoesPackageExist(InOutMapName);
}

// ---- packages kept loaded ----

void UEngine::LoadPackagesFully(UWorld* InWorld, EFullyLoadPackageType FullyLoadType, const FString& Tag)
{
    FWorldContext& Context = GetWorldContextFromWorldChecked(InWorld);
    // The tail-only tag handles just the last entry of the list, whatever its tag. An empty tag
    // handles every entry of the given type, and any other tag only entries with that tag.
    const bool bTailOnly = Tag == TailOnlyTag;
    const int32 First = bTailOnly ? Context.PackagesToFullyLoad.Num() - 1 : 0;
    for (int32 Index = First < 0 ? 0 : First; Index < Context.PackagesToFullyLoad.Num(); ++Index)
    {
        FFullyLoadedPackagesInfo& Info = Context.PackagesToFullyLoad[Index];
        if (Info.FullyLoadType != FullyLoadType || (!bTailOnly && !Tag.IsEmpty() && Info.Tag != Tag))
        {
            continue;
        }
        for (const FName& PackageName : Info.PackagesToLoad)
        {
            const FString Name = PackageName.ToString();
            const FString SeekFreeName = Name + TEXT("_SF");
            UPackage* Package = nullptr;
            // The "_SF" variant of a package is preferred when it exists. A name found in neither
            // form is skipped without an error.
            if (FPackageName::DoesPackageExist(SeekFreeName))
            {
                Package = LoadPackage(nullptr, *SeekFreeName, LoadFlag_None);
            }
            else if (FPackageName::DoesPackageExist(Name))
            {
                Package = LoadPackage(nullptr, *Name, LoadFlag_None);
            }
            if (Package == nullptr)
            {
                continue;
            }
            // The package and every object inside it are rooted and recorded, so
            // CleanupPackagesToFullyLoad can unroot exactly these objects later.
            Package->AddToRoot();
            Info.LoadedObjects.Add(Package);
            TArray<UObject*> Inner;
            CollectObjectsWithOuter(Package, Inner, true);
            for (UObject* Object : Inner)
            {
                Object->AddToRoot();
                Info.LoadedObjects.Add(Object);
            }
        }
    }
}

void UEngine::CleanupPackagesToFullyLoad(FWorldContext& Context, EFullyLoadPackageType FullyLoadType, const FString& Tag)
{
    // An empty tag releases every entry of the type. The recorded list is emptied, so a second
    // cleanup of the same entry does nothing. The tail-only tag is not treated specially here.
    for (FFullyLoadedPackagesInfo& Info : Context.PackagesToFullyLoad)
    {
        if (Info.FullyLoadType != FullyLoadType || (!Tag.IsEmpty() && Info.Tag != Tag))
        {
            continue;
        }
        for (UObject* Object : Info.LoadedObjects)
        {
            if (Object != nullptr)
            {
                Object->RemoveFromRoot();
            }
        }
        Info.LoadedObjects.Empty();
    }
}

// ---- pending games ----

void UEngine::CancelPending(FWorldContext& WorldContext)
{
    UPendingNetGame* Pending = WorldContext.PendingNetGame;
    // The connection is closed and the driver destroyed only when the driver has a server
    // connection. The context's pending game is cleared in every case.
    if (Pending != nullptr && Pending->NetDriver != nullptr && Pending->NetDriver->ServerConnection != nullptr)
    {
        Pending->NetDriver->ServerConnection->Close();
        DestroyNamedNetDriver(WorldContext, Pending->NetDriver->NetDriverName);
        Pending->NetDriver = nullptr;
    }
    WorldContext.PendingNetGame = nullptr;
}

void UEngine::CancelAllPending()
{
    for (FWorldContext* Context : WorldList)
    {
        CancelPending(*Context);
    }
}

void UEngine::CancelPending(UNetDriver* PendingNetGameDriver)
{
    for (FWorldContext* Context : WorldList)
    {
        // Every context whose pending game uses this driver is cancelled, not only the first.
        if (Context->PendingNetGame != nullptr && Context->PendingNetGame->NetDriver == PendingNetGameDriver)
        {
            CancelPending(*Context);
        }
    }
}

void UEngine::CancelPending(UWorld* InWorld, UPendingNetGame* NewPendingNetGame)
{
    FWorldContext& Context = GetWorldContextFromWorldChecked(InWorld);
    CancelPending(Context);
    // Passing null only cancels. Passing a pending game puts it in place of the cancelled one.
    Context.PendingNetGame = NewPendingNetGame;
}

// ---- failure handlers ----

void UEngine::BindFailureHandlers()
{
    // The flag keeps the handlers from being added twice; otherwise each failure would be handled
    // twice.
    if (bFailureHandlersBound)
    {
        return;
    }
    bFailureHandlersBound = true;
    TravelFailureEvent.AddRaw(this, &UEngine::HandleTravelFailure);
    NetworkFailureEvent.AddRaw(this, &UEngine::HandleNetworkFailure);
}

void UEngine::HandleTravelFailure(UWorld* InWorld, ETravelFailure FailureType, const FString& ErrorString)
{
    // Failures reported without a world are ignored here. The game instance hears of the error
    // first, then any pending game is dropped and the disconnect steps run with the world's
    // driver.
    if (InWorld == nullptr)
    {
        return;
    }
    if (InWorld->OwningGameInstance != nullptr)
    {
        InWorld->OwningGameInstance->HandleTravelError(FailureType);
    }
    CancelPending(InWorld, nullptr);
    CallHandleDisconnectForFailure(InWorld, InWorld->NetDriver);
}

void UEngine::HandleNetworkFailure(UWorld* World, UNetDriver* NetDriver, ENetworkFailure FailureType, const FString& ErrorString)
{
    const FName DriverName = NetDriver != nullptr ? NetDriver->NetDriverName : NAME_None;
    // Only the game and pending drivers are handled. A null driver has the none name and leaves
    // here, so NetDriver is not null below.
    if (DriverName != NAME_GameNetDriver && DriverName != NAME_PendingNetDriver)
    {
        return;
    }
    if (World != nullptr)
    {
        FWorldContext* Context = nullptr;
        // The context of the world is the last one in the list that holds it. A world without a
        // context, or whose context lists no driver of that name, is ignored.
        for (FWorldContext* Candidate : WorldList)
        {
            Context = Candidate->World() == World ? Candidate : Context;
        }
        if (Context == nullptr || FindNamedNetDriver(*Context, DriverName) == nullptr)
        {
            return;
        }
    }

    const bool bIsServer = NetDriver->GetNetMode() != NM_Client;
    if (World != nullptr)
    {
        if (World->OwningGameInstance != nullptr)
        {
            World->OwningGameInstance->HandleNetworkError(FailureType, bIsServer);
        }
    }
    else
    {
        // Without a world, each context whose pending game uses the driver tells its game
        // instance.
        for (FWorldContext* Context : WorldList)
        {
            if (Context->PendingNetGame != nullptr && Context->PendingNetGame->NetDriver == NetDriver
                && Context->OwningGameInstance != nullptr)
            {
                Context->OwningGameInstance->HandleNetworkError(FailureType, bIsServer);
            }
        }
    }

    // A server keeps running when one client's connection is lost or times out.
    if (!(IsConnectionLossOrTimeout(FailureType) && bIsServer))
    {
        CallHandleDisconnectForFailure(World, NetDriver);
    }
}

void UEngine::CallHandleDisconnectForFailure(UWorld* InWorld, UNetDriver* NetDriver)
{
    // With a world, the match is aborted and only the first game player handles the disconnect.
    if (InWorld != nullptr)
    {
        if (InWorld->AuthorityGameMode != nullptr)
        {
            InWorld->AuthorityGameMode->AbortMatch();
        }
        if (InWorld->OwningGameInstance != nullptr)
        {
            if (ULocalPlayer* Player = InWorld->OwningGameInstance->GetFirstGamePlayer())
            {
                Player->HandleNetworkDisconnect(InWorld, NetDriver);
            }
        }
        return;
    }
    // Without a world, only a pending driver is handled, and only for the first context whose
    // pending game uses it.
    if (NetDriver == nullptr || NetDriver->NetDriverName != NAME_PendingNetDriver)
    {
        return;
    }
    for (FWorldContext* Context : WorldList)
    {
        if (Context->PendingNetGame != nullptr && Context->PendingNetGame->NetDriver == NetDriver)
        {
            if (Context->OwningGameInstance != nullptr)
            {
                if (ULocalPlayer* Player = Context->OwningGameInstance->GetFirstGamePlayer())
                {
                    Player->HandleNetworkDisconnect(Context->World(), NetDriver);
                }
            }
            return;
        }
    }
}

void UEngine::HandleDisconnect(UWorld* InWorld, UNetDriver* NetDriver)
{
    if (NetDriver != nullptr)
    {
        // Pending games that use the driver are cancelled before the world's own state is changed.
        CancelPending(NetDriver);
    }

    FWorldContext* WorldContext = nullptr;
    for (FWorldContext* Candidate : WorldList)
    {
        if (InWorld != nullptr && Candidate->World() == InWorld)
        {
            WorldContext = Candidate;
        }
    }
    if (WorldContext != nullptr)
    {
        // "Listen" and "LAN" leave LastURL so the default map is not opened as a server. The
        // "?closed" request makes Browse load the default map on the next travel tick.
        WorldContext->LastURL.DeleteOption(TEXT("Listen"), nullptr, GGameIniPath);
        WorldContext->LastURL.DeleteOption(TEXT("LAN"), nullptr, GGameIniPath);
        SetClientTravel(InWorld, TEXT("?closed"), TRAVEL_Absolute);
        return;
    }
    if (NetDriver == nullptr)
    {
        return;
    }
    if (InWorld != nullptr)
    {
        DestroyNamedNetDriver(GetWorldContextFromWorldChecked(InWorld), NetDriver->NetDriverName);
        return;
    }

    // A driver that a context still lists leaves that list as it is destroyed, so no context
    // keeps a pointer to a destroyed driver.
    bool bDestroyed = false;
    for (FWorldContext* Context : WorldList)
    {
        for (const FNamedNetDriver& Entry : Context->ActiveNetDrivers)
        {
            if (!bDestroyed && Entry.NetDriver == NetDriver)
            {
                DestroyNamedNetDriver(*Context, NetDriver->NetDriverName);
                bDestroyed = true;
                break;
            }
        }
    }
    if (!bDestroyed)
    {
        NetDriver->SetWorld(nullptr);
        NetDriver->Shutdown();
        NetDriver->LowLevelDestroy();
    }
    // Without a world, every game context is sent to the default map with partial travel on its
    // next tick.
    const FString TravelURL = DefaultMapURL().BuildString();
    for (FWorldContext* Context : WorldList)
    {
        if (Context->WorldType == EWorldContextType::Game)
        {
            Context->TravelURL = TravelURL;
            Context->TravelType = uint8(TRAVEL_Partial);
        }
    }
}
