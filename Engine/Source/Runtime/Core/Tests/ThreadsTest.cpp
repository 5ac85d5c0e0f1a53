// Threads, events, critical sections and the wait tally. Ordering between threads is
// always established with events; no test sleeps to let another thread get ahead.
#include "CoreTestHelpers.h"
#include "HAL/CriticalSection.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformThread.h"
#include "HAL/PlatformTime.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadBody.h"
#include "HAL/ThreadWaitTally.h"
#include "Win32Kernel.h"
// Private: the inline event's flags and the OS thread's exit code are not public.
#include "HAL/InlineEvent.h"
#include "Windows/WindowsThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sched.h>

// Reads the OS exit code of a started thread by casting the FPlatformThread from CreateThread to
// FWindowsThread and passing its Thread handle to GetExitCodeThread.
struct FWindowsThreadTestAccess
{
    static DWORD ExitCode(FPlatformThread* Thread)
    {
        // Code starts at a value no test expects, so a call that leaves it unwritten cannot pass
        // as the 42 or 1 the tests check for.
        DWORD Code = 0xDEAD;
        GetExitCodeThread(static_cast<FWindowsThread*>(Thread)->Thread, &Code);
        return Code;
    }
};

namespace
{
    // Bound for waits that are expected to succeed: 20 seconds, so a hang shows up as a failed
    // expectation instead of blocking the run forever.
    constexpr uint32 MustSucceedMs = 20000;

    // Lets std::unique_ptr free an event from CreateSynchEvent with plain delete when the owning
    // test scope ends.
    struct FEventDeleter
    {
        void operator()(FEvent* Event) const { delete Event; }
    };
    typedef std::unique_ptr<FEvent, FEventDeleter> FEventPtr;

    FEventPtr MakeEvent(bool bManualReset)
    {
        FEvent* Event = FPlatformProcess::CreateSynchEvent(bManualReset);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_NE(Event, nullptr);
        return FEventPtr(Event);
    }

    // The name the system shows for one of our threads.
    std::string OsThreadName(uint32 ThreadId)
    {
        // Reads /proc/self/task/<id>/comm. The kernel keeps at most 15 characters of a thread
        // name, which is why a long name like "AsyncIOSystemWorker" comes back as
        // "AsyncIOSystemWo".
        char Path[64];
        std::snprintf(Path, sizeof(Path), "/proc/self/task/%u/comm", ThreadId);
        FILE* File = std::fopen(Path, "r");
        if (File == nullptr)
        {
            // A thread whose entry is gone yields a name no test expects, so the comparison fails
            // instead of matching an empty string.
            return "<gone>";
        }
        char Name[32] = {};
        if (std::fgets(Name, sizeof(Name), File) == nullptr)
        {
            Name[0] = '\0';
        }
        std::fclose(File);
        // comm ends in a newline; strcspn finds it, or the terminator if there is none, and the
        // name is cut there.
        Name[std::strcspn(Name, "\n")] = '\0';
        return Name;
    }

    // Returns the one-letter scheduler state from /proc stat, or '?' when it cannot be read.
    char OsThreadState(uint32 ThreadId)
    {
        char Path[64];
        std::snprintf(Path, sizeof(Path), "/proc/self/task/%u/stat", ThreadId);
        FILE* File = std::fopen(Path, "r");
        if (File == nullptr)
        {
            return '?';
        }
        char Text[512] = {};
        // At most 511 bytes are read so the terminator always fits; the state sits near the start,
        // so a shorter read still holds it.
        const size_t Read = std::fread(Text, 1, sizeof(Text) - 1, File);
        std::fclose(File);
        Text[Read] = '\0';
        // The command name in parentheses may itself contain ')' or spaces, so the state is taken
        // after the last ')'. For "1234 (Spinner) S 1 ..." this yields 'S'.
        const char* Close = std::strrchr(Text, ')');
        return Close != nullptr && Close[1] == ' ' ? Close[2] : '?';
    }

    // A body whose Run waits until it is released or stopped, and that records what ran.
    class FRecordingBody : public FThreadBody
    {
    public:
        // bInitResult and RunResult are plain because they are only set before Start. The atomics
        // are written on the new thread and read on the test thread.
        bool bInitResult = true;
        std::atomic<bool> bInitRan{false};
        std::atomic<bool> bRunRan{false};
        std::atomic<bool> bRunFinished{false};
        std::atomic<bool> bExitRan{false};
        std::atomic<int> StopCalls{0};
        std::atomic<uint32> InitThreadId{0};
        std::atomic<int> InitCpuCount{0};
        uint32 RunResult = 42;
        // Release is manual-reset, so a trigger that comes before Run waits, or a second trigger
        // from Stop, still lets Run return. Exited stays set, so a test can wait on it after Exit
        // has already run.
        FEventPtr Release = MakeEvent(true);
        FEventPtr Exited = MakeEvent(true);

        bool Init() override
        {
            InitThreadId = FPlatformTLS::GetCurrentThreadId();
            cpu_set_t Cpus;
            // Passing 0 queries the calling thread. This counts the CPUs the new thread may use
            // while Init runs; the affinity test relies on the mask being in effect at that point.
            sched_getaffinity(0, sizeof(Cpus), &Cpus);
            InitCpuCount = CPU_COUNT(&Cpus);
            bInitRan = true;
            return bInitResult;
        }

        uint32 Run() override
        {
            bRunRan = true;
            // Run blocks until the test or Stop triggers Release, so the thread stays alive while
            // Start's results are checked.
            Release->Wait();
            bRunFinished = true;
            return RunResult;
        }

        void Stop() override
        {
            // Counting calls lets the tests tell whether Kill and delete each called Stop, and how
            // often.
            ++StopCalls;
            Release->Trigger();
        }

        void Exit() override
        {
            bExitRan = true;
            Exited->Trigger();
        }
    };
}

TEST(Threads, StartReturnsAfterInitAndKeepsTheName)
{
    struct FCase { const TCHAR* Name; const TCHAR* ExpectedName; const char* OsName; };
    // The nullptr case checks the name used when none is given. The third case shows the OS name
    // truncated to 15 characters while GetName keeps the full name.
    const FCase Cases[] = {
        {TEXT("Worker"), TEXT("Worker"), "Worker"},
        {nullptr, TEXT("Unnamed VT4"), "Unnamed VT4"},
        {TEXT("AsyncIOSystemWorker"), TEXT("AsyncIOSystemWorker"), "AsyncIOSystemWo"},
    };
    for (const FCase& Case : Cases)
    {
        FRecordingBody Body;
        FPlatformThread* Thread = FPlatformProcess::CreateThread();
        ASSERT_TRUE(Thread->Start(&Body, Case.Name, 128 * 1024));
        // Init has completed on the new thread before Start returned.
        EXPECT_TRUE(Body.bInitRan.load());
        // The id Init saw on the new thread must equal GetId, and it must differ from the test
        // thread's id.
        EXPECT_EQ(Thread->GetId(), Body.InitThreadId.load());
        EXPECT_NE(Thread->GetId(), FPlatformTLS::GetCurrentThreadId());
        EXPECT_TEXT_EQ(Thread->GetName(), Case.ExpectedName);
        EXPECT_EQ(OsThreadName(Thread->GetId()), Case.OsName);

        // Run then returns RunResult, 42, which becomes the OS exit code checked below.
        Body.Release->Trigger();
        Thread->WaitUntilDone();
        EXPECT_TRUE(Body.bExitRan.load());
        EXPECT_EQ(FWindowsThreadTestAccess::ExitCode(Thread), 42u);
        // WaitUntilDone does not call Stop, so the count is still 0 before the delete.
        EXPECT_EQ(Body.StopCalls.load(), 0);
        delete Thread; // the handle is still held: Stop, then the (finished) wait
        EXPECT_EQ(Body.StopCalls.load(), 1);
    }
}

TEST(Threads, FailedInitEndsTheThreadWithExitCodeOne)
{
    FRecordingBody Body;
    // With Init returning false, neither Run nor Exit runs, yet Start still reports success; only
    // the exit code shows the failure.
    Body.bInitResult = false;
    FPlatformThread* Thread = FPlatformProcess::CreateThread();
    ASSERT_TRUE(Thread->Start(&Body, TEXT("FailingInit")));
    Thread->WaitUntilDone();
    EXPECT_TRUE(Body.bInitRan.load());
    EXPECT_FALSE(Body.bRunRan.load());
    EXPECT_FALSE(Body.bExitRan.load());
    EXPECT_EQ(FWindowsThreadTestAccess::ExitCode(Thread), 1u);
    delete Thread;
}

TEST(Threads, KillStopsTheBodyAndDestructionBroadcasts)
{
    // Kill with wait: Stop, then the thread has finished when Kill returns.
    {
        FRecordingBody Body;
        FPlatformThread* Thread = FPlatformProcess::CreateThread();
        ASSERT_TRUE(Thread->Start(&Body, TEXT("KillWait")));
        // Kill(true) calls Stop, which triggers Release, and then waits. So Run has returned and
        // Exit has run by the time Kill returns.
        EXPECT_TRUE(Thread->Kill(true));
        EXPECT_EQ(Body.StopCalls.load(), 1);
        EXPECT_TRUE(Body.bRunFinished.load());
        EXPECT_TRUE(Body.bExitRan.load());
        delete Thread; // no handle left: no second Stop
        EXPECT_EQ(Body.StopCalls.load(), 1);
    }
    // Kill without wait: the OS thread finishes on its own.
    {
        FRecordingBody Body;
        FPlatformThread* Thread = FPlatformProcess::CreateThread();
        ASSERT_TRUE(Thread->Start(&Body, TEXT("KillNoWait")));
        // Kill(false) returns after calling Stop. The test then synchronizes on Exited, bounded by
        // MustSucceedMs, rather than on the thread.
        EXPECT_TRUE(Thread->Kill(false));
        EXPECT_EQ(Body.StopCalls.load(), 1);
        EXPECT_TRUE(Body.Exited->Wait(MustSucceedMs));
        delete Thread;
    }
    // Destroying a running thread stops the body, waits, then broadcasts.
    {
        FRecordingBody Body;
        FPlatformThread* Thread = FPlatformProcess::CreateThread();
        ASSERT_TRUE(Thread->Start(&Body, TEXT("Destroyed")));
        bool bBroadcast = false;
        bool bExitedBeforeBroadcast = false;
        // The lambda captures by reference and records whether Exit had already run when the
        // broadcast fired. This proves the order stop, wait, broadcast inside delete.
        Thread->OnDestroyed().AddLambda([&] {
            bBroadcast = true;
            bExitedBeforeBroadcast = Body.bExitRan.load();
        });
        delete Thread;
        EXPECT_EQ(Body.StopCalls.load(), 1);
        EXPECT_TRUE(bBroadcast);
        EXPECT_TRUE(bExitedBeforeBroadcast);
    }
}

namespace
{
    // Reports the OS priority of its own thread on request. Init may change that priority
    // behind the thread object's back, to show whether Start then touches it.
    class FPriorityProbeBody : public FThreadBody
    {
    public:
        // THREAD_PRIORITY_ERROR_RETURN serves as the "nothing set yet" value for both the Init
        // override and the last reading.
        int PriorityToSetInInit = THREAD_PRIORITY_ERROR_RETURN;
        // Both events are auto-reset, so each Probe trigger yields exactly one reading and each
        // Probed trigger answers exactly one Read.
        FEventPtr Probe = MakeEvent(false);
        FEventPtr Probed = MakeEvent(false);
        std::atomic<bool> bStop{false};
        std::atomic<bool> bOverrideNext{false};
        std::atomic<int> SeenPriority{THREAD_PRIORITY_ERROR_RETURN};

        bool Init() override
        {
            if (PriorityToSetInInit != THREAD_PRIORITY_ERROR_RETURN)
            {
                // Sets the OS priority directly, without going through the thread object, so the
                // object still holds the priority it was started with.
                SetThreadPriority(GetCurrentThread(), PriorityToSetInInit);
            }
            return true;
        }

        uint32 Run() override
        {
            for (;;)
            {
                Probe->Wait();
                // bStop is checked before anything else, so the Probe trigger from Stop ends Run
                // with 0 instead of taking a reading.
                if (bStop)
                {
                    return 0;
                }
                // exchange clears the flag, so the override applies to this round only.
                if (bOverrideNext.exchange(false))
                {
                    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
                }
                // The priority is read on the thread itself, so the value is what the OS holds,
                // not what the thread object has stored.
                SeenPriority = GetThreadPriority(GetCurrentThread());
                Probed->Trigger();
            }
        }

        void Stop() override
        {
            bStop = true;
            Probe->Trigger();
        }

        int Read(bool bOverrideFirst = false)
        {
            // The flag is stored before the trigger, so the body sees it in the round that this
            // trigger starts.
            bOverrideNext = bOverrideFirst;
            Probe->Trigger();
            EXPECT_TRUE(Probed->Wait(MustSucceedMs));
            return SeenPriority.load();
        }
    };
}

TEST(Threads, PriorityChangesOnlyWhenDifferent)
{
    // Started at below normal: applied after Init.
    {
        FPriorityProbeBody Body;
        FPlatformThread* Thread = FPlatformProcess::CreateThread();
        ASSERT_TRUE(Thread->Start(&Body, TEXT("PriorityBelow"), 0, EThreadPriority::BelowNormal));
        // BelowNormal differs from the object's initial priority, so Start applies it after Init.
        EXPECT_EQ(Body.Read(), THREAD_PRIORITY_BELOW_NORMAL);
        Thread->Kill(true);
        delete Thread;
    }
    // Started at normal, the object's initial priority: Start makes no OS call, so the
    // priority Init set stays.
    FPriorityProbeBody Body;
    Body.PriorityToSetInInit = THREAD_PRIORITY_ABOVE_NORMAL;
    FPlatformThread* Thread = FPlatformProcess::CreateThread();
    ASSERT_TRUE(Thread->Start(&Body, TEXT("PriorityProbe"), 0, EThreadPriority::Normal));
    // Normal equals the initial priority, so Start makes no OS call and the above-normal value
    // Init set remains.
    EXPECT_EQ(Body.Read(), THREAD_PRIORITY_ABOVE_NORMAL);

    struct FStep { EThreadPriority Priority; bool bOverrideFirst; int Expected; };
    // Trace of the fourth step: the previous step left the object at 7 and the OS at normal.
    // Read(true) raises the OS to above normal. SetPriority(7) matches the stored value, so no
    // call is made and the reading is still above normal.
    const FStep Steps[] = {
        {EThreadPriority::BelowNormal, false, THREAD_PRIORITY_BELOW_NORMAL},
        {EThreadPriority::AboveNormal, false, THREAD_PRIORITY_ABOVE_NORMAL},
        {static_cast<EThreadPriority>(7), false, THREAD_PRIORITY_NORMAL}, // unknown: normal
        {static_cast<EThreadPriority>(7), true, THREAD_PRIORITY_ABOVE_NORMAL}, // unchanged: no call
        {EThreadPriority::Normal, false, THREAD_PRIORITY_NORMAL},
        {EThreadPriority::Normal, true, THREAD_PRIORITY_ABOVE_NORMAL}, // unchanged: no call
    };
    for (const FStep& Step : Steps)
    {
        // With bOverrideFirst the body sets "above normal" itself before the change.
        if (Step.bOverrideFirst)
        {
            Body.Read(true);
        }
        Thread->SetPriority(Step.Priority);
        // The priority and the override flag are streamed into the failure message to identify the
        // failing step.
        EXPECT_EQ(Body.Read(), Step.Expected) << static_cast<int>(Step.Priority) << " " << Step.bOverrideFirst;
    }
    // Kill calls Stop, which sets bStop and triggers Probe so Run returns.
    Thread->Kill(true);
    delete Thread;
}

TEST(Threads, AffinityMaskAppliesItsLowHalfUnlessAllOnes)
{
    cpu_set_t Allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof(Allowed), &Allowed), 0);
    const int AllowedCount = CPU_COUNT(&Allowed);
    int FirstCpu = 0;
    // Only the low 32 bits of a mask are applied, so the test needs an allowed CPU below 32 and
    // stops if there is none.
    while (FirstCpu < 32 && !CPU_ISSET(FirstCpu, &Allowed))
    {
        ++FirstCpu;
    }
    ASSERT_LT(FirstCpu, 32);

    struct FCase { uint64 Mask; int ExpectedCpuCount; };
    const FCase Cases[] = {
        {0xFFFFFFFFFFFFFFFFull, AllowedCount},
        {uint64(1) << FirstCpu, 1},
        // Only the low half is applied: these upper bits are dropped.
        {(uint64(1) << FirstCpu) | 0xF00000000ull, 1},
        // A low half of 0 is refused by the OS; the thread keeps its affinity.
        {0xFFFFFFFF00000000ull, AllowedCount},
    };
    for (const FCase& Case : Cases)
    {
        FRecordingBody Body;
        FPlatformThread* Thread = FPlatformProcess::CreateThread();
        ASSERT_TRUE(Thread->Start(&Body, TEXT("Affinity"), 0, EThreadPriority::Normal, Case.Mask));
        // The count is measured inside Init, so it reflects the affinity as Start left it.
        EXPECT_EQ(Body.InitCpuCount.load(), Case.ExpectedCpuCount) << std::hex << Case.Mask;
        Thread->Kill(true);
        delete Thread;
    }
}

namespace
{
    class FSpinningBody : public FThreadBody
    {
    public:
        std::atomic<bool> bStop{false};
        std::atomic<uint64> Counter{0};

        uint32 Run() override
        {
            // Relaxed ordering is enough: only the counter's progress and the stop flag matter,
            // and no other data is published through them.
            while (!bStop.load(std::memory_order_relaxed))
            {
                Counter.fetch_add(1, std::memory_order_relaxed);
            }
            return 0;
        }

        void Stop() override { bStop = true; }
    };
}

TEST(Threads, SuspendParksTheThread)
{
    FSpinningBody Body;
    FPlatformThread* Thread = FPlatformProcess::CreateThread();
    ASSERT_TRUE(Thread->Start(&Body, TEXT("Spinner")));
    Thread->Suspend(true);
    // From here on the body runs no more: the counter stands still, and the thread soon
    // sleeps in the kernel.
    const uint64 Frozen = Body.Counter.load();
    // A parked thread reaches state 'S' (sleeping) only after the kernel schedules it off. The
    // loop yields up to 100000 times while waiting for that, and the expectation below reports the
    // final state.
    for (int Attempt = 0; Attempt < 100000 && OsThreadState(Thread->GetId()) != 'S'; ++Attempt)
    {
        sched_yield();
    }
    EXPECT_EQ(OsThreadState(Thread->GetId()), 'S');
    EXPECT_EQ(Body.Counter.load(), Frozen);
    Thread->Suspend(false);
    // The counter moving again shows that Suspend(false) resumed the body.
    while (Body.Counter.load() == Frozen)
    {
        sched_yield();
    }
    // Stop sets bStop, so the spinning loop ends and Kill can wait for it.
    Thread->Kill(true);
    delete Thread;
}

TEST(Events, WaitAndTimeOut)
{
    for (bool bManualReset : {false, true})
    {
        FEventPtr Event = MakeEvent(bManualReset);
        // Wait(0) only polls; Wait(5) times out after 5 ms without a trigger.
        EXPECT_FALSE(Event->Wait(0));
        EXPECT_FALSE(Event->Wait(5));
        Event->Trigger();
        EXPECT_TRUE(Event->Wait(0));
        // An auto-reset event is cleared by the first successful wait, while a manual-reset event
        // stays set until Reset.
        EXPECT_EQ(Event->Wait(0), bManualReset) << bManualReset; // auto reset: consumed
        Event->Reset();
        EXPECT_FALSE(Event->Wait(0));
    }
}

namespace
{
    class FTriggerBody : public FThreadBody
    {
    public:
        // Both events are owned by the test's FEventPtrs, which outlive the thread because the
        // test waits for it before they go out of scope.
        FEvent* Go = nullptr;
        FEvent* Target = nullptr;

        uint32 Run() override
        {
            Go->Wait();
            Target->Trigger();
            return 0;
        }
    };
}

TEST(Events, TriggerFromAnotherThreadReleasesAnEndlessWait)
{
    FEventPtr Go = MakeEvent(false);
    FEventPtr Target = MakeEvent(false);
    FTriggerBody Body;
    Body.Go = Go.get();
    Body.Target = Target.get();
    FPlatformThread* Thread = FPlatformProcess::CreateThread();
    ASSERT_TRUE(Thread->Start(&Body, TEXT("Trigger")));
    // Go is set even if the body has not reached its Wait yet, since an auto-reset event keeps a
    // trigger until a wait consumes it.
    Go->Trigger();
    // Wait with no time-out returns true once the worker triggers Target.
    EXPECT_TRUE(Target->Wait());
    Thread->WaitUntilDone();
    delete Thread;
}

TEST(Events, WaitsAndSleepsCountInTheThreadWaitTally)
{
    FThreadWaitTally* Tally = FThreadWaitTally::Get();
    ASSERT_NE(Tally, nullptr);
    // Get returns the same tally on each call from one thread, bound to that thread's id.
    EXPECT_EQ(Tally, FThreadWaitTally::Get());
    EXPECT_EQ(Tally->GetThreadId(), FPlatformTLS::GetCurrentThreadId());

    FEventPtr Event = MakeEvent(false);
    const uint32 Before = Tally->GetWaitedCycles();
    EXPECT_FALSE(Event->Wait(3, true)); // not counted
    EXPECT_EQ(Tally->GetWaitedCycles(), Before);
    EXPECT_FALSE(Event->Wait(3));
    const uint32 AfterWait = Tally->GetWaitedCycles();
    // A 3 ms time-out lasts at least 3 ms of counter ticks.
    EXPECT_GE(AfterWait - Before, static_cast<uint32>(0.003 / FPlatformTime::GetSecondsPerCycle()) - 1);

    // Sleeping counts toward the tally just as an event wait does.
    FPlatformProcess::SleepSeconds(0.002f);
    EXPECT_GE(Tally->GetWaitedCycles() - AfterWait, static_cast<uint32>(0.002 / FPlatformTime::GetSecondsPerCycle()) - 1);

    // Another thread has its own tally.
    struct FTallyBody : FThreadBody
    {
        // These fields are plain: they are read only after WaitUntilDone returns.
        FThreadWaitTally* Seen = nullptr;
        uint32 SeenId = 0;
        uint32 Run() override
        {
            Seen = FThreadWaitTally::Get();
            SeenId = Seen->GetThreadId();
            return 0;
        }
    } Body;
    FPlatformThread* Thread = FPlatformProcess::CreateThread();
    ASSERT_TRUE(Thread->Start(&Body, TEXT("Tally")));
    Thread->WaitUntilDone();
    EXPECT_NE(Body.Seen, Tally);
    EXPECT_EQ(Body.SeenId, Thread->GetId());
    delete Thread;
}

TEST(Events, InlineEventNeverBlocks)
{
    struct FCase { bool bManualReset; bool bTrigger; bool bTriggeredAfterWait; };
    const FCase Cases[] = {
        {true, true, true},
        {true, false, true},   // a manual-reset inline event is triggered by any wait
        {false, true, false},
        {false, false, false},
    };
    for (const FCase& Case : Cases)
    {
        FInlineEvent Event;
        ASSERT_TRUE(Event.Create(Case.bManualReset));
        EXPECT_EQ(Event.IsManualReset(), Case.bManualReset);
        EXPECT_FALSE(Event.IsTriggered());
        if (Case.bTrigger)
        {
            Event.Trigger();
            EXPECT_TRUE(Event.IsTriggered());
        }
        // The wait returns true even for an untriggered auto-reset event.
        EXPECT_TRUE(Event.Wait()); // no time-out: would hang if it blocked
        EXPECT_EQ(Event.IsTriggered(), Case.bTriggeredAfterWait) << Case.bManualReset << Case.bTrigger;
        // A zero time-out also succeeds in every case, including an auto-reset event that the
        // first wait has just cleared.
        EXPECT_TRUE(Event.Wait(0));
        Event.Reset();
        EXPECT_FALSE(Event.IsTriggered());
    }
}

namespace
{
    struct FSharedCounter
    {
        FCriticalSection Lock;
        uint64 Value = 0; // plain on purpose: the lock must protect it
    };

    class FIncrementBody : public FThreadBody
    {
    public:
        FSharedCounter* Counter = nullptr;

        uint32 Run() override
        {
            // Each round takes the lock twice on the same thread, so the lock must be re-entrant
            // or the thread would block on itself.
            for (int Index = 0; Index < 20000; ++Index)
            {
                FScopeLock Outer(&Counter->Lock);
                FScopeLock Inner(&Counter->Lock); // recursive
                ++Counter->Value;
            }
            return 0;
        }
    };

    class FTryLockBody : public FThreadBody
    {
    public:
        FCriticalSection* Lock = nullptr;
        std::atomic<bool> bGot{false};

        uint32 Run() override
        {
            // Succeeds only if no other thread holds the lock. The lock is released at once, so
            // the test thread's own lock calls are not affected.
            if (Lock->TryLock())
            {
                bGot = true;
                Lock->Unlock();
            }
            return 0;
        }
    };
}

TEST(CriticalSection, ExcludesOtherThreads)
{
    FSharedCounter Counter;
    FIncrementBody Bodies[4];
    FPlatformThread* Threads[4];
    for (int Index = 0; Index < 4; ++Index)
    {
        Bodies[Index].Counter = &Counter;
        Threads[Index] = FPlatformProcess::CreateThread();
        ASSERT_TRUE(Threads[Index]->Start(&Bodies[Index], TEXT("Increment")));
    }
    for (FPlatformThread* Thread : Threads)
    {
        Thread->WaitUntilDone();
        delete Thread;
    }
    // With four threads doing 20000 rounds each, exclusion must yield exactly 80000; unprotected
    // increments could lose updates.
    EXPECT_EQ(Counter.Value, 4u * 20000u);

    for (bool bHeld : {true, false})
    {
        if (bHeld)
        {
            // Held by the test thread, the lock is owned by another thread as far as the worker is
            // concerned, so re-entry does not apply and its TryLock must fail.
            Counter.Lock.Lock();
        }
        FTryLockBody Body;
        Body.Lock = &Counter.Lock;
        FPlatformThread* Thread = FPlatformProcess::CreateThread();
        ASSERT_TRUE(Thread->Start(&Body, TEXT("TryLock")));
        Thread->WaitUntilDone();
        delete Thread;
        EXPECT_EQ(Body.bGot.load(), !bHeld);
        if (bHeld)
        {
            // Unlocking only after the worker has finished keeps the lock held for its whole
            // TryLock attempt.
            Counter.Lock.Unlock();
        }
    }
}
