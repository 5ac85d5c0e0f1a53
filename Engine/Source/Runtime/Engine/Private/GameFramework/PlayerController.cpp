#include "GameFramework/PlayerController.h"

#include "UObject/ReflectionTraits.h"

FName APlayerController::NAME_Playing()
{
    return FName();
}

FName APlayerController::NAME_Spectating()
{
    return FName();
}

FName APlayerController::NAME_Inactive()
{
    return FName();
}

void APlayerController::PostLoad()
{
    Super::PostLoad();
}

void APlayerController::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    Super::GetLifetimeReplicatedProps(OutLifetimeProps);
}

void APlayerController::CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    Super::CollectLifetimeReplicatedProperties(OutLifetimeProps);
}

float APlayerController::ComputeNetPriority(const FVector& ViewPos, const FVector& ViewDir, APlayerController* Viewer, UActorChannel* InChannel, float Time, bool bLowBandwidth)
{
    return Super::ComputeNetPriority(ViewPos, ViewDir, Viewer, InChannel, Time, bLowBandwidth);
}

bool APlayerController::IsNetRelevantFor(APlayerController* RealViewer, AActor* Viewer, const FVector& SrcLocation)
{
    return Super::IsNetRelevantFor(RealViewer, Viewer, SrcLocation);
}

void APlayerController::PostInitializeComponents()
{
    Super::PostInitializeComponents();
}

void APlayerController::EndPlay(EEndPlayReason EndPlayReason)
{
    Super::EndPlay(EndPlayReason);
}

void APlayerController::Destroyed()
{
    Super::Destroyed();
}

void APlayerController::Reset()
{
    Super::Reset();
}

UNetConnection* APlayerController::GetNetConnection()
{
    return Super::GetNetConnection();
}


void APlayerController::SwitchState(FName NewState)
{
}

void APlayerController::AssignPawn(APawn* InPawn)
{
}

void APlayerController::Possess(APawn* aPawn)
{
}

void APlayerController::UnPossess()
{
}

AActor* APlayerController::GetViewTarget() const
{
    return nullptr;
}

bool APlayerController::IsLocalPlayerController() const
{
    return false;
}

bool APlayerController::IsLocalController() const
{
    return false;
}

void APlayerController::ReleasePlayerState()
{
}

void APlayerController::OnGameEnded(AActor* EndGameFocus, bool bIsWinner)
{
}

void APlayerController::OnPawnSpawnFailed()
{
}

void APlayerController::OnEnterInactiveState()
{
}

void APlayerController::SetInitialLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation)
{
}

void APlayerController::WriteNewActorHeader(FOutBunch& Bunch)
{
}

void APlayerController::HandleActorChannelOpen(FInBunch& Bunch, UNetConnection* Connection)
{
}

void APlayerController::FlagForSingleNetUpdate(AActor* Target)
{
}

FString APlayerController::GetRemoteAddress() const
{
    return FString();
}

void APlayerController::SendMovementCorrection()
{
}

void APlayerController::ClientAddTextureStreamingLoc(FVector InLoc, float Duration, bool bOverrideLocation)
{
}

void APlayerController::ClientCancelPendingMapChange()
{
}

void APlayerController::ClientCapBandwidth(int32 Cap)
{
}

void APlayerController::ClientClearCameraLensEffects()
{
}

void APlayerController::ClientCommitMapChange()
{
}

void APlayerController::ClientEnableNetworkVoice(bool bEnable)
{
}

void APlayerController::ClientFlushLevelStreaming()
{
}

void APlayerController::ClientForceGarbageCollection()
{
}

void APlayerController::ClientGameEnded(AActor* EndGameFocus, bool bIsWinner)
{
}

void APlayerController::ClientGotoState(FName NewState)
{
}

void APlayerController::ClientIgnoreLookInput(bool bIgnore)
{
}

void APlayerController::ClientIgnoreMoveInput(bool bIgnore)
{
}

void APlayerController::ClientMessage(const FString& S, FName Type, float MsgLifeTime)
{
}

void APlayerController::ClientMutePlayer(FUniqueNetIdRepl PlayerId)
{
}

void APlayerController::ClientPlayCameraAnim(UObject* AnimToPlay, float Scale, float Rate, float BlendInTime, float BlendOutTime, bool bLoop, bool bRandomStartTime, uint8 Space, FRotator CustomPlaySpace)
{
}

void APlayerController::ClientPlayCameraShake(UClass* Shake, float Scale, uint8 PlaySpace, FRotator UserPlaySpaceRot)
{
}

void APlayerController::ClientPlayForceFeedback(UObject* ForceFeedbackEffect, bool bLooping, FName Tag)
{
}

void APlayerController::ClientPlaySound(UObject* Sound, float VolumeMultiplier, float PitchMultiplier)
{
}

void APlayerController::ClientPlaySoundAtLocation(UObject* Sound, FVector Location, float VolumeMultiplier, float PitchMultiplier)
{
}

void APlayerController::ClientPrepareMapChange(FName LevelName, bool bFirst, bool bLast)
{
}

void APlayerController::ClientPrestreamTextures(AActor* ForcedActor, float ForceDuration, bool bEnableStreaming, int32 CinematicTextureGroups)
{
}

void APlayerController::ClientReceiveLocalizedMessage(UClass* Message, int32 Switch, APlayerState* RelatedPlayerState_1, APlayerState* RelatedPlayerState_2, UObject* OptionalObject)
{
}

void APlayerController::ClientRepObjRef(UObject* Object)
{
}

void APlayerController::ClientReset()
{
}

void APlayerController::ClientRestart(APawn* NewPawn)
{
}

void APlayerController::ClientRetryClientRestart(APawn* NewPawn)
{
}

void APlayerController::ClientReturnToMainMenu(const FString& ReturnReason)
{
}

void APlayerController::ClientSetBlockOnAsyncLoading()
{
}

void APlayerController::ClientSetCameraFade(bool bEnableFading, FColor FadeColor, FVector2D FadeAlpha, float FadeTime, bool bFadeAudio)
{
}

void APlayerController::ClientSetCameraMode(FName NewCamMode)
{
}

void APlayerController::ClientSetCinematicMode(bool bInCinematicMode, bool bAffectsMovement, bool bAffectsTurning, bool bAffectsHUD)
{
}

void APlayerController::ClientSetForceMipLevelsToBeResident(UObject* Material, float ForceDuration, int32 CinematicTextureGroups)
{
}

void APlayerController::ClientSetHUD(UClass* NewHUDClass)
{
}

void APlayerController::ClientSetViewTarget(AActor* A, FViewTargetTransitionParams TransitionParams)
{
}

void APlayerController::ClientSpawnCameraLensEffect(UClass* LensEffectEmitterClass)
{
}

void APlayerController::ClientStopCameraAnim(UObject* AnimToStop)
{
}

void APlayerController::ClientStopCameraShake(UClass* Shake)
{
}

void APlayerController::ClientStopForceFeedback(UObject* ForceFeedbackEffect, FName Tag)
{
}

void APlayerController::ClientTeamMessage(APlayerState* SenderPlayerState, const FString& S, FName Type, float MsgLifeTime)
{
}

void APlayerController::ClientTravelInternal(const FString& URL, uint8 TravelType, bool bSeamless, FGuid MapPackageGuid)
{
}

void APlayerController::ClientUnmutePlayer(FUniqueNetIdRepl PlayerId)
{
}

void APlayerController::ClientUpdateLevelStreamingStatus(FName PackageName, bool bNewShouldBeLoaded, bool bNewShouldBeVisible, bool bNewShouldBlockOnLoad, int32 LODIndex)
{
}

void APlayerController::ClientVoiceHandshakeComplete()
{
}

void APlayerController::ClientWasKicked(const FText& KickReason)
{
}

void APlayerController::ServerAcknowledgePossession(APawn* P)
{
}

void APlayerController::ServerCamera(FName NewMode)
{
}

void APlayerController::ServerChangeName(const FString& S)
{
}

void APlayerController::ServerCheckClientPossession()
{
}

void APlayerController::ServerMutePlayer(FUniqueNetIdRepl PlayerId)
{
}

void APlayerController::ServerNotifyLoadedWorld(FName WorldPackageName)
{
}

void APlayerController::ServerPause()
{
}

void APlayerController::ServerRestartPlayer()
{
}

void APlayerController::ServerSetSpectatorLocation(FVector NewLoc)
{
}

void APlayerController::ServerShortTimeout()
{
}

void APlayerController::ServerToggleAILogging()
{
}

void APlayerController::ServerUnmutePlayer(FUniqueNetIdRepl PlayerId)
{
}

void APlayerController::ServerUpdateCamera(FVector_NetQuantize CamLoc, int32 CamPitchAndYaw)
{
}

void APlayerController::ServerUpdateLevelVisibility(FName PackageName, bool bIsVisible)
{
}

void APlayerController::ServerVerifyViewTarget()
{
}

void APlayerController::ServerViewNextPlayer()
{
}

void APlayerController::ServerViewPrevPlayer()
{
}

void APlayerController::ServerViewSelf(FViewTargetTransitionParams TransitionParams)
{
}

bool APlayerController::ServerToggleAILogging_Validate()
{
    return false;
}

void APlayerController::ServerToggleAILogging_Implementation()
{
}

void APlayerController::ClientTeamMessage_Implementation(APlayerState* SenderPlayerState, const FString& S, FName Type, float MsgLifeTime)
{
}

bool APlayerController::ServerViewSelf_Validate(FViewTargetTransitionParams TransitionParams)
{
    return false;
}

void APlayerController::ServerViewSelf_Implementation(FViewTargetTransitionParams TransitionParams)
{
}

bool APlayerController::ServerViewPrevPlayer_Validate()
{
    return false;
}

void APlayerController::ServerViewPrevPlayer_Implementation()
{
}

bool APlayerController::ServerViewNextPlayer_Validate()
{
    return false;
}

void APlayerController::ServerViewNextPlayer_Implementation()
{
}

bool APlayerController::ServerVerifyViewTarget_Validate()
{
    return false;
}

void APlayerController::ServerVerifyViewTarget_Implementation()
{
}

bool APlayerController::ServerUpdateCamera_Validate(FVector_NetQuantize CamLoc, int32 CamPitchAndYaw)
{
    return false;
}

void APlayerController::ServerUpdateCamera_Implementation(FVector_NetQuantize CamLoc, int32 CamPitchAndYaw)
{
}

bool APlayerController::ServerShortTimeout_Validate()
{
    return false;
}

void APlayerController::ServerShortTimeout_Implementation()
{
}

bool APlayerController::ServerCheckClientPossession_Validate()
{
    return false;
}

void APlayerController::ServerCheckClientPossession_Implementation()
{
}

bool APlayerController::ServerSetSpectatorLocation_Validate(FVector NewLoc)
{
    return false;
}

void APlayerController::ServerSetSpectatorLocation_Implementation(FVector NewLoc)
{
}

bool APlayerController::ServerRestartPlayer_Validate()
{
    return false;
}

void APlayerController::ServerRestartPlayer_Implementation()
{
}

bool APlayerController::ServerPause_Validate()
{
    return false;
}

void APlayerController::ServerPause_Implementation()
{
}

bool APlayerController::ServerChangeName_Validate(const FString& S)
{
    return false;
}

void APlayerController::ServerChangeName_Implementation(const FString& S)
{
}

bool APlayerController::ServerCamera_Validate(FName NewMode)
{
    return false;
}

void APlayerController::ServerCamera_Implementation(FName NewMode)
{
}

bool APlayerController::ServerAcknowledgePossession_Validate(APawn* P)
{
    return false;
}

void APlayerController::ServerAcknowledgePossession_Implementation(APawn* P)
{
}

void APlayerController::ClientReceiveLocalizedMessage_Implementation(UClass* Message, int32 Switch, APlayerState* RelatedPlayerState_1, APlayerState* RelatedPlayerState_2, UObject* OptionalObject)
{
}

void APlayerController::ClientRetryClientRestart_Implementation(APawn* NewPawn)
{
}

void APlayerController::ClientWasKicked_Implementation(const FText& KickReason)
{
}

void APlayerController::ClientUpdateLevelStreamingStatus_Implementation(FName PackageName, bool bNewShouldBeLoaded, bool bNewShouldBeVisible, bool bNewShouldBlockOnLoad, int32 LODIndex)
{
}

void APlayerController::ClientTravelInternal_Implementation(const FString& URL, uint8 TravelType, bool bSeamless, FGuid MapPackageGuid)
{
}

void APlayerController::ClientStopForceFeedback_Implementation(UObject* ForceFeedbackEffect, FName Tag)
{
}

void APlayerController::ClientPlayForceFeedback_Implementation(UObject* ForceFeedbackEffect, bool bLooping, FName Tag)
{
}

void APlayerController::ClientStopCameraShake_Implementation(UClass* Shake)
{
}

void APlayerController::ClientStopCameraAnim_Implementation(UObject* AnimToStop)
{
}

void APlayerController::ClientClearCameraLensEffects_Implementation()
{
}

void APlayerController::ClientSpawnCameraLensEffect_Implementation(UClass* LensEffectEmitterClass)
{
}

void APlayerController::ClientSetViewTarget_Implementation(AActor* A, FViewTargetTransitionParams TransitionParams)
{
}

void APlayerController::ClientSetHUD_Implementation(UClass* NewHUDClass)
{
}

void APlayerController::ClientSetForceMipLevelsToBeResident_Implementation(UObject* Material, float ForceDuration, int32 CinematicTextureGroups)
{
}

void APlayerController::ClientSetCinematicMode_Implementation(bool bInCinematicMode, bool bAffectsMovement, bool bAffectsTurning, bool bAffectsHUD)
{
}

void APlayerController::ClientSetCameraMode_Implementation(FName NewCamMode)
{
}

void APlayerController::ClientSetCameraFade_Implementation(bool bEnableFading, FColor FadeColor, FVector2D FadeAlpha, float FadeTime, bool bFadeAudio)
{
}

void APlayerController::ClientSetBlockOnAsyncLoading_Implementation()
{
}

void APlayerController::ClientRestart_Implementation(APawn* NewPawn)
{
}

void APlayerController::ClientReset_Implementation()
{
}

void APlayerController::ClientPrestreamTextures_Implementation(AActor* ForcedActor, float ForceDuration, bool bEnableStreaming, int32 CinematicTextureGroups)
{
}

void APlayerController::ClientPrepareMapChange_Implementation(FName LevelName, bool bFirst, bool bLast)
{
}

void APlayerController::ClientPlaySoundAtLocation_Implementation(UObject* Sound, FVector Location, float VolumeMultiplier, float PitchMultiplier)
{
}

void APlayerController::ClientPlaySound_Implementation(UObject* Sound, float VolumeMultiplier, float PitchMultiplier)
{
}

void APlayerController::ClientPlayCameraShake_Implementation(UClass* Shake, float Scale, uint8 PlaySpace, FRotator UserPlaySpaceRot)
{
}

void APlayerController::ClientPlayCameraAnim_Implementation(UObject* AnimToPlay, float Scale, float Rate, float BlendInTime, float BlendOutTime, bool bLoop, bool bRandomStartTime, uint8 Space, FRotator CustomPlaySpace)
{
}

void APlayerController::ClientMessage_Implementation(const FString& S, FName Type, float MsgLifeTime)
{
}

void APlayerController::ClientIgnoreMoveInput_Implementation(bool bIgnore)
{
}

void APlayerController::ClientIgnoreLookInput_Implementation(bool bIgnore)
{
}

void APlayerController::ClientGotoState_Implementation(FName NewState)
{
}

void APlayerController::ClientGameEnded_Implementation(AActor* EndGameFocus, bool bIsWinner)
{
}

void APlayerController::ClientForceGarbageCollection_Implementation()
{
}

void APlayerController::ClientCommitMapChange_Implementation()
{
}

void APlayerController::ClientCapBandwidth_Implementation(int32 Cap)
{
}

void APlayerController::ClientCancelPendingMapChange_Implementation()
{
}

void APlayerController::ClientUnmutePlayer_Implementation(FUniqueNetIdRepl PlayerId)
{
}

void APlayerController::ClientMutePlayer_Implementation(FUniqueNetIdRepl PlayerId)
{
}

bool APlayerController::ServerUnmutePlayer_Validate(FUniqueNetIdRepl PlayerId)
{
    return false;
}

void APlayerController::ServerUnmutePlayer_Implementation(FUniqueNetIdRepl PlayerId)
{
}

bool APlayerController::ServerMutePlayer_Validate(FUniqueNetIdRepl PlayerId)
{
    return false;
}

void APlayerController::ServerMutePlayer_Implementation(FUniqueNetIdRepl PlayerId)
{
}

void APlayerController::ClientVoiceHandshakeComplete_Implementation()
{
}

void APlayerController::ClientEnableNetworkVoice_Implementation(bool bEnable)
{
}

void APlayerController::ClientRepObjRef_Implementation(UObject* Object)
{
}

void APlayerController::ClientReturnToMainMenu_Implementation(const FString& ReturnReason)
{
}

void APlayerController::ClientAddTextureStreamingLoc_Implementation(FVector InLoc, float Duration, bool bOverrideLocation)
{
}

void APlayerController::ClientFlushLevelStreaming_Implementation()
{
}

bool APlayerController::ServerNotifyLoadedWorld_Validate(FName WorldPackageName)
{
    return false;
}

void APlayerController::ServerNotifyLoadedWorld_Implementation(FName WorldPackageName)
{
}

bool APlayerController::ServerUpdateLevelVisibility_Validate(FName PackageName, bool bIsVisible)
{
    return false;
}

void APlayerController::ServerUpdateLevelVisibility_Implementation(FName PackageName, bool bIsVisible)
{
}

void APlayerController::EnableCheats()
{
}

bool APlayerController::RequestPause(bool bPause, FCanUnpause CanUnpauseDelegate)
{
    return false;
}

void APlayerController::Pause()
{
}

void APlayerController::SetName(const FString& S)
{
}

void APlayerController::OnLeavePlayingState()
{
}

void APlayerController::StartFire(uint8 FireModeNum)
{
}

void APlayerController::RetryClientRestartThrottled()
{
}

void APlayerController::CheckClientPossessionThrottled()
{
}


void APlayerController::AttachPlayer(UObject* InPlayer)
{
}

void APlayerController::CreateCameraManager()
{
}

void APlayerController::DestroySilentAudioComponents()
{
}

void APlayerController::CreateCheatManager(bool bForce)
{
}

void APlayerController::CreateDefaultHUD()
{
}

void APlayerController::ConfirmPossession(APawn* InPawn)
{
}

void APlayerController::DestroyPawnOnLeave()
{
}

void APlayerController::ReportPing(float Ping)
{
}

bool APlayerController::IsReadyToRestart()
{
    return false;
}

bool APlayerController::CheckClientDataAcknowledged(APawn* InPawn, float TimeStamp)
{
    return false;
}

void APlayerController::BecomeSpectatorOnly()
{
}

bool APlayerController::CanUnpauseByDefault()
{
    return false;
}

void APlayerController::ChangeViewTarget(AActor* NewViewTarget, FViewTargetTransitionParams TransitionParams)
{
}

void APlayerController::AutoSelectViewTarget(AActor* NewViewTarget)
{
}

void APlayerController::OnSpectatorClassReceived(UClass* SpectatorClass)
{
}

FVector APlayerController::GetFocalLocation() const
{
    return FVector();
}

void APlayerController::OnEnterSpectatingState()
{
}

void APlayerController::OnLeaveSpectatingState()
{
}

void APlayerController::AssignSpectatorPawn(ASpectatorPawn* NewSpectatorPawn)
{
}

ASpectatorPawn* APlayerController::CreateSpectatorPawn()
{
    return nullptr;
}

void APlayerController::RemoveSpectatorPawn()
{
}

void APlayerController::StoreSpawnLocation(const FVector& Location)
{
}

void APlayerController::OnPlayerAttached()
{
}

void APlayerController::SetupInputSystem()
{
}

bool APlayerController::IsRespawnFrozen() const
{
    return false;
}

void APlayerController::RestoreCameraMode()
{
}

void APlayerController::ResetIgnoreInputFlags()
{
}

void APlayerController::CreateInactiveStateInputComponent()
{
}

void APlayerController::AddPitchInput(float Val)
{
}

void APlayerController::AddYawInput(float Val)
{
}

void APlayerController::AddRollInput(float Val)
{
}

bool APlayerController::IsMoveInputIgnored() const
{
    return false;
}

bool APlayerController::IsLookInputIgnored() const
{
    return false;
}

void APlayerController::ApplyNetSpeed(int32 Speed)
{
}

bool APlayerController::GetSplitscreenIndex(int32& OutIndex) const
{
    return false;
}

bool APlayerController::IsFirstLocalPlayer() const
{
    return false;
}


APawn* APlayerController::GetControlledOrSpectator() const
{
    return nullptr;
}

ULocalPlayer* APlayerController::GetLocalPlayer() const
{
    return nullptr;
}

void APlayerController::ClientTravel(const FString& URL, ETravelType TravelType, bool bSeamless, FGuid MapPackageGuid)
{
}

void APlayerController::UpdateCameraManager(float DeltaSeconds)
{
}


void APlayerController::SendProcedure(const TCHAR* Name)
{
}


APlayerController::APlayerController(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(APlayerController, UObject,
    VT_PROPERTY(Player, CPF_Transient))
