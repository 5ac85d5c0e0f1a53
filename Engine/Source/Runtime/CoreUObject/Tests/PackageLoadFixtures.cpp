/*
 * Registers the reflected types that package load tests use: a point struct, a thing class with
 * scalar, string, name, array, struct and object-reference properties, and a bulk class whose data
 * ends in a bulk payload. It also fills them with values derived from a seed.
 * EnsurePackageLoadTestClasses must run before any of these types is used. MakePackageLoadSeeds
 * builds three linked packages in memory and saves each with several options. It then renames the
 * packages away so a later load of their names reads the saved bytes.
 */
#include "PackageLoadFixtures.h"

#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectRegistration.h"

#include <cstring>

VT_REFLECTED_STRUCT(FPkgLoadTestPoint)
VT_IMPLEMENT_STRUCT(FPkgLoadTestPoint, "/Script/PackageLoadTests", 0,
    VT_PROPERTY(X, CPF_Edit)
    VT_PROPERTY(Y, CPF_Edit)
    VT_PROPERTY(Label, CPF_Edit))

VT_IMPLEMENT_CLASS(UPkgLoadTestThing, UObject,
    VT_PROPERTY(Count, CPF_Edit)
    VT_PROPERTY(Ratio, CPF_Edit)
    VT_PROPERTY(bEnabled, CPF_Edit)
    VT_PROPERTY(bVisible, CPF_Edit)
    VT_PROPERTY(Label, CPF_Edit)
    VT_PROPERTY(Tag, CPF_Edit)
    VT_PROPERTY(Values, CPF_Edit)
    VT_PROPERTY(Words, CPF_Edit)
    VT_PROPERTY(Point, CPF_Edit)
    VT_PROPERTY(Ref, CPF_Edit)
    VT_PROPERTY(Refs, CPF_Edit))

VT_IMPLEMENT_CLASS(UPkgLoadTestBulk, UObject,
    VT_PROPERTY(Marker, CPF_Edit))

void UPkgLoadTestBulk::Serialize(FArchive& Ar)
{
    // Properties come first and the payload follows, on save and on load alike, so both sides
    // agree on where the payload sits in the export's data.
    Super::Serialize(Ar);
    Payload.Serialize(Ar, this, 0);
}

void EnsurePackageLoadTestClasses()
{
    // The object system is initialised only once; later calls go straight to registration.
    if (!UObjectInitialized())
    {
        RegisterQueuedClasses();
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
    // Calling each accessor makes the type exist before any package naming it is saved or loaded.
    GetReflectedStruct<FPkgLoadTestPoint>();
    UPkgLoadTestThing::StaticClass();
    UPkgLoadTestBulk::StaticClass();
}

void FillPkgLoadTestThing(UPkgLoadTestThing* Thing, int32 Seed)
{
    Thing->Count = 1000 + Seed;
    Thing->Ratio = 0.25f + float(Seed);
    Thing->bEnabled = true;
    Thing->bVisible = false;
    Thing->Label = FString::Printf(TEXT("Label %d"), Seed);
    // The name's number is Seed + 1, so seed 0 still gets a numbered tag.
    Thing->Tag = FName(TEXT("Tag"), Seed + 1);
    Thing->Values.Empty();
    // The number of values depends on the seed: seed 1 gives 4 values (10 to 13), and seed 4 gives
    // 3 (40 to 42).
    for (int32 Index = 0; Index < 3 + Seed % 4; ++Index) Thing->Values.Add(Seed * 10 + Index);
    Thing->Words.Empty();
    Thing->Words.Add(FString::Printf(TEXT("w%d"), Seed));
    Thing->Words.Add(TEXT("second"));
    Thing->Point.X = -Seed - 1;
    Thing->Point.Y = 1.5f * float(Seed + 1);
    Thing->Point.Label = TEXT("point");
}

void FillPkgLoadTestBulk(UPkgLoadTestBulk* Bulk, int32 Size, int32 Seed, bool bCompressed)
{
    Bulk->Marker = Seed + 7;
    Bulk->Payload.ResizeElements(Size);
    uint8* Bytes = static_cast<uint8*>(Bulk->Payload.Lock(BulkLock_ReadWrite));
    for (int32 Index = 0; Index < Size; ++Index)
    {
        // Compressible, but not a single repeated byte.
        Bytes[Index] = uint8((Index / 7) * 13 + Seed);
    }
    Bulk->Payload.Unlock();
    Bulk->Payload.StoreCompressed(bCompressed ? 1 : 0);
}

std::vector<uint8> ReadPkgLoadTestBulk(UPkgLoadTestBulk* Bulk)
{
    // The size is taken before locking and gives the length of the copy below; a payload that
    // cannot be locked yields an empty vector.
    const int64 Size = Bulk->Payload.GetDataSize();
    const uint8* Bytes = static_cast<const uint8*>(Bulk->Payload.LockReadOnly());
    if (!Bytes) return {};
    std::vector<uint8> Out(Bytes, Bytes + Size);
    Bulk->Payload.Unlock();
    return Out;
}

namespace
{
    // Takes a package out of the way once saved: later loads of its name read the file.
    void RetirePackage(UPackage* Package)
    {
        // The counter gives every retired package a distinct name, however many times seeds are
        // made in one process.
        static int32 Counter = 0;
        SetNameAndOuter(Package, FName(*FString::Printf(TEXT("/Temp/RetiredSeed_%d"), ++Counter)), nullptr);
    }
}

// Returns label and file-bytes pairs; a save that produces no bytes is left out rather than
// failing the whole set.
std::vector<std::pair<std::string, std::vector<uint8>>> MakePackageLoadSeeds(const FString& PackageRoot)
{
    EnsurePackageLoadTestClasses();
    std::vector<std::pair<std::string, std::vector<uint8>>> Seeds;

    // A package others import from.
    UPackage* Shared = CreatePackage(nullptr, *(PackageRoot + TEXT("/SeedShared")));
    UPkgLoadTestThing* SharedThing = NewObject<UPkgLoadTestThing>(Shared, UPkgLoadTestThing::StaticClass(), FName(TEXT("SharedThing")), RF_Public);
    FillPkgLoadTestThing(SharedThing, 3);

    // Things referring to each other, to a nested object and to the other package.
    UPackage* Things = CreatePackage(nullptr, *(PackageRoot + TEXT("/SeedThings")));
    UPkgLoadTestThing* First = NewObject<UPkgLoadTestThing>(Things, UPkgLoadTestThing::StaticClass(), FName(TEXT("First")), RF_Public);
    UPkgLoadTestThing* Second = NewObject<UPkgLoadTestThing>(Things, UPkgLoadTestThing::StaticClass(), FName(TEXT("Second")), RF_Public);
    UPkgLoadTestThing* Inner = NewObject<UPkgLoadTestThing>(First, UPkgLoadTestThing::StaticClass(), FName(TEXT("Inner")), RF_Public);
    FillPkgLoadTestThing(First, 1);
    FillPkgLoadTestThing(Second, 2);
    FillPkgLoadTestThing(Inner, 4);
    // These links cover a reference within the package (First to Second), one to a nested object
    // (Inner) and one into another package (SharedThing).
    First->Ref = Second;
    Second->Ref = SharedThing;
    First->Refs.Add(Inner);
    First->Refs.Add(SharedThing);
    // The null entry makes the seeds cover a null object reference.
    First->Refs.Add(nullptr);

    // Bulk data inline and compressed.
    UPackage* Bulk = CreatePackage(nullptr, *(PackageRoot + TEXT("/SeedBulk")));
    FillPkgLoadTestBulk(NewObject<UPkgLoadTestBulk>(Bulk, UPkgLoadTestBulk::StaticClass(), FName(TEXT("Plain")), RF_Public), 300, 1, false);
    FillPkgLoadTestBulk(NewObject<UPkgLoadTestBulk>(Bulk, UPkgLoadTestBulk::StaticClass(), FName(TEXT("Packed")), RF_Public), 900, 2, true);

    // Options are given by position; empty braces take the defaults.
    const struct
    {
        UPackage* Package;
        const char* Name;
        FTestSaveOptions Options;
    } Saves[] = {
        {Shared, "shared", {}},
        {Things, "things", {}},
        {Things, "things_swapped", {true, false, 0, 0x20000}},
        {Things, "things_compressed", {false, true, 0, 256}},
        {Bulk, "bulk", {false, false, PackageFlag_NoLazyLoad, 0x20000}},
        {Bulk, "bulk_lazy", {}},
        {Bulk, "bulk_swapped_compressed", {true, true, PackageFlag_NoLazyLoad, 512}},
    };
    for (const auto& Save : Saves)
    {
        std::vector<uint8> Bytes = SaveTestPackage(Save.Package, Save.Options);
        if (!Bytes.empty()) Seeds.emplace_back(Save.Name, std::move(Bytes));
    }
    // Retiring only after every save keeps SharedThing under its real package name while Things,
    // which refers to it, is saved.
    RetirePackage(Shared);
    RetirePackage(Things);
    RetirePackage(Bulk);
    return Seeds;
}
