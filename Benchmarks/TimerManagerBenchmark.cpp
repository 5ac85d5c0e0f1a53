// 100,000 one-shot timers with spread-out delays set on a timer manager and fired by ticking
// its clock until all have run, against std::priority_queue holding (expiry, callback) pairs
// driven the same way. The manager is measured fresh each round and kept across rounds.
#include "CoreGlobals.h"
#include "TimerManager.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <queue>
#include <random>
#include <vector>

namespace
{
    constexpr int32 NumTimers = 100000;
    constexpr int32 NumTicks = 1000;

    const std::vector<float>& Delays()
    {
        static const std::vector<float> Values = [] {
            std::mt19937 Random(11);
            std::uniform_real_distribution<float> Distribution(0.001f, 10.0f);
            std::vector<float> Result(NumTimers);
            for (float& Value : Result)
            {
                Value = Distribution(Random);
            }
            return Result;
        }();
        return Values;
    }

    int64 GCalls = 0;
    void CountCall()
    {
        ++GCalls;
    }

    void SetAndFireAll(FTimerManager& Timers)
    {
        const std::vector<float>& Values = Delays();
        const FTimerNativeDelegate Callback = FTimerNativeDelegate::CreateStatic(&CountCall);
        for (float Delay : Values)
        {
            FTimerId Id = InvalidTimerId;
            Timers.SetTimer(Id, Callback, Delay, false);
        }
        for (int32 Tick = 0; Tick <= NumTicks + 1; ++Tick)
        {
            GFrameCounter.fetch_add(1);
            Timers.Tick(0.01f);
        }
    }

    // A fresh manager per round: its arrays grow from empty each time.
    void TimerManager_SetAndFire(benchmark::State& State)
    {
        for (auto _ : State)
        {
            FTimerManager Timers;
            SetAndFireAll(Timers);
        }
        State.SetItemsProcessed(State.iterations() * NumTimers);
    }

    // One manager for every round, as a world keeps its manager: the arrays keep their room.
    void TimerManager_SetAndFireReused(benchmark::State& State)
    {
        FTimerManager Timers;
        for (auto _ : State)
        {
            SetAndFireAll(Timers);
        }
        State.SetItemsProcessed(State.iterations() * NumTimers);
    }

    struct FQueuedTimer
    {
        double ExpireTime;
        std::function<void()> Callback;
        bool operator<(const FQueuedTimer& Other) const { return ExpireTime > Other.ExpireTime; }
    };

    void PriorityQueue_SetAndFire(benchmark::State& State)
    {
        const std::vector<float>& Values = Delays();
        const std::function<void()> Callback = &CountCall;
        for (auto _ : State)
        {
            std::priority_queue<FQueuedTimer> Queue;
            double Clock = 0.0;
            for (float Delay : Values)
            {
                Queue.push(FQueuedTimer{Clock + double(Delay), Callback});
            }
            for (int32 Tick = 0; Tick <= NumTicks + 1; ++Tick)
            {
                Clock += 0.01;
                while (!Queue.empty() && Clock > Queue.top().ExpireTime)
                {
                    FQueuedTimer Top = Queue.top();
                    Queue.pop();
                    Top.Callback();
                }
            }
        }
        State.SetItemsProcessed(State.iterations() * NumTimers);
    }
}

BENCHMARK(TimerManager_SetAndFire)->Unit(benchmark::kMillisecond);
BENCHMARK(TimerManager_SetAndFireReused)->Unit(benchmark::kMillisecond);
BENCHMARK(PriorityQueue_SetAndFire)->Unit(benchmark::kMillisecond);
