// Which thread is asking, and how many workers the machine gets. The identities are set
// before other threads ask and read without synchronisation.
#pragma once

#include "CoreTypes.h"

#include <atomic>

class FPlatformThread;

// OS id of the loading-screen thread while it runs, else 0. That thread counts as the game
// thread.
extern uint32 LoadingThreadId;
// The rendering thread, null while none runs. Written by the game thread while the
// rendering thread and other threads read it.
extern std::atomic<FPlatformThread*> RenderThreadObject;
// How many suspensions hold the rendering thread; while it is not 0 every thread may act
// as the rendering thread.
extern std::atomic<int32> RenderThreadSuspended;

// True before the game thread's id is recorded; afterwards only on the game thread or the
// loading-screen thread.
bool OnGameThread();
// True only on the loading-screen thread while it runs.
bool OnLoadingThread();
// True when there is no running rendering thread (none, or suspended); otherwise only on it.
bool OnRenderThread();

// The worker-thread count for a machine with NumberOfCores cores: min(4, cores - 1), at
// least 1.
int32 GetWorkerThreadCountForCores(int32 NumberOfCores);
// The worker-thread count of this machine (its physical cores).
int32 GetWorkerThreadCount();
