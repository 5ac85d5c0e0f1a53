// A fixed set of worker threads running queued work items. Work goes straight to the most
// recently idled thread, else waits in a first-in first-out queue; a thread that finishes an
// item takes the next one under the pool's lock without going back to sleep. Every item
// submitted is either run once or discarded once.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "HAL/PlatformThread.h"
#include "HAL/ThreadBody.h"

#include <atomic>

class FCriticalSection;
class FEvent;
class FThreadPool;

class FPoolWork
{
public:
    // Runs the work on a pool thread.
    virtual void Execute() = 0;
    // The pool will never run this work (it is being destroyed).
    virtual void Discard() = 0;
    virtual ~FPoolWork() {}
};

// One worker of a pool: sleeps on its do-work event until the pool hands it an item, then
// keeps taking items from the pool until the queue is empty.
class FPoolThread final : public FThreadBody
{
public:
    FPoolThread() = default;

    uint32 Run() override;

    // Makes the thread, named "PoolThread %d" from a count of every pool thread ever made.
    // False when its event or its thread could not be made; nothing is left running then.
    bool Create(FThreadPool* InPool, uint32 StackSize = 32 * 1024, EThreadPriority Priority = EThreadPriority::Normal);
    // Tells the idle thread to end without waiting for it, so that several threads can end
    // side by side before Shutdown waits for each.
    void RequestShutdown();
    // Ends the thread and waits for it; the thread must be idle. True.
    bool Shutdown();
    // Gives the thread its next item and wakes it. Called by the pool under its lock.
    void HandOff(FPoolWork* Work);

private:
    FEvent* DoWorkEvent = nullptr;
    std::atomic<int32> TimeToDie{0};
    // Written by the pool before the event is triggered, read by the thread after the wait.
    std::atomic<FPoolWork*> QueuedWork{nullptr};
    FThreadPool* OwningPool = nullptr;
    FPlatformThread* Thread = nullptr;
};

class FThreadPool
{
public:
    // A new pool with no threads.
    static FThreadPool* New();

    // Starts NumThreads threads named "PoolThread %d". False, with the pool emptied again,
    // when one of them could not be made.
    virtual bool Create(uint32 NumThreads, uint32 StackSize = 32 * 1024, EThreadPriority Priority = EThreadPriority::Normal);
    // Discards the queued work, waits for running work to finish and ends the threads. New
    // work is discarded from the moment it begins. Does nothing on a pool that has no threads.
    virtual void Destroy();
    // Hands Work to an idle thread or queues it. A pool that is dying, or has no threads, calls
    // its Discard at once in the caller's thread.
    virtual void Submit(FPoolWork* Work);
    // Takes Work out of the queue; false when a thread already has it or the pool is dying.
    virtual bool Withdraw(FPoolWork* Work);
    // Called by a pool thread that finished its work: the oldest queued item, or null after
    // putting the thread on the idle list.
    virtual FPoolWork* NextJobOrIdle(FPoolThread* Thread);
    virtual ~FThreadPool();

    int32 GetNumThreads() const { return AllThreads.Num(); }

protected:
    FThreadPool();

private:
    TArray<FPoolWork*> QueuedWork;
    TArray<FPoolThread*> IdleThreads;
    TArray<FPoolThread*> AllThreads;
    // Lives as long as the pool, so that a Submit racing with Destroy always has a lock to
    // decide under.
    FCriticalSection* SynchQueue;
    // Both under SynchQueue. A pool takes work only between Create and Destroy.
    bool bRunning = false;
    bool bTimeToDie = false;
};

// The process-wide pool, made by start-up when multithreading is allowed; null otherwise.
extern FThreadPool* GlobalThreadPool;
