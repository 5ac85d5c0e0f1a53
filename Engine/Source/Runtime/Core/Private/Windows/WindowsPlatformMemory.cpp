/*
 * Answers memory questions through Win32. The fixed machine totals are read once into a
 * constant-initialised record and reused, while GetStats adds fresh availability and this
 * process's working-set and pagefile figures on every call. Large allocator regions come straight
 * from VirtualAlloc. A process-wide flag, once set by KeepRegionsUntilProcessEnd, turns every
 * later BinnedFreeToOS into a no-op. WriteStats formats GetStats into five log lines in megabytes.
 */
#include "Windows/WindowsPlatformMemory.h"

#include "Misc/CharStringOps.h"
#include "Misc/OutputDevice.h"
#include "UObject/NameTypes.h"
#include "Win32Kernel.h"

#include <atomic>

namespace
{
    // Constant-initialised: the first allocation of the process reads it during static initialisation.
    constinit FSystemMemoryConstants GMemoryConstants;

    // Read by every thread that frees a region; set once, never cleared.
    constinit std::atomic<bool> GKeepRegionsUntilProcessEnd{false};

    double ToMegabytes(SIZE_T Bytes)
    {
        // 1048576 bytes make one megabyte, so 3145728 bytes give 3.0.
        return static_cast<float>(Bytes) / 1048576.0f;
    }
}

const FSystemMemoryConstants& FWindowsPlatformMemory::GetConstants()
{
    FSystemMemoryConstants& Constants = GMemoryConstants;
    // A total of zero marks the record as unfilled, so the first call fills it and later calls
    // return it as it is.
    if (Constants.TotalPhysical == 0)
    {
        MEMORYSTATUSEX MemoryStatus = {};
        MemoryStatus.dwLength = sizeof(MemoryStatus);
        GlobalMemoryStatusEx(&MemoryStatus);

        // The system's page size, as the performance information reports it, without that
        // query's scan of every process of the machine.
        SYSTEM_INFO SystemInfo = {};
        GetSystemInfo(&SystemInfo);

        Constants.TotalPhysical = MemoryStatus.ullTotalPhys;
        Constants.TotalVirtual = MemoryStatus.ullTotalVirtual;
        Constants.PageSize = SystemInfo.dwPageSize;
        // Rounds up to whole gibibytes: 17179869184 bytes give 16, and one byte more gives 17.
        Constants.TotalPhysicalGB = static_cast<uint32>((Constants.TotalPhysical + (1ull << 30) - 1) >> 30);
    }
    return Constants;
}

FSystemMemoryStats FWindowsPlatformMemory::GetStats()
{
    FSystemMemoryStats Stats;
    // Copies the cached totals into the base part of Stats; the fields below are read afresh.
    static_cast<FSystemMemoryConstants&>(Stats) = GetConstants();

    MEMORYSTATUSEX MemoryStatus = {};
    MemoryStatus.dwLength = sizeof(MemoryStatus);
    GlobalMemoryStatusEx(&MemoryStatus);
    Stats.AvailablePhysical = MemoryStatus.ullAvailPhys;
    Stats.AvailableVirtual = MemoryStatus.ullAvailVirtual;

    PROCESS_MEMORY_COUNTERS Counters = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &Counters, sizeof(Counters));
    Stats.ProcessPhysicalUsed = Counters.WorkingSetSize;
    Stats.ProcessPhysicalPeak = Counters.PeakWorkingSetSize;
    // Pagefile usage is this process's committed private memory, reported here as virtual use.
    Stats.ProcessVirtualUsed = Counters.PagefileUsage;
    Stats.ProcessVirtualPeak = Counters.PeakPagefileUsage;
    return Stats;
}

void* FWindowsPlatformMemory::BinnedAllocFromOS(SIZE_T Size)
{
    // Commits read-write pages at an address the system picks; returns null when it cannot.
    return VirtualAlloc(nullptr, Size, MEM_COMMIT, PAGE_READWRITE);
}

void FWindowsPlatformMemory::BinnedFreeToOS(void* Ptr)
{
    // A relaxed load, because the flag guards no other data and, once true, is never cleared.
    if (GKeepRegionsUntilProcessEnd.load(std::memory_order_relaxed))
    {
        return;
    }
    // Size 0 with MEM_RELEASE frees the whole region that VirtualAlloc returned at Ptr.
    VirtualFree(Ptr, 0, MEM_RELEASE);
}

void FWindowsPlatformMemory::KeepRegionsUntilProcessEnd()
{
    GKeepRegionsUntilProcessEnd.store(true, std::memory_order_relaxed);
}

bool FWindowsPlatformMemory::IsKeepingRegionsUntilProcessEnd()
{
    return GKeepRegionsUntilProcessEnd.load(std::memory_order_relaxed);
}

void FWindowsPlatformMemory::WriteStats(FOutputDevice& Ar)
{
    const FSystemMemoryStats Stats = GetStats();
    const FName Category(TEXT("LogMemory"));
    TCHAR Line[256];

    FCharStringOps::Snprintf(Line, ARRAY_COUNT(Line), TEXT("Platform Memory Stats for %s"), TEXT("VidadovEdOzizuv"));
    Ar.Write(Line, ELogVerbosity::Log, Category);
    FCharStringOps::Snprintf(Line, ARRAY_COUNT(Line), TEXT("Process Physical Memory: %.2f MB used, %.2f MB peak"),
        ToMegabytes(Stats.ProcessPhysicalUsed), ToMegabytes(Stats.ProcessPhysicalPeak));
    Ar.Write(Line, ELogVerbosity::Log, Category);
    FCharStringOps::Snprintf(Line, ARRAY_COUNT(Line), TEXT("Process Virtual Memory: %.2f MB used, %.2f MB peak"),
        ToMegabytes(Stats.ProcessVirtualUsed), ToMegabytes(Stats.ProcessVirtualPeak));
    Ar.Write(Line, ELogVerbosity::Log, Category);
    // Used memory is derived as total minus available.
    FCharStringOps::Snprintf(Line, ARRAY_COUNT(Line), TEXT("Physical Memory: %.2f MB used, %.2f MB total"),
        ToMegabytes(Stats.TotalPhysical - Stats.AvailablePhysical), ToMegabytes(Stats.TotalPhysical));
    Ar.Write(Line, ELogVerbosity::Log, Category);
    FCharStringOps::Snprintf(Line, ARRAY_COUNT(Line), TEXT("Virtual Memory: %.2f MB used, %.2f MB total"),
        ToMegabytes(Stats.TotalVirtual - Stats.AvailableVirtual), ToMegabytes(Stats.TotalVirtual));
    Ar.Write(Line, ELogVerbosity::Log, Category);
}
