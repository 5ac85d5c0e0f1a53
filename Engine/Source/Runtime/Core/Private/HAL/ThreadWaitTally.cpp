/*
 * Gives each thread its own tally of waited cycles, tagged with that thread's id and reached
 * through the per-thread singleton.
 */
#include "HAL/ThreadWaitTally.h"
#include "HAL/PlatformTLS.h"

#include <new>

FThreadWaitTally* FThreadWaitTally::Create()
{
    // Returns null on allocation failure, so AddToCallingThread then drops the cycles.
    return new (std::nothrow) FThreadWaitTally(FPlatformTLS::GetCurrentThreadId());
}

FThreadWaitTally* FThreadWaitTally::Get()
{
    return TPerThreadSingleton<FThreadWaitTally>::Get();
}

void FThreadWaitTally::AddToCallingThread(uint32 Cycles)
{
    if (FThreadWaitTally* Tally = Get())
    {
        Tally->AddWaitedCycles(Cycles);
    }
}
