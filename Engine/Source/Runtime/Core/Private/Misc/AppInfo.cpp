#include "Misc/AppInfo.h"

#include "Misc/CommandLine.h"
#include "Misc/Parser.h"

#include <atomic>

namespace
{
    // -1 while unknown, else 0 or 1.
    std::atomic<int32> GSwitchUnattended{-1};
    std::atomic<bool> GSetUnattended{false};

    bool HasUnattendedSwitch()
    {
        int32 Known = GSwitchUnattended.load();
        if (Known < 0)
        {
            if (!FCommandLine::IsInitialized())
            {
                return false;
            }
            Known = FParser::Param(FCommandLine::Get(), TEXT("UNATTENDED")) ? 1 : 0;
            GSwitchUnattended.store(Known);
        }
        return Known != 0;
    }
}

bool FAppInfo::RunsUnattended()
{
    return GSetUnattended.load() || HasUnattendedSwitch();
}

void FAppInfo::SetUnattended(bool bUnattended)
{
    GSetUnattended.store(bUnattended);
}
