// Process-wide events around a map load.
#pragma once

#include "Delegates/MulticastDelegate.h"

// Broadcast by the engine before and after it loads a map.
struct FMapLoadDelegates
{
    static FMulticastDelegate<void()> PreLoadMap;
    static FMulticastDelegate<void()> PostLoadMap;
};
