// The engine's lock: a recursive OS critical section with a spin count of 4000. Lock tries
// to enter first and blocks only when that fails. Creating one never allocates, so the
// allocator's own locks are FCriticalSections too.
#pragma once

#include "CoreTypes.h"
#include "Win32Kernel.h"

class FCriticalSection
{
public:
    FCriticalSection()
    {
        InitializeCriticalSectionAndSpinCount(&CriticalSection, 4000);
    }

    ~FCriticalSection()
    {
        DeleteCriticalSection(&CriticalSection);
    }

    FCriticalSection(const FCriticalSection&) = delete;
    FCriticalSection& operator=(const FCriticalSection&) = delete;

    FORCEINLINE void Lock()
    {
        if (TryEnterCriticalSection(&CriticalSection) == FALSE)
        {
            EnterCriticalSection(&CriticalSection);
        }
    }

    FORCEINLINE bool TryLock()
    {
        return TryEnterCriticalSection(&CriticalSection) != FALSE;
    }

    FORCEINLINE void Unlock()
    {
        LeaveCriticalSection(&CriticalSection);
    }

private:
    CRITICAL_SECTION CriticalSection;
};

// Holds the lock for the lifetime of the scope.
class FScopeLock
{
public:
    explicit FScopeLock(FCriticalSection* InSynchObject)
        : SynchObject(InSynchObject)
    {
        SynchObject->Lock();
    }

    ~FScopeLock()
    {
        SynchObject->Unlock();
    }

    FScopeLock(const FScopeLock&) = delete;
    FScopeLock& operator=(const FScopeLock&) = delete;

private:
    FCriticalSection* SynchObject;
};
