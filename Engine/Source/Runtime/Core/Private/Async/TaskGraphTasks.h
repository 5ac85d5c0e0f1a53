// The tasks the graph makes for itself: gathering a wait list into one completion, waking a
// named thread out of ProcessUntilReturn, and triggering a plain event.
#pragma once

#include "Async/TaskGraph.h"

namespace TaskGraphInternal
{
    // Called by a task whose own work is done, just before its completion is dispatched.
    void NoteTaskWorkDone();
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
