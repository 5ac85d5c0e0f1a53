// The ship pawn's network behaviour: drawing remote copies from their samples, the sample
// history, the client's sending and clock sync, and the host's checks of what clients send.
#include "GameWorldTestSupport.h"

#include "DefaultPlayerState.h"
#include "GameModes/DeathMatch_GameState.h"
#include "GameModes/DeathMatch_PlayerController.h"
#include "PlayerControllerNetwork.h"

#include "Components/SceneComponent.h"
#include "Engine/NetDriver.h"
#include "GameFramework/Controller.h"
#include "UObject/Function.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

#include <cmath>
#include <limits>
#include <vector>

// A ship with a scene root, as the data-defined ship class has.
class AShipTestPawn : public APlayerControllerNetwork
{
    VT_DECLARE_CLASS(AShipTestPawn, APlayerControllerNetwork, 0, 0, "/Script/QVXTests", "Game")
public:
    explicit AShipTestPawn(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        // Gives the ship a scene root, so SetActorLocation and the checks of the drawn location
        // and rotation have a component to act on.
        RootComponent = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Root")));
    }
};

VT_IMPLEMENT_CLASS(AShipTestPawn, UObject)

// A driver that makes its world a client (or a server) and records the remote calls handed
// to it instead of sending them.
class UShipTestDriver : public UNetDriver
{
    // Transient, so the driver is not saved with anything it is attached to.
    VT_DECLARE_CLASS(UShipTestDriver, UNetDriver, CLASS_Transient, 0, "/Script/QVXTests", "Engine")
public:
    explicit UShipTestDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    struct FCall
    {
        FName Function;
        // The stamp of a movement sample; 0 for other calls.
        float Time;
    };

    bool IsAvailable() const override { return true; }
    bool IsNetResourceValid() override { return true; }
    // Decides whether the world behaves as a client or as a server; MakeDriver sets bServer.
    bool IsServer() const override { return bServer; }
    // Records each remote call in order rather than sending it, so tests can count calls by name;
    // only the two movement calls get a time read from their parameter block.
    void ProcessRemoteFunction(AActor*, UFunction* Function, void* Parameters, FOutParamRecord*, FFrame*,
                               UObject*) override
    {
        const FName Name = Function->GetFName();
        float Time = 0.f;
        // Both movement calls share the FMovementParms layout, so the same offset works for
        // either.
        if (Name == QVXNames::RPC_NotifyMovement || Name == QVXNames::RPC_ReplicateMovement)
        {
            // position (12 bytes) and rotation (12 bytes) come first.
            Time = *reinterpret_cast<const float*>(static_cast<const uint8*>(Parameters) + 24);
        }
        Calls.push_back({Name, Time});
    }

    // Returns one entry per recorded call of that name; callers use only the count.
    std::vector<FName> Names(FName Only) const
    {
        std::vector<FName> Result;
        for (const FCall& Call : Calls)
        {
            if (Call.Function == Only)
            {
                Result.push_back(Call.Function);
            }
        }
        return Result;
    }

    // False by default, which makes the world a client.
    bool bServer = false;
    std::vector<FCall> Calls;
};

VT_IMPLEMENT_CLASS(UShipTestDriver, UObject)

namespace
{
    using GameTest::GameWorldTest;

    // Same field order and types as the movement calls' parameter block; RaiseReflectedEvent and
    // the driver read it purely by layout.
    struct FMovementParms
    {
        FVector position;
        FRotator rotation;
        float time;
    };
    // Same field order and types as the RPC_NotifyFire parameter block, read by layout.
    struct FNotifyFireParms
    {
        FVector origin;
        FRotator rotation;
        int32 weaponType;
        int32 targetId;
        int32 ownerId;
    };

    // Non-finite inputs for the host's validation checks.
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float Infinity = std::numeric_limits<float>::infinity();

    // Each axis is compared within 0.01, enough slack for the interpolated float positions below.
    void ExpectNearVector(const FVector& Actual, const FVector& Expected, const char* Label)
    {
        EXPECT_NEAR(Actual.X, Expected.X, 0.01f) << Label;
        EXPECT_NEAR(Actual.Y, Expected.Y, 0.01f) << Label;
        EXPECT_NEAR(Actual.Z, Expected.Z, 0.01f) << Label;
    }

    // Ships in a standalone world, which is its own server. The clock offset is shared by the
    // process, so every test leaves it as it found it.
    class ShipTest : public GameWorldTest
    {
    protected:
        void SetUp() override
        {
            GameWorldTest::SetUp();
            // ServerClockOffset is static, so it is saved here, zeroed for the test and restored
            // in TearDown.
            SavedOffset = APlayerControllerNetwork::ServerClockOffset;
            APlayerControllerNetwork::ServerClockOffset = 0.f;
            RpcValidationFailure::Clear();
        }
        void TearDown() override
        {
            // Detaches the recording driver before the next test builds its own world.
            World->NetDriver = nullptr;
            APlayerControllerNetwork::ServerClockOffset = SavedOffset;
            RpcValidationFailure::Clear();
            // Lines of the projectiles spawned here reach no collector of a later test.
            GetGlobalLog()->FlushThreadedLines();
        }

        AShipTestPawn* SpawnShip(const FVector& Location = FVector(0.f, 0.f, 0.f))
        {
            AShipTestPawn* Ship = Spawn<AShipTestPawn>();
            if (Ship != nullptr)
            {
                Ship->SetActorLocation(Location);
            }
            return Ship;
        }

        // A controller that is local on this machine takes the ship.
        void ControlLocally(APlayerControllerNetwork* Ship)
        {
            AController* Controller = Spawn<AController>();
            ASSERT_NE(Controller, nullptr);
            Ship->Controller = Controller;
            // Only on a client world does the controller become an autonomous proxy; on a server
            // or standalone world it keeps its spawned role.
            if (World->NetDriver != nullptr && !World->NetDriver->IsServer())
            {
                Controller->Role = ROLE_AutonomousProxy;
            }
        }

        // Whether the host accepted the call; refused calls name their validation.
        bool SendMovement(APlayerControllerNetwork* Ship, const FVector& Position, const FRotator& Rotation, float Time)
        {
            // Cleared before the call, so a failure recorded afterwards belongs to this call.
            RpcValidationFailure::Clear();
            FMovementParms Parms{Position, Rotation, Time};
            // Raised through reflection, so the call's validation runs as it would for a call
            // received from a client.
            RaiseReflectedEvent(Ship, QVXNames::RPC_NotifyMovement, &Parms);
            if (RpcValidationFailure::Get() == nullptr)
            {
                return true;
            }
            // A refusal must come from this call's own validation function and no other.
            EXPECT_EQ(Utf8(RpcValidationFailure::Get()), "RPC_NotifyMovement_Validate");
            return false;
        }

        UShipTestDriver* MakeDriver(bool bServer)
        {
            UShipTestDriver* Driver = NewObject<UShipTestDriver>(GetTransientPackageObject());
            Driver->bServer = bServer;
            World->NetDriver = Driver;
            return Driver;
        }

        // Sets the world's real time, which the ships read as their clock.
        void SetClock(float Seconds) { World->RealTime = Seconds; }

        float SavedOffset = 0.f;
    };

    // ---------------------------------------------------------------- remote copies

    TEST_F(ShipTest, RemoteCopyIsDrawnBehindTheClock)
    {
        struct FSample { float Time; FVector Position; float Yaw; };
        struct FCase
        {
            const char* Label;
            std::vector<FSample> Samples; // oldest first
            FVector ExpectedPosition;
            float ExpectedYaw;
        };
        // The clock reads 10: the ship is drawn at 9.925.
        const FVector Spawned(1.f, 2.f, 3.f);
        // The drawn time is 10 - 0.075 = 9.925. No sample leaves the spawn point and one sample is
        // taken whatever its time. Samples at 9.9 and 10.0 bracket 9.925, so alpha = 0.025 / 0.1 =
        // 0.25, giving X 25, Y 10 and yaw 22.5. Two samples 0.00005 apart are too close to divide
        // by, so the older one is drawn. When all samples are newer, the two oldest are extended
        // backwards: 100 units per 0.05 s, 0.025 s before 9.95, gives X -50.
        const FCase Cases[] = {
            {"no sample", {}, Spawned, 0.f},
            {"one sample", {{5.f, FVector(100.f, 0.f, 0.f), 40.f}}, FVector(100.f, 0.f, 0.f), 40.f},
            {"newest older than the drawn time",
             {{9.0f, FVector(0.f, 0.f, 0.f), 0.f}, {9.5f, FVector(50.f, 60.f, 70.f), 30.f}},
             FVector(50.f, 60.f, 70.f), 30.f},
            {"between two",
             {{9.0f, FVector(-500.f, 0.f, 0.f), 0.f}, {9.9f, FVector(0.f, 0.f, 0.f), 0.f},
              {10.0f, FVector(100.f, 40.f, 0.f), 90.f}},
             FVector(25.f, 10.f, 0.f), 22.5f},
            {"closer than the minimum span",
             {{9.92497f, FVector(10.f, 0.f, 0.f), 10.f}, {9.92502f, FVector(20.f, 0.f, 0.f), 20.f}},
             FVector(10.f, 0.f, 0.f), 10.f},
            {"all newer than the drawn time: runs back beyond the oldest",
             {{9.95f, FVector(0.f, 0.f, 0.f), 0.f}, {10.0f, FVector(100.f, 0.f, 0.f), 0.f}},
             FVector(-50.f, 0.f, 0.f), 0.f},
        };
        for (const FCase& Case : Cases)
        {
            // A fresh ship for each case, so each history starts empty.
            AShipTestPawn* Ship = SpawnShip(Spawned);
            ASSERT_NE(Ship, nullptr);
            for (const FSample& Sample : Case.Samples)
            {
                // Calls the implementation directly, without the network path, to fill the history
                // oldest first.
                Ship->RPC_ReplicateMovement_Implementation(Sample.Position, FRotator(0.f, Sample.Yaw, 0.f), Sample.Time);
            }
            // The clock is set after the samples, since only the tick reads it.
            SetClock(10.f);
            Ship->Tick(0.016f);
            ExpectNearVector(Ship->GetRootComponent()->GetComponentLocation(), Case.ExpectedPosition, Case.Label);
            EXPECT_NEAR(Ship->GetRootComponent()->GetComponentRotation().Yaw, Case.ExpectedYaw, 0.01f) << Case.Label;
        }
    }

    TEST_F(ShipTest, HistoryKeepsTheLastSixtyNewestFirst)
    {
        AShipTestPawn* Ship = SpawnShip();
        ASSERT_NE(Ship, nullptr);
        // Pushes HistorySize + 1 samples, times 0 to 60, one more than the history holds, so the
        // oldest must be dropped.
        for (int32 Push = 0; Push <= APlayerControllerNetwork::HistorySize; ++Push)
        {
            Ship->RPC_ReplicateMovement_Implementation(FVector(float(Push), 0.f, 0.f), FRotator(0.f, 0.f, 0.f),
                                                       float(Push));
        }
        EXPECT_EQ(Ship->m_MovementCount, 60);
        for (int32 Index = 0; Index < 60; ++Index)
        {
            // Index 0 holds the newest sample, time 60; index 59 holds time 1; the sample at time
            // 0 is gone.
            EXPECT_EQ(Ship->m_MovementHistory[Index].Time, float(60 - Index)) << Index;
            EXPECT_EQ(Ship->m_MovementHistory[Index].Position.X, float(60 - Index)) << Index;
        }
    }

    TEST_F(ShipTest, OwnShipIgnoresSamplesAndStaysPut)
    {
        AShipTestPawn* Ship = SpawnShip(FVector(7.f, 8.f, 9.f));
        ASSERT_NE(Ship, nullptr);
        ControlLocally(Ship);
        Ship->RPC_ReplicateMovement_Implementation(FVector(500.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), 1.f);
        // Samples for a locally controlled ship are not stored, and the tick below does not move
        // it from its spawn point.
        EXPECT_EQ(Ship->m_MovementCount, 0);
        SetClock(2.f);
        Ship->Tick(0.016f);
        ExpectNearVector(Ship->GetRootComponent()->GetComponentLocation(), FVector(7.f, 8.f, 9.f), "own ship");
    }

    // ---------------------------------------------------------------- sending and clock sync

    TEST_F(ShipTest, ClientSyncsItsClockBeforeSendingSamples)
    {
        AShipTestPawn* Ship = SpawnShip();
        ASSERT_NE(Ship, nullptr);
        UShipTestDriver* Driver = MakeDriver(false);
        // Client side: the ship is the local autonomous proxy and the host holds authority.
        Ship->Role = ROLE_AutonomousProxy;
        Ship->RemoteRole = ROLE_Authority;
        ControlLocally(Ship);

        // First request on the first frame with positive real time, then at most every 0.5 s.
        struct FFrame { float Time; bool bRequest; };
        // Requests go at 0.2, 0.8 and 1.31; 0.69 is 0.49 s after 0.2 and 1.2 is 0.4 s after 0.8,
        // both under 0.5 s. At time 0 nothing is requested. No movement sample is sent while the
        // clock is unsynced.
        const FFrame Frames[] = {{0.f, false}, {0.2f, true}, {0.4f, false}, {0.69f, false},
                                 {0.8f, true}, {1.2f, false}, {1.31f, true}};
        for (const FFrame& Frame : Frames)
        {
            Driver->Calls.clear();
            SetClock(Frame.Time);
            Ship->Tick(0.016f);
            EXPECT_EQ(Driver->Names(QVXNames::RPC_SyncTimeResquest).size(), Frame.bRequest ? 1u : 0u) << Frame.Time;
            EXPECT_TRUE(Driver->Names(QVXNames::RPC_NotifyMovement).empty()) << Frame.Time;
        }
        // Holds the clock reading of the latest request, which the reply is paired with.
        EXPECT_EQ(Ship->m_LastSyncRequestTime, 1.31f);

        // The reply pairs with the latest request: offset = 100 - 1.31.
        Ship->RPC_SyncTimeReply_Implementation(100.f);
        EXPECT_FLOAT_EQ(APlayerControllerNetwork::ServerClockOffset, 100.f - 1.31f);
        Driver->Calls.clear();
        SetClock(1.5f);
        Ship->Tick(0.016f);
        ASSERT_EQ(Driver->Calls.size(), 1u);
        EXPECT_EQ(Driver->Calls[0].Function, QVXNames::RPC_NotifyMovement);
        // Once synced, the sample's stamp is local clock plus offset: 1.5 + 98.69 = 100.19.
        EXPECT_FLOAT_EQ(Driver->Calls[0].Time, 1.5f + 100.f - 1.31f);
    }

    TEST_F(ShipTest, HostShipMulticastsOnItsOwnClock)
    {
        AShipTestPawn* Ship = SpawnShip();
        ASSERT_NE(Ship, nullptr);
        UShipTestDriver* Driver = MakeDriver(true);
        Ship->RemoteRole = ROLE_SimulatedProxy;
        ControlLocally(Ship);
        // A non-zero offset that the host must not add: its sample carries its own clock, 3.
        APlayerControllerNetwork::ServerClockOffset = 40.f;
        SetClock(3.f);
        Ship->Tick(0.016f);
        ASSERT_EQ(Driver->Calls.size(), 1u);
        EXPECT_EQ(Driver->Calls[0].Function, QVXNames::RPC_ReplicateMovement);
        EXPECT_EQ(Driver->Calls[0].Time, 3.f);
    }

    TEST_F(ShipTest, HostRepliesToSyncRequestsAtMostFourTimesASecond)
    {
        AShipTestPawn* Ship = SpawnShip();
        ASSERT_NE(Ship, nullptr);
        // In a standalone world the reply runs here: the offset becomes the host's time.
        Ship->m_LastSyncRequestTime = 0.f;
        struct FCase { float Time; float ExpectedOffset; };
        // At 10 the host replies; 10.2, 0.2 s later, is skipped; 10.26 replies; 10.3, 0.04 s after
        // that reply, is skipped; 20 replies. Skipped requests still pass validation and leave the
        // offset at the last reply's time.
        const FCase Cases[] = {{10.f, 10.f}, {10.2f, 10.f}, {10.26f, 10.26f}, {10.3f, 10.26f}, {20.f, 20.f}};
        for (const FCase& Case : Cases)
        {
            SetClock(Case.Time);
            RpcValidationFailure::Clear();
            // Raised without a parameter block, as the request carries no arguments.
            RaiseReflectedEvent(Ship, QVXNames::RPC_SyncTimeResquest);
            EXPECT_EQ(RpcValidationFailure::Get(), nullptr) << Case.Time;
            EXPECT_FLOAT_EQ(APlayerControllerNetwork::ServerClockOffset, Case.ExpectedOffset) << Case.Time;
        }
    }

    // ---------------------------------------------------------------- host checks of samples

    TEST_F(ShipTest, HostRefusesSamplesNoClientSends)
    {
        struct FCase { const char* Label; FVector Position; FRotator Rotation; float Time; bool bAccepted; };
        // With the host clock at 50, a stamp 1.9 s ahead is accepted while 2.5 s ahead and 2.1 s
        // behind are refused; a NaN or infinite component anywhere also refuses the sample.
        const FCase Cases[] = {
            {"plain", FVector(1.f, 2.f, 3.f), FRotator(0.f, 10.f, 0.f), 51.9f, true},
            {"NaN position", FVector(NaN, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), 50.f, false},
            {"infinite rotation", FVector(0.f, 0.f, 0.f), FRotator(0.f, Infinity, 0.f), 50.f, false},
            {"NaN time", FVector(0.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), NaN, false},
            {"2.5 s ahead", FVector(0.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), 52.5f, false},
            {"2.1 s behind", FVector(0.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), 47.9f, false},
        };
        SetClock(50.f);
        for (const FCase& Case : Cases)
        {
            // A fresh ship for each case, so each history count starts at zero.
            AShipTestPawn* Ship = SpawnShip();
            ASSERT_NE(Ship, nullptr);
            EXPECT_EQ(SendMovement(Ship, Case.Position, Case.Rotation, Case.Time), Case.bAccepted) << Case.Label;
            // Accepted samples are relayed (and, here, received); refused ones are not.
            EXPECT_EQ(Ship->m_MovementCount, Case.bAccepted ? 1 : 0) << Case.Label;
        }
    }

    TEST_F(ShipTest, HostDropsSamplesFasterThanTheShipExceptTheRespawnJump)
    {
        AShipTestPawn* Ship = SpawnShip();
        ASSERT_NE(Ship, nullptr);
        ADeathMatch_PlayerController* Controller = Spawn<ADeathMatch_PlayerController>();
        ASSERT_NE(Controller, nullptr);
        // The controller places the ship at respawns; the ship stays a remote copy here, so
        // that every relayed sample lands in its history.
        Controller->Pawn = Ship;

        // Speeds are measured from the last relayed sample: 400 units in 0.1 s is 4000 u/s, and
        // 4600 in 0.1 s is 46000, so that one is dropped. 31000 at 50.2 is 600 in 0.1 s from
        // 30400, 6000 u/s. The same time with movement gives no finite speed. After RPC_Respawn,
        // 31100 is 1000 u/s, then the jump to 0 is let through once; 20000 right after is dropped,
        // and 700 in 0.1 s from 0 is 7000 u/s.
        struct FStep { const char* Label; bool bRespawnFirst; float X; float Time; bool bRelayed; };
        // Top speed 8000 units per second.
        const FStep Steps[] = {
            {"first sample, anywhere", false, 30000.f, 50.0f, true},
            {"4000 u/s", false, 30400.f, 50.1f, true},
            {"46000 u/s", false, 35000.f, 50.2f, false},
            {"6000 u/s from the last relayed", false, 31000.f, 50.2f, true},
            {"same time, moved", false, 31010.f, 50.2f, false},
            {"still from before the respawn", true, 31100.f, 50.3f, true},
            {"the respawn jump", false, 0.f, 50.4f, true},
            {"a second jump", false, 20000.f, 50.5f, false},
            {"flying on from the respawn point", false, 700.f, 50.5f, true},
        };
        // A host clock of 50 keeps every stamp within the accepted window, so only the speed check
        // decides.
        SetClock(50.f);
        int32 Relayed = 0;
        for (const FStep& Step : Steps)
        {
            if (Step.bRespawnFirst)
            {
                // Tells the controller a respawn at the origin happened before this step's sample.
                Controller->RPC_Respawn(FVector(0.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f));
            }
            // Dropped samples still pass validation; the call is accepted but not relayed, so only
            // the history count shows the drop.
            EXPECT_TRUE(SendMovement(Ship, FVector(Step.X, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), Step.Time)) << Step.Label;
            Relayed += Step.bRelayed ? 1 : 0;
            // Asserted, since a wrong count would make every later step's expectation wrong.
            ASSERT_EQ(Ship->m_MovementCount, Relayed) << Step.Label;
            if (Step.bRelayed)
            {
                // The newest relayed sample sits at index 0.
                EXPECT_EQ(Ship->m_MovementHistory[0].Position.X, Step.X) << Step.Label;
            }
        }
    }

    // ---------------------------------------------------------------- fire requests

    class ShipFireTest : public ShipTest
    {
    protected:
        void SetUp() override
        {
            ShipTest::SetUp();
            // Play is marked started and a death-match game state is attached; fired projectiles
            // are counted on its NextProjectileId.
            World->bPlayStarted = true;
            GameState = Spawn<ADeathMatch_GameState>();
            ASSERT_NE(GameState, nullptr);
            World->GameState = GameState;
            Ship = SpawnShip(FVector(100.f, 200.f, 300.f));
            ASSERT_NE(Ship, nullptr);
            State = Spawn<ADefaultPlayerState>();
            ASSERT_NE(State, nullptr);
            // A valid request must carry owner id 4; m_CanFire starts true so firing is allowed
            // unless a case turns it off.
            State->PlayerId = 4;
            State->m_CanFire = true;
            Ship->PlayerState = State;
        }

        // Projectile ids handed out by the request: 0 when nothing was spawned.
        int32 Fire(const FVector& Origin, int32 Weapon, int32 OwnerId, bool& bRefused)
        {
            // The change in NextProjectileId counts the projectiles this call spawned.
            const int32 Before = GameState->NextProjectileId;
            RpcValidationFailure::Clear();
            // The target id is -1 in every request.
            FNotifyFireParms Parms{Origin, FRotator(0.f, 0.f, 0.f), Weapon, -1, OwnerId};
            RaiseReflectedEvent(Ship, QVXNames::RPC_NotifyFire, &Parms);
            bRefused = RpcValidationFailure::Get() != nullptr;
            if (bRefused)
            {
                EXPECT_EQ(Utf8(RpcValidationFailure::Get()), "RPC_NotifyFire_Validate");
            }
            // Returned even for refused requests, so a refusal shows as 0 spawned.
            return GameState->NextProjectileId - Before;
        }

        ADeathMatch_GameState* GameState = nullptr;
        AShipTestPawn* Ship = nullptr;
        ADefaultPlayerState* State = nullptr;
    };

    TEST_F(ShipFireTest, HostChecksEachRequest)
    {
        const FVector AtShip(100.f, 200.f, 300.f);
        struct FCase
        {
            const char* Label;
            FVector Origin;
            int32 Weapon;
            int32 OwnerId;
            bool bCanFire;
            bool bDead;
            bool bRefused;
            int32 Ids;
        };
        // A wrong owner id, weapon 4 and weapon -1 fail validation. A player who may not fire, a
        // dead player, an origin 1001 units from the ship or a NaN origin passes validation but
        // spawns nothing; 999 units still spawns. Weapon 0 spawns two projectiles, the others one.
        const FCase Cases[] = {
            {"plasma", AtShip, 1, 4, true, false, false, 1},
            {"laser: two beams", AtShip, 0, 4, true, false, false, 2},
            {"another player's id", AtShip, 1, 5, true, false, true, 0},
            {"fire not allowed", AtShip, 1, 4, false, false, false, 0},
            {"dead", AtShip, 1, 4, true, true, false, 0},
            {"weapon 4", AtShip, 4, 4, true, false, true, 0},
            {"weapon -1", AtShip, -1, 4, true, false, true, 0},
            {"999 units away", FVector(1099.f, 200.f, 300.f), 3, 4, true, false, false, 1},
            {"1001 units away", FVector(100.f, 1201.f, 300.f), 3, 4, true, false, false, 0},
            {"NaN origin", FVector(NaN, 200.f, 300.f), 3, 4, true, false, false, 0},
        };
        float Clock = 100.f;
        for (const FCase& Case : Cases)
        {
            // A fresh second for each case, so the rate limit stays out of the way.
            Clock += 2.f;
            SetClock(Clock);
            State->m_CanFire = Case.bCanFire;
            State->m_IsDead = Case.bDead;
            bool bRefused = false;
            EXPECT_EQ(Fire(Case.Origin, Case.Weapon, Case.OwnerId, bRefused), Case.Ids) << Case.Label;
            EXPECT_EQ(bRefused, Case.bRefused) << Case.Label;
        }
    }

    TEST_F(ShipFireTest, HostDropsRequestsBeyondTenASecond)
    {
        const FVector AtShip(100.f, 200.f, 300.f);
        int32 Spawned = 0;
        // Thirty requests 0.03 s apart run from 30.0 to 30.87, all within the same second; only
        // the first ten spawn, and the rest pass validation but are dropped.
        for (int32 Request = 0; Request < 30; ++Request)
        {
            SetClock(30.f + 0.03f * float(Request));
            bool bRefused = false;
            Spawned += Fire(AtShip, 1, 4, bRefused);
            EXPECT_FALSE(bRefused) << Request;
        }
        // Ten spawns from thirty plasma requests, one each.
        EXPECT_EQ(Spawned, 10);
        // A new second takes requests again.
        SetClock(31.f);
        bool bRefused = false;
        // At 31 the count starts over and the request spawns again.
        EXPECT_EQ(Fire(AtShip, 1, 4, bRefused), 1);
    }

    TEST_F(ShipFireTest, NotifyFireOnTheHostsShipSpawnsDirectly)
    {
        SetClock(5.f);
        // On a standalone world the ship spawns directly, with no remote call; weapon 2 spawns one
        // projectile.
        Ship->NotifyFire(FVector(100.f, 200.f, 300.f), FRotator(0.f, 0.f, 0.f), 2, -1);
        EXPECT_EQ(GameState->NextProjectileId, 1);
        // Without a player state nothing is fired.
        Ship->PlayerState = nullptr;
        Ship->NotifyFire(FVector(100.f, 200.f, 300.f), FRotator(0.f, 0.f, 0.f), 2, -1);
        // Still 1: the second call, without a player state, spawned nothing.
        EXPECT_EQ(GameState->NextProjectileId, 1);
    }

    TEST_F(ShipFireTest, ClientShipSendsItsOwnPlayerId)
    {
        UShipTestDriver* Driver = MakeDriver(false);
        Ship->Role = ROLE_AutonomousProxy;
        Ship->RemoteRole = ROLE_Authority;
        // On a client the request goes to the driver as RPC_NotifyFire, and nothing is spawned
        // locally.
        Ship->NotifyFire(FVector(0.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), 1, 7);
        ASSERT_EQ(Driver->Calls.size(), 1u);
        EXPECT_EQ(Driver->Calls[0].Function, QVXNames::RPC_NotifyFire);
        EXPECT_EQ(GameState->NextProjectileId, 0);
        Ship->PlayerState = nullptr;
        Ship->NotifyFire(FVector(0.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), 1, 7);
        // Still one call: without a player state no request is sent.
        EXPECT_EQ(Driver->Calls.size(), 1u);
    }

    TEST_F(ShipTest, PawnsLocationListsEveryPawn)
    {
        AShipTestPawn* First = SpawnShip(FVector(1.f, 0.f, 0.f));
        AShipTestPawn* Second = SpawnShip(FVector(2.f, 0.f, 0.f));
        ASSERT_NE(First, nullptr);
        ASSERT_NE(Second, nullptr);
        const TArray<FVector> Locations = First->GetPawnsLocation();
        // The list must be as long as the world's pawn list, so every pawn appears, not only these
        // ships.
        ASSERT_EQ(Locations.Num(), World->PawnRefs.Num());
        TArray<float> Xs;
        for (const FVector& Location : Locations)
        {
            Xs.Add(Location.X);
        }
        // Order is not checked, only that both ships' X values are present.
        EXPECT_TRUE(Xs.Contains(1.f));
        EXPECT_TRUE(Xs.Contains(2.f));
    }
}
