// FName creation and look-up against a standard intern table: a std::unordered_set of
// UTF-16 strings with a case-insensitive hash and equality, as a program without a name
// table would intern identifiers. Both sides get their memory from the engine allocator
// (global operator new routes to FMemory).
//
// The name table never forgets a text, so the creation benchmarks run last, a fixed number
// of iterations over texts made beforehand; every run of the creation benchmark uses texts
// of its own. The look-ups run first, against a table of about 20000 names.
#include "UObject/NameTypes.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "CaseInsensitiveKeys.h"

using BenchmarkKeys::AsciiLower;
using BenchmarkKeys::FCaseInsensitiveEqual;
using BenchmarkKeys::FCaseInsensitiveHash;

namespace
{

    typedef std::unordered_set<std::u16string, FCaseInsensitiveHash, FCaseInsensitiveEqual> FInternSet;

    // Identifier-like texts: a stem and a serial, e.g. "PropertyVelocity_r12_4077".
    std::vector<std::u16string> MakeTexts(const char* Prefix, int32 First, int32 Count)
    {
        static const char* const Stems[] = {
            "ActorLocation", "PropertyVelocity", "MaterialParam", "bIsEnabled", "SocketName", "BoneTransform",
        };
        std::vector<std::u16string> Texts;
        Texts.reserve(size_t(Count));
        for (int32 Serial = First; Serial < First + Count; ++Serial)
        {
            const std::string Ascii = std::string(Prefix) + Stems[Serial % 6] + "_r" + std::to_string(Serial % 97) + "x" + std::to_string(Serial);
            Texts.emplace_back(Ascii.begin(), Ascii.end());
        }
        return Texts;
    }

    constexpr int32 NumExisting = 20000;

    // Look-ups of texts already present, in a different letter case than stored.
    std::vector<std::u16string> MakeLookups(const std::vector<std::u16string>& Texts)
    {
        std::vector<std::u16string> Lookups = Texts;
        for (std::u16string& Text : Lookups)
        {
            for (char16_t& C : Text)
            {
                C = (C >= u'a' && C <= u'z') ? char16_t(C - (u'a' - u'A')) : C;
            }
        }
        return Lookups;
    }

    void BM_FNameLookup(benchmark::State& State)
    {
        const std::vector<std::u16string> Texts = MakeTexts("LookupName", 0, NumExisting);
        for (const std::u16string& Text : Texts)
        {
            FName Added(Text.c_str());
            benchmark::DoNotOptimize(Added);
        }
        const std::vector<std::u16string> Lookups = MakeLookups(Texts);
        size_t Next = 0;
        for (auto _ : State)
        {
            const FName Name(Lookups[Next++ % Lookups.size()].c_str());
            benchmark::DoNotOptimize(Name);
        }
        State.SetItemsProcessed(State.iterations());
    }
    BENCHMARK(BM_FNameLookup);

    void BM_InternSetLookup(benchmark::State& State)
    {
        const std::vector<std::u16string> Texts = MakeTexts("LookupName", 0, NumExisting);
        FInternSet Set(Texts.begin(), Texts.end());
        const std::vector<std::u16string> Lookups = MakeLookups(Texts);
        size_t Next = 0;
        for (auto _ : State)
        {
            // An intern table is looked up from a C string, as names are.
            const std::u16string* Interned = &*Set.find(std::u16string(Lookups[Next++ % Lookups.size()].c_str()));
            benchmark::DoNotOptimize(Interned);
        }
        State.SetItemsProcessed(State.iterations());
    }
    BENCHMARK(BM_InternSetLookup);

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
    BENCHMARK(BM_FNameLookupLiteral);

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
    BENCHMARK(BM_InternSetLookupLiteral);

    constexpr int32 NumCreated = 200000;

    // Each creation run needs texts that no earlier run added.
    int32 NextCreationSerial = 0;

    void BM_FNameCreate(benchmark::State& State)
    {
        const std::vector<std::u16string> Texts = MakeTexts("CreateName", NextCreationSerial, NumCreated);
        NextCreationSerial += NumCreated;
        size_t Next = 0;
        for (auto _ : State)
        {
            const FName Name(Texts[Next++ % Texts.size()].c_str());
            benchmark::DoNotOptimize(Name);
        }
        State.SetItemsProcessed(State.iterations());
    }
    BENCHMARK(BM_FNameCreate)->Iterations(NumCreated);

    void BM_InternSetCreate(benchmark::State& State)
    {
        const std::vector<std::u16string> Texts = MakeTexts("CreateName", 0, NumCreated);
        FInternSet Set;
        size_t Next = 0;
        for (auto _ : State)
        {
            const std::u16string* Interned = &*Set.insert(std::u16string(Texts[Next++ % Texts.size()].c_str())).first;
            benchmark::DoNotOptimize(Interned);
        }
        State.SetItemsProcessed(State.iterations());
    }
    BENCHMARK(BM_InternSetCreate)->Iterations(NumCreated);
}
