// The player controller's remote procedures, its replicated property and its network hooks.
//
// Every procedure is a reflected function of the class carrying the network flags. Its sending
// entry packs the arguments into the function's parameter block and dispatches it; the actor's
// call routing then sends it over the net driver or runs it here. The reflected function's native
// body is the procedure's `_Implementation`; a server procedure's thunk runs `_Validate` first
// and records "<name>_Validate" as the refusal when the check fails, so the receiving
// connection is closed and the body never runs.
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerInput.h"

#include "NativeCatalogues.h"

#include "Camera/PlayerCameraManager.h"
#include "Engine/ActorChannel.h"
#include "Engine/ChildConnection.h"
#include "Engine/Engine.h"
#include "Engine/LocalPlayer.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/World.h"
#include "GameFramework/CheatManager.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/HUD.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerState.h"
#include "GameFramework/SpectatorPawn.h"
#include "GameFramework/WorldSettings.h"
#include "Math/MathUtility.h"
#include "UObject/PackageName.h"
#include "Net/DataBunch.h"
#include "Net/RepLayout.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"

#include <new>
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
    // Function flags of the procedures beyond those Function.h names.
    constexpr uint32 ProcFinal = 0x00000001u;
    constexpr uint32 ProcScriptCallable = 0x04000000u;

    // Every client procedure's flags in the class table start from ClientProc and every server one
    // from ServerProc. The table then ORs reliability, FUNC_HasDefaults and the two local flags
    // onto them. Only ServerProc carries FUNC_NetValidate, which is what pairs a server procedure
    // with its _Validate method.
    constexpr uint32 ClientProc = FUNC_Net | FUNC_NetClient | FUNC_Event | FUNC_Public;
    constexpr uint32 ServerProc = FUNC_Net | FUNC_NetServer | FUNC_Event | FUNC_Public | FUNC_NetValidate;

    // Longest player name a client may ask for, as for joining players.
    constexpr int32 MaxPlayerNameLength = 20;

    // Accepts a name only when its comparison index lies in [0, Num) of the global name table and
    // that slot holds an entry. A name decoded from a client's bunch with a stray index therefore
    // fails validation instead of being looked up. Example: with 5000 entries, index -1 or 5000
    // returns false, and 4999 returns true only if its entry exists.
    bool IsValidNameTableEntry(FName Name)
    {
        const int32 Index = Name.GetComparisonIndex();
        return Index >= 0 && Index < FNameTable::Get().Num() && FNameTable::Get().GetEntry(Index) != nullptr;
    }
}

// ---------------------------------------------------------------- the sending side

template <class... A>
void APlayerController::SendProcedure(const TCHAR* Name, const A&... Args)
{
    // The procedure is found by its reflected name on each call. If a C++ method is renamed but
    // its table entry is not, the lookup fails here and the call only logs a warning.
    UFunction* Function = FindFunction(FName(Name));
    if (Function == nullptr)
    {
        VT_LOG(LogNet, Warning, TEXT("%s has no remote procedure %s"), *GetName(), Name);
        return;
    }
    // The largest parameter block of the class's procedures is well below this.
    alignas(16) uint8 Block[256];
    // The size is checked before anything is constructed in the block, so a function too large for
    // the 256 bytes only logs and sends nothing. The 16-byte alignment covers the vector and
    // struct types placed at the offsets reflection gives.
    if (Function->ParamBlockSize > sizeof(Block))
    {
        VT_LOG(LogNet, Error, TEXT("Parameters of %s do not fit the sending block"), Name);
        return;
    }
    // Zeroing the whole block means any byte not covered by an argument, such as padding between
    // parameters, reads as zero when the block is dispatched.
    FMemory::Memzero(Block, sizeof(Block));
    // Parms holds the first sizeof...(A) parameter properties in declaration order. The array gets
    // one slot when A is empty, because C++ does not allow an array of length zero.
    UProperty* Parms[sizeof...(A) > 0 ? sizeof...(A) : 1] = {};
    int32 Count = 0;
    // The walk takes fields from Children in order and stops at the first one that is not a
    // CPF_Parm property, or once it has one property per argument.
    for (UField* Field = Function->Children; Field != nullptr && Count < int32(sizeof...(A)); Field = Field->Next)
    {
        UProperty* Property = Cast<UProperty>(Field);
        if (Property == nullptr || !Property->HasAnyPropertyFlags(CPF_Parm))
        {
            break;
        }
        Parms[Count++] = Property;
    }
    // A count mismatch means the C++ signature and the reflected one differ, and sending would
    // place arguments at the wrong offsets. Example: three arguments against a function with two
    // parameters leaves Count at 2, which logs and sends nothing.
    if (Count != int32(sizeof...(A)))
    {
        VT_LOG(LogNet, Error, TEXT("Remote procedure %s takes %d parameters, not %d"), Name, Count,
               int32(sizeof...(A)));
        return;
    }
    // Index steps through Parms as the comma fold runs left to right. The k-th argument is
    // therefore copy-constructed in place at the k-th property's offset.
    int32 Index = 0;
    (void)Parms;
    ((new (Block + Parms[Index++]->Offset) A(Args)), ...);
    // The arguments stay alive in the block until ProcessEvent returns, because the dispatch reads
    // them from there. Only afterwards are they destroyed.
    ProcessEvent(Function, Block);
    // Index is reset so the second fold destroys each argument at the same offset where it was
    // built. This releases whatever types such as FString own.
    Index = 0;
    ((reinterpret_cast<A*>(Block + Parms[Index++]->Offset)->~A()), ...);
}

// #Name turns the method's identifier into the reflected function's name, so each wrapper stays
// tied to its table entry. __VA_OPT__ drops the comma for procedures that take no arguments.
#define VT_SEND_PROCEDURE(Name, ...) SendProcedure(TEXT(#Name) __VA_OPT__(,) __VA_ARGS__)

// Each wrapper only forwards its arguments, in signature order, to SendProcedure. Their order and
// types must match the parameter names listed for the same procedure in the class table at the
// end, since SendProcedure places arguments by the reflected parameter order.
void APlayerController::ClientAddTextureStreamingLoc(FVector InLoc, float Duration, bool bOverrideLocation)
{
    VT_SEND_PROCEDURE(ClientAddTextureStreamingLoc, InLoc, Duration, bOverrideLocation);
}
// A procedure with no arguments still goes through the same lookup and dispatch. Its empty pack
// yields a one-slot Parms array and no constructions.
void APlayerController::ClientCancelPendingMapChange() { VT_SEND_PROCEDURE(ClientCancelPendingMapChange); }
void APlayerController::ClientCapBandwidth(int32 Cap) { VT_SEND_PROCEDURE(ClientCapBandwidth, Cap); }
void APlayerController::ClientClearCameraLensEffects() { VT_SEND_PROCEDURE(ClientClearCameraLensEffects); }
void APlayerController::ClientCommitMapChange() { VT_SEND_PROCEDURE(ClientCommitMapChange); }
void APlayerController::ClientEnableNetworkVoice(bool bEnable) { VT_SEND_PROCEDURE(ClientEnableNetworkVoice, bEnable); }
void APlayerController::ClientFlushLevelStreaming() { VT_SEND_PROCEDURE(ClientFlushLevelStreaming); }
void APlayerController::ClientForceGarbageCollection() { VT_SEND_PROCEDURE(ClientForceGarbageCollection); }
void APlayerController::ClientGameEnded(AActor* EndGameFocus, bool bIsWinner)
{
    VT_SEND_PROCEDURE(ClientGameEnded, EndGameFocus, bIsWinner);
}
void APlayerController::ClientGotoState(FName NewState) { VT_SEND_PROCEDURE(ClientGotoState, NewState); }
void APlayerController::ClientIgnoreLookInput(bool bIgnore) { VT_SEND_PROCEDURE(ClientIgnoreLookInput, bIgnore); }
void APlayerController::ClientIgnoreMoveInput(bool bIgnore) { VT_SEND_PROCEDURE(ClientIgnoreMoveInput, bIgnore); }
void APlayerController::ClientMessage(const FString& S, FName Type, float MsgLifeTime)
{
    VT_SEND_PROCEDURE(ClientMessage, S, Type, MsgLifeTime);
}
void APlayerController::ClientMutePlayer(FUniqueNetIdRepl PlayerId) { VT_SEND_PROCEDURE(ClientMutePlayer, PlayerId); }
// Nine arguments are placed in the order given here: four floats, two bools, the uint8 space and
// the rotator. The class table lists the same nine names in the same order.
void APlayerController::ClientPlayCameraAnim(UObject* AnimToPlay, float Scale, float Rate, float BlendInTime,
                                             float BlendOutTime, bool bLoop, bool bRandomStartTime, uint8 Space,
                                             FRotator CustomPlaySpace)
{
    VT_SEND_PROCEDURE(ClientPlayCameraAnim, AnimToPlay, Scale, Rate, BlendInTime, BlendOutTime, bLoop,
                      bRandomStartTime, Space, CustomPlaySpace);
}
void APlayerController::ClientPlayCameraShake(UClass* Shake, float Scale, uint8 PlaySpace, FRotator UserPlaySpaceRot)
{
    VT_SEND_PROCEDURE(ClientPlayCameraShake, Shake, Scale, PlaySpace, UserPlaySpaceRot);
}
void APlayerController::ClientPlayForceFeedback(UObject* ForceFeedbackEffect, bool bLooping, FName Tag)
{
    VT_SEND_PROCEDURE(ClientPlayForceFeedback, ForceFeedbackEffect, bLooping, Tag);
}
void APlayerController::ClientPlaySound(UObject* Sound, float VolumeMultiplier, float PitchMultiplier)
{
    VT_SEND_PROCEDURE(ClientPlaySound, Sound, VolumeMultiplier, PitchMultiplier);
}
void APlayerController::ClientPlaySoundAtLocation(UObject* Sound, FVector Location, float VolumeMultiplier,
                                                  float PitchMultiplier)
{
    VT_SEND_PROCEDURE(ClientPlaySoundAtLocation, Sound, Location, VolumeMultiplier, PitchMultiplier);
}
void APlayerController::ClientPrepareMapChange(FName LevelName, bool bFirst, bool bLast)
{
    VT_SEND_PROCEDURE(ClientPrepareMapChange, LevelName, bFirst, bLast);
}
void APlayerController::ClientPrestreamTextures(AActor* ForcedActor, float ForceDuration, bool bEnableStreaming,
                                                int32 CinematicTextureGroups)
{
    VT_SEND_PROCEDURE(ClientPrestreamTextures, ForcedActor, ForceDuration, bEnableStreaming, CinematicTextureGroups);
}
void APlayerController::ClientReceiveLocalizedMessage(UClass* Message, int32 Switch, APlayerState* RelatedPlayerState_1,
                                                      APlayerState* RelatedPlayerState_2, UObject* OptionalObject)
{
    VT_SEND_PROCEDURE(ClientReceiveLocalizedMessage, Message, Switch, RelatedPlayerState_1, RelatedPlayerState_2,
                      OptionalObject);
}
void APlayerController::ClientRepObjRef(UObject* Object) { VT_SEND_PROCEDURE(ClientRepObjRef, Object); }
void APlayerController::ClientReset() { VT_SEND_PROCEDURE(ClientReset); }
void APlayerController::ClientRestart(APawn* NewPawn) { VT_SEND_PROCEDURE(ClientRestart, NewPawn); }
void APlayerController::ClientRetryClientRestart(APawn* NewPawn) { VT_SEND_PROCEDURE(ClientRetryClientRestart, NewPawn); }
void APlayerController::ClientReturnToMainMenu(const FString& ReturnReason)
{
    VT_SEND_PROCEDURE(ClientReturnToMainMenu, ReturnReason);
}
void APlayerController::ClientSetBlockOnAsyncLoading() { VT_SEND_PROCEDURE(ClientSetBlockOnAsyncLoading); }
void APlayerController::ClientSetCameraFade(bool bEnableFading, FColor FadeColor, FVector2D FadeAlpha, float FadeTime,
                                            bool bFadeAudio)
{
    VT_SEND_PROCEDURE(ClientSetCameraFade, bEnableFading, FadeColor, FadeAlpha, FadeTime, bFadeAudio);
}
void APlayerController::ClientSetCameraMode(FName NewCamMode) { VT_SEND_PROCEDURE(ClientSetCameraMode, NewCamMode); }
void APlayerController::ClientSetCinematicMode(bool bInCinematicMode, bool bAffectsMovement, bool bAffectsTurning,
                                               bool bAffectsHUD)
{
    VT_SEND_PROCEDURE(ClientSetCinematicMode, bInCinematicMode, bAffectsMovement, bAffectsTurning, bAffectsHUD);
}
void APlayerController::ClientSetForceMipLevelsToBeResident(UObject* Material, float ForceDuration,
                                                            int32 CinematicTextureGroups)
{
    VT_SEND_PROCEDURE(ClientSetForceMipLevelsToBeResident, Material, ForceDuration, CinematicTextureGroups);
}
void APlayerController::ClientSetHUD(UClass* NewHUDClass) { VT_SEND_PROCEDURE(ClientSetHUD, NewHUDClass); }
void APlayerController::ClientSetViewTarget(AActor* A, FViewTargetTransitionParams TransitionParams)
{
    VT_SEND_PROCEDURE(ClientSetViewTarget, A, TransitionParams);
}
void APlayerController::ClientSpawnCameraLensEffect(UClass* LensEffectEmitterClass)
{
    VT_SEND_PROCEDURE(ClientSpawnCameraLensEffect, LensEffectEmitterClass);
}
void APlayerController::ClientStopCameraAnim(UObject* AnimToStop) { VT_SEND_PROCEDURE(ClientStopCameraAnim, AnimToStop); }
void APlayerController::ClientStopCameraShake(UClass* Shake) { VT_SEND_PROCEDURE(ClientStopCameraShake, Shake); }
void APlayerController::ClientStopForceFeedback(UObject* ForceFeedbackEffect, FName Tag)
{
    VT_SEND_PROCEDURE(ClientStopForceFeedback, ForceFeedbackEffect, Tag);
}
void APlayerController::ClientTeamMessage(APlayerState* SenderPlayerState, const FString& S, FName Type,
                                          float MsgLifeTime)
{
    VT_SEND_PROCEDURE(ClientTeamMessage, SenderPlayerState, S, Type, MsgLifeTime);
}
void APlayerController::ClientTravelInternal(const FString& URL, uint8 TravelType, bool bSeamless,
                                             FGuid MapPackageGuid)
{
    VT_SEND_PROCEDURE(ClientTravelInternal, URL, TravelType, bSeamless, MapPackageGuid);
}
void APlayerController::ClientUnmutePlayer(FUniqueNetIdRepl PlayerId) { VT_SEND_PROCEDURE(ClientUnmutePlayer, PlayerId); }
void APlayerController::ClientUpdateLevelStreamingStatus(FName PackageName, bool bNewShouldBeLoaded,
                                                         bool bNewShouldBeVisible, bool bNewShouldBlockOnLoad,
                                                         int32 LODIndex)
{
    VT_SEND_PROCEDURE(ClientUpdateLevelStreamingStatus, PackageName, bNewShouldBeLoaded, bNewShouldBeVisible,
                      bNewShouldBlockOnLoad, LODIndex);
}
void APlayerController::ClientVoiceHandshakeComplete() { VT_SEND_PROCEDURE(ClientVoiceHandshakeComplete); }
void APlayerController::ClientWasKicked(const FText& KickReason) { VT_SEND_PROCEDURE(ClientWasKicked, KickReason); }

// Server wrappers use the same path. The receiving side runs the procedure's _Validate check
// before its body.
void APlayerController::ServerAcknowledgePossession(APawn* P) { VT_SEND_PROCEDURE(ServerAcknowledgePossession, P); }
void APlayerController::ServerCamera(FName NewMode) { VT_SEND_PROCEDURE(ServerCamera, NewMode); }
void APlayerController::ServerChangeName(const FString& S) { VT_SEND_PROCEDURE(ServerChangeName, S); }
void APlayerController::ServerCheckClientPossession() { VT_SEND_PROCEDURE(ServerCheckClientPossession); }
void APlayerController::ServerMutePlayer(FUniqueNetIdRepl PlayerId) { VT_SEND_PROCEDURE(ServerMutePlayer, PlayerId); }
void APlayerController::ServerNotifyLoadedWorld(FName WorldPackageName)
{
    VT_SEND_PROCEDURE(ServerNotifyLoadedWorld, WorldPackageName);
}
void APlayerController::ServerPause() { VT_SEND_PROCEDURE(ServerPause); }
void APlayerController::ServerRestartPlayer() { VT_SEND_PROCEDURE(ServerRestartPlayer); }
void APlayerController::ServerSetSpectatorLocation(FVector NewLoc) { VT_SEND_PROCEDURE(ServerSetSpectatorLocation, NewLoc); }
void APlayerController::ServerShortTimeout() { VT_SEND_PROCEDURE(ServerShortTimeout); }
void APlayerController::ServerToggleAILogging() { VT_SEND_PROCEDURE(ServerToggleAILogging); }
void APlayerController::ServerUnmutePlayer(FUniqueNetIdRepl PlayerId) { VT_SEND_PROCEDURE(ServerUnmutePlayer, PlayerId); }
// CamLoc is checked for finiteness by ServerUpdateCamera_Validate before any body sees it.
// CamPitchAndYaw reaches the body unchecked.
void APlayerController::ServerUpdateCamera(FVector_NetQuantize CamLoc, int32 CamPitchAndYaw)
{
    VT_SEND_PROCEDURE(ServerUpdateCamera, CamLoc, CamPitchAndYaw);
}
void APlayerController::ServerUpdateLevelVisibility(FName PackageName, bool bIsVisible)
{
    VT_SEND_PROCEDURE(ServerUpdateLevelVisibility, PackageName, bIsVisible);
}
void APlayerController::ServerVerifyViewTarget() { VT_SEND_PROCEDURE(ServerVerifyViewTarget); }
void APlayerController::ServerViewNextPlayer() { VT_SEND_PROCEDURE(ServerViewNextPlayer); }
void APlayerController::ServerViewPrevPlayer() { VT_SEND_PROCEDURE(ServerViewPrevPlayer); }
void APlayerController::ServerViewSelf(FViewTargetTransitionParams TransitionParams)
{
    VT_SEND_PROCEDURE(ServerViewSelf, TransitionParams);
}

#undef VT_SEND_PROCEDURE

// ---------------------------------------------------------------- validation

bool APlayerController::ServerToggleAILogging_Validate() { return true; }
// These checks accept every call, so the body alone decides what to do with it.
bool APlayerController::ServerViewSelf_Validate(FViewTargetTransitionParams) { return true; }
bool APlayerController::ServerViewPrevPlayer_Validate() { return true; }
bool APlayerController::ServerViewNextPlayer_Validate() { return true; }
bool APlayerController::ServerVerifyViewTarget_Validate() { return true; }
// A location from a client enters every relevancy and priority test: it must be finite.
bool APlayerController::ServerUpdateCamera_Validate(FVector_NetQuantize CamLoc, int32)
{
    // Each axis is tested separately; one bad axis refuses the whole call. Example: (0, NaN, 0)
    // fails, while (1e30, 0, 0) passes because it is still finite.
    return FMath::IsFinite(CamLoc.X) && FMath::IsFinite(CamLoc.Y) && FMath::IsFinite(CamLoc.Z);
}
bool APlayerController::ServerShortTimeout_Validate() { return true; }
bool APlayerController::ServerCheckClientPossession_Validate() { return true; }
bool APlayerController::ServerSetSpectatorLocation_Validate(FVector NewLoc)
{
    // This is the same per-axis finiteness test as the camera check, applied to the spectator
    // location.
    return FMath::IsFinite(NewLoc.X) && FMath::IsFinite(NewLoc.Y) && FMath::IsFinite(NewLoc.Z);
}
bool APlayerController::ServerRestartPlayer_Validate() { return true; }

bool APlayerController::ServerChangeName_Validate(const FString& S)
{
    // Only an empty string is refused here. Length is handled by cutting in the body rather than
    // by refusal, so a 50-character name is accepted and later shortened to 20.
    return !S.IsEmpty();
}

bool APlayerController::ServerCamera_Validate(FName NewMode)
{
    // A camera mode is refused only when its name index has no entry in the name table. Any
    // existing name passes, whether or not it names a known mode.
    return IsValidNameTableEntry(NewMode);
}

bool APlayerController::ServerAcknowledgePossession_Validate(APawn* P)
{
    // A null pawn is accepted. A class default object is refused, so a client cannot acknowledge
    // possession of a class template.
    return P == nullptr || !P->HasAnyFlags(RF_ClassDefaultObject);
}

bool APlayerController::ServerMutePlayer_Validate(FUniqueNetIdRepl PlayerId)
{
    // An id whose IsValid is false refuses the call; the unmute check below applies the same rule.
    return PlayerId.IsValid();
}

bool APlayerController::ServerUnmutePlayer_Validate(FUniqueNetIdRepl PlayerId)
{
    return PlayerId.IsValid();
}

bool APlayerController::ServerNotifyLoadedWorld_Validate(FName WorldPackageName)
{
    // Only the name-table check applies here. The package-name syntax test that level visibility
    // uses is not applied.
    return IsValidNameTableEntry(WorldPackageName);
}

bool APlayerController::ServerUpdateLevelVisibility_Validate(FName PackageName, bool bIsVisible)
{
    (void)bIsVisible;
    // The index check runs first, so ToString is only reached for a name whose entry exists. The
    // second test then requires the text to pass ValidateLongPackageName.
    return IsValidNameTableEntry(PackageName) &&
           FPackageName::ValidateLongPackageName(PackageName.ToString(), true);
}

// ---------------------------------------------------------------- bodies given here

void APlayerController::ClientCapBandwidth_Implementation(int32 Cap)
{
    // ClientCap is always stored. ApplyNetSpeed runs only when the cap is strictly below the
    // player's current speed, so this call can lower the speed but never raise it. Example: with
    // speed 10000, Cap 5000 applies 5000, while Cap 20000 leaves 10000; a Cap of 0 is also below
    // any positive speed and is applied.
    ClientCap = Cap;
    UPlayer* CurrentPlayer = Cast<UPlayer>(Player);
    if (CurrentPlayer != nullptr && Cap < CurrentPlayer->CurrentNetSpeed)
    {
        ApplyNetSpeed(Cap);
    }
}

void APlayerController::ClientForceGarbageCollection_Implementation()
{
    if (UWorld* World = GetWorld())
    {
        // Without a world the request is dropped. Otherwise this call only places a request with
        // the world.
        World->RequestGarbageCollection(false);
    }
}

void APlayerController::ClientSetHUD_Implementation(UClass* NewHUDClass)
{
    UWorld* World = GetWorld();
    // The old HUD is destroyed and cleared before the new class is checked. A null or non-HUD
    // class therefore leaves the controller with no HUD at all.
    if (MyHUD != nullptr)
    {
        if (World != nullptr)
        {
            World->DestroyActor(MyHUD);
        }
        MyHUD = nullptr;
    }
    // The class must derive from AHUD because the spawned actor is kept through Cast<AHUD>. A
    // missing world also returns here, after MyHUD has already been cleared.
    if (World == nullptr || NewHUDClass == nullptr || !NewHUDClass->IsChildOf(AHUD::StaticClass()))
    {
        return;
    }
    // The new HUD is owned by this controller and shares its instigator. If the spawn fails, the
    // cast yields null and MyHUD stays null.
    FActorSpawnSettings Settings;
    Settings.Owner = this;
    Settings.Instigator = Instigator;
    MyHUD = Cast<AHUD>(World->SpawnActor(NewHUDClass, nullptr, nullptr, Settings));
}

void APlayerController::ClientReturnToMainMenu_Implementation(const FString& ReturnReason)
{
    (void)ReturnReason;
    UWorld* World = GetWorld();
    UNetDriver* Driver = World != nullptr ? World->NetDriver : nullptr;
    // A local player handles the disconnect itself. The engine-wide handler runs only when there
    // is no player at all, so a player that is neither local nor null causes nothing here.
    if (ULocalPlayer* LocalPlayer = Cast<ULocalPlayer>(Player))
    {
        LocalPlayer->HandleNetworkDisconnect(World, Driver);
    }
    else if (Player == nullptr && GEngine != nullptr)
    {
        GEngine->HandleDisconnect(World, Driver);
    }
}

void APlayerController::ClientRepObjRef_Implementation(UObject* Object)
{
    // The call only makes the object's reference known to the client.
    (void)Object;
}

void APlayerController::ClientWasKicked_Implementation(const FText& KickReason)
{
    (void)KickReason;
}

void APlayerController::ServerSetSpectatorLocation_Implementation(FVector NewLoc)
{
    (void)NewLoc;
    // LastSpectatorStateSynchTime throttles the replies in world seconds; it is shared by both
    // branches below.
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    const float Now = World->GetTimeSeconds();
    // While spectating, the client is told its state again at most once every 2 seconds. Example:
    // with the last sync at 10.0, Now 11.5 sends nothing, and Now 12.1 sends and records 12.1.
    if (StateName == NAME_Spectating())
    {
        if (Now - LastSpectatorStateSynchTime > 2.0f)
        {
            ClientGotoState(StateName);
            LastSpectatorStateSynchTime = Now;
        }
        return;
    }
    // At most one answer per frame.
    if (Now == LastSpectatorStateSynchTime)
    {
        return;
    }
    // If the client has not acknowledged the current pawn, it gets a throttled restart retry.
    // Otherwise it is told its state and view target again, using default transition params.
    if (AcknowledgedPawn != Pawn)
    {
        RetryClientRestartThrottled();
    }
    else
    {
        ClientGotoState(StateName);
        ClientSetViewTarget(GetViewTarget(), FViewTargetTransitionParams());
    }
    // The time is recorded after either branch, which is what the same-time check above relies on.
    LastSpectatorStateSynchTime = Now;
}

void APlayerController::ServerShortTimeout_Implementation()
{
    // bShortTimeoutSent makes this call one-shot per controller. It is set before the world check,
    // so a call made without a world still uses up the single request.
    if (bShortTimeoutSent)
    {
        return;
    }
    bShortTimeoutSent = true;
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    AWorldSettings* Settings = World->GetWorldSettings();
    const bool bPaused = Settings != nullptr && Settings->Pauser != nullptr;
    // With more than 7 players in the authority game mode the spread is 0.5 seconds, otherwise
    // 0.2. Without a game mode, 0.2 is used.
    const float Offset = (World->AuthorityGameMode != nullptr && World->AuthorityGameMode->NumPlayers > 7) ? 0.5f : 0.2f;
    const float Now = World->GetTimeSeconds();
    // Every actor in every level is visited, except null, pending-kill and owner-only actors.
    for (ULevel* Level : World->Levels)
    {
        if (Level == nullptr)
        {
            continue;
        }
        for (AActor* Actor : Level->Actors)
        {
            if (Actor == nullptr || Actor->IsPendingKill() || Actor->bOnlyRelevantToOwner)
            {
                continue;
            }
            // While the world is paused, every visited actor is forced to update. Otherwise only
            // actors updating less often than once a second are moved.
            if (bPaused)
            {
                Actor->ForceNetUpdate();
            }
            else if (Actor->NetUpdateFrequency < 1.0f)
            {
                // The engine's own generator keeps the classic 0..32767 range on every platform.
                const float Candidate = Now + Offset * FMath::FRand();
                // NetUpdateTime is only moved earlier, never later. Example: with Now 100, Offset
                // 0.2 and a random 0.5 the candidate is 100.1, which replaces a scheduled 103 but
                // not 100.05.
                if (Candidate < Actor->NetUpdateTime)
                {
                    Actor->SetNetUpdateTime(Candidate);
                }
            }
        }
    }
}

void APlayerController::ServerToggleAILogging_Implementation()
{
    // Without a cheat manager the call is ignored.
    if (CheatManager != nullptr)
    {
        CheatManager->ServerToggleAILogging();
    }
}

void APlayerController::ServerChangeName_Implementation(const FString& S)
{
    // This repeats the validation's emptiness test, so a call made directly on the server with an
    // empty name also does nothing.
    if (S.IsEmpty())
    {
        return;
    }
    // A client may not set a name longer than a joining player's.
    const FString Name = S.Left(MaxPlayerNameLength);
    // Left keeps at most the first 20 characters; a 25-character name reaches the game mode as its
    // first 20. The change goes through the authority game mode, so without one nothing changes.
    UWorld* World = GetWorld();
    if (World != nullptr && World->AuthorityGameMode != nullptr)
    {
        World->AuthorityGameMode->ChangeName(this, Name, true);
    }
}

// ---------------------------------------------------------------- bodies that later work fills

// Input bodies.
// Force feedback and voice bodies.
void APlayerController::ClientPlayForceFeedback_Implementation(UObject*, bool, FName) {}
void APlayerController::ClientStopForceFeedback_Implementation(UObject*, FName) {}
void APlayerController::ClientMutePlayer_Implementation(FUniqueNetIdRepl) {}
void APlayerController::ClientUnmutePlayer_Implementation(FUniqueNetIdRepl) {}
void APlayerController::ServerMutePlayer_Implementation(FUniqueNetIdRepl) {}
void APlayerController::ServerUnmutePlayer_Implementation(FUniqueNetIdRepl) {}
void APlayerController::ClientVoiceHandshakeComplete_Implementation()
{
    // Of the voice bodies here, only this one changes state: it records in VoiceMutes that the
    // handshake has completed.
    VoiceMutes.bHasVoiceHandshakeCompleted = true;
}
void APlayerController::ClientEnableNetworkVoice_Implementation(bool) {}
// Message bodies.
void APlayerController::ClientMessage_Implementation(const FString&, FName, float) {}
void APlayerController::ClientTeamMessage_Implementation(APlayerState*, const FString&, FName, float) {}
void APlayerController::ClientReceiveLocalizedMessage_Implementation(UClass*, int32, APlayerState*, APlayerState*,
                                                                     UObject*) {}
// Texture streaming and sound bodies.
void APlayerController::ClientAddTextureStreamingLoc_Implementation(FVector, float, bool) {}
void APlayerController::ClientPrestreamTextures_Implementation(AActor*, float, bool, int32) {}
void APlayerController::ClientSetForceMipLevelsToBeResident_Implementation(UObject*, float, int32) {}
void APlayerController::ClientPlaySound_Implementation(UObject*, float, float) {}
void APlayerController::ClientPlaySoundAtLocation_Implementation(UObject*, FVector, float, float) {}

// ---------------------------------------------------------------- replication and network hooks

void APlayerController::CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    // The parent's properties are collected first. TargetViewRotation is then added with an
    // owner-only condition, so only the owning connection receives it. The name must match the
    // VT_PROPERTY entry marked CPF_Net in the class table.
    Super::CollectLifetimeReplicatedProperties(OutLifetimeProps);
    AddLifetimeProperty(OutLifetimeProps, APlayerController::StaticClass(), FName(TEXT("TargetViewRotation")),
                        RepCond_OwnerOnly);
}

bool APlayerController::IsNetRelevantFor(APlayerController* RealViewer, AActor* Viewer, const FVector& SrcLocation)
{
    (void)Viewer;
    (void)SrcLocation;
    // Only this controller's own viewer finds it relevant. Every other connection's controller
    // gets false, wherever its viewer or source location is.
    return RealViewer == this;
}

float APlayerController::ComputeNetPriority(const FVector& ViewPos, const FVector& ViewDir, APlayerController* Viewer,
                                            UActorChannel* InChannel, float Time, bool bLowBandwidth)
{
    (void)ViewPos;
    (void)ViewDir;
    (void)InChannel;
    (void)bLowBandwidth;
    // The owning viewer gets four times the elapsed time. Example: NetPriority 3 and Time 0.5 give
    // 6 for the owner and 1.5 for any other viewer.
    if (Viewer == this)
    {
        Time *= 4.f;
    }
    return NetPriority * Time;
}

UNetConnection* APlayerController::GetNetConnection()
{
    // NetConnection is reported only while a player is attached. OnNetCleanup clears both, after
    // which this returns null.
    return Player != nullptr ? NetConnection : nullptr;
}

void APlayerController::OnNewActorWritten(FOutgoingBunch& Bunch)
{
    // The value written here is read back into a uint8 in OnChannelOpened on the receiving side.
    // Both sides must keep the same width and order.
    Bunch << NetPlayerIndex;
}

void APlayerController::OnChannelOpened(FIncomingBunch& Bunch, UNetConnection* Connection)
{
    // A bunch error or a null connection returns before NetPlayerIndex changes, so a bad read
    // never reaches the player lookup below.
    uint8 Index = 0;
    Bunch << Index;
    if (Bunch.HasError() || Connection == nullptr)
    {
        return;
    }
    NetPlayerIndex = Index;
    UNetDriver* Driver = Connection->Driver;
    // Players are accepted only when the connection is the driver's server connection. Any other
    // connection keeps the stored index and does nothing more.
    if (Driver == nullptr || Driver->ServerConnection != Connection)
    {
        return;
    }
    // Index 0 is the connection's main player, and an index k above 0 picks child k-1; for
    // example, 2 picks Children[1]. An index past the existing children creates a new child
    // connection. If that creation fails, the controller is left unaccepted.
    if (Index == 0)
    {
        Connection->AcceptClientPlayer(this, Connection);
    }
    else if (int32(Index) - 1 < Connection->Children.Num())
    {
        UChildConnection* Child = Connection->Children[int32(Index) - 1];
        Child->AcceptClientPlayer(this, Child);
    }
    else if (UChildConnection* Child = Driver->CreateChildConnection(Connection))
    {
        Child->AcceptClientPlayer(this, Child);
    }
}

void APlayerController::OnNetCleanup(UNetConnection* Connection)
{
    // The swap-pending controller for this connection is dealt with first. Player and
    // NetConnection are then cleared before the actor is destroyed, so GetNetConnection returns
    // null from then on.
    UWorld* World = GetWorld();
    if (World != nullptr)
    {
        World->DestroySwapPendingController(Connection);
    }
    Player = nullptr;
    NetConnection = nullptr;
    if (World != nullptr)
    {
        // Without a world, the references are still cleared but the actor is not destroyed.
        World->DestroyActor(this, true);
    }
}

void APlayerController::FlagForSingleNetUpdate(AActor* Target)
{
    // Player is cast to a net connection. A local player, a null target or the client net mode
    // return before any flag is set.
    UNetConnection* Connection = Cast<UNetConnection>(Player);
    if (Target == nullptr || GetNetMode() == NM_Client || Connection == nullptr)
    {
        return;
    }
    // For a child connection the lookup uses its parent's ActorChannelMap. The target is flagged
    // only when that map holds a channel entry for it.
    if (UChildConnection* Child = Cast<UChildConnection>(Connection))
    {
        Connection = Child->Parent;
    }
    if (Connection != nullptr && Connection->ActorChannelMap.Contains(TWeakObjectPtr<AActor>(Target)))
    {
        Target->bPendingNetUpdate = true;
    }
}

FString APlayerController::GetRemoteAddress() const
{
    // This returns an empty string when the player is not a net connection, for example a local
    // player or no player at all.
    if (UNetConnection* Connection = Cast<UNetConnection>(Player))
    {
        return Connection->LowLevelGetRemoteAddress(false);
    }
    return FString();
}

void APlayerController::SendMovementCorrection()
{
    // Position corrections are sent by movement components with network prediction; none
    // exists yet, so there is nothing to correct.
}

// Property flags here decide editing, config, transience and replication; CPF_Net on
// TargetViewRotation pairs with the owner-only entry in CollectLifetimeReplicatedProperties. Each
// procedure entry lists its parameter names in the order the sending wrappers pass them. The
// VALIDATED entries are those with a _Validate method above, and entries without FUNC_NetReliable,
// such as ServerUpdateCamera, are sent unreliably.
VT_IMPLEMENT_CLASS(APlayerController, UObject,
    VT_PROPERTY(Player, CPF_Transient)
    VT_PROPERTY(AcknowledgedPawn, 0)
    VT_PROPERTY(ControllingDirTrackInst, CPF_Transient)
    VT_PROPERTY(MyHUD, 0)
    VT_PROPERTY(PlayerCameraManager, 0)
    VT_PROPERTY(PlayerCameraManagerClass, CPF_Edit)
    VT_PROPERTY(bAutoManageActiveCameraTarget, CPF_Edit)
    VT_PROPERTY(TargetViewRotation, CPF_Net)
    VT_PROPERTY(HiddenActors, 0)
    VT_PROPERTY(LastSpectatorStateSynchTime, 0)
    VT_PROPERTY(ClientCap, 0)
    VT_PROPERTY(CheatManager, CPF_Transient)
    VT_PROPERTY(CheatClass, 0)
    VT_PROPERTY(PlayerInput, CPF_Transient)
    VT_PROPERTY(NetPlayerIndex, CPF_DuplicateTransient)
    VT_PROPERTY(PendingSwapConnection, CPF_DuplicateTransient)
    VT_PROPERTY(NetConnection, CPF_DuplicateTransient)
    VT_PROPERTY(InputYawScale, CPF_Edit | CPF_Config)
    VT_PROPERTY(InputPitchScale, CPF_Edit | CPF_Config)
    VT_PROPERTY(InputRollScale, CPF_Edit | CPF_Config)
    VT_PROPERTY(bShowMouseCursor, CPF_Edit)
    VT_PROPERTY(bEnableClickEvents, CPF_Edit)
    VT_PROPERTY(bEnableTouchEvents, CPF_Edit)
    VT_PROPERTY(bEnableMouseOverEvents, CPF_Edit)
    VT_PROPERTY(bEnableTouchOverEvents, CPF_Edit)
    VT_PROPERTY(bForceFeedbackEnabled, CPF_Edit)
    VT_PROPERTY(DefaultMouseCursor, CPF_Edit)
    VT_PROPERTY(CurrentMouseCursor, 0)
    VT_PROPERTY(DefaultClickTraceChannel, CPF_Edit)
    VT_PROPERTY(CurrentClickTraceChannel, 0)
    VT_PROPERTY(CurrentTouchInterface, 0)
    VT_PROPERTY(SpectatorPawn, 0)
    VT_PROPERTY(SpawnLocation, 0)
    VT_PROPERTY(SeamlessTravelCount, 0)
    VT_PROPERTY(LastCompletedSeamlessTravelCount, 0)
    VT_VALIDATED_FUNCTION(ServerToggleAILogging, ServerProc | FUNC_NetReliable)
    VT_NET_FUNCTION(ClientTeamMessage, ClientProc | FUNC_NetReliable, "SenderPlayerState", "S", "Type", "MsgLifeTime")
    VT_VALIDATED_FUNCTION(ServerViewSelf, ServerProc | 0, "TransitionParams")
    VT_VALIDATED_FUNCTION(ServerViewPrevPlayer, ServerProc | 0)
    VT_VALIDATED_FUNCTION(ServerViewNextPlayer, ServerProc | 0)
    VT_VALIDATED_FUNCTION(ServerVerifyViewTarget, ServerProc | FUNC_NetReliable)
    VT_VALIDATED_FUNCTION(ServerUpdateCamera, ServerProc | 0, "CamLoc", "CamPitchAndYaw")
    VT_VALIDATED_FUNCTION(ServerShortTimeout, ServerProc | FUNC_NetReliable)
    VT_VALIDATED_FUNCTION(ServerCheckClientPossession, ServerProc | 0)
    VT_VALIDATED_FUNCTION(ServerSetSpectatorLocation, ServerProc | FUNC_HasDefaults, "NewLoc")
    VT_VALIDATED_FUNCTION(ServerRestartPlayer, ServerProc | FUNC_NetReliable)
    VT_VALIDATED_FUNCTION(ServerPause, ServerProc | FUNC_NetReliable)
    VT_VALIDATED_FUNCTION(ServerChangeName, ServerProc | FUNC_NetReliable, "S")
    VT_VALIDATED_FUNCTION(ServerCamera, ServerProc | FUNC_NetReliable, "NewMode")
    VT_VALIDATED_FUNCTION(ServerAcknowledgePossession, ServerProc | FUNC_NetReliable, "P")
    VT_NET_FUNCTION(ClientReceiveLocalizedMessage, ClientProc | FUNC_NetReliable, "Message", "Switch", "RelatedPlayerState_1",
                 "RelatedPlayerState_2", "OptionalObject")
    VT_NET_FUNCTION(ClientRetryClientRestart, ClientProc | FUNC_NetReliable, "NewPawn")
    VT_NET_FUNCTION(ClientWasKicked, ClientProc | FUNC_NetReliable, "KickReason")
    VT_NET_FUNCTION(ClientUpdateLevelStreamingStatus, ClientProc | FUNC_NetReliable, "PackageName", "bNewShouldBeLoaded",
                 "bNewShouldBeVisible", "bNewShouldBlockOnLoad", "LODIndex")
    VT_NET_FUNCTION(ClientTravelInternal, ClientProc | FUNC_NetReliable | FUNC_HasDefaults, "URL", "TravelType", "bSeamless",
                 "MapPackageGuid")
    VT_NET_FUNCTION(ClientStopForceFeedback, ClientProc | ProcScriptCallable, "ForceFeedbackEffect", "Tag")
    VT_NET_FUNCTION(ClientPlayForceFeedback, ClientProc | ProcScriptCallable, "ForceFeedbackEffect", "bLooping", "Tag")
    VT_NET_FUNCTION(ClientStopCameraShake, ClientProc | ProcScriptCallable, "Shake")
    VT_NET_FUNCTION(ClientStopCameraAnim, ClientProc | FUNC_NetReliable, "AnimToStop")
    VT_NET_FUNCTION(ClientClearCameraLensEffects, ClientProc | FUNC_NetReliable | ProcScriptCallable)
    VT_NET_FUNCTION(ClientSpawnCameraLensEffect, ClientProc | ProcScriptCallable, "LensEffectEmitterClass")
    VT_NET_FUNCTION(ClientSetViewTarget, ClientProc | FUNC_NetReliable, "A", "TransitionParams")
    VT_NET_FUNCTION(ClientSetHUD, ClientProc | FUNC_NetReliable | ProcScriptCallable, "NewHUDClass")
    VT_NET_FUNCTION(ClientSetForceMipLevelsToBeResident, ClientProc | FUNC_NetReliable, "Material", "ForceDuration",
                 "CinematicTextureGroups")
    VT_NET_FUNCTION(ClientSetCinematicMode, ClientProc | FUNC_NetReliable, "bInCinematicMode", "bAffectsMovement", "bAffectsTurning",
                 "bAffectsHUD")
    VT_NET_FUNCTION(ClientSetCameraMode, ClientProc | FUNC_NetReliable, "NewCamMode")
    VT_NET_FUNCTION(ClientSetCameraFade, ClientProc | FUNC_NetReliable | FUNC_HasDefaults, "bEnableFading", "FadeColor", "FadeAlpha",
                 "FadeTime", "bFadeAudio")
    VT_NET_FUNCTION(ClientSetBlockOnAsyncLoading, ClientProc | FUNC_NetReliable)
    VT_NET_FUNCTION(ClientRestart, ClientProc | FUNC_NetReliable, "NewPawn")
    VT_NET_FUNCTION(ClientReset, ClientProc | FUNC_NetReliable)
    VT_NET_FUNCTION(ClientPrestreamTextures, ClientProc | FUNC_NetReliable, "ForcedActor", "ForceDuration", "bEnableStreaming",
                 "CinematicTextureGroups")
    VT_NET_FUNCTION(ClientPrepareMapChange, ClientProc | FUNC_NetReliable, "LevelName", "bFirst", "bLast")
    VT_NET_FUNCTION(ClientPlaySoundAtLocation, ClientProc | FUNC_HasDefaults, "Sound", "Location", "VolumeMultiplier",
                 "PitchMultiplier")
    VT_NET_FUNCTION(ClientPlaySound, ClientProc | 0, "Sound", "VolumeMultiplier", "PitchMultiplier")
    VT_NET_FUNCTION(ClientPlayCameraShake, ClientProc | ProcScriptCallable | FUNC_HasDefaults, "Shake", "Scale", "PlaySpace",
                 "UserPlaySpaceRot")
    VT_NET_FUNCTION(ClientPlayCameraAnim, ClientProc | ProcScriptCallable | FUNC_HasDefaults, "AnimToPlay", "Scale", "Rate",
                 "BlendInTime", "BlendOutTime", "bLoop", "bRandomStartTime", "Space", "CustomPlaySpace")
    VT_NET_FUNCTION(ClientMessage, ClientProc | FUNC_NetReliable, "S", "Type", "MsgLifeTime")
    VT_NET_FUNCTION(ClientIgnoreMoveInput, ClientProc | FUNC_NetReliable, "bIgnore")
    VT_NET_FUNCTION(ClientIgnoreLookInput, ClientProc | FUNC_NetReliable, "bIgnore")
    VT_NET_FUNCTION(ClientGotoState, ClientProc | FUNC_NetReliable, "NewState")
    VT_NET_FUNCTION(ClientGameEnded, ClientProc | FUNC_NetReliable, "EndGameFocus", "bIsWinner")
    VT_NET_FUNCTION(ClientForceGarbageCollection, ClientProc | FUNC_NetReliable)
    VT_NET_FUNCTION(ClientCommitMapChange, ClientProc | FUNC_NetReliable)
    VT_NET_FUNCTION(ClientCapBandwidth, ClientProc | FUNC_NetReliable, "Cap")
    VT_NET_FUNCTION(ClientCancelPendingMapChange, ClientProc | FUNC_NetReliable)
    VT_NET_FUNCTION(ClientUnmutePlayer, ClientProc | FUNC_NetReliable, "PlayerId")
    VT_NET_FUNCTION(ClientMutePlayer, ClientProc | FUNC_NetReliable, "PlayerId")
    VT_VALIDATED_FUNCTION(ServerUnmutePlayer, ServerProc | FUNC_NetReliable, "PlayerId")
    VT_VALIDATED_FUNCTION(ServerMutePlayer, ServerProc | FUNC_NetReliable, "PlayerId")
    VT_NET_FUNCTION(ClientVoiceHandshakeComplete, ClientProc | FUNC_NetReliable)
    VT_NET_FUNCTION(ClientEnableNetworkVoice, ClientProc | FUNC_NetReliable, "bEnable")
    VT_NET_FUNCTION(ClientRepObjRef, ClientProc | FUNC_NetReliable, "Object")
    VT_NET_FUNCTION(ClientReturnToMainMenu, ClientProc | FUNC_NetReliable, "ReturnReason")
    VT_NET_FUNCTION(ClientAddTextureStreamingLoc, ClientProc | FUNC_NetReliable | ProcFinal | FUNC_HasDefaults, "InLoc", "Duration",
                 "bOverrideLocation")
    VT_NET_FUNCTION(ClientFlushLevelStreaming, ClientProc | FUNC_NetReliable | ProcFinal)
    VT_VALIDATED_FUNCTION(ServerNotifyLoadedWorld, ServerProc | FUNC_NetReliable | ProcFinal, "WorldPackageName")
    VT_VALIDATED_FUNCTION(ServerUpdateLevelVisibility, ServerProc | FUNC_NetReliable | ProcFinal, "PackageName", "bIsVisible")
    // Console commands and script functions.
    DeclarePlayerControllerNatives(Builder);)
