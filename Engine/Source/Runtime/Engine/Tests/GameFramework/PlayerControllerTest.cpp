/*
 * Tests the player controller's members when called directly: possession and state changes,
 * throttled possession retries, server-procedure validation and reflected network flags, pausing
 * through the game mode, spectator resynchronisation, the short-timeout rescheduling of rarely
 * updated actors, relevancy and priority, spectator pawns, HUD replacement and connection cleanup.
 * Time-dependent tests move the world clock with SetTime or TickTimers from the base fixture and
 * compare counters against it step by step. GivePlayerState supplies the player state that the
 * spectator-only and pausing paths read.
 */
#include "PlayerTestSupport.h"

#include "Engine/ChildConnection.h"
#include "Engine/LocalPlayer.h"
#include "GameFramework/GameState.h"
#include "GameFramework/HUD.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerState.h"
#include "GameFramework/SpectatorPawn.h"
#include "Math/MathUtility.h"
#include "Net/RepLayout.h"
#include "UObject/Function.h"
#include "UObject/Stack.h"

using PlayerTest::PlayerTestBase;

namespace
{
    // Expected on every server-direction procedure and on no client one.
    constexpr uint32 ValidatedFlag = 0x80000000u;

    class PlayerControllerTest : public PlayerTestBase
    {
    protected:
        // Spawns a player state owned by the controller and installs it, replacing any earlier
        // one. The spectator-only, pausing and spectator-pawn tests need one.
        APlayerState* GivePlayerState(APlayerController* Controller)
        {
            FActorSpawnSettings SpawnSettings;
            SpawnSettings.Owner = Controller;
            Controller->PlayerState = Spawn<APlayerState>(SpawnSettings);
            return Controller->PlayerState;
        }
    };
}

TEST_F(PlayerControllerTest, StartsSpectatingAndPossessionEntersPlaying)
{
    APlayerTestController* Controller = SpawnController();
    ASSERT_NE(Controller, nullptr);
    EXPECT_EQ(Controller->StateName, APlayerController::NAME_Spectating());
    EXPECT_TRUE(Controller->bWaitingToPlay);
    EXPECT_NE(Controller->PlayerCameraManager, nullptr);
    // Cheats are allowed in a standalone game.
    EXPECT_NE(Controller->CheatManager, nullptr);

    APawn* Pawn = Spawn<APawn>();
    // Possession moves the controller from Spectating to Playing and makes the pawn its view
    // target.
    Controller->Possess(Pawn);
    EXPECT_EQ(Controller->Pawn, Pawn);
    EXPECT_EQ(Pawn->Controller, Controller);
    EXPECT_EQ(Controller->StateName, APlayerController::NAME_Playing());
    EXPECT_EQ(Controller->GetViewTarget(), Pawn);
    // Standalone possession keeps the pawn's roles.
    EXPECT_EQ(Pawn->GetRemoteRole(), ROLE_SimulatedProxy);

    // Unpossessing clears both links and returns the view target to the controller itself.
    Controller->UnPossess();
    EXPECT_EQ(Controller->Pawn, nullptr);
    EXPECT_EQ(Pawn->Controller, nullptr);
    EXPECT_EQ(Controller->GetViewTarget(), Controller);
}

TEST_F(PlayerControllerTest, AnOnlySpectatorNeverPossesses)
{
    APlayerTestController* Controller = SpawnController();
    // bOnlySpectator is set before Possess, so possession is refused and both links stay empty.
    GivePlayerState(Controller)->bOnlySpectator = true;
    APawn* Pawn = Spawn<APawn>();
    Controller->Possess(Pawn);
    EXPECT_EQ(Controller->Pawn, nullptr);
    EXPECT_EQ(Pawn->Controller, nullptr);
    EXPECT_EQ(Controller->StateName, APlayerController::NAME_Spectating());
}

TEST_F(PlayerControllerTest, ATornOffPawnInClientRestartIsNeverKept)
{
    APlayerTestController* Controller = SpawnController();
    APawn* Pawn = Spawn<APawn>();
    Pawn->bTearOff = true;
    // A pawn with bTearOff set is dropped, so neither Pawn nor AcknowledgedPawn keeps it.
    Controller->ClientRestart(Pawn);
    EXPECT_EQ(Controller->Pawn, nullptr);
    EXPECT_EQ(Controller->AcknowledgedPawn, nullptr);
}

TEST_F(PlayerControllerTest, ALocalPlayerAcknowledgesItsPawn)
{
    APlayerTestController* Controller = SpawnController();
    ULocalPlayer* Local = NewObject<ULocalPlayer>(GetTransientPackageObject(), ULocalPlayer::StaticClass());
    // With a local player attached, Possess acknowledges the pawn immediately, with no client
    // round trip.
    Controller->AttachPlayer(Local);
    EXPECT_EQ(Local->PlayerController, Controller);
    APawn* Pawn = Spawn<APawn>();
    Controller->Possess(Pawn);
    EXPECT_EQ(Controller->AcknowledgedPawn, Pawn);
    EXPECT_TRUE(Controller->CheckClientDataAcknowledged(Pawn, 0.f));
    EXPECT_FALSE(Controller->CheckClientDataAcknowledged(nullptr, 0.f));
}

TEST_F(PlayerControllerTest, PossessionRetriesAreThrottled)
{
    APlayerTestController* Controller = SpawnController();
    APawn* Pawn = Spawn<APawn>();
    Controller->Possess(Pawn);
    // No local player: nobody acknowledged the pawn.
    ASSERT_EQ(Controller->AcknowledgedPawn, nullptr);

    // Server side: at most one retry per 0.5 s.
    SetTime(1.0f);
    // Trace: the retry at 1.0 goes out, 1.3 is only 0.3 later and is held back, and 1.6 is 0.6
    // after 1.0 and goes out.
    Controller->RetryClientRestartThrottled();
    EXPECT_EQ(Controller->Retries, 1);
    SetTime(1.3f);
    Controller->RetryClientRestartThrottled();
    EXPECT_EQ(Controller->Retries, 1);
    SetTime(1.6f);
    Controller->RetryClientRestartThrottled();
    EXPECT_EQ(Controller->Retries, 2);
    // The client's question resets the throttle: the retry goes out at once.
    SetTime(1.7f);
    // Only 0.1 after the last retry, yet it goes out because the client's question resets the
    // throttle.
    Controller->ServerCheckClientPossession();
    EXPECT_EQ(Controller->Retries, 3);
    EXPECT_FALSE(Controller->CheckClientDataAcknowledged(Pawn, 0.f));

    // Client side: at most one question per 0.25 s.
    const int32 Checks = Controller->PossessionChecks;
    SetTime(3.0f);
    Controller->CheckClientPossessionThrottled();
    EXPECT_EQ(Controller->PossessionChecks, Checks + 1);
    SetTime(3.2f);
    // 3.2 is only 0.2 after 3.0 and is held back; 3.3 is 0.3 after and passes.
    Controller->CheckClientPossessionThrottled();
    EXPECT_EQ(Controller->PossessionChecks, Checks + 1);
    SetTime(3.3f);
    Controller->CheckClientPossessionThrottled();
    EXPECT_EQ(Controller->PossessionChecks, Checks + 2);

    // Once acknowledged, nothing is retried.
    Controller->AcknowledgedPawn = Pawn;
    const int32 Retries = Controller->Retries;
    SetTime(10.f);
    Controller->RetryClientRestartThrottled();
    Controller->CheckClientPossessionThrottled();
    EXPECT_EQ(Controller->Retries, Retries);
    EXPECT_EQ(Controller->PossessionChecks, Checks + 2);
}

TEST_F(PlayerControllerTest, WithoutAGameStateTheInactiveFreezeLastsOneSecond)
{
    APlayerTestController* Controller = SpawnController();
    APawn* Pawn = Spawn<APawn>();
    Controller->Possess(Pawn);
    // Entering the Inactive state unpossesses the pawn and starts the respawn freeze.
    Controller->SwitchState(AController::NAME_Inactive());
    EXPECT_EQ(Controller->Pawn, nullptr);
    EXPECT_TRUE(Controller->IsRespawnFrozen());
    // A timer set between timer frames starts counting at the next one.
    TickTimers(0.f);
    // After the zero tick only 0.9 s has counted, which is still frozen. The next 0.2 s brings the
    // total to 1.1 s, past the one second.
    TickTimers(0.9f);
    EXPECT_TRUE(Controller->IsRespawnFrozen());
    TickTimers(0.2f);
    EXPECT_FALSE(Controller->IsRespawnFrozen());
}

TEST_F(PlayerControllerTest, ServerProceduresRunTheirValidationFirst)
{
    APlayerTestController* Controller = SpawnController();
    // The class default object is refused as an acknowledged pawn, while a null pawn is accepted.
    APawn* DefaultPawn = APawn::StaticClass()->GetDefaultObject<APawn>();
    struct FCase
    {
        const TCHAR* What;
        std::function<void()> Call;
        const TCHAR* Failure;
    };
    const FCase Cases[] = {
        {TEXT("empty name"), [&] { Controller->ServerChangeName(FString()); }, TEXT("ServerChangeName_Validate")},
        {TEXT("name"), [&] { Controller->ServerChangeName(TEXT("Bob")); }, nullptr},
        {TEXT("class default pawn"), [&] { Controller->ServerAcknowledgePossession(DefaultPawn); },
         TEXT("ServerAcknowledgePossession_Validate")},
        {TEXT("no pawn"), [&] { Controller->ServerAcknowledgePossession(nullptr); }, nullptr},
        {TEXT("not a package"), [&] { Controller->ServerUpdateLevelVisibility(FName(TEXT("NotAPackage")), true); },
         TEXT("ServerUpdateLevelVisibility_Validate")},
        {TEXT("package"), [&] { Controller->ServerUpdateLevelVisibility(FName(TEXT("/Game/Maps/Arena")), true); },
         nullptr},
        {TEXT("camera mode"), [&] { Controller->ServerCamera(FName(TEXT("FreeCam"))); }, nullptr},
        {TEXT("invalid mute id"), [&] { Controller->ServerMutePlayer(FUniqueNetIdRepl()); },
         TEXT("ServerMutePlayer_Validate")},
    };
    for (const FCase& Case : Cases)
    {
        // Cleared per case so that each expectation sees only its own call's failure.
        RpcValidationFailure::Clear();
        Case.Call();
        if (Case.Failure == nullptr)
        {
            EXPECT_EQ(RpcValidationFailure::Get(), nullptr) << Utf8(Case.What);
        }
        else
        {
            // Asserts before the string comparison so that a null failure is never turned into an
            // FString.
            ASSERT_NE(RpcValidationFailure::Get(), nullptr) << Utf8(Case.What);
            EXPECT_EQ(FString(RpcValidationFailure::Get()), FString(Case.Failure)) << Utf8(Case.What);
        }
    }
    RpcValidationFailure::Clear();
    // The refused name never reached the body; the accepted one did.
    EXPECT_EQ(Controller->NameChanges, 1);
}

TEST_F(PlayerControllerTest, ANameChangeIsCutToTwentyCharacters)
{
    APlayerTestController* Controller = SpawnController();
    // 25 characters are cut to the first 20. The empty SetName never reaches the game mode, so
    // only two names are recorded.
    Controller->ServerChangeName(TEXT("ABCDEFGHIJKLMNOPQRSTUVWXY"));
    Controller->SetName(TEXT("Short"));
    Controller->SetName(FString());
    ASSERT_EQ(GameMode->Names.Num(), 2);
    EXPECT_EQ(GameMode->Names[0], FString(TEXT("ABCDEFGHIJKLMNOPQRST")));
    EXPECT_EQ(GameMode->Names[1], FString(TEXT("Short")));
}

TEST_F(PlayerControllerTest, ProceduresCarryTheirNetworkFlags)
{
    APlayerTestController* Controller = SpawnController();
    struct FCase
    {
        const TCHAR* Name;
        uint32 Direction;
        bool bReliable;
        int32 Params;
    };
    const FCase Cases[] = {
        {TEXT("ServerPause"), FUNC_NetServer, true, 0},
        {TEXT("ServerChangeName"), FUNC_NetServer, true, 1},
        {TEXT("ServerCheckClientPossession"), FUNC_NetServer, false, 0},
        {TEXT("ServerUpdateCamera"), FUNC_NetServer, false, 2},
        {TEXT("ServerViewSelf"), FUNC_NetServer, false, 1},
        {TEXT("ClientRestart"), FUNC_NetClient, true, 1},
        {TEXT("ClientPlaySound"), FUNC_NetClient, false, 3},
        {TEXT("ClientPlayCameraAnim"), FUNC_NetClient, false, 9},
        {TEXT("ClientTravelInternal"), FUNC_NetClient, true, 4},
        {TEXT("ClientWasKicked"), FUNC_NetClient, true, 1},
    };
    for (const FCase& Case : Cases)
    {
        UFunction* Function = Controller->FindFunction(FName(Case.Name));
        ASSERT_NE(Function, nullptr) << Utf8(Case.Name);
        // Direction is merged into the mask, so a client procedure must carry FUNC_NetClient and a
        // server one FUNC_NetServer.
        EXPECT_TRUE(Function->HasAllFunctionFlags(FUNC_Net | FUNC_Native | FUNC_Event | FUNC_Public | Case.Direction))
            << Utf8(Case.Name);
        EXPECT_EQ(Function->HasAnyFunctionFlags(FUNC_NetReliable), Case.bReliable) << Utf8(Case.Name);
        EXPECT_EQ(Function->HasAnyFunctionFlags(ValidatedFlag), Case.Direction == FUNC_NetServer) << Utf8(Case.Name);
        // ParamCount counts the declared parameters, for example three for ClientPlaySound.
        EXPECT_EQ(int32(Function->ParamCount), Case.Params) << Utf8(Case.Name);
    }
}

TEST_F(PlayerControllerTest, PausingGoesThroughTheGameModeAndEndsWithTheController)
{
    APlayerTestController* First = SpawnController();
    APlayerTestController* Second = SpawnController();
    APlayerState* FirstState = GivePlayerState(First);
    APlayerState* SecondState = GivePlayerState(Second);

    // The first pause makes this controller's player state the pauser. The second request adds an
    // entry without taking that role away.
    First->Pause();
    EXPECT_EQ(First->Pauses, 1);
    EXPECT_EQ(Settings->Pauser, FirstState);
    EXPECT_TRUE(First->CanUnpauseByDefault());
    Second->RequestPause(true);
    EXPECT_EQ(GameMode->Pausers.Num(), 2);
    EXPECT_EQ(Settings->Pauser, FirstState);

    // The first pauser leaves: none of its pause requests stay, and the role passes on.
    World->DestroyActor(First);
    for (const AGameMode::FPauser& Pauser : GameMode->Pausers)
    {
        EXPECT_NE(Pauser.Owner.Get(), First);
    }
    EXPECT_EQ(GameMode->Pausers.Num(), 1);
    EXPECT_EQ(Settings->Pauser, SecondState);

    // Unpausing asks the remaining pauser, which agrees: the game runs again.
    Second->Pause();
    EXPECT_EQ(GameMode->Pausers.Num(), 0);
    EXPECT_EQ(Settings->Pauser, nullptr);
}

TEST_F(PlayerControllerTest, PausingIsRefusedWhenTheGameModeForbidsIt)
{
    APlayerTestController* Controller = SpawnController();
    GivePlayerState(Controller);
    GameMode->bPauseable = false;
    // A standalone game may always pause.
    EXPECT_TRUE(Controller->RequestPause(true));
    // Without an authority game mode the request is refused.
    World->AuthorityGameMode = nullptr;
    EXPECT_FALSE(Controller->RequestPause(true));
}

TEST_F(PlayerControllerTest, SpectatorLocationAnswersAtMostOncePerFrame)
{
    APlayerTestController* Controller = SpawnController();
    APawn* Pawn = Spawn<APawn>();
    Controller->Possess(Pawn);
    Controller->AcknowledgedPawn = Pawn;
    const int32 Before = Controller->GotoStates;

    SetTime(5.0f);
    // Two calls at the same time of 5.0 trigger one state resynchronisation; a new frame time of
    // 5.1 triggers another.
    Controller->ServerSetSpectatorLocation(FVector(1.f, 2.f, 3.f));
    Controller->ServerSetSpectatorLocation(FVector(1.f, 2.f, 3.f));
    EXPECT_EQ(Controller->GotoStates, Before + 1);
    SetTime(5.1f);
    Controller->ServerSetSpectatorLocation(FVector(1.f, 2.f, 3.f));
    EXPECT_EQ(Controller->GotoStates, Before + 2);

    // A spectator is resynchronised at most every 2 seconds.
    Controller->SwitchState(APlayerController::NAME_Spectating());
    const int32 Spectating = Controller->GotoStates;
    SetTime(8.0f);
    // 8.0 resynchronises, 9.0 is only 1 s later and does not, and 10.5 is 2.5 s after 8.0 and
    // does.
    Controller->ServerSetSpectatorLocation(FVector(0.f));
    SetTime(9.0f);
    Controller->ServerSetSpectatorLocation(FVector(0.f));
    EXPECT_EQ(Controller->GotoStates, Spectating + 1);
    SetTime(10.5f);
    Controller->ServerSetSpectatorLocation(FVector(0.f));
    EXPECT_EQ(Controller->GotoStates, Spectating + 2);
}

TEST_F(PlayerControllerTest, ShortTimeoutBringsRareUpdatesForwardOnce)
{
    struct FCase
    {
        int32 NumPlayers;
        float Offset;
    };
    // Seven players allow an offset of up to 0.2 s and eight up to 0.5 s. Each case spawns a fresh
    // controller, so each gets its own first timeout.
    for (const FCase& Case : {FCase{7, 0.2f}, FCase{8, 0.5f}})
    {
        GameMode->NumPlayers = Case.NumPlayers;
        APlayerTestController* Controller = SpawnController();
        TArray<AActor*> Rare;
        for (int32 Index = 0; Index < 40; ++Index)
        {
            AActor* Actor = Spawn<AActorTestActor>();
            // Actors at 0.5 updates per second count as rare. Their update time of 100 lies far
            // beyond the current time, so any pull forward is visible.
            Actor->NetUpdateFrequency = 0.5f;
            Actor->SetNetUpdateTime(100.f);
            Rare.Add(Actor);
        }
        AActor* Frequent = Spawn<AActorTestActor>();
        Frequent->NetUpdateFrequency = 10.f;
        Frequent->SetNetUpdateTime(100.f);

        SetTime(10.f);
        // Seeds the random stream so that the offsets drawn for the forty actors are repeatable.
        FMath::RandInit(7);
        Controller->ServerShortTimeout();
        float Latest = 0.f;
        for (AActor* Actor : Rare)
        {
            EXPECT_GE(Actor->NetUpdateTime, 10.f);
            // The 1e-4 slack absorbs float rounding at the upper edge of the range.
            EXPECT_LE(Actor->NetUpdateTime, 10.f + Case.Offset + 1e-4f);
            Latest = Actor->NetUpdateTime > Latest ? Actor->NetUpdateTime : Latest;
            // Reset to 100 so that the second timeout's lack of effect can be seen.
            Actor->SetNetUpdateTime(100.f);
        }
        // Forty uniform draws all below 40 % of the range do not happen with this seed.
        EXPECT_GT(Latest, 10.f + Case.Offset * 0.4f) << Case.NumPlayers;
        // The 10 Hz actor is not rare and keeps its time.
        EXPECT_EQ(Frequent->NetUpdateTime, 100.f);

        // Only the first timeout counts.
        Controller->ServerShortTimeout();
        for (AActor* Actor : Rare)
        {
            EXPECT_EQ(Actor->NetUpdateTime, 100.f);
        }
    }
}

TEST_F(PlayerControllerTest, RelevantOnlyToItselfAndUrgentForItsOwnConnection)
{
    APlayerTestController* Controller = SpawnController();
    APlayerTestController* Other = SpawnController();
    // Relevant only when the controller is itself the viewer; a null viewer is never relevant.
    EXPECT_TRUE(Controller->IsNetRelevantFor(Controller, Controller, FVector(0.f)));
    EXPECT_FALSE(Controller->IsNetRelevantFor(Other, Other, FVector(0.f)));
    EXPECT_FALSE(Controller->IsNetRelevantFor(nullptr, nullptr, FVector(0.f)));
    // With a time of 2, the controller as its own viewer gets four times the priority that another
    // viewer gets.
    EXPECT_FLOAT_EQ(Controller->ComputeNetPriority(FVector(0.f), FVector(1.f, 0.f, 0.f), Controller, nullptr, 2.f, false),
                    3.f * 2.f * 4.f);
    EXPECT_FLOAT_EQ(Controller->ComputeNetPriority(FVector(0.f), FVector(1.f, 0.f, 0.f), Other, nullptr, 2.f, false),
                    3.f * 2.f);
    // Replicated: the target view rotation, to the owner only.
    TArray<FLifetimeProperty> Lifetime;
    Controller->GetLifetimeReplicatedProps(Lifetime);
    bool bFound = false;
    for (const FLifetimeProperty& Entry : Lifetime)
    {
        // Each lifetime entry is mapped back to its property through RepIndex, so that
        // TargetViewRotation can be found by name.
        if (APlayerController::StaticClass()->ReplicationRecords[Entry.RepIndex].Property->GetFName() ==
            FName(TEXT("TargetViewRotation")))
        {
            bFound = true;
            EXPECT_EQ(Entry.Condition, int32(RepCond_OwnerOnly));
        }
    }
    EXPECT_TRUE(bFound);
}

TEST_F(PlayerControllerTest, ALocalSpectatorGetsAndLosesItsSpectatorPawn)
{
    AGameState* GameState = Spawn<AGameState>();
    ASSERT_NE(GameState, nullptr);
    // The game state and its spectator class are installed before the local player attaches,
    // because attaching is what spawns the spectator pawn.
    World->GameState = GameState;
    GameState->SpectatorClass = ASpectatorPawn::StaticClass();

    APlayerTestController* Controller = SpawnController();
    ULocalPlayer* Local = NewObject<ULocalPlayer>(GetTransientPackageObject(), ULocalPlayer::StaticClass());
    Controller->AttachPlayer(Local);
    ASpectatorPawn* Spectator = Controller->SpectatorPawn;
    ASSERT_NE(Spectator, nullptr);
    EXPECT_EQ(Spectator->Controller, Controller);
    EXPECT_EQ(Controller->GetControlledOrSpectator(), Spectator);

    // Playing removes the spectator pawn.
    APawn* Pawn = Spawn<APawn>();
    Controller->Possess(Pawn);
    EXPECT_EQ(Controller->SpectatorPawn, nullptr);
    EXPECT_TRUE(Spectator->bPendingKillPending || Spectator->IsPendingKill());

    // Becoming an only-spectator leaves play for good.
    GivePlayerState(Controller);
    Controller->BecomeSpectatorOnly();
    EXPECT_EQ(Controller->StateName, APlayerController::NAME_Spectating());
    EXPECT_TRUE(Controller->PlayerState->bOnlySpectator);
    EXPECT_FALSE(Controller->bWaitingToPlay);
    // Leaving play for good also clears bWaitingToPlay and spawns a new spectator pawn.
    EXPECT_NE(Controller->SpectatorPawn, nullptr);
}

TEST_F(PlayerControllerTest, ClientSetHUDReplacesTheHUDOnlyWithAHUDClass)
{
    APlayerTestController* Controller = SpawnController();
    // The HUD is spawned with the controller as owner. A second call destroys the old one and
    // spawns a fresh one.
    Controller->ClientSetHUD(AHUD::StaticClass());
    AHUD* First = Controller->MyHUD;
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(First->GetOwner(), Controller);
    Controller->ClientSetHUD(AHUD::StaticClass());
    EXPECT_NE(Controller->MyHUD, First);
    EXPECT_TRUE(First->bPendingKillPending || First->IsPendingKill());
    // Not a HUD class: the old HUD goes and none comes.
    Controller->ClientSetHUD(APawn::StaticClass());
    EXPECT_EQ(Controller->MyHUD, nullptr);
}

TEST_F(PlayerControllerTest, ALostConnectionTakesItsControllersAndPawnAlong)
{
    UChildConnection* Connection = NewObject<UChildConnection>(GetTransientPackageObject(), UChildConnection::StaticClass());
    APlayerTestController* Controller = SpawnController();
    // Attaching a connection links it both ways: NetConnection on the controller and OwningActor
    // on the connection.
    Controller->AttachPlayer(Connection);
    EXPECT_EQ(Controller->NetConnection, Connection);
    EXPECT_EQ(Connection->OwningActor, Controller);
    EXPECT_EQ(Controller->GetNetConnection(), Connection);
    APawn* Pawn = Spawn<APawn>();
    Controller->Possess(Pawn);
    APlayerTestController* Waiting = SpawnController();
    // A controller waiting to swap onto this connection is destroyed with it, while the unrelated
    // Bystander survives.
    Waiting->PendingSwapConnection = Connection;
    APlayerTestController* Bystander = SpawnController();

    Controller->OnNetCleanup(Connection);
    EXPECT_EQ(Controller->Player, nullptr);
    EXPECT_EQ(Controller->NetConnection, nullptr);
    EXPECT_TRUE(Controller->bPendingKillPending || Controller->IsPendingKill());
    EXPECT_TRUE(Waiting->bPendingKillPending || Waiting->IsPendingKill());
    // Without a player the authority's pawn leaves with its controller.
    EXPECT_TRUE(Pawn->bPendingKillPending || Pawn->IsPendingKill());
    EXPECT_FALSE(Bystander->bPendingKillPending || Bystander->IsPendingKill());
}
