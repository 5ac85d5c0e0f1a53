// Task events, the task base and the graph's own task kinds. Both pools are function-local
// statics: each is made on first use, after the link pool it stands on, and freed at exit.
#include "Async/TaskGraph.h"
#include "TaskGraphTasks.h"
#include "HAL/Event.h"

namespace
{
    FLockFreeBlockPool& GetTaskEventPool()
    {
        static FLockFreeBlockPool Pool(sizeof(FTaskEvent), true);
        return Pool;
    }
}

// ---------------------------------------------------------------- events

FTaskEvent::FTaskEvent()
    : ReferenceCount(0)
    , Subsequents(nullptr)
{
}

FTaskEvent::~FTaskEvent()
{
}

FTaskEventRef FTaskEvent::Create()
{
    // Counted as referenced from the start: the block may still be in another thread's
    // cache, and plain stores to it need not wait for its line the way an increment does.
    FTaskEvent* Event = new (GetTaskEventPool().Allocate()) FTaskEvent();
    Event->ReferenceCount.store(1, std::memory_order_relaxed);
    return FTaskEventRef(Event, FTaskEventRef::EAdopt::Reference);
}

FTaskEventRef FTaskEvent::AddRefFromSoleHolder(const FTaskEventRef& Held)
{
    FTaskEvent* Event = Held.Get();
    if (Event->ReferenceCount.load(std::memory_order_relaxed) == 1)
    {
        Event->ReferenceCount.store(2, std::memory_order_relaxed);
        return FTaskEventRef(Event, FTaskEventRef::EAdopt::Reference);
    }
    return FTaskEventRef(Event);
}

void FTaskEvent::Recycle(FTaskEvent* Event)
{
    Event->~FTaskEvent();
    GetTaskEventPool().Free(Event);
}

int32 FTaskEvent::Release()
{
    // The only reference left: no other thread can reach the count, so the last release
    // needs no locked instruction. Acquire, to see everything the holders of the other
    // references did before they let go.
    if (ReferenceCount.load(std::memory_order_acquire) == 1)
    {
        ReferenceCount.store(0, std::memory_order_relaxed);
        Recycle(this);
        return 0;
    }
    const int32 Remaining = ReferenceCount.fetch_sub(1) - 1;
    VT_CHECKF(Remaining >= 0, TEXT("A task event was released more often than it was referenced"));
    if (Remaining == 0)
    {
        Recycle(this);
    }
    return Remaining;
}

bool FTaskEvent::IsComplete() const
{
    return Subsequents.load() == FLockFreeLinkPool::Get().GetClosedMarker();
}

int32 TaskGraphInternal::FindIncompleteEvent(const FTaskEventArray& Events, int32 Start)
{
    const int32 Num = Events.Num();
    for (int32 Ahead = Start; Ahead < Num && Ahead < Start + EventPrefetchDistance; ++Ahead)
    {
        PrefetchEvent(Events, Ahead);
    }
    for (int32 Index = Start; Index < Num; ++Index)
    {
        PrefetchEvent(Events, Index + EventPrefetchDistance);
        const FTaskEvent* Event = Events[Index].Get();
        if (Event != nullptr && !Event->IsComplete())
        {
            return Index;
        }
    }
    return Num;
}

bool FTaskEvent::AddSubsequent(FTaskGraphTaskBase* Task)
{
    // Completion is final: an event seen complete needs no link to find that out.
    if (IsComplete())
    {
        return false;
    }
    FLockFreeLinkPool& LinkPool = FLockFreeLinkPool::Get();
    FLockFreeLink* Link = LinkPool.Allocate(Task);
    if (FLockFreeLink::PushIfHeadNotEqual(Link, Subsequents, LinkPool.GetClosedMarker()))
    {
        return true;
    }
    FLockFreeLink::Dispose(Link);
    return false;
}

void FTaskEvent::AddToWaitList(const FTaskEventRef& Event)
{
    VT_CHECKF(!IsComplete(), TEXT("Cannot hold back a task event that has completed"));
    WaitList.Add(Event);
}

void FTaskEvent::DispatchSubsequents(TArray<void*>& Scratch, int32 CallingThread)
{
    if (!WaitList.IsEmpty())
    {
        // The gather task holds its own reference to this event and completes it; the moved
        // list lets go of its references when it goes out of scope.
        const FTaskEventArray Pending(std::move(WaitList));
        FGatherTask::Launch(this, Pending, CallingThread);
        return;
    }

    const int32 FirstTaken = Scratch.Num();
    FLockFreeLink::TakeAllAndClose(Subsequents, Scratch);
    // Taken newest first: release the oldest subscriber first.
    for (int32 Index = Scratch.Num() - 1; Index >= FirstTaken; --Index)
    {
        static_cast<FTaskGraphTaskBase*>(Scratch[Index])->ReleaseOnePrerequisite(CallingThread);
    }
    Scratch.SetNum(FirstTaken, false);
}

// ---------------------------------------------------------------- task base

FTaskEventRef FTaskGraphTaskBase::SetPrerequisitesAndQueue(const FTaskEventArray* Prerequisites, int32 CallingThread)
{
    const int32 NumPrerequisites = Prerequisites != nullptr ? Prerequisites->Num() : 0;
    VT_CHECKF(!bConstructed && OutstandingPrerequisites.load() == NumPrerequisites + 1,
              TEXT("A task was queued twice or with a prerequisite count other than it was made for"));

    bConstructed = true;
    ThreadToRunOn = DesiredThread;

    int32 AlreadyComplete = 0;
    if (NumPrerequisites > 1)
    {
        for (int32 Ahead = 0; Ahead < NumPrerequisites && Ahead < TaskGraphInternal::EventPrefetchDistance; ++Ahead)
        {
            TaskGraphInternal::PrefetchEvent(*Prerequisites, Ahead);
        }
    }
    for (int32 Index = 0; Index < NumPrerequisites; ++Index)
    {
        if (NumPrerequisites > TaskGraphInternal::EventPrefetchDistance)
        {
            TaskGraphInternal::PrefetchEvent(*Prerequisites, Index + TaskGraphInternal::EventPrefetchDistance);
        }
        FTaskEvent* Prerequisite = (*Prerequisites)[Index].Get();
        if (Prerequisite == nullptr || !Prerequisite->AddSubsequent(this))
        {
            ++AlreadyComplete;
        }
    }

    // Taken before the task can be queued: once queued it may run and be gone at any moment.
    // Until then the task's reference is the only one when the event is its own new one.
    FTaskEventRef Result = FTaskEvent::AddRefFromSoleHolder(CompletionEvent);
    if (AlreadyComplete == NumPrerequisites)
    {
        // Subscribed to nothing, so no other thread can reach the count.
        OutstandingPrerequisites.store(0, std::memory_order_relaxed);
        FTaskGraph::Get().Enqueue(this, ThreadToRunOn, CallingThread);
        return Result;
    }
    const int32 ToRelease = AlreadyComplete + 1;
    if (OutstandingPrerequisites.fetch_sub(ToRelease) == ToRelease)
    {
        FTaskGraph::Get().Enqueue(this, ThreadToRunOn, CallingThread);
    }
    return Result;
}

void FTaskGraphTaskBase::ReleaseOnePrerequisite(int32 CallingThread)
{
    if (OutstandingPrerequisites.fetch_sub(1) == 1)
    {
        FTaskGraph::Get().Enqueue(this, ThreadToRunOn, CallingThread);
    }
}

void FTaskGraphTaskBase::CompleteAndFree(TArray<void*>& Scratch, int32 CallingThread)
{
    bConstructed = false;
    TaskGraphInternal::NoteTaskWorkDone();
    // The task's own reference keeps the event alive through the dispatch.
    CompletionEvent->DispatchSubsequents(Scratch, CallingThread);
    this->~FTaskGraphTaskBase();
    FTaskGraph::GetSmallTaskAllocator().Free(this);
}

// ---------------------------------------------------------------- task kinds

FTaskEventRef FDelegateTask::CreateAndDispatchWhenReady(const FTaskDelegate& Delegate, const FTaskEventArray* Prerequisites, int32 ThreadToRunOn)
{
    const int32 NumPrerequisites = Prerequisites != nullptr ? Prerequisites->Num() : 0;
    FDelegateTask* Task = ConstructInBlock<FDelegateTask>(Delegate, ThreadToRunOn, NumPrerequisites);
    return Task->SetPrerequisitesAndQueue(Prerequisites, ETaskThread::AnyThread);
}

FDelegateTask::FDelegateTask(const FTaskDelegate& InDelegate, int32 InThreadToRunOn, int32 NumPrerequisites)
    : FTaskGraphTaskBase(InThreadToRunOn, NumPrerequisites, FTaskEvent::Create())
{
    // The copy in the task's own block saves an allocation on the launching thread, a free
    // on the running one and a cache miss between them.
    if (const FBinding* Source = InDelegate.GetBinding())
    {
        Binding = Source->CreateCopyIn(BindingStorage, sizeof(BindingStorage));
        bBindingInline = Binding != nullptr;
        if (!bBindingInline)
        {
            Binding = Source->CreateCopy();
        }
    }
}

FDelegateTask::~FDelegateTask()
{
    DestroyBinding();
}

void FDelegateTask::DestroyBinding()
{
    if (Binding == nullptr)
    {
        return;
    }
    if (bBindingInline)
    {
        Binding->~FBinding();
    }
    else
    {
        delete Binding;
    }
    Binding = nullptr;
}

void FDelegateTask::Run(TArray<void*>& Scratch, int32 CallingThread)
{
    if (Binding != nullptr && Binding->IsSafeToExecute())
    {
        Binding->Execute();
    }
    DestroyBinding();
    CompleteAndFree(Scratch, CallingThread);
}

void FGatherTask::Launch(FTaskEvent* Event, const FTaskEventArray& Prerequisites, int32 CallingThread)
{
    FGatherTask* Task = ConstructInBlock<FGatherTask>(Event, Prerequisites.Num());
    Task->SetPrerequisitesAndQueue(&Prerequisites, CallingThread);
}

void FGatherTask::Run(TArray<void*>& Scratch, int32 CallingThread)
{
    CompleteAndFree(Scratch, CallingThread);
}

void FReturnTask::Launch(int32 ThreadToReturn, const FTaskEventArray& Prerequisites, int32 CallingThread)
{
    FReturnTask* Task = ConstructInBlock<FReturnTask>(ThreadToReturn, Prerequisites.Num());
    Task->SetPrerequisitesAndQueue(&Prerequisites, CallingThread);
}

void FReturnTask::Run(TArray<void*>& Scratch, int32 CallingThread)
{
    FTaskGraph::Get().RequestReturn(GetThreadToRunOn());
    CompleteAndFree(Scratch, CallingThread);
}

void FTriggerEventTask::Launch(FEvent* EventToTrigger, const FTaskEventArray& Prerequisites, int32 CallingThread)
{
    FTriggerEventTask* Task = ConstructInBlock<FTriggerEventTask>(EventToTrigger, Prerequisites.Num());
    Task->SetPrerequisitesAndQueue(&Prerequisites, CallingThread);
}

void FTriggerEventTask::Run(TArray<void*>& Scratch, int32 CallingThread)
{
    EventToTrigger->Trigger();
    CompleteAndFree(Scratch, CallingThread);
}
