// Small-object churn: the binned allocator (through FMemory) against glibc malloc, mimalloc and
// jemalloc, on 1 and on 4 threads.
//
// mimalloc and jemalloc each take over the process they are linked into, so this file is
// built once per allocator, selected by a compile definition:
//   neither definition   the binned allocator and glibc malloc
//   VT_BENCH_MIMALLOC    mi_malloc / mi_free          (link mimalloc)
//   VT_BENCH_JEMALLOC    malloc / free, now jemalloc  (link jemalloc)
#include "HAL/Memory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#if defined(VT_BENCH_MIMALLOC)
#include <mimalloc.h>
#endif

namespace
{
    struct FBinned
    {
        static void* Alloc(SIZE_T Size) { return FMemory::Malloc(Size); }
        static void Free(void* Ptr) { FMemory::Free(Ptr); }
    };

    // glibc malloc, or jemalloc in the executable that links it.
    struct FRuntimeHeap
    {
        static void* Alloc(SIZE_T Size) { return std::malloc(Size); }
        static void Free(void* Ptr) { std::free(Ptr); }
    };

#if defined(VT_BENCH_MIMALLOC)
    struct FMimalloc
    {
        static void* Alloc(SIZE_T Size) { return mi_malloc(Size); }
        static void Free(void* Ptr) { mi_free(Ptr); }
    };
#endif

    constexpr uint32 NumSlots = 1024;
    constexpr uint32 NumSteps = 8192;

    // A fixed sequence of (slot, size) steps per thread: sizes 8..512, slots spread so that
    // frees come in an order unlike the allocations.
    struct FSteps
    {
        std::vector<uint32> Slots;
        std::vector<uint32> Sizes;

        explicit FSteps(uint32 Seed)
        {
            uint64 State = Seed * 0x9E3779B97F4A7C15ull + 12345;
            auto Next = [&State]()
            {
                State ^= State << 13;
                State ^= State >> 7;
                State ^= State << 17;
                return static_cast<uint32>(State >> 11);
            };
            for (uint32 Step = 0; Step < NumSteps; ++Step)
            {
                Slots.push_back(Next() % NumSlots);
                Sizes.push_back(8 + Next() % 505);
            }
        }
    };

    // Each step frees what a slot holds (if anything) and puts a new block of another size in it.
    template <typename AllocatorType>
    void Churn(benchmark::State& State)
    {
        const FSteps Steps(static_cast<uint32>(State.thread_index()) + 1);
        std::vector<void*> Slots(NumSlots, nullptr);
        for (auto _ : State)
        {
            for (uint32 Step = 0; Step < NumSteps; ++Step)
            {
                void*& Slot = Slots[Steps.Slots[Step]];
                if (Slot != nullptr)
                {
                    AllocatorType::Free(Slot);
                }
                Slot = AllocatorType::Alloc(Steps.Sizes[Step]);
                *static_cast<volatile uint8*>(Slot) = static_cast<uint8>(Step);
            }
        }
        for (void* Slot : Slots)
        {
            if (Slot != nullptr)
            {
                AllocatorType::Free(Slot);
            }
        }
        State.SetItemsProcessed(State.iterations() * NumSteps);
    }

    // Allocates a batch of blocks (the argument: how many), then frees them all, oldest first:
    // pools fill up and empty. 1024 blocks (about 260 KiB) stay within the binned allocator's
    // cache of emptied pools; 8192 (about 2 MiB) do not.
    template <typename AllocatorType>
    void Batch(benchmark::State& State)
    {
        const FSteps Steps(static_cast<uint32>(State.thread_index()) + 1);
        const uint32 NumBlocks = static_cast<uint32>(State.range(0));
        std::vector<void*> Blocks(NumBlocks, nullptr);
        for (auto _ : State)
        {
            for (uint32 Step = 0; Step < NumBlocks; ++Step)
            {
                Blocks[Step] = AllocatorType::Alloc(Steps.Sizes[Step]);
                *static_cast<volatile uint8*>(Blocks[Step]) = static_cast<uint8>(Step);
            }
            for (uint32 Step = 0; Step < NumBlocks; ++Step)
            {
                AllocatorType::Free(Blocks[Step]);
            }
        }
        State.SetItemsProcessed(State.iterations() * NumBlocks);
    }
}

#if defined(VT_BENCH_MIMALLOC)
BENCHMARK_TEMPLATE(Churn, FMimalloc)->Name("Churn/Mimalloc")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(Batch, FMimalloc)->Name("Batch/Mimalloc")->Arg(1024)->Arg(NumSteps)->Threads(1)->Threads(4)->UseRealTime();
#elif defined(VT_BENCH_JEMALLOC)
BENCHMARK_TEMPLATE(Churn, FRuntimeHeap)->Name("Churn/Jemalloc")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(Batch, FRuntimeHeap)->Name("Batch/Jemalloc")->Arg(1024)->Arg(NumSteps)->Threads(1)->Threads(4)->UseRealTime();
#else
BENCHMARK_TEMPLATE(Churn, FBinned)->Name("Churn/Binned")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(Churn, FRuntimeHeap)->Name("Churn/GlibcMalloc")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(Batch, FBinned)->Name("Batch/Binned")->Arg(1024)->Arg(NumSteps)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(Batch, FRuntimeHeap)->Name("Batch/GlibcMalloc")->Arg(1024)->Arg(NumSteps)->Threads(1)->Threads(4)->UseRealTime();
#endif
