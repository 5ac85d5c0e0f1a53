// APawn: the actor a controller possesses, the body a player or an AI drives. It links to its
// controller and player state, gathers movement input, answers where it looks from and aims,
// and carries its own replication rules. Pawns list themselves with their world while they
// exist.
#pragma once

#include "GameFramework/Actor.h"
#include "Engine/EngineTypes.h"

class AController;
class APlayerController;
class APlayerState;
class UInputComponent;
class UPawnMovementComponent;
class USceneComponent;

// When an AI controller is spawned for a pawn.
enum class EAutoPossessAI : uint8
{
    Disabled,
    PlacedInWorld,
    Spawned,
    PlacedInWorldOrSpawned,
};

class APawn : public AActor
{
    VT_DECLARE_CLASS(APawn, AActor, 0, 0, "/Script/Engine", "Game")
public:
    explicit APawn(const FObjectInitializer& ObjectInitializer);

    // ---- data (in order) ----
    bool bUseControllerRotationPitch = false;
    bool bUseControllerRotationYaw = false;
    bool bUseControllerRotationRoll = false;
    bool bCanAffectNavigationGeneration = false;
    // Input processing allowed.
    bool bAcceptsInput = true;
    // Eye height above the actor's location.
    float BaseEyeHeight = 64.0f;
    EAutoReceiveInput AutoPossessPlayer = EAutoReceiveInput::Disabled;
    // An EAutoPossessAI value.
    uint8 AutoPossessAI = uint8(EAutoPossessAI::PlacedInWorld);
    UClass* AIControllerClass = nullptr;
    // The controlling player's state (replicated).
    APlayerState* PlayerState = nullptr;
    // The controller's pitch compressed to a byte: [0, 360) degrees mapped to 0..255.
    uint8 RemoteViewPitch = 0;
    // Last controller other than its own that damaged the pawn.
    AController* LastHitBy = nullptr;
    // The controller possessing the pawn, or null (replicated).
    AController* Controller = nullptr;
    // Yaw tolerance of ReachedDesiredRotation in degrees.
    float DesiredYawTolerance = 10.99f;
    bool bHandlingOutsideBounds = false;
    // Movement input gathered this frame when the pawn has no movement component.
    FVector ControlInputVector = FVector(0.f, 0.f, 0.f);
    // The input consumed last.
    FVector LastControlInputVector = FVector(0.f, 0.f, 0.f);

    // ---- virtual operations added by pawns, in slot order ----
    virtual UPawnMovementComponent* GetMovementComponent() const;
    // The component the pawn stands on; none for a plain pawn.
    virtual USceneComponent* GetMovementBase() const { return nullptr; }
    virtual UObject* GetNoiseEmitterComponent() const { return nullptr; }
    virtual void TurnOff();
    virtual void Restart();
    virtual void PawnHookA(AActor*) {}
    virtual void OnUnpossessed();
    virtual UObject* GetPawnPhysicsVolume() const { return nullptr; }
    virtual bool IsWalking() const;
    virtual bool IsFalling() const;
    virtual bool IsCrouched() const;
    virtual bool ReachedDesiredRotation();
    virtual float GetDefaultHalfHeight() const;
    virtual void OnRep_Controller();
    virtual void OnRep_PlayerState() {}
    virtual void RefreshNavigationRelevance() {}
    virtual bool ShouldTakeDamage(float Damage, AController* EventInstigator, AActor* DamageCauser) const;
    virtual void PawnHookB() {}
    virtual void RecalculateBaseEyeHeight();
    virtual void OnPossessed(AController* NewController);
    virtual bool IsLocallyControlled() const;
    virtual FRotator GetViewRotation() const;
    virtual FVector GetPawnViewLocation() const;
    virtual FRotator GetBaseAimRotation() const;
    virtual bool InFreeCam() const;
    virtual void PawnClientRestart();
    virtual void ClientSetRotation(FRotator NewRotation);
    virtual void FaceRotation(FRotator NewControlRotation, float DeltaTime = 0.f);
    virtual void DetachFromControllerPendingDestroy();
    virtual void SpawnDefaultController();
    virtual AController* GetDamageInstigator(AController* InstigatedBy, UClass* DamageType) const;
    virtual UInputComponent* MakePlayerInputComponent();
    virtual void DestroyPlayerInputComponent();
    virtual void SetupPlayerInputComponent(UInputComponent* InInputComponent) {}
    virtual void AddMovementInput(FVector WorldDirection, float ScaleValue = 1.0f, bool bForce = false);
    virtual FVector ConsumeMovementInputVector();
    virtual void AddControllerPitchInput(float Val);
    virtual void AddControllerYawInput(float Val);
    virtual void AddControllerRollInput(float Val);
    virtual bool IsMoveInputIgnored() const;

    // ---- actor operations ----
    void PostLoad() override;
    void CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
    FVector GetVelocity() const override;
    float ComputeNetPriority(const FVector& ViewPos, const FVector& ViewDir, APlayerController* Viewer,
                             UActorChannel* InChannel, float Time, bool bLowBandwidth) override;
    void ApplyReplicatedTransform() override;
    void Tick(float DeltaSeconds) override;
    bool ShouldTickIfViewportsOnly() const override;
    bool IsNetRelevantFor(APlayerController* RealViewer, AActor* Viewer, const FVector& SrcLocation) override;
    void PreInitializeComponents() override;
    // Lists the pawn with its world, then automatic AI possession.
    void PostInitializeComponents() override;
    UNetConnection* GetNetConnection() override;
    UPlayer* GetNetOwningPlayer() override;
    // Detaches from the controller and unlists the pawn, then the actor's own destruction.
    void Destroyed() override;
    void Reset() override;
    FString GetHumanReadableName() const override;
    // Where the pawn looks from: GetPawnViewLocation and GetViewRotation.
    void GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const override;
    // Nothing unless ShouldTakeDamage agrees; remembers the last other controller that hurt it.
    float TakeDamage(float DamageAmount, const FDamageEvent& DamageEvent, AController* EventInstigator,
                     AActor* DamageCauser) override;
    // Only for the pawn's own controller (or none): input on or off.
    void EnableInput(APlayerController* PlayerController) override;
    void DisableInput(APlayerController* PlayerController) override;
    // A server asks the viewing player's connection for one update of the pawn.
    void BecomeViewTarget(APlayerController* PC) override;
    // The player state's lines (or "NO PlayerState"), the actor's, the eye height with
    // "Camera", then the controller's lines (or "NO Controller" in red).
    void DisplayDebug(UCanvas* Canvas, const FDebugDisplayInfo& DebugDisplay, float& YL, float& YPos) override;

    // ---- script functions ----
    FRotator GetControlRotation() const;
    AController* GetController() const { return Controller; }
    FVector GetLastMovementInputVector() const { return LastControlInputVector; }
    FVector GetPendingMovementInputVector() const { return ControlInputVector; }
    FVector K2_GetMovementInputVector() const { return ControlInputVector; }
    static AActor* GetMovementBaseActor(const APawn* Pawn);
    // The location of the pawn's navigation-agent part; the zero vector for a pawn without one.
    FVector NavAgentLocationFromInterface() const;
    // Whether a player controller controls the pawn.
    bool IsControlled() const;
    void LaunchPawn(FVector LaunchVelocity, bool bXYOverride, bool bZOverride);
    void PawnMakeNoise(float Loudness, FVector NoiseLocation, bool bUseNoiseMakerLocation, AActor* NoiseMaker);
    void SetCanAffectNavigationGeneration(bool bNewValue);
    // Script events raised when the controller changes.
    void ReceivePossessed(AController* NewController);
    void ReceiveUnpossessed(AController* OldController);
};
