#include "Session_Finder/Pass_Clock.h"

#include "Win32Kernel.h"

namespace
{
    // Never destroyed: a worker stopped while the process exits still asks for it.
    Pass_Clock& Sleeping_Clock()
    {
        static Pass_Clock* const Clock = new Pass_Clock();
        return *Clock;
    }

    std::atomic<Pass_Clock*> GPass_Clock{nullptr};
}

void Pass_Clock::Between_Passes(Session_Worker, const std::atomic<bool>&)
{
    Sleep(100);
}

Pass_Clock& Get_Pass_Clock()
{
    Pass_Clock* Clock = GPass_Clock.load(std::memory_order_acquire);
    return Clock != nullptr ? *Clock : Sleeping_Clock();
}

void Set_Pass_Clock(Pass_Clock* Clock)
{
    GPass_Clock.store(Clock, std::memory_order_release);
}
