#include "CoreGlobals.h"
#include "HAL/PlatformTLS.h"

uint32 GameThreadId = 0;
bool GIsGameThreadIdInitialized = false;
bool GIsRunning = false;
bool GIsCriticalError = false;

bool IsInGameThread()
{
    return !GIsGameThreadIdInitialized || FPlatformTLS::GetCurrentThreadId() == GameThreadId;
}
