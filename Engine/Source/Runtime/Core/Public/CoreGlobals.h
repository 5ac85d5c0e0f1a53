// Process-wide flags and identities set by the launch code.
#pragma once

#include "CoreTypes.h"

// OS id of the game thread, recorded at the start of pre-initialisation.
extern uint32 GameThreadId;
// True once GameThreadId has been recorded.
extern bool GIsGameThreadIdInitialized;
// True while the engine's main loop runs.
extern bool GIsRunning;
// Set once a fatal error has been recorded; a forced exit then uses exit code 3.
extern bool GIsCriticalError;

// True on the game thread (and before the game thread is known).
bool IsInGameThread();
