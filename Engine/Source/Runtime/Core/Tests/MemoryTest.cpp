// Tests of the memory front end: FMemory and the global allocator, operator new and delete,
// the locking proxy, the C runtime heap allocator, the crash allocator and platform memory.
#include "HAL/MallocAnsi.h"
#include "HAL/MallocCrash.h"
#include "HAL/MallocLockedProxy.h"
#include "HAL/Memory.h"
#include "HAL/PlatformMemory.h"
#include "HAL/PlatformTLS.h"
#include "Windows/WindowsCrashHandler.h"
#include "Misc/CharStringOps.h"
#include "Misc/OutputDevice.h"
#include "UObject/NameTypes.h"

#include "CoreTestHelpers.h"
#include "Win32Kernel.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // True only when the allocator's name is exactly "binned"; tests that check exact block sizes
    // of that allocator use it to skip or guard those checks.
    bool IsBinned(FMalloc* Allocator)
    {
        return FCharStringOps::Strcmp(Allocator->GetAllocatorName(), TEXT("binned")) == 0;
    }

    // Narrows text code unit by code unit, turning each value of 128 or more into '?', so captured
    // output can be compared with plain std::string literals and regexes; for example a TCHAR of
    // 0xE9 becomes '?'.
    std::string ToAscii(const TCHAR* Text)
    {
        std::string Result;
        for (; *Text != 0; ++Text)
        {
            Result += static_cast<char>(*Text < 128 ? *Text : '?');
        }
        return Result;
    }

    // Output device that keeps every written line in arrival order with its verbosity and
    // category, so a test can count lines and check each one after the call that wrote them.
    class FCaptureDevice : public FOutputDevice
    {
    public:
        struct FLine
        {
            std::string Text;
            ELogVerbosity::Type Verbosity;
            FName Category;
        };
        std::vector<FLine> Lines;

        virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
        {
            Lines.push_back({ToAscii(Text), Verbosity, Category});
        }
    };

    // True when the address is a multiple of Alignment; for example 0x1100 is 256-aligned because
    // 0x1100 % 256 == 0. Alignment must be nonzero.
    bool IsAligned(const void* Ptr, SIZE_T Alignment)
    {
        return reinterpret_cast<UPTRINT>(Ptr) % Alignment == 0;
    }
}

TEST(Memory, GlobalAllocatorIsInstalledOnce)
{
    // Static initialisers have allocated long before main.
    ASSERT_NE(GAllocator, nullptr);
    EXPECT_TRUE(GAllocator->IsThreadSafe());
    const std::string Name = ToAscii(GAllocator->GetAllocatorName());
    EXPECT_TRUE(Name == "binned" || Name == "ansi") << Name;

    FMalloc* const Installed = GAllocator;
    // A second creation call is expected to leave the installed allocator in place, which the next
    // check confirms by pointer.
    FMemory::CreateGlobalAllocator();
    EXPECT_EQ(GAllocator, Installed);

    // The crash allocator was constructed beside it and is not installed.
    FMallocCrash& Crash = FMallocCrash::Get();
    // Get with the global allocator passed in must yield the same crash allocator instance as Get
    // without it.
    EXPECT_EQ(&FMallocCrash::Get(GAllocator), &Crash);
    EXPECT_NE(static_cast<FMalloc*>(&Crash), GAllocator);
}

TEST(Memory, OperatorNewOfZeroBytes)
{
    void* A = ::operator new(0);
    void* B = ::operator new(0);
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    // The C++ rules require each zero-byte new to return a distinct non-null pointer; under the
    // binned allocator such a request is expected to occupy an 8-byte block.
    EXPECT_NE(A, B);
    if (IsBinned(GAllocator))
    {
        EXPECT_EQ(FMemory::GetAllocSize(A), 8u);
    }
    ::operator delete(A);
    ::operator delete(B);
}

TEST(Memory, EveryFormOfNewAndDeleteUsesTheGlobalAllocator)
{
    if (!IsBinned(GAllocator))
    {
        GTEST_SKIP() << "block sizes are those of the binned allocator";
    }
    // alignas(256) on 300 bytes gives a type whose size rounds up to 512, so new on it goes
    // through the align_val_t form of operator new.
    struct alignas(256) FOverAligned
    {
        uint8 Bytes[300];
    };

    // Block sizes that only the binned allocator gives prove where the memory came from.
    int32* Scalar = new int32(5);
    // Expected binned block sizes below: int32 (4 bytes) gives 8, 100 chars give 112, 30 int32
    // (120 bytes) give 128, one FOverAligned (512 bytes) gives 512, and 5000 bytes at 4096
    // alignment give 8192.
    EXPECT_EQ(FMemory::GetAllocSize(Scalar), 8u);
    delete Scalar;

    char* Array = new char[100];
    EXPECT_EQ(FMemory::GetAllocSize(Array), 112u);
    delete[] Array;

    int32* NoThrow = new (std::nothrow) int32[30];
    EXPECT_EQ(FMemory::GetAllocSize(NoThrow), 128u);
    // A delete-expression never picks the nothrow form, so the nothrow array delete is called
    // directly to pair it with the nothrow new.
    operator delete[](NoThrow, std::nothrow);

    FOverAligned* Aligned = new FOverAligned;
    EXPECT_TRUE(IsAligned(Aligned, 256));
    EXPECT_EQ(FMemory::GetAllocSize(Aligned), 512u);
    delete Aligned;

    FOverAligned* AlignedArray = new FOverAligned[3];
    EXPECT_TRUE(IsAligned(AlignedArray, 256));
    delete[] AlignedArray;

    void* Page = ::operator new(5000, std::align_val_t(4096), std::nothrow);
    EXPECT_TRUE(IsAligned(Page, 4096));
    EXPECT_EQ(FMemory::GetAllocSize(Page), 8192u);
    ::operator delete(Page, std::align_val_t(4096), std::nothrow);

    // The sized and sized-aligned delete forms are only exercised here; nothing is checked beyond
    // returning without failure.
    void* Sized = ::operator new[](40);
    ::operator delete[](Sized, 40);
    void* SizedAligned = ::operator new(64, std::align_val_t(64));
    ::operator delete(SizedAligned, 64, std::align_val_t(64));
}

TEST(Memory, ReallocAndQueryEdgeCases)
{
    // A null pointer has size 0 and freeing it is a no-op.
    EXPECT_EQ(FMemory::GetAllocSize(nullptr), 0u);
    FMemory::Free(nullptr);

    // Realloc of null acts as a plain allocation; growing it to 5000 must keep the first 10 bytes,
    // and Realloc to 0 frees the block and returns null.
    char* Ptr = static_cast<char*>(FMemory::Realloc(nullptr, 10));
    ASSERT_NE(Ptr, nullptr);
    std::memcpy(Ptr, "123456789", 10);
    Ptr = static_cast<char*>(FMemory::Realloc(Ptr, 5000));
    EXPECT_STREQ(Ptr, "123456789");
    EXPECT_GE(FMemory::GetAllocSize(Ptr), 5000u);
    EXPECT_EQ(FMemory::Realloc(Ptr, 0), nullptr);

    void* Aligned = FMemory::Malloc(24, 128);
    EXPECT_TRUE(IsAligned(Aligned, 128));
    FMemory::Free(Aligned);
}

TEST(Memory, Memswap)
{
    for (SIZE_T Size : {SIZE_T(0), SIZE_T(1), SIZE_T(3), SIZE_T(16), SIZE_T(255), SIZE_T(256), SIZE_T(257), SIZE_T(1000)})
    {
        // Each buffer has one extra guard byte past Size so an overrun of the swap would show; for
        // Size 3, A starts {0,1,2,3} and B {255,254,253,252}, and after the swap A is
        // {255,254,253,3}.
        std::vector<uint8> A(Size + 1), B(Size + 1);
        for (SIZE_T Index = 0; Index <= Size; ++Index)
        {
            A[Index] = static_cast<uint8>(Index);
            B[Index] = static_cast<uint8>(255 - Index);
        }
        FMemory::Memswap(A.data(), B.data(), Size);
        for (SIZE_T Index = 0; Index < Size; ++Index)
        {
            ASSERT_EQ(A[Index], static_cast<uint8>(255 - Index)) << Size;
            ASSERT_EQ(B[Index], static_cast<uint8>(Index)) << Size;
        }
        // The byte behind the blocks is untouched.
        EXPECT_EQ(A[Size], static_cast<uint8>(Size));
        EXPECT_EQ(B[Size], static_cast<uint8>(255 - Size));
    }

    uint8 Same[4] = {1, 2, 3, 4};
    // Swapping a block with itself must leave its bytes as they were.
    FMemory::Memswap(Same, Same, sizeof(Same));
    EXPECT_EQ(Same[0], 1);
    EXPECT_EQ(Same[3], 4);
}

TEST(Memory, AllocatorStatsTexts)
{
    FCaptureDevice Device;
    FMallocAnsi Ansi;
    Ansi.WriteAllocatorStats(Device);
    ASSERT_EQ(Device.Lines.size(), 1u);
    // The C runtime allocator writes exactly one fixed line instead of statistics.
    EXPECT_EQ(Device.Lines[0].Text, "Allocator Stats for ansi: (not implemented)");

    // The binned allocator checks its heap and writes nothing.
    if (IsBinned(GAllocator))
    {
        GAllocator->WriteAllocatorStats(Device);
        // The line count stays at one because the binned allocator adds no output to the same
        // device.
        EXPECT_EQ(Device.Lines.size(), 1u);
    }
}

// ---------------------------------------------------------------- the locking proxy

namespace
{
    // An allocator that is not thread-safe: it counts the threads inside it at once.
    class FCountingAllocator : public FMalloc
    {
    public:
        // Inside counts threads currently between Enter and Leave, Overlaps counts entries that
        // found another thread already inside, and Calls counts every Malloc, Realloc and Free
        // entry.
        std::atomic<int32> Inside{0};
        std::atomic<int32> Overlaps{0};
        std::atomic<int32> Calls{0};
        int32 NamesReadyCalls = 0;

        void Enter()
        {
            ++Calls;
            // fetch_add returns the previous count, so a nonzero value means another thread was
            // inside at the same moment.
            if (Inside.fetch_add(1) != 0)
            {
                ++Overlaps;
            }
            // Widen the window in which a second thread would overlap.
            std::this_thread::yield();
        }
        void Leave() { Inside.fetch_sub(1); }

        virtual void* Malloc(SIZE_T Size, uint32 Alignment) override
        {
            Enter();
            // Zero is raised to one byte so a zero-size request gets a real block; Alignment is
            // not used.
            void* Ptr = std::malloc(Size == 0 ? 1 : Size);
            Leave();
            return Ptr;
        }
        virtual void* Realloc(void* Ptr, SIZE_T Size, uint32 Alignment) override
        {
            Enter();
            void* Result = std::realloc(Ptr, Size);
            Leave();
            return Result;
        }
        virtual void Free(void* Ptr) override
        {
            Enter();
            std::free(Ptr);
            Leave();
        }
        virtual void OnNamesReady() override { ++NamesReadyCalls; }
        // Reports 77 for any pointer, so a result of 77 proves the proxy forwarded the query
        // rather than answering it itself.
        virtual bool QueryBlockSize(void* Ptr, SIZE_T& SizeOut) override
        {
            SizeOut = 77;
            return true;
        }
        virtual const TCHAR* GetAllocatorName() override { return TEXT("counting"); }
    };
}

TEST(MallocLockedProxy, ForwardsAndSerialises)
{
    FCountingAllocator Inner;
    FMallocLockedProxy Proxy(&Inner);
    EXPECT_FALSE(Proxy.IsThreadSafe());
    EXPECT_EQ(ToAscii(Proxy.GetAllocatorName()), "counting");

    // Free of null is expected to stop in the proxy: Calls stays 0.
    Proxy.Free(nullptr);
    EXPECT_EQ(Inner.Calls.load(), 0) << "Free of null must not reach the allocator";

    Proxy.OnNamesReady();
    EXPECT_EQ(Inner.NamesReadyCalls, 1);
    SIZE_T Size = 0;
    // The address of Size serves only as some non-null pointer; the inner allocator ignores it.
    EXPECT_TRUE(Proxy.QueryBlockSize(&Size, Size));
    EXPECT_EQ(Size, 77u);

    // Four threads doing 2000 steps of three calls each must produce 24000 inner calls, and zero
    // overlaps shows the proxy let only one thread into the inner allocator at a time.
    constexpr int32 NumThreads = 4;
    std::vector<std::thread> Threads;
    for (int32 ThreadIndex = 0; ThreadIndex < NumThreads; ++ThreadIndex)
    {
        Threads.emplace_back([&Proxy]()
        {
            for (int32 Step = 0; Step < 2000; ++Step)
            {
                void* Ptr = Proxy.Malloc(16);
                Ptr = Proxy.Realloc(Ptr, 32);
                Proxy.Free(Ptr);
            }
        });
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    EXPECT_EQ(Inner.Calls.load(), NumThreads * 2000 * 3);
    EXPECT_EQ(Inner.Overlaps.load(), 0);
}

namespace
{
    // Hands out blocks full of 0xA5 from a fixed buffer and records MallocZeroed requests when
    // it is told to handle them itself.
    class FDirtyAllocator : public FMalloc
    {
    public:
        // Every Malloc returns this same buffer refilled with 0xA5, so any byte a caller did not
        // write stays visibly 0xA5.
        alignas(16) uint8 Buffer[256];
        // While false, MallocZeroed defers to the base FMalloc version, which the test shows takes
        // a block from Malloc and zeroes only the requested bytes.
        bool bOwnMallocZeroed = false;
        SIZE_T ZeroedSize = 0;
        uint32 ZeroedAlignment = 0;

        virtual void* Malloc(SIZE_T Size, uint32 Alignment) override
        {
            std::memset(Buffer, 0xA5, sizeof(Buffer));
            return Buffer;
        }
        virtual void* MallocZeroed(SIZE_T Size, uint32 Alignment) override
        {
            if (!bOwnMallocZeroed)
            {
                return FMalloc::MallocZeroed(Size, Alignment);
            }
            ZeroedSize = Size;
            ZeroedAlignment = Alignment;
            return Buffer;
        }
        virtual void* Realloc(void* Ptr, SIZE_T Size, uint32 Alignment) override { return nullptr; }
        virtual void Free(void* Ptr) override {}
        virtual const TCHAR* GetAllocatorName() override { return TEXT("dirty"); }
    };
}

TEST(Memory, MallocZeroedByDefaultAndThroughTheProxy)
{
    FDirtyAllocator Inner;
    uint8* Zeroed = static_cast<uint8*>(Inner.MallocZeroed(200, 16));
    EXPECT_EQ(std::count(Zeroed, Zeroed + 200, 0), 200);
    // Of the 256 buffer bytes only the first 200 were zeroed, so byte 200 still holds the fill.
    EXPECT_EQ(Zeroed[200], 0xA5) << "only the requested bytes are written";

    FMallocLockedProxy Proxy(&Inner);
    // Set after the proxy is built; the proxy must pass MallocZeroed with its size and alignment
    // to the inner override rather than zeroing a Malloc result itself.
    Inner.bOwnMallocZeroed = true;
    EXPECT_EQ(Proxy.MallocZeroed(48, 32), Inner.Buffer);
    EXPECT_EQ(Inner.ZeroedSize, 48u);
    EXPECT_EQ(Inner.ZeroedAlignment, 32u);

    // The global front end hands out zeroed memory of any size.
    for (SIZE_T Size : {SIZE_T(0), SIZE_T(40), SIZE_T(40960), SIZE_T(300000)})
    {
        // A block is dirtied and freed first so that if the allocator hands the same memory back,
        // MallocZeroed must clear the stale 0xA5 bytes; size 0 is raised to 1 for this step only.
        uint8* Ptr = static_cast<uint8*>(FMemory::Malloc(Size == 0 ? 1 : Size));
        std::memset(Ptr, 0xA5, Size == 0 ? 1 : Size);
        FMemory::Free(Ptr);
        uint8* Block = static_cast<uint8*>(FMemory::MallocZeroed(Size));
        // MallocZeroed of zero bytes must still return a non-null block.
        ASSERT_NE(Block, nullptr);
        EXPECT_EQ(std::count(Block, Block + Size, 0), static_cast<std::ptrdiff_t>(Size)) << Size;
        FMemory::Free(Block);
    }
}

// ---------------------------------------------------------------- the C runtime heap allocator

TEST(MallocAnsi, HonoursAlignmentAndKeepsContents)
{
    FMallocAnsi Ansi;
    EXPECT_TRUE(Ansi.IsThreadSafe());
    for (uint32 Alignment : {0u, 8u, 16u, 32u, 256u, 4096u, 65536u})
    {
        for (SIZE_T Size : {SIZE_T(0), SIZE_T(1), SIZE_T(100), SIZE_T(5000)})
        {
            uint8* Ptr = static_cast<uint8*>(Ansi.Malloc(Size, Alignment));
            ASSERT_NE(Ptr, nullptr);
            // Alignments below 16, including 0, are expected to give at least 16-byte alignment;
            // zero-size requests must still return a block.
            EXPECT_TRUE(IsAligned(Ptr, Alignment < 16 ? 16 : Alignment)) << Size << " " << Alignment;
            SIZE_T Usable = 0;
            EXPECT_TRUE(Ansi.QueryBlockSize(Ptr, Usable));
            EXPECT_GE(Usable, Size);
            std::memset(Ptr, 0x5A, Size);
            // Grows to twice the size plus 64, for example 100 to 264, keeping the same alignment
            // and the first Size bytes of 0x5A; Realloc to 0 then frees and returns null.
            uint8* Grown = static_cast<uint8*>(Ansi.Realloc(Ptr, Size * 2 + 64, Alignment));
            EXPECT_TRUE(IsAligned(Grown, Alignment < 16 ? 16 : Alignment));
            for (SIZE_T Index = 0; Index < Size; ++Index)
            {
                ASSERT_EQ(Grown[Index], 0x5A);
            }
            EXPECT_EQ(Ansi.Realloc(Grown, 0, Alignment), nullptr);
        }
    }
    SIZE_T Unused = 0;
    // Querying null reports failure instead of a size.
    EXPECT_FALSE(Ansi.QueryBlockSize(nullptr, Unused));
}

// ---------------------------------------------------------------- the crash allocator

namespace
{
    // The crash allocator with the calling thread recorded as the crashed thread: the global
    // instance records none, so every caller would sleep forever. Reaches its protected pools
    // to tell which pool served a block.
    class FTestMallocCrash : public FMallocCrash
    {
    public:
        // Records the constructing thread as the crashed thread so its calls proceed; the wrapped
        // previous allocator defaults to the global one.
        explicit FTestMallocCrash(FMalloc* Previous = GAllocator)
            : FMallocCrash(Previous)
        {
            CrashedThreadId = FPlatformTLS::GetCurrentThreadId();
        }

        // Cell data size of the pool that holds Ptr; 0 for the large pool; -1 for neither.
        int64 PoolDataSizeOf(const void* Ptr) const
        {
            // The large pool is tested first, so its blocks report 0.
            if (IsInLargePool(Ptr))
            {
                return 0;
            }
            // Each pool is taken as one run of cells starting at Cells[0] and spanning CellSize
            // times MaxNumAllocations bytes; the data size is the cell size minus the header.
            for (const FCrashPool* Pool : Pools)
            {
                const uint8* First = reinterpret_cast<const uint8*>(Pool->Cells[0]);
                if (Ptr >= First && static_cast<const uint8*>(Ptr) < First + SIZE_T(Pool->CellSize) * Pool->MaxNumAllocations)
                {
                    return Pool->CellSize - HeaderSize;
                }
            }
            return -1;
        }

        SIZE_T SmallAreaBytes() const { return SmallMemoryPoolBytes; }
    };
}

TEST(MallocCrash, ChoosesTheFirstPoolThatHoldsTheRequest)
{
    FTestMallocCrash Crash;
    EXPECT_EQ(ToAscii(Crash.GetAllocatorName()), "MallocCrash");
    // The small pool area is checked against a fixed expected byte count.
    EXPECT_EQ(Crash.SmallAreaBytes(), 1683456u);

    struct FCase { SIZE_T Size; int64 PoolDataSize; };
    // Each request goes to the smallest pool whose data size fits it: 0 and 64 to the 64 pool, 65
    // to 96, 129 to 192, 32768 to the largest pool, and anything larger to the large pool.
    const FCase Cases[] = {
        {0, 64}, {64, 64}, {65, 96}, {129, 192}, {32768, 32768}, {32769, 0}, {40000, 0},
    };
    for (const FCase& C : Cases)
    {
        uint8* Ptr = static_cast<uint8*>(Crash.Malloc(C.Size));
        ASSERT_NE(Ptr, nullptr);
        EXPECT_EQ(Crash.PoolDataSizeOf(Ptr), C.PoolDataSize) << C.Size;
        EXPECT_TRUE(IsAligned(Ptr, 16));
        SIZE_T Size = 0;
        EXPECT_TRUE(Crash.QueryBlockSize(Ptr, Size));
        // QueryBlockSize returns the size requested, not the cell's data size; pool blocks must
        // arrive filled with 0xFE.
        EXPECT_EQ(Size, C.Size);
        if (C.PoolDataSize > 0)
        {
            for (SIZE_T Index = 0; Index < C.Size; ++Index)
            {
                ASSERT_EQ(Ptr[Index], 0xFE) << C.Size;
            }
        }
    }
}

TEST(MallocCrash, FreedCellsAreFilledAndReused)
{
    FTestMallocCrash Crash;
    uint8* First = static_cast<uint8*>(Crash.Malloc(50));
    uint8* Second = static_cast<uint8*>(Crash.Malloc(50));
    EXPECT_NE(First, Second);
    // Freeing refills the cell's data with 0xCD; the pointer is read only to check the fill.
    Crash.Free(First);
    for (int32 Index = 0; Index < 50; ++Index)
    {
        ASSERT_EQ(First[Index], 0xCD);
    }
    // Size starts at 1 so a reported 0 proves the query wrote it for a freed cell.
    SIZE_T Size = 1;
    EXPECT_TRUE(Crash.QueryBlockSize(First, Size));
    EXPECT_EQ(Size, 0u);
    // A 60-byte request uses the same 64 pool and must receive the freed cell back.
    EXPECT_EQ(Crash.Malloc(60), First);

    // Large-pool blocks are never reused.
    void* Large = Crash.Malloc(50000);
    Crash.Free(Large);
    // The freed large block is not handed out again, so a same-size request gets a new address.
    EXPECT_NE(Crash.Malloc(50000), Large);

    SIZE_T Unused = 0;
    EXPECT_FALSE(Crash.QueryBlockSize(nullptr, Unused));
}

TEST(MallocCrash, ReallocCopiesFromItsPoolsAndFromTheBinnedAllocator)
{
    FTestMallocCrash Crash;
    char* Ptr = static_cast<char*>(Crash.Malloc(20));
    std::memcpy(Ptr, "crash allocator", 16);
    // Growing to 40000 moves the data into the large pool; shrinking to 100 moves it into the 128
    // pool, each time copying the contents.
    char* Grown = static_cast<char*>(Crash.Realloc(Ptr, 40000));
    EXPECT_STREQ(Grown, "crash allocator");
    EXPECT_EQ(Crash.PoolDataSizeOf(Grown), 0);
    char* Shrunk = static_cast<char*>(Crash.Realloc(Grown, 100));
    EXPECT_STREQ(Shrunk, "crash allocator");
    EXPECT_EQ(Crash.PoolDataSizeOf(Shrunk), 128);
    EXPECT_EQ(Crash.Realloc(Shrunk, 0), nullptr);

    if (IsBinned(GAllocator))
    {
        // A block of the previous allocator is sized through it and left to it.
        char* Previous = static_cast<char*>(FMemory::Malloc(300));
        std::memcpy(Previous, "from before the crash", 22);
        // The previous allocator's block is sized through it, its bytes are copied into a 64 pool
        // cell for 30 bytes, and the original is left allocated, which is why the test frees it
        // through FMemory.
        char* Moved = static_cast<char*>(Crash.Realloc(Previous, 30));
        EXPECT_EQ(std::memcmp(Moved, "from before the crash", 22), 0);
        EXPECT_EQ(Crash.PoolDataSizeOf(Moved), 64);
        FMemory::Free(Previous);
    }
}

TEST(MallocCrashDeathTest, ExhaustionAndForeignBlocksEndTheProcess)
{
    // Seventeen requests of 32768 bytes overrun the 16 cells of that pool; the process must exit
    // with code 0 and print the matched message on stderr.
    EXPECT_EXIT(
        {
            FTestMallocCrash Crash;
            for (int32 Index = 0; Index < 17; ++Index)
            {
                Crash.Malloc(32768);
            }
        },
        testing::ExitedWithCode(0),
        "AllocateFromPool run out of memory allocating 32768 bytes for 16 allocations\n"
        "Please increase MaxNumAllocations for that pool, exiting...");

    // The third 1,000,000-byte request does not fit the remaining large pool space and ends the
    // process.
    EXPECT_EXIT(
        {
            FTestMallocCrash Crash;
            Crash.Malloc(1000000);
            Crash.Malloc(1000000);
            Crash.Malloc(1000000);
        },
        testing::ExitedWithCode(0),
        "MallocCrash run out of memory allocating 1000000 bytes, free 97120 bytes\n"
        "Please increase LARGE_MEMORYPOOL_SIZE, exiting...");

    // With the C runtime allocator as the previous allocator, a Realloc of its block ends the
    // process.
    EXPECT_EXIT(
        {
            FMallocAnsi Ansi;
            FTestMallocCrash Crash(&Ansi);
            Crash.Realloc(Ansi.Malloc(10), 20);
        },
        testing::ExitedWithCode(0), "Realloc from previous malloc, exiting...");

    // std::exit(0) makes the exit code not depend on whether the aligned request itself ends the
    // process; only the message must appear.
    EXPECT_EXIT(
        {
            FTestMallocCrash Crash;
            Crash.Malloc(10, 32);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "Alignment > 16 is not supported");
}

// ---------------------------------------------------------------- platform memory

TEST(PlatformMemory, ConstantsAndStats)
{
    const FSystemMemoryConstants& Constants = FPlatformMemory::GetConstants();
    EXPECT_GT(Constants.TotalPhysical, 0u);
    EXPECT_GT(Constants.TotalVirtual, 0u);
    EXPECT_GE(Constants.PageSize, 4096u);
    // x & (x - 1) is zero only for powers of two, so the page size must be one.
    EXPECT_EQ(Constants.PageSize & (Constants.PageSize - 1), 0u);
    PERFORMANCE_INFORMATION Performance = {};
    ASSERT_TRUE(GetPerformanceInfo(&Performance, sizeof(Performance)));
    EXPECT_EQ(Constants.PageSize, Performance.PageSize) << "the page size the performance information reports";
    // The gigabyte figure rounds up: 16 GiB plus one byte gives 17.
    EXPECT_EQ(Constants.TotalPhysicalGB, (Constants.TotalPhysical + (SIZE_T(1) << 30) - 1) >> 30);
    // The constants are one object, returned by reference on every call.
    EXPECT_EQ(&FPlatformMemory::GetConstants(), &Constants);

    const FSystemMemoryStats Stats = FPlatformMemory::GetStats();
    EXPECT_EQ(Stats.TotalPhysical, Constants.TotalPhysical);
    EXPECT_LE(Stats.AvailablePhysical, Stats.TotalPhysical);
    EXPECT_LE(Stats.AvailableVirtual, Stats.TotalVirtual);
    EXPECT_GT(Stats.ProcessPhysicalUsed, 0u);
    EXPECT_GE(Stats.ProcessPhysicalPeak, Stats.ProcessPhysicalUsed);
    EXPECT_GE(Stats.ProcessVirtualPeak, Stats.ProcessVirtualUsed);
}

TEST(PlatformMemory, OsPagesAreZeroedAndPageAligned)
{
    const SIZE_T PageSize = FPlatformMemory::GetConstants().PageSize;
    // Requests three pages plus one byte, which must come back as four whole zeroed pages,
    // page-aligned, with the last byte of the fourth page writable.
    uint8* Pages = static_cast<uint8*>(FPlatformMemory::BinnedAllocFromOS(3 * PageSize + 1));
    ASSERT_NE(Pages, nullptr);
    EXPECT_TRUE(IsAligned(Pages, PageSize));
    for (SIZE_T Index = 0; Index < 4 * PageSize; ++Index)
    {
        ASSERT_EQ(Pages[Index], 0) << Index;
    }
    Pages[4 * PageSize - 1] = 1;
    FPlatformMemory::BinnedFreeToOS(Pages);
}

namespace
{
    // mincore fails with ENOMEM when any page of the range is not mapped.
    bool IsMapped(const void* Address, SIZE_T Bytes)
    {
        const SIZE_T PageSize = FPlatformMemory::GetConstants().PageSize;
        // mincore needs one residency byte per page, so 5 pages need 5 entries; only the call's
        // success is used.
        std::vector<unsigned char> Residency((Bytes + PageSize - 1) / PageSize);
        return mincore(const_cast<void*>(Address), Bytes, Residency.data()) == 0;
    }

    // The calling thread's alternate signal stack, as the crash handler set it up.
    const void* CurrentAltStack()
    {
        stack_t Current = {};
        // A null new stack turns sigaltstack into a query; SS_DISABLE means the thread has no
        // alternate stack.
        sigaltstack(nullptr, &Current);
        return (Current.ss_flags & SS_DISABLE) ? nullptr : Current.ss_sp;
    }

    // Frees one OS region and one thread's alternate stack; true when both are still mapped
    // (and the region still holds what was written) afterwards.
    bool FreedRegionsStayMapped()
    {
        // Five pages are written at their last byte, then freed; the check reads that byte again
        // only when the range is still mapped.
        const SIZE_T Bytes = 5 * FPlatformMemory::GetConstants().PageSize;
        uint8* Region = static_cast<uint8*>(FPlatformMemory::BinnedAllocFromOS(Bytes));
        Region[Bytes - 1] = 0x5A;
        FPlatformMemory::BinnedFreeToOS(Region);
        const bool bRegionKept = IsMapped(Region, Bytes) && Region[Bytes - 1] == 0x5A;

        const void* AltStack = nullptr;
        bool bAltStackDisabled = false;
        bool bAltStackKept = false;
        std::thread Thread([&]() {
            // The alternate stack is set up and taken down on a fresh thread, then checked to be
            // disabled and whether its memory is still mapped.
            FCrashHandler::PrepareThread();
            AltStack = CurrentAltStack();
            FCrashHandler::ReleaseThread();
            bAltStackDisabled = CurrentAltStack() == nullptr;
            bAltStackKept = AltStack != nullptr && IsMapped(AltStack, 1);
        });
        Thread.join();
        // Exit code 2 separates a missing alternate stack from the 1 that means freed memory was
        // released.
        if (AltStack == nullptr || !bAltStackDisabled)
        {
            std::fprintf(stderr, "no alternate stack was set up and taken down\n");
            std::exit(2);
        }
        return bRegionKept && bAltStackKept;
    }
}

TEST(PlatformMemoryDeathTest, RegionsFreedOnceTheProcessEndsStayMapped)
{
    // The threadsafe style re-runs the test binary for the child, which the thread spawned inside
    // it needs; the process-wide keep switch also stays inside that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool bOk = !FPlatformMemory::IsKeepingRegionsUntilProcessEnd() && !FreedRegionsStayMapped();
            FPlatformMemory::KeepRegionsUntilProcessEnd();
            bOk = bOk && FPlatformMemory::IsKeepingRegionsUntilProcessEnd() && FreedRegionsStayMapped();
            std::fprintf(stderr, bOk ? "kept\n" : "released\n");
            std::exit(bOk ? 0 : 1);
        },
        testing::ExitedWithCode(0), "kept");
}

TEST(PlatformMemory, WriteStats)
{
    FCaptureDevice Device;
    FPlatformMemory::WriteStats(Device);
    // Exactly five lines are expected, each at Log verbosity in the LogMemory category, with
    // figures in MB to two decimals.
    ASSERT_EQ(Device.Lines.size(), 5u);
    const char* const Patterns[] = {
        "Platform Memory Stats for VidadovEdOzizuv",
        "Process Physical Memory: [0-9]+\\.[0-9]{2} MB used, [0-9]+\\.[0-9]{2} MB peak",
        "Process Virtual Memory: [0-9]+\\.[0-9]{2} MB used, [0-9]+\\.[0-9]{2} MB peak",
        "Physical Memory: [0-9]+\\.[0-9]{2} MB used, [0-9]+\\.[0-9]{2} MB total",
        "Virtual Memory: [0-9]+\\.[0-9]{2} MB used, [0-9]+\\.[0-9]{2} MB total",
    };
    for (SIZE_T Index = 0; Index < 5; ++Index)
    {
        EXPECT_TRUE(std::regex_match(Device.Lines[Index].Text, std::regex(Patterns[Index]))) << Device.Lines[Index].Text;
        EXPECT_EQ(Device.Lines[Index].Verbosity, ELogVerbosity::Log);
        EXPECT_EQ(Device.Lines[Index].Category, FName(TEXT("LogMemory")));
    }

    // The total physical figure is the constant in MB.
    const double TotalMB = static_cast<float>(FPlatformMemory::GetConstants().TotalPhysical) / 1048576.0f;
    // The expected total is computed in float precision and printed with %.2f; for example
    // 17179869184 bytes gives "16384.00 MB total".
    char Expected[64];
    std::snprintf(Expected, sizeof(Expected), "%.2f MB total", TotalMB);
    EXPECT_NE(Device.Lines[3].Text.find(Expected), std::string::npos) << Device.Lines[3].Text;
}
