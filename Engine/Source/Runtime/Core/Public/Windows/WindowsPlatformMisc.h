#pragma once

#include "GenericPlatform/GenericPlatformMisc.h"

struct FWindowsPlatformMisc : public FGenericPlatformMisc
{
    // The debugger output of this platform is standard error.
    static void WriteToDebugger(const TCHAR* Text);
    // Physical processor cores, or logical processors with "usehyperthreading"; at least 1.
    // Counted on first use and kept.
    static int32 NumberOfCores();
    // The system's text for an error code (the last error when Code is 0), cut at its first
    // line break, in Buffer of BufferCount characters; empty when the system has none.
    // Returns Buffer.
    static const TCHAR* GetSystemErrorText(TCHAR* Buffer, int32 BufferCount, int32 Code);
};
