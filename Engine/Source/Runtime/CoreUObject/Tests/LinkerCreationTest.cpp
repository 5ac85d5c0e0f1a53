// Linker creation from the asynchronous reader and from a preloaded file, and bulk data read
// through the linker after its exports were loaded.
#include "PackageLoadFixtures.h"
#include "PackageTestSupport.h"

#include "Serialization/AsyncIOSystem.h"
#include "Serialization/BufferReader.h"
#include "UObject/Linker.h"
#include "UObject/LoadFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    class LinkerCreation : public FContentRootTest
    {
    protected:
        LinkerCreation() : FContentRootTest("LinkerCreation") {}

        void TearDown() override
        {
            for (UPackage* Package : Packages)
            {
                ResetPackageLoaders(Package);
                if (ULinkerLoad* InCreation = GetLinkersInCreation().FindRef(Package))
                {
                    InCreation->Detach();
                }
            }
            FContentRootTest::TearDown();
        }

        // Writes Bytes as the file of the long name Short and returns the file's name.
        FString WriteAs(const TCHAR* Short, const std::vector<uint8>& Bytes)
        {
            EXPECT_TRUE(WriteTestPackageFile(Name(Short), Bytes));
            FString Filename;
            EXPECT_TRUE(FPackageName::DoesPackageExist(Name(Short), nullptr, &Filename));
            return Filename;
        }
    };

    // A package whose name map alone is larger than the reader's first buffered range.
    FTestPackage ManyNamesPackage(int32 ExtraNames)
    {
        FTestPackage P;
        P.Names = {"None", "/Script/CoreUObject", "Package", "Class", "Thing"};
        for (int32 Index = 0; Index < ExtraNames; ++Index)
        {
            P.Names.push_back("LongEnoughNameForTheHeader_" + std::to_string(Index));
        }
        P.Exports.resize(1);
        P.Exports[0].ObjectName = 4;
        P.Exports[0].Data = {1, 2, 3};
        return P;
    }
}

TEST_F(LinkerCreation, NameMapWaitsForTheBufferedHeader)
{
    const FTestPackage Description = ManyNamesPackage(2000);
    ASSERT_GT(LayoutTestPackage(Description).HeaderSize, 2 * 32768);
    const FString File = WriteAs(TEXT("ManyNames"), WriteTestPackage(Description));
    UPackage* Package = MakePackage(TEXT("ManyNamesTarget"));
    ULinkerLoad* Linker = ULinkerLoad::CreateLinkerAsync(Package, *File, LoadFlag_Async);
    ASSERT_NE(Linker, nullptr);

    // The first range is requested and not there yet.
    EXPECT_EQ(Linker->Tick(1000.0f, true, false), LINKER_TimedOut);
    ASSERT_TRUE(Linker->HasLoader());
    EXPECT_FALSE(Linker->bSummaryRead);
    // A read through the reader waits for its outstanding request.
    uint8 FirstByte = 0;
    Linker->Loader->Seek(0);
    Linker->Loader->Serialize(&FirstByte, 1);
    Linker->Loader->Seek(0);
    ASSERT_FALSE(Linker->Loader->HasError());

    // The summary is read; the header behind it is requested and no name is read yet.
    EXPECT_EQ(Linker->Tick(1000.0f, true, false), LINKER_TimedOut);
    EXPECT_TRUE(Linker->bSummaryRead);
    EXPECT_EQ(Linker->NamesRead, 0);
    EXPECT_EQ(Linker->NameMap.Num(), 0);
    EXPECT_TRUE(GetLinkersInCreation().Contains(Package));

    EXPECT_EQ(Linker->Tick(0.0f, false, false), LINKER_Loaded);
    ASSERT_EQ(Linker->NameMap.Num(), int32(Description.Names.size()));
    EXPECT_EQ(Linker->NameMap.Last().ToString(), FString(TEXT("LongEnoughNameForTheHeader_1999")));
    EXPECT_EQ(Linker->ExportMap.Num(), 1);
    EXPECT_EQ(GetLinkerMap().FindRef(Package), Linker);
}

TEST_F(LinkerCreation, PreloadedFileIsReadFromItsBuffer)
{
    const FTestPackage Description = ManyNamesPackage(3);
    const FString File = WriteAs(TEXT("Preloaded"), WriteTestPackage(Description));
    ULinkerLoad::PreloadFileForAsyncLoad(*Name(TEXT("Preloaded")));
    FAsyncIOSystem::Get().WaitAndCloseHandles();
    // The file on disk no longer is a package: only the preloaded bytes are.
    {
        std::ofstream Out(std::filesystem::path(Content.Folder / "Preloaded.vasset"), std::ios::binary | std::ios::trunc);
        Out << "not a package any more";
    }

    UPackage* Package = MakePackage(TEXT("PreloadedTarget"));
    ULinkerLoad* Linker = ULinkerLoad::CreateLinker(Package, *File, LoadFlag_Async);
    ASSERT_NE(Linker, nullptr);
    EXPECT_NE(dynamic_cast<FBufferReader*>(Linker->Loader), nullptr);
    ASSERT_EQ(Linker->NameMap.Num(), int32(Description.Names.size()));
    EXPECT_EQ(Linker->NameMap.Last().ToString(), FString(TEXT("LongEnoughNameForTheHeader_2")));
    ASSERT_EQ(Linker->ExportMap.Num(), 1);
    Linker->Seek(Linker->ExportMap[0].DataOffset);
    uint8 Data[3] = {};
    Linker->Serialize(Data, 3);
    EXPECT_FALSE(Linker->HasError());
    EXPECT_EQ(Data[2], 3);

    // The preloaded bytes served one linker; the next one reads the file as it is now.
    UPackage* Other = MakePackage(TEXT("PreloadedOther"));
    EXPECT_EQ(ULinkerLoad::CreateLinker(Other, *File, LoadFlag_None), nullptr);
}

TEST_F(LinkerCreation, EndOfFilePayloadIsReadThroughTheLinkerAfterTheLoad)
{
    UPackage* Source = MakePackage(TEXT("TailSource"));
    UPkgLoadTestBulk* Bulk = NewObject<UPkgLoadTestBulk>(Source, UPkgLoadTestBulk::StaticClass(), FName(TEXT("Tail")), RF_Public);
    FillPkgLoadTestBulk(Bulk, 0, 9, false);
    FTestPackage Description;
    ASSERT_TRUE(BuildTestPackage(Source, {}, Description));
    ASSERT_EQ(Description.Exports.size(), 1u);
    // An empty payload's record closes the data; point it into an end-of-file area.
    const std::vector<uint8> Payload = {21, 22, 23, 24, 25, 26};
    Description.BulkData = {0xEE, 0xEE};
    Description.BulkData.insert(Description.BulkData.end(), Payload.begin(), Payload.end());
    Description.bKeepBulkDataOffset = false;
    ASSERT_TRUE(PointClosingBulkRecordAtEnd(Description.Exports[0].Data, uint32(Payload.size()), 2));
    const FString File = WriteAs(TEXT("Tail"), WriteTestPackage(Description));

    UPackage* Package = MakePackage(TEXT("TailTarget"));
    ULinkerLoad* Linker = ULinkerLoad::CreateLinker(Package, *File, LoadFlag_MemoryReader);
    ASSERT_NE(Linker, nullptr);
    OpenLoadScope();
    Linker->LoadAllExports(true);
    CloseLoadScope();
    UPkgLoadTestBulk* Loaded = FindObject<UPkgLoadTestBulk>(Package, TEXT("Tail"));
    ASSERT_NE(Loaded, nullptr);
    EXPECT_EQ(Loaded->Marker, Bulk->Marker);
    EXPECT_FALSE(Loaded->Payload.IsLoaded());

    // With the file gone, the bytes can only come through the linker's reader.
    std::filesystem::remove(Content.Folder / "Tail.vasset");
    void* Copy = nullptr;
    ASSERT_TRUE(Loaded->Payload.GetCopy(&Copy, true));
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(std::vector<uint8>(static_cast<uint8*>(Copy), static_cast<uint8*>(Copy) + Payload.size()), Payload);
    FMemory::Free(Copy);
    EXPECT_FALSE(Loaded->Payload.IsLoaded());

    // Once the linker let go of its reader there is nothing left to read from.
    Linker->DetachLoader();
    Copy = nullptr;
    EXPECT_FALSE(Loaded->Payload.GetCopy(&Copy, true));
    EXPECT_EQ(Copy, nullptr);
}
