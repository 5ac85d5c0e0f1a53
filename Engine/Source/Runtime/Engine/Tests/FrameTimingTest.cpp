// The frame-rate limit, frame-rate smoothing, the test variables that disturb the rate and
// the step clamp of a standalone game. The limiter runs on a clock the test drives: a sleep
// moves it by the whole milliseconds asked for, a yield by a tenth of a millisecond.
#include "EngineTestSupport.h"

#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "Engine/WorldAccess.h"
#include "Misc/ApplicationClock.h"

#include <cmath>
#include <vector>

namespace
{
    // Length on the fake clock of a zero-length sleep, which counts as a yield; it is also the
    // tolerance on each frame's delta, since the last yield can overshoot the target by up to this
    // much.
    constexpr double YieldSeconds = 0.0001;

    // Fake wall clock in seconds, read by the limiter through TestSeconds and moved by the tests
    // and by TestSleep; SetUp puts it at 100.
    double GNow = 0.0;
    // Every sleep the limiter asks for, in order; entries of 0 are yields.
    std::vector<float> GSleeps;

    double TestSeconds()
    {
        return GNow;
    }

    // A positive request moves the clock by its whole milliseconds only: 4.67 ms moves it 4 ms,
    // and 0.5 ms moves it not at all. Zero or less counts as a yield of 0.1 ms.
    void TestSleep(float Seconds)
    {
        GSleeps.push_back(Seconds);
        GNow += Seconds > 0.0f ? std::floor(double(Seconds) * 1000.0) / 1000.0 : YieldSeconds;
    }

    // Player count handed to the engine by the world-access hook in the clamp test; the case table
    // there gives the meaning of each value.
    int32 GAuthorityPlayers = -1;
    int32 AuthorityPlayers(const UWorld*)
    {
        return GAuthorityPlayers;
    }

    // Each test gets a fresh UGameEngine and the fake clock; the clock, the command line and the
    // world-access hooks are global, so TearDown puts them back.
    class FrameTimingTest : public testing::Test
    {
    protected:
        // The object system starts once per suite, before any engine object is made.
        static void SetUpTestSuite()
        {
            StartObjectSystemForEngineTests();
        }

        void SetUp() override
        {
            // The clock swap comes first, so no call in a test reads the real clock or really
            // sleeps.
            SavedClock = UEngine::LimiterClock;
            UEngine::LimiterClock = {&TestSeconds, &TestSleep};
            GNow = 100.0;
            GSleeps.clear();
            SavedCommandLine = FCommandLine::Get();
            // An empty command line keeps a flag such as -UseFixedTimeStep set by one test out of
            // the others.
            FCommandLine::Set(TEXT(""));
            Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
            // Starts the average at 0.01 s, the value the smoothing and negative-delta tests rely
            // on.
            Engine->ResetAverageDeltaTime();
        }

        void TearDown() override
        {
            UEngine::LimiterClock = SavedClock;
            FCommandLine::Set(*SavedCommandLine);
            // Undoes the world-access hook installed by the clamp test.
            ResetWorldAccess();
        }

        // Runs one uncapped frame so that the next frame measures from GNow.
        void StartFrames()
        {
            // The cap is off for this frame only; NoCap restores t.MaxFPS when StartFrames
            // returns.
            FScopedConsoleValue NoCap(TEXT("t.MaxFPS"), TEXT("0"));
            Engine->UpdateTimeAndHandleMaxTickRate();
            // Drops whatever that first frame recorded, so a case counts only its own sleeps.
            GSleeps.clear();
        }

        FFrameRateLimiterClock SavedClock;
        FString SavedCommandLine;
        UGameEngine* Engine = nullptr;
    };
}

TEST_F(FrameTimingTest, LimiterSleepsThenYieldsUntilTheFrameTimeOfTheCap)
{
    struct FCase
    {
        const TCHAR* MaxFPS;
        double FrameSeconds;
        float ExpectedSleep;   // 0: no sleep before the yields
        bool bExpectYields;
        double ExpectedDelta;
    };
    // For 60 fps after 10 ms of work, 6.67 ms remain; the expected sleep is that minus 2 ms, 4.67
    // ms, which moves the clock to 14 ms, and yields of 0.1 ms then bring it to about 16.67 ms.
    const FCase Cases[] = {
        // No cap: the step is the wall time.
        { TEXT("0"), 0.010, 0.0f, false, 0.010 },
        // 60 fps after 10 ms: 4.67 ms of sleep (4 ms on the clock), yields up to 16.67 ms.
        { TEXT("60"), 0.010, 1.0f / 60.0f - 0.010f - 0.002f, true, 1.0 / 60.0 },
        // A wait of exactly 5 ms only yields.
        { TEXT("100"), 0.005, 0.0f, true, 0.010 },
        // A frame slower than the cap never waits.
        { TEXT("60"), 0.020, 0.0f, false, 0.020 },
    };
    for (const FCase& Case : Cases)
    {
        StartFrames();
        // Set after StartFrames, so only the measured frame runs under the cap.
        FScopedConsoleValue Cap(TEXT("t.MaxFPS"), Case.MaxFPS);
        const double FrameStart = GNow;
        // The frame's own work: the clock moves on with no sleep.
        GNow += Case.FrameSeconds;
        Engine->UpdateTimeAndHandleMaxTickRate();

        // Yields are the zero entries; when a real sleep is expected it must be the first entry
        // and the only non-zero one.
        const size_t Yields = size_t(std::count(GSleeps.begin(), GSleeps.end(), 0.0f));
        if (Case.ExpectedSleep > 0.0f)
        {
            ASSERT_FALSE(GSleeps.empty()) << Utf8(Case.MaxFPS);
            EXPECT_NEAR(GSleeps[0], Case.ExpectedSleep, 1e-6f) << Utf8(Case.MaxFPS);
            EXPECT_EQ(Yields, GSleeps.size() - 1) << Utf8(Case.MaxFPS);
        }
        else
        {
            EXPECT_EQ(Yields, GSleeps.size()) << Utf8(Case.MaxFPS) << " slept before yielding";
        }
        EXPECT_EQ(Yields > 0, Case.bExpectYields) << Utf8(Case.MaxFPS) << " " << Case.FrameSeconds;
        // Yields overshoot the target by less than one 0.1 ms step, hence the tolerance.
        EXPECT_NEAR(FApplicationClock::DeltaTime, Case.ExpectedDelta, YieldSeconds) << Utf8(Case.MaxFPS);
        // The step spans the whole frame including the wait, and the application clock ends on the
        // fake clock's time.
        EXPECT_DOUBLE_EQ(FApplicationClock::CurrentTime, GNow);
        EXPECT_DOUBLE_EQ(FApplicationClock::DeltaTime, GNow - FrameStart);
    }
}

TEST_F(FrameTimingTest, SmoothedRateStaysInTheConfiguredRange)
{
    auto Bound = [](ERangeBoundTypes Type, float Value) { return FFloatRangeBound{Type, Value}; };
    struct FCase
    {
        bool bSmooth;
        bool bAllow;
        float Average;
        FFloatRangeBound Lower;
        FFloatRangeBound Upper;
        const TCHAR* MaxFPS;
        float Expected;
    };
    const FFloatRangeBound Open = Bound(ERangeBoundTypes::Open, 0.0f);
    // An average of 0.01 s is a raw rate of 100 fps, clamped to 62 even by an exclusive upper
    // bound; 0.1 s, 10 fps, is raised to 22 by an exclusive lower bound; 0.025 s gives 40, inside
    // the range. Either flag off gives 0.
    const FCase Cases[] = {
        { true, true, 0.01f, Bound(ERangeBoundTypes::Inclusive, 22.0f), Bound(ERangeBoundTypes::Exclusive, 62.0f), TEXT("0"), 62.0f },
        { true, true, 0.1f, Bound(ERangeBoundTypes::Exclusive, 22.0f), Bound(ERangeBoundTypes::Inclusive, 62.0f), TEXT("0"), 22.0f },
        { true, true, 0.025f, Bound(ERangeBoundTypes::Inclusive, 22.0f), Bound(ERangeBoundTypes::Inclusive, 62.0f), TEXT("0"), 40.0f },
        { true, true, 0.01f, Open, Open, TEXT("0"), 100.0f },
        { true, false, 0.01f, Open, Open, TEXT("0"), 0.0f },
        { false, true, 0.01f, Open, Open, TEXT("0"), 0.0f },
        // "t.MaxFPS" replaces the smoothed rate, even outside the range.
        { true, true, 0.01f, Bound(ERangeBoundTypes::Inclusive, 22.0f), Bound(ERangeBoundTypes::Inclusive, 62.0f), TEXT("120"), 120.0f },
    };
    for (const FCase& Case : Cases)
    {
        // The cap returns to its value at the end of each pass, and each case sets both bounds, so
        // nothing carries into the next case.
        FScopedConsoleValue Cap(TEXT("t.MaxFPS"), Case.MaxFPS);
        Engine->bSmoothFrameRate = Case.bSmooth;
        Engine->AverageDeltaTime = Case.Average;
        Engine->SmoothedFrameRateRange.LowerBound = Case.Lower;
        Engine->SmoothedFrameRateRange.UpperBound = Case.Upper;
        EXPECT_FLOAT_EQ(Engine->GetMaxTickRate(0.016f, Case.bAllow), Case.Expected) << Case.Average << " " << Case.Expected;
    }
}

TEST_F(FrameTimingTest, AverageDeltaTimeCountsAHitchAsAFifthOfASecond)
{
    Engine->bSmoothFrameRate = true;
    Engine->UpdateAverageDeltaTime(2.0f, true);
    // A delta of 2 s counts as 0.2 s, and the average moves a 0.0033333334 share of the way from
    // 0.01 toward it: 0.01 + 0.19 × 0.0033333334 ≈ 0.0106333.
    EXPECT_FLOAT_EQ(Engine->AverageDeltaTime, 0.01f + (0.2f - 0.01f) * 0.0033333334f);

    const float Before = Engine->AverageDeltaTime;
    // Neither an update with false as second argument nor one with smoothing off changes the
    // average.
    Engine->UpdateAverageDeltaTime(2.0f, false);
    Engine->bSmoothFrameRate = false;
    Engine->UpdateAverageDeltaTime(2.0f, true);
    EXPECT_EQ(Engine->AverageDeltaTime, Before);

    Engine->ResetAverageDeltaTime();
    EXPECT_FLOAT_EQ(Engine->AverageDeltaTime, 0.01f);
}

TEST_F(FrameTimingTest, UnsteadyRateWandersBetween8And32AndIgnoresTheCap)
{
    // The cap of 60 is set to show it is ignored: no rate may exceed 32.
    FScopedConsoleValue Unsteady(TEXT("t.UnsteadyFPS"), TEXT("1"));
    FScopedConsoleValue Cap(TEXT("t.MaxFPS"), TEXT("60"));
    Engine->bSmoothFrameRate = true;
    float Previous = 20.0f;
    bool bReachedBothHalves[2] = {false, false};
    // Over 500 frames each rate stays within 8 to 32, moves at most 5 from the one before,
    // starting from 20, and lands on both sides of 20 at least once.
    for (int32 Frame = 0; Frame < 500; ++Frame)
    {
        const float Rate = Engine->GetMaxTickRate(0.016f, true);
        ASSERT_GE(Rate, 8.0f) << Frame;
        ASSERT_LE(Rate, 32.0f) << Frame;
        ASSERT_LE(std::fabs(Rate - Previous), 5.0f) << Frame;
        bReachedBothHalves[Rate < 20.0f ? 0 : 1] = true;
        Previous = Rate;
    }
    EXPECT_TRUE(bReachedBothHalves[0] && bReachedBothHalves[1]);
}

TEST_F(FrameTimingTest, CausedHitchesSleepAFifthOfASecondOncePerAccumulatedSecond)
{
    FScopedConsoleValue Hitches(TEXT("CauseHitches"), TEXT("1"));
    std::vector<int32> HitchCalls;
    // Each call adds 0.016 s: 62 calls make 0.992 s and 63 make 1.008 s, the first sum past one
    // second, so the first hitch falls on call 63 and the next 63 calls later, on 126.
    for (int32 Call = 1; Call <= 130; ++Call)
    {
        GSleeps.clear();
        Engine->GetMaxTickRate(0.016f, true);
        if (!GSleeps.empty())
        {
            // A hitch call makes exactly one sleep, of 0.2 s, and no yields.
            EXPECT_EQ(GSleeps, std::vector<float>{0.2f});
            HitchCalls.push_back(Call);
        }
    }
    EXPECT_EQ(HitchCalls, (std::vector<int32>{63, 126}));
}

TEST_F(FrameTimingTest, FixedTimeStepAdvancesByAThirtiethWhateverTheWallTime)
{
    // SetUp has emptied the command line and TearDown restores it, so this flag lives only in this
    // test.
    FCommandLine::Set(TEXT("-UseFixedTimeStep"));
    FScopedConsoleValue Cap(TEXT("t.MaxFPS"), TEXT("10"));
    // The application clock starts at 50 while the fake clock is at 100; in this mode the step
    // comes from the fixed rate, not from the fake clock.
    FApplicationClock::CurrentTime = 50.0;
    for (int32 Frame = 1; Frame <= 3; ++Frame)
    {
        // The wall time moves 0.5, 1.0 and 1.5 s in turn and the 10 fps cap would ask for 0.1 s
        // frames, yet the step stays 1/30 s and nothing sleeps.
        GNow += 0.5 * Frame;
        Engine->UpdateTimeAndHandleMaxTickRate();
        EXPECT_EQ(FApplicationClock::DeltaTime, 1.0 / 30.0);
        EXPECT_DOUBLE_EQ(FApplicationClock::CurrentTime, 50.0 + Frame / 30.0);
        EXPECT_DOUBLE_EQ(FApplicationClock::LastTime, 50.0 + (Frame - 1) / 30.0);
    }
    EXPECT_TRUE(GSleeps.empty());
}

TEST_F(FrameTimingTest, MaxDeltaTimeClampsOnlyAStandaloneGame)
{
    // TearDown's ResetWorldAccess removes this hook again.
    GWorldAccess.GetAuthorityGameModeNumPlayers = &AuthorityPlayers;
    UGameInstance* GameInstance = NewObject<UGameInstance>(GetTransientPackageObject(), UGameInstance::StaticClass());
    GameInstance->AddLocalPlayer(NewObject<ULocalPlayer>(GetTransientPackageObject(), ULocalPlayer::StaticClass()), 0);
    // A game world context with one local player and a world gives the engine a game to judge when
    // it decides on the clamp.
    FWorldContext& Context = Engine->CreateNewWorldContext(EWorldContextType::Game);
    Context.OwningGameInstance = GameInstance;
    Context.SetCurrentWorld(NewObject<UWorld>(GetTransientPackageObject(), UWorld::StaticClass()));
    Engine->MaxDeltaTime = 0.1f;

    struct FCase { int32 AuthorityPlayers; double Expected; };
    const FCase Cases[] = {
        { 1, 0.1 },    // standalone: one local player, the game mode counts one
        { -1, 0.5 },   // network client: no authority game mode
        { 3, 0.5 },    // server with remote players
    };
    for (const FCase& Case : Cases)
    {
        StartFrames();
        GAuthorityPlayers = Case.AuthorityPlayers;
        const double Start = GNow;
        // A 0.5 s frame, five times MaxDeltaTime; only the standalone case is cut to 0.1.
        GNow += 0.5;
        Engine->UpdateTimeAndHandleMaxTickRate();
        EXPECT_NEAR(FApplicationClock::DeltaTime, Case.Expected, 1e-6) << Case.AuthorityPlayers;
        // The clamp changes the step only, never the clock.
        EXPECT_DOUBLE_EQ(FApplicationClock::CurrentTime, Start + 0.5);
    }
}

TEST_F(FrameTimingTest, NegativeDeltaTimeIsFatal)
{
    StartFrames();
    // Moving the clock back 1 s after StartFrames gives the next frame a negative delta.
    GNow -= 1.0;
    // EXPECT_EXIT runs the call in a child process and needs exit code 3 with output matching the
    // given start of the message.
    EXPECT_EXIT(Engine->UpdateTimeAndHandleMaxTickRate(), testing::ExitedWithCode(3),
        "Detected negative delta time - on AMD systems please install ");

    Engine->bSmoothFrameRate = true;
    EXPECT_EXIT(Engine->UpdateAverageDeltaTime(-0.001f, true), testing::ExitedWithCode(3), "Negative delta time! Please see ");
    // Without smoothing the average is left alone and nothing is checked.
    Engine->UpdateAverageDeltaTime(-0.001f, false);
    // The death tests ran in child processes, so the average here is still the 0.01 from SetUp.
    EXPECT_FLOAT_EQ(Engine->AverageDeltaTime, 0.01f);
}
