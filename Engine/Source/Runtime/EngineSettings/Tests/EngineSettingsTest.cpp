// The settings classes: their registration in "/Script/EngineSettings" with config types and
// config properties, and their default objects, which read their class sections from the
// engine, game and input ini files when they are first made.
#include "EngineSettings.h"
#include "Containers/StringConv.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Modules/ModuleManager.h"
#include "UObject/Class.h"
#include "UObject/Enum.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{
    // Converts an FString to a UTF-8 std::string so that gtest can compare and print it;
    // Text.Len() bounds the conversion.
    std::string ToUtf8(const FString& Text)
    {
        const FWideToUtf8 Utf8(*Text, Text.Len(), 1);
        // The text is copied into a std::string before the converter and its buffer go out of
        // scope.
        return std::string(Utf8.Get());
    }

    // Every test can call this: the init runs only when the object system is not yet up.
    void StartObjectSystem()
    {
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        // This is called whether or not the system was already running, so the classes, structs
        // and enums queued at static initialization are registered before a test looks them up.
        ProcessCompiledInRegistrations();
    }

    std::filesystem::path TestFolder(const char* Name)
    {
        // VT_USER_ROOT chooses the root folder; when it is unset, the folders go under the current
        // directory, for example ./EngineSettingsTest/Empty.
        const char* Root = std::getenv("VT_USER_ROOT");
        const std::filesystem::path Folder = std::filesystem::path(Root != nullptr ? Root : ".") / "EngineSettingsTest" / Name;
        // Also creates any missing parent folders, and does nothing if the folder already exists.
        std::filesystem::create_directories(Folder);
        return Folder;
    }

    void WriteFile(const std::filesystem::path& Path, const char* Text)
    {
        // Binary mode keeps the \n line ends exactly as written, and the default mode truncates
        // the file, so each run replaces the earlier content.
        std::ofstream Out(Path, std::ios::binary);
        Out << Text;
    }

    // Child-process check: reports the first mismatch on stderr and ends the process with 1.
    void Require(bool bHolds, const std::string& What)
    {
        // Uses a plain exit rather than a gtest assertion, because the check runs inside
        // EXPECT_EXIT's child process, where only the exit code and stderr reach the parent.
        if (!bHolds)
        {
            std::fprintf(stderr, "mismatch: %s\n", What.c_str());
            // Exit code 1 fails the ExitedWithCode(0) check, and the mismatch text is left on
            // stderr for the report.
            std::exit(1);
        }
    }

    // Points GConfig and the three ini paths at the folder's files, then starts the object
    // system, which makes the default objects.
    void StartWithIniFolder(const std::filesystem::path& Folder)
    {
        // Replaces GConfig before the object system starts, so default objects made afterwards
        // read from this folder's files.
        GConfig = new FConfigCacheIni(EConfigCacheKind::OnDisk);
        // Builds paths of the form <Folder>/Engine.ini; the files need not exist, since the Empty
        // test removes them first.
        GEngineIniPath = FString((Folder / "Engine.ini").string().c_str());
        GGameIniPath = FString((Folder / "Game.ini").string().c_str());
        GInputIniPath = FString((Folder / "Input.ini").string().c_str());
        // Calling this before the assignments above would make the default objects from whatever
        // GConfig and paths held at that time.
        StartObjectSystem();
    }
}

// Runs in the test process itself and writes no ini files, because it checks only registration
// data and not loaded values.
TEST(EngineSettings, ClassesAreRegisteredWithTheirConfigTypesAndProperties)
{
    // Classes, properties and enums exist only after the compiled-in registrations have been
    // processed.
    StartObjectSystem();
    struct FCase
    {
        UClass* Class;
        const TCHAR* Path;
        const TCHAR* ConfigType;
        // Expected names of the config properties the class declares itself, compared as a set so
        // that their order does not matter.
        std::set<std::string> Properties;
    };
    // One row per settings class; GeneralEngineSettings expects an empty set because it registers
    // no properties.
    const FCase Cases[] = {
        { UConsoleSettings::StaticClass(), TEXT("/Script/EngineSettings.ConsoleSettings"), TEXT("Input"),
            { "MaxScrollbackSize", "ManualAutoCompleteList", "AutoCompleteMapPaths" } },
        { UGameMapsSettings::StaticClass(), TEXT("/Script/EngineSettings.GameMapsSettings"), TEXT("Engine"),
            { "EditorStartupMap", "LocalMapOptions", "TransitionMap", "bUseSplitscreen", "TwoPlayerSplitscreenLayout",
                "ThreePlayerSplitscreenLayout", "GameInstanceClass", "GameDefaultMap", "ServerDefaultMap",
                "GlobalDefaultGameMode", "GlobalDefaultServerGameMode" } },
        { UGameNetworkManagerSettings::StaticClass(), TEXT("/Script/EngineSettings.GameNetworkManagerSettings"), TEXT("Game"),
            { "MinDynamicBandwidth", "MaxDynamicBandwidth", "TotalNetBandwidth", "BadPingThreshold", "bIsStandbyCheckingEnabled",
                "StandbyRxCheatTime", "StandbyTxCheatTime", "PercentMissingForRxStandby", "PercentMissingForTxStandby",
                "PercentForBadPing", "JoinInProgressStandbyWaitTime" } },
        { UGameSessionSettings::StaticClass(), TEXT("/Script/EngineSettings.GameSessionSettings"), TEXT("Game"),
            { "MaxSpectators", "MaxPlayers", "bRequiresPushToTalk" } },
        { UGeneralEngineSettings::StaticClass(), TEXT("/Script/EngineSettings.GeneralEngineSettings"), TEXT("Engine"), {} },
        { UGeneralProjectSettings::StaticClass(), TEXT("/Script/EngineSettings.GeneralProjectSettings"), TEXT("Game"),
            { "CompanyName", "CopyrightNotice", "Description", "Homepage", "LicensingTerms", "PrivacyPolicy", "ProjectID",
                "ProjectName", "ProjectVersion", "SupportContact", "ProjectDisplayedTitle" } },
        { UHudSettings::StaticClass(), TEXT("/Script/EngineSettings.HudSettings"), TEXT("Game"), { "bShowHUD", "DebugDisplay" } },
    };
    for (const FCase& Case : Cases)
    {
        const std::string Label = ToUtf8(Case.Path);
        // The class must be findable under its package path, for example
        // /Script/EngineSettings.HudSettings, and must be the same object StaticClass returns.
        EXPECT_EQ(StaticFindObject(UClass::StaticClass(), nullptr, Case.Path), Case.Class) << Label;
        EXPECT_TRUE(Case.Class->HasAnyClassFlags(CLASS_Config)) << Label;
        // ConfigFileName holds the config type given in VT_DECLARE_CLASS, such as Input for the
        // console settings.
        EXPECT_EQ(Case.Class->ConfigFileName, FName(Case.ConfigType)) << Label;
        std::set<std::string> Config;
        // Walks the whole chain, which can include inherited properties; the owner check below
        // keeps only this class's own properties.
        for (UProperty* Property = Case.Class->PropertyChain; Property != nullptr; Property = Property->NextInPropertyChain)
        {
            // A property without CPF_Config is left out, so a missing flag in VT_IMPLEMENT_CLASS
            // shows up as a set mismatch.
            if (Property->GetOwnerClass() == Case.Class && Property->HasAnyPropertyFlags(CPF_Config))
            {
                Config.insert(ToUtf8(Property->GetName()));
            }
        }
        EXPECT_EQ(Config, Case.Properties) << Label;
    }

    // The layouts' enumerations, in stored order with their end markers.
    struct FEnumCase
    {
        const TCHAR* Path;
        // Names are kept in stored order, because each name's index is the value compared with the
        // C++ enum.
        std::vector<std::string> Names;
    };
    // Each list ends with the namespaced _MAX entry, so NumEnums is three for two layouts.
    const FEnumCase Enums[] = {
        { TEXT("/Script/EngineSettings.ETwoPlayerSplitScreenType"),
            { "ETwoPlayerSplitScreenType::Horizontal", "ETwoPlayerSplitScreenType::Vertical",
                "ETwoPlayerSplitScreenType::ETwoPlayerSplitScreenType_MAX" } },
        { TEXT("/Script/EngineSettings.EThreePlayerSplitScreenType"),
            { "EThreePlayerSplitScreenType::FavorTop", "EThreePlayerSplitScreenType::FavorBottom",
                "EThreePlayerSplitScreenType::EThreePlayerSplitScreenType_MAX" } },
    };
    for (const FEnumCase& Case : Enums)
    {
        // Looks the enum up in any package; a null result means the builder never ran, and the
        // ASSERT then ends this test.
        const UEnum* Enum = static_cast<const UEnum*>(StaticFindObject(UEnum::StaticClass(), ANY_PACKAGE, Case.Path));
        ASSERT_NE(Enum, nullptr) << ToUtf8(Case.Path);
        std::vector<std::string> Names;
        // Collects every name NumEnums reports, including the end marker.
        for (int32 Index = 0; Index < Enum->NumEnums(); ++Index)
        {
            Names.push_back(ToUtf8(Enum->NameAtIndex(Index).ToString()));
        }
        EXPECT_EQ(Names, Case.Names);
    }

    TArray<FName> Modules;
    // Asks the module manager for the linked modules named EngineSettings; exactly one means the
    // module was registered once.
    FModuleManager::Get().ListLinkedModules(TEXT("EngineSettings"), Modules);
    EXPECT_EQ(Modules.Num(), 1);
}

// Each check runs in a fresh process, where the default objects are made for the first time.
class EngineSettingsDeathTest : public testing::Test
{
protected:
    // The threadsafe style re-runs the test binary for each child process, so the child starts
    // with no default objects made and no GConfig set by other tests.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Writes all three ini files and checks that each class picks up only its own section from its own
// file.
TEST_F(EngineSettingsDeathTest, DefaultObjectsLoadTheirClassSections)
{
    // Uses the Configured folder; its files are rewritten on every run.
    const std::filesystem::path Folder = TestFolder("Configured");
    // The engine ini also carries a GameSessionSettings section with MaxPlayers=99, which must be
    // ignored because that class reads the game ini.
    WriteFile(Folder / "Engine.ini",
        "[/Script/EngineSettings.GameMapsSettings]\n"
        "bUseSplitscreen=False\n"
        "TwoPlayerSplitscreenLayout=Vertical\n"
        "GameDefaultMap=/Game/Maps/Arena\n"
        "LocalMapOptions=?listen\n"
        "GlobalDefaultGameMode=/Script/SettingsTest.ArenaMode\n"
        "[/Script/EngineSettings.GameSessionSettings]\n"
        "MaxPlayers=99\n");
    // MaxPlayers=16 here is the value the session class must end up with, and the two DebugDisplay
    // lines must produce a two-entry array.
    WriteFile(Folder / "Game.ini",
        "[/Script/EngineSettings.GeneralProjectSettings]\n"
        "ProjectVersion=1.2.3\n"
        "ProjectName=Settings Test\n"
        "[/Script/EngineSettings.GameSessionSettings]\n"
        "MaxPlayers=16\n"
        "[/Script/EngineSettings.HudSettings]\n"
        "bShowHUD=True\n"
        "DebugDisplay=AI\n"
        "DebugDisplay=Net\n");
    // The auto-complete entry uses the struct text form, with Command and Desc fields in
    // parentheses, so it exercises the reflected FAutoCompleteCommand.
    WriteFile(Folder / "Input.ini",
        "[/Script/EngineSettings.ConsoleSettings]\n"
        "MaxScrollbackSize=1024\n"
        "ManualAutoCompleteList=(Command=\"open Arena\",Desc=\"Loads the arena\")\n"
        "AutoCompleteMapPaths=Content/Maps\n");
    // The block runs only in the child process and must end with exit(0); any Require mismatch
    // exits with 1 instead.
    EXPECT_EXIT(
        {
            StartWithIniFolder(Folder);
            const UGameMapsSettings* Maps = UGameMapsSettings::StaticClass()->GetDefaultObject<UGameMapsSettings>();
            Require(!Maps->bUseSplitscreen, "bUseSplitscreen from the engine ini");
            Require(Maps->TwoPlayerSplitscreenLayout == ETwoPlayerSplitScreenType::Vertical, "two-player layout");
            Require(ToUtf8(Maps->GameDefaultMap) == "/Game/Maps/Arena", "GameDefaultMap");
            Require(ToUtf8(Maps->LocalMapOptions) == "?listen", "LocalMapOptions");
            Require(&UGameMapsSettings::GetGameDefaultMap() == &Maps->GameDefaultMap, "GetGameDefaultMap refers to the default object");
            Require(&UGameMapsSettings::GetGlobalDefaultGameMode() == &Maps->GlobalDefaultGameMode, "GetGlobalDefaultGameMode refers to the default object");
            Require(ToUtf8(Maps->GlobalDefaultGameMode.ToString()) == "/Script/SettingsTest.ArenaMode", "GlobalDefaultGameMode");
            // Each class reads the file of its own config type only.
            const UGameSessionSettings* Session = UGameSessionSettings::StaticClass()->GetDefaultObject<UGameSessionSettings>();
            Require(Session->MaxPlayers == 16, "MaxPlayers from the game ini");
            const UGeneralProjectSettings* Project = UGeneralProjectSettings::StaticClass()->GetDefaultObject<UGeneralProjectSettings>();
            Require(ToUtf8(Project->ProjectVersion) == "1.2.3", "ProjectVersion");
            Require(ToUtf8(Project->ProjectName) == "Settings Test", "ProjectName");
            const UHudSettings* Hud = UHudSettings::StaticClass()->GetDefaultObject<UHudSettings>();
            Require(Hud->bShowHUD && Hud->DebugDisplay.Num() == 2 && Hud->DebugDisplay[1] == FName(TEXT("Net")), "HUD settings");
            const UConsoleSettings* Console = UConsoleSettings::StaticClass()->GetDefaultObject<UConsoleSettings>();
            Require(Console->MaxScrollbackSize == 1024, "MaxScrollbackSize from the input ini");
            Require(Console->ManualAutoCompleteList.Num() == 1, "one auto-complete entry");
            Require(ToUtf8(Console->ManualAutoCompleteList[0].Command) == "open Arena", "entry command");
            Require(ToUtf8(Console->ManualAutoCompleteList[0].Desc) == "Loads the arena", "entry description");
            Require(Console->AutoCompleteMapPaths.Num() == 1 && ToUtf8(Console->AutoCompleteMapPaths[0]) == "Content/Maps", "map paths");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Removes every ini file and checks that the default objects keep the initializers from the
// headers.
TEST_F(EngineSettingsDeathTest, DefaultObjectsKeepConstructorValuesWithoutConfiguration)
{
    const std::filesystem::path Folder = TestFolder("Empty");
    // Removing a file that is already absent does nothing, so the first run and later runs start
    // from the same state.
    std::filesystem::remove(Folder / "Engine.ini");
    std::filesystem::remove(Folder / "Game.ini");
    std::filesystem::remove(Folder / "Input.ini");
    // The child sees no ini files, so bUseSplitscreen stays true, the layouts stay Horizontal and
    // FavorTop, and the default map stays empty.
    EXPECT_EXIT(
        {
            StartWithIniFolder(Folder);
            const UGameMapsSettings* Maps = UGameMapsSettings::StaticClass()->GetDefaultObject<UGameMapsSettings>();
            Require(Maps->bUseSplitscreen, "bUseSplitscreen is true by default");
            Require(Maps->TwoPlayerSplitscreenLayout == ETwoPlayerSplitScreenType::Horizontal, "two-player layout");
            Require(Maps->ThreePlayerSplitscreenLayout == EThreePlayerSplitScreenType::FavorTop, "three-player layout");
            Require(UGameMapsSettings::GetGameDefaultMap().IsEmpty(), "no default map");
            const UGeneralProjectSettings* Project = UGeneralProjectSettings::StaticClass()->GetDefaultObject<UGeneralProjectSettings>();
            Require(Project->ProjectDisplayedTitle.IsEmpty(), "ProjectDisplayedTitle stays empty");
            Require(!Project->ProjectID.IsValid(), "ProjectID stays zero");
            const UConsoleSettings* Console = UConsoleSettings::StaticClass()->GetDefaultObject<UConsoleSettings>();
            Require(Console->MaxScrollbackSize == 0 && Console->ManualAutoCompleteList.Num() == 0, "console settings");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
