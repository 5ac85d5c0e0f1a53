/*
 * Makes FPlatformFile name the Windows file implementation, chosen at compile time.
 */
#pragma once

#include "Windows/WindowsPlatformFile.h"

typedef FWindowsPlatformFile FPlatformFile;
