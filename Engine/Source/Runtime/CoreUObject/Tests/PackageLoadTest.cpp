// End to end: objects built in memory are saved as a package file, and loading that file by
// its long package name gives back objects with the same properties, references, payloads.
#include "PackageLoadFixtures.h"
#include "PackageTestSupport.h"

#include "UObject/Class.h"
#include "UObject/LoadFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // Each test gets a content root of its own, mounted on a fresh folder.
    class PackageLoad : public FContentRootTest
    {
    protected:
        // Each test in this fixture runs under the content root that FContentRootTest sets up for
        // the "PkgLoad" tag; short names given to Name() and Load() below are resolved under it.
        PackageLoad() : FContentRootTest("PkgLoad") {}

        template <class T>
        T* Make(UObject* Outer, const TCHAR* ObjectName)
        {
            // The object is made with the class's own StaticClass, the given name and RF_Public,
            // so each test can look it up again by that same name in the loaded package.
            return NewObject<T>(Outer, T::StaticClass(), FName(ObjectName), RF_Public);
        }

        // Saves Source and writes it as the file of the long name AsShort.
        void SaveAs(UPackage* Source, const TCHAR* AsShort, const FTestSaveOptions& Options = {})
        {
            // An empty byte vector counts as a failed save. These ASSERTs return only from SaveAs,
            // not from the calling test, so a failure here shows up again when the following Load
            // or Find hits its own ASSERT_NE.
            const std::vector<uint8> Bytes = SaveTestPackage(Source, Options);
            ASSERT_FALSE(Bytes.empty());
            ASSERT_TRUE(WriteTestPackageFile(Name(AsShort), Bytes));
        }

        template <class T>
        T* Find(UObject* Outer, const TCHAR* ObjectName)
        {
            // The lookup is by direct outer: "Inner" is looked up under LoadedFirst, not under the
            // package.
            return FindObject<T>(Outer, ObjectName);
        }

        // Out of the way under a name no test loads.
        static void Retire(UPackage* Package) { RetireTestPackage(Package); }

        // Compares only the value properties. Ref and Refs are left out because after a load they
        // point at different objects; each test checks them on its own. Floats are compared
        // exactly, since a save followed by a load is expected to give back the same bits. The
        // ASSERT on Actual returns from this helper only.
        static void ExpectSameProperties(const UPkgLoadTestThing* Expected, const UPkgLoadTestThing* Actual)
        {
            ASSERT_NE(Actual, nullptr);
            EXPECT_EQ(Actual->Count, Expected->Count);
            EXPECT_EQ(Actual->Ratio, Expected->Ratio);
            EXPECT_EQ(Actual->bEnabled, Expected->bEnabled);
            EXPECT_EQ(Actual->bVisible, Expected->bVisible);
            EXPECT_EQ(Actual->Label, Expected->Label);
            EXPECT_EQ(Actual->Tag, Expected->Tag);
            EXPECT_EQ(Actual->Values, Expected->Values);
            EXPECT_EQ(Actual->Words, Expected->Words);
            EXPECT_EQ(Actual->Point.X, Expected->Point.X);
            EXPECT_EQ(Actual->Point.Y, Expected->Point.Y);
            EXPECT_EQ(Actual->Point.Label, Expected->Point.Label);
        }
    };
}

TEST_F(PackageLoad, PropertiesAndReferencesSurviveEveryStoredForm)
{
    // Other stays in memory under its own name, so the import written for Second->Ref is expected
    // to resolve to this very Outside object (checked at the end of the loop).
    UPackage* Other = MakePackage(TEXT("Other"));
    UPkgLoadTestThing* Outside = Make<UPkgLoadTestThing>(Other, TEXT("Outside"));

    UPackage* Source = MakePackage(TEXT("Source"));
    UPkgLoadTestThing* First = Make<UPkgLoadTestThing>(Source, TEXT("First"));
    UPkgLoadTestThing* Second = Make<UPkgLoadTestThing>(Source, TEXT("Second"));
    UPkgLoadTestThing* Inner = Make<UPkgLoadTestThing>(First, TEXT("Inner"));
    FillPkgLoadTestThing(First, 1);
    FillPkgLoadTestThing(Second, 2);
    FillPkgLoadTestThing(Inner, 5);
    First->Ref = Second;
    Second->Ref = Outside;
    // One array mixes an inner export, an import, a null entry and a self reference, so each kind
    // of reference is checked along with its position in the array.
    First->Refs = {Inner, Outside, nullptr, First};
    Inner->Ref = First;

    // Each case saves the same Source again under its own short name, so every stored form is a
    // separate file. The compressed cases use small chunk sizes, which split the header and the
    // data across chunk borders.
    const struct
    {
        const TCHAR* Short;
        FTestSaveOptions Options;
    } Cases[] = {
        {TEXT("HostOrder"), {}},
        {TEXT("Swapped"), {true, false, 0, 0x20000}},
        // Small chunks: the header and the data span several of them.
        {TEXT("Compressed"), {false, true, 0, 200}},
        {TEXT("SwappedCompressed"), {true, true, 0, 333}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << ToTestUtf8(Case.Short));
        SaveAs(Source, Case.Short, Case.Options);
        UPackage* Package = Load(Case.Short);
        ASSERT_NE(Package, nullptr);
        // A loaded package equal to Source would mean the in-memory package was returned instead
        // of one read from the file.
        ASSERT_NE(Package, Source);

        UPkgLoadTestThing* LoadedFirst = Find<UPkgLoadTestThing>(Package, TEXT("First"));
        UPkgLoadTestThing* LoadedSecond = Find<UPkgLoadTestThing>(Package, TEXT("Second"));
        ASSERT_NE(LoadedFirst, nullptr);
        ASSERT_NE(LoadedSecond, nullptr);
        UPkgLoadTestThing* LoadedInner = Find<UPkgLoadTestThing>(LoadedFirst, TEXT("Inner"));
        ASSERT_NE(LoadedInner, nullptr);
        // The outer chain has to be rebuilt from the file: Inner must come back under First, not
        // directly under the package.
        EXPECT_EQ(LoadedInner->GetOuter(), LoadedFirst);
        ExpectSameProperties(First, LoadedFirst);
        ExpectSameProperties(Second, LoadedSecond);
        ExpectSameProperties(Inner, LoadedInner);

        // Exports refer to the loaded objects, imports to the objects of the other package.
        EXPECT_EQ(LoadedFirst->Ref, LoadedSecond);
        // Identity with Outside, not just equal properties, shows the import was resolved to the
        // object already in memory rather than to a copy.
        EXPECT_EQ(LoadedSecond->Ref, Outside);
        EXPECT_EQ(LoadedInner->Ref, LoadedFirst);
        ASSERT_EQ(LoadedFirst->Refs.Num(), 4);
        EXPECT_EQ(LoadedFirst->Refs[0], LoadedInner);
        EXPECT_EQ(LoadedFirst->Refs[1], Outside);
        EXPECT_EQ(LoadedFirst->Refs[2], nullptr);
        EXPECT_EQ(LoadedFirst->Refs[3], LoadedFirst);
    }
}

// The object is never filled, so the save holds only default values. bVisible defaults to true,
// which catches a load that resets booleans to false instead of keeping the class defaults.
TEST_F(PackageLoad, DefaultValuedObjectLoadsWithItsDefaults)
{
    UPackage* Source = MakePackage(TEXT("DefaultsSource"));
    Make<UPkgLoadTestThing>(Source, TEXT("Plain"));
    SaveAs(Source, TEXT("Defaults"));
    UPackage* Package = Load(TEXT("Defaults"));
    ASSERT_NE(Package, nullptr);
    UPkgLoadTestThing* Plain = Find<UPkgLoadTestThing>(Package, TEXT("Plain"));
    ASSERT_NE(Plain, nullptr);
    const UPkgLoadTestThing* Defaults = UPkgLoadTestThing::StaticClass()->GetDefaultObject<UPkgLoadTestThing>();
    ExpectSameProperties(Defaults, Plain);
    EXPECT_TRUE(Plain->bVisible);
    EXPECT_EQ(Plain->Ref, nullptr);
}

// Both packages are retired after saving, so loading User has to follow its imports to Shared's
// file and load it too. That second package is never passed to Load(), so it is added to Packages
// here.
TEST_F(PackageLoad, ImportFromAnotherPackageFileLoadsThatFile)
{
    UPackage* Shared = MakePackage(TEXT("Shared"));
    UPkgLoadTestThing* SharedThing = Make<UPkgLoadTestThing>(Shared, TEXT("SharedThing"));
    UPkgLoadTestThing* SharedInner = Make<UPkgLoadTestThing>(SharedThing, TEXT("Deep"));
    FillPkgLoadTestThing(SharedThing, 8);
    FillPkgLoadTestThing(SharedInner, 9);

    UPackage* User = MakePackage(TEXT("User"));
    UPkgLoadTestThing* UserThing = Make<UPkgLoadTestThing>(User, TEXT("UserThing"));
    UserThing->Ref = SharedThing;
    UserThing->Refs = {SharedInner};

    SaveAs(Shared, TEXT("Shared"));
    SaveAs(User, TEXT("User"));
    // Neither package stays in memory under its name: both come from their files.
    Retire(Shared);
    Retire(User);

    UPackage* LoadedUser = Load(TEXT("User"));
    ASSERT_NE(LoadedUser, nullptr);
    UPkgLoadTestThing* LoadedThing = Find<UPkgLoadTestThing>(LoadedUser, TEXT("UserThing"));
    ASSERT_NE(LoadedThing, nullptr);
    UPackage* LoadedShared = FindPackageByName(nullptr, *Name(TEXT("Shared")));
    ASSERT_NE(LoadedShared, nullptr);
    Packages.push_back(LoadedShared);

    UPkgLoadTestThing* Imported = Cast<UPkgLoadTestThing>(LoadedThing->Ref);
    ASSERT_NE(Imported, nullptr);
    // The import must resolve to a newly loaded object, not to the retired original still held in
    // memory.
    EXPECT_NE(Imported, SharedThing);
    EXPECT_EQ(Imported->GetOutermost(), LoadedShared);
    ExpectSameProperties(SharedThing, Imported);
    ASSERT_EQ(LoadedThing->Refs.Num(), 1);
    UPkgLoadTestThing* ImportedInner = Cast<UPkgLoadTestThing>(LoadedThing->Refs[0]);
    ASSERT_NE(ImportedInner, nullptr);
    // The import of an inner object brings its outer along: Deep comes back under the imported
    // SharedThing.
    EXPECT_EQ(ImportedInner->GetOuter(), Imported);
    ExpectSameProperties(SharedInner, ImportedInner);
}

TEST_F(PackageLoad, BulkDataInlineAndCompressed)
{
    UPackage* Source = MakePackage(TEXT("BulkSource"));
    UPkgLoadTestBulk* Plain = Make<UPkgLoadTestBulk>(Source, TEXT("Plain"));
    UPkgLoadTestBulk* Packed = Make<UPkgLoadTestBulk>(Source, TEXT("Packed"));
    UPkgLoadTestBulk* Empty = Make<UPkgLoadTestBulk>(Source, TEXT("Empty"));
    // Plain is uncompressed, Packed is compressed and Empty has zero bytes. The reference bytes
    // are read before any save so each case can compare against them.
    FillPkgLoadTestBulk(Plain, 1000, 3, false);
    FillPkgLoadTestBulk(Packed, 5000, 4, true);
    FillPkgLoadTestBulk(Empty, 0, 5, false);
    const std::vector<uint8> PlainBytes = ReadPkgLoadTestBulk(Plain);
    const std::vector<uint8> PackedBytes = ReadPkgLoadTestBulk(Packed);
    ASSERT_EQ(PlainBytes.size(), 1000u);
    ASSERT_EQ(PackedBytes.size(), 5000u);

    // bLazy means the payload is expected to still be unread right after the load.
    // PackageFlag_NoLazyLoad forces an eager read, and every compressed package is expected to
    // load eagerly whatever its flags.
    const struct
    {
        const TCHAR* Short;
        FTestSaveOptions Options;
        bool bLazy;
    } Cases[] = {
        // Payloads stay on disk until the first lock reads them from the file.
        {TEXT("Lazy"), {}, true},
        {TEXT("LazySwapped"), {true, false, 0, 0x20000}, true},
        {TEXT("Eager"), {false, false, PackageFlag_NoLazyLoad, 0x20000}, false},
        // Inline payloads of a compressed package are read with the object.
        {TEXT("CompressedPackage"), {false, true, PackageFlag_NoLazyLoad, 1024}, false},
        {TEXT("CompressedSwapped"), {true, true, PackageFlag_NoLazyLoad, 1024}, false},
        // The file holds compressed chunks where the payloads' positions lie in the
        // uncompressed data: they are read with the object even when lazy loading is allowed.
        {TEXT("CompressedLazyAllowed"), {false, true, 0, 1024}, false},
        {TEXT("CompressedSwappedLazyAllowed"), {true, true, 0, 1024}, false},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << ToTestUtf8(Case.Short));
        SaveAs(Source, Case.Short, Case.Options);
        UPackage* Package = Load(Case.Short);
        ASSERT_NE(Package, nullptr);
        UPkgLoadTestBulk* LoadedPlain = Find<UPkgLoadTestBulk>(Package, TEXT("Plain"));
        UPkgLoadTestBulk* LoadedPacked = Find<UPkgLoadTestBulk>(Package, TEXT("Packed"));
        UPkgLoadTestBulk* LoadedEmpty = Find<UPkgLoadTestBulk>(Package, TEXT("Empty"));
        ASSERT_NE(LoadedPlain, nullptr);
        ASSERT_NE(LoadedPacked, nullptr);
        ASSERT_NE(LoadedEmpty, nullptr);
        EXPECT_EQ(LoadedPlain->Marker, Plain->Marker);
        EXPECT_EQ(LoadedPacked->Marker, Packed->Marker);
        // This is the check that tells the lazy cases from the eager ones; for a lazy payload, the
        // ReadPkgLoadTestBulk call below makes the deferred read from the file.
        EXPECT_EQ(LoadedPlain->Payload.IsLoaded(), !Case.bLazy);
        EXPECT_EQ(LoadedPlain->Payload.IsStoredCompressed(), false);
        EXPECT_EQ(LoadedPacked->Payload.IsStoredCompressed(), true);
        EXPECT_EQ(LoadedPlain->Payload.GetElementCount(), 1000);
        // A zero-sized payload must still load and report zero elements.
        EXPECT_EQ(LoadedEmpty->Payload.GetElementCount(), 0);
        EXPECT_EQ(ReadPkgLoadTestBulk(LoadedPlain), PlainBytes);
        EXPECT_EQ(ReadPkgLoadTestBulk(LoadedPacked), PackedBytes);
    }
}

TEST_F(PackageLoad, BulkDataAtTheEndOfTheFile)
{
    // The saver keeps payloads inline; the end-of-file area is written by hand: the object's
    // data is its saved form with the record pointing into that area.
    UPackage* Source = MakePackage(TEXT("EndSource"));
    UPkgLoadTestBulk* Bulk = Make<UPkgLoadTestBulk>(Source, TEXT("Tail"));
    FillPkgLoadTestBulk(Bulk, 0, 6, false);

    const struct
    {
        const TCHAR* Short;
        bool bSwapped;
        bool bCompressed;
        uint32 ExtraFlags;
        bool bLazy;
    } Cases[] = {
        {TEXT("End"), false, false, 0, true},
        {TEXT("EndSwapped"), true, false, 0, true},
        {TEXT("EndEager"), false, false, PackageFlag_NoLazyLoad, false},
        // Behind the compressed chunks: the area's offset is a position in the file itself.
        {TEXT("EndCompressed"), false, true, 0, true},
        {TEXT("EndCompressedSwapped"), true, true, 0, true},
        {TEXT("EndCompressedEager"), false, true, PackageFlag_NoLazyLoad, false},
        {TEXT("EndCompressedSwappedEager"), true, true, PackageFlag_NoLazyLoad, false},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << ToTestUtf8(Case.Short));
        const bool bSwapped = Case.bSwapped;
        FTestSaveOptions Options;
        Options.bSwapped = bSwapped;
        Options.bCompressed = Case.bCompressed;
        Options.ExtraPackageFlags = Case.ExtraFlags;
        Options.CompressionChunkSize = 64;
        FTestPackage Description;
        // BuildTestPackage gives an editable description in place of finished bytes, so the data
        // can be changed before WriteTestPackage lays out the file.
        ASSERT_TRUE(BuildTestPackage(Source, Options, Description));
        // Exactly one export, so Exports[0] is Tail.
        ASSERT_EQ(Description.Exports.size(), 1u);
        // An empty payload's record closes the data; point it into an end-of-file area (the
        // offset is relative to the area's start).
        const std::vector<uint8> Payload = {9, 8, 7, 6, 5, 4, 3, 2, 1};
        // Three 0xEE filler bytes come before the payload, so the area holds EE EE EE 09 08 07 06
        // 05 04 03 02 01. The record gets size 9 and offset 3, and a reader that ignored the
        // offset would return the filler and fail the comparison below.
        Description.BulkData = {0xEE, 0xEE, 0xEE};
        Description.BulkData.insert(Description.BulkData.end(), Payload.begin(), Payload.end());
        // The record is rewritten in the same byte order the package is saved in, so the swapped
        // cases get swapped fields.
        ASSERT_TRUE(PointClosingBulkRecordAtEnd(Description.Exports[0].Data, uint32(Payload.size()), 3, bSwapped));
        Description.bKeepBulkDataOffset = false;

        ASSERT_TRUE(WriteTestPackageFile(Name(Case.Short), WriteTestPackage(Description)));
        UPackage* Package = Load(Case.Short);
        ASSERT_NE(Package, nullptr);
        UPkgLoadTestBulk* Loaded = Find<UPkgLoadTestBulk>(Package, TEXT("Tail"));
        ASSERT_NE(Loaded, nullptr);
        EXPECT_EQ(Loaded->Marker, Bulk->Marker);
        EXPECT_EQ(Loaded->Payload.IsLoaded(), !Case.bLazy);
        EXPECT_EQ(ReadPkgLoadTestBulk(Loaded), Payload);
    }
}

// The damaged cases keep the valid data offset from the layout and pair it with an oversized or
// negative size, or they use a negative or far-out offset with a small size.
TEST_F(PackageLoad, ExportDataOutsideTheFileRefusesThePackage)
{
    UPackage* Source = MakePackage(TEXT("DamagedSource"));
    UPkgLoadTestThing* Thing = Make<UPkgLoadTestThing>(Source, TEXT("Thing"));
    FillPkgLoadTestThing(Thing, 2);
    FTestPackage Description;
    ASSERT_TRUE(BuildTestPackage(Source, {}, Description));
    ASSERT_EQ(Description.Exports.size(), 1u);
    const int32 DataOffset = LayoutTestPackage(Description).DataOffsets[0];

    const struct
    {
        const TCHAR* Short;
        int32 DataOffset;
        int32 DataSize;
    } Cases[] = {
        {TEXT("SizeBeyondFile"), DataOffset, 0x7FFFFF00},
        {TEXT("NegativeSize"), DataOffset, -8},
        {TEXT("NegativeOffset"), -4, 16},
        {TEXT("OffsetBeyondFile"), 0x7FFFFFF0, 16},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << ToTestUtf8(Case.Short));
        // Each case starts from a fresh copy of the good description so damage does not build up
        // across cases. bKeepDataFields is set so the offset and size set by hand are the ones
        // written.
        FTestPackage Damaged = Description;
        Damaged.Exports[0].bKeepDataFields = true;
        Damaged.Exports[0].DataOffset = Case.DataOffset;
        Damaged.Exports[0].DataSize = Case.DataSize;
        ASSERT_TRUE(WriteTestPackageFile(Name(Case.Short), WriteTestPackage(Damaged)));
        // Warnings are silenced because a refusal is the expected result. Both a null package and
        // a package without the Thing export count as refusing it.
        UPackage* Package = Load(Case.Short, LoadFlag_NoWarn | LoadFlag_Quiet);
        EXPECT_TRUE(Package == nullptr || Find<UPkgLoadTestThing>(Package, TEXT("Thing")) == nullptr);
    }
}
