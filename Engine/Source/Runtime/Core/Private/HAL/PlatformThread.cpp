/*
 * Makes and starts thread objects. While multithreading is allowed, Create uses the test override
 * when one is set, or else the platform thread. Otherwise it makes an inline thread, but only for
 * bodies that have a tick interface. The override is kept in an atomic and set or cleared through
 * FThreadFactoryOverride.
 */
#include "HAL/PlatformThread.h"
#include "HAL/InlineThread.h"
#include "HAL/PlatformProcess.h"
#include "HAL/ThreadBody.h"
#include "HAL/ThreadFactoryOverride.h"

#include <atomic>

namespace
{
    // Atomic, so the override can be set on one thread and read by Create on another.
    std::atomic<FThreadFactoryOverride::FMakeThread> GMakeThreadOverride{nullptr};
}

void FThreadFactoryOverride::Set(FMakeThread MakeThread)
{
    GMakeThreadOverride.store(MakeThread);
}

FThreadFactoryOverride::FMakeThread FThreadFactoryOverride::Get()
{
    return GMakeThreadOverride.load();
}

FPlatformThread::~FPlatformThread()
{
    // Listeners on DestroyedDelegate run whenever the thread object is deleted, including the
    // failed-start path in Create.
    DestroyedDelegate.Broadcast();
}

FPlatformThread* FPlatformThread::Create(FThreadBody* Body, const TCHAR* Name, uint32 StackSize, EThreadPriority Priority, uint64 AffinityMask)
{
    FPlatformThread* Thread = nullptr;
    if (FPlatformProcess::IsMultithreadingAllowed())
    {
        const FThreadFactoryOverride::FMakeThread MakeThread = FThreadFactoryOverride::Get();
        Thread = MakeThread != nullptr ? MakeThread() : FPlatformProcess::CreateThread();
    }
    else if (Body->GetTickInterface() != nullptr)
    {
        // Without multithreading, a body with no tick interface gets no thread, and Create returns
        // nullptr.
        Thread = new FInlineThread();
    }
    if (Thread == nullptr)
    {
        return nullptr;
    }

    if (!Thread->Start(Body, Name, StackSize, Priority, AffinityMask))
    {
        // Deleting the object runs its destructor, so its destroyed listeners fire here too.
        delete Thread;
        return nullptr;
    }
    // A started thread has entered itself in the thread directory before its body ran.
    return Thread;
}
