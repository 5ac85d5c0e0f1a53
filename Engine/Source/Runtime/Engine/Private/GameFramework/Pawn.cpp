#include "GameFramework/Pawn.h"

#include "Engine/World.h"
#include "GameFramework/Controller.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "UObject/ReflectionTraits.h"

UPawnMovementComponent* APawn::GetMovementComponent() const
{
    return nullptr;
}

void APawn::TurnOff()
{
}

void APawn::Restart()
{
}

void APawn::OnUnpossessed()
{
}

bool APawn::IsWalking() const
{
    return false;
}

bool APawn::IsFalling() const
{
    return false;
}

bool APawn::IsCrouched() const
{
    return false;
}

bool APawn::ReachedDesiredRotation()
{
    return false;
}

float APawn::GetDefaultHalfHeight() const
{
    return float();
}

void APawn::OnRep_Controller()
{
}

bool APawn::ShouldTakeDamage(float Damage, AController* EventInstigator, AActor* DamageCauser) const
{
    return false;
}

void APawn::RecalculateBaseEyeHeight()
{
}

void APawn::OnPossessed(AController* NewController)
{
}

bool APawn::IsLocallyControlled() const
{
    return false;
}

FRotator APawn::GetViewRotation() const
{
    return FRotator();
}

FVector APawn::GetPawnViewLocation() const
{
    return FVector();
}

FRotator APawn::GetBaseAimRotation() const
{
    return FRotator();
}

bool APawn::InFreeCam() const
{
    return false;
}

void APawn::PawnClientRestart()
{
}

void APawn::ClientSetRotation(FRotator NewRotation)
{
}

void APawn::FaceRotation(FRotator NewControlRotation, float DeltaTime)
{
}

void APawn::DetachFromControllerPendingDestroy()
{
}

void APawn::SpawnDefaultController()
{
}

AController* APawn::GetDamageInstigator(AController* InstigatedBy, UClass* DamageType) const
{
    return nullptr;
}

UInputComponent* APawn::MakePlayerInputComponent()
{
    return nullptr;
}

void APawn::DestroyPlayerInputComponent()
{
}

void APawn::AddMovementInput(FVector WorldDirection, float ScaleValue, bool bForce)
{
}

FVector APawn::ConsumeMovementInputVector()
{
    return FVector();
}

void APawn::AddControllerPitchInput(float Val)
{
}

void APawn::AddControllerYawInput(float Val)
{
}

void APawn::AddControllerRollInput(float Val)
{
}

bool APawn::IsMoveInputIgnored() const
{
    return false;
}

void APawn::PostLoad()
{
    Super::PostLoad();
}

void APawn::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    Super::GetLifetimeReplicatedProps(OutLifetimeProps);
}

void APawn::CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    Super::CollectLifetimeReplicatedProperties(OutLifetimeProps);
}

FVector APawn::GetVelocity() const
{
    return Super::GetVelocity();
}

float APawn::ComputeNetPriority(const FVector& ViewPos, const FVector& ViewDir, APlayerController* Viewer, UActorChannel* InChannel, float Time, bool bLowBandwidth)
{
    return Super::ComputeNetPriority(ViewPos, ViewDir, Viewer, InChannel, Time, bLowBandwidth);
}

void APawn::ApplyReplicatedTransform()
{
    Super::ApplyReplicatedTransform();
}

void APawn::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
}

bool APawn::ShouldTickIfViewportsOnly() const
{
    return Super::ShouldTickIfViewportsOnly();
}

bool APawn::IsNetRelevantFor(APlayerController* RealViewer, AActor* Viewer, const FVector& SrcLocation)
{
    return Super::IsNetRelevantFor(RealViewer, Viewer, SrcLocation);
}

void APawn::PreInitializeComponents()
{
    Super::PreInitializeComponents();
}

void APawn::PostInitializeComponents()
{
    Super::PostInitializeComponents();
    if (!IsPendingKill())
    {
        if (UWorld* World = GetWorld())
        {
            World->ListPawn(this);
        }
    }
}

UNetConnection* APawn::GetNetConnection()
{
    return Super::GetNetConnection();
}

UPlayer* APawn::GetNetOwningPlayer()
{
    return Super::GetNetOwningPlayer();
}

void APawn::Destroyed()
{
    if (UWorld* World = GetWorld())
    {
        World->UnlistPawn(this);
    }
    Super::Destroyed();
}

void APawn::Reset()
{
    Super::Reset();
}

FString APawn::GetHumanReadableName() const
{
    return Super::GetHumanReadableName();
}

void APawn::GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
}

FRotator APawn::GetControlRotation() const
{
    return FRotator();
}

AActor* APawn::GetMovementBaseActor(const APawn* Pawn)
{
    return nullptr;
}

bool APawn::IsControlled() const
{
    return false;
}

void APawn::LaunchPawn(FVector LaunchVelocity, bool bXYOverride, bool bZOverride)
{
}

void APawn::PawnMakeNoise(float Loudness, FVector NoiseLocation, bool bUseNoiseMakerLocation, AActor* NoiseMaker)
{
}

void APawn::SetCanAffectNavigationGeneration(bool bNewValue)
{
}

void APawn::ReceivePossessed(AController* NewController)
{
}

void APawn::ReceiveUnpossessed(AController* OldController)
{
}


APawn::APawn(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(APawn, UObject,
    VT_PROPERTY(Controller, 0))
