// System and memory status from sysconf, getrlimit and /proc.
#include "KernelObject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Win32Compat;

namespace
{
    // Top of the user address space of x86_64 Linux (47 bits).
    constexpr std::uint64_t UserAddressSpace = 0x800000000000ull;

    std::uint64_t PageBytes()
    {
        return static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    }

    // Falls back to 1 when sysconf fails or reports zero.
    DWORD ProcessorCount()
    {
        const long Count = sysconf(_SC_NPROCESSORS_ONLN);
        return Count > 0 ? static_cast<DWORD>(Count) : 1;
    }

    // Returns the soft RLIMIT_AS only when it is finite and below the top of user space. Example:
    // an 8 GiB limit yields 8 GiB; an unlimited one yields 0x800000000000.
    std::uint64_t AddressSpaceLimit()
    {
        rlimit Limit;
        if (getrlimit(RLIMIT_AS, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY && Limit.rlim_cur < UserAddressSpace)
        {
            return Limit.rlim_cur;
        }
        return UserAddressSpace;
    }

    // Values of /proc/meminfo in bytes.
    struct FMemInfo
    {
        // All values are in bytes once ReadMemInfo returns true.
        unsigned long long Total = 0, Available = 0, SwapTotal = 0, SwapFree = 0, Cached = 0;
        unsigned long long Committed = 0, CommitLimit = 0, Slab = 0, SlabReclaimable = 0, SlabUnreclaimable = 0;
    };

    // MemTotal is required. MemAvailable falls back to MemFree. Failures on the other keys are
    // ignored.
    bool ReadMemInfo(FMemInfo& Out)
    {
        char Text[8192];
        if (ReadProcFile("/proc/meminfo", Text, sizeof(Text)) <= 0 || !FindProcValue(Text, "MemTotal", Out.Total))
        {
            return false;
        }
        if (!FindProcValue(Text, "MemAvailable", Out.Available))
        {
            FindProcValue(Text, "MemFree", Out.Available);
        }
        FindProcValue(Text, "SwapTotal", Out.SwapTotal);
        FindProcValue(Text, "SwapFree", Out.SwapFree);
        FindProcValue(Text, "Cached", Out.Cached);
        FindProcValue(Text, "Committed_AS", Out.Committed);
        FindProcValue(Text, "CommitLimit", Out.CommitLimit);
        FindProcValue(Text, "Slab", Out.Slab);
        FindProcValue(Text, "SReclaimable", Out.SlabReclaimable);
        FindProcValue(Text, "SUnreclaim", Out.SlabUnreclaimable);
        // /proc/meminfo reports kB, so each value is scaled. Example: 16384000 kB becomes
        // 16777216000 bytes.
        for (unsigned long long* Value : {&Out.Total, &Out.Available, &Out.SwapTotal, &Out.SwapFree, &Out.Cached, &Out.Committed,
                                          &Out.CommitLimit, &Out.Slab, &Out.SlabReclaimable, &Out.SlabUnreclaimable})
        {
            *Value *= 1024;
        }
        return true;
    }

    // Values of /proc/self/status in bytes.
    struct FProcessStatus
    {
        unsigned long long Resident = 0, ResidentPeak = 0, Virtual = 0, VirtualPeak = 0;
    };

    // VmRSS and VmSize are required. The peak values fall back to the current ones, and all four
    // are scaled from kB.
    bool ReadProcessStatus(FProcessStatus& Out)
    {
        char Text[8192];
        if (ReadProcFile("/proc/self/status", Text, sizeof(Text)) <= 0 || !FindProcValue(Text, "VmRSS", Out.Resident)
            || !FindProcValue(Text, "VmSize", Out.Virtual))
        {
            return false;
        }
        if (!FindProcValue(Text, "VmHWM", Out.ResidentPeak))
        {
            Out.ResidentPeak = Out.Resident;
        }
        if (!FindProcValue(Text, "VmPeak", Out.VirtualPeak))
        {
            Out.VirtualPeak = Out.Virtual;
        }
        Out.Resident *= 1024;
        Out.ResidentPeak *= 1024;
        Out.Virtual *= 1024;
        Out.VirtualPeak *= 1024;
        return true;
    }
}

void GetSystemInfo(LPSYSTEM_INFO SystemInfo)
{
    const DWORD Processors = ProcessorCount();
    const std::uint64_t PageSize = PageBytes();
    SystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    SystemInfo->dwPageSize = static_cast<DWORD>(PageSize);
    // The lowest usable address is fixed at 64 KiB.
    SystemInfo->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(0x10000));
    // With 4096-byte pages this is 0x800000000000 - 0x1000 - 1 = 0x7FFFFFFFEFFF.
    SystemInfo->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(UserAddressSpace - PageSize - 1));
    // The low Processors bits are set, for example 8 gives 0xFF. At 64 or more every bit is set,
    // because shifting by 64 is undefined.
    SystemInfo->dwActiveProcessorMask = Processors >= 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << Processors) - 1;
    SystemInfo->dwNumberOfProcessors = Processors;
    // VirtualAlloc regions start on 64 KiB boundaries.
    SystemInfo->dwAllocationGranularity = PageSize > 65536 ? static_cast<DWORD>(PageSize) : 65536;
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX Buffer)
{
    FMemInfo Memory;
    FProcessStatus Process;
    // dwLength must equal the structure size exactly.
    if (Buffer == nullptr || Buffer->dwLength != sizeof(MEMORYSTATUSEX))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Read failures in /proc are reported as ERROR_NOT_ENOUGH_MEMORY.
    if (!ReadMemInfo(Memory) || !ReadProcessStatus(Process))
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    const std::uint64_t AddressLimit = AddressSpaceLimit();
    Buffer->ullTotalPhys = Memory.Total;
    Buffer->ullAvailPhys = Memory.Available;
    // Percent of RAM in use. Example: a 16 GiB total with 4 GiB available gives 12 * 100 / 16 =
    // 75. A zero total gives 0.
    Buffer->dwMemoryLoad = Memory.Total == 0 ? 0 : static_cast<DWORD>((Memory.Total - Memory.Available) * 100 / Memory.Total);
    // The page-file figures are RAM plus swap.
    Buffer->ullTotalPageFile = Memory.Total + Memory.SwapTotal;
    Buffer->ullAvailPageFile = Memory.Available + Memory.SwapFree;
    Buffer->ullTotalVirtual = AddressLimit;
    // Available virtual space is the limit minus VmSize, clamped at 0.
    Buffer->ullAvailVirtual = Process.Virtual < AddressLimit ? AddressLimit - Process.Virtual : 0;
    Buffer->ullAvailExtendedVirtual = 0;
    return TRUE;
}

BOOL GetPerformanceInfo(PPERFORMANCE_INFORMATION PerformanceInformation, DWORD Size)
{
    FMemInfo Memory;
    if (PerformanceInformation == nullptr || Size != sizeof(PERFORMANCE_INFORMATION))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!ReadMemInfo(Memory))
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    const std::uint64_t PageSize = PageBytes();
    PERFORMANCE_INFORMATION& Info = *PerformanceInformation;
    Info.cb = Size;
    // Bytes become pages. Example: 8 GiB committed with 4096-byte pages gives 2097152.
    Info.CommitTotal = Memory.Committed / PageSize;
    Info.CommitLimit = Memory.CommitLimit / PageSize;
    // The system keeps no commit peak; the current charge is the best lower bound.
    Info.CommitPeak = Info.CommitTotal;
    Info.PhysicalTotal = Memory.Total / PageSize;
    Info.PhysicalAvailable = Memory.Available / PageSize;
    Info.SystemCache = Memory.Cached / PageSize;
    Info.KernelTotal = Memory.Slab / PageSize;
    Info.KernelPaged = Memory.SlabReclaimable / PageSize;
    Info.KernelNonpaged = Memory.SlabUnreclaimable / PageSize;
    // Unlike the counts above, PageSize is in bytes.
    Info.PageSize = PageSize;

    // Open files of the whole system stand for handles; /proc/loadavg gives the number of
    // scheduling entities (threads); processes are the numeric entries of /proc.
    char Text[256];
    unsigned long long Value = 0;
    Info.HandleCount = 0;
    if (ReadProcFile("/proc/sys/fs/file-nr", Text, sizeof(Text)) > 0)
    {
        // strtoull reads only the first field of file-nr, the number of allocated file handles,
        // and stops at the following whitespace.
        Info.HandleCount = static_cast<DWORD>(std::strtoull(Text, nullptr, 10));
    }
    Info.ThreadCount = 0;
    if (ReadProcFile("/proc/loadavg", Text, sizeof(Text)) > 0)
    {
        // The fourth field of loadavg is "running/total", and the number after the slash is the
        // total.
        if (const char* Slash = std::strchr(Text, '/'))
        {
            Value = std::strtoull(Slash + 1, nullptr, 10);
            Info.ThreadCount = static_cast<DWORD>(Value);
        }
    }
    Info.ProcessCount = 0;
    if (DIR* Proc = opendir("/proc"))
    {
        while (dirent* Entry = readdir(Proc))
        {
            // Process ids never begin with 0, so an entry starting with 1 to 9 marks a process
            // directory.
            if (Entry->d_name[0] >= '1' && Entry->d_name[0] <= '9')
            {
                ++Info.ProcessCount;
            }
        }
        closedir(Proc);
    }
    return TRUE;
}

BOOL GetProcessMemoryInfo(HANDLE Process, PPROCESS_MEMORY_COUNTERS Counters, DWORD Size)
{
    FProcessStatus Status;
    // Only the current-process pseudo handle is served.
    if (Process != CurrentProcessPseudoHandle())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A larger Size is accepted, but only the base structure is filled and cb is set to its size.
    if (Counters == nullptr || Size < sizeof(PROCESS_MEMORY_COUNTERS))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!ReadProcessStatus(Status))
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    rusage Usage;
    getrusage(RUSAGE_SELF, &Usage);
    Counters->cb = sizeof(PROCESS_MEMORY_COUNTERS);
    // Minor and major faults are summed.
    Counters->PageFaultCount = static_cast<DWORD>(Usage.ru_minflt + Usage.ru_majflt);
    Counters->WorkingSetSize = Status.Resident;
    Counters->PeakWorkingSetSize = Status.ResidentPeak;
    // The page-file figures take the virtual size (VmSize) and its peak.
    Counters->PagefileUsage = Status.Virtual;
    Counters->PeakPagefileUsage = Status.VirtualPeak;
    return TRUE;
}
