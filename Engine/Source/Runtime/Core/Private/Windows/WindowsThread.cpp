#include "Windows/WindowsThread.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadBody.h"
#include "HAL/ThreadDirectory.h"
#include "Windows/WindowsCrashHandler.h"

#include <sched.h>
#include <time.h>

namespace
{
    int ToOsPriority(EThreadPriority Priority)
    {
        switch (Priority)
        {
        case EThreadPriority::AboveNormal:
            return THREAD_PRIORITY_ABOVE_NORMAL;
        case EThreadPriority::BelowNormal:
            return THREAD_PRIORITY_BELOW_NORMAL;
        default:
            return THREAD_PRIORITY_NORMAL;
        }
    }

    // Waking a sleeping creator from another core costs far more than the new thread's Init
    // usually takes, so the creator first yields for a short while (the new thread starts on
    // its core) and sleeps on the start-up event only when Init takes longer.
    void YieldWhileStarting(const std::atomic<bool>& bInitDone)
    {
        constexpr long SpinNanoseconds = 500000;
        timespec Start;
        clock_gettime(CLOCK_MONOTONIC, &Start);
        for (int Round = 0; !bInitDone.load(std::memory_order_acquire); ++Round)
        {
            sched_yield();
            if ((Round & 7) == 7)
            {
                timespec Now;
                clock_gettime(CLOCK_MONOTONIC, &Now);
                if ((Now.tv_sec - Start.tv_sec) * 1000000000L + (Now.tv_nsec - Start.tv_nsec) > SpinNanoseconds)
                {
                    return;
                }
            }
        }
    }

    // Publishes the name to debuggers and system tools; harmless when the thread has
    // already ended.
    void PublishThreadName(HANDLE Thread, const FString& Name)
    {
        SetThreadDescription(Thread, *Name);
    }
}

FWindowsThread::~FWindowsThread()
{
    if (Thread != nullptr)
    {
        if (Body != nullptr)
        {
            Body->Stop();
        }
        WaitForSingleObject(Thread, INFINITE);
        CloseHandle(Thread);
        Thread = nullptr;
    }
    FThreadDirectory::Get().Remove(ThreadId, this);
}

bool FWindowsThread::Start(FThreadBody* InBody, const TCHAR* InName, uint32 StackSize, EThreadPriority InPriority, uint64 InAffinityMask)
{
    Body = InBody;
    AffinityMask = InAffinityMask;
    StartupEvent = FPlatformProcess::CreateSynchEvent(true);
    if (StartupEvent == nullptr)
    {
        // Without the start-up event Start could not wait for Init: treat it as a failed
        // thread creation.
        Body = nullptr;
        return false;
    }

    DWORD NewThreadId = 0;
    Thread = ::CreateThread(nullptr, StackSize, &FWindowsThread::ThreadProcedure, this, STACK_SIZE_PARAM_IS_A_RESERVATION, &NewThreadId);
    if (Thread == nullptr)
    {
        Body = nullptr;
    }
    else
    {
        ThreadId = NewThreadId;
        YieldWhileStarting(bInitDone);
        StartupEvent->Wait(FEvent::WaitForever);
        Name = InName != nullptr ? FString(InName) : FString(TEXT("Unnamed VT4"));
        PublishThreadName(Thread, Name);
        SetPriority(InPriority);
    }

    delete StartupEvent;
    StartupEvent = nullptr;
    return Thread != nullptr;
}

// The thread enters itself in the thread directory before any of its body runs, so that
// per-thread singletons made by Init or early in Run are bound to this thread object and
// destroyed with it. Its id is the one Start reads back from CreateThread.
DWORD FWindowsThread::ThreadProcedure(LPVOID Parameter)
{
    FWindowsThread* Self = static_cast<FWindowsThread*>(Parameter);
    FThreadDirectory::Get().Add(FPlatformTLS::GetCurrentThreadId(), Self);
    return Self->GuardedRun();
}

// The thread's crash guard. A fault arrives as a signal on the thread's own alternate
// stack; the handler runs the crash filter and then RunnableThreadCrashHandler for the
// thread named here.
uint32 FWindowsThread::GuardedRun()
{
    FCrashHandler::PrepareThread();
    FCrashHandler::SetThreadGuard(this);
    const uint32 ExitCode = Run();
    FCrashHandler::ReleaseThread();
    return ExitCode;
}

uint32 FWindowsThread::Run()
{
    if (static_cast<uint32>(AffinityMask) != 0xFFFFFFFFu || static_cast<uint32>(AffinityMask >> 32) != 0xFFFFFFFFu)
    {
        SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(static_cast<uint32>(AffinityMask)));
    }

    const bool bInitialized = Body->Init();
    // Start waits for this whatever Init answered. The event is gone once Start sees the flag.
    StartupEvent->Trigger();
    bInitDone.store(true, std::memory_order_release);
    if (!bInitialized)
    {
        return 1;
    }
    const uint32 ExitCode = Body->Run();
    Body->Exit();
    return ExitCode;
}

void FWindowsThread::SetPriority(EThreadPriority NewPriority)
{
    if (NewPriority != Priority)
    {
        Priority = NewPriority;
        SetThreadPriority(Thread, ToOsPriority(Priority));
    }
}

void FWindowsThread::Suspend(bool bShouldPause)
{
    if (bShouldPause)
    {
        SuspendThread(Thread);
    }
    else
    {
        ResumeThread(Thread);
    }
}

bool FWindowsThread::Kill(bool bShouldWait)
{
    if (Body != nullptr)
    {
        Body->Stop();
    }
    if (Thread != nullptr)
    {
        if (bShouldWait)
        {
            WaitForSingleObject(Thread, INFINITE);
        }
        CloseHandle(Thread);
        Thread = nullptr;
    }
    return true;
}

void FWindowsThread::WaitUntilDone()
{
    WaitForSingleObject(Thread, INFINITE);
}
