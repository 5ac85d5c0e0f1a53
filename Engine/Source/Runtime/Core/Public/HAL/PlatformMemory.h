/*
 * Makes FPlatformMemory name the Windows memory implementation, chosen at compile time.
 */
#pragma once

#include "Windows/WindowsPlatformMemory.h"

typedef FWindowsPlatformMemory FPlatformMemory;
