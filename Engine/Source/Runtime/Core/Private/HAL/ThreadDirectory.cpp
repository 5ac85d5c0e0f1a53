#include "HAL/ThreadDirectory.h"
#include "CoreGlobals.h"
#include "Containers/Array.h"
#include "HAL/PerThreadSingletons.h"
#include "HAL/PlatformTLS.h"
#include "HAL/PlatformThread.h"
#include "Misc/FatalError.h"

namespace
{
    // Static initialisation runs on the process's first thread.
    const uint32 GProcessMainThreadId = FPlatformTLS::GetCurrentThreadId();

    // Set while the calling thread's instances are being destroyed at its end.
    thread_local bool tThreadEnding = false;

    // The instances of one thread that no thread object owns (a thread started directly, not
    // through FPlatformThread::Create): destroyed, newest first, when that thread ends.
    class FThreadEndInstances
    {
    public:
        struct FEntry
        {
            FPerThreadSingletons::FDestroy Destroy;
            void* Instance;
            uint32 Slot;
        };

        ~FThreadEndInstances()
        {
            tThreadEnding = true;
            for (int32 Index = Entries.Num() - 1; Index >= 0; --Index)
            {
                FPlatformTLS::SetTlsValue(Entries[Index].Slot, nullptr);
                Entries[Index].Destroy(Entries[Index].Instance);
            }
        }

        TArray<FEntry> Entries;
    };

    // The process's first thread and the game thread keep their instances to the end of the
    // process; any other thread gives them up when it ends. An instance made while the thread
    // is already ending is kept.
    void DestroyAtThreadEnd(FPerThreadSingletons::FDestroy Destroy, void* Instance, uint32 Slot)
    {
        const uint32 ThreadId = FPlatformTLS::GetCurrentThreadId();
        if (tThreadEnding || ThreadId == GProcessMainThreadId || (GIsGameThreadIdInitialized && ThreadId == GameThreadId))
        {
            return;
        }
        thread_local FThreadEndInstances Instances;
        Instances.Entries.Add(FThreadEndInstances::FEntry{Destroy, Instance, Slot});
    }
}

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
        else
        {
            DestroyAtThreadEnd(Destroy, Instance, Slot);
        }
    }
    FPlatformTLS::SetTlsValue(Slot, Instance);
    return Instance;
}
