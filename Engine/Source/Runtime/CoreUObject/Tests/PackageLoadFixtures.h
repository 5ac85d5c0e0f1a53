// Objects and package files shared by the package load tests, the load fuzzer's seeds and the
// load benchmark: test classes with properties of many kinds and one with a bulk data payload.
#pragma once

#include "PackageSaver.h"
#include "UObject/BulkData.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

#include <string>
#include <utility>

struct FPkgLoadTestPoint
{
    int32 X = 0;
    float Y = 0.0f;
    FString Label;
};

class UPkgLoadTestThing : public UObject
{
    VT_DECLARE_CLASS(UPkgLoadTestThing, UObject, 0, 0, "/Script/PackageLoadTests", "Engine")
public:
    explicit UPkgLoadTestThing(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    int32 Count = 0;
    float Ratio = 0.0f;
    bool bEnabled = false;
    bool bVisible = true;
    FString Label;
    FName Tag;
    TArray<int32> Values;
    TArray<FString> Words;
    FPkgLoadTestPoint Point;
    UObject* Ref = nullptr;
    TArray<UObject*> Refs;
};

// Carries a byte payload serialized after its properties.
class UPkgLoadTestBulk : public UObject
{
    VT_DECLARE_CLASS(UPkgLoadTestBulk, UObject, 0, 0, "/Script/PackageLoadTests", "Engine")
public:
    explicit UPkgLoadTestBulk(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    void Serialize(FArchive& Ar) override;

    int32 Marker = 0;
    FBulkDataBytes Payload;
};

// Object system and test classes ready.
void EnsurePackageLoadTestClasses();

// Fills a thing's properties with values derived from Seed (none equal to the defaults).
void FillPkgLoadTestThing(UPkgLoadTestThing* Thing, int32 Seed);

// Replaces the payload by Size bytes derived from Seed.
void FillPkgLoadTestBulk(UPkgLoadTestBulk* Bulk, int32 Size, int32 Seed, bool bCompressed);

// The payload's bytes (loads it when needed); empty when it cannot be read.
std::vector<uint8> ReadPkgLoadTestBulk(UPkgLoadTestBulk* Bulk);

// Package files that exercise the loader: (name, bytes) pairs of packages saved from objects
// in memory, in both byte orders, compressed and not, with bulk data inline and compressed.
// The packages are built under PackageRoot (a long package path such as "/Game/Seeds") and
// removed from memory again.
std::vector<std::pair<std::string, std::vector<uint8>>> MakePackageLoadSeeds(const FString& PackageRoot);
