// Shared set-up of the server and seamless travel tests: a game mode and a player controller
// that record what travel asks of them, the transition map setting restored after each test,
// and a remote player attached to a listening world.
#pragma once

#include "MapLoadTestSupport.h"

#include "Engine/Level.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/PlayerController.h"
#include "UObject/AsyncLoading.h"

// Game mode that records what travel and class selection ask of it: entering the leaving map,
// resuming after seamless travel, server travel requests and class queries.
class ATravelTestGameMode : public AGameMode
{
    VT_DECLARE_CLASS(ATravelTestGameMode, AGameMode, 0, 0, "/Script/TravelTests", "Game")
public:
    explicit ATravelTestGameMode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    void EnterLeavingMap() override { ++LeavingMapCount; }
    void ResumeAfterSeamlessTravel() override { ++ResumeCount; }
    // The URL is recorded every time, but the base server travel runs only when
    // bOnlyRecordServerTravel is false.
    void ProcessServerTravel(const FString& URL, bool bAbsolute) override
    {
        ServerTravels.Add(URL);
        if (!bOnlyRecordServerTravel)
        {
            Super::ProcessServerTravel(URL, bAbsolute);
        }
    }
    // Each query is recorded; a non-null ClassForMap overrides the base class's answer.
    UClass* GetGameModeClass(const FString& MapName, const FString& Options, const FString& Portal) const override
    {
        AskedMaps.Add(MapName);
        AskedOptions.Add(Options);
        return ClassForMap != nullptr ? ClassForMap : Super::GetGameModeClass(MapName, Options, Portal);
    }

    int32 LeavingMapCount = 0;
    int32 ResumeCount = 0;
    bool bOnlyRecordServerTravel = false;
    TArray<FString> ServerTravels;
    // Read from the class default object by SpawnGameMode.
    static UClass* ClassForMap;
    // These statics are shared by every instance, so TravelTestBase resets them around each test.
    static TArray<FString> AskedMaps;
    static TArray<FString> AskedOptions;
};

// A second game mode class for the class choices.
class AOtherTravelTestGameMode : public ATravelTestGameMode
{
    VT_DECLARE_CLASS(AOtherTravelTestGameMode, ATravelTestGameMode, 0, 0, "/Script/TravelTests", "Game")
public:
    explicit AOtherTravelTestGameMode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};

// Player controller that records client travel requests instead of running them; neither override
// calls the base class.
class ATravelTestPlayerController : public APlayerController
{
    VT_DECLARE_CLASS(ATravelTestPlayerController, APlayerController, 0, 0, "/Script/TravelTests", "Game")
public:
    explicit ATravelTestPlayerController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    struct FTravel
    {
        FString URL;
        ETravelType Type = TRAVEL_Absolute;
        bool bSeamless = false;
        FGuid Guid;
    };
    void ClientTravel(const FString& URL, ETravelType TravelType, bool bSeamless, FGuid MapPackageGuid) override
    {
        // Each call adds one entry, so tests can count calls and read their arguments.
        ClientTravels.Add({URL, TravelType, bSeamless, MapPackageGuid});
    }
    void BeforeClientTravel(const FString& PendingURL, ETravelType TravelType, bool bIsSeamlessTravel) override
    {
        // Local records carry an empty guid because BeforeClientTravel receives none.
        LocalTravels.Add({PendingURL, TravelType, bIsSeamlessTravel, FGuid()});
    }

    TArray<FTravel> ClientTravels;
    TArray<FTravel> LocalTravels;
};

namespace TravelTest
{
// Built once on first call and shared, so every caller compares against the same string.
inline const FString& TestGameModePath()
{
    static const FString Path = TEXT("/Script/TravelTests.TravelTestGameMode");
    return Path;
}

class TravelTestBase : public MapLoadTest::MapLoadTestBase
{
protected:
    // Empties the transition map after saving it and resets the recording game mode's statics, so
    // no earlier test's answers leak in.
    void SetUp() override
    {
        MapLoadTest::MapLoadTestBase::SetUp();
        Maps = UGameMapsSettings::StaticClass()->GetDefaultObject<UGameMapsSettings>();
        SavedTransitionMap = Maps->TransitionMap;
        Maps->TransitionMap.Empty();
        ATravelTestGameMode::ClassForMap = nullptr;
        ATravelTestGameMode::AskedMaps.Empty();
        ATravelTestGameMode::AskedOptions.Empty();
    }

    // Restores the saved transition map and clears the aliases set on AGameMode's default object
    // before the base tear-down runs last.
    void TearDown() override
    {
        Maps->TransitionMap = SavedTransitionMap;
        ATravelTestGameMode::ClassForMap = nullptr;
        AGameMode::StaticClass()->GetDefaultObject<AGameMode>()->GameModeClassAliases.Empty();
        MapLoadTest::MapLoadTestBase::TearDown();
    }

    // Loads Short with the recording game mode; Options are appended to the URL.
    UWorld* Load(const TCHAR* Short, const FString& Options = FString())
    {
        FString Error;
        // For example, Load(TEXT("Arena"), TEXT("?Listen")) loads Map("Arena") +
        // "?Game=/Script/TravelTests.TravelTestGameMode?Listen".
        const FString Text = Map(Short) + TEXT("?Game=") + TestGameModePath() + Options;
        // EXPECT rather than ASSERT lets the world be returned even on failure, so callers assert
        // on the result.
        EXPECT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, *Text, TRAVEL_Absolute), nullptr, Error)) << Utf8(Error);
        return Context->World();
    }

    // A remote player on World's net driver with a recording controller.
    ATravelTestPlayerController* AddRemotePlayer(UWorld* World, UNetTestConnection*& OutConnection)
    {
        UNetDriver* Driver = World->NetDriver;
        OutConnection = NewObject<UNetTestConnection>(Driver, UNetTestConnection::StaticClass());
        OutConnection->InitWithoutSocket(Driver, USOCK_Ready, FURL(nullptr, TEXT("127.0.0.1:7777"), TRAVEL_Absolute), 10000);
        Driver->RegisterClientConnection(OutConnection);
        ATravelTestPlayerController* Controller = World->SpawnActor<ATravelTestPlayerController>();
        Controller->Player = OutConnection;
        Controller->NetConnection = OutConnection;
        OutConnection->PlayerController = Controller;
        return Controller;
    }

    FSeamlessTravelHandler& Handler() { return Context->SeamlessTravel; }

    // Completes the loads the handler asked for and runs one travel tick.
    void LoadAndTick()
    {
        // The loads must complete before the tick, or the handler would still be waiting on them.
        WaitForAsyncLoading();
        Engine->TickWorldTravel(*Context, 0.0f);
    }

    UGameMapsSettings* Maps = nullptr;

private:
    // The transition map setting as it was before SetUp emptied it.
    FString SavedTransitionMap;
};
}
