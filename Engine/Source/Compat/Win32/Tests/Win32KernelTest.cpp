// Tests of the Win32 kernel layer against the Linux facilities behind it (mappings, task
// states, nice values, affinity masks, thread names). Ordering between threads is always
// established with events; time-outs only bound a failure.
#include "Win32Kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
    // Generous bound for a wait that must succeed; only a broken layer reaches it.
    constexpr DWORD MustSucceedMs = 20000;

    // Joins the two 32-bit halves into one count of 100 ns units.
    std::uint64_t FileTimeValue(const FILETIME& Time)
    {
        return (static_cast<std::uint64_t>(Time.dwHighDateTime) << 32) | Time.dwLowDateTime;
    }

    // True when the page is mapped: mincore fails for a range that is not mapped, and one
    // residency byte covers the single page asked about.
    bool IsPageMapped(void* Page)
    {
        unsigned char Residency;
        return mincore(Page, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), &Residency) == 0;
    }

    // The scheduler state letter of one of our threads ('R' running, 'S' sleeping, ...).
    char TaskState(DWORD ThreadId)
    {
        char Path[64];
        std::snprintf(Path, sizeof(Path), "/proc/self/task/%u/stat", ThreadId);
        FILE* File = std::fopen(Path, "r");
        if (File == nullptr)
        {
            return '?';
        }
        char Text[512] = {};
        const std::size_t Read = std::fread(Text, 1, sizeof(Text) - 1, File);
        std::fclose(File);
        Text[Read] = '\0';
        // The state letter follows the last ')' and a space. The last one is used because the
        // thread name itself may contain ')' or spaces. A missing file or any other layout gives
        // '?'.
        const char* Close = std::strrchr(Text, ')');
        return Close != nullptr && Close[1] == ' ' ? Close[2] : '?';
    }

    // Closes a handle on leaving scope, including when a fatal assertion returns from the test
    // early.
    struct FEventCloser
    {
        HANDLE Handle;
        explicit FEventCloser(HANDLE InHandle) : Handle(InHandle) {}
        ~FEventCloser() { CloseHandle(Handle); }
    };
}

// ---------------------------------------------------------------- virtual memory

TEST(Win32VirtualMemory, RegionsAreZeroedAlignedAndReleasedWhole)
{
    const std::size_t PageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Enough regions to grow the region table several times, with sizes that are not
    // whole pages, freed in an order unrelated to the allocation order.
    std::vector<std::pair<unsigned char*, std::size_t>> Regions;
    for (int Index = 0; Index < 3000; ++Index)
    {
        // Sizes run from one to five pages, less 0, 100 or 200 bytes. Index 7 gives 3 pages less
        // 100 bytes, which is 12188 bytes with 4096-byte pages.
        const std::size_t Size = PageSize * static_cast<std::size_t>(1 + Index % 5) - static_cast<std::size_t>(Index % 3) * 100;
        unsigned char* Memory = static_cast<unsigned char*>(VirtualAlloc(nullptr, Size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        ASSERT_NE(Memory, nullptr) << Index;
        // Every region starts on a 64 KiB boundary, the allocation granularity that GetSystemInfo
        // reports.
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(Memory) % 65536, 0u);
        // Committed memory reads as zero at both ends.
        ASSERT_EQ(Memory[0], 0);
        ASSERT_EQ(Memory[Size - 1], 0);
        // Markers at both ends must survive until their own region is freed. This shows that no
        // region overlaps another and none is freed along with another.
        Memory[0] = 0xAB;
        Memory[Size - 1] = 0xCD;
        Regions.emplace_back(Memory, Size);
    }
    std::vector<std::size_t> Order(Regions.size());
    // Position 1 frees region 1237, position 2 frees 2474, position 3 frees 711.
    for (std::size_t Index = 0; Index < Order.size(); ++Index)
    {
        Order[Index] = (Index * 1237) % Order.size(); // 1237 is prime to 3000: a permutation
    }
    for (std::size_t Index : Order)
    {
        unsigned char* Memory = Regions[Index].first;
        const std::size_t Size = Regions[Index].second;
        ASSERT_EQ(Memory[0], 0xAB);
        ASSERT_EQ(Memory[Size - 1], 0xCD);
        // MEM_RELEASE with size 0 frees the whole region given its base.
        ASSERT_TRUE(VirtualFree(Memory, 0, MEM_RELEASE)) << Index;
        // Every page of the region is gone, not just the first.
        for (std::size_t Offset = 0; Offset < Size; Offset += PageSize)
        {
            ASSERT_FALSE(IsPageMapped(Memory + Offset)) << Index << " +" << Offset;
        }
    }
}

// Regions are placed next to each other where the address space allows: a region never
// lands on memory mapped by someone else (here, right where the next region would go),
// and freeing one leaves its neighbours whole.
TEST(Win32VirtualMemory, RegionsKeepClearOfOtherMappingsAndOfEachOther)
{
    // The allocation granularity, which is also the size of each blocker.
    const std::size_t Granularity = 65536;
    // Reserved first, so that no allocation of the test's own lands between the calls below.
    std::vector<unsigned char*> Regions;
    Regions.reserve(8);
    unsigned char* First = static_cast<unsigned char*>(VirtualAlloc(nullptr, Granularity, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(First, nullptr);
    // Someone else's mapping in the granule below, and one further down. When another mapping
    // of the process already holds such a granule, that mapping is the blocker: it is kept
    // clear of all the same, but only a blocker of the test's own is checked for its bytes.
    void* Blockers[2];
    bool bOwnBlocker[2];
    for (int Index = 0; Index < 2; ++Index)
    {
        // Index 0 asks for the granule directly below First; index 1 asks for the one three
        // granules further down.
        void* Wanted = First - (Index * 3 + 1) * Granularity;
        // MAP_FIXED_NOREPLACE maps at exactly that address or fails with EEXIST when something is
        // already mapped there; it never moves or replaces a mapping.
        void* Mapped = mmap(Wanted, Granularity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        bOwnBlocker[Index] = Mapped == Wanted;
        // Either this mapping went in, or an existing mapping already holds the place and serves
        // as the blocker.
        ASSERT_TRUE(bOwnBlocker[Index] || (Mapped == MAP_FAILED && errno == EEXIST));
        Blockers[Index] = Wanted;
        if (bOwnBlocker[Index])
        {
            // Filled with a known byte, so that later checks show no region was placed over it.
            std::memset(Blockers[Index], 0x5A, Granularity);
        }
    }
    for (int Index = 0; Index < 8; ++Index)
    {
        // Odd indexes ask for 64 KiB plus 4 KiB, so those regions span two granules.
        const std::size_t Size = Granularity + std::size_t(Index % 2) * 4096;
        unsigned char* Memory = static_cast<unsigned char*>(VirtualAlloc(nullptr, Size, MEM_COMMIT, PAGE_READWRITE));
        ASSERT_NE(Memory, nullptr);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(Memory) % Granularity, 0u);
        for (void* Blocker : Blockers)
        {
            unsigned char* Begin = static_cast<unsigned char*>(Blocker);
            // Each region ends at or below the blocker's start, or starts at or above its end.
            EXPECT_TRUE(Memory + Size <= Begin || Memory >= Begin + Granularity) << Index;
        }
        // Each region is filled with its index plus one, to show later that freeing its neighbours
        // left it whole.
        std::memset(Memory, Index + 1, Granularity);
        Regions.push_back(Memory);
    }
    for (int Index = 0; Index < 2; ++Index)
    {
        if (bOwnBlocker[Index])
        {
            const unsigned char* Bytes = static_cast<const unsigned char*>(Blockers[Index]);
            EXPECT_EQ(Bytes[0], 0x5A);
            EXPECT_EQ(Bytes[Granularity - 1], 0x5A);
        }
    }
    // Free every other region; the rest keep their bytes.
    for (std::size_t Index = 0; Index < Regions.size(); Index += 2)
    {
        ASSERT_TRUE(VirtualFree(Regions[Index], 0, MEM_RELEASE));
    }
    for (std::size_t Index = 1; Index < Regions.size(); Index += 2)
    {
        // The odd regions still hold their own fill after the even ones were released.
        EXPECT_EQ(Regions[Index][0], Index + 1);
        EXPECT_EQ(Regions[Index][Granularity - 1], Index + 1);
        ASSERT_TRUE(VirtualFree(Regions[Index], 0, MEM_RELEASE));
    }
    ASSERT_TRUE(VirtualFree(First, 0, MEM_RELEASE));
    for (int Index = 0; Index < 2; ++Index)
    {
        if (bOwnBlocker[Index])
        {
            // Only blockers that this test mapped are unmapped; the others belong to other code in
            // the process.
            munmap(Blockers[Index], Granularity);
        }
    }
}

TEST(Win32VirtualMemory, RefusesWhatItDoesNotOwnOrSupport)
{
    const std::size_t PageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    unsigned char* Memory = static_cast<unsigned char*>(VirtualAlloc(nullptr, 3 * PageSize, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(Memory, nullptr);

    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(VirtualFree(Memory + PageSize, 0, MEM_RELEASE)); // not a region base
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The refused release left the region mapped.
    EXPECT_TRUE(IsPageMapped(Memory + PageSize));
    EXPECT_FALSE(VirtualFree(Memory, PageSize, MEM_RELEASE)); // release takes size 0
    EXPECT_TRUE(VirtualFree(Memory, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(Memory, 0, MEM_RELEASE)); // already released
    EXPECT_FALSE(VirtualFree(nullptr, 0, MEM_RELEASE));

    struct FCase { LPVOID Address; SIZE_T Size; DWORD Type; DWORD Protect; };
    // The rows are: a zero size; a requested address, here the base just released; MEM_RESERVE
    // without MEM_COMMIT; a raw protection value; and a size close to the largest SIZE_T. Each
    // must give nullptr with some error set.
    const FCase Cases[] = {
        {nullptr, 0, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE},
        {Memory, PageSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE},
        {nullptr, PageSize, MEM_RESERVE, PAGE_READWRITE},
        {nullptr, PageSize, MEM_COMMIT | MEM_RESERVE, 0x02},
        {nullptr, ~SIZE_T(0) - 10, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE},
    };
    for (const FCase& Case : Cases)
    {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(VirtualAlloc(Case.Address, Case.Size, Case.Type, Case.Protect), nullptr) << Case.Size << " " << Case.Type;
        // Any error is accepted, but not ERROR_SUCCESS.
        EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    }
}

// ---------------------------------------------------------------- critical sections

namespace
{
    struct FLockedCounter
    {
        CRITICAL_SECTION Lock;
        std::uint64_t Value = 0; // deliberately not atomic: the lock must protect it
    };

    // Adds one to the shared counter 20000 times, entering the lock twice each time so recursion
    // is exercised. A lock that did not exclude other threads would lose increments.
    DWORD IncrementUnderLock(LPVOID Parameter)
    {
        FLockedCounter* Counter = static_cast<FLockedCounter*>(Parameter);
        for (int Index = 0; Index < 20000; ++Index)
        {
            EnterCriticalSection(&Counter->Lock);
            EnterCriticalSection(&Counter->Lock); // recursive entry
            ++Counter->Value;
            LeaveCriticalSection(&Counter->Lock);
            LeaveCriticalSection(&Counter->Lock);
        }
        return 0;
    }

    // Exit code 1 when this thread could enter the lock, 0 when it was refused.
    DWORD TryEnterFromOtherThread(LPVOID Parameter)
    {
        return TryEnterCriticalSection(static_cast<LPCRITICAL_SECTION>(Parameter)) ? 1 : 0;
    }
}

TEST(Win32CriticalSection, ExcludesOtherThreadsAndIsRecursive)
{
    FLockedCounter Counter;
    // Initialised before any thread starts, and deleted only after every thread has been joined.
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&Counter.Lock, 4000));

    HANDLE Threads[4];
    for (HANDLE& Thread : Threads)
    {
        Thread = CreateThread(nullptr, 0, &IncrementUnderLock, &Counter, 0, nullptr);
        ASSERT_NE(Thread, nullptr);
    }
    for (HANDLE Thread : Threads)
    {
        ASSERT_EQ(WaitForSingleObject(Thread, MustSucceedMs), WAIT_OBJECT_0);
        CloseHandle(Thread);
    }
    // Four threads times 20000 increments make 80000; any lost update leaves the count short.
    EXPECT_EQ(Counter.Value, 4u * 20000u);

    // Held here (twice): another thread cannot enter until both entries are left.
    EnterCriticalSection(&Counter.Lock);
    // The owner may enter again without blocking; the lock is now held twice.
    ASSERT_TRUE(TryEnterCriticalSection(&Counter.Lock));
    DWORD ExitCode = 99;
    HANDLE Probe = CreateThread(nullptr, 0, &TryEnterFromOtherThread, &Counter.Lock, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(Probe, MustSucceedMs), WAIT_OBJECT_0);
    GetExitCodeThread(Probe, &ExitCode);
    CloseHandle(Probe);
    // 0 means the probe thread was refused while this thread held the lock.
    EXPECT_EQ(ExitCode, 0u);

    LeaveCriticalSection(&Counter.Lock);
    LeaveCriticalSection(&Counter.Lock);
    Probe = CreateThread(nullptr, 0, &TryEnterFromOtherThread, &Counter.Lock, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(Probe, MustSucceedMs), WAIT_OBJECT_0);
    GetExitCodeThread(Probe, &ExitCode);
    CloseHandle(Probe);
    // 1 means another thread gets in once both entries are left.
    EXPECT_EQ(ExitCode, 1u);
    DeleteCriticalSection(&Counter.Lock);
}

// ---------------------------------------------------------------- events

TEST(Win32Event, ManualAndAutoResetWithTimeouts)
{
    struct FCase
    {
        BOOL bManualReset;
        BOOL bInitialState;
        DWORD FirstWait;     // result of a wait with a short time-out
        DWORD SecondWait;    // result of a following wait with time-out 0
    };
    const FCase Cases[] = {
        {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},  // the first wait consumes it
        {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},  // stays set
    };
    for (const FCase& Case : Cases)
    {
        HANDLE Event = CreateEventW(nullptr, Case.bManualReset, Case.bInitialState, nullptr);
        ASSERT_NE(Event, nullptr);
        FEventCloser Closer(Event);
        EXPECT_EQ(WaitForSingleObject(Event, 5), Case.FirstWait) << Case.bManualReset << Case.bInitialState;
        EXPECT_EQ(WaitForSingleObject(Event, 0), Case.SecondWait) << Case.bManualReset << Case.bInitialState;

        ASSERT_TRUE(SetEvent(Event));
        ASSERT_TRUE(SetEvent(Event)); // setting twice does not count twice
        EXPECT_EQ(WaitForSingleObject(Event, 0), WAIT_OBJECT_0);
        // An auto-reset event was consumed by the wait above; a manual-reset event is still set.
        EXPECT_EQ(WaitForSingleObject(Event, 0), Case.bManualReset ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        ASSERT_TRUE(ResetEvent(Event));
        // ResetEvent clears either kind.
        EXPECT_EQ(WaitForSingleObject(Event, 0), WAIT_TIMEOUT);
    }
}

namespace
{
    // Shared by the three waiter threads of one round.
    struct FWaiterContext
    {
        HANDLE Event;
        HANDLE Released; // auto-reset: set by each waiter once its wait returned
        std::atomic<int> ReleasedCount{0};
    };

    DWORD WaitThenReport(LPVOID Parameter)
    {
        FWaiterContext* Context = static_cast<FWaiterContext*>(Parameter);
        // Waits with no time-out, then counts itself and sets Released.
        const DWORD Result = WaitForSingleObject(Context->Event, INFINITE);
        Context->ReleasedCount.fetch_add(1);
        SetEvent(Context->Released);
        // 7 marks a wait that ended with WAIT_OBJECT_0.
        return Result == WAIT_OBJECT_0 ? 7 : 0;
    }
}

TEST(Win32Event, AutoResetReleasesOneWaiterManualResetReleasesAll)
{
    for (BOOL bManualReset : {FALSE, TRUE})
    {
        FWaiterContext Context;
        Context.Event = CreateEventW(nullptr, bManualReset, FALSE, nullptr);
        Context.Released = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        FEventCloser CloseEvent(Context.Event);
        FEventCloser CloseReleased(Context.Released);
        HANDLE Waiters[3];
        for (HANDLE& Waiter : Waiters)
        {
            Waiter = CreateThread(nullptr, 0, &WaitThenReport, &Context, 0, nullptr);
            ASSERT_NE(Waiter, nullptr);
        }

        SetEvent(Context.Event);
        // At least one waiter has returned. With a manual-reset event, one set frees all three,
        // and they are joined below.
        ASSERT_EQ(WaitForSingleObject(Context.Released, MustSucceedMs), WAIT_OBJECT_0);
        if (!bManualReset)
        {
            // One waiter consumed the event; the others still wait and the event is clear.
            EXPECT_EQ(WaitForSingleObject(Context.Event, 0), WAIT_TIMEOUT);
            SetEvent(Context.Event);
            SetEvent(Context.Event); // not remembered twice: each set releases one waiter at most
            ASSERT_EQ(WaitForSingleObject(Context.Released, MustSucceedMs), WAIT_OBJECT_0);
            // A third set frees whichever waiter is still blocked, so all three can be joined.
            SetEvent(Context.Event);
        }
        for (HANDLE Waiter : Waiters)
        {
            ASSERT_EQ(WaitForSingleObject(Waiter, MustSucceedMs), WAIT_OBJECT_0);
            DWORD ExitCode = 0;
            ASSERT_TRUE(GetExitCodeThread(Waiter, &ExitCode));
            EXPECT_EQ(ExitCode, 7u);
            CloseHandle(Waiter);
        }
        // Every waiter returned exactly once.
        EXPECT_EQ(Context.ReleasedCount.load(), 3);
    }
}

TEST(Win32Event, RefusesNamesAndBadHandles)
{
    // Named events are refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"Named"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A wait on a null handle gives WAIT_FAILED with ERROR_INVALID_HANDLE.
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(nullptr));
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_TRUE(CloseHandle(GetCurrentThread())); // pseudo handles need no closing

    // A thread handle is no event.
    HANDLE Thread = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
    ASSERT_NE(Thread, nullptr);
    // SetEvent refuses a thread handle, but the handle can still be waited on.
    EXPECT_FALSE(SetEvent(Thread));
    EXPECT_EQ(WaitForSingleObject(Thread, MustSucceedMs), WAIT_OBJECT_0);
    CloseHandle(Thread);
}

// ---------------------------------------------------------------- threads

namespace
{
    // Start gate shared with one worker: the worker records its id and sets Ready, then the test
    // sets Go to let it finish. Both events are manual-reset, so a set made before the other side
    // waits is not lost.
    struct FGate
    {
        HANDLE Go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE Ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::atomic<DWORD> SeenThreadId{0};
        std::atomic<std::uint64_t> Counter{0};
        std::atomic<bool> bStop{false};
        ~FGate()
        {
            CloseHandle(Go);
            CloseHandle(Ready);
        }
    };

    // The exit code is 1000 plus the thread id modulo 1000, which ties it to this thread: id 4321
    // gives 1321.
    DWORD WaitForGoThenReturnId(LPVOID Parameter)
    {
        FGate* Gate = static_cast<FGate*>(Parameter);
        Gate->SeenThreadId = GetCurrentThreadId();
        SetEvent(Gate->Ready);
        WaitForSingleObject(Gate->Go, INFINITE);
        return 1000 + (Gate->SeenThreadId.load() % 1000);
    }

    DWORD SpinUntilStopped(LPVOID Parameter)
    {
        FGate* Gate = static_cast<FGate*>(Parameter);
        Gate->SeenThreadId = GetCurrentThreadId();
        SetEvent(Gate->Ready);
        // Relaxed order is enough here: bStop only ends the loop, Counter is only watched for
        // movement, and no other data passes between the threads.
        while (!Gate->bStop.load(std::memory_order_relaxed))
        {
            Gate->Counter.fetch_add(1, std::memory_order_relaxed);
        }
        return 5;
    }

    // Reports the running thread's actual stack size in KiB as its exit code.
    DWORD ReportStackSize(LPVOID)
    {
        pthread_attr_t Attr;
        pthread_getattr_np(pthread_self(), &Attr);
        std::size_t Size = 0;
        pthread_attr_getstacksize(&Attr, &Size);
        pthread_attr_destroy(&Attr);
        return static_cast<DWORD>(Size / 1024);
    }
}

TEST(Win32Thread, ExitCodeIdAndWaitTimeout)
{
    FGate Gate;
    DWORD ThreadId = 0;
    HANDLE Thread = CreateThread(nullptr, 0, &WaitForGoThenReturnId, &Gate, 0, &ThreadId);
    ASSERT_NE(Thread, nullptr);
    // After Ready, the worker has stored its id and is blocked on Go.
    ASSERT_EQ(WaitForSingleObject(Gate.Ready, MustSucceedMs), WAIT_OBJECT_0);
    EXPECT_EQ(ThreadId, Gate.SeenThreadId.load());
    EXPECT_NE(ThreadId, GetCurrentThreadId());
    // Thread ids are the kernel's thread ids.
    EXPECT_EQ(GetCurrentThreadId(), static_cast<DWORD>(gettid()));

    DWORD ExitCode = 0;
    ASSERT_TRUE(GetExitCodeThread(Thread, &ExitCode));
    // STILL_ACTIVE while the worker is blocked on Go.
    EXPECT_EQ(ExitCode, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(Thread, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(Thread, 5), WAIT_TIMEOUT);

    SetEvent(Gate.Go);
    ASSERT_EQ(WaitForSingleObject(Thread, MustSucceedMs), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(Thread, 0), WAIT_OBJECT_0); // stays signalled
    ASSERT_TRUE(GetExitCodeThread(Thread, &ExitCode));
    // Matches the value WaitForGoThenReturnId computes from the id.
    EXPECT_EQ(ExitCode, 1000 + ThreadId % 1000);
    // Operations that need the running thread refuse a finished one.
    EXPECT_EQ(SuspendThread(Thread), static_cast<DWORD>(-1));
    EXPECT_EQ(SetThreadAffinityMask(Thread, 1), 0u);
    EXPECT_TRUE(CloseHandle(Thread));
}

TEST(Win32Thread, ClosingTheHandleEarlyLeavesTheThreadRunning)
{
    FGate Gate;
    HANDLE Done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    FEventCloser CloseDone(Done);
    // Lives on this test's stack; the thread uses it only up to setting Done, which the test waits
    // for.
    struct FContext { FGate* Gate; HANDLE Done; } Context{&Gate, Done};
    HANDLE Thread = CreateThread(nullptr, 0, [](LPVOID Parameter) -> DWORD {
        FContext* Context = static_cast<FContext*>(Parameter);
        WaitForSingleObject(Context->Gate->Go, INFINITE);
        SetEvent(Context->Done);
        return 0;
    }, &Context, 0, nullptr);
    ASSERT_NE(Thread, nullptr);
    // The handle is closed before the thread has passed Go; the thread must still run and set
    // Done.
    ASSERT_TRUE(CloseHandle(Thread));
    SetEvent(Gate.Go);
    EXPECT_EQ(WaitForSingleObject(Done, MustSucceedMs), WAIT_OBJECT_0);
}

TEST(Win32Thread, StackSizeIsAReservation)
{
    // The system may hand out a larger cached stack, never a smaller one.
    struct FCase { SIZE_T Requested; DWORD Flags; std::size_t MinKiB; };
    // Sizes run from 16 KiB to 12 MiB: four rows pass them as reservations and one as a plain
    // size. Each thread must get at least what was asked.
    const FCase Cases[] = {
        {32 * 1024, STACK_SIZE_PARAM_IS_A_RESERVATION, 32},
        {200 * 1024, STACK_SIZE_PARAM_IS_A_RESERVATION, 200},
        {3 * 1024 * 1024, STACK_SIZE_PARAM_IS_A_RESERVATION, 3 * 1024},
        {12 * 1024 * 1024, STACK_SIZE_PARAM_IS_A_RESERVATION, 12 * 1024},
        {16 * 1024, 0, 16},
    };
    for (const FCase& Case : Cases)
    {
        HANDLE Thread = CreateThread(nullptr, Case.Requested, &ReportStackSize, nullptr, Case.Flags, nullptr);
        ASSERT_NE(Thread, nullptr);
        ASSERT_EQ(WaitForSingleObject(Thread, MustSucceedMs), WAIT_OBJECT_0);
        DWORD KiB = 0;
        GetExitCodeThread(Thread, &KiB);
        CloseHandle(Thread);
        EXPECT_GE(KiB, Case.MinKiB) << Case.Requested;
    }
    // A null routine is refused.
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(CreateThread(nullptr, 0, &ReportStackSize, nullptr, 0x4, nullptr), nullptr); // unsupported flag
}

TEST(Win32Thread, SuspendStopsTheThreadAndCountsLikeWin32)
{
    FGate Gate;
    DWORD ThreadId = 0;
    HANDLE Thread = CreateThread(nullptr, 0, &SpinUntilStopped, &Gate, 0, &ThreadId);
    ASSERT_NE(Thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(Gate.Ready, MustSucceedMs), WAIT_OBJECT_0);

    // ResumeThread returns the count before the call, which is 0 for a running thread.
    EXPECT_EQ(ResumeThread(Thread), 0u); // not suspended: nothing to undo
    // SuspendThread also returns the previous count: 0 here, then 1 when the thread is suspended
    // again.
    EXPECT_EQ(SuspendThread(Thread), 0u);
    // Once SuspendThread has returned the routine runs no more: the counter stands still
    // and the thread soon sleeps in the kernel, not spinning.
    const std::uint64_t Frozen = Gate.Counter.load();
    EXPECT_EQ(SuspendThread(Thread), 1u);
    // Yields up to 100000 times for the thread to reach state S.
    for (int Attempt = 0; Attempt < 100000 && TaskState(ThreadId) != 'S'; ++Attempt)
    {
        sched_yield();
    }
    EXPECT_EQ(TaskState(ThreadId), 'S');
    EXPECT_EQ(Gate.Counter.load(), Frozen);

    // The count was 2 before this call, so one suspension remains.
    EXPECT_EQ(ResumeThread(Thread), 2u);
    EXPECT_EQ(TaskState(ThreadId), 'S'); // still suspended once
    EXPECT_EQ(Gate.Counter.load(), Frozen);
    // The count drops from 1 to 0, and the thread runs again.
    EXPECT_EQ(ResumeThread(Thread), 1u);
    // Running again: the counter moves on.
    while (Gate.Counter.load() == Frozen)
    {
        sched_yield();
    }
    Gate.bStop = true;
    ASSERT_EQ(WaitForSingleObject(Thread, MustSucceedMs), WAIT_OBJECT_0);
    DWORD ExitCode = 0;
    GetExitCodeThread(Thread, &ExitCode);
    EXPECT_EQ(ExitCode, 5u);
    CloseHandle(Thread);
}

// The worker sleeps 30 ms, then waits on an event, while it is suspended and resumed 50 times.
// Neither the sleep nor the wait may fail or end early because of that.
TEST(Win32Thread, SuspensionDoesNotDisturbSleepsAndWaits)
{
    struct FContext { HANDLE Event; HANDLE Ready; } Context{CreateEventW(nullptr, FALSE, FALSE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    FEventCloser CloseEvent(Context.Event);
    FEventCloser CloseReady(Context.Ready);
    HANDLE Thread = CreateThread(nullptr, 0, [](LPVOID Parameter) -> DWORD {
        FContext* Context = static_cast<FContext*>(Parameter);
        SetEvent(Context->Ready);
        Sleep(30);
        // An interrupted wait must neither fail nor return early without the event.
        return WaitForSingleObject(Context->Event, INFINITE) == WAIT_OBJECT_0 ? 3 : 4;
    }, &Context, 0, nullptr);
    ASSERT_NE(Thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(Context.Ready, MustSucceedMs), WAIT_OBJECT_0);
    for (int Round = 0; Round < 50; ++Round)
    {
        ASSERT_EQ(SuspendThread(Thread), 0u);
        // Each round brings the count back to 0.
        ASSERT_EQ(ResumeThread(Thread), 1u);
    }
    // Still waiting: the suspensions did not end the wait.
    EXPECT_EQ(WaitForSingleObject(Thread, 0), WAIT_TIMEOUT);
    SetEvent(Context.Event);
    ASSERT_EQ(WaitForSingleObject(Thread, MustSucceedMs), WAIT_OBJECT_0);
    DWORD ExitCode = 0;
    GetExitCodeThread(Thread, &ExitCode);
    // 3 means the wait ended with WAIT_OBJECT_0 after the event was set.
    EXPECT_EQ(ExitCode, 3u);
    CloseHandle(Thread);
}

TEST(Win32Thread, PriorityAffinityAndName)
{
    FGate Gate;
    DWORD ThreadId = 0;
    HANDLE Thread = CreateThread(nullptr, 0, &WaitForGoThenReturnId, &Gate, 0, &ThreadId);
    ASSERT_NE(Thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(Gate.Ready, MustSucceedMs), WAIT_OBJECT_0);

    // Priority: remembered, and a lower priority is always allowed to reach the nice value.
    EXPECT_EQ(GetThreadPriority(Thread), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(Thread, THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(GetThreadPriority(Thread), THREAD_PRIORITY_BELOW_NORMAL);
    // getpriority can legitimately return -1, so errno is cleared for a caller that needs to tell
    // that value from an error.
    errno = 0;
    // BELOW_NORMAL maps to the process's nice value plus 5, read for the thread by its kernel id.
    EXPECT_EQ(getpriority(PRIO_PROCESS, ThreadId), getpriority(PRIO_PROCESS, 0) + 5);
    EXPECT_TRUE(SetThreadPriority(Thread, THREAD_PRIORITY_ABOVE_NORMAL));
    EXPECT_EQ(GetThreadPriority(Thread), THREAD_PRIORITY_ABOVE_NORMAL);
    // The value 7 is refused, and the stored level stays ABOVE_NORMAL.
    EXPECT_FALSE(SetThreadPriority(Thread, 7));
    EXPECT_EQ(GetThreadPriority(Thread), THREAD_PRIORITY_ABOVE_NORMAL);
    // A null handle gives THREAD_PRIORITY_ERROR_RETURN.
    EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);

    // Affinity: pin to the lowest processor this process may use, then read it back.
    cpu_set_t Allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof(Allowed), &Allowed), 0);
    int FirstCpu = 0;
    // Only processors 0 to 63 fit a mask of one bit per processor.
    while (FirstCpu < 64 && !CPU_ISSET(FirstCpu, &Allowed))
    {
        ++FirstCpu;
    }
    ASSERT_LT(FirstCpu, 64);
    const DWORD_PTR OneCpu = DWORD_PTR(1) << FirstCpu;
    const DWORD_PTR Previous = SetThreadAffinityMask(Thread, OneCpu);
    // The previous mask includes the chosen processor, since the process may use it.
    EXPECT_NE(Previous & OneCpu, 0u);
    cpu_set_t Now;
    // Read back from the kernel by thread id: exactly the one processor.
    ASSERT_EQ(sched_getaffinity(static_cast<pid_t>(ThreadId), sizeof(Now), &Now), 0);
    EXPECT_EQ(CPU_COUNT(&Now), 1);
    EXPECT_TRUE(CPU_ISSET(FirstCpu, &Now));
    // Setting the same mask again returns it as the previous mask.
    EXPECT_EQ(SetThreadAffinityMask(Thread, OneCpu), OneCpu);
    // An empty mask is refused with 0.
    EXPECT_EQ(SetThreadAffinityMask(Thread, 0), 0u);

    // Names: UTF-8, cut to 15 bytes without splitting a character.
    struct FCase { const char16_t* Name; const char* Expected; };
    // TaskGraphThread 12 is cut to its first 15 bytes. Eight Ä take 16 bytes in UTF-8, and cutting
    // at 15 would split the eighth, so seven (14 bytes) are kept.
    const FCase Cases[] = {
        {u"Worker", "Worker"},
        {u"TaskGraphThread 12", "TaskGraphThread"},
        {u"\u00C4\u00C4\u00C4\u00C4\u00C4\u00C4\u00C4\u00C4", "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84"},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(SetThreadDescription(Thread, Case.Name), S_OK);
        char Read[32] = {};
        char Path[64];
        std::snprintf(Path, sizeof(Path), "/proc/self/task/%u/comm", ThreadId);
        FILE* File = std::fopen(Path, "r");
        ASSERT_NE(File, nullptr);
        ASSERT_NE(std::fgets(Read, sizeof(Read), File), nullptr);
        std::fclose(File);
        // The kernel ends comm with a newline.
        Read[std::strcspn(Read, "\n")] = '\0';
        EXPECT_STREQ(Read, Case.Expected);
    }

    SetEvent(Gate.Go);
    ASSERT_EQ(WaitForSingleObject(Thread, MustSucceedMs), WAIT_OBJECT_0);
    CloseHandle(Thread);
}

TEST(Win32Thread, AnAffinitySetBeforeTheThreadRunsIsTheOneItKeeps)
{
    cpu_set_t Allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof(Allowed), &Allowed), 0);
    DWORD_PTR AllowedBits = 0;
    int LastCpu = -1;
    // Collects the allowed processors among the first 64 into a mask and remembers the highest of
    // them.
    for (int Cpu = 0; Cpu < 64; ++Cpu)
    {
        if (CPU_ISSET(Cpu, &Allowed))
        {
            AllowedBits |= DWORD_PTR(1) << Cpu;
            LastCpu = Cpu;
        }
    }
    if (CPU_COUNT(&Allowed) < 2 || LastCpu < 0)
    {
        GTEST_SKIP() << "needs two processors";
    }
    const DWORD_PTR OneCpu = DWORD_PTR(1) << LastCpu;

    struct FContext { HANDLE Go; cpu_set_t Seen; };
    auto ReadOwnAffinity = [](LPVOID Parameter) -> DWORD {
        FContext* Context = static_cast<FContext*>(Parameter);
        WaitForSingleObject(Context->Go, INFINITE);
        return sched_getaffinity(0, sizeof(Context->Seen), &Context->Seen) == 0 ? 1 : 0;
    };
    // The thread may or may not have run when the mask is set; both orders must end alike.
    // Without a request it runs on every processor its creator may use.
    for (int Round = 0; Round < 16; ++Round)
    {
        // Even rounds set a mask and odd rounds set none, so both paths are compared.
        const bool bRequestMask = Round % 2 == 0;
        FContext Context{CreateEventW(nullptr, TRUE, FALSE, nullptr), {}};
        FEventCloser CloseGo(Context.Go);
        DWORD ThreadId = 0;
        HANDLE Thread = CreateThread(nullptr, 0, ReadOwnAffinity, &Context, 0, &ThreadId);
        ASSERT_NE(Thread, nullptr);
        if (bRequestMask)
        {
            // The previous mask returned is the creator's whole allowed set.
            EXPECT_EQ(SetThreadAffinityMask(Thread, OneCpu), AllowedBits) << Round;
            cpu_set_t Outside;
            // Read from outside right away, possibly before the thread has started its routine.
            ASSERT_EQ(sched_getaffinity(static_cast<pid_t>(ThreadId), sizeof(Outside), &Outside), 0);
            EXPECT_EQ(CPU_COUNT(&Outside), 1);
            EXPECT_TRUE(CPU_ISSET(LastCpu, &Outside));
        }
        // The thread reads its own mask only after Go is set.
        SetEvent(Context.Go);
        ASSERT_EQ(WaitForSingleObject(Thread, MustSucceedMs), WAIT_OBJECT_0);
        DWORD ExitCode = 0;
        GetExitCodeThread(Thread, &ExitCode);
        CloseHandle(Thread);
        ASSERT_EQ(ExitCode, 1u);
        if (bRequestMask)
        {
            EXPECT_EQ(CPU_COUNT(&Context.Seen), 1) << Round;
            EXPECT_TRUE(CPU_ISSET(LastCpu, &Context.Seen)) << Round;
        }
        else
        {
            // Without a request, the thread inherits exactly its creator's mask.
            EXPECT_TRUE(CPU_EQUAL(&Context.Seen, &Allowed)) << Round;
        }
    }
}

TEST(Win32Thread, SuspendingAThreadThatHasNotRunYetHoldsItBeforeItsRoutine)
{
    // CreateThread returns before the new thread has set itself up; a suspension sent in
    // that window still takes hold (it would otherwise be lost and SuspendThread never return).
    for (int Round = 0; Round < 20; ++Round)
    {
        std::atomic<int> Runs{0};
        HANDLE Thread = CreateThread(nullptr, 0, [](LPVOID Parameter) -> DWORD {
            static_cast<std::atomic<int>*>(Parameter)->fetch_add(1);
            return 0;
        }, &Runs, 0, nullptr);
        ASSERT_NE(Thread, nullptr);
        // -1 means the thread had already ended.
        const DWORD Previous = SuspendThread(Thread);
        if (Previous == static_cast<DWORD>(-1))
        {
            // The routine already ran and the thread ended before the suspension.
            EXPECT_EQ(Runs.load(), 1);
        }
        else
        {
            EXPECT_EQ(Previous, 0u);
            const int RunsWhileSuspended = Runs.load();
            // A suspended thread is not finished, and Runs does not change while it stays
            // suspended.
            EXPECT_EQ(WaitForSingleObject(Thread, 0), WAIT_TIMEOUT);
            EXPECT_EQ(Runs.load(), RunsWhileSuspended);
            // The count was 1 before this call: exactly this suspension.
            EXPECT_EQ(ResumeThread(Thread), 1u);
        }
        ASSERT_EQ(WaitForSingleObject(Thread, MustSucceedMs), WAIT_OBJECT_0);
        CloseHandle(Thread);
        // The routine ran exactly once on either path.
        EXPECT_EQ(Runs.load(), 1);
    }
}

TEST(Win32Thread, StackLimitsEncloseTheThreadsOwnStack)
{
    struct FSeen { ULONG_PTR Low; ULONG_PTR High; ULONG_PTR Local; };
    auto ReadLimits = [](LPVOID Parameter) -> DWORD {
        FSeen* Seen = static_cast<FSeen*>(Parameter);
        // volatile keeps the local in memory, so its address lies on this thread's stack.
        volatile char Local = 0;
        GetCurrentThreadStackLimits(&Seen->Low, &Seen->High);
        Seen->Local = reinterpret_cast<ULONG_PTR>(&Local);
        // The lowest usable byte is writable (the guard page lies below it).
        *reinterpret_cast<volatile char*>(Seen->Low) = 1;
        return 0;
    };
    // 0 asks for the default stack; the others are reservations from 64 KiB to 4 MiB.
    const SIZE_T Reservations[] = {0, 64 * 1024, 256 * 1024, 4 * 1024 * 1024};
    for (const SIZE_T Reservation : Reservations)
    {
        FSeen Seen{};
        HANDLE Thread = CreateThread(nullptr, Reservation, ReadLimits, &Seen, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        ASSERT_NE(Thread, nullptr);
        ASSERT_EQ(WaitForSingleObject(Thread, MustSucceedMs), WAIT_OBJECT_0);
        CloseHandle(Thread);
        EXPECT_LT(Seen.Low, Seen.Local) << Reservation;
        EXPECT_LT(Seen.Local, Seen.High) << Reservation;
        // The usable range is at least as large as the reservation.
        EXPECT_GE(Seen.High - Seen.Low, Reservation) << Reservation;
        // Low starts on a 4096-byte boundary.
        EXPECT_EQ(Seen.Low % 4096, 0u) << Reservation;
    }

    // A thread of other origin (this one) answers from the system.
    volatile char Local = 0;
    ULONG_PTR Low = 0;
    ULONG_PTR High = 0;
    GetCurrentThreadStackLimits(&Low, &High);
    // For this thread too, the limits enclose a local variable.
    EXPECT_LT(Low, reinterpret_cast<ULONG_PTR>(&Local));
    EXPECT_LT(reinterpret_cast<ULONG_PTR>(&Local), High);
}

// ---------------------------------------------------------------- thread-local slots and last error

TEST(Win32Tls, SlotsArePerThreadAndFreshAfterReuse)
{
    const DWORD First = TlsAlloc();
    const DWORD Second = TlsAlloc();
    ASSERT_NE(First, TLS_OUT_OF_INDEXES);
    ASSERT_NE(Second, TLS_OUT_OF_INDEXES);
    ASSERT_NE(First, Second);

    int Mine = 0;
    ASSERT_TRUE(TlsSetValue(First, &Mine));
    // Set to a failure code first: a successful TlsGetValue must clear it to ERROR_SUCCESS, so a
    // stored null can be told from a failure.
    SetLastError(ERROR_INVALID_HANDLE);
    EXPECT_EQ(TlsGetValue(First), &Mine);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(TlsGetValue(Second), nullptr);

    // LastErrorSeen starts at 1, so a value the thread never wrote would show.
    struct FContext { DWORD Slot; void* Seen; int Theirs; DWORD LastErrorSeen; } Context{First, &Mine, 0, 1};
    // The creating thread's own last error, which the new thread must not inherit.
    SetLastError(ERROR_INVALID_PARAMETER);
    HANDLE Thread = CreateThread(nullptr, 0, [](LPVOID Parameter) -> DWORD {
        FContext* Context = static_cast<FContext*>(Parameter);
        Context->LastErrorSeen = GetLastError();
        Context->Seen = TlsGetValue(Context->Slot);
        TlsSetValue(Context->Slot, &Context->Theirs);
        return TlsGetValue(Context->Slot) == &Context->Theirs ? 1 : 0;
    }, &Context, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(Thread, MustSucceedMs), WAIT_OBJECT_0);
    DWORD ExitCode = 0;
    GetExitCodeThread(Thread, &ExitCode);
    CloseHandle(Thread);
    EXPECT_EQ(ExitCode, 1u);
    EXPECT_EQ(Context.Seen, nullptr);         // a new thread starts empty
    EXPECT_EQ(Context.LastErrorSeen, ERROR_SUCCESS); // and with its own last error
    // CreateThread, the wait, GetExitCodeThread and CloseHandle all succeeded without touching
    // this thread's last error.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(TlsGetValue(First), &Mine);     // untouched by the other thread

    ASSERT_TRUE(TlsFree(First));
    // A slot freed and allocated again reads null, even though First held &Mine on this thread.
    const DWORD Reused = TlsAlloc();
    ASSERT_NE(Reused, TLS_OUT_OF_INDEXES);
    EXPECT_EQ(TlsGetValue(Reused), nullptr);
    EXPECT_TRUE(TlsFree(Reused));
    EXPECT_TRUE(TlsFree(Second));
    // TLS_OUT_OF_INDEXES is no slot, so freeing or setting it fails.
    EXPECT_FALSE(TlsFree(TLS_OUT_OF_INDEXES));
    EXPECT_FALSE(TlsSetValue(TLS_OUT_OF_INDEXES, &Mine));
}

TEST(Win32Tls, FreedSlotsReadEmptyOnEveryThreadWhateverTheirNumber)
{
    // More slots than the fixed per-thread table holds, so both kinds of slot take part.
    constexpr int NumSlots = 72;
    std::vector<DWORD> Slots;
    for (int Index = 0; Index < NumSlots; ++Index)
    {
        Slots.push_back(TlsAlloc());
        ASSERT_NE(Slots.back(), TLS_OUT_OF_INDEXES);
    }
    EXPECT_GE(*std::max_element(Slots.begin(), Slots.end()), 64u);

    struct FContext
    {
        std::vector<DWORD>* Slots;
        // One distinct address per slot for the other thread to store.
        std::vector<int> Values;
        HANDLE Stored;
        HANDLE Go;
        int Foreign = 0; // slots that held another thread's value
        int Kept = 0;    // values that survived their slot's release
    } Context{&Slots, std::vector<int>(NumSlots), CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    FEventCloser CloseStored(Context.Stored);
    FEventCloser CloseGo(Context.Go);
    HANDLE Thread = CreateThread(nullptr, 0, [](LPVOID Parameter) -> DWORD {
        FContext* Context = static_cast<FContext*>(Parameter);
        for (int Index = 0; Index < NumSlots; ++Index)
        {
            // A new thread must read null in every slot, even while this thread fills the same
            // slots.
            Context->Foreign += TlsGetValue((*Context->Slots)[Index]) != nullptr;
            TlsSetValue((*Context->Slots)[Index], &Context->Values[Index]);
        }
        SetEvent(Context->Stored);
        // Meanwhile the slots are freed and allocated again (mostly the same numbers).
        WaitForSingleObject(Context->Go, INFINITE);
        for (int Index = 0; Index < NumSlots; ++Index)
        {
            Context->Kept += TlsGetValue((*Context->Slots)[Index]) != nullptr;
        }
        return 0;
    }, &Context, 0, nullptr);
    ASSERT_NE(Thread, nullptr);

    std::vector<int> Mine(NumSlots);
    for (int Index = 0; Index < NumSlots; ++Index)
    {
        ASSERT_TRUE(TlsSetValue(Slots[Index], &Mine[Index]));
    }
    // Once the other thread has stored its values, this thread still reads its own.
    ASSERT_EQ(WaitForSingleObject(Context.Stored, MustSucceedMs), WAIT_OBJECT_0);
    for (int Index = 0; Index < NumSlots; ++Index)
    {
        EXPECT_EQ(TlsGetValue(Slots[Index]), &Mine[Index]) << Slots[Index];
    }

    // Every slot is freed while the other thread still holds values in them.
    for (const DWORD Slot : Slots)
    {
        ASSERT_TRUE(TlsFree(Slot));
        EXPECT_FALSE(TlsSetValue(Slot, &Mine[0])) << Slot; // no longer allocated
        EXPECT_FALSE(TlsFree(Slot)) << Slot;
    }
    for (DWORD& Slot : Slots)
    {
        Slot = TlsAlloc();
        ASSERT_NE(Slot, TLS_OUT_OF_INDEXES);
        // A newly allocated slot reads null here, whatever this thread stored under the same
        // number before.
        EXPECT_EQ(TlsGetValue(Slot), nullptr) << Slot;
    }
    SetEvent(Context.Go);
    ASSERT_EQ(WaitForSingleObject(Thread, MustSucceedMs), WAIT_OBJECT_0);
    CloseHandle(Thread);
    EXPECT_EQ(Context.Foreign, 0);
    // No slot held a value of another thread at the start, and freeing the slots cleared the other
    // thread's values too, even under reused numbers.
    EXPECT_EQ(Context.Kept, 0);
    for (const DWORD Slot : Slots)
    {
        EXPECT_TRUE(TlsFree(Slot));
    }
}

// ---------------------------------------------------------------- clocks

TEST(Win32Clock, CounterIsMonotonicAtTenMegahertz)
{
    LARGE_INTEGER Frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&Frequency));
    // 10 MHz: one tick is 100 ns.
    EXPECT_EQ(Frequency.QuadPart, 10000000);

    LARGE_INTEGER Previous;
    QueryPerformanceCounter(&Previous);
    EXPECT_GT(Previous.QuadPart, 0);
    // 100000 reads in a row never go backwards.
    for (int Index = 0; Index < 100000; ++Index)
    {
        LARGE_INTEGER Now;
        QueryPerformanceCounter(&Now);
        ASSERT_GE(Now.QuadPart, Previous.QuadPart);
        Previous = Now;
    }
    // The counter follows the monotonic clock in 100 ns units.
    timespec Monotonic;
    clock_gettime(CLOCK_MONOTONIC, &Monotonic);
    LARGE_INTEGER After;
    QueryPerformanceCounter(&After);
    // Monotonic time in 100 ns units: 5 s and 250 ns give 50000002. The clock is read before the
    // counter, so the counter may be ahead, but by less than a second.
    const std::int64_t Expected = static_cast<std::int64_t>(Monotonic.tv_sec) * 10000000 + Monotonic.tv_nsec / 100;
    EXPECT_GE(After.QuadPart, Expected);
    EXPECT_LT(After.QuadPart - Expected, 10000000);
}

TEST(Win32Clock, DatesAgreeWithTheSystemClock)
{
    FILETIME FileTime;
    GetSystemTimeAsFileTime(&FileTime);
    // Subtracting the FILETIME of the Unix epoch and dividing by 10^7 gives Unix seconds.
    const std::int64_t UnixFromFileTime = static_cast<std::int64_t>((FileTimeValue(FileTime) - 116444736000000000ull) / 10000000ull);
    const std::int64_t UnixNow = static_cast<std::int64_t>(time(nullptr));
    EXPECT_LE(std::llabs(UnixFromFileTime - UnixNow), 2);

    SYSTEMTIME Utc;
    GetSystemTime(&Utc);
    // timegm reads the fields as UTC and fills tm_wday, which must match wDayOfWeek.
    tm Parts = {};
    Parts.tm_year = Utc.wYear - 1900;
    Parts.tm_mon = Utc.wMonth - 1;
    Parts.tm_mday = Utc.wDay;
    Parts.tm_hour = Utc.wHour;
    Parts.tm_min = Utc.wMinute;
    Parts.tm_sec = Utc.wSecond;
    const time_t UtcSeconds = timegm(&Parts);
    EXPECT_LE(std::llabs(static_cast<long long>(UtcSeconds - time(nullptr))), 2);
    EXPECT_EQ(Parts.tm_wday, Utc.wDayOfWeek); // timegm fills the weekday
    EXPECT_LT(Utc.wMilliseconds, 1000);

    SYSTEMTIME Local;
    GetLocalTime(&Local);
    tm LocalParts = {};
    LocalParts.tm_year = Local.wYear - 1900;
    LocalParts.tm_mon = Local.wMonth - 1;
    LocalParts.tm_mday = Local.wDay;
    LocalParts.tm_hour = Local.wHour;
    LocalParts.tm_min = Local.wMinute;
    LocalParts.tm_sec = Local.wSecond;
    // -1 lets mktime decide whether daylight saving applies.
    LocalParts.tm_isdst = -1;
    EXPECT_LE(std::llabs(static_cast<long long>(mktime(&LocalParts) - time(nullptr))), 2);
}

TEST(Win32Clock, WallClockOverrideForTests)
{
    // The fields follow SYSTEMTIME order: year, month, day of week, day, hour, minute, second,
    // milliseconds.
    const SYSTEMTIME FixedLocal = {2015, 3, 4, 5, 9, 4, 7, 250};
    const SYSTEMTIME FixedUtc = {2001, 12, 1, 31, 23, 59, 58, 999};
    // The first argument overrides local time and the second UTC; nullptr leaves that clock real.
    CompatWin32_OverrideWallClock(&FixedLocal, nullptr);
    SYSTEMTIME Read;
    GetLocalTime(&Read);
    // Returned byte for byte as given.
    EXPECT_EQ(std::memcmp(&Read, &FixedLocal, sizeof(Read)), 0);
    GetSystemTime(&Read);
    EXPECT_NE(Read.wYear, 2015); // the other clock stays real

    CompatWin32_OverrideWallClock(nullptr, &FixedUtc);
    GetSystemTime(&Read);
    EXPECT_EQ(std::memcmp(&Read, &FixedUtc, sizeof(Read)), 0);
    GetLocalTime(&Read);
    EXPECT_NE(Read.wYear, 2015);

    // With both nullptr, both clocks are real again.
    CompatWin32_OverrideWallClock(nullptr, nullptr);
    GetSystemTime(&Read);
    EXPECT_NE(Read.wYear, 2001);
}

TEST(Win32Clock, ProcessTimesArePlausible)
{
    // Burn some CPU so the user time is non-zero.
    volatile std::uint64_t Sink = 0;
    // 20 million iterations; the volatile sink keeps the loop from being optimised away.
    for (std::uint64_t Index = 0; Index < 20000000; ++Index)
    {
        Sink = Sink + Index * Index;
    }
    FILETIME Creation, Exit, Kernel, User, Now;
    ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &Creation, &Exit, &Kernel, &User));
    GetSystemTimeAsFileTime(&Now);
    EXPECT_EQ(FileTimeValue(Exit), 0u);
    EXPECT_GT(FileTimeValue(User), 0u);
    // Created before now (clock-tick rounding allowed), and not long before.
    EXPECT_LE(FileTimeValue(Creation), FileTimeValue(Now) + 200000);
    // 3600 times 10^7 units make one hour.
    EXPECT_LT(FileTimeValue(Now) - FileTimeValue(Creation), 3600ull * 10000000ull);
    // CPU time cannot exceed the time since creation times the processor count.
    SYSTEM_INFO Info;
    GetSystemInfo(&Info);
    // Kernel plus user time cannot exceed the elapsed time times the processor count, with the
    // same 20 ms of slack.
    EXPECT_LE(FileTimeValue(User) + FileTimeValue(Kernel), (FileTimeValue(Now) - FileTimeValue(Creation) + 200000) * Info.dwNumberOfProcessors);

    // A null process handle is refused.
    EXPECT_FALSE(GetProcessTimes(nullptr, &Creation, &Exit, &Kernel, &User));
}

// ---------------------------------------------------------------- system and memory status

TEST(Win32SystemStatus, SystemInfoAndMemoryStatus)
{
    SYSTEM_INFO Info;
    GetSystemInfo(&Info);
    EXPECT_EQ(Info.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(Info.dwNumberOfProcessors, static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)));
    // The same 64 KiB granularity that VirtualAlloc aligns regions to.
    EXPECT_EQ(Info.dwAllocationGranularity, 65536u);
    EXPECT_LT(Info.lpMinimumApplicationAddress, Info.lpMaximumApplicationAddress);

    MEMORYSTATUSEX Status = {};
    // dwLength must hold the structure size; zero is refused.
    EXPECT_FALSE(GlobalMemoryStatusEx(&Status)); // dwLength not set
    Status.dwLength = sizeof(Status);
    ASSERT_TRUE(GlobalMemoryStatusEx(&Status));
    EXPECT_GT(Status.ullTotalPhys, 64ull << 20);
    EXPECT_GT(Status.ullAvailPhys, 0u);
    EXPECT_LE(Status.ullAvailPhys, Status.ullTotalPhys);
    EXPECT_LE(Status.dwMemoryLoad, 100u);
    // The total page file covers at least the physical memory.
    EXPECT_GE(Status.ullTotalPageFile, Status.ullTotalPhys);
    EXPECT_GT(Status.ullTotalVirtual, 0u);
    EXPECT_LT(Status.ullAvailVirtual, Status.ullTotalVirtual);

    PERFORMANCE_INFORMATION Performance = {};
    // A size one byte short of the structure is refused.
    EXPECT_FALSE(GetPerformanceInfo(&Performance, sizeof(Performance) - 1));
    ASSERT_TRUE(GetPerformanceInfo(&Performance, sizeof(Performance)));
    EXPECT_EQ(Performance.PageSize, static_cast<SIZE_T>(sysconf(_SC_PAGESIZE)));
    // The physical total is given in pages: bytes divided by page size.
    EXPECT_EQ(Performance.PhysicalTotal, Status.ullTotalPhys / Performance.PageSize);
    EXPECT_GT(Performance.CommitTotal, 0u);
    EXPECT_GE(Performance.ProcessCount, 1u);
    EXPECT_GE(Performance.ThreadCount, Performance.ProcessCount);
}

TEST(Win32SystemStatus, ProcessMemoryFollowsTouchedPages)
{
    PROCESS_MEMORY_COUNTERS Before = {};
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &Before, sizeof(Before)));
    EXPECT_GT(Before.WorkingSetSize, 0u);
    EXPECT_GE(Before.PeakWorkingSetSize, Before.WorkingSetSize);
    EXPECT_GE(Before.PagefileUsage, Before.WorkingSetSize);
    EXPECT_GE(Before.PeakPagefileUsage, Before.PagefileUsage);

    // 64 MiB.
    const std::size_t Size = 64u << 20;
    unsigned char* Memory = static_cast<unsigned char*>(VirtualAlloc(nullptr, Size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(Memory, nullptr);
    // Writing every byte touches every page, so all of them count in the working set.
    std::memset(Memory, 1, Size);
    PROCESS_MEMORY_COUNTERS During = {};
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &During, sizeof(During)));
    // At least half of the 64 MiB, 32 MiB, must show up in both the working set and the commit.
    EXPECT_GE(During.WorkingSetSize, Before.WorkingSetSize + Size / 2);
    EXPECT_GE(During.PagefileUsage, Before.PagefileUsage + Size / 2);

    ASSERT_TRUE(VirtualFree(Memory, 0, MEM_RELEASE));
    PROCESS_MEMORY_COUNTERS After = {};
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &After, sizeof(After)));
    // Releasing the region lowers the commit by at least 32 MiB.
    EXPECT_LE(After.PagefileUsage + Size / 2, During.PagefileUsage);
    // The peak still counts the touched pages after they are gone.
    EXPECT_GE(After.PeakWorkingSetSize, Before.WorkingSetSize + Size / 2);

    EXPECT_FALSE(GetProcessMemoryInfo(nullptr, &After, sizeof(After)));
    // A cb of 4 is smaller than the structure and is refused.
    EXPECT_FALSE(GetProcessMemoryInfo(GetCurrentProcess(), &After, 4));
}
