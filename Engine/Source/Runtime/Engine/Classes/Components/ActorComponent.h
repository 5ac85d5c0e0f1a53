// The actor component: the base of every piece of behaviour an actor is made of.
//
// A component's outer chain leads to its owning actor. Registering it with a world gives it
// render state in the world's scene and physics state in the world's physics scene (each
// only when the world has one), registers its tick function with the owner's level and runs
// its initialize and activate hooks. Changes to how a component is drawn never rebuild its
// render state at once: they set a dirty flag and queue the component with its world, which
// applies every queued update once at the end of the frame.
//
// The flag word is kept as separate bools rather than bits of one word: reflected flags need
// an address of their own, and a component updated off the game thread at the end of the
// frame writes its render flags while nothing else touches the others.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Engine/AssetUserData.h"
#include "Engine/EngineBaseTypes.h"
#include "UObject/NameTypes.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class AActor;
class FSceneInterface;
class ULevel;
class USceneComponent;
class UActorComponent;
class UWorld;
struct FActorComponentInstanceData;

// How a component came to exist. Values 1 and 2 count as created by a construction script.
enum class EComponentCreationMethod : uint8
{
    Native = 0,
    SimpleConstructionScript = 1,
    UserConstructionScript = 2,
    Instance = 3,
};
VT_REFLECTED_ENUM(EComponentCreationMethod)

// The primary tick function of a component: runs its tick with the frame's delta.
struct FActorComponentTickFunction : public FTickFunction
{
    // The component this function ticks; set when its ticks are registered.
    UActorComponent* Target = nullptr;

    // Ticks Target (when it is live) through TickComponentIfAllowed.
    virtual void RunTick(float DeltaTime, int32 TickType, int32 CurrentThread,
                         const FTaskEventRef& MyCompletionEvent) override;
    // The target's full name followed by "[TickComponent]".
    virtual FString GetDiagnosticText() override;
};
VT_REFLECTED_STRUCT(FActorComponentTickFunction)

class UActorComponent : public UObject, public IInterface_AssetUserData
{
    VT_DECLARE_CLASS(UActorComponent, UObject, 0, 0, "/Script/Engine", "Engine")
public:
    // Tick group TG_DuringPhysics, never ticks, starts enabled; registers automatically.
    explicit UActorComponent(const FObjectInitializer& ObjectInitializer);

    // ---- fields ----

    FActorComponentTickFunction PrimaryComponentTick;
    // Tags tested by ComponentHasTag.
    TArray<FName> ComponentTags;
    // User data attached to the component, at most one entry per class.
    TArray<UAssetUserData*> AssetUserData;

    // The flag word.
    bool bComponentRegistered = false;
    bool bHasRenderState = false;
    bool bHasPhysicsState = false;
    // Reflected.
    bool bReplicates = false;
    // Reflected: the name counts as stable for networking whether the component replicates
    // or not.
    bool bNetAddressable = false;
    // The three render updates waiting for the end of the frame.
    bool bNeedsRenderStateRebuild = false;
    bool bNeedsTransformSend = false;
    bool bNeedsDynamicDataSend = false;
    // Set by the post-rename step; Rename checks that it ran.
    bool bPostRenameRouted = false;
    // The owner registers the component with itself.
    bool bRegisterAutomatically = true;
    // Ticks also in viewports-only frames.
    bool bTickInViewportsOnly = false;
    // Render updates are applied by whoever set this, not queued with the world.
    bool bSkipEndOfFrameUpdate = false;
    // Reflected.
    bool bCreatedByConstructionScript = false;
    bool bInstanceComponent = false;
    // Reflected: registration activates the component.
    bool bAutoActivate = false;
    // Reflected and replicated (notify "OnRep_IsActive").
    bool bIsActive = false;
    // Reflected: registration runs InitializeComponent.
    bool bWantsInitializeComponent = false;
    // OnComponentCreated ran (cleared by OnComponentDestroyed).
    bool bCreatedHookRun = false;
    // InitializeComponent ran (cleared by UninitializeComponent).
    bool bInitializeHookRun = false;

    EComponentCreationMethod CreationMethod = EComponentCreationMethod::Native;

    // ---- virtual operations, in their fixed order ----

    // Activates the component: unless bReset, only when it is ready to activate (inactive);
    // enables its tick.
    virtual void Activate(bool bReset = false);
    // Deactivates an active component and disables its tick.
    virtual void Deactivate();
    virtual void SetActive(bool bNewActive, bool bReset = false);
    virtual void ToggleActive();
    virtual bool IsActive() const { return bIsActive; }
    // Reserved queries; the base answers constants.
    virtual bool ReservedQuery0() const { return false; }
    virtual bool ReservedQuery1() const { return true; }
    virtual bool ReservedQuery2() const { return false; }
    // Whether Activate (without reset) may act: the component is not active.
    virtual bool IsReadyToActivate() const { return !bIsActive; }
    // Sets bComponentRegistered, updates the world transform and auto-activates.
    virtual void OnRegister();
    // Clears bComponentRegistered.
    virtual void OnUnregister();
    // Sets bHasRenderState and clears the three render dirty flags.
    virtual void CreateRenderState();
    // Clears bNeedsTransformSend.
    virtual void SendRenderTransform();
    // Clears bNeedsDynamicDataSend.
    virtual void SendDynamicRenderData();
    // Clears bHasRenderState.
    virtual void DestroyRenderState();
    // Sets bHasPhysicsState.
    virtual void CreatePhysicsState();
    // Clears bHasPhysicsState.
    virtual void ReleasePhysicsState();
    virtual bool WantsPhysicsState() const { return false; }
    virtual bool HasValidPhysicsState() const { return false; }
    // Registers (sets up and registers with the level) or unregisters the primary tick.
    virtual void RegisterComponentTicks(bool bRegister);
    // Runs the script event ReceiveInitializeComponent and sets bInitializeHookRun.
    virtual void InitializeComponent();
    virtual void ReceiveInitializeComponent();
    // Runs the script event ReceiveUninitializeComponent (unless the object is being
    // destroyed) and clears bInitializeHookRun.
    virtual void UninitializeComponent();
    virtual void ReceiveUninitializeComponent();
    // The per-frame work; runs the script event ReceiveTick. Subclasses call it first.
    virtual void TickComponent(float DeltaTime, ELevelTickType TickType, FActorComponentTickFunction* ThisTickFunction);
    // Enables or disables the primary tick of a non-template component that can ever tick.
    virtual void SetComponentTickEnabled(bool bEnabled);
    // As SetComponentTickEnabled, later, from a game-thread task (skipped when the component
    // has gone meanwhile).
    virtual void SetComponentTickEnabledLater(bool bEnabled);
    // Reserved hook; nothing in the base.
    virtual void ReservedHook0(UObject* First, int32 Second);
    // Recomputes the world transform (scene components); nothing in the base.
    virtual void UpdateComponentToWorld(bool bSkipPhysicsMove = false);
    // Whether end-of-frame render updates of this component must run on the game thread.
    virtual bool NeedsGameThreadRenderUpdate() const { return false; }
    // Reserved hook; nothing in the base.
    virtual void ReservedHook1();
    // "<owner name or None>.<component name>", then " <stat object name>" when there is one.
    virtual FString GetDisplayLabel() const;
    virtual UObject* GetStatObject() const { return nullptr; }
    // A record of the state that must survive a re-run of the owner's construction; null
    // when there is nothing to restore.
    virtual FActorComponentInstanceData* CaptureInstanceData();
    // "ActorComponentInstanceData".
    virtual FName GetInstanceDataTypeName() const;
    // Uninitializes, unregisters, leaves the owner and marks the component pending kill. The
    // flag is for subclasses (scene components promote their children).
    virtual void DestroyComponent(bool bPromoteChildren = false);
    // Sets bCreatedHookRun.
    virtual void OnComponentCreated();
    // Clears bCreatedHookRun.
    virtual void OnComponentDestroyed();
    // The prerequisite operations of the primary tick; adding needs both sides to be able
    // to tick, removing ignores null.
    virtual void AddTickPrerequisiteActor(AActor* PrerequisiteActor);
    virtual void AddTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent);
    virtual void RemoveTickPrerequisiteActor(AActor* PrerequisiteActor);
    virtual void RemoveTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent);
    // Script event of the tick.
    virtual void ReceiveTick(float DeltaSeconds);
    // Reserved hook; nothing in the base.
    virtual void ReservedHook2(UObject* First, int32 Second);

    // ---- UObject ----

    // Tracks the component with its owner.
    virtual void PostInitProperties() override;
    // Uninitializes, drops physics and render state, unregisters, runs the destroyed hook and
    // leaves the owner.
    virtual void BeginDestroy() override;
    // Moves the component between owners when the outer changed.
    virtual void PostRename(UObject* OldOuter, FName OldName) override;
    // Fatal when a subclass's post-rename step did not reach this class's.
    virtual bool Rename(const TCHAR* NewName = nullptr, UObject* NewOuter = nullptr, uint32 Flags = 0) override;
    // World while registered, else the owner's, else the outer when it is a world.
    virtual UWorld* GetWorld() const override;
    // bIsActive and bReplicates.
    virtual void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
    virtual bool IsNameStableForNetworking() const override;
    virtual bool IsSupportedForNetworking() const override;
    // The owner's call space; local without an owner.
    virtual int32 DecideCallSpace(UFunction* Function, void* Parms, FFrame* Stack) override;
    // Sends the call through the owner's net driver with the component as sub-object.
    virtual bool ForwardRemoteCall(UFunction* Function, void* Parms, FOutParamRecord* OutParms, FFrame* Stack) override;

    // ---- IInterface_AssetUserData ----

    virtual void AttachUserData(UAssetUserData* InUserData) override;
    virtual UAssetUserData* FindUserDataOfClass(UClass* InUserDataClass) override;
    virtual void DropUserDataOfClass(UClass* InUserDataClass) override;

    // ---- accessors ----

    // The first actor on the outer chain; null when there is none.
    AActor* GetOwner() const;
    // The render scene of World; null without a world.
    FSceneInterface* GetWorldScene() const;
    // The outer when it is a level, else the owner's outer.
    ULevel* GetLevelOfComponent() const;
    bool IsOwnerInUserConstruction() const;
    bool IsOwnerInSelection() const;
    bool IsComponentTickEnabled() const;
    // False for None; else whether ComponentTags holds the tag.
    bool ComponentHasTag(FName Tag) const;
    // Replicates and the owner is missing or has no authority.
    bool IsNetProxySimulated() const;
    bool GetIsReplicated() const { return bReplicates; }
    // The owner's net mode; standalone without an owner.
    ENetMode GetNetMode() const;
    // Created by the simple or the user construction script.
    bool IsCreatedByConstructionScript() const;
    bool IsRegistered() const { return bComponentRegistered; }
    bool IsRenderStateCreated() const { return bHasRenderState; }
    bool IsPhysicsStateCreated() const { return bHasPhysicsState; }
    bool HasBeenCreated() const { return bCreatedHookRun; }
    bool HasBeenInitialized() const { return bInitializeHookRun; }

    // ---- registration ----

    // With the owner's world, when the owner has one.
    void RegisterComponent();
    // Nothing when pending kill, registered already or World is null.
    void RegisterComponentWithWorld(UWorld* InWorld);
    void UnregisterComponent();
    // OnRegister, then render and physics state when the world has a scene for them.
    void RunRegisterSteps();
    // Physics state, render state, then OnUnregister, for what exists.
    void RunUnregisterSteps();
    // Unregisters and registers again at once with the same world (render and physics state
    // made anew; the tick function and initialization are left alone).
    void ReregisterComponent();
    // Walking up the attachment parents of the same owner while they are unregistered: the
    // highest that registers automatically and is not pending kill; null when none.
    static USceneComponent* FindHighestUnregisteredAutoParent(USceneComponent* Component);

    // ---- render and physics state requests ----

    // The render state is destroyed and created anew at the end of the frame.
    void RequestRenderStateRecreate();
    // The transform is sent at the end of the frame.
    void RequestRenderTransformUpdate();
    // The dynamic data is sent at the end of the frame.
    void RequestRenderDynamicDataUpdate();
    // Applies the pending render updates (the world calls it at the end of the frame).
    void ApplyPendingRenderUpdates();
    void RebuildRenderState();
    void RecreatePhysicsState();

    // ---- activation, ticking and replication ----

    // A client received bIsActive.
    void OnRep_IsActive();
    // Takes effect from the next frame's queueing on.
    void SetComponentTickGroup(ETickingGroup NewTickGroup);
    // Ticks the component when it is registered and the frame allows it (viewports-only
    // frames need bTickInViewportsOnly or an owner that ticks there), dilated by the owner.
    void TickComponentIfAllowed(float DeltaTime, ELevelTickType TickType, FActorComponentTickFunction* ThisTickFunction);
    // Sets bReplicates and adds the component to, or removes it from, the owner's
    // replicated components.
    void SetIsReplicated(bool bShouldReplicate);
    void MarkNetAddressable() { bNetAddressable = true; }
    // Script form of DestroyComponent: only without an owner or when Object is the owner.
    void K2_DestroyComponent(UObject* Object);

protected:
    // Set-up of a component tick function before registration: fails for a function that
    // can never tick and for templates (component or owner); otherwise enables it as it
    // starts and registers it with the owner's level (the world's persistent level without
    // an owner).
    bool SetupActorComponentTickFunction(FTickFunction* TickFunction);

private:
    friend class FAllComponentsReregisterScope;
    friend struct FComponentReregisterSteps;

    // Hands the component to the world's end-of-frame list, or applies the updates at once
    // without a world.
    void QueueEndOfFrameUpdate(bool bForceGameThread);

    // Set while registered, null otherwise.
    UWorld* World = nullptr;
};

// Unregisters every registered component of every world for its lifetime (render state
// flushed first; tick functions stay as they are) and registers them again with the same
// worlds when it ends. Scopes nest; GetActiveCount tells how many are live.
class FAllComponentsReregisterScope
{
public:
    // Components of any class in ExcludeComponents (derived classes included) are left alone.
    explicit FAllComponentsReregisterScope(const TArray<UClass*>& ExcludeComponents = TArray<UClass*>());
    ~FAllComponentsReregisterScope();

    FAllComponentsReregisterScope(const FAllComponentsReregisterScope&) = delete;
    FAllComponentsReregisterScope& operator=(const FAllComponentsReregisterScope&) = delete;

    static int32 GetActiveCount();

private:
    // A component that was unregistered, with the world it goes back to; empty for a
    // component that was left as it was.
    struct FEntry
    {
        TWeakObjectPtr<UActorComponent> Component;
        TWeakObjectPtr<UWorld> World;
    };
    TArray<FEntry> Entries;
};
