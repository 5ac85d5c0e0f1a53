// The game module's registration with the module manager.
#include "QVXTestSupport.h"

#include "Modules/ModuleManager.h"

TEST(QVXModuleTest, GameModuleAnswersYesDefaultModuleNo)
{
    IModule* Game = FModuleManager::Get().LoadModuleInterface(FName(TEXT("QVX")));
    ASSERT_NE(Game, nullptr);
    EXPECT_TRUE(Game->IsGameCode());
    EXPECT_TRUE(Game->CanReloadDynamically());
    EXPECT_TRUE(Game->CanShutDownAutomatically());

    // An engine module with the default module object.
    IModule* Engine = FModuleManager::Get().LoadModuleInterface(FName(TEXT("Engine")));
    ASSERT_NE(Engine, nullptr);
    EXPECT_FALSE(Engine->IsGameCode());
}
