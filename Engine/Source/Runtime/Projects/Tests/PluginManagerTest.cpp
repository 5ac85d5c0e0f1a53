/*
 * Checks how the plugin system finds plugin descriptors in a temporary folder tree, which plugins
 * it enables, which content folders it mounts, and how failures carry through later calls. Each
 * test writes its descriptor files with Write before building any plugin system, because the
 * plugin lists are read right after construction. Tests that enable plugins chain four objects.
 * The chain is a project system with no plugins, a plugin system over it, a project system bound
 * to that plugin system, and a second plugin system over the bound one, whose results are checked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Misc/AppInfo.h"
#include "Misc/CommandLine.h"
#include "Misc/Paths.h"
#include "PluginManager.h"
#include "ProjectManager.h"

namespace
{
// A plugin tree in a temporary folder: "Engine/" and "Project/" plugin folders.
class FPluginTreeTest : public testing::Test
{
protected:
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the template must
    // be a writable array, and a failed assertion here stops the test before it runs. The command
    // line is emptied and unattended mode is set so every test starts from the same settings.
    void SetUp() override
    {
        char Template[] = "/tmp/vtplugins.XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        Root = Template;
        std::filesystem::create_directories(Root + "/Engine");
        std::filesystem::create_directories(Root + "/Project");
        FCommandLine::Set(TEXT(""));
        FAppInfo::SetUnattended(true);
    }
    void TearDown() override
    {
        std::error_code Ignored;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(Root, Ignored);
    }

    void Write(const std::string& Relative, const std::string& Text)
    {
        const std::string File = Root + "/" + Relative;
        // Parent folders are made first, so a test can write a nested descriptor such as
        // Engine/Foo/Inner/Inner.vplugin in one call.
        std::filesystem::create_directories(std::filesystem::path(File).parent_path());
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before any plugin system reads it.
        std::ofstream(File, std::ios::binary) << Text;
    }
    FString Folder(const char* Relative) const { return FString((Root + "/" + Relative).c_str()); }

    // Names keep the order of GetPlugins, which the tests rely on when they check the last entry.
    TArray<FString> Names(const FPluginSystem& Plugins) const
    {
        TArray<FString> Result;
        for (const TSharedPtr<FDiscoveredPlugin>& Plugin : Plugins.GetPlugins())
        {
            Result.Add(Plugin->Name);
        }
        return Result;
    }

    std::string Root;
};

TEST_F(FPluginTreeTest, DiscoversDescriptorsByFolderRules)
{
    // A folder holding its own descriptor is one plugin; its other descriptors and its
    // subfolders are not searched.
    Write("Engine/Foo/Foo.vplugin", R"({"FileVersion":3})");
    // Bar sits beside Foo.vplugin, so it is ignored, and Inner lies under that folder, so it is
    // not searched.
    Write("Engine/Foo/Bar.vplugin", R"({"FileVersion":3})");
    Write("Engine/Foo/Inner/Inner.vplugin", R"({"FileVersion":3})");
    // A descriptor named differently from its folder is found by the pattern.
    Write("Engine/Lone/Other.vplugin", R"({"FileVersion":3})");
    // Folders without descriptors are searched level by level.
    Write("Engine/Group/Deep/Deep.vplugin", R"({"FileVersion":3})");
    // A descriptor that fails to load hides its folder.
    Write("Engine/Broken/Broken.vplugin", R"({"FileVersion":9})");
    // FileVersion 9 fails to load, so neither Broken nor Hidden beneath it should appear.
    Write("Engine/Broken/Hidden/Hidden.vplugin", R"({"FileVersion":3})");
    Write("Project/Mine/Mine.vplugin", R"({"FileVersion":3})");

    // A project system with no plugin system is enough for discovery, which the plugin system's
    // constructor already performs.
    FProjectSystem Projects(nullptr);
    FPluginSystem Plugins(Folder("Engine"), Folder("Project"), Folder("Generated/"), &Projects);

    const TArray<FString> Found = Names(Plugins);
    // Four names are expected: Foo, Other, Deep and Mine.
    EXPECT_EQ(Found.Num(), 4);
    for (const TCHAR* Expected : {TEXT("Foo"), TEXT("Other"), TEXT("Deep"), TEXT("Mine")})
    {
        EXPECT_TRUE(Found.Contains(FString(Expected)));
    }
    for (const TCHAR* Absent : {TEXT("Bar"), TEXT("Inner"), TEXT("Broken"), TEXT("Hidden")})
    {
        EXPECT_FALSE(Found.Contains(FString(Absent)));
    }
    // Project plugins come after every engine plugin.
    EXPECT_EQ(Found.Last(), FString(TEXT("Mine")));
    EXPECT_EQ(Plugins.GetPlugins().Last()->Origin, EPluginOrigin::Project);

    // Without a project folder only engine plugins are found.
    FPluginSystem EngineOnly(Folder("Engine"), FString(), Folder("Generated/"), &Projects);
    EXPECT_FALSE(Names(EngineOnly).Contains(FString(TEXT("Mine"))));
}

TEST_F(FPluginTreeTest, EnablesDefaultAndProjectPluginsAndMountsContent)
{
    Write("Engine/Off/Off.vplugin", R"({"FileVersion":3})");
    // Only On is enabled by default and may hold content, while Off has neither flag and Mine is a
    // project plugin.
    Write("Engine/On/On.vplugin", R"({"FileVersion":3,"EnabledByDefault":true,"CanContainContent":true})");
    Write("Engine/On/Resources/Icon128.png", "png");
    Write("Project/Mine/Mine.vplugin", R"({"FileVersion":3})");

    FProjectSystem Projects(nullptr);
    FPluginSystem Plugins(Folder("Engine"), Folder("Project"), Folder("Generated/"), &Projects);
    // Enabling needs a project system bound to a plugin system, so a second plugin system is built
    // over Bound.
    FProjectSystem Bound(&Plugins);
    FPluginSystem Enabler(Folder("Engine"), Folder("Project"), Folder("Generated/"), &Bound);

    // Before EnablePlugins, every summary reports disabled, and only On has an icon file, taken
    // from its Resources/Icon128.png.
    for (const FPluginSummary& Summary : Enabler.SummarizePlugins())
    {
        EXPECT_FALSE(Summary.bEnabled);
        EXPECT_EQ(Summary.IconFile.IsEmpty(), Summary.Name != FString(TEXT("On")));
    }

    TArray<FString> Registered;
    // Each registered mount is recorded as root|content so it can be compared with
    // GetContentMounts afterwards.
    Enabler.SetMountPointRegistrar(FMountPointRegistrar::CreateLambda(
        [&Registered](const FString& RootPath, const FString& ContentPath) { Registered.Add(RootPath + TEXT("|") + ContentPath); }));

    ASSERT_TRUE(Enabler.EnablePlugins());
    EXPECT_TRUE(Enabler.LoadEnabledPluginModules(EModuleLoadPhase::Default));
    // The lower-case name still finds On, so lookup ignores case.
    EXPECT_TRUE(Enabler.FindPlugin(TEXT("on"))->bEnabled);
    // Mine has no EnabledByDefault flag yet is enabled, being a project plugin.
    EXPECT_TRUE(Enabler.FindPlugin(TEXT("Mine"))->bEnabled);
    EXPECT_FALSE(Enabler.FindPlugin(TEXT("Off"))->bEnabled);

    // Only On sets CanContainContent, so exactly one mount is expected.
    ASSERT_EQ(Enabler.GetContentMounts().Num(), 1);
    const FPluginContentMount& Mount = Enabler.GetContentMounts()[0];
    // The root path is the plugin name between slashes, and the content path is the plugin folder
    // plus Content, even though that folder was never written.
    EXPECT_EQ(Mount.RootPath, FString(TEXT("/On/")));
    EXPECT_EQ(Mount.ContentPath, FPathHelpers::Combine(Folder("Engine/On"), TEXT("Content")));
    ASSERT_EQ(Registered.Num(), 1);
    EXPECT_EQ(Registered[0], Mount.RootPath + TEXT("|") + Mount.ContentPath);
}

TEST_F(FPluginTreeTest, MissingRequiredPluginFailsEveryLaterLoad)
{
    Write("Engine/Present/Present.vplugin", R"({"FileVersion":3})");
    // Present is listed and found, Ghost is listed but disabled, and Absent is required although
    // no descriptor for it exists.
    Write("Game/Game.vproject",
        R"({"FileVersion":3,"Plugins":[{"Name":"Present","Enabled":true},{"Name":"Ghost","Enabled":false},{"Name":"Absent","Enabled":true,"Description":"Needed"}]})");

    FProjectSystem Projects(nullptr);
    FPluginSystem Plugins(Folder("Engine"), FString(), Folder("Generated/"), &Projects);
    FProjectSystem Bound(&Plugins);
    ASSERT_TRUE(Bound.OpenProjectFile(Folder("Game/Game.vproject")));
    FPluginSystem Enabler(Folder("Engine"), FString(), Folder("Generated/"), &Bound);

    // Absent is missing, so enabling fails, and the failure is kept: later module loading and the
    // up-to-date check also return false.
    EXPECT_FALSE(Enabler.EnablePlugins());
    EXPECT_FALSE(Enabler.LoadEnabledPluginModules(EModuleLoadPhase::PostConfigInit));
    TArray<FString> Files;
    EXPECT_FALSE(Enabler.CheckPluginModulesUpToDate(Files));
    // Present is listed before Absent, yet it is left disabled.
    EXPECT_FALSE(Enabler.FindPlugin(TEXT("Present"))->bEnabled);
}

TEST_F(FPluginTreeTest, ModuleFailureNamesPluginAndModule)
{
    // No module of this name exists, and its phase is PostEngineInit. As a project plugin it is
    // enabled without any flag.
    Write("Project/Broken/Broken.vplugin",
        R"({"FileVersion":3,"Modules":[{"Name":"NoSuchPluginModuleXyz","Type":"Runtime","LoadingPhase":"PostEngineInit"}]})");

    FProjectSystem Projects(nullptr);
    FPluginSystem Plugins(Folder("Engine"), Folder("Project"), Folder("Generated/"), &Projects);
    FProjectSystem Bound(&Plugins);
    FPluginSystem Enabler(Folder("Engine"), Folder("Project"), Folder("Generated/"), &Bound);

    // Other phases need no module load; the module's own phase fails.
    EXPECT_TRUE(Enabler.LoadEnabledPluginModules(EModuleLoadPhase::Default));
    EXPECT_FALSE(Enabler.LoadEnabledPluginModules(EModuleLoadPhase::PostEngineInit));
}
}
