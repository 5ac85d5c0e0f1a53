// Configuration look-ups: the cache's typed reads by (section, key, path) against a
// nested std::unordered_map of UTF-16 strings with case-insensitive hashing, as a program
// without the cache would keep parsed ini values. Both sides get their memory from the
// engine allocator. A second benchmark merges the engine's layered ini files from the
// source tree, as start-up does for the "Engine" type.
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Containers/StringConv.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "CaseInsensitiveKeys.h"

using BenchmarkKeys::AsciiLower;
using BenchmarkKeys::FCaseInsensitiveEqual;
using BenchmarkKeys::FCaseInsensitiveHash;

namespace
{
    constexpr int32 NumSections = 20;
    constexpr int32 NumKeys = 50;
    constexpr int32 NumLookUps = 1000000;


    template <typename ValueType>
    using TStdTextMap = std::unordered_map<std::u16string, ValueType, FCaseInsensitiveHash, FCaseInsensitiveEqual>;

    std::u16string SectionText(int32 Index) { return std::u16string(u"Section.") + char16_t(u'A' + Index); }
    std::u16string KeyText(int32 Index) { return std::u16string(u"Key") + char16_t(u'A' + Index % 26) + char16_t(u'a' + Index / 26); }

    // The look-up sequence: a fixed stride through every (section, key) pair.
    std::vector<std::pair<std::u16string, std::u16string>> MakeLookUps()
    {
        std::vector<std::pair<std::u16string, std::u16string>> LookUps;
        for (int32 Index = 0; Index < NumSections * NumKeys; ++Index)
        {
            const int32 Mixed = (Index * 7919) % (NumSections * NumKeys);
            LookUps.emplace_back(SectionText(Mixed / NumKeys), KeyText(Mixed % NumKeys));
        }
        return LookUps;
    }

    const FString CachePath(TEXT("/benchmark/Engine.ini"));

    void BM_ConfigCacheGetInt(benchmark::State& State)
    {
        FConfigCacheIni Cache(EConfigCacheKind::InMemory);
        FString Text;
        for (int32 Section = 0; Section < NumSections; ++Section)
        {
            Text += FString(TEXT("[")) + SectionText(Section).c_str() + TEXT("]\n");
            for (int32 Key = 0; Key < NumKeys; ++Key)
            {
                Text += FString(KeyText(Key).c_str()) + FString::Printf(TEXT("=%d\n"), Section * NumKeys + Key);
            }
        }
        FConfigFile File;
        File.ParsePlainText(Text);
        Cache.Add(CachePath, std::move(File));
        const auto LookUps = MakeLookUps();

        for (auto _ : State)
        {
            int64 Sum = 0;
            for (int32 Index = 0; Index < NumLookUps; ++Index)
            {
                const auto& LookUp = LookUps[size_t(Index) % LookUps.size()];
                int32 Value = 0;
                Cache.GetInt(LookUp.first.c_str(), LookUp.second.c_str(), Value, CachePath);
                Sum += Value;
            }
            benchmark::DoNotOptimize(Sum);
        }
        State.SetItemsProcessed(State.iterations() * NumLookUps);
    }
    BENCHMARK(BM_ConfigCacheGetInt)->Unit(benchmark::kMillisecond);

    void BM_StdNestedMapGetInt(benchmark::State& State)
    {
        TStdTextMap<TStdTextMap<TStdTextMap<std::u16string>>> Files;
        auto& Sections = Files[u"/benchmark/Engine.ini"];
        for (int32 Section = 0; Section < NumSections; ++Section)
        {
            auto& Keys = Sections[SectionText(Section)];
            for (int32 Key = 0; Key < NumKeys; ++Key)
            {
                const std::string Number = std::to_string(Section * NumKeys + Key);
                Keys[KeyText(Key)] = std::u16string(Number.begin(), Number.end());
            }
        }
        const std::u16string Path = u"/benchmark/Engine.ini";
        const auto LookUps = MakeLookUps();

        for (auto _ : State)
        {
            int64 Sum = 0;
            for (int32 Index = 0; Index < NumLookUps; ++Index)
            {
                const auto& LookUp = LookUps[size_t(Index) % LookUps.size()];
                const auto FileIt = Files.find(Path);
                const auto SectionIt = FileIt->second.find(LookUp.first);
                const auto KeyIt = SectionIt->second.find(LookUp.second);
                int32 Value = 0;
                for (char16_t C : KeyIt->second)
                {
                    Value = Value * 10 + (C - u'0');
                }
                Sum += Value;
            }
            benchmark::DoNotOptimize(Sum);
        }
        State.SetItemsProcessed(State.iterations() * NumLookUps);
    }
    BENCHMARK(BM_StdNestedMapGetInt)->Unit(benchmark::kMillisecond);

    // The checkout: this file's folder's parent. A relative __FILE__ (the compiler ran in the
    // build folder) is resolved from the build folder, the parent of the program's folder.
    FString SourceRootDir()
    {
        const std::filesystem::path BuildDir = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
        const std::filesystem::path Root = (BuildDir / __FILE__).lexically_normal().parent_path().parent_path();
        const std::string Utf8 = Root.string() + "/";
        const FUtf8ToWide Wide(Utf8.c_str());
        return FString(Wide.Get());
    }

    // The engine's layered files as they are in the source tree (no user or platform files).
    void BM_MergeEngineHierarchy(benchmark::State& State)
    {
        const FString SourceRoot = SourceRootDir();
        TArray<FIniSourceFile> Hierarchy;
        BuildIniHierarchy(TEXT("Engine"), TEXT(""), SourceRoot + TEXT("Engine/Config/"), SourceRoot + TEXT("QVX/Config/"), Hierarchy, false);
        for (auto _ : State)
        {
            FConfigFile File;
            const bool bMerged = MergeIniHierarchy(Hierarchy, File);
            if (!bMerged)
            {
                State.SkipWithError("the engine hierarchy did not load");
                break;
            }
            benchmark::DoNotOptimize(File.Num());
        }
    }
    BENCHMARK(BM_MergeEngineHierarchy)->Unit(benchmark::kMicrosecond);
}
