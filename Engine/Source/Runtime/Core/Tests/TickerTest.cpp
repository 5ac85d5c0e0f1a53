#include "Containers/Ticker.h"

#include <gtest/gtest.h>

#include <vector>

// Each test drives a ticker of its own; times and deltas are exact binary fractions.
namespace
{
struct FTickLog
{
    // (entry id, tick number) per call.
    std::vector<std::pair<int32, int32>> Calls;
    int32 TickNumber = 0;
    std::vector<float> Deltas;
};

// An entry that logs its calls and runs again while it has runs left (-1: forever).
FTickerDelegate MakeLoggingTicker(FTickLog& Log, int32 Id, int32 RunsLeft = -1)
{
    return FTickerDelegate::CreateLambda([&Log, Id, RunsLeft](float DeltaSeconds) mutable {
        Log.Calls.emplace_back(Id, Log.TickNumber);
        Log.Deltas.push_back(DeltaSeconds);
        if (RunsLeft > 0)
        {
            --RunsLeft;
        }
        return RunsLeft != 0;
    });
}

void TickTimes(FCoreTicker& Ticker, FTickLog& Log, float DeltaSeconds, int32 Count)
{
    for (int32 Index = 0; Index < Count; ++Index)
    {
        ++Log.TickNumber;
        Ticker.Tick(DeltaSeconds);
    }
}

typedef std::vector<std::pair<int32, int32>> FCalls;

// Counts the live copies of a payload.
struct FLiveProbe
{
    int32* Live;
    explicit FLiveProbe(int32* InLive) : Live(InLive) { ++*Live; }
    FLiveProbe(const FLiveProbe& Other) : Live(Other.Live) { ++*Live; }
    FLiveProbe& operator=(const FLiveProbe&) = delete;
    ~FLiveProbe() { --*Live; }
};
} // namespace

TEST(CoreTicker, FiresWhenTheDelayHasPassedAndAgainAfterEachDelay)
{
    FCoreTicker Ticker;
    FTickLog Log;
    const FTickerDelegate Every = MakeLoggingTicker(Log, 1);
    EXPECT_EQ(Ticker.AddTicker(Every, 1.0f), Every.GetHandle());
    Ticker.AddTicker(MakeLoggingTicker(Log, 2), 0.75f);
    Ticker.AddTicker(MakeLoggingTicker(Log, 3), 0.0f);

    // Ticks of 0.5 s: entry 1 at 1.0, 2.0, 3.0 (ticks 2, 4, 6); entry 2 at 1.0 (its fire
    // time 0.75 passed inside tick 2), then 1.75 -> tick 4, 2.75 -> tick 6; entry 3 every tick.
    TickTimes(Ticker, Log, 0.5f, 6);
    FCalls ById[4];
    for (const std::pair<int32, int32>& Call : Log.Calls)
    {
        ById[Call.first].push_back(Call);
    }
    EXPECT_EQ(ById[1], (FCalls{ { 1, 2 }, { 1, 4 }, { 1, 6 } }));
    EXPECT_EQ(ById[2], (FCalls{ { 2, 2 }, { 2, 4 }, { 2, 6 } }));
    EXPECT_EQ(ById[3], (FCalls{ { 3, 1 }, { 3, 2 }, { 3, 3 }, { 3, 4 }, { 3, 5 }, { 3, 6 } }));
    for (float Delta : Log.Deltas)
    {
        EXPECT_EQ(Delta, 0.5f);
    }

    // Within one tick the earliest fire time runs first.
    FTickLog Ordered;
    FCoreTicker Second;
    Second.AddTicker(MakeLoggingTicker(Ordered, 10), 0.5f);
    Second.AddTicker(MakeLoggingTicker(Ordered, 11), 0.25f);
    Second.AddTicker(MakeLoggingTicker(Ordered, 12), 0.75f);
    TickTimes(Second, Ordered, 1.0f, 1);
    EXPECT_EQ(Ordered.Calls, (FCalls{ { 11, 1 }, { 10, 1 }, { 12, 1 } }));
}

TEST(CoreTicker, AnEntryAnsweringFalseOrUnboundIsDropped)
{
    int32 Live = 0;

    FCoreTicker Ticker;
    FTickLog Log;
    Ticker.AddTicker(MakeLoggingTicker(Log, 1, 2), 0.0f);
    EXPECT_EQ(Ticker.AddTicker(FTickerDelegate(), 0.0f), 0u);
    Ticker.AddTicker(FTickerDelegate::CreateLambda([](float, const FLiveProbe&) { return false; }, FLiveProbe(&Live)), 0.0f);
    EXPECT_EQ(Live, 1);

    TickTimes(Ticker, Log, 0.25f, 4);
    EXPECT_EQ(Log.Calls, (FCalls{ { 1, 1 }, { 1, 2 } }));
    EXPECT_EQ(Live, 0);
}

TEST(CoreTicker, RemoveTickerRemovesEveryEntryWithTheHandle)
{
    FCoreTicker Ticker;
    FTickLog Log;
    const FTickerDelegate Twice = MakeLoggingTicker(Log, 1);
    Ticker.AddTicker(Twice, 0.0f);
    Ticker.AddTicker(Twice, 0.5f);
    const uint64 Kept = Ticker.AddTicker(MakeLoggingTicker(Log, 2), 0.25f);
    Ticker.AddTicker(MakeLoggingTicker(Log, 3), 0.625f);

    Ticker.RemoveTicker(Twice.GetHandle());
    Ticker.RemoveTicker(0);
    TickTimes(Ticker, Log, 0.25f, 3);
    EXPECT_EQ(Log.Calls, (FCalls{ { 2, 1 }, { 2, 2 }, { 3, 3 }, { 2, 3 } }));

    // Entry 3 is due again at 1.375; entry 2 would be at 1.0.
    Ticker.RemoveTicker(Kept);
    Log.Calls.clear();
    TickTimes(Ticker, Log, 0.75f, 1);
    EXPECT_EQ(Log.Calls, (FCalls{ { 3, 4 } }));
}

TEST(CoreTicker, DueEntriesRunEarliestFirstAfterRemovals)
{
    FCoreTicker Ticker;
    FTickLog Log;
    const float Delays[] = { 0.5f, 0.125f, 0.875f, 0.25f, 0.0f, 0.75f, 0.375f, 0.625f, 1.0f };
    uint64 Handles[9];
    for (int32 Index = 0; Index < 9; ++Index)
    {
        // The id is the delay in eighths.
        Handles[Index] = Ticker.AddTicker(MakeLoggingTicker(Log, int32(Delays[Index] * 8.0f), 1), Delays[Index]);
    }
    Ticker.RemoveTicker(Handles[1]);
    Ticker.RemoveTicker(Handles[5]);
    Ticker.RemoveTicker(Handles[8]);
    TickTimes(Ticker, Log, 1.0f, 1);
    EXPECT_EQ(Log.Calls, (FCalls{ { 0, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 1 }, { 7, 1 } }));
}

TEST(CoreTicker, CallbacksMayRemoveAndAddEntries)
{
    FCoreTicker Ticker;
    FTickLog Log;
    uint64 SelfHandle = 0;
    uint64 OtherHandle = 0;
    int32 Live = 0;

    // Runs first (earliest), removes itself and a due entry not yet run, and adds a new
    // entry with delay 0 that must wait for the next tick. It answers true, but its
    // removal wins; its payload stays readable until it returns.
    int32 PayloadSeenAfterRemoval = 0;
    const FTickerDelegate Remover = FTickerDelegate::CreateLambda(
        [&](float, const FLiveProbe& Probe) {
            Log.Calls.emplace_back(1, Log.TickNumber);
            Ticker.RemoveTicker(SelfHandle);
            Ticker.RemoveTicker(OtherHandle);
            PayloadSeenAfterRemoval = *Probe.Live;
            Ticker.AddTicker(MakeLoggingTicker(Log, 4), 0.0f);
            return true;
        },
        FLiveProbe(&Live));
    SelfHandle = Ticker.AddTicker(Remover, 0.25f);
    OtherHandle = Ticker.AddTicker(MakeLoggingTicker(Log, 2), 0.5f);
    Ticker.AddTicker(MakeLoggingTicker(Log, 3), 0.5f);
    EXPECT_EQ(Live, 2);

    TickTimes(Ticker, Log, 0.5f, 2);
    EXPECT_EQ(Log.Calls, (FCalls{ { 1, 1 }, { 3, 1 }, { 4, 2 }, { 3, 2 } }));
    EXPECT_EQ(PayloadSeenAfterRemoval, 2);
    EXPECT_EQ(Live, 1); // only the test's own delegate is left
}

TEST(CoreTicker, DestroyingTheTickerDestroysItsEntries)
{
    int32 Live = 0;
    {
        FCoreTicker Ticker;
        Ticker.AddTicker(FTickerDelegate::CreateLambda([](float, const FLiveProbe&) { return true; }, FLiveProbe(&Live)), 2.0f);
        Ticker.AddTicker(FTickerDelegate::CreateLambda([](float, const FLiveProbe&) { return true; }, FLiveProbe(&Live)), 0.0f);
        Ticker.Tick(1.0f);
        EXPECT_EQ(Live, 2);
    }
    EXPECT_EQ(Live, 0);

    EXPECT_EQ(&FCoreTicker::Get(), &FCoreTicker::Get());
}
