// The world: one running world with its persistent level and the levels added to it, the net
// driver that connects it to other machines, its clocks and the lists of actors that others
// need to find quickly (controllers, pawns, physics volumes, cameras, replicated actors).
//
// A world is made (MakeWorld / BuildNewWorld) or loaded and then set up (SetUpWorld), prepared
// for play (PrepareActorsForPlay), opened for clients (StartListening), torn down
// (TearDownWorld) and destroyed by garbage collection (FinishDestroy). Each step broadcasts its
// event in FWorldDelegates. A headless world has no renderer scene, physics scene, navigation
// or AI system: the steps that would make or use them are skipped and the order is kept.
#pragma once

#include "Async/TaskGraph.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "Delegates/MulticastDelegate.h"
#include "Engine/EngineTypes.h"
#include "GameFramework/OnlineReplStructs.h"
#include "UObject/NameTypes.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include "Engine/ActorSpawnSettings.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/LatentActionManager.h"
#include "UObject/CoreStructs.h"
#include "Engine/NetDriver.h"
#include "CollisionQueryParams.h"
#include "Net/NetworkNotify.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Misc/Guid.h"

class AActor;
class ACameraActor;
class AController;
class ADefaultPhysicsVolume;
class AGameMode;
class ALevelScriptActor;
class APawn;
class APhysicsVolume;
class APlayerController;
class AWorldSettings;
struct FHitResult;
class FTimerManager;
class UGameInstance;
class ULevel;
class ULocalPlayer;
class UPlayer;
class UGameViewportClient;
class UMaterialParameterCollection;
class UMaterialParameterCollectionInstance;
class UPackage;
class UObjectRedirector;
struct FLevelTickList;
// Actor components.
class FSceneInterface;
class FPhysScene;
class IWorldCollisionQuery;
class UPrimitiveComponent;
class UActorComponent;

// The kind of a world. Game and play-in-editor worlds are game worlds.
namespace EWorldKind
{
    enum Type : uint8
    {
        None = 0,
        Game = 1,
        Editor = 2,
        PlayInEditor = 3,
        Preview = 4,
        Inactive = 5,
    };
}

// The flag word handed to world creation and initialisation.
struct FWorldInitOptions
{
    enum : uint32
    {
        bMakeScenes = 1u << 0,
        bAudioEnabled = 1u << 1,
        bHitProxies = 1u << 2,
        bMakePhysicsScene = 1u << 3,
        bMakeNavigation = 1u << 4,
        bMakeAISystem = 1u << 5,
        bSimulatePhysics = 1u << 6,
        bTraceCollision = 1u << 7,
        bUndoable = 1u << 8,
        bMakeEffectsSystem = 1u << 9,
    };

    uint32 Bits = 0;

    FWorldInitOptions() = default;
    explicit FWorldInitOptions(uint32 InBits) : Bits(InBits) {}
    bool Has(uint32 Bit) const { return (Bits & Bit) != 0; }

    // What map loading and seamless travel use: scenes, audio, hit proxies, physics scene,
    // simulation, undo and effects; no navigation, AI or trace collision.
    static FWorldInitOptions ForMapLoad()
    {
        return FWorldInitOptions(bMakeScenes | bAudioEnabled | bHitProxies | bMakePhysicsScene | bSimulatePhysics | bUndoable
                                 | bMakeEffectsSystem);
    }
};

// What a world tick runs: clocks and network only, tick groups for viewports only, everything,
// or the paused frame the world hands to the tick scheduler.
namespace EWorldTickKind
{
    enum Type : int32
    {
        TimeOnly = 0,
        ViewportsOnly = 1,
        All = 2,
        PauseTick = 3,
    };
}

// Process-wide world events.
struct FWorldDelegates
{
    typedef FMulticastDelegate<void(UWorld*)> FWorldEvent;
    typedef FMulticastDelegate<void(UWorld*, FWorldInitOptions)> FWorldInitializationEvent;
    typedef FMulticastDelegate<void(UWorld*, bool, bool)> FWorldCleanupEvent;

    // A world object was constructed.
    static FWorldEvent OnPostWorldCreation;
    // SetUpWorld starts / has finished (world, options).
    static FWorldInitializationEvent OnPreWorldInitialization;
    static FWorldInitializationEvent OnPostWorldInitialization;
    // TearDownWorld (world, play ended, clean up resources).
    static FWorldCleanupEvent OnWorldCleanup;
    // An initialised world is being destroyed.
    static FWorldEvent OnPreWorldFinishDestroy;
    // A world was duplicated.
    static FWorldEvent OnPostDuplicate;
    // A level (null for all) left a world.
    typedef FMulticastDelegate<void(ULevel*, UWorld*)> FLevelRemovedEvent;
    static FLevelRemovedEvent LevelRemovedFromWorld;
};

// Camera state of one of the editor's four views, kept with the map.
struct FEditorCameraView
{
    FVector Location;
    // Pitch, yaw, roll in degrees.
    FVector Rotation;
    float OrthoZoom = 10000.0f;
    bool bLoaded = false;
};

// The tick function that ends a world's physics step, in group TG_EndPhysics.
struct FEndPhysicsTickFunction : public FTickFunction
{
    FEndPhysicsTickFunction()
    {
        TickGroup = TG_EndPhysics;
        bCanEverTick = true;
    }
};

class UWorld : public UObject, public FNetworkNotify
{
    VT_DECLARE_CLASS(UWorld, UObject, 0, 0, "/Script/Engine", "Engine")
public:
    // Allocates the world's own tick list, makes its timer manager and broadcasts the
    // world-created event.
    explicit UWorld(const FObjectInitializer& ObjectInitializer);

    // ---- what the net driver asks of the world (WorldNetworkNotify.cpp) ----
    // A client world refuses connections; a server world ignores them during a server travel.
    EConnectionAcceptance NotifyAcceptingConnection() override;
    void NotifyAcceptedConnection(UNetConnection* Connection) override;
    // Client world: actor channels only. Server world: the control channel at index 0 and
    // file channels.
    bool NotifyAcceptingChannel(UChannel* Channel) override;
    // The login handshake of a server world, and Failure, DebugText and NetGUIDAssign on a
    // client world. A message the login state does not allow, a short bunch or a bad URL sets
    // the bunch's error flag.
    void NotifyControlMessage(UNetConnection* Connection, uint8 MessageType, FIncomingBunch& Bunch) override;
    // Admits a client that passed PreLogin: sends Welcome with the current level's package.
    void SendWelcome(UNetConnection* Connection);
    // Destroys the first controller without a player waiting for Connection; false when none.
    bool DestroySwapPendingController(UNetConnection* Connection);
    // Spawns the authority game mode's controller for a joining player and binds it to Player;
    // null with an error text when none is made (also without an authority game mode).
    APlayerController* SpawnPlayerControllerFor(UPlayer* Player, ENetRole RemoteRole, const FURL& InURL,
                                                const FUniqueNetIdRepl& UniqueId, FString& Error, uint8 InNetPlayerIndex);
    // The version a client and a server must share, and whether two versions are compatible;
    // the delegates, when bound, decide instead.
    static uint32 GetLocalNetworkVersion();
    static bool AreNetworkVersionsCompatible(uint32 LocalNetworkVersion, uint32 RemoteNetworkVersion);
    static FSingleDelegate<uint32()> GetLocalNetworkVersionOverride;
    static FSingleDelegate<bool(uint32, uint32)> NetworkCompatibilityOverride;

    // ---- creation, initialisation and teardown ----

    // A new world with a fresh persistent level, set up for WorldKind. Package null: the
    // transient package while a commandlet runs, else a new package. FeatureLevel 4 or above
    // takes the process maximum.
    static UWorld* MakeWorld(EWorldKind::Type WorldKind, bool bInformEngineOfWorld, FName WorldName = NAME_None,
                             UPackage* InWorldPackage = nullptr, bool bAddToRoot = true, uint8 InFeatureLevel = 4);
    // Makes the persistent level and its world settings, then SetUpWorld.
    void BuildNewWorld(FWorldInitOptions Options);
    // Initialises the world; nothing (no event either) once it is set up.
    void SetUpWorld(FWorldInitOptions Options);
    // Resets the clocks when asked, takes the URL (unless it carries "load") and initialises the
    // levels' actors once.
    void PrepareActorsForPlay(const FURL& InURL, bool bResetTime = true);
    // Creates and opens the game net driver; failures go to the engine's network-failure event.
    bool StartListening(FURL& InURL);
    // Starts play through the authority game mode, when there is one.
    void StartGamePlay();
    void TearDownWorld(bool bSessionEnded = true, bool bCleanupResources = true, UWorld* NewWorld = nullptr);
    void UnregisterWorldComponents();
    void RefreshWorldComponents(bool bRerunConstructionScripts, bool bCurrentLevelOnly);
    // No physics scene exists in a headless world; these record nothing beyond their flags.
    void MakePhysicsScene();
    UObject* MakeAISystem();
    void MakeEffectsSystem();
    void BuildCollisionTreeOnce();
    bool AppliesGameHiddenFlags() const;
    // Records a transactional level and its model for undo; nothing without a transaction.
    void RecordLevelForUndo(ULevel* Level);

    void FinishDestroy() override;
    void Serialize(FArchive& Ar) override;
    void PostLoad() override;
    void PostDuplicate(bool bDuplicateForPIE) override;
    UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

    // The first world directly inside Package, or null.
    static UWorld* FindPackageWorld(UPackage* Package);
    // The first redirector inside Package whose destination is a world.
    static UWorld* FindPackageWorldViaRedirector(UPackage* Package, UObjectRedirector*& OutRedirector);

    // ---- registries ----

    void ListController(AController* Controller);
    void UnlistController(AController* Controller);
    void ListPawn(APawn* Pawn);
    void UnlistPawn(APawn* Pawn);
    void ListPhysicsVolume(APhysicsVolume* Volume);
    void UnlistPhysicsVolume(APhysicsVolume* Volume);
    void ListAutoCamera(ACameraActor* Camera);
    bool AppendLevel(ULevel* Level);

    // ---- material parameter collections ----

    void CreateCollectionInstances();
    void AddCollectionInstance(UMaterialParameterCollection* Collection, bool bUpdateScene);
    void SendCollectionInstancesToScene(bool bRefreshData);
    UMaterialParameterCollectionInstance* FindCollectionInstance(const UMaterialParameterCollection* Collection) const;

    // ---- queries ----

    APlayerController* GetFirstPlayerController() const;
    ULocalPlayer* FirstLocalPlayer() const;
    int32 CountActors() const;
    int32 CountNetRelevantActors() const;
    int32 GetNumLevels() const { return Levels.Num(); }
    ULevel* GetLevel(int32 Index) const { return Levels[Index]; }
    // INDEX_NONE when the level is not one of the world's.
    int32 FindLevelIndex(const ULevel* Level) const;
    ALevelScriptActor* LevelScriptActorOf(ULevel* Level = nullptr) const;
    bool OwnsObject(const UObject* Object) const;
    float GetRealTime() const { return RealTime; }
    float GetAudioTime() const { return AudioTime; }
    float GetDeltaSeconds() const { return LastDeltaTime; }
    float TimeSince(float Time) const { return GameTime - Time; }
    ENetMode GetNetMode() const;
    bool IsServer() const;
    bool IsGameWorld() const { return WorldKind == EWorldKind::Game || WorldKind == EWorldKind::PlayInEditor; }
    bool IsEditorPlayWorld() const { return WorldKind == EWorldKind::PlayInEditor; }
    bool IsAudioEnabled() const { return bAudioEnabled; }
    bool IsSeamlessTravelActive() const;
    // The persistent level's first actor when it is a world settings actor; with bUnchecked
    // the first actor without the type test. Null without a persistent level or actors.
    AWorldSettings* GetWorldSettings(bool bCheckStreamingPersistent = false, bool bUnchecked = false) const;
    float QueryGravityZ() const;
    UGameViewportClient* FindGameViewportClient() const;
    // "host:port" of OpenURL.
    FString AddressText() const;
    FTimerManager& GetTimerManager() const { return *Timers; }

    typedef FMulticastDelegate<void(AActor*)> FActorSpawnedEvent;
    uint64 AddOnActorSpawnedHandler(const FActorSpawnedEvent::FDelegate& Handler);
    void RemoveOnActorSpawnedHandler(uint64 Handle);

    // The default physics volume, or null before set-up made it.
    APhysicsVolume* GetDefaultPhysicsVolume() const { return DefaultPhysicsVolume; }
    int32 GetNonDefaultPhysicsVolumeCount() const { return PhysicsVolumeRefs.Num(); }

    // ---- reflected properties ----

    // The level the world was created or loaded with.
    ULevel* PersistentLevel = nullptr;
    // The game net driver ("GameNetDriver") while the world listens or is connected.
    UNetDriver* NetDriver = nullptr;
    // Debug line drawing; made by RefreshWorldComponents once line-batch components exist.
    UObject* LineBatcher = nullptr;
    UObject* PersistentLineBatcher = nullptr;
    UObject* ForegroundLineBatcher = nullptr;
    UObject* GameState = nullptr;
    UObject* NetworkManager = nullptr;
    UObject* PhysicsCollisionHandler = nullptr;
    // Kept alive with the world.
    TArray<UObject*> ExtraReferencedObjects;
    TArray<UObject*> PerModuleDataObjects;
    // The levels that may be streamed into this world.
    TArray<UObject*> StreamingLevels;
    FString StreamingLevelsPrefix;
    ULevel* CurrentLevelPendingVisibility = nullptr;
    UNetDriver* DemoNetDriver = nullptr;
    UObject* MyParticleEventManager = nullptr;
    APhysicsVolume* DefaultPhysicsVolume = nullptr;
    UObject* NavigationSystem = nullptr;
    // Only on a server or a standalone world.
    AGameMode* AuthorityGameMode = nullptr;
    UObject* AISystem = nullptr;
    UObject* AvoidanceManager = nullptr;
    // The persistent level first, then every level added to the world.
    TArray<ULevel*> Levels;
    TArray<UMaterialParameterCollectionInstance*> ParameterCollectionInstances;
    UObject* WorldComposition = nullptr;
    // Physics constraints re-initialise at the next deferred rebuild.
    bool bAreConstraintsDirty = false;

    // ---- further state ----

    // Rendering feature level 0-3.
    uint8 RenderFeatureLevel = 3;
    TArray<TWeakObjectPtr<AController>> ControllerRefs;
    TArray<TWeakObjectPtr<APlayerController>> PlayerControllerRefs;
    TArray<TWeakObjectPtr<APawn>> PawnRefs;
    TArray<TWeakObjectPtr<APhysicsVolume>> PhysicsVolumeRefs;
    TArray<TWeakObjectPtr<ACameraActor>> AutoCameraRefs;
    FEditorCameraView EditorCameraViews[4];
    bool bHitProxies = false;
    FURL OpenURL;
    // The world's own tick list (the physics stages and other world-level functions).
    FLevelTickList* TickList = nullptr;
    FTimerManager* Timers = nullptr;
    bool bIsSetUp = false;
    bool bCollisionTreeBuilt = false;
    uint8 WorldKind = EWorldKind::None;
    bool bSimulatePhysics = false;
    FName TraceDrawTag;
    float RealTime = 0.0f;
    float AudioTime = 0.0f;
    float LastDeltaTime = 0.0f;
    int32 StreamingFlushKind = 0;
    // Streaming volumes: above 0 counts frames to skip, -1 switches them off, 0 on.
    int32 StreamingVolumeUpdateDelay = 0;
    bool bStreamingFrozen = false;
    bool bUnloadAllStreamingLevels = false;
    bool bShowAllStreamingLevels = false;
    ETravelType ServerTravelType = TRAVEL_Relative;
    FString NextTravelURL;
    float ServerTravelCountdown = 0.0f;

    // The world flag word, one field per flag.
    bool bIsStartMap = false;
    bool bRequestedBlockOnAsyncLoading = false;
    bool bMatchRunning = false;
    bool bPreparingActors = false;
    bool bAudioEnabled = false;

    // The world's own events: initialised, levels changed.
    FMulticastDelegate<void()> OnWorldInitialized;
    FMulticastDelegate<void()> OnLevelsChanged;

    // ---- spawning and destroying actors (LevelActor.cpp) ----

    // The level that new actors go to.
    ULevel* CurrentLevel = nullptr;
    // Actors that replicate.
    TArray<AActor*> ReplicatedActors;
    // Game time in seconds (dilated, without pauses).
    float GameTime = 0.0f;
    bool bActorsPrepared = false;
    bool bPlayStarted = false;
    bool bIsTearingDown = false;
    UGameInstance* OwningGameInstance = nullptr;
    // Set while an actor's construction runs script classes' construction.
    bool bIsRunningConstructionScript = false;
    // Broadcast with every actor spawned.
    FActorSpawnedEvent OnActorSpawned;

    // A new actor of Class, or null when the spawn is refused. Location and Rotation may be
    // null (the template root's relative placement, else zero).
    AActor* SpawnActor(UClass* Class, const FVector* Location, const FRotator* Rotation,
                       const FActorSpawnSettings& SpawnSettings = FActorSpawnSettings());
    template <class T>
    T* SpawnActor(const FActorSpawnSettings& SpawnSettings = FActorSpawnSettings())
    {
        return static_cast<T*>(SpawnActor(T::StaticClass(), nullptr, nullptr, SpawnSettings));
    }
    // True when the actor is destroyed or already was.
    bool DestroyActor(AActor* Actor, bool bNetForce = false, bool bShouldModifyLevel = true);
    // Whether blocking geometry overlaps the actor at TestLocation.
    bool EncroachingBlockingGeometry(AActor* TestActor, const FVector& TestLocation, const FRotator& TestRotation,
                                     FVector* ProposedAdjustment = nullptr);
    // Moves Location to a nearby free spot when it can; true when the result is free.
    bool FindFreeSpotForActor(AActor* TestActor, FVector& Location, const FRotator& Rotation);
    // ---- collision queries (bodies in Engine/WorldCollision.cpp) ----
    // Every query goes through the world's collision query interface (see
    // Collision/WorldCollisionQuery.h); a degenerate ray or sweep (|End - Start| <= 1e-4)
    // answers false without asking it. Single queries write TraceStart and TraceEnd first.

    // The first blocking hit along Start..End; without one, false with OutHit reaching End
    // (Location and ImpactPoint End, the rest default).
    bool LineTraceSingle(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
                         const FCollisionQueryParams& Params,
                         const FCollisionResponseParams& ResponseParams = FCollisionResponseParams()) const;
    bool LineTraceSingleForObjects(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                   const FCollisionQueryParams& Params,
                                   const FCollisionObjectQueryParams& ObjectParams) const;
    bool LineTraceBlocked(const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
                          const FCollisionQueryParams& Params,
                          const FCollisionResponseParams& ResponseParams = FCollisionResponseParams()) const;
    // True when the hits end in a blocking hit.
    bool LineTraceMulti(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                        ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                        const FCollisionResponseParams& ResponseParams = FCollisionResponseParams()) const;
    // True when OutHits is not empty.
    bool LineTraceMultiForObjects(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                                  const FCollisionQueryParams& Params,
                                  const FCollisionObjectQueryParams& ObjectParams) const;
    // A negligible shape is traced as a ray.
    bool SweepSingle(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot,
                     ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape,
                     const FCollisionQueryParams& Params,
                     const FCollisionResponseParams& ResponseParams = FCollisionResponseParams()) const;
    bool SweepSingleForObjects(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot,
                               const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params,
                               const FCollisionObjectQueryParams& ObjectParams) const;
    bool SweepBlocked(const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel,
                      const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params,
                      const FCollisionResponseParams& ResponseParams = FCollisionResponseParams()) const;
    bool SweepMulti(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rot,
                    ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape,
                    const FCollisionQueryParams& Params,
                    const FCollisionResponseParams& ResponseParams = FCollisionResponseParams()) const;
    bool SweepMultiForObjects(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rot,
                              const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params,
                              const FCollisionObjectQueryParams& ObjectParams) const;
    // True when some overlap blocks.
    bool OverlapMulti(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot,
                      ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape,
                      const FCollisionQueryParams& Params,
                      const FCollisionResponseParams& ResponseParams = FCollisionResponseParams()) const;
    // True when OutOverlaps is not empty.
    bool OverlapMultiForObjects(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot,
                                const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params,
                                const FCollisionObjectQueryParams& ObjectParams) const;
    bool OverlapBlocked(const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel,
                        const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params,
                        const FCollisionResponseParams& ResponseParams = FCollisionResponseParams()) const;
    // The component's own geometry placed at Pos/Rot, seen through its responses; false
    // without a component.
    bool ComponentOverlapMulti(TArray<FOverlapResult>& OutOverlaps, const UPrimitiveComponent* PrimComp,
                               const FVector& Pos, const FRotator& Rot, const FCollisionQueryParams& Params,
                               const FCollisionObjectQueryParams& ObjectParams = FCollisionObjectQueryParams()) const;
    // Sweeps the component's geometry from Start to End; false without a component. True
    // when some hit blocks.
    bool SweepComponentMulti(TArray<FHitResult>& OutHits, UPrimitiveComponent* PrimComp, const FVector& Start,
                             const FVector& End, const FRotator& Rot, const FCollisionQueryParams& Params) const;
    // The interface the queries above ask: the installed one, else the no-hit answer.
    IWorldCollisionQuery& GetCollisionQuery() const;
    // Installs the interface that answers this world's queries; null restores the no-hit
    // answer. The world does not own it.
    void SetCollisionQuery(IWorldCollisionQuery* InCollisionQuery) { CollisionQuery = InCollisionQuery; }
    // Removes the actor from its level's array (the slot stays, null) and from ReplicatedActors.
    // Fatal when the actor is not in its level's array while transactional: that array is
    // corrupt.
    void DetachActor(AActor* Actor, bool bShouldModifyLevel);
    bool AreActorsPrepared() const;
    bool HasPlayStarted() const;
    float GetTimeSeconds() const { return GameTime; }
    // Appends the actor unless present; nothing for no actor, a pending-kill actor or one whose
    // level is not one of the world's.
    void ListReplicatedActor(AActor* Actor);
    // Swaps the last entry into the hole: the order is not kept.
    void UnlistReplicatedActor(AActor* Actor);

    // ---- actor components: render and physics state, end-of-frame render updates
    // (bodies in Components/ComponentEndOfFrameUpdates.cpp)

    // The renderer's scene and the physics scene; null in a headless world, whose
    // components then make no render or physics state.
    FSceneInterface* RenderScene = nullptr;
    FPhysScene* PhysScene = nullptr;
    // Ends the physics step of the frame; components that follow their bodies tick after it.
    // Registered by the physics tick set-up, which comes with the physics scene.
    FEndPhysicsTickFunction EndPhysicsTickFunction;
    // Answers the collision queries; null: nothing is ever hit.
    IWorldCollisionQuery* CollisionQuery = nullptr;
    // True while SendEndOfFrameUpdates runs.
    bool bInEndOfFrameUpdate = false;
    // Components whose render updates may be applied off the game thread.
    TSet<TWeakObjectPtr<UActorComponent>> ComponentsNeedingEndOfFrameUpdate;
    // Components whose render updates are applied on the game thread.
    TSet<TWeakObjectPtr<UActorComponent>> ComponentsNeedingGameThreadEndOfFrameUpdate;
    // Queues a component whose render state, transform or dynamic data became dirty.
    void MarkComponentForEndOfFrameUpdate(UActorComponent* Component, bool bForceGameThread);
    // Applies the queued updates of every live, registered, non-template component. With
    // OutCompletionEvents, components not bound to the game thread are updated by worker
    // tasks whose completion events are appended; without it everything is done now.
    void SendEndOfFrameUpdates(FTaskEventArray* OutCompletionEvents = nullptr);

    // Network hooks of the world tick: receiving at its start, sending at its end, and after
    // the send. Net drivers bind to them.
    FMulticastDelegate<void(float)> OnTickDispatch;
    FMulticastDelegate<void(float)> OnTickFlush;
    FMulticastDelegate<void()> OnPostTickFlush;

    // ---- the frame tick (bodies in World/WorldTick.cpp) ----

    // Ticks the world for one frame: network, clocks, tick groups, latent actions, timers,
    // tickable objects, cameras, end-of-frame updates and garbage collection.
    void TickWorld(int32 TickKind, float DeltaSeconds);
    // A pauser past PauseStartDelay, a client blocking on loading, a pending map change to
    // commit, or a debug pause of a play-in-editor world.
    bool IsWorldPaused() const;
    bool IsPaused() const { return IsWorldPaused(); }
    // Reports a lost server connection through the engine's network-failure event.
    void CheckClientConnection(float DeltaSeconds);
    // The next tick collects garbage; with bFullPurge a full purge.
    void RequestGarbageCollection(bool bFullPurge);
    void SkipNextGarbageCollection() { bDelayGarbageCollection = true; }
    // Removes the null actor entries after the first two of every level but the one pending
    // visibility.
    void CompactLevelActorLists();
    FLatentActionManager& GetLatentActionManager() { return LatentActions; }

    float PauseStartDelay = 0.0f;
    // Only players' actors tick; the pending flag turns it on at the next tick.
    bool bPlayersOnly = false;
    bool bPlayersOnlyPending = false;
    FIntVector WorldOriginLocation;
    FIntVector RequestedWorldOrigin;
    bool bWorldOriginShiftedThisFrame = false;
    bool bInTick = false;
    int32 CurrentTickGroup = 0;
    float TimeSincePendingKillPurge = 0.0f;
    bool bFullPurgeRequested = false;
    bool bDelayGarbageCollection = false;
    bool bViewportsOnlyTick = false;
    bool bViewportsOnlyTickPending = false;
    bool bDebugPause = false;
    bool bDebugFrameStep = false;
    bool bTriggerPostLoadMap = false;
    // View origins drawn since the last tick; emptied (keeping memory) at the end of a tick.
    TArray<FVector> RenderedViewLocations;
    FLatentActionManager LatentActions;

    // ---- map loading and level streaming (WorldMapLoading.cpp, LevelStreaming.cpp) ----

    // Package name to world kind of the maps being loaded; a map load records its entry
    // around the package load.
    static TMap<FName, uint8> WorldTypePreLoadMap;
    // Applies the streaming levels' requested states: loads, shows, hides and removes.
    void FlushLevelStreaming(bool bOnlyVisibility = false);
    // The levels a pending map change is loading.
    TArray<FName> PreparingLevelNames;
    // The package name the last map change committed as the persistent level.
    FName CommittedPersistentLevelName;
    // The override of level loading that the streaming toggle sets (0 off, -1 none); a
    // committed map change sets 3.
    int32 AllowLevelLoadOverride = -1;
    // The world was loaded in this frame.
    bool bWorldWasLoadedThisTick = false;

    // ---- streamed levels and streaming volumes (LevelStreaming.cpp, WorldStreaming.cpp) ----

    // Package name of a streamed level being loaded -> the world that asked for it.
    static TMap<FName, TWeakObjectPtr<UWorld>> LevelStreamingOwningWorld;
    // Queueing a level for unload does nothing while this is set.
    static bool bSuppressLevelUnloads;
    // Brings every streaming level towards its requested state without waiting for loads;
    // drops entries marked for unload-and-remove once their level is gone. Nothing while
    // streaming is frozen.
    void UpdateLevelStreaming();
    // Switches the streaming levels that list streaming volumes by the view locations of the
    // player controllers (or OverrideViewLocation) and tells every controller of a change.
    void UpdateStreamingVolumes(const FVector* OverrideViewLocation = nullptr);
    // Adds a loaded level to the world and raises its shown events; its contents are placed
    // by LevelTransform the first time.
    void AddToWorld(ULevel* Level, const FTransform& LevelTransform);
    // Takes a visible level out of the world and raises its hidden events.
    void RemoveFromWorld(ULevel* Level);
    // The level is in the world's level list.
    bool HasLevel(const ULevel* Level) const { return FindLevelIndex(Level) != INDEX_NONE; }
    // Every always-resident streaming level is loaded and visible.
    bool AreAlwaysLoadedLevelsLoaded() const;
    // Queue (unique) or cancel a level for unloading; queued levels let go of their package at
    // the next streaming update.
    static void QueueLevelUnload(ULevel* Level);
    static void CancelLevelUnload(ULevel* Level);
    // Lets every queued level's package go to the next garbage collection.
    static void ProcessLevelUnloadQueue();
    // "VTDPIE_<instance>_".
    static FString BuildPIEPrefix(int32 PlayInEditorInstance);
    // The package name with the prefix before its short name, unless that already begins with
    // "VTDPIE".
    static FString MakePlayInEditorPackageName(const FString& InPackageName, int32 PlayInEditorInstance);
    // The package name without a play-in-editor prefix of this world's instance (the
    // streaming prefix).
    FString StripPlayInEditorPrefix(const FString& InPackageName) const;
    // Play-in-editor copy of the editor's level of that package for this world; null when
    // there is no editor copy.
    UWorld* DuplicateLevelForPIE(FName InPackageName);

    // ---- server travel, seamless travel and map changes (WorldTravel.cpp) ----

    // Asks the game mode to take the server and its clients to URL. Refused without a word
    // for a URL holding "%", a map part beginning with "/" that is no valid long package name,
    // or a game mode whose match was aborted.
    void BeginServerTravel(const FString& URL, bool bAbsolute = false, bool bShouldSkipGameNotify = false);
    // Chooses the game mode class for the URL's map ("GAME=" option, aliases, map prefixes,
    // project default) and spawns it as AuthorityGameMode. False on a client, when a game mode
    // exists already, or when none could be spawned.
    bool SpawnGameMode(const FURL& InURL);
    // Starts a seamless travel of this world's context to URL; failures go to the engine's
    // travel-failure event.
    void TravelSeamlessly(const FString& URL, bool bAbsolute = false, FGuid MapPackageGuid = FGuid());
    // The engine's pending map change of this world's context.
    bool BeginMapChange(const TArray<FName>& LevelNames);
    // Commits a prepared map change; false when none is being prepared or it failed.
    bool FinishMapChange();
    bool IsMapChangePending();
    void AbortMapChange();

private:
    // Makes the world settings actor of the persistent level or keeps the one in slot 0.
    void EnsureWorldSettings();
    void SpawnDefaultPhysicsVolume();
};
