// Serialises every call of an allocator that is not thread-safe behind one lock.
#pragma once

#include "CoreTypes.h"
#include "HAL/CriticalSection.h"
#include "HAL/MemoryBase.h"

class FMallocLockedProxy final : public FMalloc
{
public:
    explicit FMallocLockedProxy(FMalloc* InAllocator) : UsedAllocator(InAllocator) {}

    virtual bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;
    // Forwarded without the lock.
    virtual void OnNamesReady() override;
    virtual void* Malloc(SIZE_T Size, uint32 Alignment = DEFAULT_ALIGNMENT) override;
    virtual void* MallocZeroed(SIZE_T Size, uint32 Alignment = DEFAULT_ALIGNMENT) override;
    virtual void* Realloc(void* Ptr, SIZE_T NewSize, uint32 Alignment = DEFAULT_ALIGNMENT) override;
    // Null returns at once, without the lock.
    virtual void Free(void* Ptr) override;
    virtual void TickStats() override;
    virtual void StatsHook(uint32 Value) override;
    virtual void WriteAllocatorStats(FOutputDevice& Ar) override;
    // False: the proxy is what makes the allocator usable from several threads.
    virtual bool IsThreadSafe() const override { return false; }
    virtual bool CheckHeap() override;
    virtual bool QueryBlockSize(void* Ptr, SIZE_T& SizeOut) override;
    virtual const TCHAR* GetAllocatorName() override;

private:
    FMalloc* UsedAllocator;
    FCriticalSection SynchronizationObject;
};
