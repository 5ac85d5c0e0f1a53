// The rendering thread and the render commands the game thread feeds it.
//
// A render command is a task of the task graph queued for named thread 1, which the
// rendering thread becomes while it runs. Without a rendering thread the game thread runs a
// command's body where it would have queued it. Fences, flushes and suspensions are the
// meeting points of the two threads; every wait on the rendering thread runs in slices,
// checking its health in between, with no overall time-out.
//
// The thread flags are written by the game thread while the rendering thread, the heartbeat
// and workers read them, so every one of them is atomic.
#pragma once

#include "CoreTypes.h"
#include "Async/TaskGraph.h"
#include "Containers/Array.h"
#include "HAL/ThreadingBase.h"

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

class FPlatformThread;

// Whether a rendering thread is wanted; the launch code sets it from ShouldUseWorkerThreads
// and then calls LaunchRenderThread.
extern bool GUseRenderingThread;
// True while a rendering thread runs.
extern std::atomic<bool> GRenderingThreadActive;
// The same flag under the name render code outside this module reads.
extern std::atomic<bool>& GIsThreadedRendering;
// The task-graph thread render commands go to: 1 while the rendering thread runs, else 0
// (the game thread); and that thread's local queue (0x101 or 0x100).
extern std::atomic<int32> GRenderingThreadIndex;
extern std::atomic<int32> GRenderingThreadLocalQueueIndex;
// The rendering thread, null when none runs.
extern std::atomic<FPlatformThread*>& GRenderingThreadHandle;
// Cleared when the rendering thread's body fails.
extern std::atomic<bool> GRenderingThreadHealthy;
// How many suspensions hold the rendering thread.
extern std::atomic<int32>& GRenderingThreadSuspended;
// "g.TimeToBlockOnRenderFence": milliseconds of each slice of a wait on the rendering thread.
extern int32 GTimeToBlockOnRenderFence;
// Installed by texture streaming to wait for its outstanding requests; called before the
// final flush when the rendering thread stops. Initially does nothing.
extern void (*GStopStreamingHook)();

void LaunchRenderThread();
void HaltRenderThread();

// Returns when every render command queued before the call has run.
void FlushRenderingCommands();

// Fatal "Rendering thread exception" when the rendering thread failed; otherwise, on the game
// thread, flushes buffered log lines and pumps window messages.
void CheckRenderingThreadHealth();
bool IsRenderingThreadHealthy();

// Milliseconds of one slice of a wait on the rendering thread: min(g.TimeToBlockOnRenderFence,
// 33), compared unsigned (negative values give 33).
uint32 GetRenderFenceWaitSliceMs();

// Waits for a task of the rendering thread in slices; see the file comment.
void WaitForRenderingThreadTask(const FTaskEventRef& Event, bool bProcessGameThreadTasks);

// ------------------------------------------------------------------ render commands

namespace RenderCommandDetail
{
    // A render command whose body fits in a small-task block.
    template <typename BodyType>
    class TInlineRenderCommandTask final : public FTaskGraphTaskBase
    {
    public:
        static FTaskEventRef Dispatch(BodyType&& Body, int32 Thread, const FTaskEventArray* Prerequisites)
        {
            const int32 NumPrerequisites = Prerequisites != nullptr ? Prerequisites->Num() : 0;
            TInlineRenderCommandTask* Task = ConstructInBlock<TInlineRenderCommandTask>(std::move(Body), Thread, NumPrerequisites);
            return Task->SetPrerequisitesAndQueue(Prerequisites);
        }

        TInlineRenderCommandTask(BodyType&& InBody, int32 Thread, int32 NumPrerequisites)
            : FTaskGraphTaskBase(Thread, NumPrerequisites, FTaskEvent::Create())
            , Body(std::move(InBody))
        {
        }

        void Run(TArray<void*>& Scratch, int32 CallingThread) override
        {
            Body();
            CompleteAndFree(Scratch, CallingThread);
        }

    private:
        BodyType Body;
    };

    // A render command whose body lives on the heap.
    template <typename BodyType>
    class THeapRenderCommandTask final : public FTaskGraphTaskBase
    {
    public:
        static FTaskEventRef Dispatch(BodyType&& Body, int32 Thread, const FTaskEventArray* Prerequisites)
        {
            const int32 NumPrerequisites = Prerequisites != nullptr ? Prerequisites->Num() : 0;
            THeapRenderCommandTask* Task = ConstructInBlock<THeapRenderCommandTask>(new BodyType(std::move(Body)), Thread, NumPrerequisites);
            return Task->SetPrerequisitesAndQueue(Prerequisites);
        }

        THeapRenderCommandTask(BodyType* InBody, int32 Thread, int32 NumPrerequisites)
            : FTaskGraphTaskBase(Thread, NumPrerequisites, FTaskEvent::Create())
            , Body(InBody)
        {
        }

        void Run(TArray<void*>& Scratch, int32 CallingThread) override
        {
            (*Body)();
            delete Body;
            Body = nullptr;
            CompleteAndFree(Scratch, CallingThread);
        }

    private:
        BodyType* Body;
    };
}

// Queues Body as a task of the given task-graph thread once every prerequisite (may be null)
// has completed; answers its completion event.
template <typename BodyType>
FTaskEventRef DispatchRenderCommandTask(BodyType&& Body, int32 Thread, const FTaskEventArray* Prerequisites = nullptr)
{
    typedef std::decay_t<BodyType> FBody;
    FBody Copy(std::forward<BodyType>(Body));
    if constexpr (sizeof(RenderCommandDetail::TInlineRenderCommandTask<FBody>) <= FTaskGraphTaskBase::SmallTaskSize)
    {
        return RenderCommandDetail::TInlineRenderCommandTask<FBody>::Dispatch(std::move(Copy), Thread, Prerequisites);
    }
    else
    {
        return RenderCommandDetail::THeapRenderCommandTask<FBody>::Dispatch(std::move(Copy), Thread, Prerequisites);
    }
}

// True when a render command issued now is queued rather than run at once: rendering is
// threaded, or the caller is not the game thread.
bool ShouldQueueRenderCommand();

// Runs Body on the rendering thread, after everything queued before it, carrying its captures
// by value; runs it at once when rendering is not threaded and the caller is the game thread.
template <typename BodyType>
void EnqueueRenderCommand(BodyType&& Body)
{
    if (ShouldQueueRenderCommand())
    {
        DispatchRenderCommandTask(std::forward<BodyType>(Body), GRenderingThreadIndex.load());
    }
    else
    {
        Body();
    }
}

// ------------------------------------------------------------------ fences

// A point in the stream of render commands that the game thread tests or waits for.
class FRenderCommandFence
{
public:
    // Queues a marker behind every render command issued so far; it completes after the
    // previous fence's marker. Nothing without threaded rendering.
    void BeginFence();
    // True without threaded rendering, or once the marker has run.
    bool IsFenceComplete();
    // Blocks until the marker has run. Nothing without threaded rendering.
    void Wait(bool bProcessGameThreadTasks = false);

private:
    FTaskEventRef CompletionEvent;
};

// Holds the rendering thread between two commands for the life of the object; with
// bRecreateThread it stops the thread instead and starts it again afterwards.
class FRenderingThreadSuspension
{
public:
    explicit FRenderingThreadSuspension(bool bRecreateThread = false);
    ~FRenderingThreadSuspension();

    FRenderingThreadSuspension(const FRenderingThreadSuspension&) = delete;
    FRenderingThreadSuspension& operator=(const FRenderingThreadSuspension&) = delete;

private:
    bool bUseRenderingThread;
    bool bWasRenderingThreadRunning;
    bool bRecreateThread;
};

// ------------------------------------------------------------------ deferred clean-up

// An object whose destruction waits until the rendering thread is done with it.
class FDeferredCleanupInterface
{
public:
    virtual ~FDeferredCleanupInterface() = default;
    virtual void FinishCleanup() = 0;
};

// A taken set of clean-up objects; deleting it finishes each one.
class FPendingCleanupObjects
{
public:
    FPendingCleanupObjects();
    ~FPendingCleanupObjects();

    FPendingCleanupObjects(const FPendingCleanupObjects&) = delete;
    FPendingCleanupObjects& operator=(const FPendingCleanupObjects&) = delete;

    int32 Num() const { return Objects.Num(); }

private:
    TArray<void*> Objects;
};

void BeginCleanup(FDeferredCleanupInterface* CleanupObject);
FPendingCleanupObjects* TakePendingCleanupObjects();

// ------------------------------------------------------------------ tickables and the rest

// An object ticked on the rendering thread at most 40 times per second.
class FRenderThreadTickable
{
public:
    explicit FRenderThreadTickable(bool bRegister = true);
    virtual ~FRenderThreadTickable();

    virtual void Tick(float DeltaTime) = 0;
    virtual bool IsTickable() const = 0;

    // Appends the object to the tickable list (once).
    void Register();
    // Removes it, keeping the order of the others.
    void Unregister();
    bool IsRegistered() const { return bRegistered; }

private:
    bool bRegistered = false;
};

// Ticks every registered tickable object that reports itself tickable, when at least 1/40 s
// has passed since the last tick (the first call only starts the clock).
void TickRenderThreadObjects();
// The same at a given time in seconds.
void TickRenderThreadObjects(double CurrentTime);

// Queues the deletion of RHI objects released off their owning thread on the rendering
// thread when rendering is threaded, else runs it here.
void FlushPendingDeleteRHIResources();
void WaitForFrameRenderPrerequisites();
// Queues a command carrying the three counters; with bFlush, then flushes.
void AdvanceRenderingThreadStatistics(bool bFlush, int32 Counter0, int32 Counter1, int32 Counter2);
