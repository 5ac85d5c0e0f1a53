// The rendering thread, its heartbeat, render-command synchronisation and console-variable
// propagation.
#include "RenderingThread.h"
#include "RenderCorePrivate.h"

#include "DynamicRHI.h"
#include "RHICommandList.h"
#include "RHIResources.h"

#include "CoreGlobals.h"
#include "HAL/ConsoleManager.h"
#include "HAL/Event.h"
#include "HAL/EventPool.h"
#include "HAL/IConsoleManager.h"
#include "HAL/LockFreeList.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformThread.h"
#include "HAL/PlatformTime.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadBody.h"
#include "Misc/FatalError.h"
#include "Misc/LogRedirector.h"

// Defines the category declared in RenderCorePrivate.h.
VT_DEFINE_LOG_CATEGORY(LogRenderCore)

bool GUseRenderingThread = false;
std::atomic<bool> GRenderingThreadActive{false};
// A reference to GRenderingThreadActive: both names read and write the same flag.
std::atomic<bool>& GIsThreadedRendering = GRenderingThreadActive;
// The task thread render-command tasks are sent to. It stays the game thread until the rendering
// thread's Run switches it, and Run switches it back on return.
std::atomic<int32> GRenderingThreadIndex{ETaskThread::GameThread};
std::atomic<int32> GRenderingThreadLocalQueueIndex{ETaskThread::GameThread | ETaskThread::LocalQueue};
// A reference, so storing a handle here also stores it in RenderThreadObject.
std::atomic<FPlatformThread*>& GRenderingThreadHandle = RenderThreadObject;
std::atomic<bool> GRenderingThreadHealthy{true};
std::atomic<int32>& GRenderingThreadSuspended = RenderThreadSuspended;
// Milliseconds per wait slice; GetRenderFenceWaitSliceMs caps it at 33.
int32 GTimeToBlockOnRenderFence = 1;

namespace
{
    // The default stop-streaming hook does nothing.
    void StopStreamingNothing()
    {
    }
}

// Called by HaltRenderThread before its final flush; replacing the pointer lets other code stop
// streaming at that point.
void (*GStopStreamingHook)() = &StopStreamingNothing;

namespace
{
    // Binds the console variable to GTimeToBlockOnRenderFence, so setting it changes the fence
    // wait slice.
    FAutoConsoleVariableRef CVarTimeToBlockOnRenderFence(TEXT("g.TimeToBlockOnRenderFence"), GTimeToBlockOnRenderFence,
        TEXT("Number of milliseconds the game thread should block when waiting on a render thread fence."), EConsoleObjectFlags::None);

    // Tickables are ticked at most once per 1 / 40 s = 25 ms; the heartbeat beats four times as
    // often.
    constexpr double RenderingThreadIdleTickFrequency = 40.0;

    // OS id of the rendering thread while its body runs, else 0.
    std::atomic<uint32> GRenderThreadId{0};
    // Rendering threads created so far; numbers the thread names.
    uint32 GCreatedRenderingThreads = 0;

    // Objects whose destruction waits for the rendering thread.
    std::atomic<FLockFreeLink*>& PendingCleanupObjectsList()
    {
        // Getting the pool first finishes its construction before the head's, so the pool is
        // destroyed after the head at exit.
        static std::atomic<FLockFreeLink*> Head = []
        {
            FLockFreeLinkPool::Get();
            return nullptr;
        }();
        return Head;
    }

    bool IsThreadedRendering()
    {
        return GRenderingThreadActive.load();
    }

    // Writes changes of console variables into their rendering-thread copies, in order with
    // the render commands.
    class FRenderThreadCVarPropagation final : public IConsoleThreadPropagation
    {
    public:
        void OnStringChange(FString& Dest, const FString& NewValue) override
        {
            // Dest is captured by reference and the value by copy, so the destination must outlive
            // the queued command. The write then lands after every command queued before the
            // change.
            EnqueueRenderCommand([&Dest, NewValue] { Dest = NewValue; });
        }
        void OnFloatChange(float& Dest, float NewValue) override
        {
            EnqueueRenderCommand([&Dest, NewValue] { Dest = NewValue; });
        }
        void OnIntChange(int32& Dest, int32 NewValue) override
        {
            EnqueueRenderCommand([&Dest, NewValue] { Dest = NewValue; });
        }
    };

    FRenderThreadCVarPropagation& GetCVarPropagation()
    {
        // The single instance LaunchRenderThread registers with the console manager and
        // HaltRenderThread unregisters.
        static FRenderThreadCVarPropagation Propagation;
        return Propagation;
    }

    // The rendering thread's body.
    class FRenderingThreadRunnable final : public FThreadBody
    {
    public:
        FRenderingThreadRunnable()
        {
            // Runs on the launching thread. The event is waited on by LaunchRenderThread until Run
            // has attached the new thread.
            StartedEvent = FPlatformProcess::CreateSynchEvent(true);
            // Flushes pending immediate work on the launching thread before the rendering thread
            // exists.
            GetImmediateRHICommandList().ImmediateFlush();
            if (GDynamicRHI != nullptr)
            {
                RHIFlushResources();
            }
        }

        ~FRenderingThreadRunnable() override
        {
            delete StartedEvent;
        }

        bool Init() override
        {
            // Runs on the new thread: records its id, flushes, then takes RHI ownership when a
            // back end exists.
            GRenderThreadId.store(FPlatformTLS::GetCurrentThreadId());
            GetImmediateRHICommandList().ImmediateFlush();
            if (GDynamicRHI != nullptr)
            {
                RHIAcquireThreadOwnership();
            }
            return true;
        }

        // Faults on this thread end in the process's crash path (signals are caught there);
        // the health flag stays for the checks the game thread makes.
        uint32 Run() override
        {
            // The indices are switched before the started event fires, so once
            // LaunchRenderThread's wait returns its dispatches go to the rendering thread.
            GRenderingThreadIndex.store(ETaskThread::RenderingThread);
            GRenderingThreadLocalQueueIndex.store(ETaskThread::RenderingThread | ETaskThread::LocalQueue);
            FTaskGraph::Get().AttachThread(ETaskThread::RenderingThread);
            StartedEvent->Trigger();
            // Returns only after the return request that HaltRenderThread dispatches; the indices
            // are then restored so later dispatches go to the game thread.
            FTaskGraph::Get().ProcessUntilReturn(ETaskThread::RenderingThread);
            GRenderingThreadIndex.store(ETaskThread::GameThread);
            GRenderingThreadLocalQueueIndex.store(ETaskThread::GameThread | ETaskThread::LocalQueue);
            return 0;
        }

        void Exit() override
        {
            // Flushes before handing RHI ownership back, then clears the recorded id.
            GetImmediateRHICommandList().ImmediateFlush();
            if (GDynamicRHI != nullptr)
            {
                RHIReleaseThreadOwnership();
            }
            GRenderThreadId.store(0);
        }

        FEvent* StartedEvent = nullptr;
    };

    // Ticks the rendering-thread objects while the game thread is busy. Between beats it waits
    // on its stop event rather than sleeping, so that stopping it never waits out a beat.
    class FRenderingThreadTickHeartbeat final : public FThreadBody
    {
    public:
        FRenderingThreadTickHeartbeat()
            : StopEvent(FPlatformProcess::IsMultithreadingAllowed() ? FPlatformProcess::CreateSynchEvent(true) : nullptr)
        {
        }

        ~FRenderingThreadTickHeartbeat() override
        {
            delete StopEvent;
        }

        // Clears the running flag and wakes the heartbeat from its wait between beats.
        void RequestStop()
        {
            // Cleared before the trigger, so the woken loop reads false and breaks.
            bRunning.store(false);
            if (StopEvent != nullptr)
            {
                StopEvent->Trigger();
            }
        }

        uint32 Run() override
        {
            // 1 / (40 * 4) = 0.00625 s; converted below, 6.25 ms truncates to a 6 ms wait.
            const float BeatSeconds = float(1.0 / (RenderingThreadIdleTickFrequency * 4.0));
            while (bRunning.load())
            {
                if (StopEvent != nullptr)
                {
                    // Whole milliseconds, as a sleep of the same length would take.
                    StopEvent->Wait(uint32(BeatSeconds * 1000.0f));
                    // The wait also ends early on a stop request, so the flag is read again before
                    // ticking.
                    if (!bRunning.load())
                    {
                        break;
                    }
                }
                else
                {
                    FPlatformProcess::SleepSeconds(BeatSeconds);
                }
                // While suspended, beats pass without ticking.
                if (GRenderingThreadSuspended.load() != 0)
                {
                    continue;
                }
                // The same condition as ShouldQueueRenderCommand. The queued lambda checks
                // suspension again because a suspension may begin between queuing and running.
                if (IsThreadedRendering() || !OnGameThread())
                {
                    EnqueueRenderCommand([] {
                        if (GRenderingThreadSuspended.load() == 0)
                        {
                            TickRenderThreadObjects();
                        }
                    });
                }
                else if (GRenderingThreadSuspended.load() == 0)
                {
                    TickRenderThreadObjects();
                }
            }
            return 0;
        }

        // Set by LaunchRenderThread before the thread is created, so the loop does not end at
        // once.
        std::atomic<bool> bRunning{false};

    private:
        FEvent* StopEvent;
    };

    // Created by LaunchRenderThread and deleted by HaltRenderThread, along with the heartbeat
    // objects below.
    FRenderingThreadRunnable* GRenderingThreadRunnable = nullptr;
    FRenderingThreadTickHeartbeat* GHeartbeatRunnable = nullptr;
    FPlatformThread* GHeartbeatThread = nullptr;

    // Waits for a task queued on the rendering thread, processing the game thread's queue
    // meanwhile when the task graph reports it busy: the caller may be one of its tasks.
    void WaitForQueuedTask(const FTaskEventRef& Event)
    {
        // When the game thread's queue is already being processed, the wait spins with zero-length
        // sleeps instead of waiting through the task graph for that thread.
        if (FTaskGraph::Get().IsProcessing(ETaskThread::GameThread))
        {
            while (!Event->IsComplete())
            {
                FPlatformProcess::SleepSeconds(0.0f);
            }
        }
        else
        {
            FTaskGraph::Get().WaitForEvent(Event, ETaskThread::GameThread);
        }
    }

    // Frame render prerequisites: nothing adds to the list, so waiting returns at once.
    std::atomic<FLockFreeLink*>& FrameRenderPrerequisites()
    {
        // The pool is got first for the same destruction order as PendingCleanupObjectsList.
        static std::atomic<FLockFreeLink*> Head = []
        {
            FLockFreeLinkPool::Get();
            return nullptr;
        }();
        return Head;
    }

    // Depth of rendering-thread waits on the game thread; only the outermost one may process
    // game-thread tasks.
    int32 GWaitNesting = 0;

    TArray<FRenderThreadTickable*>& GetRenderThreadTickables()
    {
        static TArray<FRenderThreadTickable*> Tickables;
        return Tickables;
    }

    double GLastTickTime = 0.0;
    // Unset until the first tick, which seeds GLastTickTime.
    bool bTickClockStarted = false;
}

bool ShouldQueueRenderCommand()
{
    return IsThreadedRendering() || !OnGameThread();
}

// ------------------------------------------------------------------ start and stop

void LaunchRenderThread()
{
    // Set before the runnable and thread are created, so code run from here on sees threaded
    // rendering.
    GRenderingThreadActive.store(true);
    GRenderingThreadHealthy.store(true);
    GRenderingThreadRunnable = new FRenderingThreadRunnable();

    // Numbered by the count of rendering threads created before, e.g. "RenderThread 0" for the
    // first.
    const FString Name = FString::Printf(TEXT("%s %u"), TEXT("RenderThread"), GCreatedRenderingThreads);
    FPlatformThread* Thread = FPlatformThread::Create(GRenderingThreadRunnable, *Name, 0, EThreadPriority::Normal, 0xFFFFFFFFFFFFFFFFull);
    if (Thread == nullptr)
    {
        VT_FATAL_ERROR(TEXT("The rendering thread could not be started"));
    }
    GRenderingThreadHandle.store(Thread);
    // Waits until Run has switched the thread indices, so the fence below is dispatched to the
    // rendering thread.
    GRenderingThreadRunnable->StartedEvent->Wait(FEvent::WaitForever);

    FConsoleManager::Get().SetThreadPropagation(Thread->GetId(), &GetCVarPropagation());

    // A fence round trip confirms the rendering thread is processing commands before the heartbeat
    // starts queuing ticks.
    FRenderCommandFence Fence;
    Fence.BeginFence();
    Fence.Wait();

    GHeartbeatRunnable = new FRenderingThreadTickHeartbeat();
    GHeartbeatRunnable->bRunning.store(true);
    const FString HeartbeatName = FString::Printf(TEXT("RTHeartBeat %d"), int32(GCreatedRenderingThreads));
    GHeartbeatThread = FPlatformThread::Create(GHeartbeatRunnable, *HeartbeatName, 16384, EThreadPriority::AboveNormal, 0xFFFFFFFFFFFFFFFFull);

    // Incremented only after both names are built, so a rendering thread and its heartbeat share a
    // number.
    ++GCreatedRenderingThreads;
}

void HaltRenderThread()
{
    // Unregistered first, so no further console-variable changes are queued for a thread that is
    // stopping.
    FConsoleManager::Get().SetThreadPropagation(0, nullptr);

    if (GHeartbeatRunnable != nullptr)
    {
        // The heartbeat is stopped and joined before the rendering thread, so it cannot queue
        // ticks after the final flush.
        GHeartbeatRunnable->RequestStop();
        if (GHeartbeatThread != nullptr)
        {
            GHeartbeatThread->WaitUntilDone();
            delete GHeartbeatThread;
            GHeartbeatThread = nullptr;
        }
        delete GHeartbeatRunnable;
        GHeartbeatRunnable = nullptr;
    }

    FPendingCleanupObjects* PendingCleanupObjects = nullptr;
    if (IsThreadedRendering())
    {
        // Objects queued for clean-up so far are held back and finished at the end, on the calling
        // thread, after the rendering thread has exited.
        PendingCleanupObjects = TakePendingCleanupObjects();
        GStopStreamingHook();
        FlushRenderingCommands();

        // Cleared before the return request; from here on fences and queue checks on the game
        // thread act as if rendering were not threaded.
        GRenderingThreadActive.store(false);
        // Sent to the rendering thread directly, since its Run loop returns only on this request.
        const FTaskEventRef ReturnEvent = DispatchRenderCommandTask(
            [] { FTaskGraph::Get().RequestReturn(ETaskThread::RenderingThread); }, ETaskThread::RenderingThread);
        WaitForQueuedTask(ReturnEvent);

        FPlatformThread* Thread = GRenderingThreadHandle.load();
        // Joins the thread before deleting its handle and its runnable.
        Thread->WaitUntilDone();
        GRenderingThreadHandle.store(nullptr);
        delete Thread;
        delete GRenderingThreadRunnable;
        GRenderingThreadRunnable = nullptr;
    }
    // Null when rendering was not threaded.
    delete PendingCleanupObjects;
}

// ------------------------------------------------------------------ health and waits

bool IsRenderingThreadHealthy()
{
    return GRenderingThreadHealthy.load();
}

void CheckRenderingThreadHealth()
{
    if (!GRenderingThreadHealthy.load())
    {
        GIsCriticalError = false;
        LowLevelFatalError(__FILE__, __LINE__, TEXT("Rendering thread exception:\r\n%s"), GErrorHistory);
    }
    // Called every slice of the wait loops, so during a long wait the game thread keeps flushing
    // log lines and pumping window messages.
    if (OnGameThread())
    {
        GetGlobalLog()->FlushThreadedLines();
        FPlatformMisc::PumpWindowMessages(false);
    }
}

uint32 GetRenderFenceWaitSliceMs()
{
    // Examples: 1 gives 1 ms and 100 gives 33; a negative setting wraps to a large unsigned value
    // and also gives 33.
    const uint32 Slice = uint32(GTimeToBlockOnRenderFence);
    return Slice < 33u ? Slice : 33u;
}

void WaitForRenderingThreadTask(const FTaskEventRef& Event, bool bProcessGameThreadTasks)
{
    // A null or finished event needs no wait.
    if (!Event.IsValid() || Event->IsComplete())
    {
        return;
    }
    const bool bOnGameThread = OnGameThread();
    if (bOnGameThread)
    {
        ++GWaitNesting;
        // Only the outermost game-thread wait processes game-thread tasks, and only when that
        // queue is not already being processed; other threads never do.
        if (GWaitNesting > 1 || FTaskGraph::Get().IsProcessing(ETaskThread::GameThread))
        {
            bProcessGameThreadTasks = false;
        }
    }
    else
    {
        bProcessGameThreadTasks = false;
    }

    // A pooled event set by the task graph once Event completes. Waiting in short slices lets
    // health be checked between slices.
    FEvent* Done = FEventPool::Get();
    FTaskEventArray Events;
    Events.Add(Event);
    FTaskGraph::Get().TriggerWhenDone(Done, Events);
    bool bTriggered = false;
    do
    {
        CheckRenderingThreadHealth();
        if (bProcessGameThreadTasks)
        {
            FTaskGraph::Get().ProcessUntilIdle(ETaskThread::GameThread);
        }
        // A false result only means the slice ran out, so the loop goes on.
        bTriggered = Done->Wait(GetRenderFenceWaitSliceMs());
    } while (!bTriggered);
    FEventPool::Return(Done);

    if (bOnGameThread)
    {
        --GWaitNesting;
    }
}

void FlushRenderingCommands()
{
    // When queued, the flush and pending deletes run on the rendering thread in order with earlier
    // commands; otherwise they run here.
    if (ShouldQueueRenderCommand())
    {
        EnqueueRenderCommand([] {
            GetImmediateRHICommandList().ImmediateFlush();
            FRHIResource::FlushPendingDeletes();
        });
    }
    else
    {
        GetImmediateRHICommandList().ImmediateFlush();
        FRHIResource::FlushPendingDeletes();
    }

    WaitForFrameRenderPrerequisites();
    // Taken before the fence is begun and deleted after its wait, so FinishCleanup runs once the
    // rendering thread has passed every command queued before.
    FPendingCleanupObjects* PendingCleanupObjects = TakePendingCleanupObjects();

    FRenderCommandFence Fence;
    Fence.BeginFence();
    if (IsThreadedRendering())
    {
        CheckRenderingThreadHealth();
        // Waits without processing game-thread tasks.
        Fence.Wait(false);
    }
    delete PendingCleanupObjects;
}

// ------------------------------------------------------------------ fences

void FRenderCommandFence::BeginFence()
{
    if (!IsThreadedRendering())
    {
        return;
    }
    FTaskEventArray Prerequisites;
    // An unfinished earlier fence becomes a prerequisite, so the new event cannot complete before
    // the old one.
    if (CompletionEvent.IsValid() && !CompletionEvent->IsComplete())
    {
        Prerequisites.Add(CompletionEvent);
    }
    // An empty task whose completion marks the point the rendering thread has reached.
    CompletionEvent = DispatchRenderCommandTask([] {}, GRenderingThreadIndex.load(), Prerequisites.Num() > 0 ? &Prerequisites : nullptr);
}

bool FRenderCommandFence::IsFenceComplete()
{
    if (!IsThreadedRendering())
    {
        return true;
    }
    CheckRenderingThreadHealth();
    if (CompletionEvent.IsValid() && !CompletionEvent->IsComplete())
    {
        return false;
    }
    // Drops the finished event, so later calls return without inspecting it.
    CompletionEvent.SafeRelease();
    return true;
}

void FRenderCommandFence::Wait(bool bProcessGameThreadTasks)
{
    if (!IsThreadedRendering())
    {
        return;
    }
    CheckRenderingThreadHealth();
    if (CompletionEvent.IsValid() && !CompletionEvent->IsComplete())
    {
        WaitForRenderingThreadTask(CompletionEvent, bProcessGameThreadTasks);
    }
    // Dropped after the wait, so a second Wait returns without waiting.
    CompletionEvent.SafeRelease();
}

// ------------------------------------------------------------------ suspension

FRenderingThreadSuspension::FRenderingThreadSuspension(bool bInRecreateThread)
    : bUseRenderingThread(GUseRenderingThread)
    , bWasRenderingThreadRunning(GRenderingThreadActive.load())
    , bRecreateThread(bInRecreateThread)
{
    // Halts the rendering thread entirely; the destructor relaunches it.
    if (bRecreateThread)
    {
        // Counted like any suspension, so that the destructor's release balances it.
        GUseRenderingThread = false;
        HaltRenderThread();
        GRenderingThreadSuspended.fetch_add(1);
        return;
    }
    // Nested suspension: the rendering thread is already held, so only the count rises.
    if (GRenderingThreadSuspended.load() != 0)
    {
        GRenderingThreadSuspended.fetch_add(1);
        return;
    }
    FlushRenderingCommands();
    // Without threaded rendering nothing needs holding; only the count rises.
    if (!IsThreadedRendering())
    {
        GRenderingThreadSuspended.fetch_add(1);
        return;
    }
    // Raises the count on the rendering thread itself, so a count above 0 shows that thread has
    // reached this point.
    const FTaskEventRef Suspended = DispatchRenderCommandTask([] { GRenderingThreadSuspended.fetch_add(1); }, GRenderingThreadIndex.load());
    // As in WaitForQueuedTask, spins while the game thread's queue is being processed.
    if (FTaskGraph::Get().IsProcessing(ETaskThread::GameThread))
    {
        while (GRenderingThreadSuspended.load() == 0)
        {
            FPlatformProcess::SleepSeconds(0.0f);
        }
    }
    else
    {
        WaitForRenderingThreadTask(Suspended, false);
    }
    // Holds the rendering thread until the count is back to 0.
    DispatchRenderCommandTask(
        [] {
            while (GRenderingThreadSuspended.load() != 0)
            {
                FPlatformProcess::SleepSeconds(0.001f);
            }
        },
        GRenderingThreadIndex.load());
}

FRenderingThreadSuspension::~FRenderingThreadSuspension()
{
    if (!bRecreateThread)
    {
        // Releases one count; at 0 the task spinning on the rendering thread returns.
        GRenderingThreadSuspended.fetch_sub(1);
        return;
    }
    // Restores the flag captured at construction before deciding whether to relaunch.
    GUseRenderingThread = bUseRenderingThread;
    GRenderingThreadSuspended.fetch_sub(1);
    // Relaunched only when threading was both enabled and running when the suspension began.
    if (bUseRenderingThread && bWasRenderingThreadRunning)
    {
        LaunchRenderThread();
        EnqueueRenderCommand([] {});
    }
}

// ------------------------------------------------------------------ deferred clean-up

FPendingCleanupObjects::FPendingCleanupObjects()
{
    // Moves every object queued so far into this batch and empties the shared list.
    FLockFreeLink::TakeAll(PendingCleanupObjectsList(), Objects);
}

FPendingCleanupObjects::~FPendingCleanupObjects()
{
    for (void* Object : Objects)
    {
        // Each object finishes its clean-up when the batch is deleted.
        static_cast<FDeferredCleanupInterface*>(Object)->FinishCleanup();
    }
}

void BeginCleanup(FDeferredCleanupInterface* CleanupObject)
{
    // Wraps the object in a link from the pool and pushes it without locks.
    FLockFreeLink::Push(FLockFreeLinkPool::Get().Allocate(CleanupObject), PendingCleanupObjectsList());
}

FPendingCleanupObjects* TakePendingCleanupObjects()
{
    // The caller owns the batch; deleting it finishes its objects.
    return new FPendingCleanupObjects();
}

// ------------------------------------------------------------------ tickables

FRenderThreadTickable::FRenderThreadTickable(bool bRegister)
{
    if (bRegister)
    {
        Register();
    }
}

FRenderThreadTickable::~FRenderThreadTickable()
{
    Unregister();
}

void FRenderThreadTickable::Register()
{
    // The bRegistered flag keeps each tickable in the list at most once.
    if (!bRegistered)
    {
        GetRenderThreadTickables().Add(this);
        bRegistered = true;
    }
}

void FRenderThreadTickable::Unregister()
{
    if (bRegistered)
    {
        // Removes the first matching entry.
        GetRenderThreadTickables().RemoveSingle(this);
        bRegistered = false;
    }
}

void TickRenderThreadObjects()
{
    TickRenderThreadObjects(FPlatformTime::Seconds());
}

void TickRenderThreadObjects(double CurrentTime)
{
    if (!bTickClockStarted)
    {
        bTickClockStarted = true;
        // The first call only seeds the clock: its delta is 0, below the threshold, so nothing is
        // ticked.
        GLastTickTime = CurrentTime;
    }
    const double DeltaSeconds = CurrentTime - GLastTickTime;
    // Throttled to 25 ms. Example: last tick at 10.000 s, a call at 10.020 s returns; a call at
    // 10.030 s ticks with delta 0.03 s.
    if (DeltaSeconds < 1.0 / RenderingThreadIdleTickFrequency)
    {
        return;
    }
    TArray<FRenderThreadTickable*>& Tickables = GetRenderThreadTickables();
    // Num is read again on every pass.
    for (int32 Index = 0; Index < Tickables.Num(); ++Index)
    {
        FRenderThreadTickable* Tickable = Tickables[Index];
        if (Tickable->IsTickable())
        {
            Tickable->Tick(float(DeltaSeconds));
        }
    }
    // Moved only when a tick happened, so skipped calls add up into the next delta.
    GLastTickTime = CurrentTime;
}

// ------------------------------------------------------------------ the rest

void FlushPendingDeleteRHIResources()
{
    // Always queued, and unlike FlushRenderingCommands it does not wait.
    EnqueueRenderCommand([] {
        GetImmediateRHICommandList().ImmediateFlush();
        FRHIResource::FlushPendingDeletes();
    });
}

void WaitForFrameRenderPrerequisites()
{
    TArray<void*> Taken;
    // Takes every pending entry at once and empties the list.
    FLockFreeLink::TakeAll(FrameRenderPrerequisites(), Taken);
    if (Taken.Num() == 0)
    {
        return;
    }
    FTaskEventArray Events;
    for (void* Item : Taken)
    {
        // Each entry is wrapped in a reference for the wait, then released.
        Events.Add(FTaskEventRef(static_cast<FTaskEvent*>(Item)));
        static_cast<FTaskEvent*>(Item)->Release();
    }
    FTaskGraph::Get().WaitForEvents(Events);
}

void AdvanceRenderingThreadStatistics(bool bFlush, int32 Counter0, int32 Counter1, int32 Counter2)
{
    if (ShouldQueueRenderCommand())
    {
        EnqueueRenderCommand([Counter0, Counter1, Counter2] { (void)Counter0; (void)Counter1; (void)Counter2; });
    }
    // Flushes only when asked, after any queued command.
    if (bFlush)
    {
        FlushRenderingCommands();
    }
}
