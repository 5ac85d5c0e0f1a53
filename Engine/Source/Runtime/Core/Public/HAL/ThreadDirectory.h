// The registry of every thread made through FPlatformThread::Create, by thread id. A thread
// enters itself before its body's Init runs; the thread object's destructor removes it. Its
// lock also serialises the binding of per-thread singletons to their thread objects.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "HAL/CriticalSection.h"

class FPlatformThread;

class FThreadDirectory
{
public:
    // The one registry, made on first use and destroyed at exit.
    static FThreadDirectory& Get();

    // Replaces the thread of an existing id or adds the pair.
    void Add(uint32 ThreadId, FPlatformThread* Thread);
    // Removes the entry of ThreadId when it still names Thread: an OS id reused by a newer
    // thread keeps the newer thread's entry.
    void Remove(uint32 ThreadId, FPlatformThread* Thread);
    // Null when no thread of that id is registered.
    FPlatformThread* Find(uint32 ThreadId);

    FCriticalSection& GetLock() { return Lock; }

private:
    FThreadDirectory() = default;

    TMap<uint32, FPlatformThread*> Threads;
    FCriticalSection Lock;
};
