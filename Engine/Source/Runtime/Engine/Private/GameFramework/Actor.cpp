// The actor's data, its tick function and its life cycle from construction to destruction.
// Spawning and destroying themselves are the world's (Engine/LevelActor.cpp); construction
// scripts are in ActorConstruction.cpp.
#include "GameFramework/Actor.h"

#include "NativeCatalogues.h"

#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "Delegates/DynamicDelegate.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/WorldSettings.h"
#include "Logging/LogMacros.h"
#include "Misc/FatalError.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogActor, Log, VeryVerbose);

// ---- tick function ----

void FActorTickFunction::RunTick(float DeltaTime, int32 TickType, int32 CurrentThread,
                                 const FTaskEventRef& MyCompletionEvent)
{
    (void)CurrentThread;
    (void)MyCompletionEvent;
    // Targets that are pending kill or unreachable are skipped. The world step is scaled by the
    // actor's CustomTimeDilation, so 0.02 s at a dilation of 0.5 reaches TickActor as 0.01 s.
    if (Target != nullptr && !Target->IsPendingKill() && !Target->IsUnreachable())
    {
        Target->TickActor(DeltaTime * Target->CustomTimeDilation, ELevelTickType(TickType), *this);
    }
}

FString FActorTickFunction::GetDiagnosticText()
{
    return GetFullNameSafe(Target) + TEXT("[TickActor]");
}

// ---- construction and destruction ----

AActor::AActor(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
    // By default an actor never ticks: with bCanEverTick false, RegisterActorTickFunctions
    // registers nothing until a subclass turns it on.
    PrimaryActorTick.TickGroup = TG_PrePhysics;
    PrimaryActorTick.bCanEverTick = false;
    PrimaryActorTick.bStartWithTickEnabled = true;
    PrimaryActorTick.Target = this;
    NetDriverName = FName(TEXT("GameNetDriver"));
}

AActor::~AActor()
{
    // The members release themselves; the tick function unregisters itself.
}

void AActor::PostInitProperties()
{
    Super::PostInitProperties();
    if (!IsTemplate())
    {
        // Templates never register tick functions; RemoteRole is derived from bReplicates for
        // every object, including the class default.
        RegisterActorTickFunctions(true);
    }
    RemoteRole = bReplicates ? ROLE_SimulatedProxy : ROLE_None;
    if (!HasAnyFlags(RF_ClassDefaultObject))
    {
        // The class default object keeps empty component lists; every other instance rebuilds them
        // from its inner objects.
        ResetOwnedComponents();
    }
}

bool AActor::Modify(bool bAlwaysMarkDirty)
{
    bool bSavedToTransactionBuffer = Super::Modify(bAlwaysMarkDirty);
    if (RootComponent != nullptr && !RootComponent->IsCreatedByConstructionScript())
    {
        // The root's Modify is evaluated first, so it runs even when the actor's own Modify
        // already returned true; the result is true if either was saved.
        bSavedToTransactionBuffer = RootComponent->Modify(bAlwaysMarkDirty) || bSavedToTransactionBuffer;
    }
    return bSavedToTransactionBuffer;
}

namespace
{
    // Removes the first equal element, moving the last one into its place; 1 when one was there.
    int32 RemoveFirstSwap(TArray<UActorComponent*>& Array, UActorComponent* Item)
    {
        // Only the first equal element is removed, and the swap changes the order of the remaining
        // elements.
        const int32 Index = Array.Find(Item);
        if (Index == INDEX_NONE)
        {
            return 0;
        }
        Array.RemoveAtSwap(Index);
        return 1;
    }

    // Whether Start's owner chain reaches Actor. A chain that loops without passing Actor
    // ends too: the fast walker visits every link in order and meets the slow one only after
    // going once around the loop.
    bool OwnerChainReaches(const AActor* Start, const AActor* Actor)
    {
        const AActor* Slow = Start;
        const AActor* Fast = Start;
        while (Fast != nullptr)
        {
            // Worked example: A owned by B, B owned by A, searching for C. Pass one checks A and B
            // and leaves Fast on A, Slow on B. Pass two checks A and B again and leaves both on A,
            // so the walk returns false.
            for (int32 Step = 0; Step < 2 && Fast != nullptr; ++Step)
            {
                if (Fast == Actor)
                {
                    return true;
                }
                Fast = Fast->Owner;
            }
            Slow = Slow->Owner;
            if (Fast != nullptr && Fast == Slow)
            {
                return false;
            }
        }
        return false;
    }
}

void AActor::PostLoad()
{
    Super::PostLoad();

    if (Owner != nullptr)
    {
        // A package may name an owner whose chain leads back to this actor; every walk up the
        // chain would then never end. Such an owner is refused as SetOwner refuses it.
        if (OwnerChainReaches(Owner, this))
        {
            VT_LOG(LogActor, Warning, TEXT("Actor %s: refusing owner %s read from the package, its owner chain leads back to the actor"),
                   *GetFullName(), *Owner->GetFullName());
            Owner = nullptr;
        }
        else
        {
            // The accepted owner records this actor among its Children, the same link SetOwner
            // makes.
            Owner->Children.Add(this);
        }
    }

    const int32 FileVersion = GetLinkerFileVersion();
    // Packages older than version 262 derive bBlockInput from the deprecated InputConsumeOption:
    // ICO_ConsumeAll gives true, and any other value gives false.
    if (FileVersion < 262)
    {
        bBlockInput = InputConsumeOption == ICO_ConsumeAll;
    }
    // Packages older than version 342 derive bReplicates from RemoteRole, the reverse of what
    // PostInitProperties does for newer objects.
    if (FileVersion < 342)
    {
        bReplicates = RemoteRole != ROLE_None;
    }
}

void AActor::PostLoadSubobjects(FSubobjectInstanceGraph* OuterInstanceGraph)
{
    // The root is captured before the base class instances subobjects, because that step may
    // replace RootComponent.
    USceneComponent* const OldRoot = RootComponent;
    Super::PostLoadSubobjects(OuterInstanceGraph);

    // Instancing may have put a new root in place of the old one: the new root takes over
    // the old one's placement and attachment.
    if (OldRoot != nullptr && RootComponent != nullptr && RootComponent != OldRoot)
    {
        RootComponent->RelativeLocation = OldRoot->RelativeLocation;
        RootComponent->RelativeRotation = OldRoot->RelativeRotation;
        RootComponent->RelativeScale3D = OldRoot->RelativeScale3D;
        if (OldRoot->AttachParent != nullptr)
        {
            RootComponent->AttachTo(OldRoot->AttachParent, OldRoot->AttachSocketName);
            OldRoot->DetachFromParent();
        }
        // The old root is left with an identity transform: zero location, zero rotation and unit
        // scale.
        OldRoot->RelativeLocation = FVector(0.f);
        OldRoot->RelativeRotation = FRotator(0.f);
        OldRoot->RelativeScale3D = FVector(1.f);
    }
}

void AActor::BeginDestroy()
{
    // Components are unregistered before the base class begins destruction.
    UnregisterAllComponents();
    Super::BeginDestroy();
}

bool AActor::IsReadyForFinishDestroy()
{
    // False while the render detach fence is pending, which holds off FinishDestroy until it
    // completes.
    return RenderDetachFence.IsFenceComplete();
}

bool AActor::Rename(const TCHAR* NewName, UObject* NewOuter, uint32 Flags)
{
    // Only a move to a new outer unregisters anything; a rename with a null outer leaves ticks and
    // components as they were.
    if (NewOuter != nullptr)
    {
        RegisterAllActorTickFunctions(false, true);
        UnregisterAllComponents();
    }

    const bool bSuccess = Super::Rename(NewName, NewOuter, Flags);

    // Ticks are re-registered for any new level, but components only once the level's world is set
    // up. A new outer that is not a level leaves both unregistered.
    if (ULevel* const NewLevel = Cast<ULevel>(NewOuter))
    {
        if (NewLevel->OwningWorld != nullptr && NewLevel->OwningWorld->bIsSetUp)
        {
            RegisterAllComponents();
        }
        RegisterAllActorTickFunctions(true, true);
    }
    return bSuccess;
}

UWorld* AActor::GetWorld() const
{
    // The class default object has no world, and neither does an actor whose outer is not a level
    // or whose level is being destroyed or is unreachable.
    if (HasAnyFlags(RF_ClassDefaultObject))
    {
        return nullptr;
    }
    const ULevel* const Level = Cast<ULevel>(GetOuter());
    if (Level == nullptr || Level->HasAnyFlags(EObjectFlags(RF_BeginDestroyed | RF_Unreachable)))
    {
        return nullptr;
    }
    return Level->OwningWorld;
}

void AActor::InvokeWithParams(UFunction* Function, void* Parms)
{
    const UWorld* const World = GetWorld();
    // Script may run in a prepared world, when editor script execution is allowed, or on the class
    // default object, but never while the garbage collector is active.
    const bool bAllowed = (World != nullptr && (World->AreActorsPrepared() || GAllowScriptExecutionInEditor))
                          || HasAnyFlags(RF_ClassDefaultObject);
    if (bAllowed && !GCollectorActive)
    {
        Super::InvokeWithParams(Function, Parms);
    }
}

// ---- script events ----

void AActor::CallScriptEvent(FName EventName, void* Parms)
{
    // An event the class does not define is ignored.
    if (UFunction* const Function = FindFunction(EventName))
    {
        InvokeWithParams(Function, Parms);
    }
}

void AActor::BroadcastScriptDelegate(const FDynamicMulticastDelegate& Event, void* Parms)
{
    // A copy of the list is walked, so handlers may join or leave while it runs.
    const TArray<FDynamicDelegate> Entries = Event.InvocationList;
    IDelegateObjectResolver* const Resolver = FDynamicDelegate::GetObjectResolver();
    // Without a resolver, no handler is called.
    if (Resolver == nullptr)
    {
        return;
    }
    for (const FDynamicDelegate& Entry : Entries)
    {
        // Entries whose object no longer resolves are skipped; the function is looked up by name
        // on the resolved object for each call.
        UObject* const Object = Resolver->ResolveWeakObject(Entry.GetObjectIndex(), Entry.GetObjectSerialNumber(), false);
        UFunction* const Function = Object != nullptr ? Resolver->FindFunction(Object, Entry.GetFunctionName()) : nullptr;
        if (Function != nullptr)
        {
            Object->ProcessEvent(Function, Parms);
        }
    }
}

namespace
{
    // Function-local statics are built on first call, so these names are available even to code
    // that runs during static initialization.
    const FName& NameReceiveBeginPlay() { static const FName Name(TEXT("ReceiveBeginPlay")); return Name; }
    const FName& NameReceiveTick() { static const FName Name(TEXT("ReceiveTick")); return Name; }
    const FName& NameUserConstructionScript() { static const FName Name(TEXT("UserConstructionScript")); return Name; }
    const FName& NameReceiveDestroyed() { static const FName Name(TEXT("ReceiveDestroyed")); return Name; }
    const FName& NameReceiveEndPlay() { static const FName Name(TEXT("ReceiveEndPlay")); return Name; }
}

void AActor::OnRep_Instigator()
{
}

void AActor::K2_DestroyActor()
{
    Destroy();
}

void AActor::ReceiveBeginPlay()
{
    CallScriptEvent(NameReceiveBeginPlay(), nullptr);
}

void AActor::ReceiveTick(float DeltaSeconds)
{
    // The struct is passed as raw parameter memory, so its layout has to match the ReceiveTick
    // event's parameter list.
    struct FParms
    {
        float DeltaSeconds;
    } Parms{DeltaSeconds};
    CallScriptEvent(NameReceiveTick(), &Parms);
}

void AActor::UserConstructionScript()
{
    CallScriptEvent(NameUserConstructionScript(), nullptr);
}

void AActor::ReceiveDestroyed()
{
    CallScriptEvent(NameReceiveDestroyed(), nullptr);
}

void AActor::ReceiveEndPlay(EEndPlayReason EndPlayReason)
{
    struct FParms
    {
        EEndPlayReason EndPlayReason;
    } Parms{EndPlayReason};
    CallScriptEvent(NameReceiveEndPlay(), &Parms);
}

void AActor::PostActorCreated()
{
}

void AActor::LifeSpanExpired()
{
    Destroy();
}

void AActor::OnConstruction(const FTransform& Transform)
{
    (void)Transform;
}

void AActor::PostRegisterAllComponents()
{
}

void AActor::PostUnregisterAllComponents()
{
}

FString AActor::GetHumanReadableName() const
{
    return GetName();
}

void AActor::Reset()
{
}

bool AActor::ShouldTickIfViewportsOnly() const
{
    return false;
}

// ---- spawning and set-up ----

void AActor::PostSpawnInitialize(const FVector& SpawnLocation, const FRotator& SpawnRotation, AActor* InOwner,
                                 APawn* InInstigator, bool bRemoteOwned, bool bNoFail, bool bDeferConstruction)
{
    UWorld* const World = GetWorld();
    // Without a world, CreationTime is 0.
    CreationTime = World != nullptr ? World->GetTimeSeconds() : 0.0f;

    // bExchangedRoles ensures roles are swapped at most once, even if this runs again. For a
    // remote-owned actor with Role ROLE_Authority and RemoteRole ROLE_SimulatedProxy, the two are
    // swapped.
    if (!bExchangedRoles)
    {
        if (bRemoteOwned)
        {
            const ENetRole Swapped = Role;
            Role = RemoteRole;
            RemoteRole = Swapped;
        }
        bExchangedRoles = true;
    }

    if (RootComponent != nullptr)
    {
        RootComponent->SetWorldLocationAndRotation(SpawnLocation, SpawnRotation);
    }

    // Components made by the constructor or copied from the template learn that they exist.
    const TArray<UActorComponent*> Components = OwnedComponents;
    // The loop walks a copy, so OnComponentCreated can change OwnedComponents without disturbing
    // it.
    for (UActorComponent* Component : Components)
    {
        if (Component != nullptr && !Component->HasBeenCreated())
        {
            Component->OnComponentCreated();
        }
    }

    // Components are registered before the owner and instigator are set.
    RegisterAllComponents();
    SetOwner(InOwner);
    Instigator = InInstigator;

    // An actor destroyed during these steps stops here unless bNoFail is set, skipping
    // PostActorCreated and construction.
    if (IsPendingKill() && !bNoFail)
    {
        return;
    }

    PostActorCreated();

    // With deferred construction, the caller must call FinishSpawning itself; until then
    // bHasFinishedSpawning stays false.
    if (!bDeferConstruction)
    {
        // The root is already in place: the transform is flagged as the default one.
        const FVector Scale = RootComponent != nullptr ? RootComponent->RelativeScale3D : FVector(1.f);
        FinishSpawning(FTransform(SpawnRotation.Quaternion(), SpawnLocation, Scale), true);
    }
}

void AActor::FinishSpawning(const FTransform& Transform, bool bIsDefaultTransform)
{
    // A second call does nothing, so construction runs at most once.
    if (bHasFinishedSpawning)
    {
        return;
    }
    bHasFinishedSpawning = true;
    ExecuteConstruction(Transform, nullptr, bIsDefaultTransform);
    PostActorConstruction();
}

void AActor::PostActorConstruction()
{
    UWorld* const World = GetWorld();
    // Component initialization and BeginPlay need a world whose actors are already prepared.
    const bool bActorsInitialized = World != nullptr && World->AreActorsPrepared();

    if (bActorsInitialized)
    {
        PreInitializeComponents();
    }

    if (RootComponent != nullptr)
    {
        UpdateOverlaps(true);
    }

    // An actor that a client spawns by replication begins play in PostNetInit.
    const bool bDeferBeginPlay = bExchangedRoles && RemoteRole == ROLE_Authority;

    if (bActorsInitialized)
    {
        InitializeComponents();
        PostInitializeComponents();
        if (!bActorInitialized && !IsPendingKill())
        {
            // Reached when an override of PostInitializeComponents does not reach AActor's
            // version, which is what sets bActorInitialized. A pending-kill actor is exempt
            // because AActor's version returns early for it.
            LowLevelFatalError("Runtime/Engine/Private/Actor", 2349,
                               TEXT("%s failed to route PostInitializeComponents.  Please call Super::PostInitializeComponents() in your <className>::PostInitializeComponents() function. "),
                               *GetFullName());
        }
        // BeginPlay runs here only after the world's play has started.
        if (World->HasPlayStarted() && !bDeferBeginPlay)
        {
            BeginPlay();
        }
    }
    else
    {
        // Pending kill only for the length of its own Modify.
        MarkPendingKill();
        Modify(false);
        ClearFlags(RF_PendingKill);
    }

    if (!bDeferBeginPlay && RootComponent != nullptr)
    {
        UpdateOverlaps(true);
    }
}

void AActor::PreInitializeComponents()
{
    if (AutoReceiveInput == EAutoReceiveInput::Disabled)
    {
        return;
    }
    // The player index is the enum value minus one, so value 1 queues input for player 0.
    const int32 PlayerIndex = int32(AutoReceiveInput) - 1;
    UWorld* const World = GetWorld();
    // Player controllers enable input for queued actors when they come; none is there while
    // the world has no player-controller registry.
    if (World != nullptr && World->PersistentLevel != nullptr)
    {
        World->PersistentLevel->QueueAutoReceiveInput(this, PlayerIndex);
    }
}

void AActor::InitializeComponents()
{
    // Each loop over components walks a copy, so callbacks may add or remove components safely.
    const TArray<UActorComponent*> Components = OwnedComponents;
    for (UActorComponent* Component : Components)
    {
        // Only registered components that asked for it are initialized.
        if (Component != nullptr && Component->IsRegistered() && Component->bWantsInitializeComponent)
        {
            Component->InitializeComponent();
        }
    }
}

void AActor::UninitializeComponents()
{
    const TArray<UActorComponent*> Components = OwnedComponents;
    for (UActorComponent* Component : Components)
    {
        // Only components that report having been initialized are uninitialized.
        if (Component != nullptr && Component->HasBeenInitialized())
        {
            Component->UninitializeComponent();
        }
    }
}

void AActor::PostInitializeComponents()
{
    // A pending-kill actor returns without setting bActorInitialized.
    if (IsPendingKill())
    {
        return;
    }
    bActorInitialized = true;
    // A world without a navigation system has nothing to register the actor with.

    for (UActorComponent* Component : OwnedComponents)
    {
        if (Component == nullptr)
        {
            continue;
        }
        // ReplicatedComponents is brought in line with each component's current replication flag;
        // AddUnique keeps it free of duplicates.
        if (Component->GetIsReplicated())
        {
            ReplicatedComponents.AddUnique(Component);
        }
        else
        {
            ReplicatedComponents.Remove(Component);
        }
    }
}

void AActor::BeginPlay()
{
    // The life-span timer starts before the script event, so the event can replace it through
    // SetLifeSpan.
    SetLifeSpan(InitialLifeSpan);
    ReceiveBeginPlay();
}

void AActor::PostNetInit()
{
    UWorld* const World = GetWorld();
    if (World != nullptr && World->HasPlayStarted())
    {
        BeginPlay();
    }
    if (RootComponent != nullptr)
    {
        UpdateOverlaps(true);
    }
}

// ---- ticking ----

void AActor::TickActor(float DeltaTime, ELevelTickType TickType, FActorTickFunction& ThisTickFunction)
{
    (void)ThisTickFunction;
    // Viewports-only frames tick the actor only if ShouldTickIfViewportsOnly agrees, which
    // AActor's version never does.
    if ((TickType != LEVELTICK_ViewportsOnly || ShouldTickIfViewportsOnly()) && !IsPendingKill() && GetWorld() != nullptr)
    {
        Tick(DeltaTime);
    }
}

void AActor::Tick(float DeltaSeconds)
{
    UWorld* const World = GetWorld();
    if (World != nullptr && World->GetWorldSettings() != nullptr)
    {
        // The script tick needs both a world and world settings.
        ReceiveTick(DeltaSeconds);
    }

    // Latent actions belong to script functions; none is pending for a native actor.

    if (bAutoDestroyWhenFinished && !HasBusyComponent() && !IsPendingKill() && World != nullptr)
    {
        World->DestroyActor(this);
    }
}

bool AActor::HasBusyComponent() const
{
    // Particle system, audio and timeline components keep an auto-destroying actor alive
    // while they play; no other component does, and none of those classes exists here yet.
    return false;
}

void AActor::RegisterActorTickFunctions(bool bRegister)
{
    if (bRegister)
    {
        // Only actors that can ever tick register; the enabled state starts from
        // bStartWithTickEnabled, and the function is registered with the actor's outer level.
        if (PrimaryActorTick.bCanEverTick)
        {
            PrimaryActorTick.Target = this;
            PrimaryActorTick.SetTickEnabled(PrimaryActorTick.bStartWithTickEnabled);
            PrimaryActorTick.RegisterWithLevel(GetLevel());
        }
    }
    else if (PrimaryActorTick.IsTickFunctionRegistered())
    {
        PrimaryActorTick.UnregisterTickFunction();
    }
}

void AActor::RegisterAllActorTickFunctions(bool bRegister, bool bDoComponents)
{
    if (IsTemplate())
    {
        return;
    }
    RegisterActorTickFunctions(bRegister);
    if (bDoComponents)
    {
        // Component ticks follow the actor's only for registered components.
        const TArray<UActorComponent*> Components = OwnedComponents;
        for (UActorComponent* Component : Components)
        {
            if (Component != nullptr && Component->IsRegistered())
            {
                Component->RegisterComponentTicks(bRegister);
            }
        }
    }
}

void AActor::SetActorTickEnabled(bool bEnabled)
{
    // Templates and actors that can never tick ignore the request.
    if (!IsTemplate() && PrimaryActorTick.bCanEverTick)
    {
        PrimaryActorTick.SetTickEnabled(bEnabled);
    }
}

bool AActor::IsActorTickEnabled() const
{
    return PrimaryActorTick.IsTickFunctionEnabled();
}

void AActor::SetTickableWhenPaused(bool bTickableWhenPaused)
{
    PrimaryActorTick.bTickEvenWhenPaused = bTickableWhenPaused;
}

void AActor::AddTickPrerequisiteActor(AActor* PrerequisiteActor)
{
    // A prerequisite is added only when both sides can ever tick; removal below has no such check.
    if (PrerequisiteActor != nullptr && PrimaryActorTick.bCanEverTick && PrerequisiteActor->PrimaryActorTick.bCanEverTick)
    {
        PrimaryActorTick.AddPrerequisite(PrerequisiteActor, PrerequisiteActor->PrimaryActorTick);
    }
}

void AActor::AddTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent)
{
    if (PrerequisiteComponent != nullptr && PrimaryActorTick.bCanEverTick
        && PrerequisiteComponent->PrimaryComponentTick.bCanEverTick)
    {
        PrimaryActorTick.AddPrerequisite(PrerequisiteComponent, PrerequisiteComponent->PrimaryComponentTick);
    }
}

void AActor::RemoveTickPrerequisiteActor(AActor* PrerequisiteActor)
{
    if (PrerequisiteActor != nullptr)
    {
        PrimaryActorTick.DropPrerequisite(PrerequisiteActor, PrerequisiteActor->PrimaryActorTick);
    }
}

void AActor::RemoveTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent)
{
    if (PrerequisiteComponent != nullptr)
    {
        PrimaryActorTick.DropPrerequisite(PrerequisiteComponent, PrerequisiteComponent->PrimaryComponentTick);
    }
}

// ---- life span and end of life ----

void AActor::SetLifeSpan(float InLifespan)
{
    // InitialLifeSpan is stored in every case, but the timer is touched only on the authority or a
    // torn-off actor that is not pending kill and has a world.
    InitialLifeSpan = InLifespan;
    if ((Role == ROLE_Authority || bTearOff) && !IsPendingKill())
    {
        UWorld* const World = GetWorld();
        if (World == nullptr)
        {
            return;
        }
        FTimerManager& Timers = World->GetTimerManager();
        // A positive span sets a one-shot timer that replaces any earlier one on the same handle;
        // zero or negative clears it.
        if (InLifespan > 0.0f)
        {
            // Held weakly: a destroyed actor whose timer still runs is not called.
            const TWeakObjectPtr<AActor> WeakThis(this);
            Timers.SetTimer(LifeSpanTimerHandle, FTimerNativeDelegate::CreateLambda([WeakThis]() {
                                if (AActor* const Actor = WeakThis.Get())
                                {
                                    Actor->LifeSpanExpired();
                                }
                            }),
                            InLifespan, false);
        }
        else
        {
            Timers.ClearTimer(LifeSpanTimerHandle);
        }
    }
}

float AActor::GetLifeSpan() const
{
    const UWorld* const World = GetWorld();
    if (World == nullptr)
    {
        return 0.0f;
    }
    const float Remaining = World->GetTimerManager().GetTimerRemaining(LifeSpanTimerHandle);
    // A negative remaining time is reported as 0.
    return Remaining < 0.0f ? 0.0f : Remaining;
}

bool AActor::Destroy(bool bNetForce, bool bShouldModifyLevel)
{
    // An actor already pending kill is not passed to DestroyActor again; the result is true
    // whenever the actor ends up pending kill, including when it already was.
    if (!IsPendingKill())
    {
        if (UWorld* const World = GetWorld())
        {
            World->DestroyActor(this, bNetForce, bShouldModifyLevel);
        }
    }
    return IsPendingKill();
}

void AActor::EndPlay(EEndPlayReason EndPlayReason)
{
    ReceiveEndPlay(EndPlayReason);

    struct FParms
    {
        EEndPlayReason EndPlayReason;
    } Parms{EndPlayReason};
    BroadcastScriptDelegate(OnEndPlay, &Parms);

    // Removal from the world also clears overlaps and the initialized flag and unlists the actor
    // from replication. The life span is cleared only if one was set, and SetLifeSpan(0) also
    // zeroes InitialLifeSpan.
    if (EndPlayReason == EEndPlayReason::RemovedFromWorld)
    {
        ClearComponentOverlaps();
        bActorInitialized = false;
        if (UWorld* const World = GetWorld())
        {
            World->UnlistReplicatedActor(this);
        }
        if (InitialLifeSpan > 0.0f)
        {
            SetLifeSpan(0.0f);
        }
    }
    // A world without a navigation system keeps no record of the actor to drop.
}

void AActor::EndPlayIfInitialized(EEndPlayReason EndPlayReason)
{
    if (!bActorInitialized)
    {
        return;
    }
    // Components are uninitialized even when play has not started; EndPlay itself runs only after
    // play has started.
    UninitializeComponents();
    UWorld* const World = GetWorld();
    if (World != nullptr && World->HasPlayStarted())
    {
        EndPlay(EndPlayReason);
    }
}

void AActor::Destroyed()
{
    // Order on destruction: end of play, then the script event, then the OnDestroyed delegate,
    // then removal from the replication list.
    EndPlayIfInitialized(EEndPlayReason::ActorDestroyed);
    ReceiveDestroyed();
    BroadcastScriptDelegate(OnDestroyed, nullptr);
    if (UWorld* const World = GetWorld())
    {
        World->UnlistReplicatedActor(this);
    }
}

void AActor::MarkComponentsAsPendingKill()
{
    const TArray<UActorComponent*> Components = OwnedComponents;
    for (UActorComponent* Component : Components)
    {
        if (Component != nullptr)
        {
            // Each component is told it is destroyed before being marked pending kill.
            Component->OnComponentDestroyed();
            Component->MarkPendingKill();
        }
    }
}

// ---- components ----

void AActor::RegisterAllComponents()
{
    // A budget of 0 means no limit, so every eligible component is registered in one pass.
    IncrementalRegisterComponents(0);
}

bool AActor::IncrementalRegisterComponents(int32 NumComponentsToRegister)
{
    UWorld* const World = GetWorld();

    // The root is registered first and does not count against the budget.
    if (RootComponent != nullptr && !RootComponent->IsRegistered())
    {
        RootComponent->Modify(false);
        RootComponent->RegisterComponentWithWorld(World);
    }

    int32 NumRegistered = 0;
    const TArray<UActorComponent*> Components = OwnedComponents;
    for (int32 Index = 0; Index < Components.Num(); ++Index)
    {
        UActorComponent* const Component = Components[Index];
        if (Component == nullptr || Component->IsRegistered() || !Component->bRegisterAutomatically
            || Component->IsPendingKill())
        {
            continue;
        }
        if (USceneComponent* const SceneComponent = Cast<USceneComponent>(Component))
        {
            // The highest unregistered auto-registering parent is registered before its child, so
            // attachments find a registered parent; such parents do not count against the budget.
            if (USceneComponent* const Parent = UActorComponent::FindHighestUnregisteredAutoParent(SceneComponent))
            {
                Parent->Modify(false);
                Parent->RegisterComponentWithWorld(World);
            }
        }
        Component->Modify(false);
        Component->RegisterComponentWithWorld(World);
        ++NumRegistered;
        // With a budget of 2 and five eligible components, the call registers two and returns
        // false, and later calls skip the ones already registered. Reaching the budget on the last
        // entry finishes the pass instead.
        if (NumComponentsToRegister > 0 && NumRegistered >= NumComponentsToRegister && Index + 1 < Components.Num())
        {
            return false;
        }
    }

    // PostRegisterAllComponents runs only when a pass reaches the end of the list.
    PostRegisterAllComponents();
    return true;
}

void AActor::UnregisterAllComponents()
{
    const TArray<UActorComponent*> Components = OwnedComponents;
    for (UActorComponent* Component : Components)
    {
        if (Component != nullptr && Component->IsRegistered())
        {
            Component->UnregisterComponent();
        }
    }
    // PostUnregisterAllComponents runs even if no component was registered.
    PostUnregisterAllComponents();
}

void AActor::ReregisterAllComponents()
{
    UnregisterAllComponents();
    RegisterAllComponents();
}

void AActor::ResetOwnedComponents()
{
    // Only OwnedComponents and ReplicatedComponents are rebuilt, from the component objects
    // collected for this outer; the blueprint-created and instance lists stay as they were.
    OwnedComponents.Reset();
    ReplicatedComponents.Reset();

    TArray<UObject*> Inner;
    CollectObjectsWithOuter(this, Inner, false, RF_PendingKill);
    for (UObject* Object : Inner)
    {
        if (UActorComponent* const Component = Cast<UActorComponent>(Object))
        {
            OwnedComponents.Add(Component);
            if (Component->GetIsReplicated())
            {
                ReplicatedComponents.Add(Component);
            }
        }
    }
}

void AActor::TrackOwnedComponent(UActorComponent* Component)
{
    if (Component == nullptr)
    {
        return;
    }
    // AddUnique keeps each list free of duplicates. The creation method decides which extra list
    // also holds the component; other methods add it to none.
    OwnedComponents.AddUnique(Component);
    if (Component->GetIsReplicated())
    {
        ReplicatedComponents.AddUnique(Component);
    }
    switch (Component->CreationMethod)
    {
    case EComponentCreationMethod::SimpleConstructionScript:
    case EComponentCreationMethod::UserConstructionScript:
        BlueprintCreatedComponents.AddUnique(Component);
        break;
    case EComponentCreationMethod::Instance:
        InstanceComponents.AddUnique(Component);
        break;
    default:
        break;
    }
}

void AActor::UntrackOwnedComponent(UActorComponent* Component)
{
    // The other lists are updated only when the component was owned; otherwise they are just
    // stripped of null entries. Swap removal changes the order of what remains.
    if (RemoveFirstSwap(OwnedComponents, Component) > 0)
    {
        RemoveFirstSwap(ReplicatedComponents, Component);
        switch (Component->CreationMethod)
        {
        case EComponentCreationMethod::SimpleConstructionScript:
        case EComponentCreationMethod::UserConstructionScript:
            RemoveFirstSwap(BlueprintCreatedComponents, Component);
            break;
        case EComponentCreationMethod::Instance:
            RemoveFirstSwap(InstanceComponents, Component);
            break;
        default:
            break;
        }
    }
    else
    {
        ReplicatedComponents.Remove(nullptr);
        BlueprintCreatedComponents.Remove(nullptr);
        InstanceComponents.Remove(nullptr);
    }
}

void AActor::UpdateOverlaps(bool bDoNotifies)
{
    if (RootComponent != nullptr)
    {
        RootComponent->UpdateOverlaps(nullptr, bDoNotifies);
    }
}

// ---- ownership ----

void AActor::SetOwner(AActor* NewOwner)
{
    // Setting the same owner, or any owner on a pending-kill actor, does nothing.
    if (NewOwner == Owner || IsPendingKill())
    {
        return;
    }
    // An owner whose chain reaches this actor, including the actor itself, is refused without a
    // warning.
    if (OwnerChainReaches(NewOwner, this))
    {
        return;
    }
    if (Owner != nullptr)
    {
        Owner->Children.Remove(this);
    }
    Owner = NewOwner;
    if (Owner != nullptr)
    {
        Owner->Children.Add(this);
    }
    // Owner-dependent render state is rebuilt only after an owner actually changes.
    RecreateOwnerDependentRenderState();
}

// ---- world access ----

AWorldSettings* AActor::GetWorldSettings() const
{
    const UWorld* const World = GetWorld();
    return World != nullptr ? World->GetWorldSettings() : nullptr;
}

FTimerManager& AActor::GetWorldTimerManager() const
{
    // Callers need the actor to be in a world, because the result of GetWorld() is dereferenced as
    // returned.
    return GetWorld()->GetTimerManager();
}

UGameInstance* AActor::GetGameInstance() const
{
    const UWorld* const World = GetWorld();
    return World != nullptr ? World->OwningGameInstance : nullptr;
}

bool AActor::IsInLevel(const ULevel* TestLevel) const
{
    // True only when TestLevel is the direct outer; a null TestLevel matches an actor with no
    // outer.
    return GetOuter() == TestLevel;
}

ULevel* AActor::GetLevel() const
{
    return Cast<ULevel>(GetOuter());
}

// Exposes the four tick flags of FActorTickFunction as editable properties under /Script/Engine.
VT_IMPLEMENT_STRUCT(FActorTickFunction, "/Script/Engine", 0,
    VT_PROPERTY(bTickEvenWhenPaused, CPF_Edit)
    VT_PROPERTY(bCanEverTick, CPF_Edit)
    VT_PROPERTY(bStartWithTickEnabled, CPF_Edit)
    VT_PROPERTY(bAllowTickOnDedicatedServer, CPF_Edit))

VT_IMPLEMENT_CLASS(AActor, UObject,
    VT_PROPERTY(PrimaryActorTick, CPF_Edit)
    VT_PROPERTY(CustomTimeDilation, CPF_Edit)
    VT_PROPERTY(bHidden, CPF_Edit | CPF_Net)
    VT_PROPERTY(bNetTemporary, 0)
    VT_PROPERTY(bNetStartup, 0)
    VT_PROPERTY(bOnlyRelevantToOwner, CPF_Edit)
    VT_PROPERTY(bAlwaysRelevant, CPF_Edit)
    VT_PROPERTY(bReplicateMovement, CPF_Edit | CPF_Net)
    VT_PROPERTY(bTearOff, CPF_Net)
    VT_PROPERTY(bExchangedRoles, CPF_Transient)
    VT_PROPERTY(bNetLoadOnClient, CPF_Edit)
    VT_PROPERTY(bNetUseOwnerRelevancy, CPF_Edit)
    VT_PROPERTY(bBlockInput, CPF_Edit)
    VT_PROPERTY(bActorEnableCollision, CPF_Net)
    VT_PROPERTY(bReplicates, CPF_Edit)
    VT_PROPERTY(RemoteRole, CPF_Net)
    VT_PROPERTY(Owner, CPF_Net)
    VT_PROPERTY(Role, CPF_Net)
    VT_PROPERTY(NetDormancy, CPF_Edit)
    VT_PROPERTY(AutoReceiveInput, CPF_Edit)
    VT_PROPERTY(InputPriority, CPF_Edit)
    VT_PROPERTY(InputConsumeOption, CPF_Deprecated)
    VT_PROPERTY(NetCullDistanceSquared, CPF_Edit)
    VT_PROPERTY(NetTag, 0)
    VT_PROPERTY(NetUpdateTime, 0)
    VT_PROPERTY(NetUpdateFrequency, CPF_Edit)
    VT_PROPERTY(NetPriority, CPF_Edit)
    VT_PROPERTY(LastNetUpdateTime, 0)
    VT_PROPERTY(NetDriverName, 0)
    VT_PROPERTY(bAutoDestroyWhenFinished, 0)
    VT_PROPERTY(bCanBeDamaged, CPF_Edit | CPF_Net)
    VT_PROPERTY(bPendingKillPending, CPF_Transient)
    VT_PROPERTY(bCollideWhenPlacing, 0)
    VT_PROPERTY(bFindCameraComponentWhenViewTarget, CPF_Edit)
    VT_PROPERTY(CreationTime, CPF_Transient)
    VT_PROPERTY(Children, 0)
    VT_PROPERTY(RootComponent, CPF_ExportObject)
    VT_PROPERTY(ControllingVorurevActors, 0)
    VT_PROPERTY(InitialLifeSpan, CPF_Edit)
    VT_PROPERTY(bAllowReceiveTickEventOnDedicatedServer, 0)
    VT_PROPERTY(Layers, 0)
    VT_PROPERTY(ParentComponentActor, 0)
    VT_PROPERTY(bActorInitialized, CPF_Transient)
    VT_PROPERTY(bActorSeamlessTraveled, 0)
    VT_PROPERTY(bIgnoresOriginShifting, CPF_Edit)
    VT_PROPERTY(Tags, CPF_Edit)
    VT_PROPERTY(HiddenEditorViews, 0)
    VT_PROPERTY(BlueprintCreatedComponents, CPF_NonTransactional)
    VT_PROPERTY(InstanceComponents, 0)
    // Replicated movement and attachment (ActorReplication.cpp).
    VT_PROPERTY(ReplicatedMovement, CPF_Net | CPF_RepNotify)
    VT_PROPERTY(AttachmentReplication, CPF_Net | CPF_RepNotify)
    VT_FUNCTION(OnRep_ReplicatedMovement, 0)
    VT_FUNCTION(OnRep_AttachmentReplication, 0)
    // Script-callable natives.
    DeclareActorNatives(Builder);)
