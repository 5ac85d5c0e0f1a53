// The task graph: small tasks with prerequisites, run by worker threads or by named threads
// (the game thread, the rendering thread) when those ask the graph to process their queues.
//
// A task waits for a set of completion events (FTaskEvent) and owns one of its own. It is
// queued by whichever thread brings its count of outstanding prerequisites to zero: the
// launching thread when everything has completed already, else the thread that completes
// the last prerequisite. An event is complete once its list of subsequent tasks is closed;
// closing it and decrementing the subsequents' counts happen in one step, so every waiting
// task is released exactly once. Tasks and events live in blocks recycled through lock-free
// pools, so launching a task normally makes no allocator call.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Delegates/Delegate.h"
#include "HAL/LockFreeList.h"
#include "Misc/AssertionMacros.h"

#include <atomic>
#include <new>
#include <utility>

class FEvent;
class FTaskEvent;
class FTaskGraphTaskBase;

// A thread designation: AnyThread (a worker), or a thread index in the low 8 bits with the
// queue index (0 main, 1 local) in the bits from 8 up. Index 0 is the game thread, index 1
// the rendering thread when multithreading is allowed; the indices after the named threads
// are workers.
namespace ETaskThread
{
    enum Type : int32
    {
        AnyThread = -1,
        GameThread = 0,
        RenderingThread = 1,
        // Added to a named thread's index: its local queue.
        LocalQueue = 1 << 8,
    };

    constexpr int32 ThreadIndexMask = 0xFF;
    constexpr int32 QueueIndexShift = 8;

    constexpr int32 GetThreadIndex(int32 Designation) { return Designation & ThreadIndexMask; }
    constexpr int32 GetQueueIndex(int32 Designation) { return Designation >> QueueIndexShift; }
}

// One counted reference to a task event; the last reference to go recycles the event.
class FTaskEventRef
{
public:
    FTaskEventRef() = default;
    // Takes a new reference on Event (null allowed).
    explicit FTaskEventRef(FTaskEvent* InEvent);
    FTaskEventRef(const FTaskEventRef& Other);
    FTaskEventRef(FTaskEventRef&& Other)
        : Event(Other.Event)
    {
        Other.Event = nullptr;
    }
    ~FTaskEventRef();

    FTaskEventRef& operator=(const FTaskEventRef& Other);
    FTaskEventRef& operator=(FTaskEventRef&& Other);

    FTaskEvent* Get() const { return Event; }
    FTaskEvent* operator->() const { return Event; }
    bool IsValid() const { return Event != nullptr; }
    // Gives up the reference now.
    void SafeRelease();

    bool operator==(const FTaskEventRef& Other) const { return Event == Other.Event; }

private:
    friend class FTaskEvent;

    enum class EAdopt { Reference };
    // Takes over a reference already counted in the event.
    FTaskEventRef(FTaskEvent* InEvent, EAdopt)
        : Event(InEvent)
    {
    }

    FTaskEvent* Event = nullptr;
};

// Up to 4 references inline, then a heap array; destroying it releases every reference.
typedef TArray<FTaskEventRef, TInlineStorageAllocator<4>> FTaskEventArray;

class FTaskEvent
{
public:
    // A fresh event (from the task-event pool, or newly allocated): not complete, no
    // subsequents, an empty wait list.
    static FTaskEventRef Create();
    // Destroys the wait list (releasing its references) and gives the block back to the pool.
    // Called by the last reference.
    static void Recycle(FTaskEvent* Event);

    // Both answer the new count.
    int32 AddRef() { return ReferenceCount.fetch_add(1) + 1; }
    // A new reference for a holder of the event's only one: no other thread can reach the
    // count then, so it is written without a locked instruction.
    static FTaskEventRef AddRefFromSoleHolder(const FTaskEventRef& Held);
    int32 Release();
    int32 GetRefCount() const { return ReferenceCount.load(); }

    // True once the subsequents have been dispatched (the list is closed).
    bool IsComplete() const;

    // Subscribes a task that waits for this event; false (nothing subscribed) when the event
    // has completed already.
    bool AddSubsequent(FTaskGraphTaskBase* Task);

    // Holds the completion of this event back until Event has completed too. Only the owner
    // of the event (the task that will dispatch it, while it runs) may add to the list.
    void AddToWaitList(const FTaskEventRef& Event);

    // Completes the event: with a non-empty wait list, hands completion to a gather task that
    // waits for that list; otherwise closes the subsequents and releases each waiting task,
    // queueing those that have nothing left to wait for. Scratch must be empty and is left
    // empty. CallingThread is the caller's designation (AnyThread: look it up).
    void DispatchSubsequents(TArray<void*>& Scratch, int32 CallingThread = ETaskThread::AnyThread);

private:
    FTaskEvent();
    ~FTaskEvent();

    std::atomic<int32> ReferenceCount;
    std::atomic<FLockFreeLink*> Subsequents;
    FTaskEventArray WaitList;
};

class FTaskGraph
{
public:
    // Creates the graph for a machine with NumberOfCores cores and starts its workers. The
    // caller attaches its own thread as the game thread (AttachThread).
    static void Startup(int32 NumberOfCores);
    static FTaskGraph& Get();
    // True between Startup and Shutdown.
    static bool IsRunning();
    // Stops and joins the workers and deletes the graph. Tasks still queued are not run.
    static void Shutdown();
    // The pool of the 256-byte blocks every task lives in.
    static FLockFreeBlockPool& GetSmallTaskAllocator();

    // Threads (named + workers) of a graph made for NumberOfCores cores on a machine with
    // ProcessorCores cores: max(min(cores + named, 8), named + 1), capped at named + the
    // worker bound of the machine (min(4, processor cores - 1), at least 1).
    static int32 CalculateThreadCount(int32 NumberOfCores, int32 NamedThreadCount, int32 ProcessorCores);

    // Queues a task whose prerequisites have all completed. CallingThread is the caller's
    // designation, AnyThread when the caller does not know it.
    virtual void Enqueue(FTaskGraphTaskBase* Task, int32 ThreadToRunOn, int32 CallingThread = ETaskThread::AnyThread) = 0;
    virtual ~FTaskGraph() {}
    // The calling thread's index, -1 when it is not a task-graph thread.
    virtual int32 CurrentThreadIndex() = 0;
    virtual int32 WorkerCount() = 0;
    // That thread is inside processing of that queue.
    virtual bool IsProcessing(int32 Designation) = 0;
    // The calling thread becomes that named thread.
    virtual void AttachThread(int32 Designation) = 0;
    // Runs that queue of the calling named thread until it is empty, without parking.
    virtual void ProcessUntilIdle(int32 Designation) = 0;
    // Runs that queue, parking when it is empty, until a return is requested.
    virtual void ProcessUntilReturn(int32 Designation) = 0;
    // Makes ProcessUntilReturn on that queue return.
    virtual void RequestReturn(int32 Designation) = 0;
    // Blocks until every event has completed. A named thread keeps running its own queue
    // meanwhile, unless it is already inside processing that queue.
    virtual void WaitForEvents(const FTaskEventArray& Events, int32 CallingThread = ETaskThread::AnyThread) = 0;
    // Triggers Event once every event has completed (at once when they all have).
    virtual void TriggerWhenDone(FEvent* Event, const FTaskEventArray& Events, int32 CallingThread = ETaskThread::AnyThread) = 0;

    void WaitForEvent(const FTaskEventRef& Event, int32 CallingThread = ETaskThread::AnyThread);
};

// The base of every task. A task lives in one block of the small-task pool from its
// creation until it has run; it is never cancelled.
class FTaskGraphTaskBase
{
public:
    static constexpr SIZE_T SmallTaskSize = 256;

    virtual ~FTaskGraphTaskBase() {}
    // Does the task's work and then completes it (CompleteAndFree): the task is gone when
    // Run returns.
    virtual void Run(TArray<void*>& Scratch, int32 CallingThread) = 0;

    // Subscribes the task to its prerequisites (null entries count as complete) and queues it
    // when none is outstanding. Answers a reference to the task's completion event. The task
    // may have run and be gone by the time this returns.
    FTaskEventRef SetPrerequisitesAndQueue(const FTaskEventArray* Prerequisites, int32 CallingThread = ETaskThread::AnyThread);

    // The designation the task runs on; AnyThread until it is queued.
    int32 GetThreadToRunOn() const { return ThreadToRunOn; }

protected:
    // NumPrerequisites is the count SetPrerequisitesAndQueue will be given.
    FTaskGraphTaskBase(int32 InDesiredThread, int32 NumPrerequisites, FTaskEventRef&& InCompletionEvent)
        : OutstandingPrerequisites(NumPrerequisites + 1)
        , DesiredThread(InDesiredThread)
        , CompletionEvent(std::move(InCompletionEvent))
    {
    }

    // A task of type TaskType in a block of the small-task pool.
    template <typename TaskType, typename... ArgTypes>
    static TaskType* ConstructInBlock(ArgTypes&&... Args)
    {
        static_assert(sizeof(TaskType) <= SmallTaskSize, "a task must fit in a small-task block");
        void* Block = FTaskGraph::GetSmallTaskAllocator().Allocate();
        return new (Block) TaskType(std::forward<ArgTypes>(Args)...);
    }

    // After the task's own work: dispatches the completion event, destroys the task and gives
    // its block back. Nothing of the task may be touched afterwards.
    void CompleteAndFree(TArray<void*>& Scratch, int32 CallingThread);

private:
    friend class FTaskEvent;

    // Called by the thread that releases the task from one prerequisite.
    void ReleaseOnePrerequisite(int32 CallingThread);

    int32 ThreadToRunOn = ETaskThread::AnyThread;
    std::atomic<int32> OutstandingPrerequisites;
    int32 DesiredThread;
    bool bConstructed = false;
    FTaskEventRef CompletionEvent;
};

// A task that executes a copy of a delegate on a given thread.
class FDelegateTask final : public FTaskGraphTaskBase
{
public:
    typedef FSingleDelegate<void()> FTaskDelegate;

    // Launches the delegate on ThreadToRunOn once every prerequisite (may be null) has
    // completed; answers the task's completion event.
    static FTaskEventRef CreateAndDispatchWhenReady(const FTaskDelegate& Delegate, const FTaskEventArray* Prerequisites,
                                                    int32 ThreadToRunOn = ETaskThread::AnyThread);

    void Run(TArray<void*>& Scratch, int32 CallingThread) override;

private:
    friend class FTaskGraphTaskBase;

    typedef FTaskDelegate::BindingType FBinding;
    // Room for a copy of the delegate's binding inside the task's block; larger bindings are
    // copied to the heap.
    static constexpr SIZE_T InlineBindingBytes = 176;

    FDelegateTask(const FTaskDelegate& InDelegate, int32 InThreadToRunOn, int32 NumPrerequisites);
    ~FDelegateTask() override;
    // Destroys the copy of the binding (and its payload), if any.
    void DestroyBinding();

    alignas(16) uint8 BindingStorage[InlineBindingBytes];
    FBinding* Binding = nullptr;
    bool bBindingInline = false;
};

// ---------------------------------------------------------------- inline definitions

inline FTaskEventRef::FTaskEventRef(FTaskEvent* InEvent)
    : Event(InEvent)
{
    if (Event != nullptr)
    {
        Event->AddRef();
    }
}

inline FTaskEventRef::FTaskEventRef(const FTaskEventRef& Other)
    : Event(Other.Event)
{
    if (Event != nullptr)
    {
        Event->AddRef();
    }
}

inline FTaskEventRef::~FTaskEventRef()
{
    SafeRelease();
}

inline FTaskEventRef& FTaskEventRef::operator=(const FTaskEventRef& Other)
{
    if (Other.Event != nullptr)
    {
        Other.Event->AddRef();
    }
    FTaskEvent* Old = Event;
    Event = Other.Event;
    if (Old != nullptr)
    {
        Old->Release();
    }
    return *this;
}

inline FTaskEventRef& FTaskEventRef::operator=(FTaskEventRef&& Other)
{
    if (this != &Other)
    {
        FTaskEvent* Old = Event;
        Event = Other.Event;
        Other.Event = nullptr;
        if (Old != nullptr)
        {
            Old->Release();
        }
    }
    return *this;
}

inline void FTaskEventRef::SafeRelease()
{
    if (Event != nullptr)
    {
        FTaskEvent* Old = Event;
        Event = nullptr;
        Old->Release();
    }
}
