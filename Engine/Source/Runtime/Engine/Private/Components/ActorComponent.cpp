/*
 * Implements the base behaviour of actor components: owner and world lookup along the outer chain,
 * activation, ticking, world registration, render and physics state, destruction, rename
 * bookkeeping and replication. RegisterComponentWithWorld sets World first, then runs OnRegister,
 * render state creation and physics state creation, registers ticks, and finally calls
 * InitializeComponent. Unregistering drops ticks first, then tears the state down in reverse order
 * and clears World. Render changes are recorded as flags and applied through the world's
 * end-of-frame queue, or at once when there is no world. FAllComponentsReregisterScope unregisters
 * every component when it is constructed and re-registers them when it is destroyed.
 */
#include "Components/ActorComponent.h"

#include "ComponentInstanceDataCache.h"
#include "Components/SceneComponent.h"
#include "CoreGlobals.h"
#include "Engine/Engine.h"
#include "Engine/Level.h"
#include "Engine/NetDriver.h"
#include "Engine/World.h"
#include "EngineGlobals.h"
#include "GameFramework/Actor.h"
#include "Misc/FatalError.h"
#include "Net/RepLayout.h"
#include "RenderingThread.h"
#include "UObject/Class.h"
#include "UObject/CoreNet.h"
#include "UObject/Function.h"
#include "UObject/ObjectCommands.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectHash.h"

#include <atomic>

// The tick function's switches are listed again here: the base structure's registration is
// private to the tick task manager.
VT_IMPLEMENT_STRUCT(FActorComponentTickFunction, "/Script/Engine", 0,
    VT_PROPERTY(bTickEvenWhenPaused, CPF_Edit)
    VT_PROPERTY(bCanEverTick, CPF_Edit)
    VT_PROPERTY(bStartWithTickEnabled, CPF_Edit)
    VT_PROPERTY(bAllowTickOnDedicatedServer, CPF_Edit))

VT_IMPLEMENT_CLASS(UActorComponent, UObject,
    VT_PROPERTY(PrimaryComponentTick, CPF_Edit)
    VT_PROPERTY(ComponentTags, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(AssetUserData, CPF_Edit | CPF_ExportObject)
    VT_PROPERTY(bReplicates, CPF_Net)
    VT_PROPERTY(bNetAddressable, 0)
    VT_PROPERTY(bCreatedByConstructionScript, 0)
    VT_PROPERTY(bInstanceComponent, 0)
    VT_PROPERTY(bAutoActivate, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(bIsActive, CPF_Net | CPF_RepNotify | CPF_Transient)
    VT_PROPERTY(bWantsInitializeComponent, 0)
    VT_PROPERTY(CreationMethod, 0)
    VT_FUNCTION(Activate, 0, "bReset")
    VT_FUNCTION(Deactivate, 0)
    VT_FUNCTION(SetActive, 0, "bNewActive", "bReset")
    VT_FUNCTION(ToggleActive, 0)
    VT_FUNCTION(IsActive, 0)
    VT_FUNCTION(IsComponentTickEnabled, 0)
    VT_FUNCTION(SetComponentTickEnabled, 0, "bEnabled")
    VT_FUNCTION(GetOwner, 0)
    VT_FUNCTION(ComponentHasTag, 0, "Tag")
    VT_FUNCTION(SetIsReplicated, 0, "bShouldReplicate")
    VT_FUNCTION(K2_DestroyComponent, 0, "Object")
    VT_FUNCTION(OnRep_IsActive, 0))

namespace
{
    // Names of the script events and of the notify function of bIsActive.
    const FName& NameReceiveTick()
    {
        // Function-local statics build each name once, on first use.
        static const FName Name(TEXT("ReceiveTick"));
        return Name;
    }
    const FName& NameReceiveInitializeComponent()
    {
        static const FName Name(TEXT("ReceiveInitializeComponent"));
        return Name;
    }
    const FName& NameReceiveUninitializeComponent()
    {
        static const FName Name(TEXT("ReceiveUninitializeComponent"));
        return Name;
    }

    // The script function Name of Object's class. A native function of that name is the
    // event's own native form and is not run again from here.
    UFunction* FindScriptEvent(const UObject* Object, FName Name)
    {
        UFunction* Function = Object->FindFunction(Name);
        // Native functions count as no script event, so a component without a script override runs
        // nothing here.
        return (Function != nullptr && !Function->HasAnyFunctionFlags(FUNC_Native)) ? Function : nullptr;
    }

    // The first actor on the outer chain starting at Object itself; null when none.
    AActor* FindActorOnOuterChain(UObject* Object)
    {
        // Starts at Object itself, so an actor passed in is its own answer.
        for (UObject* Outer = Object; Outer != nullptr; Outer = Outer->GetOuter())
        {
            if (AActor* Actor = Cast<AActor>(Outer))
            {
                return Actor;
            }
        }
        return nullptr;
    }

    // Runs a script event without parameters.
    void RunScriptEvent(UObject* Object, FName Name)
    {
        if (UFunction* Function = FindScriptEvent(Object, Name))
        {
            TArray<uint8> Block;
            // At least one zeroed byte is allocated, so ProcessEvent gets a real buffer even when
            // the event has no parameters.
            Block.AddZeroed(Function->ParamBlockSize > 0 ? Function->ParamBlockSize : 1);
            Object->ProcessEvent(Function, Block.GetData());
        }
    }

    // Runs a script event whose first parameter is a float.
    void RunScriptEventWithFloat(UObject* Object, FName Name, float Value)
    {
        UFunction* Function = FindScriptEvent(Object, Name);
        if (Function == nullptr)
        {
            return;
        }
        TArray<uint8> Block;
        Block.AddZeroed(Function->ParamBlockSize > 0 ? Function->ParamBlockSize : 1);
        // Only the first parameter-flagged property is considered. Value is copied there only when
        // that property is float-sized and fits inside the block (for example, offset 0 in a
        // 4-byte block); otherwise the parameter stays zero.
        for (UField* Field = Function->Children; Field != nullptr; Field = Field->Next)
        {
            UProperty* Parameter = Cast<UProperty>(Field);
            if (Parameter != nullptr && Parameter->HasAnyPropertyFlags(CPF_Parm))
            {
                if (Parameter->GetSize() == int32(sizeof(float)) &&
                    Parameter->Offset + int32(sizeof(float)) <= Function->ParamBlockSize)
                {
                    FMemory::Memcpy(Block.GetData() + Parameter->Offset, &Value, sizeof(float));
                }
                break;
            }
        }
        Object->ProcessEvent(Function, Block.GetData());
    }
}

// ---------------------------------------------------------------- tick function

void FActorComponentTickFunction::RunTick(float DeltaTime, int32 TickType, int32 CurrentThread,
                                          const FTaskEventRef& MyCompletionEvent)
{
    (void)CurrentThread;
    (void)MyCompletionEvent;
    // Targets that are pending kill or unreachable are not ticked.
    if (Target != nullptr && !Target->IsPendingKill() && !Target->IsUnreachable())
    {
        Target->TickComponentIfAllowed(DeltaTime, ELevelTickType(TickType), this);
    }
}

FString FActorComponentTickFunction::GetDiagnosticText()
{
    return GetFullNameSafe(Target) + TEXT("[TickComponent]");
}

// ---------------------------------------------------------------- construction

UActorComponent::UActorComponent(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    // bCanEverTick starts false, so SetComponentTickEnabled and tick registration do nothing
    // unless a subclass turns it on.
    PrimaryComponentTick.TickGroup = TG_DuringPhysics;
    PrimaryComponentTick.bCanEverTick = false;
    PrimaryComponentTick.bStartWithTickEnabled = true;
    bNetAddressable = false;
    bRegisterAutomatically = true;
    CreationMethod = EComponentCreationMethod::Native;

    // The reflection tables cannot name a notify function; the first default object binds
    // bIsActive's before any instance exists.
    if (HasAnyFlags(RF_ClassDefaultObject))
    {
        if (UProperty* Property = FindField(UActorComponent::StaticClass(), TEXT("bIsActive")))
        {
            static const FName NotifyName(TEXT("OnRep_IsActive"));
            Property->RepNotifyFunc = NotifyName;
        }
    }
}

// ---------------------------------------------------------------- accessors

AActor* UActorComponent::GetOwner() const
{
    // Starts from the outer, not from the component, so the owner is the nearest actor above it.
    return FindActorOnOuterChain(GetOuter());
}

UWorld* UActorComponent::GetWorld() const
{
    // World is set only while the component is registered. Otherwise the owner's world is used,
    // except when the owner is a class default object, and finally an outer that is itself a
    // world.
    if (World != nullptr)
    {
        return World;
    }
    AActor* Owner = GetOwner();
    if (Owner != nullptr && !Owner->HasAnyFlags(RF_ClassDefaultObject))
    {
        if (UWorld* OwnerWorld = Owner->GetWorld())
        {
            return OwnerWorld;
        }
    }
    return Cast<UWorld>(GetOuter());
}

FSceneInterface* UActorComponent::GetWorldScene() const
{
    return World != nullptr ? World->RenderScene : nullptr;
}

ULevel* UActorComponent::GetLevelOfComponent() const
{
    // The level is either the component's direct outer or its owner's outer.
    if (ULevel* Level = Cast<ULevel>(GetOuter()))
    {
        return Level;
    }
    AActor* Owner = GetOwner();
    return Owner != nullptr ? Cast<ULevel>(Owner->GetOuter()) : nullptr;
}

bool UActorComponent::IsOwnerInUserConstruction() const
{
    AActor* Owner = GetOwner();
    return Owner != nullptr && Owner->bRunningUserConstructionScript;
}

bool UActorComponent::IsOwnerInSelection() const
{
    AActor* Owner = GetOwner();
    return Owner != nullptr && Owner->IsMarkedSelected();
}

bool UActorComponent::IsComponentTickEnabled() const
{
    return PrimaryComponentTick.IsTickFunctionEnabled();
}

bool UActorComponent::ComponentHasTag(FName Tag) const
{
    // A None tag never matches, even if ComponentTags contains None.
    return !Tag.IsNone() && ComponentTags.Contains(Tag);
}

bool UActorComponent::IsNetProxySimulated() const
{
    if (!bReplicates)
    {
        return false;
    }
    AActor* Owner = GetOwner();
    // A replicated component counts as simulated when it has no owner or its owner lacks
    // authority.
    return Owner == nullptr || Owner->Role != ROLE_Authority;
}

ENetMode UActorComponent::GetNetMode() const
{
    AActor* Owner = GetOwner();
    return Owner != nullptr ? Owner->GetNetMode() : NM_Standalone;
}

bool UActorComponent::IsCreatedByConstructionScript() const
{
    // Both kinds of construction script count; Native and Instance components do not.
    return CreationMethod == EComponentCreationMethod::SimpleConstructionScript ||
           CreationMethod == EComponentCreationMethod::UserConstructionScript;
}

FString UActorComponent::GetDisplayLabel() const
{
    AActor* Owner = GetOwner();
    // Produces "Owner.Component", or "None.Component" without an owner, followed by a space and
    // the stat object's name when there is one.
    FString Label = (Owner != nullptr ? Owner->GetName() : FString(TEXT("None"))) + TEXT(".") + GetName();
    if (UObject* StatObject = GetStatObject())
    {
        Label += TEXT(" ");
        Label += StatObject->GetName();
    }
    return Label;
}

// ---------------------------------------------------------------- activation

void UActorComponent::Activate(bool bReset)
{
    // bReset skips the IsReadyToActivate check.
    if (bReset || IsReadyToActivate())
    {
        SetComponentTickEnabled(true);
        bIsActive = true;
    }
}

void UActorComponent::Deactivate()
{
    if (!IsReadyToActivate())
    {
        SetComponentTickEnabled(false);
        bIsActive = false;
    }
}

void UActorComponent::SetActive(bool bNewActive, bool bReset)
{
    if (bNewActive)
    {
        Activate(bReset);
    }
    else
    {
        Deactivate();
    }
}

void UActorComponent::ToggleActive()
{
    // Passes bReset as false, so toggling on still depends on IsReadyToActivate.
    SetActive(!bIsActive, false);
}

void UActorComponent::OnRep_IsActive()
{
    // A replicated change of bIsActive only switches ticking; Activate and Deactivate are not run
    // on the receiving side.
    SetComponentTickEnabled(bIsActive);
}

// ---------------------------------------------------------------- render and physics state hooks

void UActorComponent::OnRegister()
{
    // The registered flag is set here, so a subclass override that skips this base call leaves the
    // component unregistered and its ticks never set up. Auto-activation passes bReset, which
    // bypasses IsReadyToActivate.
    bComponentRegistered = true;
    UpdateComponentToWorld(false);
    if (bAutoActivate)
    {
        Activate(true);
    }
}

void UActorComponent::OnUnregister()
{
    bComponentRegistered = false;
}

void UActorComponent::CreateRenderState()
{
    // A fresh render state contains the current transform and dynamic data, so all three
    // pending-update flags are cleared.
    bHasRenderState = true;
    bNeedsRenderStateRebuild = false;
    bNeedsTransformSend = false;
    bNeedsDynamicDataSend = false;
}

void UActorComponent::SendRenderTransform()
{
    bNeedsTransformSend = false;
}

void UActorComponent::SendDynamicRenderData()
{
    bNeedsDynamicDataSend = false;
}

void UActorComponent::DestroyRenderState()
{
    bHasRenderState = false;
}

void UActorComponent::CreatePhysicsState()
{
    bHasPhysicsState = true;
}

void UActorComponent::ReleasePhysicsState()
{
    bHasPhysicsState = false;
}

void UActorComponent::ReservedHook0(UObject* First, int32 Second)
{
    (void)First;
    (void)Second;
}

void UActorComponent::UpdateComponentToWorld(bool bSkipPhysicsMove)
{
    (void)bSkipPhysicsMove;
}

void UActorComponent::ReservedHook1()
{
}

void UActorComponent::ReservedHook2(UObject* First, int32 Second)
{
    (void)First;
    (void)Second;
}

// ---------------------------------------------------------------- initialization and ticking

void UActorComponent::InitializeComponent()
{
    // The hook flag is set after the script event and lets UninitializeComponent, DestroyComponent
    // and BeginDestroy pair this call with exactly one uninitialize.
    ReceiveInitializeComponent();
    bInitializeHookRun = true;
}

void UActorComponent::ReceiveInitializeComponent()
{
    RunScriptEvent(this, NameReceiveInitializeComponent());
}

void UActorComponent::UninitializeComponent()
{
    // Once destruction has begun the script event is skipped, but the flag is still cleared.
    if (!HasAnyFlags(RF_BeginDestroyed))
    {
        ReceiveUninitializeComponent();
    }
    bInitializeHookRun = false;
}

void UActorComponent::ReceiveUninitializeComponent()
{
    RunScriptEvent(this, NameReceiveUninitializeComponent());
}

void UActorComponent::TickComponent(float DeltaTime, ELevelTickType TickType, FActorComponentTickFunction* ThisTickFunction)
{
    (void)TickType;
    (void)ThisTickFunction;
    // The base tick only forwards the dilated time to the script ReceiveTick event.
    ReceiveTick(DeltaTime);
}

void UActorComponent::ReceiveTick(float DeltaSeconds)
{
    RunScriptEventWithFloat(this, NameReceiveTick(), DeltaSeconds);
}

void UActorComponent::SetComponentTickEnabled(bool bEnabled)
{
    // Templates and components that can never tick ignore the request.
    if (!IsTemplate() && PrimaryComponentTick.bCanEverTick)
    {
        PrimaryComponentTick.SetTickEnabled(bEnabled);
    }
}

void UActorComponent::SetComponentTickEnabledLater(bool bEnabled)
{
    if (IsTemplate() || !PrimaryComponentTick.bCanEverTick)
    {
        return;
    }
    // A weak pointer lets the queued game-thread task do nothing if the component is destroyed
    // before it runs.
    const TWeakObjectPtr<UActorComponent> WeakThis(this);
    FDelegateTask::CreateAndDispatchWhenReady(FDelegateTask::FTaskDelegate::CreateLambda([WeakThis, bEnabled]() {
                                                  if (UActorComponent* Component = WeakThis.Get())
                                                  {
                                                      Component->SetComponentTickEnabled(bEnabled);
                                                  }
                                              }),
                                              nullptr, ETaskThread::GameThread);
}

void UActorComponent::SetComponentTickGroup(ETickingGroup NewTickGroup)
{
    PrimaryComponentTick.TickGroup = NewTickGroup;
}

void UActorComponent::TickComponentIfAllowed(float DeltaTime, ELevelTickType TickType,
                                             FActorComponentTickFunction* ThisTickFunction)
{
    // Unregistered or pending-kill components skip the tick even when the tick function is still
    // scheduled.
    if (!bComponentRegistered || IsPendingKill())
    {
        return;
    }
    AActor* Owner = GetOwner();
    // Viewport-only ticks reach the component only when it or its owner asks for them.
    if (TickType == LEVELTICK_ViewportsOnly && !bTickInViewportsOnly &&
        (Owner == nullptr || !Owner->ShouldTickIfViewportsOnly()))
    {
        return;
    }
    // The owner's dilation scales the step: DeltaTime 0.016 with CustomTimeDilation 0.5 ticks with
    // 0.008.
    const float Dilation = Owner != nullptr ? Owner->CustomTimeDilation : 1.0f;
    TickComponent(DeltaTime * Dilation, TickType, ThisTickFunction);
}

bool UActorComponent::SetupActorComponentTickFunction(FTickFunction* TickFunction)
{
    // Templates, and components whose owner is a template, never get a live tick function.
    if (!TickFunction->bCanEverTick || IsTemplate())
    {
        return false;
    }
    AActor* Owner = GetOwner();
    if (Owner != nullptr && Owner->IsTemplate())
    {
        return false;
    }
    // The tick level is the owner's outer, or the world's persistent level when there is no owner;
    // it stays null when neither exists.
    ULevel* Level = nullptr;
    if (Owner != nullptr)
    {
        Level = Cast<ULevel>(Owner->GetOuter());
    }
    else if (UWorld* ComponentWorld = GetWorld())
    {
        Level = ComponentWorld->PersistentLevel;
    }
    // Each registration resets the enabled state to bStartWithTickEnabled, discarding any earlier
    // SetComponentTickEnabled call.
    TickFunction->SetTickEnabled(TickFunction->bStartWithTickEnabled);
    TickFunction->RegisterWithLevel(Level);
    return true;
}

void UActorComponent::RegisterComponentTicks(bool bRegister)
{
    if (bRegister)
    {
        // Target is set only after a successful setup, because RunTick needs it to reach this
        // component.
        if (SetupActorComponentTickFunction(&PrimaryComponentTick))
        {
            PrimaryComponentTick.Target = this;
        }
    }
    else if (PrimaryComponentTick.IsTickFunctionRegistered())
    {
        PrimaryComponentTick.UnregisterTickFunction();
    }
}

void UActorComponent::AddTickPrerequisiteActor(AActor* PrerequisiteActor)
{
    // A prerequisite is added only when both tick functions can ever tick; the removal functions
    // below drop it without that check.
    if (PrimaryComponentTick.bCanEverTick && PrerequisiteActor != nullptr &&
        PrerequisiteActor->PrimaryActorTick.bCanEverTick)
    {
        PrimaryComponentTick.AddPrerequisite(PrerequisiteActor, PrerequisiteActor->PrimaryActorTick);
    }
}

void UActorComponent::AddTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent)
{
    if (PrimaryComponentTick.bCanEverTick && PrerequisiteComponent != nullptr &&
        PrerequisiteComponent->PrimaryComponentTick.bCanEverTick)
    {
        PrimaryComponentTick.AddPrerequisite(PrerequisiteComponent, PrerequisiteComponent->PrimaryComponentTick);
    }
}

void UActorComponent::RemoveTickPrerequisiteActor(AActor* PrerequisiteActor)
{
    if (PrerequisiteActor != nullptr)
    {
        PrimaryComponentTick.DropPrerequisite(PrerequisiteActor, PrerequisiteActor->PrimaryActorTick);
    }
}

void UActorComponent::RemoveTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent)
{
    if (PrerequisiteComponent != nullptr)
    {
        PrimaryComponentTick.DropPrerequisite(PrerequisiteComponent, PrerequisiteComponent->PrimaryComponentTick);
    }
}

// ---------------------------------------------------------------- registration

void UActorComponent::RegisterComponent()
{
    // Does nothing without an owner in a world; components without an owner must call
    // RegisterComponentWithWorld directly.
    AActor* Owner = GetOwner();
    if (Owner != nullptr)
    {
        if (UWorld* OwnerWorld = Owner->GetWorld())
        {
            RegisterComponentWithWorld(OwnerWorld);
        }
    }
}

void UActorComponent::RegisterComponentWithWorld(UWorld* InWorld)
{
    // Pending-kill components, repeat registration and a null world are all rejected.
    if (IsPendingKill() || bComponentRegistered || InWorld == nullptr)
    {
        return;
    }
    AActor* Owner = GetOwner();
    // Bit 31 of the owner's class flags.
    if (Owner != nullptr && Owner->GetClass()->HasAnyClassFlags(0x80000000u))
    {
        return;
    }
    // World must be set before the register steps, because GetWorldScene and the physics check
    // read it.
    World = InWorld;
    RunRegisterSteps();
    // Ticks are registered only if OnRegister really marked the component registered.
    if (bComponentRegistered)
    {
        RegisterComponentTicks(true);
    }
    // InitializeComponent runs at most once per registration cycle, only for components that ask
    // for it and only once the owner, if any, is initialized.
    if ((Owner == nullptr || Owner->bActorInitialized) && !bInitializeHookRun && bWantsInitializeComponent)
    {
        InitializeComponent();
    }
    // A script-created component also registers unregistered components outered to it, skipping
    // pending-kill ones; each of those repeats the same steps through this function.
    if (IsCreatedByConstructionScript())
    {
        TArray<UObject*> Inners;
        CollectObjectsWithOuter(this, Inners, true, RF_PendingKill);
        for (UObject* Inner : Inners)
        {
            UActorComponent* Component = Cast<UActorComponent>(Inner);
            if (Component != nullptr && !Component->bComponentRegistered)
            {
                Component->RegisterComponentWithWorld(InWorld);
            }
        }
    }
}

void UActorComponent::RunRegisterSteps()
{
    // Each step is guarded by its own flag, so a repeated call only creates what is missing.
    // Render state is skipped in commandlets and when there is no scene, and physics state needs
    // the world's physics scene and WantsPhysicsState.
    if (!bComponentRegistered)
    {
        OnRegister();
    }
    if (!GRunningCommandlet && !bHasRenderState && GetWorldScene() != nullptr)
    {
        CreateRenderState();
    }
    if (!bHasPhysicsState && World != nullptr && World->PhysScene != nullptr && WantsPhysicsState())
    {
        CreatePhysicsState();
    }
}

void UActorComponent::UnregisterComponent()
{
    if (!bComponentRegistered)
    {
        return;
    }
    // Ticks are dropped before the state is torn down, and World is cleared last so the teardown
    // can still reach it.
    RegisterComponentTicks(false);
    RunUnregisterSteps();
    World = nullptr;
}

void UActorComponent::RunUnregisterSteps()
{
    if (bHasPhysicsState)
    {
        ReleasePhysicsState();
    }
    if (bHasRenderState)
    {
        DestroyRenderState();
    }
    if (bComponentRegistered)
    {
        OnUnregister();
    }
}

USceneComponent* UActorComponent::FindHighestUnregisteredAutoParent(USceneComponent* Component)
{
    // Walks up the attachment chain while parents are unregistered and share the component's
    // owner. It returns the highest parent that registers automatically and is not pending kill,
    // passing over parents that do not. For C → P1 (automatic) → P2 (not automatic) → P3
    // (registered) the answer is P1.
    USceneComponent* Highest = nullptr;
    if (Component == nullptr)
    {
        return nullptr;
    }
    AActor* Owner = Component->GetOwner();
    // Attachment may come from a package: a parent met twice ends the walk.
    TArray<USceneComponent*, TInlineStorageAllocator<8>> Visited;
    Visited.Add(Component);
    for (USceneComponent* Parent = Component->GetAttachParent();
         Parent != nullptr && !Parent->IsRegistered() && Parent->GetOwner() == Owner && !Visited.Contains(Parent);
         Parent = Parent->GetAttachParent())
    {
        Visited.Add(Parent);
        if (Parent->bRegisterAutomatically && !Parent->IsPendingKill())
        {
            Highest = Parent;
        }
    }
    return Highest;
}

// Re-registration steps shared by ReregisterComponent and FAllComponentsReregisterScope.
struct FComponentReregisterSteps
{
    // When the component is registered with a world: its unregister steps, World cleared;
    // answers the old world (null, doing nothing, otherwise).
    static UWorld* Unregister(UActorComponent* Component)
    {
        // Unlike UnregisterComponent this leaves the tick function registered, so a later Register
        // does not set ticks up again.
        if (!Component->bComponentRegistered || Component->World == nullptr)
        {
            return nullptr;
        }
        UWorld* OldWorld = Component->World;
        Component->RunUnregisterSteps();
        Component->World = nullptr;
        return OldWorld;
    }

    // Registers the component with InWorld again (nothing when pending kill).
    static void Register(UActorComponent* Component, UWorld* InWorld)
    {
        if (Component->IsPendingKill())
        {
            return;
        }
        // A component registered again in the meantime is torn down first, so its state is rebuilt
        // against InWorld.
        if (Component->bComponentRegistered)
        {
            Component->RunUnregisterSteps();
            Component->World = nullptr;
        }
        Component->World = InWorld;
        Component->RunRegisterSteps();
    }
};

void UActorComponent::ReregisterComponent()
{
    if (!bComponentRegistered)
    {
        return;
    }
    // Only a component that had a world is registered again, with that same world.
    if (UWorld* OldWorld = FComponentReregisterSteps::Unregister(this))
    {
        FComponentReregisterSteps::Register(this, OldWorld);
    }
}

// ---------------------------------------------------------------- render and physics state requests

void UActorComponent::RequestRenderStateRecreate()
{
    // A rebuild already queued on a world is not queued twice, and nothing is queued for
    // components that are unregistered or have no render state.
    if (bNeedsRenderStateRebuild && World != nullptr)
    {
        return;
    }
    if (!bComponentRegistered || !bHasRenderState)
    {
        return;
    }
    bNeedsRenderStateRebuild = true;
    QueueEndOfFrameUpdate(true);
}

void UActorComponent::RequestRenderTransformUpdate()
{
    if (!bComponentRegistered || !bHasRenderState)
    {
        return;
    }
    bNeedsTransformSend = true;
    // NeedsGameThreadRenderUpdate chooses whether the queued update must run on the game thread; a
    // full rebuild always forces it.
    QueueEndOfFrameUpdate(NeedsGameThreadRenderUpdate());
}

void UActorComponent::RequestRenderDynamicDataUpdate()
{
    if (!bComponentRegistered || !bHasRenderState)
    {
        return;
    }
    bNeedsDynamicDataSend = true;
    QueueEndOfFrameUpdate(NeedsGameThreadRenderUpdate());
}

void UActorComponent::QueueEndOfFrameUpdate(bool bForceGameThread)
{
    // bSkipEndOfFrameUpdate suppresses queueing completely; the pending flags stay set.
    if (bSkipEndOfFrameUpdate)
    {
        return;
    }
    // With a world the update waits for the end-of-frame pass; without one it is applied at once
    // unless the object is unreachable.
    if (World != nullptr)
    {
        World->MarkComponentForEndOfFrameUpdate(this, bForceGameThread);
    }
    else if (!IsUnreachable())
    {
        ApplyPendingRenderUpdates();
    }
}

void UActorComponent::ApplyPendingRenderUpdates()
{
    if (!bComponentRegistered)
    {
        return;
    }
    // A rebuild replaces transform and dynamic-data sends, because CreateRenderState clears those
    // flags.
    if (bNeedsRenderStateRebuild)
    {
        if (bHasRenderState)
        {
            DestroyRenderState();
        }
        if (GetWorldScene() != nullptr)
        {
            CreateRenderState();
        }
    }
    else
    {
        if (bNeedsTransformSend)
        {
            SendRenderTransform();
        }
        if (bNeedsDynamicDataSend)
        {
            SendDynamicRenderData();
        }
    }
}

void UActorComponent::RebuildRenderState()
{
    // Rebuilds at once whatever the pending flags say, and recreates only for a registered
    // component with a scene.
    if (bHasRenderState)
    {
        DestroyRenderState();
    }
    if (bComponentRegistered && GetWorldScene() != nullptr)
    {
        CreateRenderState();
    }
}

void UActorComponent::RecreatePhysicsState()
{
    // The same conditions as registration decide whether physics state is created again.
    if (bHasPhysicsState)
    {
        ReleasePhysicsState();
    }
    if (bComponentRegistered && World != nullptr && World->PhysScene != nullptr && WantsPhysicsState())
    {
        CreatePhysicsState();
    }
}

// ---------------------------------------------------------------- life cycle

FActorComponentInstanceData* UActorComponent::CaptureInstanceData()
{
    // A record is returned only when it holds saved property bytes; the caller owns it, and
    // FComponentInstanceCache deletes its records.
    FActorComponentInstanceData* Record = new FActorComponentInstanceData(this);
    if (Record->SavedPropertyBytes.Num() == 0)
    {
        // Nothing to restore.
        delete Record;
        return nullptr;
    }
    return Record;
}

FName UActorComponent::GetInstanceDataTypeName() const
{
    // Every component that keeps this name files its records under the same key, so ApplyRecords
    // looks them up together.
    static const FName TypeName(TEXT("ActorComponentInstanceData"));
    return TypeName;
}

void UActorComponent::DestroyComponent(bool bPromoteChildren)
{
    (void)bPromoteChildren;
    // Teardown runs in order: uninitialize, unregister, leave the owner's lists and root slot, run
    // OnComponentDestroyed, then mark pending kill.
    if (bInitializeHookRun)
    {
        UninitializeComponent();
    }
    if (bComponentRegistered)
    {
        UnregisterComponent();
    }
    if (AActor* Owner = GetOwner())
    {
        // The creation method picks the list: script-created components sit in
        // BlueprintCreatedComponents, and all others in InstanceComponents.
        if (IsCreatedByConstructionScript())
        {
            Owner->BlueprintCreatedComponents.Remove(this);
        }
        else
        {
            Owner->InstanceComponents.Remove(this);
        }
        Owner->UntrackOwnedComponent(this);
        if (Owner->GetRootComponent() == this)
        {
            Owner->RootComponent = nullptr;
        }
    }
    OnComponentDestroyed();
    MarkPendingKill();
}

void UActorComponent::K2_DestroyComponent(UObject* Object)
{
    AActor* Owner = GetOwner();
    // A script call destroys the component only when Object is its owner, or when it has no owner.
    if (Owner == nullptr || Owner == Object)
    {
        DestroyComponent(false);
    }
}

void UActorComponent::OnComponentCreated()
{
    bCreatedHookRun = true;
}

void UActorComponent::OnComponentDestroyed()
{
    bCreatedHookRun = false;
}

void UActorComponent::PostInitProperties()
{
    // Tracking runs after the base class so the owner lookup sees the outer set up by
    // construction.
    Super::PostInitProperties();
    if (AActor* Owner = GetOwner())
    {
        Owner->TrackOwnedComponent(this);
    }
}

void UActorComponent::BeginDestroy()
{
    // Every step is guarded by its flag, so a component already destroyed through DestroyComponent
    // is not torn down twice.
    if (bInitializeHookRun)
    {
        UninitializeComponent();
    }
    RunUnregisterSteps();
    if (bCreatedHookRun)
    {
        OnComponentDestroyed();
    }
    World = nullptr;
    if (AActor* Owner = GetOwner())
    {
        Owner->UntrackOwnedComponent(this);
    }
    Super::BeginDestroy();
}

bool UActorComponent::Rename(const TCHAR* NewName, UObject* NewOuter, uint32 Flags)
{
    // PostRename sets this flag again. If the name or outer changed outside a REN_Test rename and
    // the flag is still false, an override skipped Super::PostRename and the process stops with a
    // fatal error.
    bPostRenameRouted = false;
    const FName OldName = GetFName();
    UObject* OldOuter = GetOuter();
    const bool bRenamed = Super::Rename(NewName, NewOuter, Flags);
    const bool bChanged = GetFName() != OldName || GetOuter() != OldOuter;
    if (bChanged && (Flags & REN_Test) == 0 && !bPostRenameRouted)
    {
        LowLevelFatalError("Runtime/Engine/Private/ActorComponent", __LINE__,
                           TEXT("%s failed to route PostRename.  Please call Super::PostRename() in your "
                                "<className>::PostRename() function. "),
                           *GetFullName());
    }
    return bRenamed;
}

void UActorComponent::PostRename(UObject* OldOuter, FName OldName)
{
    Super::PostRename(OldOuter, OldName);
    // Moving to an outer with a different owning actor moves the component between the two owners'
    // tracking.
    if (OldOuter != GetOuter())
    {
        AActor* NewOwner = GetOwner();
        AActor* OldOwner = FindActorOnOuterChain(OldOuter);
        if (NewOwner != OldOwner)
        {
            if (OldOwner != nullptr)
            {
                OldOwner->UntrackOwnedComponent(this);
            }
            if (NewOwner != nullptr)
            {
                NewOwner->TrackOwnedComponent(this);
            }
        }
    }
    bPostRenameRouted = true;
}

// ---------------------------------------------------------------- replication

void UActorComponent::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    Super::GetLifetimeReplicatedProps(OutLifetimeProps);
    static const FName IsActiveName(TEXT("bIsActive"));
    static const FName ReplicatesName(TEXT("bReplicates"));
    // bIsActive and bReplicates are both replicated for the component's whole lifetime.
    AddLifetimeProperty(OutLifetimeProps, UActorComponent::StaticClass(), IsActiveName);
    AddLifetimeProperty(OutLifetimeProps, UActorComponent::StaticClass(), ReplicatesName);
}

bool UActorComponent::IsNameStableForNetworking() const
{
    return bNetAddressable || Super::IsNameStableForNetworking();
}

bool UActorComponent::IsSupportedForNetworking() const
{
    // A component is supported when it can be referenced by name or replicates.
    return IsNameStableForNetworking() || bReplicates;
}

void UActorComponent::SetIsReplicated(bool bShouldReplicate)
{
    bReplicates = bShouldReplicate;
    if (AActor* Owner = GetOwner())
    {
        if (bReplicates)
        {
            // AddUnique keeps the owner's list free of duplicates when replication is switched on
            // twice.
            Owner->ReplicatedComponents.AddUnique(this);
        }
        else
        {
            Owner->ReplicatedComponents.Remove(this);
        }
    }
}

int32 UActorComponent::DecideCallSpace(UFunction* Function, void* Parms, FFrame* Stack)
{
    AActor* Owner = GetOwner();
    // Call space is the owner's decision; without an owner the call runs locally.
    return Owner != nullptr ? Owner->DecideCallSpace(Function, Parms, Stack) : int32(FunctionCallspace_Local);
}

bool UActorComponent::ForwardRemoteCall(UFunction* Function, void* Parms, FOutParamRecord* OutParms, FFrame* Stack)
{
    AActor* Owner = GetOwner();
    if (Owner == nullptr)
    {
        return false;
    }
    UNetDriver* NetDriver = Owner->GetNetDriver();
    if (NetDriver == nullptr)
    {
        return false;
    }
    // The call is sent through the owner's net driver with this component as the sub-object; false
    // means there was no owner or net driver, so nothing was sent.
    NetDriver->ProcessRemoteFunction(Owner, Function, Parms, OutParms, Stack, this);
    return true;
}

// ---------------------------------------------------------------- asset user data

void UActorComponent::AttachUserData(UAssetUserData* InUserData)
{
    AssetUserDataList::Attach(AssetUserData, InUserData);
}

UAssetUserData* UActorComponent::FindUserDataOfClass(UClass* InUserDataClass)
{
    return AssetUserDataList::FindOfClass(AssetUserData, InUserDataClass);
}

void UActorComponent::DropUserDataOfClass(UClass* InUserDataClass)
{
    AssetUserDataList::DropOfClass(AssetUserData, InUserDataClass);
}

// ---------------------------------------------------------------- re-register scope

namespace
{
    // Atomic so GetActiveCount can be read while a scope is being opened or closed.
    std::atomic<int32> GActiveReregisterScopes{0};
}

FAllComponentsReregisterScope::FAllComponentsReregisterScope(const TArray<UClass*>& ExcludeComponents)
{
    GActiveReregisterScopes.fetch_add(1);
    // Pending rendering commands are flushed before any render state is torn down.
    FlushRenderingCommands();
    for (TObjectIterator<UActorComponent> It; It; ++It)
    {
        UActorComponent* Component = static_cast<UActorComponent*>(*It);
        if (Component->HasAnyFlags(RF_ClassDefaultObject))
        {
            continue;
        }
        bool bExcluded = false;
        for (UClass* Excluded : ExcludeComponents)
        {
            if (Excluded != nullptr && Component->IsA(Excluded))
            {
                bExcluded = true;
                break;
            }
        }
        if (bExcluded)
        {
            continue;
        }
        // Each non-excluded component gets an entry, but only those that had a world are filled
        // in; the destructor skips empty entries.
        FEntry& Entry = Entries[Entries.Emplace()];
        if (UWorld* OldWorld = FComponentReregisterSteps::Unregister(Component))
        {
            Entry.Component = Component;
            Entry.World = OldWorld;
        }
    }
}

FAllComponentsReregisterScope::~FAllComponentsReregisterScope()
{
    for (const FEntry& Entry : Entries)
    {
        // The weak references skip components or worlds that were destroyed while the scope was
        // open.
        UActorComponent* Component = Entry.Component.Get(true);
        UWorld* OldWorld = Entry.World.Get();
        if (Component != nullptr && OldWorld != nullptr)
        {
            FComponentReregisterSteps::Register(Component, OldWorld);
        }
    }
    // The count drops only after every component has been registered again.
    GActiveReregisterScopes.fetch_sub(1);
}

int32 FAllComponentsReregisterScope::GetActiveCount()
{
    // Nonzero while at least one scope is open.
    return GActiveReregisterScopes.load();
}
