#include "StringAssetTestFixtures.h"

#include "Containers/StringConv.h"
#include "Misc/CommandLine.h"
#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

VT_IMPLEMENT_CLASS(UStrAssetHolder, UObject,
    VT_PROPERTY(Ref, CPF_Edit)
    VT_PROPERTY(Path, CPF_Edit))

void UStrAssetHolder::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar.SerializeAssetPtr(Asset);
}

void FStringAssetPackageTest::SetUpTestSuite()
{
    if (!FCommandLine::IsInitialized())
    {
        FCommandLine::Set(TEXT(""));
    }
    EnsurePackageLoadTestClasses();
    UStrAssetHolder::StaticClass();
    ProcessCompiledInRegistrations();
}

void FStringAssetPackageTest::SetUp()
{
    static int32 Counter = 0;
    const std::string Unique = std::to_string(getpid()) + "_" + std::to_string(++Counter);
    const char* UserRoot = std::getenv("VT_USER_ROOT");
    const std::filesystem::path Base =
        UserRoot != nullptr && *UserRoot ? std::filesystem::path(UserRoot) : std::filesystem::temp_directory_path();
    Folder = Base / ("StringAssetTest_" + Unique);
    std::filesystem::create_directories(Folder);
    Root = FString(FUtf8ToWide(("/StrAsset" + Unique + "/").c_str()).Get());
    FPackageName::MountContentRoot(Root, FString(FUtf8ToWide(Folder.string().c_str()).Get()) + TEXT("/"));
}

void FStringAssetPackageTest::TearDown()
{
    for (const FString& Long : PackageNames)
    {
        if (UPackage* Package = FindPackageByName(nullptr, *Long))
        {
            ResetPackageLoaders(Package);
            Retire(Package);
        }
    }
    ULinkerLoad::ReleaseImportsAndForcedExports();
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
}

FString FStringAssetPackageTest::Name(const TCHAR* Short)
{
    const FString Long = Root + Short;
    PackageNames.AddUnique(Long);
    return Long;
}

void FStringAssetPackageTest::SaveAndRetire(std::initializer_list<UPackage*> Packages)
{
    for (UPackage* Package : Packages)
    {
        ASSERT_TRUE(WriteTestPackageFile(Package->GetName(), SaveTestPackage(Package)));
    }
    for (UPackage* Package : Packages)
    {
        Retire(Package);
    }
}

void FStringAssetPackageTest::Retire(UPackage* Package)
{
    static int32 Counter = 0;
    SetNameAndOuter(Package, FName(*FString::Printf(TEXT("/Temp/RetiredStrAsset_%d"), ++Counter)), nullptr);
}

UPackage* FStringAssetPackageTest::MakeMovedAsset(const FString& PackageName, UObjectRedirector** OutRedirector)
{
    UPackage* Package = CreatePackage(nullptr, *PackageName);
    UPkgLoadTestThing* NewThing =
        NewObject<UPkgLoadTestThing>(Package, UPkgLoadTestThing::StaticClass(), FName(TEXT("NewName")), RF_Public);
    FillPkgLoadTestThing(NewThing, 7);
    UObjectRedirector* Redirector =
        NewObject<UObjectRedirector>(Package, UObjectRedirector::StaticClass(), FName(TEXT("OldName")), RF_Public);
    Redirector->DestinationObject = NewThing;
    if (OutRedirector != nullptr)
    {
        *OutRedirector = Redirector;
    }
    return Package;
}

FString FStringAssetPackageTest::FileOf(const FString& LongName) const
{
    return FPackageName::LongPackageNameToFilename(LongName, FPackageName::AssetPackageExtension());
}
