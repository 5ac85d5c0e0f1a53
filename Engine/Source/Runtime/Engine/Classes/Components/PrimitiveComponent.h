// UPrimitiveComponent: the scene component that has geometry: it collides, overlaps other
// primitives, reports blocking hits to its owner and can be damaged through its owner.
//
// Collision settings live in the component's BodyInstance; its answers follow the owner's
// switch (AActor::bActorEnableCollision). Moving sweeps the component's geometry through the
// world's collision query interface, stops at the first blocking hit and then updates the
// overlap records, which are kept symmetric: when A records B, B records A with body index
// -1, and ending either side removes both.
//
// Physics operations resolve the component's body (or, for a welded body, the body of the
// welding root) and forward to it. Registration enters the component into the world's render
// scene when the world has one; a headless world has none, and the component then has no
// render state and no proxy.
#pragma once

#include "CoreTypes.h"
#include "Components/SceneComponent.h"
#include "Components/ScopedMovementUpdate.h"
#include "Containers/Array.h"
#include "Delegates/DynamicDelegate.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/EngineTypes.h"
#include "CollisionQueryParams.h"
#include "InputCoreTypes.h"
#include "Materials/MaterialInterface.h"
#include "PhysicsEngine/BodyInstance.h"
#include "Math/Box.h"
#include "Math/Matrix.h"
#include "RenderingThread.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class AController;
class APawn;
class UBodySetup;
class UClass;
class UMaterialInstanceDynamic;
class UPhysicalMaterial;
class UPrimitiveComponent;
class UTexture;
class UWorld;
struct FDamageEvent;
struct FRigidBodyState;

// Whether a character may stand or step onto a component.
enum ECanBeCharacterBase : uint8
{
    ECB_No = 0,
    ECB_Yes = 1,
    // Only when the owner accepts the character as based on it.
    ECB_Owner = 2,
};
VT_REFLECTED_ENUM(ECanBeCharacterBase)

// How deep and in which direction a shape penetrates a body.
struct FMTDResult
{
    FVector Direction = FVector(0.f, 0.f, 0.f);
    float Distance = 0.0f;
};

// Depth layers a primitive is drawn in.
enum ESceneDepthPriorityGroup : uint8
{
    SDPG_World = 0,
    SDPG_Foreground = 1,
};
VT_REFLECTED_ENUM(ESceneDepthPriorityGroup)

// How the indirect lighting cache lights a movable primitive.
enum EIndirectLightingCacheQuality : uint8
{
    ILCQ_Off = 0,
    ILCQ_Point = 1,
    ILCQ_Volume = 2,
};
VT_REFLECTED_ENUM(EIndirectLightingCacheQuality)

// How a radial force or impulse weakens with distance from its origin.
enum ERadialImpulseFalloff : uint8
{
    RIF_Constant = 0,
    RIF_Linear = 1,
};
VT_REFLECTED_ENUM(ERadialImpulseFalloff)

// A replicated physics state of a rigid body is brought back towards the server's this way.
struct FRigidBodyErrorCorrection
{
    float LinearDeltaThresholdSq = 5.0f;
    float LinearInterpAlpha = 0.2f;
    float LinearRecipFixTime = 1.0f;
    // Radians.
    float AngularDeltaThreshold = 0.62831855f;
    float AngularInterpAlpha = 0.1f;
    float AngularRecipFixTime = 1.0f;
    float BodySpeedThresholdSq = 0.2f;
};
VT_REFLECTED_STRUCT(FRigidBodyErrorCorrection)

// Runs a primitive's post-physics step after the physics scene has simulated.
struct FPrimitiveComponentPostPhysicsTickFunction : public FTickFunction
{
    // Set when the component registers its ticks.
    UPrimitiveComponent* Target = nullptr;

    // Only for full level ticks, with a live target.
    virtual void RunTick(float DeltaTime, int32 TickType, int32 CurrentThread,
                         const FTaskEventRef& MyCompletionEvent) override;
    // The target's full name followed by "[UPrimitiveComponent::PostPhysicsTick]".
    virtual FString GetDiagnosticText() override;
};
VT_REFLECTED_STRUCT(FPrimitiveComponentPostPhysicsTickFunction)

class UPrimitiveComponent : public USceneComponent
{
    VT_DECLARE_CLASS(UPrimitiveComponent, USceneComponent, 0, CASTCLASS_UPrimitiveComponent, "/Script/Engine", "Engine")
public:
    // Number of collision channel values a component keeps a response for.
    static constexpr int32 NumCollisionChannels = FCollisionResponseContainer::NumChannels;

    explicit UPrimitiveComponent(const FObjectInitializer& ObjectInitializer);

    // ---- fields shared by rendering and physics ----

    // Drawn only in views of the owner / hidden in views of the owner.
    bool bOnlyOwnerSee = false;
    bool bOwnerNoSee = false;
    // World time in seconds at which the component was last drawn.
    float LastRenderTime = -1000.0f;

    // ==== collision, movement and overlaps ====

    // Collision settings (profile, enable state, object type, responses) and physics body.
    FBodyInstance BodyInstance;
    // The component takes part in overlap bookkeeping and events.
    bool bGenerateOverlapEvents = true;
    // Per-body overlap reporting for subclasses with several bodies; the base ignores it.
    bool bMultiBodyOverlap = false;
    // Movement sweeps and overlap queries also test the asynchronous physics scene.
    bool bCheckAsyncSceneOnMove = false;
    // Movement sweeps use complex (per-triangle) collision.
    bool bTraceComplexOnMove = false;
    // Movement sweeps return the physical material.
    bool bReturnMaterialOnMove = false;
    // ECanBeCharacterBase values.
    uint8 CanBeCharacterBase = ECB_Yes;
    uint8 CanCharacterStepUpOn = ECB_Yes;
    // Broadcast with (other actor, other component, normal impulse, hit) for every blocking hit.
    FDynamicMulticastDelegate OnComponentHit;
    // (other actor, other component, other body index, from sweep, sweep result).
    FDynamicMulticastDelegate OnComponentBeginOverlap;
    // (other actor, other component, other body index).
    FDynamicMulticastDelegate OnComponentEndOverlap;
    // Actors whose geometry this component's movement sweeps and overlap queries ignore.
    TArray<TWeakObjectPtr<AActor>> MoveIgnoreActors;
    // The primitives this one overlaps now (each hit's Component names the other side).
    TArray<FOverlapInfo> OverlappingComponents;
    // Cached AreCollidingDescendantsRelative answer and the world time (seconds) of the last
    // negative answer.
    bool bCachedAllCollideableDescendantsRelative = false;
    float LastCheckedAllCollideableDescendantsTime = 0.0f;
    // Last known navigation relevance.
    bool bNavigationRelevant = false;
    // The component may ever be relevant to navigation.
    bool bCanEverAffectNavigation = false;
    // 0 none, 1 exports its own navigable geometry, 2 the same even without collision.
    uint8 CustomNavigableGeometry = 0;

    // ---- virtual operations (shared) ----

    // The component's own reaction to damage its owner took; nothing in the base.
    virtual void ReceiveComponentDamage(float DamageAmount, const FDamageEvent& DamageEvent, AController* EventInstigator,
                                        AActor* DamageCauser);
    virtual void SetSimulatePhysics(bool bSimulate);
    // The owner switched its collision on or off; the render and physics state follow.
    virtual void OnActorEnableCollisionChanged();
    virtual bool IsSimulatingPhysics(FName BoneName = NAME_None) const override;
    virtual bool IsAnySimulatingPhysics() const override;

    // ==== collision, movement and overlaps: virtual operations ====

    virtual void UpdateOverlaps(const TArray<FOverlapInfo>* PendingOverlaps = nullptr, bool bDoNotifies = true,
                                const TArray<FOverlapInfo>* OverlapsAtEndLocation = nullptr) override;
    // Sweeps (when bSweep) from the current location by Delta, stops at the first blocking
    // hit, then updates overlaps and reports the hit. False when refused (pending kill, a
    // static component of an initialised owner).
    virtual bool MoveComponent(const FVector& Delta, const FRotator& NewRotation, bool bSweep,
                               FHitResult* OutHit = nullptr, EMoveComponentFlags MoveFlags = MOVECOMP_NoFlags) override;
    // The highest-priority physics volume among the overlaps, else the world's default.
    virtual void UpdatePhysicsVolume(bool bTriggerNotifiers) override;
    virtual const FCollisionResponseContainer& GetCollisionResponseToChannels() const;
    // The body's setting, NoCollision while the owner's collision is switched off.
    virtual ECollisionEnabled::Type GetCollisionEnabled() const;
    virtual ECollisionResponse GetCollisionResponseToChannel(ECollisionChannel Channel) const;
    virtual ECollisionChannel GetCollisionObjectType() const;
    // Whether every colliding descendant moves rigidly with this component; a negative answer
    // is reused for 1 second when allowed.
    virtual bool AreCollidingDescendantsRelative(bool bAllowCachedValue = true) const;
    virtual bool ComponentOverlapMulti(TArray<FOverlapResult>& OutOverlaps, const UWorld* World, const FVector& Pos,
                                       const FRotator& Rot, ECollisionChannel TestChannel,
                                       const FCollisionQueryParams& Params,
                                       const FCollisionObjectQueryParams& ObjectQueryParams = FCollisionObjectQueryParams()) const;
    virtual void SetCollisionEnabled(ECollisionEnabled::Type NewType);
    virtual void SetCollisionProfileName(FName InCollisionProfileName);
    virtual FTransform GetTransformFromBody(const FBodyInstance& Body) const;
    // Copies the component's responses and move settings into a movement query.
    virtual void FillSweepQueryParams(FCollisionQueryParams& InOutParams, FCollisionResponseParams& OutResponseParams) const;
    // A box of the bounds' extent plus Inflation on each axis.
    virtual FCollisionShape BoundsCollisionShape(float Inflation = 0.0f) const;
    // Whether the geometry looks the same at both rotations (the base ignores the scale).
    virtual bool AreRotationsSymmetric(const FQuat& A, const FQuat& B, const FVector& WorldScale) const;
    // Refreshes the overlaps and the navigation relevance after a settings change.
    virtual void OnCollisionSettingsChanged();
    virtual bool LineTraceComponent(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                    const FCollisionQueryParams& Params);
    virtual bool SweepAgainstComponent(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                       const FCollisionShape& CollisionShape, bool bTraceComplex = false);
    virtual bool OverlapsComponentAt(const UPrimitiveComponent* OtherComp, const FVector& Pos, const FRotator& Rot,
                                     const FCollisionQueryParams& Params) const;
    virtual bool OverlapTestComponent(const FVector& Pos, const FQuat& Rot, const FCollisionShape& CollisionShape) const;
    virtual bool PenetrationAgainstBody(FMTDResult& OutResult, const FCollisionShape& CollisionShape, const FVector& Pos,
                                        const FQuat& Rot) const;
    virtual bool CanCharacterStepUp(APawn* Pawn) const;

    // ---- navigation relevance ----

    virtual FBox GetNavigationBounds() const;
    virtual bool ComputeNavigationRelevance() const;
    // Distance from Point to the component's collision and the closest point; -1 without a
    // body.
    float GetDistanceToCollision(const FVector& Point, FVector& ClosestPointOnCollision) const;
    void SetCanEverAffectNavigation(bool bRelevant);

    // ---- collision settings ----

    bool IsCollisionEnabled() const { return GetCollisionEnabled() != ECollisionEnabled::NoCollision; }
    // Profile "Custom", then the channel as object type (no settings-changed notification).
    void SetCollisionObjectType(ECollisionChannel Channel);
    void SetCollisionResponseToAllChannels(ECollisionResponse NewResponse);
    void SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse NewResponse);
    FName GetCollisionProfileName() const { return BodyInstance.GetCollisionProfileName(); }

    // ---- overlaps ----

    TArray<FOverlapInfo> GetOverlapInfos() const { return OverlappingComponents; }
    // The owners of the live overlapped components that are of ClassFilter (any class when
    // null), each once.
    void GetOverlappingActors(TArray<AActor*>& OutOverlappingActors, UClass* ClassFilter = nullptr) const;
    // One entry per overlap record whose component is alive.
    void GetOverlappingComponents(TArray<UPrimitiveComponent*>& OutOverlappingComponents) const;
    // Some overlap record's live component is owned by Actor.
    bool OverlapsAnyComponentOf(const AActor* Actor) const;
    // Appends the records whose live component is owned by Actor; true when any was added.
    bool CollectOverlapsWithActor(const AActor* Actor, TArray<FOverlapInfo>& OutOverlaps) const;
    void BeginOverlapWith(const FOverlapInfo& OtherOverlap, bool bDoNotifies = true);
    void EndOverlapWith(const FOverlapInfo& OtherOverlap, bool bDoNotifies = true, bool bNoNotifySelf = false);

    // ---- movement ----

    void IgnoreActorWhenMoving(AActor* Actor, bool bShouldIgnore);
    TArray<TWeakObjectPtr<AActor>> GetMoveIgnoreActors();
    void ClearMoveIgnoreActors();
    // Warns in the "PIE" message log and answers true when the component is static and its
    // owner has finished initialising.
    bool WarnIfStaticMove(const FText& ActionText) const;
    // Hands a blocking hit to the owner, then to the hit actor.
    void NotifyBlockingHit(AActor* Owner, const FHitResult& Hit);
    bool K2_LineTraceComponent(FVector TraceStart, FVector TraceEnd, bool bTraceComplex, bool bShowTrace,
                               FVector& HitLocation, FVector& HitNormal, FName& BoneName);

    // ---- cursor and touch events (PrimitiveComponentInput.cpp) ----
    // Script-bindable events: the cursor ones and OnClicked/OnReleased take the component, the
    // touch ones the finger and the component.
    FDynamicMulticastDelegate OnBeginCursorOver;
    FDynamicMulticastDelegate OnEndCursorOver;
    FDynamicMulticastDelegate OnClicked;
    FDynamicMulticastDelegate OnReleased;
    FDynamicMulticastDelegate OnInputTouchBegin;
    FDynamicMulticastDelegate OnInputTouchEnd;
    FDynamicMulticastDelegate OnInputTouchEnter;
    FDynamicMulticastDelegate OnInputTouchLeave;

    // A click or release on this component: the owner's script event and delegate (while the
    // owner may be notified), then the component's delegate (unless pending kill).
    void DispatchOnClicked();
    void DispatchOnReleased();
    void DispatchOnInputTouchBegin(ETouchIndex::Type FingerIndex);
    void DispatchOnInputTouchEnd(ETouchIndex::Type FingerIndex);
    // The cursor moved from OldComponent to NewComponent (either may be null): end-cursor-over
    // for the old side, begin-cursor-over for the new; owners hear it only when they differ.
    static void DispatchMouseOverEvents(UPrimitiveComponent* OldComponent, UPrimitiveComponent* NewComponent);
    // The same for a finger, with touch leave and touch enter.
    static void DispatchTouchOverEvents(ETouchIndex::Type FingerIndex, UPrimitiveComponent* OldComponent,
                                        UPrimitiveComponent* NewComponent);
    // ==== rendering, registration and persistence: fields ====

    float MinDrawDistance = 0.0f;
    // The editable maximum draw distance.
    float LDMaxDrawDistance = 0.0f;
    // The effective maximum draw distance; 0 draws at any distance.
    float CachedMaxDrawDistance = 0.0f;
    // ESceneDepthPriorityGroup values.
    uint8 DepthPriorityGroup = SDPG_World;
    uint8 ViewOwnerDepthPriorityGroup = SDPG_World;
    // The physics state is made even without collision.
    bool bAlwaysCreatePhysicsState = false;
    bool bUseViewOwnerDepthPriorityGroup = false;
    bool bAllowCullDistanceVolume = true;
    bool bHasMotionBlurVelocityMeshes = false;
    bool bRenderCustomDepth = false;
    bool bRenderInMainPass = true;
    bool bReceivesDecals = true;
    bool bTreatAsBackgroundForOcclusion = false;
    bool bUseAsOccluder = false;
    bool bSelectable = true;
    bool bForceMipStreaming = false;
    bool bHasPerInstanceHitProxies = false;
    bool CastShadow = false;
    bool bAffectDynamicIndirectLighting = true;
    bool bAffectDistanceFieldLighting = true;
    bool bCastDynamicShadow = true;
    bool bCastStaticShadow = true;
    bool bCastVolumetricTranslucentShadow = false;
    bool bSelfShadowOnly = false;
    bool bCastInsetShadow = false;
    // A hidden primitive still enters the render scene to cast its shadow.
    bool bCastHiddenShadow = false;
    bool bCastShadowAsTwoSided = false;
    // Lit as if it were static, though it may move.
    bool bLightAsIfStatic = false;
    bool bLightAttachmentsAsGroup = false;
    // An EIndirectLightingCacheQuality value.
    uint8 IndirectLightingCacheQuality = ILCQ_Point;
    bool bHasCachedStaticLighting = false;
    bool bStaticLightingBuildEnqueued = false;
    // Radial impulses / forces are not applied to the body.
    bool bIgnoreRadialImpulse = false;
    bool bIgnoreRadialForce = false;
    bool AlwaysLoadOnClient = true;
    bool AlwaysLoadOnServer = true;
    bool bUseEditorCompositing = false;
    int32 TranslucencySortPriority = 0;
    // Id of the primitive in precomputed visibility; -1 for none.
    int32 VisibilityId = -1;
    // Taken from a process-wide counter at construction.
    uint64 ComponentId = 0;
    float LpvBiasMultiplier = 1.0f;
    float BoundsScale = 1.0f;
    // World time in seconds at which the component was last submitted for drawing.
    float LastSubmitTime = 0.0f;
    // The primitive drawn in this one's place (a lower-detail or merged stand-in).
    FLazyObjectPtr ReplacementPrimitive;
    FPrimitiveComponentPostPhysicsTickFunction PostPhysicsComponentTick;
    // Begun on destruction; the object waits for it before it is finished.
    FRenderCommandFence DetachFence;

    // ==== physics interface: virtual operations ====

    // The body an operation reaches: the own body, or with bGetWelded and a welded own body,
    // the welding root's body while that simulates.
    virtual FBodyInstance* GetBodyInstance(FName BoneName = NAME_None, bool bGetWelded = true) const;
    // The setup the body is made from; none in the base.
    virtual UBodySetup* FindBodySetup();
    virtual FVector GetComponentVelocity() const override;
    // Whether the component has a body setup to simulate.
    virtual bool CanEditSimulatePhysics();
    // Refused for a pending-kill component.
    virtual void SetLockedAxis(ELockedAxis::Type LockedAxis);
    virtual void AddImpulse(FVector Impulse, FName BoneName = NAME_None, bool bVelChange = false);
    virtual void AddAngularImpulse(FVector Impulse, FName BoneName = NAME_None, bool bVelChange = false);
    virtual void AddImpulseAtLocation(FVector Impulse, FVector Location, FName BoneName = NAME_None);
    // Nothing with bIgnoreRadialImpulse. Falloff is an ERadialImpulseFalloff value.
    virtual void AddRadialImpulse(FVector Origin, float Radius, float Strength, uint8 Falloff, bool bVelChange = false);
    virtual void AddForce(FVector Force, FName BoneName = NAME_None);
    virtual void AddForceAtLocation(FVector Force, FVector Location, FName BoneName = NAME_None);
    // Nothing with bIgnoreRadialForce.
    virtual void AddRadialForce(FVector Origin, float Radius, float Strength, uint8 Falloff);
    virtual void SetAllPhysicsLinearVelocity(FVector NewVel, bool bAddToCurrent = false);
    // Then the collision settings changed.
    virtual void SetNotifyRigidBodyCollision(bool bNewNotifyRigidBodyCollision);
    virtual void SetAllPhysicsAngularVelocity(const FVector& NewAngVel, bool bAddToCurrent = false);
    // The component's own location and rotation, without sweeping.
    virtual void SetAllPhysicsPosition(FVector NewPos);
    virtual void SetAllPhysicsRotation(FRotator NewRot);
    virtual void WakeAllRigidBodies();
    // Nothing when unchanged; enabling wakes the body.
    virtual void SetEnableGravity(bool bGravityEnabled);
    virtual bool IsGravityEnabled() const;
    virtual void SetLinearDamping(float InDamping);
    virtual float GetLinearDamping() const;
    virtual void SetAngularDamping(float InDamping);
    virtual float GetAngularDamping() const;
    virtual void SetMassScale(FName BoneName = NAME_None, float InMassScale = 1.0f);
    virtual void SetAllMassScale(float InMassScale = 1.0f);
    // The body's mass; 0 without a physics body.
    virtual float GetMass() const;
    // MassInKg when overridden, else the body setup's mass of the shapes; 0 without a setup.
    virtual float CalculateMass(FName BoneName = NAME_None);
    virtual void PutAllRigidBodiesToSleep();
    virtual bool RigidBodyIsAwake(FName BoneName = NAME_None) const;
    virtual void SetPhysMaterialOverride(UPhysicalMaterial* NewPhysMaterial);

    // Welding. The root is the highest primitive parent whose body is not itself welded,
    // with the socket under which the chain hangs on it; none for an own body that neither
    // welds automatically nor is welded, unless bAllowUnWelded.
    virtual UPrimitiveComponent* GetWeldingRoot(FName BoneName, FName SocketName, FName* OutSocketName,
                                                bool bAllowUnWelded) const;
    // Welds the own body into the root's body; only to the current attachment, and a
    // simulating body only when bWeldSimulatedChild. A root that does not simulate turns this
    // component's simulation off and gives false.
    virtual bool WeldTo(USceneComponent* InParent, FName InSocketName = NAME_None, bool bWeldSimulatedChild = false);
    // Attaches (keeping the world position) when the attachment differs, then welds.
    virtual void WeldToParentAtSocket(USceneComponent* InParent, FName InSocketName = NAME_None);
    virtual void UnWeldFromParent();
    virtual void UnWeldChildren();
    // The own body (label None), then the bodies welded below it.
    virtual void CollectWeldedBodies(TArray<FBodyInstance*>& OutWeldedBodies, TArray<FName>& OutLabels);

    // ==== physics interface: physics state, replicated state, post-physics tick ====

    // Registered, and collision enabled or bAlwaysCreatePhysicsState.
    virtual bool WantsPhysicsState() const override;
    // Makes the body from FindBodySetup at the world transform, unless a world scale axis is
    // zero.
    virtual void CreatePhysicsState() override;
    virtual bool HasValidPhysicsState() const override;
    // Un-welds from the parent and the children, then releases the body.
    virtual void ReleasePhysicsState() override;
    // Moves the body with the component unless bSkipPhysicsMove.
    virtual void OnUpdateTransform(bool bSkipPhysicsMove) override;
    // Refreshes the body's filter data when it has a physics actor.
    virtual void UpdatePhysicsToRBChannels();
    virtual void RegisterComponentTicks(bool bRegister) override;
    // The step after the physics scene simulated; nothing in the base.
    virtual void PostPhysicsTick(FPrimitiveComponentPostPhysicsTickFunction& ThisTickFunction);

    // ==== rendering, registration and persistence: virtual operations ====

    virtual void PostLoad() override;
    // Starts the detach fence (and the owner's).
    virtual void BeginDestroy() override;
    // The detach fence has completed.
    virtual bool IsReadyForFinishDestroy() override;
    virtual void FinishDestroy() override;
    virtual void Serialize(FArchive& Ar) override;
    // Keeps VisibilityId only for play-in-editor copies.
    virtual void PostDuplicate(bool bDuplicateForPIE) override;
    virtual bool NeedsLoadForClient() const override;
    virtual bool NeedsLoadForServer() const override;
    virtual SIZE_T GetResourceSize(EResourceSizeMode Mode) override;
    // Neither AlwaysLoadOnClient nor AlwaysLoadOnServer.
    virtual bool IsEditorOnly() const;
    virtual void OnRegister() override;
    // Releases the primitive from the render scene first.
    virtual void OnUnregister() override;
    // Adds the primitive to the render scene when it renders or casts a hidden shadow.
    virtual void CreateRenderState() override;
    virtual void SendRenderTransform() override;
    virtual void DestroyRenderState() override;
    // Forgets cached static lighting; a pending lighting build keeps VisibilityId unless
    // bInvalidateBuildEnqueuedLighting.
    virtual void InvalidateLightingCacheDetailed(bool bInvalidateBuildEnqueuedLighting);
    // A record when there is something to keep, else null.
    virtual FActorComponentInstanceData* CaptureInstanceData() override;
    // "PrimitiveComponentInstanceData".
    virtual FName GetInstanceDataTypeName() const override;
    virtual void OnAttachmentChanged() override;
    // Not movable and of the world-static object type.
    virtual bool IsWorldGeometry() const;
    // Null / nothing in the base; mesh components hold materials.
    virtual UMaterialInterface* GetMaterial(int32 ElementIndex) const;
    virtual void SetMaterial(int32 ElementIndex, UMaterialInterface* Material);
    // The dynamic instance of the element's material, made and set on first use.
    virtual UMaterialInstanceDynamic* CreateAndSetMaterialInstanceDynamic(int32 ElementIndex);
    virtual UMaterialInstanceDynamic* CreateAndSetMaterialInstanceDynamicFromMaterial(int32 ElementIndex,
                                                                                      UMaterialInterface* Parent);
    virtual UMaterialInstanceDynamic* CreateDynamicMaterialInstance(int32 ElementIndex,
                                                                    UMaterialInterface* SourceMaterial = nullptr);
    // Selectable and the owner is selected.
    virtual bool ShouldRenderSelected() const;
    virtual bool HasStaticLighting() const;
    virtual bool SupportsStaticLighting() const;
    // Both 0 and false in the base.
    virtual bool GetLightMapDimensions(int32& OutWidth, int32& OutHeight) const;
    // Nothing in the base.
    virtual void GetUsedMaterials(TArray<UMaterialInterface*>& OutMaterials) const;
    // The textures of the used materials at the world's feature level, each once.
    virtual void GetUsedTextures(TArray<UTexture*>& OutTextures, EMaterialQualityLevel::Type QualityLevel);
    // The world transform as a matrix, scale included.
    virtual FMatrix BuildRenderMatrix() const;
    virtual int32 GetNumMaterials() const;

    // ==== physics interface: script-callable operations ====

    void AddTorque(FVector Torque, FName BoneName = NAME_None);
    void SetPhysicsLinearVelocity(FVector NewVel, bool bAddToCurrent = false, FName BoneName = NAME_None);
    // Degrees per second.
    void SetPhysicsAngularVelocity(FVector NewAngVel, bool bAddToCurrent = false, FName BoneName = NAME_None);
    void SetPhysicsMaxAngularVelocity(float NewMaxAngVel, bool bAddToCurrent = false, FName BoneName = NAME_None);
    // Zero vectors without a physics body.
    FVector GetPhysicsLinearVelocity(FName BoneName = NAME_None);
    FVector GetPhysicsAngularVelocity(FName BoneName = NAME_None);
    FVector GetCenterOfMass(FName BoneName = NAME_None);
    void SetWalkableSlopeOverride(const FWalkableSlopeOverride& NewOverride);
    // The body's effective override.
    FWalkableSlopeOverride GetWalkableSlopeOverride() const;
    void WakeRigidBody(FName BoneName = NAME_None);
    void PutRigidBodyToSleep(FName BoneName = NAME_None);

    // The body's state, when it simulates.
    bool GetRigidBodyState(FRigidBodyState& OutState, FName BoneName = NAME_None);
    // Applies a replicated state that needs an update (or says sleep while the body is awake);
    // the update flag is cleared once the body is back on the state.
    bool ConditionalApplyRigidBodyState(FRigidBodyState& UpdatedState, const FRigidBodyErrorCorrection& ErrorCorrection,
                                        FVector& OutDeltaPos, FName BoneName = NAME_None);
    // Moves the simulating body onto a replicated state: far errors at once, small ones partly
    // and the rest through fix-up velocities. True when no fix-up was needed. A state that is
    // not finite or whose rotation is not a unit quaternion is dropped (true).
    bool ApplyRigidBodyState(const FRigidBodyState& NewState, const FRigidBodyErrorCorrection& ErrorCorrection,
                             FVector& OutDeltaPos, FName BoneName = NAME_None);
    // Moves the registered, simulating component to its body's pose without pushing the body.
    void SyncComponentToRBPhysics();

    // ==== rendering: script-callable setters; each rebuilds the render state on change ====

    void SetCastShadow(bool NewCastShadow);
    void SetOnlyOwnerSee(bool bNewOnlyOwnerSee);
    void SetOwnerNoSee(bool bNewOwnerNoSee);
    void SetRenderCustomDepth(bool bValue);
    void SetRenderInMainPass(bool bValue);
    void SetTranslucentSortPriority(int32 NewTranslucentSortPriority);
    void SetCullDistance(float NewCullDistance);
    void SetDepthPriorityGroup(ESceneDepthPriorityGroup NewDepthPriorityGroup);
    // Static mobility or bLightAsIfStatic, and static lighting support.
    bool HasStaticLightingSettings() const;

protected:
    // Hands a blocking hit found by a deferred move to NotifyBlockingHit.
    virtual void DispatchBlockingHit(AActor& Owner, const FHitResult& BlockingHit) override;

private:
    // Pointer events: an actor's script event (run by ReceiveEvent), then its delegate unless the
    // script event made it unable to hear more; a component's delegate unless it is pending kill.
    template <typename FReceiveEvent>
    static void NotifyOwnerOfPointerEvent(AActor* Owner, FReceiveEvent&& ReceiveEvent,
                                          FDynamicMulticastDelegate AActor::*Event, void* Parms);
    static void NotifyComponentOfPointerEvent(UPrimitiveComponent* Component,
                                              FDynamicMulticastDelegate UPrimitiveComponent::*Event, void* Parms);
    // The next id of the process-wide counter.
    static uint64 TakeNextComponentId();
};

// A primitive's state kept across a re-run of its actor's construction: the scene component's
// record; a primitive keeps nothing more of its own yet.
struct FPrimitiveComponentInstanceData : public FSceneComponentInstanceData
{
    explicit FPrimitiveComponentInstanceData(const UPrimitiveComponent* SourceComponent);

    // Whether the record holds anything to restore.
    bool ContainsData() const;
};
