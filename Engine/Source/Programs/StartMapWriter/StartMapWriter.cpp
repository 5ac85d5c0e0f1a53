// Writes the map package the game starts in: a world named after the package with its
// persistent level and world settings, saved with the object system's package writer. The
// build runs it to put the configured start map into the runnable tree.
//
// Usage: StartMapWriter <long package name> <output file>
#include "../../Runtime/CoreUObject/Tests/PackageSaver.h"

#include "Containers/StringConv.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/WorldSettings.h"
#include "Misc/CommandLine.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int ArgC, char** ArgV)
{
    if (ArgC != 3)
    {
        std::fprintf(stderr, "usage: %s <long package name> <output file>\n", ArgV[0]);
        return 2;
    }
    FCommandLine::Set(TEXT(""));
    StaticUObjectInit();
    ProcessCompiledInRegistrations();

    const FUtf8ToWide NameText(ArgV[1]);
    const FString LongPackageName(NameText.Get());
    if (!LongPackageName.StartsWith(TEXT("/Game/")) || LongPackageName.Contains(TEXT("..")))
    {
        std::fprintf(stderr, "'%s' is not a long package name\n", ArgV[1]);
        return 2;
    }

    UPackage* Package = CreatePackage(nullptr, *LongPackageName);
    const FName AssetName(*FPackageName::PackageAssetName(LongPackageName));
    UWorld* Map = NewObject<UWorld>(Package, UWorld::StaticClass(), AssetName, EObjectFlags(RF_Public | RF_Standalone));
    ULevel* Level = NewObject<ULevel>(Map, ULevel::StaticClass(), FName(TEXT("PersistentLevel")));
    Map->PersistentLevel = Level;
    Level->OwningWorld = Map;
    Level->bIsVisible = true;
    AWorldSettings* Settings = NewObject<AWorldSettings>(Level, AWorldSettings::StaticClass(), FName(TEXT("WorldSettings")));
    Level->Actors = {Settings};

    const std::vector<uint8> Bytes = SaveTestPackage(Package);
    if (Bytes.empty())
    {
        std::fprintf(stderr, "the map package could not be saved\n");
        return 1;
    }
    const std::filesystem::path Output(ArgV[2]);
    std::error_code Error;
    if (Output.has_parent_path())
    {
        std::filesystem::create_directories(Output.parent_path(), Error);
    }
    std::ofstream Stream(Output, std::ios::binary | std::ios::trunc);
    Stream.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    if (!Stream)
    {
        std::fprintf(stderr, "could not write %s\n", ArgV[2]);
        return 1;
    }
    std::printf("Wrote %s as %s (%zu bytes)\n", ArgV[1], ArgV[2], Bytes.size());
    return 0;
}
