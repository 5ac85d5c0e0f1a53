// The player controller's natives as the interpreter and the network receive path run them:
// through their reflected functions with filled parameter blocks. Server procedures validate
// first and report a refusal through RpcValidationFailure; overridable natives reach a derived
// controller's override, fixed ones the base member.
#include "EngineTestSupport.h"
#include "PlayerTestSupport.h"

#include "Engine/NetDriver.h"
#include "Engine/World.h"
#include "GameFramework/HUD.h"
#include "GameFramework/OnlineReplStructs.h"
#include "UObject/CoreNet.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"

#include "../../../CoreUObject/Tests/ParamBlockTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

// A server-side driver that keeps every remote call here.
class UNativesTestDriver : public UNetDriver
{
    VT_DECLARE_CLASS(UNativesTestDriver, UNetDriver, CLASS_Transient, 0, "/Script/EngineTests", "Engine")
public:
    explicit UNativesTestDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // IsAvailable and IsServer both answer true so that, with GIsClient cleared, the controller's
    // net mode becomes NM_DedicatedServer (asserted by the pause test).
    bool IsAvailable() const override { return true; }
    bool IsServer() const override { return true; }
    void ProcessRemoteFunction(AActor*, UFunction*, void*, FOutParamRecord*, FFrame*, UObject*) override {}
};

namespace
{
// A minimal unique id whose IsValid is always true. An FUniqueNetIdRepl built from it passes the
// mute procedure's validation, while a default-constructed FUniqueNetIdRepl is refused.
class FNativesTestNetId : public FUniqueNetId
{
public:
    bool IsValid() const override { return true; }
    int32 GetSize() const override { return 4; }
    FString ToString() const override { return FString(TEXT("Player7")); }
};
} // namespace
VT_IMPLEMENT_CLASS(UNativesTestDriver, UObject)

// Overrides an overridable member and hides a fixed one.
class ANativesTestController : public APlayerTestController
{
    VT_DECLARE_CLASS(ANativesTestController, APlayerTestController, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit ANativesTestController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    void SetIgnoreMoveInput(bool bNewMoveInput) override
    {
        // Counts before delegating, so Super still changes the base block counter and
        // IsMoveInputIgnored reflects the call.
        ++OverriddenMoveBlocks;
        Super::SetIgnoreMoveInput(bNewMoveInput);
    }
    void ServerSetSpectatorLocation_Implementation(FVector NewLoc) override { SpectatorLocations.Add(NewLoc); }
    void ServerUpdateCamera_Implementation(FVector_NetQuantize CamLoc, int32) override { CameraUpdates.Add(CamLoc); }
    void ServerAcknowledgePossession_Implementation(APawn* P) override
    {
        ++Acknowledgements;
        AcknowledgedWith = P;
    }
    void ServerMutePlayer_Implementation(FUniqueNetIdRepl PlayerId) override
    {
        ++Mutes;
        // Samples the shared reference count while the body runs, when the block, the thunk's
        // parameter and this by-value copy all hold the id.
        MutedCountInBody = PlayerId.UniqueNetId.GetSharedReferenceCount();
    }
    // Hides the fixed member: the native never reaches this one.
    AHUD* GetHUD() const
    {
        ++HiddenGetHUDCalls;
        return nullptr;
    }

    int32 OverriddenMoveBlocks = 0;
    TArray<FVector> SpectatorLocations;
    TArray<FVector> CameraUpdates;
    int32 Acknowledgements = 0;
    // Starts non-null so the null-pawn test can tell that the body actually stored nullptr.
    APawn* AcknowledgedWith = reinterpret_cast<APawn*>(1);
    int32 Mutes = 0;
    int32 MutedCountInBody = 0;
    // Mutable because the hiding GetHUD is const and still has to count its calls.
    mutable int32 HiddenGetHUDCalls = 0;
};
VT_IMPLEMENT_CLASS(ANativesTestController, UObject)

namespace
{
class PlayerControllerNativesTest : public PlayerTest::PlayerTestBase
{
protected:
    void TearDown() override
    {
        // Clears any failure a test left behind before the base fixture tears the world down, so
        // it cannot leak into the next test.
        RpcValidationFailure::Clear();
        // Restores the value captured at construction, because the pause test clears GIsClient to
        // obtain a dedicated-server net mode.
        GIsClient = bSavedIsClient;
        PlayerTest::PlayerTestBase::TearDown();
    }

    UFunction* Native(const TCHAR* Name)
    {
        // Looked up on the base class, so the overridable and fixed tests dispatch the base's
        // reflected function, exactly as the receive path would.
        UFunction* Function = APlayerController::StaticClass()->FindFunctionByName(FName(Name));
        // A missing name fails the test here, and the null return lets callers skip the case
        // instead of crashing.
        EXPECT_NE(Function, nullptr) << Utf8(Name);
        return Function;
    }

    // Runs Name on Target with the block Fill prepares; answers the validation failure text.
    template <class F>
    FString Receive(APlayerController* Target, const TCHAR* Name, F&& Fill)
    {
        UFunction* Function = Native(Name);
        if (Function == nullptr)
        {
            return FString(TEXT("<missing>"));
        }
        // Cleared first so that a failure recorded by an earlier direct call is not reported as
        // this call's.
        RpcValidationFailure::Clear();
        // The block is local to Receive: its parameter copies are destroyed when Receive returns,
        // which the mute test's reference-count check relies on.
        FParamBlock Block(Function);
        Fill(Block);
        // ProcessEvent goes through the reflected function's native thunk, as the interpreter and
        // the receive path do. For server procedures the thunk runs the validation and records the
        // refused function's name instead of calling the body.
        Target->ProcessEvent(Function, Block.Bytes);
        const TCHAR* Failure = RpcValidationFailure::Get();
        RpcValidationFailure::Clear();
        return Failure != nullptr ? FString(Failure) : FString();
    }

    bool bSavedIsClient = GIsClient;
};

TEST_F(PlayerControllerNativesTest, ServerProceduresValidateBeforeTheirBodies)
{
    APlayerTestController* Controller = Spawn<APlayerTestController>();
    APawn* DefaultPawn = APawn::StaticClass()->GetDefaultObject<APawn>();
    struct FCase
    {
        const char* What;
        const TCHAR* Native;
        std::function<void(FParamBlock&)> Fill;
        const TCHAR* Failure;
    };
    const FCase Cases[] = {
        {"empty name", TEXT("ServerChangeName"), [](FParamBlock& B) { B.At<FString>(TEXT("S")) = FString(); },
         TEXT("ServerChangeName_Validate")},
        {"one-character name", TEXT("ServerChangeName"),
         [](FParamBlock& B) { B.At<FString>(TEXT("S")) = FString(TEXT("Q")); }, nullptr},
        {"class default pawn", TEXT("ServerAcknowledgePossession"),
         [&](FParamBlock& B) { B.At<APawn*>(TEXT("P")) = DefaultPawn; }, TEXT("ServerAcknowledgePossession_Validate")},
        {"not a long package name", TEXT("ServerUpdateLevelVisibility"),
         [](FParamBlock& B) { B.At<FName>(TEXT("PackageName")) = FName(TEXT("Arena")); },
         TEXT("ServerUpdateLevelVisibility_Validate")},
        {"long package name", TEXT("ServerUpdateLevelVisibility"),
         [](FParamBlock& B) { B.At<FName>(TEXT("PackageName")) = FName(TEXT("/Game/Maps/Arena")); }, nullptr},
        {"camera mode", TEXT("ServerCamera"), [](FParamBlock& B) { B.At<FName>(TEXT("NewMode")) = FName(TEXT("Free")); },
         nullptr},
        {"mute without id", TEXT("ServerMutePlayer"), [](FParamBlock&) {}, TEXT("ServerMutePlayer_Validate")},
        {"unmute without id", TEXT("ServerUnmutePlayer"), [](FParamBlock&) {}, TEXT("ServerUnmutePlayer_Validate")},
        {"view self", TEXT("ServerViewSelf"), [](FParamBlock&) {}, nullptr},
    };
    for (const FCase& Case : Cases)
    {
        // A null Failure means the call should be accepted, and Receive answers an empty string in
        // that case. For example, "Q" must give "" and an empty name must give
        // "ServerChangeName_Validate".
        EXPECT_EQ(Receive(Controller, Case.Native, Case.Fill), FString(Case.Failure ? Case.Failure : TEXT("")))
            << Case.What;
    }
    // Only the one-character name reached the body.
    EXPECT_EQ(Controller->NameChanges, 1);
}

TEST_F(PlayerControllerNativesTest, NullPawnAcknowledgementReachesTheBody)
{
    ANativesTestController* Controller = Spawn<ANativesTestController>();
    // An untouched block leaves P null here, and a null pawn passes validation, unlike the class
    // default pawn.
    EXPECT_EQ(Receive(Controller, TEXT("ServerAcknowledgePossession"), [](FParamBlock&) {}), FString());
    EXPECT_EQ(Controller->Acknowledgements, 1);
    EXPECT_EQ(Controller->AcknowledgedWith, nullptr);
}

// A client must not hand the server a location that is not a finite number.
TEST_F(PlayerControllerNativesTest, NonFiniteLocationsAreRefused)
{
    ANativesTestController* Controller = Spawn<ANativesTestController>();
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const float Inf = std::numeric_limits<float>::infinity();
    const FVector Locations[] = {FVector(NaN, 0.f, 0.f), FVector(0.f, -Inf, 0.f), FVector(0.f, 0.f, Inf),
                                 FVector(10.f, -20.f, 30.f)};
    for (const FVector& Location : Locations)
    {
        // Only the fourth location is finite, so each procedure should run its body exactly once
        // across the four iterations.
        const bool bFinite = FMath::IsFinite(Location.X) && FMath::IsFinite(Location.Y) && FMath::IsFinite(Location.Z);
        EXPECT_EQ(Receive(Controller, TEXT("ServerSetSpectatorLocation"),
                          [&](FParamBlock& B) { B.At<FVector>(TEXT("NewLoc")) = Location; }),
                  FString(bFinite ? TEXT("") : TEXT("ServerSetSpectatorLocation_Validate")));
        EXPECT_EQ(Receive(Controller, TEXT("ServerUpdateCamera"),
                          [&](FParamBlock& B) {
                              // The quantized vector is filled component by component from the
                              // test location. The procedure's int32 parameter is left as the
                              // block holds it.
                              FVector_NetQuantize& CamLoc = B.At<FVector_NetQuantize>(TEXT("CamLoc"));
                              CamLoc.X = Location.X;
                              CamLoc.Y = Location.Y;
                              CamLoc.Z = Location.Z;
                          }),
                  FString(bFinite ? TEXT("") : TEXT("ServerUpdateCamera_Validate")));
    }
    ASSERT_EQ(Controller->SpectatorLocations.Num(), 1);
    EXPECT_EQ(Controller->SpectatorLocations[0], FVector(10.f, -20.f, 30.f));
    ASSERT_EQ(Controller->CameraUpdates.Num(), 1);
    EXPECT_EQ(Controller->CameraUpdates[0], FVector(10.f, -20.f, 30.f));
}

TEST_F(PlayerControllerNativesTest, PauseRequestToADedicatedServerIsRefused)
{
    APlayerTestController* Controller = Spawn<APlayerTestController>();
    UNativesTestDriver* Driver = NewObject<UNativesTestDriver>(GetTransientPackageObject());
    World->NetDriver = Driver;
    // Cleared after installing the server driver; it is restored in TearDown.
    GIsClient = false;
    ASSERT_EQ(Controller->GetNetMode(), NM_DedicatedServer);
    // The dedicated-server check lives in ServerPause's validation, so the body's Pauses counter
    // must stay at zero.
    EXPECT_EQ(Receive(Controller, TEXT("ServerPause"), [](FParamBlock&) {}), FString(TEXT("ServerPause_Validate")));
    EXPECT_EQ(Controller->Pauses, 0);
    World->NetDriver = nullptr;
}

// The thunk's copies of the id hold their own references and release them.
TEST_F(PlayerControllerNativesTest, MuteProceduresLeaveTheSharedIdCountsAsTheyWere)
{
    ANativesTestController* Controller = Spawn<ANativesTestController>();
    // The count starts at 1, held only by this pointer. Every copy made by the call must be
    // released by the time Receive returns.
    TSharedPtr<const FUniqueNetId> Id(new FNativesTestNetId());
    ASSERT_EQ(Id.GetSharedReferenceCount(), 1);
    {
        EXPECT_EQ(Receive(Controller, TEXT("ServerMutePlayer"),
                          [&](FParamBlock& B) { B.At<FUniqueNetIdRepl>(TEXT("PlayerId")) = FUniqueNetIdRepl(Id); }),
                  FString());
        EXPECT_EQ(Controller->Mutes, 1);
        // The block, the thunk's temporary and the body's copy.
        EXPECT_GE(Controller->MutedCountInBody, 3);
    }
    EXPECT_EQ(Id.GetSharedReferenceCount(), 1);
    // A refused call (no id) leaves the count alone as well.
    EXPECT_EQ(Receive(Controller, TEXT("ServerMutePlayer"), [](FParamBlock&) {}),
              FString(TEXT("ServerMutePlayer_Validate")));
    EXPECT_EQ(Controller->Mutes, 1);
    EXPECT_EQ(Id.GetSharedReferenceCount(), 1);
}

TEST_F(PlayerControllerNativesTest, OverridableNativesReachTheOverrideAndFixedOnesTheBase)
{
    ANativesTestController* Controller = Spawn<ANativesTestController>();
    AHUD* HUD = Spawn<AHUD>();
    Controller->MyHUD = HUD;

    // The result is ignored: SetIgnoreMoveInput is not a server procedure, so no validation
    // failure can be recorded.
    Receive(Controller, TEXT("SetIgnoreMoveInput"), [](FParamBlock& B) { B.At<bool>(TEXT("bNewMoveInput")) = true; });
    EXPECT_EQ(Controller->OverriddenMoveBlocks, 1);
    EXPECT_TRUE(Controller->IsMoveInputIgnored());

    UFunction* GetHUD = Native(TEXT("GetHUD"));
    ASSERT_NE(GetHUD, nullptr);
    FParamBlock Block(GetHUD);
    // GetHUD is fixed, so its thunk calls the base member, which answers MyHUD. The derived
    // class's non-virtual hiding member is never reached.
    Controller->ProcessEvent(GetHUD, Block.Bytes);
    EXPECT_EQ(Block.At<AHUD*>(TEXT("ReturnValue")), HUD);
    EXPECT_EQ(Controller->HiddenGetHUDCalls, 0);
}

// Cinematic mode adds at most one to each block counter and takes back exactly that.
TEST_F(PlayerControllerNativesTest, CinematicModeBlocksInputOnceAndReleasesIt)
{
    APlayerTestController* Controller = Spawn<APlayerTestController>();
    auto SetCinematic = [&](bool bOn) {
        Receive(Controller, TEXT("SetCinematicMode"), [&](FParamBlock& B) {
            B.At<bool>(TEXT("bInCinematicMode")) = bOn;
            B.At<bool>(TEXT("bAffectsMovement")) = true;
            B.At<bool>(TEXT("bAffectsTurning")) = true;
        });
    };
    // Look input is blocked once beforehand, so the counts show that cinematic mode adds to an
    // existing block rather than replacing it.
    Controller->SetIgnoreLookInput(true);
    SetCinematic(true);
    // The second "on" adds nothing. Move goes 0→1 and look goes 1→2, and turning off takes back
    // exactly that one, leaving 0 and 1.
    SetCinematic(true);
    EXPECT_TRUE(Controller->bCinematicMode);
    EXPECT_EQ(Controller->MoveInputBlockCount, 1);
    EXPECT_EQ(Controller->LookInputBlockCount, 2);
    SetCinematic(false);
    EXPECT_EQ(Controller->MoveInputBlockCount, 0);
    EXPECT_EQ(Controller->LookInputBlockCount, 1);
    // The counters never go below zero.
    Controller->SetIgnoreMoveInput(false);
    EXPECT_EQ(Controller->MoveInputBlockCount, 0);
}

// Every console command and script function is registered with its dispatch and out flags.
TEST_F(PlayerControllerNativesTest, ConsoleCommandsAndScriptFunctionsAreRegistered)
{
    struct FCase
    {
        const TCHAR* Name;
        bool bConsole;
        bool bFixed;
        bool bOut;
    };
    const FCase Cases[] = {
        {TEXT("Camera"), true, false, false}, {TEXT("ConsoleKey"), true, false, false},
        {TEXT("EnableCheats"), true, false, false}, {TEXT("FOV"), true, false, false},
        {TEXT("LocalTravel"), true, false, false}, {TEXT("Pause"), true, false, false},
        {TEXT("RestartLevel"), true, false, false}, {TEXT("SendToConsole"), true, false, false},
        {TEXT("SetName"), true, false, false}, {TEXT("StartFire"), true, false, false},
        {TEXT("SwitchLevel"), true, false, false}, {TEXT("ToggleSpeaking"), true, false, false},
        {TEXT("ActivateTouchInterface"), false, false, false}, {TEXT("AddPitchInput"), false, false, false},
        {TEXT("AddRollInput"), false, false, false}, {TEXT("AddYawInput"), false, false, false},
        {TEXT("GetFocalLocation"), false, false, false}, {TEXT("IsLookInputIgnored"), false, false, false},
        {TEXT("IsMoveInputIgnored"), false, false, false}, {TEXT("ResetIgnoreInputFlags"), false, false, false},
        {TEXT("SetCinematicMode"), false, false, false}, {TEXT("SetIgnoreLookInput"), false, false, false},
        {TEXT("SetIgnoreMoveInput"), false, false, false}, {TEXT("SetViewTargetWithBlend"), false, false, false},
        {TEXT("SetVirtualJoystickVisibility"), false, false, false},
        {TEXT("ClearAudioListenerOverride"), false, true, false}, {TEXT("ClientTravel"), false, true, false},
        {TEXT("DeprojectMousePositionToWorld"), false, true, true},
        {TEXT("DeprojectScreenPositionToWorld"), false, true, true}, {TEXT("GetHUD"), false, true, false},
        {TEXT("GetHitResultUnderCursor"), false, true, true},
        {TEXT("GetHitResultUnderCursorByChannel"), false, true, true},
        {TEXT("GetHitResultUnderCursorForObjects"), false, true, true},
        {TEXT("GetHitResultUnderFinger"), false, true, true},
        {TEXT("GetHitResultUnderFingerByChannel"), false, true, true},
        {TEXT("GetHitResultUnderFingerForObjects"), false, true, true},
        {TEXT("GetInputAnalogKeyState"), false, true, false}, {TEXT("GetInputAnalogStickState"), false, true, true},
        {TEXT("GetInputKeyTimeDown"), false, true, false}, {TEXT("GetInputMotionState"), false, true, true},
        {TEXT("GetInputMouseDelta"), false, true, true}, {TEXT("GetInputTouchState"), false, true, true},
        {TEXT("GetInputVectorKeyState"), false, true, false}, {TEXT("GetMousePosition"), false, true, true},
        {TEXT("GetViewportSize"), false, true, true}, {TEXT("IsInputKeyDown"), false, true, false},
        {TEXT("PlayDynamicForceFeedback"), false, true, false},
        {TEXT("ProjectWorldLocationToScreen"), false, true, true},
        {TEXT("SetAudioListenerOverride"), false, true, false}, {TEXT("WasInputKeyJustPressed"), false, true, false},
        {TEXT("WasInputKeyJustReleased"), false, true, false},
    };
    for (const FCase& Case : Cases)
    {
        UFunction* Function = Native(Case.Name);
        if (Function == nullptr)
        {
            continue;
        }
        // Tags every failing expectation below with the function's name, since one loop checks
        // many functions.
        SCOPED_TRACE(Utf8(Case.Name));
        EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_Native));
        // FUNC_Exec is expected exactly on the console commands, those with bConsole set.
        EXPECT_EQ(Function->HasAnyFunctionFlags(FUNC_Exec), Case.bConsole);
        EXPECT_EQ((Function->FunctionFlags & 0x1u) != 0, Case.bFixed);
        // Out parameters are only required where bOut is set; their absence is not checked for the
        // other functions.
        if (Case.bOut)
        {
            EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_HasOutParms));
        }
        // None of these functions is a network procedure.
        EXPECT_FALSE(Function->HasAnyFunctionFlags(FUNC_Net));
    }
}

// Out parameters of a fixed native land in the caller's block even when the member has nothing
// to report.
TEST_F(PlayerControllerNativesTest, OutputsOfMissingSubsystemsAreOverwrittenWithNeutralValues)
{
    APlayerTestController* Controller = Spawn<APlayerTestController>();
    UFunction* GetViewportSize = Native(TEXT("GetViewportSize"));
    ASSERT_NE(GetViewportSize, nullptr);
    FParamBlock Block(GetViewportSize);
    // Non-zero values are preset so that reading zero afterwards proves the native wrote both
    // outputs.
    Block.At<int32>(TEXT("SizeX")) = 640;
    Block.At<int32>(TEXT("SizeY")) = 480;
    Controller->ProcessEvent(GetViewportSize, Block.Bytes);
    EXPECT_EQ(Block.At<int32>(TEXT("SizeX")), 0);
    EXPECT_EQ(Block.At<int32>(TEXT("SizeY")), 0);
}
} // namespace
