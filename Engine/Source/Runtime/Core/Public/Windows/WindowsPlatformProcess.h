// Process-level services: thread and event creation, sleeping.
#pragma once

#include "CoreTypes.h"

class FEvent;
class FPlatformThread;

struct FWindowsPlatformProcess
{
    // A new, not yet started thread object.
    static FPlatformThread* CreateThread();
    // A created event, or null when none could be made. With multithreading off the event
    // never blocks.
    static FEvent* CreateSynchEvent(bool bIsManualReset = false);
    // False when the command line holds "nothreading". Decided on the first call made after
    // the command line is stored, and kept for the rest of the run.
    static bool IsMultithreadingAllowed();
    // Sleeps Seconds (whole milliseconds, truncated); the time counts in the calling
    // thread's wait tally.
    static void SleepSeconds(float Seconds);
    static void SleepForever();
};
