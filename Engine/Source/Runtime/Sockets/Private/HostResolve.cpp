/*
 * Resolves one host name either inline or on a thread pool. Start sets the unfinished counter and
 * either runs DoWork at once or submits the work item. The pool then runs Execute, or Discard when
 * it drops the item, and both end in Finish, which clears the counter and triggers the event.
 * IsDone and the destructor wait on that event before letting the request go.
 */
#include "HostResolve.h"

#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"

#include <cstring>

FAsyncHostResolve::FAsyncHostResolve(const ANSICHAR* InHostName, ISocketSubsystem* InSubsystem)
    : Address(InSubsystem->NewAddress(0, 0))
    , Subsystem(InSubsystem)
    , Work(*this)
{
    // A null name becomes empty; a longer name is cut to fit and is always terminated.
    std::strncpy(HostName, InHostName ? InHostName : "", sizeof(HostName) - 1);
    HostName[sizeof(HostName) - 1] = 0;
}

FAsyncHostResolve::~FAsyncHostResolve()
{
    if (QueuedPool != nullptr && WorkNotFinishedCounter.load(std::memory_order_acquire) != 0)
    {
        // Take the work back if no thread has it; else let it finish first.
        if (!QueuedPool->Withdraw(&Work))
        {
            DoneEvent->Wait();
        }
    }
    else if (QueuedPool != nullptr)
    {
        DoneEvent->Wait();
    }
    delete DoneEvent;
}

void FAsyncHostResolve::Start(FThreadPool* Pool)
{
    WorkNotFinishedCounter.store(1, std::memory_order_release);
    if (Pool != nullptr)
    {
        DoneEvent = FPlatformProcess::CreateSynchEvent(true);
    }
    // With no pool, or if the event could not be made, the lookup runs here and the request is
    // done on return.
    if (Pool != nullptr && DoneEvent != nullptr)
    {
        DoneEvent->Reset();
        QueuedPool = Pool;
        Pool->Submit(&Work);
        return;
    }
    DoWork();
    WorkNotFinishedCounter.store(0, std::memory_order_release);
}

bool FAsyncHostResolve::IsDone() const
{
    if (WorkNotFinishedCounter.load(std::memory_order_acquire) != 0)
    {
        return false;
    }
    if (QueuedPool != nullptr)
    {
        DoneEvent->Wait();
        QueuedPool = nullptr;
    }
    return true;
}

void FAsyncHostResolve::DoWork()
{
    ESocketErrorCode Error = ESocketErrors::HostNotFound;
    // At most three lookups. Success or a definite answer such as HostNotFound stops at once, and
    // the abandon flag is checked only before a retry.
    for (int32 Attempt = 0; Attempt < 3; ++Attempt)
    {
        if (Attempt > 0 && bShouldAbandon.load(std::memory_order_acquire) != 0)
        {
            break;
        }
        Error = Subsystem->GetHostByName(HostName, *Address);
        if (Error == ESocketErrors::NoError || Error == ESocketErrors::TimedOut || Error == ESocketErrors::HostNotFound
            || Error == ESocketErrors::NoData)
        {
            break;
        }
    }
    if (Error == ESocketErrors::NoError)
    {
        // Only successful results go into the subsystem's cache.
        Subsystem->AddHostToCache(HostName, Address);
    }
    ErrorCodeValue.store(Error, std::memory_order_release);
}

void FAsyncHostResolve::Finish()
{
    // The event outlives the counter's change: the request waits on it before going away.
    FEvent* Event = DoneEvent;
    WorkNotFinishedCounter.store(0, std::memory_order_release);
    Event->Trigger();
}

void FAsyncHostResolve::FResolveWork::Execute()
{
    Owner.DoWork();
    Owner.Finish();
}

void FAsyncHostResolve::FResolveWork::Discard()
{
    Owner.bShouldAbandon.store(1, std::memory_order_release);
    Owner.Finish();
}
