/*
 * Defines the process-wide globals declared in CoreGlobals.h with their initial values.
 * GFrameCounter is atomic, so threads can share it without a data race.
 */
#include "CoreGlobals.h"

uint32 GameThreadId = 0;
bool GIsGameThreadIdInitialized = false;
bool GIsRunning = false;
bool GIsCriticalError = false;
std::atomic<uint64> GFrameCounter{0};
bool GSilentMode = false;
bool GIsEditor = false;
bool GPlayingInEditor = false;
bool GRunningCommandlet = false;
bool GRunsAsClient = false;
bool GRunsAsServer = false;
TCHAR GProcessGameName[64] = TEXT("QVX");
