/*
 * Answers process-wide questions from the command line, marker files and an explicit setter. Most
 * answers are cached in atomics that start at -1 for unknown and hold 0 or 1 once decided.
 * CachedAnswer stores the first decision it computes. The unattended switch is not cached while
 * the command line is uninitialised, so early calls return false and a later call parses it.
 * IsEngineInstalled calls IsInstalled, so its cached value depends on that answer.
 */
#include "Misc/AppInfo.h"

#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Misc/AutomationTest.h"
#include "Misc/Paths.h"

#include "Misc/CommandLine.h"
#include "Misc/Parser.h"

#include <atomic>

namespace
{
    // -1 while unknown, else 0 or 1.
    std::atomic<int32> GSwitchUnattended{-1};
    // Set by SetUnattended and read before the switch, so it can force unattended mode on but
    // cannot turn off automation or the switch.
    std::atomic<bool> GSetUnattended{false};

    bool HasUnattendedSwitch()
    {
        int32 Known = GSwitchUnattended.load();
        if (Known < 0)
        {
            if (!FCommandLine::IsInitialized())
            {
                // Returns without storing anything, so the switch is looked up again once the
                // command line exists.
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
    // An automation run never waits for a user.
    return GSetUnattended.load() || GAutomationTestingActive || HasUnattendedSwitch();
}

void FAppInfo::SetUnattended(bool bUnattended)
{
    GSetUnattended.store(bUnattended);
}

namespace
{
    // Each answer is -1 while unknown, else 0 or 1; filled on the first call.
    std::atomic<int32> GInstalled{-1};
    std::atomic<int32> GEngineInstalled{-1};
    std::atomic<int32> GWorkerThreads{-1};

    template <typename FDecide>
    bool CachedAnswer(std::atomic<int32>& Answer, FDecide&& Decide)
    {
        int32 Known = Answer.load();
        if (Known < 0)
        {
            Known = Decide() ? 1 : 0;
            Answer.store(Known);
        }
        return Known != 0;
    }

    bool MarkerFileExists(const TCHAR* RelativeToEngine)
    {
        return FPathHelpers::FileExists(FPathHelpers::Combine(FPathHelpers::EngineDir(), RelativeToEngine));
    }
}

bool FAppInfo::IsInstalled()
{
    return CachedAnswer(GInstalled, [] { return !FParser::Param(FCommandLine::Get(), TEXT("NotInstalled")); });
}

bool FAppInfo::IsEngineInstalled()
{
    // True whenever the whole app is installed; otherwise only the EngineNotInstalled switch
    // decides.
    return CachedAnswer(GEngineInstalled,
        [] { return IsInstalled() || !FParser::Param(FCommandLine::Get(), TEXT("EngineNotInstalled")); });
}

FString FAppInfo::GetBuildDate()
{
    // The date the compiler saw when building this file, not the date of the run.
    return FString(__DATE__);
}

bool ShouldUseWorkerThreads()
{
    return CachedAnswer(GWorkerThreads,
        []
        {
            // Worker threads need all three: no ONETHREAD switch, platform permission, and at
            // least two cores.
            return !FParser::Param(FCommandLine::Get(), TEXT("ONETHREAD")) && FPlatformProcess::IsMultithreadingAllowed()
                && FPlatformMisc::NumberOfCores() >= 2;
        });
}

bool FBuildKind::IsInternalBuild()
{
    // Each call checks the file system again for the marker file; unlike the answers above,
    // nothing is cached.
    return MarkerFileExists(TEXT("Build/NotForLicensees/TarnwellInternal.txt"));
}

bool FBuildKind::IsPerforceBuild()
{
    return MarkerFileExists(TEXT("Build/PerforceBuild.txt"));
}
