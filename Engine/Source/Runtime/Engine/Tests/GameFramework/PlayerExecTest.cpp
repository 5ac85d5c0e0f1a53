/*
 * Checks how a local player routes a console command through its chain of handlers, and two other
 * behaviours of players and controllers. Each probe class below answers "Probe" by adding its own
 * name to the shared GProbeReceivers vector, so after one Exec call the vector shows which
 * handlers ran and in what order. The fixture spawns one of each handler once. Each case turns a
 * bit mask into attachments on the controller and the world before calling Exec. GProbeReceivers
 * is cleared in SetUp and again before each case, so every check sees only the entries from its
 * own call.
 */
#include "PlayerTestSupport.h"

#include "Camera/PlayerCameraManager.h"
#include "Engine/LocalPlayer.h"
#include "GameFramework/CheatManager.h"
#include "GameFramework/GameState.h"
#include "GameFramework/HUD.h"
#include "GameFramework/PlayerInput.h"
#include "Misc/Parser.h"
#include "GameFramework/SpectatorPawn.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/TextBuffer.h"

#include <string>
#include <vector>

namespace
{
    // Which handler ran the "Probe" console function, in call order.
    std::vector<std::string> GProbeReceivers;
}

// Each of these answers the console function "Probe" and records that it did.
class APlayerExecProbeController : public APlayerController
{
    VT_DECLARE_CLASS(APlayerExecProbeController, APlayerController, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit APlayerExecProbeController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Probe reaches the console only through the FUNC_Exec registration in the VT_IMPLEMENT_CLASS
    // lines below. The name it pushes is the string the case table expects.
    void Probe() { GProbeReceivers.push_back("Controller"); }
};

class APlayerExecProbePawn : public APawn
{
    VT_DECLARE_CLASS(APlayerExecProbePawn, APawn, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit APlayerExecProbePawn(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    void Probe() { GProbeReceivers.push_back("Pawn"); }
};

class APlayerExecProbeSpectator : public ASpectatorPawn
{
    VT_DECLARE_CLASS(APlayerExecProbeSpectator, ASpectatorPawn, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit APlayerExecProbeSpectator(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    void Probe() { GProbeReceivers.push_back("Spectator"); }
};

class APlayerExecProbeHUD : public AHUD
{
    VT_DECLARE_CLASS(APlayerExecProbeHUD, AHUD, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit APlayerExecProbeHUD(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    void Probe() { GProbeReceivers.push_back("HUD"); }
};

class APlayerExecProbeGameMode : public APlayerTestGameMode
{
    VT_DECLARE_CLASS(APlayerExecProbeGameMode, APlayerTestGameMode, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit APlayerExecProbeGameMode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    void Probe() { GProbeReceivers.push_back("GameMode"); }
};

class UPlayerExecProbeCheatManager : public UCheatManager
{
    VT_DECLARE_CLASS(UPlayerExecProbeCheatManager, UCheatManager, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UPlayerExecProbeCheatManager(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    void Probe() { GProbeReceivers.push_back("CheatManager"); }
};

class APlayerExecProbeGameState : public AGameState
{
    VT_DECLARE_CLASS(APlayerExecProbeGameState, AGameState, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit APlayerExecProbeGameState(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    void Probe() { GProbeReceivers.push_back("GameState"); }
};

class APlayerExecProbeCamera : public APlayerCameraManager
{
    VT_DECLARE_CLASS(APlayerExecProbeCamera, APlayerCameraManager, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit APlayerExecProbeCamera(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    void Probe() { GProbeReceivers.push_back("Camera"); }
};

class UPlayerExecProbeInput : public UPlayerInput
{
    VT_DECLARE_CLASS(UPlayerExecProbeInput, UPlayerInput, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UPlayerExecProbeInput(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // The input class registers no Probe function and answers by overriding Exec instead.
    // FParser::Command matches the leading word and advances only the copy Str, so the base class
    // still receives the untouched Cmd.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override
    {
        const TCHAR* Str = Cmd;
        if (FParser::Command(&Str, TEXT("Probe")))
        {
            GProbeReceivers.push_back("PlayerInput");
            return true;
        }
        // Any other command still goes through the stock input handling, so the player input keeps
        // its own commands.
        return Super::Exec(InWorld, Cmd, Ar);
    }
};

// Counts the ticks that reach it.
class APlayerExecTickController : public AController
{
    VT_DECLARE_CLASS(APlayerExecTickController, AController, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit APlayerExecTickController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    void Tick(float DeltaSeconds) override
    {
        // The base tick runs first. The count rises only when TickActor actually calls Tick, and
        // that is what the tick test measures.
        Super::Tick(DeltaSeconds);
        ++Ticks;
    }
    int32 Ticks = 0;
};

// Only these eight classes register Probe with FUNC_Exec. The tick controller has no console
// function, and the input answers through its Exec override.
VT_IMPLEMENT_CLASS(APlayerExecProbeController, UObject, VT_FUNCTION(Probe, FUNC_Exec))
VT_IMPLEMENT_CLASS(APlayerExecProbePawn, UObject, VT_FUNCTION(Probe, FUNC_Exec))
VT_IMPLEMENT_CLASS(APlayerExecProbeSpectator, UObject, VT_FUNCTION(Probe, FUNC_Exec))
VT_IMPLEMENT_CLASS(APlayerExecProbeHUD, UObject, VT_FUNCTION(Probe, FUNC_Exec))
VT_IMPLEMENT_CLASS(APlayerExecProbeGameMode, UObject, VT_FUNCTION(Probe, FUNC_Exec))
VT_IMPLEMENT_CLASS(UPlayerExecProbeCheatManager, UObject, VT_FUNCTION(Probe, FUNC_Exec))
VT_IMPLEMENT_CLASS(APlayerExecProbeGameState, UObject, VT_FUNCTION(Probe, FUNC_Exec))
VT_IMPLEMENT_CLASS(APlayerExecProbeCamera, UObject, VT_FUNCTION(Probe, FUNC_Exec))
VT_IMPLEMENT_CLASS(APlayerExecTickController, UObject)
VT_IMPLEMENT_CLASS(UPlayerExecProbeInput, UObject)

namespace
{
    class PlayerExecTest : public PlayerTest::PlayerTestBase
    {
    protected:
        void SetUp() override
        {
            PlayerTest::PlayerTestBase::SetUp();
            // GProbeReceivers lives at namespace scope and outlives a test, so entries from an
            // earlier test must not carry into this one.
            GProbeReceivers.clear();
            // The player starts with no controller. The no-controller test depends on SetUp never
            // calling SwitchController.
            Player = NewObject<ULocalPlayer>(GetTransientPackageObject(), ULocalPlayer::StaticClass());
        }

        // Pawns of earlier cases stand at the same spot: skip the overlap test.
        template <class T>
        T* SpawnAnywhere()
        {
            FActorSpawnSettings Settings;
            Settings.bSkipEncroachmentTest = true;
            return Spawn<T>(Settings);
        }

        ULocalPlayer* Player = nullptr;
        FStringCollectorDevice Output;
    };

    // The handlers that answer "Probe" in one case.
    enum EProbeHandler : uint32
    {
        // Each handler has its own bit, so a case can OR any subset together. Failure messages
        // print that sum: for example, ProbeInput | ProbeCamera shows as 256 + 128 = 384.
        ProbeController = 1 << 0,
        ProbePawn = 1 << 1,
        ProbeSpectator = 1 << 2,
        ProbeHUD = 1 << 3,
        ProbeGameMode = 1 << 4,
        ProbeCheatManager = 1 << 5,
        ProbeGameState = 1 << 6,
        ProbeCamera = 1 << 7,
        ProbeInput = 1 << 8,
    };
}

TEST_F(PlayerExecTest, TheFirstHandlerInTheChainTakesTheCommand)
{
    struct FCase
    {
        uint32 Handlers;
        const char* Expected;   // nullptr: nobody handles it
    };
    // Each case leaves out the previous winner but keeps later handlers. This pins the order of
    // the chain: player input, controller, pawn or spectator, HUD, game mode, cheat manager, game
    // state, camera manager. The last case attaches none.
    const FCase Cases[] = {
        // A command both the player input and the HUD accept goes to the player input only.
        { ProbeInput | ProbeController | ProbeHUD, "PlayerInput" },
        { ProbeInput | ProbeCamera, "PlayerInput" },
        { ProbeController | ProbePawn | ProbeHUD | ProbeCamera, "Controller" },
        { ProbePawn | ProbeHUD | ProbeGameMode, "Pawn" },
        // Without a pawn the spectator pawn is asked in its place.
        { ProbeSpectator | ProbeHUD, "Spectator" },
        { ProbeHUD | ProbeGameMode | ProbeCheatManager, "HUD" },
        { ProbeGameMode | ProbeCheatManager | ProbeGameState, "GameMode" },
        { ProbeCheatManager | ProbeGameState | ProbeCamera, "CheatManager" },
        { ProbeGameState | ProbeCamera, "GameState" },
        { ProbeCamera, "Camera" },
        { 0, nullptr },
    };
    // One of each handler, attached or left out per case.
    APlayerController* const ProbingController = Spawn<APlayerExecProbeController>();
    // Used whenever the controller bit is clear, so there is always a controller to carry the
    // other attachments without itself recording Probe.
    APlayerController* const PlainController = SpawnController();
    APawn* const Pawn = SpawnAnywhere<APlayerExecProbePawn>();
    ASpectatorPawn* const Spectator = SpawnAnywhere<APlayerExecProbeSpectator>();
    AHUD* const HUD = Spawn<APlayerExecProbeHUD>();
    AGameMode* const ProbingGameMode = Spawn<APlayerExecProbeGameMode>();
    // The cheat manager and both inputs are objects created in the world rather than spawned
    // actors, and the assertion below leaves them out.
    UCheatManager* const CheatManager = NewObject<UPlayerExecProbeCheatManager>(World, UPlayerExecProbeCheatManager::StaticClass());
    AGameState* const GameState = Spawn<APlayerExecProbeGameState>();
    APlayerCameraManager* const Camera = Spawn<APlayerExecProbeCamera>();
    UPlayerInput* const ProbingInput = NewObject<UPlayerExecProbeInput>(World, UPlayerExecProbeInput::StaticClass());
    UPlayerInput* const PlainInput = NewObject<UPlayerInput>(World, UPlayerInput::StaticClass());
    ASSERT_TRUE(ProbingController && PlainController && Pawn && Spectator && HUD && ProbingGameMode && GameState && Camera);

    for (const FCase& C : Cases)
    {
        GProbeReceivers.clear();
        // For ProbePawn | ProbeHUD | ProbeGameMode the controller bit is clear. The plain
        // controller is switched in and receives the probe pawn and HUD, while the world takes the
        // probe game mode.
        APlayerController* Controller = (C.Handlers & ProbeController) != 0 ? ProbingController : PlainController;
        Player->SwitchController(Controller);
        Controller->PlayerInput = (C.Handlers & ProbeInput) != 0 ? ProbingInput : PlainInput;
        Controller->Pawn = (C.Handlers & ProbePawn) != 0 ? Pawn : nullptr;
        // Pawn and spectator are set separately. The spectator case leaves Pawn null, and that is
        // the case where the spectator is asked.
        Controller->SpectatorPawn = (C.Handlers & ProbeSpectator) != 0 ? Spectator : nullptr;
        Controller->MyHUD = (C.Handlers & ProbeHUD) != 0 ? HUD : nullptr;
        // When its bit is clear, the game mode falls back to the fixture's own mode, unlike the
        // game state, which is set to null.
        World->AuthorityGameMode = (C.Handlers & ProbeGameMode) != 0 ? ProbingGameMode : GameMode;
        Controller->CheatManager = (C.Handlers & ProbeCheatManager) != 0 ? CheatManager : nullptr;
        World->GameState = (C.Handlers & ProbeGameState) != 0 ? GameState : nullptr;
        Controller->PlayerCameraManager = (C.Handlers & ProbeCamera) != 0 ? Camera : nullptr;

        const bool bHandled = Player->Exec(World, TEXT("Probe"), Output);
        if (C.Expected == nullptr)
        {
            EXPECT_FALSE(bHandled) << C.Handlers;
            EXPECT_TRUE(GProbeReceivers.empty()) << C.Handlers;
        }
        else
        {
            EXPECT_TRUE(bHandled) << C.Handlers;
            // ASSERT stops the test unless exactly one handler ran. Index 0 is therefore read only
            // when it exists, and a second entry would show the chain went on past the first
            // taker.
            ASSERT_EQ(GProbeReceivers.size(), 1u) << C.Handlers;
            EXPECT_EQ(GProbeReceivers[0], C.Expected) << C.Handlers;
        }
        // The local player's own commands come before the chain.
        EXPECT_TRUE(Player->Exec(World, TEXT("TOGGLESTREAMINGVOLUMES junk"), Output));
        // The second command adds no entry, so the count still equals what the "Probe" call left.
        EXPECT_EQ(GProbeReceivers.size(), C.Expected == nullptr ? 0u : 1u);
    }
    // The loop leaves the last case's choices on the world. These lines reset the game state to
    // null and the game mode to the fixture's own.
    World->GameState = nullptr;
    World->AuthorityGameMode = GameMode;
}

TEST_F(PlayerExecTest, APlayerWithoutAControllerHandlesNothing)
{
    APlayerExecProbeGameMode* ProbeMode = Spawn<APlayerExecProbeGameMode>();
    World->AuthorityGameMode = ProbeMode;
    // With no controller, Exec returns false and the world's probe game mode is never asked,
    // although it would answer Probe.
    EXPECT_FALSE(Player->Exec(World, TEXT("Probe"), Output));
    EXPECT_TRUE(GProbeReceivers.empty());
}

TEST_F(PlayerExecTest, SwitchControllerMovesThePlayerLink)
{
    APlayerTestController* First = SpawnController();
    APlayerTestController* Second = SpawnController();

    Player->SwitchController(First);
    EXPECT_EQ(Player->PlayerController, First);
    EXPECT_EQ(First->Player, Player);

    Player->SwitchController(Second);
    EXPECT_EQ(Player->PlayerController, Second);
    EXPECT_EQ(Second->Player, Player);
    // Switching away clears the back link on the controller that was left, so only one controller
    // points at the player.
    EXPECT_EQ(First->Player, nullptr);

    // Switching to the controller it already drives keeps the link.
    Player->SwitchController(Second);
    EXPECT_EQ(Player->PlayerController, Second);
    EXPECT_EQ(Second->Player, Player);
}

TEST_F(PlayerExecTest, AControllerDoesNotTickWhileOnlyViewportsTickOrOncePendingKill)
{
    struct FCase
    {
        ELevelTickType TickType;
        bool bPendingKill;
        int32 ExpectedTicks;
    };
    // Full and pause ticks reach Tick. A viewports-only tick and a controller marked for kill do
    // not.
    const FCase Cases[] = {
        { LEVELTICK_All, false, 1 },
        { LEVELTICK_PauseTick, false, 1 },
        { LEVELTICK_ViewportsOnly, false, 0 },
        { LEVELTICK_All, true, 0 },
    };
    for (const FCase& C : Cases)
    {
        APlayerExecTickController* Controller = Spawn<APlayerExecTickController>();
        ASSERT_NE(Controller, nullptr);
        if (C.bPendingKill)
        {
            Controller->MarkPendingKill();
        }
        // The gating lives in TickActor, which is called here with the actor's own tick function.
        // Tick runs at most once per case, so the expected count is 0 or 1.
        Controller->TickActor(0.1f, C.TickType, Controller->PrimaryActorTick);
        EXPECT_EQ(Controller->Ticks, C.ExpectedTicks) << int32(C.TickType) << " " << C.bPendingKill;
    }
}
