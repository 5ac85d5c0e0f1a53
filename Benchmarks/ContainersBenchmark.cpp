// TArray against std::vector, TMap and TSet against std::unordered_map/set and
// absl::flat_hash_map/set, with int32 keys.
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
    // Distinct random keys, and as many keys that are none of them.
    struct FKeys
    {
        // The hit keys are the ones inserted. Misses come from the same generator but never equal
        // a hit, so every miss probe fails.
        std::vector<int32> Hits;
        std::vector<int32> Misses;
    };

    // Caches the keys by count, so each size is generated once and every container kind at that
    // size sees identical keys in identical order.
    const FKeys& GetKeys(int32 Count)
    {
        static std::unordered_map<int32, FKeys> Cache;
        // operator[] creates an empty entry the first time a count is asked for, and the empty
        // Hits is what triggers generation. A Count of 0 leaves both vectors empty.
        FKeys& Keys = Cache[Count];
        if (Keys.Hits.empty())
        {
            std::mt19937 Random(0x5EED);
            // Shared by both loops: any value the generator repeats is skipped, so hits are
            // distinct, and misses are distinct from each other and from every hit.
            std::unordered_set<int32> Used;
            while (int32(Keys.Hits.size()) < Count)
            {
                // The 32-bit unsigned output is converted to int32, so the keys cover negative
                // values too.
                const int32 Key = int32(Random());
                if (Used.insert(Key).second)
                {
                    Keys.Hits.push_back(Key);
                }
            }
            while (int32(Keys.Misses.size()) < Count)
            {
                const int32 Key = int32(Random());
                if (Used.insert(Key).second)
                {
                    Keys.Misses.push_back(Key);
                }
            }
        }
        return Keys;
    }

    // Uniform access to the three map kinds and the three set kinds.
    struct FTMapOps
    {
        // Each Ops struct wraps one container type in the same three static calls. The templates
        // below then run identical loops and differ only in the container.
        typedef TMap<int32, int32> Type;
        static void Insert(Type& Map, int32 Key) { Map.Add(Key, Key); }
        static bool Contains(const Type& Map, int32 Key) { return Map.Find(Key) != nullptr; }
        static void Erase(Type& Map, int32 Key) { Map.Remove(Key); }
    };
    struct FStdMapOps
    {
        typedef std::unordered_map<int32, int32> Type;
        // All keys are distinct, so insertion never meets an existing key and only the add path is
        // timed.
        static void Insert(Type& Map, int32 Key) { Map.insert_or_assign(Key, Key); }
        static bool Contains(const Type& Map, int32 Key) { return Map.find(Key) != Map.end(); }
        static void Erase(Type& Map, int32 Key) { Map.erase(Key); }
    };
    struct FAbslMapOps
    {
        typedef absl::flat_hash_map<int32, int32> Type;
        static void Insert(Type& Map, int32 Key) { Map.insert_or_assign(Key, Key); }
        static bool Contains(const Type& Map, int32 Key) { return Map.find(Key) != Map.end(); }
        static void Erase(Type& Map, int32 Key) { Map.erase(Key); }
    };
    struct FTSetOps
    {
        typedef TSet<int32> Type;
        static void Insert(Type& Set, int32 Key) { Set.Add(Key); }
        static bool Contains(const Type& Set, int32 Key) { return Set.Contains(Key); }
        static void Erase(Type& Set, int32 Key) { Set.Remove(Key); }
    };
    struct FStdSetOps
    {
        typedef std::unordered_set<int32> Type;
        static void Insert(Type& Set, int32 Key) { Set.insert(Key); }
        static bool Contains(const Type& Set, int32 Key) { return Set.find(Key) != Set.end(); }
        static void Erase(Type& Set, int32 Key) { Set.erase(Key); }
    };
    struct FAbslSetOps
    {
        typedef absl::flat_hash_set<int32> Type;
        static void Insert(Type& Set, int32 Key) { Set.insert(Key); }
        static bool Contains(const Type& Set, int32 Key) { return Set.find(Key) != Set.end(); }
        static void Erase(Type& Set, int32 Key) { Set.erase(Key); }
    };

    template <typename Ops>
    void BM_HashInsert(benchmark::State& State)
    {
        const FKeys& Keys = GetKeys(int32(State.range(0)));
        for (auto _ : State)
        {
            // Built inside the timed region, so growth from empty and destruction at the end of
            // each iteration are both measured.
            typename Ops::Type Container;
            for (int32 Key : Keys.Hits)
            {
                Ops::Insert(Container, Key);
            }
            benchmark::DoNotOptimize(Container);
        }
        State.SetItemsProcessed(State.iterations() * State.range(0));
    }

    template <typename Ops, bool bHit>
    void BM_HashFind(benchmark::State& State)
    {
        const FKeys& Keys = GetKeys(int32(State.range(0)));
        // Filled once, outside timing. Only the probes are timed.
        typename Ops::Type Container;
        for (int32 Key : Keys.Hits)
        {
            Ops::Insert(Container, Key);
        }
        // Every probe list has Count keys, which is the item count reported.
        const std::vector<int32>& Probes = bHit ? Keys.Hits : Keys.Misses;
        for (auto _ : State)
        {
            int32 Found = 0;
            for (int32 Key : Probes)
            {
                // The bool adds 0 or 1. Found ends at Count for hits and at 0 for misses.
                Found += Ops::Contains(Container, Key);
            }
            benchmark::DoNotOptimize(Found);
        }
        State.SetItemsProcessed(State.iterations() * State.range(0));
    }

    template <typename Ops>
    void BM_HashRemove(benchmark::State& State)
    {
        const FKeys& Keys = GetKeys(int32(State.range(0)));
        for (auto _ : State)
        {
            // Filling is untimed, so only the erasures are measured.
            State.PauseTiming();
            typename Ops::Type Container;
            for (int32 Key : Keys.Hits)
            {
                Ops::Insert(Container, Key);
            }
            State.ResumeTiming();
            for (int32 Key : Keys.Hits)
            {
                Ops::Erase(Container, Key);
            }
            benchmark::DoNotOptimize(Container);
            // Timing is paused while Discard takes over the container and is destroyed at the end
            // of the block, which keeps freeing the storage out of the measurement.
            State.PauseTiming();
            {
                typename Ops::Type Discard(std::move(Container));
            }
            State.ResumeTiming();
        }
        State.SetItemsProcessed(State.iterations() * State.range(0));
    }

    void BM_TArrayPushBack(benchmark::State& State)
    {
        const int32 Count = int32(State.range(0));
        for (auto _ : State)
        {
            // No reserve, so the time includes each reallocation as the array grows.
            TArray<int32> Array;
            for (int32 Index = 0; Index < Count; ++Index)
            {
                Array.Add(Index);
            }
            benchmark::DoNotOptimize(Array.GetData());
        }
        State.SetItemsProcessed(State.iterations() * Count);
    }

    void BM_StdVectorPushBack(benchmark::State& State)
    {
        const int32 Count = int32(State.range(0));
        for (auto _ : State)
        {
            std::vector<int32> Vector;
            for (int32 Index = 0; Index < Count; ++Index)
            {
                Vector.push_back(Index);
            }
            benchmark::DoNotOptimize(Vector.data());
        }
        State.SetItemsProcessed(State.iterations() * Count);
    }

    void BM_TArrayIterate(benchmark::State& State)
    {
        TArray<int32> Array;
        for (int32 Index = 0; Index < State.range(0); ++Index)
        {
            Array.Add(Index);
        }
        for (auto _ : State)
        {
            int64 Sum = 0;
            for (int32 Value : Array)
            {
                Sum += Value;
            }
            benchmark::DoNotOptimize(Sum);
        }
        State.SetItemsProcessed(State.iterations() * State.range(0));
    }

    void BM_StdVectorIterate(benchmark::State& State)
    {
        std::vector<int32> Vector;
        for (int32 Index = 0; Index < State.range(0); ++Index)
        {
            Vector.push_back(Index);
        }
        for (auto _ : State)
        {
            int64 Sum = 0;
            for (int32 Value : Vector)
            {
                Sum += Value;
            }
            benchmark::DoNotOptimize(Sum);
        }
        State.SetItemsProcessed(State.iterations() * State.range(0));
    }

    // Removes every element divisible by 3 (runs of two kept, one removed).
    void BM_TArrayRemoveAll(benchmark::State& State)
    {
        // For 100,000 values, the multiples of 3 from 0 to 99,999 are removed: 33,334 gone and
        // 66,666 kept.
        const int32 Count = int32(State.range(0));
        TArray<int32> Source;
        for (int32 Index = 0; Index < Count; ++Index)
        {
            Source.Add(Index);
        }
        for (auto _ : State)
        {
            State.PauseTiming();
            // Copying a fresh source each iteration is untimed, so every run removes from the same
            // full array.
            TArray<int32> Array(Source);
            State.ResumeTiming();
            Array.RemoveAll([](int32 Value) { return Value % 3 == 0; });
            benchmark::DoNotOptimize(Array.GetData());
        }
        State.SetItemsProcessed(State.iterations() * Count);
    }

    void BM_StdVectorEraseIf(benchmark::State& State)
    {
        const int32 Count = int32(State.range(0));
        std::vector<int32> Source;
        for (int32 Index = 0; Index < Count; ++Index)
        {
            Source.push_back(Index);
        }
        for (auto _ : State)
        {
            State.PauseTiming();
            std::vector<int32> Vector(Source);
            State.ResumeTiming();
            // std::erase_if on a vector (C++20) does the same compaction as RemoveAll above.
            std::erase_if(Vector, [](int32 Value) { return Value % 3 == 0; });
            benchmark::DoNotOptimize(Vector.data());
        }
        State.SetItemsProcessed(State.iterations() * Count);
    }

    // Removes from the front one element at a time: every removal moves the whole tail.
    void BM_TArrayRemoveAtFront(benchmark::State& State)
    {
        // With 2,000 elements, each removal shifts the remaining tail, which comes to about 2,000
        // × 1,999 / 2, or roughly two million element moves per iteration.
        const int32 Count = int32(State.range(0));
        for (auto _ : State)
        {
            State.PauseTiming();
            TArray<int32> Array;
            Array.AddZeroed(Count);
            State.ResumeTiming();
            while (Array.Num())
            {
                // Removes one element at index 0. The false argument asks the array not to shrink
                // its allocation as it empties.
                Array.RemoveAt(0, 1, false);
            }
            benchmark::DoNotOptimize(Array.GetData());
        }
        State.SetItemsProcessed(State.iterations() * Count);
    }

    void BM_StdVectorEraseFront(benchmark::State& State)
    {
        const int32 Count = int32(State.range(0));
        for (auto _ : State)
        {
            State.PauseTiming();
            // Count zeros, matching the AddZeroed array above.
            std::vector<int32> Vector(Count);
            State.ResumeTiming();
            while (!Vector.empty())
            {
                Vector.erase(Vector.begin());
            }
            benchmark::DoNotOptimize(Vector.data());
        }
        State.SetItemsProcessed(State.iterations() * Count);
    }
}

BENCHMARK(BM_TArrayPushBack)->Arg(1000)->Arg(100000);
BENCHMARK(BM_StdVectorPushBack)->Arg(1000)->Arg(100000);
BENCHMARK(BM_TArrayIterate)->Arg(100000);
BENCHMARK(BM_StdVectorIterate)->Arg(100000);
BENCHMARK(BM_TArrayRemoveAll)->Arg(100000);
BENCHMARK(BM_StdVectorEraseIf)->Arg(100000);
BENCHMARK(BM_TArrayRemoveAtFront)->Arg(2000);
BENCHMARK(BM_StdVectorEraseFront)->Arg(2000);

// Registers four benchmarks for one Ops type: insert, find with hits, find with misses, and
// remove, each at 1,000 and 100,000 keys.
#define VT_HASH_BENCHMARKS(Ops) \
    BENCHMARK_TEMPLATE(BM_HashInsert, Ops)->Arg(1000)->Arg(100000); \
    BENCHMARK_TEMPLATE(BM_HashFind, Ops, true)->Arg(1000)->Arg(100000); \
    BENCHMARK_TEMPLATE(BM_HashFind, Ops, false)->Arg(1000)->Arg(100000); \
    BENCHMARK_TEMPLATE(BM_HashRemove, Ops)->Arg(1000)->Arg(100000);

// Six Ops types give 24 registrations, or 48 runs in all.
VT_HASH_BENCHMARKS(FTMapOps)
VT_HASH_BENCHMARKS(FStdMapOps)
VT_HASH_BENCHMARKS(FAbslMapOps)
VT_HASH_BENCHMARKS(FTSetOps)
VT_HASH_BENCHMARKS(FStdSetOps)
VT_HASH_BENCHMARKS(FAbslSetOps)
