// Loads arbitrary bytes as a package file: every input must load or be refused without
// crashing, reading outside a buffer or looping. Each input is written to one file under a
// content root of its own and loaded by its long package name; the loaders are reset and the
// package is taken out of the way afterwards, and garbage is collected now and then, so
// memory stays bounded.
//
// With -write_seeds=<folder> it writes the package files of the load tests into the folder
// (the starting corpus) and exits.
#include "PackageLoadFixtures.h"

#include "Containers/StringConv.h"
#include "Misc/CommandLine.h"
#include "UObject/GarbageCollection.h"
#include "UObject/LoadFlags.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
    const TCHAR* const FuzzPackageName = TEXT("/PkgFuzz/Input");
    std::filesystem::path GInputFile;
    int32 GRuns = 0;

    FString ToText(const std::string& Text)
    {
        return FString(FUtf8ToWide(Text.c_str()).Get());
    }

    bool WriteBytes(const std::filesystem::path& Path, const uint8* Data, size_t Size)
    {
        std::ofstream Stream(Path, std::ios::binary | std::ios::trunc);
        Stream.write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
        return bool(Stream);
    }

    int WriteSeeds(const std::filesystem::path& Folder)
    {
        std::error_code Error;
        std::filesystem::create_directories(Folder, Error);
        int32 Written = 0;
        for (const auto& [Name, Bytes] : MakePackageLoadSeeds(TEXT("/PkgFuzzSeeds")))
        {
            if (WriteBytes(Folder / (Name + ".vasset"), Bytes.data(), Bytes.size())) ++Written;
        }
        std::printf("wrote %d seed packages to %s\n", Written, Folder.string().c_str());
        return Written > 0 ? 0 : 1;
    }
}

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
    if (!FCommandLine::IsInitialized())
    {
        FCommandLine::Set(TEXT(""));
    }
    EnsurePackageLoadTestClasses();
    for (int Index = 1; Index < *Argc; ++Index)
    {
        const char* Arg = (*Argv)[Index];
        static const char Prefix[] = "-write_seeds=";
        if (std::strncmp(Arg, Prefix, sizeof(Prefix) - 1) == 0)
        {
            // The object system is left as it is: no teardown (and no leak report) follows.
            const int Status = WriteSeeds(Arg + sizeof(Prefix) - 1);
            std::fflush(stdout);
            std::_Exit(Status);
        }
    }

    const std::filesystem::path Folder = std::filesystem::temp_directory_path() / ("vt_pkgfuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(Folder);
    GInputFile = Folder / "Input.vasset";
    FPackageName::MountContentRoot(TEXT("/PkgFuzz/"), ToText(Folder.string()) + TEXT("/"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (!WriteBytes(GInputFile, Data, Size))
    {
        return 0;
    }
    UPackage* Package = LoadPackage(nullptr, FuzzPackageName, LoadFlag_NoWarn | LoadFlag_Quiet);
    ResetPackageLoaders(nullptr);

    // The next input loads into a fresh package of the same name.
    if (UPackage* Existing = FindPackageByName(nullptr, FuzzPackageName))
    {
        Package = Existing;
    }
    if (Package)
    {
        TArray<UObject*> Inner;
        CollectObjectsWithOuter(Package, Inner, true);
        for (UObject* Object : Inner) Object->MarkPendingKill();
        SetNameAndOuter(Package, FName(*FString::Printf(TEXT("/Temp/PkgFuzzDone_%d"), GRuns)), nullptr);
        Package->MarkPendingKill();
    }
    if (++GRuns % 64 == 0)
    {
        CollectGarbage(RF_NoFlags);
    }
    return 0;
}
