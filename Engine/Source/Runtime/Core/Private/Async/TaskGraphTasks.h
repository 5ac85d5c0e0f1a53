// The tasks the graph makes for itself: gathering a wait list into one completion, waking a
// named thread out of ProcessUntilReturn, and triggering a plain event.
#pragma once

#include "Async/TaskGraph.h"

namespace TaskGraphInternal
{
    // Called by a task whose own work is done, just before its completion is dispatched.
    void NoteTaskWorkDone();

    // Walks over long lists of events fetch the lines this many events ahead: each was last
    // written by the thread that completed it, and the misses then overlap instead of
    // following one another. Fetched for writing, since the walker usually subscribes to
    // the event or releases its reference next.
    constexpr int32 EventPrefetchDistance = 16;

    inline void PrefetchEvent(const FTaskEventArray& Events, int32 Index)
    {
        if (Index < Events.Num())
        {
            if (const FTaskEvent* Event = Events[Index].Get())
            {
                __builtin_prefetch(Event, 1);
            }
        }
    }

    // The index of the first event from Start on that is set and not complete; Events.Num()
    // when there is none.
    int32 FindIncompleteEvent(const FTaskEventArray& Events, int32 Start);
}

// Completes Event (the event it stands for) once all its prerequisites have completed; its
// own work is nothing.
class FGatherTask final : public FTaskGraphTaskBase
{
public:
    static void Launch(FTaskEvent* Event, const FTaskEventArray& Prerequisites, int32 CallingThread);

    void Run(TArray<void*>& Scratch, int32 CallingThread) override;

private:
    friend class FTaskGraphTaskBase;

    FGatherTask(FTaskEvent* Event, int32 NumPrerequisites)
        : FTaskGraphTaskBase(ETaskThread::AnyThread, NumPrerequisites, FTaskEventRef(Event))
    {
    }
};

// Runs on a named thread's queue and makes that queue's ProcessUntilReturn return.
class FReturnTask final : public FTaskGraphTaskBase
{
public:
    static void Launch(int32 ThreadToReturn, const FTaskEventArray& Prerequisites, int32 CallingThread);

    void Run(TArray<void*>& Scratch, int32 CallingThread) override;

private:
    friend class FTaskGraphTaskBase;

    FReturnTask(int32 ThreadToReturn, int32 NumPrerequisites)
        : FTaskGraphTaskBase(ThreadToReturn, NumPrerequisites, FTaskEvent::Create())
    {
    }
};

// Triggers a plain event on any thread.
class FTriggerEventTask final : public FTaskGraphTaskBase
{
public:
    static void Launch(FEvent* EventToTrigger, const FTaskEventArray& Prerequisites, int32 CallingThread);

    void Run(TArray<void*>& Scratch, int32 CallingThread) override;

private:
    friend class FTaskGraphTaskBase;

    FTriggerEventTask(FEvent* InEventToTrigger, int32 NumPrerequisites)
        : FTaskGraphTaskBase(ETaskThread::AnyThread, NumPrerequisites, FTaskEvent::Create())
        , EventToTrigger(InEventToTrigger)
    {
    }

    FEvent* EventToTrigger;
};
