#pragma once

#include "CoreTypes.h"

namespace ELogVerbosity
{
    // A stored verbosity may carry BreakOnLog in bit 0x80.
    enum Type : uint8
    {
        NoLogging = 0,
        Fatal = 1,
        Error = 2,
        Warning = 3,
        Display = 4,
        Log = 5,
        Verbose = 6,
        VeryVerbose = 7,
        NumVerbosity,
        VerbosityMask = 0xf,
        BreakOnLog = 0x80,
    };
}
