// Damaged package files whose numbers would push the loader's arithmetic out of range: each
// must fail its own record or load without touching memory it does not own.
#include "PackageLoadFixtures.h"

#include "Containers/StringConv.h"
#include "Misc/CommandLine.h"
#include "UObject/LoadFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    FString ToText(const std::string& Text)
    {
        return FString(FUtf8ToWide(Text.c_str()).Get());
    }

    class PackageHardening : public testing::Test
    {
    protected:
        void SetUp() override
        {
            if (!FCommandLine::IsInitialized())
            {
                FCommandLine::Set(TEXT(""));
            }
            EnsurePackageLoadTestClasses();
            static int32 Counter = 0;
            const std::string Unique = std::to_string(getpid()) + "_" + std::to_string(++Counter);
            const char* UserRoot = std::getenv("VT_USER_ROOT");
            const std::filesystem::path Base = UserRoot && *UserRoot ? std::filesystem::path(UserRoot) : std::filesystem::temp_directory_path();
            Folder = Base / ("pkgharden_" + Unique);
            std::filesystem::create_directories(Folder);
            Root = ToText("/PkgHarden" + Unique);
            FPackageName::MountContentRoot(Root + TEXT("/"), ToText(Folder.string()) + TEXT("/"));
        }

        void TearDown() override
        {
            for (UPackage* Package : Packages)
            {
                ResetPackageLoaders(Package);
            }
            for (UPackage* Package : Packages)
            {
                static int32 Counter = 0;
                SetNameAndOuter(Package, FName(*FString::Printf(TEXT("/Temp/PkgHardenRetired_%d"), ++Counter)), nullptr);
            }
            std::error_code Ignored;
            std::filesystem::remove_all(Folder, Ignored);
        }

        FString Name(const TCHAR* Short) const { return Root + TEXT("/") + Short; }

        UPackage* MakePackage(const TCHAR* Short)
        {
            UPackage* Package = CreatePackage(nullptr, *Name(Short));
            Packages.push_back(Package);
            return Package;
        }

        UPackage* Load(const TCHAR* Short)
        {
            UPackage* Package = LoadPackage(nullptr, *Name(Short), LoadFlag_NoWarn | LoadFlag_Quiet);
            if (Package) Packages.push_back(Package);
            return Package;
        }

        std::filesystem::path Folder;
        FString Root;
        std::vector<UPackage*> Packages;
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
    std::vector<uint8>& Data = Description.Exports[0].Data;
    // An empty payload's record closes the data: flags, count, size on disk, offset.
    ASSERT_GE(Data.size(), 20u);
    const size_t RecordAt = Data.size() - 20;
    auto Put = [&](size_t At, uint64 Value, int32 Size) {
        for (int32 Index = 0; Index < Size; ++Index)
        {
            Data[At + size_t(Index)] = uint8(Value >> (Index * 8));
        }
    };
    const uint32 PayloadSize = 9;
    Description.BulkData.assign(3 + PayloadSize, 0x5A);
    Put(RecordAt, BulkFlag_PayloadAtEnd, 4);
    Put(RecordAt + 4, PayloadSize, 4);
    Put(RecordAt + 8, PayloadSize, 4);
    Put(RecordAt + 12, 3, 8);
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
