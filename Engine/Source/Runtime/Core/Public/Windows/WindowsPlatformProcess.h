// Process-level services: thread and event creation, sleeping.
#pragma once

#include "CoreTypes.h"

class FEvent;
class FString;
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

    // The directory of the running executable, '/'-separated and ending in '/'; computed
    // once (from /proc/self/exe).
    static const TCHAR* GetExecutableDir();
    // The user's documents folder ending in '/': "Documents/" under the user root when
    // VT_USER_ROOT is set, else $XDG_DOCUMENTS_DIR, else ~/Documents. Computed once.
    static const FString& GetUserDocumentsDir();
};
