/*
 * Wraps one Win32 event handle: Create must succeed before Trigger, Reset or Wait use it, and the
 * destructor closes the handle only if one was made.
 */
#include "Windows/WindowsEvent.h"
#include "HAL/PlatformTime.h"
#include "HAL/ThreadWaitTally.h"

FWindowsEvent::~FWindowsEvent()
{
    if (Event != nullptr)
    {
        CloseHandle(Event);
    }
}

bool FWindowsEvent::Create(bool bIsManualReset)
{
    Event = CreateEventW(nullptr, bIsManualReset ? TRUE : FALSE, FALSE, nullptr);
    return Event != nullptr;
}

void FWindowsEvent::Trigger()
{
    SetEvent(Event);
}

void FWindowsEvent::Reset()
{
    ResetEvent(Event);
}

bool FWindowsEvent::Wait(uint32 WaitTime, bool bIgnoreThreadIdleStats)
{
    const uint32 StartCycles = FPlatformTime::Cycles();
    // False on timeout as well as on failure; the blocked time is tallied either way.
    const bool bSignalled = WaitForSingleObject(Event, WaitTime) == WAIT_OBJECT_0;
    if (!bIgnoreThreadIdleStats)
    {
        FThreadWaitTally::AddToCallingThread(FPlatformTime::Cycles() - StartCycles);
    }
    return bSignalled;
}
