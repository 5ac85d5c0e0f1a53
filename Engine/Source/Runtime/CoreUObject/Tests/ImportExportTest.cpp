// Import and export resolution of the package linker, on package files written by the tests:
// object references to exports and imports, imports of compiled-in classes, private exports,
// packages that import from other package files, redirectors, reference cycles and exports
// whose data does not read back to its stored size.
#include "PackageLoadFixtures.h"
#include "PackageTestSupport.h"
#include "PackageSaver.h"
#include "PackageWriter.h"

#include "CoreGlobals.h"
#include "HAL/OutputDevices.h"
#include "Logging/MessageLog.h"
#include "Misc/LogRedirector.h"
#include "Templates/SharedPointer.h"
#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/LoadFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <string>

// Records the load-error context while its data is read.
class UResolveTestProbe : public UObject
{
    // Value is the only stored property. SeenSerializedObject captures the global load context
    // while the object's data is read.
    VT_DECLARE_CLASS(UResolveTestProbe, UObject, 0, 0, "/Script/ImportExportTests", "Engine")
public:
    explicit UResolveTestProbe(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // Reads the base class data first. Only when loading does it copy GSerializedObject, which the
    // size test expects to equal the object being loaded.
    void Serialize(FArchive& Ar) override
    {
        Super::Serialize(Ar);
        if (Ar.IsLoading())
        {
            SeenSerializedObject = GSerializedObject;
        }
    }

    // Set to 77 before saving. Reading it back shows that the stored data was consumed.
    int32 Value = 0;
    UObject* SeenSerializedObject = nullptr;
};

VT_IMPLEMENT_CLASS(UResolveTestProbe, UObject,
    VT_PROPERTY(Value, CPF_Edit))

// Instances of a transient class are not meant to be stored.
class UResolveTestTransient : public UObject
{
    // Carries CLASS_Transient. Loading a plain instance of it logs one warning; loading its
    // template logs none.
    VT_DECLARE_CLASS(UResolveTestTransient, UObject, CLASS_Transient, 0, "/Script/ImportExportTests", "Engine")
public:
    explicit UResolveTestTransient(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}
};

VT_IMPLEMENT_CLASS(UResolveTestTransient, UObject)

namespace
{
    // Every test mounts a content root of its own onto a fresh folder, so package names and
    // files never meet those of another test.
    class ImportExport : public FNamedContentRootTest
    {
    protected:
        // Name prefix passed to the content-root base; Name(...) builds package names under it.
        ImportExport() : FNamedContentRootTest("Rslv") {}

        // Runs once per suite. StaticClass registers both classes before compiled-in registrations
        // are processed, so imports naming /Script/ImportExportTests can find them in memory.
        static void SetUpTestSuite()
        {
            EnsurePackageTestEnvironment();
            UResolveTestProbe::StaticClass();
            UResolveTestTransient::StaticClass();
            ProcessCompiledInRegistrations();
        }

        // Finished linkers and those still in creation are detached first.
        void TearDown() override
        {
            // For each package created under this test's names, a linker found in either map is
            // detached before the base class tears down.
            for (const FString& Name : PackageNames)
            {
                if (UPackage* Package = FindPackageByName(nullptr, *Name))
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
            }
            FNamedContentRootTest::TearDown();
        }

        // Moves a package out of the way so that its name is free for the one loaded from file.
        static void Retire(UPackage* Package) { RetireTestPackage(Package); }

        // Saves in-memory packages to their files, then retires them (imports between them are
        // saved under their real names).
        static void SaveAndRetire(std::initializer_list<UPackage*> Packages) { SaveAndRetireTestPackages(Packages); }

        // Writes a hand-made package file and opens a linker on it.
        ULinkerLoad* OpenLinker(const FString& LongName, const FTestPackage& Description)
        {
            // EXPECT rather than ASSERT, so the linker is still created even if the write reports
            // failure. Callers assert on the returned linker instead.
            EXPECT_TRUE(WriteTestPackageFile(LongName, WriteTestPackage(Description)));
            // The package must exist under LongName before a linker is created on it. The file
            // path comes from the same long name plus the asset extension.
            UPackage* Package = CreatePackage(nullptr, *LongName);
            const FString File = FPackageName::LongPackageNameToFilename(LongName, FPackageName::AssetPackageExtension());
            return ULinkerLoad::CreateLinker(Package, *File, LoadFlag_None);
        }

        static int32 FindExport(ULinkerLoad* Linker, const TCHAR* ObjectName)
        {
            // Returns the first export with that name, or INDEX_NONE if there is none.
            for (int32 Index = 0; Index < Linker->ExportMap.Num(); ++Index)
            {
                if (Linker->ExportMap[Index].ObjectName == FName(ObjectName))
                {
                    return Index;
                }
            }
            return INDEX_NONE;
        }
    };
} // namespace

TEST_F(ImportExport, ObjectReferencesToExportsAndImportsResolve)
{
    // Shared holds the object that Main imports; Main refers to its own Second twice.
    const FString SharedName = Name("Shared");
    const FString MainName = Name("Main");
    UPackage* Shared = CreatePackage(nullptr, *SharedName);
    UPkgLoadTestThing* SharedThing = NewObject<UPkgLoadTestThing>(Shared, UPkgLoadTestThing::StaticClass(),
                                                                  FName(TEXT("SharedThing")), RF_Public);
    // By the expectations below, FillPkgLoadTestThing(x, n) leaves Count at 1000 + n and Label at
    // "Label n": 2 gives 1002, and 3 gives 1003 and "Label 3".
    FillPkgLoadTestThing(SharedThing, 3);
    UPackage* Main = CreatePackage(nullptr, *MainName);
    UPkgLoadTestThing* First =
        NewObject<UPkgLoadTestThing>(Main, UPkgLoadTestThing::StaticClass(), FName(TEXT("First")), RF_Public);
    UPkgLoadTestThing* Second =
        NewObject<UPkgLoadTestThing>(Main, UPkgLoadTestThing::StaticClass(), FName(TEXT("Second")), RF_Public);
    FillPkgLoadTestThing(First, 1);
    FillPkgLoadTestThing(Second, 2);
    First->Ref = Second;
    First->Refs.Add(Second);
    First->Refs.Add(SharedThing);
    SaveAndRetire({Shared, Main});
    // Shared was retired as well, so the import below can only be satisfied by loading its file.
    ASSERT_EQ(FindPackageByName(nullptr, *SharedName), nullptr);

    UPackage* Loaded = LoadPackage(nullptr, *MainName, LoadFlag_None);
    ASSERT_NE(Loaded, nullptr);
    UPkgLoadTestThing* LoadedFirst =
        Cast<UPkgLoadTestThing>(StaticFindObjectFast(UPkgLoadTestThing::StaticClass(), Loaded, FName(TEXT("First"))));
    UPkgLoadTestThing* LoadedSecond =
        Cast<UPkgLoadTestThing>(StaticFindObjectFast(UPkgLoadTestThing::StaticClass(), Loaded, FName(TEXT("Second"))));
    ASSERT_NE(LoadedFirst, nullptr);
    ASSERT_NE(LoadedSecond, nullptr);
    // The loaded object is a new one, because the in-memory original was retired.
    EXPECT_NE(LoadedFirst, First);

    // Both references to the export Second give the one object created for it.
    EXPECT_EQ(LoadedFirst->Ref, LoadedSecond);
    ASSERT_EQ(LoadedFirst->Refs.Num(), 2);
    EXPECT_EQ(LoadedFirst->Refs[0], LoadedSecond);
    EXPECT_EQ(LoadedSecond->Count, 1002);
    ULinkerLoad* MainLinker = LoadedFirst->GetLinker();
    ASSERT_NE(MainLinker, nullptr);
    // Creating an export that already exists returns the same object again.
    EXPECT_EQ(MainLinker->CreateExport(LoadedSecond->GetLinkerIndex()), LoadedSecond);

    // The import of Shared.SharedThing loaded the package Shared from its file.
    UPkgLoadTestThing* Imported = Cast<UPkgLoadTestThing>(LoadedFirst->Refs[1]);
    ASSERT_NE(Imported, nullptr);
    EXPECT_NE(Imported, SharedThing);
    UPackage* LoadedShared = FindPackageByName(nullptr, *SharedName);
    ASSERT_NE(LoadedShared, nullptr);
    EXPECT_EQ(Imported->GetOuter(), LoadedShared);
    EXPECT_EQ(Imported->GetFName(), FName(TEXT("SharedThing")));
    EXPECT_EQ(Imported->Count, 1003);
    EXPECT_EQ(Imported->Label, FString(TEXT("Label 3")));
    // Loading Shared through the import also registered a linker for it.
    EXPECT_NE(GetLinkerMap().Find(LoadedShared), nullptr);
}

TEST_F(ImportExport, CompiledInClassImportResolvesFromMemoryWithoutVerifying)
{
    // Precondition: outside the editor, an import of a compiled-in class is taken from memory,
    // with no source linker.
    ASSERT_FALSE(GIsEditor);
    FTestPackage P;
    // Imports are {class package, class name, outer, object name}, each an index into Names. An
    // outer of -1 names import 0 and an outer of 0 means none. The export's class reference -2
    // names import 1.
    P.Names = {"None", "/Script/CoreUObject", "Package", "Class", "ObjectRedirector", "Moved"};
    P.Imports = {
        {1, 2, 0, 1}, // 0: Package /Script/CoreUObject
        {1, 3, -1, 4}, // 1: Class /Script/CoreUObject.ObjectRedirector
    };
    P.Exports.resize(1);
    P.Exports[0].ClassRef = -2;
    P.Exports[0].ObjectName = 5;
    P.Exports[0].ObjectFlags = RF_Public;
    ULinkerLoad* Linker = OpenLinker(Name("UsesCompiledIn"), P);
    ASSERT_NE(Linker, nullptr);

    EXPECT_EQ(Linker->CreateImport(1), UObjectRedirector::StaticClass());
    // No source linker and no export index, since nothing was read from a file for this import.
    EXPECT_EQ(Linker->ImportMap[1].SourceLinker, nullptr);
    EXPECT_EQ(Linker->ImportMap[1].SourceExportIndex, INDEX_NONE);
    EXPECT_EQ(Linker->CreateImport(0), FindPackageByName(nullptr, TEXT("/Script/CoreUObject")));

    // An export of that class is constructed inside the linker's package.
    UObject* Export = Linker->CreateExport(0);
    ASSERT_NE(Export, nullptr);
    EXPECT_EQ(Export->GetClass(), UObjectRedirector::StaticClass());
    EXPECT_EQ(Export->GetOuter(), Linker->LinkerRoot);
    // A created export still carries RF_NeedLoad and RF_NeedPostLoad, because its data has not
    // been read yet.
    EXPECT_TRUE(Export->HasAllFlags(EObjectFlags(RF_Public | RF_NeedLoad | RF_NeedPostLoad | RF_LoadedFromPackage)));
    EXPECT_EQ(Export->GetLinker(), Linker);
    EXPECT_EQ(Export->GetLinkerIndex(), 0);
}

TEST_F(ImportExport, OnlyPublicExportsSatisfyImports)
{
    const FString SourceName = Name("Source");
    UPackage* Source = CreatePackage(nullptr, *SourceName);
    // Saved without RF_Public, which makes it a private export of Source.
    NewObject<UPkgLoadTestThing>(Source, UPkgLoadTestThing::StaticClass(), FName(TEXT("Hidden")), RF_NoFlags);
    NewObject<UPkgLoadTestThing>(Source, UPkgLoadTestThing::StaticClass(), FName(TEXT("Shown")), RF_Public);
    SaveAndRetire({Source});

    FTestPackage P;
    P.Names = {"None", ToTestUtf8(SourceName), "Package", "/Script/CoreUObject", "/Script/PackageLoadTests",
               "PkgLoadTestThing", "Hidden", "Shown"};
    P.Imports = {
        {3, 2, 0, 1},  // 0: Package Source
        {4, 5, -1, 6}, // 1: PkgLoadTestThing Source.Hidden
        {4, 5, -1, 7}, // 2: PkgLoadTestThing Source.Shown
    };
    ULinkerLoad* Linker = OpenLinker(Name("Importer"), P);
    ASSERT_NE(Linker, nullptr);

    // Verifying both imports opens a single linker for Source, and both entries point to it.
    Linker->VerifyImport(1);
    Linker->VerifyImport(2);
    ULinkerLoad* SourceLinker = Linker->ImportMap[2].SourceLinker;
    ASSERT_NE(SourceLinker, nullptr);
    EXPECT_EQ(Linker->ImportMap[2].SourceExportIndex, FindExport(SourceLinker, TEXT("Shown")));
    EXPECT_EQ(Linker->ImportMap[1].SourceLinker, SourceLinker);
    // The private export is not matched: the import gets no index and no resolved object, though
    // the source linker is recorded.
    EXPECT_EQ(Linker->ImportMap[1].SourceExportIndex, INDEX_NONE);
    EXPECT_EQ(Linker->ImportMap[1].ResolvedObject, nullptr);
}

TEST_F(ImportExport, ExportWhoseClassIsARedirectorFailsAndStaysFailed)
{
    // The class import resolves (from memory) to a redirector left where the class was.
    const FString MovedName = Name("MovedClasses");
    // This package is never saved. The redirector exists only in memory, standing where the class
    // import points.
    UPackage* Moved = CreatePackage(nullptr, *MovedName);
    UObjectRedirector* Redirector = NewObject<UObjectRedirector>(Moved, UObjectRedirector::StaticClass(),
                                                                 FName(TEXT("OldClass")), RF_Public);
    Redirector->DestinationObject = UPkgLoadTestThing::StaticClass();

    FTestPackage P;
    P.Names = {"None", ToTestUtf8(MovedName), "Package", "/Script/CoreUObject", "ObjectRedirector", "OldClass", "Obj"};
    P.Imports = {
        {3, 2, 0, 1},  // 0: Package MovedClasses
        {3, 4, -1, 5}, // 1: ObjectRedirector MovedClasses.OldClass
    };
    P.Exports.resize(1);
    P.Exports[0].ClassRef = -2;
    P.Exports[0].ObjectName = 6;
    P.Exports[0].ObjectFlags = RF_Public;
    ULinkerLoad* Linker = OpenLinker(Name("UsesOldClass"), P);
    ASSERT_NE(Linker, nullptr);

    // The class import resolves to a redirector rather than a class, so the export fails and is
    // marked as failed.
    EXPECT_EQ(Linker->CreateExport(0), nullptr);
    EXPECT_TRUE(Linker->ExportMap[0].bLoadFailed);
    EXPECT_EQ(Linker->ImportMap[1].ResolvedObject, Redirector);

    // Even with a usable class now, the failed export is not tried again.
    Linker->ImportMap[1].ResolvedObject = UPkgLoadTestThing::StaticClass();
    EXPECT_EQ(Linker->CreateExport(0), nullptr);
    // Resolving export 0 also gives null, and no object named Obj was created in the linker's
    // package.
    EXPECT_EQ(Linker->ResolveIndex(FLinkerIndex::FromExport(0)), nullptr);
    EXPECT_EQ(StaticFindObjectFast(nullptr, Linker->LinkerRoot, FName(TEXT("Obj"))), nullptr);
}

TEST_F(ImportExport, ImportOfAMovedAssetFollowsItsRedirectorOnce)
{
    // The asset OldName moved to NewName and left a redirector behind.
    const FString AssetsName = Name("Assets");
    UPackage* Assets = CreatePackage(nullptr, *AssetsName);
    UPkgLoadTestThing* NewThing =
        NewObject<UPkgLoadTestThing>(Assets, UPkgLoadTestThing::StaticClass(), FName(TEXT("NewName")), RF_Public);
    FillPkgLoadTestThing(NewThing, 5);
    UObjectRedirector* Redirector = NewObject<UObjectRedirector>(Assets, UObjectRedirector::StaticClass(),
                                                                 FName(TEXT("OldName")), RF_Public);
    Redirector->DestinationObject = NewThing;
    SaveAndRetire({Assets});

    FTestPackage P;
    P.Names = {"None", ToTestUtf8(AssetsName), "Package", "/Script/CoreUObject", "/Script/PackageLoadTests",
               "PkgLoadTestThing", "OldName", "/Script/Other", "NotItsClass"};
    P.Imports = {
        {3, 2, 0, 1},  // 0: Package Assets
        {4, 5, -1, 6}, // 1: PkgLoadTestThing Assets.OldName
        {7, 8, -1, 6}, // 2: NotItsClass Assets.OldName: the destination's class differs
    };
    ULinkerLoad* Linker = OpenLinker(Name("Referrer"), P);
    ASSERT_NE(Linker, nullptr);

    int32 Followed = 0;
    FString FollowedFile;
    ULinkerLoad* ContextLinker = nullptr;
    int32 ContextIndex = INDEX_NONE;
    // Counts redirector follows and captures the import-context globals as they stand during the
    // callback.
    const auto Handle = GetOnRedirectorFollowed().AddLambda([&](const FString& File, UObject* Object) {
        ++Followed;
        FollowedFile = File;
        EXPECT_TRUE(Object->IsA(UObjectRedirector::StaticClass()));
        ContextLinker = GSerializedImportLinker;
        ContextIndex = GSerializedImportIndex;
    });

    UObject* Resolved = Linker->CreateImport(1);
    // A second call for the same import returns the cached result without following the redirector
    // again, so Followed stays at 1.
    UObject* Again = Linker->CreateImport(1);
    // Import 2 names the same object under a different class.
    UObject* WrongClass = Linker->CreateImport(2);
    GetOnRedirectorFollowed().RemoveByHandle(Handle);

    ASSERT_NE(Resolved, nullptr);
    EXPECT_EQ(Resolved->GetFName(), FName(TEXT("NewName")));
    EXPECT_EQ(Cast<UPkgLoadTestThing>(Resolved)->Count, 1005);
    EXPECT_EQ(Again, Resolved);
    EXPECT_EQ(Followed, 1);
    // The reported file is the importing package's file, not the redirector's.
    EXPECT_EQ(FollowedFile, Linker->Filename);
    // The import now records the destination's linker and export index.
    EXPECT_EQ(Linker->ImportMap[1].SourceLinker, Resolved->GetLinker());
    EXPECT_EQ(Linker->ImportMap[1].SourceExportIndex, Resolved->GetLinkerIndex());
    // The outermost import being created is the load-error context, and only while it runs.
    EXPECT_EQ(ContextLinker, Linker);
    EXPECT_EQ(ContextIndex, 1);
    // Both context globals are reset once CreateImport returns.
    EXPECT_EQ(GSerializedImportLinker, nullptr);
    EXPECT_EQ(GSerializedImportIndex, INDEX_NONE);

    // A destination of another class is not taken, and the import is left as it was.
    EXPECT_EQ(WrongClass, nullptr);
    // The refused import keeps its stored class name and gets no export index.
    EXPECT_EQ(Linker->ImportMap[2].ClassName, FName(TEXT("NotItsClass")));
    EXPECT_EQ(Linker->ImportMap[2].SourceExportIndex, INDEX_NONE);
}

TEST_F(ImportExport, IndicesOutsideTheMapsResolveToNull)
{
    FTestPackage P;
    P.Names = {"None", "/Script/CoreUObject", "Package"};
    // One import and no exports, so import 0 is the only valid entry.
    P.Imports = {{1, 2, 0, 1}};
    ULinkerLoad* Linker = OpenLinker(Name("Small"), P);
    ASSERT_NE(Linker, nullptr);

    // By the -2 convention above, 2 names export 1 and -2 names import 1, and neither exists. The
    // remaining values cover large and extreme magnitudes on both sides.
    const int32 Cases[] = {2, 1000, INT_MAX, -2, -1000, INT_MIN};
    for (int32 Value : Cases)
    {
        FScopedLogCapture Log;
        EXPECT_EQ(Linker->ResolveIndex(FLinkerIndex(Value)), nullptr) << Value;
        // Each bad reference logs a line that names its value.
        EXPECT_TRUE(Log.HasLine(FString::Printf(TEXT("object reference %d names"), Value))) << Value;
    }
    // A null index resolves to null.
    EXPECT_EQ(Linker->ResolveIndex(FLinkerIndex()), nullptr);
    EXPECT_EQ(Linker->CreateExport(0), nullptr);
    EXPECT_EQ(Linker->CreateImport(1), nullptr);
    // A negative export index also gives null.
    EXPECT_EQ(Linker->LoadExportNow(-1, true), nullptr);
}

TEST_F(ImportExport, ReferenceCyclesFailInsteadOfRecursing)
{
    // Cycles put into the maps after creation, as if they had slipped past the header checks.
    enum class ECycle { ExportOuters, ExportClass, ExportSuper, ImportOuters };
    // ExportOuters makes two exports each other's outer. ExportClass makes an export its own
    // class. ExportSuper makes two exports each other's super. ImportOuters makes two imports each
    // other's outer.
    const ECycle Cases[] = {ECycle::ExportOuters, ECycle::ExportClass, ECycle::ExportSuper, ECycle::ImportOuters};
    int32 CaseNumber = 0;
    for (ECycle Cycle : Cases)
    {
        SCOPED_TRACE(int32(Cycle));
        FTestPackage P;
        P.Names = {"None", "/Script/CoreUObject", "Package", "Class", "Object", "A", "B", "/Game/Elsewhere"};
        P.Imports = {
            {1, 2, 0, 1},  // 0: Package /Script/CoreUObject
            {1, 3, -1, 4}, // 1: Class Object
            {1, 4, 0, 5},  // 2: Object A
            {1, 4, 0, 6},  // 3: Object B
        };
        P.Exports.resize(2);
        P.Exports[0].ClassRef = -2;
        P.Exports[0].ObjectName = 5;
        P.Exports[1].ClassRef = -2;
        P.Exports[1].ObjectName = 6;
        // A separate package name for each case keeps each linker apart.
        ULinkerLoad* Linker = OpenLinker(Name(("Cycle" + std::to_string(++CaseNumber)).c_str()), P);
        ASSERT_NE(Linker, nullptr);

        FScopedLogCapture Log;
        switch (Cycle)
        {
        case ECycle::ExportOuters:
            Linker->ExportMap[0].OuterRef = FLinkerIndex::FromExport(1);
            // Both exports in the cycle are marked as failed, not just the one that was requested.
            Linker->ExportMap[1].OuterRef = FLinkerIndex::FromExport(0);
            EXPECT_EQ(Linker->CreateExport(0), nullptr);
            EXPECT_TRUE(Linker->ExportMap[0].bLoadFailed);
            EXPECT_TRUE(Linker->ExportMap[1].bLoadFailed);
            break;
        case ECycle::ExportClass:
            Linker->ExportMap[0].ClassRef = FLinkerIndex::FromExport(0);
            EXPECT_EQ(Linker->CreateExport(0), nullptr);
            EXPECT_TRUE(Linker->ExportMap[0].bLoadFailed);
            break;
        case ECycle::ExportSuper:
            // With the class references cleared, only the super references are left to form the
            // cycle.
            Linker->ExportMap[0].ClassRef = FLinkerIndex();
            Linker->ExportMap[0].SuperRef = FLinkerIndex::FromExport(1);
            Linker->ExportMap[1].ClassRef = FLinkerIndex();
            Linker->ExportMap[1].SuperRef = FLinkerIndex::FromExport(0);
            EXPECT_EQ(Linker->CreateExport(0), nullptr);
            EXPECT_TRUE(Linker->ExportMap[0].bLoadFailed);
            break;
        case ECycle::ImportOuters:
            Linker->ImportMap[2].OuterRef = FLinkerIndex::FromImport(3);
            Linker->ImportMap[3].OuterRef = FLinkerIndex::FromImport(2);
            EXPECT_EQ(Linker->CreateImport(2), nullptr);
            EXPECT_EQ(Linker->ImportMap[2].ResolvedObject, nullptr);
            break;
        }
        // Whichever cycle it is, the log says the object refers to itself or to its own outer, and
        // the import context is left cleared.
        EXPECT_TRUE(Log.HasLine(TEXT("itself")) || Log.HasLine(TEXT("its own outer")));
        EXPECT_EQ(GSerializedImportLinker, nullptr);
    }
}

TEST_F(ImportExport, ExportDataMustReadBackToItsStoredSize)
{
    // Each case saves one object whose stored data is changed after saving.
    enum class EData { Exact, FourBytesLong, FourBytesLongDeprecated, Truncated };
    const EData Cases[] = {EData::Exact, EData::FourBytesLong, EData::FourBytesLongDeprecated, EData::Truncated};
    int32 CaseNumber = 0;
    for (EData Case : Cases)
    {
        SCOPED_TRACE(int32(Case));
        const FString PackageName = Name(("Sized" + std::to_string(++CaseNumber)).c_str());
        UPackage* Package = CreatePackage(nullptr, *PackageName);
        UResolveTestProbe* Probe = NewObject<UResolveTestProbe>(Package, UResolveTestProbe::StaticClass(),
                                                                FName(TEXT("Probe")), RF_Public);
        Probe->Value = 77;
        FTestPackage P;
        // Builds the file description from the in-memory package, then retires the package so that
        // loading creates a fresh one.
        ASSERT_TRUE(BuildTestPackage(Package, FTestSaveOptions(), P));
        Retire(Package);
        FTestExport* ProbeExport = nullptr;
        for (FTestExport& Export : P.Exports)
        {
            // Finds the probe export through its name-table entry.
            if (P.Names[size_t(Export.ObjectName)] == "Probe")
            {
                ProbeExport = &Export;
            }
        }
        ASSERT_NE(ProbeExport, nullptr);
        // The size the object actually reads, which the mismatch message is checked against.
        const int32 RealSize = int32(ProbeExport->Data.size());
        if (Case == EData::FourBytesLong || Case == EData::FourBytesLongDeprecated)
        {
            ProbeExport->Data.insert(ProbeExport->Data.end(), {0, 0, 0, 0});
        }
        if (Case == EData::Truncated)
        {
            // Three bytes stay; reading the object runs on through the closing tag and off the
            // end of the file.
            ProbeExport->Data.resize(3);
        }

        const uint32 SavedClassFlags = UResolveTestProbe::StaticClass()->ClassFlags;
        if (Case == EData::FourBytesLongDeprecated)
        {
            // Set only for this case, and restored right after loading, before the assertions that
            // follow.
            UResolveTestProbe::StaticClass()->ClassFlags |= CLASS_Deprecated;
        }
        ULinkerLoad* Linker = OpenLinker(PackageName, P);
        ASSERT_NE(Linker, nullptr);
        const int32 Index = FindExport(Linker, TEXT("Probe"));
        ASSERT_NE(Index, INDEX_NONE);

        FScopedLogCapture Log;
        UResolveTestProbe* Loaded = Cast<UResolveTestProbe>(Linker->LoadExportNow(Index, true));
        UResolveTestProbe::StaticClass()->ClassFlags = SavedClassFlags;
        ASSERT_NE(Loaded, nullptr);
        // RF_NeedLoad is cleared even in the cases where the export is marked as failed.
        EXPECT_FALSE(Loaded->HasAnyFlags(RF_NeedLoad));
        // The serialized-object context is cleared after loading.
        EXPECT_EQ(GSerializedObject, nullptr);

        // With a real size of 20, this reads "Got 20, Expected 24": the object read its real size
        // while the export stores four bytes more.
        const FString Mismatch = FString::Printf(TEXT("Serial size mismatch: Got %d, Expected %d"), RealSize, RealSize + 4);
        switch (Case)
        {
        case EData::Exact:
            EXPECT_FALSE(Linker->ExportMap[Index].bLoadFailed);
            EXPECT_EQ(Loaded->Value, 77);
            // The probe saw itself as the current serialized object while it was being read.
            EXPECT_EQ(Loaded->SeenSerializedObject, Loaded);
            break;
        case EData::FourBytesLong:
            EXPECT_TRUE(Linker->ExportMap[Index].bLoadFailed);
            EXPECT_TRUE(Log.HasLine(Mismatch));
            break;
        case EData::FourBytesLongDeprecated:
            // For a deprecated class, the size mismatch is neither a failure nor logged.
            EXPECT_FALSE(Linker->ExportMap[Index].bLoadFailed);
            EXPECT_FALSE(Log.HasLine(TEXT("Serial size mismatch")));
            EXPECT_EQ(Loaded->Value, 77);
            break;
        case EData::Truncated:
            // The export fails, yet neither the linker nor its loader is left in an error state.
            EXPECT_TRUE(Linker->ExportMap[Index].bLoadFailed);
            EXPECT_FALSE(Linker->HasError());
            EXPECT_FALSE(Linker->Loader != nullptr && Linker->Loader->HasError());
            break;
        }
    }
}

TEST_F(ImportExport, InstanceOfATransientClassLoadsWithAWarning)
{
    FTestPackage P;
    // Export 1, named Default__Instance and flagged RF_ArchetypeObject, is the class's template.
    P.Names = {"None", "/Script/CoreUObject", "Package", "/Script/ImportExportTests", "Class", "ResolveTestTransient",
               "Instance", "Default__Instance"};
    P.Imports = {
        {1, 2, 0, 3},  // 0: Package /Script/ImportExportTests
        {1, 4, -1, 5}, // 1: Class ResolveTestTransient
    };
    P.Exports.resize(2);
    P.Exports[0].ClassRef = -2;
    P.Exports[0].ObjectName = 6;
    P.Exports[0].ObjectFlags = RF_Public;
    P.Exports[1].ClassRef = -2;
    P.Exports[1].ObjectName = 7;
    P.Exports[1].ObjectFlags = RF_Public | RF_ArchetypeObject;
    const FString PackageName = Name("HoldsTransient");
    ULinkerLoad* Linker = OpenLinker(PackageName, P);
    ASSERT_NE(Linker, nullptr);

    FScopedMessageLogRecording Recording;
    UObject* Instance = Linker->CreateExport(0);
    ASSERT_NE(Instance, nullptr);
    EXPECT_EQ(Instance->GetClass(), UResolveTestTransient::StaticClass());
    // Exactly one message: a warning in the LoadErrors log.
    ASSERT_EQ(Recording.Backend->Messages.Num(), 1);
    EXPECT_EQ(Recording.LogNames[0], FName(TEXT("LoadErrors")));
    EXPECT_EQ(Recording.Backend->Messages[0]->GetSeverity(), EMessageLogSeverity::Warning);
    const FString Text = Recording.Backend->Messages[0]->ComposeText().ToString();
    // The expected text has two spaces between its fields.
    EXPECT_TRUE(Text.Contains(FString::Printf(
        TEXT("Attempting to load an instance of a transient class from disk - Package:'%s'  Object:'Instance'  "
             "Class:'/Script/ImportExportTests.ResolveTestTransient'"),
        *PackageName)))
        << ToTestUtf8(Text);

    // A template of the class is expected in a package: no warning.
    EXPECT_NE(Linker->CreateExport(1), nullptr);
    // The count stays at one, because creating the template added no message.
    EXPECT_EQ(Recording.Backend->Messages.Num(), 1);
}

TEST_F(ImportExport, ClassExportsThatCannotBeBoundFail)
{
    // A class read from the file gets its constructor from its super chain; without one, or
    // marked native, binding it would end the process.
    struct FCase
    {
        const char* Label;
        int32 SuperRef;
        uint32 Flags;
        bool bCreated;
    };
    // SuperRef -2 names import 1, the in-memory Object class, and 0 means no super. The third case
    // has that super but adds RF_Native.
    const FCase Cases[] = {
        {"super from memory", -2, RF_Public, true},
        {"no super", 0, RF_Public, false},
        {"native", -2, RF_Public | RF_Native, false},
    };
    int32 CaseNumber = 0;
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FTestPackage P;
        P.Names = {"None", "/Script/CoreUObject", "Package", "Class", "Object", "LoadedClass"};
        P.Imports = {
            {1, 2, 0, 1},  // 0: Package /Script/CoreUObject
            {1, 3, -1, 4}, // 1: Class Object
        };
        P.Exports.resize(1);
        // A class reference of 0 (none) makes the export itself a class.
        P.Exports[0].ClassRef = 0;
        P.Exports[0].SuperRef = Case.SuperRef;
        P.Exports[0].ObjectName = 5;
        P.Exports[0].ObjectFlags = Case.Flags;
        ULinkerLoad* Linker = OpenLinker(Name(("Classes" + std::to_string(++CaseNumber)).c_str()), P);
        ASSERT_NE(Linker, nullptr);

        FScopedLogCapture Log;
        UClass* Loaded = Cast<UClass>(Linker->CreateExport(0));
        EXPECT_EQ(Loaded != nullptr, Case.bCreated);
        EXPECT_EQ(Linker->ExportMap[0].bLoadFailed, !Case.bCreated);
        if (Loaded != nullptr)
        {
            EXPECT_EQ(Loaded->GetSuperClass(), UObject::StaticClass());
            // In the accepted case, the constructor bound is UObject's own.
            EXPECT_EQ(Loaded->ClassConstructor, UObject::StaticClass()->ClassConstructor);
            EXPECT_EQ(Loaded->GetLinker(), Linker);
        }
        else
        {
            EXPECT_TRUE(Log.HasLine(TEXT("cannot be bound")));
            // A refused class logs "cannot be bound" and leaves no object named LoadedClass in the
            // package.
            EXPECT_EQ(StaticFindObjectFast(nullptr, Linker->LinkerRoot, FName(TEXT("LoadedClass"))), nullptr);
        }
    }
}
