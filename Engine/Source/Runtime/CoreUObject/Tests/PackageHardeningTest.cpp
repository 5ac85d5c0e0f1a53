// Damaged package files whose numbers would push the loader's arithmetic out of range: each
// must fail its own record or load without touching memory it does not own.
#include "PackageLoadFixtures.h"
#include "PackageTestSupport.h"

#include "Containers/StringConv.h"
#include "UObject/LoadFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
    class PackageHardening : public FContentRootTest
    {
    protected:
        PackageHardening() : FContentRootTest("PkgHarden") {}

        UPackage* Load(const TCHAR* Short) { return FContentRootTest::Load(Short, LoadFlag_NoWarn | LoadFlag_Quiet); }
    };
}

// The record's offset into the end-of-file area and the area's start both come from the file;
// their sum must stay a position in the file. A sum that overflows or turns negative fails the
// record at load time instead of leaving a payload that can never be read.
TEST_F(PackageHardening, BulkDataAreaStartThatPushesTheOffsetOutOfRangeFailsTheRecord)
{
    UPackage* Source = MakePackage(TEXT("BulkSource"));
    UPkgLoadTestBulk* Bulk = NewObject<UPkgLoadTestBulk>(Source, UPkgLoadTestBulk::StaticClass(), FName(TEXT("Tail")), RF_Public);
    FillPkgLoadTestBulk(Bulk, 0, 6, false);
    FTestPackage Description;
    ASSERT_TRUE(BuildTestPackage(Source, {}, Description));
    ASSERT_EQ(Description.Exports.size(), 1u);
    // An empty payload's record closes the data; point it into an end-of-file area.
    const uint32 PayloadSize = 9;
    Description.BulkData.assign(3 + PayloadSize, 0x5A);
    ASSERT_TRUE(PointClosingBulkRecordAtEnd(Description.Exports[0].Data, PayloadSize, 3));
    Description.bKeepBulkDataOffset = true;

    const struct
    {
        const TCHAR* Short;
        int64 AreaStart;
    } Cases[] = {
        {TEXT("AreaStartOverflows"), INT64_MAX - 1},
        {TEXT("AreaStartNegative"), -100},
        {TEXT("AreaStartMostNegative"), INT64_MIN},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << FWideToUtf8(Case.Short, int32(std::char_traits<TCHAR>::length(Case.Short)), 0).Get());
        FTestPackage Damaged = Description;
        Damaged.BulkDataOffset = Case.AreaStart;
        ASSERT_TRUE(WriteTestPackageFile(Name(Case.Short), WriteTestPackage(Damaged)));
        // Only the object's own data fails: the package and the object are still there.
        UPackage* Package = Load(Case.Short);
        ASSERT_NE(Package, nullptr);
        UPkgLoadTestBulk* Loaded = FindObject<UPkgLoadTestBulk>(Package, TEXT("Tail"));
        ASSERT_NE(Loaded, nullptr);
        EXPECT_EQ(Loaded->Payload.GetElementCount(), 0);
        EXPECT_TRUE(ReadPkgLoadTestBulk(Loaded).empty());
    }
}
