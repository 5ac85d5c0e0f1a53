// The global allocator, its creation on the first allocation of the process, and the
// program-wide operator new and operator delete, which all go through FMemory.
#include "HAL/Memory.h"

#include "CoreGlobals.h"
#include "HAL/MallocAnsi.h"
#include "HAL/MallocBinned.h"
#include "HAL/MallocCrash.h"
#include "HAL/MallocLockedProxy.h"
#include "HAL/PlatformMemory.h"
#include "HAL/PlatformMisc.h"
#include "Misc/OutputDevice.h"

#include <cstdlib>
#include <new>

#ifndef VT_SYSTEM_ALLOCATOR
#define VT_SYSTEM_ALLOCATOR 0
#endif

constinit FMalloc* GAllocator = nullptr;

void* FMalloc::MallocZeroed(SIZE_T Count, uint32 Alignment)
{
    void* Ptr = Malloc(Count, Alignment);
    if (Ptr != nullptr)
    {
        FMemory::Memzero(Ptr, Count);
    }
    return Ptr;
}

void FMalloc::WriteAllocatorStats(FOutputDevice& Ar)
{
    Ar.Logf(TEXT("Allocator Stats for %s: (not implemented)"), GetAllocatorName());
}

namespace
{
    // Allocator objects come from the C runtime heap, never from an engine allocator.
    template <typename AllocatorType, typename... ArgTypes>
    AllocatorType* NewFromRuntimeHeap(ArgTypes... Args)
    {
        constexpr SIZE_T Alignment = alignof(AllocatorType) > 16 ? alignof(AllocatorType) : 16;
        constexpr SIZE_T Size = (sizeof(AllocatorType) + Alignment - 1) / Alignment * Alignment;
        void* Storage = std::aligned_alloc(Alignment, Size);
        if (Storage == nullptr)
        {
            // Nothing can be formatted without an allocator: say so plainly and end the process.
            FPlatformMisc::WriteToDebugger(TEXT("The C runtime heap cannot hold the global allocator, exiting...\n"));
            GIsCriticalError = true;
            FPlatformMisc::RequestExit(true);
        }
        return new (Storage) AllocatorType(Args...);
    }
}

void FMemory::CreateGlobalAllocator()
{
    if (GAllocator != nullptr)
    {
        return;
    }
#if VT_SYSTEM_ALLOCATOR
    FMalloc* Allocator = NewFromRuntimeHeap<FMallocAnsi>();
#else
    SIZE_T PageSize = FPlatformMemory::GetConstants().PageSize;
    if (PageSize < 4096 || (PageSize & (PageSize - 1)) != 0)
    {
        // The memory query failed; every supported system has pages of at least 4 KiB.
        PageSize = 4096;
    }
    FMalloc* Allocator = NewFromRuntimeHeap<FMallocBinned>(static_cast<uint32>(PageSize), uint64(1) << 32, true);
#endif
    GAllocator = Allocator;

    // Reserves the crash pools now; its own small objects come from the allocator just installed.
    FMallocCrash::Get(Allocator);

    if (!Allocator->IsThreadSafe())
    {
        GAllocator = NewFromRuntimeHeap<FMallocLockedProxy>(Allocator);
    }
}

SIZE_T FMemory::GetAllocSize(void* Original)
{
    SIZE_T Size = 0;
    if (Original == nullptr || !GAllocator->QueryBlockSize(Original, Size))
    {
        return 0;
    }
    return Size;
}

void FMemory::Memswap(void* A, void* B, SIZE_T Size)
{
    if (A == B)
    {
        return;
    }
    // Swapped through a fixed stack buffer, a piece at a time, so any size is safe.
    alignas(16) uint8 Temp[256];
    uint8* BytesA = static_cast<uint8*>(A);
    uint8* BytesB = static_cast<uint8*>(B);
    while (Size > 0)
    {
        const SIZE_T Count = Size < sizeof(Temp) ? Size : sizeof(Temp);
        Memcpy(Temp, BytesA, Count);
        Memcpy(BytesA, BytesB, Count);
        Memcpy(BytesB, Temp, Count);
        BytesA += Count;
        BytesB += Count;
        Size -= Count;
    }
}

// ---------------------------------------------------------------- operator new and delete

void* operator new(std::size_t Size)
{
    return FMemory::Malloc(Size);
}

void* operator new[](std::size_t Size)
{
    return FMemory::Malloc(Size);
}

void* operator new(std::size_t Size, const std::nothrow_t&) noexcept
{
    return FMemory::Malloc(Size);
}

void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept
{
    return FMemory::Malloc(Size);
}

void* operator new(std::size_t Size, std::align_val_t Alignment)
{
    return FMemory::Malloc(Size, static_cast<uint32>(Alignment));
}

void* operator new[](std::size_t Size, std::align_val_t Alignment)
{
    return FMemory::Malloc(Size, static_cast<uint32>(Alignment));
}

void* operator new(std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept
{
    return FMemory::Malloc(Size, static_cast<uint32>(Alignment));
}

void* operator new[](std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept
{
    return FMemory::Malloc(Size, static_cast<uint32>(Alignment));
}

void operator delete(void* Ptr) noexcept
{
    FMemory::Free(Ptr);
}

void operator delete[](void* Ptr) noexcept
{
    FMemory::Free(Ptr);
}

void operator delete(void* Ptr, const std::nothrow_t&) noexcept
{
    FMemory::Free(Ptr);
}

void operator delete[](void* Ptr, const std::nothrow_t&) noexcept
{
    FMemory::Free(Ptr);
}

void operator delete(void* Ptr, std::size_t) noexcept
{
    FMemory::Free(Ptr);
}

void operator delete[](void* Ptr, std::size_t) noexcept
{
    FMemory::Free(Ptr);
}

void operator delete(void* Ptr, std::align_val_t) noexcept
{
    FMemory::Free(Ptr);
}

void operator delete[](void* Ptr, std::align_val_t) noexcept
{
    FMemory::Free(Ptr);
}

void operator delete(void* Ptr, std::size_t, std::align_val_t) noexcept
{
    FMemory::Free(Ptr);
}

void operator delete[](void* Ptr, std::size_t, std::align_val_t) noexcept
{
    FMemory::Free(Ptr);
}

void operator delete(void* Ptr, std::align_val_t, const std::nothrow_t&) noexcept
{
    FMemory::Free(Ptr);
}

void operator delete[](void* Ptr, std::align_val_t, const std::nothrow_t&) noexcept
{
    FMemory::Free(Ptr);
}
