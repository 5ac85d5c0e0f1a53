// Inline threads live on the game thread only, so their list needs no lock.
#include "HAL/InlineThread.h"
#include "Containers/Array.h"
#include "HAL/ThreadBody.h"
#include "HAL/ThreadDirectory.h"

#include <atomic>

namespace
{
    std::atomic<uint32> GNextInlineThreadId{65535};

    // Every ticked inline thread, in creation order.
    TArray<FInlineThread*>& GetInlineThreads()
    {
        static TArray<FInlineThread*> Threads;
        return Threads;
    }
}

FInlineThread::FInlineThread()
    : ThreadId(GNextInlineThreadId.fetch_add(1))
{
    GetInlineThreads().Add(this);
}

FInlineThread::~FInlineThread()
{
    GetInlineThreads().RemoveSingle(this);
    FThreadDirectory::Get().Remove(ThreadId, this);
}

bool FInlineThread::Start(FThreadBody* InBody, const TCHAR* InName, uint32 StackSize, EThreadPriority InPriority, uint64 InAffinityMask)
{
    TickInterface = InBody->GetTickInterface();
    if (TickInterface == nullptr)
    {
        return false;
    }
    FThreadDirectory::Get().Add(ThreadId, this);
    InBody->Init();
    return true;
}

void FInlineThread::SetPriority(EThreadPriority NewPriority)
{
}

void FInlineThread::Suspend(bool bShouldPause)
{
    bSuspended = bShouldPause;
}

bool FInlineThread::Kill(bool bShouldWait)
{
    GetInlineThreads().RemoveSingle(this);
    return true;
}

void FInlineThread::WaitUntilDone()
{
    GetInlineThreads().RemoveSingle(this);
}

void TickInlineThreads()
{
    // A tick may create, kill or destroy inline threads. Walk a copy and tick only threads
    // that are still listed: new ones start with the next frame, removed ones are skipped.
    const TArray<FInlineThread*> Snapshot = GetInlineThreads();
    for (FInlineThread* Thread : Snapshot)
    {
        if (GetInlineThreads().Find(Thread) == INDEX_NONE)
        {
            continue;
        }
        if (Thread->GetTickInterface() != nullptr && !Thread->IsSuspended())
        {
            Thread->GetTickInterface()->Tick();
        }
    }
}
