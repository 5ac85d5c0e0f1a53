// Garbage collection after a package load. Each scenario runs in a child process: a collection
// walks the whole object table, so the child roots every object that existed before the
// scenario and only the scenario's own objects (and the linker) can be collected.
#include "PackageLoadFixtures.h"

#include "Containers/StringConv.h"
#include "Misc/CommandLine.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/LoadFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtr.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    // The content folder of the running scenario, removed when it ends.
    std::filesystem::path GScenarioFolder;

    void Expect(bool bCondition, const char* What)
    {
        if (!bCondition)
        {
            std::fprintf(stderr, "%s\n", What);
            std::error_code Ignored;
            std::filesystem::remove_all(GScenarioFolder, Ignored);
            std::exit(1);
        }
    }

    // Ends a scenario that passed.
    [[noreturn]] void Pass()
    {
        std::error_code Ignored;
        std::filesystem::remove_all(GScenarioFolder, Ignored);
        std::exit(0);
    }

    FString ToText(const std::string& Text)
    {
        return FString(FUtf8ToWide(Text.c_str()).Get());
    }

    // Mounts a fresh content root, saves /<root>/Collected (a thing and a lazily loaded
    // payload) and roots every object that exists. Returns the package's long name.
    FString PrepareScenario(const char* Tag)
    {
        if (!FCommandLine::IsInitialized())
        {
            FCommandLine::Set(TEXT(""));
        }
        EnsurePackageLoadTestClasses();
        const std::string Unique = std::string(Tag) + "_" + std::to_string(getpid());
        const char* UserRoot = std::getenv("VT_USER_ROOT");
        const std::filesystem::path Base = UserRoot && *UserRoot ? std::filesystem::path(UserRoot) : std::filesystem::temp_directory_path();
        const std::filesystem::path Folder = Base / ("linkercollect_" + Unique);
        std::filesystem::create_directories(Folder);
        GScenarioFolder = Folder;
        const FString Root = ToText("/LinkerCollect" + Unique);
        FPackageName::MountContentRoot(Root + TEXT("/"), ToText(Folder.string()) + TEXT("/"));

        const FString Name = Root + TEXT("/Collected");
        UPackage* Source = CreatePackage(nullptr, *(Name + TEXT("_Source")));
        FillPkgLoadTestThing(NewObject<UPkgLoadTestThing>(Source, UPkgLoadTestThing::StaticClass(), FName(TEXT("Thing")), RF_Public), 4);
        FillPkgLoadTestBulk(NewObject<UPkgLoadTestBulk>(Source, UPkgLoadTestBulk::StaticClass(), FName(TEXT("Bulk")), RF_Public), 300, 8, false);
        Expect(WriteTestPackageFile(Name, SaveTestPackage(Source)), "the package file was not written");

        for (int32 Index = 0; Index < GObjectTable.Num(); ++Index)
        {
            if (UObject* Object = static_cast<UObject*>(GObjectTable.GetObject(Index)))
            {
                Object->AddToRoot();
            }
        }
        // Start-up is over, as in a game run: loaded objects do not join the root set.
        if (GIsInitialLoad)
        {
            GObjectTable.ClosePermanentRange();
        }
        return Name;
    }

    void RunCollectKeptObjectsScenario()
    {
        const FString Name = PrepareScenario("kept");
        UPackage* Package = LoadPackage(nullptr, *Name, LoadFlag_None);
        Expect(Package != nullptr, "the package did not load");
        UPkgLoadTestThing* Thing = FindObject<UPkgLoadTestThing>(Package, TEXT("Thing"));
        UPkgLoadTestBulk* Bulk = FindObject<UPkgLoadTestBulk>(Package, TEXT("Bulk"));
        Expect(Thing != nullptr && Bulk != nullptr, "the loaded objects are missing");
        Expect(!Bulk->Payload.IsLoaded(), "the payload was not left on disk");
        ULinkerLoad* Linker = GetLinkerMap().FindRef(Package);
        Expect(Linker != nullptr && Thing->GetLinker() == Linker, "the objects have no linker");
        const FWeakObjectPtr WeakLinker(Linker);
        Thing->AddToRoot();
        Bulk->AddToRoot();

        CollectGarbage(RF_Standalone, true);

        Expect(!WeakLinker.IsValid(true), "the linker was not collected");
        Expect(!GetLinkerMap().Contains(Package), "the collected linker is still registered");
        Expect(Thing->GetLinker() == nullptr && Bulk->GetLinker() == nullptr, "an object still names the collected linker");
        Expect(Thing->GetOuter() == Package && Package->GetName() == Name, "the package changed");
        Expect(Thing->Count == 1004 && Thing->Label == FString(TEXT("Label 4")), "the thing lost its values");
        std::vector<uint8> Bytes = ReadPkgLoadTestBulk(Bulk);
        Expect(Bytes.size() == 300u && Bytes[7] == uint8(13 + 8), "the payload was not read from the file afterwards");

        // Already loaded: the same package and objects come back.
        Expect(LoadPackage(nullptr, *Name, LoadFlag_None) == Package, "a second load did not return the loaded package");
        Expect(FindObject<UPkgLoadTestThing>(Package, TEXT("Thing")) == Thing, "a second load replaced the object");

        // Out of the way, the name loads afresh from the file.
        ResetPackageLoaders(Package);
        SetNameAndOuter(Package, FName(TEXT("/Temp/LinkerCollectRetired")), nullptr);
        UPackage* Fresh = LoadPackage(nullptr, *Name, LoadFlag_None);
        Expect(Fresh != nullptr && Fresh != Package, "the renamed package was returned");
        UPkgLoadTestThing* FreshThing = FindObject<UPkgLoadTestThing>(Fresh, TEXT("Thing"));
        Expect(FreshThing != nullptr && FreshThing != Thing, "the fresh load has no object of its own");
        Expect(FreshThing->Count == 1004 && FreshThing->Label == FString(TEXT("Label 4")), "the fresh object has wrong values");
        Expect(GetLinkerMap().FindRef(Fresh) != nullptr, "the fresh package has no linker");
        Pass();
    }

    // The linker outlives the objects it loaded: it forgets them as they are destroyed, and
    // detaching it afterwards meets none of them.
    void RunCollectObjectsBeforeLinkerScenario()
    {
        const FString Name = PrepareScenario("objects");
        UPackage* Package = LoadPackage(nullptr, *Name, LoadFlag_None);
        Expect(Package != nullptr, "the package did not load");
        ULinkerLoad* Linker = GetLinkerMap().FindRef(Package);
        Expect(Linker != nullptr && Linker->ExportMap.Num() == 2, "the package has no linker");
        Linker->AddToRoot();
        Package->AddToRoot();
        const FWeakObjectPtr WeakLinker(Linker);
        const FWeakObjectPtr WeakThing(FindObject<UPkgLoadTestThing>(Package, TEXT("Thing")));
        Expect(WeakThing.IsValid(), "the thing did not load");

        CollectGarbage(RF_Standalone, true);

        Expect(!WeakThing.IsValid(true), "the unreferenced objects were not collected");
        for (const FExportRecord& Export : Linker->ExportMap)
        {
            Expect(Export.Object == nullptr, "the linker still points at a destroyed object");
        }
        Linker->RemoveFromRoot();
        CollectGarbage(RF_Standalone, true);
        Expect(!WeakLinker.IsValid(true) && !GetLinkerMap().Contains(Package), "the linker was not collected");
        Pass();
    }

    void RunInChild(void (*Scenario)())
    {
        const std::string SavedStyle = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(Scenario(), testing::ExitedWithCode(0), "");
        GTEST_FLAG_SET(death_test_style, SavedStyle);
    }
}

TEST(LinkerCollection, CollectedLinkerLeavesKeptObjectsAndThePackageLoadable)
{
    RunInChild(&RunCollectKeptObjectsScenario);
}

TEST(LinkerCollection, ObjectsCollectedBeforeTheirLinker)
{
    RunInChild(&RunCollectObjectsBeforeLinkerScenario);
}
