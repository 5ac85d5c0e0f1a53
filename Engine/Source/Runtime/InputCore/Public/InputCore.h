// The input vocabulary: keys, their descriptions and the platform key-code look-up.
#pragma once

#include "InputCoreTypes.h"
