#include "HAL/ThreadDirectory.h"
#include "HAL/PerThreadSingletons.h"
#include "HAL/PlatformTLS.h"
#include "HAL/PlatformThread.h"
#include "Misc/FatalError.h"

FThreadDirectory& FThreadDirectory::Get()
{
    static FThreadDirectory Directory;
    return Directory;
}

void FThreadDirectory::Add(uint32 ThreadId, FPlatformThread* Thread)
{
    FScopeLock ScopeLock(&Lock);
    Threads.Add(ThreadId, Thread);
}

void FThreadDirectory::Remove(uint32 ThreadId, FPlatformThread* Thread)
{
    FScopeLock ScopeLock(&Lock);
    FPlatformThread** Found = Threads.Find(ThreadId);
    if (Found != nullptr && *Found == Thread)
    {
        Threads.Remove(ThreadId);
    }
}

FPlatformThread* FThreadDirectory::Find(uint32 ThreadId)
{
    FScopeLock ScopeLock(&Lock);
    FPlatformThread** Found = Threads.Find(ThreadId);
    return Found != nullptr ? *Found : nullptr;
}

void* FPerThreadSingletons::Get(FFactory Factory, FDestroy Destroy, uint32* TlsSlotWord)
{
    FThreadDirectory& Directory = FThreadDirectory::Get();
    // Read without the lock on the fast path; the slot is allocated once, under the lock.
    uint32 Slot = __atomic_load_n(TlsSlotWord, __ATOMIC_ACQUIRE);
    if (Slot == 0)
    {
        FScopeLock ScopeLock(&Directory.GetLock());
        Slot = *TlsSlotWord;
        if (Slot == 0)
        {
            Slot = FPlatformTLS::AllocTlsSlot();
            // 0 marks a slot word not yet allocated, so slot 0 itself stays unused.
            if (Slot == 0)
            {
                Slot = FPlatformTLS::AllocTlsSlot();
            }
            if (!FPlatformTLS::IsValidTlsSlot(Slot))
            {
                LowLevelFatalError(__FILE__, __LINE__, TEXT("No thread-local slot left for a per-thread singleton."));
            }
            __atomic_store_n(TlsSlotWord, Slot, __ATOMIC_RELEASE);
        }
    }

    if (void* Existing = FPlatformTLS::GetTlsValue(Slot))
    {
        return Existing;
    }

    void* Instance = Factory();
    if (Instance == nullptr)
    {
        return nullptr;
    }
    {
        FScopeLock ScopeLock(&Directory.GetLock());
        if (FPlatformThread* Thread = Directory.Find(FPlatformTLS::GetCurrentThreadId()))
        {
            Thread->OnDestroyed().AddStatic(Destroy, Instance);
        }
    }
    FPlatformTLS::SetTlsValue(Slot, Instance);
    return Instance;
}
