// Admission of players by the game mode and its game session: the option-text helpers, the
// refusal texts, spectators, player names, counting on PostLogin and Logout.
#include "GameFramework/GameModeTestSupport.h"

#include "Engine/LocalPlayer.h"

using GameModeTest::GameModeTestBase;

TEST(GameModeOptions, TakeOptionWalksTheOptionsOneByOne)
{
    struct FCase { const TCHAR* Options; bool bTaken; const TCHAR* Pair; const TCHAR* Rest; };
    const FCase Cases[] = {
        {TEXT("?Name=Bob?Team=2"), true, TEXT("Name=Bob"), TEXT("?Team=2")},
        {TEXT("Name=Bob"), false, TEXT("unchanged"), TEXT("Name=Bob")},
        {TEXT("??B"), true, TEXT(""), TEXT("?B")},
        {TEXT("?B"), true, TEXT("B"), TEXT("")},
        {TEXT(""), false, TEXT("unchanged"), TEXT("")},
    };
    for (const FCase& C : Cases)
    {
        FString Options = C.Options;
        // The sentinel shows that Pair is written only when an option is taken.
        FString Pair = TEXT("unchanged");
        EXPECT_EQ(AGameMode::TakeOption(Options, Pair), C.bTaken) << Utf8(C.Options);
        EXPECT_EQ(Pair, FString(C.Pair)) << Utf8(C.Options);
        EXPECT_EQ(Options, FString(C.Rest)) << Utf8(C.Options);
    }

    // ?A??B: A, then an empty pair, then B.
    FString Options = TEXT("?A??B");
    FString Pair;
    std::vector<std::string> Pairs;
    while (AGameMode::TakeOption(Options, Pair))
    {
        Pairs.push_back(Utf8(Pair));
    }
    EXPECT_EQ(Pairs, (std::vector<std::string>{"A", "", "B"}));
}

// Keys match regardless of letter case, and the first of duplicate keys wins. A key must be whole
// and follow a '?': "Counter" does not match "Count", and text without a leading '?' is not
// searched. The value runs to the next '?' and may contain '='. OptionAsInt returns the default 7
// for a missing or empty value, reads a leading integer ("12abc" gives 12, "1=2" gives 1) and
// gives 0 for text with no leading digits.
TEST(GameModeOptions, ValuesAndIntegersOfKeys)
{
    struct FCase { const TCHAR* Options; const TCHAR* Key; bool bContains; const TCHAR* Value; int32 AsInt; };
    const FCase Cases[] = {
        {TEXT("?Name=x?Name=y"), TEXT("Name"), true, TEXT("x"), 0},
        {TEXT("?name=x"), TEXT("Name"), true, TEXT("x"), 0},
        {TEXT("?Name"), TEXT("Name"), true, TEXT(""), 7},
        {TEXT("?Count="), TEXT("Count"), true, TEXT(""), 7},
        {TEXT("?Count=abc"), TEXT("Count"), true, TEXT("abc"), 0},
        {TEXT("?Count=-3"), TEXT("Count"), true, TEXT("-3"), -3},
        {TEXT("?Count=12abc"), TEXT("Count"), true, TEXT("12abc"), 12},
        {TEXT("?Counter=5"), TEXT("Count"), false, TEXT(""), 7},
        {TEXT("Count=5"), TEXT("Count"), false, TEXT(""), 7},
        {TEXT("?A=1=2"), TEXT("A"), true, TEXT("1=2"), 1},
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(AGameMode::ContainsOption(C.Options, C.Key), C.bContains) << Utf8(C.Options);
        EXPECT_EQ(AGameMode::OptionValue(C.Options, C.Key), FString(C.Value)) << Utf8(C.Options);
        EXPECT_EQ(AGameMode::OptionAsInt(C.Options, C.Key, 7), C.AsInt) << Utf8(C.Options);
    }
}

class GameModeLoginTest : public GameModeTestBase
{
};

TEST_F(GameModeLoginTest, RefusalsOfTheSessionAndTheMode)
{
    // BecomeServer(true) makes a listen server and false a dedicated one, as the capacity test
    // shows. The limits below apply only on a server.
    BecomeServer(true);
    Mode->GameSession->MaxPlayers = 2;
    Mode->GameSession->MaxSpectators = 1;
    Mode->GameSession->MaxSplitscreensPerConnection = 3;
    Join();
    Join();
    // The two joins fill MaxPlayers 2, so every case below runs against a full player count.
    ASSERT_EQ(Mode->NumPlayers, 2);

    struct FCase { const TCHAR* Name; const TCHAR* Options; const TCHAR* Expected; };
    // Only SpectatorOnly=1 counts as a spectator request, so "true" is treated as a player and
    // refused. A splitscreen count equal to the maximum of 3 passes; 4 is refused with the limit
    // quoted in the message.
    const FCase Cases[] = {
        {TEXT("full for players"), TEXT("?Name=C"), TEXT("Server full.")},
        {TEXT("\"true\" is no spectator request"), TEXT("?SpectatorOnly=true"), TEXT("Server full.")},
        {TEXT("a spectator place is free"), TEXT("?SpectatorOnly=1"), TEXT("")},
        {TEXT("split screen at the limit"), TEXT("?SpectatorOnly=1?SplitscreenCount=3"), TEXT("")},
        {TEXT("split screen over the limit"), TEXT("?SpectatorOnly=1?SplitscreenCount=4"),
         TEXT("A maximum of '3' splitscreen players are allowed")},
    };
    for (const FCase& C : Cases)
    {
        // The sentinel shows PreLogin always writes Error, and writes it as empty when the player
        // is admitted.
        FString Error = TEXT("untouched");
        Mode->PreLogin(C.Options, TEXT("127.0.0.1"), FUniqueNetIdRepl(), Error);
        EXPECT_EQ(Error, FString(C.Expected)) << Utf8(C.Name);
    }

    // Login asks again and makes no controller when refused.
    const int32 Controllers = World->ControllerRefs.Num();
    FString Error;
    EXPECT_EQ(Join(TEXT("?Name=C"), Error), nullptr);
    EXPECT_EQ(Error, FString(TEXT("Server full.")));
    EXPECT_EQ(World->ControllerRefs.Num(), Controllers);
}

TEST_F(GameModeLoginTest, CapacityFollowsTheOverrideTheNetModeAndTheListenServersFirstSpectator)
{
    Mode->GameSession->MaxPlayers = 1;
    // This one join fills MaxPlayers 1.
    Join();
    // A standalone game is never full.
    EXPECT_FALSE(Mode->GameSession->AtCapacity(false));

    BecomeServer(true);
    EXPECT_TRUE(Mode->GameSession->AtCapacity(false));
    {
        // The console value replaces MaxPlayers 1 with 2 only inside this scope. A second join
        // then fills the session again.
        FScopedConsoleValue Override(TEXT("net.MaxPlayersOverride"), TEXT("2"));
        EXPECT_FALSE(Mode->GameSession->AtCapacity(false));
        Join();
        EXPECT_TRUE(Mode->GameSession->AtCapacity(false));
    }
    Mode->GameSession->MaxPlayers = 0;
    EXPECT_FALSE(Mode->GameSession->AtCapacity(false)) << "no limit";

    // Spectators: a listen server without players still takes one at the limit.
    Mode->GameSession->MaxSpectators = 0;
    Mode->NumPlayers = 0;
    // With MaxSpectators 0, a listen server with no players still has room. With one player it is
    // full. A dedicated server is full even with no players.
    EXPECT_FALSE(Mode->GameSession->AtCapacity(true));
    Mode->NumPlayers = 1;
    EXPECT_TRUE(Mode->GameSession->AtCapacity(true));
    BecomeServer(false);
    Mode->NumPlayers = 0;
    EXPECT_TRUE(Mode->GameSession->AtCapacity(true)) << "dedicated server";
}

TEST_F(GameModeLoginTest, TheModeItselfRefusesWithoutControllerClassStartOrSession)
{
    {
        // A class that is not a player controller makes the spawn fail. The class is restored
        // afterwards for the next block.
        Mode->PlayerControllerClass = APawn::StaticClass();
        FString Error;
        EXPECT_EQ(Join(TEXT(""), Error), nullptr);
        EXPECT_EQ(Error, FString(TEXT("Failed to spawn player controller")));
        Mode->PlayerControllerClass = AGameModeTestController::StaticClass();
    }
    {
        // MakeMode replaces Mode with one that has no player start, so login fails when placing
        // the player.
        MakeMode(AGameModeNoStartMode::StaticClass());
        FString Error;
        EXPECT_EQ(Join(TEXT(""), Error), nullptr);
        EXPECT_EQ(Error, FString(TEXT("Failed to find PlayerStart")));
    }
    {
        // A mode whose session was never made admits nobody (and does not crash).
        Mode = Cast<AGameModeTestMode>(World->SpawnActor(AGameModeTestMode::StaticClass(), nullptr, nullptr));
        ASSERT_NE(Mode, nullptr);
        FString Error;
        // Both PreLogin and Login report a refusal through Error.
        Mode->PreLogin(TEXT(""), TEXT(""), FUniqueNetIdRepl(), Error);
        EXPECT_FALSE(Error.IsEmpty());
        EXPECT_EQ(Join(TEXT(""), Error), nullptr);
        EXPECT_FALSE(Error.IsEmpty());
    }
}

TEST_F(GameModeLoginTest, SpectatorOptionNamesAndCounting)
{
    Mode->DefaultPlayerName = TEXT("Pilot");
    struct FCase
    {
        const TCHAR* Options;
        bool bSpectator;
        const TCHAR* Name; // null: DefaultPlayerName and the player id
    };
    // A name is cut to its first 20 characters (the 25 letters A to Y give A to T). An empty or
    // missing name falls back to DefaultPlayerName followed by the player id. Only SpectatorOnly=1
    // makes a spectator.
    const FCase Cases[] = {
        {TEXT("?SpectatorOnly=1?Name=Watcher"), true, TEXT("Watcher")},
        {TEXT("?SpectatorOnly=true?Name=Ace"), false, TEXT("Ace")},
        {TEXT("?Name=ABCDEFGHIJKLMNOPQRSTUVWXY"), false, TEXT("ABCDEFGHIJKLMNOPQRST")},
        {TEXT("?Name="), false, nullptr},
        {TEXT(""), false, nullptr},
    };
    int32 Spectators = 0;
    int32 Players = 0;
    for (const FCase& C : Cases)
    {
        AGameModeTestController* PC = Join(C.Options);
        ASSERT_NE(PC, nullptr) << Utf8(C.Options);
        ASSERT_NE(PC->PlayerState, nullptr);
        // SpectatorOnlyCalls is 1 only for the joiner that asked to spectate.
        EXPECT_EQ(PC->SpectatorOnlyCalls, C.bSpectator ? 1 : 0) << Utf8(C.Options);
        const FString Expected =
            C.Name != nullptr ? FString(C.Name) : FString::Printf(TEXT("Pilot%i"), PC->PlayerState->PlayerId);
        EXPECT_EQ(PC->PlayerState->PlayerName, Expected) << Utf8(C.Options);
        (C.bSpectator ? Spectators : Players) += 1;
        EXPECT_EQ(Mode->NumSpectators, Spectators) << Utf8(C.Options);
        EXPECT_EQ(Mode->NumPlayers, Players) << Utf8(C.Options);
    }
    // The match was never started: nobody got a pawn.
    EXPECT_TRUE(Mode->Restarted.empty());
}

TEST_F(GameModeLoginTest, LogoutLowersTheCounterThatCountedTheController)
{
    AGameModeTestController* Spectator = Join(TEXT("?SpectatorOnly=1"));
    AGameModeTestController* Player = Join();
    ASSERT_NE(Spectator, nullptr);
    ASSERT_NE(Player, nullptr);
    ASSERT_EQ(Mode->NumSpectators, 1);
    ASSERT_EQ(Mode->NumPlayers, 1);

    // A controller the mode never counted lowers nothing, however often it leaves.
    AGameModeTestController* Stranger = Spawn<AGameModeTestController>();
    ASSERT_NE(Stranger, nullptr);
    // Logging out twice shows that repeated logouts of an uncounted controller stay harmless.
    Mode->Logout(Stranger);
    Mode->Logout(Stranger);
    EXPECT_EQ(Mode->NumSpectators, 1);
    EXPECT_EQ(Mode->NumPlayers, 1);
    EXPECT_EQ(Mode->NumTravellingPlayers, 0);

    // The spectator leaves the spectator count even if its state changed since.
    Spectator->PlayerState->bOnlySpectator = false;
    // Logout decides which counter to lower by how the controller was counted at login, not by
    // bOnlySpectator now. The second logout lowers nothing.
    Mode->Logout(Spectator);
    EXPECT_EQ(Mode->NumSpectators, 0);
    EXPECT_EQ(Mode->NumPlayers, 1);
    Mode->Logout(Spectator);
    EXPECT_EQ(Mode->NumSpectators, 0);

    // A destroyed controller logs itself out, once.
    Player->Destroy();
    EXPECT_EQ(Mode->NumPlayers, 0);
    // An extra Logout after Destroy leaves the count at 0 rather than going negative.
    Mode->Logout(Player);
    EXPECT_EQ(Mode->NumPlayers, 0);
    EXPECT_EQ(Mode->GetNumPlayers(), 0);
}

TEST_F(GameModeLoginTest, ARemotePlayerStillLoadingIsTravellingAndKeepsItsAddressWithoutPort)
{
    BecomeServer(true);
    struct FCase { const TCHAR* Address; const TCHAR* Saved; };
    const FCase Cases[] = {
        {TEXT("10.0.0.7:7777"), TEXT("10.0.0.7")},
        {TEXT("10.0.0.8"), TEXT("10.0.0.8")},
        {TEXT(":7777"), TEXT(":7777")},
    };
    int32 Travelling = 0;
    for (const FCase& C : Cases)
    {
        // Each case gets its own connection; its RemoteAddress is what PostLogin saves on the
        // player state.
        UNetTestConnection* Connection = NewObject<UNetTestConnection>(GetTransientPackageObject());
        Connection->RemoteAddress = C.Address;
        FString Error;
        APlayerController* PC = Mode->Login(Connection, FString(), FString(), FUniqueNetIdRepl(), Error);
        ASSERT_NE(PC, nullptr) << Utf8(Error);
        // With a net connection set, the admitted controller counts as travelling, so
        // NumTravellingPlayers rises and NumPlayers stays 0.
        PC->Player = Connection;
        PC->NetConnection = Connection;
        Mode->PostLogin(PC);
        ++Travelling;
        // The server's copy may pass voice to the player once it is admitted.
        EXPECT_TRUE(PC->VoiceMutes.bHasVoiceHandshakeCompleted) << Utf8(C.Address);
        EXPECT_EQ(PC->PlayerState->SavedNetworkAddress, FString(C.Saved)) << Utf8(C.Address);
        EXPECT_EQ(Mode->NumTravellingPlayers, Travelling);
        EXPECT_EQ(Mode->NumPlayers, 0);
    }
    // Travelling players do not start the match.
    Mode->StartGamePlay();
    // GetNumPlayers counts all 3 travelling players, yet StartGamePlay leaves the match in
    // WaitingToStart.
    EXPECT_EQ(Mode->MatchState, EngineNames::MatchState::WaitingToStart);
    EXPECT_EQ(Mode->GetNumPlayers(), 3);
}

TEST_F(GameModeLoginTest, AReturningPlayerTakesBackItsKeptStateOnlyWhenAddressAndNameMatch)
{
    BecomeServer(true);
    APlayerState* Kept = Spawn<APlayerState>();
    ASSERT_NE(Kept, nullptr);
    Kept->SavedNetworkAddress = TEXT("10.0.0.7");
    Kept->PlayerName = TEXT("Ace");
    // A null entry sits ahead of the kept state, so the search must step over it; it is removed
    // along the way.
    Mode->InactivePlayerArray.Add(nullptr);
    Mode->InactivePlayerArray.Add(Kept);

    struct FCase { const TCHAR* Name; const TCHAR* Address; const TCHAR* Options; bool bReturns; };
    // Taking back the kept state needs the same address, ignoring the port, and the same name,
    // ignoring letter case.
    const FCase Cases[] = {
        {TEXT("other name"), TEXT("10.0.0.7:5000"), TEXT("?Name=Bee"), false},
        {TEXT("other address"), TEXT("10.0.0.8:5000"), TEXT("?Name=Ace"), false},
        {TEXT("same player, any port, any letter case"), TEXT("10.0.0.7:6000"), TEXT("?Name=ACE"), true},
    };
    for (const FCase& C : Cases)
    {
        UNetTestConnection* Connection = NewObject<UNetTestConnection>(GetTransientPackageObject());
        Connection->RemoteAddress = C.Address;
        FString Error;
        APlayerController* PC = Mode->Login(Connection, FString(), C.Options, FUniqueNetIdRepl(), Error);
        ASSERT_NE(PC, nullptr) << Utf8(Error);
        PC->Player = Connection;
        PC->NetConnection = Connection;
        // Fresh is the state Login made. When the kept state is taken back, Fresh is destroyed or
        // marked for destruction.
        APlayerState* Fresh = PC->PlayerState;
        Mode->PostLogin(PC);
        EXPECT_EQ(PC->PlayerState == Kept, C.bReturns) << Utf8(C.Name);
        EXPECT_EQ(Fresh->IsPendingKill() || Fresh->bPendingKillPending, C.bReturns) << Utf8(C.Name);
    }
    // The null entry was dropped on the way and the kept state left the array.
    EXPECT_EQ(Mode->InactivePlayerArray.Num(), 0);
    // The returning player's controller becomes the owner of the kept state.
    EXPECT_NE(Cast<APlayerController>(Kept->GetOwner()), nullptr);
}
