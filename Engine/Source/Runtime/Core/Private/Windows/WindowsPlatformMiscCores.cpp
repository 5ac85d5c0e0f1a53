// Processor cores, counted from the kernel's CPU topology: distinct (package, core) pairs of
// the online processors. Without topology files every logical processor counts as a core.
#include "Windows/WindowsPlatformMisc.h"

#include "Misc/CommandLine.h"
#include "Misc/Parser.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <utility>
#include <unistd.h>

namespace
{
    // The decimal number at the start of a topology file (leading white space skipped, an
    // optional sign), read with a plain open and read: a stream would add a stat and a buffer.
    bool ReadTopologyValue(long Cpu, const char* File, long& OutValue)
    {
        char Path[128];
        std::snprintf(Path, sizeof(Path), "/sys/devices/system/cpu/cpu%ld/topology/%s", Cpu, File);
        int Descriptor;
        do
        {
            Descriptor = open(Path, O_RDONLY | O_CLOEXEC);
        } while (Descriptor < 0 && errno == EINTR);
        if (Descriptor < 0)
        {
            return false;
        }
        char Text[64];
        ssize_t Length;
        do
        {
            Length = read(Descriptor, Text, sizeof(Text) - 1);
        } while (Length < 0 && errno == EINTR);
        close(Descriptor);
        if (Length <= 0)
        {
            return false;
        }
        Text[Length] = 0;
        char* End = nullptr;
        errno = 0;
        const long Value = std::strtol(Text, &End, 10);
        if (End == Text || errno == ERANGE)
        {
            return false;
        }
        OutValue = Value;
        return true;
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
