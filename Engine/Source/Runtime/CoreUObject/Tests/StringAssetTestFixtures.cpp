/*
 * Gives the holder class its reflected members and its save format, and implements the fixture's
 * helpers by forwarding to shared package test support. Only Ref and Path are declared as
 * properties, so the asset pointer is written by Serialize itself, after the tagged properties,
 * and must be read back in that same order.
 */
#include "StringAssetTestFixtures.h"

#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

VT_IMPLEMENT_CLASS(UStrAssetHolder, UObject,
    VT_PROPERTY(Ref, CPF_Edit)
    VT_PROPERTY(Path, CPF_Edit))

void UStrAssetHolder::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    // This must stay after Super::Serialize, because loading reads the pointer from the place
    // where saving wrote it.
    Ar.SerializeAssetPtr(Asset);
}

void FStringAssetPackageTest::SetUpTestSuite()
{
    EnsurePackageTestEnvironment();
    UStrAssetHolder::StaticClass();
    ProcessCompiledInRegistrations();
}

void FStringAssetPackageTest::SaveAndRetire(std::initializer_list<UPackage*> Packages)
{
    SaveAndRetireTestPackages(Packages);
}

void FStringAssetPackageTest::Retire(UPackage* Package)
{
    RetireTestPackage(Package);
}

UPackage* FStringAssetPackageTest::MakeMovedAsset(const FString& PackageName, UObjectRedirector** OutRedirector)
{
    return MakeMovedAssetPackage(PackageName, 7, OutRedirector);
}

FString FStringAssetPackageTest::FileOf(const FString& LongName) const
{
    return FPackageName::LongPackageNameToFilename(LongName, FPackageName::AssetPackageExtension());
}
