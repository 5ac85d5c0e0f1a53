/*
 * Exercises the death-match game mode through a fixture that spawns a subclass exposing its
 * protected settings and runs InitGame with travel options. The tests then drive the mode
 * directly: PreLogin, Login and PostLogin for admission, ChoosePlayerStart for spawns,
 * TickMatchClock one second at a time for the match states, and Tick or Update for the per-frame
 * rules. Players come either from a real login (Join) or from a bare spawn with a test pawn
 * (AddPlayer). Events are checked as "LogStandIn" lines of the form "<controller name>: <event>".
 * A collector gathers them after first flushing queued threaded lines, so each check sees only
 * lines written inside its own scope.
 */
#include "GameWorldTestSupport.h"

#include "DefaultPlayerState.h"
#include "GameModes/DeathMatch_GameMode.h"
#include "GameModes/DeathMatch_GameState.h"
#include "StandIns/QVX_Player_Controller_C.h"

#include "Components/SceneComponent.h"
#include "EngineStaticNames.h"
#include "GameFramework/GameSession.h"
#include "GameFramework/PlayerStart.h"
#include "Math/MathUtility.h"
#include "UObject/DefaultPropertiesImport.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"

#include <string>
#include <vector>

using GameTest::GameWorldTest;

namespace
{
    // Listed before the collecting base below, so its constructor runs first and lines still
    // queued from earlier work are flushed before collection starts.
    struct FFlushQueuedLines
    {
        FFlushQueuedLines() { GetGlobalLog()->FlushThreadedLines(); }
    };

    // Collects the lines written while it lives, none queued before it.
    struct FScopedLogLines : FFlushQueuedLines, GameTest::FScopedLogLines
    {
    };
}

// The death-match mode with its settings open to the tests.
class ADeathMatchTestMode : public ADeathMatch_GameMode
{
    VT_DECLARE_CLASS(ADeathMatchTestMode, ADeathMatch_GameMode, 0, 0, "/Script/QVXTests", "Game")
public:
    explicit ADeathMatchTestMode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    using ADeathMatch_GameMode::DeathScore;
    using ADeathMatch_GameMode::FirstSpawnCount;
    using ADeathMatch_GameMode::KillScore;
    using ADeathMatch_GameMode::NumberMaxOfKills;
    using ADeathMatch_GameMode::NumberMaxOfPlayers;
    using ADeathMatch_GameMode::OrderedPlayerStarts;
    using ADeathMatch_GameMode::RespawnPlayerStarts;
    using ADeathMatch_GameMode::RoundTime;
    using ADeathMatch_GameMode::TimeBetweenMatches;
    using ADeathMatch_GameMode::WarmupTime;
};

VT_IMPLEMENT_CLASS(ADeathMatchTestMode, UObject)

namespace
{
    // Each test starts with a fresh world and an initialised mode; tests that loop over whole
    // setups call GameWorldTest::SetUp and MakeMode again for each case.
    class DeathMatchGameModeTest : public GameWorldTest
    {
    protected:
        void SetUp() override
        {
            // Flushes before the world is built, so lines queued by an earlier test cannot show up
            // in this test's collectors.
            GetGlobalLog()->FlushThreadedLines();
            GameWorldTest::SetUp();
            MakeMode();
        }

        // Flushes again on the way out, leaving no queued lines of this test for the next one.
        void TearDown() override { GetGlobalLog()->FlushThreadedLines(); }

        // A fresh authority game mode with Options read at InitGame.
        void MakeMode(const FString& Options = FString(), int32 ConfiguredRoundTime = 300)
        {
            Mode = Spawn<ADeathMatchTestMode>();
            ASSERT_NE(Mode, nullptr);
            // The mode is made the world's authority mode before InitGame runs.
            World->AuthorityGameMode = Mode;
            // Set before InitGame, which reads it and keeps only whole minutes: 90 becomes 60,
            // while a Zaduv_Game_Time option replaces it.
            Mode->RoundTime = ConfiguredRoundTime;
            FString Error;
            Mode->InitGame(TEXT("Arena"), Options, Error);
            ASSERT_TRUE(Error.IsEmpty()) << Utf8(Error);
            // InitGame must leave a GameState of the death-match class, since every test reads
            // match data through State.
            State = Cast<ADeathMatch_GameState>(Mode->GameState);
            ASSERT_NE(State, nullptr);
        }

        APlayerStart* AddStart(const TCHAR* Tag, const FVector& Location = FVector(0.f, 0.f, 0.f))
        {
            const FRotator Rotation(0.f, 0.f, 0.f);
            APlayerStart* Start = Cast<APlayerStart>(World->SpawnActor(APlayerStart::StaticClass(), &Location, &Rotation));
            EXPECT_NE(Start, nullptr);
            if (Start != nullptr)
            {
                Start->PlayerStartTag = FName(Tag);
                // The guard keeps a start from being listed twice in PlayerStarts.
                if (Mode->PlayerStarts.Find(Start) == INDEX_NONE)
                {
                    Mode->AddPlayerStart(Start);
                }
            }
            return Start;
        }

        // Login and PostLogin of one player; null when refused.
        AQVX_Player_Controller_C* Join(const FString& Options = FString())
        {
            FString Error;
            // A refused join fills Error at PreLogin and returns null here, before any controller
            // exists.
            Mode->PreLogin(Options, TEXT("127.0.0.1"), FUniqueNetIdRepl(), Error);
            if (!Error.IsEmpty())
            {
                return nullptr;
            }
            APlayerController* Controller = Mode->Login(nullptr, FString(), Options, FUniqueNetIdRepl(), Error);
            EXPECT_TRUE(Error.IsEmpty()) << Utf8(Error);
            if (Controller != nullptr)
            {
                Mode->PostLogin(Controller);
            }
            // Also null when Login returned a controller of another class.
            return Cast<AQVX_Player_Controller_C>(Controller);
        }

        static ADefaultPlayerState* StateOf(AController* Controller)
        {
            return Controller != nullptr ? Cast<ADefaultPlayerState>(Controller->PlayerState) : nullptr;
        }

        // Warm-up and the clock's first second: the match is then in progress.
        void StartMatch()
        {
            // StartGamePlay only enters warm-up. Each TickMatchClock takes one second off it, and
            // the tick that ends it begins the match; with WarmupTime 2 the clock shows 2, then 1,
            // then the match is InProgress.
            Mode->StartGamePlay();
            ASSERT_EQ(Mode->MatchState, EngineNames::MatchState::WaitingToStart);
            for (int32 Second = 0; Second < Mode->WarmupTime; ++Second)
            {
                Mode->TickMatchClock();
            }
            ASSERT_EQ(Mode->MatchState, EngineNames::MatchState::InProgress);
        }

        // A player of the match with its ship at the origin.
        AQVX_Player_Controller_C* AddPlayer(int32 PlayerId, const TCHAR* Name)
        {
            // Spawned directly rather than logged in, so no PreLogin limit or first-spawn start is
            // involved; the spawn alone must give it a player state listed in the game state.
            AQVX_Player_Controller_C* Controller = Spawn<AQVX_Player_Controller_C>();
            EXPECT_NE(Controller, nullptr);
            if (Controller == nullptr)
            {
                return nullptr;
            }
            AGameTestPawn* Ship = Spawn<AGameTestPawn>();
            EXPECT_NE(Ship, nullptr);
            Controller->Pawn = Ship;
            ADefaultPlayerState* PlayerState = StateOf(Controller);
            EXPECT_NE(PlayerState, nullptr);
            if (PlayerState != nullptr)
            {
                PlayerState->PlayerId = PlayerId;
                PlayerState->PlayerName = Name;
                // -1 means no last shooter, so this player's death credits nobody unless a test
                // sets one.
                PlayerState->m_LastShootingEnemyId = -1;
                EXPECT_NE(State->PlayerArray.Find(PlayerState), INDEX_NONE);
            }
            return Controller;
        }

        static void PlaceShip(AController* Controller, float X)
        {
            // Ships move only along X, so X alone sets the ship's distance from the origin.
            Controller->Pawn->SetActorLocation(FVector(X, 0.f, 0.f));
        }

        ADeathMatchTestMode* Mode = nullptr;
        ADeathMatch_GameState* State = nullptr;
    };

    FString EventLine(AActor* Controller, const TCHAR* Event) { return Controller->GetName() + TEXT(": ") + Event; }

    // Counts exact matches only, so an event logged twice shows as 2.
    int32 CountLines(const std::vector<FString>& Lines, const FString& Line)
    {
        int32 Count = 0;
        for (const FString& Each : Lines)
        {
            Count += Each == Line ? 1 : 0;
        }
        return Count;
    }
}

// ---------------------------------------------------------------- options and admission

TEST_F(DeathMatchGameModeTest, TravelOptionsSetTheLimitsAndTheRoundInWholeMinutes)
{
    struct FCase
    {
        const TCHAR* Options;
        int32 ConfiguredRoundTime;
        int32 RoundTime;
        int32 MaxPlayers;
        int32 MaxKills;
    };
    // Zaduv_Game_Time is in minutes: 3 gives 180 s and 10 gives 600 s, overriding the configured
    // 300. Without options the limits stay at 16 players and 30 kills.
    const FCase Cases[] = {
        {TEXT("?Zaduv_Game_Time=3"), 300, 180, 16, 30},
        {TEXT(""), 300, 300, 16, 30},
        // 90 / 60 = 1 whole minute.
        {TEXT(""), 90, 60, 16, 30},
        {TEXT("?Zaduv_Players_Count=4?Zaduv_Max_Frags=0?Zaduv_Game_Time=10"), 300, 600, 4, 0},
    };
    for (const FCase& Case : Cases)
    {
        // Each case builds a new mode, so options from one case do not carry into the next.
        MakeMode(Case.Options, Case.ConfiguredRoundTime);
        EXPECT_EQ(Mode->RoundTime, Case.RoundTime) << Utf8(Case.Options);
        EXPECT_EQ(Mode->NumberMaxOfPlayers, Case.MaxPlayers) << Utf8(Case.Options);
        EXPECT_EQ(Mode->NumberMaxOfKills, Case.MaxKills) << Utf8(Case.Options);
    }
}

TEST_F(DeathMatchGameModeTest, ConstructionFindsTheContentClassesAndSetsTheMatchFlags)
{
    EXPECT_EQ(Mode->PlayerControllerClass, AQVX_Player_Controller_C::StaticClass());
    ASSERT_NE(Mode->HUDClass, nullptr);
    EXPECT_EQ(Utf8(Mode->HUDClass->GetName()), "BP_HUD_C");
    EXPECT_EQ(Mode->PlayerStateClass, ADefaultPlayerState::StaticClass());
    EXPECT_EQ(Mode->GameStateClass, ADeathMatch_GameState::StaticClass());
    EXPECT_TRUE(Mode->bUseSeamlessTravel);
    EXPECT_FALSE(Mode->bPauseable);
    EXPECT_TRUE(Mode->bDelayedStart);
}

TEST_F(DeathMatchGameModeTest, JoinsAreRefusedAfterAMatchAndAtOrAboveTheLimit)
{
    struct FCase
    {
        const TCHAR* Name;
        FName StateMatchState;
        int32 Players;
        int32 Travelling;
        const TCHAR* Expected;
    };
    // The limit counts players and travelling players together: 14 + 2 = 16 is full, while 10 + 5
    // = 15 has room. A post-match or leaving-map state refuses with the over message even when the
    // match is also full.
    const FCase Cases[] = {
        {TEXT("waiting, room left"), EngineNames::MatchState::WaitingToStart, 15, 0, TEXT("")},
        {TEXT("in progress, room left"), EngineNames::MatchState::InProgress, 10, 5, TEXT("")},
        {TEXT("at the limit"), EngineNames::MatchState::InProgress, 16, 0, TEXT("Match is full !")},
        {TEXT("at the limit with travellers"), EngineNames::MatchState::InProgress, 14, 2, TEXT("Match is full !")},
        {TEXT("above the limit"), EngineNames::MatchState::InProgress, 17, 0, TEXT("Match is full !")},
        {TEXT("after the match"), EngineNames::MatchState::WaitingPostMatch, 0, 0, TEXT("Match is over!")},
        {TEXT("leaving the map, full too"), EngineNames::MatchState::LeavingMap, 16, 0, TEXT("Match is over!")},
    };
    for (const FCase& Case : Cases)
    {
        // The match state is set on the game state, not on the mode, and PreLogin's answer follows
        // this value.
        State->MatchState = Case.StateMatchState;
        Mode->NumPlayers = Case.Players;
        Mode->NumTravellingPlayers = Case.Travelling;
        FString Error;
        Mode->PreLogin(FString(), TEXT("127.0.0.1"), FUniqueNetIdRepl(), Error);
        EXPECT_EQ(Error, FString(Case.Expected)) << Utf8(Case.Name);
    }
}

TEST_F(DeathMatchGameModeTest, LoginTakesTheSpectatorFlagAndAShortenedName)
{
    struct FCase
    {
        const TCHAR* Options;
        bool bSpectator;
        const TCHAR* Name;
    };
    // Names are cut to 20 characters, so 25 letters keep A to T. The spectator key is found in any
    // case and anywhere in the options, even inside another value and followed by =0, but the
    // shorter Zaduv_Spectate does not match.
    const FCase Cases[] = {
        {TEXT("?Zaduv_Name=ABCDEFGHIJKLMNOPQRSTUVWXY"), false, TEXT("ABCDEFGHIJKLMNOPQRST")},
        {TEXT("?Zaduv_Name=Ace?zaduv_SPECTATOR"), true, TEXT("Ace")},
        {TEXT("?Zaduv_Name=Bee?Other=xZaduv_Spectator=0"), true, TEXT("Bee")},
        {TEXT("?Zaduv_Name=Cee?Zaduv_Spectate"), false, TEXT("Cee")},
    };
    for (const FCase& Case : Cases)
    {
        // Each case logs another player into the same mode.
        AQVX_Player_Controller_C* Controller = Join(Case.Options);
        ASSERT_NE(Controller, nullptr) << Utf8(Case.Options);
        ADefaultPlayerState* PlayerState = StateOf(Controller);
        ASSERT_NE(PlayerState, nullptr) << Utf8(Case.Options);
        EXPECT_EQ(PlayerState->m_IsSpectate, Case.bSpectator) << Utf8(Case.Options);
        EXPECT_EQ(PlayerState->PlayerName, FString(Case.Name)) << Utf8(Case.Options);
    }
}

// ---------------------------------------------------------------- player starts

TEST_F(DeathMatchGameModeTest, FirstSpawnsSpreadOverSixteenStartsInLoginOrder)
{
    // Placed out of tag order; the respawn start never serves a first spawn.
    const TCHAR* const Tags[] = {TEXT("PS_k"), TEXT("PS_c"), TEXT("PS_p"), TEXT("PS_a"), TEXT("PS_f"), TEXT("PS_n"),
                                 TEXT("PS_b"), TEXT("PS_h"), TEXT("PS_e"), TEXT("PS_l"), TEXT("PS_d"), TEXT("PS_o"),
                                 TEXT("PS_g"), TEXT("PS_j"), TEXT("PS_i"), TEXT("PS_m")};
    // ByLetter[i] is the start tagged "PS_" plus the i-th letter, which is also its place in tag
    // order.
    std::vector<APlayerStart*> ByLetter(16, nullptr);
    for (const TCHAR* Tag : Tags)
    {
        // Tag[3] is the letter after "PS_"; 'a' to 'p' give 0 to 15.
        ByLetter[size_t(Tag[3] - 'a')] = AddStart(Tag);
    }
    AddStart(TEXT("Respawn"));
    // Raised above the default 16 so the 17th login is not refused as full.
    Mode->NumberMaxOfPlayers = 32;

    // Indices into the tag-sorted starts, one per login in turn; the 17th login wraps back to the
    // first start.
    const int32 Expected[] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 3, 11, 5, 13, 7, 15, 0};
    for (int32 Login = 0; Login < 17; ++Login)
    {
        AQVX_Player_Controller_C* Controller = Join();
        ASSERT_NE(Controller, nullptr) << Login;
        EXPECT_EQ(Controller->SpawnSpot, ByLetter[size_t(Expected[Login])]) << "login " << Login;
        // Login used up each player's first spawn, so the flag is already cleared.
        EXPECT_FALSE(StateOf(Controller)->m_IsFirstSpawn) << Login;
    }
    // The count keeps rising past 16 rather than stopping at the number of starts.
    EXPECT_EQ(Mode->FirstSpawnCount, 17);

    // A later spawn of the same player comes from the other starts.
    AQVX_Player_Controller_C* Controller = Join();
    ASSERT_NE(Controller, nullptr);
    // This controller's first spawn was used at login, so the choice falls to the respawn starts,
    // of which there is one.
    EXPECT_EQ(Mode->ChoosePlayerStart(Controller), Mode->RespawnPlayerStarts[0]);
}

TEST_F(DeathMatchGameModeTest, WithoutExactlySixteenPSStartsEverySpawnIsARespawn)
{
    // Counts on both sides of 16, each with and without a non-PS start.
    for (const int32 Count : {15, 17})
    {
        for (const bool bWithOthers : {true, false})
        {
            SCOPED_TRACE(testing::Message() << Count << " PS starts, others " << bWithOthers);
            // A fresh world and mode for each combination, so starts do not pile up across
            // iterations.
            GameWorldTest::SetUp();
            MakeMode();
            for (int32 Index = 0; Index < Count; ++Index)
            {
                AddStart(*FString::Printf(TEXT("PS%02d"), Index));
            }
            APlayerStart* Other = bWithOthers ? AddStart(TEXT("Hangar")) : nullptr;
            AQVX_Player_Controller_C* Controller = Spawn<AQVX_Player_Controller_C>();
            ASSERT_NE(StateOf(Controller), nullptr);
            ASSERT_TRUE(StateOf(Controller)->m_IsFirstSpawn);
            // With the first-spawn set unusable, the result is the other start, or null when there
            // is none.
            EXPECT_EQ(Mode->ChoosePlayerStart(Controller), Other);
            EXPECT_EQ(Mode->OrderedPlayerStarts.Num(), Count);
            // Not used up: no first spawn was handed out.
            EXPECT_TRUE(StateOf(Controller)->m_IsFirstSpawn);
            EXPECT_EQ(Mode->FirstSpawnCount, 0);
        }
    }
}

TEST_F(DeathMatchGameModeTest, StartTagsSortAsTextIgnoringCase)
{
    // Tags with "ps" in any case are first-spawn starts, others respawn starts.
    AddStart(TEXT("ps3"));
    AddStart(TEXT("xPsx"));
    AddStart(TEXT("Spawn"));
    AddStart(TEXT("P_S"));
    // Called only so the mode builds and sorts its two start lists; the returned start is ignored.
    Mode->ChoosePlayerStart(nullptr);
    ASSERT_EQ(Mode->OrderedPlayerStarts.Num(), 2);
    EXPECT_EQ(Mode->OrderedPlayerStarts[0]->PlayerStartTag.ToString(), FString(TEXT("ps3")));
    EXPECT_EQ(Mode->OrderedPlayerStarts[1]->PlayerStartTag.ToString(), FString(TEXT("xPsx")));
    ASSERT_EQ(Mode->RespawnPlayerStarts.Num(), 2);
    EXPECT_EQ(Mode->RespawnPlayerStarts[0]->PlayerStartTag.ToString(), FString(TEXT("P_S")));
    EXPECT_EQ(Mode->RespawnPlayerStarts[1]->PlayerStartTag.ToString(), FString(TEXT("Spawn")));

    struct FCase
    {
        const TCHAR* Name;
        std::vector<const TCHAR*> Tags;
        std::vector<const TCHAR*> Sorted;
    };
    // Tags compare as text, character by character, so PS10 sorts between PS1 and PS2 and a
    // shorter prefix comes first.
    const FCase Cases[] = {
        {TEXT("10 before 2"), {TEXT("PS2"), TEXT("PS10"), TEXT("PS1")}, {TEXT("PS1"), TEXT("PS10"), TEXT("PS2")}},
        {TEXT("case ignored"), {TEXT("ps_B"), TEXT("PS_a"), TEXT("Ps_C")}, {TEXT("PS_a"), TEXT("ps_B"), TEXT("Ps_C")}},
        // Lowered before comparing: '_' (95) sorts before 'z' (122), though after 'Z' (90).
        {TEXT("lowered, not raised"), {TEXT("PS_"), TEXT("PSZ")}, {TEXT("PS_"), TEXT("PSZ")}},
        {TEXT("prefix first"), {TEXT("PS10"), TEXT("PS1")}, {TEXT("PS1"), TEXT("PS10")}},
    };
    for (const FCase& Case : Cases)
    {
        TArray<APlayerStart*> Starts;
        for (const TCHAR* Tag : Case.Tags)
        {
            APlayerStart* Start = Spawn<APlayerStart>();
            ASSERT_NE(Start, nullptr);
            Start->PlayerStartTag = FName(Tag);
            Starts.Add(Start);
        }
        // The sort is static and works on any array of starts, not only the mode's own lists.
        ADeathMatch_GameMode::SortPlayerStartsByTag(Starts);
        ASSERT_EQ(size_t(Starts.Num()), Case.Sorted.size()) << Utf8(Case.Name);
        for (size_t Index = 0; Index < Case.Sorted.size(); ++Index)
        {
            EXPECT_EQ(Starts[int32(Index)]->PlayerStartTag.ToString(), FString(Case.Sorted[Index])) << Utf8(Case.Name);
        }
    }
}

TEST_F(DeathMatchGameModeTest, RespawnStartsAreDrawnFromTheFifteenBitSource)
{
    APlayerStart* Starts[5];
    for (int32 Index = 0; Index < 5; ++Index)
    {
        Starts[Index] = AddStart(*FString::Printf(TEXT("R%d"), Index));
    }
    // Seeds whose next draw is low, middle and the very top of the range: the top value must
    // still pick the last start.
    std::vector<int32> Seeds = {1, 12345};
    // Searches seeds until one makes the first draw 32767, the top fifteen-bit value; the size
    // assert below fails if none of the first 2^20 seeds does.
    for (int32 Seed = 0; Seed < 1 << 20; ++Seed)
    {
        FMath::RandInit(Seed);
        if (FMath::Rand() == 32767)
        {
            Seeds.push_back(Seed);
            break;
        }
    }
    ASSERT_EQ(Seeds.size(), 3u);
    for (const int32 Seed : Seeds)
    {
        FMath::RandInit(Seed);
        const int32 Drawn = FMath::Rand();
        // Reseeded so the mode's own draw repeats Drawn.
        FMath::RandInit(Seed);
        // Start index = Drawn * 5 / 32768. A draw of 32767 gives 163835 / 32768 = 4, the last of
        // the five starts, and a draw of 0 gives the first.
        EXPECT_EQ(Mode->ChoosePlayerStart(nullptr), Starts[Drawn * 5 / 32768]) << "seed " << Seed << " draw " << Drawn;
    }
}

// ---------------------------------------------------------------- match clock

TEST_F(DeathMatchGameModeTest, TheClockRunsWarmUpMatchPauseAndRestart)
{
    // Short times so the whole cycle fits in a few ticks: two seconds of warm-up, a three-second
    // round and two seconds between matches.
    Mode->RoundTime = 3;
    Mode->TimeBetweenMatches = 2;
    Mode->WarmupTime = 2;
    // Joins before the warm-up starts.
    AQVX_Player_Controller_C* Early = Join();
    ASSERT_NE(Early, nullptr);

    Mode->StartGamePlay();
    EXPECT_EQ(Mode->MatchState, EngineNames::MatchState::WaitingToStart);
    EXPECT_EQ(State->RemainingTime, 2);
    {
        FScopedLogLines Log;
        Mode->TickMatchClock();
        EXPECT_EQ(State->RemainingTime, 1);
        EXPECT_EQ(Mode->MatchState, EngineNames::MatchState::WaitingToStart);
        // Kills set during warm-up must be cleared when the match begins.
        StateOf(Early)->m_Kill = 4;
        Mode->TickMatchClock();
        EXPECT_EQ(Mode->MatchState, EngineNames::MatchState::InProgress);
        // The tick that ends warm-up loads the round time into the clock.
        EXPECT_EQ(State->RemainingTime, 3);
        // The warm-up joiner is started and reset with the match.
        EXPECT_EQ(CountLines(Log.LinesOf(TEXT("LogStandIn")), EventLine(Early, TEXT("EventGameStart"))), 1);
        EXPECT_EQ(StateOf(Early)->m_Kill, 0);
    }
    {
        // A late joiner is started at once.
        FScopedLogLines Log;
        AQVX_Player_Controller_C* Late = Join();
        ASSERT_NE(Late, nullptr);
        EXPECT_EQ(CountLines(Log.LinesOf(TEXT("LogStandIn")), EventLine(Late, TEXT("EventGameStart"))), 1);
    }
    {
        FScopedLogLines Log;
        // Two of the round's three seconds pass and the match is still running.
        Mode->TickMatchClock();
        Mode->TickMatchClock();
        EXPECT_EQ(Mode->MatchState, EngineNames::MatchState::InProgress);
        // Set just before the last second, so the end of the match can be seen to clear them.
        StateOf(Early)->m_CanMove = StateOf(Early)->m_CanFire = StateOf(Early)->m_IsOutOfBound = true;
        Mode->TickMatchClock();
        EXPECT_EQ(Mode->MatchState, EngineNames::MatchState::WaitingPostMatch);
        // The clock now counts the two seconds between matches.
        EXPECT_EQ(State->RemainingTime, 2);
        EXPECT_EQ(CountLines(Log.LinesOf(TEXT("LogStandIn")), EventLine(Early, TEXT("EventGameTerminate"))), 1);
        const ADefaultPlayerState* Frozen = StateOf(Early);
        EXPECT_TRUE(Frozen->m_IsDead);
        EXPECT_FALSE(Frozen->m_CanMove || Frozen->m_CanFire || Frozen->m_IsOutOfBound);
    }
    {
        FScopedLogLines Log;
        Mode->TickMatchClock();
        EXPECT_EQ(Mode->MatchState, EngineNames::MatchState::WaitingPostMatch);
        // The second post-match tick reaches 0 and restarts the level.
        Mode->TickMatchClock();
        EXPECT_EQ(CountLines(Log.LinesOf(TEXT("LogStandIn")), EventLine(Early, TEXT("EventGameChangeLevel"))), 1);
        // The server travel of the restart has taken the match off its map.
        EXPECT_EQ(Mode->MatchState, EngineNames::MatchState::LeavingMap);
        // The clock stops at 0.
        Mode->TickMatchClock();
        EXPECT_EQ(State->RemainingTime, 0);
    }
}

TEST_F(DeathMatchGameModeTest, NoWarmUpMeansNoStartAndFinishMatchOnlyEndsARunningMatch)
{
    // A zero warm-up never begins the match: five ticks leave it waiting with the clock at 0.
    Mode->WarmupTime = 0;
    Mode->StartGamePlay();
    for (int32 Second = 0; Second < 5; ++Second)
    {
        Mode->TickMatchClock();
    }
    EXPECT_EQ(Mode->MatchState, EngineNames::MatchState::WaitingToStart);
    EXPECT_EQ(State->RemainingTime, 0);

    // As a console command, outside a running match: nothing.
    UFunction* Function = Mode->FindFunction(FName(TEXT("FinishMatch")));
    ASSERT_NE(Function, nullptr);
    // FinishMatch must be an exec function to be callable by name.
    EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_Exec));
    FScopedLogLines Output;
    // The call is found and run, so it returns true, but outside a running match it changes
    // nothing.
    EXPECT_TRUE(CallFunctionByNameWithArguments(Mode, TEXT("FinishMatch"), Output));
    EXPECT_EQ(Mode->MatchState, EngineNames::MatchState::WaitingToStart);

    // BeginMatch starts the match without going through the clock.
    Mode->BeginMatch();
    ASSERT_EQ(Mode->MatchState, EngineNames::MatchState::InProgress);
    EXPECT_TRUE(CallFunctionByNameWithArguments(Mode, TEXT("FinishMatch"), Output));
    EXPECT_EQ(Mode->MatchState, EngineNames::MatchState::WaitingPostMatch);
    // FinishMatch loads the unchanged TimeBetweenMatches, 10, into the clock, as the timed end
    // did.
    EXPECT_EQ(State->RemainingTime, 10);
}

// ---------------------------------------------------------------- per-frame rules

TEST_F(DeathMatchGameModeTest, LeavingTheArenaWarnsThenDestroysTheShipAfterMoreThanFiveSeconds)
{
    // The only start, so every respawn must use it.
    AddStart(TEXT("Respawn"), FVector(100.f, 0.f, 0.f));
    StartMatch();
    AQVX_Player_Controller_C* Controller = AddPlayer(4, TEXT("Dee"));
    ADefaultPlayerState* Player = StateOf(Controller);
    ASSERT_NE(Player, nullptr);
    // A last shooter that the out-of-bounds death must ignore and clear.
    Player->m_LastShootingEnemyId = 5;
    Player->m_LastShootingEnemyWeaponType = 1;

    struct FFrame
    {
        const TCHAR* Name;
        float X;
        float Dt;
        bool bOut;
        float TimeOut;
        bool bDead;
        std::vector<const TCHAR*> Events;
    };
    // The bound is 51660 from the origin. Time outside begins on the frame after the warning and
    // adds each frame's Dt: it reaches 2, then resets on return. After going out again, 3 + 2 = 5
    // is not enough, and 5 + 0.5 = 5.5 destroys the ship.
    const FFrame Frames[] = {
        {TEXT("exactly at the radius"), 51660.f, 0.5f, false, 0.f, false, {}},
        {TEXT("first frame beyond: warned, no time"), 51661.f, 1.f, true, 0.f, false, {TEXT("EventOutOfBound")}},
        {TEXT("counting"), 60000.f, 2.f, true, 2.f, false, {}},
        {TEXT("back before 5 s"), 0.f, 1.f, false, 0.f, false, {TEXT("EventInBound")}},
        {TEXT("out again"), 60000.f, 1.f, true, 0.f, false, {TEXT("EventOutOfBound")}},
        {TEXT("time starts again from 0"), 60000.f, 3.f, true, 3.f, false, {}},
        {TEXT("5 s is not more than 5"), 60000.f, 2.f, true, 5.f, false, {}},
        {TEXT("more than 5 s: destroyed and dead in the same frame"), 60000.f, 0.5f, false, 0.f, true,
         {TEXT("EventInBound"), TEXT("EventKillMessage killer -1 \"\" killed 4 \"Dee\" weapon -1 suicide"),
          TEXT("EventServerDie (health and oxygen restored)"), TEXT("EventClientDie")}},
        {TEXT("dead ships are not tested for bounds"), 60000.f, 1.f, false, 0.f, true, {}},
        {TEXT("respawned after 3 s"), 60000.f, 2.f, false, 0.f, false, {TEXT("EventRespawn")}},
    };
    for (const FFrame& Frame : Frames)
    {
        // Placed before the collector starts, so only lines from Tick are compared.
        PlaceShip(Controller, Frame.X);
        FScopedLogLines Log;
        Mode->Tick(Frame.Dt);
        EXPECT_EQ(Player->m_IsOutOfBound, Frame.bOut) << Utf8(Frame.Name);
        EXPECT_FLOAT_EQ(Player->m_TimeOnOutOfBound, Frame.TimeOut) << Utf8(Frame.Name);
        EXPECT_EQ(Player->m_IsDead, Frame.bDead) << Utf8(Frame.Name);
        std::vector<FString> Expected;
        for (const TCHAR* Event : Frame.Events)
        {
            Expected.push_back(EventLine(Controller, Event));
        }
        // Compared as a whole list, so both order and any extra event matter.
        EXPECT_EQ(Log.LinesOf(TEXT("LogStandIn")), Expected) << Utf8(Frame.Name);
    }
    // The respawn placed the ship at the only other start.
    EXPECT_EQ(Controller->Pawn->GetRootComponent()->GetComponentLocation(), FVector(100.f, 0.f, 0.f));
    // One death only: the destruction; no other frame kills.
    EXPECT_EQ(Player->m_Death, 1);
    // The suicide cleared the last shooter set above.
    EXPECT_EQ(Player->m_LastShootingEnemyId, -1);
    // Nobody was credited.
    EXPECT_EQ(Player->m_Kill, 0);
}

TEST_F(DeathMatchGameModeTest, WithoutOxygenHealthDrainsUntilDeathAndValuesBelowZeroCountAsZero)
{
    StartMatch();
    struct FCase
    {
        const TCHAR* Name;
        float Health;
        float Oxygen;
        float Dt;
        int32 Frames;
        // Frame (from 1) in which the player dies; 0 for none.
        int32 DeathFrame;
        float TimerNoOxygen;
    };
    // TimerNoOxygen starts at 1 and grows by Dt each frame without oxygen: 1 + 34 × 0.3 = 11.2 at
    // death. Oxygen left resets it to 0, and a player already dead keeps it at 1.
    const FCase Cases[] = {
        // 3 health per frame: below 0 in the 34th frame (10.2 s), clamped to 0.
        {TEXT("no oxygen"), 100.f, 0.f, 0.3f, 40, 34, 1.f + 34 * 0.3f},
        {TEXT("oxygen below 0 counts as none"), 100.f, -1.f, 0.3f, 40, 34, 1.f + 34 * 0.3f},
        {TEXT("oxygen left"), 100.f, 50.f, 0.3f, 40, 0, 0.f},
        // Not alive: its oxygen is not looked at.
        {TEXT("health below 0 dies at once"), -5.f, 100.f, 0.1f, 2, 1, 1.f},
    };
    int32 NextId = 1;
    for (const FCase& Case : Cases)
    {
        // Each case adds a new player; earlier ones have been turned into spectators.
        AQVX_Player_Controller_C* Controller = AddPlayer(NextId++, Case.Name);
        ADefaultPlayerState* Player = StateOf(Controller);
        ASSERT_NE(Player, nullptr);
        Player->m_Health = Case.Health;
        Player->m_MaxHealth = 100.f;
        Player->m_Oxygen = Case.Oxygen;
        Player->m_TimerNoOxygen = 1.f;
        // A shooter the clamped suffocation forgets.
        Player->m_LastShootingEnemyId = Case.Health > 0.f ? 77 : -1;
        int32 DiedIn = 0;
        // Stops at the death frame, so the timer is read as it was when the player died.
        for (int32 Frame = 1; Frame <= Case.Frames && DiedIn == 0; ++Frame)
        {
            Mode->Update(Case.Dt);
            if (Player->m_IsDead)
            {
                DiedIn = Frame;
            }
        }
        EXPECT_EQ(DiedIn, Case.DeathFrame) << Utf8(Case.Name);
        if (Case.DeathFrame > 0)
        {
            EXPECT_EQ(Player->m_Death, 1) << Utf8(Case.Name);
            EXPECT_EQ(Player->m_LastShootingEnemyId, -1) << Utf8(Case.Name);
            // A death arms a 3 s respawn timer.
            EXPECT_FLOAT_EQ(Player->m_TimerRespawn, 3.f) << Utf8(Case.Name);
        }
        EXPECT_NEAR(Player->m_TimerNoOxygen, Case.TimerNoOxygen, 1e-3f) << Utf8(Case.Name);
        // Spectators and the dead take no part in later cases.
        Player->m_IsSpectate = true;
    }
}

TEST_F(DeathMatchGameModeTest, DeathsCreditTheirKillersAfterTheFrameAndTheKillLimitNeedsEquality)
{
    struct FDeath
    {
        int32 Victim;
        int32 Killer;
        int32 WeaponType;
    };
    struct FCase
    {
        const TCHAR* Name;
        int32 MaxKills;
        int32 KillsBefore;
        std::vector<FDeath> Deaths;
        int32 KillerKills;
        float KillerScore;
        bool bEnded;
        std::vector<const TCHAR*> Messages;
    };
    // Players: 7 "Seven" the killer, 1 "One" and 2 "Two".
    const FCase Cases[] = {
        {TEXT("killer 7 with weapon 2"), 30, 0, {{1, 7, 2}}, 1, 10.f, false,
         {TEXT("EventKillMessage killer 7 \"Seven\" killed 1 \"One\" weapon 2")}},
        {TEXT("two kills in one frame pass the limit"), 30, 29, {{1, 7, 0}, {2, 7, 3}}, 31, 20.f, false,
         {TEXT("EventKillMessage killer 7 \"Seven\" killed 1 \"One\" weapon 0"),
          TEXT("EventKillMessage killer 7 \"Seven\" killed 2 \"Two\" weapon 3")}},
        {TEXT("the limit reached exactly"), 30, 29, {{1, 7, 1}}, 30, 10.f, true,
         {TEXT("EventKillMessage killer 7 \"Seven\" killed 1 \"One\" weapon 1")}},
        {TEXT("no limit"), 0, 0, {{1, 7, 1}}, 1, 10.f, false,
         {TEXT("EventKillMessage killer 7 \"Seven\" killed 1 \"One\" weapon 1")}},
        {TEXT("own id as killer"), 30, 0, {{7, 7, 2}}, 1, 12.f, false,
         {TEXT("EventKillMessage killer 7 \"Seven\" killed 7 \"Seven\" weapon 2")}},
        {TEXT("unknown killer"), 30, 0, {{1, 99, 2}}, 0, 0.f, false,
         {TEXT("EventKillMessage killer 99 \"\" killed 1 \"One\" weapon 2")}},
    };
    // Kills are credited once the frame's deaths are all handled, and the limit needs equality. 29
    // + 2 = 31 passes 30 and the match runs on, while 29 + 1 = 30 ends it, and a limit of 0 never
    // does. A killer id no player has is named "" and credited nothing. In the own-id case, 12 = a
    // kill's 10 plus DeathScore 2.
    for (const FCase& Case : Cases)
    {
        // A fresh world for each case, so kills and scores start from zero.
        GameWorldTest::SetUp();
        MakeMode();
        Mode->NumberMaxOfKills = Case.MaxKills;
        // Set so the own-id case shows the death's points in the killer's score.
        Mode->DeathScore = 2;
        StartMatch();
        // The first controller of the world shows the kill feed.
        AQVX_Player_Controller_C* Killer = AddPlayer(7, TEXT("Seven"));
        AddPlayer(1, TEXT("One"));
        AddPlayer(2, TEXT("Two"));
        ASSERT_EQ(World->GetFirstPlayerController(), Killer);
        StateOf(Killer)->m_Kill = Case.KillsBefore;
        for (const FDeath& Death : Case.Deaths)
        {
            for (APlayerState* Each : State->PlayerArray)
            {
                ADefaultPlayerState* Victim = Cast<ADefaultPlayerState>(Each);
                if (Victim != nullptr && Victim->PlayerId == Death.Victim)
                {
                    // Zero health with a last shooter makes the next Update kill the victim and
                    // credit that shooter.
                    Victim->m_Health = 0.f;
                    Victim->m_LastShootingEnemyId = Death.Killer;
                    Victim->m_LastShootingEnemyWeaponType = Death.WeaponType;
                }
            }
        }
        FScopedLogLines Log;
        // One Update handles every death set above in the same frame.
        Mode->Update(0.1f);
        EXPECT_EQ(StateOf(Killer)->m_Kill, Case.KillerKills) << Utf8(Case.Name);
        EXPECT_FLOAT_EQ(StateOf(Killer)->Score, Case.KillerScore) << Utf8(Case.Name);
        EXPECT_EQ(Mode->MatchState == EngineNames::MatchState::WaitingPostMatch, Case.bEnded) << Utf8(Case.Name);
        std::vector<FString> Messages;
        for (const FString& Line : Log.LinesOf(TEXT("LogStandIn")))
        {
            if (Line.Contains(TEXT("EventKillMessage"), ESearchCase::CaseSensitive))
            {
                Messages.push_back(Line);
            }
        }
        std::vector<FString> Expected;
        for (const TCHAR* Message : Case.Messages)
        {
            Expected.push_back(EventLine(Killer, Message));
        }
        EXPECT_EQ(Messages, Expected) << Utf8(Case.Name);
        for (APlayerState* Each : State->PlayerArray)
        {
            const ADefaultPlayerState* Player = Cast<ADefaultPlayerState>(Each);
            bool bVictim = false;
            for (const FDeath& Death : Case.Deaths)
            {
                bVictim = bVictim || Death.Victim == Player->PlayerId;
            }
            // Only the listed victims die; in the own-id case the killer is also the victim and
            // counts one death.
            EXPECT_EQ(Player->m_Death, bVictim ? 1 : 0) << Utf8(Case.Name) << " player " << Player->PlayerId;
        }
    }
}

TEST_F(DeathMatchGameModeTest, SpectatorsAndPlayersOfOtherClassesAreLeftAlone)
{
    StartMatch();
    AQVX_Player_Controller_C* Watcher = AddPlayer(3, TEXT("Watcher"));
    // Zero health and a ship far outside would kill or flag a player, but not a spectator.
    StateOf(Watcher)->m_IsSpectate = true;
    StateOf(Watcher)->m_Health = 0.f;
    PlaceShip(Watcher, 100000.f);
    Mode->Update(1.f);
    EXPECT_FALSE(StateOf(Watcher)->m_IsDead);
    EXPECT_FALSE(StateOf(Watcher)->m_IsOutOfBound);

    // Outside a match nothing runs.
    StateOf(Watcher)->m_IsSpectate = false;
    // Ends the match, which, as the clock test shows, marks players dead.
    Mode->FinishMatch();
    // Cleared again so that any death in the next Update would show.
    StateOf(Watcher)->m_IsDead = false;
    Mode->Update(1.f);
    // No death is counted outside a running match.
    EXPECT_EQ(StateOf(Watcher)->m_Death, 0);
}
