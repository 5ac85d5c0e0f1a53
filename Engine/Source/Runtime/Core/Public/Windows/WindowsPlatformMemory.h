// Memory services of the Windows layer: system memory figures and page-granular OS allocation.
#pragma once

#include "GenericPlatform/GenericPlatformMemory.h"

struct FWindowsPlatformMemory : public FGenericPlatformMemory
{
    // Computed on the first call (and again on a later call while TotalPhysical is still 0).
    static const FSystemMemoryConstants& GetConstants();
    static FSystemMemoryStats GetStats();
    // Committed, zeroed read-write pages at an address of the system's choosing; null on failure.
    static void* BinnedAllocFromOS(SIZE_T Size);
    // Returns the whole region that starts at Ptr (but see KeepRegionsUntilProcessEnd).
    static void BinnedFreeToOS(void* Ptr);
    // Called once the process has begun to end: from then on BinnedFreeToOS leaves regions
    // mapped. The kernel takes every mapping at once when the process ends, while each early
    // unmap costs a TLB flush on every processor the process has run on. Cannot be undone.
    static void KeepRegionsUntilProcessEnd();
    static bool IsKeepingRegionsUntilProcessEnd();
    // Writes the platform memory statistics to Ar, one line each, in category "LogMemory".
    static void WriteStats(FOutputDevice& Ar);
};
