/*
 * Makes FPlatformMisc name the Windows miscellaneous-platform implementation at compile time.
 */
#pragma once

#include "Windows/WindowsPlatformMisc.h"

typedef FWindowsPlatformMisc FPlatformMisc;
