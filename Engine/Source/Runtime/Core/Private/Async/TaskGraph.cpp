// The scheduler behind FTaskGraph.
//
// Every thread of the graph has an FTaskRunner with two queues. A queue's Inbox is a
// lock-free stack that other threads push onto; its private array is touched only by its own
// thread. A thread parks by closing its empty inbox (storing the link pool's closed marker)
// and waiting on the queue's manual-reset event; a pusher that finds the inbox closed reopens
// it with its own link and triggers the event, so a task sent to a parked thread always wakes
// it. Tasks for any thread go to AnyThreadInbox; workers take them oldest first through
// AnyThreadBacklog (filled under the one lock of the graph) and steal from each other's
// inboxes when both are empty.
#include "Async/TaskGraph.h"
#include "TaskGraphTasks.h"

#include "HAL/CriticalSection.h"
#include "HAL/Event.h"
#include "HAL/EventPool.h"
#include "Containers/String.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformThread.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadBody.h"
#include "HAL/ThreadingBase.h"

namespace
{
    constexpr int32 MaxTaskGraphThreads = 8;
    constexpr int32 NumQueuesPerThread = 2;
    constexpr uint32 WorkerStackSize = 262144;
    // The private array grows by this many slots; once this many slots before its head are
    // spent, the live part slides to the front instead.
    constexpr int32 PrivateQueueGrowth = 1024;

    // Pushed to a worker's inbox to wake it for a task of AnyThreadInbox; never run.
    uint8 WakeMarkerStorage;
    FTaskGraphTaskBase* const WakeMarker = reinterpret_cast<FTaskGraphTaskBase*>(&WakeMarkerStorage);

    class FTaskGraphScheduler;
    FTaskGraph* GTaskGraph = nullptr;

    struct FTaskRunnerQueue
    {
        // Slots [Head, Tail) hold the queued tasks, oldest at Head; PrivateTasks.Num() is the
        // capacity.
        TArray<FTaskGraphTaskBase*> PrivateTasks;
        int32 Head = 0;
        int32 Tail = 0;
        std::atomic<FLockFreeLink*> Inbox{nullptr};
        std::atomic<int32> RequestReturnCount{0};
        // Depth of RunQueue calls on this queue.
        std::atomic<int32> ProcessingCount{0};
        // Manual reset; the owner parks on it.
        FEvent* ParkEvent = nullptr;

        void AppendPrivate(FTaskGraphTaskBase* Task)
        {
            if (Tail == PrivateTasks.Num())
            {
                if (Head >= PrivateQueueGrowth)
                {
                    FTaskGraphTaskBase** Data = PrivateTasks.GetData();
                    FMemory::Memmove(Data, Data + Head, SIZE_T(Tail - Head) * sizeof(FTaskGraphTaskBase*));
                    Tail -= Head;
                    Head = 0;
                }
                else
                {
                    PrivateTasks.AddZeroed(PrivateQueueGrowth);
                }
            }
            PrivateTasks[Tail++] = Task;
        }

        FTaskGraphTaskBase* TakePrivate()
        {
            if (Head == Tail)
            {
                return nullptr;
            }
            FTaskGraphTaskBase* Task = PrivateTasks[Head++];
            if (Head == Tail)
            {
                Head = 0;
                Tail = 0;
            }
            return Task;
        }
    };

    class FTaskRunner final : public FThreadBody, public FThreadTickInterface
    {
    public:
        FTaskGraphScheduler* Graph = nullptr;
        int32 ThreadIndex = -1;
        uint32 TlsSlot = 0;
        bool bIsWorker = false;
        // Non-zero while the thread is parked.
        std::atomic<int32> ParkedCount{0};
        TArray<void*> Scratch;
        FTaskRunnerQueue Queues[NumQueuesPerThread];

        bool Init() override;
        uint32 Run() override;
        void Stop() override;
        FThreadTickInterface* GetTickInterface() override { return this; }
        void Tick() override;
    };

    class FTaskGraphScheduler final : public FTaskGraph
    {
    public:
        explicit FTaskGraphScheduler(int32 NumberOfCores);
        ~FTaskGraphScheduler() override;

        void Enqueue(FTaskGraphTaskBase* Task, int32 ThreadToRunOn, int32 CallingThread) override;
        int32 CurrentThreadIndex() override;
        int32 WorkerCount() override { return NumWorkers; }
        bool IsProcessing(int32 Designation) override;
        void AttachThread(int32 Designation) override;
        void ProcessUntilIdle(int32 Designation) override;
        void ProcessUntilReturn(int32 Designation) override;
        void RequestReturn(int32 Designation) override;
        void WaitForEvents(const FTaskEventArray& Events, int32 CallingThread) override;
        void TriggerWhenDone(FEvent* Event, const FTaskEventArray& Events, int32 CallingThread) override;

        void RunQueue(FTaskRunner& Runner, int32 QueueIndex, bool bAllowPark);
        // Clears the return requests first unless bKeepRequests (a worker starting up must
        // not lose a stop that arrived before it got going).
        void RunQueueUntilReturn(FTaskRunner& Runner, int32 QueueIndex, bool bKeepRequests);
        bool IsMultithreading() const { return bMultithreading; }

    private:
        FTaskRunnerQueue& GetQueue(int32 Designation);
        int32 ResolveCallerIndex(int32 CallingThread);
        bool Park(FTaskRunner& Runner, int32 QueueIndex);
        FTaskGraphTaskBase* StealWork(int32 CallerIndex);
        // Pushes onto an inbox, reopening it when its owner had closed it to park; true when
        // it had (the owner must be woken).
        static bool PushWithReopen(std::atomic<FLockFreeLink*>& Inbox, void* Item);
        static void DiscardQueuedTasks(std::atomic<FLockFreeLink*>& List);

        FTaskRunner Runners[MaxTaskGraphThreads];
        FPlatformThread* Threads[MaxTaskGraphThreads] = {};
        bool bThreadOwned[MaxTaskGraphThreads] = {};
        int32 ThreadCount = 0;
        int32 NamedThreadCount = 0;
        int32 LastNamedThread = 0;
        int32 NumWorkers = 0;
        std::atomic<uint32> NextWorker{0};
        uint32 TlsSlot = 0;
        bool bMultithreading = true;
        std::atomic<FLockFreeLink*> ParkedWorkers{nullptr};
        std::atomic<FLockFreeLink*> AnyThreadInbox{nullptr};
        std::atomic<FLockFreeLink*> AnyThreadBacklog{nullptr};
        // Orders the takers of AnyThreadInbox; guards InboxTaken.
        FCriticalSection InboxLock;
        TArray<void*> InboxTaken;
    };

    // ------------------------------------------------------------ runner as a thread body

    bool FTaskRunner::Init()
    {
        FPlatformTLS::SetTlsValue(TlsSlot, this);
        return true;
    }

    uint32 FTaskRunner::Run()
    {
        Graph->RunQueueUntilReturn(*this, 0, true);
        return 0;
    }

    void FTaskRunner::Stop()
    {
        Graph->RequestReturn(ThreadIndex);
    }

    void FTaskRunner::Tick()
    {
        if (Queues[0].RequestReturnCount.load() == 0)
        {
            Graph->RunQueue(*this, 0, true);
        }
    }

    // ------------------------------------------------------------ graph

    FTaskGraphScheduler::FTaskGraphScheduler(int32 NumberOfCores)
    {
        bMultithreading = FPlatformProcess::IsMultithreadingAllowed();
        if (bMultithreading)
        {
            LastNamedThread = ETaskThread::RenderingThread;
        }
        else
        {
            LastNamedThread = ETaskThread::GameThread;
            NumberOfCores = 1;
        }
        NamedThreadCount = LastNamedThread + 1;
        ThreadCount = CalculateThreadCount(NumberOfCores, NamedThreadCount, FPlatformMisc::NumberOfCores());
        NumWorkers = ThreadCount - NamedThreadCount;

        TlsSlot = FPlatformTLS::AllocTlsSlot();
        VT_CHECKF(FPlatformTLS::IsValidTlsSlot(TlsSlot), TEXT("No thread-local slot is left for the task graph"));
        for (int32 Index = 0; Index < ThreadCount; ++Index)
        {
            FTaskRunner& Runner = Runners[Index];
            Runner.Graph = this;
            Runner.ThreadIndex = Index;
            Runner.TlsSlot = TlsSlot;
            Runner.bIsWorker = Index >= NamedThreadCount;
            Runner.Scratch.Reserve(128);
            for (FTaskRunnerQueue& Queue : Runner.Queues)
            {
                Queue.ParkEvent = FPlatformProcess::CreateSynchEvent(true);
                VT_CHECKF(Queue.ParkEvent != nullptr, TEXT("The task graph could not make an event"));
            }
        }
        GTaskGraph = this;

        for (int32 Index = NamedThreadCount; Index < ThreadCount; ++Index)
        {
            const int32 WorkerNumber = Index - NamedThreadCount;
            const FString Name = FString::Printf(TEXT("TaskGraphThread %d"), WorkerNumber);
            Threads[Index] = FPlatformThread::Create(&Runners[Index], *Name, WorkerStackSize, EThreadPriority::Normal, 0xFFFFFFFFFFFFFFFFull);
            VT_CHECKF(Threads[Index] != nullptr, TEXT("Could not create task graph thread %d"), WorkerNumber);
            bThreadOwned[Index] = true;
        }
    }

    FTaskGraphScheduler::~FTaskGraphScheduler()
    {
        for (int32 Index = 0; Index < ThreadCount; ++Index)
        {
            RequestReturn(Index);
        }
        for (int32 Index = 0; Index < ThreadCount; ++Index)
        {
            if (bThreadOwned[Index] && Threads[Index] != nullptr)
            {
                Threads[Index]->WaitUntilDone();
                delete Threads[Index];
                Threads[Index] = nullptr;
                bThreadOwned[Index] = false;
            }
        }
        NumWorkers = 0;
        while (FLockFreeLink* Link = FLockFreeLink::Pop(ParkedWorkers))
        {
            FLockFreeLink::Dispose(Link);
        }

        // Queued tasks are never run; their blocks go back to the pool. Tasks still waiting
        // for prerequisites stay where they are.
        DiscardQueuedTasks(AnyThreadInbox);
        DiscardQueuedTasks(AnyThreadBacklog);
        for (int32 Index = 0; Index < ThreadCount; ++Index)
        {
            for (FTaskRunnerQueue& Queue : Runners[Index].Queues)
            {
                while (FTaskGraphTaskBase* Task = Queue.TakePrivate())
                {
                    Task->~FTaskGraphTaskBase();
                    GetSmallTaskAllocator().Free(Task);
                }
                DiscardQueuedTasks(Queue.Inbox);
                delete Queue.ParkEvent;
                Queue.ParkEvent = nullptr;
            }
        }

        FPlatformTLS::FreeTlsSlot(TlsSlot);
    }

    void FTaskGraphScheduler::DiscardQueuedTasks(std::atomic<FLockFreeLink*>& List)
    {
        TArray<void*> Items;
        FLockFreeLink::TakeAll(List, Items);
        for (void* Item : Items)
        {
            if (Item != WakeMarker)
            {
                FTaskGraphTaskBase* Task = static_cast<FTaskGraphTaskBase*>(Item);
                Task->~FTaskGraphTaskBase();
                GetSmallTaskAllocator().Free(Task);
            }
        }
    }

    FTaskRunnerQueue& FTaskGraphScheduler::GetQueue(int32 Designation)
    {
        const int32 ThreadIndex = ETaskThread::GetThreadIndex(Designation);
        const int32 QueueIndex = ETaskThread::GetQueueIndex(Designation);
        VT_CHECKF(Designation >= 0 && ThreadIndex < ThreadCount && QueueIndex < NumQueuesPerThread,
                  TEXT("No task graph thread has the designation %d"), Designation);
        return Runners[ThreadIndex].Queues[QueueIndex];
    }

    int32 FTaskGraphScheduler::ResolveCallerIndex(int32 CallingThread)
    {
        return CallingThread == ETaskThread::AnyThread ? CurrentThreadIndex() : ETaskThread::GetThreadIndex(CallingThread);
    }

    int32 FTaskGraphScheduler::CurrentThreadIndex()
    {
        const FTaskRunner* Runner = static_cast<const FTaskRunner*>(FPlatformTLS::GetTlsValue(TlsSlot));
        return Runner != nullptr ? Runner->ThreadIndex : -1;
    }

    bool FTaskGraphScheduler::IsProcessing(int32 Designation)
    {
        return GetQueue(Designation).ProcessingCount.load() != 0;
    }

    void FTaskGraphScheduler::AttachThread(int32 Designation)
    {
        const int32 ThreadIndex = ETaskThread::GetThreadIndex(Designation);
        VT_CHECKF(Designation >= 0 && ThreadIndex < ThreadCount, TEXT("No task graph thread has the designation %d"), Designation);
        FPlatformTLS::SetTlsValue(TlsSlot, &Runners[ThreadIndex]);
    }

    void FTaskGraphScheduler::ProcessUntilIdle(int32 Designation)
    {
        GetQueue(Designation);
        RunQueue(Runners[ETaskThread::GetThreadIndex(Designation)], ETaskThread::GetQueueIndex(Designation), false);
    }

    void FTaskGraphScheduler::ProcessUntilReturn(int32 Designation)
    {
        GetQueue(Designation);
        RunQueueUntilReturn(Runners[ETaskThread::GetThreadIndex(Designation)], ETaskThread::GetQueueIndex(Designation), false);
    }

    void FTaskGraphScheduler::RequestReturn(int32 Designation)
    {
        FTaskRunnerQueue& Queue = GetQueue(Designation);
        Queue.RequestReturnCount.fetch_add(1);
        Queue.ParkEvent->Trigger();
    }

    bool FTaskGraphScheduler::PushWithReopen(std::atomic<FLockFreeLink*>& Inbox, void* Item)
    {
        FLockFreeLinkPool& LinkPool = FLockFreeLinkPool::Get();
        FLockFreeLink* const Closed = LinkPool.GetClosedMarker();
        FLockFreeLink* Link = LinkPool.Allocate(Item);
        for (;;)
        {
            if (FLockFreeLink::PushIfHeadNotEqual(Link, Inbox, Closed))
            {
                return false;
            }
            Link->Next.store(nullptr);
            FLockFreeLink* Expected = Closed;
            if (Inbox.compare_exchange_strong(Expected, Link))
            {
                return true;
            }
        }
    }

    void FTaskGraphScheduler::Enqueue(FTaskGraphTaskBase* Task, int32 ThreadToRunOn, int32 CallingThread)
    {
        const int32 CallerIndex = ResolveCallerIndex(CallingThread);

        if (ThreadToRunOn == ETaskThread::AnyThread)
        {
            if (!bMultithreading)
            {
                ThreadToRunOn = ETaskThread::GameThread;
            }
            else
            {
                FLockFreeLink::Push(FLockFreeLinkPool::Get().Allocate(Task), AnyThreadInbox);

                FTaskRunner* Worker = static_cast<FTaskRunner*>(FLockFreeLink::PopItem(ParkedWorkers));
                const int32 WorkerIndex = Worker != nullptr
                                              ? Worker->ThreadIndex
                                              : int32((NextWorker.fetch_add(1) + 1) % uint32(NumWorkers)) + NamedThreadCount;
                if (WorkerIndex != CallerIndex)
                {
                    FTaskRunnerQueue& Queue = Runners[WorkerIndex].Queues[0];
                    if (PushWithReopen(Queue.Inbox, WakeMarker))
                    {
                        Queue.ParkEvent->Trigger();
                    }
                }
                return;
            }
        }

        const int32 ThreadIndex = ETaskThread::GetThreadIndex(ThreadToRunOn);
        FTaskRunnerQueue& Queue = GetQueue(ThreadToRunOn);
        if (ThreadIndex == CallerIndex)
        {
            if (Runners[ThreadIndex].bIsWorker)
            {
                PushWithReopen(Queue.Inbox, Task);
            }
            else
            {
                Queue.AppendPrivate(Task);
            }
        }
        else if (PushWithReopen(Queue.Inbox, Task))
        {
            Queue.ParkEvent->Trigger();
        }
    }

    bool FTaskGraphScheduler::Park(FTaskRunner& Runner, int32 QueueIndex)
    {
        FTaskRunnerQueue& Queue = Runner.Queues[QueueIndex];
        if (!bMultithreading)
        {
            return Queue.RequestReturnCount.load() == 0;
        }

        // Reset before looking at the return requests: a request made after the look
        // triggers the event after this reset, so the wait below cannot miss it.
        Queue.ParkEvent->Reset();
        if (Queue.RequestReturnCount.load() != 0)
        {
            return false;
        }
        // An inbox left closed by an earlier park (woken by a return request) counts as
        // closed by this one.
        FLockFreeLink* const Closed = FLockFreeLinkPool::Get().GetClosedMarker();
        FLockFreeLink* Expected = nullptr;
        if (!Queue.Inbox.compare_exchange_strong(Expected, Closed) && Expected != Closed)
        {
            return false;
        }

        Runner.ParkedCount.fetch_add(1);
        if (Runner.bIsWorker)
        {
            FLockFreeLink::Push(FLockFreeLinkPool::Get().Allocate(&Runner), ParkedWorkers);
        }
        Queue.ParkEvent->Wait(FEvent::WaitForever);
        Runner.ParkedCount.fetch_sub(1);
        return true;
    }

    FTaskGraphTaskBase* FTaskGraphScheduler::StealWork(int32 CallerIndex)
    {
        if (void* Task = FLockFreeLink::PopItem(AnyThreadBacklog))
        {
            return static_cast<FTaskGraphTaskBase*>(Task);
        }

        {
            FScopeLock Lock(&InboxLock);
            while (AnyThreadInbox.load() != nullptr || AnyThreadBacklog.load() != nullptr)
            {
                if (AnyThreadBacklog.load() == nullptr && AnyThreadInbox.load() != nullptr)
                {
                    // Newest first: everything but the oldest goes on a stack of its own,
                    // the next-oldest ending on top, which then becomes the backlog. Only
                    // this lock's holder fills the backlog, so it is still empty here.
                    FLockFreeLink::TakeAll(AnyThreadInbox, InboxTaken);
                    const int32 NumTaken = InboxTaken.Num();
                    if (NumTaken == 0)
                    {
                        continue;
                    }
                    std::atomic<FLockFreeLink*> Stack{nullptr};
                    FLockFreeLinkPool& LinkPool = FLockFreeLinkPool::Get();
                    for (int32 Index = 0; Index < NumTaken - 1; ++Index)
                    {
                        FLockFreeLink::Push(LinkPool.Allocate(InboxTaken[Index]), Stack);
                    }
                    FLockFreeLink* Expected = nullptr;
                    const bool bInstalled = AnyThreadBacklog.compare_exchange_strong(Expected, Stack.load());
                    VT_CHECK(bInstalled);
                    FTaskGraphTaskBase* Oldest = static_cast<FTaskGraphTaskBase*>(InboxTaken[NumTaken - 1]);
                    InboxTaken.SetNum(0, false);
                    return Oldest;
                }
                if (void* Task = FLockFreeLink::PopItem(AnyThreadBacklog))
                {
                    return static_cast<FTaskGraphTaskBase*>(Task);
                }
            }
        }

        // Nearest workers below the caller first, then those above it from the last one
        // down; parked workers only on the second pass.
        for (int32 Pass = 0; Pass < 2; ++Pass)
        {
            const bool bSkipParked = Pass == 0;
            for (int32 Step = 1; Step < NumWorkers; ++Step)
            {
                int32 Victim = CallerIndex - Step;
                if (Victim < NamedThreadCount)
                {
                    Victim += NumWorkers;
                }
                FTaskRunner& Runner = Runners[Victim];
                if (bSkipParked && Runner.ParkedCount.load() != 0)
                {
                    continue;
                }
                void* Item = FLockFreeLink::PopItem(Runner.Queues[0].Inbox);
                if (Item != nullptr && Item != WakeMarker)
                {
                    return static_cast<FTaskGraphTaskBase*>(Item);
                }
            }
        }
        return nullptr;
    }

    void FTaskGraphScheduler::RunQueue(FTaskRunner& Runner, int32 QueueIndex, bool bAllowPark)
    {
        FTaskRunnerQueue& Queue = Runner.Queues[QueueIndex];
        const int32 Designation = (QueueIndex << ETaskThread::QueueIndexShift) | Runner.ThreadIndex;
        Queue.ProcessingCount.fetch_add(1);
        for (;;)
        {
            FTaskGraphTaskBase* Task = nullptr;
            if (Runner.bIsWorker)
            {
                Task = static_cast<FTaskGraphTaskBase*>(FLockFreeLink::PopItem(Queue.Inbox));
                if (Task == nullptr)
                {
                    Task = StealWork(Runner.ThreadIndex);
                }
                if (Task == nullptr && bAllowPark)
                {
                    Park(Runner, QueueIndex);
                    Task = static_cast<FTaskGraphTaskBase*>(FLockFreeLink::PopItem(Queue.Inbox));
                }
            }
            else
            {
                Task = Queue.TakePrivate();
                if (Task == nullptr)
                {
                    TArray<void*>& Taken = Runner.Scratch;
                    if (Taken.IsEmpty())
                    {
                        FLockFreeLink::TakeAll(Queue.Inbox, Taken);
                    }
                    if (Taken.IsEmpty() && bAllowPark)
                    {
                        Park(Runner, QueueIndex);
                        FLockFreeLink::TakeAll(Queue.Inbox, Taken);
                    }
                    // Taken newest first: the oldest goes first into the private array.
                    for (int32 Index = Taken.Num() - 1; Index >= 0; --Index)
                    {
                        Queue.AppendPrivate(static_cast<FTaskGraphTaskBase*>(Taken[Index]));
                    }
                    Taken.SetNum(0, false);
                    Task = Queue.TakePrivate();
                }
            }

            if (Task == nullptr)
            {
                break;
            }
            if (Task != WakeMarker)
            {
                Task->Run(Runner.Scratch, Designation);
            }
        }
        Queue.ProcessingCount.fetch_sub(1);
    }

    void FTaskGraphScheduler::RunQueueUntilReturn(FTaskRunner& Runner, int32 QueueIndex, bool bKeepRequests)
    {
        FTaskRunnerQueue& Queue = Runner.Queues[QueueIndex];
        if (!bKeepRequests)
        {
            Queue.RequestReturnCount.store(0);
        }
        if (!bMultithreading)
        {
            RunQueue(Runner, QueueIndex, true);
            return;
        }
        while (Queue.RequestReturnCount.load() == 0)
        {
            RunQueue(Runner, QueueIndex, true);
        }
    }

    void FTaskGraphScheduler::WaitForEvents(const FTaskEventArray& Events, int32 CallingThread)
    {
        int32 Caller = CallingThread;
        if (Caller == ETaskThread::AnyThread)
        {
            Caller = CurrentThreadIndex();
        }

        if (Caller >= 0 && ETaskThread::GetThreadIndex(Caller) < NamedThreadCount && !IsProcessing(Caller))
        {
            bool bAllComplete = true;
            for (const FTaskEventRef& Event : Events)
            {
                if (Event.IsValid() && !Event->IsComplete())
                {
                    bAllComplete = false;
                    break;
                }
            }
            if (bAllComplete)
            {
                return;
            }
            FReturnTask::Launch(Caller, Events, Caller);
            ProcessUntilReturn(Caller);
            return;
        }

        FEvent* Event = FEventPool::Get();
        VT_CHECKF(Event != nullptr, TEXT("The task graph could not make an event to wait on"));
        TriggerWhenDone(Event, Events, Caller);
        Event->Wait(FEvent::WaitForever);
        FEventPool::Return(Event);
    }

    void FTaskGraphScheduler::TriggerWhenDone(FEvent* Event, const FTaskEventArray& Events, int32 CallingThread)
    {
        for (const FTaskEventRef& Prerequisite : Events)
        {
            if (Prerequisite.IsValid() && !Prerequisite->IsComplete())
            {
                FTriggerEventTask::Launch(Event, Events, CallingThread);
                return;
            }
        }
        Event->Trigger();
    }
}

// ---------------------------------------------------------------- static interface

void FTaskGraph::Startup(int32 NumberOfCores)
{
    VT_CHECKF(GTaskGraph == nullptr, TEXT("The task graph is running already"));
    // The scheduler publishes itself before it starts its workers.
    new FTaskGraphScheduler(NumberOfCores);
}

FTaskGraph& FTaskGraph::Get()
{
    VT_CHECKF(GTaskGraph != nullptr, TEXT("The task graph is not running"));
    return *GTaskGraph;
}

bool FTaskGraph::IsRunning()
{
    return GTaskGraph != nullptr;
}

void FTaskGraph::Shutdown()
{
    delete GTaskGraph;
    GTaskGraph = nullptr;
}

FLockFreeBlockPool& FTaskGraph::GetSmallTaskAllocator()
{
    static FLockFreeBlockPool Pool(FTaskGraphTaskBase::SmallTaskSize);
    return Pool;
}

int32 FTaskGraph::CalculateThreadCount(int32 NumberOfCores, int32 NamedThreadCount, int32 ProcessorCores)
{
    int32 Count = NumberOfCores + NamedThreadCount < MaxTaskGraphThreads ? NumberOfCores + NamedThreadCount : MaxTaskGraphThreads;
    if (Count < NamedThreadCount + 1)
    {
        Count = NamedThreadCount + 1;
    }
    const int32 Bound = NamedThreadCount + GetWorkerThreadCountForCores(ProcessorCores);
    return Count < Bound ? Count : Bound;
}

void FTaskGraph::WaitForEvent(const FTaskEventRef& Event, int32 CallingThread)
{
    FTaskEventArray Events;
    Events.Add(Event);
    WaitForEvents(Events, CallingThread);
}
