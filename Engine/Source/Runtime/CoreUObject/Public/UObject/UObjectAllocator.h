// Object memory: a permanent pool for the initial load, the engine heap otherwise.
#pragma once

#include "CoreTypes.h"

class FObjectMemoryAllocator
{
public:
    constexpr FObjectMemoryAllocator() = default;

    // Makes the permanent pool of InPoolSize bytes (default alignment); once.
    void AllocatePermanentObjectPool(int32 InPoolSize);

    // Memory for a new object. Alignment is not used: pool blocks start on 16 bytes, heap
    // blocks use the allocator's default. With bAllowPermanent a request that fits goes
    // to the pool; one that does not fit only advances the exceeded tail. With bOutZeroed,
    // heap memory is handed out zeroed and *bOutZeroed tells whether the block reads zero.
    void* Allocate(SIZE_T Size, SIZE_T Alignment, bool bAllowPermanent, bool* bOutZeroed = nullptr);

    // Gives heap memory back; pool memory is never given back.
    void Free(void* Object);

    // True when Pointer lies in [PoolStart, PoolTail).
    FORCEINLINE bool ResidesInPermanentPool(const void* Pointer) const
    {
        return PoolStart != nullptr && static_cast<const uint8*>(Pointer) >= PoolStart && static_cast<const uint8*>(Pointer) < PoolTail;
    }

    FORCEINLINE int32 GetPermanentPoolSize() const { return PoolSize; }
    FORCEINLINE const uint8* GetPoolStart() const { return PoolStart; }
    FORCEINLINE const uint8* GetPoolTail() const { return PoolTail; }
    // Bytes the pool would have needed to hold every permanent request so far.
    FORCEINLINE SIZE_T GetRequiredPoolSize() const { return SIZE_T(PoolExceededTail - PoolStart); }

private:
    int32 PoolSize = 0;
    uint8* PoolStart = nullptr;
    uint8* PoolTail = nullptr;
    uint8* PoolExceededTail = nullptr;
};

extern FObjectMemoryAllocator GObjectMemoryAllocator;
