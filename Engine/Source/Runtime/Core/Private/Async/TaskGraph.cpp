// The scheduler behind FTaskGraph.
//
// Every thread of the graph has an FTaskRunner with two queues. A queue's Inbox is a
// lock-free stack that other threads push onto; its private array is touched only by its own
// thread. A thread parks by closing its empty inbox (storing the link pool's closed marker)
// and waiting on the queue's manual-reset event; a pusher that finds the inbox closed reopens
// it with its own link and triggers the event, so a task sent to a parked thread always wakes
// it. Tasks for any thread go to AnyThreadTasks, a first-in first-out ring that every thread
// pushes onto and every worker takes from (FAnyThreadTaskQueue), so they are taken oldest
// first. A worker takes up to MaxBatchTasks of them at once and runs them in order; the rest
// of its batch stays where idle workers take from it, oldest first, before they steal from
// each other's inboxes.
//
// Waking. A thread that runs out of work first spins for a short while, watching the places
// its next task would come from, so that work arriving soon after is taken without a sleep
// and a wake-up; only one worker spins at a time, the others park at once (several spinners
// would only race for the next task). A worker that does park closes its inbox, pushes itself onto ParkedWorkers
// and then looks at the any-thread queue once more before it waits; a thread that queues an
// any-thread task publishes it first and then pops one parked worker to wake. Both are
// sequentially consistent push-then-read pairs, so either the queuing thread finds the worker
// on ParkedWorkers or the worker finds the task: no task is left behind while every worker
// sleeps, and no worker is woken when none is parked. While a worker searches for work
// (between tasks, spinning included), queuing wakes nobody: the searcher counts itself out
// before its last look, and a worker that takes a task, sees more behind it and nobody else
// searching wakes the next worker, so a burst of tasks still brings up as many workers as it
// needs. A worker that takes a task with nothing else in sight counts itself as searching
// again as soon as the task's own work is done, before its completion is published: a thread
// that waited for that completion and queues its next task at once then wakes nobody. A
// worker that takes a batch publishes it before it reads the searching count, and a worker
// about to park looks at the batches after it stopped counting and again after it listed
// itself as parked, so a batch never waits behind a busy owner while every other worker
// sleeps. A named thread about to wait while any-thread tasks sit queued wakes a parked
// worker itself, in case the searching one has lost its processor.
//
// A named thread that waits for events with nothing queued watches them for the same short
// while before it launches its return task, so a quick task needs no hand-back at all.
// The graph's threads keep their own caches of spare links, task blocks and task events
// (FLockFreeLinkPool::EnableThreadCache).
#include "Async/TaskGraph.h"
#include "TaskGraphTasks.h"
#include "AnyThreadTaskQueue.h"

#include "HAL/Event.h"
#include "HAL/EventPool.h"
#include "Containers/String.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformThread.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadBody.h"
#include "HAL/ThreadingBase.h"
#include "HAL/PlatformTime.h"

namespace
{
    constexpr int32 MaxTaskGraphThreads = 8;
    constexpr int32 NumQueuesPerThread = 2;
    constexpr uint32 WorkerStackSize = 262144;
    // The private array grows by this many slots; once this many slots before its head are
    // spent, the live part slides to the front instead.
    constexpr int32 PrivateQueueGrowth = 1024;
    // How long a thread that ran out of work watches for more before it parks.
    constexpr double SpinSecondsBeforePark = 50e-6;
    // How long a waiting named thread lets any-thread tasks sit queued before it wakes a
    // parked worker itself.
    constexpr double SpinSecondsBeforeNudge = 10e-6;
    // Spins between two looks at the clock.
    constexpr int32 SpinsPerClockCheck = 32;
    // Workers that may spin at once; the others park straight away. More spinners would
    // only race each other for the next task and keep its cache lines moving.
    constexpr int32 MaxSpinningWorkers = 1;
    // Any-thread tasks a worker takes from the shared queue at once. The batch stays where
    // idle workers can take from it, so it costs no parallelism; it saves the shared queue's
    // take position most of its trips between cores.
    constexpr int32 MaxBatchTasks = 8;

    // Pushed to a worker's inbox to wake it for a task of AnyThreadTasks; never run.
    uint8 WakeMarkerStorage;
    FTaskGraphTaskBase* const WakeMarker = reinterpret_cast<FTaskGraphTaskBase*>(&WakeMarkerStorage);

    class FTaskGraphScheduler;
    FTaskGraph* GTaskGraph = nullptr;
    class FTaskRunner;
    // The worker on this thread while it runs a task after which it searches for work.
    thread_local FTaskRunner* GSearchOnCompletion = nullptr;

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

    // Any-thread tasks a worker has taken from the shared queue and not yet started, oldest
    // first. The owner and idle workers take from the front; only the owner refills it, and
    // only once it is empty. Range packs a generation (bumped by each refill, so a taker that
    // read a slot of an earlier batch cannot claim it), the head and the tail.
    struct FTaskBatch
    {
        alignas(64) std::atomic<uint64> Range{0};
        // Atomic because a taker may read a slot while the owner refills it; the generation
        // in Range then makes that taker's claim fail.
        std::atomic<FTaskGraphTaskBase*> Tasks[MaxBatchTasks] = {};

        static uint32 HeadOf(uint64 Value) { return uint32(Value >> 8) & 0xFF; }
        static uint32 TailOf(uint64 Value) { return uint32(Value) & 0xFF; }

        bool HasTasks(std::memory_order Order = std::memory_order_relaxed) const
        {
            const uint64 Value = Range.load(Order);
            return HeadOf(Value) < TailOf(Value);
        }

        // By the owner, with the batch empty. Sequentially consistent, like publishing a task
        // on the shared queue: the owner then reads NumSearchingWorkers and a worker about to
        // park looks at the batches after it stopped counting, so one sees the other.
        void Refill(void* const* Items, int32 Count)
        {
            for (int32 Index = 0; Index < Count; ++Index)
            {
                Tasks[Index].store(static_cast<FTaskGraphTaskBase*>(Items[Index]), std::memory_order_relaxed);
            }
            const uint64 Generation = (Range.load(std::memory_order_relaxed) >> 16) + 1;
            Range.store((Generation << 16) | uint64(Count), std::memory_order_seq_cst);
        }

        // The oldest task left, or null; Left is set to the number still behind it.
        FTaskGraphTaskBase* Take(int32& Left)
        {
            uint64 Value = Range.load(std::memory_order_acquire);
            for (;;)
            {
                const uint32 Head = HeadOf(Value);
                const uint32 Tail = TailOf(Value);
                if (Head >= Tail)
                {
                    Left = 0;
                    return nullptr;
                }
                FTaskGraphTaskBase* Task = Tasks[Head].load(std::memory_order_relaxed);
                if (Range.compare_exchange_weak(Value, Value + (uint64(1) << 8), std::memory_order_acq_rel, std::memory_order_acquire))
                {
                    Left = int32(Tail - Head - 1);
                    return Task;
                }
            }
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
        // A worker's batch of any-thread tasks.
        FTaskBatch Batch;
        // Whether this worker counts in NumSearchingWorkers (owner only).
        bool bCountedSearching = false;
        // Set while the worker runs a task with no other any-thread work in sight: it then
        // counts itself as searching as soon as the task's own work is done, before the
        // completion is published (see NoteTaskWorkDone).
        bool bSearchOnCompletion = false;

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
        // Called on the thread of a task whose own work is done, before its completion.
        void NoteWorkDone();
        // Clears the return requests first unless bKeepRequests (a worker starting up must
        // not lose a stop that arrived before it got going).
        void RunQueueUntilReturn(FTaskRunner& Runner, int32 QueueIndex, bool bKeepRequests);
        bool IsMultithreading() const { return bMultithreading; }

    private:
        void CountSearching(FTaskRunner& Runner, bool bSearching);
        FTaskRunnerQueue& GetQueue(int32 Designation);
        int32 ResolveCallerIndex(int32 CallingThread);
        bool Park(FTaskRunner& Runner, int32 QueueIndex);
        // After an any-thread task was queued: wakes one parked worker, unless a worker is
        // searching.
        void WakeParkedWorkerUnlessSearching(int32 CallerIndex);
        void WakeParkedWorker(int32 CallerIndex);
        // Watches the queue (and, for a worker, the any-thread queue) for a short while;
        // true as soon as there is something to take, false when the time is up or a return
        // was requested.
        bool SpinForWork(FTaskRunner& Runner, FTaskRunnerQueue& Queue);
        bool SpinUntilWorkOrTimeout(FTaskRunner& Runner, FTaskRunnerQueue& Queue);
        // On a named thread about to wait with nothing queued: watches the events (those before
        // FirstIncomplete have completed) for a short while, counting as processing its queue; true when they all completed, false as
        // soon as a task arrives for the queue or the time is up.
        bool SpinUntilComplete(int32 Designation, const FTaskEventArray& Events, int32 FirstIncomplete);
        bool HasAnyThreadWork() const
        {
            return AnyThreadTasks.HasItems();
        }
        // An any-thread task for an idle worker: a batch from the shared queue (the rest kept
        // in the caller's batch), else one from another worker's batch, else one from another
        // worker's inbox. TasksLeft: tasks still waiting in the batch it came from.
        FTaskGraphTaskBase* StealWork(FTaskRunner& Caller, int32& TasksLeft);
        // Another worker holds a batch with tasks left.
        bool AnyBatchHasTasks(int32 CallerIndex, std::memory_order Order = std::memory_order_relaxed) const;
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
        uint32 TlsSlot = 0;
        bool bMultithreading = true;
        std::atomic<FLockFreeLink*> ParkedWorkers{nullptr};
        FAnyThreadTaskQueue AnyThreadTasks;
        // Workers inside RunQueue that look for work (hold no task and see none queued) and are
        // not parked. Each looks at the any-thread queue before it parks, so while one
        // searches, a queued any-thread task wakes nobody.
        std::atomic<int32> NumSearchingWorkers{0};
        // Workers inside SpinForWork.
        alignas(64) std::atomic<int32> NumSpinningWorkers{0};
    };

    // ------------------------------------------------------------ runner as a thread body

    bool FTaskRunner::Init()
    {
        FPlatformTLS::SetTlsValue(TlsSlot, this);
        FLockFreeLinkPool::EnableThreadCache();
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
        if (Queues[0].RequestReturnCount.load(std::memory_order_acquire) == 0)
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
        while (void* Item = AnyThreadTasks.Pop())
        {
            FTaskGraphTaskBase* Task = static_cast<FTaskGraphTaskBase*>(Item);
            Task->~FTaskGraphTaskBase();
            GetSmallTaskAllocator().Free(Task);
        }
        for (int32 Index = 0; Index < ThreadCount; ++Index)
        {
            int32 TasksLeft = 0;
            while (FTaskGraphTaskBase* Task = Runners[Index].Batch.Take(TasksLeft))
            {
                Task->~FTaskGraphTaskBase();
                GetSmallTaskAllocator().Free(Task);
            }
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
        // The calling thread (normally the game thread) stops being a thread of the graph.
        FLockFreeLinkPool::DisableThreadCache();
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
        return GetQueue(Designation).ProcessingCount.load(std::memory_order_acquire) != 0;
    }

    void FTaskGraphScheduler::AttachThread(int32 Designation)
    {
        const int32 ThreadIndex = ETaskThread::GetThreadIndex(Designation);
        VT_CHECKF(Designation >= 0 && ThreadIndex < ThreadCount, TEXT("No task graph thread has the designation %d"), Designation);
        FPlatformTLS::SetTlsValue(TlsSlot, &Runners[ThreadIndex]);
        FLockFreeLinkPool::EnableThreadCache();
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
        Queue.RequestReturnCount.fetch_add(1, std::memory_order_acq_rel);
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
                AnyThreadTasks.Push(Task);
                WakeParkedWorkerUnlessSearching(CallerIndex);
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

    void FTaskGraphScheduler::WakeParkedWorkerUnlessSearching(int32 CallerIndex)
    {
        // A searching worker takes the task, or sees it when it stops searching (it stops
        // counting itself before it looks for work a last time); whoever takes a task and
        // sees more left wakes the next worker.
        if (NumSearchingWorkers.load() == 0)
        {
            WakeParkedWorker(CallerIndex);
        }
    }

    void FTaskGraphScheduler::WakeParkedWorker(int32 CallerIndex)
    {
        // The most recently parked worker. With none parked every worker is awake, and each
        // looks at the any-thread queue again before it parks.
        FTaskRunner* Worker = static_cast<FTaskRunner*>(FLockFreeLink::PopItem(ParkedWorkers));
        if (Worker != nullptr && Worker->ThreadIndex != CallerIndex)
        {
            FTaskRunnerQueue& Queue = Worker->Queues[0];
            if (PushWithReopen(Queue.Inbox, WakeMarker))
            {
                Queue.ParkEvent->Trigger();
            }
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

        if (!Runner.bIsWorker && HasAnyThreadWork())
        {
            // This thread may be waiting for queued any-thread tasks: make sure a worker
            // comes for them, whatever a searching worker that lost its processor does.
            WakeParkedWorker(Runner.ThreadIndex);
        }
        if (Runner.bIsWorker)
        {
            FLockFreeLink::Push(FLockFreeLinkPool::Get().Allocate(&Runner), ParkedWorkers);
            // An any-thread task queued (or a batch taken) before the push above found no
            // parked worker to wake: take it instead of waiting. The entry stays on
            // ParkedWorkers; whoever pops it sends this worker a wake marker, which it skips.
            if (HasAnyThreadWork() || AnyBatchHasTasks(Runner.ThreadIndex, std::memory_order_seq_cst))
            {
                // Reopen the inbox (unless a pusher did already), so that pushes need not
                // trigger the event of a thread that is not waiting.
                FLockFreeLink* ExpectedClosed = Closed;
                Queue.Inbox.compare_exchange_strong(ExpectedClosed, nullptr);
                return true;
            }
        }
        Runner.ParkedCount.fetch_add(1, std::memory_order_acq_rel);
        Queue.ParkEvent->Wait(FEvent::WaitForever);
        Runner.ParkedCount.fetch_sub(1, std::memory_order_acq_rel);
        return true;
    }

    bool FTaskGraphScheduler::AnyBatchHasTasks(int32 CallerIndex, std::memory_order Order) const
    {
        for (int32 Index = NamedThreadCount; Index < ThreadCount; ++Index)
        {
            if (Index != CallerIndex && Runners[Index].Batch.HasTasks(Order))
            {
                return true;
            }
        }
        return false;
    }

    FTaskGraphTaskBase* FTaskGraphScheduler::StealWork(FTaskRunner& Caller, int32& TasksLeft)
    {
        TasksLeft = 0;
        void* Items[MaxBatchTasks];
        const int32 Count = AnyThreadTasks.PopBatch(Items, MaxBatchTasks);
        if (Count > 0)
        {
            if (Count > 1)
            {
                // Caller's batch is empty: it took nothing from it before coming here.
                Caller.Batch.Refill(Items + 1, Count - 1);
                for (int32 Index = 1; Index < Count; ++Index)
                {
                    __builtin_prefetch(Items[Index], 1);
                }
                TasksLeft = Count - 1;
            }
            return static_cast<FTaskGraphTaskBase*>(Items[0]);
        }

        const int32 CallerIndex = Caller.ThreadIndex;
        // Batches other workers have not started yet, nearest below the caller first.
        for (int32 Step = 1; Step < NumWorkers; ++Step)
        {
            int32 Victim = CallerIndex - Step;
            if (Victim < NamedThreadCount)
            {
                Victim += NumWorkers;
            }
            if (FTaskGraphTaskBase* Task = Runners[Victim].Batch.Take(TasksLeft))
            {
                return Task;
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

    void FTaskGraphScheduler::CountSearching(FTaskRunner& Runner, bool bSearching)
    {
        if (bSearching != Runner.bCountedSearching)
        {
            Runner.bCountedSearching = bSearching;
            if (bSearching)
            {
                NumSearchingWorkers.fetch_add(1);
            }
            else
            {
                NumSearchingWorkers.fetch_sub(1);
            }
        }
    }

    void FTaskGraphScheduler::NoteWorkDone()
    {
        FTaskRunner* Runner = GSearchOnCompletion;
        if (Runner != nullptr)
        {
            GSearchOnCompletion = nullptr;
            CountSearching(*Runner, true);
        }
    }

    void FTaskGraphScheduler::RunQueue(FTaskRunner& Runner, int32 QueueIndex, bool bAllowPark)
    {
        FTaskRunnerQueue& Queue = Runner.Queues[QueueIndex];
        const int32 Designation = (QueueIndex << ETaskThread::QueueIndexShift) | Runner.ThreadIndex;
        Queue.ProcessingCount.fetch_add(1, std::memory_order_acq_rel);
        // A worker that finishes a task with more any-thread work in sight goes on to take it
        // without counting itself as searching, so a run of tasks does not touch the shared
        // count.
        if (Runner.bIsWorker)
        {
            CountSearching(Runner, true);
        }
        for (;;)
        {
            FTaskGraphTaskBase* Task = nullptr;
            // Tasks still waiting behind the one taken, in the batch it came from.
            int32 TasksLeft = 0;
            if (Runner.bIsWorker)
            {
                Task = static_cast<FTaskGraphTaskBase*>(FLockFreeLink::PopItem(Queue.Inbox));
                if (Task == nullptr)
                {
                    Task = Runner.Batch.Take(TasksLeft);
                }
                if (Task == nullptr)
                {
                    Task = StealWork(Runner, TasksLeft);
                }
                if (Task == nullptr)
                {
                    CountSearching(Runner, true);
                }
                if (Task == nullptr && bAllowPark && bMultithreading && SpinForWork(Runner, Queue))
                {
                    continue;
                }
                if (Task == nullptr && bAllowPark)
                {
                    CountSearching(Runner, false);
                    // A task queued while this worker still counted as searching woke nobody.
                    if (bMultithreading && (HasAnyThreadWork() || AnyBatchHasTasks(Runner.ThreadIndex, std::memory_order_seq_cst)))
                    {
                        CountSearching(Runner, true);
                        continue;
                    }
                    Park(Runner, QueueIndex);
                    CountSearching(Runner, true);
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
                        if (!bMultithreading || !SpinForWork(Runner, Queue))
                        {
                            Park(Runner, QueueIndex);
                        }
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
            if (Task == WakeMarker)
            {
                continue;
            }
            if (Runner.bIsWorker)
            {
                const bool bMoreInSight = TasksLeft > 0 || HasAnyThreadWork();
                CountSearching(Runner, false);
                // Tasks left behind this one and nobody searching: bring in the next worker.
                if (bMoreInSight && NumSearchingWorkers.load() == 0)
                {
                    WakeParkedWorker(Runner.ThreadIndex);
                }
                // With nothing else in sight this worker searches next; it counts itself as
                // searching before the task's completion is published, so a thread that
                // queues a task as soon as it sees the completion wakes nobody.
                GSearchOnCompletion = bMoreInSight ? nullptr : &Runner;
            }
            Task->Run(Runner.Scratch, Designation);
            if (Runner.bIsWorker)
            {
                GSearchOnCompletion = nullptr;
                if (!Runner.bCountedSearching && !Runner.Batch.HasTasks() && !HasAnyThreadWork())
                {
                    CountSearching(Runner, true);
                }
            }
        }
        if (Runner.bIsWorker)
        {
            CountSearching(Runner, false);
        }
        Queue.ProcessingCount.fetch_sub(1, std::memory_order_acq_rel);
    }

    bool FTaskGraphScheduler::SpinForWork(FTaskRunner& Runner, FTaskRunnerQueue& Queue)
    {
        if (Runner.bIsWorker)
        {
            if (NumSpinningWorkers.load(std::memory_order_relaxed) >= MaxSpinningWorkers)
            {
                return false;
            }
            if (NumSpinningWorkers.fetch_add(1, std::memory_order_relaxed) >= MaxSpinningWorkers)
            {
                NumSpinningWorkers.fetch_sub(1, std::memory_order_relaxed);
                return false;
            }
        }
        const bool bFound = SpinUntilWorkOrTimeout(Runner, Queue);
        if (Runner.bIsWorker)
        {
            NumSpinningWorkers.fetch_sub(1, std::memory_order_relaxed);
        }
        return bFound;
    }

    bool FTaskGraphScheduler::SpinUntilWorkOrTimeout(FTaskRunner& Runner, FTaskRunnerQueue& Queue)
    {
        FLockFreeLink* const Closed = FLockFreeLinkPool::Get().GetClosedMarker();
        const double StopAt = FPlatformTime::Seconds() + SpinSecondsBeforePark;
        for (;;)
        {
            for (int32 Spin = 0; Spin < SpinsPerClockCheck; ++Spin)
            {
                if (Queue.RequestReturnCount.load(std::memory_order_relaxed) != 0)
                {
                    // Park answers at once and the queue stops.
                    return false;
                }
                const FLockFreeLink* Top = Queue.Inbox.load(std::memory_order_relaxed);
                if ((Top != nullptr && Top != Closed) || (Runner.bIsWorker && (HasAnyThreadWork() || AnyBatchHasTasks(Runner.ThreadIndex))))
                {
                    return true;
                }
                __builtin_ia32_pause();
            }
            if (FPlatformTime::Seconds() >= StopAt)
            {
                return false;
            }
        }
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

    bool FTaskGraphScheduler::SpinUntilComplete(int32 Designation, const FTaskEventArray& Events, int32 FirstIncomplete)
    {
        if (!bMultithreading)
        {
            return false;
        }
        FTaskRunnerQueue& Queue = GetQueue(Designation);
        FLockFreeLink* const Closed = FLockFreeLinkPool::Get().GetClosedMarker();
        auto HasQueuedTask = [&Queue, Closed]
        {
            const FLockFreeLink* Top = Queue.Inbox.load(std::memory_order_relaxed);
            return Queue.Head != Queue.Tail || (Top != nullptr && Top != Closed);
        };
        if (HasQueuedTask())
        {
            return false;
        }

        Queue.ProcessingCount.fetch_add(1, std::memory_order_acq_rel);
        bool bAllComplete = false;
        int32 NextEvent = FirstIncomplete;
        const double StartedAt = FPlatformTime::Seconds();
        const double StopAt = StartedAt + SpinSecondsBeforePark;
        bool bNudged = false;
        while (!bAllComplete && !HasQueuedTask())
        {
            for (int32 Spin = 0; Spin < SpinsPerClockCheck; ++Spin)
            {
                NextEvent = TaskGraphInternal::FindIncompleteEvent(Events, NextEvent);
                if (NextEvent == Events.Num())
                {
                    bAllComplete = true;
                    break;
                }
                __builtin_ia32_pause();
            }
            const double Now = bAllComplete ? 0.0 : FPlatformTime::Seconds();
            if (!bAllComplete && Now >= StopAt)
            {
                break;
            }
            if (!bAllComplete && !bNudged && Now >= StartedAt + SpinSecondsBeforeNudge && HasAnyThreadWork())
            {
                // Queued tasks wait although a worker counts as searching (it may have lost
                // its processor): bring in a parked one.
                WakeParkedWorker(ETaskThread::GetThreadIndex(Designation));
                bNudged = true;
            }
        }
        Queue.ProcessingCount.fetch_sub(1, std::memory_order_acq_rel);
        return bAllComplete;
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
            const int32 FirstIncomplete = TaskGraphInternal::FindIncompleteEvent(Events, 0);
            if (FirstIncomplete == Events.Num() || SpinUntilComplete(Caller, Events, FirstIncomplete))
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
        if (TaskGraphInternal::FindIncompleteEvent(Events, 0) < Events.Num())
        {
            FTriggerEventTask::Launch(Event, Events, CallingThread);
            return;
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
    static FLockFreeBlockPool Pool(FTaskGraphTaskBase::SmallTaskSize, true);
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

void TaskGraphInternal::NoteTaskWorkDone()
{
    if (GSearchOnCompletion != nullptr)
    {
        static_cast<FTaskGraphScheduler*>(GTaskGraph)->NoteWorkDone();
    }
}

void FTaskGraph::WaitForEvent(const FTaskEventRef& Event, int32 CallingThread)
{
    FTaskEventArray Events;
    Events.Add(Event);
    WaitForEvents(Events, CallingThread);
}
