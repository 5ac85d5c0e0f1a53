/*
 * Makes FPlatformTLS name the Windows thread-local-storage implementation at compile time.
 */
#pragma once

#include "Windows/WindowsPlatformTLS.h"

typedef FWindowsPlatformTLS FPlatformTLS;
