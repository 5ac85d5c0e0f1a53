// Platform-neutral defaults of the platform services; each platform class derives from it.
#pragma once

#include "CoreTypes.h"

struct FGenericPlatformMisc
{
    // Writes text to the debugger output.
    static void WriteToDebugger(const TCHAR* Text);
    // Formats with the engine's printf rules and writes the result to the debugger output.
    static void DebugPrintf(const TCHAR* Format, ...);
    // Without force, asks the main loop to end after the current frame. With force, flushes
    // standard output and error and ends the process at once: exit code 3 after a fatal
    // error, else 0.
    static void RequestExit(bool bForce);
};

// Set by RequestExit(false); the main loop ends when it is set.
extern bool GExitRequested;
