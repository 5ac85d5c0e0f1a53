// The networking log category, shared with the generic net driver.
#pragma once

#include "Logging/LogMacros.h"

VT_DECLARE_LOG_CATEGORY_EXTERN(LogNet, Log, VeryVerbose)
