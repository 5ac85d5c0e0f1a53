#pragma once

#include "Windows/WindowsPlatformTime.h"

typedef FWindowsPlatformTime FPlatformTime;

// FPlatformTime::Seconds at static initialisation: the process start time.
extern double GStartTime;
