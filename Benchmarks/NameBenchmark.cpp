// FName creation and look-up against a standard intern table: a std::unordered_set of
// UTF-16 strings with a case-insensitive hash and equality, as a program without a name
// table would intern identifiers. Both sides get their memory from the engine allocator
// (global operator new routes to FMemory).
//
// Each is measured with about 20000 and about 1000000 names present: look-ups cycle over
// every name present (in another letter case than stored), additions add 10000 new texts.
// The name table never forgets a text, so the benchmarks at 20000 names are registered
// (and run) before those at a million, and every addition run uses texts of its own.
#include "UObject/NameTypes.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "CaseInsensitiveKeys.h"

using BenchmarkKeys::FCaseInsensitiveEqual;
using BenchmarkKeys::FCaseInsensitiveHash;

namespace
{
    typedef std::unordered_set<std::u16string, FCaseInsensitiveHash, FCaseInsensitiveEqual> FInternSet;

    constexpr int32 SmallTable = 20000;
    constexpr int32 LargeTable = 1000000;
    constexpr int32 NumAdded = 10000;

    // Identifier-like texts: a stem and a serial, e.g. "TableNamePropertyVelocity_r12x4077".
    std::u16string MakeText(const char* Prefix, int32 Serial, bool bUpper)
    {
        static const char* const Stems[] = {
            "ActorLocation", "PropertyVelocity", "MaterialParam", "bIsEnabled", "SocketName", "BoneTransform",
        };
        const std::string Ascii = std::string(Prefix) + Stems[Serial % 6] + "_r" + std::to_string(Serial % 97) + "x" + std::to_string(Serial);
        std::u16string Text(Ascii.begin(), Ascii.end());
        if (bUpper)
        {
            for (char16_t& C : Text)
            {
                C = (C >= u'a' && C <= u'z') ? char16_t(C - (u'a' - u'A')) : C;
            }
        }
        return Text;
    }

    std::vector<std::u16string> MakeTexts(const char* Prefix, int32 First, int32 Count, bool bUpper)
    {
        std::vector<std::u16string> Texts;
        Texts.reserve(size_t(Count));
        for (int32 Serial = First; Serial < First + Count; ++Serial)
        {
            Texts.push_back(MakeText(Prefix, Serial, bUpper));
        }
        return Texts;
    }

    // Makes sure the first Count table texts are names (the table keeps them).
    void FillNameTable(int32 Count)
    {
        static int32 NumFilled = 0;
        for (; NumFilled < Count; ++NumFilled)
        {
            const FName Added(MakeText("TableName", NumFilled, false).c_str());
            benchmark::DoNotOptimize(Added);
        }
    }

    void BM_FNameLookup(benchmark::State& State)
    {
        const int32 Count = int32(State.range(0));
        FillNameTable(Count);
        const std::vector<std::u16string> Lookups = MakeTexts("TableName", 0, Count, true);
        size_t Next = 0;
        for (auto _ : State)
        {
            const FName Name(Lookups[Next].c_str(), ENameFindMode::Find);
            benchmark::DoNotOptimize(Name);
            Next = Next + 1 == Lookups.size() ? 0 : Next + 1;
        }
        State.SetItemsProcessed(State.iterations());
        State.counters["names"] = double(FNameTable::Get().Num());
    }

    void BM_InternSetLookup(benchmark::State& State)
    {
        const int32 Count = int32(State.range(0));
        FInternSet Set;
        Set.reserve(size_t(Count));
        for (int32 Serial = 0; Serial < Count; ++Serial)
        {
            Set.insert(MakeText("TableName", Serial, false));
        }
        const std::vector<std::u16string> Lookups = MakeTexts("TableName", 0, Count, true);
        size_t Next = 0;
        for (auto _ : State)
        {
            // An intern table is looked up from a C string, as names are.
            const std::u16string* Interned = &*Set.find(std::u16string(Lookups[Next].c_str()));
            benchmark::DoNotOptimize(Interned);
            Next = Next + 1 == Lookups.size() ? 0 : Next + 1;
        }
        State.SetItemsProcessed(State.iterations());
    }

    // Each addition run needs texts that no earlier run added.
    int32 NextAddedSerial = 0;

    void BM_FNameAdd(benchmark::State& State)
    {
        FillNameTable(int32(State.range(0)));
        const std::vector<std::u16string> Texts = MakeTexts("AddedName", NextAddedSerial, NumAdded, false);
        NextAddedSerial += NumAdded;
        size_t Next = 0;
        for (auto _ : State)
        {
            const FName Name(Texts[Next++].c_str());
            benchmark::DoNotOptimize(Name);
        }
        State.SetItemsProcessed(State.iterations());
        State.counters["names"] = double(FNameTable::Get().Num());
    }

    void BM_InternSetAdd(benchmark::State& State)
    {
        const int32 Count = int32(State.range(0));
        FInternSet Set;
        for (int32 Serial = 0; Serial < Count; ++Serial)
        {
            Set.insert(MakeText("TableName", Serial, false));
        }
        const std::vector<std::u16string> Texts = MakeTexts("AddedName", 0, NumAdded, false);
        size_t Next = 0;
        for (auto _ : State)
        {
            const std::u16string* Interned = &*Set.insert(std::u16string(Texts[Next++].c_str())).first;
            benchmark::DoNotOptimize(Interned);
        }
        State.SetItemsProcessed(State.iterations());
    }

    // Names of one process are mostly looked up from a few literals.
    void BM_FNameLookupLiteral(benchmark::State& State)
    {
        const FName Added(TEXT("ActorLocation"));
        benchmark::DoNotOptimize(Added);
        for (auto _ : State)
        {
            const FName Name(TEXT("ActorLocation"));
            benchmark::DoNotOptimize(Name);
        }
        State.SetItemsProcessed(State.iterations());
    }

    void BM_InternSetLookupLiteral(benchmark::State& State)
    {
        FInternSet Set;
        Set.insert(u"ActorLocation");
        for (auto _ : State)
        {
            const std::u16string* Interned = &*Set.find(std::u16string(u"ActorLocation"));
            benchmark::DoNotOptimize(Interned);
        }
        State.SetItemsProcessed(State.iterations());
    }
}

BENCHMARK(BM_FNameLookupLiteral);
BENCHMARK(BM_InternSetLookupLiteral);
BENCHMARK(BM_FNameLookup)->Arg(SmallTable);
BENCHMARK(BM_InternSetLookup)->Arg(SmallTable);
BENCHMARK(BM_FNameAdd)->Arg(SmallTable)->Iterations(NumAdded);
BENCHMARK(BM_InternSetAdd)->Arg(SmallTable)->Iterations(NumAdded);
BENCHMARK(BM_FNameLookup)->Arg(LargeTable);
BENCHMARK(BM_InternSetLookup)->Arg(LargeTable);
BENCHMARK(BM_FNameAdd)->Arg(LargeTable)->Iterations(NumAdded);
BENCHMARK(BM_InternSetAdd)->Arg(LargeTable)->Iterations(NumAdded);
