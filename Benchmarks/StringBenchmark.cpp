// The engine's formatter against the C library's snprintf for a few typical formats:
// into a caller's stack buffer (formatting cost alone) and into an owned string
// (FString::Printf against snprintf followed by a std::string).
#include "Containers/String.h"
#include "Misc/CharStringOps.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{
    // The same 18-character name as TCHAR and as char, so both sides format identical text.
    const TCHAR* const WideName = TEXT("PlayerController_3");
    const char* const NarrowName = "PlayerController_3";
}

static void BM_EngineSnprintf_Int(benchmark::State& State)
{
    TCHAR Buffer[256];
    int32 Value = 0;
    for (auto _ : State)
    {
        // The count is in characters, 256 to match the C case's sizeof. Value++ makes each call
        // format a different number.
        benchmark::DoNotOptimize(FCharStringOps::Snprintf(Buffer, 256, TEXT("%d"), Value++));
    }
}
BENCHMARK(BM_EngineSnprintf_Int);

static void BM_CSnprintf_Int(benchmark::State& State)
{
    char Buffer[256];
    int Value = 0;
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(std::snprintf(Buffer, sizeof(Buffer), "%d", Value++));
    }
}
BENCHMARK(BM_CSnprintf_Int);

static void BM_EngineSnprintf_LogLine(benchmark::State& State)
{
    TCHAR Buffer[256];
    int32 Line = 0;
    for (auto _ : State)
    {
        // %% prints a literal percent sign, and %5.2f pads the value to at least five characters
        // with two decimals.
        benchmark::DoNotOptimize(FCharStringOps::Snprintf(Buffer, 256, TEXT("%s [File:%s] [Line: %i] %5.2f%%"),
            TEXT("Warning"), WideName, Line++, 42.125));
    }
}
BENCHMARK(BM_EngineSnprintf_LogLine);

static void BM_CSnprintf_LogLine(benchmark::State& State)
{
    char Buffer[256];
    int Line = 0;
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(std::snprintf(Buffer, sizeof(Buffer), "%s [File:%s] [Line: %i] %5.2f%%",
            "Warning", NarrowName, Line++, 42.125));
    }
}
BENCHMARK(BM_CSnprintf_LogLine);

static void BM_EngineSnprintf_Floats(benchmark::State& State)
{
    TCHAR Buffer[256];
    double Value = 0.1;
    for (auto _ : State)
    {
        // Value grows by 0.37 per iteration, so the digits keep changing. %g prints Value*1e6 as
        // 100000 on the first call and switches to exponent form (1.21e+06) on the fourth, once it
        // reaches one million.
        benchmark::DoNotOptimize(FCharStringOps::Snprintf(Buffer, 256, TEXT("X=%.3f Y=%.3f Z=%g"), Value, -Value * 3, Value * 1e6));
        Value += 0.37;
    }
}
BENCHMARK(BM_EngineSnprintf_Floats);

static void BM_CSnprintf_Floats(benchmark::State& State)
{
    char Buffer[256];
    double Value = 0.1;
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(std::snprintf(Buffer, sizeof(Buffer), "X=%.3f Y=%.3f Z=%g", Value, -Value * 3, Value * 1e6));
        Value += 0.37;
    }
}
BENCHMARK(BM_CSnprintf_Floats);

static void BM_FStringPrintf_Name(benchmark::State& State)
{
    int32 Number = 0;
    for (auto _ : State)
    {
        // Each iteration builds and frees an owned FString; with Number 42 it holds
        // PlayerController_3_42.
        FString Result = FString::Printf(TEXT("%s_%d"), WideName, Number++);
        benchmark::DoNotOptimize(*Result);
    }
}
BENCHMARK(BM_FStringPrintf_Name);

static void BM_StdString_Snprintf_Name(benchmark::State& State)
{
    int Number = 0;
    for (auto _ : State)
    {
        char Buffer[512];
        // snprintf returns the length it wrote, and that length sizes the std::string copied from
        // the stack buffer.
        const int Length = std::snprintf(Buffer, sizeof(Buffer), "%s_%d", NarrowName, Number++);
        std::string Result(Buffer, Length);
        benchmark::DoNotOptimize(Result.data());
    }
}
BENCHMARK(BM_StdString_Snprintf_Name);

// A 1500-character result: FString::Printf formats three times (512, 1024, 2048).
static void BM_FStringPrintf_Long(benchmark::State& State)
{
    // Zero-padded to width 1500, so Body has 1500 characters, the same as the std::string side.
    const FString Body = FString::Printf(TEXT("%01500d"), 7);
    for (auto _ : State)
    {
        FString Result = FString::Printf(TEXT("%s"), *Body);
        benchmark::DoNotOptimize(*Result);
    }
}
BENCHMARK(BM_FStringPrintf_Long);

static void BM_StdString_Snprintf_Long(benchmark::State& State)
{
    const std::string Body(1500, '7');
    for (auto _ : State)
    {
        // Measuring pass: with a null buffer and size 0, snprintf writes nothing and returns the
        // needed length, 1500.
        const int Length = std::snprintf(nullptr, 0, "%s", Body.c_str());
        std::string Result(size_t(Length), '\0');
        // Second pass: Length+1 leaves room for the terminating null, which lands on the string's
        // own terminator slot, so Result keeps 1500 characters.
        std::snprintf(Result.data(), size_t(Length) + 1, "%s", Body.c_str());
        benchmark::DoNotOptimize(Result.data());
    }
}
BENCHMARK(BM_StdString_Snprintf_Long);
