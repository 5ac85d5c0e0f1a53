/*
 * Serves allocations from the C runtime heap, using aligned_alloc only when the alignment exceeds
 * what malloc already guarantees. A failed allocation is fatal, and a zero-byte request gets a
 * one-byte block. Realloc keeps the contents up to the smaller size: through realloc for natural
 * alignment, and otherwise by allocating, copying the old usable size and freeing.
 */
#include "HAL/MallocAnsi.h"

#include "Misc/FatalError.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace
{
    // What malloc guarantees on this platform without asking.
    constexpr uint32 NaturalAlignment = alignof(std::max_align_t);

    // Callers of FMemory never see null: running out of memory is fatal, as in the binned allocator.
    void* AllocateAligned(SIZE_T Size, uint32 Alignment)
    {
        if (Size == 0)
        {
            Size = 1;
        }
        void* Ptr;
        if (Alignment <= NaturalAlignment)
        {
            Ptr = std::malloc(Size);
        }
        else
        {
            // aligned_alloc wants a size that is a multiple of the alignment.
            const SIZE_T Rounded = (Size + Alignment - 1) & ~SIZE_T(Alignment - 1);
            // The mask needs a power-of-two Alignment: size 100 with alignment 64 rounds to 128,
            // while a size so large that rounding wraps below it counts as out of memory.
            Ptr = Rounded < Size ? nullptr : std::aligned_alloc(Alignment, Rounded);
        }
        if (Ptr == nullptr)
        {
            LowLevelFatalError(__FILE__, __LINE__, TEXT("Ran out of memory allocating %llu bytes with alignment %u"),
                static_cast<unsigned long long>(Size), Alignment);
        }
        return Ptr;
    }
}

void* FMallocAnsi::Malloc(SIZE_T Size, uint32 Alignment)
{
    return AllocateAligned(Size, Alignment);
}

void* FMallocAnsi::Realloc(void* Ptr, SIZE_T NewSize, uint32 Alignment)
{
    if (Ptr == nullptr)
    {
        return AllocateAligned(NewSize, Alignment);
    }
    // Unlike Malloc, a zero size frees the block and answers null.
    if (NewSize == 0)
    {
        std::free(Ptr);
        return nullptr;
    }
    if (Alignment <= NaturalAlignment)
    {
        if (void* NewPtr = std::realloc(Ptr, NewSize))
        {
            return NewPtr;
        }
        LowLevelFatalError(__FILE__, __LINE__, TEXT("Ran out of memory allocating %llu bytes with alignment %u"),
            static_cast<unsigned long long>(NewSize), Alignment);
    }
    void* NewPtr = AllocateAligned(NewSize, Alignment);
    // The usable size may exceed the size first asked for, so the copy can carry slack bytes,
    // capped at NewSize.
    const SIZE_T OldSize = malloc_usable_size(Ptr);
    std::memcpy(NewPtr, Ptr, OldSize < NewSize ? OldSize : NewSize);
    std::free(Ptr);
    return NewPtr;
}

void FMallocAnsi::Free(void* Ptr)
{
    std::free(Ptr);
}

bool FMallocAnsi::QueryBlockSize(void* Ptr, SIZE_T& SizeOut)
{
    if (Ptr == nullptr)
    {
        return false;
    }
    SizeOut = malloc_usable_size(Ptr);
    return true;
}
