#include "GenericPlatform/GenericPlatformMisc.h"

#include "Containers/String.h"
#include "CoreGlobals.h"
#include "HAL/PlatformMisc.h"

#include <cstdarg>
#include <cstdio>
#include <unistd.h>

bool GExitRequested = false;

void FGenericPlatformMisc::WriteToDebugger(const TCHAR* Text)
{
    FPlatformMisc::WriteToDebugger(Text);
}

void FGenericPlatformMisc::DebugPrintf(const TCHAR* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    const FString Text = FString::PrintfV(Format, Args);
    va_end(Args);
    FPlatformMisc::WriteToDebugger(*Text);
}

void FGenericPlatformMisc::RequestExit(bool bForce)
{
    if (bForce)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(GIsCriticalError ? 3 : 0);
    }
    GExitRequested = true;
}
