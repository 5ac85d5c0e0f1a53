#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "HAL/ThreadWaitTally.h"
#include "Windows/WindowsEvent.h"
#include "Windows/WindowsThread.h"
#include "Win32Kernel.h"

FPlatformThread* FWindowsPlatformProcess::CreateThread()
{
    return new FWindowsThread();
}

FEvent* FWindowsPlatformProcess::CreateSynchEvent(bool bIsManualReset)
{
    FEvent* Event = new FWindowsEvent();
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
    FThreadWaitTally::Get()->AddWaitedCycles(FPlatformTime::Cycles() - StartCycles);
}

void FWindowsPlatformProcess::SleepForever()
{
    ::Sleep(INFINITE);
}
