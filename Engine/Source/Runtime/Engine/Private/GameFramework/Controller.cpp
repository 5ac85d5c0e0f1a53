/*
 * Gives a controller its pawn, control rotation, player state, state name, path following and
 * client calls, and registers all of these with reflection. Possess, UnPossess and the replication
 * notifies all go through AssignPawn, which keeps the Pawn and Character fields, the root
 * attachment and the tick order in step. Client calls pack their arguments into a parameter block
 * and run the reflected function of the same name. That function is declared in DeclareClientCalls
 * and bound to the _Implementation bodies. Navigation queries pass through to the pawn when it
 * implements the agent interface, and fall back to defaults otherwise.
 */
#include "GameFramework/Controller.h"

#include "NativeCatalogues.h"

#include "GameFramework/Character.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"

#include "AI/Navigation/PathFollowingComponent.h"
#include "CollisionQueryParams.h"
#include "Components/SceneComponent.h"
#include "Engine/ActorSpawnSettings.h"
#include "Engine/EngineTypes.h"
#include "Engine/World.h"
#include "Logging/LogMacros.h"
#include "Net/RepLayout.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/ObjectCommands.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"

// Verbosity of the file's log category: Log by default, up to VeryVerbose at compile time.
VT_DEFINE_LOG_CATEGORY_STATIC(LogController, Log, VeryVerbose);

namespace
{
    // Client call parameter blocks, laid out as the reflected functions lay out their
    // parameters (each at the next offset its alignment allows).
    struct FClientSetRotationParms
    {
        // Written first, so it sits at offset zero; the reflected function reads NewRotation
        // there.
        FRotator NewRotation;
        // Placed right after the rotator. DispatchClientCall refuses the call when the reflected
        // block is larger than this struct.
        bool bResetCamera;
    };
    struct FClientSetLocationParms
    {
        // The location comes first, then the rotation, matching the parameter order named in
        // DeclareClientCalls.
        FVector NewLocation;
        FRotator NewRotation;
    };

    // Runs the reflected function of that name with Parms: sent to the owning client when the
    // call space says so, run here otherwise.
    template <class TParms>
    void DispatchClientCall(AController* Controller, const TCHAR* Name, TParms& Parms)
    {
        // The lookup by name finds the function registered in DeclareClientCalls, whose body is
        // the matching _Implementation method.
        UFunction* const Function = Controller->FindFunction(FName(Name));
        // A missing function, or a reflected block larger than TParms, is logged and dropped, so
        // ProcessEvent never reads past the end of Parms.
        if (Function == nullptr || Function->ParamBlockSize > int32(sizeof(TParms)))
        {
            VT_LOG(LogController, Error, TEXT("Controller %s: client call %s is not declared as expected"),
                   *Controller->GetName(), Name);
            return;
        }
        Controller->ProcessEvent(Function, &Parms);
    }

    // Falls back to a zero rotator when the actor or its root component is null.
    FRotator RotationOf(const AActor* Actor)
    {
        const USceneComponent* const Root = Actor != nullptr ? Actor->GetRootComponent() : nullptr;
        return Root != nullptr ? Root->GetComponentRotation() : FRotator(0.f, 0.f, 0.f);
    }
}

FName AController::NAME_Inactive()
{
    // Built once on first use and shared by every call to SwitchState and HasStateName.
    static const FName Name(TEXT("Inactive"));
    return Name;
}

AController::AController(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    // Controllers tick so that MakePawnTickAfter can make a possessed pawn's tick depend on this
    // one.
    PrimaryActorTick.bCanEverTick = true;
    bHidden = true;
    // Hidden and relevant only to its owner: other clients never receive a player's controller.
    bOnlyRelevantToOwner = true;
    bCanBeDamaged = false;
    // Off by default, so AttachRootToPawn and DetachRootFromPawn do nothing unless the editable
    // property is set.
    bAttachToPawn = false;

    TransformComponent = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("TransformComponent0")));
    // The scene component becomes the root. SetControlRotation relies on the absolute-rotation
    // flag set on it below.
    RootComponent = TransformComponent;
    if (TransformComponent != nullptr)
    {
        // The controller's rotation is its own, whatever it rides on.
        TransformComponent->bAbsoluteRotation = true;
    }
}

// ---------------------------------------------------------------- actor overrides

void AController::CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    Super::CollectLifetimeReplicatedProperties(OutLifetimeProps);
    // Looked up once. The notify loop below runs on every call but changes nothing after the
    // first.
    static UClass* const Class = AController::StaticClass();
    // The reflection tables cannot name a notify function: bound before the layout is built.
    struct FNotify
    {
        const TCHAR* Property;
        const TCHAR* Function;
    };
    static const FNotify Notifies[] = {
        {TEXT("Pawn"), TEXT("OnRep_Pawn")},
        {TEXT("PlayerState"), TEXT("OnRep_PlayerState")},
    };
    for (const FNotify& Notify : Notifies)
    {
        UProperty* const Property = FindField(Class, Notify.Property);
        // A notify is bound only when the property has none yet, so a name already set elsewhere
        // is kept.
        if (Property != nullptr && Property->RepNotifyFunc.IsNone())
        {
            Property->RepNotifyFunc = FName(Notify.Function);
        }
    }
    // Pawn and PlayerState are the two replicated properties, matching the CPF_Net flags in
    // VT_IMPLEMENT_CLASS.
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("Pawn")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("PlayerState")));
}

void AController::K2_DestroyActor()
{
    // Controllers are destroyed by the game, never from script.
}

void AController::PostInitializeComponents()
{
    Super::PostInitializeComponents();
    // A controller already pending kill is never listed with the world, so UnlistController in
    // Destroyed has nothing to remove for it.
    if (!IsPendingKill())
    {
        if (UWorld* World = GetWorld())
        {
            World->ListController(this);
        }
    }
}

void AController::Destroyed()
{
    UWorld* const World = GetWorld();
    // Only the authority with a PlayerState logs out. Logout runs while PlayerState is still set,
    // and the state is released only afterwards.
    if (Role == ROLE_Authority && PlayerState != nullptr)
    {
        if (AGameMode* const GameMode = World != nullptr ? World->AuthorityGameMode : nullptr)
        {
            GameMode->Logout(this);
        }
        ReleasePlayerState();
    }
    // UnPossess runs before the world unlists the controller, so the pawn is let go while the
    // controller is still listed.
    UnPossess();
    if (World != nullptr)
    {
        World->UnlistController(this);
    }
    Super::Destroyed();
}

FString AController::GetHumanReadableName() const
{
    // Shows the player's name when there is a player state, and the object name otherwise.
    return PlayerState != nullptr ? PlayerState->PlayerName : GetName();
}

void AController::Reset()
{
    Super::Reset();
    // Forgets the remembered spawn spot, so the next spawn chooses one afresh.
    SpawnSpot.Reset();
}

void AController::OnPawnUnlisted(APawn* InPawn)
{
    // Called when the world drops a pawn. Both fields are cleared without UnPossess, so the pawn
    // gets no OnUnpossessed callback.
    if (InPawn != nullptr && Pawn == InPawn)
    {
        Pawn = nullptr;
        Character = nullptr;
    }
}

// ---------------------------------------------------------------- rotation and placement

void AController::ClientSetRotation_Implementation(FRotator NewRotation, bool bResetCamera)
{
    (void)bResetCamera;
    // The camera flag is not used. The control rotation is set, and the pawn is turned to face it
    // with a zero delta time.
    SetControlRotation(NewRotation);
    if (Pawn != nullptr)
    {
        Pawn->FaceRotation(NewRotation, 0.f);
    }
}

void AController::ClientSetLocation_Implementation(FVector NewLocation, FRotator NewRotation)
{
    // Runs through the reflected call, not the _Implementation method directly, so it takes the
    // same dispatch path as any other caller.
    ClientSetRotation(NewRotation, false);
    if (Pawn != nullptr)
    {
        // The teleport keeps the pawn's root rotation as read after the rotation call above; only
        // the location comes from NewLocation.
        Pawn->TeleportTo(NewLocation, RotationOf(Pawn), false, false);
    }
}

void AController::ClientSetRotation(FRotator NewRotation, bool bResetCamera)
{
    FClientSetRotationParms Parms{NewRotation, bResetCamera};
    // Whether this is sent to the owning client or run here depends on the call space of the
    // function declared with FUNC_NetClient.
    DispatchClientCall(this, TEXT("ClientSetRotation"), Parms);
}

void AController::ClientSetLocation(FVector NewLocation, FRotator NewRotation)
{
    FClientSetLocationParms Parms{NewLocation, NewRotation};
    DispatchClientCall(this, TEXT("ClientSetLocation"), Parms);
}

FRotator AController::GetControlRotation() const
{
    return ControlRotation;
}

void AController::SetControlRotation(const FRotator& NewRotation)
{
    ControlRotation = NewRotation;
    // The constructor sets absolute rotation on the root, so the root follows the control
    // rotation. If the root is changed to one without that flag, only the field is updated.
    if (RootComponent != nullptr && RootComponent->bAbsoluteRotation)
    {
        RootComponent->SetWorldRotation(GetControlRotation());
    }
}

void AController::SetInitialLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation)
{
    // The actor is moved first and the control rotation set after, so the root ends up at
    // NewRotation.
    SetActorLocationAndRotation(NewLocation, NewRotation, false);
    SetControlRotation(NewRotation);
}

FRotator AController::GetDesiredRotation() const
{
    return GetControlRotation();
}

// ---------------------------------------------------------------- pawn

void AController::AttachRootToPawn(APawn* InPawn)
{
    // Nothing happens unless bAttachToPawn is set. A null pawn means detach.
    if (!bAttachToPawn || RootComponent == nullptr)
    {
        return;
    }
    if (InPawn == nullptr)
    {
        DetachRootFromPawn();
        return;
    }
    USceneComponent* const PawnRoot = InPawn->GetRootComponent();
    // Skipped when the root is already attached to this pawn root. Repeated calls from AssignPawn
    // for the same pawn therefore do not reset the offset.
    if (PawnRoot != nullptr && RootComponent->GetAttachParent() != PawnRoot)
    {
        RootComponent->DetachFromParent(false);
        // The relative transform is zeroed before attaching, so the controller sits exactly at the
        // pawn root.
        RootComponent->SetRelativeLocationAndRotation(FVector(0.f), FRotator(0.f, 0.f, 0.f));
        RootComponent->AttachTo(PawnRoot);
    }
}

void AController::DetachRootFromPawn()
{
    if (!bAttachToPawn || RootComponent == nullptr || RootComponent->GetAttachParent() == nullptr)
    {
        return;
    }
    // Detaches only when the top owner of the attach chain is a pawn. An attachment to anything
    // else is left alone.
    if (Cast<APawn>(RootComponent->GetAttachParent()->GetAttachTopOwner()) != nullptr)
    {
        RootComponent->DetachFromParent(true);
    }
}

void AController::MakePawnTickAfter(APawn* InPawn)
{
    // Pawns of this program have no movement component yet: the pawn's own tick follows.
    if (InPawn != nullptr)
    {
        // The pawn's tick takes the controller's tick as a prerequisite, so each frame the
        // controller updates first.
        InPawn->PrimaryActorTick.AddPrerequisite(this, PrimaryActorTick);
    }
}

void AController::ClearPawnTickAfter(APawn* InPawn)
{
    if (InPawn != nullptr)
    {
        InPawn->PrimaryActorTick.DropPrerequisite(this, PrimaryActorTick);
    }
}

void AController::AssignPawn(APawn* InPawn)
{
    // The prerequisite is dropped from the old pawn before the field changes. After the change,
    // ClearPawnTickAfter could no longer reach that pawn.
    ClearPawnTickAfter(Pawn);
    Pawn = InPawn;
    // Character is null whenever the pawn is not an ACharacter, including when the pawn is null.
    Character = Cast<ACharacter>(Pawn);
    AttachRootToPawn(Pawn);
    MakePawnTickAfter(Pawn);
}

// Order: release our old pawn, make any other owner release the new one, notify the pawn, assign
// it, take over its rotation, then restart it.
void AController::Possess(APawn* InPawn)
{
    if (InPawn == nullptr)
    {
        return;
    }
    // Possessing the pawn already held skips UnPossess. OnPossessed, AssignPawn and Restart still
    // run again.
    if (Pawn != nullptr && Pawn != InPawn)
    {
        UnPossess();
    }
    // Another controller lets go of the pawn first; our own pawn is not released.
    if (InPawn->Controller != nullptr && InPawn->Controller != this)
    {
        InPawn->Controller->UnPossess();
    }
    InPawn->OnPossessed(this);
    AssignPawn(InPawn);
    // The control rotation starts as the pawn's root rotation, or zero if the pawn has no root.
    SetControlRotation(RotationOf(Pawn));
    Pawn->Restart();
}

void AController::UnPossess()
{
    if (Pawn == nullptr)
    {
        return;
    }
    Pawn->OnUnpossessed();
    // AssignPawn with null drops the tick prerequisite, clears Pawn and Character, and detaches
    // the root when bAttachToPawn is set.
    AssignPawn(nullptr);
}

void AController::HandlePawnDestroying(APawn* InPawn)
{
    if (InPawn == nullptr || InPawn != Pawn)
    {
        return;
    }
    UnPossess();
    // The controller goes inactive. A controller without a player state has nothing more to keep,
    // so it destroys itself; one with a player state stays alive and inactive.
    SwitchState(NAME_Inactive());
    if (PlayerState == nullptr)
    {
        Destroy();
    }
}

void AController::OnRep_Pawn()
{
    APawn* const Previous = PreviousPawn.Get();
    // When replication replaces the pawn, the previous pawn is told it has no controller, but only
    // if it still points here.
    if (Previous != nullptr && Previous != Pawn && Previous->Controller == this)
    {
        Previous->Controller = nullptr;
    }
    PreviousPawn = Pawn;
    // AssignPawn is called with the field's current value. It clears the tick prerequisite on the
    // new pawn, not the old one.
    AssignPawn(Pawn);
}

void AController::OnRep_PlayerState()
{
    if (PlayerState != nullptr)
    {
        PlayerState->ClientInitialize(this);
    }
}

void AController::AcceptReplicatedPawn(APawn* InPawn)
{
    // The old pawn's tick prerequisite is dropped here, because OnRep_Pawn only ever sees the new
    // value.
    ClearPawnTickAfter(Pawn);
    Pawn = InPawn;
    OnRep_Pawn();
}

AActor* AController::GetViewTarget() const
{
    // With no pawn the controller is its own view target. The const_cast only removes const for
    // the return type.
    return Pawn != nullptr ? static_cast<AActor*>(Pawn) : const_cast<AController*>(this);
}

bool AController::IsLocalPlayerController() const
{
    // Always false at this level.
    return false;
}

bool AController::IsLocalController() const
{
    // Example: on a dedicated server, a remote player's controller has Role Authority and
    // RemoteRole AutonomousProxy, so it is not local. A server-side controller that no client
    // drives is local.
    const ENetMode NetMode = GetNetMode();
    if (NetMode == NM_Standalone)
    {
        return true;
    }
    if (NetMode == NM_Client && Role == ROLE_AutonomousProxy)
    {
        return true;
    }
    return RemoteRole != ROLE_AutonomousProxy && Role == ROLE_Authority;
}

APlayerController* AController::CastToPlayerController()
{
    return Cast<APlayerController>(this);
}

// ---------------------------------------------------------------- state name

void AController::SwitchState(FName NewState)
{
    // Setting the same name again returns early, so the enter and leave hooks never fire twice in
    // a row.
    if (NewState == StateName)
    {
        return;
    }
    // The leave hook runs with the old name still set. The enter hook runs after the new name is
    // stored.
    if (StateName == NAME_Inactive())
    {
        OnLeaveInactiveState();
    }
    StateName = NewState;
    if (StateName == NAME_Inactive())
    {
        OnEnterInactiveState();
    }
}

bool AController::HasStateName(FName TestName) const
{
    return StateName == TestName;
}

void AController::OnEnterInactiveState()
{
}

void AController::OnLeaveInactiveState()
{
}

void AController::OnPawnSpawnFailed()
{
    SwitchState(NAME_Inactive());
}

// ---------------------------------------------------------------- player state and game

void AController::ReleasePlayerState()
{
    if (PlayerState != nullptr)
    {
        // The actor is destroyed before the field is cleared, so nothing keeps a reference to a
        // destroyed state.
        PlayerState->Destroy();
        PlayerState = nullptr;
    }
}

void AController::CreatePlayerState()
{
    UWorld* const World = GetWorld();
    // Player states are created only off-client and only when there is a game mode; otherwise
    // PlayerState is left as it was.
    if (World == nullptr || GetNetMode() == NM_Client)
    {
        return;
    }
    AGameMode* const GameMode = World->AuthorityGameMode;
    if (GameMode == nullptr)
    {
        return;
    }
    UClass* PlayerStateClass = GameMode->PlayerStateClass;
    // A missing class, or one not derived from APlayerState, falls back to the base player state
    // class.
    if (PlayerStateClass == nullptr || !PlayerStateClass->IsChildOf(APlayerState::StaticClass()))
    {
        PlayerStateClass = APlayerState::StaticClass();
    }
    FActorSpawnSettings SpawnInfo;
    SpawnInfo.Owner = this;
    SpawnInfo.Instigator = Instigator;
    // The spawn skips the encroachment test and is marked transient. The state is owned by this
    // controller and shares its instigator.
    SpawnInfo.bSkipEncroachmentTest = true;
    SpawnInfo.ObjectFlags |= RF_Transient;
    PlayerState = Cast<APlayerState>(World->SpawnActor(PlayerStateClass, nullptr, nullptr, SpawnInfo));
    // Only an empty name is replaced by the game mode's default, so a name set while the actor was
    // spawned is kept.
    if (PlayerState != nullptr && PlayerState->PlayerName.IsEmpty())
    {
        PlayerState->PlayerName = GameMode->DefaultPlayerName;
    }
}

void AController::OnGameEnded(AActor* EndGameFocus, bool bIsWinner)
{
    (void)EndGameFocus;
    (void)bIsWinner;
}

void AController::ReservedNotification()
{
}

void AController::ReservedHook()
{
}

namespace
{
// The parameter block of the instigated-damage event and delegate.
struct FInstigatedDamageParms
{
    // The field order matches the parameter order of the event and the delegate. The same struct
    // serves both calls below.
    float Damage;
    UDamageType* DamageType;
    AActor* DamagedActor;
    AActor* DamageCauser;
};
} // namespace

void AController::NotifyInstigatedDamage(float Damage, UDamageType* DamageType, AActor* DamagedActor, AActor* DamageCauser)
{
    // The script event runs before the delegate is broadcast.
    ReceiveInstigatedAnyDamage(Damage, DamageType, DamagedActor, DamageCauser);
    FInstigatedDamageParms Parms{Damage, DamageType, DamagedActor, DamageCauser};
    BroadcastScriptDelegate(OnInstigatedAnyDamage, &Parms);
}

void AController::ReceiveInstigatedAnyDamage(float Damage, UDamageType* DamageType, AActor* DamagedActor, AActor* DamageCauser)
{
    FInstigatedDamageParms Parms{Damage, DamageType, DamagedActor, DamageCauser};
    // The script event is looked up by name on every call.
    CallScriptEvent(FName(TEXT("ReceiveInstigatedAnyDamage")), &Parms);
}

// ---------------------------------------------------------------- path following

UPathFollowingComponent* AController::FindPathFollowing() const
{
    // Returns the first path-following component in OwnedComponents order, or null if there is
    // none.
    for (UActorComponent* Component : OwnedComponents)
    {
        if (UPathFollowingComponent* PathFollowing = Cast<UPathFollowingComponent>(Component))
        {
            return PathFollowing;
        }
    }
    return nullptr;
}

void AController::EnsurePathFollowing(UPathFollowingComponent*& OutPathFollowing)
{
    OutPathFollowing = FindPathFollowing();
    if (OutPathFollowing != nullptr)
    {
        return;
    }
    // Created only when none is owned. If creation fails, OutPathFollowing stays null and nothing
    // else is done.
    OutPathFollowing = NewObject<UPathFollowingComponent>(this);
    if (OutPathFollowing == nullptr)
    {
        return;
    }
    if (UWorld* const World = GetWorld())
    {
        // Registration needs a world. Initialize still runs without one.
        OutPathFollowing->RegisterComponentWithWorld(World);
    }
    OutPathFollowing->Initialize();
}

void AController::RefreshPathFollowing()
{
    if (UPathFollowingComponent* PathFollowing = FindPathFollowing())
    {
        PathFollowing->UpdateCachedComponents();
    }
}

void AController::StopMovement()
{
    if (UPathFollowingComponent* PathFollowing = FindPathFollowing())
    {
        // Aborts only the component's current request, by its id. Without a path-following
        // component this does nothing.
        PathFollowing->AbortMove(TEXT("StopMovement"), PathFollowing->GetCurrentRequestId(), true, false);
    }
}

// ---------------------------------------------------------------- navigation agent

namespace
{
    const INavAgentInterface* NavAgentOf(const APawn* Pawn)
    {
        // A dynamic_cast, because the interface is a separate base of the pawn class and may be
        // absent.
        return Pawn != nullptr ? dynamic_cast<const INavAgentInterface*>(Pawn) : nullptr;
    }
}

FNavAgentProperties AController::GetNavAgentProperties() const
{
    const INavAgentInterface* const Agent = NavAgentOf(Pawn);
    // Without an agent pawn these queries return defaults: empty properties, the zero vector, the
    // base interface's reach test, and false.
    return Agent != nullptr ? Agent->GetNavAgentProperties() : FNavAgentProperties();
}

FVector AController::GetNavAgentLocation() const
{
    const INavAgentInterface* const Agent = NavAgentOf(Pawn);
    return Agent != nullptr ? Agent->GetNavAgentLocation() : FVector(0.f);
}

void AController::GetMoveGoalReachTest(const AActor* MovingActor, const FVector& MoveOffset, FVector& GoalOffset,
                                       float& GoalRadius, float& GoalHalfHeight) const
{
    if (const INavAgentInterface* const Agent = NavAgentOf(Pawn))
    {
        Agent->GetMoveGoalReachTest(MovingActor, MoveOffset, GoalOffset, GoalRadius, GoalHalfHeight);
        return;
    }
    INavAgentInterface::GetMoveGoalReachTest(MovingActor, MoveOffset, GoalOffset, GoalRadius, GoalHalfHeight);
}

bool AController::ShouldPostponePathUpdates() const
{
    const INavAgentInterface* const Agent = NavAgentOf(Pawn);
    return Agent != nullptr && Agent->ShouldPostponePathUpdates();
}

bool AController::IsFollowingAPath() const
{
    const INavAgentInterface* const Agent = NavAgentOf(Pawn);
    return Agent != nullptr && Agent->IsFollowingAPath();
}

namespace
{
    // The reflected bodies of the two client calls, under the calls' names.
    void DeclareClientCalls(FClassDeclarationBuilder& Builder)
    {
        // Registers the _Implementation bodies under the bare call names, as reliable client net
        // functions; DispatchClientCall finds them by these names.
        Builder.AddFunction(::VtReflection::TFunctionDeclarationOf<&AController::ClientSetRotation_Implementation>::Make(
            "ClientSetRotation", uint32(FUNC_Net | FUNC_NetReliable | FUNC_NetClient),
            ::VtReflection::ParameterNames("NewRotation", "bResetCamera")));
        Builder.AddFunction(::VtReflection::TFunctionDeclarationOf<&AController::ClientSetLocation_Implementation>::Make(
            "ClientSetLocation", uint32(FUNC_Net | FUNC_NetReliable | FUNC_NetClient),
            ::VtReflection::ParameterNames("NewLocation", "NewRotation")));
    }
}

// Pawn and PlayerState carry RepNotify, and CollectLifetimeReplicatedProperties binds their OnRep
// functions. PreviousPawn is transient.
VT_IMPLEMENT_CLASS(AController, UObject,
    VT_PROPERTY(Pawn, CPF_Net | CPF_RepNotify)
    VT_PROPERTY(PreviousPawn, CPF_Transient)
    VT_PROPERTY(PlayerState, CPF_Net | CPF_RepNotify)
    VT_PROPERTY(TransformComponent, CPF_ExportObject)
    VT_PROPERTY(ControlRotation, 0)
    VT_PROPERTY(bAttachToPawn, CPF_Edit)
    VT_PROPERTY(SpawnSpot, 0)
    VT_PROPERTY(StateName, 0)
    VT_FUNCTION(CastToPlayerController, 0)
    VT_FUNCTION(GetControlRotation, 0)
    VT_FUNCTION(GetDesiredRotation, 0)
    VT_FUNCTION(GetViewTarget, 0)
    VT_FUNCTION(IsLocalController, 0)
    VT_FUNCTION(IsLocalPlayerController, 0)
    VT_FUNCTION(K2_GetPawn, 0)
    VT_FUNCTION(OnRep_Pawn, 0)
    VT_FUNCTION(OnRep_PlayerState, 0)
    VT_FUNCTION(Possess, 0, "InPawn")
    VT_FUNCTION(SetControlRotation, 0, "NewRotation")
    VT_FUNCTION(SetInitialLocationAndRotation, 0, "NewLocation", "NewRotation")
    VT_FUNCTION(StopMovement, 0)
    VT_FUNCTION(UnPossess, 0)
    DeclareClientCalls(Builder);
    // Script-callable natives.
    DeclareControllerNatives(Builder);)
