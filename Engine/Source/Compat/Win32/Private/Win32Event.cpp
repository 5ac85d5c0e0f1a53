// Events: a flag guarded by the object's mutex; waiters sleep on its condition variable.
#include "KernelObject.h"

using namespace Win32Compat;

namespace
{
    // Waits go through FKernelObject, which asks IsSignalled. For an auto-reset event,
    // OnWaitSatisfied clears the flag, so only one waiter gets through per SetEvent.
    struct FEventObject final : FKernelObject
    {
        bool bManualReset;
        bool bSignalled;

        FEventObject(bool bInManualReset, bool bInitialState)
            : FKernelObject(EObjectKind::Event)
            , bManualReset(bInManualReset)
            , bSignalled(bInitialState)
        {
        }

        bool IsSignalled() const override { return bSignalled; }

        void OnWaitSatisfied() override
        {
            if (!bManualReset)
            {
                bSignalled = false;
            }
        }
    };
}

// Named events and security attributes are refused instead of ignored; the new object itself is
// the handle.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES EventAttributes, BOOL bManualReset, BOOL bInitialState, LPCWSTR Name)
{
    if (EventAttributes != nullptr || Name != nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return new FEventObject(bManualReset != FALSE, bInitialState != FALSE);
}

BOOL SetEvent(HANDLE Event)
{
    // A handle that does not resolve to an event makes the call return FALSE.
    FEventObject* Object = static_cast<FEventObject*>(ObjectFromHandle(Event, EObjectKind::Event));
    if (Object == nullptr)
    {
        return FALSE;
    }
    pthread_mutex_lock(&Object->Mutex);
    Object->bSignalled = true;
    // An auto-reset event releases one waiter, which clears it again.
    if (Object->bManualReset)
    {
        // A manual-reset event stays set, so every waiter is woken and each finds the flag on.
        pthread_cond_broadcast(&Object->Changed);
    }
    else
    {
        pthread_cond_signal(&Object->Changed);
    }
    pthread_mutex_unlock(&Object->Mutex);
    return TRUE;
}

BOOL ResetEvent(HANDLE Event)
{
    FEventObject* Object = static_cast<FEventObject*>(ObjectFromHandle(Event, EObjectKind::Event));
    if (Object == nullptr)
    {
        return FALSE;
    }
    // Clearing needs no wake-up, since no waiter can proceed on an unset event.
    pthread_mutex_lock(&Object->Mutex);
    Object->bSignalled = false;
    pthread_mutex_unlock(&Object->Mutex);
    return TRUE;
}
