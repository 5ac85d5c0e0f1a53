// Garbage collection after a package load. Each scenario runs in a child process: a collection
// walks the whole object table, so the child roots every object that existed before the
// scenario and only the scenario's own objects (and the linker) can be collected.
#include "PackageLoadFixtures.h"
#include "PackageTestSupport.h"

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

#include <string>
#include <vector>

namespace
{
    // Mounts a fresh content root, saves /<root>/Collected (a thing and a lazily loaded
    // payload) and roots every object that exists. Returns the package's long name.
    FString PrepareScenario()
    {
        EnsurePackageTestEnvironment();
        // Each scenario mounts its own content root, so packages saved by other tests don't share
        // its names.
        ScenarioContent().Mount("LinkerCollect");

        const FString Name = ScenarioContent().Name(TEXT("Collected"));
        // The source package takes the name plus "_Source", which leaves the plain name free for
        // the saved file that is loaded later.
        UPackage* Source = CreatePackage(nullptr, *(Name + TEXT("_Source")));
        // Filled with 4, which the checks below expect back as Count 1004 and Label "Label 4".
        FillPkgLoadTestThing(NewObject<UPkgLoadTestThing>(Source, UPkgLoadTestThing::StaticClass(), FName(TEXT("Thing")), RF_Public), 4);
        FillPkgLoadTestBulk(NewObject<UPkgLoadTestBulk>(Source, UPkgLoadTestBulk::StaticClass(), FName(TEXT("Bulk")), RF_Public), 300, 8, false);
        ExpectInScenario(WriteTestPackageFile(Name, SaveTestPackage(Source)), "the package file was not written");

        // Rooting happens after saving, so the source package is kept too. Only what is loaded
        // afterwards can be collected.
        RootExistingObjectsForScenario();
        return Name;
    }

    void RunCollectKeptObjectsScenario()
    {
        const FString Name = PrepareScenario();
        UPackage* Package = LoadPackage(nullptr, *Name, LoadFlag_None);
        ExpectInScenario(Package != nullptr, "the package did not load");
        UPkgLoadTestThing* Thing = FindObject<UPkgLoadTestThing>(Package, TEXT("Thing"));
        UPkgLoadTestBulk* Bulk = FindObject<UPkgLoadTestBulk>(Package, TEXT("Bulk"));
        ExpectInScenario(Thing != nullptr && Bulk != nullptr, "the loaded objects are missing");
        // The payload stays unloaded so that reading it later has to go to the file once the
        // linker is gone.
        ExpectInScenario(!Bulk->Payload.IsLoaded(), "the payload was not left on disk");
        ULinkerLoad* Linker = GetLinkerMap().FindRef(Package);
        ExpectInScenario(Linker != nullptr && Thing->GetLinker() == Linker, "the objects have no linker");
        // Watches the linker without keeping it alive; only Thing and Bulk are rooted below.
        const FWeakObjectPtr WeakLinker(Linker);
        Thing->AddToRoot();
        Bulk->AddToRoot();

        CollectGarbage(RF_Standalone, true);

        // IsValid(true) also accepts pending-kill objects, so false here means the linker is
        // really gone.
        ExpectInScenario(!WeakLinker.IsValid(true), "the linker was not collected");
        ExpectInScenario(!GetLinkerMap().Contains(Package), "the collected linker is still registered");
        ExpectInScenario(Thing->GetLinker() == nullptr && Bulk->GetLinker() == nullptr, "an object still names the collected linker");
        ExpectInScenario(Thing->GetOuter() == Package && Package->GetName() == Name, "the package changed");
        ExpectInScenario(Thing->Count == 1004 && Thing->Label == FString(TEXT("Label 4")), "the thing lost its values");
        std::vector<uint8> Bytes = ReadPkgLoadTestBulk(Bulk);
        // Checks 300 bytes and Bytes[7] == 21, read from the file after the linker was collected.
        ExpectInScenario(Bytes.size() == 300u && Bytes[7] == uint8(13 + 8), "the payload was not read from the file afterwards");

        // Already loaded: the same package and objects come back.
        ExpectInScenario(LoadPackage(nullptr, *Name, LoadFlag_None) == Package, "a second load did not return the loaded package");
        ExpectInScenario(FindObject<UPkgLoadTestThing>(Package, TEXT("Thing")) == Thing, "a second load replaced the object");

        // Out of the way, the name loads afresh from the file.
        ResetPackageLoaders(Package);
        SetNameAndOuter(Package, FName(TEXT("/Temp/LinkerCollectRetired")), nullptr);
        UPackage* Fresh = LoadPackage(nullptr, *Name, LoadFlag_None);
        ExpectInScenario(Fresh != nullptr && Fresh != Package, "the renamed package was returned");
        UPkgLoadTestThing* FreshThing = FindObject<UPkgLoadTestThing>(Fresh, TEXT("Thing"));
        ExpectInScenario(FreshThing != nullptr && FreshThing != Thing, "the fresh load has no object of its own");
        ExpectInScenario(FreshThing->Count == 1004 && FreshThing->Label == FString(TEXT("Label 4")), "the fresh object has wrong values");
        ExpectInScenario(GetLinkerMap().FindRef(Fresh) != nullptr, "the fresh package has no linker");
        PassScenario();
    }

    // The linker outlives the objects it loaded: it forgets them as they are destroyed, and
    // detaching it afterwards meets none of them.
    void RunCollectObjectsBeforeLinkerScenario()
    {
        const FString Name = PrepareScenario();
        UPackage* Package = LoadPackage(nullptr, *Name, LoadFlag_None);
        ExpectInScenario(Package != nullptr, "the package did not load");
        ULinkerLoad* Linker = GetLinkerMap().FindRef(Package);
        // Two exports: the thing and the bulk object.
        ExpectInScenario(Linker != nullptr && Linker->ExportMap.Num() == 2, "the package has no linker");
        // The linker and package are rooted, but not their exports, so only the exports can go in
        // the first collection.
        Linker->AddToRoot();
        Package->AddToRoot();
        const FWeakObjectPtr WeakLinker(Linker);
        const FWeakObjectPtr WeakThing(FindObject<UPkgLoadTestThing>(Package, TEXT("Thing")));
        ExpectInScenario(WeakThing.IsValid(), "the thing did not load");

        CollectGarbage(RF_Standalone, true);

        ExpectInScenario(!WeakThing.IsValid(true), "the unreferenced objects were not collected");
        // Each export record must have had its object pointer cleared when that object was
        // destroyed.
        for (const FExportRecord& Export : Linker->ExportMap)
        {
            ExpectInScenario(Export.Object == nullptr, "the linker still points at a destroyed object");
        }
        // Once unrooted, a second collection must remove the linker and its entry in the linker
        // map.
        Linker->RemoveFromRoot();
        CollectGarbage(RF_Standalone, true);
        ExpectInScenario(!WeakLinker.IsValid(true) && !GetLinkerMap().Contains(Package), "the linker was not collected");
        PassScenario();
    }

    void RunInChild(void (*Scenario)())
    {
        // The style object lives for the whole EXPECT_EXIT. The child passes only by exiting with
        // code 0.
        const FThreadsafeDeathTestStyle Style;
        EXPECT_EXIT(Scenario(), testing::ExitedWithCode(0), "");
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
