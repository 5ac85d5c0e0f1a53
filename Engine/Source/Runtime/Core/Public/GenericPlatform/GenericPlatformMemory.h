// Platform-neutral memory types: the system memory constants and statistics.
#pragma once

#include "CoreTypes.h"

// Computed once per process. Byte counts.
struct FSystemMemoryConstants
{
    SIZE_T TotalPhysical = 0;
    // The process's virtual address-space limit.
    SIZE_T TotalVirtual = 0;
    SIZE_T PageSize = 0;
    // TotalPhysical in GiB, rounded up.
    uint32 TotalPhysicalGB = 0;
};

// A snapshot of the memory use of the system and the process. Byte counts.
struct FSystemMemoryStats : public FSystemMemoryConstants
{
    SIZE_T AvailablePhysical = 0;
    SIZE_T AvailableVirtual = 0;
    // Working set and its peak.
    SIZE_T ProcessPhysicalUsed = 0;
    SIZE_T ProcessPhysicalPeak = 0;
    // Committed bytes and their peak.
    SIZE_T ProcessVirtualUsed = 0;
    SIZE_T ProcessVirtualPeak = 0;
};

struct FGenericPlatformMemory
{
};
