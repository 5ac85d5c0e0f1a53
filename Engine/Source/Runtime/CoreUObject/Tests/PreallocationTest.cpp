// Pending resources on a package's preallocation records: engine code lists them after the
// linker read the summary, and the linker cancels them (all of them after a synchronous load).
#include "PackageLoadFixtures.h"
#include "PackageTestSupport.h"

#include "UObject/Linker.h"
#include "UObject/LoadFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    // Records what the linker does with it; the test owns it.
    class FTestPendingResource : public IPendingPreallocation
    {
    public:
        // Keeps a reference to the test's shared release log, so the log must outlive every
        // resource built with it; Name is what both the log and NamesOf report.
        FTestPendingResource(std::vector<std::string>& InReleased, std::string InName, int64 InSize, bool bInAllocated)
            : Released(InReleased), Name(std::move(InName)), Size(InSize), bAllocated(bInAllocated)
        {
        }

        bool IsAllocated() const override { return bAllocated; }
        int64 GetSize() const override { return Size; }
        // Counting as well as logging lets the tests check both the order in which the linker
        // cancels resources and that no resource is cancelled twice.
        void CancelAndRelease() override
        {
            ++ReleaseCount;
            Released.push_back(Name);
        }

        std::vector<std::string>& Released;
        std::string Name;
        int64 Size;
        bool bAllocated;
        int32 ReleaseCount = 0;
    };

    // The downcast holds only for lists whose entries are all FTestPendingResource objects, as
    // every resource these tests add is.
    std::vector<std::string> NamesOf(const TArray<IPendingPreallocation*>& Resources)
    {
        std::vector<std::string> Names;
        for (IPendingPreallocation* Resource : Resources)
        {
            Names.push_back(static_cast<FTestPendingResource*>(Resource)->Name);
        }
        return Names;
    }

    class Preallocation : public FContentRootTest
    {
    protected:
        Preallocation() : FContentRootTest("Prealloc") {}

        // Saves a package with one object as the file of Short; returns its long name.
        FString SaveOneThing(const TCHAR* Short)
        {
            const FString Name = Content.Name(Short);
            // The in-memory source gets a different name from Name, so the package later created
            // or loaded under Name is a separate object from it.
            UPackage* Source = CreatePackage(nullptr, *(Name + TEXT("_Source")));
            Packages.push_back(Source);
            FillPkgLoadTestThing(NewObject<UPkgLoadTestThing>(Source, UPkgLoadTestThing::StaticClass(), FName(TEXT("Thing")), RF_Public), 5);
            const std::vector<uint8> Bytes = SaveTestPackage(Source);
            EXPECT_FALSE(Bytes.empty());
            EXPECT_TRUE(WriteTestPackageFile(Name, Bytes));
            return Name;
        }
    };
}

TEST_F(Preallocation, CancelSkipsAllocatedResourcesUnlessForced)
{
    const FString Name = SaveOneThing(TEXT("Records"));
    FString Filename;
    ASSERT_TRUE(FPackageName::DoesPackageExist(Name, nullptr, &Filename));
    UPackage* Package = CreatePackage(nullptr, *Name);
    Packages.push_back(Package);
    ULinkerLoad* Linker = ULinkerLoad::CreateLinker(Package, *Filename, LoadFlag_None);
    ASSERT_NE(Linker, nullptr);
    FPackageSummary& Summary = Linker->Summary;
    // The saved file carries one record; a second is appended so resources can also be listed on
    // record 1.
    ASSERT_EQ(Summary.PreallocationRecords.Num(), 1);
    EXPECT_EQ(Summary.PendingPreallocationSize, 0);
    Summary.PreallocationRecords.Emplace();

    std::vector<std::string> Released;
    std::vector<std::unique_ptr<FTestPendingResource>> Owned;
    // Owned keeps each resource alive for the whole test while the summary only receives its raw
    // pointer.
    auto Add = [&](int32 Record, const char* ResourceName, int64 Size, bool bAllocated) {
        Owned.push_back(std::make_unique<FTestPendingResource>(Released, ResourceName, Size, bAllocated));
        Summary.AddPendingPreallocation(Record, Owned.back().get());
    };
    // Each removal moves the last entry into the freed slot: C and E are met that way.
    Add(0, "A", 10, false);
    Add(0, "B", 20, true);
    Add(0, "C", 30, false);
    Add(1, "D", 5, false);
    Add(1, "E", 7, false);
    // The total counts every added resource, allocated or not: 10 + 20 + 30 + 5 + 7 = 72.
    EXPECT_EQ(Summary.PendingPreallocationSize, 72);

    // Without force only unallocated resources go: A, C, D and E release 10 + 30 + 5 + 7 = 52,
    // leaving B's 20 and an empty record 1.
    Linker->CancelPreallocations(false);
    EXPECT_EQ(Released, (std::vector<std::string>{"A", "C", "D", "E"}));
    EXPECT_EQ(NamesOf(Summary.PreallocationRecords[0].PendingResources), std::vector<std::string>{"B"});
    EXPECT_TRUE(Summary.PreallocationRecords[1].PendingResources.IsEmpty());
    EXPECT_EQ(Summary.PendingPreallocationSize, 20);

    Linker->CancelPreallocations(true);
    EXPECT_EQ(Released, (std::vector<std::string>{"A", "C", "D", "E", "B"}));
    EXPECT_TRUE(Summary.PreallocationRecords[0].PendingResources.IsEmpty());
    EXPECT_EQ(Summary.PendingPreallocationSize, 0);
    // Each resource was released exactly once across both passes, so the forced pass did not
    // revisit the four already removed.
    for (const auto& Resource : Owned)
    {
        EXPECT_EQ(Resource->ReleaseCount, 1) << Resource->Name;
    }

    // With nothing pending in total, listed resources are left alone.
    Add(1, "Empty", 0, false);
    Linker->CancelPreallocations(true);
    // Still the five earlier releases: Empty, with size 0, was not cancelled.
    EXPECT_EQ(Released.size(), 5u);
    EXPECT_EQ(NamesOf(Summary.PreallocationRecords[1].PendingResources), std::vector<std::string>{"Empty"});
}

TEST_F(Preallocation, SynchronousLoadCancelsEveryPendingResource)
{
    const FString Name = SaveOneThing(TEXT("Loaded"));
    std::vector<std::string> Released;
    std::vector<std::unique_ptr<FTestPendingResource>> Owned;
    ULinkerLoad* SeenLinker = nullptr;
    // Engine code fills the records once the linker exists, before the objects load.
    const uint64 Handle = GetOnLinkerCreated().AddLambda([&](UPackage* Package) {
        ULinkerLoad* Linker = GetLinkerMap().FindRef(Package);
        // Linkers created for any other package during the load are ignored.
        if (Linker == nullptr || Package->GetName() != Name)
        {
            return;
        }
        SeenLinker = Linker;
        // One unallocated and one allocated resource go on record 0; the synchronous load is
        // expected to cancel both, in the order added.
        for (bool bAllocated : {false, true})
        {
            Owned.push_back(std::make_unique<FTestPendingResource>(Released, bAllocated ? "Allocated" : "Pending", 64, bAllocated));
            Linker->Summary.AddPendingPreallocation(0, Owned.back().get());
        }
    });
    UPackage* Package = LoadPackage(nullptr, *Name, LoadFlag_None);
    GetOnLinkerCreated().RemoveByHandle(Handle);
    ASSERT_NE(Package, nullptr);
    Packages.push_back(Package);
    EXPECT_NE(FindObject<UPkgLoadTestThing>(Package, TEXT("Thing")), nullptr);

    // A non-null linker shows the delegate fired for this package before the checks below rely on
    // its summary.
    ASSERT_NE(SeenLinker, nullptr);
    EXPECT_EQ(Released, (std::vector<std::string>{"Pending", "Allocated"}));
    EXPECT_TRUE(SeenLinker->Summary.PreallocationRecords[0].PendingResources.IsEmpty());
    EXPECT_EQ(SeenLinker->Summary.PendingPreallocationSize, 0);
}
