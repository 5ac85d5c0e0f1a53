#pragma once

#include "CoreTypes.h"

namespace ELogVerbosity
{
    // The level is the low four bits; higher bits are flags that travel with a line.
    // A stored category verbosity may carry BreakOnLog in bit 0x80.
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
        // A colour-change line: its text is a colour code, not a message.
        SetColor = 0x40,
        BreakOnLog = 0x80,
    };
}
