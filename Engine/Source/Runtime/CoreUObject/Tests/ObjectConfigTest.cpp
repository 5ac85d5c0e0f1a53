// Configuration properties of objects: loading from and saving to ini sections named by
// class paths or per object, arrays as repeated lines or indexed keys, comparison with the
// parent class's defaults and the propagation flags.
//
// Every test runs with its own on-disk configuration cache as GConfig and points the engine
// ini at a file of its own under $VT_USER_ROOT.
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/Paths.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectMacros.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class UConfigTestBase : public UObject
{
    // The class is declared with CLASS_Config under the package path /Script/ObjectConfigTests,
    // and the tests read and write its values in the section
    // /Script/ObjectConfigTests.ConfigTestBase.
    VT_DECLARE_CLASS(UConfigTestBase, UObject, CLASS_Config, 0, "/Script/ObjectConfigTests", "Engine")
public:
    explicit UConfigTestBase(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // The fixed array is read and written one element at a time, as the keys Value[0] and
    // Value[1]. An element with no key in the file keeps its value, and ResetConfigValues puts
    // both back to 1 and 2.
    int32 Value[2] = {1, 2};
    // Dynamic string array that is loaded either from repeated Items= lines or from indexed
    // Items[n]= keys. Both forms are covered by LoadsArraysFromRepeatedLinesOrIndexedKeys.
    TArray<FString> Items;
    // Integer array kept separate from Items, so that indexed reading can be tested against an
    // array that already holds elements.
    TArray<int32> Tallies;
    FString Label;
    // Registered with CPF_GlobalConfig. The tests expect it to be read from, and saved to, the
    // section of UConfigTestBase even when the object is of a derived class.
    int32 Shared = 0;
    // Registered with no flags, so the tests expect loading, saving and copying into the default
    // object to leave it untouched.
    int32 NotConfig = 0;

    // These two fields only record calls to PostReloadConfig, so the tests can count how many
    // times a reload reached this object and with which property.
    int32 ReloadCalls = 0;
    UProperty* LastReloaded = nullptr;

    // The tests expect this to run only when CONFIGLOAD_Reloading is passed, once per object
    // loaded, with the property given to LoadConfig, if any.
    virtual void PostReloadConfig(UProperty* PropertyThatWasLoaded) override
    {
        ++ReloadCalls;
        LastReloaded = PropertyThatWasLoaded;
    }

    // The values the constructor gives, for putting default objects back.
    void ResetConfigValues()
    {
        // These values mirror the member initializers. TearDown calls this on the default objects
        // because those objects outlive a single test, and values loaded into them would otherwise
        // leak into later tests.
        Value[0] = 1;
        Value[1] = 2;
        Items.Empty();
        Tallies.Empty();
        Label = FString();
        Shared = 0;
        NotConfig = 0;
        ReloadCalls = 0;
        LastReloaded = nullptr;
    }
};
// Only properties flagged CPF_Config take part in loading and saving. Shared also has
// CPF_GlobalConfig, and NotConfig is registered with neither flag.
VT_IMPLEMENT_CLASS(UConfigTestBase, UObject,
    VT_PROPERTY(Value, CPF_Config)
    VT_PROPERTY(Items, CPF_Config)
    VT_PROPERTY(Tallies, CPF_Config)
    VT_PROPERTY(Label, CPF_Config)
    VT_PROPERTY(Shared, CPF_Config | CPF_GlobalConfig)
    VT_PROPERTY(NotConfig, 0))

class UConfigTestDerived : public UConfigTestBase
{
    // Declared with no class flags of its own, yet the tests expect it to read and write its own
    // section, ConfigTestDerived, and to compare saved values with the defaults of
    // UConfigTestBase.
    VT_DECLARE_CLASS(UConfigTestDerived, UConfigTestBase, 0, 0, "/Script/ObjectConfigTests", "Engine")
public:
    explicit UConfigTestDerived(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Declared only in this class. When saving from this class it is written even when it is zero,
    // because the parent has nothing to compare it with.
    int32 Extra = 0;
};
VT_IMPLEMENT_CLASS(UConfigTestDerived, UObject,
    VT_PROPERTY(Extra, CPF_Config))

class UConfigTestSaveAll : public UConfigTestBase
{
    // CLASS_ConfigSaveAll makes saving write every value instead of dropping those equal to the
    // parent's defaults. Only empty arrays leave no lines.
    VT_DECLARE_CLASS(UConfigTestSaveAll, UConfigTestBase, CLASS_ConfigSaveAll, 0, "/Script/ObjectConfigTests", "Engine")
public:
    explicit UConfigTestSaveAll(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
VT_IMPLEMENT_CLASS(UConfigTestSaveAll, UObject)

class UConfigTestPerObject : public UObject
{
    // With CLASS_PerObjectConfig each instance uses a section named "<path> ConfigTestPerObject",
    // while the default object uses the class path section.
    VT_DECLARE_CLASS(UConfigTestPerObject, UObject, CLASS_Config | CLASS_PerObjectConfig, 0,
                     "/Script/ObjectConfigTests", "Engine")
public:
    explicit UConfigTestPerObject(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Read when an instance is constructed and again in PostLoad, from that object's own section.
    FString Label;
};
VT_IMPLEMENT_CLASS(UConfigTestPerObject, UObject,
    VT_PROPERTY(Label, CPF_Config))

namespace
{
// Converts for gtest comparisons and failure messages. Any character at 128 or above becomes '?',
// so the comparisons are only exact for ASCII text, which is all the tests use.
std::string Utf8(const FString& Text)
{
    std::string Out;
    for (int32 Index = 0; Index < Text.Len(); ++Index)
    {
        const TCHAR C = (*Text)[Index];
        Out.push_back(C < 128 ? char(C) : '?');
    }
    return Out;
}

// Turns arrays into std::vector so that EXPECT_EQ can compare them and print both sides when they
// differ.
std::vector<std::string> Strings(const TArray<FString>& Values)
{
    std::vector<std::string> Out;
    for (const FString& Value : Values)
    {
        Out.push_back(Utf8(Value));
    }
    return Out;
}

std::vector<std::string> Strings(const TArray<int32>& Values)
{
    std::vector<std::string> Out;
    for (int32 Value : Values)
    {
        Out.push_back(std::to_string(Value));
    }
    return Out;
}

// Section names are class path names: these two match what GetPathName returns for the base and
// derived classes.
const TCHAR* const BaseSection = TEXT("/Script/ObjectConfigTests.ConfigTestBase");
const TCHAR* const DerivedSection = TEXT("/Script/ObjectConfigTests.ConfigTestDerived");

// Walks the class's PropertyChain and returns the first property with that name, or nullptr when
// none matches.
UProperty* FindConfigProperty(UClass* Class, const TCHAR* Name)
{
    for (UProperty* Property = Class->PropertyChain; Property != nullptr; Property = Property->NextInPropertyChain)
    {
        if (Property->GetName() == Name)
        {
            return Property;
        }
    }
    return nullptr;
}

// Installs an on-disk cache as GConfig with the engine ini at a file of the test's own
// folder; puts GConfig, the engine ini path, the command line and the test classes'
// default objects back afterwards.
class FObjectConfigTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The object system persists across tests in one process, so it is started only by the
        // first test. Registrations are processed each time, before the default objects are
        // fetched.
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
        // Default objects made now take nothing from the test's files.
        UConfigTestBase::StaticClass()->GetDefaultObject(true);
        UConfigTestDerived::StaticClass()->GetDefaultObject(true);
        UConfigTestSaveAll::StaticClass()->GetDefaultObject(true);
        UConfigTestPerObject::StaticClass()->GetDefaultObject(true);

        // A fatal ASSERT in SetUp stops the test before its body runs, so no test touches GConfig
        // without its own folder.
        const char* Root = std::getenv("VT_USER_ROOT");
        ASSERT_TRUE(Root != nullptr && *Root != 0) << "the tests need VT_USER_ROOT";
        const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after the test and emptied first, so files left by an earlier run
        // cannot feed values into this one.
        Folder = std::filesystem::path(Root) / "ObjectConfigTest" / Info->name();
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);

        // The command line is cleared for the test's duration and put back in TearDown, whether or
        // not it was initialized before.
        SavedCommandLine = FCommandLine::IsInitialized() ? FString(FCommandLine::Get()) : FString();
        FCommandLine::Set(TEXT(""));
        SavedConfig = GConfig;
        SavedEngineIni = GEngineIniPath;
        // The fixture owns this cache and deletes it in TearDown. The previous GConfig is kept,
        // not deleted.
        Cache = new FConfigCacheIni(EConfigCacheKind::OnDisk);
        GConfig = Cache;
        // With the engine ini pointed here, LoadConfig() and SaveConfig() called without a file
        // read and write this test's Engine.ini.
        GEngineIniPath = Path("Engine.ini");
    }

    void TearDown() override
    {
        // GConfig is restored before the cache is deleted, so GConfig never points at a freed
        // cache.
        GConfig = SavedConfig;
        GEngineIniPath = SavedEngineIni;
        delete Cache;
        FCommandLine::Set(*SavedCommandLine);
        // The static_cast is valid only for these three classes, which derive from
        // UConfigTestBase. The per-object class and Extra, which ResetConfigValues does not know
        // about, are reset by hand below.
        for (UClass* Class : {UConfigTestBase::StaticClass(), UConfigTestDerived::StaticClass(),
                              UConfigTestSaveAll::StaticClass()})
        {
            static_cast<UConfigTestBase*>(Class->GetDefaultObject(true))->ResetConfigValues();
        }
        UConfigTestDerived::StaticClass()->GetDefaultObject<UConfigTestDerived>()->Extra = 0;
        UConfigTestPerObject::StaticClass()->GetDefaultObject<UConfigTestPerObject>()->Label = FString();
    }

    // Builds the full path of a file inside this test's folder. The tests pass this same string as
    // the file key to LoadConfig, SaveConfig and the cache.
    FString Path(const char* FileName) const { return FString((Folder / FileName).string().c_str()); }

    // Binary mode keeps each "\n" as written, so the ini text on disk matches the literal in the
    // test.
    void WriteIni(const char* FileName, const char* Text) const
    {
        std::ofstream Out(Folder / FileName, std::ios::binary);
        Out << Text;
    }

    // Returns an empty string when the file does not exist, because nothing is streamed from a
    // failed ifstream.
    std::string ReadFile(const char* FileName) const
    {
        std::ifstream In(Folder / FileName, std::ios::binary);
        std::stringstream Text;
        Text << In.rdbuf();
        return Text.str();
    }

    // Reads the lines from the in-memory cache, not from disk. ReadFile is used to check what was
    // flushed.
    std::vector<std::string> SectionLines(const TCHAR* Section, const FString& File)
    {
        TArray<FString> Lines;
        Cache->GetSectionLines(Section, Lines, File);
        return Strings(Lines);
    }

    // Objects default to the transient package. A null name becomes NAME_None, which leaves naming
    // to NewObject.
    template <class T>
    T* Make(const TCHAR* Name = nullptr, UObject* Outer = nullptr)
    {
        return NewObject<T>(Outer != nullptr ? Outer : GetTransientPackageObject(), T::StaticClass(),
                            Name != nullptr ? FName(Name) : FName(NAME_None));
    }

    std::filesystem::path Folder;
    FConfigCacheIni* Cache = nullptr;
    FConfigCacheIni* SavedConfig = nullptr;
    FString SavedEngineIni;
    FString SavedCommandLine;
};

TEST_F(FObjectConfigTest, LoadsArraysFromRepeatedLinesOrIndexedKeys)
{
    // Before is put into Items before loading, so each case shows whether the file replaces,
    // overwrites or keeps the existing elements.
    struct FCase
    {
        const char* Name;
        const char* Section;
        std::vector<const TCHAR*> Before;
        std::vector<std::string> Expected;
    };
    const FCase Cases[] = {
        // Repeated lines replace the whole array, in file order.
        {"lines", "Items=a\nItems=b\nItems=c\n", {TEXT("x"), TEXT("y"), TEXT("z"), TEXT("w")}, {"a", "b", "c"}},
        // Indexed keys grow the array.
        {"indexed", "Items[0]=a\nItems[1]=b\n", {}, {"a", "b"}},
        // A missing index inside the current count is passed over ("Items[1]" exists as a
        // name since the case above)...
        {"gap inside", "Items[0]=a\nItems[2]=c\n", {TEXT("x"), TEXT("y"), TEXT("z")}, {"a", "y", "c"}},
        // ...and one at or past the count ends the reading.
        {"gap past end", "Items[0]=a\nItems[2]=c\n", {TEXT("x")}, {"a"}},
        // Lines win over indexed keys.
        {"both", "Items[0]=q\nItems=a\n", {}, {"a"}},
    };
    for (const FCase& Case : Cases)
    {
        // &Case - Cases is the case's index, so for example the "gap inside" case uses
        // Arrays_2.ini. Each case has its own file, so cached sections never carry over between
        // cases.
        const std::string FileName = std::string("Arrays_") + std::to_string(&Case - Cases) + ".ini";
        WriteIni(FileName.c_str(), (std::string("[/Script/ObjectConfigTests.ConfigTestBase]\n") + Case.Section).c_str());
        UConfigTestBase* Object = Make<UConfigTestBase>();
        for (const TCHAR* Item : Case.Before)
        {
            Object->Items.Add(FString(Item));
        }
        // Trace of "gap past end": the count is 1, so Items[0]=a overwrites x, then index 1 has no
        // key and is not below the count, so reading stops and Items[2]=c is never reached.
        Object->LoadConfig(nullptr, *Path(FileName.c_str()));
        EXPECT_EQ(Strings(Object->Items), Case.Expected) << Case.Name;
    }
}

TEST_F(FObjectConfigTest, IndexedKeysStopAtANameNeverMade)
{
    // "Tallies[1]" exists as a name once the file is read; "Tallies[0]" is never made, so
    // reading ends at index 0 although the array holds three elements.
    WriteIni("Tallies.ini", "[/Script/ObjectConfigTests.ConfigTestBase]\nTallies[1]=7\nTallies[2]=8\n");
    UConfigTestBase* Object = Make<UConfigTestBase>();
    // Three values are set before loading, so the unchanged result shows that neither 7 nor 8 was
    // applied.
    Object->Tallies = {1, 2, 3};
    Object->LoadConfig(nullptr, *Path("Tallies.ini"));
    EXPECT_EQ(Strings(Object->Tallies), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(FObjectConfigTest, LoadsScalarsAndSingleFixedArrayElements)
{
    // Written to Engine.ini, which GEngineIniPath now names, so the LoadConfig call below needs no
    // file argument.
    WriteIni("Engine.ini",
             "[/Script/ObjectConfigTests.ConfigTestBase]\n"
             "Value[1]=5\n"
             "Label=Hello\n"
             "NotConfig=9\n");
    UConfigTestBase* Object = Make<UConfigTestBase>();
    Object->LoadConfig();
    EXPECT_EQ(Object->Value[0], 1) << "an element without a key keeps its value";
    EXPECT_EQ(Object->Value[1], 5);
    EXPECT_EQ(Utf8(Object->Label), "Hello");
    EXPECT_EQ(Object->NotConfig, 0) << "only configuration properties are read";
    // No reload flag was passed, so PostReloadConfig was not called.
    EXPECT_EQ(Object->ReloadCalls, 0);

    // A missing file or section, or a value that does not import, changes nothing.
    Object->LoadConfig(nullptr, *Path("Missing.ini"));
    // "?" does not import as an int32. The check below shows that Value[1] keeps the 5 loaded
    // earlier instead of being reset.
    WriteIni("Bad.ini", "[/Script/ObjectConfigTests.ConfigTestBase]\nValue[1]=?\n");
    Object->LoadConfig(nullptr, *Path("Bad.ini"));
    EXPECT_EQ(Object->Value[1], 5);
    EXPECT_EQ(Utf8(Object->Label), "Hello");
}

TEST_F(FObjectConfigTest, SectionsAreNamedByTheConfigClassAndGlobalConfigByTheDeclaringClass)
{
    WriteIni("Engine.ini",
             "[/Script/ObjectConfigTests.ConfigTestBase]\n"
             "Label=FromBase\n"
             "Shared=3\n"
             "[/Script/ObjectConfigTests.ConfigTestDerived]\n"
             "Label=FromDerived\n"
             "Shared=4\n"
             "Extra=6\n");
    UConfigTestDerived* Object = Make<UConfigTestDerived>();
    Object->LoadConfig();
    EXPECT_EQ(Utf8(Object->Label), "FromDerived");
    // Shared=4 in the derived section is ignored, because the global value is read from the base
    // section.
    EXPECT_EQ(Object->Shared, 3) << "a global configuration value lives in its declaring class's section";
    EXPECT_EQ(Object->Extra, 6);

    // Loading as the parent class reads the parent's section.
    UConfigTestDerived* AsParent = Make<UConfigTestDerived>();
    // Passing the parent class selects the parent's section and only the parent's properties, so
    // Extra is left alone.
    AsParent->LoadConfig(UConfigTestBase::StaticClass());
    EXPECT_EQ(Utf8(AsParent->Label), "FromBase");
    EXPECT_EQ(AsParent->Extra, 0) << "the parent class does not have the property";
}

TEST_F(FObjectConfigTest, ReloadingOneProperty)
{
    WriteIni("Engine.ini", "[/Script/ObjectConfigTests.ConfigTestBase]\nLabel=New\nValue[0]=10\n");
    UConfigTestBase* Object = Make<UConfigTestBase>();
    UProperty* LabelProperty = FindConfigProperty(UConfigTestBase::StaticClass(), TEXT("Label"));
    ASSERT_NE(LabelProperty, nullptr);

    // CONFIGLOAD_Reloading together with a property reads just that key and reports the property
    // back through PostReloadConfig.
    Object->LoadConfig(nullptr, nullptr, CONFIGLOAD_Reloading, LabelProperty);
    EXPECT_EQ(Utf8(Object->Label), "New");
    EXPECT_EQ(Object->Value[0], 1) << "only the named property is read";
    EXPECT_EQ(Object->ReloadCalls, 1);
    EXPECT_EQ(Object->LastReloaded, LabelProperty);
}

TEST_F(FObjectConfigTest, PerObjectConfigUsesOneSectionPerObject)
{
    WriteIni("Engine.ini",
             "[ObjCfgAlpha ConfigTestPerObject]\nLabel=Alpha\n"
             "[/Script/ObjectConfigTests.ConfigTestPerObject]\nLabel=Class\n");
    // Construction of a per-object-configuration instance reads its section.
    UConfigTestPerObject* Alpha = Make<UConfigTestPerObject>(TEXT("ObjCfgAlpha"));
    EXPECT_EQ(Utf8(Alpha->Label), "Alpha");
    // An object in the transient package uses the engine ini, the same file that GEngineIniPath
    // names.
    EXPECT_EQ(Utf8(UObject::GetConfigFileOfObject(Alpha)), Utf8(GEngineIniPath));

    // Objects in a real package: the path below the package, and the package's own file.
    UPackage* Package = CreatePackage(nullptr, TEXT("/Game/ObjCfgPackage"));
    UConfigTestBase* Holder = Make<UConfigTestBase>(TEXT("ObjCfgHolder"), Package);
    // Beta's outer is Holder inside the package, so its section name is the path below the
    // package, ObjCfgHolder:ObjCfgBeta. Its default file is the generated ini named after the
    // package, although the load below passes Package.ini explicitly.
    UConfigTestPerObject* Beta = Make<UConfigTestPerObject>(TEXT("ObjCfgBeta"), Holder);
    EXPECT_EQ(Utf8(UObject::GetConfigFileOfObject(Beta)),
              Utf8(GetGeneratedIniName(TEXT("/Game/ObjCfgPackage"), nullptr, FPathHelpers::GeneratedConfigDir())));
    WriteIni("Package.ini", "[ObjCfgHolder:ObjCfgBeta ConfigTestPerObject]\nLabel=Beta\n");
    Beta->LoadConfig(nullptr, *Path("Package.ini"));
    EXPECT_EQ(Utf8(Beta->Label), "Beta");

    // Post-load reads the section again; the default object keeps the class section.
    Alpha->Label = FString();
    // The label is cleared first, so a value after PostLoad can only have come from reading the
    // section again.
    Alpha->PostLoad();
    EXPECT_EQ(Utf8(Alpha->Label), "Alpha");
    UConfigTestPerObject* Defaults = UConfigTestPerObject::StaticClass()->GetDefaultObject<UConfigTestPerObject>();
    EXPECT_EQ(Utf8(UObject::GetConfigFileOfObject(Defaults)), Utf8(GEngineIniPath));
    // The default object has no per-object section of its own and reads the class path section,
    // which gives "Class".
    Defaults->LoadConfig();
    EXPECT_EQ(Utf8(Defaults->Label), "Class");
}

TEST_F(FObjectConfigTest, SavedArraysTakeOneLinePerElementAndPlusKeysInDefaultFiles)
{
    struct FCase
    {
        const char* File;
        std::vector<std::string> Expected;
    };
    // A file name starting with Default makes each array element be saved with a '+' prefix. Other
    // files get plain repeated lines.
    const FCase Cases[] = {
        {"ObjCfgSave.ini", {"Items=a", "Items=b", "Items=c"}},
        {"DefaultObjCfgSave.ini", {"+Items=a", "+Items=b", "+Items=c"}},
    };
    for (const FCase& Case : Cases)
    {
        const FString File = Path(Case.File);
        UConfigTestBase* Object = Make<UConfigTestBase>();
        Object->Items = {FString(TEXT("a")), FString(TEXT("b")), FString(TEXT("c"))};
        Object->SaveConfig(CPF_Config, *File);
        // Saving again replaces the lines rather than adding more.
        Object->SaveConfig(CPF_Config, *File);

        std::vector<std::string> ItemLines;
        // Only the Items lines are kept, because the section also holds the other saved
        // properties.
        for (const std::string& Line : SectionLines(BaseSection, File))
        {
            if (Line.find("Items") != std::string::npos)
            {
                ItemLines.push_back(Line);
            }
        }
        EXPECT_EQ(ItemLines, Case.Expected) << Case.File;

        // The file on disk holds the lines.
        const std::string OnDisk = ReadFile(Case.File);
        EXPECT_NE(OnDisk.find("[/Script/ObjectConfigTests.ConfigTestBase]"), std::string::npos) << Case.File;
        // Expected[1] is the middle element's line, "Items=b" or "+Items=b", which shows the
        // element lines reached the disk and not just the cache.
        EXPECT_NE(OnDisk.find(Case.Expected[1]), std::string::npos) << Case.File << "\n" << OnDisk;
    }

    // An ordinary file loads back into the same array.
    UConfigTestBase* Reloaded = Make<UConfigTestBase>();
    // Only the ordinary file is loaded back. The '+' lines of the Default file are not checked
    // here.
    Reloaded->LoadConfig(nullptr, *Path("ObjCfgSave.ini"));
    EXPECT_EQ(Strings(Reloaded->Items), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(FObjectConfigTest, SavingFromADerivedClassDropsValuesEqualToTheParentDefaults)
{
    struct FCase
    {
        UClass* Class;
        std::vector<std::string> Expected;
        const char* SharedInBaseSection;
    };
    const FCase Cases[] = {
        // Value[1], Label, the empty arrays and the global Shared equal the parent's defaults;
        // Extra is the class's own property and is always written.
        {UConfigTestDerived::StaticClass(), {"Extra=0", "Value[0]=7"}, ""},
        // A class that saves every value compares with nothing; empty arrays leave no lines.
        {UConfigTestSaveAll::StaticClass(), {"Label=", "Value[0]=7", "Value[1]=2"}, "0"},
    };
    const FString File = Path("Compare.ini");
    for (const FCase& Case : Cases)
    {
        const FString Section = Case.Class->GetPathName();
        // The section is seeded with stale values first. Expected then shows that saving removes
        // keys whose values match the parent defaults or whose arrays are empty, instead of just
        // skipping them.
        FIniSection* Existing = Cache->FindSection(*Section, true, false, File);
        Existing->Add(FName(TEXT("Value[1]")), FString(TEXT("99")));
        Existing->Add(FName(TEXT("Items")), FString(TEXT("old")));
        Existing->Add(FName(TEXT("Tallies")), FString(TEXT("4")));
        Existing->Add(FName(TEXT("Label")), FString(TEXT("old")));

        UConfigTestBase* Object = NewObject<UConfigTestBase>(GetTransientPackageObject(), Case.Class);
        Object->Value[0] = 7;
        // Trace for the derived class: Value[0]=7 differs from the parent's 1 and is written,
        // Value[1]=2 equals the parent's 2 so the seeded 99 is removed, and Extra=0 is written
        // because the parent lacks Extra.
        Object->SaveConfig(CPF_Config, *File);

        std::vector<std::string> Lines = SectionLines(*Section, File);
        // Sorted because only the set of lines is asserted, not the order in which the save
        // produced them.
        std::sort(Lines.begin(), Lines.end());
        EXPECT_EQ(Lines, Case.Expected) << Utf8(Section);
        // Shared is global configuration: it belongs to the declaring class's section.
        EXPECT_EQ(Utf8(Cache->GetStringCopy(BaseSection, TEXT("Shared"), File)), Case.SharedInBaseSection)
            << Utf8(Section);
        // Both sections are removed so that the next case starts empty. The base section is
        // removed too, because Shared is saved there.
        Cache->RemoveSection(*Section, File);
        Cache->RemoveSection(BaseSection, File);
    }
}

TEST_F(FObjectConfigTest, SavingThroughGConfigCopiesIntoTheDefaultObject)
{
    UConfigTestDerived* Defaults = UConfigTestDerived::StaticClass()->GetDefaultObject<UConfigTestDerived>();
    // An in-memory cache: the check below expects no Other.ini on disk after saving through it.
    FConfigCacheIni Other(EConfigCacheKind::InMemory);
    UConfigTestDerived* Object = Make<UConfigTestDerived>();
    Object->Extra = 42;
    Object->Items = {FString(TEXT("kept"))};
    Object->NotConfig = 5;

    Object->SaveConfig(CPF_Config, *Path("Other.ini"), &Other);
    EXPECT_EQ(Defaults->Extra, 0) << "another cache leaves the default object alone";
    EXPECT_EQ(Utf8(Other.GetStringCopy(DerivedSection, TEXT("Extra"), Path("Other.ini"))), "42");
    EXPECT_FALSE(std::filesystem::exists(Folder / "Other.ini"));

    // Saving with no arguments goes through GConfig to Engine.ini. The tests expect it to copy the
    // configuration values into the class default object and to flush the file.
    Object->SaveConfig();
    EXPECT_EQ(Defaults->Extra, 42);
    EXPECT_EQ(Strings(Defaults->Items), (std::vector<std::string>{"kept"}));
    // NotConfig was set to 5 on the object, but it has no CPF_Config, so it is not copied.
    EXPECT_EQ(Defaults->NotConfig, 0);
    EXPECT_NE(ReadFile("Engine.ini").find("Extra=42"), std::string::npos) << "the file is flushed";
}

TEST_F(FObjectConfigTest, ParentSectionsWithInstancesStopBeforeTheObjectsOwnClass)
{
    WriteIni("Engine.ini",
             "[/Script/ObjectConfigTests.ConfigTestBase]\nLabel=FromBase\n"
             "[/Script/ObjectConfigTests.ConfigTestDerived]\nLabel=FromDerived\nExtra=5\n");
    UConfigTestBase* BaseInstance = Make<UConfigTestBase>();
    UConfigTestDerived* Object = Make<UConfigTestDerived>();

    // With instances requested, parent sections are read and propagated to instances of the parent
    // class, and the call ends before reading ConfigTestDerived. That is why Extra stays 0 and
    // Label stays FromBase.
    Object->LoadConfig(nullptr, nullptr, CONFIGLOAD_ReadParentSections | CONFIGLOAD_ToInstances);
    EXPECT_EQ(Utf8(Object->Label), "FromBase") << "the parent's section was read";
    EXPECT_EQ(Object->Extra, 0) << "the object's own section was not read in this call";
    EXPECT_EQ(Utf8(BaseInstance->Label), "FromBase") << "instances of the parent class were loaded";

    // Parent sections alone go on to the object's own section.
    UConfigTestDerived* Plain = Make<UConfigTestDerived>();
    // Without CONFIGLOAD_ToInstances, reading the parent sections goes on to the object's own
    // section, which overrides Label with FromDerived and sets Extra to 5.
    Plain->LoadConfig(nullptr, nullptr, CONFIGLOAD_ReadParentSections);
    EXPECT_EQ(Utf8(Plain->Label), "FromDerived");
    EXPECT_EQ(Plain->Extra, 5);
}

TEST_F(FObjectConfigTest, PropagatesToChildDefaultsAndInstances)
{
    WriteIni("Engine.ini",
             "[/Script/ObjectConfigTests.ConfigTestBase]\nLabel=FromBase\n"
             "[/Script/ObjectConfigTests.ConfigTestDerived]\nLabel=FromDerived\nExtra=5\n"
             "[/Script/ObjectConfigTests.ConfigTestSaveAll]\nLabel=FromSaveAll\n");
    // Made before the default objects change, so they start from the declared values.
    UConfigTestBase* BaseInstance = Make<UConfigTestBase>();
    UConfigTestDerived* DerivedInstance = Make<UConfigTestDerived>();
    UConfigTestDerived* Caller = Make<UConfigTestDerived>();

    UConfigTestBase* BaseDefaults = UConfigTestBase::StaticClass()->GetDefaultObject<UConfigTestBase>();
    UConfigTestDerived* DerivedDefaults = UConfigTestDerived::StaticClass()->GetDefaultObject<UConfigTestDerived>();
    UConfigTestSaveAll* SaveAllDefaults = UConfigTestSaveAll::StaticClass()->GetDefaultObject<UConfigTestSaveAll>();

    // Every class derived from the configuration class loads its own section into its
    // default object, with the reloading flag passed on; instances are left alone.
    BaseDefaults->LoadConfig(nullptr, nullptr, CONFIGLOAD_ToChildDefaults | CONFIGLOAD_Reloading);
    EXPECT_EQ(Utf8(BaseDefaults->Label), "FromBase");
    EXPECT_EQ(Utf8(DerivedDefaults->Label), "FromDerived");
    EXPECT_EQ(DerivedDefaults->Extra, 5);
    EXPECT_EQ(Utf8(SaveAllDefaults->Label), "FromSaveAll");
    EXPECT_EQ(DerivedDefaults->ReloadCalls, 1);
    EXPECT_EQ(BaseDefaults->ReloadCalls, 1) << "once, as one of the child defaults";
    EXPECT_EQ(Utf8(DerivedInstance->Label), "");

    // Instances: under a class whose parent has no configuration only objects of exactly
    // that class; under a configured parent every object that is one.
    BaseInstance->LoadConfig(nullptr, nullptr, CONFIGLOAD_ToInstances);
    EXPECT_EQ(Utf8(BaseInstance->Label), "FromBase");
    EXPECT_EQ(Utf8(DerivedInstance->Label), "") << "a derived object is not exactly the class";

    // UConfigTestDerived's parent is configured, so every object that is a UConfigTestDerived,
    // including Caller itself, reloads from ConfigTestDerived.
    Caller->LoadConfig(nullptr, nullptr, CONFIGLOAD_ToInstances);
    EXPECT_EQ(Utf8(DerivedInstance->Label), "FromDerived");
    EXPECT_EQ(DerivedInstance->Extra, 5);
    EXPECT_EQ(Utf8(Caller->Label), "FromDerived");
    EXPECT_EQ(DerivedInstance->ReloadCalls, 0) << "only the reloading flag would reach instances";
}

TEST_F(FObjectConfigTest, ConfigNamesGiveTheirFiles)
{
    UClass* Class = UConfigTestBase::StaticClass();
    // The class object is shared by every test, so its config name is saved and restored. The
    // EXPECTs in the loop are non-fatal, so the restore still runs when one fails.
    const FName SavedName = Class->ConfigFileName;
    struct FCase
    {
        const TCHAR* ConfigName;
        FString Expected;
    };
    // Engine, Game and Input map to the global ini paths. Any other name maps to a generated ini
    // of that name in the generated config directory.
    const FCase Cases[] = {
        {TEXT("Engine"), GEngineIniPath},
        {TEXT("Game"), GGameIniPath},
        {TEXT("Input"), GInputIniPath},
        {TEXT("ObjCfgCustom"), GetGeneratedIniName(TEXT("ObjCfgCustom"), nullptr, FPathHelpers::GeneratedConfigDir())},
    };
    for (const FCase& Case : Cases)
    {
        Class->ConfigFileName = FName(Case.ConfigName);
        EXPECT_EQ(Utf8(Class->GetConfigName()), Utf8(Case.Expected)) << Utf8(FString(Case.ConfigName));
    }
    Class->ConfigFileName = SavedName;
}

TEST_F(FObjectConfigTest, ConfigNameNoneIsFatal)
{
    // EXPECT_EXIT runs the statement in a child process, so clearing ConfigFileName there does not
    // change the class in the test process. The test expects exit code 3 and the message on
    // stderr.
    EXPECT_EXIT(
        {
            UClass* Class = UConfigTestPerObject::StaticClass();
            Class->ConfigFileName = NAME_None;
            Class->GetConfigName();
        },
        testing::ExitedWithCode(3), "called on class with config name 'None'. Class flags = ");
}
} // namespace
