// The player controller's frame: the actor tick's order (paused frames, the driving machine,
// a server's copy of a remote player), rotation input through the camera manager, the eased
// spectated view rotation, spectator reports, view targets, view points, the audio listener,
// hidden components and the camera procedures.
#include "PlayerTestSupport.h"

#include "Camera/CameraActor.h"
#include "Camera/PlayerCameraManager.h"
#include "Components/PrimitiveComponent.h"
#include "Engine/LocalPlayer.h"
#include "Engine/NetDriver.h"
#include "GameFramework/PlayerInput.h"
#include "GameFramework/GameState.h"
#include "GameFramework/PlayerInput.h"
#include "GameFramework/PlayerState.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A driver that makes its world a client or a dedicated server and keeps remote calls here.
class UFrameTestDriver : public UNetDriver
{
    VT_DECLARE_CLASS(UFrameTestDriver, UNetDriver, CLASS_Transient, 0, "/Script/EngineTests", "Engine")
public:
    explicit UFrameTestDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    bool IsAvailable() const override { return true; }
    bool IsServer() const override { return bServer; }
    void ProcessRemoteFunction(AActor*, UFunction* Function, void*, FOutParamRecord*, FFrame*, UObject*) override
    {
        Remote.push_back(Utf8(*Function->GetName()));
    }
    bool bServer = false;
    std::vector<std::string> Remote;
};
VT_IMPLEMENT_CLASS(UFrameTestDriver, UObject)

// Records the procedures it dispatches, its input ticks and its actor ticks; the bodies of the
// procedures a test watches do nothing, so that a dispatch is only a record.
class AFrameTestController : public APlayerTestController
{
    VT_DECLARE_CLASS(AFrameTestController, APlayerTestController, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit AFrameTestController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    void InvokeWithParams(UFunction* Function, void* Parms) override
    {
        if ((Function->FunctionFlags & FUNC_Net) != 0)
        {
            Sent.push_back(Utf8(*Function->GetName()));
        }
        Super::InvokeWithParams(Function, Parms);
    }
    void TickInput(float DeltaTime, bool bGamePaused) override
    {
        InputTicks.push_back({DeltaTime, bGamePaused});
        PendingRotationInput += InputPerTick;
    }
    void Tick(float DeltaSeconds) override
    {
        ++ActorTicks;
        Super::Tick(DeltaSeconds);
    }
    void ServerSetSpectatorLocation_Implementation(FVector NewLoc) override { SpectatorReports.push_back(NewLoc); }
    void ServerShortTimeout_Implementation() override {}
    void ServerVerifyViewTarget_Implementation() override { ++Verifications; }
    void ClientSetCameraMode_Implementation(FName NewCamMode) override { CameraModes.push_back(NewCamMode); }

    int32 Count(const char* Name) const
    {
        int32 N = 0;
        for (const std::string& S : Sent)
        {
            N += S == Name ? 1 : 0;
        }
        return N;
    }

    struct FInputTick
    {
        float DeltaTime;
        bool bPaused;
    };
    std::vector<std::string> Sent;
    std::vector<FInputTick> InputTicks;
    std::vector<FVector> SpectatorReports;
    std::vector<FName> CameraModes;
    // Look input the player input adds on each of its ticks.
    FRotator InputPerTick = FRotator(0.f, 0.f, 0.f);
    int32 ActorTicks = 0;
    int32 Verifications = 0;
};
VT_IMPLEMENT_CLASS(AFrameTestController, UObject)

// A game mode that refuses to let anyone spectate the players it lists.
class AFrameTestGameMode : public APlayerTestGameMode
{
    VT_DECLARE_CLASS(AFrameTestGameMode, APlayerTestGameMode, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit AFrameTestGameMode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    bool CanSpectate(APlayerController*, APlayerState* ViewTarget) override { return !Refused.Contains(ViewTarget); }
    TArray<APlayerState*> Refused;
};
VT_IMPLEMENT_CLASS(AFrameTestGameMode, UObject)

namespace
{
    class PlayerControllerFrameTest : public PlayerTest::PlayerTestBase
    {
    protected:
        void TearDown() override
        {
            World->NetDriver = nullptr;
            PlayerTest::PlayerTestBase::TearDown();
        }

        AFrameTestController* SpawnFrameController()
        {
            AFrameTestController* Controller = Spawn<AFrameTestController>();
            EXPECT_NE(Controller, nullptr);
            EXPECT_NE(Controller->PlayerCameraManager, nullptr);
            return Controller;
        }

        // Gives Controller a local player that drives it and a player input object.
        ULocalPlayer* MakeLocal(AFrameTestController* Controller)
        {
            ULocalPlayer* Local = NewObject<ULocalPlayer>(GetTransientPackageObject());
            Local->PlayerController = Controller;
            Controller->Player = Local;
            Controller->PlayerInput = NewObject<UPlayerInput>(Controller);
            return Local;
        }

        // Possesses a pawn and acknowledges it, as the client's restart does.
        APawn* Play(AFrameTestController* Controller)
        {
            APawn* Pawn = Spawn<APlayerTestPawn>();
            Controller->Possess(Pawn);
            Controller->AcknowledgedPawn = Pawn;
            EXPECT_EQ(Controller->StateName, APlayerController::NAME_Playing());
            return Pawn;
        }

        UFrameTestDriver* MakeNetMode(bool bServer)
        {
            UFrameTestDriver* Driver = NewObject<UFrameTestDriver>(GetTransientPackageObject());
            Driver->bServer = bServer;
            World->NetDriver = Driver;
            return Driver;
        }

        void RunTick(APlayerController* Controller, float DeltaSeconds, ELevelTickType TickType = LEVELTICK_All)
        {
            Controller->TickActor(DeltaSeconds, TickType, Controller->PrimaryActorTick);
        }

        APlayerState* AddPlayer(AGameState* GameState, bool bWithPawn)
        {
            APlayerController* Owner = Spawn<APlayerTestController>();
            FActorSpawnSettings SpawnSettings;
            SpawnSettings.Owner = Owner;
            APlayerState* State = Spawn<APlayerState>(SpawnSettings);
            Owner->PlayerState = State;
            if (bWithPawn)
            {
                Owner->Possess(Spawn<APlayerTestPawn>());
            }
            (void)GameState;
            return State;
        }
    };
}

// ---------------------------------------------------------------- spectated view rotation

TEST_F(PlayerControllerFrameTest, SpectatedViewRotationEasesSmallTurnsAndSnapsLargeOnesTheShortWayRound)
{
    AFrameTestController* Controller = SpawnFrameController();
    struct FCase
    {
        float Target;
        float Current;
        float DeltaSeconds;
        float Expected;
    };
    const FCase Cases[] = {
        // A gap of exactly 22.57 degrees still eases: a quarter of 24 per second in 0.01 s.
        {22.57f, 0.f, 0.01f, 22.57f * 0.24f},
        // Just above it snaps.
        {22.58f, 0.f, 0.01f, 22.58f},
        // From 350 to 10 the way leads through 0 (+20 degrees), never back through 180.
        {10.f, 350.f, 0.01f, 354.8f},
        {350.f, 10.f, 0.01f, 5.2f},
        // A long frame closes the whole gap at once.
        {10.f, 350.f, 0.5f, 10.f},
        // Targets outside [0, 360) are taken modulo a turn.
        {-10.f, 340.f, 0.01f, 342.4f},
        {725.f, 0.f, 0.01f, 1.2f},
    };
    for (const FCase& C : Cases)
    {
        // The same case on every axis: each is eased on its own.
        Controller->TargetViewRotation = FRotator(C.Target, C.Target, C.Target);
        Controller->SmoothedTargetViewRotation = FRotator(C.Current, C.Current, C.Current);
        Controller->BlendTargetViewRotation(nullptr, C.DeltaSeconds);
        const FRotator& R = Controller->SmoothedTargetViewRotation;
        EXPECT_NEAR(R.Pitch, C.Expected, 1e-3f) << C.Target << " from " << C.Current;
        EXPECT_NEAR(R.Yaw, C.Expected, 1e-3f) << C.Target << " from " << C.Current;
        EXPECT_NEAR(R.Roll, C.Expected, 1e-3f) << C.Target << " from " << C.Current;
    }
}

TEST_F(PlayerControllerFrameTest, TheTickFollowsASpectatedPawnsViewRotation)
{
    AFrameTestController* Controller = SpawnFrameController();
    MakeLocal(Controller);
    Play(Controller);
    APawn* Watched = Spawn<APlayerTestPawn>();
    Controller->PlayerCameraManager->SetViewTarget(Watched);
    ASSERT_EQ(Controller->PlayerCameraManager->GetViewTargetPawn(), Watched);

    Controller->TargetViewRotation = FRotator(0.f, 10.f, 0.f);
    RunTick(Controller, 0.01f);
    EXPECT_NEAR(Controller->SmoothedTargetViewRotation.Yaw, 2.4f, 1e-4f);

    // Viewing its own pawn, nothing is eased.
    Controller->PlayerCameraManager->SetViewTarget(Controller->Pawn);
    RunTick(Controller, 0.01f);
    EXPECT_NEAR(Controller->SmoothedTargetViewRotation.Yaw, 2.4f, 1e-4f);
}

// ---------------------------------------------------------------- the actor tick

TEST_F(PlayerControllerFrameTest, APausedFrameTicksInputAndTheActorButTurnsNothing)
{
    AFrameTestController* Controller = SpawnFrameController();
    MakeLocal(Controller);
    Play(Controller);
    Controller->InputPerTick = FRotator(0.f, 30.f, 0.f);
    const FRotator Before = Controller->GetControlRotation();

    RunTick(Controller, 0.1f, LEVELTICK_PauseTick);
    ASSERT_EQ(Controller->InputTicks.size(), 1u);
    EXPECT_TRUE(Controller->InputTicks[0].bPaused);
    EXPECT_FLOAT_EQ(Controller->InputTicks[0].DeltaTime, 0.1f);
    EXPECT_EQ(Controller->ActorTicks, 1);
    EXPECT_EQ(Controller->GetControlRotation(), Before);
    EXPECT_TRUE(Controller->PendingRotationInput.IsZero());
    // The player's part of the tick did not run.
    EXPECT_FALSE(Controller->bShortTimeoutSent);

    // A controller that ticks fully while paused runs the whole frame.
    Controller->bFullTickWhenPaused = true;
    RunTick(Controller, 0.1f, LEVELTICK_PauseTick);
    ASSERT_EQ(Controller->InputTicks.size(), 2u);
    EXPECT_FALSE(Controller->InputTicks[1].bPaused);
    EXPECT_NEAR(Controller->GetControlRotation().Yaw, Before.Yaw + 30.f, 1e-3f);
    EXPECT_TRUE(Controller->bShortTimeoutSent);
}

TEST_F(PlayerControllerFrameTest, LookInputTurnsTheControlRotationOncePerFrameThroughTheCameraLimits)
{
    AFrameTestController* Controller = SpawnFrameController();
    MakeLocal(Controller);
    APawn* Pawn = Play(Controller);
    Pawn->bUseControllerRotationYaw = true;
    Controller->SetControlRotation(FRotator(0.f, 0.f, 0.f));

    Controller->InputPerTick = FRotator(100.f, 30.f, 0.f);
    RunTick(Controller, 0.02f);
    const FRotator After = Controller->GetControlRotation();
    EXPECT_NEAR(After.Yaw, 30.f, 1e-3f);
    // Pitch stops at the camera manager's limit.
    EXPECT_NEAR(After.Pitch, 89.99f, 1e-3f);
    EXPECT_NEAR(Pawn->K2_GetActorRotation().Yaw, 30.f, 1e-3f);
    // The frame's input is gone at the end of the frame.
    EXPECT_TRUE(Controller->PendingRotationInput.IsZero());
    EXPECT_EQ(Controller->ActorTicks, 1);
    EXPECT_EQ(Controller->Count("ServerShortTimeout"), 1);

    // The short timeout goes once per controller life.
    Controller->InputPerTick = FRotator(0.f, 10.f, 0.f);
    RunTick(Controller, 0.02f);
    EXPECT_NEAR(Controller->GetControlRotation().Yaw, 40.f, 1e-3f);
    EXPECT_EQ(Controller->Count("ServerShortTimeout"), 1);
}

TEST_F(PlayerControllerFrameTest, PlayingTurnsOnlyWithAnAcknowledgedPawnAndALostPawnMeansInactive)
{
    AFrameTestController* Controller = SpawnFrameController();
    MakeLocal(Controller);
    Play(Controller);
    Controller->InputPerTick = FRotator(0.f, 30.f, 0.f);
    Controller->SetControlRotation(FRotator(0.f, 0.f, 0.f));

    // The client has not confirmed the pawn yet.
    Controller->AcknowledgedPawn = nullptr;
    RunTick(Controller, 0.02f);
    EXPECT_NEAR(Controller->GetControlRotation().Yaw, 0.f, 1e-3f);
    EXPECT_TRUE(Controller->PendingRotationInput.IsZero());

    // Playing without a pawn switches to Inactive in the same frame, which holds the view
    // still while the respawn freeze runs.
    Controller->Pawn = nullptr;
    RunTick(Controller, 0.02f);
    EXPECT_EQ(Controller->StateName, AController::NAME_Inactive());
    ASSERT_TRUE(Controller->IsRespawnFrozen());
    EXPECT_NEAR(Controller->GetControlRotation().Yaw, 0.f, 1e-3f);

    // A timer set between timer frames starts counting at the next one.
    TickTimers(0.f);
    TickTimers(1.5f);
    ASSERT_FALSE(Controller->IsRespawnFrozen());
    RunTick(Controller, 0.02f);
    EXPECT_NEAR(Controller->GetControlRotation().Yaw, 30.f, 1e-3f);
}

TEST_F(PlayerControllerFrameTest, WithoutAPlayerInputALocalPlayerSetsItsInputUpFirst)
{
    AFrameTestController* Controller = SpawnFrameController();
    MakeLocal(Controller);
    Controller->PlayerInput = nullptr;
    RunTick(Controller, 0.02f);
    EXPECT_NE(Controller->PlayerInput, nullptr);
    EXPECT_EQ(Controller->InputTicks.size(), 1u);

    // Without a local player nothing makes one.
    AFrameTestController* Remote = SpawnFrameController();
    RunTick(Remote, 0.02f);
    EXPECT_EQ(Remote->PlayerInput, nullptr);
    EXPECT_TRUE(Remote->InputTicks.empty());
    EXPECT_EQ(Remote->ActorTicks, 1);
}

TEST_F(PlayerControllerFrameTest, AServerKeepsARemotePlayersSpectatedViewRotationAndLeavesItsInputAlone)
{
    const bool bSavedIsClient = GIsClient;
    GIsClient = false;
    AFrameTestController* Controller = SpawnFrameController();
    MakeLocal(Controller);
    MakeNetMode(true);
    Controller->RemoteRole = ROLE_AutonomousProxy;
    ASSERT_FALSE(Controller->IsLocalPlayerController());

    APlayerTestController* Other = Spawn<APlayerTestController>();
    APawn* Watched = Spawn<APlayerTestPawn>();
    Other->Possess(Watched);
    Other->SetControlRotation(FRotator(5.f, 77.f, 0.f));
    Controller->PlayerCameraManager->SetViewTarget(Watched);

    Controller->PendingRotationInput = FRotator(0.f, 45.f, 0.f);
    RunTick(Controller, 0.02f);
    EXPECT_EQ(Controller->TargetViewRotation, FRotator(5.f, 77.f, 0.f));
    EXPECT_TRUE(Controller->InputTicks.empty());
    EXPECT_EQ(Controller->Count("ServerShortTimeout"), 0);
    EXPECT_TRUE(Controller->PendingRotationInput.IsZero());
    EXPECT_EQ(Controller->ActorTicks, 1);
    GIsClient = bSavedIsClient;
}

TEST_F(PlayerControllerFrameTest, ASpectatingClientReportsItsLocationOncePerQuarterSecond)
{
    AFrameTestController* Controller = SpawnFrameController();
    MakeLocal(Controller);
    Controller->bShortTimeoutSent = true;
    MakeNetMode(false);
    Controller->Role = ROLE_AutonomousProxy;
    Controller->RemoteRole = ROLE_Authority;
    ASSERT_EQ(Controller->StateName, APlayerController::NAME_Spectating());
    Controller->LastSpectatorStateSynchTime = 0.f;

    struct FStep
    {
        float Time;
        int32 Reports;
    };
    // Silent for more than 0.25 s: exactly one report at the next tick, then quiet again.
    const FStep Steps[] = {{1.0f, 1}, {1.0f, 1}, {1.2f, 1}, {1.25f, 1}, {1.26f, 2}, {1.3f, 2}};
    for (const FStep& S : Steps)
    {
        SetTime(S.Time);
        RunTick(Controller, 0.01f);
        EXPECT_EQ(Controller->Count("ServerSetSpectatorLocation"), S.Reports) << "at " << S.Time;
    }
    EXPECT_FLOAT_EQ(Controller->LastSpectatorStateSynchTime, 1.26f);
}

// ---------------------------------------------------------------- viewable players

TEST_F(PlayerControllerFrameTest, NextViewablePlayerSkipsPawnlessPlayersAndWrapsOnce)
{
    AFrameTestGameMode* Mode = Spawn<AFrameTestGameMode>();
    World->AuthorityGameMode = Mode;
    AGameState* GameState = Spawn<AGameState>();
    World->GameState = GameState;
    AFrameTestController* Controller = SpawnFrameController();

    APlayerState* A = AddPlayer(GameState, false);
    APlayerState* B = AddPlayer(GameState, true);
    APlayerState* C = AddPlayer(GameState, true);
    APlayerState* D = AddPlayer(GameState, true);
    // Only these four, in this order, whatever joined the list while they were made.
    GameState->PlayerArray = {A, B, C, D};
    Mode->Refused = {D};

    struct FCase
    {
        APlayerState* Viewing;
        int32 Direction;
        APlayerState* Expected;
    };
    const FCase Cases[] = {
        // No one viewed yet: the walk starts just outside the list.
        {nullptr, 1, B},
        {nullptr, -1, C},
        {B, 1, C},
        // From the last viewable player forward: past the refused one and round to the first.
        {C, 1, B},
        // Backward from the first viewable one: past the pawnless one and round to the end.
        {B, -1, C},
        {A, 1, B},
    };
    for (const FCase& Case : Cases)
    {
        Controller->PlayerCameraManager->ViewTarget.PlayerState = Case.Viewing;
        EXPECT_EQ(Controller->FindNextViewablePlayer(Case.Direction), Case.Expected)
            << GameState->PlayerArray.Find(Case.Viewing) << " by " << Case.Direction;
    }

    // Only the viewed player qualifies: the walk comes back to it.
    Mode->Refused = {C, D};
    Controller->PlayerCameraManager->ViewTarget.PlayerState = B;
    EXPECT_EQ(Controller->FindNextViewablePlayer(1), B);

    // No one qualifies.
    Mode->Refused = {B, C, D};
    EXPECT_EQ(Controller->FindNextViewablePlayer(1), nullptr);
    EXPECT_EQ(Controller->FindNextViewablePlayer(-1), nullptr);
}

// ---------------------------------------------------------------- view targets

TEST_F(PlayerControllerFrameTest, ClientSetViewTargetObeysTheDirectorTrackTheStateAndAMissingTarget)
{
    AFrameTestController* Controller = SpawnFrameController();
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    APawn* First = Spawn<APlayerTestPawn>();
    APawn* Second = Spawn<APlayerTestPawn>();
    Controller->ClientSetViewTarget(First, FViewTargetTransitionParams());
    ASSERT_EQ(Controller->GetViewTarget(), First);

    // A track that simulates the view keeps the client's own target.
    UObject* Track = NewObject<UObject>(Controller);
    Controller->SetDirectorTrack(Track, true);
    EXPECT_EQ(Controller->GetDirectorTrack(), Track);
    EXPECT_TRUE(Camera->bClientSimulatingViewTarget);
    Controller->ClientSetViewTarget(Second, FViewTargetTransitionParams());
    EXPECT_EQ(Controller->GetViewTarget(), First);
    // A track that does not simulate, and no track at all, let the server decide again.
    Controller->SetDirectorTrack(Track, false);
    EXPECT_FALSE(Camera->bClientSimulatingViewTarget);
    Controller->SetDirectorTrack(nullptr, true);
    EXPECT_FALSE(Camera->bClientSimulatingViewTarget);
    Controller->ClientSetViewTarget(Second, FViewTargetTransitionParams());
    EXPECT_EQ(Controller->GetViewTarget(), Second);

    // No target: the client asks the server for the real one.
    Controller->ClientSetViewTarget(nullptr, FViewTargetTransitionParams());
    EXPECT_EQ(Controller->Verifications, 1);
    EXPECT_EQ(Controller->GetViewTarget(), Second);

    // An inactive controller is not sent back to viewing itself.
    Controller->SwitchState(AController::NAME_Inactive());
    Controller->ChangeViewTarget(Second);
    Controller->ClientSetViewTarget(Controller, FViewTargetTransitionParams());
    EXPECT_EQ(Controller->GetViewTarget(), Second);
    Controller->ClientSetViewTarget(First, FViewTargetTransitionParams());
    EXPECT_EQ(Controller->GetViewTarget(), First);
}

TEST_F(PlayerControllerFrameTest, VerifyingTheViewTargetResendsAnyTargetButTheControllerItself)
{
    AFrameTestController* Controller = SpawnFrameController();
    ASSERT_EQ(Controller->GetViewTarget(), Controller);
    Controller->APlayerController::ServerVerifyViewTarget_Implementation();
    EXPECT_EQ(Controller->Count("ClientSetViewTarget"), 0);

    APawn* Watched = Spawn<APlayerTestPawn>();
    Controller->ChangeViewTarget(Watched);
    Controller->APlayerController::ServerVerifyViewTarget_Implementation();
    EXPECT_EQ(Controller->Count("ClientSetViewTarget"), 1);
    EXPECT_EQ(Controller->GetViewTarget(), Watched);
}

TEST_F(PlayerControllerFrameTest, AClientWhoseTrackLetsGoAsksForTheRealViewTarget)
{
    AFrameTestController* Controller = SpawnFrameController();
    Controller->SetDirectorTrack(NewObject<UObject>(Controller), true);
    // Standalone: nothing to ask.
    Controller->OnDirectorControlChanged(false, nullptr);
    EXPECT_EQ(Controller->Count("ServerVerifyViewTarget"), 0);

    MakeNetMode(false);
    Controller->OnDirectorControlChanged(true, nullptr);
    EXPECT_EQ(Controller->Count("ServerVerifyViewTarget"), 0);
    Controller->OnDirectorControlChanged(false, nullptr);
    EXPECT_EQ(Controller->Count("ServerVerifyViewTarget"), 1);
}

TEST_F(PlayerControllerFrameTest, WithoutACameraManagerThereIsNoViewTargetAndViewTargetChangesDoNothing)
{
    AFrameTestController* Controller = SpawnFrameController();
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    Controller->PlayerCameraManager = nullptr;
    EXPECT_EQ(Controller->GetViewTarget(), nullptr);
    Controller->ChangeViewTarget(Spawn<APlayerTestPawn>());
    Controller->ClientSetViewTarget(Spawn<APlayerTestPawn>(), FViewTargetTransitionParams());
    EXPECT_EQ(Controller->Verifications, 0);
    Controller->PlayerCameraManager = Camera;
    EXPECT_EQ(Controller->GetViewTarget(), Controller);
}

TEST_F(PlayerControllerFrameTest, SpectatorViewProceduresActOnlyWhileSpectating)
{
    AGameState* GameState = Spawn<AGameState>();
    World->GameState = GameState;
    AFrameTestController* Controller = SpawnFrameController();
    APlayerState* B = AddPlayer(GameState, true);
    APlayerState* C = AddPlayer(GameState, true);
    GameState->PlayerArray = {B, C};
    ASSERT_EQ(Controller->StateName, APlayerController::NAME_Spectating());

    Controller->ServerViewNextPlayer();
    EXPECT_EQ(Controller->PlayerCameraManager->GetViewTargetPawn(), Cast<AController>(B->GetOwner())->GetPawn());
    Controller->ServerViewPrevPlayer();
    EXPECT_EQ(Controller->PlayerCameraManager->GetViewTargetPawn(), Cast<AController>(C->GetOwner())->GetPawn());

    Controller->PlayerCameraManager->CameraStyle = FName(TEXT("FreeCam"));
    Controller->ServerViewSelf(FViewTargetTransitionParams());
    EXPECT_EQ(Controller->GetViewTarget(), Controller);
    EXPECT_EQ(Controller->PlayerCameraManager->CameraStyle, FName(TEXT("FreeCam")));

    // Playing: the spectator procedures are ignored.
    Controller->Possess(Spawn<APlayerTestPawn>());
    AActor* Viewed = Controller->GetViewTarget();
    Controller->ServerViewNextPlayer();
    Controller->ServerViewPrevPlayer();
    EXPECT_EQ(Controller->GetViewTarget(), Viewed);
}

TEST_F(PlayerControllerFrameTest, AutoSelectPrefersTheCameraPlacedForThisPlayersIndex)
{
    AFrameTestController* First = SpawnFrameController();
    AFrameTestController* Controller = SpawnFrameController();
    const int32 Index = World->PlayerControllerRefs.Find(TWeakObjectPtr<APlayerController>(Controller));
    ASSERT_GT(Index, 0);

    // Matched by the controller's place in the world's list, not by the cameras' order.
    ACameraActor* Other = Spawn<ACameraActor>();
    Other->AutoActivatePlayerIndex = World->PlayerControllerRefs.Find(TWeakObjectPtr<APlayerController>(First));
    ACameraActor* Mine = Spawn<ACameraActor>();
    Mine->AutoActivatePlayerIndex = Index;
    World->ListAutoCamera(Other);
    World->ListAutoCamera(Mine);
    EXPECT_EQ(Controller->FindAutoActivateCamera(), Mine);
    EXPECT_EQ(First->FindAutoActivateCamera(), Other);

    APawn* Pawn = Spawn<APlayerTestPawn>();
    Controller->AutoSelectViewTarget(Pawn);
    EXPECT_EQ(Controller->GetViewTarget(), Mine);

    // Not managing the camera target: nothing changes.
    Controller->bAutoManageActiveCameraTarget = false;
    Controller->AutoSelectViewTarget(Pawn);
    EXPECT_EQ(Controller->GetViewTarget(), Mine);

    // A client never looks for cameras and keeps one placed for a player.
    Controller->bAutoManageActiveCameraTarget = true;
    MakeNetMode(false);
    EXPECT_EQ(Controller->FindAutoActivateCamera(), nullptr);
    Controller->AutoSelectViewTarget(Pawn);
    EXPECT_EQ(Controller->GetViewTarget(), Mine);
    Mine->AutoActivatePlayerIndex = -1;
    Controller->AutoSelectViewTarget(Pawn);
    EXPECT_EQ(Controller->GetViewTarget(), Pawn);
}

// ---------------------------------------------------------------- view points

TEST_F(PlayerControllerFrameTest, ViewPointComesFromTheCameraCacheOnceFilledElseFromTheViewTarget)
{
    AFrameTestController* Controller = SpawnFrameController();
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    APawn* Watched = Spawn<APlayerTestPawn>();
    Watched->SetActorLocation(FVector(10.f, 20.f, 30.f));
    Watched->SetActorRotation(FRotator(0.f, 45.f, 0.f));
    Controller->ChangeViewTarget(Watched);

    FVector Location;
    FRotator Rotation;
    Camera->CameraCache.TimeStamp = 0.f;
    Controller->GetPlayerViewPoint(Location, Rotation);
    EXPECT_EQ(Location, FVector(10.f, 20.f, 30.f));
    EXPECT_NEAR(Rotation.Yaw, 45.f, 1e-3f);

    Camera->CameraCache.TimeStamp = 0.5f;
    Camera->CameraCache.POV.Location = FVector(1.f, 2.f, 3.f);
    Camera->CameraCache.POV.Rotation = FRotator(4.f, 5.f, 6.f);
    Controller->GetPlayerViewPoint(Location, Rotation);
    EXPECT_EQ(Location, FVector(1.f, 2.f, 3.f));
    EXPECT_EQ(Rotation, FRotator(4.f, 5.f, 6.f));

    // No camera manager, so no view target: the eyes of a pawnless controller are its spawn
    // location with the control rotation.
    Controller->PlayerCameraManager = nullptr;
    Controller->SpawnLocation = FVector(7.f, 8.f, 9.f);
    Controller->SetControlRotation(FRotator(0.f, 90.f, 0.f));
    Controller->GetPlayerViewPoint(Location, Rotation);
    EXPECT_EQ(Location, FVector(7.f, 8.f, 9.f));
    EXPECT_EQ(Rotation, FRotator(0.f, 90.f, 0.f));
    Controller->PlayerCameraManager = Camera;
    Controller->GetActorEyesViewPoint(Location, Rotation);
    EXPECT_EQ(Location, FVector(1.f, 2.f, 3.f));

    // With a pawn, its eyes and its root as focal point.
    APawn* Pawn = Spawn<APlayerTestPawn>();
    Pawn->SetActorLocation(FVector(100.f, 0.f, 0.f));
    Controller->Possess(Pawn);
    Controller->GetActorEyesViewPoint(Location, Rotation);
    EXPECT_EQ(Location, FVector(100.f, 0.f, Pawn->BaseEyeHeight));
    EXPECT_EQ(Controller->GetFocalLocation(), FVector(100.f, 0.f, 0.f));

    FMinimalViewInfo View;
    View.FOV = 33.f;
    Controller->ComputeCameraView(0.1f, View);
    EXPECT_EQ(View.Location, FVector(100.f, 0.f, 0.f));
    EXPECT_EQ(View.Rotation, Controller->GetControlRotation());
    EXPECT_FLOAT_EQ(View.FOV, 33.f);
}

TEST_F(PlayerControllerFrameTest, ListenerPlacementFollowsTheOverrideElseTheViewPoint)
{
    AFrameTestController* Controller = SpawnFrameController();
    APawn* Anchor = Spawn<APlayerTestPawn>();
    Anchor->SetActorLocation(FVector(100.f, 0.f, 0.f));
    Anchor->SetActorRotation(FRotator(0.f, 90.f, 0.f));

    FVector Location;
    FVector Front;
    FVector Right;
    const auto ExpectNear = [](const FVector& A, const FVector& B, const char* What) {
        EXPECT_NEAR(A.X, B.X, 1e-3f) << What;
        EXPECT_NEAR(A.Y, B.Y, 1e-3f) << What;
        EXPECT_NEAR(A.Z, B.Z, 1e-3f) << What;
    };

    // Attached: the offsets turn with the component.
    Controller->SetAudioListenerOverride(Anchor->GetRootComponent(), FVector(10.f, 0.f, 0.f), FRotator(0.f, 90.f, 0.f));
    Controller->GetListenerPlacement(Location, Front, Right);
    ExpectNear(Location, FVector(90.f, 0.f, 0.f), "attached location");
    ExpectNear(Front, FVector(-1.f, 0.f, 0.f), "attached front");
    ExpectNear(Right, FVector(0.f, -1.f, 0.f), "attached right");

    // Unattached: the offsets are the placement.
    Controller->SetAudioListenerOverride(nullptr, FVector(5.f, 6.f, 7.f), FRotator(0.f, 0.f, 0.f));
    Controller->GetListenerPlacement(Location, Front, Right);
    ExpectNear(Location, FVector(5.f, 6.f, 7.f), "free location");
    ExpectNear(Front, FVector(1.f, 0.f, 0.f), "free front");
    ExpectNear(Right, FVector(0.f, 1.f, 0.f), "free right");

    // Cleared: the player's view point.
    Controller->ClearAudioListenerOverride();
    EXPECT_FALSE(Controller->ListenerAttachComponent.IsValid());
    Controller->PlayerCameraManager->CameraCache.TimeStamp = 1.f;
    Controller->PlayerCameraManager->CameraCache.POV.Location = FVector(0.f, 0.f, 50.f);
    Controller->PlayerCameraManager->CameraCache.POV.Rotation = FRotator(0.f, 180.f, 0.f);
    Controller->GetListenerPlacement(Location, Front, Right);
    ExpectNear(Location, FVector(0.f, 0.f, 50.f), "view location");
    ExpectNear(Front, FVector(-1.f, 0.f, 0.f), "view front");
}

// ---------------------------------------------------------------- camera procedures

TEST_F(PlayerControllerFrameTest, ServerUpdateCameraUnpacksTheClientsAnglesIntoTheCache)
{
    AFrameTestController* Controller = SpawnFrameController();
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    SetTime(3.f);

    // The client packs yaw high and pitch low, each a 16-bit share of a turn.
    const int32 Packed = int32((uint32(FRotator::AngleToShort(0.1f)) << 16) | FRotator::AngleToShort(359.9f));
    ASSERT_EQ(Packed & 0xFFFF, 65518);
    Controller->ServerUpdateCamera(FVector_NetQuantize(FVector(1.f, 2.f, 3.f)), Packed);
    EXPECT_FLOAT_EQ(Camera->CameraCache.TimeStamp, 3.f);
    EXPECT_EQ(Camera->CameraCache.POV.Location, FVector(1.f, 2.f, 3.f));
    EXPECT_FLOAT_EQ(Camera->CameraCache.POV.Rotation.Pitch, 65518.f * 360.f / 65536.f);
    EXPECT_NEAR(Camera->CameraCache.POV.Rotation.Yaw, 0.1f, 360.f / 65536.f);
    EXPECT_FLOAT_EQ(Camera->CameraCache.POV.Rotation.Roll, 0.f);

    // The top half is read as unsigned: a yaw near a full turn is not negative.
    const int32 HighYaw = int32(uint32(FRotator::AngleToShort(270.f)) << 16);
    Controller->ServerUpdateCamera(FVector_NetQuantize(FVector(0.f)), HighYaw);
    EXPECT_FLOAT_EQ(Camera->CameraCache.POV.Rotation.Yaw, 270.f);
    EXPECT_FLOAT_EQ(Camera->CameraCache.POV.Rotation.Pitch, 0.f);

    // The debug mode keeps the server's own camera.
    Camera->bDebugClientSideCamera = true;
    Controller->ServerUpdateCamera(FVector_NetQuantize(FVector(9.f, 9.f, 9.f)), Packed);
    EXPECT_EQ(Camera->CameraCache.POV.Location, FVector(0.f));
}

TEST_F(PlayerControllerFrameTest, CameraModeAndFadeReachTheCameraManager)
{
    AFrameTestController* Controller = SpawnFrameController();
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;

    Controller->Camera(FName(TEXT("ThirdPerson")));
    EXPECT_EQ(Camera->CameraStyle, FName(TEXT("ThirdPerson")));
    EXPECT_TRUE(Controller->CameraModes.empty());
    Controller->RestoreCameraMode();
    EXPECT_EQ(Camera->CameraStyle, FName(TEXT("ThirdPerson")));

    Controller->FOV(70.f);
    EXPECT_TRUE(Camera->bLockedFOV);
    EXPECT_FLOAT_EQ(Camera->GetFOVAngle(), 70.f);

    Controller->ClientSetCameraFade(true, FColor(10, 20, 30, 255), FVector2D(0.f, 1.f), 2.f, true);
    EXPECT_TRUE(Camera->bEnableFading);
    EXPECT_EQ(Camera->FadeColor, FColor(10, 20, 30, 255));
    EXPECT_FLOAT_EQ(Camera->FadeTime, 2.f);
    EXPECT_FLOAT_EQ(Camera->FadeTimeRemaining, 2.f);
    EXPECT_TRUE(Camera->bFadeAudio);
    // Switching the fade off holds its end value.
    Controller->ClientSetCameraFade(false, FColor(0, 0, 0, 0), FVector2D(0.f, 0.f), 0.f, false);
    EXPECT_FALSE(Camera->bEnableFading);
    EXPECT_FLOAT_EQ(Camera->FadeAmount, 1.f);
    EXPECT_EQ(Camera->FadeAlpha, FVector2D(0.f, 1.f));

    // A dedicated server tells the client about a new mode.
    const bool bSavedIsClient = GIsClient;
    GIsClient = false;
    MakeNetMode(true);
    Controller->ChangeCameraMode(FName(TEXT("FirstPerson")));
    EXPECT_EQ(Camera->CameraStyle, FName(TEXT("FirstPerson")));
    EXPECT_EQ(Controller->Count("ClientSetCameraMode"), 1);
    GIsClient = bSavedIsClient;
}

// ---------------------------------------------------------------- hidden components

TEST_F(PlayerControllerFrameTest, HiddenActorsGiveTheirRegisteredPrimitivesAndDirectChildren)
{
    AFrameTestController* Controller = SpawnFrameController();
    AActorTestActor* Hidden = Spawn<AActorTestActor>();
    AActorTestActor* Visible = Spawn<AActorTestActor>();
    const auto MakePrimitive = [this](AActor* Owner, USceneComponent* Parent, bool bRegister) {
        UPrimitiveComponent* Primitive = NewObject<UPrimitiveComponent>(Owner);
        Primitive->AttachTo(Parent);
        if (bRegister)
        {
            Primitive->RegisterComponentWithWorld(World);
        }
        Owner->ResetOwnedComponents();
        return Primitive;
    };
    UPrimitiveComponent* Body = MakePrimitive(Hidden, Hidden->GetRootComponent(), true);
    UPrimitiveComponent* Unregistered = MakePrimitive(Hidden, Hidden->GetRootComponent(), false);
    // Another actor's primitives riding on the hidden ones: only a registered primitive's
    // direct children count.
    UPrimitiveComponent* Rider = MakePrimitive(Visible, Body, true);
    UPrimitiveComponent* Deeper = MakePrimitive(Visible, Rider, true);
    UPrimitiveComponent* OnUnregistered = MakePrimitive(Visible, Unregistered, true);
    ASSERT_TRUE(Body->IsRegistered());
    ASSERT_FALSE(Unregistered->IsRegistered());

    Controller->HiddenActors = {nullptr, Hidden, nullptr};
    TSet<uint64> Ids;
    Controller->CollectHiddenComponents(FVector(0.f), Ids);
    // Null entries leave the list.
    ASSERT_EQ(Controller->HiddenActors.Num(), 1);
    EXPECT_EQ(Controller->HiddenActors[0], Hidden);
    const TSet<uint64> Expected = {Body->ComponentId, Rider->ComponentId};
    EXPECT_EQ(Ids.Num(), Expected.Num());
    for (uint64 Id : Expected)
    {
        EXPECT_TRUE(Ids.Contains(Id)) << Id;
    }

    // Hiding the other actor adds its own registered primitives.
    Controller->HiddenActors.Add(Visible);
    Controller->CollectHiddenComponents(FVector(0.f), Ids);
    EXPECT_EQ(Ids.Num(), 4);
    EXPECT_TRUE(Ids.Contains(Deeper->ComponentId));
    EXPECT_TRUE(Ids.Contains(OnUnregistered->ComponentId));
    EXPECT_FALSE(Ids.Contains(Unregistered->ComponentId));

    Controller->HiddenActors.Empty();
    TSet<uint64> None;
    Controller->CollectHiddenComponents(FVector(0.f), None);
    EXPECT_EQ(None.Num(), 0);
}
