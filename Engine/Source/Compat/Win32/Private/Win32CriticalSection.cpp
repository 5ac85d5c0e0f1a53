// Critical sections: a recursive lock on a futex word stored inside the caller's
// CRITICAL_SECTION, so that creating one never allocates (the engine allocator's own locks
// are built on them). Waiting threads spin on a plain read of the lock word and only try
// to take it when it looks free, so spinners do not keep stealing the cache line from the
// owner; after SpinCount rounds they sleep in the kernel until the owner wakes one.
#include "Win32Kernel.h"

#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
    enum : DWORD { Free = 0, Held = 1, HeldWithWaiters = 2 };

    void CpuRelax()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    DWORD LoadState(LPCRITICAL_SECTION CriticalSection)
    {
        return __atomic_load_n(&CriticalSection->LockState, __ATOMIC_RELAXED);
    }

    bool TryTake(LPCRITICAL_SECTION CriticalSection, DWORD From, DWORD To)
    {
        return __atomic_compare_exchange_n(&CriticalSection->LockState, &From, To, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
    }

    void FutexWait(LPCRITICAL_SECTION CriticalSection, DWORD Expected)
    {
        syscall(SYS_futex, &CriticalSection->LockState, FUTEX_WAIT_PRIVATE, Expected, nullptr, nullptr, 0);
    }

    void FutexWakeOne(LPCRITICAL_SECTION CriticalSection)
    {
        syscall(SYS_futex, &CriticalSection->LockState, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }

    bool IsOwnedByCaller(LPCRITICAL_SECTION CriticalSection, DWORD ThreadId)
    {
        // Only the owner ever stores its own id here, so a match cannot be stale.
        return __atomic_load_n(&CriticalSection->OwningThread, __ATOMIC_RELAXED) == ThreadId;
    }

    void BecomeOwner(LPCRITICAL_SECTION CriticalSection, DWORD ThreadId)
    {
        __atomic_store_n(&CriticalSection->OwningThread, ThreadId, __ATOMIC_RELAXED);
        CriticalSection->RecursionCount = 1;
    }
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION CriticalSection, DWORD SpinCount)
{
    CriticalSection->SpinCount = SpinCount;
    CriticalSection->LockState = Free;
    CriticalSection->OwningThread = 0;
    CriticalSection->RecursionCount = 0;
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION CriticalSection)
{
    const DWORD ThreadId = GetCurrentThreadId();
    if (IsOwnedByCaller(CriticalSection, ThreadId))
    {
        ++CriticalSection->RecursionCount;
        return;
    }
    for (DWORD Spin = 0; Spin < CriticalSection->SpinCount; ++Spin)
    {
        if (LoadState(CriticalSection) == Free && TryTake(CriticalSection, Free, Held))
        {
            BecomeOwner(CriticalSection, ThreadId);
            return;
        }
        CpuRelax();
    }
    // Sleep until woken; whoever takes the lock from here marks it as having waiters, so
    // the release that follows wakes the next sleeper.
    DWORD State = __atomic_exchange_n(&CriticalSection->LockState, HeldWithWaiters, __ATOMIC_ACQUIRE);
    while (State != Free)
    {
        FutexWait(CriticalSection, HeldWithWaiters);
        State = __atomic_exchange_n(&CriticalSection->LockState, HeldWithWaiters, __ATOMIC_ACQUIRE);
    }
    BecomeOwner(CriticalSection, ThreadId);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION CriticalSection)
{
    const DWORD ThreadId = GetCurrentThreadId();
    if (IsOwnedByCaller(CriticalSection, ThreadId))
    {
        ++CriticalSection->RecursionCount;
        return TRUE;
    }
    if (TryTake(CriticalSection, Free, Held))
    {
        BecomeOwner(CriticalSection, ThreadId);
        return TRUE;
    }
    return FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION CriticalSection)
{
    if (--CriticalSection->RecursionCount > 0)
    {
        return;
    }
    __atomic_store_n(&CriticalSection->OwningThread, 0, __ATOMIC_RELAXED);
    if (__atomic_exchange_n(&CriticalSection->LockState, Free, __ATOMIC_RELEASE) == HeldWithWaiters)
    {
        FutexWakeOne(CriticalSection);
    }
}

void DeleteCriticalSection(LPCRITICAL_SECTION CriticalSection)
{
    CriticalSection->LockState = Free;
    CriticalSection->OwningThread = 0;
    CriticalSection->RecursionCount = 0;
}
