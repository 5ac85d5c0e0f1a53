// Static allocation functions over the one global allocator (GAllocator).
#pragma once

#include "CoreTypes.h"
#include "HAL/MemoryBase.h"

struct FMemory
{
    // The first call of any of these creates the global allocator.
    static FORCEINLINE void* Malloc(SIZE_T Size, uint32 Alignment = DEFAULT_ALIGNMENT)
    {
        if (VT_UNLIKELY(GAllocator == nullptr))
        {
            CreateGlobalAllocator();
        }
        return GAllocator->Malloc(Size, Alignment);
    }

    // Malloc whose first Size bytes read zero.
    static FORCEINLINE void* MallocZeroed(SIZE_T Size, uint32 Alignment = DEFAULT_ALIGNMENT)
    {
        if (VT_UNLIKELY(GAllocator == nullptr))
        {
            CreateGlobalAllocator();
        }
        return GAllocator->MallocZeroed(Size, Alignment);
    }

    // Null Original allocates; Size 0 frees and returns null.
    static FORCEINLINE void* Realloc(void* Original, SIZE_T Size, uint32 Alignment = DEFAULT_ALIGNMENT)
    {
        if (VT_UNLIKELY(GAllocator == nullptr))
        {
            CreateGlobalAllocator();
        }
        return GAllocator->Realloc(Original, Size, Alignment);
    }

    static FORCEINLINE void Free(void* Original)
    {
        if (VT_UNLIKELY(GAllocator == nullptr))
        {
            CreateGlobalAllocator();
        }
        GAllocator->Free(Original);
    }

    // Usable size of a block handed out by Malloc; 0 for null.
    static SIZE_T GetAllocSize(void* Original);

    static FORCEINLINE void* Memcpy(void* Dest, const void* Src, SIZE_T Count) { return __builtin_memcpy(Dest, Src, Count); }
    static FORCEINLINE void* Memmove(void* Dest, const void* Src, SIZE_T Count) { return __builtin_memmove(Dest, Src, Count); }
    static FORCEINLINE void* Memset(void* Dest, uint8 Char, SIZE_T Count) { return __builtin_memset(Dest, Char, Count); }
    static FORCEINLINE void* Memzero(void* Dest, SIZE_T Count) { return __builtin_memset(Dest, 0, Count); }
    static FORCEINLINE int32 Memcmp(const void* Buf1, const void* Buf2, SIZE_T Count) { return __builtin_memcmp(Buf1, Buf2, Count); }
    // Swaps two blocks of the same size; nothing when A equals B.
    static void Memswap(void* A, void* B, SIZE_T Size);

    // Installs GAllocator on the first allocation of the process (it runs once, during static
    // initialisation on the main thread); does nothing once the allocator exists.
    static void CreateGlobalAllocator();
};
