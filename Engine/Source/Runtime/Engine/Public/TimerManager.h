// The timer manager of a world: callbacks called after a delay, once or repeatedly at a fixed
// rate, advanced by the world tick. Active timers sit in a min-heap on their expiry on the
// manager's clock; timers set before this frame's tick wait in the pending list, paused ones
// in the paused list (both with the time still to run). Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Delegates/Delegate.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtrTemplates.h"

class UObject;

// A timer's id, owned by the caller; -1 names no timer. Ids come from one process-wide
// counter and are never reused within a run.
typedef int32 FTimerId;
constexpr FTimerId InvalidTimerId = -1;

enum class ETimerState : int32
{
    Pending = 0,
    Active = 1,
    Paused = 2,
};

typedef FSingleDelegate<void()> FTimerNativeDelegate;

// A script-level callback: a function without parameters, by name, on a weakly held object.
struct FTimerDynamicDelegate
{
    TWeakObjectPtr<UObject> Object;
    FName FunctionName;

    FTimerDynamicDelegate() = default;
    FTimerDynamicDelegate(UObject* InObject, FName InFunctionName);
    // The object resolves and has a function of that name.
    bool IsBound() const;
};

// What a timer calls: a native delegate, or else a dynamic one.
struct FTimerCallback
{
    FTimerNativeDelegate NativeDelegate;
    FTimerDynamicDelegate DynamicDelegate;

    FTimerCallback() = default;
    explicit FTimerCallback(FTimerNativeDelegate InNative) : NativeDelegate(std::move(InNative)) {}
    explicit FTimerCallback(const FTimerDynamicDelegate& InDynamic) : DynamicDelegate(InDynamic) {}

    bool IsBound() const;
    // The native delegate when bound, else the object's function with no parameters.
    void Execute() const;
    // Bound to that object: the native binding's object, or the dynamic part's live object
    // with an existing function.
    bool IsBoundToObject(const UObject* Object) const;
    // Destroys the native binding and forgets the dynamic part.
    void Unbind();
    bool operator==(const FTimerCallback& Other) const;
};

struct FTimerEntry
{
    bool bLoop = false;
    ETimerState State = ETimerState::Active;
    float Rate = 0.0f;
    // Active: absolute expiry on the manager's clock; pending or paused: seconds left.
    double ExpireTime = 0.0;
    FTimerCallback Callback;
    FTimerId Id = InvalidTimerId;
};

class FTimerManager
{
public:
    FTimerManager();

    // Sets or re-sets the timer named by InOutId (a new id is stored into it when it is -1).
    // A rate of 0 or less only clears. FirstDelay < 0 means one Rate.
    void SetTimer(FTimerId& InOutId, const FTimerCallback& Callback, float Rate, bool bLoop, float FirstDelay = -1.0f);
    void SetTimer(FTimerId& InOutId, const FTimerNativeDelegate& Delegate, float Rate, bool bLoop, float FirstDelay = -1.0f)
    {
        SetTimer(InOutId, FTimerCallback(Delegate), Rate, bLoop, FirstDelay);
    }
    // Removes the timer; the caller's variable keeps the id.
    void ClearTimer(const FTimerId& Id);
    // Removes every timer whose callback is bound to Object.
    void ClearTimersOfObject(const UObject* Object);

    // The entry with that id (active heap, then paused, then pending) and its index there.
    FTimerEntry* FindTimerEntry(FTimerId Id, int32* OutIndex = nullptr);
    const FTimerEntry* FindTimerEntry(FTimerId Id, int32* OutIndex = nullptr) const;
    // The timer whose dynamic callback names that object and function; -1 when none.
    FTimerId FindTimerIdForFunction(const UObject* Object, FName FunctionName) const;

    bool TimerExists(FTimerId Id) const { return FindTimerEntry(Id) != nullptr; }
    // Found and not paused (a pending timer counts as active).
    bool IsTimerActive(FTimerId Id) const;
    bool IsTimerPaused(FTimerId Id) const;
    // -1 when there is no such timer.
    float GetTimerRate(FTimerId Id) const;
    float GetTimerElapsed(FTimerId Id) const;
    float GetTimerRemaining(FTimerId Id) const;

    void PauseTimer(FTimerId Id);
    void UnPauseTimer(FTimerId Id);

    // Advances the clock by DeltaTime and calls every timer that expired.
    void Tick(float DeltaTime);

    double GetClockTime() const { return ClockTime; }

private:
    void PauseTimerEntry(FTimerEntry* Entry, int32 Index);
    void UnPauseTimerAt(int32 PausedIndex);
    void RemoveEntry(const FTimerEntry& Entry, int32 Index);
    void InvalidateExecutingTimer();
    bool HasTickedThisFrame() const;

    void HeapPush(FTimerEntry&& Entry);
    void HeapPopTop(FTimerEntry& OutTop);
    void HeapRemoveAt(int32 Index);
    void HeapSiftUp(int32 Index);
    void HeapSiftDown(int32 Index);
    void HeapRebuild();

    TArray<FTimerEntry> ActiveHeap;
    TArray<FTimerEntry> PausedList;
    TArray<FTimerEntry> PendingList;
    double ClockTime = 0.0;
    FTimerEntry ExecutingTimer;
    // The executing timer's callback after it was cleared or set again from its own call: kept
    // alive until Tick has returned from that call, then destroyed.
    FTimerCallback RetiredCallback;
    uint64 LastTickFrame = ~uint64(0);
};
