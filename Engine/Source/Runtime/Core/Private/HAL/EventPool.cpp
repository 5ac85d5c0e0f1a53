/*
 * Pools synchronisation events so they can be reused. Get pops an idle event from a lock-free
 * list, or creates a new one when the list is empty. Return wraps an event in a link from the
 * shared pool and pushes it onto that list. FEventWaitScope takes an event from the pool, waits on
 * it without timeout when it is destroyed, and then returns it.
 */
#include "HAL/EventPool.h"
#include "HAL/Event.h"
#include "HAL/LockFreeList.h"
#include "HAL/PlatformProcess.h"

#include <atomic>

namespace
{
    // Idle events; links come from the shared link pool, which Get makes first.
    std::atomic<FLockFreeLink*>& GetIdleEvents()
    {
        FLockFreeLinkPool::Get();
        static std::atomic<FLockFreeLink*> IdleEvents{nullptr};
        return IdleEvents;
    }
}

FEvent* FEventPool::Get()
{
    if (FEvent* Event = static_cast<FEvent*>(FLockFreeLink::PopItem(GetIdleEvents())))
    {
        return Event;
    }
    return FPlatformProcess::CreateSynchEvent(false);
}

void FEventPool::Return(FEvent* Event)
{
    if (Event != nullptr)
    {
        std::atomic<FLockFreeLink*>& IdleEvents = GetIdleEvents();
        FLockFreeLink::Push(FLockFreeLinkPool::Get().Allocate(Event), IdleEvents);
    }
}

FEventWaitScope::FEventWaitScope()
    : Event(FEventPool::Get())
{
}

FEventWaitScope::~FEventWaitScope()
{
    if (Event != nullptr)
    {
        Event->Wait(FEvent::WaitForever);
        FEventPool::Return(Event);
    }
}
