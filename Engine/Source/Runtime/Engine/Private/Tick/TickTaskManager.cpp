// Tick functions, the level tick lists, the group scheduler and the tick task manager.
//
// Each tick function becomes one task whose prerequisites are the completion events of its
// prerequisite functions and, unless one of those already runs in its group, the start event
// of its group. Firing a group's start event releases the group; waiting on the group's list
// of completion events ends it.
//
// Parallel queueing lets several workers queue the functions of one frame. A worker claims a
// function with a compare-and-swap of VisitedFrame and publishes the result with a release
// store of QueuedFrame; a worker that needs a function claimed elsewhere spins on QueuedFrame
// with acquire loads. Two workers can each hold one end of a prerequisite cycle and spin on
// the other's function. Each chunk therefore records which function it spins on, and each
// claimed function records its chunk; a spinner that follows this chain back to itself sees
// the cycle, and the chunk with the lowest index in it stops waiting and treats that
// prerequisite as the one that closes the cycle, as queueing on one thread does.
#include "Tick/TickTaskManager.h"

#include "CoreGlobals.h"
#include "EngineConsoleVariables.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "HAL/ConsoleManager.h"
#include "HAL/PlatformMisc.h"
#include "Containers/Set.h"
#include "Misc/AutoRegisteredExec.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parser.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

#include <thread>

// Describes FTickFunction to the reflection system and exposes its four tick flags as properties
// marked CPF_Edit.
VT_IMPLEMENT_STRUCT(FTickFunction, "/Script/CoreUObject", 0,
    VT_PROPERTY(bTickEvenWhenPaused, CPF_Edit)
    VT_PROPERTY(bCanEverTick, CPF_Edit)
    VT_PROPERTY(bStartWithTickEnabled, CPF_Edit)
    VT_PROPERTY(bAllowTickOnDedicatedServer, CPF_Edit))

namespace
{
    // Frame numbers are kept as the low 32 bits of the engine's frame counter.
    FORCEINLINE int32 CurrentFrame()
    {
        // Truncating makes frame numbers wrap after 2^32 frames. Every use below only tests
        // equality with the current frame, so a stale VisitedFrame or QueuedFrame matters only if
        // its value happens to equal the current one exactly.
        return int32(uint32(GFrameCounter.load(std::memory_order_relaxed)));
    }

    // Zero or negative means no override. SetPhysicalCoreCountOverride stores it.
    std::atomic<int32> GPhysicalCoreCountOverride{0};

    int32 PhysicalCoreCount()
    {
        const int32 Override = GPhysicalCoreCountOverride.load(std::memory_order_relaxed);
        // Each "three or more cores" decision in this file goes through here: worker ticks,
        // releasing a group from a worker, deferring completion waits and parallel queueing. An
        // override of 1 or 2 therefore forces the single-threaded paths.
        return Override > 0 ? Override : FPlatformMisc::NumberOfCores();
    }

    // Groups index this table directly, so the entry order must match the ETickingGroup values.
    // The trailing entry is the name used for a group at or above TG_MAX.
    const TCHAR* const GTickingGroupNames[] = {
        TEXT("TG_PrePhysics"),   TEXT("TG_StartPhysics"), TEXT("TG_DuringPhysics"), TEXT("TG_EndPhysics"),
        TEXT("TG_PreCloth"),     TEXT("TG_StartCloth"),   TEXT("TG_EndCloth"),      TEXT("TG_PostPhysics"),
        TEXT("TG_PostUpdateWork"), TEXT("TG_NewlySpawned"), TEXT("TG_MAX"),
    };
}

const TCHAR* GetTickingGroupName(ETickingGroup Group)
{
    // For example, TG_MAX itself or any larger value both yield "TG_MAX".
    return Group < TG_MAX ? GTickingGroupNames[Group] : GTickingGroupNames[TG_MAX];
}

// ---------------------------------------------------------------- frame context and lists

struct FTickFrameContext
{
    // Each execution task copies DeltaSeconds, TickType and TickGroup at launch, so a later change
    // to a context does not reach tasks already queued.
    float DeltaSeconds = 0.0f;
    int32 TickType = LEVELTICK_All;
    // The group in which queueing places functions at the earliest.
    int32 TickGroup = 0;
    // The task-graph thread doing the queueing.
    int32 Thread = ETaskThread::GameThread;
};

class FTickGroupScheduler;

// Per-level registry of tick functions: a function sits in the enabled or the disabled set
// according to bTickEnabled. While bCollectNewlySpawned is set, enabled additions are also
// remembered, so RunGroup can queue them after the frame's first queueing pass.
struct FLevelTickList
{
    // Set by AllocateLevelList to the manager's scheduler; QueueNewlySpawned queues through it.
    FTickGroupScheduler* Scheduler = nullptr;
    TSet<FTickFunction*> AllEnabledTickFunctions;
    TSet<FTickFunction*> AllDisabledTickFunctions;
    TSet<FTickFunction*> NewlySpawnedTickFunctions;
    // Reset by BeginFrame; QueueNewlySpawned overwrites its TickGroup.
    FTickFrameContext Context;
    // Set by BeginFrame and cleared by FinishFrame.
    bool bCollectNewlySpawned = false;

    // bTickEnabled must already hold its new value, because it picks the set that
    // RemoveTickFunction will later search. For that reason SetTickEnabled removes the function,
    // flips the flag, and only then adds it again.
    void AddTickFunction(FTickFunction* Function)
    {
        if (Function->bTickEnabled)
        {
            AllEnabledTickFunctions.Add(Function);
            if (bCollectNewlySpawned)
            {
                NewlySpawnedTickFunctions.Add(Function);
            }
        }
        else
        {
            AllDisabledTickFunctions.Add(Function);
        }
        // UnregisterTickFunction and SetTickEnabled find the list again through OwnerList.
        Function->OwnerList = this;
    }

    // Leaves OwnerList and bTickRegistered alone; the callers reset them.
    void RemoveTickFunction(FTickFunction* Function)
    {
        if (Function->bTickEnabled)
        {
            AllEnabledTickFunctions.Remove(Function);
        }
        else
        {
            AllDisabledTickFunctions.Remove(Function);
        }
        // Also between frames: a function left over in the set must not outlive its entry.
        NewlySpawnedTickFunctions.Remove(Function);
    }

    // Leaves every function of the list unregistered (the list is about to go).
    void ForgetAll()
    {
        // Only these two sets are walked: the newly spawned set only ever holds functions that are
        // also in the enabled set.
        for (TSet<FTickFunction*>* Set : {&AllEnabledTickFunctions, &AllDisabledTickFunctions})
        {
            for (FTickFunction* Function : *Set)
            {
                // With the flag cleared, a later UnregisterTickFunction, including the one in the
                // destructor, no longer touches the list being deleted.
                Function->bTickRegistered = false;
                Function->OwnerList = nullptr;
            }
        }
    }

    // Queues the functions that appeared since the last call, at Group at the earliest;
    // answers how many there were.
    int32 QueueNewlySpawned(int32 Group);
};

// ---------------------------------------------------------------- tasks

namespace
{
    // One task per queued tick function per frame. It calls RunTick, then drops both the
    // function's and its own reference to the completion event.
    class FTickExecutionTask final : public FTaskGraphTaskBase
    {
    public:
        // The completion event is created before the task, so it can be returned and stored as the
        // function's CompletionEvent. The task is queued from Context.Thread and waits on every
        // event in Prerequisites.
        static FTaskEventRef Launch(FTickFunction* Target, const FTickFrameContext& Context, int32 DesiredThread,
                                    bool bLog, const FTaskEventArray& Prerequisites)
        {
            FTaskEventRef Event = FTaskEvent::Create();
            FTickExecutionTask* Task = ConstructInBlock<FTickExecutionTask>(Target, Context, DesiredThread, bLog,
                                                                            Prerequisites.Num(), Event);
            // The count passed to the constructor above must equal the number of events handed
            // over here.
            Task->SetPrerequisitesAndQueue(&Prerequisites, Context.Thread);
            return Event;
        }

        void Run(TArray<void*>& Scratch, int32 CallingThread) override
        {
            // RunTick receives the task's own event, the same one stored in the function's
            // CompletionEvent.
            Target->RunTick(DeltaSeconds, TickType, CallingThread, OwnEvent);
            // A dependent queued later in this frame then finds CompletionEvent invalid and does
            // not wait on a tick that has already run.
            Target->CompletionEvent.SafeRelease();
            OwnEvent.SafeRelease();
            // Called after the last use of the task's members.
            CompleteAndFree(Scratch, CallingThread);
        }

    private:
        friend class FTaskGraphTaskBase;

        // The base and OwnEvent each get their own reference to the same event.
        FTickExecutionTask(FTickFunction* InTarget, const FTickFrameContext& Context, int32 DesiredThread, bool bInLog,
                           int32 NumPrerequisites, const FTaskEventRef& Event)
            : FTaskGraphTaskBase(DesiredThread, NumPrerequisites, FTaskEventRef(Event))
            , Target(InTarget)
            , DeltaSeconds(Context.DeltaSeconds)
            , TickType(Context.TickType)
            , TickGroup(Context.TickGroup)
            , bLog(bInLog)
            , OwnEvent(Event)
        {
        }

        FTickFunction* Target;
        float DeltaSeconds;
        int32 TickType;
        int32 TickGroup;
        bool bLog;
        FTaskEventRef OwnEvent;
    };
}

// ---------------------------------------------------------------- scheduler

// What a chunk of parallel queueing needs besides its functions.
struct FParallelQueueChunk
{
    // The function this chunk spins on, null while it spins on none.
    std::atomic<FTickFunction*> WaitingFor{nullptr};
};

// One slot per function of a parallel chunk: the group a worker placed the function in and its
// completion event. FQueueResultTask reads the slot back on the game thread.
struct FTickGroupAndEvent
{
    int32 Group = 0;
    FTaskEventRef Event;
};

// The functions one chunk is currently walking, deepest last. A prerequisite already on the stack
// closes a cycle inside the chunk and is skipped rather than awaited. Four entries fit inline.
typedef TArray<FTickFunction*, TInlineStorageAllocator<4>> FTickQueueStack;

// Holds each group's per-frame state: a start event that gates the group's tasks, and the
// completion events the game thread waits on before the group counts as done.
class FTickGroupScheduler
{
public:
    FTaskEventArray TickCompletionEvents[TG_MAX];
    FTaskEventRef StartEvents[TG_MAX];
    // Decided again by each StartFrame. Only while this is set can a task be sent to any thread.
    bool bWorkerTicksAllowed = false;
    bool bLogTicks = false;

    // Chunk states of the parallel queueing under way (game thread sizes it before launch).
    TArray<FParallelQueueChunk> Chunks;

    // Must run before any queueing of the frame: StartTickTask adds StartEvents entries as
    // prerequisites, and fresh events make this frame's tasks wait for this frame's releases.
    void StartFrame()
    {
        bWorkerTicksAllowed = PhysicalCoreCount() >= 3 && EngineConsoleVariables::CVarAllowAsyncComponentTicks.GetValueOnGameThread() != 0;
        bLogTicks = EngineConsoleVariables::CVarLogTicks.GetValueOnGameThread() != 0;
        for (int32 Group = 0; Group < TG_MAX; ++Group)
        {
            TickCompletionEvents[Group].Empty();
            StartEvents[Group] = FTaskEvent::Create();
        }
    }

    // Depth-first queueing: prerequisites are queued first so their completion events exist, then
    // the function's own task is launched. VisitedFrame is set before recursing, so a cycle
    // returns early at the function still being walked. That function's QueuedFrame is still old,
    // so its dependent leaves it out and the cycle is cut there.
    void QueueTickFunction(FTickFunction& Function, const FTickFrameContext& Context)
    {
        const int32 Frame = CurrentFrame();
        // A function reached through several dependents is queued only once per frame.
        if (Function.VisitedFrame.load(std::memory_order_relaxed) == Frame)
        {
            return;
        }
        Function.VisitedFrame.store(Frame, std::memory_order_relaxed);

        // A function that is disabled, or whose direct parent is disabled, launches no task but is
        // still marked queued below.
        if (IsEffectivelyEnabled(Function))
        {
            FTaskEventArray Prerequisites;
            int32 MaxPrerequisiteGroup = 0;
            for (int32 Index = 0; Index < Function.Prerequisites.Num();)
            {
                FTickFunction* Prerequisite = Function.Prerequisites[Index].Get();
                if (Prerequisite == nullptr)
                {
                    // The prerequisite's object is no longer valid, so the entry is dropped for
                    // good. Swap removal moves the last entry to Index, so Index is not advanced.
                    Function.Prerequisites.RemoveAtSwap(Index);
                    continue;
                }
                // A prerequisite that is not registered is neither queued nor waited on.
                if (Prerequisite->bTickRegistered)
                {
                    QueueTickFunction(*Prerequisite, Context);
                    // The acquire pairs with the release store of QueuedFrame, so the
                    // CompletionEvent read next is the one that store published.
                    if (Prerequisite->QueuedFrame.load(std::memory_order_acquire) == Frame
                        && Prerequisite->CompletionEvent.IsValid())
                    {
                        Prerequisites.Add(Prerequisite->CompletionEvent);
                        // Tracks the latest group among the prerequisites, so the function is
                        // placed no earlier. For example, a TG_PrePhysics function depending on a
                        // TG_PostPhysics one ends up in TG_PostPhysics.
                        MaxPrerequisiteGroup = FMathMax(MaxPrerequisiteGroup, int32(Prerequisite->GetActualTickGroup()));
                    }
                }
                ++Index;
            }
            // The serial path appends the event to the group list itself.
            StartTickTask(Function, Context, Prerequisites, MaxPrerequisiteGroup, true);
        }
        // The release store comes after StartTickTask has written CompletionEvent and
        // ActualTickGroup, so readers that acquire QueuedFrame see both.
        Function.QueuedFrame.store(Frame, std::memory_order_release);
    }

    // Parallel variant; answers false when Function is the end of a prerequisite cycle that
    // another chunk holds and this chunk must not wait for it.
    bool QueueTickFunctionParallel(FTickFunction& Function, const FTickFrameContext& Context, FTickQueueStack& Stack,
                                   int32 ChunkIndex)
    {
        const int32 Frame = CurrentFrame();
        int32 Visited = Function.VisitedFrame.load(std::memory_order_acquire);
        // Either this worker wins the compare-and-swap and owns the function for this frame, or
        // another claim already exists, here or in another chunk, and this worker waits for it to
        // be published.
        if (Visited == Frame || !Function.VisitedFrame.compare_exchange_strong(Visited, Frame, std::memory_order_acq_rel))
        {
            return WaitUntilQueued(Function, ChunkIndex);
        }
        // Stored as ChunkIndex + 1, so zero means no chunk holds the function; chunk 0 stores 1.
        // ClosesWaitCycle reads this value.
        Function.QueueingChunk.store(ChunkIndex + 1);

        if (IsEffectivelyEnabled(Function))
        {
            FTaskEventArray Prerequisites;
            int32 MaxPrerequisiteGroup = 0;
            // Pushed so that reaching this function again through a cycle inside this chunk skips
            // it instead of spinning on it.
            Stack.Add(&Function);
            for (int32 Index = 0; Index < Function.Prerequisites.Num();)
            {
                FTickFunction* Prerequisite = Function.Prerequisites[Index].Get();
                if (Prerequisite == nullptr)
                {
                    Function.Prerequisites.RemoveAtSwap(Index);
                    continue;
                }
                ++Index;
                if (!Prerequisite->bTickRegistered || Stack.Contains(Prerequisite))
                {
                    continue;
                }
                // A false answer means this prerequisite closes a cycle across chunks. Like a
                // missing event, it is simply left out of this function's prerequisites.
                if (!QueueTickFunctionParallel(*Prerequisite, Context, Stack, ChunkIndex)
                    || !Prerequisite->CompletionEvent.IsValid())
                {
                    continue;
                }
                Prerequisites.Add(Prerequisite->CompletionEvent);
                MaxPrerequisiteGroup = FMathMax(MaxPrerequisiteGroup, int32(Prerequisite->GetActualTickGroup()));
            }
            Stack.Pop(false);
            // Passes false: workers never touch the group lists. FQueueResultTask fills them on
            // the game thread from the chunk's results.
            StartTickTask(Function, Context, Prerequisites, MaxPrerequisiteGroup, false);
        }

        // Cleared before publishing, so a cycle check by another chunk no longer attributes this
        // function to this chunk.
        Function.QueueingChunk.store(0);
        // The release store publishes CompletionEvent and ActualTickGroup to the acquire loads of
        // waiting chunks.
        Function.QueuedFrame.store(Frame, std::memory_order_release);
        return true;
    }

    // Fires the group's start event. It then either waits for the group's completion events or,
    // when allowed, carries them into the next group so the game thread can move on.
    void ReleaseGroup(ETickingGroup Group, bool bBlockTillComplete)
    {
        const bool bManyCores = PhysicalCoreCount() >= 3;
        // Moving the event out leaves the slot empty, so releasing the same group again in a frame
        // fires nothing. TG_NewlySpawned is the exception, because its slot is refilled below.
        if (FTaskEventRef Start = std::move(StartEvents[Group]); Start.IsValid())
        {
            if (bManyCores)
            {
                // Subsequents are dispatched from a worker while the game thread already runs
                // what becomes ready.
                FTaskEventRef Fired = FDelegateTask::CreateAndDispatchWhenReady(
                    FDelegateTask::FTaskDelegate::CreateLambda([Start]() {
                        TArray<void*> Scratch;
                        Start->DispatchSubsequents(Scratch);
                    }),
                    nullptr, ETaskThread::AnyThread);
                Start.SafeRelease();
                // Returns only once the start event has fired, so the group is released when this
                // call goes on.
                FTaskGraph::Get().WaitForEvent(Fired, ETaskThread::GameThread);
            }
            else
            {
                TArray<void*> Scratch;
                Start->DispatchSubsequents(Scratch, ETaskThread::GameThread);
            }
        }

        FTaskEventArray& Completions = TickCompletionEvents[Group];
        if (Completions.IsEmpty())
        {
            return;
        }
        // Waits when the caller asks for it, with fewer than three cores, or at the last group.
        // For TG_NewlySpawned, Group + 1 reaches TG_MAX, so there is no next group to carry the
        // events into.
        if (bBlockTillComplete || !bManyCores || Group + 1 >= TG_MAX)
        {
            FTaskGraph::Get().WaitForEvents(Completions, ETaskThread::GameThread);
        }
        else
        {
            // Runs whatever is ready on the game thread without blocking. Events still pending
            // move to the next group's list, so releasing that group waits for them as well.
            FTaskGraph::Get().ProcessUntilIdle(ETaskThread::GameThread);
            for (const FTaskEventRef& Event : Completions)
            {
                TickCompletionEvents[Group + 1].Add(Event);
            }
        }
        Completions.Empty();
        if (Group == TG_NewlySpawned)
        {
            // A fresh start event lets functions spawned during this release be queued and
            // released in another round; FinishFrame drops it.
            StartEvents[TG_NewlySpawned] = FTaskEvent::Create();
        }
    }

private:
    static int32 FMathMax(int32 A, int32 B) { return A > B ? A : B; }

    static bool IsEffectivelyEnabled(const FTickFunction& Function)
    {
        // Only the direct parent is consulted, not any further ancestors.
        return Function.bTickEnabled && (Function.ParentTickFunction == nullptr || Function.ParentTickFunction->bTickEnabled);
    }

    void StartTickTask(FTickFunction& Function, const FTickFrameContext& Context, FTaskEventArray& Prerequisites,
                       int32 MaxPrerequisiteGroup, bool bAddToGroupList)
    {
        // The latest of the context group, the declared group and the prerequisites' groups. For
        // example, context 0, declared 0 and a prerequisite in 7 give 7.
        int32 ActualGroup = FMathMax(FMathMax(Context.TickGroup, int32(Function.TickGroup)), MaxPrerequisiteGroup);
        // A function pushed into TG_DuringPhysics by the context or by a prerequisite, without
        // declaring that group, moves on to TG_EndPhysics.
        if (ActualGroup == TG_DuringPhysics && Function.TickGroup != TG_DuringPhysics)
        {
            ActualGroup = TG_EndPhysics;
        }
        // A caller that runs more groups than there are must not index past the last one.
        if (ActualGroup > TG_NewlySpawned)
        {
            ActualGroup = TG_NewlySpawned;
        }
        // The start event is needed only when no prerequisite already runs in the same group. For
        // example, with prerequisites in groups 0 and 3 and ActualGroup 3, the group-3
        // prerequisite cannot run before group 3 starts, so the start event is left out.
        if (Prerequisites.IsEmpty() || MaxPrerequisiteGroup < ActualGroup)
        {
            Prerequisites.Add(StartEvents[ActualGroup]);
        }
        // A worker thread is used only when allowed and when the function ended up in its own
        // declared group. A function moved to a later group runs on the game thread.
        const int32 DesiredThread = Function.bAllowWorkerThread && bWorkerTicksAllowed && ActualGroup == Function.TickGroup
                                        ? int32(ETaskThread::AnyThread)
                                        : int32(ETaskThread::GameThread);

        FTaskEventRef Event = FTickExecutionTask::Launch(&Function, Context, DesiredThread, bLogTicks, Prerequisites);
        // Relaxed is enough here: the QueuedFrame release store that follows publishes this value.
        Function.ActualTickGroup.store(uint8(ActualGroup), std::memory_order_relaxed);
        if (bAddToGroupList)
        {
            TickCompletionEvents[ActualGroup].Add(Event);
        }
        Function.CompletionEvent = std::move(Event);
    }

    // Spins until Function is published; false when this chunk closes a wait cycle instead.
    bool WaitUntilQueued(FTickFunction& Function, int32 ChunkIndex)
    {
        const int32 Frame = CurrentFrame();
        // Fast path: the function is already published.
        if (Function.QueuedFrame.load(std::memory_order_acquire) == Frame)
        {
            return true;
        }
        FParallelQueueChunk& Mine = Chunks[ChunkIndex];
        // Announces what this chunk waits on, so other chunks' cycle checks can follow the chain
        // through it.
        Mine.WaitingFor.store(&Function);
        while (Function.QueuedFrame.load(std::memory_order_acquire) != Frame)
        {
            // Checked on every spin, because the chunk holding the function may start waiting only
            // after this one did.
            if (ClosesWaitCycle(Function, ChunkIndex))
            {
                Mine.WaitingFor.store(nullptr);
                return false;
            }
            std::this_thread::yield();
        }
        Mine.WaitingFor.store(nullptr);
        return true;
    }

    // Follows "waits for a function claimed by a chunk that waits for ..." from Function. True
    // when the chain comes back to ChunkIndex and ChunkIndex is the lowest chunk on it: that
    // chunk, and only that one, gives up its wait.
    bool ClosesWaitCycle(const FTickFunction& Function, int32 ChunkIndex) const
    {
        const FTickFunction* Next = &Function;
        int32 Lowest = ChunkIndex;
        // Bounded at Chunks.Num() + 1 steps so that a cycle among other chunks, which never
        // returns to ChunkIndex, cannot loop forever. For example, chunk 2 waits on a function of
        // chunk 0, and chunk 0 waits on one of chunk 2. Chunk 2 reaches itself with Lowest 0 and
        // keeps waiting; chunk 0 reaches itself with Lowest 0 and gives up.
        for (int32 Step = 0; Step <= Chunks.Num(); ++Step)
        {
            // Undoes the +1 encoding. A result of -1 means no chunk holds the function right now.
            const int32 Owner = Next->QueueingChunk.load() - 1;
            if (Owner < 0)
            {
                return false;
            }
            if (Owner == ChunkIndex)
            {
                return Lowest == ChunkIndex;
            }
            Lowest = Owner < Lowest ? Owner : Lowest;
            // Other chunks change these fields while the chain is read, so each call sees one
            // snapshot; the spin loop asks again.
            Next = Chunks[Owner].WaitingFor.load();
            if (Next == nullptr)
            {
                return false;
            }
        }
        return false;
    }
};

// The new functions land no earlier than Group. The set is cleared afterwards, so each function is
// handed over once per collection.
int32 FLevelTickList::QueueNewlySpawned(int32 Group)
{
    Context.TickGroup = Group;
    int32 Count = 0;
    for (FTickFunction* Function : NewlySpawnedTickFunctions)
    {
        // A function already queued this frame returns at once but is still counted.
        Scheduler->QueueTickFunction(*Function, Context);
        ++Count;
    }
    NewlySpawnedTickFunctions.Empty();
    return Count;
}

// ---------------------------------------------------------------- tick function

FTickPrerequisite::FTickPrerequisite(UObject* TargetObject, FTickFunction* TargetTickFunction)
    : PrerequisiteObject(TargetObject)
    , PrerequisiteTickFunction(TargetTickFunction)
{
}

// Null once the prerequisite object is no longer valid. Queueing treats null as the cue to drop
// the entry.
FTickFunction* FTickPrerequisite::Get() const
{
    return PrerequisiteObject.IsValid(true) ? PrerequisiteTickFunction : nullptr;
}

FTickFunction::FTickFunction()
{
}

FTickFunction::~FTickFunction()
{
    // Keeps the owner list from holding a pointer to a destroyed function.
    UnregisterTickFunction();
}

// Does nothing in the base.
void FTickFunction::RunTick(float DeltaTime, int32 TickType, int32 CurrentThread, const FTaskEventRef& MyCompletionEvent)
{
}

FString FTickFunction::GetDiagnosticText()
{
    return FString(TEXT("invalid"));
}

void FTickFunction::RegisterWithLevel(ULevel* Level)
{
    // Does nothing when the function is already registered or when Level is null.
    if (!bTickRegistered && Level != nullptr)
    {
        RegisterWithList(Level->TickTaskLevel);
    }
}

// The list must outlive the registration. The flag is set only after the function sits in a set.
void FTickFunction::RegisterWithList(FLevelTickList* List)
{
    if (!bTickRegistered && List != nullptr)
    {
        List->AddTickFunction(this);
        bTickRegistered = true;
    }
}

void FTickFunction::UnregisterTickFunction()
{
    if (bTickRegistered)
    {
        // OwnerList is non-null while registered: AddTickFunction sets it, and ForgetAll clears it
        // together with the flag.
        OwnerList->RemoveTickFunction(this);
        OwnerList = nullptr;
        bTickRegistered = false;
    }
}

void FTickFunction::SetTickEnabled(bool bInEnabled)
{
    // Enabling a function while its list is collecting also puts it in the newly spawned set, so
    // RunGroup can queue it later in the same frame.
    if (bTickRegistered && bInEnabled != bTickEnabled)
    {
        FLevelTickList* List = OwnerList;
        List->RemoveTickFunction(this);
        bTickEnabled = bInEnabled;
        List->AddTickFunction(this);
    }
    else
    {
        bTickEnabled = bInEnabled;
    }
}

void FTickFunction::AddPrerequisite(UObject* TargetObject, FTickFunction& TargetTickFunction)
{
    // Records nothing unless both sides can tick or are registered.
    if ((bCanEverTick || bTickRegistered) && (TargetTickFunction.bCanEverTick || TargetTickFunction.bTickRegistered))
    {
        const FTickPrerequisite Entry(TargetObject, &TargetTickFunction);
        // An entry equal to an existing one is not added twice.
        if (!Prerequisites.Contains(Entry))
        {
            Prerequisites.Add(Entry);
        }
    }
}

// Removes every equal entry. Swap removal does not keep the order of the rest.
void FTickFunction::DropPrerequisite(UObject* TargetObject, FTickFunction& TargetTickFunction)
{
    const FTickPrerequisite Entry(TargetObject, &TargetTickFunction);
    for (int32 Index = 0; Index < Prerequisites.Num();)
    {
        if (Prerequisites[Index] == Entry)
        {
            Prerequisites.RemoveAtSwap(Index);
        }
        else
        {
            ++Index;
        }
    }
}

// ---------------------------------------------------------------- manager

namespace
{
    class FTickTaskManagerImpl;

    // A chunk of the frame's functions, queued on a worker.
    class FParallelQueueTask final : public FTaskGraphTaskBase
    {
    public:
        // Functions and Results point into the manager's arrays. Those arrays stay put until
        // RunGroup has waited on all result tasks.
        static FTaskEventRef Launch(FTickGroupScheduler* Scheduler, FTickFunction** Functions, FTickGroupAndEvent* Results,
                                    int32 Count, int32 ChunkIndex, const FTickFrameContext* Context)
        {
            FParallelQueueTask* Task =
                ConstructInBlock<FParallelQueueTask>(Scheduler, Functions, Results, Count, ChunkIndex, Context);
            // No prerequisites, so the task can start at once.
            return Task->SetPrerequisitesAndQueue(nullptr, ETaskThread::GameThread);
        }

        void Run(TArray<void*>& Scratch, int32 CallingThread) override
        {
            // The shared context is the manager's Context. RunGroup changes it only after waiting
            // on the result tasks, which follow these queue tasks, so it stays fixed while this
            // runs.
            FTickFrameContext Context = *SharedContext;
            Context.Thread = CallingThread;
            FTickQueueStack Stack;
            for (int32 Index = 0; Index < Count; ++Index)
            {
                FTickFunction& Function = *Functions[Index];
                // The answer is ignored here: a function at the top of the chunk is owned or
                // awaited like any other.
                Scheduler->QueueTickFunctionParallel(Function, Context, Stack, ChunkIndex);
                Results[Index].Group = Function.GetActualTickGroup();
                // The event is invalid for a function that launched no task.
                Results[Index].Event = Function.CompletionEvent;
            }
            CompleteAndFree(Scratch, CallingThread);
        }

    private:
        friend class FTaskGraphTaskBase;

        FParallelQueueTask(FTickGroupScheduler* InScheduler, FTickFunction** InFunctions, FTickGroupAndEvent* InResults,
                           int32 InCount, int32 InChunkIndex, const FTickFrameContext* InContext)
            : FTaskGraphTaskBase(ETaskThread::AnyThread, 0, FTaskEvent::Create())
            , Scheduler(InScheduler)
            , Functions(InFunctions)
            , Results(InResults)
            , Count(InCount)
            , ChunkIndex(InChunkIndex)
            , SharedContext(InContext)
        {
        }

        FTickGroupScheduler* Scheduler;
        FTickFunction** Functions;
        FTickGroupAndEvent* Results;
        int32 Count;
        int32 ChunkIndex;
        const FTickFrameContext* SharedContext;
    };

    // Hands a chunk's completion events to the scheduler's group lists, on the game thread.
    class FQueueResultTask final : public FTaskGraphTaskBase
    {
    public:
        static FTaskEventRef Launch(FTickGroupScheduler* Scheduler, FTickGroupAndEvent* Results, int32 Count,
                                    const FTaskEventRef& QueueTask)
        {
            FTaskEventArray Prerequisites;
            Prerequisites.Add(QueueTask);
            FQueueResultTask* Task = ConstructInBlock<FQueueResultTask>(Scheduler, Results, Count);
            // Runs on the game thread after the chunk's queue task has finished.
            return Task->SetPrerequisitesAndQueue(&Prerequisites, ETaskThread::GameThread);
        }

        void Run(TArray<void*>& Scratch, int32 CallingThread) override
        {
            for (int32 Index = 0; Index < Count; ++Index)
            {
                // Skips functions without a task, such as disabled ones.
                if (Results[Index].Event.IsValid())
                {
                    Scheduler->TickCompletionEvents[Results[Index].Group].Add(Results[Index].Event);
                }
            }
            CompleteAndFree(Scratch, CallingThread);
        }

    private:
        friend class FTaskGraphTaskBase;

        FQueueResultTask(FTickGroupScheduler* InScheduler, FTickGroupAndEvent* InResults, int32 InCount)
            : FTaskGraphTaskBase(ETaskThread::GameThread, 1, FTaskEvent::Create())
            , Scheduler(InScheduler)
            , Results(InResults)
            , Count(InCount)
        {
        }

        FTickGroupScheduler* Scheduler;
        FTickGroupAndEvent* Results;
        int32 Count;
    };

    class FTickTaskManagerImpl final : public FTickTaskManager
    {
    public:
        FTickTaskManagerImpl()
        {
            // Registered once, when the singleton is constructed.
            FConsoleManager::Get().RegisterHelpOnlyCommand(
                TEXT("dumpticks"), TEXT("Dumps all tick functions registered with FTickTaskManager to log."), 0);
        }

        FLevelTickList* AllocateLevelList() override
        {
            FLevelTickList* List = new FLevelTickList();
            // Every level list queues through the one scheduler of the singleton.
            List->Scheduler = &Scheduler;
            return List;
        }

        void FreeLevelList(FLevelTickList* List) override
        {
            if (List == nullptr)
            {
                return;
            }
            // Unregisters the functions first, so none keeps a pointer to the deleted list.
            List->ForgetAll();
            delete List;
        }

        void BeginFrame(UWorld* InWorld, float DeltaSeconds, int32 TickType) override
        {
            Context = FTickFrameContext{DeltaSeconds, TickType, 0, ETaskThread::GameThread};
            World = InWorld;
            bCollectNewlySpawned = true;
            Scheduler.StartFrame();
            // Collects the world's own list and those of visible levels.
            FillLevelList(InWorld, LevelList);

            int32 Total = 0;
            for (FLevelTickList* List : LevelList)
            {
                List->Context = FTickFrameContext{DeltaSeconds, TickType, 0, ETaskThread::GameThread};
                List->bCollectNewlySpawned = true;
                Total += List->AllEnabledTickFunctions.Num();
            }

            const int32 Workers = FTaskGraph::Get().WorkerCount();
            // Parallel queueing needs at least three cores, two workers and twenty functions per
            // worker. For example, four workers need 80 functions. The console variable must also
            // allow it.
            if (PhysicalCoreCount() >= 3 && Workers >= 2 && Total >= 20 * Workers
                && EngineConsoleVariables::CVarAllowConcurrentTickQueue.GetValueOnGameThread() != 0)
            {
                StartParallelQueue(Total, Workers);
                // The queue tasks run on their own from here; the first RunGroup waits for their
                // results.
                return;
            }
            for (FLevelTickList* List : LevelList)
            {
                for (FTickFunction* Function : List->AllEnabledTickFunctions)
                {
                    Scheduler.QueueTickFunction(*Function, List->Context);
                }
            }
        }

        // Runs only functions marked bTickEvenWhenPaused, on the calling thread and in set order.
        // Prerequisites, groups and the scheduler are not used.
        void RunPausedFrame(UWorld* InWorld, float DeltaSeconds, int32 TickType) override
        {
            Context = FTickFrameContext{DeltaSeconds, TickType, 0, ETaskThread::GameThread};
            World = InWorld;
            bCollectNewlySpawned = true;
            FillLevelList(InWorld, LevelList);
            const int32 Frame = CurrentFrame();
            TArray<FTickFunction*> Snapshot;
            for (FLevelTickList* List : LevelList)
            {
                // A tick may register or unregister functions of this list: walk a copy and
                // skip what left the set meanwhile.
                Snapshot.Reset();
                for (FTickFunction* Function : List->AllEnabledTickFunctions)
                {
                    Snapshot.Add(Function);
                }
                for (FTickFunction* Function : Snapshot)
                {
                    if (!List->AllEnabledTickFunctions.Contains(Function))
                    {
                        continue;
                    }
                    // Drops any completion event left behind, ticking or not.
                    Function->CompletionEvent.SafeRelease();
                    if (Function->bTickEvenWhenPaused && Function->IsTickFunctionEnabled()
                        && (Function->ParentTickFunction == nullptr || Function->ParentTickFunction->IsTickFunctionEnabled()))
                    {
                        // Marked visited and queued, so queueing later in the same frame treats
                        // the function as done.
                        Function->VisitedFrame.store(Frame);
                        Function->QueuedFrame.store(Frame);
                        Function->RunTick(DeltaSeconds, TickType, ETaskThread::GameThread, FTaskEventRef());
                        Function->CompletionEvent.SafeRelease();
                    }
                }
            }
            // Leaves the manager in the same state FinishFrame does.
            World = nullptr;
            bCollectNewlySpawned = false;
            LevelList.Empty();
        }

        void RunGroup(ETickingGroup Group, bool bBlockTillComplete) override
        {
            // The first group released after parallel queueing waits for every result task, so the
            // group lists are complete; only then are the backing arrays freed.
            if (!ParallelResultTasks.IsEmpty())
            {
                FTaskGraph::Get().WaitForEvents(ParallelResultTasks, ETaskThread::GameThread);
                ParallelResultTasks.Empty();
                AllTickFunctions.Empty();
                ParallelResults.Empty();
            }

            Scheduler.ReleaseGroup(Group, bBlockTillComplete);
            // Context.TickGroup counts RunGroup calls in this frame, not the Group argument.
            ++Context.TickGroup;

            if (bBlockTillComplete)
            {
                // Spawned functions are queued into the next group. Only when that group is
                // TG_NewlySpawned is it released at once, and then repeatedly, because those ticks
                // may spawn more; 101 rounds at most.
                for (int32 Round = 0; Round < 101; ++Round)
                {
                    int32 Spawned = 0;
                    for (FLevelTickList* List : LevelList)
                    {
                        Spawned += List->QueueNewlySpawned(Context.TickGroup);
                    }
                    if (Spawned == 0 || Context.TickGroup != TG_NewlySpawned)
                    {
                        break;
                    }
                    Scheduler.ReleaseGroup(TG_NewlySpawned, true);
                }
            }
        }

        void FinishFrame() override
        {
            // Drops the start event that ReleaseGroup recreated for TG_NewlySpawned.
            Scheduler.StartEvents[TG_NewlySpawned].SafeRelease();
            bCollectNewlySpawned = false;
            for (FLevelTickList* List : LevelList)
            {
                List->bCollectNewlySpawned = false;
            }
            World = nullptr;
            LevelList.Empty();
        }

        void DumpTickFunctions(FOutputDevice& Ar, UWorld* InWorld, bool bEnabled, bool bDisabled) override
        {
            Ar.Logf(TEXT(""));
            Ar.Logf(TEXT("============================ Tick Functions (%s) ============================"),
                    bEnabled && bDisabled ? TEXT("All") : (bEnabled ? TEXT("Enabled") : TEXT("Disabled")));

            TArray<FLevelTickList*> Lists;
            // Uses its own list, so a dump taken during a frame leaves LevelList untouched.
            FillLevelList(InWorld, Lists);
            int32 EnabledCount = 0;
            int32 DisabledCount = 0;
            for (FLevelTickList* List : Lists)
            {
                if (bEnabled)
                {
                    DumpSet(Ar, List->AllEnabledTickFunctions);
                }
                if (bDisabled)
                {
                    DumpSet(Ar, List->AllDisabledTickFunctions);
                }
                // Totals count both sets, whichever sets were dumped.
                EnabledCount += List->AllEnabledTickFunctions.Num();
                DisabledCount += List->AllDisabledTickFunctions.Num();
            }

            Ar.Logf(TEXT(""));
            Ar.Logf(TEXT("Total registered tick functions: %d, enabled: %d, disabled: %d."), EnabledCount + DisabledCount,
                    EnabledCount, DisabledCount);
            Ar.Logf(TEXT(""));
        }

    private:
        static void FillLevelList(UWorld* InWorld, TArray<FLevelTickList*>& Out)
        {
            Out.Reset();
            if (InWorld == nullptr)
            {
                return;
            }
            if (InWorld->TickList != nullptr)
            {
                Out.Add(InWorld->TickList);
            }
            for (int32 Index = 0; Index < InWorld->GetNumLevels(); ++Index)
            {
                ULevel* Level = InWorld->GetLevel(Index);
                // Functions of invisible levels are neither ticked nor dumped.
                if (Level != nullptr && Level->bIsVisible && Level->TickTaskLevel != nullptr)
                {
                    Out.Add(Level->TickTaskLevel);
                }
            }
        }

        static void DumpSet(FOutputDevice& Ar, const TSet<FTickFunction*>& Set)
        {
            for (FTickFunction* Function : Set)
            {
                Ar.Logf(TEXT("%s, %s, ActualTickGroup: %s, Prerequesities: %d"), *Function->GetDiagnosticText(),
                        Function->IsTickFunctionEnabled() ? TEXT("Enabled") : TEXT("Disabled"),
                        GetTickingGroupName(Function->GetActualTickGroup()), Function->Prerequisites.Num());
                for (const FTickPrerequisite& Prerequisite : Function->Prerequisites)
                {
                    UObject* Object = Prerequisite.PrerequisiteObject.Get();
                    if (Object != nullptr && Prerequisite.PrerequisiteTickFunction != nullptr)
                    {
                        Ar.Logf(TEXT("    %s, %s"), *Object->GetFullName(),
                                *Prerequisite.PrerequisiteTickFunction->GetDiagnosticText());
                    }
                    else
                    {
                        Ar.Logf(TEXT("    Invalid Prerequisite"));
                    }
                }
            }
        }

        void StartParallelQueue(int32 Total, int32 Workers)
        {
            AllTickFunctions.Reset();
            for (FLevelTickList* List : LevelList)
            {
                for (FTickFunction* Function : List->AllEnabledTickFunctions)
                {
                    AllTickFunctions.Add(Function);
                }
            }
            // One result slot per function. The array is sized before any launch and not resized
            // until RunGroup, because tasks hold raw pointers into it.
            ParallelResults.Empty(Total);
            ParallelResults.SetNum(Total);

            const int32 ChunkCount = 4 * Workers;
            // For example, two workers give 8 chunks. With 50 functions each chunk gets 6, and the
            // last one gets 50 - 42 = 8.
            const int32 ChunkLength = Total / ChunkCount;
            // Rebuilt only between frames: queue tasks of an earlier frame have all finished.
            if (Scheduler.Chunks.Num() != ChunkCount)
            {
                Scheduler.Chunks.Empty(ChunkCount);
                Scheduler.Chunks.SetNum(ChunkCount);
            }
            for (int32 Chunk = 0; Chunk < ChunkCount; ++Chunk)
            {
                const int32 First = Chunk * ChunkLength;
                const int32 Count = Chunk == ChunkCount - 1 ? Total - First : ChunkLength;
                const FTaskEventRef Queued = FParallelQueueTask::Launch(&Scheduler, AllTickFunctions.GetData() + First,
                                                                        ParallelResults.GetData() + First, Count, Chunk,
                                                                        &Context);
                ParallelResultTasks.Add(
                    FQueueResultTask::Launch(&Scheduler, ParallelResults.GetData() + First, Count, Queued));
            }
        }

        FTickGroupScheduler Scheduler;
        UWorld* World = nullptr;
        TArray<FLevelTickList*> LevelList;
        // Parallel queue tasks read this through a pointer.
        FTickFrameContext Context;
        bool bCollectNewlySpawned = false;

        // Non-empty only while parallel results are still to be collected.
        FTaskEventArray ParallelResultTasks;
        TArray<FTickFunction*> AllTickFunctions;
        TArray<FTickGroupAndEvent> ParallelResults;
    };

    // The engine's "DUMPTICKS" console command.
    bool ExecDumpTicks(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar)
    {
        if (!FParser::Command(&Cmd, TEXT("DUMPTICKS")))
        {
            return false;
        }
        // Whatever follows DUMPTICKS becomes the argument text.
        FTickTaskManager::HandleDumpTicksCommand(Cmd, Ar, InWorld);
        return true;
    }

    FStaticFunctionExec GDumpTicksExec(&ExecDumpTicks);
}

FTickTaskManager& FTickTaskManager::Get()
{
    // Built on first use; the constructor registers the console command then.
    static FTickTaskManagerImpl Manager;
    return Manager;
}

void FTickTaskManager::HandleDumpTicksCommand(const TCHAR* Args, FOutputDevice& Ar, UWorld* World)
{
    bool bEnabled = true;
    bool bDisabled = true;
    // ENABLED limits the dump to enabled functions and DISABLED to disabled ones. Anything else
    // dumps both.
    if (FParser::Command(&Args, TEXT("ENABLED")))
    {
        bDisabled = false;
    }
    else if (FParser::Command(&Args, TEXT("DISABLED")))
    {
        bEnabled = false;
    }
    Get().DumpTickFunctions(Ar, World, bEnabled, bDisabled);
}

void FTickTaskManager::SetPhysicalCoreCountOverride(int32 Count)
{
    // A value of zero or below returns to the platform's core count.
    GPhysicalCoreCountOverride.store(Count);
}
