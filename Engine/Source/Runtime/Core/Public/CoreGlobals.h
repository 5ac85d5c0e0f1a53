// Process-wide flags and identities set by the launch code.
#pragma once

#include "CoreTypes.h"

#include <atomic>

// OS id of the game thread, recorded at the start of pre-initialisation.
extern uint32 GameThreadId;
// True once GameThreadId has been recorded.
extern bool GIsGameThreadIdInitialized;
// True while the engine's main loop runs.
extern bool GIsRunning;
// Frame counter of the engine loop, advanced once per frame; log lines show it modulo 1000.
extern std::atomic<uint64> GFrameCounter;
// True while a commandlet runs instead of the game.
extern bool GRunningCommandlet;
// Silent mode: no progress dialogs are shown.
extern bool GSilentMode;
// True when the program runs as the editor; a game run keeps it false.
extern bool GIsEditor;
// True while the program plays a game in the editor's world.
extern bool GPlayingInEditor;
// True when the program runs as a client (not as a dedicated server or commandlet).
extern bool GRunsAsClient;
// True when the program acts as a server (a listen or dedicated server, or a commandlet that
// says so).
extern bool GRunsAsServer;
// Set once a fatal error has been recorded; a forced exit then uses exit code 3.
extern bool GIsCriticalError;
// The running game's name; the launch code may replace it before the paths are used.
extern TCHAR GProcessGameName[64];
