// The layered configuration: the layers of a type, their merge, the generated files and
// how a user's saved values meet the defaults. Every file lives in a fresh temporary folder
// under $VT_USER_ROOT (or /tmp).
#include "CoreTestHelpers.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/AppInfo.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/FileContents.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
    // Gives every test its own temporary folder, with the engine and game config folders and the
    // generated file path under it, and an empty command line. TearDown puts back the command line
    // and the unattended flag and removes the folder, so switches and files set by one test never
    // reach the next.
    class FConfigHierarchyFixture : public testing::Test
    {
    protected:
        void SetUp() override
        {
            const char* Root = std::getenv("VT_USER_ROOT");
            // An unset or empty VT_USER_ROOT falls back to /tmp. The six X characters are the part
            // mkdtemp replaces in place, which is why the writable buffer of Template is passed to
            // it.
            std::string Template = std::string(Root && *Root ? Root : "/tmp") + "/confighierarchy-XXXXXX";
            // A fatal failure here ends SetUp, and gtest then skips the test body.
            ASSERT_NE(mkdtemp(Template.data()), nullptr);
            // The trailing slash lets the folder paths below be built by plain concatenation.
            Dir = FString(Template.c_str()) + TEXT("/");
            EngineConfig = Dir + TEXT("Engine/Config/");
            GameConfig = Dir + TEXT("Game/Config/");
            // This is the path GetGeneratedIniName is expected to give for Engine with no platform
            // in GeneratedFileNameAndCommandLineOverride, so RefreshGeneratedIni here reads and
            // writes the file a normal run would use.
            Generated = Dir + TEXT("Saved/Config/VidadovEdOzizuv/Engine.ini");
            // FCommandLine::Get is only read when a command line was stored, so the first test in
            // a process saves an empty string.
            SavedCommandLine = FCommandLine::IsInitialized() ? FString(FCommandLine::Get()) : FString();
            // The functions under test read switches such as -REGENERATEINIS, -NOAUTOINIUPDATE and
            // -EngineINI= from the command line, so each test starts with none.
            FCommandLine::Set(TEXT(""));
        }

        void TearDown() override
        {
            FCommandLine::Set(*SavedCommandLine);
            // NoAutoIniUpdateAnsweredNoKeepsTheSavedFile turns unattended mode on. It is turned
            // off here whether or not that test fails.
            FAppInfo::SetUnattended(false);
            IFileManager::Get().RemoveDirectory(*Dir, false, true);
        }

        // Makes the parent folders first, then saves the text. ASSERT_TRUE inside a helper returns
        // only from the helper, so a failed save is reported but the calling test goes on.
        void Write(const FString& Path, const TCHAR* Text)
        {
            IFileManager::Get().MakeDirectory(*FPathHelpers::GetPath(Path), true);
            ASSERT_TRUE(FFileContents::SaveString(FString(Text), *Path)) << testing::PrintToString(Path);
        }

        // A missing file has a negative size here. An empty file has size zero and counts as
        // existing.
        bool Exists(const FString& Path) { return IFileManager::Get().GetFileSize(*Path) >= 0; }

        // The Engine hierarchy of the temporary folders.
        TArray<FIniSourceFile> EngineHierarchy(const TCHAR* Platform = nullptr)
        {
            // BuildIniHierarchy appends to the array it is given, so a new, empty array is started
            // on each call.
            TArray<FIniSourceFile> Hierarchy;
            // The last argument, false, keeps the game's default file optional.
            // RequiredBaseFileIsMergedAloneAndMissingFails passes true to make it required.
            BuildIniHierarchy(TEXT("Engine"), Platform, EngineConfig, GameConfig, Hierarchy, false);
            return Hierarchy;
        }

        static FString Value(const FConfigFile& File, const TCHAR* Section, const TCHAR* Key)
        {
            // GetString leaves Result as it is when the section or key is absent, so "<missing>"
            // tells an absent key apart from an empty value.
            FString Result = TEXT("<missing>");
            File.GetString(Section, Key, Result);
            return Result;
        }

        FString Dir;
        FString EngineConfig;
        FString GameConfig;
        FString Generated;
        FString SavedCommandLine;
    };
}

// For a null platform there are eleven layers, in the order they are applied: the required base
// file, the optional engine and game files, the Windows engine and game files, then the per-user
// files. In a merge, a later layer wins over an earlier one.
TEST_F(FConfigHierarchyFixture, LayersComeInLoadOrderWithTheirRequiredFlags)
{
    const FString UserLocal = FPathHelpers::Combine(FPlatformProcess::GetUserLocalAppDataDir(), TEXT("Vantor Engine/Engine/Config/UserEngine.ini"));
    const FString UserDocuments = FPathHelpers::Combine(FPlatformProcess::GetUserDocumentsDir(), TEXT("Vantor Engine/Engine/Config/UserEngine.ini"));
    struct FLayer { FString Path; bool bRequired; };
    const FLayer Expected[] = {
        { EngineConfig + TEXT("Base.ini"), true },
        { EngineConfig + TEXT("BaseEngine.ini"), false },
        { EngineConfig + TEXT("NotForLicensees/BaseEngine.ini"), false },
        { GameConfig + TEXT("DefaultEngine.ini"), false },
        { GameConfig + TEXT("NotForLicensees/DefaultEngine.ini"), false },
        { GameConfig + TEXT("NoRedist/DefaultEngine.ini"), false },
        { EngineConfig + TEXT("Windows/WindowsEngine.ini"), false },
        { GameConfig + TEXT("Windows/WindowsEngine.ini"), false },
        { UserLocal, false },
        { UserDocuments, false },
        { GameConfig + TEXT("/UserEngine.ini"), false },
    };
    const TArray<FIniSourceFile> Hierarchy = EngineHierarchy();
    // The count is checked fatally first, so the loop below never indexes past the end of
    // Expected.
    ASSERT_EQ(Hierarchy.Num(), int32(sizeof(Expected) / sizeof(Expected[0])));
    for (int32 Index = 0; Index < Hierarchy.Num(); ++Index)
    {
        EXPECT_TEXT_EQ(Hierarchy[Index].Path, Expected[Index].Path) << Index;
        EXPECT_EQ(Hierarchy[Index].bRequired, Expected[Index].bRequired) << Index;
    }

    // The per-user layers follow the user root.
    if (const char* Root = std::getenv("VT_USER_ROOT"))
    {
        // With VT_USER_ROOT unset, only the order above is checked.
        EXPECT_TRUE(UserLocal.StartsWith(FString(Root))) << testing::PrintToString(UserLocal);
        EXPECT_TRUE(UserDocuments.StartsWith(FString(Root))) << testing::PrintToString(UserDocuments);
    }

    // Another platform names its own layers; an empty one has none; the default file can be
    // made required; the layers are appended.
    TArray<FIniSourceFile> Other = EngineHierarchy(TEXT("Mac"));
    // Index 6 is the engine platform layer, the first one after the six base and default layers.
    EXPECT_TEXT_EQ(Other[6].Path, EngineConfig + TEXT("Mac/MacEngine.ini"));
    // An empty platform drops both platform layers, so 11 - 2 = 9.
    EXPECT_EQ(EngineHierarchy(TEXT("")).Num(), 9);
    // These layers are appended after the eleven Mac layers, so the Input layers start at index
    // 11. The true argument makes the default Input file required.
    BuildIniHierarchy(TEXT("Input"), TEXT(""), EngineConfig, GameConfig, Other, true);
    ASSERT_EQ(Other.Num(), 11 + 9);
    // 11 + 1 is the second Input layer, the engine's base file for the type. 11 + 3 is the game's
    // default file, the one the true argument made required.
    EXPECT_TEXT_EQ(Other[11 + 1].Path, EngineConfig + TEXT("BaseInput.ini"));
    EXPECT_TEXT_EQ(Other[11 + 3].Path, GameConfig + TEXT("DefaultInput.ini"));
    EXPECT_TRUE(Other[11 + 3].bRequired);
}

// Building the hierarchy deletes a NoRedist base file, and then its emptied folder, as a side
// effect before any merge.
TEST_F(FConfigHierarchyFixture, NoRedistBaseFileIsDeletedAndNeverLayered)
{
    Write(EngineConfig + TEXT("NoRedist/BaseEngine.ini"), TEXT("[Core.System]\nSecret=1\n"));
    const TArray<FIniSourceFile> Hierarchy = EngineHierarchy();
    // After one BuildIniHierarchy call, both the file and the emptied folder are gone.
    EXPECT_FALSE(Exists(EngineConfig + TEXT("NoRedist/BaseEngine.ini")));
    EXPECT_FALSE(IFileManager::Get().IsDirectory(*(EngineConfig + TEXT("NoRedist"))));
    for (const FIniSourceFile& Source : Hierarchy)
    {
        EXPECT_FALSE(Source.Path.Contains(TEXT("NoRedist/Base"))) << testing::PrintToString(Source.Path);
    }

    // A folder holding other files stays.
    Write(EngineConfig + TEXT("NoRedist/Keep.txt"), TEXT("x"));
    // Only Keep.txt is in the folder now, so this build finds no NoRedist base file, and the
    // folder and its other file are left alone.
    EngineHierarchy();
    EXPECT_TRUE(Exists(EngineConfig + TEXT("NoRedist/Keep.txt")));
}

// The Paths values in Core.System, traced: Base gives A, B. "+Paths=C" appends C and "-Paths=A"
// removes A, giving B, C. The game default's ".Paths=C" adds C again although it is already there,
// giving B, C, C. "!Paths=x" sits in the URL section, so it leaves Core.System alone.
TEST_F(FConfigHierarchyFixture, MergeAppliesEveryLayerInOrder)
{
    Write(EngineConfig + TEXT("Base.ini"), TEXT("[Core.System]\nSpeed=1\nPaths=A\nPaths=B\n"));
    Write(EngineConfig + TEXT("BaseEngine.ini"), TEXT("[Core.System]\nSpeed=2\n+Paths=C\n-Paths=A\n[URL]\nPort=7777\n"));
    Write(GameConfig + TEXT("DefaultEngine.ini"), TEXT("[URL]\nPort=8888\n!Paths=x\n[Core.System]\n.Paths=C\n"));

    FConfigFile File;
    // This section exists before the merge. The merge starts from an empty file, so the section
    // must be gone afterwards.
    File.Add(TEXT("Stale"), FIniSection());
    const TArray<FIniSourceFile> Hierarchy = EngineHierarchy();
    ASSERT_TRUE(MergeIniHierarchy(Hierarchy, File));
    EXPECT_EQ(File.FindSection(TEXT("Stale")), nullptr);
    // Speed=2 from BaseEngine.ini replaces Speed=1 from Base.ini. In the same way, Port ends at
    // the game default's 8888, not 7777.
    EXPECT_TEXT_EQ(Value(File, TEXT("Core.System"), TEXT("Speed")), TEXT("2"));
    EXPECT_TEXT_EQ(Value(File, TEXT("URL"), TEXT("Port")), TEXT("8888"));
    TArray<FString> Paths;
    File.FindSection(TEXT("Core.System"))->FindAllInOrder(FName(TEXT("Paths")), Paths);
    ASSERT_EQ(Paths.Num(), 3);
    EXPECT_TEXT_EQ(Paths[0], TEXT("B"));
    EXPECT_TEXT_EQ(Paths[1], TEXT("C"));
    EXPECT_TEXT_EQ(Paths[2], TEXT("C"));
    // SourceHierarchy records every layer passed in, in the same order, including the eight layers
    // whose files were never written.
    ASSERT_EQ(File.SourceHierarchy.Num(), Hierarchy.Num());
    EXPECT_TEXT_EQ(File.SourceHierarchy[3].Path, Hierarchy[3].Path);
}

TEST_F(FConfigHierarchyFixture, RequiredBaseFileIsMergedAloneAndMissingFails)
{
    // Only the required base file exists: it still gives the configuration.
    Write(EngineConfig + TEXT("Base.ini"), TEXT("[Core.System]\nSpeed=1\n"));
    FConfigFile File;
    // Every optional layer is missing here, and the merge accepts that.
    EXPECT_TRUE(MergeIniHierarchy(EngineHierarchy(), File));
    EXPECT_TEXT_EQ(Value(File, TEXT("Core.System"), TEXT("Speed")), TEXT("1"));

    // Without it the merge fails, also when optional layers exist.
    IFileManager::Get().Delete(*(EngineConfig + TEXT("Base.ini")));
    Write(EngineConfig + TEXT("BaseEngine.ini"), TEXT("[Core.System]\nSpeed=2\n"));
    FConfigFile Missing;
    // Base.ini is deleted, so the merge fails although BaseEngine.ini holds a value, and Missing
    // gets no section from it.
    EXPECT_FALSE(MergeIniHierarchy(EngineHierarchy(), Missing));
    EXPECT_EQ(Missing.FindSection(TEXT("Core.System")), nullptr);

    // A required default file that is missing fails too; an empty hierarchy succeeds.
    Write(EngineConfig + TEXT("Base.ini"), TEXT("[Core.System]\nSpeed=1\n"));
    TArray<FIniSourceFile> Hierarchy;
    // true makes DefaultEngine.ini required. It was never written, so merging this hierarchy fails
    // even though Base.ini exists again.
    BuildIniHierarchy(TEXT("Engine"), nullptr, EngineConfig, GameConfig, Hierarchy, true);
    FConfigFile NoDefault;
    EXPECT_FALSE(MergeIniHierarchy(Hierarchy, NoDefault));
    // With no layers there is no required file to miss, so the merge succeeds.
    EXPECT_TRUE(MergeIniHierarchy(TArray<FIniSourceFile>(), NoDefault));
}

// Each merge and single-file read looks at the layers as they are now: a folder where a
// layer would be counts as missing, and a layer that appears, changes or goes between two
// calls is seen by the second.
TEST_F(FConfigHierarchyFixture, LayersAreReadAsTheyAreAtEachCall)
{
    const FString Base = EngineConfig + TEXT("Base.ini");
    const FString Layer = EngineConfig + TEXT("BaseEngine.ini");
    // A folder named Base.ini stands where the required file would be.
    IFileManager::Get().MakeDirectory(*Base, true);
    FConfigFile File;
    File.Add(TEXT("Stale"), FIniSection());
    EXPECT_FALSE(MergeIniHierarchy(EngineHierarchy(), File)) << "a folder is no required file";
    // The failed merge left the target as it was, Stale section included.
    EXPECT_NE(File.FindSection(TEXT("Stale")), nullptr);
    // The folder must be removed before a file can be written at the same path.
    IFileManager::Get().RemoveDirectory(*Base, false, true);
    Write(Base, TEXT("[Core.System]\nSpeed=1\n"));

    struct FCase
    {
        const TCHAR* Layer;  // null: a folder stands there
        const TCHAR* Speed;
    };
    // Each case sets up BaseEngine.ini and then merges. Speed comes from the layer when the layer
    // sets it, and otherwise falls back to Base.ini's 1. A folder counts as a missing layer, and a
    // section without the key removes nothing.
    const FCase Cases[] = {
        { TEXT("[Core.System]\nSpeed=2\n"), TEXT("2") },
        { TEXT("[Core.System]\nSpeed=3\n"), TEXT("3") },
        { nullptr, TEXT("1") },
        { TEXT("[Core.System]\n"), TEXT("1") },
        { TEXT("[Core.System]\nSpeed=4\n"), TEXT("4") },
    };
    for (const FCase& C : Cases)
    {
        // Whatever the previous case left at the layer path, file or folder, is cleared first.
        // Only one of the two calls finds something to remove.
        IFileManager::Get().Delete(*Layer);
        IFileManager::Get().RemoveDirectory(*Layer, false, true);
        if (C.Layer)
        {
            Write(Layer, C.Layer);
        }
        else
        {
            IFileManager::Get().MakeDirectory(*Layer, true);
        }
        FConfigFile Merged;
        Merged.Add(TEXT("Stale"), FIniSection());
        ASSERT_TRUE(MergeIniHierarchy(EngineHierarchy(), Merged)) << testing::PrintToString(C.Speed);
        EXPECT_EQ(Merged.FindSection(TEXT("Stale")), nullptr);
        EXPECT_TEXT_EQ(Value(Merged, TEXT("Core.System"), TEXT("Speed")), C.Speed);

        // The same file read by itself replaces the sections only when it is there.
        FConfigFile Single;
        Single.Add(TEXT("Stale"), FIniSection());
        LoadSingleIniFile(Layer, Single);
        // Stale survives exactly in the folder case, where LoadSingleIniFile finds no file and
        // changes nothing.
        EXPECT_EQ(Single.FindSection(TEXT("Stale")) != nullptr, C.Layer == nullptr) << testing::PrintToString(C.Speed);
    }
    // With nothing at all at the path, the target is left untouched as well.
    IFileManager::Get().Delete(*Layer);
    FConfigFile Untouched;
    Untouched.Add(TEXT("Stale"), FIniSection());
    LoadSingleIniFile(Layer, Untouched);
    EXPECT_NE(Untouched.FindSection(TEXT("Stale")), nullptr);
}

TEST_F(FConfigHierarchyFixture, GeneratedFileNameAndCommandLineOverride)
{
    const FString GeneratedDir = Dir + TEXT("Saved/Config/");
    // A null platform gives the folder name shown. A named platform uses its own name as the
    // folder.
    EXPECT_TEXT_EQ(GetGeneratedIniName(TEXT("Engine"), nullptr, GeneratedDir), GeneratedDir + TEXT("VidadovEdOzizuv/Engine.ini"));
    EXPECT_TEXT_EQ(GetGeneratedIniName(TEXT("Game"), TEXT("Mac"), GeneratedDir), GeneratedDir + TEXT("Mac/Game.ini"));

    const FString Override = Dir + TEXT("Mine/Engine.ini");
    // The switch value ends at the comma, so ",rest" is not part of the path. "-gameini=" shows
    // that the switch name matches regardless of case.
    FCommandLine::Set(*(TEXT("Map -EngineINI=") + Override + TEXT(",rest -gameini=") + Dir + TEXT("Game.ini")));
    EXPECT_TEXT_EQ(GetGeneratedIniName(TEXT("Engine"), nullptr, GeneratedDir), Override);
    EXPECT_TEXT_EQ(GetGeneratedIniName(TEXT("Game"), TEXT("Mac"), GeneratedDir), Dir + TEXT("Game.ini"));
    // Input has no switch on the command line, so it keeps the default name.
    EXPECT_TEXT_EQ(GetGeneratedIniName(TEXT("Input"), nullptr, GeneratedDir), GeneratedDir + TEXT("VidadovEdOzizuv/Input.ini"));
}

TEST_F(FConfigHierarchyFixture, UserValuesSurviveARestartAndNewDefaultsAppear)
{
    Write(EngineConfig + TEXT("Base.ini"), TEXT("[Core.System]\nSpeed=1\nMode=Low\n"));

    // First run: no generated file; it is built from the defaults and written.
    {
        FConfigFile File;
        // No generated file exists yet, so the result is the merged defaults, and bDirty says it
        // still has to be written.
        ASSERT_TRUE(RefreshGeneratedIni(File, Generated, EngineHierarchy(), true));
        EXPECT_TRUE(File.bDirty);
        EXPECT_TEXT_EQ(Value(File, TEXT("Core.System"), TEXT("Speed")), TEXT("1"));
        // Remove followed by Add replaces the single Speed value; this stands for a change the
        // user made.
        File.FindSection(TEXT("Core.System"))->Remove(FName(TEXT("Speed")));
        File.FindSection(TEXT("Core.System"))->Add(FName(TEXT("Speed")), TEXT("5"));
        IFileManager::Get().MakeDirectory(*FPathHelpers::GetPath(Generated), true);
        ASSERT_TRUE(File.WriteToFile(Generated));
    }

    // The defaults gain a key and a section; the user's value stays.
    Write(EngineConfig + TEXT("BaseEngine.ini"), TEXT("[Core.System]\nMode=High\nLevel=3\n[URL]\nPort=7777\n"));
    FConfigFile File;
    // This refresh sees the new layer. Keys and sections the saved file lacks come from the
    // defaults, while the saved Speed=5 stays.
    ASSERT_TRUE(RefreshGeneratedIni(File, Generated, EngineHierarchy(), true));
    EXPECT_TEXT_EQ(Value(File, TEXT("Core.System"), TEXT("Speed")), TEXT("5"));
    EXPECT_TEXT_EQ(Value(File, TEXT("Core.System"), TEXT("Level")), TEXT("3"));
    EXPECT_TEXT_EQ(Value(File, TEXT("URL"), TEXT("Port")), TEXT("7777"));
    // SourceCopy keeps the merged defaults, where Speed is still 1, alongside the user's values.
    ASSERT_NE(File.SourceCopy, nullptr);
    EXPECT_TEXT_EQ(Value(*File.SourceCopy, TEXT("Core.System"), TEXT("Speed")), TEXT("1"));
    // Entries were added to the saved values, so the file has to be written again.
    EXPECT_TRUE(File.bDirty);
}

TEST_F(FConfigHierarchyFixture, OutdatedGeneratedFilesAreRebuiltFromTheDefaults)
{
    Write(EngineConfig + TEXT("Base.ini"), TEXT("[Core.System]\nSpeed=1\n"));
    struct FCase { const TCHAR* Saved; const TCHAR* CommandLine; };
    // Each case forces a rebuild: a saved [IniVersion] section, a saved section whose name matches
    // Engine.Engine regardless of case, and the -REGENERATEINIS switch with an otherwise current
    // file.
    const FCase Cases[] = {
        { TEXT("[IniVersion]\n0=1\n[Core.System]\nSpeed=5\n"), TEXT("") },
        { TEXT("[engine.ENGINE]\nX=1\n[Core.System]\nSpeed=5\n"), TEXT("") },
        { TEXT("[Core.System]\nSpeed=5\n"), TEXT("-REGENERATEINIS") },
    };
    for (const FCase& C : Cases)
    {
        // The command line is set for each case, so -REGENERATEINIS is present only in the third
        // case.
        FCommandLine::Set(C.CommandLine);
        Write(Generated, C.Saved);
        FConfigFile File;
        ASSERT_TRUE(RefreshGeneratedIni(File, Generated, EngineHierarchy(), true)) << testing::PrintToString(FString(C.Saved));
        // The file was rebuilt from the defaults, so the saved Speed=5 gives way to Base.ini's 1.
        EXPECT_TEXT_EQ(Value(File, TEXT("Core.System"), TEXT("Speed")), TEXT("1")) << testing::PrintToString(FString(C.Saved));
        EXPECT_EQ(File.FindSection(TEXT("IniVersion")), nullptr);
        EXPECT_EQ(File.FindSection(TEXT("Engine.Engine")), nullptr);
        EXPECT_TRUE(File.bDirty);
        ASSERT_NE(File.SourceCopy, nullptr);
        EXPECT_TEXT_EQ(Value(*File.SourceCopy, TEXT("Core.System"), TEXT("Speed")), TEXT("1"));
    }

    // Without updating, an old section does not trigger a rebuild.
    FCommandLine::Set(TEXT(""));
    Write(Generated, TEXT("[IniVersion]\n0=1\n[Core.System]\nSpeed=5\n"));
    FConfigFile Kept;
    // With the last argument false, the saved file is taken as it is: Speed stays 5 and
    // [IniVersion] remains.
    ASSERT_TRUE(RefreshGeneratedIni(Kept, Generated, EngineHierarchy(), false));
    EXPECT_TEXT_EQ(Value(Kept, TEXT("Core.System"), TEXT("Speed")), TEXT("5"));
    EXPECT_NE(Kept.FindSection(TEXT("IniVersion")), nullptr);
}

TEST_F(FConfigHierarchyFixture, NoAutoIniUpdateAnsweredNoKeepsTheSavedFile)
{
    Write(EngineConfig + TEXT("Base.ini"), TEXT("[Core.System]\nSpeed=1\nLevel=3\n"));
    Write(Generated, TEXT("[Core.System]\nSpeed=5\n"));
    // With -NOAUTOINIUPDATE and unattended mode, the question about updating is answered no.
    FCommandLine::Set(TEXT("-NOAUTOINIUPDATE"));
    FAppInfo::SetUnattended(true);
    FConfigFile File;
    ASSERT_TRUE(RefreshGeneratedIni(File, Generated, EngineHierarchy(), true));
    EXPECT_TEXT_EQ(Value(File, TEXT("Core.System"), TEXT("Speed")), TEXT("5"));
    // Level exists only in the defaults. It is not added, so the file stays clean.
    EXPECT_TEXT_EQ(Value(File, TEXT("Core.System"), TEXT("Level")), TEXT("<missing>"));
    EXPECT_FALSE(File.bDirty);
}

TEST_F(FConfigHierarchyFixture, MissingBaseFileLeavesTheGeneratedFileUnread)
{
    Write(Generated, TEXT("[Core.System]\nSpeed=5\n"));
    FConfigFile File;
    // Base.ini is missing, so the merge fails and the saved file is not read: File gets no section
    // and is not dirty.
    EXPECT_FALSE(RefreshGeneratedIni(File, Generated, EngineHierarchy(), true));
    EXPECT_EQ(File.FindSection(TEXT("Core.System")), nullptr);
    EXPECT_FALSE(File.bDirty);
}

TEST(ConfigHierarchy, AddMissingEntriesKeepsTheFilesValues)
{
    FConfigFile Defaults;
    Defaults.ParsePlainText(TEXT("[A]\nKey=d1\nKey=d2\nOnlyDefault=x\nOnlyDefault=y\n[B]\nNew=1\n"));
    FConfigFile File;
    File.ParsePlainText(TEXT("[a]\nKEY=mine\n"));
    // Sections and keys are matched regardless of case, so "[a]" and "KEY" count as the defaults'
    // "[A]" and "Key".
    AddMissingEntries(File, Defaults);
    EXPECT_TRUE(File.bDirty);

    TArray<FString> Values;
    File.FindSection(TEXT("A"))->FindAllInOrder(FName(TEXT("Key")), Values);
    // A key already in the file keeps its own values. The defaults' two Key values are not added
    // next to "mine".
    ASSERT_EQ(Values.Num(), 1);
    EXPECT_TEXT_EQ(Values[0], TEXT("mine"));
    Values.Reset();
    File.FindSection(TEXT("A"))->FindAllInOrder(FName(TEXT("OnlyDefault")), Values);
    // A key found only in the defaults comes with all its values, in their order.
    ASSERT_EQ(Values.Num(), 2);
    EXPECT_TEXT_EQ(Values[0], TEXT("x"));
    EXPECT_TEXT_EQ(Values[1], TEXT("y"));
    ASSERT_NE(File.FindSection(TEXT("B")), nullptr);

    // Nothing missing: the file stays clean.
    FConfigFile Same;
    // Every default key and section is already present, though with other values, so nothing is
    // added.
    Same.ParsePlainText(TEXT("[A]\nKey=z\nOnlyDefault=z\n[B]\nNew=z\n"));
    AddMissingEntries(Same, Defaults);
    EXPECT_FALSE(Same.bDirty);
}
