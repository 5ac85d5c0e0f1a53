// Small-object churn: the binned allocator (through FMemory) against mimalloc and glibc malloc
// in the same program, on 1, 2 and 4 threads.
//
// Linking mimalloc makes it the process's malloc (under glibc's internal names too); glibc's
// own malloc and free are looked up in libc itself, so both peers run beside ours.
// jemalloc would take over malloc too, so it has a program of its own, selected by the compile
// definition VT_BENCH_JEMALLOC (malloc / free, now jemalloc).
#include "HAL/Memory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#if !defined(VT_BENCH_JEMALLOC)
#include <dlfcn.h>
#include <mimalloc.h>
#endif

namespace
{
    struct FBinned
    {
        static void* Alloc(SIZE_T Size) { return FMemory::Malloc(Size); }
        static void Free(void* Ptr) { FMemory::Free(Ptr); }
    };

#if defined(VT_BENCH_JEMALLOC)
    // jemalloc, as the executable that links it has it in place of malloc.
    struct FJemalloc
    {
        static void* Alloc(SIZE_T Size) { return std::malloc(Size); }
        static void Free(void* Ptr) { std::free(Ptr); }
    };
#else
    // malloc and free as libc.so.6 defines them, whatever the process has put in their place.
    struct FGlibcFunctions
    {
        void* (*Malloc)(size_t);
        void (*Free)(void*);

        FGlibcFunctions()
        {
            void* Libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
            Malloc = Libc != nullptr ? reinterpret_cast<void* (*)(size_t)>(dlsym(Libc, "malloc")) : nullptr;
            Free = Libc != nullptr ? reinterpret_cast<void (*)(void*)>(dlsym(Libc, "free")) : nullptr;
            if (Malloc == nullptr || Free == nullptr)
            {
                std::abort();
            }
        }
    };
    const FGlibcFunctions GGlibc;

    struct FGlibcMalloc
    {
        static void* Alloc(SIZE_T Size) { return GGlibc.Malloc(Size); }
        static void Free(void* Ptr) { GGlibc.Free(Ptr); }
    };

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

#if defined(VT_BENCH_JEMALLOC)
BENCHMARK_TEMPLATE(Churn, FJemalloc)->Name("Churn/Jemalloc")->ThreadRange(1, 4)->UseRealTime();
BENCHMARK_TEMPLATE(Batch, FJemalloc)->Name("Batch/Jemalloc")->Arg(1024)->Arg(NumSteps)->ThreadRange(1, 4)->UseRealTime();
#else
BENCHMARK_TEMPLATE(Churn, FBinned)->Name("Churn/Binned")->ThreadRange(1, 4)->UseRealTime();
BENCHMARK_TEMPLATE(Churn, FMimalloc)->Name("Churn/Mimalloc")->ThreadRange(1, 4)->UseRealTime();
BENCHMARK_TEMPLATE(Churn, FGlibcMalloc)->Name("Churn/GlibcMalloc")->ThreadRange(1, 4)->UseRealTime();
BENCHMARK_TEMPLATE(Batch, FBinned)->Name("Batch/Binned")->Arg(1024)->Arg(NumSteps)->ThreadRange(1, 4)->UseRealTime();
BENCHMARK_TEMPLATE(Batch, FMimalloc)->Name("Batch/Mimalloc")->Arg(1024)->Arg(NumSteps)->ThreadRange(1, 4)->UseRealTime();
BENCHMARK_TEMPLATE(Batch, FGlibcMalloc)->Name("Batch/GlibcMalloc")->Arg(1024)->Arg(NumSteps)->ThreadRange(1, 4)->UseRealTime();
#endif
