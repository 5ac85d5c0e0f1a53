/*
 * Checks that the project system creates, opens and summarizes project files, marks them as
 * samples, and edits their target platforms on disk. Each test builds a project system with no
 * plugins, then a plugin system over empty Engine and Project folders. It then builds a project
 * system bound to that plugin system and works only through the bound one. Files are written under
 * a temporary folder that is removed after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Misc/AppInfo.h"
#include "Misc/CommandLine.h"
#include "PluginManager.h"
#include "ProjectManager.h"

namespace
{
// A project file in a temporary folder, opened through a project manager whose plugin
// manager looks at empty plugin folders.
class FProjectSystemTest : public testing::Test
{
protected:
    // mkdtemp fills in the XXXXXX suffix of the writable template and creates the folder. The
    // empty Engine and Project folders give the plugin system nothing to find.
    void SetUp() override
    {
        char Template[] = "/tmp/vtprojects.XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        Root = Template;
        std::filesystem::create_directories(Root + "/Engine");
        std::filesystem::create_directories(Root + "/Project");
        FCommandLine::Set(TEXT(""));
        FAppInfo::SetUnattended(true);
    }
    void TearDown() override
    {
        // Errors go into the error_code so TearDown does not throw.
        std::error_code Ignored;
        std::filesystem::remove_all(Root, Ignored);
    }
    FString Path(const char* Relative) const { return FString((Root + "/" + Relative).c_str()); }

    std::string Root;
};

TEST_F(FProjectSystemTest, CreatesOpensAndSummarizesAProjectFile)
{
    FProjectSystem Projects(nullptr);
    FPluginSystem Plugins(Path("Engine"), Path("Project"), Path("Generated/"), &Projects);
    FProjectSystem WithPlugins(&Plugins);

    const FString File = Path("Game/Game.vproject");
    TArray<FString> Modules;
    Modules.Add(FString(TEXT("Game")));
    FText FailReason;
    // The Game folder does not exist yet, and creation still succeeds, with the single module Game
    // and the version string 4.7.
    ASSERT_TRUE(WithPlugins.CreateProjectFile(File, Modules, FString(TEXT("4.7")), FailReason));
    ASSERT_TRUE(WithPlugins.OpenProjectFile(File));
    ASSERT_NE(WithPlugins.GetLoadedProject(), nullptr);

    FProjectSummary Summary;
    ASSERT_TRUE(WithPlugins.SummarizeProject(File, Summary));
    // The name comes from the file name and is compared with case.
    EXPECT_TRUE(Summary.Name.Equals(FString(TEXT("Game")), ESearchCase::CaseSensitive));
    // This is true because one module was listed at creation.
    EXPECT_TRUE(Summary.bHasCodeModules);
    EXPECT_FALSE(Summary.bIsSignedSample);

    // Marking writes the category to the file, and the next summary reads it back as a signed
    // sample.
    ASSERT_TRUE(WithPlugins.MarkAsSampleProject(File, FString(TEXT("Samples")), FailReason));
    ASSERT_TRUE(WithPlugins.SummarizeProject(File, Summary));
    EXPECT_TRUE(Summary.bIsSignedSample);
    EXPECT_TRUE(Summary.Category.Equals(FString(TEXT("Samples")), ESearchCase::CaseSensitive));

    // A missing file cannot be opened and keeps the project that was loaded.
    const FProjectManifest* Loaded = WithPlugins.GetLoadedProject();
    EXPECT_FALSE(WithPlugins.OpenProjectFile(Path("Missing/Missing.vproject")));
    EXPECT_EQ(WithPlugins.GetLoadedProject(), Loaded);
}

TEST_F(FProjectSystemTest, TargetPlatformEditsChangeTheFileNotTheLoadedProject)
{
    FProjectSystem Projects(nullptr);
    FPluginSystem Plugins(Path("Engine"), Path("Project"), Path("Generated/"), &Projects);
    FProjectSystem WithPlugins(&Plugins);

    const FString File = Path("Game/Game.vproject");
    FText FailReason;
    // An empty module list is accepted.
    ASSERT_TRUE(WithPlugins.CreateProjectFile(File, TArray<FString>(), FString(TEXT("4.7")), FailReason));
    ASSERT_TRUE(WithPlugins.OpenProjectFile(File));

    int32 Broadcasts = 0;
    // The counter lets the test show that edits to this file broadcast nothing.
    WithPlugins.OnLoadedProjectTargetPlatformsChanged().AddLambda([&Broadcasts]() { ++Broadcasts; });

    // Adding Win32 changes the file, which the summary then shows as its only platform.
    WithPlugins.SetProjectTargetPlatform(File, FName(TEXT("Win32")), true);
    FProjectSummary Summary;
    ASSERT_TRUE(WithPlugins.SummarizeProject(File, Summary));
    ASSERT_EQ(Summary.TargetPlatforms.Num(), 1);
    EXPECT_TRUE(Summary.TargetPlatforms[0] == FName(TEXT("Win32")));
    // The file is not the program's project file: nothing is told, and the project loaded
    // in memory keeps its platforms.
    EXPECT_EQ(Broadcasts, 0);
    EXPECT_EQ(WithPlugins.GetLoadedProject()->TargetPlatforms.Num(), 0);

    // Removing Win32 leaves the file with no platforms.
    WithPlugins.SetProjectTargetPlatform(File, FName(TEXT("Win32")), false);
    ASSERT_TRUE(WithPlugins.SummarizeProject(File, Summary));
    EXPECT_EQ(Summary.TargetPlatforms.Num(), 0);

    WithPlugins.SetProjectTargetPlatform(File, FName(TEXT("Win32")), true);
    // Clearing drops every platform, including the Win32 just added.
    WithPlugins.ClearProjectTargetPlatforms(File);
    ASSERT_TRUE(WithPlugins.SummarizeProject(File, Summary));
    EXPECT_EQ(Summary.TargetPlatforms.Num(), 0);
}
}
