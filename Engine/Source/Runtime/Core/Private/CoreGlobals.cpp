#include "CoreGlobals.h"

uint32 GameThreadId = 0;
bool GIsGameThreadIdInitialized = false;
bool GIsRunning = false;
bool GIsCriticalError = false;
std::atomic<uint64> GFrameNumber{0};
bool GRunningCommandlet = false;
bool GRunsAsClient = false;
TCHAR GProcessGameName[64] = TEXT("QVX");
