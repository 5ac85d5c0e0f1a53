// The mark-and-sweep collector: reachability from the roots through the reference token
// streams (on task-graph workers when allowed), begin-destroy of the unreachable objects,
// then the incremental purge (finish-destroy, destructor and memory).
#include "UObject/GarbageCollection.h"

#include "Async/TaskGraph.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/FatalError.h"
#include "UObject/Class.h"
#include "UObject/CoreUObjectStartup.h"
#include "UObject/GCObject.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectAllocator.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"

#include <atomic>
#include <utility>

// True only while PerformReachabilityAnalysis waits on its parallel marking tasks.
bool GParallelMarkingActive = false;
// Set once begin-destroy has run in CollectGarbage, and cleared only when both purge phases
// finish. Without it, a non-final PurgeGarbageIncrementally does nothing.
bool GPurgeRequired = false;
bool GPurgeInProgress = false;
// Lets a later incremental call skip straight to phase two once phase one has finished.
bool GPurgePhaseOneDone = false;

UGCObjectReferencer* FGCObject::GGCObjectReferencer = nullptr;
// Set by PurgeAllObjectsAtExit; from then on StaticInit registers nothing.
bool FGCObject::GReferencerShutdown = false;

namespace
{
// Batches smaller than this are marked by the thread that found them.
constexpr int32 MinObjectsPerTask = 128;
// The slack kept in GPendingDestruction when it is emptied after phase one.
constexpr int32 PendingDestructionCapacity = 256;

// Gives the collector the address of an object's flag word for atomic updates.
struct FObjectFlagWord : UObjectBase
{
    // A pointer-to-member taken through this derived type reaches ObjectFlags, so FlagWord can
    // return the flag word itself rather than a copy.
    static uint32 UObjectBase::*Member() { return &FObjectFlagWord::ObjectFlags; }
};

FORCEINLINE uint32& FlagWord(UObject* Object)
{
    return static_cast<UObjectBase*>(Object)->*FObjectFlagWord::Member();
}

FORCEINLINE uint32 LoadFlags(UObject* Object)
{
    // The load is relaxed and atomic because other marking threads may be changing the same word.
    return std::atomic_ref<uint32>(FlagWord(Object)).load(std::memory_order_relaxed);
}

// Clears RF_Unreachable; true when this call cleared it (so the caller owns the object).
FORCEINLINE bool ClearUnreachable(UObject* Object, bool bParallel)
{
    uint32& Word = FlagWord(Object);
    // When only one thread marks, a plain read-modify-write is enough.
    if (!bParallel)
    {
        if ((Word & RF_Unreachable) == 0)
        {
            return false;
        }
        Word &= ~uint32(RF_Unreachable);
        return true;
    }
    std::atomic_ref<uint32> Flags(Word);
    uint32 Old = Flags.load(std::memory_order_relaxed);
    // The loop ends when another thread has already cleared the bit (return false) or this
    // exchange wins. A spurious failure of compare_exchange_weak reloads Old and retries. Exactly
    // one thread therefore claims each object, so it is queued and walked once.
    while ((Old & RF_Unreachable) != 0)
    {
        if (Flags.compare_exchange_weak(Old, Old & ~uint32(RF_Unreachable), std::memory_order_acq_rel,
                                        std::memory_order_relaxed))
        {
            return true;
        }
    }
    return false;
}

// The collector of the reachability analysis: visits the references of the token streams
// and of the add-referenced-objects functions, and collects the newly reached objects.
class FReachabilityCollector final : public FReferenceCollector
{
public:
    FReachabilityCollector(bool bInParallel, TArray<UObject*>& InNewObjects)
        : NewObjects(InNewObjects)
        , bParallel(bInParallel)
    {
    }

    // Returning false makes UClass::AddReferencedObjects report the class default object directly.
    bool IsIgnoringArchetypeRef() const override { return false; }
    bool IsIgnoringTransient() const override { return false; }
    void AllowEliminatingReferences(bool bAllow) override { bAllowEliminatingReferences = bAllow; }

    void HandleObjectReference(UObject*& Object, const UObject*, const UProperty*) override
    {
        // References from add-referenced-objects hooks count as persistent only while eliminating
        // is disallowed. The default allows it, so pending-kill targets there get nulled.
        Visit(Object, !bAllowEliminatingReferences);
    }

    // Called by the token walker.
    FORCEINLINE void HandleTokenReference(UObject*& Reference, UObject*, bool bPersistent)
    {
        Visit(Reference, bPersistent);
    }

private:
    // Other threads may clear the same field at the same time: the field is read and
    // cleared with atomic operations (every thread stores the same null).
    FORCEINLINE void Visit(UObject*& Reference, bool bPersistent)
    {
        std::atomic_ref<UObject*> Field(Reference);
        UObject* Target = Field.load(std::memory_order_relaxed);
        // Null fields and objects in the permanent pool are never queued, so marking does not walk
        // them.
        if (Target == nullptr || GObjectMemoryAllocator.ResidesInPermanentPool(Target))
        {
            return;
        }
        // A non-persistent reference to a pending-kill object is nulled rather than followed. The
        // target stays unreachable unless some other path reaches it.
        if (!bPersistent && (LoadFlags(Target) & RF_PendingKill) != 0)
        {
            Field.store(nullptr, std::memory_order_relaxed);
            return;
        }
        // Roots and already-marked objects do not have the bit set, so they are never queued
        // again.
        if (ClearUnreachable(Target, bParallel))
        {
            NewObjects.Add(Target);
        }
    }

    TArray<UObject*>& NewObjects;
    bool bParallel;
    bool bAllowEliminatingReferences = true;
};

class FGCTask;

// Marks from the objects of Input (which it consumes). In parallel mode, large batches of
// newly reached objects are handed to sub-tasks whose completion OwningTask waits for.
void ProcessObjectList(TArray<UObject*>& Input, bool bParallel, FGCTask* OwningTask);

// One slice of objects to mark on a worker thread.
class FGCTask final : public FTaskGraphTaskBase
{
public:
    static FTaskEventRef Launch(const UObject* const* Objects, int32 Count)
    {
        // The constructor copies the pointer slice into the task's own array, so the caller's
        // array may change or die after Launch.
        FTaskEventRef Completion = FTaskEvent::Create();
        FGCTask* Task = ConstructInBlock<FGCTask>(Objects, Count, Completion);
        return Task->SetPrerequisitesAndQueue(nullptr);
    }

    void Run(TArray<void*>& Scratch, int32 CallingThread) override
    {
        // Passing itself as owner lets large discoveries become sub-tasks. Those are registered
        // through WaitFor before CompleteAndFree runs, so this task's completion waits for them.
        ProcessObjectList(Objects, true, this);
        CompleteAndFree(Scratch, CallingThread);
    }

    // The task completes only once the sub-task has completed.
    void WaitFor(const FTaskEventRef& SubTask) { OwnCompletion->AddToWaitList(SubTask); }

private:
    friend class FTaskGraphTaskBase;

    FGCTask(const UObject* const* InObjects, int32 Count, const FTaskEventRef& InCompletion)
        : FTaskGraphTaskBase(ETaskThread::AnyThread, 0, FTaskEventRef(InCompletion))
        , OwnCompletion(InCompletion)
    {
        Objects.Reserve(Count);
        for (int32 Index = 0; Index < Count; ++Index)
        {
            Objects.Add(const_cast<UObject*>(InObjects[Index]));
        }
    }

    TArray<UObject*> Objects;
    FTaskEventRef OwnCompletion;
};

void ProcessObjectList(TArray<UObject*>& Input, bool bParallel, FGCTask* OwningTask)
{
    TArray<UObject*> NewObjects;
    // The walk loop swaps Input and NewObjects, so both buffers get reused between rounds.
    NewObjects.Reserve(Input.Num() * 2);
    FReachabilityCollector Collector(bParallel, NewObjects);
    for (;;)
    {
        // Each object's class token stream drives the walk. Newly claimed objects land in
        // NewObjects.
        for (int32 Index = 0; Index < Input.Num(); ++Index)
        {
            UObject* Object = Input[Index];
            WalkReferenceTokenStream(Object, Object->GetClass()->ReferenceTokens, Collector, Collector);
        }
        Input.Reset();

        const int32 NewCount = NewObjects.Num();
        // Sub-tasks are launched only from a task (the owner is non-null) and only for at least
        // 128 new objects. Smaller batches are marked on this thread in the next round.
        if (bParallel && OwningTask != nullptr && NewCount >= MinObjectsPerTask)
        {
            const int32 Workers = FTaskGraph::Get().WorkerCount();
            const int32 PerWorker = Workers > 0 ? NewCount / Workers : NewCount;
            // The chunk size is at least 128. With 1000 new objects and 4 workers, chunks are 250,
            // so 4 tasks. With 300 objects and 4 workers, 75 is raised to 128, giving chunks of
            // 128, 128 and 44.
            const int32 ChunkSize = PerWorker > MinObjectsPerTask ? PerWorker : MinObjectsPerTask;
            for (int32 Start = 0; Start < NewCount; Start += ChunkSize)
            {
                const int32 Count = NewCount - Start < ChunkSize ? NewCount - Start : ChunkSize;
                OwningTask->WaitFor(FGCTask::Launch(NewObjects.GetData() + Start, Count));
            }
            // After handing a batch off, this call stops. The sub-tasks continue marking.
            return;
        }
        if (NewCount == 0)
        {
            return;
        }
        // The new objects become the next input, and the emptied input buffer collects the
        // following round.
        std::swap(Input, NewObjects);
    }
}

// The purge cursor: the next slot of the object table to look at.
struct FPurgeCursor
{
    int32 Index = 0;
    // Starts true, so the first use sets Index.
    bool bResetRequested = true;
    bool bStartAtZero = false;

    void RequestReset(bool bAtZero)
    {
        bResetRequested = true;
        bStartAtZero = bAtZero;
    }
    void ResetIfRequested()
    {
        if (bResetRequested)
        {
            // A final purge starts at slot 0. Otherwise the cursor starts at the table's first
            // collected index.
            Index = bStartAtZero ? 0 : GObjectTable.GetFirstCollectedIndex();
            bResetRequested = false;
        }
    }
};

FPurgeCursor GPurgeCursor;
TArray<UObject*> GPendingDestruction;

// Checks the clock every Interval calls.
struct FTimeLimit
{
    bool bUseTimeLimit;
    float Limit;
    double StartTime;
    int32 Interval;
    int32 Counter = 0;

    bool Exceeded()
    {
        // Without a limit this is never true. With Interval 10, calls 1 to 9 return false, and the
        // 10th reads the clock and restarts the count.
        if (!bUseTimeLimit || ++Counter < Interval)
        {
            return false;
        }
        Counter = 0;
        return FPlatformTime::Seconds() - StartTime > Limit;
    }
};

void BeginDestroyUnreachableObjects()
{
    // Outside the final purge, the permanent range is skipped. RF_BeginDestroyed keeps repeated
    // calls from beginning an object twice.
    const int32 First = GFinalPurge ? 0 : GObjectTable.GetLastPermanentIndex() + 1;
    for (int32 Index = First; Index < GObjectTable.Num(); ++Index)
    {
        UObject* Object = static_cast<UObject*>(GObjectTable.GetObject(Index));
        if (Object != nullptr && Object->HasAnyFlags(RF_Unreachable) && !Object->HasAnyFlags(RF_BeginDestroyed))
        {
            Object->ConditionalBeginDestroy();
        }
    }
}

// Phase 1: true when every unreachable object has been finish-destroyed.
bool PurgePhaseOne(FTimeLimit& Time)
{
    // The cursor resumes where an earlier timed-out call stopped. Objects not ready to
    // finish-destroy are deferred to GPendingDestruction.
    GPurgeCursor.ResetIfRequested();
    Time.Interval = 10;
    while (GPurgeCursor.Index < GObjectTable.Num())
    {
        UObject* Object = static_cast<UObject*>(GObjectTable.GetObject(GPurgeCursor.Index));
        // The cursor moves before the time check, so a timeout resumes after this slot.
        ++GPurgeCursor.Index;
        if (Object != nullptr && Object->HasAnyFlags(RF_Unreachable))
        {
            if (Object->IsReadyForFinishDestroy())
            {
                Object->ConditionalFinishDestroy();
            }
            else
            {
                GPendingDestruction.Add(Object);
            }
        }
        if (Time.Exceeded())
        {
            return false;
        }
    }

    for (;;)
    {
        int32 Index = 0;
        while (Index < GPendingDestruction.Num())
        {
            UObject* Object = GPendingDestruction[Index];
            if (Object->IsReadyForFinishDestroy())
            {
                Object->ConditionalFinishDestroy();
                // The swap moves the last entry into Index, so Index is not advanced and the moved
                // entry is checked next.
                GPendingDestruction.RemoveAtSwap(Index, 1, false);
            }
            else
            {
                ++Index;
            }
            if (Time.Exceeded())
            {
                return false;
            }
        }
        // Under a time limit, each call makes one pass over the pending objects. Without a limit,
        // it yields with a zero sleep and retries until all have finished.
        if (GPendingDestruction.Num() == 0 || Time.bUseTimeLimit)
        {
            break;
        }
        FPlatformProcess::SleepSeconds(0.0f);
    }
    if (GPendingDestruction.Num() > 0)
    {
        // Pending objects remain. A later call finds the cursor at the table's end and goes
        // straight to retrying them.
        return false;
    }

    GPendingDestruction.Empty(PendingDestructionCapacity);
    GPurgePhaseOneDone = true;
    // Phase two's scan then starts at slot 0 in the final purge, or at the first collected index
    // otherwise.
    GPurgeCursor.RequestReset(GFinalPurge);
    return true;
}

// Phase 2: true when every unreachable object has been destroyed.
bool PurgePhaseTwo(FTimeLimit& Time)
{
    GPurgeCursor.ResetIfRequested();
    // Phase two checks the clock every 100 slots, with the count restarted so leftover calls from
    // phase one do not carry over.
    Time.Interval = 100;
    Time.Counter = 0;
    while (GPurgeCursor.Index < GObjectTable.Num())
    {
        UObject* Object = static_cast<UObject*>(GObjectTable.GetObject(GPurgeCursor.Index));
        ++GPurgeCursor.Index;
        if (Object != nullptr && Object->HasAnyFlags(RF_Unreachable))
        {
            DestroyObject(Object);
        }
        if (Time.Exceeded())
        {
            return false;
        }
    }
    return true;
}

FOnGarbageCollect GPreGarbageCollect;
FOnGarbageCollect GPostGarbageCollect;
} // namespace

FOnGarbageCollect& GetPreGarbageCollectEvent()
{
    return GPreGarbageCollect;
}

FOnGarbageCollect& GetPostGarbageCollectEvent()
{
    return GPostGarbageCollect;
}

bool IsPurgePending()
{
    return GPurgeInProgress || GPurgeRequired;
}

bool ShouldCollectSingleThreaded()
{
    // Any one of these conditions forces single-threaded marking. Passing this check guarantees at
    // least one worker for the parallel split.
    return !FPlatformProcess::IsMultithreadingAllowed() || FPlatformMisc::NumberOfCores() < 2 ||
           !FTaskGraph::IsRunning() || FTaskGraph::Get().WorkerCount() < 1 || GetAllowParallelGCValue() == 0;
}

void PerformReachabilityAnalysis(uint32 KeepFlags, bool bForceSingleThreaded)
{
    const bool bSingleThreaded = bForceSingleThreaded || ShouldCollectSingleThreaded();
    // Slots in the permanent range are neither roots nor flagged, so they are never collected
    // here.
    const int32 First = GObjectTable.GetLastPermanentIndex() + 1;

    TArray<UObject*> Roots;
    Roots.Reserve(GObjectTable.Num() > First ? GObjectTable.Num() - First : 0);
    for (int32 Index = First; Index < GObjectTable.Num(); ++Index)
    {
        UObject* Object = static_cast<UObject*>(GObjectTable.GetObject(Index));
        if (Object == nullptr)
        {
            continue;
        }
        // RF_RootSet makes an object a root even when it is pending kill. KeepFlags work only for
        // objects that are not pending kill.
        if (Object->HasAnyFlags(RF_RootSet) ||
            (Object->HasAnyFlags(EObjectFlags(KeepFlags)) && !Object->HasAnyFlags(RF_PendingKill)))
        {
            Roots.Add(Object);
        }
        else
        {
            Object->SetFlags(RF_Unreachable);
        }
        if (UClass* Class = Cast<UClass>(Object))
        {
            // Missing token streams are built during this scan, before any marking reads them.
            if (!Class->HasAnyClassFlags(CLASS_ReferenceTokensReady))
            {
                Class->BuildReferenceTokens();
            }
        }
    }
    // Streams are read-only from here on: the classes of the objects in the permanent
    // range were assembled at the end of the initial load.
    if (Roots.Num() == 0)
    {
        // With no roots, nothing is marked, and every scanned object stays flagged unreachable.
        return;
    }

    if (bSingleThreaded)
    {
        ProcessObjectList(Roots, false, nullptr);
        return;
    }

    GParallelMarkingActive = true;
    const int32 Workers = FTaskGraph::Get().WorkerCount();
    // NumTasks is the smaller of the root count and the worker count, and both are at least one
    // here. With 10 roots and 4 workers, PerTask is 2 and the tasks get 2, 2, 2 and 4 roots.
    const int32 NumTasks = Roots.Num() < Workers ? Roots.Num() : Workers;
    const int32 PerTask = Roots.Num() / NumTasks;
    FTaskEventArray Tasks;
    for (int32 TaskIndex = 0; TaskIndex < NumTasks; ++TaskIndex)
    {
        const int32 Start = TaskIndex * PerTask;
        const int32 Count = TaskIndex == NumTasks - 1 ? Roots.Num() - Start : PerTask;
        Tasks.Add(FGCTask::Launch(Roots.GetData() + Start, Count));
    }
    // Each top task completes only after its sub-tasks, so once these events fire, all marking has
    // finished.
    FTaskGraph::Get().WaitForEvents(Tasks);
    GParallelMarkingActive = false;
}

void PurgeGarbageIncrementally(bool bUseTimeLimit, float TimeLimit)
{
    // A final purge always runs, over the whole table from slot 0. Otherwise the call needs
    // GPurgeRequired.
    if (GFinalPurge)
    {
        GPurgeRequired = true;
        GObjectTable.SetFirstCollectedIndex(0);
        GPurgeCursor.RequestReset(true);
    }
    else if (!GPurgeRequired)
    {
        return;
    }

    // The prior collector state is restored on return, so this works both inside and outside
    // CollectGarbage.
    const bool bSavedCollectorActive = GCollectorActive;
    GCollectorActive = true;
    GPurgeInProgress = true;
    FTimeLimit Time{bUseTimeLimit, TimeLimit, FPlatformTime::Seconds(), 10};

    // Phase one is skipped when an earlier call has already finished it. Phase two starts only
    // once phase one is done.
    bool bDone = GPurgePhaseOneDone || PurgePhaseOne(Time);
    if (bDone)
    {
        bDone = PurgePhaseTwo(Time);
    }
    if (bDone)
    {
        GPurgeInProgress = false;
        GPurgePhaseOneDone = false;
        GPurgeRequired = false;
        // The next purge's cursor will start at the first collected index.
        GPurgeCursor.RequestReset(false);
    }
    GCollectorActive = bSavedCollectorActive;
}

void CollectGarbage(uint32 KeepFlags, bool bPerformFullPurge)
{
    GPreGarbageCollect.Broadcast();
    GCollectorActive = true;

    // A leftover purge is finished first, without a time limit, so no objects from the previous
    // cycle remain when marking starts.
    if (GPurgeInProgress || GPurgeRequired)
    {
        PurgeGarbageIncrementally(false, 0.0f);
    }

    PerformReachabilityAnalysis(KeepFlags, false);
    BeginDestroyUnreachableObjects();
    // Without a full purge, the destruction is left to later calls of PurgeGarbageIncrementally.
    GPurgeRequired = true;
    if (bPerformFullPurge)
    {
        PurgeGarbageIncrementally(false, 0.0f);
    }

    // GCollectorActive is left false here whatever its earlier value was.
    GCollectorActive = false;
    GPostGarbageCollect.Broadcast();
}

void PurgeAllObjectsAtExit()
{
    if (GPurgeInProgress || GPurgeRequired)
    {
        PurgeGarbageIncrementally(false, 0.0f);
    }
    // From here on, new FGCObjects no longer register with the referencer.
    FGCObject::GReferencerShutdown = true;
    if (UPackage* Transient = GetTransientPackageObject())
    {
        Transient->RemoveFromRoot();
    }

    // Everything but the reflected fields goes first, so fields outlive the objects they
    // describe.
    for (int32 Index = 0; Index < GObjectTable.Num(); ++Index)
    {
        UObject* Object = static_cast<UObject*>(GObjectTable.GetObject(Index));
        // Objects with no class, or whose class lacks CASTCLASS_UField, go in this first round.
        if (Object != nullptr && !(Object->GetClass() != nullptr && Object->GetClass()->HasAnyCastFlag(CASTCLASS_UField)))
        {
            Object->SetFlags(RF_Unreachable);
        }
    }
    // The final flag makes begin-destroy and the purge cover slot 0 onward, including the
    // permanent range.
    GFinalPurge = true;
    BeginDestroyUnreachableObjects();
    PurgeGarbageIncrementally(false, 0.0f);

    // The second round flags whatever is left, including the reflected fields.
    for (int32 Index = 0; Index < GObjectTable.Num(); ++Index)
    {
        if (UObject* Object = static_cast<UObject*>(GObjectTable.GetObject(Index)))
        {
            Object->SetFlags(RF_Unreachable);
        }
    }
    BeginDestroyUnreachableObjects();
    PurgeGarbageIncrementally(false, 0.0f);
}

// ---------------------------------------------------------------------------------------
// Holders of references outside objects

void UGCObjectReferencer::AddObject(FGCObject* Object)
{
    // The linear Find keeps duplicates out of the list.
    if (ReferencedObjects.Find(Object) == INDEX_NONE)
    {
        ReferencedObjects.Add(Object);
    }
}

void UGCObjectReferencer::RemoveObject(FGCObject* Object)
{
    ReferencedObjects.Remove(Object);
}

void UGCObjectReferencer::FinishDestroy()
{
    // The global is cleared only when this instance is the registered referencer and is not the
    // class default object.
    if (!HasAnyFlags(RF_ClassDefaultObject) && FGCObject::GGCObjectReferencer == this)
    {
        FGCObject::GGCObjectReferencer = nullptr;
    }
    Super::FinishDestroy();
}

void UGCObjectReferencer::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    UGCObjectReferencer* This = static_cast<UGCObjectReferencer*>(InThis);
    for (int32 Index = 0; Index < This->ReferencedObjects.Num(); ++Index)
    {
        // Each registered holder reports its own references into the collector that is walking
        // this referencer.
        This->ReferencedObjects[Index]->ReportReferences(Collector);
    }
}

VT_IMPLEMENT_INTRINSIC_CLASS(UGCObjectReferencer, UObject)

void FGCObject::EnsureReferencer()
{
    if (GGCObjectReferencer == nullptr)
    {
        // The referencer is created once under the transient package and added to the root set.
        // PurgeAllObjectsAtExit later unroots that package.
        GGCObjectReferencer = NewObject<UGCObjectReferencer>(GetTransientPackageObject(), UGCObjectReferencer::StaticClass());
        GGCObjectReferencer->AddToRoot();
    }
}

void FGCObject::StaticInit()
{
    // After shutdown has begun, no referencer is created and nothing is registered.
    if (!GReferencerShutdown)
    {
        EnsureReferencer();
        GGCObjectReferencer->AddObject(this);
    }
}

FGCObject::~FGCObject()
{
    // Once the referencer has finished destroying, the global is null and unregistering is
    // skipped.
    if (GGCObjectReferencer != nullptr)
    {
        GGCObjectReferencer->RemoveObject(this);
    }
}
