// Server travel: what the world refuses, records and hands to the game mode; what the game
// mode tells remote and local players and when the map switches; and the game mode class a
// map is given.
#include "TravelTestSupport.h"

#include "GameFramework/WorldSettings.h"
#include "UObject/WeakObjectPtrTemplates.h"

using namespace TravelTest;

namespace
{
// Fixture for the server travel tests: on top of TravelTestBase it writes the two maps every test
// here uses, Arena as the starting map and Next as the destination.
class ServerTravelTest : public TravelTestBase
{
protected:
    // The base set-up runs first, then both maps are written, so every test can load Arena and
    // travel to Next.
    void SetUp() override
    {
        TravelTestBase::SetUp();
        WriteMap(TEXT("Arena"));
        WriteMap(TEXT("Next"));
    }

    // Cast yields null when the world has no authority game mode or has one of another class, so
    // callers that depend on it assert on the result.
    ATravelTestGameMode* ModeOf(UWorld* World) const { return Cast<ATravelTestGameMode>(World->AuthorityGameMode); }
};
}

// Each table case resets the world's travel fields and the mode's record, calls BeginServerTravel,
// then checks what was stored in NextTravelURL and ServerTravelType and whether
// ProcessServerTravel ran.
TEST_F(ServerTravelTest, BeginServerTravelRefusesRecordsAndHandsOver)
{
    UWorld* World = Load(TEXT("Arena"));
    ASSERT_NE(World, nullptr);
    ATravelTestGameMode* Mode = ModeOf(World);
    ASSERT_NE(Mode, nullptr);
    // With this flag set, ProcessServerTravel only records the URL, so the world stays on Arena
    // from one case to the next.
    Mode->bOnlyRecordServerTravel = true;
    // A full long package name with one option; most cases use it as the valid destination.
    const FString Next = Map(TEXT("Next")) + TEXT("?Opt=1");

    struct FCase
    {
        const TCHAR* Name;
        FString URL;
        bool bAbsolute;
        bool bSkipNotify;
        const TCHAR* MatchState;
        // NextTravelURL before the call.
        FString Pending;
        bool bSeamlessUnderWay;
        // Expected: NextTravelURL, travel type, and whether the game mode was asked.
        FString ExpectedNext;
        ETravelType ExpectedType;
        bool bExpectGameMode;
    };
    // Refused cases expect NextTravelURL empty and the type still at the TRAVEL_Partial it is
    // reset to. With a travel already pending, the earlier URL stays but the type becomes
    // absolute. During a seamless travel, nothing is recorded unless notifying the game mode is
    // skipped.
    const FCase Cases[] = {
        {TEXT("percent sign"), Map(TEXT("Next%20")), false, false, TEXT("InProgress"), FString(), false, FString(), TRAVEL_Partial, false},
        {TEXT("no valid long name"), TEXT("/NoSuchRoot?x"), false, false, TEXT("InProgress"), FString(), false, FString(), TRAVEL_Partial, false},
        {TEXT("aborted match"), Next, false, false, TEXT("Aborted"), FString(), false, FString(), TRAVEL_Partial, false},
        {TEXT("relative"), Next, false, false, TEXT("InProgress"), FString(), false, Next, TRAVEL_Relative, true},
        {TEXT("absolute"), Next, true, false, TEXT("InProgress"), FString(), false, Next, TRAVEL_Absolute, true},
        {TEXT("short name goes to the game mode"), TEXT("Next?x"), false, false, TEXT("InProgress"), FString(), false, TEXT("Next?x"), TRAVEL_Relative, true},
        {TEXT("already pending"), Next, true, false, TEXT("InProgress"), TEXT("/Game/Earlier"), false, TEXT("/Game/Earlier"), TRAVEL_Absolute, false},
        {TEXT("game mode not told"), Next, false, true, TEXT("InProgress"), FString(), false, Next, TRAVEL_Relative, false},
        {TEXT("during a seamless travel"), Next, false, false, TEXT("InProgress"), FString(), true, FString(), TRAVEL_Relative, false},
        {TEXT("during a seamless travel, game mode not told"), Next, false, true, TEXT("InProgress"), FString(), true, Next, TRAVEL_Relative, false},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(Utf8(C.Name));
        World->NextTravelURL = C.Pending;
        // TRAVEL_Partial is what refused cases expect to find unchanged.
        World->ServerTravelType = TRAVEL_Partial;
        // Every case expects 9.0 to survive, because a world with a game mode leaves the countdown
        // alone.
        World->ServerTravelCountdown = 9.0f;
        Mode->MatchState = FName(C.MatchState);
        Mode->ServerTravels.Empty();
        Handler().bInTransition = C.bSeamlessUnderWay;

        World->BeginServerTravel(C.URL, C.bAbsolute, C.bSkipNotify);

        EXPECT_EQ(World->NextTravelURL, C.ExpectedNext);
        EXPECT_EQ(World->ServerTravelType, C.ExpectedType);
        // Exactly one recorded URL when the game mode is expected to be asked, none otherwise.
        EXPECT_EQ(Mode->ServerTravels.Num(), C.bExpectGameMode ? 1 : 0);
        // Only a world without a game mode switches at once.
        EXPECT_EQ(World->ServerTravelCountdown, 9.0f);
        Handler().bInTransition = false;
    }

    // Without a game mode the switch comes on the next travel tick.
    World->DestroyActor(Mode);
    // The pointer is cleared after the destroy so BeginServerTravel finds no game mode.
    World->AuthorityGameMode = nullptr;
    World->NextTravelURL.Empty();
    World->BeginServerTravel(Next);
    EXPECT_EQ(World->NextTravelURL, Next);
    // Zero means the switch happens on the next TickWorldTravel.
    EXPECT_EQ(World->ServerTravelCountdown, 0.0f);
}

// The countdown starts at 5 to show BeginServerTravel sets it to 0; the leaving-map count shows
// EnterLeavingMap ran once; the handler stays idle because this travel is not seamless.
TEST_F(ServerTravelTest, StandaloneServerTravelSwitchesOnTheNextTravelTick)
{
    UWorld* World = Load(TEXT("Arena"));
    ASSERT_NE(World, nullptr);
    World->ServerTravelCountdown = 5.0f;
    World->BeginServerTravel(Map(TEXT("Next")) + TEXT("?Round=2"));
    EXPECT_EQ(ModeOf(World)->LeavingMapCount, 1);
    EXPECT_EQ(World->ServerTravelCountdown, 0.0f);
    EXPECT_FALSE(Handler().IsTravelling());

    // A delta of 0 is enough because the countdown is already 0.
    Engine->TickWorldTravel(*Context, 0.0f);
    EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Next")));
    // The option given to BeginServerTravel is expected in the URL the context loaded.
    EXPECT_TRUE(Context->LastURL.ContainsOption(TEXT("Round=")));
    EXPECT_TRUE(TravelFailures.empty());
}

TEST_F(ServerTravelTest, ListenServerTellsPlayersAndKeepsItsCountdown)
{
    // The ?Listen option is what gives the world a net driver, which AddRemotePlayer needs.
    UWorld* World = Load(TEXT("Arena"), TEXT("?Listen"));
    ASSERT_NE(World, nullptr);
    ASSERT_NE(World->NetDriver, nullptr);
    UNetTestConnection* Connection = nullptr;
    // The test checks Remote's ClientTravel calls and Local's BeforeClientTravel calls.
    ATravelTestPlayerController* Remote = AddRemotePlayer(World, Connection);
    ATravelTestPlayerController* Local = World->SpawnActor<ATravelTestPlayerController>();
    ATravelTestGameMode* Mode = ModeOf(World);

    struct FCase
    {
        const TCHAR* Name;
        FString URL;
        bool bAbsolute;
        bool bUseSeamless;
        float GameTime;
        bool bExpectSeamless;
    };
    // Remote players are always told TRAVEL_Relative with the URL unchanged, even for the absolute
    // "?restart". The 48-hour case sets GameTime to 172800 s (48 × 3600) and expects clients told
    // non-seamless although seamless travel is enabled.
    const FCase Cases[] = {
        {TEXT("plain"), Map(TEXT("Next")) + TEXT("?x=1"), false, false, 10.0f, false},
        {TEXT("absolute, restart in lower case"), TEXT("?restart"), true, false, 10.0f, false},
        {TEXT("after 48 hours of game time"), Map(TEXT("Next")), false, true, 172800.0f, false},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(Utf8(C.Name));
        Remote->ClientTravels.Empty();
        Local->LocalTravels.Empty();
        Mode->LeavingMapCount = 0;
        Mode->bUseSeamlessTravel = C.bUseSeamless;
        World->GameTime = C.GameTime;
        World->NextTravelURL.Empty();
        // A listen server is expected to keep 7.0, giving clients time to start travelling before
        // the switch.
        World->ServerTravelCountdown = 7.0f;

        World->BeginServerTravel(C.URL, C.bAbsolute);

        EXPECT_EQ(Mode->LeavingMapCount, 1);
        ASSERT_EQ(Remote->ClientTravels.Num(), 1);
        EXPECT_EQ(Remote->ClientTravels[0].URL, C.URL);
        EXPECT_EQ(Remote->ClientTravels[0].Type, TRAVEL_Relative);
        EXPECT_EQ(Remote->ClientTravels[0].bSeamless, C.bExpectSeamless);
        ASSERT_EQ(Local->LocalTravels.Num(), 1);
        // Only the local player's type follows bAbsolute.
        EXPECT_EQ(Local->LocalTravels[0].Type, C.bAbsolute ? TRAVEL_Absolute : TRAVEL_Relative);
        // A server leaves time for its clients to start travelling.
        EXPECT_EQ(World->NextTravelURL, C.URL);
        EXPECT_EQ(World->ServerTravelCountdown, 7.0f);
        EXPECT_FALSE(Handler().IsTravelling());
    }

    // Seamless: the clients are told so, and the world travels without a next URL.
    Remote->ClientTravels.Empty();
    // GameTime goes back to 10 s so the long-game case above does not carry over.
    Mode->bUseSeamlessTravel = true;
    World->GameTime = 10.0f;
    World->NextTravelURL.Empty();
    World->BeginServerTravel(Map(TEXT("Next")));
    ASSERT_EQ(Remote->ClientTravels.Num(), 1);
    EXPECT_TRUE(Remote->ClientTravels[0].bSeamless);
    EXPECT_TRUE(World->NextTravelURL.IsEmpty());
    EXPECT_TRUE(Handler().IsTravelling());
    EXPECT_EQ(Handler().GetTravelDestination(), Map(TEXT("Next")));
}

// A short name such as "Next" is not a long package name, so the travel is refused before
// EnterLeavingMap runs.
TEST_F(ServerTravelTest, ShortPackageNameIsRefusedAndNeverCarriedOut)
{
    UWorld* World = Load(TEXT("Arena"));
    ASSERT_NE(World, nullptr);
    ATravelTestGameMode* Mode = ModeOf(World);
    World->BeginServerTravel(TEXT("Next?x"));
    // The match goes on and no travel is left for the travel tick.
    EXPECT_EQ(Mode->LeavingMapCount, 0);
    EXPECT_TRUE(World->NextTravelURL.IsEmpty());
    // Even a one-second tick must not change the context's world.
    Engine->TickWorldTravel(*Context, 1.0f);
    EXPECT_EQ(Context->World(), World);
}

// Each case sets the world settings, the aliases and ClassForMap, spawns a game mode from a URL
// built from its options, then checks the spawned class and what GetGameModeClass was asked.
TEST_F(ServerTravelTest, SpawnGameModeChoosesTheClass)
{
    UWorld* World = Load(TEXT("Arena"));
    ASSERT_NE(World, nullptr);
    AWorldSettings* Settings = World->GetWorldSettings();
    ASSERT_NE(Settings, nullptr);
    // Aliases live on AGameMode's class default object; TravelTestBase::TearDown empties them
    // again.
    AGameMode* Defaults = AGameMode::StaticClass()->GetDefaultObject<AGameMode>();
    UClass* Test = ATravelTestGameMode::StaticClass();
    UClass* Other = AOtherTravelTestGameMode::StaticClass();
    const FString TestPath = TestGameModePath();
    const FString OtherPath = TEXT("/Script/TravelTests.OtherTravelTestGameMode");

    struct FCase
    {
        const TCHAR* Name;
        FString Options;
        UClass* DefaultGameMode;
        TArray<FGameClassShortName> Aliases;
        TArray<FGameModeForPrefix> Prefixes;
        UClass* ClassForMap;
        UClass* Expected;
        bool bExpectAsked;
    };
    // The GAME= key matches in either case, and the last occurrence wins. An alias whose class
    // fails to load falls back to the world settings default. "Ar" matches Arena, while "Zo" does
    // not and leaves plain AGameMode, whose default object records nothing. An answer from
    // GetGameModeClass that is not a game mode falls back to Test.
    const FCase Cases[] = {
        {TEXT("two GAME= options: the last wins"), TEXT("?GAME=") + TestPath + TEXT("?game=") + OtherPath, nullptr, {}, {}, nullptr, Other, true},
        {TEXT("two GAME= options, other order"), TEXT("?GAME=") + OtherPath + TEXT("?GAME=") + TestPath, nullptr, {}, {}, nullptr, Test, true},
        {TEXT("alias, any case"), TEXT("?Game=other"), Test, {{TEXT("Other"), OtherPath}}, {}, nullptr, Other, true},
        {TEXT("alias whose class does not load"), TEXT("?Game=Gone"), Test, {{TEXT("Gone"), TEXT("/Script/TravelTests.Missing")}}, {}, nullptr, Test, true},
        {TEXT("world settings default"), TEXT("?x=1"), Test, {}, {}, nullptr, Test, true},
        {TEXT("map prefix"), FString(), nullptr, {}, {{TEXT(""), TestPath}, {TEXT("Ar"), OtherPath}}, nullptr, Other, true},
        {TEXT("prefix of another map"), FString(), nullptr, {}, {{TEXT("Zo"), OtherPath}}, nullptr, AGameMode::StaticClass(), false},
        {TEXT("the class picks another for the map"), TEXT("?x=1"), Test, {}, {}, Other, Other, true},
        {TEXT("an answer that is no game mode"), TEXT("?x=1"), Test, {}, {}, AActor::StaticClass(), Test, true},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(Utf8(C.Name));
        // Any existing game mode is removed first, since SpawnGameMode declines to make a second.
        if (World->AuthorityGameMode != nullptr)
        {
            World->DestroyActor(World->AuthorityGameMode);
            World->AuthorityGameMode = nullptr;
        }
        Settings->DefaultGameMode = C.DefaultGameMode;
        Settings->DefaultMapPrefixes = C.Prefixes;
        Defaults->GameModeClassAliases = C.Aliases;
        // ClassForMap is static, so the next spawned class's default object sees it.
        ATravelTestGameMode::ClassForMap = C.ClassForMap;
        ATravelTestGameMode::AskedMaps.Empty();
        ATravelTestGameMode::AskedOptions.Empty();

        // Options go into the URL as they stand: parsing would keep only the last of two
        // options with one key.
        FURL URL(nullptr, *Map(TEXT("Arena")), TRAVEL_Absolute);
        // Empty pieces are culled, so "?GAME=A?game=B" becomes {"GAME=A", "game=B"}, and an empty
        // Options string leaves no options.
        C.Options.ParseIntoArray(URL.Op, TEXT("?"), true);
        ASSERT_TRUE(World->SpawnGameMode(URL));
        ASSERT_NE(World->AuthorityGameMode, nullptr);
        EXPECT_EQ(World->AuthorityGameMode->GetClass(), C.Expected);
        if (C.bExpectAsked)
        {
            ASSERT_EQ(ATravelTestGameMode::AskedMaps.Num(), 1);
            // GetGameModeClass receives the short map name, not the package path.
            EXPECT_EQ(ATravelTestGameMode::AskedMaps[0], FString(TEXT("Arena")));
            // The options it receives are expected to equal the case's text, leading "?" included.
            EXPECT_EQ(ATravelTestGameMode::AskedOptions[0], C.Options);
        }
        else
        {
            EXPECT_TRUE(ATravelTestGameMode::AskedMaps.IsEmpty());
        }
    }

    // A world that has a game mode, or is a client, makes none.
    AGameMode* Existing = World->AuthorityGameMode;
    // With the game mode left by the last case present, the call returns false and keeps it.
    EXPECT_FALSE(World->SpawnGameMode(FURL(nullptr, *Map(TEXT("Arena")), TRAVEL_Absolute)));
    EXPECT_EQ(World->AuthorityGameMode, Existing);
    // The world settings are reset so no default or prefix stays set on the loaded world.
    Settings->DefaultGameMode = nullptr;
    Settings->DefaultMapPrefixes.Empty();
}

TEST_F(ServerTravelTest, ClientWorldSpawnsNoGameMode)
{
    UWorld* World = Load(TEXT("Arena"), TEXT("?Listen"));
    ASSERT_NE(World, nullptr);
    ASSERT_NE(World->NetDriver, nullptr);
    // The game mode is removed so only the client connection can stop a new one from being
    // spawned.
    World->DestroyActor(World->AuthorityGameMode);
    World->AuthorityGameMode = nullptr;
    UNetTestConnection* Server = NewObject<UNetTestConnection>(World->NetDriver, UNetTestConnection::StaticClass());
    // A server connection on the net driver marks the world as a client, so the request is
    // declined even with an explicit ?Game= option.
    World->NetDriver->ServerConnection = Server;
    EXPECT_FALSE(World->SpawnGameMode(FURL(nullptr, *(Map(TEXT("Arena")) + TEXT("?Game=") + TestGameModePath()), TRAVEL_Absolute)));
    EXPECT_EQ(World->AuthorityGameMode, nullptr);
    World->NetDriver->ServerConnection = nullptr;
    // With the connection cleared again, the same world spawns a game mode.
    EXPECT_TRUE(World->SpawnGameMode(FURL(nullptr, *Map(TEXT("Arena")), TRAVEL_Absolute)));
}

TEST_F(ServerTravelTest, WorldForwardsMapChangesToItsContext)
{
    UWorld* World = Load(TEXT("Arena"));
    ASSERT_NE(World, nullptr);
    // A single level, Next, is prepared by every BeginMapChange here.
    const TArray<FName> Levels = {FName(*Map(TEXT("Next")))};

    // Nothing prepared: nothing to commit.
    EXPECT_FALSE(World->IsMapChangePending());
    EXPECT_FALSE(World->FinishMapChange());

    ASSERT_TRUE(World->BeginMapChange(Levels));
    EXPECT_TRUE(World->IsMapChangePending());
    EXPECT_TRUE(Engine->IsPreparingMapChange(*Context));
    // A second preparation while one is pending is refused.
    EXPECT_FALSE(World->BeginMapChange(Levels));
    World->AbortMapChange();
    EXPECT_FALSE(World->IsMapChangePending());
    // Aborting must also clear the prepared level names, or the next preparation would start from
    // stale ones.
    EXPECT_TRUE(World->PreparingLevelNames.IsEmpty());

    ASSERT_TRUE(World->BeginMapChange(Levels));
    // The async loads must finish before FinishMapChange can commit.
    WaitForAsyncLoading();
    // The aborted change's load does not count for this one.
    EXPECT_TRUE(World->FinishMapChange()) << Utf8(Context->PendingMapChangeFailureDescription);
    EXPECT_FALSE(World->IsMapChangePending());
    EXPECT_EQ(World->CommittedPersistentLevelName, Levels[0]);
    // Once committed, there is nothing left to finish.
    EXPECT_FALSE(World->FinishMapChange());
}
