// Shared by the string asset reference and redirect collector tests: a class holding every
// kind of path reference, and a fixture with its own content root that saves packages to
// files and moves the in-memory originals out of the way.
#pragma once

#include "PackageLoadFixtures.h"
#include "PackageTestSupport.h"

#include "Containers/String.h"
#include "UObject/AssetPtr.h"
#include "UObject/CoreStructs.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/StringAssetReference.h"

#include <gtest/gtest.h>

#include <initializer_list>

class UPackage;
class UObjectRedirector;

class UStrAssetHolder : public UObject
{
    VT_DECLARE_CLASS(UStrAssetHolder, UObject, 0, 0, "/Script/StringAssetTests", "Engine")
public:
    explicit UStrAssetHolder(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // The tagged properties, then the asset pointer.
    void Serialize(FArchive& Ar) override;

    UObject* Ref = nullptr;
    FStringAssetReference Path;
    FAssetPtr Asset;
};

class FStringAssetPackageTest : public FNamedContentRootTest
{
protected:
    FStringAssetPackageTest() : FNamedContentRootTest("StrAsset") {}

    static void SetUpTestSuite();
    // Saves each package to its file, then renames it away so the name is free for loading.
    void SaveAndRetire(std::initializer_list<UPackage*> Packages);
    static void Retire(UPackage* Package);
    // A package with NewName (a thing) and the redirector OldName pointing at it.
    UPackage* MakeMovedAsset(const FString& PackageName, UObjectRedirector** OutRedirector = nullptr);
    FString FileOf(const FString& LongName) const;
};
