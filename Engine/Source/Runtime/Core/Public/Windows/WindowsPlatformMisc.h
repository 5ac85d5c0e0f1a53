#pragma once

#include "GenericPlatform/GenericPlatformMisc.h"

struct FWindowsPlatformMisc : public FGenericPlatformMisc
{
    // The debugger output of this platform is standard error.
    static void WriteToDebugger(const TCHAR* Text);
};
