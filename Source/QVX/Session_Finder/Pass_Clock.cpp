#include "Session_Finder/Pass_Clock.h"

#include "Win32Kernel.h"

namespace
{
    Pass_Clock GSleeping_Clock;
    std::atomic<Pass_Clock*> GPass_Clock{&GSleeping_Clock};
}

void Pass_Clock::Between_Passes(Session_Worker, const std::atomic<bool>&)
{
    Sleep(100);
}

Pass_Clock& Get_Pass_Clock()
{
    return *GPass_Clock.load(std::memory_order_acquire);
}

void Set_Pass_Clock(Pass_Clock* Clock)
{
    GPass_Clock.store(Clock != nullptr ? Clock : &GSleeping_Clock, std::memory_order_release);
}
