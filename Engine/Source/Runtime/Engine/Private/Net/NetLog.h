// The log categories of the networking code.
#pragma once

#include "Logging/LogMacros.h"

VT_DECLARE_LOG_CATEGORY_EXTERN(LogNet, Log, VeryVerbose)
// What arrives from the network (actors spawned, remote functions run, replicated names):
// quiet unless raised, e.g. with "LogNetTraffic=Log" in the engine settings' [Core.Log].
VT_DECLARE_LOG_CATEGORY_EXTERN(LogNetTraffic, Warning, VeryVerbose)
