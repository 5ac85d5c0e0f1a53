// Replaces the OS thread objects that FPlatformThread::Create makes while multithreading is
// on, so that tests can drive the paths where a thread cannot be started.
#pragma once

class FPlatformThread;

struct FThreadFactoryOverride
{
    typedef FPlatformThread* (*FMakeThread)();

    // Null restores the platform's threads.
    static void Set(FMakeThread MakeThread);
    static FMakeThread Get();
};
