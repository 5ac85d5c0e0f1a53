/*
 * Hands out memory for objects, first from one fixed permanent pool by bumping a tail pointer, and
 * otherwise from the heap in 16-byte multiples. Until AllocatePermanentObjectPool runs, PoolStart
 * is null and every request goes to the heap. Free never releases pool memory.
 */
#include "UObject/UObjectAllocator.h"
#include "HAL/Memory.h"

FObjectMemoryAllocator GObjectMemoryAllocator;

namespace
{
FORCEINLINE uint8* AlignPoolPointer(uint8* Pointer)
{
    return reinterpret_cast<uint8*>((UPTRINT(Pointer) + 15) & ~UPTRINT(15));
}
}

void FObjectMemoryAllocator::AllocatePermanentObjectPool(int32 InPoolSize)
{
    PoolSize = InPoolSize;
    PoolStart = static_cast<uint8*>(FMemory::Malloc(SIZE_T(InPoolSize > 0 ? InPoolSize : 0)));
    PoolTail = PoolStart;
    PoolExceededTail = PoolStart;
}

void* FObjectMemoryAllocator::Allocate(SIZE_T Size, SIZE_T Alignment, bool bAllowPermanent, bool* bOutZeroed)
{
    if (bOutZeroed != nullptr)
    {
        *bOutZeroed = false;
    }
    if (bAllowPermanent && PoolStart != nullptr)
    {
        uint8* AlignedTail = AlignPoolPointer(PoolTail);
        if (SIZE_T(PoolStart + PoolSize - AlignedTail) >= Size && AlignedTail <= PoolStart + PoolSize)
        {
            PoolTail = AlignedTail + Size;
            if (PoolExceededTail < PoolTail)
            {
                PoolExceededTail = PoolTail;
            }
            return AlignedTail;
        }
        // A miss still advances PoolExceededTail, which records how large the pool would have
        // needed to be.
        PoolExceededTail = AlignPoolPointer(PoolExceededTail) + Size;
    }
    // Rounds up to a multiple of 16, so a 20-byte request becomes 32.
    const SIZE_T HeapSize = (Size + 15) & ~SIZE_T(15);
    if (bOutZeroed != nullptr)
    {
        *bOutZeroed = true;
        return FMemory::MallocZeroed(HeapSize);
    }
    return FMemory::Malloc(HeapSize);
}

void FObjectMemoryAllocator::Free(void* Object)
{
    if (Object == nullptr || ResidesInPermanentPool(Object))
    {
        return;
    }
    FMemory::Free(Object);
}
