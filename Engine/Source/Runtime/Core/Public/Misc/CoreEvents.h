// Process-wide events of the core: initialisation, pre-exit and fatal error.
#pragma once

#include "CoreTypes.h"
#include "Delegates/MulticastDelegate.h"

typedef FMulticastDelegate<void()> FCoreEvent;

// Raised once by the application initialisation after the configuration system is loaded.
extern FCoreEvent CoreInitEvent;
// Raised by the application's pre-exit step, first of its two events.
extern FCoreEvent CoreBeforeExitEvent;
// Raised by the application's pre-exit step, after CoreBeforeExitEvent.
extern FCoreEvent CoreExitEvent;
// Raised as the last step of the fatal-error handler, for the first fatal error only.
extern FCoreEvent CoreFatalErrorEvent;
