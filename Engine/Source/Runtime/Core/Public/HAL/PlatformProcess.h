/*
 * Makes FPlatformProcess name the Windows process implementation, chosen at compile time.
 */
#pragma once

#include "Windows/WindowsPlatformProcess.h"

typedef FWindowsPlatformProcess FPlatformProcess;
