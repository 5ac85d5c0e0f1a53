// The Core module's log categories.
#pragma once

#include "Logging/LogMacros.h"

// Lines of passing interest, not meant to stay in the code.
VT_DECLARE_LOG_CATEGORY_EXTERN(LogTemp, Log, VeryVerbose)
VT_DECLARE_LOG_CATEGORY_EXTERN(LogMemory, Log, VeryVerbose)
VT_DECLARE_LOG_CATEGORY_EXTERN(LogThreadingWindows, Log, VeryVerbose)
VT_DECLARE_LOG_CATEGORY_EXTERN(LogConsoleManager, Log, VeryVerbose)
VT_DECLARE_LOG_CATEGORY_EXTERN(LogTaskGraph, Log, VeryVerbose)
