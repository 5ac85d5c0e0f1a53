#include "HAL/ThreadWaitTally.h"
#include "HAL/PlatformTLS.h"

FThreadWaitTally* FThreadWaitTally::Get()
{
    thread_local FThreadWaitTally Tally(FPlatformTLS::GetCurrentThreadId());
    return &Tally;
}
