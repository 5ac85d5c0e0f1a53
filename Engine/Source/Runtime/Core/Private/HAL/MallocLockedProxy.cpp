/*
 * Wraps the allocator in UsedAllocator so that threads can share one that is not thread-safe.
 * Nearly every call takes SynchronizationObject and then forwards to that allocator, so at most
 * one of those calls runs inside it at a time. The global allocator setup installs this proxy over
 * any allocator whose IsThreadSafe returns false.
 */
#include "HAL/MallocLockedProxy.h"

bool FMallocLockedProxy::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar)
{
    FScopeLock Lock(&SynchronizationObject);
    return UsedAllocator->Exec(InWorld, Cmd, Ar);
}

void FMallocLockedProxy::OnNamesReady()
{
    // This call is forwarded without taking the lock, unlike the other forwarded calls.
    UsedAllocator->OnNamesReady();
}

void* FMallocLockedProxy::Malloc(SIZE_T Size, uint32 Alignment)
{
    FScopeLock Lock(&SynchronizationObject);
    return UsedAllocator->Malloc(Size, Alignment);
}

void* FMallocLockedProxy::MallocZeroed(SIZE_T Size, uint32 Alignment)
{
    FScopeLock Lock(&SynchronizationObject);
    return UsedAllocator->MallocZeroed(Size, Alignment);
}

void* FMallocLockedProxy::Realloc(void* Ptr, SIZE_T NewSize, uint32 Alignment)
{
    FScopeLock Lock(&SynchronizationObject);
    return UsedAllocator->Realloc(Ptr, NewSize, Alignment);
}

void FMallocLockedProxy::Free(void* Ptr)
{
    // Freeing null is handled here, without taking the lock or reaching the wrapped allocator.
    if (Ptr == nullptr)
    {
        return;
    }
    FScopeLock Lock(&SynchronizationObject);
    UsedAllocator->Free(Ptr);
}

void FMallocLockedProxy::TickStats()
{
    FScopeLock Lock(&SynchronizationObject);
    UsedAllocator->TickStats();
}

void FMallocLockedProxy::StatsHook(uint32 Value)
{
    FScopeLock Lock(&SynchronizationObject);
    UsedAllocator->StatsHook(Value);
}

void FMallocLockedProxy::WriteAllocatorStats(FOutputDevice& Ar)
{
    FScopeLock Lock(&SynchronizationObject);
    UsedAllocator->WriteAllocatorStats(Ar);
}

bool FMallocLockedProxy::CheckHeap()
{
    FScopeLock Lock(&SynchronizationObject);
    return UsedAllocator->CheckHeap();
}

bool FMallocLockedProxy::QueryBlockSize(void* Ptr, SIZE_T& SizeOut)
{
    FScopeLock Lock(&SynchronizationObject);
    return UsedAllocator->QueryBlockSize(Ptr, SizeOut);
}

const TCHAR* FMallocLockedProxy::GetAllocatorName()
{
    FScopeLock Lock(&SynchronizationObject);
    return UsedAllocator->GetAllocatorName();
}
