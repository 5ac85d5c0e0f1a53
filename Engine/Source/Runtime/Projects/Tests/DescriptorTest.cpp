/*
 * Unit tests for the descriptor types: module entries, plugin manifests, plugin references and
 * project manifests. Small helpers parse JSON text into records, render a project to text, narrow
 * strings for gtest output, and give each disk test its own scratch folder. Most tests feed
 * hand-written JSON to Read or ReadList and compare both the result and the exact failure text.
 * The module-loading test works on the global module manager, so it depends on a module named
 * "Json" being loadable and on the test names being missing.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "HAL/FileManager.h"
#include "Json.h"
#include "Misc/FileContents.h"
#include "Modules/ModuleManager.h"
#include "Projects.h"

namespace
{
// Narrows each code unit on its own: ASCII is kept and anything else becomes '?', so compared
// texts match exactly only when they are ASCII.
std::string Utf8(const FString& S)
{
    std::string Out;
    for (int32 I = 0; I < S.Len(); ++I)
    {
        Out.push_back(char(S[I] < 128 ? S[I] : '?'));
    }
    return Out;
}

// A parse failure is recorded as a failed expectation with the JSON text attached, and the
// returned pointer may then be empty.
TSharedPtr<FJsonRecord> ParseRecord(const TCHAR* Text)
{
    auto Reader = FJsonStringPullReader::Create(FString(Text));
    TSharedPtr<FJsonRecord> Record;
    EXPECT_TRUE(FJsonTreeBuilder::ReadObject(Reader, Record)) << Utf8(FString(Text));
    EXPECT_TRUE(Record.IsValid());
    return Record;
}

FString ToStd(const FText& Text)
{
    return Text.ToString();
}

// Uses the same emitter settings as Save, so the expected strings in the tests show the file
// layout: tab indents and CR LF line ends.
FString WriteProject(const FProjectManifest& Project)
{
    FString Out;
    auto Emitter = FJsonStringEmitter::Create(&Out, 0);
    Project.Write(*Emitter);
    Emitter->Close();
    return Out;
}

class FTempFolder
{
public:
    FTempFolder()
    {
        // The folder goes below VT_USER_ROOT when it is set, else below /tmp.
        const char* Root = std::getenv("VT_USER_ROOT");
        std::string Pattern = std::string(Root ? Root : "/tmp") + "/DescriptorTestXXXXXX";
        // mkdtemp replaces the six X's inside Pattern's own buffer, so on success Pattern already
        // holds the created path.
        Path = mkdtemp(Pattern.data()) ? Pattern : std::string("/tmp");
    }
    ~FTempFolder()
    {
        // File("") gives the folder path followed by a slash.
        IFileManager::Get().RemoveDirectory(*File(""), false, true);
    }
    FString File(const char* Name) const
    {
        return FString((Path + "/" + Name).c_str());
    }

private:
    std::string Path;
};
}

// Only a whole-name match counts: a trailing space, a missing letter, an extra letter or the empty
// string all give Max.
TEST(ModuleEntry, ParsesKindAndPhaseNamesIgnoringCase)
{
    EXPECT_EQ(ParseModuleKind(TEXT("runtime")), EModuleKind::Runtime);
    EXPECT_EQ(ParseModuleKind(TEXT("RUNTIMENOCOMMANDLET")), EModuleKind::RuntimeNoCommandlet);
    EXPECT_EQ(ParseModuleKind(TEXT("Program")), EModuleKind::Program);
    EXPECT_EQ(ParseModuleKind(TEXT("Runtime ")), EModuleKind::Max);
    EXPECT_EQ(ParseModuleKind(TEXT("Runtim")), EModuleKind::Max);
    EXPECT_EQ(ParseModuleKind(TEXT("")), EModuleKind::Max);
    EXPECT_EQ(ParseLoadingPhase(TEXT("postengineinit")), EModuleLoadPhase::PostEngineInit);
    EXPECT_EQ(ParseLoadingPhase(TEXT("PreDefault")), EModuleLoadPhase::PreDefault);
    EXPECT_EQ(ParseLoadingPhase(TEXT("Defaults")), EModuleLoadPhase::Max);
}

// Name and Type must be strings, though Name may be empty. LoadingPhase is optional, and a
// non-string value there is ignored.
TEST(ModuleEntry, ReadsEntriesAndReportsTheirErrors)
{
    struct FCase
    {
        const TCHAR* Json;
        bool bOk;
        const TCHAR* Message;
    };
    const FCase Cases[] = {
        { TEXT("{\"Name\":\"Game\",\"Type\":\"runtime\",\"LoadingPhase\":\"predefault\"}"), true, nullptr },
        { TEXT("{\"Name\":\"\",\"Type\":\"Runtime\"}"), true, nullptr },
        { TEXT("{\"Name\":\"Game\",\"Type\":\"Runtime\",\"LoadingPhase\":3}"), true, nullptr },
        { TEXT("{\"Type\":\"Runtime\"}"), false, TEXT("Found a 'Module' entry with a missing 'Name' field") },
        { TEXT("{\"Name\":5,\"Type\":\"Runtime\"}"), false, TEXT("Found a 'Module' entry with a missing 'Name' field") },
        { TEXT("{\"Name\":\"Game\",\"Type\":0}"), false, TEXT("Found Module entry 'Game' with a missing 'Type' field") },
        { TEXT("{\"Name\":\"Game\",\"Type\":\"Runtime \"}"), false,
            TEXT("Module entry 'Game' specified an unrecognized module Type 'Runtime '") },
        { TEXT("{\"Name\":\"Game\",\"Type\":\"Runtime\",\"LoadingPhase\":\"Later\"}"), false,
            TEXT("Module entry 'Game' specified an unrecognized module LoadingPhase 'Later'") },
    };
    for (const FCase& C : Cases)
    {
        TSharedPtr<FJsonRecord> Record = ParseRecord(C.Json);
        ASSERT_TRUE(Record.IsValid());
        FModuleEntry Entry;
        FText Reason;
        EXPECT_EQ(Entry.Read(*Record, Reason), C.bOk) << Utf8(FString(C.Json));
        if (C.Message)
        {
            EXPECT_EQ(Utf8(ToStd(Reason)), Utf8(FString(C.Message)));
        }
    }

    FModuleEntry Entry;
    FText Reason;
    // LoadingPhase 3 is a number, so it is ignored and Default stays, not the enum value 3
    // (PostConfigInit).
    ASSERT_TRUE(Entry.Read(*ParseRecord(TEXT("{\"Name\":\"Game_2\",\"Type\":\"runtime\",\"LoadingPhase\":3,"
                                             "\"WhitelistPlatforms\":[\"Win32\",\"Linux\"]}")),
        Reason));
    EXPECT_EQ(Entry.Name, FName(TEXT("Game_2")));
    EXPECT_EQ(Entry.Type, EModuleKind::Runtime);
    EXPECT_EQ(Entry.LoadingPhase, EModuleLoadPhase::Default);
    ASSERT_EQ(Entry.WhitelistPlatforms.Num(), 2);
    EXPECT_EQ(Entry.WhitelistPlatforms[1], FString(TEXT("Linux")));
}

// Elements: A reads, 7 is not an object and fails, and B lacks Type and fails too.
TEST(ModuleEntry, ReadListKeepsGoodEntriesAndTheLastFailure)
{
    FText Reason;
    TArray<FModuleEntry> Entries;
    EXPECT_FALSE(FModuleEntry::ReadList(*ParseRecord(TEXT("{\"Modules\":[{\"Name\":\"A\",\"Type\":\"Runtime\"},7,"
                                                          "{\"Name\":\"B\"}]}")),
        TEXT("Modules"), Entries, Reason));
    // Only A is kept, and B's later failure text replaces the one for 7, so the reason is the last
    // failure.
    ASSERT_EQ(Entries.Num(), 1);
    EXPECT_EQ(Entries[0].Name, FName(TEXT("A")));
    EXPECT_EQ(Utf8(ToStd(Reason)), "Found Module entry 'B' with a missing 'Type' field");

    Entries.Empty();
    // A null element gives the generic invalid-contents text.
    EXPECT_FALSE(FModuleEntry::ReadList(*ParseRecord(TEXT("{\"Modules\":[null]}")), TEXT("Modules"), Entries, Reason));
    EXPECT_EQ(Utf8(ToStd(Reason)), "The 'Modules' array has invalid contents and was not able to be loaded.");

    // A missing field, null, a string or a lone object all count as having no list: success with
    // nothing appended.
    for (const TCHAR* Json : { TEXT("{}"), TEXT("{\"Modules\":null}"), TEXT("{\"Modules\":\"x\"}"),
             TEXT("{\"Modules\":{\"Name\":\"A\",\"Type\":\"Runtime\"}}") })
    {
        Entries.Empty();
        EXPECT_TRUE(FModuleEntry::ReadList(*ParseRecord(Json), TEXT("Modules"), Entries, Reason));
        EXPECT_EQ(Entries.Num(), 0);
    }
}

// Only Runtime and RuntimeNoCommandlet apply. Platform names are compared ignoring case, and the
// cases expect the running platform to be Win32.
TEST(ModuleEntry, AppliesOnlyToRuntimeKindsOnThisPlatform)
{
    struct FCase
    {
        EModuleKind Kind;
        TArray<FString> White;
        TArray<FString> Black;
        bool bApplies;
    };
    const FCase Cases[] = {
        { EModuleKind::Runtime, {}, {}, true },
        { EModuleKind::RuntimeNoCommandlet, {}, {}, true },
        { EModuleKind::Developer, {}, {}, false },
        { EModuleKind::Editor, {}, {}, false },
        { EModuleKind::EditorNoCommandlet, {}, {}, false },
        { EModuleKind::Program, {}, {}, false },
        { EModuleKind::Runtime, { TEXT("win32") }, {}, true },
        { EModuleKind::Runtime, { TEXT("Win64") }, {}, false },
        { EModuleKind::Runtime, {}, { TEXT("WIN32") }, false },
        { EModuleKind::Runtime, {}, { TEXT("Win64") }, true },
    };
    for (const FCase& C : Cases)
    {
        FModuleEntry Entry;
        Entry.Type = C.Kind;
        Entry.WhitelistPlatforms = C.White;
        Entry.BlacklistPlatforms = C.Black;
        EXPECT_EQ(Entry.AppliesToThisBuild(), C.bApplies) << int32(C.Kind);
    }
}

TEST(ModuleEntry, LoadsTheModulesOfOnePhase)
{
    FModuleEntry Json;
    Json.Name = FName(TEXT("Json"));
    FModuleEntry Missing1;
    Missing1.Name = FName(TEXT("DescriptorTestMissingOne"));
    FModuleEntry Missing2;
    Missing2.Name = FName(TEXT("DescriptorTestMissingTwo"));
    // Copies of Missing1 keep its Runtime kind and Default phase unless changed below.
    FModuleEntry OtherPhase = Missing1;
    OtherPhase.Name = FName(TEXT("DescriptorTestOtherPhase"));
    OtherPhase.LoadingPhase = EModuleLoadPhase::PostEngineInit;
    FModuleEntry Editor = Missing1;
    Editor.Name = FName(TEXT("DescriptorTestEditor"));
    Editor.Type = EModuleKind::Editor;

    TMap<FName, EModuleLoadOutcome> Failures;
    // An empty list records no failures.
    FModuleEntry::LoadModulesOfPhase(EModuleLoadPhase::Default, TArray<FModuleEntry>(), Failures);
    EXPECT_EQ(Failures.Num(), 0);

    const TArray<FModuleEntry> Entries = { Missing2, Json, OtherPhase, Editor, Missing1 };
    // Json loads. OtherPhase is passed over for its phase and Editor for its kind. The two missing
    // modules fail and are recorded in list order, Missing2 first.
    FModuleEntry::LoadModulesOfPhase(EModuleLoadPhase::Default, Entries, Failures);
    EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("Json"))));
    ASSERT_EQ(Failures.Num(), 2);
    TArray<FName> Order;
    // The check of list order relies on the map iterating in insertion order.
    for (const auto& Pair : Failures)
    {
        Order.Add(Pair.Key);
        EXPECT_EQ(Pair.Value, EModuleLoadOutcome::NotFound);
    }
    EXPECT_EQ(Order[0], Missing2.Name);
    EXPECT_EQ(Order[1], Missing1.Name);

    TArray<FString> Stale;
    // The phase plays no part here: OtherPhase counts as stale, while Editor does not apply and is
    // not checked.
    EXPECT_FALSE(FModuleEntry::CheckModulesUpToDate(Entries, true, Stale));
    EXPECT_EQ(Stale.Num(), 3);  // the two missing ones and the other phase's; not the editor module
    Stale.Empty();
    // Json is loaded and Editor does not apply, so nothing is stale.
    EXPECT_TRUE(FModuleEntry::CheckModulesUpToDate({ Json, Editor }, false, Stale));
    EXPECT_EQ(Stale.Num(), 0);
}

// A plugin manifest's version comes from "FileVersion" or, failing that, "PluginFileVersion". A
// fractional 2.6 passes, and a string "abc" falls back to the alias. 0, -1 and 4 all fail with the
// same newer-version text.
TEST(PluginManifest, ReadsVersionsAndFields)
{
    struct FCase
    {
        const TCHAR* Json;
        bool bOk;
        const TCHAR* Message;
    };
    const FCase Cases[] = {
        { TEXT("{\"PluginFileVersion\":2}"), true, nullptr },
        { TEXT("{\"FileVersion\":2.6}"), true, nullptr },
        { TEXT("{\"FileVersion\":\"abc\",\"PluginFileVersion\":1}"), true, nullptr },
        { TEXT("{}"), false, TEXT("File does not have a valid 'FileVersion' number.") },
        { TEXT("{\"FileVersion\":4}"), false,
            TEXT("File appears to be in a newer version (4) of the file format that we can load (max version: 3).") },
        { TEXT("{\"FileVersion\":0}"), false,
            TEXT("File appears to be in a newer version (0) of the file format that we can load (max version: 3).") },
        { TEXT("{\"FileVersion\":-1}"), false,
            TEXT("File appears to be in a newer version (-1) of the file format that we can load (max version: 3).") },
    };
    for (const FCase& C : Cases)
    {
        FPluginManifest Manifest;
        FText Reason;
        EXPECT_EQ(Manifest.Read(*ParseRecord(C.Json), Reason), C.bOk) << Utf8(FString(C.Json));
        if (C.Message)
        {
            EXPECT_EQ(Utf8(ToStd(Reason)), Utf8(FString(C.Message)));
        }
        // FileVersion stays at 3 in every case, whatever version the file states.
        EXPECT_EQ(Manifest.FileVersion, 3);
    }

    FPluginManifest Manifest;
    FText Reason;
    // Version 4.5 becomes 5 and the quotes around "Tools" are stripped. CategoryPath is ignored
    // because Category is present, and IsBetaVersion 1 counts as true.
    ASSERT_TRUE(Manifest.Read(*ParseRecord(TEXT("{\"FileVersion\":3,\"Version\":4.5,\"FriendlyName\":\"Fancy\","
                                                "\"Category\":\"\\\"Tools\\\"\",\"CategoryPath\":\"Other\","
                                                "\"Modules\":[{\"Name\":\"M\",\"Type\":\"Runtime\"}],"
                                                "\"EnabledByDefault\":true,\"IsBetaVersion\":1}")),
        Reason));
    EXPECT_EQ(Manifest.Version, 5);
    EXPECT_EQ(Manifest.FriendlyName, FString(TEXT("Fancy")));
    EXPECT_EQ(Manifest.Category, FString(TEXT("Tools")));
    EXPECT_EQ(Manifest.Modules.Num(), 1);
    EXPECT_TRUE(Manifest.bEnabledByDefault);
    EXPECT_FALSE(Manifest.bCanContainContent);
    EXPECT_TRUE(Manifest.bIsBetaVersion);

    struct FCategoryCase
    {
        const TCHAR* Json;
        const TCHAR* Category;
    };
    // An empty Category still wins over CategoryPath, which is used only when Category is missing.
    // A lone quote is kept, while a pair of quotes is stripped to empty.
    const FCategoryCase Categories[] = {
        { TEXT("{\"FileVersion\":3,\"Category\":\"\",\"CategoryPath\":\"Other\"}"), TEXT("") },
        { TEXT("{\"FileVersion\":3,\"CategoryPath\":\"Other\"}"), TEXT("Other") },
        { TEXT("{\"FileVersion\":3,\"Category\":\"\\\"\"}"), TEXT("\"") },
        { TEXT("{\"FileVersion\":3,\"Category\":\"\\\"\\\"\"}"), TEXT("") },
    };
    for (const FCategoryCase& C : Categories)
    {
        FPluginManifest Plugin;
        EXPECT_TRUE(Plugin.Read(*ParseRecord(C.Json), Reason));
        EXPECT_EQ(Plugin.Category, FString(C.Category)) << Utf8(FString(C.Json));
    }

    // The module failure stops Read before "EnabledByDefault" is reached, so the flag stays false.
    FPluginManifest BadModules;
    EXPECT_FALSE(BadModules.Read(
        *ParseRecord(TEXT("{\"FileVersion\":3,\"Modules\":[{\"Name\":\"M\"}],\"EnabledByDefault\":true}")), Reason));
    EXPECT_FALSE(BadModules.bEnabledByDefault);
    EXPECT_EQ(Utf8(ToStd(Reason)), "Found Module entry 'M' with a missing 'Type' field");
}

TEST(PluginManifest, LoadReportsUnreadableAndMalformedFiles)
{
    FTempFolder Temp;
    FPluginManifest Manifest;
    FText Reason;
    const FString Missing = Temp.File("Nothing.vplugin");
    // A missing file fails with a text naming the full path.
    EXPECT_FALSE(Manifest.Load(Missing, Reason));
    EXPECT_EQ(Utf8(ToStd(Reason)), "Failed to open descriptor file '" + Utf8(Missing) + "'");

    const FString Broken = Temp.File("Broken.vplugin");
    ASSERT_TRUE(FFileContents::SaveString(FString(TEXT("{\"FileVersion\": ")), *Broken));
    EXPECT_FALSE(Manifest.Load(Broken, Reason));
    // A truncated file gives the 21-character prefix "Failed to read file. ".
    EXPECT_EQ(Utf8(ToStd(Reason)).rfind("Failed to read file. ", 0), 0u) << Utf8(ToStd(Reason));
    // A length over 21 shows that parser detail follows the prefix.
    EXPECT_GT(ToStd(Reason).Len(), 21);

    const FString Good = Temp.File("Good.vplugin");
    ASSERT_TRUE(FFileContents::SaveString(FString(TEXT("{\"FileVersion\":3,\"FriendlyName\":\"Good\"}")), *Good));
    EXPECT_TRUE(Manifest.Load(Good, Reason));
    EXPECT_EQ(Manifest.FriendlyName, FString(TEXT("Good")));
}

TEST(PluginReference, ReadsListsAndStopsAtTheFirstBadReference)
{
    FText Reason;
    TArray<FPluginReference> References;
    // A string "true" counts as enabled, and 5 is passed over. Name 7 becomes "7.0" and Enabled 1
    // counts as true. C lacks Enabled, so reading stops there and D is never read.
    EXPECT_FALSE(FPluginReference::ReadList(
        *ParseRecord(TEXT("{\"Plugins\":[{\"Name\":\"A\",\"Enabled\":\"true\"},5,{\"Name\":7,\"Enabled\":1,"
                          "\"WhitelistPlatforms\":[\"Win32\"]},{\"Name\":\"C\"},{\"Name\":\"D\",\"Enabled\":true}]}")),
        TEXT("Plugins"), References, Reason));
    ASSERT_EQ(References.Num(), 2);
    EXPECT_EQ(References[0].Name, FString(TEXT("A")));
    EXPECT_TRUE(References[0].bEnabled);
    EXPECT_EQ(References[1].Name, FString(TEXT("7.0")));
    EXPECT_TRUE(References[1].bEnabled);
    ASSERT_EQ(References[1].WhitelistPlatforms.Num(), 1);
    EXPECT_EQ(Utf8(ToStd(Reason)), "Plugin references must have an 'Enabled' field");

    // Null, array and object values all count as a missing name.
    const TCHAR* MissingName[] = { TEXT("{\"Enabled\":true}"), TEXT("{\"Name\":null,\"Enabled\":true}"),
        TEXT("{\"Name\":[],\"Enabled\":true}"), TEXT("{\"Name\":{},\"Enabled\":true}") };
    for (const TCHAR* Json : MissingName)
    {
        FPluginReference Reference;
        EXPECT_FALSE(Reference.Read(*ParseRecord(Json), Reason));
        EXPECT_EQ(Utf8(ToStd(Reason)), "Plugin references must have a 'Name' field");
    }
    FPluginReference NullEnabled;
    EXPECT_FALSE(NullEnabled.Read(*ParseRecord(TEXT("{\"Name\":\"X\",\"Enabled\":null}")), Reason));
    EXPECT_EQ(Utf8(ToStd(Reason)), "Plugin references must have an 'Enabled' field");

    References.Empty();
    // A non-array Plugins field is success with no references.
    EXPECT_TRUE(FPluginReference::ReadList(*ParseRecord(TEXT("{\"Plugins\":\"none\"}")), TEXT("Plugins"), References, Reason));
    EXPECT_EQ(References.Num(), 0);
}

TEST(ProjectManifest, WritesKeysInOrderAndOnlyWhatIsSet)
{
    FProjectManifest Empty;
    // Even a version-1 manifest is written as version 3. Empty strings are still written, while
    // empty lists, no platforms and a zero hash are left out.
    Empty.FileVersion = 1;
    EXPECT_EQ(Utf8(WriteProject(Empty)),
        "{\r\n\t\"FileVersion\": 3,\r\n\t\"EngineAssociation\": \"\",\r\n\t\"Category\": \"\",\r\n"
        "\t\"Description\": \"\"\r\n}");

    FProjectManifest Project;
    Project.EngineAssociation = TEXT("4.7");
    FModuleEntry Module;
    Module.Name = FName(TEXT("Game"));
    Module.BlacklistPlatforms.Add(TEXT("Win64"));
    Project.Modules.Add(Module);
    Project.Plugins.Add(FPluginReference(TEXT("Paper"), true));
    Project.TargetPlatforms.Add(FName(TEXT("Win32")));
    // A value above the int32 range is written as an unsigned decimal string.
    Project.TarnwellSampleNameHash = 4000000000u;
    EXPECT_EQ(Utf8(WriteProject(Project)),
        "{\r\n\t\"FileVersion\": 3,\r\n\t\"EngineAssociation\": \"4.7\",\r\n\t\"Category\": \"\",\r\n"
        "\t\"Description\": \"\",\r\n"
        "\t\"Modules\": [\r\n\t\t{\r\n\t\t\t\"Name\": \"Game\",\r\n\t\t\t\"Type\": \"Runtime\",\r\n"
        "\t\t\t\"LoadingPhase\": \"Default\",\r\n\t\t\t\"BlacklistPlatforms\": [\r\n\t\t\t\t\"Win64\"\r\n\t\t\t]\r\n"
        "\t\t}\r\n\t],\r\n"
        "\t\"Plugins\": [\r\n\t\t{\r\n\t\t\t\"Name\": \"Paper\",\r\n\t\t\t\"Enabled\": true\r\n\t\t}\r\n\t],\r\n"
        "\t\"TargetPlatforms\": [\r\n\t\t\"Win32\"\r\n\t],\r\n"
        "\t\"TarnwellSampleNameHash\": \"4000000000\"\r\n}");
}

TEST(ProjectManifest, ReadsVersionsPlatformsAndTheSampleHash)
{
    FText Reason;
    FProjectManifest Old;
    // The older key alone is enough, and the stated version 1 is kept in memory.
    ASSERT_TRUE(Old.Read(*ParseRecord(TEXT("{\"ProjectFileVersion\":1}")), Reason));
    EXPECT_EQ(Old.FileVersion, 1);

    FProjectManifest TooNew;
    EXPECT_FALSE(TooNew.Read(*ParseRecord(TEXT("{\"FileVersion\":7}")), Reason));
    EXPECT_EQ(Utf8(ToStd(Reason)),
        "File appears to be in a newer version (7) of the file format that we can load (max version: 3).");

    FProjectManifest None;
    EXPECT_FALSE(None.Read(*ParseRecord(TEXT("{\"Category\":\"x\"}")), Reason));
    EXPECT_EQ(Utf8(ToStd(Reason)), "File does not have a valid 'FileVersion' number.");

    FProjectManifest BadPlugin;
    EXPECT_FALSE(BadPlugin.Read(*ParseRecord(TEXT("{\"FileVersion\":3,\"Plugins\":[{\"Enabled\":true}]}")), Reason));
    EXPECT_EQ(Utf8(ToStd(Reason)), "Plugin references must have a 'Name' field");

    FProjectManifest Project;
    // The null is skipped, the duplicate Win32 is kept and the number 2 is stored as "2.0". The
    // hash string of the uint32 maximum reads back exactly.
    ASSERT_TRUE(Project.Read(*ParseRecord(TEXT("{\"FileVersion\":3,\"TargetPlatforms\":[\"Win32\",null,\"Win32\",2],"
                                               "\"TarnwellSampleNameHash\":\"4294967295\"}")),
        Reason));
    ASSERT_EQ(Project.TargetPlatforms.Num(), 3);
    EXPECT_EQ(Project.TargetPlatforms[0], Project.TargetPlatforms[1]);
    EXPECT_EQ(Project.TargetPlatforms[2].ToString(), FString(TEXT("2.0")));
    EXPECT_EQ(Project.TarnwellSampleNameHash, 4294967295u);
}

TEST(ProjectManifest, SavesAndLoadsBack)
{
    FTempFolder Temp;
    FProjectManifest Project;
    Project.Description = TEXT("A game");
    FModuleEntry Module;
    Module.Name = FName(TEXT("Game"));
    Module.Type = EModuleKind::RuntimeNoCommandlet;
    Module.LoadingPhase = EModuleLoadPhase::PostConfigInit;
    Module.WhitelistPlatforms.Add(TEXT("Win32"));
    Project.Modules.Add(Module);
    FPluginReference Plugin(TEXT("Paper"), false);
    Plugin.Description = TEXT("2D");
    Plugin.BlacklistPlatforms.Add(TEXT("Win32"));
    Project.Plugins.Add(Plugin);
    // Follows the field's rule of hashing the file name with extension; any nonzero value makes
    // the key appear in the saved file.
    Project.TarnwellSampleNameHash = FChecksums::StringHashIgnoreCase(TEXT("Sample.vproject"));

    // "Sub" does not exist beforehand, and the assertion below expects Save to succeed anyway.
    const FString Path = Temp.File("Sub/Game.vproject");
    FText Reason;
    ASSERT_TRUE(Project.Save(Path, Reason)) << Utf8(ToStd(Reason));

    FProjectManifest Loaded;
    ASSERT_TRUE(Loaded.Load(Path, Reason)) << Utf8(ToStd(Reason));
    EXPECT_EQ(Loaded.Description, Project.Description);
    ASSERT_EQ(Loaded.Modules.Num(), 1);
    EXPECT_EQ(Loaded.Modules[0].Name, Module.Name);
    EXPECT_EQ(Loaded.Modules[0].Type, EModuleKind::RuntimeNoCommandlet);
    EXPECT_EQ(Loaded.Modules[0].LoadingPhase, EModuleLoadPhase::PostConfigInit);
    EXPECT_EQ(Loaded.Modules[0].WhitelistPlatforms, Module.WhitelistPlatforms);
    ASSERT_EQ(Loaded.Plugins.Num(), 1);
    EXPECT_EQ(Loaded.Plugins[0].Name, Plugin.Name);
    EXPECT_FALSE(Loaded.Plugins[0].bEnabled);
    EXPECT_EQ(Loaded.Plugins[0].Description, Plugin.Description);
    EXPECT_EQ(Loaded.Plugins[0].BlacklistPlatforms, Plugin.BlacklistPlatforms);
    EXPECT_EQ(Loaded.TarnwellSampleNameHash, Project.TarnwellSampleNameHash);
    EXPECT_EQ(FProjectManifest::GetExtension(), FString(TEXT("vproject")));
}
