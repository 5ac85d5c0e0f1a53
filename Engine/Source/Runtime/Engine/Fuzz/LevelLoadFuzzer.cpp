// Loads arbitrary bytes as the stored data of a map's persistent level: every input must load
// or be refused without crashing, reading outside a buffer or looping. A map package (world,
// level, two actors and a stand-in texture) is described once; each input becomes the level's
// export data in that description, which is written to one file under a content root of its
// own and loaded by its long package name. Everything an input created is then taken out of
// the way and collected now and then, so memory stays bounded across inputs.
//
// With -write_seeds=<folder> it writes the level data of the described map (the starting
// corpus) and exits.
//
// A fatal error ends the process through the error device without returning to libFuzzer;
// the fuzzer's own error device prints the message and aborts instead, so libFuzzer keeps the
// input.
#include "EngineFuzzSupport.h"
#include "../../CoreUObject/Tests/PackageSaver.h"

#include "Async/TaskGraph.h"
#include "Camera/CameraActor.h"
#include "Containers/StringConv.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/WorldSettings.h"
#include "Materials/MaterialParameterCollection.h"
#include "UObject/GarbageCollection.h"
#include "UObject/LoadFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectRegistration.h"
#include "UObject/WeakObjectPtr.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
    const TCHAR* const FuzzPackageName = TEXT("/LevelFuzz/Input");
    FTestPackage GDescription;
    size_t GLevelExport = 0;
    std::filesystem::path GInputFile;
    int32 GRuns = 0;
    int32 GCollectEvery = 64;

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

    void Retire(UObject* Package)
    {
        static int32 Retired = 0;
        SetNameAndOuter(Package, FName(*FString::Printf(TEXT("/Temp/LevelFuzzDone_%d"), ++Retired)), nullptr);
    }

    // The map every input is read into: one of each kind of stored level data.
    bool DescribeMap()
    {
        UPackage* Package = CreatePackage(nullptr, FuzzPackageName);
        UWorld* Map = NewObject<UWorld>(Package, UWorld::StaticClass(), FName(TEXT("Map")), RF_Public | RF_Standalone);
        ULevel* Level = NewObject<ULevel>(Map, ULevel::StaticClass(), FName(TEXT("PersistentLevel")));
        Map->PersistentLevel = Level;
        Level->OwningWorld = Map;
        AWorldSettings* Settings = NewObject<AWorldSettings>(Level, AWorldSettings::StaticClass(), FName(TEXT("WorldSettings")));
        ACameraActor* Camera = NewObject<ACameraActor>(Level, ACameraActor::StaticClass(), FName(TEXT("Camera")));
        Level->Actors = {Settings, Camera};
        Level->ModelComponents = {Camera};
        UObject* Texture = NewObject<UMaterialParameterCollection>(Package, UMaterialParameterCollection::StaticClass(), FName(TEXT("Texture")));
        Level->StaticTextureInstances.Add(Texture, TArray<FStreamableTextureInstance>{FStreamableTextureInstance()});
        FDynamicTextureInstance Dynamic;
        Dynamic.Texture = Texture;
        Level->ComponentTextureInstances.Add(TWeakObjectPtr<UObject>(Camera), TArray<FDynamicTextureInstance>{Dynamic});
        Level->ForcedStreamingTextures.Add(Texture, true);
        Level->PrecomputedLightVolume.Setup(FBox(FVector(-1.0f, -1.0f, -1.0f), FVector(1.0f, 1.0f, 1.0f)));
        Level->PrecomputedLightVolume.HighQualitySamples.Add(FBakedLightSample());
        FVisibilityCellBucket& Bucket = Level->VisibilityCells.Buckets[Level->VisibilityCells.Buckets.Emplace()];
        Bucket.Cells.Add(FVisibilityCell());
        FVisibilityDataChunk& Chunk = Bucket.DataChunks[Bucket.DataChunks.Emplace()];
        Chunk.Data = {1, 2, 3};
        Level->VolumeDistanceField.Data = {7, 8};

        const bool bBuilt = BuildTestPackage(Package, FTestSaveOptions(), GDescription);
        for (size_t Index = 0; Index < GDescription.Exports.size(); ++Index)
        {
            if (GDescription.Names[size_t(GDescription.Exports[Index].ObjectName)] == "PersistentLevel")
            {
                GLevelExport = Index;
            }
        }
        // Loads read the file, never this package.
        Retire(Package);
        return bBuilt;
    }
}

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
    InitFuzzCommandLine();
    StartFuzzObjectSystem();
    FTaskGraph::Startup(2);
    FTaskGraph::Get().AttachThread(ETaskThread::GameThread);
    if (!DescribeMap())
    {
        std::fprintf(stderr, "the fuzzed map could not be described\n");
        std::_Exit(1);
    }

    for (int Index = 1; Index < *Argc; ++Index)
    {
        const char* Arg = (*Argv)[Index];
        static const char Prefix[] = "-write_seeds=";
        if (std::strncmp(Arg, Prefix, sizeof(Prefix) - 1) == 0)
        {
            const std::filesystem::path Folder(Arg + sizeof(Prefix) - 1);
            std::error_code Error;
            std::filesystem::create_directories(Folder, Error);
            const std::vector<uint8>& Data = GDescription.Exports[GLevelExport].Data;
            const bool bWritten = WriteBytes(Folder / "Level", Data.data(), Data.size());
            std::fflush(stdout);
            std::_Exit(bWritten ? 0 : 1);
        }
    }

    InstallAbortingErrorDevice();
    if (GIsInitialLoad)
    {
        GObjectTable.ClosePermanentRange();
    }
    GObjectTable.AddCreateListener(&GCreatedObjects);
    if (const char* Every = std::getenv("VT_FUZZ_COLLECT_EVERY"))
    {
        GCollectEvery = std::max(1, std::atoi(Every));
    }
    const std::filesystem::path Folder = std::filesystem::temp_directory_path() / ("vt_levelfuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(Folder);
    GInputFile = Folder / "Input.vasset";
    FPackageName::MountContentRoot(TEXT("/LevelFuzz/"), ToText(Folder.string()) + TEXT("/"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FTestPackage Package = GDescription;
    Package.Exports[GLevelExport].Data.assign(Data, Data + Size);
    const std::vector<uint8> Bytes = WriteTestPackage(Package);
    if (!WriteBytes(GInputFile, Bytes.data(), Bytes.size()))
    {
        return 0;
    }
    GCreatedObjects.Created.Reset();
    LoadPackage(nullptr, FuzzPackageName, LoadFlag_NoWarn | LoadFlag_Quiet);
    ResetPackageLoaders(nullptr);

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
            Retire(Object);
        }
    }
    if (++GRuns % GCollectEvery == 0)
    {
        CollectGarbage(RF_NoFlags);
    }
    return 0;
}
