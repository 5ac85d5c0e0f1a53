// The engine object: one per process, created from the class that the engine ini names
// ("/Script/Engine.Engine", key "GameEngine"). The engine loop calls it at fixed points:
// ParseCommandline and Init during initialisation, UpdateTimeAndHandleMaxTickRate and Tick
// in every frame, PreExit at shutdown.
//
// The engine owns the world contexts (one record per world, in creation order) and through
// them every context's net drivers, viewport and pending connection. Lookups by world,
// viewport or pending game never fail: a miss appends an empty context of type 0.
//
// Objects the engine refers to by path (fonts, materials, textures, classes) are pairs of a
// pointer and a path string; InitializeObjectReferences fills the null pointers whose path
// resolves and leaves the others null, so a run without content loads nothing.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/MulticastDelegate.h"
#include "Math/Color.h"
#include "Misc/Guid.h"
#include "UObject/ClassFlags.h"
#include "UObject/CoreStructs.h"
#include "UObject/NameTypes.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

#include "Engine/EngineBaseTypes.h"
#include "Engine/WorldContext.h"

class FAudioDevice;
class IEngineLoop;
class UGameUserSettings;
class UGameViewportClient;
class UGameInstance;
class ULocalPlayer;
class UNetDriver;
class UPendingNetGame;
class UWorld;

// One way to make a named net driver: the driver class, and the class to use when that one
// does not load or cannot run here.
struct FNetDriverDefinition
{
    FName DefName;
    FName DriverClassName;
    FName DriverClassNameFallback;
};
VT_REFLECTED_STRUCT(FNetDriverDefinition)

// The object references of the engine that are loaded by path: X(pointer, path string).
// Materials, textures, fonts and the other assets keep UObject pointers until their classes
// exist.
#define VT_ENGINE_OBJECT_REFERENCES(X)                                              \
    X(TinyFont, TinyFontName)                                                       \
    X(SmallFont, SmallFontName)                                                     \
    X(MediumFont, MediumFontName)                                                   \
    X(LargeFont, LargeFontName)                                                     \
    X(SubtitleFont, SubtitleFontName)                                               \
    X(WireframeMaterial, WireframeMaterialName)                                     \
    X(LevelColorationLitMaterial, LevelColorationLitMaterialName)                   \
    X(LevelColorationUnlitMaterial, LevelColorationUnlitMaterialName)               \
    X(ShadedLevelColorationLitMaterial, ShadedLevelColorationLitMaterialName)       \
    X(ShadedLevelColorationUnlitMaterial, ShadedLevelColorationUnlitMaterialName)   \
    X(LightingTexelDensityMaterial, LightingTexelDensityName)                       \
    X(VertexColorMaterial, VertexColorMaterialName)                                 \
    X(VertexColorViewModeMaterial_ColorOnly, VertexColorViewModeMaterialName_ColorOnly) \
    X(VertexColorViewModeMaterial_AlphaAsColor, VertexColorViewModeMaterialName_AlphaAsColor) \
    X(VertexColorViewModeMaterial_RedOnly, VertexColorViewModeMaterialName_RedOnly) \
    X(VertexColorViewModeMaterial_GreenOnly, VertexColorViewModeMaterialName_GreenOnly) \
    X(VertexColorViewModeMaterial_BlueOnly, VertexColorViewModeMaterialName_BlueOnly) \
    X(RemoveSurfaceMaterial, RemoveSurfaceMaterialName)                             \
    X(DebugMeshMaterial, DebugMeshMaterialName)                                     \
    X(InvalidLightmapSettingsMaterial, InvalidLightmapSettingsMaterialName)         \
    X(ArrowMaterial, ArrowMaterialName)                                             \
    X(DefaultTexture, DefaultTextureName)                                           \
    X(DefaultDiffuseTexture, DefaultDiffuseTextureName)                             \
    X(HighFrequencyNoiseTexture, HighFrequencyNoiseTextureName)                     \
    X(DefaultBokehTexture, DefaultBokehTextureName)                                 \
    X(PreIntegratedSkinBRDFTexture, PreIntegratedSkinBRDFTextureName)               \
    X(MiniFontTexture, MiniFontTextureName)                                         \
    X(WeightMapPlaceholderTexture, WeightMapPlaceholderTextureName)                 \
    X(LightMapDensityTexture, LightMapDensityTextureName)                           \
    X(DefaultPhysMaterial, DefaultPhysMaterialName)                                 \
    X(DefaultTireType, DefaultTireTypeName)

// The class references loaded by path: X(class, path string).
#define VT_ENGINE_CLASS_REFERENCES(X)                                               \
    X(ConsoleClass, ConsoleClassName)                                               \
    X(GameViewportClientClass, GameViewportClientClassName)                         \
    X(LocalPlayerClass, LocalPlayerClassName)                                       \
    X(WorldSettingsClass, WorldSettingsClassName)                                   \
    X(NavigationSystemClass, NavigationSystemClassName)                             \
    X(AvoidanceManagerClass, AvoidanceManagerClassName)                             \
    X(PhysicsCollisionHandlerClass, PhysicsCollisionHandlerClassName)               \
    X(GameUserSettingsClass, GameUserSettingsClassName)                             \
    X(LevelScriptActorClass, LevelScriptActorClassName)                             \
    X(DefaultPreviewPawnClass, DefaultPreviewPawnClassName)

// ---- map browsing, loading and travel: types (EngineMapLoading.cpp) ----

// What UEngine::Browse did with a URL.
enum class EBrowseResult : uint8
{
    Success = 0,
    Failure = 1,
    // A connection to a server was started.
    Pending = 2,
};

// Why a travel failed, as the engine's travel-failure event reports it.
enum class ETravelFailure : uint8
{
    // A seamless travel arrived at a package that holds no usable world.
    NoLevel = 0,
    LoadMapFailure = 1,
    InvalidURL = 2,
    PackageMissing = 3,
    CheatCommands = 7,
    PendingNetGameCreateFailure = 8,
    ServerTravelFailure = 10,
    ClientTravelFailure = 11,
};

// What a FFullyLoadedPackagesInfo entry keeps loaded.
enum EFullyLoadPackageType : uint8
{
    FULLYLOAD_Map = 0,
    FULLYLOAD_Game_PreLoadClass = 1,
    FULLYLOAD_Game_PostLoadClass = 2,
    FULLYLOAD_Always = 3,
    FULLYLOAD_Mutator = 4,
};

// Set once console commands that are disallowed in network play have run; never cleared.
// While it is set, a travel that asks to host a listen game is refused.
extern bool GDisallowedCommandsUsed;

// The clock and the sleep that the frame-rate limit uses; tests drive their own.
struct FFrameRateLimiterClock
{
    double (*Seconds)() = nullptr;
    // Sleeps in whole milliseconds; 0 gives up the rest of the time slice.
    void (*Sleep)(float Seconds) = nullptr;
};

class UEngine : public UObject
{
    VT_DECLARE_CLASS(UEngine, UObject, CLASS_Abstract | CLASS_Config | CLASS_Transient, 0, "/Script/Engine", "Engine")
public:
    explicit UEngine(const FObjectInitializer& ObjectInitializer);

    // ---- reflected properties ----
#define VT_ENGINE_DECLARE_OBJECT_PAIR(Pointer, Path) UObject* Pointer = nullptr; FString Path;
#define VT_ENGINE_DECLARE_CLASS_PAIR(Pointer, Path) UClass* Pointer = nullptr; FString Path;
    VT_ENGINE_OBJECT_REFERENCES(VT_ENGINE_DECLARE_OBJECT_PAIR)
    VT_ENGINE_CLASS_REFERENCES(VT_ENGINE_DECLARE_CLASS_PAIR)
#undef VT_ENGINE_DECLARE_OBJECT_PAIR
#undef VT_ENGINE_DECLARE_CLASS_PAIR
    TArray<UObject*> AdditionalFonts;
    TArray<FString> AdditionalFontNames;
    UObject* GameSingleton = nullptr;
    FString GameSingletonClassName;
    UGameViewportClient* GameViewport = nullptr;
    TArray<FString> DeferredCommands;
    float NearClipPlane = 0.0f;
    int32 MaximumLoopIterationCount = 0;
    bool bSmoothFrameRate = false;
    FFloatRange SmoothedFrameRateRange;
    bool bEnableOnScreenDebugMessages = false;
    bool bEnableOnScreenDebugMessagesDisplay = false;
    bool bHardwareSurveyEnabled = false;
    bool bPauseOnLossOfFocus = false;
    bool bDisableAILogging = false;
    bool bStartWithVorurevCapture = false;
    bool bCompressVorurevCapture = false;
    int32 VorurevCaptureFPS = 0;
    float DisplayGamma = 0.0f;
    ETransitionType TransitionType = ETransitionType::TT_None;
    FString TransitionDescription;
    FString TransitionGameMode;
    TArray<FNetDriverDefinition> NetDriverDefinitions;
    TArray<FString> ServerActors;
    TArray<FString> RuntimeServerActors;
    bool bStartedLoadMapMovie = false;
    int32 NextWorldContextHandle = 0;
    FLinearColor DefaultSelectedMaterialColor;
    FLinearColor SelectedMaterialColor;
    FLinearColor SelectionOutlineColor;
    int32 ScreenSaverInhibitorSemaphore = 0;
    // Connections a listen server (or a server run with "limitclientticks") serves per second
    // in its replication pass.
    float NetClientTicksPerSecond = 0.0f;

    // ---- fields that are not reflected ----

    // Smoothed frame time in seconds; 0.01 after ResetAverageDeltaTime.
    float AverageDeltaTime = 0.0f;
    // Sound allowed; cleared by "nosound".
    bool bUseSound = true;

    // ---- frame and loading budgets, the game engine's and the world tick's (defaults of
    // the engine object's construction) ----

    // Milliseconds of asynchronous loading per frame, and whether the whole budget is used.
    float AsyncLoadingTimeLimit = 5.0f;
    bool bAsyncLoadingUseFullTimeLimit = true;
    // Extra milliseconds of loading in a frame of a world that loads with high priority.
    float PriorityAsyncLoadingExtraTime = 20.0f;
    // Seconds between timed purges of pending-kill objects; 0 or less turns them off.
    float TimeBetweenPurgingPendingKillObjects = 60.0f;
    bool bCanBlueprintsTickByDefault = true;
    // Streamed levels load over several frames; a script's unload of a loaded level then
    // waits until the level is gone.
    bool bUseBackgroundLevelStreaming = true;
    float HoverHighlightIntensity = 10.0f;
    float SelectionHighlightIntensityBillboards = 0.25f;
    float SelectionHighlightIntensity = 0.0f;
    float BSPSelectionHighlightIntensity = 0.0f;
    // Movie capture at start: AVI 0, BMP 1, PNG 2, JPEG 3.
    uint8 VorurevCaptureType = 0;
    uint32 TickCycles = 0;
    uint32 GameCycles = 0;
    // The engine's audio device; none in a run without sound.
    FAudioDevice* MainAudioDevice = nullptr;
    // Set once the engine's start-up has finished.
    bool bInitialized = false;
    bool HasInitialized() const { return bInitialized; }
    FAudioDevice* GetMainAudioDevice() const { return MainAudioDevice; }
    // Paused while the world settings name a pauser; connecting until every local player of
    // the world's game instance has its controller.
    void RefreshTransitionType(UWorld* World);

    // ---- virtual operations, in their fixed order ----

    // Broadcasts that a world joined or left the engine; the base does nothing.
    virtual void WorldAdded(UWorld* World);
    virtual void WorldDestroyed(UWorld* World);
    // Initialises the engine for the loop that drives it.
    virtual void Init(IEngineLoop* InEngineLoop);
    // The engine's part of shutdown.
    virtual void PreExit();
    virtual void ShutdownAudioDevice();
    // One frame of the engine: worlds, game, networking and viewports.
    virtual void Tick(float DeltaSeconds, bool bIdleMode);
    // Frames per second the loop may run at, 0 for no limit.
    virtual float GetMaxTickRate(float DeltaTime, bool bAllowFrameRateSmoothing = true);
    // Keeps the smoothed frame time that frame-rate smoothing uses.
    virtual void UpdateAverageDeltaTime(float DeltaTime, bool bAllowFrameRateSmoothing);
    // The audio device, or null; there is none yet.
    virtual FAudioDevice* GetAudioDevice() { return nullptr; }
    virtual bool UseSound() const;
    // Creates the audio device; there is none here, so the answer is false.
    virtual bool InitializeAudioDevice();
    // Creates the head-mounted display device; there is none here.
    virtual bool InitializeHMDDevice();
    virtual void RecordHMDAnalytics();
    // Loads every referenced object whose pointer is null and whose path resolves.
    virtual void InitializeObjectReferences();
    virtual void ResetAverageDeltaTime();
    // Spawns the ServerActors, then the RuntimeServerActors, in World.
    virtual void SpawnServerActors(UWorld* World);
    // Fatal when a world that no context holds survived garbage collection.
    virtual void VerifyLoadMapWorldCleanup();
    // Removes the context of World; nothing when no context holds it.
    virtual void DestroyWorldContext(UWorld* InWorld);

    // ---- start-up and shutdown ----

    // Reads the engine's switches from the process command line.
    void ParseCommandline();
    // The user's settings, created and loaded on first request.
    UGameUserSettings* GetGameUserSettings();
    // The GUID of a package's file summary; all zero when the package has no linker.
    FGuid GetPackageGuid(FName PackageName);
    // The world of a context object; strict asks the object system and falls back to the
    // global current world for objects without a world.
    UWorld* GetWorldFromContextObject(const UObject* Object, bool bChecked = true) const;

    // ---- frame timing ----

    // Advances the application clock, holds the frame back to the maximum tick rate and
    // leaves the frame's step in FApplicationClock::DeltaTime.
    void UpdateTimeAndHandleMaxTickRate();
    // Feeds the frame-rate chart with the frame's step.
    void TickFrameRateChart(float DeltaSeconds);
    // Releases the engine's audio devices.
    void ShutdownAudioDevices();
    // Runs, in order, the console commands queued for the end of the frame.
    void TickDeferredCommands();

    // The clock and sleep of the frame-rate limit; the platform's unless a test set its own.
    static FFrameRateLimiterClock LimiterClock;

    // ---- world contexts ----

    // Appends a new context of that world type named "Context_%d" (the count before it).
    FWorldContext& CreateNewWorldContext(uint8 WorldType);
    FWorldContext& GetWorldContextFromWorldChecked(const UWorld* InWorld);
    FWorldContext& GetWorldContextFromGameViewportChecked(const UGameViewportClient* InViewport);
    FWorldContext& GetWorldContextFromPendingNetGameChecked(const UPendingNetGame* InPendingNetGame);
    const TArray<FWorldContext*>& GetWorldContexts() const { return WorldList; }

    FURL& LastURLFromWorld(UWorld* World);
    UPendingNetGame* PendingNetGameFromWorld(UWorld* World);
    FSeamlessTravelHandler& SeamlessTravelHandlerForWorld(UWorld* World);
    // Standalone for a null world, otherwise the world's own net mode.
    ENetMode GetNetMode(const UWorld* World) const;

    // ---- local players ----

    const TArray<ULocalPlayer*>& GetGamePlayers(UWorld* World);
    const TArray<ULocalPlayer*>& GetGamePlayers(const UGameViewportClient* Viewport);
    int32 GetNumGamePlayers(UWorld* World);
    int32 GetNumGamePlayers(const UGameViewportClient* Viewport);
    ULocalPlayer* GetFirstGamePlayer(UWorld* World);
    ULocalPlayer* GetFirstGamePlayer(const UGameViewportClient* Viewport);
    ULocalPlayer* GetFirstGamePlayer(UPendingNetGame* PendingNetGame);
    ULocalPlayer* GetGamePlayer(UWorld* World, int32 PlayerIndex);
    ULocalPlayer* GetGamePlayer(const UGameViewportClient* Viewport, int32 PlayerIndex);
    ULocalPlayer* GetLocalPlayerFromControllerId(UWorld* World, int32 ControllerId);
    ULocalPlayer* GetLocalPlayerFromControllerId(const UGameViewportClient* Viewport, int32 ControllerId);
    // More than one local player in World's game instance, or in any context's without a
    // world.
    bool IsSplitScreen(UWorld* World);
    // Drops each context's viewport client whose viewport has closed.
    void CleanupGameViewport();

    // ---- named net drivers ----

    // Creates the driver of definition NetDriverDefinition under NetDriverName; false when
    // the context already has that name, the definition is unknown or no class loads.
    bool CreateNamedNetDriver(FWorldContext& Context, FName NetDriverName, FName NetDriverDefinition);
    bool CreateNamedNetDriver(UWorld* InWorld, FName NetDriverName, FName NetDriverDefinition);
    bool CreateNamedNetDriver(UPendingNetGame* PendingNetGame, FName NetDriverName, FName NetDriverDefinition);
    UNetDriver* FindNamedNetDriver(const FWorldContext& Context, FName NetDriverName) const;
    UNetDriver* FindNamedNetDriver(UWorld* InWorld, FName NetDriverName);
    UNetDriver* FindNamedNetDriver(const UPendingNetGame* PendingNetGame, FName NetDriverName);
    // Detaches, shuts down and destroys the driver; the last entry takes its place.
    void DestroyNamedNetDriver(FWorldContext& Context, FName NetDriverName);
    void DestroyNamedNetDriver(UWorld* InWorld, FName NetDriverName);
    void DestroyNamedNetDriver(UPendingNetGame* PendingNetGame, FName NetDriverName);
    // Destroys the world's net driver, its demo driver and every driver of its context that
    // belongs to it.
    void ShutdownWorldNetDriver(UWorld* World);

    // ---- failure events ----

    // (world or null, net driver, failure, error text).
    typedef FMulticastDelegate<void(UWorld*, UNetDriver*, ENetworkFailure, const FString&)> FNetworkFailureEvent;
    FNetworkFailureEvent NetworkFailureEvent;

    // ---- map browsing, loading and travel (EngineMapLoading.cpp) ----

    // (world or null, failure, error text).
    typedef FMulticastDelegate<void(UWorld*, ETravelFailure, const FString&)> FTravelFailureEvent;
    FTravelFailureEvent TravelFailureEvent;

    // Loads a local map, starts connecting to a server, returns to the default map after
    // "failed" or "closed", or refuses the URL with Error.
    virtual EBrowseResult Browse(FWorldContext& WorldContext, FURL URL, FString& Error);
    // Tears the context's world down and brings the map of URL up as a running world. False
    // with Error when the map cannot be loaded; the context is then left without a world.
    virtual bool LoadMap(FWorldContext& WorldContext, FURL URL, UPendingNetGame* Pending, FString& Error);
    // Carries out travel requested earlier: seamless travel, the server's next URL, a client
    // travel URL and the pending connection. False when a travel was started this tick.
    bool TickWorldTravel(FWorldContext& WorldContext, float DeltaSeconds);
    // Browses to the game default map with the "DefaultPlayer" options. A failure is logged
    // and ends the program with error level 1.
    void BrowseToDefaultMap(FWorldContext& WorldContext);
    // Drops the context's pending game, closing its connection and destroying its driver.
    virtual void CancelPending(FWorldContext& WorldContext);
    virtual void CancelAllPending();
    // Cancels the pending game of every context whose pending game uses that driver.
    void CancelPending(UNetDriver* PendingNetGameDriver);
    // Cancels the pending game of the world's context and puts NewPendingNetGame in its place.
    void CancelPending(UWorld* InWorld, UPendingNetGame* NewPendingNetGame = nullptr);
    // The engine's own handlers of its two failure events, bound by BindFailureHandlers.
    virtual void HandleTravelFailure(UWorld* InWorld, ETravelFailure FailureType, const FString& ErrorString);
    virtual void HandleNetworkFailure(UWorld* World, UNetDriver* NetDriver, ENetworkFailure FailureType, const FString& ErrorString);
    void CallHandleDisconnectForFailure(UWorld* InWorld, UNetDriver* NetDriver);
    // Drops the connection of World (or of NetDriver) and travels back to the default map.
    virtual void HandleDisconnect(UWorld* InWorld, UNetDriver* NetDriver);
    // ---- local players ----
    // The other local player of NewPlayer's viewport that holds NewControllerId takes
    // CurrentControllerId.
    void SwapControllerId(ULocalPlayer* NewPlayer, int32 CurrentControllerId, int32 NewControllerId);
    // Sets the URL the next travel tick of the world's context browses to.
    void SetClientTravel(UWorld* InWorld, const TCHAR* NextURL, ETravelType InTravelType);
    // Lets an engine rewrite a package path that crosses the network (bReading: received).
    // False leaves the path as it is; the engines of this program rewrite nothing.
    virtual bool NetworkRemapPath(UWorld* InWorld, FString& InOutPath, bool bReading = true) { return false; }
    // Whether a package of that map exists; a short name found on disk becomes its long name.
    bool MakeSureMapNameIsValid(FString& InOutMapName);
    // Loads and keeps alive the packages of the world's context's entries of that type and tag.
    void LoadPackagesFully(UWorld* InWorld, EFullyLoadPackageType FullyLoadType, const FString& Tag);
    // Lets go of the objects those entries keep alive.
    void CleanupPackagesToFullyLoad(FWorldContext& Context, EFullyLoadPackageType FullyLoadType, const FString& Tag);
    // The new world takes the pending game's net driver (renamed GameNetDriver) and demo driver.
    virtual void MovePendingLevel(FWorldContext& Context);
    // Lays out and draws the game viewports; the base engine has none.
    virtual void RedrawViewports(bool bShouldPresent = true) {}
    // Binds HandleTravelFailure and HandleNetworkFailure to the failure events (once).
    void BindFailureHandlers();
    bool bFailureHandlersBound = false;

    // ---- pending map change (EnginePendingMapChange.cpp) ----

    // Starts loading the packages of LevelNames in the background; false while a change is
    // already being prepared.
    bool PrepareMapChange(FWorldContext& WorldContext, const TArray<FName>& LevelNames);
    // Swaps the loaded levels in; false with a failure description when nothing is prepared
    // or not everything has arrived.
    bool CommitMapChange(FWorldContext& WorldContext);
    bool CommitMapChange(UWorld* InWorld);
    // Commits once asked to (bShouldCommitPendingMapChange), waiting for the loads.
    void ConditionalCommitMapChange(FWorldContext& WorldContext);
    // Queues a streaming-status change to apply at the commit.
    void AddPendingLevelStreamingStatusUpdate(UWorld* InWorld, FName PackageName, bool bNewShouldBeLoaded, bool bNewShouldBeVisible,
                                              int32 LODIndex);
    bool IsPreparingMapChange(FWorldContext& WorldContext);
    // False when no context holds the world; creates no context.
    bool ShouldCommitPendingMapChange(const UWorld* InWorld) const;
    void SetShouldCommitPendingMapChange(UWorld* InWorld, bool NewShouldCommitPendingMapChange);
    // Empties the context's pending map change and the world's list of levels being prepared.
    void CancelPendingMapChange(FWorldContext& WorldContext);

    // ---- object lifetime ----

    void FinishDestroy() override;
    void Serialize(FArchive& Ar) override;
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

    // The loop that drives this engine; null before Init.
    IEngineLoop* GetEngineLoop() const { return EngineLoop; }

protected:
    TArray<FWorldContext*> WorldList;
    IEngineLoop* EngineLoop = nullptr;
    UGameUserSettings* GameUserSettings = nullptr;

private:
    // Loads Path into Pointer unless Pointer is set or Path is empty.
    void LoadObjectReference(UObject*& Pointer, const FString& Path);
    void LoadClassReference(UClass*& Pointer, const FString& Path);
    void SpawnServerActor(UWorld* World, const FString& Line);

    // What the frame-rate limit keeps between frames.
    double PreviousFrameTime = 0.0;
    bool bPreviousFrameTimeSet = false;
    bool bTimeWasManipulated = false;
    // "UseFixedTimeStep" on the command line: -1 before the first frame asks.
    int8 FixedTimeStepSwitch = -1;
    float HitchAccumulator = 0.0f;
    float UnsteadyRate = 20.0f;
};

// The engine's fonts for drawing code.
UObject* GetTinyFont();
UObject* GetSmallFont();
UObject* GetMediumFont();
UObject* GetLargeFont();
UObject* GetSubtitleFont();

// The world that UEngine::LoadMap made current; null before the first map.
extern UWorld* GWorld;
// "ShowSelectedLightmap" of the section "DevOptions.Debug".
extern bool GShowSelectedLightmap;
