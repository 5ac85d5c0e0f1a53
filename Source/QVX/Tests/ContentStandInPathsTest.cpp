#include "GameWorldTestSupport.h"

#include "GameModes/DeathMatch_PlayerController.h"
#include "StandIns/BP_HUD_C.h"
#include "StandIns/QVX_Player_Controller_C.h"

#include "GameFramework/HUD.h"

using GameTest::FScopedLogLines;
using GameTest::GameWorldTest;

namespace
{
    class ContentStandInPathsTest : public GameWorldTest
    {
    };
}

TEST_F(ContentStandInPathsTest, TheGameModesControllerAndHUDPathsFindTheStandIns)
{
    struct FCase
    {
        const TCHAR* Path;
        UClass* Base;
        UClass* Expected;
    };
    // The BP_HUD path appears twice, so the same class is checked against a base it has and
    // against one it lacks.
    const FCase Cases[] = {
        {TEXT("/Game/Props/Blueprints/QVX_Player_Controller.QVX_Player_Controller_C"),
         ADeathMatch_PlayerController::StaticClass(), AQVX_Player_Controller_C::StaticClass()},
        {TEXT("/Game/Props/Blueprints/Hud/BP_HUD.BP_HUD_C"), AHUD::StaticClass(), ABP_HUD_C::StaticClass()},
        // A base the class does not derive from finds nothing.
        {TEXT("/Game/Props/Blueprints/Hud/BP_HUD.BP_HUD_C"), APlayerController::StaticClass(), nullptr},
    };
    for (const FCase& Case : Cases)
    {
        UClass* Found = LoadClassOfBase(Case.Base, nullptr, Case.Path, nullptr, LoadFlag_None, nullptr);
        EXPECT_EQ(Found, Case.Expected) << Utf8(Case.Path);
    }
}

TEST_F(ContentStandInPathsTest, TheHUDReportsItsPlayer)
{
    APlayerController* Controller = Spawn<APlayerController>();
    ASSERT_NE(Controller, nullptr);
    // Started after the controller's spawn and before the HUD's, so only lines written while the
    // HUD spawns are counted.
    FScopedLogLines Log;
    FActorSpawnSettings Settings;
    Settings.Owner = Controller;
    ABP_HUD_C* HUD = Spawn<ABP_HUD_C>(Settings);
    ASSERT_NE(HUD, nullptr);
    EXPECT_EQ(HUD->PlayerOwner, Controller);
    const std::vector<FString> Lines = Log.LinesOf(TEXT("LogStandIn"));
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0], HUD->GetName() + TEXT(": ready for ") + Controller->GetName());
}
