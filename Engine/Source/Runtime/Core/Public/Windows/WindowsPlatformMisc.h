#pragma once

#include "GenericPlatform/GenericPlatformMisc.h"

struct FWindowsPlatformMisc : public FGenericPlatformMisc
{
    // The debugger output of this platform is standard error.
    static void WriteToDebugger(const TCHAR* Text);
    // Physical processor cores, or logical processors with "usehyperthreading"; at least 1.
    // Counted on first use and kept.
    static int32 NumberOfCores();
};
