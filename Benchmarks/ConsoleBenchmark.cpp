// Console-variable look-up by name and reading an int variable.
//
// The registry holds 2000 variables named like the engine's ("r.Group12.Setting34"). The
// look-up compares FConsoleManager::FindVariable, which takes the registry lock and hashes
// the name ignoring case, with a std::unordered_map of UTF-16 strings with a case-insensitive
// hash and equality and no lock, as a program without a console registry would keep its
// settings. Hits use a different letter case than the registration; misses use names that
// are not registered.
//
// Reading compares the virtual GetIntValue with the value pair that static holders keep
// (which still asks which thread is reading) and with a plain int.
#include "HAL/ConsoleManager.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "CaseInsensitiveKeys.h"

using BenchmarkKeys::AsciiLower;
using BenchmarkKeys::FCaseInsensitiveEqual;
using BenchmarkKeys::FCaseInsensitiveHash;

namespace
{
    constexpr int32 NumVariables = 2000;


    std::u16string MakeName(int32 Index, bool bLowerCase)
    {
        const FString Name = FString::Printf(bLowerCase ? TEXT("r.group%d.setting%d") : TEXT("r.Group%d.Setting%d"), Index / 50, Index);
        return std::u16string(*Name, Name.Len());
    }

    struct FFixture
    {
        std::vector<std::u16string> HitNames;
        std::vector<std::u16string> MissNames;
        std::unordered_map<std::u16string, int32, FCaseInsensitiveHash, FCaseInsensitiveEqual> StandardMap;
        IConsoleVariable* IntVariable = nullptr;
        TThreadValuePair<int32>* IntPair = nullptr;

        FFixture()
        {
            for (int32 Index = 0; Index < NumVariables; ++Index)
            {
                const std::u16string Name = MakeName(Index, false);
                FConsoleManager::Get().RegisterIntVariable(Name.c_str(), Index, TEXT("benchmark variable"), 0);
                StandardMap.emplace(Name, Index);
                HitNames.push_back(MakeName((Index * 7919) % NumVariables, true));
                MissNames.push_back(u"r.Missing" + MakeName(Index, false).substr(2));
            }
            IntVariable = FConsoleManager::Get().FindVariable(TEXT("r.Group0.Setting7"));
            IntPair = IntVariable->IntValuePair();
        }
    };

    FFixture& Fixture()
    {
        static FFixture Instance;
        return Instance;
    }

    void BM_ConsoleFindVariableHit(benchmark::State& State)
    {
        FFixture& F = Fixture();
        size_t Index = 0;
        for (auto _ : State)
        {
            benchmark::DoNotOptimize(FConsoleManager::Get().FindVariable(F.HitNames[Index].c_str()));
            Index = (Index + 1) % F.HitNames.size();
        }
    }
    BENCHMARK(BM_ConsoleFindVariableHit);

    void BM_ConsoleFindVariableMiss(benchmark::State& State)
    {
        FFixture& F = Fixture();
        size_t Index = 0;
        for (auto _ : State)
        {
            benchmark::DoNotOptimize(FConsoleManager::Get().FindVariable(F.MissNames[Index].c_str()));
            Index = (Index + 1) % F.MissNames.size();
        }
    }
    BENCHMARK(BM_ConsoleFindVariableMiss);

    void BM_StdUnorderedMapFindHit(benchmark::State& State)
    {
        FFixture& F = Fixture();
        size_t Index = 0;
        for (auto _ : State)
        {
            benchmark::DoNotOptimize(F.StandardMap.find(F.HitNames[Index]));
            Index = (Index + 1) % F.HitNames.size();
        }
    }
    BENCHMARK(BM_StdUnorderedMapFindHit);

    void BM_StdUnorderedMapFindMiss(benchmark::State& State)
    {
        FFixture& F = Fixture();
        size_t Index = 0;
        for (auto _ : State)
        {
            benchmark::DoNotOptimize(F.StandardMap.find(F.MissNames[Index]));
            Index = (Index + 1) % F.MissNames.size();
        }
    }
    BENCHMARK(BM_StdUnorderedMapFindMiss);

    void BM_ConsoleReadIntVirtual(benchmark::State& State)
    {
        IConsoleVariable* Variable = Fixture().IntVariable;
        for (auto _ : State)
        {
            benchmark::DoNotOptimize(Variable->GetIntValue());
        }
    }
    BENCHMARK(BM_ConsoleReadIntVirtual);

    void BM_ConsoleReadIntPair(benchmark::State& State)
    {
        const TThreadValuePair<int32>* Pair = Fixture().IntPair;
        for (auto _ : State)
        {
            benchmark::DoNotOptimize(Pair->GetValueForCurrentThread());
        }
    }
    BENCHMARK(BM_ConsoleReadIntPair);

    void BM_PlainIntRead(benchmark::State& State)
    {
        int32 Value = Fixture().IntPair->Values[0];
        for (auto _ : State)
        {
            benchmark::DoNotOptimize(Value);
            benchmark::ClobberMemory();
        }
    }
    BENCHMARK(BM_PlainIntRead);
}
