/*
 * Builds a map package in memory, saves it to bytes, writes them as a map file, then retires the
 * in-memory objects so that a later load has to read the file. With a world, the package gets a
 * world named after its asset name, a persistent level owned by that world, and world settings as
 * the level's first actor; the caller's PlaceActors then adds to that level. Without a world, the
 * package holds a material parameter collection under the same asset name instead. A shared atomic
 * counter gives each retired package its own temporary name.
 */
#include "MapWriter.h"

#include "../../../CoreUObject/Tests/PackageSaver.h"

#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/WorldSettings.h"
#include "Materials/MaterialParameterCollection.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <atomic>

bool WriteMapPackage(const FString& LongPackageName, const FMapWriteOptions& Options)
{
    UPackage* Package = CreatePackage(nullptr, *LongPackageName);
    const FName AssetName(*FPackageName::PackageAssetName(LongPackageName));
    if (Options.bWithWorld)
    {
        UWorld* Map = NewObject<UWorld>(Package, UWorld::StaticClass(), AssetName, EObjectFlags(RF_Public | RF_Standalone));
        ULevel* Level = NewObject<ULevel>(Map, ULevel::StaticClass(), FName(TEXT("PersistentLevel")));
        Map->PersistentLevel = Level;
        Level->OwningWorld = Map;
        Level->bIsVisible = true;
        AWorldSettings* Settings = NewObject<AWorldSettings>(Level, AWorldSettings::StaticClass(), FName(TEXT("WorldSettings")));
        Settings->KillZ = Options.KillZ;
        Settings->DefaultGameMode = Options.GameMode;
        // Actors is replaced outright, so the settings are always entry 0 before PlaceActors
        // appends.
        Level->Actors = {Settings};
        if (Options.PlaceActors)
        {
            Options.PlaceActors(*Level);
        }
    }
    else
    {
        NewObject<UMaterialParameterCollection>(Package, UMaterialParameterCollection::StaticClass(), AssetName,
                                                EObjectFlags(RF_Public | RF_Standalone));
    }

    const std::vector<uint8> Bytes = SaveTestPackage(Package);
    // An empty byte vector means the save failed; the && then skips the file write and reports
    // false.
    const bool bWritten = !Bytes.empty() && WriteTestPackageFile(LongPackageName, Bytes, FPackageName::MapPackageExtension());

    // The built objects leave the package's name free for the load and go at the next
    // collection.
    static std::atomic<int32> Counter{0};
    TArray<UObject*> Inner;
    CollectObjectsWithOuter(Package, Inner, true);
    for (UObject* Object : Inner)
    {
        // Dropping RF_Standalone and setting RF_PendingKill lets the next collection take every
        // inner object.
        Object->ClearFlags(EObjectFlags(RF_Public | RF_Standalone));
        Object->SetFlags(RF_PendingKill);
    }
    // The rename frees the long name even when writing failed, so nothing in memory answers a
    // later load of that name.
    SetNameAndOuter(Package, FName(*FString::Printf(TEXT("/Temp/WrittenMapPackage_%d"), ++Counter)), nullptr);
    return bWritten;
}
