// Asynchronous package loading: packages saved from objects in memory are requested through
// the queue and ticked to completion, whole or in slices of a budget measured on a test clock.
#include "PackageLoadFixtures.h"
#include "PackageTestSupport.h"

#include "Misc/LogRedirector.h"
#include "UObject/AsyncLoading.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/LoadFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "UObject/WeakObjectPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    // Each call is one second later: with a budget of half a second, every check after a
    // tick's first unit of work finds the budget spent.
    double GTestNow = 1000.0;
    // Advances the shared time by one second and returns the new value, so two reads in a row
    // differ by exactly 1.0: starting at 1000, the first read gives 1001 and the next 1002,
    // already more than a 0.5 budget.
    double SteppingClock()
    {
        GTestNow += 1.0;
        return GTestNow;
    }

    class FSteppingClockScope
    {
    public:
        // Keeps whatever SetAsyncLoadingClock returns when SteppingClock is installed, and hands
        // it back on destruction. The stepping clock is therefore undone even when an ASSERT
        // leaves the test early.
        FSteppingClockScope() : Previous(SetAsyncLoadingClock(&SteppingClock)) {}
        ~FSteppingClockScope() { SetAsyncLoadingClock(Previous); }

    private:
        // The value returned when SteppingClock was installed; it is passed back unchanged in the
        // destructor.
        FAsyncLoadingClock Previous;
    };

    // What the completion callbacks saw, in call order.
    struct FCompletion
    {
        // The label handed to FCompletionLog::Callback, used to tell the requests apart.
        FString Tag;
        // The name the loader passed to the callback; for a request made in export-text form the
        // tests expect the bare package name here.
        FName PackageName;
        // The package passed to the callback; the tests expect null for every request that could
        // not load.
        UPackage* Package;
    };

    struct FCompletionLog
    {
        // Grows by one entry per callback, in the order the callbacks ran; tests clear it when
        // they reuse the fixture's log for a fresh scenario.
        std::vector<FCompletion> Calls;

        // The tag is copied into an FString captured by value, so the caller's TCHAR pointer need
        // not outlive the request. The lambda captures this, so the log must outlive every request
        // still in the queue.
        FAsyncLoadCompletion Callback(const TCHAR* Tag)
        {
            const FString TagText(Tag);
            return FAsyncLoadCompletion::CreateLambda([this, TagText](FName Name, UPackage* Package)
                                                      { Calls.push_back(FCompletion{TagText, Name, Package}); });
        }

        // Counts the calls with exactly this tag by a linear scan. Tests use it to check that a
        // callback ran once and only once: two entries tagged "first" would give 2.
        int32 CountOf(const TCHAR* Tag) const
        {
            int32 Count = 0;
            for (const FCompletion& Call : Calls)
            {
                Count += Call.Tag == FString(Tag) ? 1 : 0;
            }
            return Count;
        }

        // Returns the first call with this tag, or null when none ran. The pointer points into
        // Calls, so any later push_back may move the entries and leave it dangling.
        const FCompletion* Find(const TCHAR* Tag) const
        {
            for (const FCompletion& Call : Calls)
            {
                if (Call.Tag == FString(Tag))
                {
                    return &Call;
                }
            }
            return nullptr;
        }

        // Copies the tags in call order so a test can compare the whole sequence with one vector
        // equality.
        std::vector<FString> Order() const
        {
            std::vector<FString> Tags;
            for (const FCompletion& Call : Calls)
            {
                Tags.push_back(Call.Tag);
            }
            return Tags;
        }
    };

    // A content root of its own per test, mounted on a fresh folder.
    class AsyncLoading : public testing::Test
    {
    protected:
        // Each test mounts its own content root, so the package names it creates cannot collide
        // with those of other tests.
        void SetUp() override
        {
            EnsurePackageTestEnvironment();
            Content.Mount("AsyncLoad");
        }

        // Waiting comes first so that nothing a failed test left queued can complete after its
        // packages are released or its folder is deleted.
        void TearDown() override
        {
            WaitForAsyncLoading();
            EXPECT_FALSE(IsAsyncLoadInProgress());
            std::vector<UPackage*> Packages;
            // Only the names registered through Name are looked up; a name whose load failed finds
            // no package and is skipped.
            for (const FString& Short : Names)
            {
                if (UPackage* Package = FindPackageByName(nullptr, *Short))
                {
                    Packages.push_back(Package);
                }
            }
            ReleaseTestPackages(Packages);
            Content.RemoveFolder();
        }

        // Turns a short name into the full package name under this test's root and remembers it
        // once, even when a test asks for the same name many times, so TearDown can release it.
        FString Name(const TCHAR* Short)
        {
            const FString Long = Content.Name(Short);
            if (std::find(Names.begin(), Names.end(), Long) == Names.end())
            {
                Names.push_back(Long);
            }
            return Long;
        }

        // An in-memory package under its final name, to be saved and retired before loading.
        UPackage* MakePackage(const TCHAR* Short) { return CreatePackage(nullptr, *Name(Short)); }

        // RF_Public lets another saved package refer to the thing by import. The tests read Count
        // back as 1000 plus the seed, and Label as "Label " followed by the seed.
        UPkgLoadTestThing* MakeThing(UObject* Outer, const TCHAR* ObjectName, int32 Seed)
        {
            UPkgLoadTestThing* Thing =
                NewObject<UPkgLoadTestThing>(Outer, UPkgLoadTestThing::StaticClass(), FName(ObjectName), RF_Public);
            FillPkgLoadTestThing(Thing, Seed);
            return Thing;
        }

        // Writes each package's file under its own name, then moves the in-memory packages
        // out of the way (references between them are saved under their real names), so
        // that only the files can provide them.
        static void SaveAndRetire(const std::vector<UPackage*>& Packages) { SaveAndRetireTestPackages(Packages); }

        // A package of Count things named Thing0... with seeds Seed, Seed + 1, ...
        void SaveThings(const TCHAR* Short, int32 Count, int32 Seed)
        {
            // For example, SaveThings("Twice", 2, 5) saves Thing0 with seed 5 and Thing1 with seed
            // 6, which later loads with Count 1006.
            UPackage* Package = MakePackage(Short);
            for (int32 Index = 0; Index < Count; ++Index)
            {
                MakeThing(Package, *FString::Printf(TEXT("Thing%d"), Index), Seed + Index);
            }
            SaveAndRetire({Package});
        }

        static void Retire(UPackage* Package) { RetireTestPackage(Package); }

        // A null package gives null instead of a lookup, so a test can pass the package from a
        // failed load straight in.
        static UPkgLoadTestThing* Thing(UPackage* Package, const TCHAR* ObjectName)
        {
            return Package != nullptr ? FindObject<UPkgLoadTestThing>(Package, ObjectName) : nullptr;
        }

        // Time-sliced slices until the queue is empty; the number of slices, or -1 when the
        // queue never empties.
        static int32 RunSlicesUntilEmpty(float Budget)
        {
            // A slice counts as the last one only when it reports completion and nothing is left
            // in progress. The cap of 100000 slices turns a stuck queue into a returned -1 instead
            // of a hung test.
            for (int32 Slice = 1; Slice <= 100000; ++Slice)
            {
                if (RunAsyncLoadingSlice(true, false, Budget) == AsyncPackage_Complete && !IsAsyncLoadInProgress())
                {
                    return Slice;
                }
            }
            return -1;
        }

        // This test's mounted root; it provides the full package names and is removed in TearDown.
        FTestContentRoot Content;
        // Each distinct full name handed out by Name, in first-use order.
        std::vector<FString> Names;
        // Outlives the queue: TearDown finishes whatever a failed test left queued.
        FCompletionLog Log;
    };
}

TEST_F(AsyncLoading, TwoRequestsForOnePackageLoadItOnceAndCallBothCallbacksInOrder)
{
    // Seeds 5 and 6: Thing1 is expected to come back with Count 1006 and Label "Label 6".
    SaveThings(TEXT("Twice"), 2, 5);

    FAsyncPackage* First = LoadPackageAsync(Name(TEXT("Twice")), Log.Callback(TEXT("first")));
    // A second request for a name already queued joins the existing entry rather than adding one,
    // which is why both pointers are equal and the queue holds one package.
    FAsyncPackage* Second = LoadPackageAsync(Name(TEXT("Twice")), Log.Callback(TEXT("second")));
    EXPECT_EQ(First, Second);
    EXPECT_EQ(GetNumAsyncPackages(), 1);
    EXPECT_TRUE(IsAsyncLoadInProgress());
    EXPECT_TRUE(Log.Calls.empty()) << "nothing runs before the queue is ticked";

    WaitForAsyncLoading();

    EXPECT_FALSE(IsAsyncLoadInProgress());
    // Both callbacks of the one entry are expected in the order the requests were made.
    ASSERT_EQ(Log.Order(), (std::vector<FString>{TEXT("first"), TEXT("second")}));
    UPackage* Package = Log.Calls[0].Package;
    ASSERT_NE(Package, nullptr);
    EXPECT_EQ(Log.Calls[1].Package, Package);
    EXPECT_EQ(Log.Calls[0].PackageName, FName(*Name(TEXT("Twice"))));
    EXPECT_EQ(Package->GetName(), Name(TEXT("Twice")));
    EXPECT_TRUE(Package->bCompletelyLoaded);
    EXPECT_TRUE(Package->HasAnyFlags(RF_LoadedFromPackage));

    UPkgLoadTestThing* Loaded = Thing(Package, TEXT("Thing1"));
    ASSERT_NE(Loaded, nullptr);
    EXPECT_EQ(Loaded->Count, 1006);
    EXPECT_EQ(Loaded->Label, FString(TEXT("Label 6")));
    EXPECT_FALSE(Loaded->HasAnyFlags(EObjectFlags(RF_NeedLoad | RF_NeedPostLoad | RF_AsyncLoading)));
    // The linker is looked up by package in the linker map; it is expected to be the one the
    // loaded object reports.
    ULinkerLoad* Linker = GetLinkerMap().FindRef(Package);
    ASSERT_NE(Linker, nullptr);
    EXPECT_EQ(Loaded->GetLinker(), Linker);
    EXPECT_FALSE(Linker->HasLoader()) << "the reader is released once the package leaves the queue";

    // A later request for the loaded package is a new queue entry that hands back the same package.
    LoadPackageAsync(Name(TEXT("Twice")), Log.Callback(TEXT("later")));
    // The entry of the first load has left the queue, so this request makes a new one, which
    // completes with the package already in memory.
    WaitForAsyncLoading();
    ASSERT_EQ(Log.CountOf(TEXT("later")), 1);
    EXPECT_EQ(Log.Find(TEXT("later"))->Package, Package);
    // The same object pointer shows that the later request did not create Thing1 again.
    EXPECT_EQ(Thing(Package, TEXT("Thing1")), Loaded);
}

TEST_F(AsyncLoading, ImportedPackageIsQueuedAheadAndFinishesFirst)
{
    UPackage* Shared = MakePackage(TEXT("Shared"));
    // Seed 8, so the loaded copy is expected to report Count 1008.
    UPkgLoadTestThing* SharedThing = MakeThing(Shared, TEXT("SharedThing"), 8);
    UPackage* User = MakePackage(TEXT("User"));
    // Pointing the user's thing at an object of Shared makes the saved User package record an
    // import of Shared.
    MakeThing(User, TEXT("UserThing"), 2)->Ref = SharedThing;
    SaveAndRetire({Shared, User});

    LoadPackageAsync(Name(TEXT("User")), Log.Callback(TEXT("user")));
    // One whole slice reads the user's header, finds the import and waits for it.
    EXPECT_EQ(RunAsyncLoadingSlice(false, false, 0.0f), AsyncPackage_PendingImports);
    // The import is looked up in the queue by its full package name, which shows that the loader
    // queued it without any request from the test.
    FAsyncPackage* Import = FindAsyncPackage(FName(*Name(TEXT("Shared"))));
    ASSERT_NE(Import, nullptr) << "the imported package was not queued";
    EXPECT_EQ(GetNumAsyncPackages(), 2);
    EXPECT_TRUE(Log.Calls.empty());
    // A request for the queued import joins it.
    EXPECT_EQ(LoadPackageAsync(Name(TEXT("Shared")), Log.Callback(TEXT("shared"))), Import);

    WaitForAsyncLoading();

    // Shared was requested second but is expected to finish first, because User cannot finish
    // until its import is loaded.
    ASSERT_EQ(Log.Order(), (std::vector<FString>{TEXT("shared"), TEXT("user")}));
    UPackage* LoadedShared = Log.Calls[0].Package;
    UPackage* LoadedUser = Log.Calls[1].Package;
    ASSERT_NE(LoadedShared, nullptr);
    ASSERT_NE(LoadedUser, nullptr);
    UPkgLoadTestThing* UserThing = Thing(LoadedUser, TEXT("UserThing"));
    ASSERT_NE(UserThing, nullptr);
    EXPECT_EQ(UserThing->Ref, Thing(LoadedShared, TEXT("SharedThing")));
    ASSERT_NE(UserThing->Ref, nullptr);
    // The reference resolves to the freshly loaded object, not to the one created before saving,
    // which SaveAndRetire moved out of the way.
    EXPECT_NE(UserThing->Ref, SharedThing);
    EXPECT_EQ(static_cast<UPkgLoadTestThing*>(UserThing->Ref)->Count, 1008);
}

TEST_F(AsyncLoading, PackagesImportingEachOtherInACircleAllFinish)
{
    // Two packages naming each other, and three in a ring.
    const std::vector<std::vector<const TCHAR*>> Rings = {{TEXT("Left"), TEXT("Right")},
                                                          {TEXT("RingA"), TEXT("RingB"), TEXT("RingC")}};
    for (const std::vector<const TCHAR*>& Ring : Rings)
    {
        std::vector<UPackage*> Packages;
        std::vector<UPkgLoadTestThing*> Things;
        for (size_t Index = 0; Index < Ring.size(); ++Index)
        {
            Packages.push_back(MakePackage(Ring[Index]));
            Things.push_back(MakeThing(Packages.back(), TEXT("Member"), int32(Index)));
        }
        for (size_t Index = 0; Index < Ring.size(); ++Index)
        {
            // Each member points at the next, wrapping at the end: with three packages A refers to
            // B, B to C and C to A; with two, Left and Right refer to each other.
            Things[Index]->Ref = Things[(Index + 1) % Ring.size()];
        }
        SaveAndRetire(Packages);
        // The log is shared by both rings, so it is cleared and Calls[0] then belongs to this
        // ring's single request.
        Log.Calls.clear();

        // Only the first member is requested; the others reach the queue as imports, so exactly
        // one callback is expected.
        LoadPackageAsync(Name(Ring[0]), Log.Callback(Ring[0]));
        int32 Slices = 0;
        // The cap of 100 whole slices keeps a ring whose members wait on each other forever from
        // hanging the test.
        while (IsAsyncLoadInProgress() && Slices < 100)
        {
            RunAsyncLoadingSlice(false, false, 0.0f);
            ++Slices;
        }
        ASSERT_FALSE(IsAsyncLoadInProgress()) << "the packages of the ring wait for each other";

        ASSERT_EQ(Log.Calls.size(), 1u);
        UPkgLoadTestThing* First = Thing(Log.Calls[0].Package, TEXT("Member"));
        ASSERT_NE(First, nullptr);
        UPkgLoadTestThing* Current = First;
        // Following Ref from the first member visits the members in ring order. Member Index was
        // saved with seed Index, so Count is 1000 + Index, and after Ring.size() steps the walk is
        // back at the start.
        for (size_t Index = 0; Index < Ring.size(); ++Index)
        {
            ASSERT_NE(Current, nullptr) << Index;
            EXPECT_EQ(Current->GetOutermost()->GetName(), Name(Ring[Index]));
            EXPECT_EQ(Current->Count, 1000 + int32(Index));
            EXPECT_FALSE(Current->HasAnyFlags(EObjectFlags(RF_NeedLoad | RF_NeedPostLoad | RF_AsyncLoading)));
            Current = Cast<UPkgLoadTestThing>(Current->Ref);
        }
        EXPECT_EQ(Current, First);
    }
}

TEST_F(AsyncLoading, RequestsThatCannotLoadPassNullOnceAndLeaveTheOthers)
{
    SaveThings(TEXT("Good"), 1, 3);
    const FString Missing = Name(TEXT("Missing"));
    const FString Damaged = Name(TEXT("Damaged"));
    // The file holds a single repeated byte rather than a saved package, so loading it is expected
    // to fail.
    ASSERT_TRUE(WriteTestPackageFile(Damaged, std::vector<uint8>(96, uint8(0xAB))));
    // LoadFrom is passed as the request's last argument; null reads the file of the name itself.
    struct FCase
    {
        FString Name;
        const TCHAR* LoadFrom;
    };
    // A missing file, a damaged file, then names that cannot become long package names.
    const FCase Cases[] = {
        {Missing, nullptr},
        {Damaged, nullptr},
        {TEXT(""), nullptr},
        {TEXT("NoSlash"), nullptr},
        {TEXT("/Game"), nullptr},
        {TEXT("/NoSuchRoot/Pkg"), nullptr},
        {Content.Root + TEXT("//Double"), nullptr},
        {Content.Root + TEXT("/With Space"), nullptr},
        {Content.Root + TEXT("/Good.Thing0"), nullptr},
        {TEXT("Class'NotAPath'"), nullptr},
        {TEXT("../../Somewhere/Map.vmap"), nullptr},
        {Name(TEXT("Good")) + TEXT("_Alias"), TEXT("ShortName")},
    };
    // Log lines are captured so that each failing request can be checked for a line that names it.
    FScopedLogCapture Lines;
    std::vector<FString> Tags;
    for (const FCase& Case : Cases)
    {
        // Tags are "case0", "case1" and so on, by position in Cases, so Tags[Index] matches
        // Cases[Index].
        Tags.push_back(FString::Printf(TEXT("case%d"), int32(Tags.size())));
        // Every request, however bad its name, is expected to return a queue entry; failure is
        // reported only through a null package passed to its callback.
        EXPECT_NE(LoadPackageAsync(Case.Name, Log.Callback(*Tags.back()), nullptr, NAME_None, Case.LoadFrom), nullptr);
    }
    // Queued after all the failing requests, to show that they do not stop a valid load in the
    // same queue.
    LoadPackageAsync(Name(TEXT("Good")), Log.Callback(TEXT("good")));

    WaitForAsyncLoading();

    for (size_t Index = 0; Index < Tags.size(); ++Index)
    {
        // An empty name is expected to appear in the log as a pair of single quotes, since an
        // empty search string would prove nothing.
        EXPECT_TRUE(Lines.HasLine(Cases[Index].Name.IsEmpty() ? FString(TEXT("''")) : Cases[Index].Name, ESearchCase::CaseSensitive)) << Index;
        EXPECT_EQ(Log.CountOf(*Tags[Index]), 1) << Index;
        const FCompletion* Call = Log.Find(*Tags[Index]);
        if (Call != nullptr)
        {
            EXPECT_EQ(Call->Package, nullptr) << Index;
        }
    }
    // A request that fails because the file is missing still reports the full name that was asked
    // for.
    EXPECT_EQ(Log.Find(*Tags[0])->PackageName, FName(*Missing));
    ASSERT_EQ(Log.CountOf(TEXT("good")), 1);
    EXPECT_NE(Thing(Log.Find(TEXT("good"))->Package, TEXT("Thing0")), nullptr);
}

TEST_F(AsyncLoading, OtherFormsOfThePackageNameLoadThePackage)
{
    SaveThings(TEXT("Forms"), 1, 4);
    SaveThings(TEXT("Source"), 1, 9);
    // Export-text form: the class name, then the quoted path of an object inside the package, e.g.
    // PkgLoadTestThing'<root>/Forms.Thing0'.
    const FString ExportText = FString(TEXT("PkgLoadTestThing'")) + Name(TEXT("Forms")) + TEXT(".Thing0'");

    LoadPackageAsync(ExportText, Log.Callback(TEXT("export text")));
    // Another file read under the requested name.
    LoadPackageAsync(Name(TEXT("Target")), Log.Callback(TEXT("load from")), nullptr, NAME_None, *Name(TEXT("Source")));
    WaitForAsyncLoading();

    const FCompletion* FromExportText = Log.Find(TEXT("export text"));
    ASSERT_NE(FromExportText, nullptr);
    EXPECT_EQ(FromExportText->PackageName, FName(*Name(TEXT("Forms"))));
    ASSERT_NE(Thing(FromExportText->Package, TEXT("Thing0")), nullptr);
    EXPECT_EQ(Thing(FromExportText->Package, TEXT("Thing0"))->Count, 1004);

    const FCompletion* FromOtherFile = Log.Find(TEXT("load from"));
    ASSERT_NE(FromOtherFile, nullptr);
    ASSERT_NE(FromOtherFile->Package, nullptr);
    EXPECT_EQ(FromOtherFile->Package->GetName(), Name(TEXT("Target")));
    ASSERT_NE(Thing(FromOtherFile->Package, TEXT("Thing0")), nullptr);
    // 1009 comes from Source's seed 9, which shows that the Target package was filled from
    // Source's file.
    EXPECT_EQ(Thing(FromOtherFile->Package, TEXT("Thing0"))->Count, 1009);
}

TEST_F(AsyncLoading, TinyBudgetNeedsSeveralSlicesAndFinishesAfterEveryStep)
{
    const int32 ThingCount = 4;
    // Seeds 20 to 23, so Thing0 to Thing3 are expected to load with Count 1020 to 1023.
    SaveThings(TEXT("Sliced"), ThingCount, 20);
    FSteppingClockScope Clock;

    FAsyncPackage* Package = LoadPackageAsync(Name(TEXT("Sliced")), Log.Callback(TEXT("sliced")));
    int32 Slices = 0;
    bool bSawObjectWhileLoading = false;
    int32 Result = AsyncPackage_TimeOut;
    while (Log.Calls.empty() && Slices < 100000)
    {
        // A time-limited slice with a 0.5 second budget; under the stepping clock each check after
        // the first unit of work sees a full second gone.
        Result = RunAsyncLoadingSlice(true, false, 0.5f);
        ++Slices;
        if (!Log.Calls.empty())
        {
            break;
        }
        // Every slice before the one that completes is expected to stop because the budget ran
        // out.
        EXPECT_EQ(Result, AsyncPackage_TimeOut) << "slice " << Slices;
        // Progress may reach 100 but not go past it; the extra 0.1 leaves room for floating-point
        // rounding.
        EXPECT_LT(Package->GetProgressPercent(), 100.1f);
        // An object made by this load is hidden from finds and carries the loading flag.
        if (ULinkerLoad* Linker = Package->GetLinker())
        {
            // Only exports whose object has already been created are checked; the others are not
            // yet built at this point of the load.
            for (const FExportRecord& Export : Linker->ExportMap)
            {
                if (Export.Object != nullptr)
                {
                    bSawObjectWhileLoading = true;
                    EXPECT_TRUE(Export.Object->HasAnyFlags(RF_AsyncLoading));
                    // A find by outer and name is expected to miss an object that is still
                    // loading, even though the object exists.
                    EXPECT_EQ(FindObject<UPkgLoadTestThing>(Export.Object->GetOuter(), *Export.Object->GetName()), nullptr);
                }
            }
        }
    }
    ASSERT_EQ(Log.Calls.size(), 1u);
    EXPECT_EQ(Result, AsyncPackage_Complete);
    EXPECT_TRUE(bSawObjectWhileLoading);
    // Every export is at least one unit of work of its own, and each slice does one.
    EXPECT_GT(Slices, ThingCount);
    EXPECT_FALSE(IsAsyncLoadInProgress());

    UPackage* Loaded = Log.Calls[0].Package;
    ASSERT_NE(Loaded, nullptr);
    for (int32 Index = 0; Index < ThingCount; ++Index)
    {
        UPkgLoadTestThing* Loaded_Thing = Thing(Loaded, *FString::Printf(TEXT("Thing%d"), Index));
        ASSERT_NE(Loaded_Thing, nullptr) << Index;
        EXPECT_EQ(Loaded_Thing->Count, 1020 + Index);
        EXPECT_FALSE(Loaded_Thing->HasAnyFlags(EObjectFlags(RF_NeedLoad | RF_NeedPostLoad | RF_AsyncLoading))) << Index;
    }
}

TEST_F(AsyncLoading, WaitingFinishesTheQueueExceptAnExcludedType)
{
    SaveThings(TEXT("Plain"), 1, 1);
    SaveThings(TEXT("Deferred"), 1, 2);
    SaveThings(TEXT("Queued"), 1, 3);
    SaveThings(TEXT("Sync"), 1, 4);
    // A package type name; a wait given this name is expected to leave packages of this type in
    // the queue.
    const FName DeferredType(TEXT("AsyncTestDeferred"));

    LoadPackageAsync(Name(TEXT("Plain")), Log.Callback(TEXT("plain")));
    LoadPackageAsync(Name(TEXT("Deferred")), Log.Callback(TEXT("deferred")), nullptr, DeferredType);
    // The wait returns with the Deferred entry still queued and unfinished, while the Plain entry
    // has completed.
    WaitForAsyncLoading(DeferredType);
    EXPECT_EQ(Log.Order(), std::vector<FString>{TEXT("plain")});
    EXPECT_TRUE(IsAsyncLoadInProgress());
    ASSERT_NE(FindAsyncPackage(FName(*Name(TEXT("Deferred")))), nullptr);
    EXPECT_FALSE(FindAsyncPackage(FName(*Name(TEXT("Deferred"))))->HasFinished());

    WaitForAsyncLoading();
    EXPECT_EQ(Log.Order(), (std::vector<FString>{TEXT("plain"), TEXT("deferred")}));
    EXPECT_FALSE(IsAsyncLoadInProgress());

    // A synchronous load outside the queue's tick finishes the queue first.
    LoadPackageAsync(Name(TEXT("Queued")), Log.Callback(TEXT("queued")));
    // Queued's callback is expected to have run by the time the synchronous load returns, with the
    // queue empty.
    UPackage* SyncPackage = LoadPackage(nullptr, *Name(TEXT("Sync")), LoadFlag_None);
    ASSERT_NE(SyncPackage, nullptr);
    EXPECT_EQ(Log.CountOf(TEXT("queued")), 1);
    EXPECT_FALSE(IsAsyncLoadInProgress());
    EXPECT_NE(Thing(SyncPackage, TEXT("Thing0")), nullptr);
}

TEST_F(AsyncLoading, CallbackMayLoadSynchronouslyAndQueueMore)
{
    SaveThings(TEXT("Outer"), 1, 1);
    SaveThings(TEXT("Nested"), 1, 2);
    SaveThings(TEXT("Follow"), 1, 3);
    UPackage* NestedPackage = nullptr;
    const FString NestedName = Name(TEXT("Nested"));
    const FString FollowName = Name(TEXT("Follow"));
    int32 OuterCalls = 0;

    // The callback runs during the queue's tick and both loads synchronously and queues a new
    // request from there.
    LoadPackageAsync(Name(TEXT("Outer")),
                     FAsyncLoadCompletion::CreateLambda(
                         [&](FName, UPackage* Package)
                         {
                             ++OuterCalls;
                             EXPECT_NE(Package, nullptr);
                             NestedPackage = LoadPackage(nullptr, *NestedName, LoadFlag_None);
                             // Queued from inside a callback during the wait; the same
                             // WaitForAsyncLoading call is expected to finish it as well.
                             LoadPackageAsync(FollowName, Log.Callback(TEXT("follow")));
                         }));
    WaitForAsyncLoading();

    EXPECT_EQ(OuterCalls, 1);
    ASSERT_NE(NestedPackage, nullptr);
    EXPECT_NE(Thing(NestedPackage, TEXT("Thing0")), nullptr);
    ASSERT_EQ(Log.CountOf(TEXT("follow")), 1);
    EXPECT_NE(Thing(Log.Find(TEXT("follow"))->Package, TEXT("Thing0")), nullptr);
    EXPECT_FALSE(IsAsyncLoadInProgress());
}

TEST_F(AsyncLoading, CallbackJoiningAFinishedImportStillInTheQueueIsCalled)
{
    UPackage* Shared = MakePackage(TEXT("HeldShared"));
    UPkgLoadTestThing* SharedThing = MakeThing(Shared, TEXT("SharedThing"), 3);
    UPackage* User = MakePackage(TEXT("HeldUser"));
    for (int32 Index = 0; Index < 3; ++Index)
    {
        // Three things all refer to one object in HeldShared, so User has several exports to
        // create after its import has finished.
        MakeThing(User, *FString::Printf(TEXT("UserThing%d"), Index), Index)->Ref = SharedThing;
    }
    SaveAndRetire({Shared, User});
    FSteppingClockScope Clock;

    LoadPackageAsync(Name(TEXT("HeldUser")), Log.Callback(TEXT("user")));
    const FName SharedName(*Name(TEXT("HeldShared")));
    // Slices run until the import shows up in the queue, so that the next request joins an entry
    // that is still loading.
    for (int32 Slice = 0; Slice < 100000 && FindAsyncPackage(SharedName) == nullptr; ++Slice)
    {
        RunAsyncLoadingSlice(true, false, 0.5f);
    }
    ASSERT_NE(FindAsyncPackage(SharedName), nullptr);
    LoadPackageAsync(Name(TEXT("HeldShared")), Log.Callback(TEXT("shared")));
    // Slices run until the first callback of any request arrives.
    for (int32 Slice = 0; Slice < 100000 && Log.Calls.empty(); ++Slice)
    {
        RunAsyncLoadingSlice(true, false, 0.5f);
    }
    // Only Shared's callback has run; User is still in the queue creating its exports.
    ASSERT_EQ(Log.Order(), std::vector<FString>{TEXT("shared")});
    // The user holds the finished import until it has created its exports.
    FAsyncPackage* Held = FindAsyncPackage(SharedName);
    ASSERT_NE(Held, nullptr);
    ASSERT_TRUE(Held->HasFinished());
    // Joining an entry that has finished but is still in the queue returns that entry, and its
    // callback is expected to run once the queue moves on.
    EXPECT_EQ(LoadPackageAsync(Name(TEXT("HeldShared")), Log.Callback(TEXT("late"))), Held);

    // The slice count only has to be positive, meaning the queue emptied within the cap.
    EXPECT_GT(RunSlicesUntilEmpty(0.5f), 0);
    EXPECT_EQ(Log.CountOf(TEXT("late")), 1);
    EXPECT_EQ(Log.CountOf(TEXT("shared")), 1);
    EXPECT_EQ(Log.Find(TEXT("late"))->Package, Log.Find(TEXT("shared"))->Package);
    EXPECT_NE(Log.Find(TEXT("late"))->Package, nullptr);
}

// ---------------------------------------------------------------------------------------
// Garbage collection while packages are queued runs in a child process: the child roots every
// object that existed before, so only the scenario's own objects can be collected.

namespace
{
    // Runs in the child process; each ExpectInScenario names the check that failed, and
    // PassScenario marks success.
    void RunKeptUntilQueueEmptiesScenario()
    {
        EnsurePackageTestEnvironment();
        ScenarioContent().Mount("AsyncCollect");
        const FString FirstName = ScenarioContent().Name(TEXT("First"));
        const FString SecondName = ScenarioContent().Name(TEXT("Second"));
        for (const FString& PackageName : {FirstName, SecondName})
        {
            // The source package is named with a _Source suffix and only its file is written under
            // the real name, so the loads below can only read the file.
            UPackage* Source = CreatePackage(nullptr, *(PackageName + TEXT("_Source")));
            for (int32 Index = 0; Index < 3; ++Index)
            {
                FillPkgLoadTestThing(NewObject<UPkgLoadTestThing>(Source, UPkgLoadTestThing::StaticClass(),
                                                                   FName(*FString::Printf(TEXT("Thing%d"), Index)), RF_Public),
                                     Index);
            }
            ExpectInScenario(WriteTestPackageFile(PackageName, SaveTestPackage(Source)), "a package file was not written");
        }
        // Everything created so far is rooted, so the collections below can only free the objects
        // the loads create.
        RootExistingObjectsForScenario();

        UPackage* FirstPackage = nullptr;
        int32 FirstCalls = 0;
        LoadPackageAsync(FirstName, FAsyncLoadCompletion::CreateLambda(
                                        [&](FName, UPackage* Package)
                                        {
                                            FirstPackage = Package;
                                            ++FirstCalls;
                                        }));
        // Second has no callback; the test only needs it to stay in the queue while First
        // finishes.
        LoadPackageAsync(SecondName);
        // Installed without FSteppingClockScope and replaced by nullptr before the final wait.
        SetAsyncLoadingClock(&SteppingClock);
        for (int32 Slice = 0; Slice < 100000 && FirstCalls == 0; ++Slice)
        {
            RunAsyncLoadingSlice(true, false, 0.5f);
        }
        ExpectInScenario(FirstCalls == 1 && FirstPackage != nullptr, "the first package did not finish");
        FAsyncPackage* Second = FindAsyncPackage(FName(*SecondName));
        // Second must still be loading, otherwise the collection below would run with an empty
        // queue and prove nothing.
        ExpectInScenario(Second != nullptr && !Second->HasFinished(), "the second package is not still loading");

        UObject* FirstThing = StaticFindObjectFast(UPkgLoadTestThing::StaticClass(), FirstPackage, FName(TEXT("Thing1")));
        ExpectInScenario(FirstThing != nullptr && !FirstThing->HasAnyFlags(RF_AsyncLoading),
               "the finished package's object is missing or still marked as loading");
        // Weak pointers watch the objects without keeping them alive, so they show what each
        // collection freed.
        const FWeakObjectPtr WeakFirstPackage(FirstPackage);
        const FWeakObjectPtr WeakFirstThing(FirstThing);
        TArray<FWeakObjectPtr> SecondObjects;
        if (ULinkerLoad* Linker = Second->GetLinker())
        {
            for (const FExportRecord& Export : Linker->ExportMap)
            {
                if (Export.Object != nullptr)
                {
                    ExpectInScenario(Export.Object->HasAnyFlags(RF_AsyncLoading), "an object of the loading package lacks the loading flag");
                    SecondObjects.Add(FWeakObjectPtr(Export.Object));
                }
            }
        }

        // Collected while Second is still queued: neither First's finished objects nor Second's
        // half-loaded exports are expected to be freed.
        CollectGarbage(RF_Standalone, true);
        ExpectInScenario(WeakFirstThing.IsValid() && WeakFirstPackage.IsValid(), "an object was collected while the queue was not empty");
        for (const FWeakObjectPtr& Weak : SecondObjects)
        {
            ExpectInScenario(Weak.IsValid(), "an object of the loading package was collected");
        }

        SetAsyncLoadingClock(nullptr);
        WaitForAsyncLoading();
        ExpectInScenario(!IsAsyncLoadInProgress(), "the queue did not empty");
        // With the queue empty the same collection is expected to free First's thing, which
        // nothing roots.
        CollectGarbage(RF_Standalone, true);
        ExpectInScenario(!WeakFirstThing.IsValid(true), "the object was still held after the queue emptied");

        PassScenario();
    }
}

TEST(AsyncLoadingCollection, ObjectsCreatedWhileLoadingAreKeptUntilTheQueueEmpties)
{
    const FThreadsafeDeathTestStyle Style;
    // The test passes only if the scenario, run in a child process, exits with code 0.
    EXPECT_EXIT(RunKeptUntilQueueEmptiesScenario(), testing::ExitedWithCode(0), "");
}
