// Loads arbitrary bytes as a package file: every input must load or be refused without
// crashing, reading outside a buffer or looping. Each input is written to one file under a
// content root of its own and loaded by its long package name; the loaders are reset, every
// object the input created (its package, packages its imports named, objects placed in
// other packages) is marked for collection, and garbage is collected now and then, so
// memory stays bounded across inputs.
//
// With -write_seeds=<folder> it writes the package files of the load tests into the folder
// (the starting corpus) and exits.
//
// A fatal error ends the process through the error device without returning to libFuzzer,
// so no crash input would be kept: the fuzzer installs an error device of its own that
// prints the message and aborts, which libFuzzer reports with the input that caused it.
#include "PackageLoadFixtures.h"

#include "Containers/StringConv.h"
#include "HAL/OutputDevices.h"
#include "Misc/FatalError.h"
#include "Misc/CommandLine.h"
#include "UObject/GarbageCollection.h"
#include "UObject/LoadFlags.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "UObject/WeakObjectPtr.h"

#include <unistd.h>

#include <algorithm>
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
    // Inputs between two collections; VT_FUZZ_COLLECT_EVERY=1 collects after every input,
    // which ties a fault found by the collector to the input that caused it.
    int32 GCollectEvery = 64;

    class FAbortingErrorDevice : public FErrorDevice
    {
    public:
        VT_NORETURN virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
        {
            const FWideToUtf8 Message(Text, int32(std::char_traits<TCHAR>::length(Text)), 1);
            std::fprintf(stderr, "fatal error during a fuzz input: %s\n", Message.Get());
            std::fflush(stderr);
            std::abort();
        }
    };
    FAbortingErrorDevice GAbortingErrorDevice;

    // Remembers every object made while one input loads.
    class FCreatedObjects : public FObjectCreateListener
    {
    public:
        virtual void OnObjectCreated(const UObjectBase* Object, int32 /*Index*/) override
        {
            Created.Add(FWeakObjectPtr(static_cast<const UObject*>(Object)));
        }
        TArray<FWeakObjectPtr> Created;
    };
    FCreatedObjects GCreatedObjects;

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

    GErrorDevice = &GAbortingErrorDevice;
    // End the start-up phase: objects loaded from now on are collectable (during start-up
    // they would join the root set).
    if (GIsInitialLoad)
    {
        GObjectTable.ClosePermanentRange();
    }
    GObjectTable.AddCreateListener(&GCreatedObjects);
    if (const char* Every = std::getenv("VT_FUZZ_COLLECT_EVERY"))
    {
        GCollectEvery = std::max(1, std::atoi(Every));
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
    GCreatedObjects.Created.Reset();
    LoadPackage(nullptr, FuzzPackageName, LoadFlag_NoWarn | LoadFlag_Quiet);
    ResetPackageLoaders(nullptr);

    // The next input loads into fresh objects: everything this one made is taken out of the
    // way (packages renamed, so later inputs do not find them) and left to the collector.
    for (const FWeakObjectPtr& Weak : GCreatedObjects.Created)
    {
        UObject* Object = Weak.Get();
        if (Object == nullptr)
        {
            continue;
        }
        Object->ClearFlags(RF_RootSet | RF_Standalone);
        Object->MarkPendingKill();
        if (Object->IsA(UPackage::StaticClass()) && Object->GetOuter() == nullptr)
        {
            static int32 Retired = 0;
            SetNameAndOuter(Object, FName(*FString::Printf(TEXT("/Temp/PkgFuzzDone_%d"), ++Retired)), nullptr);
        }
    }
    if (++GRuns % GCollectEvery == 0)
    {
        CollectGarbage(RF_NoFlags);
    }
    return 0;
}
