#include "GameFramework/Controller.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"

#include "AI/Navigation/PathFollowingComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/World.h"
#include "Net/RepLayout.h"
#include "UObject/Class.h"
#include "UObject/ReflectionTraits.h"

const FName& AController::NAME_Inactive()
{
    static const FName Name(TEXT("Inactive"));
    return Name;
}

AController::AController(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    PrimaryActorTick.bCanEverTick = true;
    bHidden = true;
    bOnlyRelevantToOwner = true;
    bCanBeDamaged = false;
    bAttachToPawn = false;

    TransformComponent = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("TransformComponent0")));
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
    UClass* const Class = AController::StaticClass();
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("Pawn")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("PlayerState")));
}

void AController::K2_DestroyActor()
{
}

void AController::TickActor(float DeltaTime, ELevelTickType TickType, FActorTickFunction& ThisTickFunction)
{
    if (TickType == LEVELTICK_ViewportsOnly || IsPendingKill())
    {
        return;
    }
    Super::TickActor(DeltaTime, TickType, ThisTickFunction);
}

void AController::PostInitializeComponents()
{
    Super::PostInitializeComponents();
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
    UnPossess();
    if (UWorld* World = GetWorld())
    {
        World->UnlistController(this);
    }
    Super::Destroyed();
}

FString AController::GetHumanReadableName() const
{
    return GetName();
}

void AController::Reset()
{
    Super::Reset();
    SpawnSpot.Reset();
}

void AController::OnPawnUnlisted(APawn* InPawn)
{
    if (InPawn != nullptr && Pawn == InPawn)
    {
        Pawn = nullptr;
    }
}

// ---------------------------------------------------------------- rotation and placement

void AController::ClientSetRotation_Implementation(FRotator NewRotation, bool bResetCamera)
{
    (void)bResetCamera;
    SetControlRotation(NewRotation);
}

void AController::ClientSetLocation_Implementation(FVector NewLocation, FRotator NewRotation)
{
    (void)NewLocation;
    ClientSetRotation(NewRotation, false);
}

FRotator AController::GetControlRotation() const
{
    return ControlRotation;
}

void AController::SetControlRotation(const FRotator& NewRotation)
{
    ControlRotation = NewRotation;
    if (RootComponent != nullptr && RootComponent->bAbsoluteRotation)
    {
        RootComponent->SetWorldRotation(GetControlRotation());
    }
}

void AController::SetInitialLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation)
{
    SetActorLocationAndRotation(NewLocation, NewRotation, false);
    SetControlRotation(NewRotation);
}

void AController::ClientSetRotation(FRotator NewRotation, bool bResetCamera)
{
    ClientSetRotation_Implementation(NewRotation, bResetCamera);
}

void AController::ClientSetLocation(FVector NewLocation, FRotator NewRotation)
{
    ClientSetLocation_Implementation(NewLocation, NewRotation);
}

FRotator AController::GetDesiredRotation() const
{
    return GetControlRotation();
}

// ---------------------------------------------------------------- pawn

void AController::AttachRootToPawn(APawn* InPawn)
{
    (void)InPawn;
}

void AController::DetachRootFromPawn()
{
}

void AController::MakePawnTickAfter(APawn* InPawn)
{
    (void)InPawn;
}

void AController::ClearPawnTickAfter(APawn* InPawn)
{
    (void)InPawn;
}

void AController::AssignPawn(APawn* InPawn)
{
    ClearPawnTickAfter(Pawn);
    Pawn = InPawn;
    Character = nullptr;
    AttachRootToPawn(Pawn);
    MakePawnTickAfter(Pawn);
}

void AController::Possess(APawn* InPawn)
{
    (void)InPawn;
}

void AController::UnPossess()
{
}

void AController::HandlePawnDestroying(APawn* InPawn)
{
    (void)InPawn;
}

void AController::OnRep_Pawn()
{
}

void AController::OnRep_PlayerState()
{
}

void AController::AcceptReplicatedPawn(APawn* InPawn)
{
    ClearPawnTickAfter(Pawn);
    Pawn = InPawn;
    OnRep_Pawn();
}

AActor* AController::GetViewTarget()
{
    return Pawn != nullptr ? static_cast<AActor*>(Pawn) : static_cast<AActor*>(this);
}

bool AController::IsLocalPlayerController() const
{
    return false;
}

bool AController::IsLocalController() const
{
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

void AController::SetStateName(FName NewStateName)
{
    if (NewStateName == StateName)
    {
        return;
    }
    if (StateName == NAME_Inactive())
    {
        OnInactiveEnd();
    }
    StateName = NewStateName;
    if (StateName == NAME_Inactive())
    {
        OnInactiveBegin();
    }
}

bool AController::HasStateName(FName TestName) const
{
    return StateName == TestName;
}

void AController::OnInactiveBegin()
{
}

void AController::OnInactiveEnd()
{
}

void AController::OnPawnSpawnFailed()
{
    SetStateName(NAME_Inactive());
}

// ---------------------------------------------------------------- player state and game

void AController::ReleasePlayerState()
{
    if (PlayerState != nullptr)
    {
        PlayerState->Destroy();
        PlayerState = nullptr;
    }
}

void AController::CreatePlayerState()
{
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

void AController::NotifyInstigatedDamage(float Damage, UDamageType* DamageType, AActor* DamagedActor, AActor* DamageCauser)
{
    ReceiveInstigatedAnyDamage(Damage, DamageType, DamagedActor, DamageCauser);
}

void AController::ReceiveInstigatedAnyDamage(float Damage, UDamageType* DamageType, AActor* DamagedActor, AActor* DamageCauser)
{
    (void)Damage;
    (void)DamageType;
    (void)DamagedActor;
    (void)DamageCauser;
}

// ---------------------------------------------------------------- sight

bool AController::LineOfSightTo(const AActor* Other, FVector ViewPoint, bool bAlternateChecks)
{
    (void)ViewPoint;
    (void)bAlternateChecks;
    return Other != nullptr;
}

// ---------------------------------------------------------------- path following

UPathFollowingComponent* AController::FindPathFollowing() const
{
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
        PathFollowing->AbortMove(TEXT("StopMovement"), PathFollowing->GetCurrentRequestId(), true, false);
    }
}

// ---------------------------------------------------------------- navigation agent

FNavAgentProperties AController::GetNavAgentProperties() const
{
    return FNavAgentProperties();
}

FVector AController::GetNavAgentLocation() const
{
    return FVector(0.f);
}

void AController::GetMoveGoalReachTest(const AActor* MovingActor, const FVector& MoveOffset, FVector& GoalOffset,
                                       float& GoalRadius, float& GoalHalfHeight) const
{
    INavAgentInterface::GetMoveGoalReachTest(MovingActor, MoveOffset, GoalOffset, GoalRadius, GoalHalfHeight);
}

bool AController::ShouldPostponePathUpdates() const
{
    return false;
}

bool AController::IsFollowingAPath() const
{
    return false;
}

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
    VT_FUNCTION(UnPossess, 0))
