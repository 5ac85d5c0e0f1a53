// A thread object over an OS thread. Start blocks until the body's Init has run on the new
// thread; the start-up event that carries that news exists only while Start runs.
#pragma once

#include "HAL/PlatformThread.h"
#include "Win32Kernel.h"

#include <atomic>

class FEvent;

class FWindowsThread final : public FPlatformThread
{
public:
    FWindowsThread() = default;
    ~FWindowsThread() override;

    void SetPriority(EThreadPriority NewPriority) override;
    void Suspend(bool bShouldPause = true) override;
    bool Kill(bool bShouldWait = false) override;
    void WaitUntilDone() override;
    uint32 GetId() const override { return ThreadId; }
    FString GetName() const override { return Name; }
    bool Start(FThreadBody* InBody, const TCHAR* InName, uint32 StackSize = 0, EThreadPriority InPriority = EThreadPriority::Normal,
               uint64 InAffinityMask = 0xFFFFFFFFFFFFFFFFull) override;

private:
    // Tests read the OS thread's exit code through it.
    friend struct FWindowsThreadTestAccess;

    static DWORD ThreadProcedure(LPVOID Parameter);
    uint32 GuardedRun();
    uint32 Run();

    HANDLE Thread = nullptr;
    FThreadBody* Body = nullptr;
    FEvent* StartupEvent = nullptr;
    // Set after the start-up event was triggered, so Start can spin on it before it sleeps.
    std::atomic<bool> bInitDone{false};
    EThreadPriority Priority = EThreadPriority::Normal;
    uint64 AffinityMask = 0;
    uint32 ThreadId = 0;
    FString Name;
};
