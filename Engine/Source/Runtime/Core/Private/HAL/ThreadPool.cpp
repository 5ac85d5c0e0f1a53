// The pool's one lock guards the queue, the idle list and the dying flag; Execute and Discard
// always run outside it. A thread is on the idle list exactly when it waits on its do-work
// event, so Destroy knows all running work has finished once every thread is listed idle.
#include "HAL/ThreadPool.h"
#include "Containers/String.h"
#include "HAL/CriticalSection.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"

#include <atomic>

FThreadPool* GlobalThreadPool = nullptr;

namespace
{
    // Counts every pool thread ever made, for the threads' names.
    std::atomic<int32> GPoolThreadCount{0};
}

uint32 FPoolThread::Run()
{
    while (TimeToDie.load() == 0)
    {
        DoWorkEvent->Wait(FEvent::WaitForever);
        FPoolWork* Work = QueuedWork.exchange(nullptr);
        while (Work != nullptr)
        {
            Work->Execute();
            Work = OwningPool->NextJobOrIdle(this);
        }
    }
    return 0;
}

bool FPoolThread::Create(FThreadPool* InPool, uint32 StackSize, EThreadPriority Priority)
{
    const FString Name = FString::Printf(TEXT("PoolThread %d"), GPoolThreadCount.fetch_add(1));
    OwningPool = InPool;
    DoWorkEvent = FPlatformProcess::CreateSynchEvent(false);
    if (DoWorkEvent == nullptr)
    {
        return false;
    }
    Thread = FPlatformThread::Create(this, *Name, StackSize, Priority, 0xFFFFFFFFFFFFFFFFull);
    if (Thread == nullptr)
    {
        // Work handed to a thread that never started would be lost.
        delete DoWorkEvent;
        DoWorkEvent = nullptr;
        return false;
    }
    return true;
}

void FPoolThread::RequestShutdown()
{
    // A second request changes nothing: the thread ends at its first wake-up either way.
    if (TimeToDie.exchange(1) == 0)
    {
        DoWorkEvent->Trigger();
    }
}

bool FPoolThread::Shutdown()
{
    RequestShutdown();
    Thread->WaitUntilDone();
    delete DoWorkEvent;
    DoWorkEvent = nullptr;
    delete Thread;
    Thread = nullptr;
    return true;
}

void FPoolThread::HandOff(FPoolWork* Work)
{
    QueuedWork.store(Work);
    DoWorkEvent->Trigger();
}

FThreadPool* FThreadPool::New()
{
    return new FThreadPool();
}

FThreadPool::FThreadPool()
    : SynchQueue(new FCriticalSection())
{
}

FThreadPool::~FThreadPool()
{
    Destroy();
    delete SynchQueue;
}

bool FThreadPool::Create(uint32 NumThreads, uint32 StackSize, EThreadPriority Priority)
{
    bool bAllCreated = true;
    {
        FScopeLock Lock(SynchQueue);
        bTimeToDie = false;
        bRunning = true;
        IdleThreads.Reserve(static_cast<int32>(NumThreads));
        for (uint32 Index = 0; Index < NumThreads; ++Index)
        {
            FPoolThread* Thread = new FPoolThread();
            if (!Thread->Create(this, StackSize, Priority))
            {
                delete Thread;
                bAllCreated = false;
                break;
            }
            IdleThreads.Add(Thread);
            AllThreads.Add(Thread);
        }
    }
    if (!bAllCreated)
    {
        Destroy();
        return false;
    }
    return true;
}

void FThreadPool::Destroy()
{
    TArray<FPoolWork*> Abandoned;
    {
        FScopeLock Lock(SynchQueue);
        if (!bRunning)
        {
            return;
        }
        bTimeToDie = true;
        Abandoned = std::move(QueuedWork);
        QueuedWork.Empty();
    }
    for (FPoolWork* Work : Abandoned)
    {
        Work->Discard();
    }

    // Running work is finished, not discarded: wait until every thread is idle again.
    for (;;)
    {
        {
            FScopeLock Lock(SynchQueue);
            if (IdleThreads.Num() == AllThreads.Num())
            {
                break;
            }
        }
        FPlatformProcess::SleepSeconds(0.0f);
    }

    FScopeLock Lock(SynchQueue);
    for (FPoolThread* Thread : AllThreads)
    {
        Thread->RequestShutdown();
    }
    for (FPoolThread* Thread : AllThreads)
    {
        Thread->Shutdown();
        delete Thread;
    }
    AllThreads.Empty();
    IdleThreads.Empty();
    bRunning = false;
}

void FThreadPool::Submit(FPoolWork* Work)
{
    {
        FScopeLock Lock(SynchQueue);
        if (bRunning && !bTimeToDie)
        {
            if (IdleThreads.Num() > 0)
            {
                // The most recently idled thread is the one whose cache is still warm.
                IdleThreads.Pop(false)->HandOff(Work);
            }
            else
            {
                QueuedWork.Add(Work);
            }
            return;
        }
    }
    Work->Discard();
}

bool FThreadPool::Withdraw(FPoolWork* Work)
{
    FScopeLock Lock(SynchQueue);
    if (bTimeToDie)
    {
        return false;
    }
    const int32 Index = QueuedWork.Find(Work);
    if (Index == INDEX_NONE)
    {
        return false;
    }
    QueuedWork.RemoveAt(Index);
    return true;
}

FPoolWork* FThreadPool::NextJobOrIdle(FPoolThread* Thread)
{
    FScopeLock Lock(SynchQueue);
    if (QueuedWork.Num() > 0)
    {
        FPoolWork* Work = QueuedWork[0];
        QueuedWork.RemoveAt(0, 1, false);
        return Work;
    }
    IdleThreads.Add(Thread);
    return nullptr;
}
