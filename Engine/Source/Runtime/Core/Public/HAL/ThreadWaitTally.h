// Per-thread count of high-resolution counter ticks spent sleeping or waiting on events.
// Touched only by its own thread, so it needs no lock.
#pragma once

#include "CoreTypes.h"

class FThreadWaitTally
{
public:
    // The calling thread's tally, made on first use.
    static FThreadWaitTally* Get();

    uint32 GetThreadId() const { return ThreadId; }
    // Ticks waited so far (a 32-bit count that wraps).
    uint32 GetWaitedCycles() const { return WaitedCycles; }
    void AddWaitedCycles(uint32 Cycles) { WaitedCycles += Cycles; }

private:
    explicit FThreadWaitTally(uint32 InThreadId)
        : ThreadId(InThreadId)
    {
    }

    uint32 ThreadId;
    uint32 WaitedCycles = 0;
};
