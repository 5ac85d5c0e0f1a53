// Loading one package of 10,000 exports with properties of several kinds from its file, in
// host byte order and in the opposite one.
#include "PackageLoadFixtures.h"

#include "Containers/StringConv.h"
#include "Misc/CommandLine.h"
#include "UObject/LoadFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace
{
// The same count sets how many objects are saved and how many items each load reports.
constexpr int32 NumExports = 10000;

// An empty LongName means the package for that byte order has not been built yet. A FileSize of 0
// means saving or writing failed, and BM_LoadPackage then skips with an error.
struct FBenchPackage
{
    FString LongName;
    int64 FileSize = 0;
};

FString ToText(const std::string& Text)
{
    return FString(FUtf8ToWide(Text.c_str()).Get());
}

// Saves the package once per byte order; later calls reuse the file.
const FBenchPackage& BenchPackage(bool bSwapped)
{
    // Slot 0 holds the host-order package and slot 1 the swapped one, each built at most once per
    // process.
    static FBenchPackage Packages[2];
    FBenchPackage& Package = Packages[bSwapped ? 1 : 0];
    // LongName is set even when saving fails, so a failed save is not tried again; later calls get
    // FileSize 0 straight away.
    if (!Package.LongName.IsEmpty()) return Package;

    if (!FCommandLine::IsInitialized()) FCommandLine::Set(TEXT(""));
    EnsurePackageLoadTestClasses();
    static bool bMounted = false;
    // The folder name carries the process id, so separate runs write separate files. Being static,
    // the folder is shared by both byte orders and mounted under /PkgBench/ only once.
    static std::filesystem::path Folder = std::filesystem::temp_directory_path() / ("vt_pkgbench_" + std::to_string(getpid()));
    if (!bMounted)
    {
        std::filesystem::create_directories(Folder);
        FPackageName::MountContentRoot(TEXT("/PkgBench/"), ToText(Folder.string()) + TEXT("/"));
        bMounted = true;
    }

    UPackage* Source = CreatePackage(nullptr, bSwapped ? TEXT("/Temp/PkgBenchSourceSwapped") : TEXT("/Temp/PkgBenchSource"));
    UPkgLoadTestThing* Previous = nullptr;
    for (int32 Index = 0; Index < NumExports; ++Index)
    {
        UPkgLoadTestThing* Thing = NewObject<UPkgLoadTestThing>(Source, UPkgLoadTestThing::StaticClass(),
                                                                FName(TEXT("Thing"), Index + 1), RF_Public);
        FillPkgLoadTestThing(Thing, Index);
        // Each export refers to the one made before it, so the first has no reference and loading
        // resolves a chain of 9,999 references.
        Thing->Ref = Previous;
        Previous = Thing;
    }
    FTestSaveOptions Options;
    Options.bSwapped = bSwapped;
    const std::vector<uint8> Bytes = SaveTestPackage(Source, Options);
    Package.LongName = bSwapped ? TEXT("/PkgBench/ThingsSwapped") : TEXT("/PkgBench/Things");
    Package.FileSize = int64(Bytes.size());
    // An empty save result or a failed write resets FileSize to 0 after it was set from the byte
    // count.
    if (Bytes.empty() || !WriteTestPackageFile(Package.LongName, Bytes)) Package.FileSize = 0;
    return Package;
}

void LoadOnce(const FBenchPackage& Package, benchmark::State& State, int32 Round)
{
    UPackage* Loaded = LoadPackage(nullptr, *Package.LongName, LoadFlag_None);
    if (!Loaded)
    {
        State.SkipWithError("the package did not load");
        return;
    }
    // Renaming is kept out of the measured time; only LoadPackage is timed.
    State.PauseTiming();
    // The next round reads the file again into a fresh package.
    ResetPackageLoaders(Loaded);
    // Each round gets its own name, e.g. round 3 gives /Temp/PkgBenchDone_3, so renamed packages
    // never clash with one another.
    SetNameAndOuter(Loaded, FName(*FString::Printf(TEXT("/Temp/PkgBenchDone_%d"), Round)), nullptr);
    State.ResumeTiming();
}

void BM_LoadPackage(benchmark::State& State)
{
    const FBenchPackage& Package = BenchPackage(State.range(0) != 0);
    if (Package.FileSize == 0)
    {
        State.SkipWithError("the package could not be saved");
        return;
    }
    // Static, so the count keeps rising across both byte-order runs and the names stay distinct
    // for the whole process.
    static int32 Round = 0;
    for (auto _ : State)
    {
        LoadOnce(Package, State, ++Round);
    }
    // Throughput counts the file's bytes once per load.
    State.SetBytesProcessed(int64(State.iterations()) * Package.FileSize);
    State.SetItemsProcessed(int64(State.iterations()) * NumExports);
}
}

BENCHMARK(BM_LoadPackage)->Arg(0)->Arg(1)->ArgName("Swapped")->Unit(benchmark::kMillisecond);
