// The player controller's console commands and script functions, and the structures their
// parameters use. The remote procedures are declared with the class itself.
//
// Input functions live with the controller's input (PlayerControllerInput.cpp), the travel
// commands with its travel (PlayerControllerTravel.cpp). Force feedback and the voice
// interface are not built yet: the members that need them log once and answer neutral values.
#include "GameFramework/PlayerController.h"

#include "Components/SceneComponent.h"
#include "Engine/World.h"
#include "GameFramework/HUD.h"
#include "GameFramework/Pawn.h"
#include "Logging/LogMacros.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

#include "NativeCatalogues.h"

// The category that ReportNativeNotBuilt writes its warning to.
VT_DEFINE_LOG_CATEGORY_STATIC(LogScriptNatives, Log, VeryVerbose);

// The key's name is private and its details are a shared reference: copies use the native
// assignment, which also keeps the details' count right.
template <>
struct TStructOpsTypeTraits<FKey> : TStructOpsTypeTraitsBase<FKey>
{
    // Only the copy operation is overridden; every other struct operation keeps the defaults
    // inherited from TStructOpsTypeTraitsBase.
    static constexpr bool bCopy = true;
};

// No properties are listed, so reflection sees FKey as opaque and relies on the copy trait above
// to duplicate it.
VT_IMPLEMENT_STRUCT(FKey, "/Script/InputCore", 0, )

VT_IMPLEMENT_STRUCT(FLatentActionInfo, "/Script/Engine", 0,
    VT_PROPERTY(Linkage, 0)
    VT_PROPERTY(UUID, 0)
    VT_PROPERTY(ExecutionFunction, 0)
    VT_PROPERTY(CallbackTarget, 0))

void ReportNativeNotBuilt(bool& bReported, const TCHAR* Native, const TCHAR* Subsystem)
{
    // The caller owns the flag, so the warning appears once per flag rather than once per process:
    // the first call sets it and logs, and every later call with the same flag returns silently.
    if (!bReported)
    {
        bReported = true;
        // For example, ("ToggleSpeaking", "the online voice interface") logs "ToggleSpeaking: the
        // online voice interface is not built; the call does nothing".
        VT_LOG(LogScriptNatives, Warning, TEXT("%s: %s is not built; the call does nothing"), Native, Subsystem);
    }
}

// ---------------------------------------------------------------- console commands

void APlayerController::Camera(FName NewMode)
{
    // The command changes no local camera state; it only hands the requested mode to ServerCamera.
    ServerCamera(NewMode);
}

// The key argument is unnamed and ignored, so the registered console command has no effect.
void APlayerController::ConsoleKey(FKey)
{
}

// The command text is ignored; the console command registered for this member does nothing.
void APlayerController::SendToConsole(const FString&)
{
}

void APlayerController::ToggleSpeaking(bool bInSpeaking)
{
    // The flag is stored before the warning, so anything reading bVoiceTransmitting sees the last
    // requested state even though no voice is transmitted.
    bVoiceTransmitting = bInSpeaking;
    VT_NATIVE_NOT_BUILT("ToggleSpeaking", "the online voice interface");
}

// ---------------------------------------------------------------- overridable script functions

void APlayerController::SetViewTargetWithBlend(AActor* NewViewTarget, float BlendTime, uint8 BlendFunc,
                                               float BlendExp, bool bLockOutgoing)
{
    // ChangeViewTarget takes its blend settings as one structure, so the loose script parameters
    // are packed into it here; any field not set below keeps its default.
    FViewTargetTransitionParams TransitionParams;
    TransitionParams.BlendTime = BlendTime;
    // The script passes the blend function as a raw byte, which is stored unchanged.
    TransitionParams.BlendFunction = BlendFunc;
    TransitionParams.BlendExp = BlendExp;
    TransitionParams.bLockOutgoing = bLockOutgoing;
    ChangeViewTarget(NewViewTarget, TransitionParams);
}

// ---------------------------------------------------------------- fixed script functions

void APlayerController::ClearAudioListenerOverride()
{
    // Clearing the flag first marks the override as off; the location and rotation offsets are
    // left in place and are overwritten by the next SetAudioListenerOverride.
    bListenerOverridden = false;
    // Dropping the component reference keeps a cleared override from holding on to the component
    // it was attached to.
    ListenerAttachComponent = nullptr;
}

// Setting an override records all four values together, so a repeated call fully replaces the
// previous one; AttachToComponent is stored as given, including null.
void APlayerController::SetAudioListenerOverride(USceneComponent* AttachToComponent, FVector Location,
                                                 FRotator Rotation)
{
    bListenerOverridden = true;
    ListenerAttachComponent = AttachToComponent;
    ListenerLocationOffset = Location;
    ListenerRotationOffset = Rotation;
}

// Script callers reach this under the name "ClientTravel" through the VT_FUNCTION_AS registration
// below, passing the travel type as a byte.
void APlayerController::ClientTravelFromScript(const FString& URL, uint8 TravelType, bool bSeamless,
                                               FGuid MapPackageGuid)
{
    // The byte is cast to ETravelType without a range check, so the caller must pass a value that
    // is one of that enum's members.
    ClientTravel(URL, ETravelType(TravelType), bSeamless, MapPackageGuid);
}

// Every parameter, including the latent action info, is unnamed and ignored.
void APlayerController::PlayDynamicForceFeedback(float, float, bool, bool, bool, bool, uint8, FLatentActionInfo)
{
    // Because the latent info is never used, the call does no more than report, once per flag,
    // that force feedback is not built.
    VT_NATIVE_NOT_BUILT("PlayDynamicForceFeedback", "force feedback");
}

// ---------------------------------------------------------------- registration

void DeclarePlayerControllerNatives(FClassDeclarationBuilder& Builder)
{
    using ReflectedType [[maybe_unused]] = APlayerController;
    using namespace NativeFlags;
    // Console commands are marked Exec so they can be typed at the console.
    constexpr uint32 Console = Exec | Public;
    constexpr uint32 Script = Callable | Public;
    // Final marks members that scripts can call but not override, separating them from the Script
    // group above.
    constexpr uint32 FixedScript = Final | Callable | Public;
    // Used for every function whose listed parameters include outputs, such as GetMousePosition
    // writing LocationX and LocationY, so reflection knows to copy those values back to the
    // caller.
    constexpr uint32 FixedOut = FixedScript | HasOutParms;

    // Console commands: every one forwards to an overridable member.
    VT_FUNCTION(Camera, Console, "NewMode")
    VT_FUNCTION(ConsoleKey, Console, "Key")
    VT_FUNCTION(EnableCheats, Console)
    VT_FUNCTION(FOV, Console, "NewFOV")
    VT_FUNCTION(LocalTravel, Console, "URL")
    VT_FUNCTION(Pause, Console)
    VT_FUNCTION(RestartLevel, Console)
    VT_FUNCTION(SendToConsole, Console, "Command")
    VT_FUNCTION(SetName, Console, "S")
    VT_FUNCTION(StartFire, Console, "FireModeNum")
    VT_FUNCTION(SwitchLevel, Console, "URL")
    VT_FUNCTION(ToggleSpeaking, Console, "bInSpeaking")

    // Script functions forwarding to overridable members.
    VT_FUNCTION(ActivateTouchInterface, Script, "NewTouchInterface")
    VT_FUNCTION(AddPitchInput, Script, "Val")
    VT_FUNCTION(AddRollInput, Script, "Val")
    VT_FUNCTION(AddYawInput, Script, "Val")
    VT_FUNCTION(GetFocalLocation, Script)
    VT_FUNCTION(IsLookInputIgnored, Script)
    VT_FUNCTION(IsMoveInputIgnored, Script)
    VT_FUNCTION(ResetIgnoreInputFlags, Script)
    VT_FUNCTION(SetCinematicMode, Script, "bInCinematicMode", "bHidePlayer", "bAffectsHUD", "bAffectsMovement",
                "bAffectsTurning")
    VT_FUNCTION(SetIgnoreLookInput, Script, "bNewLookInput")
    VT_FUNCTION(SetIgnoreMoveInput, Script, "bNewMoveInput")
    VT_FUNCTION(SetViewTargetWithBlend, Script, "NewViewTarget", "BlendTime", "BlendFunc", "BlendExp",
                "bLockOutgoing")
    VT_FUNCTION(SetVirtualJoystickVisibility, Script, "bVisible")

    // Script functions forwarding to fixed members.
    VT_FUNCTION(ClearAudioListenerOverride, FixedScript)
    VT_FUNCTION_AS("ClientTravel", ClientTravelFromScript, FixedScript, "URL", "TravelType", "bSeamless",
                   "MapPackageGuid")
    VT_FUNCTION(DeprojectMousePositionToWorld, FixedOut, "WorldLocation", "WorldDirection")
    VT_FUNCTION(DeprojectScreenPositionToWorld, FixedOut, "ScreenX", "ScreenY", "WorldLocation", "WorldDirection")
    VT_FUNCTION(GetHUD, FixedScript)
    VT_FUNCTION(GetHitResultUnderCursor, FixedOut, "TraceChannel", "bTraceComplex", "HitResult")
    VT_FUNCTION(GetHitResultUnderCursorByChannel, FixedOut, "TraceChannel", "bTraceComplex", "HitResult")
    VT_FUNCTION(GetHitResultUnderCursorForObjects, FixedOut, "ObjectTypes", "bTraceComplex", "HitResult")
    VT_FUNCTION(GetHitResultUnderFinger, FixedOut, "FingerIndex", "TraceChannel", "bTraceComplex", "HitResult")
    VT_FUNCTION(GetHitResultUnderFingerByChannel, FixedOut, "FingerIndex", "TraceChannel", "bTraceComplex",
                "HitResult")
    VT_FUNCTION(GetHitResultUnderFingerForObjects, FixedOut, "FingerIndex", "ObjectTypes", "bTraceComplex",
                "HitResult")
    VT_FUNCTION(GetInputAnalogKeyState, FixedScript, "Key")
    VT_FUNCTION(GetInputAnalogStickState, FixedOut, "WhichStick", "StickX", "StickY")
    VT_FUNCTION(GetInputKeyTimeDown, FixedScript, "Key")
    VT_FUNCTION(GetInputMotionState, FixedOut, "Tilt", "RotationRate", "Gravity", "Acceleration")
    VT_FUNCTION(GetInputMouseDelta, FixedOut, "DeltaX", "DeltaY")
    VT_FUNCTION(GetInputTouchState, FixedOut, "FingerIndex", "LocationX", "LocationY", "bIsCurrentlyPressed")
    VT_FUNCTION(GetInputVectorKeyState, FixedScript, "Key")
    VT_FUNCTION(GetMousePosition, FixedOut, "LocationX", "LocationY")
    VT_FUNCTION(GetViewportSize, FixedOut, "SizeX", "SizeY")
    VT_FUNCTION(IsInputKeyDown, FixedScript, "Key")
    VT_FUNCTION(PlayDynamicForceFeedback, FixedScript, "Intensity", "Duration", "bAffectsLeftLarge",
                "bAffectsLeftSmall", "bAffectsRightLarge", "bAffectsRightSmall", "Action", "LatentInfo")
    VT_FUNCTION(ProjectWorldLocationToScreen, FixedOut, "WorldLocation", "ScreenLocation")
    VT_FUNCTION(SetAudioListenerOverride, FixedScript, "AttachToComponent", "Location", "Rotation")
    VT_FUNCTION(WasInputKeyJustPressed, FixedScript, "Key")
    VT_FUNCTION(WasInputKeyJustReleased, FixedScript, "Key")
}
