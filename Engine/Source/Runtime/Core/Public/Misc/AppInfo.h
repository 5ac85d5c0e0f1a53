// What the application knows about how it was started and what kind of build it is.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

struct FAppInfo
{
    // True when no user may be waited for: the switch "UNATTENDED" (read once, the first
    // time it is asked with a command line set) or SetUnattended(true).
    static bool RunsUnattended();
    // Makes the run unattended (or not) from code, whatever the command line says.
    static void SetUnattended(bool bUnattended);

    // True unless the command line has "NotInstalled". Decided on the first call, which
    // needs the command line.
    static bool IsInstalled();
    // True for an installed run; otherwise true unless the command line has
    // "EngineNotInstalled". Decided on the first call.
    static bool IsEngineInstalled();
    // The compile date of the build ("Mmm dd yyyy", the day padded with a blank).
    static FString GetBuildDate();
};

// False with "ONETHREAD", without multithreading ("nothreading") or on a machine with fewer
// than two physical cores. Decided on the first call.
bool ShouldUseWorkerThreads();

struct FBuildKind
{
    // Whether the marker files "Build/NotForLicensees/TarnwellInternal.txt" and
    // "Build/PerforceBuild.txt" exist in the engine folder; asked anew on each call.
    static bool IsInternalBuild();
    static bool IsPerforceBuild();
};
