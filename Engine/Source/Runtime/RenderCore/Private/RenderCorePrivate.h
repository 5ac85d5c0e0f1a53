/*
 * Declares the render core's log category, which the rendering-thread source defines.
 */
#pragma once

#include "Logging/LogMacros.h"

VT_DECLARE_LOG_CATEGORY_EXTERN(LogRenderCore, Log, VeryVerbose)
