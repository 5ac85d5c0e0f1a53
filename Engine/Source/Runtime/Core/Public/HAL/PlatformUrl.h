/*
 * FPlatformUrl names the generic implementation; no Windows-specific type is used.
 */
#pragma once

#include "GenericPlatform/GenericPlatformUrl.h"

typedef FGenericPlatformUrl FPlatformUrl;
