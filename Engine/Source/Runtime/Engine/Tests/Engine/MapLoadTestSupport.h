// Shared set-up of the map loading and travel tests: a game engine with one game context,
// map files written under a content root of the test's own, a default map, a net driver class
// the test steers, and records of the engine's failure events.
#pragma once

#include "../TickTestSupport.h"
#include "../GameFramework/ActorTestSupport.h"
#include "../Net/NetTestSupport.h"
#include "MapWriter.h"

#include "CoreGlobals.h"
#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "Engine/NetDriver.h"
#include "Engine/PendingNetGame.h"
#include "Engine/World.h"
#include "EngineGlobals.h"
#include "GameMapsSettings.h"
#include "GenericPlatform/GenericPlatformMisc.h"
#include "Misc/ConfigCacheIni.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"

#include <filesystem>
#include <string>
#include <unistd.h>

// Listens and connects as the test says.
class UMapLoadTestNetDriver : public UNetDriver
{
    VT_DECLARE_CLASS(UMapLoadTestNetDriver, UNetDriver, CLASS_Transient, 0, "/Script/EngineTests", "Engine")
public:
    // The time-outs the engine ini gives real drivers; with none, a connection would time out
    // on its first tick.
    explicit UMapLoadTestNetDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        InitialConnectTimeout = 120.f;
        ConnectionTimeout = 60.f;
    }
    bool IsAvailable() const override { return true; }
    bool IsNetResourceValid() override { return true; }
    bool InitListen(FNetworkNotify* Notify, FURL& ListenURL, bool bReuseAddressAndPort, FString& Error) override
    {
        ++ListenCount;
        return true;
    }
    // A connection that records what it sends stands in for the server's.
    bool InitConnect(FNetworkNotify* Notify, const FURL& ConnectURL, FString& Error) override
    {
        if (!bConnectSucceeds)
        {
            Error = TEXT("no route");
            return false;
        }
        UNetTestConnection* Connection = NewObject<UNetTestConnection>(this, UNetTestConnection::StaticClass());
        Connection->InitWithoutSocket(this, USOCK_Ready, ConnectURL, 10000);
        ServerConnection = Connection;
        return true;
    }

    static bool bConnectSucceeds;
    static int32 ListenCount;
};

namespace MapLoadTest
{
struct FTravelFailure
{
    UWorld* World = nullptr;
    ETravelFailure Failure = ETravelFailure::LoadMapFailure;
    FString Error;
};

struct FNetworkFailure
{
    ENetworkFailure Failure = ENetworkFailure::ConnectionLost;
    FString Error;
};

inline FString FromUtf8(const std::string& Text)
{
    FString Result;
    for (char Character : Text)
    {
        Result.AppendChar(TCHAR(Character));
    }
    return Result;
}

class MapLoadTestBase : public TickTest::TickTestBase
{
protected:
    void SetUp() override
    {
        TickTest::TickTestBase::SetUp();
        static int32 Counter = 0;
        const std::string Unique = std::to_string(getpid()) + "_" + std::to_string(++Counter);
        const char* UserRoot = std::getenv("VT_USER_ROOT");
        Folder = (UserRoot != nullptr && *UserRoot ? std::filesystem::path(UserRoot) : std::filesystem::temp_directory_path())
                 / ("MapLoad_" + Unique);
        std::filesystem::create_directories(Folder);
        Root = FString(TEXT("/MapLoad")) + FromUtf8(Unique);
        FPackageName::MountContentRoot(Root + TEXT("/"), FromUtf8(Folder.string()) + TEXT("/"));

        // Objects loaded while the initial load is open are rooted for good: the maps of these
        // tests are loaded as a running game loads them, after it.
        SavedInitialLoad = GIsInitialLoad;
        GIsInitialLoad = false;
        // Link files are read from disk through the configuration cache.
        SavedConfig = GConfig;
        GConfig = new FConfigCacheIni(EConfigCacheKind::OnDisk);
        SavedEngine = GEngine;
        SavedWorld = GWorld;
        SavedRunsAsClient = GRunsAsClient;
        UGameMapsSettings* Maps = UGameMapsSettings::StaticClass()->GetDefaultObject<UGameMapsSettings>();
        SavedDefaultMap = Maps->GameDefaultMap;
        SavedLocalMapOptions = Maps->LocalMapOptions;
        Maps->GameDefaultMap = Map(TEXT("Default"));
        Maps->LocalMapOptions = TEXT("?DefaultOpt");
        GRunsAsClient = true;
        GDisallowedCommandsUsed = false;
        GRequestedExitErrorLevel = 0;
        GExitRequested = false;
        UMapLoadTestNetDriver::bConnectSucceeds = true;
        UMapLoadTestNetDriver::ListenCount = 0;

        Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
        Engine->AddToRoot();
        GEngine = Engine;
        Engine->NetDriverDefinitions.Add({FName(TEXT("GameNetDriver")), FName(TEXT("/Script/EngineTests.MapLoadTestNetDriver")),
                                          FName(TEXT("/Script/EngineTests.MapLoadTestNetDriver"))});
        Engine->TravelFailureEvent.AddLambda([this](UWorld* InWorld, ETravelFailure Failure, const FString& Error) {
            TravelFailures.push_back({InWorld, Failure, Error});
        });
        Engine->NetworkFailureEvent.AddLambda([this](UWorld*, UNetDriver*, ENetworkFailure Failure, const FString& Error) {
            NetworkFailures.push_back({Failure, Error});
        });
        Context = &Engine->CreateNewWorldContext(EWorldContextType::Game);
    }

    void TearDown() override
    {
        for (FWorldContext* Each : Engine->GetWorldContexts())
        {
            if (UWorld* World = Each->World())
            {
                World->TearDownWorld();
                World->RemoveFromRoot();
                Each->SetCurrentWorld(nullptr);
            }
            Each->PendingNetGame = nullptr;
        }
        Engine->RemoveFromRoot();
        GEngine = SavedEngine;
        GWorld = SavedWorld;
        GRunsAsClient = SavedRunsAsClient;
        GDisallowedCommandsUsed = false;
        GRequestedExitErrorLevel = 0;
        GExitRequested = false;
        UGameMapsSettings* Maps = UGameMapsSettings::StaticClass()->GetDefaultObject<UGameMapsSettings>();
        Maps->GameDefaultMap = SavedDefaultMap;
        Maps->LocalMapOptions = SavedLocalMapOptions;
        // The packages loaded from this test's root leave the way for the next test's.
        for (const FString& Name : Written)
        {
            if (UPackage* Package = FindPackageByName(nullptr, *Name))
            {
                ResetPackageLoaders(Package);
                static int32 Retired = 0;
                SetNameAndOuter(Package, FName(*FString::Printf(TEXT("/Temp/RetiredMapLoadPackage_%d"), ++Retired)), nullptr);
            }
        }
        CollectGarbage(0x804, true);
        GIsInitialLoad = SavedInitialLoad;
        delete GConfig;
        GConfig = SavedConfig;
        std::error_code Ignored;
        std::filesystem::remove_all(Folder, Ignored);
        TickTest::TickTestBase::TearDown();
    }

    FString Map(const TCHAR* Short) const { return Root + TEXT("/") + Short; }

    // Writes the map Short under the test's root and returns its long name.
    FString WriteMap(const TCHAR* Short, const FMapWriteOptions& Options = FMapWriteOptions())
    {
        const FString Name = Map(Short);
        EXPECT_TRUE(WriteMapPackage(Name, Options)) << Utf8(Name);
        Written.push_back(Name);
        return Name;
    }

    // The file a map's package would be read from.
    std::filesystem::path MapFile(const TCHAR* Short) const { return Folder / (Utf8(FString(Short)) + ".vmap"); }

    // The world a context holds, by the name of its package; empty without a world.
    static FString WorldPackageName(const FWorldContext& InContext)
    {
        return InContext.World() != nullptr ? InContext.World()->GetOutermost()->GetName() : FString();
    }

    EBrowseResult BrowseTo(const FString& Text, FString& Error)
    {
        return Engine->Browse(*Context, FURL(nullptr, *Text, TRAVEL_Absolute), Error);
    }

    std::filesystem::path Folder;
    FString Root;
    std::vector<FString> Written;
    UGameEngine* Engine = nullptr;
    FWorldContext* Context = nullptr;
    std::vector<FTravelFailure> TravelFailures;
    std::vector<FNetworkFailure> NetworkFailures;

private:
    UEngine* SavedEngine = nullptr;
    UWorld* SavedWorld = nullptr;
    bool SavedRunsAsClient = true;
    bool SavedInitialLoad = true;
    FConfigCacheIni* SavedConfig = nullptr;
    FString SavedDefaultMap;
    FString SavedLocalMapOptions;
};
}
