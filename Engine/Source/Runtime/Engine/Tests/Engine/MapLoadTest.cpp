// Loading maps into a world context: a written map becomes the running world, the old world
// goes, a missing or damaged map leaves the context without a world, and a default map that
// cannot be loaded ends the program through the orderly exit with error level 1.
#include "MapLoadTestSupport.h"

#include "Engine/Level.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/WorldSettings.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include <fstream>

using namespace MapLoadTest;

namespace
{
class MapLoadTest : public MapLoadTestBase
{
};
}

TEST_F(MapLoadTest, LoadedMapReplacesTheWorldAndRecordsItsURL)
{
    FMapWriteOptions First;
    First.KillZ = -111.0f;
    WriteMap(TEXT("First"), First);
    FMapWriteOptions Second;
    Second.KillZ = -222.0f;
    WriteMap(TEXT("Second"), Second);

    FString Error;
    ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, *(Map(TEXT("First")) + TEXT("?Name=Bob")), TRAVEL_Absolute), nullptr, Error))
        << Utf8(Error);
    EXPECT_TRUE(Error.IsEmpty());
    UWorld* FirstWorld = Context->World();
    ASSERT_NE(FirstWorld, nullptr);
    EXPECT_EQ(GWorld, FirstWorld);
    EXPECT_EQ(FirstWorld->WorldKind, EWorldKind::Game);
    EXPECT_TRUE(FirstWorld->bIsSetUp);
    EXPECT_TRUE(FirstWorld->bWorldWasLoadedThisTick);
    ASSERT_NE(FirstWorld->GetWorldSettings(), nullptr);
    EXPECT_EQ(FirstWorld->GetWorldSettings()->KillZ, -111.0f);
    // A standalone load makes the game mode and starts play; a client does not listen unasked.
    EXPECT_NE(FirstWorld->AuthorityGameMode, nullptr);
    EXPECT_TRUE(FirstWorld->AreActorsPrepared());
    EXPECT_EQ(FirstWorld->NetDriver, nullptr);
    EXPECT_EQ(Context->LastURL.Map, Map(TEXT("First")));
    EXPECT_TRUE(Context->LastURL.ContainsOption(TEXT("Name=")));

    // "Listen" on a client opens the new world for connections; the old world is collected.
    TWeakObjectPtr<UWorld> OldWorld(FirstWorld);
    ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, *(Map(TEXT("Second")) + TEXT("?Listen")), TRAVEL_Absolute), nullptr, Error))
        << Utf8(Error);
    UWorld* SecondWorld = Context->World();
    ASSERT_NE(SecondWorld, nullptr);
    EXPECT_EQ(SecondWorld->GetWorldSettings()->KillZ, -222.0f);
    EXPECT_EQ(UMapLoadTestNetDriver::ListenCount, 1);
    ASSERT_NE(SecondWorld->NetDriver, nullptr);
    EXPECT_EQ(SecondWorld->NetDriver->NetDriverName, NAME_GameNetDriver);
    EXPECT_FALSE(OldWorld.IsValid());
    EXPECT_EQ(Engine->TransitionType, ETransitionType::TT_None);
    EXPECT_EQ(Engine->TransitionDescription, Map(TEXT("Second")));
}

TEST_F(MapLoadTest, DedicatedServerListensWithoutBeingAsked)
{
    GRunsAsClient = false;
    WriteMap(TEXT("Arena"));
    FString Error;
    ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, *Map(TEXT("Arena")), TRAVEL_Absolute), nullptr, Error)) << Utf8(Error);
    EXPECT_EQ(UMapLoadTestNetDriver::ListenCount, 1);
    EXPECT_NE(Context->World()->NetDriver, nullptr);

    // Without a driver to listen with the load still succeeds.
    Engine->NetDriverDefinitions.Empty();
    ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, *Map(TEXT("Arena")), TRAVEL_Absolute), nullptr, Error)) << Utf8(Error);
    ASSERT_NE(Context->World(), nullptr);
    EXPECT_EQ(Context->World()->NetDriver, nullptr);
}

TEST_F(MapLoadTest, MissingOrDamagedMapLeavesTheContextWithoutAWorld)
{
    WriteMap(TEXT("Good"));
    WriteMap(TEXT("NoWorld"), FMapWriteOptions{false});
    {
        std::ofstream Damaged(MapFile(TEXT("Damaged")), std::ios::binary | std::ios::trunc);
        Damaged << "not a package at all, only text that is long enough to hold a summary's first fields";
    }
    // Same bytes as a real map, cut short in the middle of its tables.
    WriteMap(TEXT("Cut"));
    std::filesystem::resize_file(MapFile(TEXT("Cut")), std::filesystem::file_size(MapFile(TEXT("Cut"))) / 2);

    const TCHAR* Bad[] = {TEXT("Missing"), TEXT("Damaged"), TEXT("Cut"), TEXT("NoWorld")};
    for (const TCHAR* Short : Bad)
    {
        SCOPED_TRACE(Utf8(FString(Short)));
        FString Error;
        ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, *Map(TEXT("Good")), TRAVEL_Absolute), nullptr, Error)) << Utf8(Error);
        ASSERT_NE(Context->World(), nullptr);
        const TWeakObjectPtr<UWorld> OldWorld(Context->World());

        EXPECT_FALSE(Engine->LoadMap(*Context, FURL(nullptr, *Map(Short), TRAVEL_Absolute), nullptr, Error));
        EXPECT_EQ(Error, FString::Printf(TEXT("Failed to load package '%s'"), *Map(Short)));
        EXPECT_EQ(Context->World(), nullptr);
        EXPECT_EQ(GWorld, nullptr);
        // The old world is gone for good.
        EXPECT_FALSE(OldWorld.IsValid());
    }
}

TEST_F(MapLoadTest, DefaultMapThatCannotLoadExitsWithErrorLevelOne)
{
    // No default map file exists.
    ActorTest::FScopedLogLines Log;
    Engine->BrowseToDefaultMap(*Context);
    EXPECT_TRUE(GExitRequested);
    EXPECT_EQ(GRequestedExitErrorLevel.load(), 1);
    EXPECT_EQ(Log.CountContaining(*FString::Printf(TEXT("Failed to load package '%s'"), *Map(TEXT("Default")))), 1);
    EXPECT_EQ(Context->World(), nullptr);

    // The return after a lost connection fails the same way, with the default map's text.
    GExitRequested = false;
    GRequestedExitErrorLevel = 0;
    WriteMap(TEXT("Arena"));
    FString Error;
    ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, *Map(TEXT("Arena")), TRAVEL_Absolute), nullptr, Error));
    EXPECT_EQ(BrowseTo(Map(TEXT("Arena")) + TEXT("?closed"), Error), EBrowseResult::Failure);
    EXPECT_TRUE(GExitRequested);
    EXPECT_EQ(GRequestedExitErrorLevel.load(), 1);
    EXPECT_EQ(Log.CountContaining(*FString::Printf(TEXT("Failed to load default map (%s?DefaultOpt). Error: (Failed to load package '%s')"),
                                                   *Map(TEXT("Default")), *Map(TEXT("Default")))),
              1);

    // With the default map in place the program goes on.
    GExitRequested = false;
    GRequestedExitErrorLevel = 0;
    WriteMap(TEXT("Default"));
    Engine->BrowseToDefaultMap(*Context);
    EXPECT_FALSE(GExitRequested);
    EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Default")));
    EXPECT_TRUE(Context->LastURL.ContainsOption(TEXT("DefaultOpt")));
}

TEST_F(MapLoadTest, FullyLoadedPackagesStayUntilTheirMapIsLeft)
{
    const FString Kept = WriteMap(TEXT("Kept"), FMapWriteOptions{false});
    WriteMap(TEXT("Arena"));
    WriteMap(TEXT("Other"));
    FFullyLoadedPackagesInfo Info;
    Info.FullyLoadType = FULLYLOAD_Map;
    Info.Tag = Map(TEXT("Arena"));
    Info.PackagesToLoad.Add(FName(*Kept));
    // A name with no package is skipped.
    Info.PackagesToLoad.Add(FName(*Map(TEXT("Absent"))));
    Context->PackagesToFullyLoad.Add(Info);

    FString Error;
    ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, *Map(TEXT("Arena")), TRAVEL_Absolute), nullptr, Error)) << Utf8(Error);
    const TArray<UObject*>& Loaded = Context->PackagesToFullyLoad[0].LoadedObjects;
    ASSERT_EQ(Loaded.Num(), 2);
    EXPECT_EQ(Loaded[0]->GetName(), Kept);
    EXPECT_TRUE(Loaded[0]->HasAnyFlags(RF_RootSet));
    EXPECT_TRUE(Loaded[1]->HasAnyFlags(RF_RootSet));
    UObject* KeptObject = Loaded[1];

    // Leaving the map lets them go; the entry itself stays.
    ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, *Map(TEXT("Other")), TRAVEL_Absolute), nullptr, Error)) << Utf8(Error);
    ASSERT_EQ(Context->PackagesToFullyLoad.Num(), 1);
    EXPECT_EQ(Context->PackagesToFullyLoad[0].LoadedObjects.Num(), 0);
    (void)KeptObject;
}

TEST_F(MapLoadTest, MapNamesThatAreNoPackagesFailTheLoad)
{
    // Names a server or a command line may hand over: none of them may reach the object system
    // as a package name it treats as a program error.
    const FString Names[] = {
        FString(),
        Root + TEXT("/../../Outside"),
        TEXT("/NoSuchRoot/Map"),
        Root + TEXT("/Dotted.Name"),
        Root + TEXT("//Double"),
        TEXT("NoSlashAndNoFile"),
        Root + TEXT("/Colon:Name"),
    };
    for (const FString& Name : Names)
    {
        SCOPED_TRACE(Utf8(Name));
        FURL URL;
        URL.Map = Name;
        FString Error;
        EXPECT_FALSE(Engine->LoadMap(*Context, URL, nullptr, Error));
        EXPECT_EQ(Error, FString::Printf(TEXT("Failed to load package '%s'"), *Name));
        EXPECT_EQ(Context->World(), nullptr);
        FString Checked = Name;
        EXPECT_FALSE(Engine->MakeSureMapNameIsValid(Checked));
    }
}
