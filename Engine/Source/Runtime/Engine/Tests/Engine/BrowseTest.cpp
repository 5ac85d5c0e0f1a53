// Browsing: what each kind of URL leads to (result, error text, travel-failure event, the
// world the context ends up with), the return to the default map after "closed", "restart",
// connecting to a server through a pending game, and the travel tick's server and client
// travel.
#include "MapLoadTestSupport.h"

#include "Engine/NetConnection.h"
#include "GameFramework/GameMode.h"
#include "Internationalization/Text.h"

#include <fstream>
#include <optional>

using namespace MapLoadTest;

namespace
{
class BrowseTest : public MapLoadTestBase
{
protected:
    // Options are appended to the Arena path. The ASSERT leaves only this helper on failure, and
    // the calling test continues.
    void LoadArena(const TCHAR* Options = TEXT(""))
    {
        FString Error;
        ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, *(Map(TEXT("Arena")) + Options), TRAVEL_Absolute), nullptr, Error))
            << Utf8(Error);
    }

    // Binary, truncating output writes Contents byte for byte over any earlier file. The path is
    // returned converted from UTF-8 so it can serve as a map name.
    FString WriteLinkFile(const char* Name, const std::string& Contents)
    {
        const std::filesystem::path Path = Folder / Name;
        std::ofstream(Path, std::ios::binary | std::ios::trunc) << Contents;
        return FromUtf8(Path.string());
    }
};
}

TEST_F(BrowseTest, EachKindOfURL)
{
    WriteMap(TEXT("Arena"));
    WriteMap(TEXT("Linked"));
    // A link file is an ini-style [Link] section whose Server key names the map to load. The empty
    // link lacks that key.
    const FString GoodLink = WriteLinkFile("Good.vantor", "[Link]\nServer=" + Utf8(Map(TEXT("Linked"))) + "\n");
    const FString EmptyLink = WriteLinkFile("Empty.vantor", "[Link]\nOther=1\n");
    // A map name carrying the link extension twice is expected to be treated as a package. Its
    // load fails and the context is left with no world.
    const FString DoubleLink = Map(TEXT("Level.vantor.vantor"));

    struct FCase
    {
        const char* Name;
        // A factory, so each case builds a fresh URL when run.
        std::function<FURL()> MakeURL;
        bool bCheatCommands;
        bool bClient;
        EBrowseResult Expected;
        FString ExpectedError;
        std::optional<ETravelFailure> ExpectedEvent;
        // The map the context holds afterwards (the Arena it started with when empty).
        FString ExpectedWorld;
    };
    // Captures the text by value, so each returned factory parses its own string as an absolute
    // URL.
    const auto Parse = [](const FString& Text) { return [Text]() { return FURL(nullptr, *Text, TRAVEL_Absolute); }; };
    const auto InvalidURL = [this]() {
        FURL URL(nullptr, *Map(TEXT("Linked")), TRAVEL_Absolute);
        // Parsed from a good path, then marked invalid, so only validity decides the case.
        URL.Valid = 0;
        return URL;
    };
    const auto MapNamed = [](const FString& Name) {
        // Sets Map directly without parsing, so link-file paths reach Browse unchanged.
        return [Name]() {
            FURL URL;
            URL.Map = Name;
            return URL;
        };
    };
    const FCase Cases[] = {
        {"invalid URL", InvalidURL, false, true, EBrowseResult::Failure,
         FString::Printf(TEXT("Invalid URL: %s"), *InvalidURL().BuildString()), ETravelFailure::InvalidURL, Map(TEXT("Arena"))},
        {"link file", MapNamed(GoodLink), false, true, EBrowseResult::Success, FString(), std::nullopt, Map(TEXT("Linked"))},
        {"link file without a server", MapNamed(EmptyLink), false, true, EBrowseResult::Failure,
         FString::Printf(TEXT("Invalid Link: %s"), *EmptyLink), std::nullopt, Map(TEXT("Arena"))},
        {"a map named like a link twice", MapNamed(DoubleLink), false, true, EBrowseResult::Failure,
         FString::Printf(TEXT("Failed to load package '%s'"), *DoubleLink), std::nullopt, FString()},
        {"listen after a cheat command", Parse(Map(TEXT("Linked")) + TEXT("?listen")), true, true, EBrowseResult::Failure,
         TEXT("Console commands were used which are disallowed in netplay.  You must restart the game to create a match."),
         ETravelFailure::CheatCommands, Map(TEXT("Arena"))},
        {"listen without cheat commands", Parse(Map(TEXT("Linked")) + TEXT("?listen")), false, true, EBrowseResult::Success, FString(),
         std::nullopt, Map(TEXT("Linked"))},
        {"network URL on a dedicated server", Parse(TEXT("127.0.0.1:7777")), false, false, EBrowseResult::Failure,
         TEXT("Servers can't open network URLs"), std::nullopt, Map(TEXT("Arena"))},
        {"another protocol", Parse(TEXT("http://127.0.0.1/") + Map(TEXT("Linked"))), false, true, EBrowseResult::Failure, FString(), std::nullopt,
         Map(TEXT("Arena"))},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // Client mode is set and the cheat flag cleared before LoadArena, so every case starts
        // from the same loaded Arena. The case's own flags are applied only after that.
        GRunsAsClient = true;
        GDisallowedCommandsUsed = false;
        LoadArena();
        TravelFailures.clear();
        GDisallowedCommandsUsed = Case.bCheatCommands;
        GRunsAsClient = Case.bClient;
        // A stale travel URL is left on purpose; every case expects Browse to clear it.
        Context->TravelURL = TEXT("?left over");

        // Pre-filled, so the check shows Browse overwrites Error even when the expected text is
        // empty.
        FString Error = TEXT("stale");
        EXPECT_EQ(Engine->Browse(*Context, Case.MakeURL(), Error), Case.Expected);
        EXPECT_EQ(Error, Case.ExpectedError) << Utf8(Error);
        EXPECT_TRUE(Context->TravelURL.IsEmpty());
        if (Case.ExpectedEvent.has_value())
        {
            ASSERT_EQ(TravelFailures.size(), 1u);
            EXPECT_EQ(TravelFailures[0].Failure, *Case.ExpectedEvent);
            EXPECT_EQ(TravelFailures[0].Error, Case.ExpectedError);
        }
        else
        {
            EXPECT_TRUE(TravelFailures.empty());
        }
        // An empty ExpectedWorld means the case leaves the context without a world.
        EXPECT_EQ(WorldPackageName(*Context), Case.ExpectedWorld);
    }
}

TEST_F(BrowseTest, ClosedReturnsToTheDefaultMapAndDropsTheFailureOptions)
{
    WriteMap(TEXT("Arena"));
    WriteMap(TEXT("Default"));
    // The failed option survives the load, so the loop can show the return to the default map
    // dropping it.
    LoadArena(TEXT("?failed?Name=Bob"));
    EXPECT_TRUE(Context->LastURL.ContainsOption(TEXT("failed")));

    for (const TCHAR* Option : {TEXT("?closed"), TEXT("?failed")})
    {
        SCOPED_TRACE(Utf8(FString(Option)));
        FString Error;
        EXPECT_EQ(BrowseTo(Map(TEXT("Arena")) + Option, Error), EBrowseResult::Success);
        EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Default")));
        EXPECT_EQ(Context->LastURL.Map, Map(TEXT("Default")));
        // DefaultOpt comes with the default map's URL, while the closed and failed options of the
        // browsed URL are dropped.
        EXPECT_TRUE(Context->LastURL.ContainsOption(TEXT("DefaultOpt")));
        EXPECT_FALSE(Context->LastURL.ContainsOption(TEXT("closed")));
        EXPECT_FALSE(Context->LastURL.ContainsOption(TEXT("failed")));
        EXPECT_FALSE(GExitRequested);
    }
}

TEST_F(BrowseTest, RestartReloadsTheLastURLWhateverTheNewOneSays)
{
    WriteMap(TEXT("Arena"));
    WriteMap(TEXT("Other"));
    LoadArena(TEXT("?Name=Bob"));
    FString Error;
    // Restart ignores both the Other map and Name=Eve, and reloads the last URL: Arena with
    // Name=Bob.
    EXPECT_EQ(BrowseTo(Map(TEXT("Other")) + TEXT("?restart?Name=Eve"), Error), EBrowseResult::Success);
    EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Arena")));
    EXPECT_EQ(FString(Context->LastURL.FindOptionValue(TEXT("Name="), TEXT(""))), FString(TEXT("Bob")));
    EXPECT_FALSE(Context->LastURL.ContainsOption(TEXT("restart")));
}

TEST_F(BrowseTest, NetworkURLOnAClientIsPendingOnlyWithADriver)
{
    WriteMap(TEXT("Arena"));
    LoadArena(TEXT("?Listen"));
    ASSERT_NE(Context->World()->NetDriver, nullptr);

    // The driver cannot start connecting: the pending game is dropped with its error.
    UMapLoadTestNetDriver::bConnectSucceeds = false;
    FString Error;
    EXPECT_EQ(BrowseTo(TEXT("127.0.0.1:7777"), Error), EBrowseResult::Failure);
    ASSERT_EQ(TravelFailures.size(), 1u);
    EXPECT_EQ(TravelFailures[0].Failure, ETravelFailure::PendingNetGameCreateFailure);
    EXPECT_EQ(TravelFailures[0].Error, FString(TEXT("no route")));
    EXPECT_EQ(Context->PendingNetGame, nullptr);
    // The world stays, without its driver: it stopped listening to connect.
    EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Arena")));
    // Browsing to the server dropped the listening driver before the connection attempt failed.
    EXPECT_EQ(Context->World()->NetDriver, nullptr);

    // Without a driver definition no driver is made.
    TravelFailures.clear();
    // A copy, restored afterwards, so the empty list affects only the next browse.
    const TArray<FNetDriverDefinition> Definitions = Engine->NetDriverDefinitions;
    Engine->NetDriverDefinitions.Empty();
    EXPECT_EQ(BrowseTo(TEXT("127.0.0.1:7777"), Error), EBrowseResult::Failure);
    ASSERT_EQ(TravelFailures.size(), 1u);
    EXPECT_EQ(TravelFailures[0].Failure, ETravelFailure::PendingNetGameCreateFailure);
    Engine->NetDriverDefinitions = Definitions;

    // With a driver the connection is pending; the map comes only with the server's welcome.
    UMapLoadTestNetDriver::bConnectSucceeds = true;
    EXPECT_EQ(BrowseTo(TEXT("127.0.0.1:7777"), Error), EBrowseResult::Pending);
    UPendingNetGame* Pending = Context->PendingNetGame;
    ASSERT_NE(Pending, nullptr);
    ASSERT_NE(Pending->NetDriver, nullptr);
    EXPECT_EQ(Pending->NetDriver->NetDriverName, NAME_PendingNetDriver);
    EXPECT_EQ(Pending->URL.Host, FString(TEXT("127.0.0.1")));
    // While connecting, the tick returns true and keeps both the pending game and the current map.
    EXPECT_TRUE(Engine->TickWorldTravel(*Context, 0.1f));
    EXPECT_EQ(Context->PendingNetGame, Pending);
    EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Arena")));
}

TEST_F(BrowseTest, WelcomedPendingGameLoadsTheServerMapAndHandsOverItsDriver)
{
    WriteMap(TEXT("Arena"));
    WriteMap(TEXT("ServerMap"));
    LoadArena();
    FString Error;
    ASSERT_EQ(BrowseTo(TEXT("127.0.0.1:7777"), Error), EBrowseResult::Pending);
    UPendingNetGame* Pending = Context->PendingNetGame;
    UNetDriver* Driver = Pending->NetDriver;

    // The server's welcome names its map.
    Pending->URL.Map = Map(TEXT("ServerMap"));
    Pending->bConnected = true;
    EXPECT_TRUE(Engine->TickWorldTravel(*Context, 0.1f));
    EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("ServerMap")));
    EXPECT_EQ(Context->PendingNetGame, nullptr);
    EXPECT_TRUE(Pending->bJoinSent);
    // The driver moves from the pending game to the new world, renamed as the game driver.
    EXPECT_EQ(Pending->NetDriver, nullptr);
    EXPECT_EQ(Context->World()->NetDriver, Driver);
    EXPECT_EQ(Driver->NetDriverName, NAME_GameNetDriver);
    EXPECT_EQ(Driver->GetWorld(), Context->World());
    EXPECT_EQ(Engine->TransitionType, ETransitionType::TT_Connecting);
    EXPECT_TRUE(TravelFailures.empty());
}

TEST_F(BrowseTest, PendingGameFailuresReturnToTheDefaultMap)
{
    WriteMap(TEXT("Arena"));
    WriteMap(TEXT("Default"));
    LoadArena();

    // The connection reports an error: the network-failure event and the pending game goes.
    FString Error;
    ASSERT_EQ(BrowseTo(TEXT("127.0.0.1:7777"), Error), EBrowseResult::Pending);
    // A connection error makes the next tick report PendingConnectionFailure and drop the pending
    // game.
    Context->PendingNetGame->ConnectionError = TEXT("refused");
    EXPECT_TRUE(Engine->TickWorldTravel(*Context, 0.1f));
    ASSERT_EQ(NetworkFailures.size(), 1u);
    EXPECT_EQ(NetworkFailures[0].Failure, ENetworkFailure::PendingConnectionFailure);
    EXPECT_EQ(NetworkFailures[0].Error, FString(TEXT("refused")));
    EXPECT_EQ(Context->PendingNetGame, nullptr);

    // The server's map is not on this machine.
    ASSERT_EQ(BrowseTo(TEXT("127.0.0.1:7777"), Error), EBrowseResult::Pending);
    Context->PendingNetGame->URL.Map = Map(TEXT("NotHere"));
    Context->PendingNetGame->URL.RedirectURL = TEXT("http://127.0.0.1/maps");
    Context->PendingNetGame->bConnected = true;
    EXPECT_TRUE(Engine->TickWorldTravel(*Context, 0.1f));
    ASSERT_EQ(TravelFailures.size(), 1u);
    EXPECT_EQ(TravelFailures[0].Failure, ETravelFailure::PackageMissing);
    // The redirect URL is what the PackageMissing event carries as its error text.
    EXPECT_EQ(TravelFailures[0].Error, FString(TEXT("http://127.0.0.1/maps")));
    EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Default")));
    EXPECT_EQ(Context->PendingNetGame, nullptr);

    // The server's map is there but damaged. The attempt before left no driver behind, so a
    // new connection can start.
    TravelFailures.clear();
    {
        // The bytes are not a map, so the welcomed load fails with LoadMapFailure rather than
        // PackageMissing.
        std::ofstream(MapFile(TEXT("Broken")), std::ios::binary | std::ios::trunc) << "damaged map bytes, nothing a loader takes";
    }
    ASSERT_EQ(BrowseTo(TEXT("127.0.0.1:7777"), Error), EBrowseResult::Pending);
    Context->PendingNetGame->URL.Map = Map(TEXT("Broken"));
    Context->PendingNetGame->bConnected = true;
    EXPECT_TRUE(Engine->TickWorldTravel(*Context, 0.1f));
    ASSERT_EQ(TravelFailures.size(), 1u);
    EXPECT_EQ(TravelFailures[0].Failure, ETravelFailure::LoadMapFailure);
    EXPECT_EQ(TravelFailures[0].Error, FString::Printf(TEXT("Failed to load package '%s'"), *Map(TEXT("Broken"))));
    EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Default")));
    EXPECT_FALSE(GExitRequested);
}

TEST_F(BrowseTest, ServerNextURLSwitchesWhenTheCountdownRunsOut)
{
    WriteMap(TEXT("Arena"));
    WriteMap(TEXT("Next"));
    LoadArena(TEXT("?Name=Bob"));
    UWorld* World = Context->World();
    World->NextTravelURL = Map(TEXT("Next"));
    World->ServerTravelType = TRAVEL_Relative;
    // The countdown drops by each tick's 0.5, from 2.0 to 1.5, 1.0 and 0.5, so the first three
    // ticks keep Arena. The fourth reaches 0, travels and returns false.
    World->ServerTravelCountdown = 2.0f;

    for (int32 Tick = 0; Tick < 3; ++Tick)
    {
        EXPECT_TRUE(Engine->TickWorldTravel(*Context, 0.5f)) << Tick;
        EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Arena")));
    }
    EXPECT_FALSE(Engine->TickWorldTravel(*Context, 0.5f));
    EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Next")));
    // A relative travel keeps the options of the last URL.
    EXPECT_EQ(FString(Context->LastURL.FindOptionValue(TEXT("Name="), TEXT(""))), FString(TEXT("Bob")));
    // With nothing left to travel to, the tick returns true again.
    EXPECT_TRUE(Engine->TickWorldTravel(*Context, 0.5f));

    // A next URL that fails leaves the world running and forgets the URL.
    Context->World()->NextTravelURL = Map(TEXT("Missing"));
    // A zero countdown makes the next tick travel at once.
    Context->World()->ServerTravelCountdown = 0.0f;
    EXPECT_FALSE(Engine->TickWorldTravel(*Context, 0.5f));
    ASSERT_EQ(TravelFailures.size(), 1u);
    EXPECT_EQ(TravelFailures[0].Failure, ETravelFailure::ServerTravelFailure);
}

TEST_F(BrowseTest, ClientTravelBrowsesAtTheNextTickAndFallsBackToTheDefaultMap)
{
    WriteMap(TEXT("Arena"));
    WriteMap(TEXT("Next"));
    WriteMap(TEXT("Default"));
    LoadArena();
    // Added by hand, so SetClientTravel can be seen removing it.
    Context->LastURL.SetOption(TEXT("Listen"));
    Engine->SetClientTravel(Context->World(), *Map(TEXT("Next")), TRAVEL_Absolute);
    EXPECT_FALSE(Context->LastURL.ContainsOption(TEXT("Listen"))) << "a travelling client stops listening";
    EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Arena")));
    // The client travel runs on this tick, not inside SetClientTravel.
    EXPECT_FALSE(Engine->TickWorldTravel(*Context, 0.1f));
    EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Next")));
    EXPECT_TRUE(Context->TravelURL.IsEmpty());

    // The map is missing: the world is gone, so the travel ends on the default map.
    Engine->SetClientTravel(Context->World(), *Map(TEXT("Missing")), TRAVEL_Absolute);
    EXPECT_FALSE(Engine->TickWorldTravel(*Context, 0.1f));
    ASSERT_EQ(TravelFailures.size(), 1u);
    EXPECT_EQ(TravelFailures[0].Failure, ETravelFailure::ClientTravelFailure);
    EXPECT_EQ(TravelFailures[0].Error, FString::Printf(TEXT("Failed to load package '%s'"), *Map(TEXT("Missing"))));
    EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Default")));
}

TEST_F(BrowseTest, DisconnectStopsListeningAndReturnsToTheDefaultMap)
{
    WriteMap(TEXT("Arena"));
    WriteMap(TEXT("Default"));
    LoadArena(TEXT("?Listen?LAN?Name=Bob"));
    UWorld* World = Context->World();
    // Bound here so the engine reacts to the broadcast below.
    Engine->BindFailureHandlers();

    // A lost connection on a listen server is not a reason to leave.
    Engine->NetworkFailureEvent.Broadcast(World, World->NetDriver, ENetworkFailure::ConnectionLost, TEXT("lost"));
    EXPECT_TRUE(Context->TravelURL.IsEmpty());

    // Strips the listen and LAN options from LastURL and queues "?closed". The next tick then
    // loads the default map without the closed option.
    Engine->HandleDisconnect(World, World->NetDriver);
    EXPECT_FALSE(Context->LastURL.ContainsOption(TEXT("Listen")));
    EXPECT_FALSE(Context->LastURL.ContainsOption(TEXT("LAN")));
    EXPECT_EQ(Context->TravelURL, FString(TEXT("?closed")));
    EXPECT_FALSE(Engine->TickWorldTravel(*Context, 0.1f));
    EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Default")));
    EXPECT_FALSE(Context->LastURL.ContainsOption(TEXT("closed")));
}
