// Process-level services: thread and event creation, sleeping.
#pragma once

#include "CoreTypes.h"

class FEvent;
class FPlatformThread;

struct FWindowsPlatformProcess
{
    // A new, not yet started thread object.
    static FPlatformThread* CreateThread();
    // A created event, or null when the OS could not make one.
    static FEvent* CreateSynchEvent(bool bIsManualReset = false);
    // Sleeps Seconds (whole milliseconds, truncated); the time counts in the calling
    // thread's wait tally.
    static void SleepSeconds(float Seconds);
    static void SleepForever();
};
