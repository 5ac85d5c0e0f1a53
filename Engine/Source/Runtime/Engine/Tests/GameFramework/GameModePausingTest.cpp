// Pausing with per-pauser unpause conditions, and the kept states of leaving players that a
// returning player takes back.
#include "GameFramework/GameModeTestSupport.h"

#include "GameFramework/WorldSettings.h"
#include "UObject/WeakObjectPtrTemplates.h"

using GameModeTest::GameModeTestBase;

namespace
{
// Adds helpers to the shared game mode fixture: reading the world's current pauser, making unpause
// conditions that a test flips through a local bool, joining players with an address and a name,
// and listing the kept states of players who left.
class GameModePausingTest : public GameModeTestBase
{
protected:
    // The world settings' Pauser is what these tests compare against a player state; nullptr means
    // the game is not paused.
    AActor* Pauser() const { return World->GetWorldSettings()->Pauser; }

    // The lambda captures the bool by reference, so flipping the caller's variable later changes
    // what every later ClearPause sees without calling SetPause again. The variable must therefore
    // live as long as any pauser that holds this delegate.
    static FCanUnpause Answer(const bool& bCanUnpause)
    {
        return FCanUnpause::CreateLambda([&bCanUnpause]() { return bCanUnpause; });
    }

    // A player joins, and its state gets a network address and a name.
    AGameModeTestController* JoinAs(const TCHAR* Address, const TCHAR* Name)
    {
        // The check is EXPECT rather than ASSERT so the helper can still return a value; callers
        // assert on the result themselves.
        AGameModeTestController* PC = Join();
        EXPECT_NE(PC, nullptr);
        if (PC != nullptr && PC->PlayerState != nullptr)
        {
            // The address and the name are the two values FindInactivePlayer matches a returning
            // player on.
            PC->PlayerState->SavedNetworkAddress = Address;
            PC->PlayerState->PlayerName = Name;
        }
        return PC;
    }

    // Names come back in InactivePlayerArray order, with "<null>" for an empty slot, so a
    // comparison failure prints the whole list instead of crashing.
    std::vector<std::string> KeptNames() const
    {
        std::vector<std::string> Names;
        for (APlayerState* Kept : Mode->InactivePlayerArray)
        {
            Names.push_back(Kept != nullptr ? Utf8(Kept->PlayerName) : std::string("<null>"));
        }
        return Names;
    }
};
}

TEST_F(GameModePausingTest, PausingIsAllowedByThePauseableFlagOrAStandaloneGame)
{
    AGameModeTestController* Host = Join();
    ASSERT_NE(Host, nullptr);
    struct FCase { const TCHAR* Name; int32 NetMode; bool bPauseable; bool bAllowed; };
    const FCase Cases[] = {
        {TEXT("standalone, not pauseable"), NM_Standalone, false, true},
        {TEXT("listen server, not pauseable: not even the host"), NM_ListenServer, false, false},
        {TEXT("dedicated server, not pauseable"), NM_DedicatedServer, false, false},
        {TEXT("listen server, pauseable"), NM_ListenServer, true, true},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(Utf8(C.Name));
        // Each case starts without a driver, so a server driver from the previous case cannot leak
        // into the standalone case.
        World->NetDriver = nullptr;
        if (C.NetMode != NM_Standalone)
        {
            // BecomeServer installs a driver and sets GIsClient from its argument, which gives a
            // listen server for true and a dedicated one for false.
            BecomeServer(C.NetMode == NM_ListenServer);
        }
        ASSERT_EQ(World->GetNetMode(), C.NetMode);
        Mode->bPauseable = C.bPauseable;
        // Both the pauser list and the world's Pauser are cleared, so each case starts unpaused
        // whatever the previous case left.
        Mode->Pausers.Empty();
        World->GetWorldSettings()->Pauser = nullptr;

        // The condition never lets go, so a SetPause that is allowed leaves exactly one pauser
        // behind.
        const bool bNever = false;
        EXPECT_EQ(Mode->SetPause(Host, Answer(bNever)), C.bAllowed);
        EXPECT_EQ(Mode->Pausers.Num(), C.bAllowed ? 1 : 0);
        EXPECT_EQ(Pauser(), C.bAllowed ? Host->PlayerState : nullptr);
        // Across these four cases cheats are allowed only in the standalone game, even when
        // pausing is allowed.
        EXPECT_EQ(Mode->AllowCheats(Host), C.NetMode == NM_Standalone);
    }
    // Drops the last case's pauser so no registered delegate outlives the loop-local bNever it
    // refers to.
    Mode->Pausers.Empty();
}

TEST_F(GameModePausingTest, TheGameStaysPausedUntilEveryPauserLetsItGo)
{
    AGameModeTestController* First = Join();
    AGameModeTestController* Second = Join();
    ASSERT_NE(First, nullptr);
    ASSERT_NE(Second, nullptr);
    bool bFirstLets = false;
    bool bSecondLets = false;
    ASSERT_TRUE(Mode->SetPause(First, Answer(bFirstLets)));
    ASSERT_TRUE(Mode->SetPause(Second, Answer(bSecondLets)));
    // A pauser whose condition is gone never holds the game.
    ASSERT_TRUE(Mode->SetPause(Second, FCanUnpause()));
    // Later SetPause calls do not take the Pauser role; it stays with the first player's state.
    EXPECT_EQ(Pauser(), First->PlayerState);

    EXPECT_FALSE(Mode->ClearPause());
    // Two entries, not three: the SetPause with an unbound condition left nothing in Pausers.
    EXPECT_EQ(Mode->Pausers.Num(), 2);

    // Only the first pauser's entry goes (2 to 1); with one condition still false, ClearPause
    // reports that the game stays paused.
    bFirstLets = true;
    EXPECT_FALSE(Mode->ClearPause());
    EXPECT_EQ(Mode->Pausers.Num(), 1);
    // Still paused, and still by the first pauser's player state.
    EXPECT_EQ(Pauser(), First->PlayerState);

    bSecondLets = true;
    // With every remaining condition true the list empties, ClearPause returns true and the
    // world's Pauser is reset to nullptr.
    EXPECT_TRUE(Mode->ClearPause());
    EXPECT_TRUE(Mode->Pausers.IsEmpty());
    EXPECT_EQ(Pauser(), nullptr);
}

TEST_F(GameModePausingTest, PausersAreDroppedWhenPausingBecomesDisallowed)
{
    AGameModeTestController* Host = Join();
    ASSERT_NE(Host, nullptr);
    // On a listen server pausing depends only on bPauseable, which the first test showed.
    BecomeServer(true);
    const bool bNever = false;
    ASSERT_TRUE(Mode->SetPause(Host, Answer(bNever)));
    EXPECT_FALSE(Mode->ClearPause());

    // With pausing no longer allowed, ClearPause drops the pauser even though its condition still
    // answers false.
    Mode->bPauseable = false;
    EXPECT_TRUE(Mode->ClearPause());
    EXPECT_TRUE(Mode->Pausers.IsEmpty());
    EXPECT_EQ(Pauser(), nullptr);
}

TEST_F(GameModePausingTest, ALeavingPauserTakesItsPausersAlongAndHandsThePauserRoleOn)
{
    AGameModeTestController* Leaving = Join();
    AGameModeTestController* Staying = Join();
    ASSERT_NE(Leaving, nullptr);
    ASSERT_NE(Staying, nullptr);
    const bool bNever = false;
    ASSERT_TRUE(Mode->SetPause(Leaving, Answer(bNever)));
    ASSERT_TRUE(Mode->SetPause(Staying, Answer(bNever)));
    ASSERT_EQ(Pauser(), Leaving->PlayerState);

    // Nothing for no object, nor for one that added no pauser.
    Mode->RemovePausersOwnedBy(nullptr);
    // The mode itself owns no pauser here, so this removes nothing either.
    Mode->RemovePausersOwnedBy(Mode);
    EXPECT_EQ(Mode->Pausers.Num(), 2);

    // Destroying the controller removes the pauser it added (2 to 1), and the role moves to the
    // one that remains.
    ASSERT_TRUE(Leaving->Destroy());
    // The staying pauser keeps the game paused, now in its own name.
    EXPECT_EQ(Mode->Pausers.Num(), 1);
    EXPECT_EQ(Pauser(), Staying->PlayerState);

    ASSERT_TRUE(Staying->Destroy());
    EXPECT_TRUE(Mode->Pausers.IsEmpty());
    EXPECT_EQ(Pauser(), nullptr);
}

TEST_F(GameModePausingTest, LeavingPlayersAreKeptSixteenAtMostNewestLast)
{
    // Every kept copy is expected to get this value as its InitialLifeSpan.
    Mode->InactivePlayerStateLifeSpan = 300.0f;
    std::vector<TWeakObjectPtr<APlayerState>> LeftStates;
    for (int32 Index = 1; Index <= 17; ++Index)
    {
        AGameModeTestController* PC = JoinAs(*FString::Printf(TEXT("10.0.0.%d"), Index), *FString::Printf(TEXT("P%d"), Index));
        ASSERT_NE(PC, nullptr);
        // Weak pointers let the test see later that the original states were destroyed without
        // keeping them alive.
        LeftStates.push_back(PC->PlayerState);
        ASSERT_TRUE(PC->Destroy());
    }

    // The expected list is P2 to P17: sixteen names, with P1 dropped as the oldest.
    std::vector<std::string> Expected;
    for (int32 Index = 2; Index <= 17; ++Index)
    {
        Expected.push_back("P" + std::to_string(Index));
    }
    // The seventeenth pushed the oldest out.
    EXPECT_EQ(KeptNames(), Expected);
    for (APlayerState* Kept : Mode->InactivePlayerArray)
    {
        ASSERT_NE(Kept, nullptr);
        // Kept states are copies: the leaving player's own state is gone.
        for (const TWeakObjectPtr<APlayerState>& Left : LeftStates)
        {
            EXPECT_NE(Kept, Left.Get());
        }
        // A kept copy does not replicate, expires after the set life span and is not listed among
        // the game state's players.
        EXPECT_FALSE(Kept->bReplicates);
        EXPECT_FLOAT_EQ(Kept->InitialLifeSpan, 300.0f);
        EXPECT_FALSE(Mode->GameState->PlayerArray.Contains(Kept));
    }
    for (const TWeakObjectPtr<APlayerState>& Left : LeftStates)
    {
        // The leaving players' own states are gone or marked for destruction.
        EXPECT_TRUE(!Left.IsValid() || Left->IsPendingKill());
    }

    // A newer state from the same address replaces the older one, wherever it was.
    AGameModeTestController* Again = JoinAs(TEXT("10.0.0.5"), TEXT("Renamed"));
    ASSERT_NE(Again, nullptr);
    ASSERT_TRUE(Again->Destroy());
    // P5 leaves its place in the middle and Renamed goes to the end, so the list stays sixteen
    // long.
    Expected.erase(std::find(Expected.begin(), Expected.end(), "P5"));
    Expected.push_back("Renamed");
    EXPECT_EQ(KeptNames(), Expected);

    // Spectators and players from the previous level are not kept; their states still go.
    AGameModeTestController* Watcher = JoinAs(TEXT("10.0.0.40"), TEXT("Watcher"));
    AGameModeTestController* Travelled = JoinAs(TEXT("10.0.0.41"), TEXT("Travelled"));
    ASSERT_NE(Watcher, nullptr);
    ASSERT_NE(Travelled, nullptr);
    // The flags are set before Destroy because whether a state is kept is decided when its player
    // leaves.
    Watcher->PlayerState->bOnlySpectator = true;
    Travelled->PlayerState->bFromPreviousLevel = true;
    TWeakObjectPtr<APlayerState> WatcherState(Watcher->PlayerState);
    TWeakObjectPtr<APlayerState> TravelledState(Travelled->PlayerState);
    ASSERT_TRUE(Watcher->Destroy());
    ASSERT_TRUE(Travelled->Destroy());
    // Neither was added, so the list is unchanged.
    EXPECT_EQ(KeptNames(), Expected);
    EXPECT_TRUE(!WatcherState.IsValid() || WatcherState->IsPendingKill());
    EXPECT_TRUE(!TravelledState.IsValid() || TravelledState->IsPendingKill());
}

TEST_F(GameModePausingTest, AReturningPlayerNeedsItsAddressAndItsName)
{
    // The addresses are 10.0.0.Ace and 10.0.0.Bob, and both players leave with Score 42 to show
    // that the kept state's values come back.
    for (const TCHAR* Name : {TEXT("Ace"), TEXT("Bob")})
    {
        AGameModeTestController* PC = JoinAs(*FString::Printf(TEXT("10.0.0.%s"), Name), Name);
        ASSERT_NE(PC, nullptr);
        PC->PlayerState->Score = 42.0f;
        ASSERT_TRUE(PC->Destroy());
    }
    ASSERT_EQ(Mode->InactivePlayerArray.Num(), 2);
    // Kept states are in leaving order, so Ace is first and Bob second.
    APlayerState* KeptAce = Mode->InactivePlayerArray[0];
    APlayerState* KeptBob = Mode->InactivePlayerArray[1];

    struct FCase { const TCHAR* Address; const TCHAR* Name; bool bOnlySpectator; APlayerState* Expected; };
    // The cases are: Ace's address with another name; Bob's address with Ace's name; Ace's address
    // and name in other cases but as a spectator; and the same in other cases as a player. Only
    // the last finds a match, and it consumes KeptAce, so it has to come last.
    const FCase Cases[] = {
        {TEXT("10.0.0.Ace"), TEXT("Other"), false, nullptr},
        {TEXT("10.0.0.Bob"), TEXT("Ace"), false, nullptr},
        {TEXT("10.0.0.ACE"), TEXT("ace"), true, nullptr},
        // Address and name each compare without case.
        {TEXT("10.0.0.ACE"), TEXT("aCe"), false, KeptAce},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(Utf8(FString(C.Address) + TEXT(" ") + C.Name));
        AGameModeTestController* PC = JoinAs(C.Address, C.Name);
        ASSERT_NE(PC, nullptr);
        PC->PlayerState->bOnlySpectator = C.bOnlySpectator;
        // No garbage collection runs here: a destroyed state stays readable.
        APlayerState* const Fresh = PC->PlayerState;

        // FindInactivePlayer returns true only when it hands a kept state back.
        EXPECT_EQ(Mode->FindInactivePlayer(PC), C.Expected != nullptr);
        if (C.Expected == nullptr)
        {
            // Without a match the player keeps the state it joined with.
            EXPECT_EQ(PC->PlayerState, Fresh);
            continue;
        }
        // The kept state is the player's again and the fresh one is gone.
        EXPECT_EQ(PC->PlayerState, C.Expected);
        // The restored state belongs to the new controller again, replicates, has no life span,
        // keeps the score of 42 and is back in PlayerArray.
        EXPECT_EQ(C.Expected->GetOwner(), PC);
        EXPECT_TRUE(C.Expected->bReplicates);
        EXPECT_FLOAT_EQ(C.Expected->InitialLifeSpan, 0.0f);
        EXPECT_FLOAT_EQ(C.Expected->Score, 42.0f);
        EXPECT_TRUE(Mode->GameState->PlayerArray.Contains(C.Expected));
        // The state the returning player joined with is marked inactive and destroyed.
        EXPECT_TRUE(Fresh->bIsInactive);
        EXPECT_TRUE(Fresh->IsPendingKill());
    }
    // The one that did not return stays kept.
    ASSERT_EQ(Mode->InactivePlayerArray.Num(), 1);
    EXPECT_EQ(Mode->InactivePlayerArray[0], KeptBob);

    // A kept state that was destroyed meanwhile is dropped on the way.
    KeptBob->Destroy();
    AGameModeTestController* PC = JoinAs(TEXT("10.0.0.Bob"), TEXT("Bob"));
    ASSERT_NE(PC, nullptr);
    // The lookup finds nothing and also removes the destroyed entry, so the kept list ends empty.
    EXPECT_FALSE(Mode->FindInactivePlayer(PC));
    EXPECT_TRUE(Mode->InactivePlayerArray.IsEmpty());
}
