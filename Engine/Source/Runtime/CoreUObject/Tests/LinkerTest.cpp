#include "PackageTestSupport.h"
#include "PackageWriter.h"

#include "HAL/OutputDevices.h"
#include "Misc/LogRedirector.h"
#include "UObject/AsyncFileArchive.h"
#include "UObject/Linker.h"
#include "UObject/LoadFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace
{
    // A package with a package import, a class import inside it, an object import inside that
    // and one inside the package, and two exports (Top, and Sub inside Top).
    FTestPackage SamplePackage()
    {
        FTestPackage P;
        P.Names = {"None", "/Script/CoreUObject", "Package", "/Game/Other", "Class", "Thing", "Outer", "Inner",
                   "Direct", "Top", "Sub"};
        P.Imports = {
            {1, 2, 0, 3},   // 0: Package /Game/Other
            {1, 4, -1, 5},  // 1: Class /Game/Other.Thing
            {3, 5, -1, 6},  // 2: Thing /Game/Other.Outer
            {3, 5, -3, 7},  // 3: Thing /Game/Other.Outer:Inner
            {3, 5, -1, 8},  // 4: Thing /Game/Other.Direct
        };
        P.Exports.resize(2);
        P.Exports[0].ClassRef = -2;
        P.Exports[0].ObjectName = 9;
        P.Exports[0].Data = {1, 2, 3, 4};
        P.Exports[1].ClassRef = -2;
        P.Exports[1].OuterRef = 1;
        P.Exports[1].ObjectName = 10;
        P.Exports[1].Data = {5, 6};
        return P;
    }

    class Linker : public testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            EnsureObjectSystemStarted();
        }

        void SetUp() override
        {
            Content.MakeFolder("LinkerTest");
        }

        void TearDown() override
        {
            for (UPackage* Package : Packages)
            {
                Release(Package);
            }
            Content.RemoveFolder();
        }

        // Detaches whatever linker the package has, finished or in creation.
        static void Release(UPackage* Package)
        {
            if (ULinkerLoad* const* Found = GetLinkerMap().Find(Package))
            {
                (*Found)->Detach();
            }
            if (ULinkerLoad* const* Found = GetLinkersInCreation().Find(Package))
            {
                (*Found)->Detach();
            }
        }

        UPackage* MakePackage()
        {
            UPackage* Package = CreatePackage(nullptr, *ToTestText("/Temp/LinkerTest_" + Content.Unique + "_" + std::to_string(Packages.Num())));
            Packages.Add(Package);
            return Package;
        }

        FString WriteFile(const std::vector<uint8>& Bytes, const char* Name = "Pkg.vasset")
        {
            const std::filesystem::path Path = Content.Folder / Name;
            std::ofstream Out(Path, std::ios::binary);
            Out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
            Out.close();
            return ToTestText(Path.string());
        }

        FTestContentRoot Content;
        TArray<UPackage*> Packages;
    };

    // Position of the summary's package flags word (followed by the table counts and offsets).
    size_t FindPackageFlagsWord(const std::vector<uint8>& Bytes, uint32 Flags, int32 NameCount)
    {
        for (size_t Pos = 0; Pos + 8 <= Bytes.size(); ++Pos)
        {
            uint32 Word = 0;
            int32 Count = 0;
            std::memcpy(&Word, &Bytes[Pos], 4);
            std::memcpy(&Count, &Bytes[Pos + 4], 4);
            if (Word == Flags && Count == NameCount)
            {
                return Pos;
            }
        }
        return std::string::npos;
    }

    void PatchWord(std::vector<uint8>& Bytes, size_t Pos, int32 Value)
    {
        std::memcpy(&Bytes[Pos], &Value, 4);
    }
}

TEST_F(Linker, CreatesFromAFileInEitherByteOrderWithEveryReader)
{
    const uint32 FlagSets[] = {LoadFlag_None, LoadFlag_MemoryReader, LoadFlag_Async};
    for (bool bSwapped : {false, true})
    {
        for (uint32 Flags : FlagSets)
        {
            FTestPackage P = SamplePackage();
            P.bSwapped = bSwapped;
            const FString File = WriteFile(WriteTestPackage(P));
            UPackage* Package = MakePackage();
            SCOPED_TRACE(testing::Message() << "swapped " << bSwapped << " flags " << Flags);

            ULinkerLoad* L = ULinkerLoad::CreateLinker(Package, *File, Flags);
            ASSERT_NE(L, nullptr);
            EXPECT_TRUE(L->bCreationDone);
            EXPECT_EQ(L->IsByteSwapping(), bSwapped);
            EXPECT_EQ(L->GetPackageFileVersion(), 434);
            EXPECT_EQ(L->Summary.NameCount, 11);
            ASSERT_EQ(L->NameMap.Num(), 11);
            EXPECT_EQ(L->NameMap[10], FName(TEXT("Sub")));
            ASSERT_EQ(L->ImportMap.Num(), 5);
            EXPECT_EQ(L->ImportMap[3].ObjectName, FName(TEXT("Inner")));
            EXPECT_EQ(L->ImportMap[3].ClassPackageName, FName(TEXT("/Game/Other")));
            EXPECT_EQ(L->ImportMap[3].OuterRef, FLinkerIndex(-3));
            ASSERT_EQ(L->ExportMap.Num(), 2);
            EXPECT_EQ(L->ExportMap[1].ObjectName, FName(TEXT("Sub")));
            EXPECT_EQ(L->ExportMap[1].DataSize, 2);
            EXPECT_EQ(L->LinkerRoot, Package);
            EXPECT_EQ(Package->GetGuid(), L->Summary.Guid);
            EXPECT_EQ(Package->FolderName, FName(TEXT("Root")));
            EXPECT_TRUE(Package->HasAnyPackageFlags(PackageFlag_EditorDataStripped));
            EXPECT_EQ(Package->FileSize, int64(std::filesystem::file_size(Content.Folder / "Pkg.vasset")));
            EXPECT_EQ(GetLinkerMap().FindRef(Package), L);
            EXPECT_FALSE(GetLinkersInCreation().Contains(Package));
            EXPECT_TRUE(L->HasAnyFlags(RF_Public));

            // The linker's archive forwards positions to its loader and reads the export data.
            const FExportRecord& Top = L->ExportMap[0];
            L->Seek(Top.DataOffset);
            uint8 Data[4] = {};
            L->Serialize(Data, 4);
            EXPECT_EQ(Data[0], 1);
            EXPECT_EQ(Data[3], 4);
            EXPECT_EQ(L->GetPosition(), Top.DataOffset + 4);
            EXPECT_EQ(L->GetDebugName(), File);
            EXPECT_EQ(GetLinkerOfArchive(*L), L);
            Release(Package);
        }
    }
}

TEST_F(Linker, CreateLinkerAsyncReturnsTheSameLinkerInCreationAndFinished)
{
    const FString File = WriteFile(WriteTestPackage(SamplePackage()));
    UPackage* Package = MakePackage();
    ULinkerLoad* First = ULinkerLoad::CreateLinkerAsync(Package, *File, LoadFlag_None);
    ASSERT_NE(First, nullptr);
    EXPECT_FALSE(First->HasLoader());
    EXPECT_EQ(GetLinkersInCreation().FindRef(Package), First);
    EXPECT_EQ(ULinkerLoad::CreateLinkerAsync(Package, *File, LoadFlag_None), First);

    EXPECT_EQ(First->Tick(0.0f, false, false), LINKER_Loaded);
    EXPECT_EQ(ULinkerLoad::CreateLinkerAsync(Package, *File, LoadFlag_None), First);
    EXPECT_EQ(ULinkerLoad::CreateLinker(Package, *File, LoadFlag_None), First);
}

TEST_F(Linker, TimeLimitOfZeroTimesOutAndTheNextTickContinues)
{
    FTestPackage P = SamplePackage();
    // Enough names that the name map step crosses a clock test inside its loop.
    for (int32 Index = 0; Index < 250; ++Index)
    {
        P.Names.push_back("Extra" + std::to_string(Index));
    }
    const FString File = WriteFile(WriteTestPackage(P));
    UPackage* Package = MakePackage();
    ULinkerLoad* L = ULinkerLoad::CreateLinkerAsync(Package, *File, LoadFlag_None);

    EXPECT_EQ(L->Tick(0.0f, true, false), LINKER_TimedOut);
    EXPECT_TRUE(L->HasLoader());
    EXPECT_FALSE(L->bCreationDone);
    EXPECT_EQ(L->NamesRead, 0);
    EXPECT_TRUE(GetLinkersInCreation().Contains(Package));

    EXPECT_EQ(L->Tick(0.0f, false, false), LINKER_Loaded);
    EXPECT_TRUE(L->bCreationDone);
    EXPECT_EQ(L->NameMap.Num(), int32(P.Names.size()));
    EXPECT_EQ(L->NameMap.Last(), FName(TEXT("Extra249")));
    EXPECT_EQ(GetLinkerMap().FindRef(Package), L);
    EXPECT_EQ(L->Tick(0.0f, true, false), LINKER_Loaded);
}

TEST_F(Linker, DamagedOrForeignPackagesAreRefused)
{
    struct FCase
    {
        const char* What;
        std::function<void(FTestPackage&)> EditPackage;
        std::function<void(std::vector<uint8>&)> EditBytes;
        const TCHAR* LogNeedle;
    };
    // Patches one of the summary's table words (0 name count, 1 name offset, 2 export count,
    // 3 export offset, 4 import count, 5 import offset).
    auto PatchTable = [](int32 Slot, int32 Value) {
        return [Slot, Value](std::vector<uint8>& Bytes) {
            const size_t Pos = FindPackageFlagsWord(Bytes, 0x80000000u, 11);
            ASSERT_NE(Pos, std::string::npos);
            PatchWord(Bytes, Pos + 4 + 4 * Slot, Value);
        };
    };
    const FCase Cases[] = {
        {"bad tag", [](FTestPackage& P) { P.Tag = 0x12345678u; }, nullptr, TEXT("")},
        {"too old", [](FTestPackage& P) { P.FileVersion = 213; }, nullptr, TEXT("")},
        {"too new", [](FTestPackage& P) { P.FileVersion = 435; }, nullptr, TEXT("")},
        {"licensee", [](FTestPackage& P) { P.LicenseeVersion = 1; }, nullptr, TEXT("")},
        {"editor data", [](FTestPackage& P) { P.PackageFlags = 0; }, nullptr, TEXT("")},
        {"closing tag", [](FTestPackage& P) { P.ClosingTag = 0; }, nullptr, TEXT("")},
        {"name count", nullptr, PatchTable(0, 0x40000000), TEXT("name map")},
        {"name offset", nullptr, PatchTable(1, 0x7FFFFFF0), TEXT("name map")},
        {"negative name offset", nullptr, PatchTable(1, -8), TEXT("name map")},
        {"export count", nullptr, PatchTable(2, 0x1000000), TEXT("export map")},
        {"export offset", nullptr, PatchTable(3, 0x7FFFFF00), TEXT("export map")},
        {"import count", nullptr, PatchTable(4, -1), TEXT("import map")},
        {"import offset", nullptr, PatchTable(5, 0x7FFFFF00), TEXT("import map")},
        {"import outer", [](FTestPackage& P) { P.Imports[2].OuterRef = -99; }, nullptr, TEXT("import 2 has outer -99")},
        {"export class", [](FTestPackage& P) { P.Exports[0].ClassRef = -6; }, nullptr, TEXT("export 0 has a class")},
        {"export super", [](FTestPackage& P) { P.Exports[0].SuperRef = 3; }, nullptr, TEXT("export 0 has a class")},
        {"export outer", [](FTestPackage& P) { P.Exports[1].OuterRef = 0x7FFFFFFF; }, nullptr, TEXT("export 1 has a class")},
        {"lowest reference", [](FTestPackage& P) { P.Exports[1].OuterRef = int32(0x80000000u); }, nullptr, TEXT("export 1 has a class")},
        {"data offset",
         [](FTestPackage& P) { P.Exports[0].bKeepDataFields = true; P.Exports[0].DataOffset = 0x7FFFFF00; P.Exports[0].DataSize = 4; },
         nullptr, TEXT("export 0 has data")},
        {"data size",
         [](FTestPackage& P) { P.Exports[0].bKeepDataFields = true; P.Exports[0].DataOffset = 10; P.Exports[0].DataSize = -1; },
         nullptr, TEXT("export 0 has data")},
        {"import self outer", [](FTestPackage& P) { P.Imports[0].OuterRef = -1; }, nullptr, TEXT("outer chain of import 0")},
        {"import cycle", [](FTestPackage& P) { P.Imports[0].OuterRef = -3; }, nullptr, TEXT("outer chain of import 0")},
        {"export cycle",
         [](FTestPackage& P) { P.Exports[0].OuterRef = 2; }, nullptr, TEXT("outer chain of export 0")},
        {"long name", [](FTestPackage& P) { P.Names[5] = std::string(1100, 'x'); }, nullptr, TEXT("name map entry 5")},
        {"bad name index", [](FTestPackage& P) { P.Imports[1].ObjectName = 500; }, nullptr, TEXT("Bad name index 500/11")},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.What);
        FTestPackage P = SamplePackage();
        if (C.EditPackage)
        {
            C.EditPackage(P);
        }
        std::vector<uint8> Bytes = WriteTestPackage(P);
        if (C.EditBytes)
        {
            C.EditBytes(Bytes);
        }
        const FString File = WriteFile(Bytes);
        UPackage* Package = MakePackage();
        const FGuid GuidBefore = Package->GetGuid();
        FScopedLogCapture Capture;
        EXPECT_EQ(ULinkerLoad::CreateLinker(Package, *File, LoadFlag_None), nullptr);
        EXPECT_FALSE(GetLinkerMap().Contains(Package));
        if (FString(C.LogNeedle).IsEmpty())
        {
            EXPECT_EQ(Package->GetGuid(), GuidBefore) << "a refused summary leaves the package untouched";
        }
        EXPECT_TRUE(Capture.HasLine(TEXT("LogLinker"), File)) << "no refusal line naming the file";
        EXPECT_TRUE(Capture.HasLine(TEXT("LogLinker"), FString(C.LogNeedle)));
        Release(Package);
    }

    // A missing file fails quietly.
    UPackage* Package = MakePackage();
    EXPECT_EQ(ULinkerLoad::CreateLinker(Package, *(ToTestText(Content.Folder.string()) + TEXT("/Missing.vasset")), LoadFlag_None), nullptr);
    EXPECT_EQ(ULinkerLoad::CreateLinker(Package, *(ToTestText(Content.Folder.string()) + TEXT("/Missing2.vasset")), LoadFlag_Async), nullptr);
}

TEST_F(Linker, OuterChainsDeeperThanTheLimitAreRefused)
{
    // A chain of Depth records under the package import 0: each record's outer is the one
    // before it. 20000 checks that the walk stays linear in the number of records.
    const int32 Depths[] = {255, 256, 20000};
    for (const int32 Depth : Depths)
    {
        SCOPED_TRACE(Depth);
        FTestPackage P = SamplePackage();
        const int32 First = int32(P.Imports.size());
        for (int32 Level = 1; Level < Depth; ++Level)
        {
            const int32 Outer = Level == 1 ? 0 : First + Level - 2;
            P.Imports.push_back({3, 5, -Outer - 1, 6});
        }
        const FString File = WriteFile(WriteTestPackage(P));
        UPackage* Package = MakePackage();
        FScopedLogCapture Capture;
        ULinkerLoad* L = ULinkerLoad::CreateLinker(Package, *File, LoadFlag_None);
        if (Depth <= 256)
        {
            EXPECT_NE(L, nullptr);
        }
        else
        {
            EXPECT_EQ(L, nullptr);
            EXPECT_TRUE(Capture.HasLine(TEXT("LogLinker"), TEXT("is deeper than 256")));
        }
        Release(Package);
    }
}

TEST_F(Linker, BadNameIndexInExportDataFailsTheReadNotTheProcess)
{
    const FString File = WriteFile(WriteTestPackage(SamplePackage()));
    UPackage* Package = MakePackage();
    ULinkerLoad* L = ULinkerLoad::CreateLinker(Package, *File, LoadFlag_None);
    ASSERT_NE(L, nullptr);
    // The export data of Top is the bytes 1 2 3 4 and 5 6: as a name reference, index 0x04030201.
    L->Seek(L->ExportMap[0].DataOffset);
    FScopedLogCapture Capture;
    FName Name(TEXT("Before"));
    *L << Name;
    EXPECT_TRUE(L->HasError());
    EXPECT_TRUE(Name.IsNone());
    EXPECT_TRUE(Capture.HasLine(TEXT("LogLinker"), TEXT("Bad name index")));
}

TEST_F(Linker, PathHelpers)
{
    const FString File = WriteFile(WriteTestPackage(SamplePackage()));
    UPackage* Package = MakePackage();
    ULinkerLoad* L = ULinkerLoad::CreateLinker(Package, *File, LoadFlag_None);
    ASSERT_NE(L, nullptr);
    const FString Root = Package->GetPathName();

    EXPECT_EQ(L->ImportPathText(0), FString(TEXT("/Game/Other")));
    EXPECT_EQ(L->ImportPathText(3), FString(TEXT("/Game/Other.Outer:Inner")));
    EXPECT_EQ(L->ImportPathText(4), FString(TEXT("/Game/Other.Direct")));
    EXPECT_EQ(L->ImportFullText(3), FString(TEXT("Thing /Game/Other.Outer:Inner")));
    EXPECT_EQ(L->ImportPathText(99), FString());

    EXPECT_EQ(L->ExportPathText(0), Root + TEXT(".Top"));
    EXPECT_EQ(L->ExportPathText(1), Root + TEXT(".Top:Sub"));
    EXPECT_EQ(L->ExportPathText(1, TEXT("Fake")), FString(TEXT("Fake.Top:Sub")));
    EXPECT_EQ(L->ExportFullText(1), FString(TEXT("Thing ")) + Root + TEXT(".Top:Sub"));
    EXPECT_EQ(L->IndexFullText(FLinkerIndex(-4)), FString(TEXT("Thing /Game/Other.Outer:Inner")));
    EXPECT_EQ(L->IndexFullText(FLinkerIndex(2)), L->ExportFullText(1));
    EXPECT_EQ(L->IndexFullText(FLinkerIndex()), FString());
    EXPECT_EQ(L->IndexDottedPath(FLinkerIndex(-4)), FString(TEXT("/Game/Other.Outer.Inner")));
    EXPECT_EQ(L->IndexDottedPath(FLinkerIndex(2)), FString(TEXT("Top.Sub")));

    EXPECT_EQ(L->ExportClassName(0), FName(TEXT("Thing")));
    EXPECT_EQ(L->ExportClassName(2), FName(TEXT("Class")));
    EXPECT_EQ(L->ExportClassName(-1), FName(TEXT("Class")));
    EXPECT_EQ(L->ExportClassPackage(0), FName(TEXT("/Game/Other")));

    // A class exported without a class record, and a forced export resolved to its own path.
    L->ExportMap[0].ClassRef = FLinkerIndex();
    EXPECT_EQ(L->ExportClassName(0), FName(TEXT("Class")));
    EXPECT_EQ(L->ExportClassPackage(0), FName(TEXT("/Script/CoreUObject")));
    L->ExportMap[1].ClassRef = FLinkerIndex(1);
    EXPECT_EQ(L->ExportClassPackage(1), Package->GetFName());
    L->ExportMap[0].bForeignExport = true;
    EXPECT_EQ(L->ExportPathText(1, nullptr, true), FString(TEXT("Top:Sub")));
    EXPECT_EQ(L->ExportPathText(1, nullptr, false), Root + TEXT(".Top:Sub"));

    // The helpers stop on chains that come back to themselves.
    L->ImportMap[1].OuterRef = FLinkerIndex(-4);
    EXPECT_FALSE(L->ImportPathText(3).IsEmpty());
    EXPECT_FALSE(L->IndexDottedPath(FLinkerIndex(-4)).IsEmpty());
}

TEST_F(Linker, ExportHashChainsFollowTheBucketFormula)
{
    FTestPackage P = SamplePackage();
    // A third export with Top's class and name lands in Top's bucket, ahead of it.
    FTestExport Again = P.Exports[0];
    P.Exports.push_back(Again);
    const FString File = WriteFile(WriteTestPackage(P));
    UPackage* Package = MakePackage();
    ULinkerLoad* L = ULinkerLoad::CreateLinker(Package, *File, LoadFlag_None);
    ASSERT_NE(L, nullptr);

    const FName Thing(TEXT("Thing"));
    const FName Top(TEXT("Top"));
    const FName Other(TEXT("Other"));
    const int32 Expected = (Thing.GetComparisonIndex() * 7 + Top.GetComparisonIndex() + Other.GetComparisonIndex() * 31) & 0xFF;
    EXPECT_EQ(ULinkerLoad::ExportHashBucket(Thing, Top, Other) & 0xFF, Expected);

    // Exports are pushed at the head, so a chain runs from later exports to earlier ones;
    // another export may share the bucket, depending on the names' table indices.
    TArray<int32> Chain;
    for (int32 Index = L->ExportBuckets[Expected]; Index != INDEX_NONE; Index = L->ExportMap[Index].NextInBucket)
    {
        Chain.Add(Index);
    }
    ASSERT_FALSE(Chain.IsEmpty());
    EXPECT_EQ(Chain[0], 2);
    EXPECT_TRUE(Chain.Contains(0));
    for (int32 Position = 1; Position < Chain.Num(); ++Position)
    {
        EXPECT_LT(Chain[Position], Chain[Position - 1]);
    }
    const int32 SubBucket = ULinkerLoad::ExportHashBucket(Thing, FName(TEXT("Sub")), Other) & 0xFF;
    int32 Found = INDEX_NONE;
    for (int32 Index = L->ExportBuckets[SubBucket]; Index != INDEX_NONE; Index = L->ExportMap[Index].NextInBucket)
    {
        if (L->ExportMap[Index].ObjectName == FName(TEXT("Sub")))
        {
            Found = Index;
        }
    }
    EXPECT_EQ(Found, 1);
}

TEST_F(Linker, DetachEmptiesTheMapsAndTheRegistry)
{
    const FString File = WriteFile(WriteTestPackage(SamplePackage()));
    UPackage* Package = MakePackage();
    ULinkerLoad* L = ULinkerLoad::CreateLinker(Package, *File, LoadFlag_None);
    ASSERT_NE(L, nullptr);
    ASSERT_TRUE(L->HasLoader());
    L->Detach();
    EXPECT_FALSE(GetLinkerMap().Contains(Package));
    EXPECT_FALSE(L->HasLoader());
    EXPECT_EQ(L->NameMap.Num(), 0);
    EXPECT_EQ(L->ImportMap.Num(), 0);
    EXPECT_EQ(L->ExportMap.Num(), 0);
    EXPECT_EQ(L->LinkerRoot, nullptr);

    // The package can get a new linker afterwards.
    ULinkerLoad* Again = ULinkerLoad::CreateLinker(Package, *File, LoadFlag_None);
    ASSERT_NE(Again, nullptr);
    EXPECT_NE(Again, L);
}

TEST_F(Linker, CompressedPackagesAreReadThroughTheAsynchronousReader)
{
    for (uint32 Flags : {uint32(LoadFlag_None), uint32(LoadFlag_Async), uint32(LoadFlag_MemoryReader)})
    {
        for (bool bSwapped : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "flags " << Flags << " swapped " << bSwapped);
            FTestPackage P = SamplePackage();
            P.bSwapped = bSwapped;
            P.bCompressed = true;
            for (int32 Index = 0; Index < 40; ++Index)
            {
                P.Names.push_back("Compressed" + std::to_string(Index));
            }
            const FString File = WriteFile(WriteTestPackage(P));
            UPackage* Package = MakePackage();
            FScopedLogCapture Capture;
            ULinkerLoad* L = ULinkerLoad::CreateLinker(Package, *File, Flags);
            ASSERT_NE(L, nullptr) << Capture.AllText();
            EXPECT_EQ(L->Summary.ChunkTable.Num(), 1);
            EXPECT_NE(dynamic_cast<FArchiveAsyncFileReader*>(L->Loader), nullptr);
            ASSERT_EQ(L->NameMap.Num(), int32(P.Names.size()));
            EXPECT_EQ(L->NameMap.Last(), FName(TEXT("Compressed39")));
            ASSERT_EQ(L->ExportMap.Num(), 2);
            L->Seek(L->ExportMap[1].DataOffset);
            uint8 Data[2] = {};
            L->Serialize(Data, 2);
            EXPECT_FALSE(L->HasError());
            EXPECT_EQ(Data[0], 5);
            EXPECT_EQ(Data[1], 6);
            Release(Package);
        }
    }

    // A compressed package whose chunk table is empty is refused.
    FTestPackage P = SamplePackage();
    P.PackageFlags |= PackageFlag_StoredCompressed;
    const FString File = WriteFile(WriteTestPackage(P), "Empty.vasset");
    UPackage* Package = MakePackage();
    EXPECT_EQ(ULinkerLoad::CreateLinker(Package, *File, LoadFlag_None), nullptr);
}

TEST_F(Linker, ScriptHashIsTheShaOfTheFedBytes)
{
    UPackage* Package = MakePackage();
    ULinkerLoad* L = ULinkerLoad::CreateLinkerAsync(Package, TEXT("unused"), LoadFlag_None);
    L->StartScriptHash();
    TArray<uint8> Bytes;
    for (char C : std::string("abc"))
    {
        Bytes.Add(uint8(C));
    }
    L->UpdateScriptHash(Bytes);
    uint8 Digest[20] = {};
    L->FinishScriptHash(Digest);
    const uint8 Expected[20] = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
    EXPECT_EQ(std::memcmp(Digest, Expected, 20), 0);
}

TEST_F(Linker, IsLiveObjectAndTheObjectsLinker)
{
    EXPECT_FALSE(IsLiveObject(nullptr));
    UPackage* Package = MakePackage();
    EXPECT_TRUE(IsLiveObject(Package));
    EXPECT_EQ(Package->GetLinker(), nullptr);
    EXPECT_EQ(Package->GetExportIndexInLinker(), INDEX_NONE);

    ULinkerLoad* L = ULinkerLoad::CreateLinkerAsync(Package, TEXT("unused"), LoadFlag_None);
    UPackage* Exported = MakePackage();
    Exported->SetLinker(L, 3);
    EXPECT_EQ(Exported->GetLinker(), L);
    EXPECT_EQ(Exported->GetExportIndexInLinker(), 3);
    Exported->SetLinker(nullptr, INDEX_NONE);
}
