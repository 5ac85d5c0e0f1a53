// Per-thread count of high-resolution counter ticks spent sleeping or waiting on events.
// Touched only by its own thread, so it needs no lock. It is a per-thread singleton: a thread
// made through FPlatformThread::Create loses its tally with its thread object.
#pragma once

#include "CoreTypes.h"
#include "HAL/PerThreadSingletons.h"

class FThreadWaitTally
{
public:
    // The calling thread's tally, made on first use; null when it could not be allocated.
    static FThreadWaitTally* Get();
    // Adds to the calling thread's tally, when it has one.
    static void AddToCallingThread(uint32 Cycles);

    uint32 GetThreadId() const { return ThreadId; }
    // Ticks waited so far (a 32-bit count that wraps).
    uint32 GetWaitedCycles() const { return WaitedCycles; }
    void AddWaitedCycles(uint32 Cycles) { WaitedCycles += Cycles; }

private:
    friend struct TPerThreadSingleton<FThreadWaitTally>;

    // Runs on the thread that asks, which becomes the owner.
    static FThreadWaitTally* Create();

    explicit FThreadWaitTally(uint32 InThreadId)
        : ThreadId(InThreadId)
    {
    }

    uint32 ThreadId;
    uint32 WaitedCycles = 0;
};
