#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "HAL/ThreadWaitTally.h"
#include "HAL/InlineEvent.h"
#include "Misc/CommandLine.h"
#include "Misc/Parser.h"
#include "Windows/WindowsEvent.h"
#include "Windows/WindowsThread.h"
#include "Win32Kernel.h"

#include <atomic>

namespace
{
    // -1 until decided, then 0 (no threads) or 1.
    std::atomic<int32> GMultithreadingAllowed{-1};
}

FPlatformThread* FWindowsPlatformProcess::CreateThread()
{
    return new FWindowsThread();
}

bool FWindowsPlatformProcess::IsMultithreadingAllowed()
{
    const int32 Decided = GMultithreadingAllowed.load(std::memory_order_acquire);
    if (Decided >= 0)
    {
        return Decided != 0;
    }
    // Before the command line is stored no switch can be on it: answer yes but decide later,
    // so that an early event does not fix the choice before the switch can be read.
    if (!FCommandLine::IsInitialized())
    {
        return true;
    }
    int32 Expected = -1;
    GMultithreadingAllowed.compare_exchange_strong(Expected, FParser::Param(FCommandLine::Get(), TEXT("nothreading")) ? 0 : 1);
    return GMultithreadingAllowed.load(std::memory_order_acquire) != 0;
}

FEvent* FWindowsPlatformProcess::CreateSynchEvent(bool bIsManualReset)
{
    FEvent* Event = IsMultithreadingAllowed() ? static_cast<FEvent*>(new FWindowsEvent()) : static_cast<FEvent*>(new FInlineEvent());
    if (!Event->Create(bIsManualReset))
    {
        delete Event;
        return nullptr;
    }
    return Event;
}

void FWindowsPlatformProcess::SleepSeconds(float Seconds)
{
    const uint32 StartCycles = FPlatformTime::Cycles();
    // Out-of-range times are clamped: a negative one would otherwise convert to an endless
    // wait.
    const double Milliseconds = static_cast<double>(Seconds) * 1000.0;
    ::Sleep(Milliseconds <= 0.0 ? 0 : Milliseconds >= static_cast<double>(INFINITE - 1) ? INFINITE - 1 : static_cast<DWORD>(Milliseconds));
    FThreadWaitTally::AddToCallingThread(FPlatformTime::Cycles() - StartCycles);
}

void FWindowsPlatformProcess::SleepForever()
{
    ::Sleep(INFINITE);
}
