// Processor cores, counted from the kernel's CPU topology: distinct (package, core) pairs of
// the online processors. Without topology files every logical processor counts as a core.
#include "Windows/WindowsPlatformMisc.h"

#include "Misc/CommandLine.h"
#include "Misc/Parser.h"

#include <cstdio>
#include <set>
#include <utility>
#include <unistd.h>

namespace
{
    bool ReadTopologyValue(long Cpu, const char* File, long& OutValue)
    {
        char Path[128];
        std::snprintf(Path, sizeof(Path), "/sys/devices/system/cpu/cpu%ld/topology/%s", Cpu, File);
        FILE* Stream = std::fopen(Path, "r");
        if (Stream == nullptr)
        {
            return false;
        }
        const bool bRead = std::fscanf(Stream, "%ld", &OutValue) == 1;
        std::fclose(Stream);
        return bRead;
    }

    int32 CountCores(bool bIncludeHyperthreads)
    {
        long Logical = sysconf(_SC_NPROCESSORS_ONLN);
        if (Logical < 1)
        {
            Logical = 1;
        }
        if (bIncludeHyperthreads)
        {
            return static_cast<int32>(Logical);
        }
        std::set<std::pair<long, long>> Cores;
        for (long Cpu = 0; Cpu < Logical; ++Cpu)
        {
            long Package = 0;
            long Core = 0;
            if (!ReadTopologyValue(Cpu, "physical_package_id", Package) || !ReadTopologyValue(Cpu, "core_id", Core))
            {
                return static_cast<int32>(Logical);
            }
            Cores.insert(std::make_pair(Package, Core));
        }
        return Cores.empty() ? static_cast<int32>(Logical) : static_cast<int32>(Cores.size());
    }
}

int32 FWindowsPlatformMisc::NumberOfCores()
{
    static const int32 Cores =
        CountCores(FCommandLine::IsInitialized() && FParser::Param(FCommandLine::Get(), TEXT("usehyperthreading")));
    return Cores;
}
