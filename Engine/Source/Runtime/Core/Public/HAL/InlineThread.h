// The stand-in for a thread when multithreading is off: it never runs its body's Run; the
// game thread advances the body through its tick interface once per frame instead
// (TickInlineThreads). Ids come from a counter of their own that starts at 65535.
#pragma once

#include "HAL/PlatformThread.h"

class FThreadTickInterface;

class FInlineThread final : public FPlatformThread
{
public:
    FInlineThread();
    // Takes the thread out of the tick list and out of the thread registry.
    ~FInlineThread() override;

    // Does nothing: the thread runs at the game thread's priority.
    void SetPriority(EThreadPriority NewPriority) override;
    // A suspended inline thread is skipped by TickInlineThreads.
    void Suspend(bool bShouldPause = true) override;
    // Stops ticking the thread (its body's Exit is not called); true.
    bool Kill(bool bShouldWait = false) override;
    // Stops ticking the thread.
    void WaitUntilDone() override;
    uint32 GetId() const override { return ThreadId; }
    // Always empty.
    FString GetName() const override { return Name; }
    // Keeps the body's tick interface and, when there is one, runs the body's Init (its answer
    // is ignored). True exactly when the body has a tick interface. The affinity mask is ignored.
    bool Start(FThreadBody* InBody, const TCHAR* InName, uint32 StackSize = 0, EThreadPriority InPriority = EThreadPriority::Normal,
               uint64 InAffinityMask = 0xFFFFFFFFFFFFFFFFull) override;

    bool IsSuspended() const { return bSuspended; }
    FThreadTickInterface* GetTickInterface() const { return TickInterface; }

private:
    bool bSuspended = false;
    FString Name;
    FThreadTickInterface* TickInterface = nullptr;
    uint32 ThreadId;
};

// Ticks every inline thread that has a tick interface and is not suspended, in creation
// order. Called by the main loop once per frame on the game thread.
void TickInlineThreads();
