// The ship stand-in: its lookup by the content's path, its network defaults, and the
// autopilot that flies at the nearest live ship and fires when that ship is ahead.
#include "GameWorldTestSupport.h"

#include "DefaultPlayerState.h"
#include "GameModes/DeathMatch_GameState.h"
#include "StandIns/QVX_Original_Controller_C.h"

#include "Components/SceneComponent.h"
#include "GameFramework/Controller.h"
#include "Misc/CommandLine.h"
#include "UObject/UObjectGlobals.h"

namespace
{
    using GameTest::FScopedLogLines;
    using GameTest::GameWorldTest;

    bool AnyLineContains(const std::vector<FString>& Lines, const TCHAR* Text)
    {
        for (const FString& Line : Lines)
        {
            if (Line.Contains(Text))
            {
                return true;
            }
        }
        return false;
    }

    // A host world with the death-match game state and the pilot's ship at the origin,
    // heading along +X, controlled here, armed, with the autopilot on.
    class ShipStandInTest : public GameWorldTest
    {
    protected:
        void SetUp() override
        {
            GetGlobalLog()->FlushThreadedLines();
            GameWorldTest::SetUp();
            World->bPlayStarted = true;
            GameState = Spawn<ADeathMatch_GameState>();
            ASSERT_NE(GameState, nullptr);
            World->GameState = GameState;
            Pilot = SpawnShip(1, FVector(0.f, 0.f, 0.f));
            ASSERT_NE(Pilot, nullptr);
            AController* Controller = Spawn<AController>();
            ASSERT_NE(Controller, nullptr);
            Pilot->Controller = Controller;
            Pilot->bAutopilot = true;
        }
        void TearDown() override { GetGlobalLog()->FlushThreadedLines(); }

        AQVX_Original_Controller_C* SpawnShip(int32 PlayerId, const FVector& Location, bool bDead = false)
        {
            AQVX_Original_Controller_C* Ship = Spawn<AQVX_Original_Controller_C>();
            ADefaultPlayerState* State = Spawn<ADefaultPlayerState>();
            if (Ship == nullptr || State == nullptr)
            {
                return nullptr;
            }
            State->PlayerId = PlayerId;
            State->m_CanMove = true;
            State->m_CanFire = true;
            State->m_IsDead = bDead;
            Ship->PlayerState = State;
            Ship->SetActorLocation(Location);
            return Ship;
        }

        FRotator Heading() const { return Pilot->GetRootComponent()->GetComponentRotation(); }
        FVector Place() const { return Pilot->GetRootComponent()->GetComponentLocation(); }

        ADeathMatch_GameState* GameState = nullptr;
        AQVX_Original_Controller_C* Pilot = nullptr;
    };

    TEST_F(ShipStandInTest, FoundByTheContentPathWithNetworkDefaults)
    {
        UClass* Class = LoadClassOfBase(APawn::StaticClass(), nullptr,
            TEXT("/Game/Props/Blueprints/QVX_Original_Controller.QVX_Original_Controller_C"), nullptr, LoadFlag_None,
            nullptr);
        ASSERT_EQ(Class, AQVX_Original_Controller_C::StaticClass());
        EXPECT_TRUE(Pilot->bReplicates);
        EXPECT_TRUE(Pilot->bAlwaysRelevant);
        EXPECT_FALSE(Pilot->bReplicateMovement);
        EXPECT_EQ(Pilot->RemoteRole, ROLE_SimulatedProxy);
        ASSERT_NE(Pilot->GetRootComponent(), nullptr);
    }

    TEST_F(ShipStandInTest, AutopilotFollowsTheSwitch)
    {
        const FString Saved = FCommandLine::Get();
        struct FCase { const TCHAR* CommandLine; bool bAutopilot; };
        const FCase Cases[] = {{TEXT("Arena -nullrhi"), false}, {TEXT("-nullrhi -QVXAutopilot -stdout"), true}};
        for (const FCase& Case : Cases)
        {
            FCommandLine::Set(Case.CommandLine);
            AQVX_Original_Controller_C* Ship = Spawn<AQVX_Original_Controller_C>();
            ASSERT_NE(Ship, nullptr);
            Ship->BeginPlay();
            EXPECT_EQ(Ship->bAutopilot, Case.bAutopilot) << Utf8(Case.CommandLine);
        }
        FCommandLine::Set(*Saved);

        // Switched off, the ship keeps still.
        ASSERT_NE(SpawnShip(2, FVector(0.f, 5000.f, 0.f)), nullptr);
        Pilot->bAutopilot = false;
        Pilot->Tick(0.1f);
        EXPECT_EQ(Place(), FVector(0.f, 0.f, 0.f));
        EXPECT_EQ(Heading().Yaw, 0.f);
    }

    TEST_F(ShipStandInTest, SteersAtTheNearestLiveShipAndFiresOnlyWhenAhead)
    {
        FScopedLogLines Log;
        // A dead ship nearer still, and a live one straight ahead but further away.
        AQVX_Original_Controller_C* Target = SpawnShip(2, FVector(0.f, 5000.f, 0.f));
        ASSERT_NE(Target, nullptr);
        ASSERT_NE(SpawnShip(3, FVector(0.f, -2000.f, 0.f), true), nullptr);
        ASSERT_NE(SpawnShip(4, FVector(20000.f, 0.f, 0.f)), nullptr);
        EXPECT_EQ(Pilot->FindNearestLiveShip(), Target);

        // 0.1 s: a 12 degree turn toward +Y and 300 units along the new heading; 78 degrees
        // off the target, so no shot.
        Pilot->Tick(0.1f);
        EXPECT_NEAR(Heading().Yaw, 12.f, 0.01f);
        EXPECT_NEAR(Place().X, 300.f * std::cos(12.f * PI / 180.f), 0.5f);
        EXPECT_NEAR(Place().Y, 300.f * std::sin(12.f * PI / 180.f), 0.5f);
        EXPECT_EQ(GameState->NextProjectileId, 0);

        // Turning on until the target is within the cone: the first shot is a laser (two ids).
        int32 Frames = 1;
        while (GameState->NextProjectileId == 0 && Frames < 20)
        {
            Pilot->Tick(0.1f);
            ++Frames;
        }
        EXPECT_EQ(GameState->NextProjectileId, 2);
        const FVector ToTarget = (Pilot->AimPointFor(*Target) - Place()).GetSafeNormal();
        const float OffAxis = FMath::RadiansToDegrees(FMath::Acos(Heading().ToDirection() | ToTarget));
        // The shot was decided on the frame's first aim point, which turns with the heading.
        EXPECT_LE(OffAxis, AQVX_Original_Controller_C::FireConeHalfAngle + 1.f);
        EXPECT_GT(Frames, 5);

        const std::vector<FString> Lines = Log.LinesOf(TEXT("LogStandIn"));
        EXPECT_TRUE(AnyLineContains(Lines, *(FString(TEXT("autopilot steers at ")) + Target->GetName())));
        EXPECT_TRUE(AnyLineContains(Lines, *(FString(TEXT("autopilot fires a laser at ")) + Target->GetName())));
    }

    TEST_F(ShipStandInTest, HoldsFireWhileDisarmedAndKeepsItsDistance)
    {
        // Aimed at straight ahead at 1600 units (the target sits the beam offset to the right):
        // one frame closes to the stand-off distance.
        ASSERT_NE(SpawnShip(2, FVector(1600.f, ADeathMatch_GameState::LaserBeamOffset, 0.f)), nullptr);
        Cast<ADefaultPlayerState>(Pilot->PlayerState)->m_CanFire = false;
        Pilot->Tick(0.1f);
        EXPECT_NEAR(Place().X, 100.f, 0.01f);
        Pilot->Tick(0.1f);
        EXPECT_NEAR(Place().X, 100.f, 0.01f);
        EXPECT_EQ(GameState->NextProjectileId, 0);

        // Armed again: it fires, then waits out the interval between shots.
        Cast<ADefaultPlayerState>(Pilot->PlayerState)->m_CanFire = true;
        Pilot->Tick(0.1f);
        EXPECT_EQ(GameState->NextProjectileId, 2);
        Pilot->Tick(0.1f);
        EXPECT_EQ(GameState->NextProjectileId, 2);
        // Five more frames span the half-second interval once, whatever the rounding.
        for (int32 Frame = 0; Frame < 5; ++Frame)
        {
            Pilot->Tick(0.1f);
        }
        EXPECT_EQ(GameState->NextProjectileId, 4);
    }
}
