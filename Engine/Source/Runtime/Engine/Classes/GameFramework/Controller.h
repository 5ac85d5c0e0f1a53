// AController: the non-physical actor that directs a pawn, the base of player and AI
// controllers. It possesses and releases pawns, keeps the control rotation the pawn and camera
// follow, owns a player's state, answers line-of-sight questions, tracks a state name ("Inactive"
// is the only one it acts on), makes its pawn tick after it, may ride on its pawn, forwards
// navigation-agent queries to the pawn and reaches its path-following component.
//
// Controllers list themselves with their world once their components are initialised and leave
// the list when destroyed.
#pragma once

#include "AI/Navigation/NavAgentInterface.h"
#include "GameFramework/Actor.h"
#include "UObject/ClassFlags.h"

class ACharacter;
class APawn;
class APlayerController;
class APlayerState;
class UCanvas;
class UDamageType;
class UPathFollowingComponent;
struct FDebugDisplayInfo;

class AController : public AActor, public INavAgentInterface
{
    VT_DECLARE_CLASS(AController, AActor, CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    // Ticks, hidden, relevant only to its owner, cannot be damaged; "TransformComponent0" is
    // the root and keeps an absolute rotation.
    explicit AController(const FObjectInitializer& ObjectInitializer);

    // ---- data ----

    // The possessed pawn, or null. Replicated; OnRep_Pawn on clients.
    APawn* Pawn = nullptr;
    // The pawn seen at the last OnRep_Pawn (client side).
    TWeakObjectPtr<APawn> PreviousPawn;
    // Pawn when it is a character, else null.
    ACharacter* Character = nullptr;
    // The player's state, or null. Replicated; OnRep_PlayerState on clients.
    APlayerState* PlayerState = nullptr;
    // The root component.
    USceneComponent* TransformComponent = nullptr;
    // The rotation the controller aims with.
    FRotator ControlRotation = FRotator(0.f, 0.f, 0.f);
    // The root rides on the pawn's root.
    bool bAttachToPawn = false;
    // The actor marking where the controller spawned.
    TWeakObjectPtr<AActor> SpawnSpot;
    // None, "Inactive" or a subclass's own state names.
    FName StateName;
    // (damage, damage type, damaged actor, damage causer): a pawn of this controller caused damage.
    FDynamicMulticastDelegate OnInstigatedAnyDamage;

    // ---- actor overrides ----

    void CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
    // Controllers are not destroyed from script.
    void K2_DestroyActor() override;
    // Skips viewport-only frames and pending-kill controllers.
    void TickActor(float DeltaTime, ELevelTickType TickType, FActorTickFunction& ThisTickFunction) override;
    // Lists the controller with its world.
    void PostInitializeComponents() override;
    // The authority logs the player out and releases its state; then UnPossess, unlisting and
    // the actor's own destruction.
    void Destroyed() override;
    // The player state's PlayerName, else the object name.
    FString GetHumanReadableName() const override;
    // Clears SpawnSpot.
    void Reset() override;
    // The pawn's eyes when there is a pawn; the outputs stay untouched otherwise.
    void GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const override;
    // "CONTROLLER %s Pawn %s" with a pawn; else the player state's lines ("NO PlayerState"
    // without one), then the actor's.
    void DisplayDebug(UCanvas* Canvas, const FDebugDisplayInfo& DebugDisplay, float& YL, float& YPos) override;

    // The world is removing InPawn from its pawn list: the controller lets go of it.
    virtual void OnPawnUnlisted(APawn* InPawn);

    // ---- virtual operations added by controllers, in slot order ----

    // Body of the client call ClientSetRotation: SetControlRotation, then the pawn faces it.
    virtual void ClientSetRotation_Implementation(FRotator NewRotation, bool bResetCamera);
    // Body of the client call ClientSetLocation: ClientSetRotation, then the pawn teleports to
    // the location keeping its own rotation.
    virtual void ClientSetLocation_Implementation(FVector NewLocation, FRotator NewRotation);
    virtual FRotator GetControlRotation() const;
    // Stores it; a root with absolute rotation turns to it.
    virtual void SetControlRotation(const FRotator& NewRotation);
    // Moves the actor (no sweep), then SetControlRotation.
    virtual void SetInitialLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation);
    // With bAttachToPawn and a root: rides on the pawn's root (null: DetachRootFromPawn).
    virtual void AttachRootToPawn(APawn* InPawn);
    virtual void DetachRootFromPawn();
    // The pawn's movement tick (or its own tick) gets this controller's tick as prerequisite.
    virtual void MakePawnTickAfter(APawn* InPawn);
    virtual void ClearPawnTickAfter(APawn* InPawn);
    // Sets StateName; OnLeaveInactiveState when leaving "Inactive", OnEnterInactiveState when entering it.
    virtual void SwitchState(FName NewState);
    // A trace from ViewPoint ((0,0,0): the view target's eyes) to Other is clear; with a
    // blocked first trace, a second one to the top of Other's collision cylinder within
    // 8000 units (2000 for an actor that is not a pawn).
    virtual bool LineOfSightTo(const AActor* Other, FVector ViewPoint, bool bAlternateChecks);
    virtual void OnRep_Pawn();
    virtual void OnRep_PlayerState();
    // Sets Pawn and Character, re-attaches the root and moves the tick prerequisite.
    virtual void AssignPawn(APawn* InPawn);
    // The pawn, or the controller itself.
    virtual AActor* GetViewTarget() const;
    virtual FRotator GetDesiredRotation() const;
    virtual bool IsLocalPlayerController() const;
    virtual bool IsLocalController() const;
    // Destroys the player state and clears PlayerState.
    virtual void ReleasePlayerState();
    virtual void Possess(APawn* InPawn);
    virtual void UnPossess();
    // The possessed pawn is about to be destroyed.
    virtual void HandlePawnDestroying(APawn* InPawn);
    virtual void ReservedNotification();
    virtual void NotifyInstigatedDamage(float Damage, UDamageType* DamageType, AActor* DamagedActor, AActor* DamageCauser);
    // On the authority, spawns the game mode's player-state class for this controller.
    virtual void CreatePlayerState();
    virtual void OnGameEnded(AActor* EndGameFocus, bool bIsWinner);
    // Where the player looks from: the controller's eyes view point.
    virtual void GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const;
    virtual void OnPawnSpawnFailed();
    // The controller's path-following component, made and registered when missing.
    virtual void EnsurePathFollowing(UPathFollowingComponent*& OutPathFollowing);
    virtual void RefreshPathFollowing();
    virtual void StopMovement();
    virtual void OnEnterInactiveState();
    virtual void OnLeaveInactiveState();
    // Script event "ReceiveInstigatedAnyDamage".
    virtual void ReceiveInstigatedAnyDamage(float Damage, UDamageType* DamageType, AActor* DamagedActor, AActor* DamageCauser);
    virtual void ReservedHook();

    // ---- non-virtual operations ----

    // Client calls: on the server they are sent to the owning client, which runs the bodies.
    void ClientSetRotation(FRotator NewRotation, bool bResetCamera);
    void ClientSetLocation(FVector NewLocation, FRotator NewRotation);
    APawn* GetPawn() const { return Pawn; }
    APawn* K2_GetPawn() const { return Pawn; }
    ACharacter* GetCharacter() const { return Character; }
    APlayerController* CastToPlayerController();
    bool HasStateName(FName TestName) const;
    FName GetStateName() const { return StateName; }
    // A pawn's replicated controller reference arrived before our Pawn.
    void AcceptReplicatedPawn(APawn* InPawn);
    // The controller's path-following component, or null.
    UPathFollowingComponent* FindPathFollowing() const;

    // ---- navigation agent: forwarded to the pawn ----

    FNavAgentProperties GetNavAgentProperties() const override;
    FVector GetNavAgentLocation() const override;
    void GetMoveGoalReachTest(const AActor* MovingActor, const FVector& MoveOffset, FVector& GoalOffset,
                              float& GoalRadius, float& GoalHalfHeight) const override;
    bool ShouldPostponePathUpdates() const override;
    bool IsFollowingAPath() const override;
    const UObject* GetNavAgentOwner() const override { return this; }

    // The one state the controller acts on.
    static FName NAME_Inactive();
};
