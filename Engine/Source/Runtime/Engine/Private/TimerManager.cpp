// The heap is kept by hand rather than with a library heap: its comparisons are strict and an
// entry removed from the middle is replaced by the last one, sifted down and then up, so the
// order in which equal expiries fire follows these exact steps.
#include "TimerManager.h"

#include "CoreGlobals.h"
#include "UObject/Class.h"
#include "UObject/Object.h"

#include <atomic>

namespace
{
    // One counter for every manager of the process: ids never repeat within a run.
    std::atomic<int32> GNextTimerId{0};

    // Largest float below 2^31: the catch-up count is clamped to it before it becomes an int.
    constexpr float MaxCatchUpCalls = 2147483520.0f;
}

// ---------------------------------------------------------------- callbacks

FTimerDynamicDelegate::FTimerDynamicDelegate(UObject* InObject, FName InFunctionName)
    : Object(InObject)
    , FunctionName(InFunctionName)
{
}

// Counts as bound only when a function name is set, the weakly held object is still alive, and
// that object has a function with the name, so a callback whose target was destroyed reads as
// unbound without being unbound.
bool FTimerDynamicDelegate::IsBound() const
{
    if (FunctionName == NAME_None)
    {
        return false;
    }
    const UObject* Target = Object.Get();
    return Target != nullptr && Target->FindFunction(FunctionName) != nullptr;
}

bool FTimerCallback::IsBound() const
{
    return NativeDelegate.IsBound() || DynamicDelegate.IsBound();
}

// A bound native delegate wins and the dynamic one is then ignored. Otherwise the function is
// looked up by name on every call and invoked through ProcessEvent with no parameter block; a
// destroyed target or a missing function makes the call do nothing.
void FTimerCallback::Execute() const
{
    if (NativeDelegate.IsBound())
    {
        NativeDelegate.Execute();
        return;
    }
    if (DynamicDelegate.FunctionName == NAME_None)
    {
        return;
    }
    UObject* Target = DynamicDelegate.Object.Get();
    if (Target == nullptr)
    {
        return;
    }
    if (UFunction* Function = Target->FindFunction(DynamicDelegate.FunctionName))
    {
        Target->ProcessEvent(Function, nullptr);
    }
}

// When a native delegate is bound, only its binding decides, even if a dynamic target is also set.
// Otherwise the dynamic delegate must pass IsBound and point at the same object.
bool FTimerCallback::IsBoundToObject(const UObject* Object) const
{
    if (NativeDelegate.IsBound())
    {
        return NativeDelegate.GetBinding()->HasSameObject(Object);
    }
    return DynamicDelegate.IsBound() && DynamicDelegate.Object.Get() == Object;
}

void FTimerCallback::Unbind()
{
    NativeDelegate = FTimerNativeDelegate();
    DynamicDelegate.Object.Reset();
    DynamicDelegate.FunctionName = NAME_None;
}

// Two native bindings are compared by IsSameBinding. A native binding on only one side makes them
// unequal. With neither side native, the dynamic targets must be the same live object and have the
// same name, so two fully unbound callbacks compare unequal.
bool FTimerCallback::operator==(const FTimerCallback& Other) const
{
    const FTimerNativeDelegate::BindingType* Mine = NativeDelegate.GetBinding();
    const FTimerNativeDelegate::BindingType* Theirs = Other.NativeDelegate.GetBinding();
    if (Mine != nullptr && Theirs != nullptr)
    {
        return Mine->IsSameBinding(*Theirs);
    }
    if (Mine != nullptr || Theirs != nullptr)
    {
        return false;
    }
    const UObject* MyObject = DynamicDelegate.Object.Get();
    return MyObject != nullptr && MyObject == Other.DynamicDelegate.Object.Get()
        && DynamicDelegate.FunctionName == Other.DynamicDelegate.FunctionName;
}

// ---------------------------------------------------------------- heap

void FTimerManager::HeapSiftUp(int32 Index)
{
    // Moves only on a strictly earlier expiry, so an entry equal to its parent stays below it; for
    // example, pushing 5.0 under a parent of 5.0 stops at once.
    while (Index > 0)
    {
        const int32 Parent = (Index - 1) / 2;
        if (!(ActiveHeap[Index].ExpireTime < ActiveHeap[Parent].ExpireTime))
        {
            break;
        }
        std::swap(ActiveHeap[Index], ActiveHeap[Parent]);
        Index = Parent;
    }
}

void FTimerManager::HeapSiftDown(int32 Index)
{
    const int32 Count = ActiveHeap.Num();
    for (;;)
    {
        const int32 Left = 2 * Index + 1;
        if (Left >= Count)
        {
            break;
        }
        const int32 Right = Left + 1;
        // On equal children the right one is taken.
        int32 Child = Left;
        if (Right < Count && !(ActiveHeap[Left].ExpireTime < ActiveHeap[Right].ExpireTime))
        {
            Child = Right;
        }
        // Stops when the chosen child is not strictly earlier, so equal expiries do not trade
        // places on the way down.
        if (!(ActiveHeap[Child].ExpireTime < ActiveHeap[Index].ExpireTime))
        {
            break;
        }
        std::swap(ActiveHeap[Index], ActiveHeap[Child]);
        Index = Child;
    }
}

void FTimerManager::HeapPush(FTimerEntry&& Entry)
{
    ActiveHeap.Add(std::move(Entry));
    HeapSiftUp(ActiveHeap.Num() - 1);
}

void FTimerManager::HeapPopTop(FTimerEntry& OutTop)
{
    // The top is moved out before removal because HeapRemoveAt overwrites slot 0 with the last
    // entry.
    OutTop = std::move(ActiveHeap[0]);
    HeapRemoveAt(0);
}

// Fills the hole with the last entry, then restores order in both directions. An entry taken from
// another subtree can be earlier than the hole's parent, so sifting down alone would not be
// enough: removing index 4 from [1,5,2,6,7,3] puts 3 under parent 5, and only the sift-up fixes
// it.
void FTimerManager::HeapRemoveAt(int32 Index)
{
    const int32 Last = ActiveHeap.Num() - 1;
    if (Index != Last)
    {
        ActiveHeap[Index] = std::move(ActiveHeap[Last]);
    }
    // Removes only the tail slot without shrinking, so no other index moves before the sifts run.
    ActiveHeap.RemoveAt(Last, 1, false);
    if (Index < ActiveHeap.Num())
    {
        HeapSiftDown(Index);
        const int32 NewLast = ActiveHeap.Num() - 1;
        HeapSiftUp(Index < NewLast ? Index : NewLast);
    }
}

void FTimerManager::HeapRebuild()
{
    // Bottom-up build: starts at the last parent, Num/2-1, so for 5 entries it sifts indices 1 and
    // then 0. Leaves need no work.
    for (int32 Index = ActiveHeap.Num() / 2 - 1; Index >= 0; --Index)
    {
        HeapSiftDown(Index);
    }
}

// ---------------------------------------------------------------- manager

FTimerManager::FTimerManager()
{
    // The running slot starts empty; Tick and the clear paths test its Id against InvalidTimerId
    // to tell whether a timer is executing.
    ExecutingTimer.Id = InvalidTimerId;
    ExecutingTimer.State = ETimerState::Active;
}

bool FTimerManager::HasTickedThisFrame() const
{
    // True once Tick has finished in the current engine frame; SetTimer and UnPauseTimerAt use it
    // to decide between the heap and the pending list.
    return LastTickFrame == GFrameCounter.load();
}

FTimerEntry* FTimerManager::FindTimerEntry(FTimerId Id, int32* OutIndex)
{
    return const_cast<FTimerEntry*>(static_cast<const FTimerManager*>(this)->FindTimerEntry(Id, OutIndex));
}

const FTimerEntry* FTimerManager::FindTimerEntry(FTimerId Id, int32* OutIndex) const
{
    if (Id == InvalidTimerId)
    {
        return nullptr;
    }
    // An entry lives in exactly one list and its State names that list. The returned index is only
    // meaningful within that list, which RemoveEntry and PauseTimerEntry rely on. The executing
    // timer is never searched here.
    for (const TArray<FTimerEntry>* List : {&ActiveHeap, &PausedList, &PendingList})
    {
        for (int32 Index = 0; Index < List->Num(); ++Index)
        {
            if ((*List)[Index].Id == Id)
            {
                if (OutIndex != nullptr)
                {
                    *OutIndex = Index;
                }
                return &(*List)[Index];
            }
        }
    }
    return nullptr;
}

FTimerId FTimerManager::FindTimerIdForFunction(const UObject* Object, FName FunctionName) const
{
    auto Names = [Object, FunctionName](const FTimerEntry& Entry) {
        // A null Object never matches, so entries without a dynamic target cannot be returned for
        // a null query.
        return Entry.Callback.DynamicDelegate.FunctionName == FunctionName
            && Entry.Callback.DynamicDelegate.Object.Get() == Object && Object != nullptr;
    };
    // The running timer is checked first because it is held outside every list while its callback
    // runs.
    if (Names(ExecutingTimer))
    {
        return ExecutingTimer.Id;
    }
    for (const TArray<FTimerEntry>* List : {&ActiveHeap, &PausedList, &PendingList})
    {
        for (const FTimerEntry& Entry : *List)
        {
            if (Names(Entry))
            {
                return Entry.Id;
            }
        }
    }
    return InvalidTimerId;
}

void FTimerManager::InvalidateExecutingTimer()
{
    // The callback may be the one running (a timer clearing or setting itself from its own
    // call): destroying its binding here would free the running callable under it.
    RetiredCallback = std::move(ExecutingTimer.Callback);
    // Leaves the slot with an empty callback and an invalid Id. Tick reads exactly this pair to
    // stop repeat calls and to skip requeueing. RetiredCallback is released only after the call
    // returns.
    ExecutingTimer.Callback.Unbind();
    ExecutingTimer.Id = InvalidTimerId;
}

// Index must be the position FindTimerEntry reported for this entry. Paused and pending entries
// are swap-removed, so their order is not kept.
void FTimerManager::RemoveEntry(const FTimerEntry& Entry, int32 Index)
{
    switch (Entry.State)
    {
    case ETimerState::Pending:
        PendingList.RemoveAtSwap(Index, 1, false);
        break;
    case ETimerState::Paused:
        PausedList.RemoveAtSwap(Index, 1, false);
        break;
    case ETimerState::Active:
        HeapRemoveAt(Index);
        break;
    }
}

void FTimerManager::SetTimer(FTimerId& InOutId, const FTimerCallback& Callback, float Rate, bool bLoop, float FirstDelay)
{
    // Reusing a live handle replaces that timer. If it is the one running, it is invalidated so
    // Tick will not requeue it after its callback.
    if (InOutId != InvalidTimerId)
    {
        int32 Index = 0;
        if (FTimerEntry* Existing = FindTimerEntry(InOutId, &Index))
        {
            RemoveEntry(*Existing, Index);
        }
        else if (ExecutingTimer.Id == InOutId)
        {
            InvalidateExecutingTimer();
        }
    }

    // A rate that is zero, negative or NaN ends here, after any existing timer was removed, so the
    // call only clears.
    if (!(Rate > 0.0f))
    {
        return;
    }
    if (InOutId == InvalidTimerId)
    {
        InOutId = GNextTimerId.fetch_add(1);
    }

    FTimerEntry Entry;
    Entry.bLoop = bLoop;
    Entry.Rate = Rate;
    Entry.Callback = Callback;
    Entry.Id = InOutId;
    // Any negative FirstDelay falls back to Rate. A FirstDelay of 0 yields ExpireTime ==
    // ClockTime, which fires on the next Tick that advances the clock, because Tick compares
    // strictly.
    const double Delay = FirstDelay >= 0.0f ? double(FirstDelay) : double(Rate);

    if (HasTickedThisFrame())
    {
        Entry.State = ETimerState::Active;
        Entry.ExpireTime = ClockTime + Delay;
        HeapPush(std::move(Entry));
    }
    else
    {
        // Before this frame's Tick, the delay is stored relative and converted after that Tick's
        // expiry pass. A timer set with Rate 2 before Tick(0.5) moves the clock from 10 to 10.5
        // therefore expires at 12.5 and cannot fire in that same Tick.
        Entry.State = ETimerState::Pending;
        Entry.ExpireTime = Delay;
        PendingList.Add(std::move(Entry));
    }
}

void FTimerManager::ClearTimer(const FTimerId& Id)
{
    if (Id == InvalidTimerId)
    {
        return;
    }
    int32 Index = 0;
    if (FTimerEntry* Entry = FindTimerEntry(Id, &Index))
    {
        RemoveEntry(*Entry, Index);
    }
    else if (ExecutingTimer.Id == Id)
    {
        InvalidateExecutingTimer();
    }
}

void FTimerManager::ClearTimersOfObject(const UObject* Object)
{
    if (Object == nullptr)
    {
        return;
    }
    bool bRemovedActive = false;
    // Removal keeps array order but can break the heap shape, so the heap is rebuilt once
    // afterwards rather than repaired per removal.
    for (int32 Index = ActiveHeap.Num() - 1; Index >= 0; --Index)
    {
        if (ActiveHeap[Index].Callback.IsBoundToObject(Object))
        {
            ActiveHeap.RemoveAt(Index);
            bRemovedActive = true;
        }
    }
    if (bRemovedActive)
    {
        HeapRebuild();
    }
    for (TArray<FTimerEntry>* List : {&PausedList, &PendingList})
    {
        // The index advances only when nothing was removed, because swap-removal moves an
        // unchecked entry into the current slot.
        for (int32 Index = 0; Index < List->Num();)
        {
            if ((*List)[Index].Callback.IsBoundToObject(Object))
            {
                List->RemoveAtSwap(Index);
            }
            else
            {
                ++Index;
            }
        }
    }
    if (ExecutingTimer.Callback.IsBoundToObject(Object))
    {
        InvalidateExecutingTimer();
    }
}

bool FTimerManager::IsTimerActive(FTimerId Id) const
{
    // Pending entries count as active. The running timer is not found, so it reads inactive during
    // its own callback.
    const FTimerEntry* Entry = FindTimerEntry(Id);
    return Entry != nullptr && Entry->State != ETimerState::Paused;
}

bool FTimerManager::IsTimerPaused(FTimerId Id) const
{
    const FTimerEntry* Entry = FindTimerEntry(Id);
    return Entry != nullptr && Entry->State == ETimerState::Paused;
}

float FTimerManager::GetTimerRate(FTimerId Id) const
{
    const FTimerEntry* Entry = FindTimerEntry(Id);
    return Entry != nullptr ? Entry->Rate : -1.0f;
}

float FTimerManager::GetTimerElapsed(FTimerId Id) const
{
    const FTimerEntry* Entry = FindTimerEntry(Id);
    if (Entry == nullptr)
    {
        return -1.0f;
    }
    if (Entry->State == ETimerState::Active)
    {
        // Elapsed is the rate minus the time left: with Rate 5, ExpireTime 13 and ClockTime 10, it
        // returns 2.
        return float(double(Entry->Rate) - (Entry->ExpireTime - ClockTime));
    }
    // Paused and pending entries keep the remaining delay in ExpireTime rather than an absolute
    // time.
    return float(double(Entry->Rate) - Entry->ExpireTime);
}

float FTimerManager::GetTimerRemaining(FTimerId Id) const
{
    const FTimerEntry* Entry = FindTimerEntry(Id);
    if (Entry == nullptr)
    {
        return -1.0f;
    }
    if (Entry->State == ETimerState::Active)
    {
        return float(Entry->ExpireTime - ClockTime);
    }
    return float(Entry->ExpireTime);
}

void FTimerManager::PauseTimer(FTimerId Id)
{
    int32 Index = 0;
    FTimerEntry* Entry = FindTimerEntry(Id, &Index);
    PauseTimerEntry(Entry, Index);
}

void FTimerManager::PauseTimerEntry(FTimerEntry* Entry, int32 Index)
{
    if (Entry == nullptr || Entry->State == ETimerState::Paused)
    {
        return;
    }
    const ETimerState PreviousState = Entry->State;
    // Copied out before removal, since removal can overwrite or swap the slot that Entry points
    // into.
    FTimerEntry Paused = std::move(*Entry);
    Paused.State = ETimerState::Paused;
    if (PreviousState == ETimerState::Pending)
    {
        PendingList.RemoveAtSwap(Index, 1, false);
    }
    else
    {
        // Converts the absolute expiry to the time still left, so the pause does not use up the
        // timer's delay; pending entries are already relative.
        Paused.ExpireTime -= ClockTime;
        HeapRemoveAt(Index);
    }
    PausedList.Add(std::move(Paused));
}

void FTimerManager::UnPauseTimer(FTimerId Id)
{
    if (Id == InvalidTimerId)
    {
        return;
    }
    // Only paused entries are searched; any other Id is ignored.
    for (int32 Index = 0; Index < PausedList.Num(); ++Index)
    {
        if (PausedList[Index].Id == Id)
        {
            UnPauseTimerAt(Index);
            return;
        }
    }
}

void FTimerManager::UnPauseTimerAt(int32 PausedIndex)
{
    // Moved out before RemoveAtSwap, which writes the last paused entry into this slot.
    FTimerEntry Entry = std::move(PausedList[PausedIndex]);
    PausedList.RemoveAtSwap(PausedIndex, 1, false);
    if (HasTickedThisFrame())
    {
        Entry.State = ETimerState::Active;
        Entry.ExpireTime += ClockTime;
        HeapPush(std::move(Entry));
    }
    else
    {
        Entry.State = ETimerState::Pending;
        PendingList.Add(std::move(Entry));
    }
}

void FTimerManager::Tick(float DeltaTime)
{
    ClockTime += double(DeltaTime);

    // Strict comparison: an entry expiring exactly at ClockTime waits for the next Tick. Each
    // iteration takes the earliest entry.
    while (!ActiveHeap.IsEmpty() && ClockTime > ActiveHeap[0].ExpireTime)
    {
        HeapPopTop(ExecutingTimer);

        int32 CallCount = 1;
        if (ExecutingTimer.bLoop)
        {
            // A long lag over a tiny rate would not fit an int: clamp while still a float.
            float Behind = float((ClockTime - ExecutingTimer.ExpireTime) / double(ExecutingTimer.Rate));
            Behind = Behind < MaxCatchUpCalls ? Behind : MaxCatchUpCalls;
            // Catches up on missed periods: with Rate 1, ExpireTime 10 and ClockTime 12.5, Behind
            // is 2.5 and the callback runs 3 times, and the entry is requeued at 13.
            CallCount = int32(Behind) + 1;
        }

        for (int32 Call = 0; Call < CallCount; ++Call)
        {
            ExecutingTimer.Callback.Execute();
            // Cleared or set again by the call: stop once the callback is gone.
            if (ExecutingTimer.Id == InvalidTimerId && !ExecutingTimer.Callback.IsBound())
            {
                break;
            }
        }

        // A timer that was cleared or replaced during its callback has an invalid Id here and is
        // dropped. A replacement set during the first Tick of a frame waits in the pending list.
        if (ExecutingTimer.bLoop && ExecutingTimer.Id != InvalidTimerId)
        {
            ExecutingTimer.ExpireTime += double(CallCount) * double(ExecutingTimer.Rate);
            FTimerEntry Requeued = std::move(ExecutingTimer);
            HeapPush(std::move(Requeued));
        }
        // Empties the slot after the move so later clear calls do not match a finished timer. The
        // retired callback is freed only now, after the call has returned.
        ExecutingTimer.Callback.Unbind();
        ExecutingTimer.Id = InvalidTimerId;
        RetiredCallback.Unbind();
    }

    // From here on, SetTimer in this frame pushes straight into the heap.
    LastTickFrame = GFrameCounter.load();

    for (FTimerEntry& Entry : PendingList)
    {
        Entry.State = ETimerState::Active;
        // Uses the already advanced clock, so newly set timers measure their delay from the end of
        // this Tick.
        Entry.ExpireTime += ClockTime;
        HeapPush(std::move(Entry));
    }
    PendingList.Reset();
}
