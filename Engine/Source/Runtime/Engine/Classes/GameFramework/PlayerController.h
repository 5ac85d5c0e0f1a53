// APlayerController: the controller of a human player, local or connected over the network.
//
// A controller lives on the server and on its own player's machine; the two copies talk through
// the remote procedures declared below. Each procedure has a sending entry (the plain member of
// the procedure's name) that packs its arguments and dispatches the reflected function: with a
// net driver and the right roles the call travels, otherwise the body runs here. Bodies are the
// `<Name>_Implementation` virtuals; server procedures check their arguments first in
// `<Name>_Validate`, and a refused call never reaches its body.
//
// Bodies live in PlayerController.cpp (core, states and possession),
// PlayerControllerNetwork.cpp (procedures, replication and network hooks),
// PlayerControllerFrame.cpp (the frame update, rotation, view target and view point) and
// PlayerControllerTravel.cpp (travel, map changes and streaming-level status).
#pragma once

#include "GameFramework/Controller.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/OnlineReplStructs.h"
#include "GameFramework/PlayerMuteList.h"
#include "Camera/CameraTypes.h"
#include "Engine/EngineBaseTypes.h"
#include "Math/Color.h"
#include "Math/Vector2D.h"
#include "Misc/Guid.h"
#include "Net/NetSerialization.h"
#include "Containers/Set.h"
#include "Delegates/Delegate.h"
#include "TimerManager.h"
#include "Engine/EngineTypes.h"
#include "Engine/LatentActionManager.h"
#include "InputCoreTypes.h"
#include "Misc/DateTime.h"
#include "CollisionQueryParams.h"
#include "Input/Reply.h"

class ACameraActor;
class AHUD;
class APawn;
class APlayerCameraManager;
class ASpectatorPawn;
class UActorChannel;
class UCheatManager;
class UInputComponent;
class ULocalPlayer;
class UNetConnection;
class UPlayer;
class UPlayerInput;
class UPrimitiveComponent;
class USceneComponent;
class FIncomingBunch;
class FOutgoingBunch;
class SVirtualJoystick;
struct FInputModeDataBase;

// The analog sticks of a gamepad, as the input queries name them.
enum EControllerAnalogStick : uint8
{
    CAS_LeftStick = 0,
    CAS_RightStick = 1,
    CAS_MAX = 2,
};

class APlayerController : public AController
{
    VT_DECLARE_CLASS(APlayerController, AController, 0, 0, "/Script/Engine", "Game")
public:
    explicit APlayerController(const FObjectInitializer& ObjectInitializer);

    // ---- data (reflected, in declaration order) ----
    // The player that owns the controller: a local player or a network connection; null for a
    // controller waiting for a swap.
    UObject* Player = nullptr;
    // The pawn the client has confirmed it controls (set on the server by the acknowledgement).
    APawn* AcknowledgedPawn = nullptr;
    // The cinematic director track driving this player's view, if any.
    UObject* ControllingDirTrackInst = nullptr;
    AHUD* MyHUD = nullptr;
    APlayerCameraManager* PlayerCameraManager = nullptr;
    // Null: the base camera manager class.
    UClass* PlayerCameraManagerClass = nullptr;
    bool bAutoManageActiveCameraTarget = true;
    // View rotation of the pawn being spectated; replicated to the owner only.
    FRotator TargetViewRotation = FRotator(0.f, 0.f, 0.f);
    TArray<AActor*> HiddenActors;
    // World time of the last spectator-state exchange.
    float LastSpectatorStateSynchTime = 0.f;
    // Bandwidth cap sent by the server.
    int32 ClientCap = 0;
    UCheatManager* CheatManager = nullptr;
    UClass* CheatClass = nullptr;
    UPlayerInput* PlayerInput = nullptr;
    // Position of the controller's local player among its machine's local players (0 = the
    // connection's main player).
    uint8 NetPlayerIndex = 0;
    // A connection waiting to take this controller over.
    UNetConnection* PendingSwapConnection = nullptr;
    // Server side: the connection of a remote player.
    UNetConnection* NetConnection = nullptr;
    float InputYawScale = 0.f;
    float InputPitchScale = 0.f;
    float InputRollScale = 0.f;
    bool bShowMouseCursor = false;
    bool bEnableClickEvents = false;
    bool bEnableTouchEvents = true;
    bool bEnableMouseOverEvents = false;
    bool bEnableTouchOverEvents = false;
    bool bForceFeedbackEnabled = true;
    uint8 DefaultMouseCursor = 1;
    uint8 CurrentMouseCursor = 0;
    uint8 DefaultClickTraceChannel = 0;
    uint8 CurrentClickTraceChannel = 0;
    UInputComponent* InactiveStateInputComponent = nullptr;
    UObject* CurrentTouchInterface = nullptr;
    // The on-screen joystick of touch devices; none where the platform shows no touch interface.
    TSharedPtr<SVirtualJoystick> TouchJoystick;
    // What input modes ask of the UI application, collected until it takes them.
    FReply PendingUIReply = FReply::Unhandled();
    // The locally spawned spectator pawn.
    ASpectatorPawn* SpectatorPawn = nullptr;
    // Where the player (re)starts and where a pawn-less controller sits.
    FVector SpawnLocation = FVector(0.f, 0.f, 0.f);
    uint16 SeamlessTravelCount = 0;
    uint16 LastCompletedSeamlessTravelCount = 0;

    // ---- data without reflection ----
    // Level-of-detail distance factor of the local player's view.
    float CachedLODDistanceFactor = 1.0f;
    FRotator SmoothedTargetViewRotation = FRotator(0.f, 0.f, 0.f);
    // Look input gathered this frame.
    FRotator PendingRotationInput = FRotator(0.f, 0.f, 0.f);
    TArray<FName> PendingMapChangeLevels;
    bool bCinematicMode = false;
    // The world's streaming-volume update takes this controller's view point.
    bool bDrivesStreamingVolumes = true;
    bool bWaitingToPlay = false;
    bool bShortTimeoutSent = false;
    uint8 MoveInputBlockCount = 0;
    uint8 LookInputBlockCount = 0;
    bool bCinematicBlocksMove = false;
    bool bCinematicBlocksLook = false;
    bool bAcceptsInput = true;
    bool bVoiceTransmitting = false;
    bool bFullTickWhenPaused = false;
    // Timer ids start as "no timer": 0 is an id the timer manager hands out.
    FTimerId FreezeTimer = InvalidTimerId;
    FTimerId PrepareMapChangeTimer = InvalidTimerId;
    FTimerId CommitMapChangeTimer = InvalidTimerId;
    // Throttles possession retries (world time in seconds).
    float LastPossessionRetryTime = 0.f;
    // Once set, an established connection times out after the driver's ConnectionTimeout.
    bool bShortConnectTimeOut = false;

    // The fixed state names (Inactive is the controller's).
    static const FName& NAME_Playing();
    static const FName& NAME_Spectating();

    // ---- overrides of actor and controller operations ----
    void PostLoad() override;
    void CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
    float ComputeNetPriority(const FVector& ViewPos, const FVector& ViewDir, APlayerController* Viewer,
                             UActorChannel* InChannel, float Time, bool bLowBandwidth) override;
    bool IsNetRelevantFor(APlayerController* RealViewer, AActor* Viewer, const FVector& SrcLocation) override;
    void PostInitializeComponents() override;
    void EndPlay(EEndPlayReason EndPlayReason) override;
    void Destroyed() override;
    void Reset() override;
    UNetConnection* GetNetConnection() override;
    // Destroys the controller when its connection is cleaned up.
    void OnNetCleanup(UNetConnection* Connection) override;

    // Controller operations.
    // The state change: leaving Spectating or Playing runs their leave hooks, the controller
    // stores the name (with its Inactive hooks), entering Playing or Spectating runs their enter
    // hooks; the inactive-state input component follows every change.
    void SwitchState(FName NewState) override;
    void AssignPawn(APawn* InPawn) override;
    void Possess(APawn* aPawn) override;
    void UnPossess() override;
    AActor* GetViewTarget() const override;
    bool IsLocalPlayerController() const override;
    bool IsLocalController() const override;
    void ReleasePlayerState() override;
    void OnGameEnded(AActor* EndGameFocus, bool bIsWinner) override;
    void OnPawnSpawnFailed() override;
    // Entering Inactive: lets go of the pawn and starts the respawn freeze.
    void OnEnterInactiveState() override;
    void SetInitialLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation) override;

    // ---- network hooks (PlayerControllerNetwork.cpp) ----
    // Server, when the actor channel opens: the player index as one byte.
    void OnNewActorWritten(FOutgoingBunch& Bunch) override;
    // Client: reads the player index and hands the controller to its connection or child.
    void OnChannelOpened(FIncomingBunch& Bunch, UNetConnection* Connection) override;
    // Server: asks for one network update of Target on this player's connection.
    void FlagForSingleNetUpdate(AActor* Target);
    // The remote player's address without port; empty for a local player.
    FString GetRemoteAddress() const;
    void SendMovementCorrection();

    // ---- remote procedures: client procedures (sending entries) ----
    void ClientAddTextureStreamingLoc(FVector InLoc, float Duration, bool bOverrideLocation);
    void ClientCancelPendingMapChange();
    void ClientCapBandwidth(int32 Cap);
    void ClientClearCameraLensEffects();
    void ClientCommitMapChange();
    void ClientEnableNetworkVoice(bool bEnable);
    void ClientFlushLevelStreaming();
    void ClientForceGarbageCollection();
    void ClientGameEnded(AActor* EndGameFocus, bool bIsWinner);
    void ClientGotoState(FName NewState);
    void ClientIgnoreLookInput(bool bIgnore);
    void ClientIgnoreMoveInput(bool bIgnore);
    void ClientMessage(const FString& S, FName Type, float MsgLifeTime);
    void ClientMutePlayer(FUniqueNetIdRepl PlayerId);
    void ClientPlayCameraAnim(UObject* AnimToPlay, float Scale, float Rate, float BlendInTime, float BlendOutTime,
                              bool bLoop, bool bRandomStartTime, uint8 Space, FRotator CustomPlaySpace);
    void ClientPlayCameraShake(UClass* Shake, float Scale, uint8 PlaySpace, FRotator UserPlaySpaceRot);
    void ClientPlayForceFeedback(UObject* ForceFeedbackEffect, bool bLooping, FName Tag);
    void ClientPlaySound(UObject* Sound, float VolumeMultiplier, float PitchMultiplier);
    void ClientPlaySoundAtLocation(UObject* Sound, FVector Location, float VolumeMultiplier, float PitchMultiplier);
    void ClientPrepareMapChange(FName LevelName, bool bFirst, bool bLast);
    void ClientPrestreamTextures(AActor* ForcedActor, float ForceDuration, bool bEnableStreaming,
                                 int32 CinematicTextureGroups);
    void ClientReceiveLocalizedMessage(UClass* Message, int32 Switch, APlayerState* RelatedPlayerState_1,
                                       APlayerState* RelatedPlayerState_2, UObject* OptionalObject);
    void ClientRepObjRef(UObject* Object);
    void ClientReset();
    void ClientRestart(APawn* NewPawn);
    void ClientRetryClientRestart(APawn* NewPawn);
    void ClientReturnToMainMenu(const FString& ReturnReason);
    void ClientSetBlockOnAsyncLoading();
    void ClientSetCameraFade(bool bEnableFading, FColor FadeColor, FVector2D FadeAlpha, float FadeTime,
                             bool bFadeAudio);
    void ClientSetCameraMode(FName NewCamMode);
    void ClientSetCinematicMode(bool bInCinematicMode, bool bAffectsMovement, bool bAffectsTurning,
                                bool bAffectsHUD);
    void ClientSetForceMipLevelsToBeResident(UObject* Material, float ForceDuration, int32 CinematicTextureGroups);
    void ClientSetHUD(UClass* NewHUDClass);
    void ClientSetViewTarget(AActor* A, FViewTargetTransitionParams TransitionParams);
    void ClientSpawnCameraLensEffect(UClass* LensEffectEmitterClass);
    void ClientStopCameraAnim(UObject* AnimToStop);
    void ClientStopCameraShake(UClass* Shake);
    void ClientStopForceFeedback(UObject* ForceFeedbackEffect, FName Tag);
    void ClientTeamMessage(APlayerState* SenderPlayerState, const FString& S, FName Type, float MsgLifeTime);
    void ClientTravelInternal(const FString& URL, uint8 TravelType, bool bSeamless, FGuid MapPackageGuid);
    void ClientUnmutePlayer(FUniqueNetIdRepl PlayerId);
    void ClientUpdateLevelStreamingStatus(FName PackageName, bool bNewShouldBeLoaded, bool bNewShouldBeVisible,
                                          bool bNewShouldBlockOnLoad, int32 LODIndex);
    void ClientVoiceHandshakeComplete();
    void ClientWasKicked(const FText& KickReason);

    // ---- remote procedures: server procedures (sending entries) ----
    void ServerAcknowledgePossession(APawn* P);
    void ServerCamera(FName NewMode);
    void ServerChangeName(const FString& S);
    void ServerCheckClientPossession();
    void ServerMutePlayer(FUniqueNetIdRepl PlayerId);
    void ServerNotifyLoadedWorld(FName WorldPackageName);
    void ServerPause();
    void ServerRestartPlayer();
    void ServerSetSpectatorLocation(FVector NewLoc);
    void ServerShortTimeout();
    void ServerToggleAILogging();
    void ServerUnmutePlayer(FUniqueNetIdRepl PlayerId);
    void ServerUpdateCamera(FVector_NetQuantize CamLoc, int32 CamPitchAndYaw);
    void ServerUpdateLevelVisibility(FName PackageName, bool bIsVisible);
    void ServerVerifyViewTarget();
    void ServerViewNextPlayer();
    void ServerViewPrevPlayer();
    void ServerViewSelf(FViewTargetTransitionParams TransitionParams);

    // ---- remote procedures: validation hooks and bodies ----
    virtual bool ServerToggleAILogging_Validate();
    virtual void ServerToggleAILogging_Implementation();
    virtual void ClientTeamMessage_Implementation(APlayerState* SenderPlayerState, const FString& S, FName Type,
                                                  float MsgLifeTime);
    virtual bool ServerViewSelf_Validate(FViewTargetTransitionParams TransitionParams);
    virtual void ServerViewSelf_Implementation(FViewTargetTransitionParams TransitionParams);
    virtual bool ServerViewPrevPlayer_Validate();
    virtual void ServerViewPrevPlayer_Implementation();
    virtual bool ServerViewNextPlayer_Validate();
    virtual void ServerViewNextPlayer_Implementation();
    virtual bool ServerVerifyViewTarget_Validate();
    virtual void ServerVerifyViewTarget_Implementation();
    virtual bool ServerUpdateCamera_Validate(FVector_NetQuantize CamLoc, int32 CamPitchAndYaw);
    virtual void ServerUpdateCamera_Implementation(FVector_NetQuantize CamLoc, int32 CamPitchAndYaw);
    virtual bool ServerShortTimeout_Validate();
    virtual void ServerShortTimeout_Implementation();
    virtual bool ServerCheckClientPossession_Validate();
    virtual void ServerCheckClientPossession_Implementation();
    virtual bool ServerSetSpectatorLocation_Validate(FVector NewLoc);
    virtual void ServerSetSpectatorLocation_Implementation(FVector NewLoc);
    virtual bool ServerRestartPlayer_Validate();
    virtual void ServerRestartPlayer_Implementation();
    virtual bool ServerPause_Validate();
    virtual void ServerPause_Implementation();
    virtual bool ServerChangeName_Validate(const FString& S);
    virtual void ServerChangeName_Implementation(const FString& S);
    virtual bool ServerCamera_Validate(FName NewMode);
    virtual void ServerCamera_Implementation(FName NewMode);
    virtual bool ServerAcknowledgePossession_Validate(APawn* P);
    virtual void ServerAcknowledgePossession_Implementation(APawn* P);
    virtual void ClientReceiveLocalizedMessage_Implementation(UClass* Message, int32 Switch,
                                                              APlayerState* RelatedPlayerState_1,
                                                              APlayerState* RelatedPlayerState_2,
                                                              UObject* OptionalObject);
    virtual void ClientRetryClientRestart_Implementation(APawn* NewPawn);
    virtual void ClientWasKicked_Implementation(const FText& KickReason);
    virtual void ClientUpdateLevelStreamingStatus_Implementation(FName PackageName, bool bNewShouldBeLoaded,
                                                                 bool bNewShouldBeVisible, bool bNewShouldBlockOnLoad,
                                                                 int32 LODIndex);
    virtual void ClientTravelInternal_Implementation(const FString& URL, uint8 TravelType, bool bSeamless,
                                                     FGuid MapPackageGuid);
    virtual void ClientStopForceFeedback_Implementation(UObject* ForceFeedbackEffect, FName Tag);
    virtual void ClientPlayForceFeedback_Implementation(UObject* ForceFeedbackEffect, bool bLooping, FName Tag);
    virtual void ClientStopCameraShake_Implementation(UClass* Shake);
    virtual void ClientStopCameraAnim_Implementation(UObject* AnimToStop);
    virtual void ClientClearCameraLensEffects_Implementation();
    virtual void ClientSpawnCameraLensEffect_Implementation(UClass* LensEffectEmitterClass);
    virtual void ClientSetViewTarget_Implementation(AActor* A, FViewTargetTransitionParams TransitionParams);
    virtual void ClientSetHUD_Implementation(UClass* NewHUDClass);
    virtual void ClientSetForceMipLevelsToBeResident_Implementation(UObject* Material, float ForceDuration,
                                                                    int32 CinematicTextureGroups);
    virtual void ClientSetCinematicMode_Implementation(bool bInCinematicMode, bool bAffectsMovement,
                                                       bool bAffectsTurning, bool bAffectsHUD);
    virtual void ClientSetCameraMode_Implementation(FName NewCamMode);
    virtual void ClientSetCameraFade_Implementation(bool bEnableFading, FColor FadeColor, FVector2D FadeAlpha,
                                                    float FadeTime, bool bFadeAudio);
    virtual void ClientSetBlockOnAsyncLoading_Implementation();
    virtual void ClientRestart_Implementation(APawn* NewPawn);
    virtual void ClientReset_Implementation();
    virtual void ClientPrestreamTextures_Implementation(AActor* ForcedActor, float ForceDuration,
                                                        bool bEnableStreaming, int32 CinematicTextureGroups);
    virtual void ClientPrepareMapChange_Implementation(FName LevelName, bool bFirst, bool bLast);
    virtual void ClientPlaySoundAtLocation_Implementation(UObject* Sound, FVector Location, float VolumeMultiplier,
                                                          float PitchMultiplier);
    virtual void ClientPlaySound_Implementation(UObject* Sound, float VolumeMultiplier, float PitchMultiplier);
    virtual void ClientPlayCameraShake_Implementation(UClass* Shake, float Scale, uint8 PlaySpace,
                                                      FRotator UserPlaySpaceRot);
    virtual void ClientPlayCameraAnim_Implementation(UObject* AnimToPlay, float Scale, float Rate, float BlendInTime,
                                                     float BlendOutTime, bool bLoop, bool bRandomStartTime,
                                                     uint8 Space, FRotator CustomPlaySpace);
    virtual void ClientMessage_Implementation(const FString& S, FName Type, float MsgLifeTime);
    virtual void ClientIgnoreMoveInput_Implementation(bool bIgnore);
    virtual void ClientIgnoreLookInput_Implementation(bool bIgnore);
    virtual void ClientGotoState_Implementation(FName NewState);
    virtual void ClientGameEnded_Implementation(AActor* EndGameFocus, bool bIsWinner);
    virtual void ClientForceGarbageCollection_Implementation();
    virtual void ClientCommitMapChange_Implementation();
    virtual void ClientCapBandwidth_Implementation(int32 Cap);
    virtual void ClientCancelPendingMapChange_Implementation();
    virtual void ClientUnmutePlayer_Implementation(FUniqueNetIdRepl PlayerId);
    virtual void ClientMutePlayer_Implementation(FUniqueNetIdRepl PlayerId);
    virtual bool ServerUnmutePlayer_Validate(FUniqueNetIdRepl PlayerId);
    virtual void ServerUnmutePlayer_Implementation(FUniqueNetIdRepl PlayerId);
    virtual bool ServerMutePlayer_Validate(FUniqueNetIdRepl PlayerId);
    virtual void ServerMutePlayer_Implementation(FUniqueNetIdRepl PlayerId);
    virtual void ClientVoiceHandshakeComplete_Implementation();
    virtual void ClientEnableNetworkVoice_Implementation(bool bEnable);
    virtual void ClientRepObjRef_Implementation(UObject* Object);
    virtual void ClientReturnToMainMenu_Implementation(const FString& ReturnReason);
    // Final procedures: bodies and validations are not overridable.
    void ClientAddTextureStreamingLoc_Implementation(FVector InLoc, float Duration, bool bOverrideLocation);
    void ClientFlushLevelStreaming_Implementation();
    bool ServerNotifyLoadedWorld_Validate(FName WorldPackageName);
    void ServerNotifyLoadedWorld_Implementation(FName WorldPackageName);
    bool ServerUpdateLevelVisibility_Validate(FName PackageName, bool bIsVisible);
    void ServerUpdateLevelVisibility_Implementation(FName PackageName, bool bIsVisible);

    // ---- operations added by the controller (PlayerController.cpp) ----
    virtual void EnableCheats();
    // Hook for derived controllers: the inactive freeze ended.
    virtual void EndFreezePeriod() {}
    virtual bool RequestPause(bool bPause, FCanUnpause CanUnpauseDelegate = FCanUnpause());
    virtual void Pause();
    virtual void SetName(const FString& S);
    // Hooks for derived controllers.
    virtual void OnEnterPlayingState() {}
    virtual void OnLeavePlayingState();
    virtual void StartFire(uint8 FireModeNum = 0);
    virtual void RetryClientRestartThrottled();
    virtual void CheckClientPossessionThrottled();
    // Hook: the client could not make the actor of ActorChannel.
    virtual void OnActorChannelFailure(UActorChannel* ActorChannel);
    // Attaches Player (a local player or a connection) to this controller.
    virtual void AttachPlayer(UObject* InPlayer);
    // A placed pawn waiting for LocalPlayer's index is possessed (the first one).
    void PossessWaitingPawn(ULocalPlayer* LocalPlayer);
    virtual void CreateCameraManager();
    virtual void DestroySilentAudioComponents();
    virtual void CreateCheatManager(bool bForce);
    virtual void CreateDefaultHUD();
    virtual void ReleaseViewportWidgets() {}
    virtual void ConfirmPossession(APawn* InPawn);
    virtual void DestroyPawnOnLeave();
    virtual void ReportPing(float Ping);
    virtual bool IsReadyToRestart();
    // Hook: the game state's game mode class replicated.
    virtual void OnGameModeClassReceived(UClass* GameModeClass) {}
    virtual bool CheckClientDataAcknowledged(APawn* InPawn, float TimeStamp);
    virtual void BecomeSpectatorOnly();
    virtual bool CanUnpauseByDefault();
    virtual void ChangeViewTarget(AActor* NewViewTarget,
                                  FViewTargetTransitionParams TransitionParams = FViewTargetTransitionParams());
    virtual void AutoSelectViewTarget(AActor* NewViewTarget);
    virtual void OnSpectatorClassReceived(UClass* SpectatorClass);
    virtual FVector GetFocalLocation() const;
    virtual void OnEnterSpectatingState();
    virtual void OnLeaveSpectatingState();
    virtual void AssignSpectatorPawn(ASpectatorPawn* NewSpectatorPawn);
    virtual ASpectatorPawn* CreateSpectatorPawn();
    virtual void RemoveSpectatorPawn();
    virtual void StoreSpawnLocation(const FVector& Location);
    virtual void OnPlayerAttached();
    virtual void SetupInputSystem();
    virtual bool IsRespawnFrozen() const;
    virtual void RestoreCameraMode();
    virtual void ResetIgnoreInputFlags();
    virtual void CreateInactiveStateInputComponent();
    virtual void AddPitchInput(float Val);
    virtual void AddYawInput(float Val);
    virtual void AddRollInput(float Val);
    virtual bool IsMoveInputIgnored() const;
    virtual bool IsLookInputIgnored() const;

    // Net speed for this player: at least 1800, at most the driver's MaxClientRate.
    void ApplyNetSpeed(int32 Speed);
    // Index of this player among the players sharing a machine or connection.
    bool GetSplitscreenIndex(int32& OutIndex) const;
    bool IsFirstLocalPlayer() const;
    // Whether the client of this controller has loaded the controller's world: its connection
    // was told that world's package; true for a controller without a connection.
    bool HasClientLoadedCurrentWorld();
    bool HasClientLoadedWorld() { return HasClientLoadedCurrentWorld(); }
    APawn* GetControlledOrSpectator() const;
    ULocalPlayer* GetLocalPlayer() const;

    // ---- travel and map changes (PlayerControllerTravel.cpp) ----
    // Asks the owning client to travel to URL. A seamless relative travel counts in
    // SeamlessTravelCount (16 bits, wrapping) before ClientTravelInternal is sent.
    virtual void ClientTravel(const FString& URL, ETravelType TravelType, bool bSeamless, FGuid MapPackageGuid);
    // The controller is about to travel to PendingURL; nothing in the base.
    virtual void BeforeClientTravel(const FString& PendingURL, ETravelType TravelType, bool bIsSeamlessTravel) {}
    // A seamless travel loaded the world of WorldPackageName: the view returns to the
    // controller, which starts at the world's first player start.
    virtual void HandleWorldLoaded(FName WorldPackageName, bool bFinalDest);
    // Appends the actors that travel with this controller: its HUD and camera manager.
    virtual void CollectSeamlessTravelActors(bool bToTransition, TArray<AActor*>& ActorList);
    // This controller is replaced after a seamless travel by NewPC; nothing in the base.
    virtual void OnSeamlessTravelTo(APlayerController* NewPC) {}
    // This controller replaces OldPC after a seamless travel: it takes over OldPC's player
    // state values, and OldPC's player state goes.
    virtual void OnSeamlessTravelFrom(APlayerController* OldPC);
    // Hands PendingMapChangeLevels to the world's map change, or retries every 0.01 s while an
    // earlier change is still being prepared.
    virtual void PrepareMapChangeWhenReady();

    // ---- input (PlayerControllerInput.cpp) ----
    // Touch indices the controller tracks a component for (0-10).
    static constexpr int32 MaxTouchIndices = 11;
    // Pushed input components, lowest priority first; stale entries are dropped where met.
    TArray<TWeakObjectPtr<UInputComponent>> InputComponentStack;
    // The component under the mouse cursor while mouse-over events are on.
    TWeakObjectPtr<UPrimitiveComponent> HoveredPrimitive;
    // The component under each finger while touch events are on.
    TWeakObjectPtr<UPrimitiveComponent> TouchedPrimitives[MaxTouchIndices];

    // Input on or off for this controller (PlayerController: this one or null).
    void EnableInput(APlayerController* PlayerController) override;
    void DisableInput(APlayerController* PlayerController) override;
    // Makes InputComponent ("PC_InputComponent0") when the controller has none.
    virtual void CreateInputComponent();
    // Binds "Spectator_Turn" to AddYawInput and "Spectator_LookUp" to AddPitchInput.
    virtual void BindInactiveStateAxes(UInputComponent* InInputComponent);
    // Inserts the component above the live entries of lower or equal priority (an earlier
    // entry of it is removed first); null is ignored.
    void AddInputComponentToStack(UInputComponent* InInputComponent);
    // Removes the component's entry and clears its binding values; false when it had none.
    bool RemoveInputComponentFromStack(UInputComponent* InInputComponent);
    // The frame's input stack, lowest priority first: the pawn's components, the level
    // scripts', the controller's own, then the pushed ones.
    virtual void GatherInputStack(TArray<UInputComponent*>& OutInputStack);
    // Gathers the stack and has the player input evaluate it.
    virtual void RunInputStack(float DeltaTime, bool bGamePaused);
    // Around the player input's evaluation: nothing before; after, the look input gathered
    // is dropped while look input is ignored.
    virtual void BeforeInputProcessing(float DeltaTime, bool bGamePaused) {}
    virtual void AfterInputProcessing(float DeltaTime, bool bGamePaused);
    // The frame's input: the player input's tick, mouse-over and touch-over traces of a local
    // player, then the input stack.
    virtual void TickInput(float DeltaTime, bool bGamePaused);
    // Entry points of the game viewport. Each answers whether the input was handled.
    virtual bool HandleKey(FKey Key, EInputEvent EventType, float AmountDepressed, bool bGamepad = false);
    virtual bool HandleAxis(FKey Key, float Delta, float DeltaTime, int32 NumSamples = 1, bool bGamepad = false);
    // Touch indices from MaxTouchIndices on are refused with a log line.
    virtual bool RouteTouch(uint32 Handle, ETouchType::Type Type, const FVector2D& TouchLocation,
                            FDateTime DeviceTimestamp = FDateTime(), uint32 TouchpadIndex = 0);
    virtual bool HandleMotion(const FVector& Tilt, const FVector& RotationRate, const FVector& Gravity,
                              const FVector& Acceleration);
    // The player input releases every pressed key.
    virtual void FlushHeldKeys();
    // Shows the touch joystick of a touch platform.
    virtual void CreateTouchInterface();
    // Line traces from a screen position into the world (false over a HUD hit box that takes
    // input, or without a local player's view): by channel, by a trace type converted to its
    // channel, or by object types.
    bool TraceAtScreenPosition(const FVector2D& ScreenPosition, ECollisionChannel TraceChannel, bool bTraceComplex,
                               FHitResult& HitResult) const;
    bool TraceAtScreenPosition(const FVector2D& ScreenPosition, uint8 TraceType, bool bTraceComplex,
                               FHitResult& HitResult) const;
    bool TraceAtScreenPosition(const FVector2D& ScreenPosition, const TArray<uint8>& ObjectTypes, bool bTraceComplex,
                               FHitResult& HitResult) const;
    bool IsMouseCursorShown() const { return bShowMouseCursor; }
    // CurrentMouseCursor while the cursor is shown, else EMouseCursor::None.
    uint8 GetCurrentCursorShape() const;

    // ---- the world tick's camera step ----
    // Updates the controller's camera manager for the frame.
    virtual void UpdateCameraManager(float DeltaSeconds);
    // Whether the controller ticks fully while the world is paused.
    virtual bool ShouldPerformFullTickWhenPaused() const { return bFullTickWhenPaused; }

    // ---- frame update, rotation and view (PlayerControllerFrame.cpp) ----
    // The actor tick: a paused frame only ticks input; otherwise the machine that drives the
    // player runs TickPlayer and follows a spectated pawn's view rotation, and a server keeps a
    // remote client's stale movement and spectated view rotation in check.
    void TickActor(float DeltaTime, ELevelTickType TickType, FActorTickFunction& ThisTickFunction) override;
    // The player's view point: the camera cache once filled, else the view target's root (the
    // eyes view point when the view target is missing).
    void GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const override;
    // The pawn's (else the spectator's) eyes; without either the camera or spawn location with
    // the control rotation.
    void GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const override;
    // As a view target: the focal location and the control rotation; other fields unchanged.
    void ComputeCameraView(float DeltaTime, FMinimalViewInfo& OutResult) override;
    // The local player's share of the tick: input, state checks and rotation.
    virtual void TickPlayer(float DeltaSeconds);
    // Turns the control rotation by the frame's look input through the camera manager.
    virtual void ApplyRotationInput(float DeltaSeconds);
    // Eases SmoothedTargetViewRotation towards TargetViewRotation, axis by axis.
    virtual void BlendTargetViewRotation(APawn* ViewTargetPawn, float DeltaSeconds);
    // Client: at most one spectator location report per 0.25 s of world time while spectating.
    void SyncSpectatorStateThrottled();
    // The first auto-activating camera for this controller's index in the world's list.
    virtual ACameraActor* FindAutoActivateCamera() const;
    // The next player state (Direction +1 or -1) whose controller has a pawn and may be
    // spectated, wrapping once around the game state's list.
    virtual APlayerState* FindNextViewablePlayer(int32 Direction);
    virtual void CycleViewedPlayer(int32 Direction);
    virtual void ChangeCameraMode(FName NewCamMode);
    // Where the audio listener is: the override, else the player's view point.
    virtual void GetListenerPlacement(FVector& OutLocation, FVector& OutFrontDir, FVector& OutRightDir);
    // Adds the primitive ids of the registered primitives of HiddenActors (and of primitives attached
    // directly to them); null entries are dropped from the list.
    void CollectHiddenComponents(const FVector& ViewLocation, TSet<uint64>& HiddenComponents);
    // Hooks around CollectHiddenComponents; nothing in the base.
    virtual void BeforeHiddenComponentsBuilt(const FVector& ViewLocation) {}
    virtual void AfterHiddenComponentsBuilt(const FVector& ViewLocation, TSet<uint64>& HiddenComponents) {}
    UObject* GetDirectorTrack() const { return ControllingDirTrackInst; }
    // A simulating track keeps the client's own view target against the server's.
    void SetDirectorTrack(UObject* Track, bool bSimulateViewTarget);
    virtual void OnDirectorControlChanged(bool bNowControlling, AActor* CinematicActor);
    // The audio listener override.
    bool bListenerOverridden = false;
    TWeakObjectPtr<USceneComponent> ListenerAttachComponent;
    FVector ListenerLocationOffset = FVector(0.f, 0.f, 0.f);
    FRotator ListenerRotationOffset = FRotator(0.f, 0.f, 0.f);

    // ---- script-callable functions and console commands ----
    // Console commands.
    virtual void Camera(FName NewMode);
    virtual void ConsoleKey(FKey Key);
    virtual void FOV(float NewFOV);
    virtual void LocalTravel(const FString& URL);
    virtual void RestartLevel();
    virtual void SendToConsole(const FString& Command);
    virtual void SwitchLevel(const FString& URL);
    virtual void ToggleSpeaking(bool bInSpeaking);
    // Overridable script functions.
    virtual void ActivateTouchInterface(UObject* NewTouchInterface);
    virtual void SetCinematicMode(bool bInCinematicMode, bool bHidePlayer, bool bAffectsHUD, bool bAffectsMovement,
                                  bool bAffectsTurning);
    virtual void SetIgnoreLookInput(bool bNewLookInput);
    virtual void SetIgnoreMoveInput(bool bNewMoveInput);
    virtual void SetViewTargetWithBlend(AActor* NewViewTarget, float BlendTime, uint8 BlendFunc, float BlendExp,
                                        bool bLockOutgoing);
    virtual void SetVirtualJoystickVisibility(bool bVisible);
    // Applies an input mode to the pending UI reply and the local player's viewport client.
    void ApplyInputMode(const FInputModeDataBase& InData);
    // Cinematic mode adds at most one to each input-block counter and removes what it added.
    void ApplyCinematicInputBlock(bool bOn, bool bAffectsMovement, bool bAffectsTurning);
    // Fixed script functions.
    void ClearAudioListenerOverride();
    // The script form of ClientTravel: TravelType is an ETravelType value.
    void ClientTravelFromScript(const FString& URL, uint8 TravelType, bool bSeamless, FGuid MapPackageGuid);
    bool DeprojectMousePositionToWorld(FVector& WorldLocation, FVector& WorldDirection) const;
    bool DeprojectScreenPositionToWorld(float ScreenX, float ScreenY, FVector& WorldLocation,
                                        FVector& WorldDirection) const;
    AHUD* GetHUD() const { return MyHUD; }
    bool GetHitResultUnderCursor(uint8 TraceChannel, bool bTraceComplex, FHitResult& HitResult) const;
    bool GetHitResultUnderCursorByChannel(uint8 TraceChannel, bool bTraceComplex, FHitResult& HitResult) const;
    bool GetHitResultUnderCursorForObjects(const TArray<uint8>& ObjectTypes, bool bTraceComplex,
                                           FHitResult& HitResult) const;
    bool GetHitResultUnderFinger(uint8 FingerIndex, uint8 TraceChannel, bool bTraceComplex,
                                 FHitResult& HitResult) const;
    bool GetHitResultUnderFingerByChannel(uint8 FingerIndex, uint8 TraceChannel, bool bTraceComplex,
                                          FHitResult& HitResult) const;
    bool GetHitResultUnderFingerForObjects(uint8 FingerIndex, const TArray<uint8>& ObjectTypes, bool bTraceComplex,
                                           FHitResult& HitResult) const;
    float GetInputAnalogKeyState(FKey Key) const;
    void GetInputAnalogStickState(uint8 WhichStick, float& StickX, float& StickY) const;
    float GetInputKeyTimeDown(FKey Key) const;
    void GetInputMotionState(FVector& Tilt, FVector& RotationRate, FVector& Gravity, FVector& Acceleration) const;
    void GetInputMouseDelta(float& DeltaX, float& DeltaY) const;
    void GetInputTouchState(uint8 FingerIndex, float& LocationX, float& LocationY, bool& bIsCurrentlyPressed) const;
    FVector GetInputVectorKeyState(FKey Key) const;
    bool GetMousePosition(float& LocationX, float& LocationY) const;
    void GetViewportSize(int32& SizeX, int32& SizeY) const;
    bool IsInputKeyDown(FKey Key) const;
    void PlayDynamicForceFeedback(float Intensity, float Duration, bool bAffectsLeftLarge, bool bAffectsLeftSmall,
                                  bool bAffectsRightLarge, bool bAffectsRightSmall, uint8 Action,
                                  FLatentActionInfo LatentInfo);
    bool ProjectWorldLocationToScreen(FVector WorldLocation, FVector2D& ScreenLocation) const;
    void SetAudioListenerOverride(USceneComponent* AttachToComponent, FVector Location, FRotator Rotation);
    bool WasInputKeyJustPressed(FKey Key) const;
    bool WasInputKeyJustReleased(FKey Key) const;

    // ---- voice mutes (PlayerMuteList.cpp) ----
    // Whom this player does not hear, and whether the server finished the voice handshake.
    FPlayerMuteList VoiceMutes;
    // Whether PlayerId is in VoiceMutes' PacketFilter.
    virtual bool IsTalkerMuted(const FUniqueNetId& PlayerId) const;

private:
    // Packs the arguments of a procedure into its parameter block and dispatches its reflected
    // function: sent over the network or run here, as the actor's call routing decides.
    template <class... A>
    void SendProcedure(const TCHAR* Name, const A&... Args);
};
