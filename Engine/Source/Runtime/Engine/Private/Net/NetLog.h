// The log category of the networking code.
#pragma once

#include "Logging/LogMacros.h"

VT_DECLARE_LOG_CATEGORY_EXTERN(LogNet, Log, VeryVerbose)
