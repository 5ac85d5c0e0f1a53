#include "Containers/ContainerAllocation.h"

namespace
{
    // Products and sums wrap as 32-bit integers do.
    FORCEINLINE int32 Mul32(int32 A, int32 B) { return int32(uint32(A) * uint32(B)); }
    FORCEINLINE int32 Add32(int32 A, int32 B) { return int32(uint32(A) + uint32(B)); }
}

int32 CalculateArraySlack(int32 ElementCount, int32 CurrentCapacity, SIZE_T ElementSize)
{
    const uint32 Size32 = uint32(ElementSize);
    if (ElementCount < CurrentCapacity)
    {
        // Keep the storage while the waste is small, or while at most 64 elements are spare.
        const uint32 WastedBytes = uint32(CurrentCapacity - ElementCount) * Size32;
        const bool bLittleWaste = WastedBytes < 16384u && Mul32(3, ElementCount) >= Mul32(2, CurrentCapacity);
        const bool bFewSpare = (CurrentCapacity - ElementCount) <= 64 && ElementCount != 0;
        if (bLittleWaste || bFewSpare)
        {
            return CurrentCapacity;
        }
        return ElementCount;
    }

    if (ElementCount <= 0)
    {
        return 0;
    }
    if (CurrentCapacity == 0 && ElementCount <= 4)
    {
        return 4;
    }
    // Wrapping 32-bit sum; a result below the count means it overflowed.
    const int32 Grown = Add32(Add32(ElementCount, Mul32(3, ElementCount) / 8), 16);
    if (Grown < ElementCount)
    {
        return 2147483647;
    }
    return Grown;
}

void* ResizeContainerBlock(void* Data, int32 Count, SIZE_T ElementSize)
{
    if (Count <= 0)
    {
        if (Data)
        {
            FMemory::Free(Data);
        }
        return nullptr;
    }
    return FMemory::Realloc(Data, SIZE_T(Count) * ElementSize, 0);
}
