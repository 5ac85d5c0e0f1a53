// Damaged package files found by the package load fuzzer: each must fail its own import,
// export or load with a log line and leave the process running. Names read from a file that
// would name a package are the main source: the package table treats an unusable name as a
// program error and ends the process.
#include "PackageLoadFixtures.h"
#include "PackageTestSupport.h"
#include "PackageWriter.h"

#include "HAL/OutputDevices.h"
#include "Serialization/MemoryArchive.h"
#include "UObject/BulkData.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/LoadFlags.h"
#include "UObject/Package.h"
#include "UObject/PackageFileSummary.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
    // Names that a file may hold but that cannot name a package.
    const char* const UnusablePackageNames[] = {
        "None",
        "NONE",
        "/Game//Double",
        "/Game/Dotted.Inner",
        "/Game/Dotted.None",
        "/Game/Trailing.",
        "/Game/Colon:Inner",
        "engine-ini:Core.System.Key",
        "Package'None'",
        "Package'/Game/Quoted'",
    };

    // Every test mounts a content root of its own onto a fresh folder.
    class PackageFuzzRegression : public FNamedContentRootTest
    {
    protected:
        PackageFuzzRegression() : FNamedContentRootTest("FuzzReg") {}

        static void SetUpTestSuite()
        {
            EnsurePackageTestEnvironment();
        }

        void TearDown() override
        {
            ResetPackageLoaders(nullptr);
            FNamedContentRootTest::TearDown();
        }

        FString Name(const std::string& Short) { return FNamedContentRootTest::Name(Short.c_str()); }

        // Writes the package and loads it; the package object, or null.
        UPackage* WriteAndLoad(const FString& LongName, const FTestPackage& Description)
        {
            EXPECT_TRUE(WriteTestPackageFile(LongName, WriteTestPackage(Description)));
            return LoadPackage(nullptr, *LongName, LoadFlag_NoWarn | LoadFlag_Quiet);
        }
    };

    // No package of that exact name was made (looked up without resolving the name as a path).
    bool HasPackageNamed(const char* Text)
    {
        return StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(*ToTestText(Text))) != nullptr;
    }
} // namespace

TEST(PackageNameFromFile, CreatableNames)
{
    const char* const Accepted[] = {"/Game/Maps/Level", "/Script/CoreUObject", "/Game/Name_With-Marks 2", "Short"};
    for (const char* Text : Accepted)
    {
        EXPECT_TRUE(IsCreatablePackageName(ToTestText(Text))) << Text;
    }
    EXPECT_FALSE(IsCreatablePackageName(FString()));
    for (const char* Text : UnusablePackageNames)
    {
        EXPECT_FALSE(IsCreatablePackageName(ToTestText(Text))) << Text;
    }
}

// A class import whose outer package import carries an unusable name: resolving the export's
// class must fail that import (and the export), not create the package.
TEST_F(PackageFuzzRegression, ImportWithUnusablePackageNameFailsTheImport)
{
    int32 Case = 0;
    for (const char* BadName : UnusablePackageNames)
    {
        FScopedLogCapture Log;
        FTestPackage P;
        P.Names = {"None", "/Script/CoreUObject", "Package", "Class", BadName, "Thing", "Made"};
        P.Imports = {
            {1, 2, 0, 4}, // 0: Package <bad name>
            {1, 3, -1, 5}, // 1: Class <bad name>.Thing
        };
        P.Exports.resize(1);
        P.Exports[0].ClassRef = -2;
        P.Exports[0].ObjectName = 6;
        P.Exports[0].ObjectFlags = RF_Public;
        const FString LongName = Name("BadImport" + std::to_string(++Case));

        UPackage* Package = WriteAndLoad(LongName, P);
        ASSERT_NE(Package, nullptr) << BadName;
        EXPECT_EQ(StaticFindObjectFast(nullptr, Package, FName(TEXT("Made"))), nullptr) << BadName;
        EXPECT_FALSE(HasPackageNamed(BadName)) << BadName;
        EXPECT_TRUE(Log.HasLine(TEXT("cannot name a package"))) << BadName;
        ResetPackageLoaders(nullptr);
    }
}

// A package import with an unusable name that nothing needs as a class: verifying it during
// the load must leave it unresolved.
TEST_F(PackageFuzzRegression, ReferencedPackageImportWithUnusableNameStaysUnresolved)
{
    int32 Case = 0;
    for (const char* BadName : UnusablePackageNames)
    {
        FTestPackage P;
        P.Names = {"None", "/Script/CoreUObject", "Package", BadName};
        P.Imports = {
            {1, 2, 0, 3}, // 0: Package <bad name>
        };
        const FString LongName = Name("BadPackageImport" + std::to_string(++Case));
        EXPECT_TRUE(WriteTestPackageFile(LongName, WriteTestPackage(P)));
        ULinkerLoad* Linker = AcquirePackageLinker(nullptr, *LongName, LoadFlag_NoWarn | LoadFlag_Quiet);
        ASSERT_NE(Linker, nullptr) << BadName;

        FScopedLogCapture Log;
        EXPECT_EQ(Linker->CreateImport(0), nullptr) << BadName;
        EXPECT_EQ(Linker->ImportMap[0].SourceLinker, nullptr) << BadName;
        EXPECT_FALSE(HasPackageNamed(BadName)) << BadName;
        // "None" is an empty import and is skipped without a word.
        if (std::string(BadName) != "None" && std::string(BadName) != "NONE")
        {
            EXPECT_TRUE(Log.HasLine(TEXT("cannot name a package"))) << BadName;
        }
        ResetPackageLoaders(nullptr);
    }
}

// A forced export names a package of its own; an unusable name fails that export.
TEST_F(PackageFuzzRegression, ForcedExportWithUnusableNameFailsTheExport)
{
    int32 Case = 0;
    for (const char* BadName : UnusablePackageNames)
    {
        FScopedLogCapture Log;
        FTestPackage P;
        P.Names = {"None", "/Script/CoreUObject", "Package", BadName, "Class"};
        P.Imports = {
            {1, 2, 0, 1}, // 0: Package /Script/CoreUObject
            {1, 4, -1, 2}, // 1: Class /Script/CoreUObject.Package
        };
        P.Exports.resize(1);
        P.Exports[0].ClassRef = -2;
        P.Exports[0].ObjectName = 3;
        P.Exports[0].bForeign = 1;
        P.Exports[0].ObjectFlags = RF_Public;
        const FString LongName = Name("BadForcedExport" + std::to_string(++Case));

        UPackage* Package = WriteAndLoad(LongName, P);
        ASSERT_NE(Package, nullptr) << BadName;
        EXPECT_FALSE(HasPackageNamed(BadName)) << BadName;
        ULinkerLoad* const* Linker = GetLinkerMap().Find(Package);
        ASSERT_NE(Linker, nullptr) << BadName;
        ASSERT_EQ((*Linker)->ExportMap.Num(), 1) << BadName;
        EXPECT_EQ((*Linker)->ExportMap[0].Object, nullptr) << BadName;
        EXPECT_TRUE(Log.HasLine(TEXT("cannot name a package"))) << BadName;
        ResetPackageLoaders(nullptr);
    }
}

// A compressed package whose last chunk claims a raw size its stored bytes cannot expand to:
// the buffer for that size was taken before anything was read (gigabytes for a small file).
// The chunk table is refused and the load fails.
TEST_F(PackageFuzzRegression, ChunkRawSizeBeyondItsStoredBytesFailsTheLoad)
{
    FTestPackage P;
    P.Names = {"None", "/Script/CoreUObject", "Package"};
    P.Imports = {{1, 2, 0, 1}};
    P.bCompressed = true;
    std::vector<uint8> Bytes = WriteTestPackage(P);

    TArray<uint8> Header;
    for (uint8 Byte : Bytes)
    {
        Header.Add(Byte);
    }
    FMemoryReader Reader(Header);
    FPackageSummary Summary;
    Reader << Summary;
    ASSERT_FALSE(Reader.HasError());
    ASSERT_GT(Summary.ChunkTable.Num(), 0);
    const FCompressedChunkInfo Last = Summary.ChunkTable.Last();

    // The entry is stored as four int32 values in the file's (host) byte order.
    const int32 Entry[4] = {Last.RawOffset, Last.RawSize, Last.StoredOffset, Last.StoredSize};
    size_t At = 0;
    for (; At + sizeof(Entry) <= Bytes.size(); ++At)
    {
        if (std::memcmp(Bytes.data() + At, Entry, sizeof(Entry)) == 0)
        {
            break;
        }
    }
    ASSERT_LT(At + sizeof(Entry), Bytes.size());

    struct FCase { int32 RawSize; bool bRefused; };
    const FCase Cases[] = {
        {Last.StoredSize * 1033, true},
        {0x60000000, true},
        {Last.RawSize, false},
    };
    int32 Index = 0;
    for (const FCase& C : Cases)
    {
        std::vector<uint8> Damaged = Bytes;
        std::memcpy(Damaged.data() + At + sizeof(int32), &C.RawSize, sizeof(int32));
        FScopedLogCapture Log;
        const FString LongName = Name("BigChunk" + std::to_string(++Index));
        ASSERT_TRUE(WriteTestPackageFile(LongName, Damaged));
        UPackage* Package = LoadPackage(nullptr, *LongName, LoadFlag_NoWarn | LoadFlag_Quiet);
        EXPECT_EQ(Package == nullptr, C.bRefused) << C.RawSize;
        EXPECT_EQ(Log.HasLine(TEXT("compressed chunks refused")), C.bRefused) << C.RawSize;
        ResetPackageLoaders(nullptr);
    }
}

// A compressed bulk data record whose element bytes are far more than its stored block can
// inflate to: the buffer for the element bytes was taken before the block was read. The
// record is refused; a record of highly compressible bytes still reads back.
TEST(PackageFuzzRegressionBulk, CompressedRecordBeyondItsStoredBytesIsRefused)
{
    TArray<uint8> Zeros;
    {
        FBulkDataBytes Source;
        const int32 Count = 1 << 20;
        Source.ResizeElements(Count);
        std::memset(Source.Lock(BulkLock_ReadWrite), 0, size_t(Count));
        Source.Unlock();
        Source.StoreCompressed(1);
        FMemoryWriter Writer(Zeros, true);
        Source.Serialize(Writer, nullptr, 0);
        ASSERT_FALSE(Writer.HasError());
    }
    int32 StoredSize = 0;
    std::memcpy(&StoredSize, Zeros.GetData() + 8, sizeof(StoredSize));
    ASSERT_GT(StoredSize, 0);

    struct FCase { const char* Name; int32 Elements; bool bRefused; };
    const FCase Cases[] = {
        {"one byte past the largest inflation", StoredSize * 1032 + 1, true},
        {"a gigabyte from a small block", 0x40000000, true},
        {"the stored size it was saved with", 1 << 20, false},
    };
    for (const FCase& C : Cases)
    {
        TArray<uint8> Bytes = Zeros;
        std::memcpy(Bytes.GetData() + 4, &C.Elements, sizeof(C.Elements));
        FScopedLogCapture Log;
        FBulkDataBytes Loaded;
        FMemoryReader Reader(Bytes, true);
        Loaded.Serialize(Reader, nullptr, 0);
        EXPECT_EQ(Reader.HasError(), C.bRefused) << C.Name;
        EXPECT_EQ(Log.HasLine(TEXT("beyond what the stored bytes expand to")), C.bRefused) << C.Name;
        EXPECT_EQ(Loaded.GetElementCount(), C.bRefused ? 0 : C.Elements) << C.Name;
    }
}

namespace
{
    // The stored form of a class read from a file: no object guid, then Next, SuperStruct
    // and Children as package indices (0 none, -1 - i import i, 1 + i export i) and empty
    // bytecode.
    std::vector<uint8> ClassBody(int32 Next, int32 Super, int32 Children)
    {
        const int32 Words[] = {0, Next, Super, Children, 0, 0};
        std::vector<uint8> Bytes(sizeof(Words));
        std::memcpy(Bytes.data(), Words, sizeof(Words));
        return Bytes;
    }

    struct FMemberLinkCase
    {
        const char* Label;
        // Export 0 is the class "Hostile" (super Object); exports 1 and 2 are classes inside it,
        // export 3 a class beside it in the package.
        std::vector<uint8> Bodies[4];
        // Part of the refusal logged, or null when the links are sound.
        const TCHAR* Refusal;
    };

    // In a child process (a collection walks the whole object table): roots every object that
    // exists, ends start-up, loads the package and collects everything it made.
    void LoadAndCollectInChild(const FString& LongName, const FTestPackage& P, const FMemberLinkCase& Case)
    {
        auto Fail = [](const char* What) { ExpectInScenario(false, What); };
        RootExistingObjectsForScenario();
        FScopedLogCapture Log;
        UPackage* Package = LoadPackage(nullptr, *LongName, LoadFlag_NoWarn | LoadFlag_Quiet);
        if (Package == nullptr)
        {
            Fail("the package did not load");
        }
        UClass* Hostile = FindObject<UClass>(Package, TEXT("Hostile"));
        if (Hostile == nullptr)
        {
            Fail("the class was not created");
        }
        if (Case.Refusal != nullptr && !Log.HasLine(Case.Refusal))
        {
            Fail("no refusal was logged");
        }
        if (Case.Refusal == nullptr && Log.HasLine(TEXT("refused")))
        {
            Fail("a sound link was refused");
        }
        // Whatever was kept is a list of the class's own members that ends.
        int32 Members = 0;
        for (UField* Field = Hostile->Children; Field != nullptr; Field = Field->Next)
        {
            if (Field->GetOuter() != Hostile || ++Members > 2)
            {
                Fail("the member list holds a foreign field or a loop");
            }
        }
        if (Hostile->GetSuperStruct() != UObject::StaticClass())
        {
            Fail("the super class changed");
        }
        ResetPackageLoaders(nullptr);
        CollectGarbage(RF_NoFlags, true);
        if (FindObject<UClass>(nullptr, *(LongName + TEXT(".Hostile"))) != nullptr)
        {
            Fail("the class was not collected");
        }
        PassScenario();
    }
} // namespace

// Member links of a structure read from a file name a field of that structure, and following
// them ends; a link to anything else is refused with a log line and the collector, which walks
// every class's members, runs after the load.
TEST_F(PackageFuzzRegression, HostileMemberLinksAreRefusedAndCollectable)
{
    const std::vector<uint8> Leaf = ClassBody(0, -2, 0);
    const FMemberLinkCase Cases[] = {
        {"sound list of two members", {ClassBody(0, -2, 2), ClassBody(3, -2, 0), Leaf, Leaf}, nullptr},
        {"children name a package", {ClassBody(0, -2, -1), Leaf, Leaf, Leaf}, TEXT("not a field")},
        {"children name a class of the package", {ClassBody(0, -2, 4), Leaf, Leaf, Leaf},
         TEXT("a field of another owner")},
        {"next names a class of the package", {ClassBody(0, -2, 2), ClassBody(4, -2, 0), Leaf, Leaf},
         TEXT("a field of another owner")},
        {"next names its own field", {ClassBody(0, -2, 2), ClassBody(2, -2, 0), Leaf, Leaf},
         TEXT("a loop in the member list")},
        {"next closes a loop of two", {ClassBody(0, -2, 2), ClassBody(3, -2, 0), ClassBody(2, -2, 0), Leaf},
         TEXT("a loop in the member list")},
        {"super replaced by a package", {ClassBody(0, -1, 0), Leaf, Leaf, Leaf},
         TEXT("not the super class the class was created with")},
        {"super replaced by a class inside it", {ClassBody(0, 2, 0), Leaf, Leaf, Leaf},
         TEXT("not the super class the class was created with")},
    };
    int32 Index = 0;
    for (const FMemberLinkCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FTestPackage P;
        P.Names = {"None", "/Script/CoreUObject", "Package", "Class", "Object", "Hostile", "MemberA", "MemberB",
                   "Beside"};
        P.Imports = {
            {1, 2, 0, 1},  // 0: Package /Script/CoreUObject
            {1, 3, -1, 4}, // 1: Class Object
        };
        P.Exports.resize(4);
        const int32 Outers[] = {0, 1, 1, 0};
        const int32 Names[] = {5, 6, 7, 8};
        for (int32 Export = 0; Export < 4; ++Export)
        {
            P.Exports[Export].ClassRef = 0;
            P.Exports[Export].SuperRef = -2;
            P.Exports[Export].OuterRef = Outers[Export];
            P.Exports[Export].ObjectName = Names[Export];
            P.Exports[Export].ObjectFlags = RF_Public;
            P.Exports[Export].Data = Case.Bodies[Export];
        }
        const FString LongName = Name("MemberLinks" + std::to_string(++Index));
        ASSERT_TRUE(WriteTestPackageFile(LongName, WriteTestPackage(P)));

        const FThreadsafeDeathTestStyle Style;
        // The child removes its own content folder when it ends.
        EXPECT_EXIT((ScenarioContent() = Content, LoadAndCollectInChild(LongName, P, Case)), testing::ExitedWithCode(0), "");
    }
}
