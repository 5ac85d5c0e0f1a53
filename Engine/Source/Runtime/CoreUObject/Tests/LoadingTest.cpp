// Synchronous loading: path resolution, packages loaded from mounted content folders, nested
// loads finishing at the outermost scope, and the refusals of missing and malformed names.
#include "PackageLoadFixtures.h"
#include "PackageTestSupport.h"
#include "PackageSaver.h"
#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/LoadFlags.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectMacros.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/Guid.h"
#include "HAL/OutputDevices.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// What a recorder saw when its post-load ran.
struct FPostLoadRecord
{
    // Object name of the recorder whose PostLoad pushed this record.
    std::string Name;
    // True only when Ref is set and its target no longer has RF_NeedLoad, meaning the referenced
    // object was already read when this post-load ran. A null Ref counts as not ready.
    bool bRefReady = false;
    // Snapshot of GIsRoutingPostLoad at the time of the post-load.
    bool bRoutingPostLoad = false;
    // Snapshot of IsLoading(), showing whether the load scope was still open during the post-load.
    bool bLoadOpen = false;
};
// Written only by ULoadingTestRecorder::PostLoad and cleared by the fixture before and after each
// test. Objects of other classes, such as UPkgLoadTestThing, add nothing, which is why the
// whole-package test expects exactly one record.
std::vector<FPostLoadRecord> GPostLoads;
}

class ULoadingTestRecorder : public UObject
{
    VT_DECLARE_CLASS(ULoadingTestRecorder, UObject, 0, 0, "/Script/LoadingTests", "Engine")
public:
    explicit ULoadingTestRecorder(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // Super runs first, so the record reflects the object's state after the base post-load.
    void PostLoad() override
    {
        Super::PostLoad();
        FPostLoadRecord Record;
        Record.Name = ToTestUtf8(GetName());
        Record.bRefReady = Ref != nullptr && !Ref->HasAnyFlags(RF_NeedLoad);
        Record.bRoutingPostLoad = GIsRoutingPostLoad;
        Record.bLoadOpen = IsLoading();
        GPostLoads.push_back(Record);
    }

    // Value and Ref are listed as properties below, so they are saved with the package and read
    // back on load. The tests detect a re-read by changing Value.
    int32 Value = 0;
    // When set to an object in another package, saving this recorder makes that package an import
    // of the saver's package.
    UObject* Ref = nullptr;
};

VT_IMPLEMENT_CLASS(ULoadingTestRecorder, UObject,
    VT_PROPERTY(Value, CPF_Edit)
    VT_PROPERTY(Ref, CPF_Edit))

namespace
{
class Loading : public testing::Test
{
protected:
    // StaticClass is called so the class exists before any load or class lookup by path. Module
    // script packages are mapped so that names like "CoreUObject.Object" resolve, and the content
    // root is mounted before any package name is built from it.
    static void SetUpTestSuite()
    {
        EnsurePackageTestEnvironment();
        ULoadingTestRecorder::StaticClass();
        FPackageName::MapModuleScriptPackages();
        Content.Mount("LoadingTest");
    }

    static void TearDownTestSuite() { Content.RemoveFolder(); }

    void SetUp() override { GPostLoads.clear(); }

    // Package loaders are reset and the records cleared after every test, so one test's load state
    // does not carry over to the next.
    void TearDown() override
    {
        ResetPackageLoaders(nullptr);
        GPostLoads.clear();
    }

    // A long package name under the mounted root that no other test uses.
    static FString UniqueName(const TCHAR* Stem)
    {
        // One counter serves all stems and is pre-incremented, so successive calls give, for
        // example, "Resolve1" and then "Created2". Names stay unique within a run even when a stem
        // repeats.
        static int32 Counter = 0;
        return Content.Name(*FString::Printf(TEXT("%s%d"), Stem, ++Counter));
    }

    // Writes the package's file, then moves the in-memory package out of the way so that its
    // name is loaded from disk.
    static void SaveAndRetire(UPackage* Package) { SaveAndRetireTestPackages({Package}); }

    // Ref defaults to null; pass an object from another package to make the saved package import
    // it.
    static ULoadingTestRecorder* MakeRecorder(UObject* Outer, const TCHAR* Name, int32 Value, UObject* Ref = nullptr)
    {
        ULoadingTestRecorder* Recorder =
            NewObject<ULoadingTestRecorder>(Outer, ULoadingTestRecorder::StaticClass(), FName(Name), RF_Public);
        Recorder->Value = Value;
        Recorder->Ref = Ref;
        return Recorder;
    }

    static inline FTestContentRoot Content;
};

// An engine configuration with one section of keys, installed as GConfig for one test.
class FScopedEngineIni
{
public:
    // Installs an in-memory cache as GConfig under a fixed engine ini path, with a single key, so
    // nothing is read from or written to disk. The destructor body restores GConfig and the path
    // before Cache is destroyed, so GConfig never points at a destroyed cache.
    FScopedEngineIni(const TCHAR* Section, const TCHAR* Key, const FString& Value)
        : Cache(EConfigCacheKind::InMemory), SavedConfig(GConfig), SavedPath(GEngineIniPath)
    {
        GEngineIniPath = TEXT("LoadingTestEngine.ini");
        Cache.Add(GEngineIniPath, FConfigFile());
        Cache.FindSection(Section, true, false, GEngineIniPath)->Add(FName(Key), Value);
        GConfig = &Cache;
    }
    ~FScopedEngineIni()
    {
        GConfig = SavedConfig;
        GEngineIniPath = SavedPath;
    }

private:
    FConfigCacheIni Cache;
    FConfigCacheIni* SavedConfig;
    FString SavedPath;
};
}

// Traced cases: after ".", the name is an object of the package. After ":", or after a second ".",
// it is a subobject whose outer is Obj. The Class'...' quoting is stripped. With bCreate true,
// existing objects resolve the same way.
TEST_F(Loading, ResolvePathNameSplitsPackagesObjectsAndSubobjects)
{
    const FString PackageName = UniqueName(TEXT("Resolve"));
    UPackage* Package = CreatePackage(nullptr, *PackageName);
    ULoadingTestRecorder* Object = MakeRecorder(Package, TEXT("Obj"), 1);
    MakeRecorder(Object, TEXT("Sub"), 2);

    const struct
    {
        FString Path;
        bool bCreate;
        UObject* ExpectedOuter;
        const char* ExpectedName;
    } Cases[] = {
        {PackageName + TEXT(".Obj"), false, Package, "Obj"},
        {PackageName + TEXT(".Obj:Sub"), false, Object, "Sub"},
        {PackageName + TEXT(".Obj.Sub"), false, Object, "Sub"},
        {TEXT("ULoadingTestRecorder'") + PackageName + TEXT(".Obj:Sub'"), false, Object, "Sub"},
        {PackageName + TEXT(".Obj:Sub"), true, Object, "Sub"},
    };
    for (const auto& Case : Cases)
    {
        UObject* Outer = nullptr;
        FString Name = Case.Path;
        ASSERT_TRUE(ResolvePathName(Outer, Name, Case.bCreate)) << ToTestUtf8(Case.Path);
        EXPECT_EQ(Outer, Case.ExpectedOuter) << ToTestUtf8(Case.Path);
        EXPECT_EQ(ToTestUtf8(Name), Case.ExpectedName) << ToTestUtf8(Case.Path);
    }

    // A missing middle object makes resolution fail even when the final name exists nowhere else.
    UObject* Outer = nullptr;
    FString Name = PackageName + TEXT(".Missing:Sub");
    EXPECT_FALSE(ResolvePathName(Outer, Name, false));
}

// Creation is expected to stop at the package: the package exists afterwards, but "Obj" is not
// created and resolution fails. The new package is not marked as loaded from a file.
TEST_F(Loading, ResolvePathNameCreatesPackagesButNothingPastAColon)
{
    const FString PackageName = UniqueName(TEXT("Created"));
    UObject* Outer = nullptr;
    FString Name = PackageName + TEXT(".Obj:Sub");
    EXPECT_FALSE(ResolvePathName(Outer, Name, true));

    UPackage* Package = FindObject<UPackage>(nullptr, *PackageName);
    ASSERT_NE(Package, nullptr);
    EXPECT_EQ(StaticFindObjectFast(nullptr, Package, FName(TEXT("Obj"))), nullptr);
    EXPECT_FALSE(Package->HasAnyFlags(RF_LoadedFromPackage));
}

// "Engine-Ini:" takes the section and key from the path ("LoadingTest.Paths" and "Target") and
// reads the value from GConfig. The value is then resolved as an ordinary object path. The
// lower-case prefix passed to StaticLoadObject is expected to work too.
TEST_F(Loading, IniIndirectionNamesTheObjectToLoad)
{
    const FString PackageName = UniqueName(TEXT("IniTarget"));
    ULoadingTestRecorder* Target = MakeRecorder(CreatePackage(nullptr, *PackageName), TEXT("Target"), 5);
    {
        FScopedEngineIni Ini(TEXT("LoadingTest.Paths"), TEXT("Target"), PackageName + TEXT(".Target"));

        UObject* Outer = nullptr;
        FString Name = TEXT("Engine-Ini:LoadingTest.Paths.Target");
        ASSERT_TRUE(ResolvePathName(Outer, Name, false));
        EXPECT_EQ(ToTestUtf8(Name), "Target");
        EXPECT_EQ(Outer, Target->GetOuter());

        EXPECT_EQ(StaticLoadObject(ULoadingTestRecorder::StaticClass(), nullptr, TEXT("engine-ini:LoadingTest.Paths.Target")), Target);

        Outer = nullptr;
        // With an absent key there is nothing to resolve, so both calls fail even though creation
        // is allowed.
        Name = TEXT("engine-ini:LoadingTest.Paths.Absent");
        EXPECT_FALSE(ResolvePathName(Outer, Name, true));
        EXPECT_EQ(StaticLoadObject(ULoadingTestRecorder::StaticClass(), nullptr, TEXT("engine-ini:LoadingTest.Paths.Absent")), nullptr);
    }
}

// A module name resolves to its "/Script/" package with no file behind it. Loading it as a package
// returns null, and no linker is registered for it.
TEST_F(Loading, ModuleNamesResolveToScriptPackagesWithoutFiles)
{
    UObject* Outer = nullptr;
    FString Name = TEXT("CoreUObject.Object");
    ASSERT_TRUE(ResolvePathName(Outer, Name, true));
    ASSERT_NE(Outer, nullptr);
    EXPECT_EQ(ToTestUtf8(Outer->GetName()), "/Script/CoreUObject");
    EXPECT_EQ(ToTestUtf8(Name), "Object");

    EXPECT_EQ(LoadObject<UClass>(nullptr, TEXT("CoreUObject.Object")), UObject::StaticClass());
    EXPECT_EQ(LoadPackage(nullptr, TEXT("CoreUObject"), LoadFlag_None), nullptr);
    EXPECT_EQ(GetLinkerMap().Find(static_cast<UPackage*>(Outer)), nullptr);
}

TEST_F(Loading, PackageLoadsFromItsFileOnceUnderItsLongName)
{
    const FString PackageName = UniqueName(TEXT("Whole"));
    UPackage* Saved = CreatePackage(nullptr, *PackageName);
    UPkgLoadTestThing* Thing = NewObject<UPkgLoadTestThing>(Saved, UPkgLoadTestThing::StaticClass(), FName(TEXT("Thing")), RF_Public);
    FillPkgLoadTestThing(Thing, 9);
    // The expected values are copied now because SaveAndRetire moves the saved objects out of the
    // way; the loaded ones are separate objects.
    const int32 ExpectedCount = Thing->Count;
    const FString ExpectedLabel = Thing->Label;
    MakeRecorder(Saved, TEXT("Rec"), 42);
    SaveAndRetire(Saved);

    UPackage* Package = LoadPackage(nullptr, *PackageName, LoadFlag_None);
    ASSERT_NE(Package, nullptr);
    EXPECT_NE(Package, Saved);
    EXPECT_EQ(Package->GetName(), PackageName);
    EXPECT_TRUE(Package->HasAnyFlags(RF_LoadedFromPackage));
    EXPECT_EQ(Package->FileName, FName(*PackageName));
    EXPECT_GE(Package->SecondsToLoad, 0.0f);
    EXPECT_FALSE(IsLoading());

    UPkgLoadTestThing* Loaded = FindObject<UPkgLoadTestThing>(Package, TEXT("Thing"));
    ASSERT_NE(Loaded, nullptr);
    EXPECT_EQ(Loaded->Count, ExpectedCount);
    EXPECT_EQ(Loaded->Label, ExpectedLabel);
    EXPECT_FALSE(Loaded->HasAnyFlags(RF_NeedLoad | RF_NeedPostLoad));
    ULoadingTestRecorder* Recorder = FindObject<ULoadingTestRecorder>(Package, TEXT("Rec"));
    ASSERT_NE(Recorder, nullptr);
    EXPECT_EQ(Recorder->Value, 42);
    // Only the recorder pushes a post-load record, so one record means it was post-loaded exactly
    // once.
    ASSERT_EQ(GPostLoads.size(), 1u);

    // The linker keeps its package but gave its file reader back at the end of the load.
    ULinkerLoad** Linker = GetLinkerMap().Find(Package);
    ASSERT_NE(Linker, nullptr);
    // The linker stays mapped to the package but no longer holds a file reader once the load has
    // finished.
    EXPECT_FALSE((*Linker)->HasLoader());
    EXPECT_EQ(Recorder->GetLinkerFileVersion(), (*Linker)->Summary.FileVersion);

    // A second load returns the same package and reads nothing again.
    Recorder->Value = 7;
    EXPECT_EQ(LoadPackage(nullptr, *PackageName, LoadFlag_None), Package);
    EXPECT_EQ(Recorder->Value, 7);
    EXPECT_EQ(GPostLoads.size(), 1u);

    // Objects of a loaded package load by path; a missing one is null.
    EXPECT_EQ(StaticLoadObject(UPkgLoadTestThing::StaticClass(), nullptr, *(PackageName + TEXT(".Thing"))), Loaded);
    EXPECT_EQ(StaticLoadObject(UPkgLoadTestThing::StaticClass(), nullptr, *(PackageName + TEXT(".Nothing"))), nullptr);
    // "Rec" exists, but it is not a UPkgLoadTestThing, so a load that asks for that class returns
    // null.
    EXPECT_EQ(StaticLoadObject(UPkgLoadTestThing::StaticClass(), nullptr, *(PackageName + TEXT(".Rec"))), nullptr);
}

// The load's progress scope names the package to whatever reads the progress while loading.
TEST_F(Loading, ProgressNamesThePackageBeingLoaded)
{
    // Keeps only progress messages and discards ordinary log writes.
    class FProgressRecorder : public FFeedbackDevice
    {
    public:
        void Write(const TCHAR*, ELogVerbosity::Type, const FName&) override {}
        void ReportProgress(float, const FText& Message) override { Messages.push_back(ToTestUtf8(Message.ToString())); }
        std::vector<std::string> Messages;
    };

    const FString PackageName = UniqueName(TEXT("Progress"));
    MakeRecorder(CreatePackage(nullptr, *PackageName), TEXT("Rec"), 5);
    SaveAndRetire(FindObject<UPackage>(nullptr, *PackageName));

    FProgressRecorder Recorder;
    // GWarningContext is restored right after the load and before the ASSERT, so a failing
    // assertion cannot leave the recorder installed.
    FFeedbackDevice* const SavedContext = GWarningContext;
    GWarningContext = &Recorder;
    UPackage* Package = LoadPackage(nullptr, *PackageName, LoadFlag_None);
    GWarningContext = SavedContext;
    ASSERT_NE(Package, nullptr);

    // The load's scope is the outermost one here, so each of its four steps is reported.
    const std::string Expected = "Loading Package '" + ToTestUtf8(PackageName) + "'";
    ASSERT_EQ(Recorder.Messages.size(), 4u);
    for (const std::string& Message : Recorder.Messages)
    {
        EXPECT_EQ(Message, Expected);
    }
}

TEST_F(Loading, StaticLoadObjectLoadsThePackageOfThePath)
{
    const FString PackageName = UniqueName(TEXT("ByPath"));
    MakeRecorder(CreatePackage(nullptr, *PackageName), TEXT("Rec"), 3);
    SaveAndRetire(FindObject<UPackage>(nullptr, *PackageName));

    ULoadingTestRecorder* Loaded = LoadObject<ULoadingTestRecorder>(nullptr, *(PackageName + TEXT(".Rec")));
    ASSERT_NE(Loaded, nullptr);
    EXPECT_EQ(Loaded->Value, 3);
    EXPECT_EQ(Loaded->GetOutermost()->GetName(), PackageName);
    EXPECT_TRUE(Loaded->GetOutermost()->HasAnyFlags(RF_LoadedFromPackage));
}

TEST_F(Loading, ShortNameFoundOnDiskLoadsUnderItsLongName)
{
    // The process id makes it unlikely that an older file on disk has the same short name, which
    // would make the short-name search ambiguous.
    const FString Short = FString::Printf(TEXT("ShortNamed%d"), int32(getpid()));
    const FString PackageName = UniqueName(TEXT("Folder")) + TEXT("/") + Short;
    MakeRecorder(CreatePackage(nullptr, *PackageName), TEXT("Rec"), 11);
    SaveAndRetire(FindObject<UPackage>(nullptr, *PackageName));

    // Only the short name is given; the package is found on disk under the folder and gets its
    // full long name.
    UPackage* Package = LoadPackage(nullptr, *Short, LoadFlag_None);
    ASSERT_NE(Package, nullptr);
    EXPECT_EQ(Package->GetName(), PackageName);
    ULoadingTestRecorder* Recorder = FindObject<ULoadingTestRecorder>(Package, TEXT("Rec"));
    ASSERT_NE(Recorder, nullptr);
    EXPECT_EQ(Recorder->Value, 11);
}

TEST_F(Loading, MountedRootMapsItsPackagesToItsFolder)
{
    // The process id plus a per-run counter keep each run's mount root and folder distinct.
    static int32 Counter = 0;
    const std::string Unique = std::to_string(getpid()) + "_" + std::to_string(++Counter);
    const std::filesystem::path MountFolder = Content.Folder / ("mounted_" + Unique);
    std::filesystem::create_directories(MountFolder);
    const FString MountRoot = ToTestText("/LoadMount" + Unique + "/");
    FPackageName::MountContentRoot(MountRoot, ToTestText(MountFolder.string()));

    const FString PackageName = MountRoot + TEXT("Maps/Level");
    MakeRecorder(CreatePackage(nullptr, *PackageName), TEXT("Rec"), 21);
    SaveAndRetire(FindObject<UPackage>(nullptr, *PackageName));
    // The saved file mirrors the package path under the mounted folder, so "<root>Maps/Level"
    // lands at "Maps/Level.vasset".
    EXPECT_TRUE(std::filesystem::exists(MountFolder / "Maps" / "Level.vasset"));

    UPackage* Package = LoadPackage(nullptr, *PackageName, LoadFlag_None);
    ASSERT_NE(Package, nullptr);
    ULoadingTestRecorder* Recorder = FindObject<ULoadingTestRecorder>(Package, TEXT("Rec"));
    ASSERT_NE(Recorder, nullptr);
    EXPECT_EQ(Recorder->Value, 21);
}

TEST_F(Loading, OpenOnlyFindsThePackageButLoadsNoObjects)
{
    const FString PackageName = UniqueName(TEXT("OpenOnly"));
    MakeRecorder(CreatePackage(nullptr, *PackageName), TEXT("Rec"), 1);
    SaveAndRetire(FindObject<UPackage>(nullptr, *PackageName));

    // Both flags return the package without reading any objects or marking it as loaded. The final
    // load with LoadFlag_DropObjectGuids reads everything and also sets the matching package flag.
    for (uint32 Flags : {uint32(LoadFlag_OpenOnly), uint32(LoadFlag_DeferDependencies)})
    {
        UPackage* Package = LoadPackage(nullptr, *PackageName, Flags);
        ASSERT_NE(Package, nullptr);
        EXPECT_FALSE(Package->HasAnyFlags(RF_LoadedFromPackage));
        EXPECT_EQ(FindObject<ULoadingTestRecorder>(Package, TEXT("Rec")), nullptr);
    }
    UPackage* Package = LoadPackage(nullptr, *PackageName, LoadFlag_DropObjectGuids);
    ASSERT_NE(Package, nullptr);
    EXPECT_TRUE(Package->HasAnyFlags(RF_LoadedFromPackage));
    EXPECT_TRUE(Package->HasAnyPackageFlags(PackageFlag_DropObjectGuids));
    EXPECT_NE(FindObject<ULoadingTestRecorder>(Package, TEXT("Rec")), nullptr);
}

// The recorder derives from UObject but not from UPackage, so only the first lookup returns the
// class; an unknown class name gives null under any base.
TEST_F(Loading, LoadClassOfBaseChecksTheBaseClass)
{
    EXPECT_EQ(LoadClassOfBase(UObject::StaticClass(), nullptr, TEXT("/Script/LoadingTests.LoadingTestRecorder"), nullptr, 0, nullptr),
              ULoadingTestRecorder::StaticClass());
    EXPECT_EQ(LoadClassOfBase(UPackage::StaticClass(), nullptr, TEXT("/Script/LoadingTests.LoadingTestRecorder"), nullptr, 0, nullptr),
              nullptr);
    EXPECT_EQ(LoadClassOfBase(UObject::StaticClass(), nullptr, TEXT("/Script/LoadingTests.NoSuchClass"), nullptr, 0, nullptr), nullptr);
}

// A imports from B. The whole load finishes at the outermost scope: every object is read
// before any post-load runs, and each post-load runs once.
TEST_F(Loading, NestedLoadsPostLoadOnceAtTheOutermostScope)
{
    const FString NameA = UniqueName(TEXT("Importer"));
    const FString NameB = UniqueName(TEXT("Imported"));
    UPackage* SavedB = CreatePackage(nullptr, *NameB);
    ULoadingTestRecorder* Target = MakeRecorder(SavedB, TEXT("Target"), 100);
    UPackage* SavedA = CreatePackage(nullptr, *NameA);
    MakeRecorder(SavedA, TEXT("First"), 1, Target);
    MakeRecorder(SavedA, TEXT("Second"), 2, Target);
    // Both packages are saved while still in memory, so First and Second keep a real reference to
    // Target. B becomes an import of A.
    const std::vector<uint8> BytesA = SaveTestPackage(SavedA);
    const std::vector<uint8> BytesB = SaveTestPackage(SavedB);
    ASSERT_FALSE(BytesA.empty());
    ASSERT_FALSE(BytesB.empty());
    ASSERT_TRUE(WriteTestPackageFile(NameA, BytesA));
    ASSERT_TRUE(WriteTestPackageFile(NameB, BytesB));
    // Renaming the in-memory packages with "_Retired" and no outer frees their names, so the loads
    // below must read the files.
    SetNameAndOuter(SavedA, FName(*(NameA + TEXT("_Retired"))), nullptr);
    SetNameAndOuter(SavedB, FName(*(NameB + TEXT("_Retired"))), nullptr);

    // The explicit outer scope makes LoadPackage a nested load: objects are read, but no post-load
    // runs until CloseLoadScope.
    OpenLoadScope();
    UPackage* PackageA = LoadPackage(nullptr, *NameA, LoadFlag_None);
    ASSERT_NE(PackageA, nullptr);
    // Still inside the outer scope: nothing is post-loaded yet.
    EXPECT_TRUE(GPostLoads.empty());
    EXPECT_TRUE(IsLoading());
    CloseLoadScope();
    EXPECT_FALSE(IsLoading());

    // B was never requested directly; it exists because A's import of Target pulled it in.
    UPackage* PackageB = FindObject<UPackage>(nullptr, *NameB);
    ASSERT_NE(PackageB, nullptr);
    ULoadingTestRecorder* First = FindObject<ULoadingTestRecorder>(PackageA, TEXT("First"));
    ULoadingTestRecorder* LoadedTarget = FindObject<ULoadingTestRecorder>(PackageB, TEXT("Target"));
    ASSERT_NE(First, nullptr);
    ASSERT_NE(LoadedTarget, nullptr);
    EXPECT_EQ(First->Ref, LoadedTarget);
    EXPECT_EQ(LoadedTarget->Value, 100);

    std::vector<std::string> Order;
    for (const FPostLoadRecord& Record : GPostLoads)
    {
        Order.push_back(Record.Name);
        EXPECT_TRUE(Record.bRoutingPostLoad) << Record.Name;
        EXPECT_TRUE(Record.bLoadOpen) << Record.Name;
        // Target has no Ref, so its readiness is not checked.
        if (Record.Name != "Target")
        {
            EXPECT_TRUE(Record.bRefReady) << Record.Name;
        }
    }
    // Three records: First, Second and Target, with Target exactly once although two objects refer
    // to it.
    ASSERT_EQ(Order.size(), 3u);
    EXPECT_EQ(std::count(Order.begin(), Order.end(), "Target"), 1);
    // Within one package, post-loads follow the file order of the objects' data.
    const auto PosFirst = std::find(Order.begin(), Order.end(), "First");
    const auto PosSecond = std::find(Order.begin(), Order.end(), "Second");
    ASSERT_NE(PosFirst, Order.end());
    ASSERT_NE(PosSecond, Order.end());
    ULinkerLoad* LinkerA = First->GetLinker();
    ASSERT_NE(LinkerA, nullptr);
    ULoadingTestRecorder* Second = FindObject<ULoadingTestRecorder>(PackageA, TEXT("Second"));
    ASSERT_NE(Second, nullptr);
    // The expected order comes from the export map. For example, if First's data offset is 200 and
    // Second's is 120, then Second must post-load first.
    const bool bFirstEarlierInFile =
        LinkerA->ExportMap[First->GetLinkerIndex()].DataOffset < LinkerA->ExportMap[Second->GetLinkerIndex()].DataOffset;
    EXPECT_EQ(PosFirst < PosSecond, bFirstEarlierInFile);
    EXPECT_FALSE(GIsRoutingPostLoad);
}

TEST_F(Loading, LoadedObjectsAreListedOnce)
{
    UPackage* Package = CreatePackage(nullptr, *UniqueName(TEXT("Listed")));
    ULoadingTestRecorder* Recorder = MakeRecorder(Package, TEXT("Rec"), 1);
    // The flag is set by hand because only objects that still need a post-load are routed when the
    // scope closes.
    Recorder->SetFlags(RF_NeedPostLoad);
    OpenLoadScope();
    AddToLoadedObjects(Recorder);
    // The duplicate add must not produce a second post-load.
    AddToLoadedObjects(Recorder);
    CloseLoadScope();
    ASSERT_EQ(GPostLoads.size(), 1u);
    EXPECT_EQ(GPostLoads[0].Name, "Rec");
    EXPECT_FALSE(Recorder->HasAnyFlags(RF_NeedPostLoad));
}

TEST_F(Loading, MissingAndMalformedPackageNamesFailTheLoad)
{
    const FString Missing = UniqueName(TEXT("Missing"));
    // Each name fails for its own reason: missing file, unknown short name, empty path segment,
    // the reserved "None" (alone or under the root), ".", ":", apostrophe quoting, or a bare root
    // of "/" or "//".
    const FString Cases[] = {
        Missing,
        FString(TEXT("NoSuchShortName")) + FString::Printf(TEXT("%d"), int32(getpid())),
        Content.Name(TEXT("Double//Slash")),
        TEXT("None"),
        Content.Name(TEXT("None")),
        Content.Name(TEXT("Dotted.Name")),
        Content.Name(TEXT("Colon:Name")),
        TEXT("Quoted'") + Content.Name(TEXT("X'")),
        Content.Name(TEXT("''")),
        TEXT("/"),
        TEXT("//"),
    };
    for (const FString& Name : Cases)
    {
        EXPECT_EQ(LoadPackage(nullptr, *Name, LoadFlag_None), nullptr) << ToTestUtf8(Name);
        EXPECT_EQ(AcquirePackageLinker(nullptr, *Name, LoadFlag_None), nullptr) << ToTestUtf8(Name);
    }
    EXPECT_EQ(AcquirePackageLinker(nullptr, TEXT(""), LoadFlag_None), nullptr);
    // None of the failures leaves a load scope open.
    EXPECT_FALSE(IsLoading());

    // An existing package without a file: refused unless a missing file is allowed (still null).
    UPackage* InMemory = CreatePackage(nullptr, *UniqueName(TEXT("MemoryOnly")));
    // The package exists only in memory, so there is no file for a linker. Even with
    // LoadFlag_AllowMissingFile the result is still null.
    EXPECT_EQ(AcquirePackageLinker(InMemory, nullptr, LoadFlag_None), nullptr);
    EXPECT_EQ(AcquirePackageLinker(InMemory, nullptr, LoadFlag_AllowMissingFile), nullptr);
    EXPECT_EQ(LoadPackage(InMemory, nullptr, LoadFlag_None), nullptr);

    // The object path of a missing package resolves to an empty package and finds nothing.
    EXPECT_EQ(StaticLoadObject(ULoadingTestRecorder::StaticClass(), nullptr, *(Missing + TEXT(".Rec"))), nullptr);
}

TEST_F(Loading, LinkerOfAnIncompatiblePackageIsRefused)
{
    const FString PackageName = UniqueName(TEXT("Versioned"));
    MakeRecorder(CreatePackage(nullptr, *PackageName), TEXT("Rec"), 1);
    SaveAndRetire(FindObject<UPackage>(nullptr, *PackageName));

    const FGuid Other(1, 2, 3, 4);
    // A requested GUID that differs from the file's summary GUID makes the linker be refused.
    EXPECT_EQ(AcquirePackageLinker(nullptr, *PackageName, LoadFlag_None, nullptr, &Other), nullptr);
    ULinkerLoad* Linker = AcquirePackageLinker(nullptr, *PackageName, LoadFlag_None);
    ASSERT_NE(Linker, nullptr);
    // Asking again with the file's own GUID, or by the linker's root package, returns the same
    // linker instead of opening a new one.
    EXPECT_EQ(AcquirePackageLinker(nullptr, *PackageName, LoadFlag_None, nullptr, &Linker->Summary.Guid), Linker);
    EXPECT_EQ(AcquirePackageLinker(Linker->LinkerRoot, nullptr, LoadFlag_None), Linker);

    // Resetting the loaders detaches the linker from its package.
    UPackage* Package = Linker->LinkerRoot;
    // After the reset the linker map has no entry for the package.
    ResetPackageLoaders(Package);
    EXPECT_EQ(GetLinkerMap().Find(Package), nullptr);
}
