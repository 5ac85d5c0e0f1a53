// AActor: the base of everything that lives in a world. An actor owns components (its root
// scene component gives it its transform), one tick function, network roles and a life span.
//
// Life cycle, driven by UWorld::SpawnActor and UWorld::DestroyActor: construction and
// PostInitProperties; PostSpawnInitialize (roles, root placement, component creation and
// registration, owner); FinishSpawning (construction, once); PostActorConstruction
// (PreInitializeComponents, InitializeComponents, PostInitializeComponents with the routing
// check, BeginPlay); ticking through PrimaryActorTick; EndPlay; Destroyed; the pending-kill
// mark; garbage collection. Everything runs on the game thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "Delegates/DynamicDelegate.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/EngineTypes.h"
// Replication.
#include "Engine/RepMovement.h"
#include "InputCoreTypes.h"
#include "Math/Box.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "RenderingThread.h"
#include "TimerManager.h"
#include "UObject/NameTypes.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class APawn;
class AWorldSettings;
class FTimerManager;
class UActorComponent;
class UClass;
class UGameInstance;
class UInputComponent;
class ULevel;
class UNetConnection;
class USceneComponent;
class UWorld;
// Ownership, attachment and view.
class FReferenceCollector;
struct FMinimalViewInfo;
namespace EAttachLocation
{
enum Type : uint8;
}
class FComponentInstanceCache;
// Damage, hits, queries and debug display.
class AController;
class UCanvas;
class UDamageType;
class UPrimitiveComponent;
struct FCollisionImpactData;
struct FDamageEvent;
struct FDebugDisplayInfo;
struct FPointDamageEvent;
struct FRadialDamageEvent;
struct FRigidBodyCollisionInfo;
struct FKey;
enum ECollisionChannel : uint8;
enum ECollisionResponse : uint8;
// Replication.
class APlayerController;
class UActorChannel;
class FIncomingBunch;
class FOutgoingBunch;
class FFrame;
class UFunction;
class UNetConnection;
class UNetDriver;
class UPlayer;
struct FLifetimeProperty;
struct FOutParamRecord;
struct FRepChangeTracker;

// The process-wide make-noise handler: (noise maker, loudness, noise instigator, location).
typedef FSingleDelegate<void(AActor*, float, APawn*, const FVector&)> FMakeNoiseDelegate;

// The tick function of an actor: runs the actor's TickActor with the frame's delta scaled by
// the actor's CustomTimeDilation.
struct FActorTickFunction : public FTickFunction
{
    // The actor that owns this function; set when it registers.
    AActor* Target = nullptr;

    virtual void RunTick(float DeltaTime, int32 TickType, int32 CurrentThread,
                         const FTaskEventRef& MyCompletionEvent) override;
    // "<actor full name>[TickActor]".
    virtual FString GetDiagnosticText() override;
};

VT_REFLECTED_STRUCT(FActorTickFunction)

class AActor : public UObject
{
    VT_DECLARE_CLASS(AActor, UObject, 0, 0, "/Script/Engine", "Engine")
public:
    explicit AActor(const FObjectInitializer& ObjectInitializer);
    // Releases the members and ends in the object base's destructor.
    virtual ~AActor();

    // ---- data ----

    FActorTickFunction PrimaryActorTick;
    // Multiplies the frame's delta time before TickActor.
    float CustomTimeDilation = 1.0f;

    // Flag word 1. Each flag is a byte of its own so that reflection can describe it.
    bool bHidden = false;
    bool bNetTemporary = false;
    bool bNetStartup = false;
    bool bOnlyRelevantToOwner = false;
    bool bAlwaysRelevant = false;
    bool bReplicateMovement = false;
    bool bTearOff = false;
    bool bExchangedRoles = false;
    bool bPendingNetUpdate = false;
    bool bNetLoadOnClient = true;
    bool bNetUseOwnerRelevancy = false;
    bool bBlockInput = false;
    // Set only while the user construction script runs.
    bool bRunningUserConstructionScript = false;
    // Set once by FinishSpawning.
    bool bHasFinishedSpawning = false;
    bool bActorEnableCollision = true;
    bool bReplicates = false;

    ENetRole RemoteRole = ROLE_None;
    // The owning actor; it lists this actor in its Children.
    AActor* Owner = nullptr;
    ENetRole Role = ROLE_Authority;
    ENetDormancy NetDormancy = DORM_Awake;
    EAutoReceiveInput AutoReceiveInput = EAutoReceiveInput::Disabled;
    int32 InputPriority = 0;
    UInputComponent* InputComponent = nullptr;
    // Read only when old data is loaded.
    EInputConsumeOptions InputConsumeOption = ICO_ConsumeBoundKeys;
    // Squared relevancy distance (15000 squared).
    float NetCullDistanceSquared = 225000000.0f;
    int32 NetTag = 0;
    float NetUpdateTime = 0.0f;
    float NetUpdateFrequency = 100.0f;
    float NetPriority = 1.0f;
    float LastNetUpdateTime = 0.0f;
    FName NetDriverName;
    // The net driver's ConnectionTag of the last connection whose priority list took the actor
    // in a replication pass; written only by that pass.
    int32 NetConsiderTag = 0;

    // Flag word 2.
    bool bAutoDestroyWhenFinished = false;
    bool bCanBeDamaged = true;
    // Set by the world's destroy operation before the pending-kill mark.
    bool bPendingKillPending = false;
    bool bCollideWhenPlacing = false;
    bool bFindCameraComponentWhenViewTarget = true;

    // The pawn responsible for damage this actor causes.
    APawn* Instigator = nullptr;
    // World time in seconds at which the actor was spawned.
    float CreationTime = 0.0f;
    // Actors whose Owner is this actor.
    TArray<AActor*> Children;
    uint32 AnimUpdateRateShiftTag = 0;
    uint32 AnimUpdateRateFrameCount = 0;
    // The component that gives the actor its transform; may be null.
    USceneComponent* RootComponent = nullptr;
    // Cinematics that drive the actor.
    TArray<AActor*> ControllingVorurevActors;
    // Seconds the actor lives after BeginPlay; 0 is forever.
    float InitialLifeSpan = 0.0f;
    FTimerId LifeSpanTimerHandle = InvalidTimerId;

    // Flag word 3: stored, not consulted by Tick.
    bool bAllowReceiveTickEventOnDedicatedServer = true;

    TArray<FName> Layers;
    // The actor whose child-actor component created this actor.
    TWeakObjectPtr<AActor> ParentComponentActor;

    // Flag word 4.
    // Set by PostInitializeComponents; cleared when play ends for RemovedFromWorld.
    bool bActorInitialized = false;
    bool bActorSeamlessTraveled = false;
    bool bIgnoresOriginShifting = false;

    TArray<FName> Tags;
    uint64 HiddenEditorViews = 0;

    FDynamicMulticastDelegate OnTakeAnyDamage;
    FDynamicMulticastDelegate OnTakePointDamage;
    FDynamicMulticastDelegate OnActorBeginOverlap;
    FDynamicMulticastDelegate OnActorEndOverlap;
    FDynamicMulticastDelegate OnBeginCursorOver;
    FDynamicMulticastDelegate OnEndCursorOver;
    FDynamicMulticastDelegate OnClicked;
    FDynamicMulticastDelegate OnReleased;
    FDynamicMulticastDelegate OnInputTouchBegin;
    FDynamicMulticastDelegate OnInputTouchEnd;
    FDynamicMulticastDelegate OnInputTouchEnter;
    FDynamicMulticastDelegate OnInputTouchLeave;
    FDynamicMulticastDelegate OnActorHit;
    // No parameters.
    FDynamicMulticastDelegate OnDestroyed;
    // Carries the EEndPlayReason byte.
    FDynamicMulticastDelegate OnEndPlay;

    // Every component whose outer is the actor.
    TArray<UActorComponent*> OwnedComponents;
    // The owned components that replicate.
    TArray<UActorComponent*> ReplicatedComponents;
    // Components made by construction scripts.
    TArray<UActorComponent*> BlueprintCreatedComponents;
    // Components added to this instance by hand.
    TArray<UActorComponent*> InstanceComponents;
    // Begun by each primitive component that starts its destruction; the actor finishes
    // destruction only once it has passed (a fence never begun counts as passed).
    FRenderCommandFence RenderDetachFence;

    // ---- object overrides ----

    virtual void PostInitProperties() override;
    virtual bool Modify(bool bAlwaysMarkDirty = true) override;
    virtual void PostLoad() override;
    virtual void PostLoadSubobjects(FSubobjectInstanceGraph* OuterInstanceGraph) override;
    virtual void BeginDestroy() override;
    virtual bool IsReadyForFinishDestroy() override;
    virtual bool Rename(const TCHAR* NewName = nullptr, UObject* NewOuter = nullptr, uint32 Flags = 0) override;
    // Null for the class default object and while the level is being destroyed or is
    // unreachable; else the level's owning world.
    virtual UWorld* GetWorld() const override;
    // Runs a script function only while the world's actors are prepared (or script execution
    // is allowed by scope, or this is the class default object) and no collection runs.
    virtual void InvokeWithParams(UFunction* Function, void* Parms) override;

    // ---- virtual operations added by actors, in slot order ----

    // Replication notify of Instigator; empty.
    virtual void OnRep_Instigator();
    // Asks the world to destroy the actor unless it is pending kill.
    virtual void K2_DestroyActor();
    // Make the other's primary tick a prerequisite of PrimaryActorTick (both must be able to
    // tick; null is ignored).
    virtual void AddTickPrerequisiteActor(AActor* PrerequisiteActor);
    virtual void AddTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent);
    virtual void RemoveTickPrerequisiteActor(AActor* PrerequisiteActor);
    virtual void RemoveTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent);
    // Script event "ReceiveBeginPlay".
    virtual void ReceiveBeginPlay();
    // SetLifeSpan with InitialLifeSpan, then ReceiveBeginPlay.
    virtual void BeginPlay();
    // Script event "ReceiveTick" (delta seconds).
    virtual void ReceiveTick(float DeltaSeconds);
    // Stores the span in InitialLifeSpan; on an authority (or torn-off) actor that is not
    // pending kill, a positive span sets the one-shot life-span timer, else clears it.
    virtual void SetLifeSpan(float InLifespan);
    // Seconds left on the life-span timer; 0 when none runs.
    virtual float GetLifeSpan() const;
    // Script event "UserConstructionScript".
    virtual void UserConstructionScript();
    // Script event "ReceiveDestroyed".
    virtual void ReceiveDestroyed();
    // Script event "ReceiveEndPlay" (reason).
    virtual void ReceiveEndPlay(EEndPlayReason EndPlayReason);
    // Called by PrimaryActorTick: Tick, unless the frame ticks viewports only (and the actor
    // does not ask for it), the actor is pending kill or has no world.
    virtual void TickActor(float DeltaTime, ELevelTickType TickType, FActorTickFunction& ThisTickFunction);
    // Empty.
    virtual void PostActorCreated();
    // Same as K2_DestroyActor.
    virtual void LifeSpanExpired();
    // Client-side start of an actor spawned by replication: BeginPlay once play has started,
    // then an overlap update.
    virtual void PostNetInit();
    // ReceiveTick, this actor's latent actions, auto-destroy when nothing is busy.
    virtual void Tick(float DeltaSeconds);
    virtual bool ShouldTickIfViewportsOnly() const;
    // Enables the input of the player named by AutoReceiveInput, or queues the actor with the
    // persistent level until that player exists.
    virtual void PreInitializeComponents();
    // Sets bActorInitialized and rebuilds ReplicatedComponents. Overrides must call it.
    virtual void PostInitializeComponents();
    // IncrementalRegisterComponents (0).
    virtual void RegisterAllComponents();
    // Empty.
    virtual void PostRegisterAllComponents();
    virtual void UnregisterAllComponents();
    // Empty.
    virtual void PostUnregisterAllComponents();
    virtual void ReregisterAllComponents();
    // Every owned component is told it is destroyed and marked pending kill.
    virtual void MarkComponentsAsPendingKill();
    virtual void EndPlay(EEndPlayReason EndPlayReason);
    // Empty; runs last in construction with the actor's transform.
    virtual void OnConstruction(const FTransform& Transform);
    virtual void RegisterActorTickFunctions(bool bRegister);
    // EndPlayIfInitialized (ActorDestroyed), ReceiveDestroyed, OnDestroyed, unlisting.
    virtual void Destroyed();
    // The object name.
    virtual FString GetHumanReadableName() const;
    // Empty.
    virtual void Reset();

    // -- ownership, attachment, construction, input and view (ActorOwnership.cpp) --

    // Pushes InputComponent (made on first use) onto the controller's input stack, once.
    virtual void EnableInput(APlayerController* PlayerController);
    // Pops InputComponent from the controller's stack; null: from every player controller's.
    virtual void DisableInput(APlayerController* PlayerController);
    // Detaches the root (not keeping world position) from a parent in another package.
    virtual void DetachRootFromOtherPackage();
    // As IsAttachedTo.
    virtual bool IsBasedOnActor(const AActor* Other) const;
    // This root hangs, directly or not, on Other's root.
    virtual bool IsAttachedTo(const AActor* Other) const;
    // Destroys the script-made components and runs construction again, keeping component
    // state, attachments and attached actors. Nothing while pending kill or being destroyed.
    virtual void RerunConstructionScripts();
    // The first actor other than this one up the root's attachment chain; null when none.
    virtual AActor* GetAttachParentActor() const;
    // The socket at which the chain reaches GetAttachParentActor; None when none.
    virtual FName GetAttachParentSocketName() const;
    virtual void BecomeViewTarget(APlayerController* PC);
    virtual void EndViewTarget(APlayerController* PC);
    // Script events "K2_OnBecomeViewTarget" and "K2_OnEndViewTarget".
    virtual void K2_OnBecomeViewTarget(APlayerController* PC);
    virtual void K2_OnEndViewTarget(APlayerController* PC);
    // The first active camera component's view (when bFindCameraComponentWhenViewTarget), else
    // the actor's eyes view point.
    virtual void ComputeCameraView(float DeltaTime, FMinimalViewInfo& OutResult);

    // -- damage, hits, queries, movement and debug display (ActorDamage.cpp, ActorQueries.cpp,
    // ActorDebug.cpp), in slot order --

    // Script event "ReceiveAnyDamage" (damage, damage type, instigator, causer).
    virtual void ReceiveAnyDamage(float Damage, const UDamageType* DamageType, AController* InstigatedBy,
                                  AActor* DamageCauser);
    // Script event "ReceiveRadialDamage" (damage, damage type, origin, hit, instigator, causer).
    virtual void ReceiveRadialDamage(float DamageReceived, const UDamageType* DamageType, FVector Origin,
                                     const FHitResult& HitInfo, AController* InstigatedBy, AActor* DamageCauser);
    // Script event "ReceivePointDamage".
    virtual void ReceivePointDamage(float Damage, const UDamageType* DamageType, FVector HitLocation, FVector HitNormal,
                                    UPrimitiveComponent* HitComponent, FName BoneName, FVector ShotFromDirection,
                                    AController* InstigatedBy, AActor* DamageCauser);
    // Script event "ReceiveHit".
    virtual void ReceiveHit(UPrimitiveComponent* MyComp, AActor* Other, UPrimitiveComponent* OtherComp, bool bSelfMoved,
                            FVector HitLocation, FVector HitNormal, FVector NormalImpulse, const FHitResult& Hit);
    // With an unattached root: the root moves by the offset, then the navigation entries follow.
    virtual void ApplyOriginShift(const FVector& InOffset, bool bWorldShift);
    // Every registered component drops its cached lighting.
    virtual void InvalidateComponentsLightingCache(bool bTranslationOnly = false);
    // Moves the root to DestLocation (to a free spot near it for a colliding primitive root
    // unless bNoCheck); false when it cannot.
    virtual bool TeleportTo(const FVector& DestLocation, const FRotator& DestRotation, bool bIsATest = false,
                            bool bNoCheck = false);
    // Empty.
    virtual void TeleportSucceeded(bool bIsATest);
    // The sum of the bounds of the registered primitive components (only colliding ones
    // unless bNonColliding); an invalid box when none counts.
    virtual FBox GetComponentsBoundingBox(bool bNonColliding = false) const;
    // The largest bounding cylinder of the same components; 0 and 0 when none counts.
    virtual void GetComponentsBoundingCylinder(float& CollisionRadius, float& CollisionHalfHeight,
                                               bool bNonColliding = false) const;
    // The root's cylinder when its collision is registered, else that of the colliding components.
    virtual void GetSimpleCollisionCylinder(float& CollisionRadius, float& CollisionHalfHeight) const;
    // A root that is registered and has collision enabled.
    virtual bool IsRootComponentCollisionRegistered() const;
    // The highest response to the channel over the colliding primitive components; ignore
    // when none.
    virtual ECollisionResponse GetComponentsCollisionResponseToChannel(ECollisionChannel Channel) const;
    // Sorts the event into point, radial or generic damage and reports what was taken; the
    // damage actually taken.
    virtual float TakeDamage(float DamageAmount, const FDamageEvent& DamageEvent, AController* EventInstigator,
                             AActor* DamageCauser);
    // Damage scaled by the radial falloff at the closest component hit.
    virtual float ComputeRadialDamage(float DamageAmount, const FRadialDamageEvent& RadialDamageEvent,
                                      AController* EventInstigator, AActor* DamageCauser);
    // The damage unchanged.
    virtual float InternalTakePointDamage(float Damage, const FPointDamageEvent& PointDamageEvent,
                                          AController* EventInstigator, AActor* DamageCauser);
    // The latest last-render time of the registered primitive components; -1000 when none.
    virtual float GetLastRenderTime() const;
    // Every registered mesh component prestreams its textures.
    virtual void PrestreamComponentTextures(float Seconds, bool bEnableStreaming, int32 CinematicTextureGroups = 0);
    // The root's world location and rotation; zeros without root.
    virtual void GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const;
    // The root's world location; zero without root.
    virtual FVector GetTargetLocation(AActor* RequestedBy = nullptr) const;
    // The first owned component of the class; null when it is no actor-component class.
    virtual UActorComponent* FindFirstComponentOfClass(UClass* ComponentClass) const;
    // Same as FindFirstComponentOfClass.
    virtual UActorComponent* GetComponentByClass(UClass* ComponentClass) const;
    // Draws the actor's debug lines onto the canvas, advancing YPos by YL per line.
    virtual void DisplayDebug(UCanvas* Canvas, const FDebugDisplayInfo& DebugDisplay, float& YL, float& YPos);

    // ---- spawning and set-up ----

    void PostSpawnInitialize(const FVector& SpawnLocation, const FRotator& SpawnRotation, AActor* InOwner,
                             APawn* InInstigator, bool bRemoteOwned, bool bNoFail, bool bDeferConstruction);
    // Runs construction and PostActorConstruction once; later calls do nothing.
    void FinishSpawning(const FTransform& Transform, bool bIsDefaultTransform = false);
    void PostActorConstruction();
    // The construction of the actor: root placement, construction scripts, OnConstruction.
    void ExecuteConstruction(const FTransform& Transform, const FComponentInstanceCache* InstanceDataCache,
                             bool bIsDefaultTransform = false);
    // Adds a component from a template of the actor's script classes during the user
    // construction script; null when no template has that name.
    UActorComponent* AddComponent(FName TemplateName, bool bManualAttachment, const FTransform& RelativeTransform,
                                  const UObject* ComponentTemplateContext);
    // A copy of the template inside the actor, made by construction script; null for no
    // template. An instance component holding the name is renamed out of the way first.
    UActorComponent* DuplicateComponentTemplate(UActorComponent* TemplateComponent, FName InName);
    // Registers the component with the world (when there is one) and lists it as created by
    // construction script.
    void RegisterCreatedComponent(UActorComponent* Component);
    void InitializeComponents();
    void UninitializeComponents();

    // ---- damage, hits and noise (ActorDamage.cpp) ----

    // Called for each blocking hit of one of the actor's components: the hit reaches the
    // script event, OnActorHit and the component's OnComponentHit (zero impulse).
    void DeliverBlockingHit(UPrimitiveComponent* MyComp, UPrimitiveComponent* OtherComp, bool bSelfMoved,
                            const FHitResult& Hit);
    // A rigid-body collision reported by the physics scene (first contact, total normal impulse).
    void DispatchPhysicsCollisionHit(const FRigidBodyCollisionInfo& MyInfo, const FRigidBodyCollisionInfo& OtherInfo,
                                     const FCollisionImpactData& RigidCollisionData);
    // Hands a noise to the process-wide handler; nothing on a client or without an instigator.
    // A zero location means the actor's own.
    void MakeNoise(float Loudness = 1.0f, APawn* NoiseInstigator = nullptr, FVector NoiseLocation = FVector(0.f, 0.f, 0.f));
    // Replaces the process-wide make-noise handler; an unbound one or the current one is ignored.
    static void InstallNoiseHandler(const FMakeNoiseDelegate& NoiseMaker);
    // Restores the default handler (which records the noise with the instigator's emitter).
    static void ResetNoiseHandler();
    // Not null, not pending kill and scripts of its class not disabled.
    static bool CanNotifyActor(const AActor* Actor);

    // ---- overlaps and character bases (bodies in Components/PrimitiveComponentCollision.cpp) ----

    // Script events "ReceiveActorBeginOverlap" and "ReceiveActorEndOverlap" (other actor): the
    // first component pair of the two actors began to overlap / the last pair ended.
    virtual void ReceiveActorBeginOverlap(AActor* OtherActor);
    virtual void ReceiveActorEndOverlap(AActor* OtherActor);
    // Whether Pawn may stand on the actor's components that leave it to their owner; true.
    virtual bool CanBeBaseForCharacter(APawn* Pawn) const;
    // Primitive components broadcast their overlap events through BroadcastScriptDelegate.
    friend class UPrimitiveComponent;

    // ---- component queries, bounds and movement (ActorQueries.cpp) ----

    // UActorComponent itself: every owned component; a subclass: those of it; else nothing.
    TArray<UActorComponent*> GetComponentsByClass(UClass* ComponentClass) const;
    // Those of GetComponentsByClass carrying the tag; None gives nothing.
    TArray<UActorComponent*> GetComponentsByTag(UClass* ComponentClass, FName Tag) const;
    bool ActorHasTag(FName Tag) const;
    // ---- script-callable members without another home (ActorNatives.cpp) ----
    // The object's class.
    UClass* GetActorClass() const;
    // Axis values of the actor's input component; 0 (the zero vector) without one.
    float GetInputAxisValue(FName InputAxisName) const;
    float GetInputAxisKeyValue(FKey InputAxisKey) const;
    FVector GetInputVectorAxisValue(FKey InputAxisKey) const;
    // Makes nothing: answers null whatever Parent is.
    UObject* MakeMIDForMaterial(UObject* Parent);
    bool HasStaticRootComponent() const;
    // Origin and half size of GetComponentsBoundingBox (non-colliding too unless bOnlyCollidingComponents).
    void GetActorBounds(bool bOnlyCollidingComponents, FVector& Origin, FVector& BoxExtent) const;
    bool GetActorEnableCollision() const { return bActorEnableCollision; }
    // The root's world transform; identity without root.
    FTransform GetTransform() const;
    FVector GetActorForwardVector() const;
    FVector GetActorRightVector() const;
    FVector GetActorUpVector() const;
    FVector GetActorScale3D() const;
    FVector GetActorRelativeScale3D() const;
    float GetDistanceTo(const AActor* OtherActor) const;
    float GetHorizontalDistanceTo(const AActor* OtherActor) const;
    float GetVerticalDistanceTo(const AActor* OtherActor) const;
    // Forward vector dotted with the direction to the other actor; -2 for null.
    float GetDotProductTo(const AActor* OtherActor) const;
    float GetHorizontalDotProductTo(const AActor* OtherActor) const;
    APawn* GetInstigator() const { return Instigator; }
    AController* GetInstigatorController() const;
    // Actors overlapping any primitive component of the root's attachment tree, each once,
    // never this actor.
    void GetOverlappingActors(TArray<AActor*>& OutOverlappingActors, UClass* ClassFilter = nullptr) const;
    void GetOverlappingComponents(TArray<UPrimitiveComponent*>& OutOverlappingComponents) const;
    // A process-wide unique, non-zero tag assigned on first use.
    uint32 GetAnimUpdateRateShiftTag();
    // Every registered owned component rebuilds its render state at the end of the frame.
    void MarkComponentsRenderStateDirty();
    void SetActorEnableCollision(bool bNewActorEnableCollision);
    void DisableComponentsSimulatePhysics();
    // False, changing nothing, for a component owned by another actor; null clears the root.
    bool AssignRootComponent(USceneComponent* NewRootComponent);
    bool SetActorLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr);
    bool SetActorRotation(FRotator NewRotation);
    // Without root false; a transform holding NaN is refused (true is still returned).
    bool SetActorTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr);
    void SetActorScale3D(const FVector& NewScale3D);
    // A scale with a non-finite component is refused with a message.
    void SetActorRelativeScale3D(const FVector& NewRelativeScale);
    void SnapRootComponentTo(AActor* InParentActor, FName InSocketName = NAME_None);
    bool HasAuthority() const { return Role == ROLE_Authority; }
    // The world settings' dilations times CustomTimeDilation; CustomTimeDilation alone
    // without a world or world settings.
    float GetActorTimeDilation() const;
    // Script-callable forms.
    bool K2_SetActorLocation(FVector NewLocation, bool bSweep, FHitResult& SweepHitResult);
    bool K2_SetActorLocationAndRotation(FVector NewLocation, FRotator NewRotation, bool bSweep, FHitResult& SweepHitResult);
    bool K2_SetActorTransform(const FTransform& NewTransform, bool bSweep, FHitResult& SweepHitResult);
    bool K2_TeleportTo(FVector DestLocation, FRotator DestRotation);
    FVector K2_GetActorLocation() const;
    FRotator K2_GetActorRotation() const;
    USceneComponent* K2_GetRootComponent() const { return RootComponent; }
    void K2_AddActorLocalOffset(FVector DeltaLocation, bool bSweep, FHitResult& SweepHitResult);
    void K2_AddActorLocalRotation(FRotator DeltaRotation, bool bSweep, FHitResult& SweepHitResult);
    void K2_AddActorLocalTransform(const FTransform& NewTransform, bool bSweep, FHitResult& SweepHitResult);
    void K2_AddActorWorldOffset(FVector DeltaLocation, bool bSweep, FHitResult& SweepHitResult);
    void K2_AddActorWorldRotation(FRotator DeltaRotation, bool bSweep, FHitResult& SweepHitResult);
    void K2_AddActorWorldTransform(const FTransform& DeltaTransform, bool bSweep, FHitResult& SweepHitResult);
    void K2_SetActorRelativeLocation(FVector NewRelativeLocation, bool bSweep, FHitResult& SweepHitResult);
    void K2_SetActorRelativeRotation(FRotator NewRelativeRotation, bool bSweep, FHitResult& SweepHitResult);
    void K2_SetActorRelativeTransform(const FTransform& NewRelativeTransform, bool bSweep, FHitResult& SweepHitResult);
    // Only a component this actor owns.
    void K2_DestroyComponent(UActorComponent* Component);

    // ---- ticking ----

    void RegisterAllActorTickFunctions(bool bRegister, bool bDoComponents);
    void SetActorTickEnabled(bool bEnabled);
    bool IsActorTickEnabled() const;
    void SetTickableWhenPaused(bool bTickableWhenPaused);

    // ---- end of life ----

    // Unless pending kill, asks the world to destroy the actor; whether it is pending kill
    // afterwards (false when the world refused).
    bool Destroy(bool bNetForce = false, bool bShouldModifyLevel = true);
    // UninitializeComponents and, once play has started, EndPlay; only for an initialised actor.
    void EndPlayIfInitialized(EEndPlayReason EndPlayReason);

    // ---- components ----

    // Registers up to NumComponentsToRegister unregistered automatic components (0: all);
    // true when the walk reached the end.
    bool IncrementalRegisterComponents(int32 NumComponentsToRegister);
    // Rebuilds OwnedComponents and ReplicatedComponents from the objects inside the actor.
    void ResetOwnedComponents();
    void TrackOwnedComponent(UActorComponent* Component);
    void UntrackOwnedComponent(UActorComponent* Component);
    // Ends every current overlap of the actor's primitive components.
    void ClearComponentOverlaps();
    // Asks the root component to recompute the overlaps of its attachment tree.
    void UpdateOverlaps(bool bDoNotifies = true);
    USceneComponent* GetRootComponent() const { return RootComponent; }

    // ---- ownership ----

    // Nothing when NewOwner already owns the actor, the actor is pending kill, or this actor
    // is on NewOwner's owner chain. Primitive components seen only by (or hidden from) the
    // owner rebuild their render state.
    void SetOwner(AActor* NewOwner);
    AActor* GetOwner() const { return Owner; }
    // The garbage collector's hook: OwnedComponents are strong references of the actor.
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);
    // The object system's check, then every owned or script-made component inside the actor
    // must be a template only when the actor is one and have the archetype its class, outer
    // and name give.
    bool VerifyDefaultSubobjectsInternal() override;
    // Primitive components seen only by (or hidden from) the owner rebuild their render state.
    void RecreateOwnerDependentRenderState();

    // -- attachment (bodies in GameFramework/ActorOwnership.cpp) --

    // Attaches the root to InParent at the socket and fills AttachmentReplication; nothing
    // without a root or a parent.
    void AttachRootComponentTo(USceneComponent* InParent, FName InSocketName, EAttachLocation::Type AttachLocationType,
                               bool bWeldSimulatedBodies = true);
    void K2_AttachRootComponentTo(USceneComponent* InParent, FName InSocketName, uint8 AttachLocationType,
                                  bool bWeldSimulatedBodies);
    // Attaches the root to the other actor's root; nothing when either has none.
    void AttachRootComponentToActor(AActor* InParentActor, FName InSocketName, EAttachLocation::Type AttachLocationType,
                                    bool bWeldSimulatedBodies = true);
    void K2_AttachRootComponentToActor(AActor* InParentActor, FName InSocketName, uint8 AttachLocationType,
                                       bool bWeldSimulatedBodies);
    // Detaches the root and clears AttachmentReplication's parent.
    void DetachRootComponentFromParent(bool bMaintainWorldPosition = true);
    // Detaches every scene component of the actor attached directly to InParentComponent.
    void DetachSceneComponentsFromParent(USceneComponent* InParentComponent, bool bMaintainWorldPosition = true);
    // The actor's level is the persistent level (or, when asked, the loaded level of a first
    // streaming level of the persistent kind).
    bool IsInPersistentLevel(bool bIncludeLevelStreamingPersistent = false) const;
    // A cinematic actor that drives this actor: its tick becomes a prerequisite of ours.
    void AddControllingVorurevActor(AActor* InVorurevActor);
    void RemoveControllingVorurevActor(AActor* InVorurevActor);
    // One of the controlling cinematics moves this actor.
    bool IsVorurevControlled() const;

    // -- construction helpers (bodies in GameFramework/ActorOwnership.cpp) --

    // Marks the component as added per instance and lists it in InstanceComponents.
    void AddInstanceComponent(UActorComponent* Component);
    // Destroys every component made by construction script (attached ones first) and renames
    // each out of the way to a unique "TRASH_<class>" name.
    void DestroyConstructedComponents();
    // Resets random streams and the per-class-default properties before construction re-runs.
    void ResetPropertiesForConstruction();

    // -- input and view: EnableInput, DisableInput, ComputeCameraView and the view-target
    // events are virtual operations, listed with the actor's slots.

    // ---- world access ----

    AWorldSettings* GetWorldSettings() const;
    FTimerManager& GetWorldTimerManager() const;
    UGameInstance* GetGameInstance() const;
    // The actor's outer is that level.
    bool IsInLevel(const ULevel* TestLevel) const;
    ULevel* GetLevel() const;

    // ---- replication settings and replicated movement (bodies in
    // GameFramework/ActorReplication.cpp)

    // What the server last captured of the root's movement; clients apply it on receipt.
    FRepMovement ReplicatedMovement;
    // Where the root hangs on another actor; clients attach to match.
    FRepAttachment AttachmentReplication;

    // The object system's listing hook; actors list through CollectLifetimeReplicatedProperties.
    virtual void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
    // Appends the actor's lifetime-replicated properties with their conditions; subclasses
    // append theirs after calling it.
    virtual void CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const;
    // Captures the movement when it replicates and lets ReplicatedMovement be sent only then.
    virtual void PreReplication(FRepChangeTracker& ChangedPropertyTracker);
    virtual void CaptureReplicatedMovement();
    virtual void OnRep_ReplicatedMovement();
    // Moves the root to the replicated location and rotation unless it already stands there.
    virtual void ApplyReplicatedTransform();
    // Hands the replicated physics state to a simulating root.
    virtual void ApplyReplicatedPhysicsState();
    virtual void OnRep_AttachmentReplication();
    // Around the reception of a property bunch: bHidden and Owner change through their setters.
    virtual void PreNetReceive() override;
    virtual void PostNetReceive() override;
    // NetPriority times the time since the last update, weighted by where the actor is seen.
    virtual float ComputeNetPriority(const FVector& ViewPos, const FVector& ViewDir, APlayerController* Viewer,
                                     UActorChannel* InChannel, float Time, bool bLowBandwidth);
    virtual bool IsNetRelevantFor(APlayerController* RealViewer, AActor* Viewer, const FVector& SrcLocation);
    virtual bool IsRelevancyOwnerFor(AActor* ReplicatedActor, AActor* ActorOwner, AActor* ConnectionActor);
    // Whether a partially dormant actor may go dormant for a viewer (Time: seconds since its
    // channel last replicated); never in the base actor.
    virtual bool AllowsDormancyFor(const FVector& ViewLocation, const FVector& ViewDir, APlayerController* Viewer,
                                   UActorChannel* InChannel, float Time, bool bLowBandwidth)
    {
        (void)ViewLocation, (void)ViewDir, (void)Viewer, (void)InChannel, (void)Time, (void)bLowBandwidth;
        return false;
    }
    // The owner's connection; null without an owner.
    virtual UNetConnection* GetNetConnection();
    // On the authority, the owner's player; null otherwise.
    virtual UPlayer* GetNetOwningPlayer();
    // The answer of the topmost actor of the Owner chain; false without an owner.
    virtual bool HasNetOwner() const;
    UNetDriver* GetNetDriver() const;
    // The driver's mode; without a driver the demo driver's; else standalone.
    ENetMode GetNetMode() const;
    // The object system's call routing, answered by GetCallSpace and CallRemoteFunction.
    virtual int32 DecideCallSpace(UFunction* Function, void* Parameters, FFrame* Stack) override;
    virtual bool ForwardRemoteCall(UFunction* Function, void* Parameters, FOutParamRecord* OutParms, FFrame* Stack) override;
    // Where a call of Function runs: FunctionCallspace_Absorbed, _Remote, _Local or both bits.
    int32 GetCallSpace(UFunction* Function, void* Parameters, FFrame* Stack);
    // Hands the call to the net driver; false (nothing sent) without one.
    bool CallRemoteFunction(UFunction* Function, void* Parameters, FOutParamRecord* OutParms, FFrame* Stack);
    // Switching replication on needs authority; it lists the actor with its world.
    void SetReplicates(bool bInReplicates);
    void ForceNetRelevant();
    // Virtual: script reaches a subclass's override.
    virtual void ForceNetUpdate();
    void FlushNetDormancy();
    void CopyRemoteRoleFrom(const AActor* CopyFromActor);
    // Once only: a remote-owned actor swaps Role and RemoteRole.
    void ExchangeNetRoles(bool bRemoteOwned);
    ENetRole GetRemoteRole() const { return RemoteRole; }
    bool IsNetStartupActor() const { return bNetStartup; }
    const TArray<UActorComponent*>& GetReplicatedComponents() const { return ReplicatedComponents; }
    // Only for a replicating actor.
    void SetAutonomousProxy(bool bInAutonomousProxy);
    void SetNetUpdateTime(float NewUpdateTime) { NetUpdateTime = NewUpdateTime; }
    // A replicated actor component arrives with the world registration and replication of its
    // owner; a destroyed one is destroyed here too.
    virtual void OnSubobjectCreatedFromReplication(UObject* NewSubobject);
    virtual void OnSubobjectDestroyFromReplication(UObject* Subobject);
    // Startup actors, default objects and archetypes.
    virtual bool IsNameStableForNetworking() const override;
    virtual bool IsSupportedForNetworking() const override;
    // The owned, live, name-stable components, each followed by its own stable subobjects,
    // sorted by name ignoring case.
    virtual void GetSubobjectsWithStableNamesForNetworking(TArray<UObject*>& ObjList);
    // The root's component velocity; zero without a root.
    virtual FVector GetVelocity() const;
    // Empty: subclasses take the velocity that came with replicated movement.
    virtual void PostNetReceiveVelocity(const FVector& NewVelocity);
    // ---- actor channel hooks (body of WriteReplicatedSubobjects in Engine/ActorChannel.cpp) ----
    // The server wrote the actor's new-actor data into its channel's opening bunch; nothing here.
    virtual void OnNewActorWritten(FOutgoingBunch& Bunch) { (void)Bunch; }
    // A client's channel found or spawned the actor from its opening bunch; nothing here.
    virtual void OnChannelOpened(FIncomingBunch& Bunch, UNetConnection* Connection) { (void)Bunch; (void)Connection; }
    // A client's copy was torn off: it is its own authority from now on; nothing here.
    virtual void OnTornOff() {}
    // Writes every replicated component's state through the channel; true when any was written.
    virtual bool WriteReplicatedSubobjects(UActorChannel* Channel, FOutgoingBunch* Bunch, uint32 RepFlags);
    // ---- end of actor channel hooks ----
    // The network connection that owns this actor is being cleaned up; nothing here.
    virtual void OnNetCleanup(UNetConnection*) {}
    // Sets bHidden when it differs and marks the components' render state dirty.
    virtual void SetActorHiddenInGame(bool bNewHidden);
    // Moves the root; false without one.
    bool SetActorLocationAndRotation(const FVector& NewLocation, FRotator NewRotation, bool bSweep = false,
                                     FHitResult* OutSweepHitResult = nullptr);

    // ---- cursor and touch events raised by the actor's primitive components ----
    // Script events of the same names; the touch events are given the finger.
    virtual void ReceiveActorBeginCursorOver();
    virtual void ReceiveActorEndCursorOver();
    virtual void ReceiveActorOnClicked();
    virtual void ReceiveActorOnReleased();
    virtual void ReceiveActorOnInputTouchBegin(ETouchIndex::Type FingerIndex);
    virtual void ReceiveActorOnInputTouchEnd(ETouchIndex::Type FingerIndex);
    virtual void ReceiveActorOnInputTouchEnter(ETouchIndex::Type FingerIndex);
    virtual void ReceiveActorOnInputTouchLeave(ETouchIndex::Type FingerIndex);

protected:
    // Runs every bound entry of a script-bindable event with the parameter block.
    static void BroadcastScriptDelegate(const FDynamicMulticastDelegate& Event, void* Parms);

    // Runs the script function of that name on the actor's class, when there is one.
    void CallScriptEvent(FName EventName, void* Parms);

private:
    // Whether an owned component still plays (a reason not to destroy an auto-destroying actor).
    bool HasBusyComponent() const;
};
