/*
 * Implements the base pawn, an actor that a controller possesses, which gathers movement and
 * rotation input, answers view and aim queries and replicates to clients. Possession runs through
 * OnPossessed and OnUnpossessed, which update Controller and PlayerState and fire the script
 * events ReceivePossessed and ReceiveUnpossessed by name. Auto-possession happens during component
 * initialization. A player slot is possessed in PreInitializeComponents or queued on the
 * persistent level, and AI possession spawns a default controller in PostInitializeComponents.
 * Replicated properties gain their rep-notifies when collected, and on the authority Tick packs
 * the control pitch into RemoteViewPitch.
 */
#include "GameFramework/Pawn.h"

#include "NativeCatalogues.h"

#include "Camera/PlayerCameraManager.h"
#include "Components/SceneComponent.h"
#include "Engine/World.h"
#include "GameFramework/Controller.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "Engine/Level.h"
#include "DebugDisplayInfo.h"
#include "Engine/Canvas.h"
#include "Engine/Engine.h"
#include "GameFramework/DamageType.h"
#include "Net/RepLayout.h"
#include "UObject/ReflectionTraits.h"

#include <cmath>
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/PropertyBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/ObjectCommands.h"
#include "UObject/ObjectInitializer.h"
#include "Engine/Level.h"
#include "EngineGlobals.h"
#include "Net/NetLog.h"
#include "Components/SceneComponent.h"

namespace
{
    // Attaches an OnRep function to the PlayerState and Controller properties of Class and marks
    // them rep-notify. A missing property, or one that already names a notify function, is
    // skipped, so repeated calls change nothing.
    void BindPawnNotifies(UClass* Class)
    {
        struct FNotify
        {
            const TCHAR* Property;
            const TCHAR* Function;
        };
        static const FNotify Notifies[] = {
            {TEXT("PlayerState"), TEXT("OnRep_PlayerState")},
            {TEXT("Controller"), TEXT("OnRep_Controller")},
        };
        for (const FNotify& Notify : Notifies)
        {
            UProperty* Property = FindField(Class, Notify.Property);
            if (Property != nullptr && Property->RepNotifyFunc.IsNone())
            {
                Property->RepNotifyFunc = FName(Notify.Function);
                Property->SetPropertyFlags(CPF_RepNotify);
            }
        }
    }

    // The index-th live player controller of the world, in list order.
    APlayerController* PlayerControllerOfIndex(UWorld* World, int32 Index)
    {
        if (World == nullptr || Index < 0)
        {
            return nullptr;
        }
        for (const TWeakObjectPtr<APlayerController>& Ref : World->PlayerControllerRefs)
        {
            APlayerController* Controller = Ref.Get();
            // The index counts down only on live controllers, so stale weak references take no
            // slot: with [A, dead, B], index 1 returns B.
            if (Controller != nullptr && Index-- == 0)
            {
                return Controller;
            }
        }
        return nullptr;
    }

    // Actor is Test or owned, directly or not, by Test.
    bool IsOwnedByChain(const AActor* Actor, const AActor* Test)
    {
        // Walks the owner chain starting at Actor itself, so an actor counts as owned by itself.
        for (const AActor* Current = Actor; Current != nullptr; Current = Current->GetOwner())
        {
            if (Current == Test)
            {
                return true;
            }
        }
        return false;
    }

    // Degrees wrapped into [0, 360) by floating remainder.
    float WrapDegrees(float Degrees)
    {
        // fmod keeps the sign of the dividend, so negative results are shifted up: -90 gives 270,
        // and 725 gives 5.
        float Wrapped = std::fmod(Degrees, 360.0f);
        if (Wrapped < 0.0f)
        {
            Wrapped += 360.0f;
        }
        return Wrapped;
    }
}

APawn::APawn(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    PrimaryActorTick.bCanEverTick = true;
    PrimaryActorTick.TickGroup = TG_PrePhysics;
    bCanBeDamaged = true;
    bCollideWhenPlacing = true;
    // Starts as a simulated proxy; OnPossessed raises this to autonomous proxy under a player
    // controller in a networked game.
    RemoteRole = ROLE_SimulatedProxy;
    bReplicates = true;
    bReplicateMovement = true;
    NetPriority = 3.0f;
    NetUpdateFrequency = 100.0f;
}

// ---------------------------------------------------------------- possession

void APawn::OnPossessed(AController* NewController)
{
    // The old controller is kept so the script event fires only when the controller actually
    // changes.
    AController* const OldController = Controller;
    Controller = NewController;
    ForceNetUpdate();
    // A controller without a player state leaves the pawn's previous PlayerState in place.
    if (Controller != nullptr && Controller->PlayerState != nullptr)
    {
        PlayerState = Controller->PlayerState;
    }
    if (Cast<APlayerController>(Controller) != nullptr)
    {
        // Standalone games leave replication and roles alone.
        if (GetNetMode() != NM_Standalone)
        {
            SetReplicates(true);
            // The role is raised only if replication is actually on after SetReplicates.
            if (bReplicates)
            {
                RemoteRole = ROLE_AutonomousProxy;
            }
        }
    }
    else
    {
        // Any other controller, including none, restores the remote role of the pawn class
        // default.
        CopyRemoteRoleFrom(APawn::StaticClass()->GetDefaultObject<APawn>());
    }
    if (OldController != NewController)
    {
        ReceivePossessed(Controller);
    }
}

void APawn::OnUnpossessed()
{
    // Captured before Controller is cleared so the unpossess event still receives it; no event
    // fires when there was no controller.
    AController* const OldController = Controller;
    ForceNetUpdate();
    PlayerState = nullptr;
    // Unpossessing also drops ownership and the player input component.
    SetOwner(nullptr);
    Controller = nullptr;
    DestroyPlayerInputComponent();
    if (OldController != nullptr)
    {
        ReceiveUnpossessed(OldController);
    }
}

void APawn::ReceivePossessed(AController* NewController)
{
    // Parameter block for ProcessEvent, holding the single controller argument of the event.
    struct FParms
    {
        AController* NewController;
    } Parms{NewController};
    // The event is looked up by name on each call, and a class without it skips the event.
    if (UFunction* Event = FindFunction(FName(TEXT("ReceivePossessed"))))
    {
        ProcessEvent(Event, &Parms);
    }
}

void APawn::ReceiveUnpossessed(AController* OldController)
{
    struct FParms
    {
        AController* OldController;
    } Parms{OldController};
    if (UFunction* Event = FindFunction(FName(TEXT("ReceiveUnpossessed"))))
    {
        ProcessEvent(Event, &Parms);
    }
}

void APawn::DetachFromControllerPendingDestroy()
{
    // Only detaches when the controller really possesses this pawn.
    if (Controller == nullptr || Controller->Pawn != this)
    {
        return;
    }
    Controller->HandlePawnDestroying(this);
    // Controller is checked again because the pawn-destroying handler runs first and may have
    // changed it.
    if (Controller != nullptr)
    {
        // The qualified call runs the base UnPossess directly and bypasses any override in the
        // controller's class.
        Controller->AController::UnPossess();
        Controller = nullptr;
    }
}

void APawn::SpawnDefaultController()
{
    // No controller is spawned if one already exists, on a client, or when the AI class is unset
    // or is not a controller class.
    if (Controller != nullptr || GetNetMode() == NM_Client || AIControllerClass == nullptr ||
        !AIControllerClass->IsChildOf(AController::StaticClass()))
    {
        return;
    }
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    FActorSpawnSettings Settings;
    Settings.Instigator = Instigator;
    Settings.OverrideLevel = GetLevel();
    // The controller spawns at the pawn's own location and rotation, in the pawn's level, with the
    // encroachment test skipped.
    Settings.bSkipEncroachmentTest = 1;
    const FVector Location = K2_GetActorLocation();
    const FRotator Rotation = K2_GetActorRotation();
    AController* NewController =
        Cast<AController>(World->SpawnActor(AIControllerClass, &Location, &Rotation, Settings));
    if (NewController != nullptr)
    {
        // A non-virtual Possess, as with UnPossess above.
        NewController->AController::Possess(this);
    }
}

void APawn::PreInitializeComponents()
{
    Super::PreInitializeComponents();
    // The pawn is set as its own instigator.
    Instigator = this;
    if (AutoPossessPlayer != EAutoReceiveInput::Disabled && GetNetMode() != NM_Client)
    {
        // Auto-possess values map to player indices by subtracting one, so the value 1 becomes
        // player index 0.
        const int32 PlayerIndex = int32(AutoPossessPlayer) - 1;
        UWorld* World = GetWorld();
        if (APlayerController* PlayerController = PlayerControllerOfIndex(World, PlayerIndex))
        {
            PlayerController->Possess(this);
        }
        else if (World != nullptr && World->PersistentLevel != nullptr)
        {
            // When no such player controller exists yet, the pawn is queued on the persistent
            // level with its index for later possession.
            World->PersistentLevel->PendingAutoPossessPawns.Emplace(this, PlayerIndex);
        }
    }
    RefreshNavigationRelevance();
}

void APawn::PostInitializeComponents()
{
    Super::PostInitializeComponents();
    // A pawn pending kill is neither listed in the world nor auto-possessed.
    if (IsPendingKill())
    {
        return;
    }
    UWorld* World = GetWorld();
    if (World != nullptr)
    {
        // Listed here and unlisted in Destroyed.
        World->ListPawn(this);
    }
    // AI auto-possession applies only when player auto-possession is off, no controller is set,
    // and this is not a client.
    if (AutoPossessPlayer == EAutoReceiveInput::Disabled && AutoPossessAI != uint8(EAutoPossessAI::Disabled) &&
        Controller == nullptr && GetNetMode() != NM_Client)
    {
        const ULevel* Level = GetLevel();
        // A level still routing actor initialization is taken to mean the pawn was placed in the
        // world rather than spawned later.
        const bool bPlacedInWorld = Level != nullptr && Level->bRoutingActorInitialization;
        const EAutoPossessAI Rule = EAutoPossessAI(AutoPossessAI);
        // PlacedInWorldOrSpawned always spawns a controller; PlacedInWorld and Spawned each
        // require the matching origin.
        if (Rule == EAutoPossessAI::PlacedInWorldOrSpawned ||
            (Rule == EAutoPossessAI::PlacedInWorld && bPlacedInWorld) ||
            (Rule == EAutoPossessAI::Spawned && !bPlacedInWorld))
        {
            SpawnDefaultController();
        }
    }
}

void APawn::OnRep_Controller()
{
    // Acts only when a replicated controller arrives that has no pawn yet on this machine.
    if (Controller == nullptr || Controller->Pawn != nullptr)
    {
        return;
    }
    Controller->AcceptReplicatedPawn(this);
    APlayerController* PlayerController = Cast<APlayerController>(Controller);
    // The view target switches to the pawn only when it is auto-managed and the camera still views
    // the controller itself.
    if (PlayerController != nullptr && PlayerController->bAutoManageActiveCameraTarget &&
        PlayerController->PlayerCameraManager != nullptr &&
        PlayerController->PlayerCameraManager->GetViewTarget() == PlayerController)
    {
        PlayerController->AutoSelectViewTarget(this);
    }
}

void APawn::PawnClientRestart()
{
    // Restart runs for every controller; camera and input setup follow only for a local player
    // controller.
    Restart();
    APlayerController* PlayerController = Cast<APlayerController>(Controller);
    if (PlayerController == nullptr || !PlayerController->IsLocalController())
    {
        return;
    }
    if (PlayerController->bAutoManageActiveCameraTarget)
    {
        PlayerController->AutoSelectViewTarget(this);
    }
    // The input component is built and bound once; while MakePlayerInputComponent returns null,
    // nothing is bound.
    if (InputComponent == nullptr)
    {
        InputComponent = MakePlayerInputComponent();
        if (InputComponent != nullptr)
        {
            SetupPlayerInputComponent(InputComponent);
        }
    }
}

// Input components come with player input; until then a pawn has none of its own.
UInputComponent* APawn::MakePlayerInputComponent()
{
    return nullptr;
}

void APawn::DestroyPlayerInputComponent()
{
    InputComponent = nullptr;
}

void APawn::Restart()
{
    RecalculateBaseEyeHeight();
}

void APawn::RecalculateBaseEyeHeight()
{
    // Resets the eye height to the value on this class's default object.
    BaseEyeHeight = GetClass()->GetDefaultObject<APawn>()->BaseEyeHeight;
}

// ---------------------------------------------------------------- movement input

// Pawn movement components come with their own classes; until then every pawn gathers its
// input itself.
UPawnMovementComponent* APawn::GetMovementComponent() const
{
    return nullptr;
}

void APawn::AddMovementInput(FVector WorldDirection, float ScaleValue, bool bForce)
{
    const FVector Input = WorldDirection * ScaleValue;
    if (!bForce && IsMoveInputIgnored())
    {
        return;
    }
    // Input accumulates until it is consumed: calls with (1,0,0) scaled by 0.5 and (0,1,0) scaled
    // by 1 leave (0.5,1,0).
    ControlInputVector += Input;
}

FVector APawn::ConsumeMovementInputVector()
{
    // The pending vector becomes the last one and the accumulator is zeroed, so each input is
    // consumed once.
    LastControlInputVector = ControlInputVector;
    ControlInputVector = FVector(0.f, 0.f, 0.f);
    return LastControlInputVector;
}

void APawn::AddControllerPitchInput(float Val)
{
    // Zero input, and any controller that is not a local player controller, are ignored.
    if (Val != 0.f && Controller != nullptr && Controller->IsLocalPlayerController())
    {
        static_cast<APlayerController*>(Controller)->AddPitchInput(Val);
    }
}

void APawn::AddControllerYawInput(float Val)
{
    if (Val != 0.f && Controller != nullptr && Controller->IsLocalPlayerController())
    {
        static_cast<APlayerController*>(Controller)->AddYawInput(Val);
    }
}

void APawn::AddControllerRollInput(float Val)
{
    if (Val != 0.f && Controller != nullptr && Controller->IsLocalPlayerController())
    {
        static_cast<APlayerController*>(Controller)->AddRollInput(Val);
    }
}

bool APawn::IsMoveInputIgnored() const
{
    // Only a player controller can make the pawn ignore move input.
    const APlayerController* PlayerController = Cast<APlayerController>(Controller);
    return PlayerController != nullptr && PlayerController->IsMoveInputIgnored();
}

bool APawn::IsLocallyControlled() const
{
    return Controller != nullptr && Controller->IsLocalController();
}

bool APawn::IsControlled() const
{
    // True only under a player controller; an AI-possessed pawn reports false.
    return Cast<APlayerController>(Controller) != nullptr;
}

bool APawn::IsWalking() const
{
    // The base pawn has no movement state, so these queries answer false.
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

FVector APawn::GetVelocity() const
{
    return Super::GetVelocity();
}

void APawn::LaunchPawn(FVector LaunchVelocity, bool bXYOverride, bool bZOverride)
{
    // Only characters can be launched; no character class exists in this build yet.
    (void)LaunchVelocity;
    (void)bXYOverride;
    (void)bZOverride;
}

// ---------------------------------------------------------------- view and aim

FRotator APawn::GetControlRotation() const
{
    // Zero rotation when no controller is set.
    return Controller != nullptr ? Controller->GetControlRotation() : FRotator(0.f, 0.f, 0.f);
}

FRotator APawn::GetViewRotation() const
{
    if (Controller != nullptr)
    {
        return Controller->GetControlRotation();
    }
    // On a non-authority machine with no controller, a player controller whose camera views this
    // pawn supplies its smoothed rotation. Failing that, the actor's rotation is used.
    if (Role < ROLE_Authority)
    {
        if (UWorld* World = GetWorld())
        {
            for (const TWeakObjectPtr<APlayerController>& Ref : World->PlayerControllerRefs)
            {
                APlayerController* PlayerController = Ref.Get();
                if (PlayerController == nullptr || PlayerController->PlayerCameraManager == nullptr)
                {
                    continue;
                }
                const APawn* Target = PlayerController->PlayerCameraManager->GetViewTargetPawn();
                if (Target == this)
                {
                    return PlayerController->SmoothedTargetViewRotation;
                }
            }
        }
    }
    return K2_GetActorRotation();
}

FVector APawn::GetPawnViewLocation() const
{
    // Eye height is added to the actor's Z: an actor at Z 100 with BaseEyeHeight 64 views from Z
    // 164.
    return K2_GetActorLocation() + FVector(0.f, 0.f, BaseEyeHeight);
}

void APawn::GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
    OutLocation = GetPawnViewLocation();
    OutRotation = GetViewRotation();
}

FRotator APawn::GetBaseAimRotation() const
{
    // Controlled pawns aim where the controller's view points, except in a free camera style.
    if (Controller != nullptr && !InFreeCam())
    {
        FVector Location;
        FRotator Rotation;
        Controller->GetPlayerViewPoint(Location, Rotation);
        return Rotation;
    }
    FRotator Rotation = K2_GetActorRotation();
    // Without a controller, a zero pitch is rebuilt from the packed RemoteViewPitch: 63 gives
    // about 88.9 degrees.
    if (Rotation.Pitch == 0.f)
    {
        Rotation.Pitch = float(RemoteViewPitch) * 360.f / 255.f;
    }
    return Rotation;
}

bool APawn::InFreeCam() const
{
    const APlayerController* PlayerController = Cast<APlayerController>(Controller);
    if (PlayerController == nullptr || PlayerController->PlayerCameraManager == nullptr)
    {
        return false;
    }
    const FName Style = PlayerController->PlayerCameraManager->CameraStyle;
    // Only the two FreeCam style names count as free camera.
    return Style == FName(TEXT("FreeCam")) || Style == FName(TEXT("FreeCam_Default"));
}

void APawn::FaceRotation(FRotator NewControlRotation, float DeltaTime)
{
    (void)DeltaTime;
    const FRotator Current = K2_GetActorRotation();
    // Each axis follows the control rotation only when its bUseControllerRotation flag is set; the
    // other axes keep their current value.
    const FRotator Target(bUseControllerRotationPitch ? NewControlRotation.Pitch : Current.Pitch,
                          bUseControllerRotationYaw ? NewControlRotation.Yaw : Current.Yaw,
                          bUseControllerRotationRoll ? NewControlRotation.Roll : Current.Roll);
    SetActorRotation(Target);
}

void APawn::ClientSetRotation(FRotator NewRotation)
{
    if (Controller != nullptr)
    {
        Controller->ClientSetRotation(NewRotation, false);
    }
}

bool APawn::ReachedDesiredRotation()
{
    // Without a controller the desired yaw is the current yaw, so the check passes for any
    // positive tolerance.
    const float DesiredYaw =
        WrapDegrees(Controller != nullptr ? Controller->GetDesiredRotation().Yaw : K2_GetActorRotation().Yaw);
    const float CurrentYaw = WrapDegrees(K2_GetActorRotation().Yaw);
    const float Difference = std::fabs(DesiredYaw - CurrentYaw);
    // Both yaws are wrapped to [0, 360), and the second test covers the seam: desired 359 and
    // current 1 differ by 358, which passes with a tolerance of 5.
    return Difference < DesiredYawTolerance || Difference > 360.f - DesiredYawTolerance;
}

float APawn::GetDefaultHalfHeight() const
{
    return 0.f;
}

// ---------------------------------------------------------------- replication

void APawn::CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    Super::CollectLifetimeReplicatedProperties(OutLifetimeProps);
    UClass* Class = APawn::StaticClass();
    // Notifies are bound before registration so that changes to PlayerState and Controller call
    // their OnRep functions.
    BindPawnNotifies(Class);
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("PlayerState")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("Controller")));
    // RemoteViewPitch is not sent to the owning connection.
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("RemoteViewPitch")), RepCond_SkipOwner);
}

void APawn::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    if (Role == ROLE_Authority && Controller != nullptr)
    {
        // The pitch is wrapped and packed into a byte: 90 degrees gives int(63.75), which is 63.
        const float Pitch = WrapDegrees(Controller->GetControlRotation().Pitch);
        RemoteViewPitch = uint8(int32(Pitch * 255.f * (1.f / 360.f)));
    }
}

bool APawn::ShouldTickIfViewportsOnly() const
{
    return IsLocallyControlled() && Cast<APlayerController>(Controller) != nullptr;
}

void APawn::ApplyReplicatedTransform()
{
    const UWorld* World = GetWorld();
    // A pawn created this frame applies the transform even when it already matches.
    const bool bCreatedNow = World != nullptr && CreationTime == World->GetTimeSeconds();
    if (ReplicatedMovement.Location == K2_GetActorLocation() && ReplicatedMovement.Rotation == K2_GetActorRotation() &&
        !bCreatedNow)
    {
        return;
    }
    if (Role == ROLE_SimulatedProxy)
    {
        // Simulated proxies are placed 0.01 units above the replicated location.
        const FVector NewLocation = ReplicatedMovement.Location + FVector(0.f, 0.f, 0.01f);
        SetActorLocationAndRotation(NewLocation, ReplicatedMovement.Rotation, false);
    }
    else
    {
        Super::ApplyReplicatedTransform();
    }
}

float APawn::ComputeNetPriority(const FVector& ViewPos, const FVector& ViewDir, APlayerController* Viewer,
                                UActorChannel* InChannel, float Time, bool bLowBandwidth)
{
    (void)Viewer;
    (void)InChannel;
    (void)bLowBandwidth;
    // Hidden pawns keep the base priority times Time.
    if (!bHidden)
    {
        const FVector Dir = K2_GetActorLocation() - ViewPos;
        const float DistSq = Dir.SizeSquared();
        const float Dot = ViewDir | Dir;
        // For a pawn behind the viewer, priority drops to 0.3x beyond 2000 units (4000000 squared)
        // and to 0.5x beyond 500 units.
        if (Dot < 0.f)
        {
            if (DistSq > 4000000.f)
            {
                Time *= 0.3f;
            }
            else if (DistSq > 250000.f)
            {
                Time *= 0.5f;
            }
        }
        else if (Controller != nullptr && DistSq < 64000000.f && Dot * Dot > DistSq * 0.5f)
        {
            // A controlled pawn within 8000 units and, for a unit ViewDir, within 45 degrees of
            // the view direction gets double priority.
            Time *= 2.f;
        }
        else if (DistSq > 9998244.f)
        {
            // Other pawns beyond the 9998244 squared-distance threshold are halved.
            Time *= 0.5f;
        }
    }
    return NetPriority * Time;
}

bool APawn::IsNetRelevantFor(APlayerController* RealViewer, AActor* Viewer, const FVector& SrcLocation)
{
    // The pawn is always relevant when flagged as such, to its own controller, to its instigator,
    // and to viewers that own it directly or indirectly.
    if (bAlwaysRelevant || RealViewer == Controller || IsOwnedByChain(this, Viewer) ||
        IsOwnedByChain(this, RealViewer) || Viewer == Instigator)
    {
        return true;
    }
    // Hidden or owner-only pawns without a root component are not relevant; for all others,
    // distance decides.
    if ((bHidden || bOnlyRelevantToOwner) && RootComponent == nullptr)
    {
        return false;
    }
    return (SrcLocation - K2_GetActorLocation()).SizeSquared() < NetCullDistanceSquared;
}

UNetConnection* APawn::GetNetConnection()
{
    // On the authority the connection comes only from a player controller, so an AI-controlled
    // pawn has none.
    if (Role == ROLE_Authority && Controller != nullptr)
    {
        APlayerController* PlayerController = Cast<APlayerController>(Controller);
        return PlayerController != nullptr ? PlayerController->GetNetConnection() : nullptr;
    }
    return Super::GetNetConnection();
}

UPlayer* APawn::GetNetOwningPlayer()
{
    if (Controller != nullptr)
    {
        return Controller->GetNetOwningPlayer();
    }
    return Super::GetNetOwningPlayer();
}

// ---------------------------------------------------------------- damage and removal

bool APawn::ShouldTakeDamage(float Damage, AController* EventInstigator, AActor* DamageCauser) const
{
    (void)EventInstigator;
    (void)DamageCauser;
    const UWorld* World = GetWorld();
    // Damage is taken only on the authority, with a game mode present, damage enabled, and a
    // non-zero amount; negative amounts pass.
    return Role == ROLE_Authority && bCanBeDamaged && World != nullptr && World->AuthorityGameMode != nullptr &&
           Damage != 0.f;
}

AController* APawn::GetDamageInstigator(AController* InstigatedBy, UClass* DamageType) const
{
    // An instigator other than the pawn's own controller is credited as it is.
    if (InstigatedBy != nullptr && InstigatedBy != Controller)
    {
        return InstigatedBy;
    }
    const UDamageType* Type =
        DamageType != nullptr && DamageType->IsChildOf(UDamageType::StaticClass())
            ? DamageType->GetDefaultObject<UDamageType>()
            : nullptr;
    // For damage types caused by the world, the last controller to hit the pawn is credited
    // instead.
    if (Type != nullptr && Type->bCausedByWorld && LastHitBy != nullptr)
    {
        return LastHitBy;
    }
    return InstigatedBy;
}

float APawn::TakeDamage(float DamageAmount, const FDamageEvent& DamageEvent, AController* EventInstigator,
                        AActor* DamageCauser)
{
    if (!ShouldTakeDamage(DamageAmount, EventInstigator, DamageCauser))
    {
        return 0.f;
    }
    const float Taken = Super::TakeDamage(DamageAmount, DamageEvent, EventInstigator, DamageCauser);
    // LastHitBy records only non-zero damage from a controller other than the pawn's own.
    if (Taken != 0.f && EventInstigator != nullptr && EventInstigator != Controller)
    {
        LastHitBy = EventInstigator;
    }
    return Taken;
}

void APawn::EnableInput(APlayerController* PlayerController)
{
    // Passing null toggles input whatever the controller is.
    if (PlayerController == nullptr || PlayerController == Controller)
    {
        bAcceptsInput = true;
    }
}

void APawn::DisableInput(APlayerController* PlayerController)
{
    if (PlayerController == nullptr || PlayerController == Controller)
    {
        bAcceptsInput = false;
    }
}

void APawn::BecomeViewTarget(APlayerController* PC)
{
    K2_OnBecomeViewTarget(PC);
    // The server also flags the pawn for a single net update to PC.
    if (PC != nullptr && GetNetMode() != NM_Client)
    {
        PC->FlagForSingleNetUpdate(this);
    }
}

void APawn::DisplayDebug(UCanvas* Canvas, const FDebugDisplayInfo& DebugDisplay, float& YL, float& YPos)
{
    if (Canvas == nullptr)
    {
        return;
    }
    // Debug lines run in this order: player state, base actor, eye height under the Camera
    // category, then controller. Each drawn line advances YPos by YL.
    UObject* const Font = GetSmallFont();
    if (PlayerState != nullptr)
    {
        PlayerState->DisplayDebug(Canvas, DebugDisplay, YL, YPos);
    }
    else
    {
        Canvas->DrawText(Font, FString(TEXT("NO PlayerState")), 4.0f, YPos);
        YPos += YL;
    }
    Super::DisplayDebug(Canvas, DebugDisplay, YL, YPos);
    Canvas->SetDrawColor(255, 255, 255);
    if (DebugDisplay.IsDisplayOn(FName(TEXT("Camera"))))
    {
        Canvas->DrawText(Font, FString::Printf(TEXT("BaseEyeHeight %f"), BaseEyeHeight), 4.0f, YPos);
        YPos += YL;
    }
    if (Controller != nullptr)
    {
        Controller->DisplayDebug(Canvas, DebugDisplay, YL, YPos);
    }
    else
    {
        Canvas->SetDrawColor(255, 0, 0, 255);
        Canvas->DrawText(Font, FString(TEXT("NO Controller")), 4.0f, YPos);
        YPos += YL;
    }
}

void APawn::Destroyed()
{
    // Detaching from the controller comes before unlisting and the base destroy.
    DetachFromControllerPendingDestroy();
    if (UWorld* World = GetWorld())
    {
        World->UnlistPawn(this);
    }
    Super::Destroyed();
}

void APawn::Reset()
{
    // A pawn with no controller, or with a controller that has a player state, is destroyed rather
    // than reset.
    if (Controller == nullptr || Controller->PlayerState != nullptr)
    {
        DetachFromControllerPendingDestroy();
        if (UWorld* World = GetWorld())
        {
            World->DestroyActor(this);
        }
        return;
    }
    Super::Reset();
}

void APawn::TurnOff()
{
    // Only the authority changes replication.
    if (Role == ROLE_Authority)
    {
        SetReplicates(true);
    }
}

void APawn::PostLoad()
{
    Super::PostLoad();
    // AutoReceiveInput is forced off after every load.
    AutoReceiveInput = EAutoReceiveInput::Disabled;
}

FString APawn::GetHumanReadableName() const
{
    // Shows the player's name when a player state is set.
    return PlayerState != nullptr ? PlayerState->PlayerName : Super::GetHumanReadableName();
}

// ---------------------------------------------------------------- other script functions

AActor* APawn::GetMovementBaseActor(const APawn* Pawn)
{
    if (Pawn == nullptr)
    {
        return nullptr;
    }
    USceneComponent* Base = Pawn->GetMovementBase();
    // The base actor is the owner of the pawn's movement base component.
    return Base != nullptr ? Base->GetOwner() : nullptr;
}

void APawn::PawnMakeNoise(float Loudness, FVector NoiseLocation, bool bUseNoiseMakerLocation, AActor* NoiseMaker)
{
    // Noise is made only on the authority.
    if (Role != ROLE_Authority)
    {
        return;
    }
    // The maker defaults to this pawn, and its location replaces NoiseLocation when asked; the
    // pawn is always passed as the instigator.
    AActor* Maker = NoiseMaker != nullptr ? NoiseMaker : this;
    if (bUseNoiseMakerLocation)
    {
        NoiseLocation = Maker->K2_GetActorLocation();
    }
    Maker->MakeNoise(Loudness, this, NoiseLocation);
}

void APawn::SetCanAffectNavigationGeneration(bool bNewValue)
{
    // Navigation relevance is refreshed only on an actual change.
    if (bCanAffectNavigationGeneration != bNewValue)
    {
        bCanAffectNavigationGeneration = bNewValue;
        RefreshNavigationRelevance();
    }
}

// Registers the pawn's properties and script functions. PlayerState and Controller replicate with
// notifies, and the catalogued natives are appended last.
VT_IMPLEMENT_CLASS(APawn, UObject,
    VT_PROPERTY(bUseControllerRotationPitch, CPF_Edit)
    VT_PROPERTY(bUseControllerRotationYaw, CPF_Edit)
    VT_PROPERTY(bUseControllerRotationRoll, CPF_Edit)
    VT_PROPERTY(bCanAffectNavigationGeneration, CPF_Edit)
    VT_PROPERTY(BaseEyeHeight, CPF_Edit)
    VT_PROPERTY(AutoPossessPlayer, CPF_Edit)
    VT_PROPERTY(AutoPossessAI, CPF_Edit)
    VT_PROPERTY(AIControllerClass, CPF_Edit)
    VT_PROPERTY(PlayerState, CPF_Net | CPF_RepNotify)
    VT_PROPERTY(RemoteViewPitch, CPF_Net)
    VT_PROPERTY(LastHitBy, CPF_Transient)
    VT_PROPERTY(Controller, CPF_Net | CPF_RepNotify)
    VT_PROPERTY(ControlInputVector, CPF_Transient)
    VT_PROPERTY(LastControlInputVector, CPF_Transient)
    VT_FUNCTION(AddControllerPitchInput, 0, "Val")
    VT_FUNCTION(AddControllerYawInput, 0, "Val")
    VT_FUNCTION(AddControllerRollInput, 0, "Val")
    VT_FUNCTION(AddMovementInput, FUNC_HasDefaults, "WorldDirection", "ScaleValue", "bForce")
    VT_FUNCTION(ConsumeMovementInputVector, 0)
    VT_FUNCTION(DetachFromControllerPendingDestroy, 0)
    VT_FUNCTION(GetBaseAimRotation, 0)
    VT_FUNCTION(GetControlRotation, 0)
    VT_FUNCTION(GetController, 0)
    VT_FUNCTION(GetLastMovementInputVector, 0)
    VT_FUNCTION(GetPendingMovementInputVector, 0)
    VT_FUNCTION(K2_GetMovementInputVector, 0)
    VT_FUNCTION(IsControlled, 0)
    VT_FUNCTION(IsCrouched, 0)
    VT_FUNCTION(IsFalling, 0)
    VT_FUNCTION(IsWalking, 0)
    VT_FUNCTION(IsLocallyControlled, 0)
    VT_FUNCTION(IsMoveInputIgnored, 0)
    VT_FUNCTION(LaunchPawn, 0, "LaunchVelocity", "bXYOverride", "bZOverride")
    VT_FUNCTION(OnRep_Controller, 0)
    VT_FUNCTION(OnRep_PlayerState, 0)
    VT_FUNCTION(PawnMakeNoise, 0, "Loudness", "NoiseLocation", "bUseNoiseMakerLocation", "NoiseMaker")
    VT_FUNCTION(SetCanAffectNavigationGeneration, 0, "bNewValue")
    VT_FUNCTION(SpawnDefaultController, 0)
    // Script-callable natives.
    DeclarePawnNatives(Builder);)
