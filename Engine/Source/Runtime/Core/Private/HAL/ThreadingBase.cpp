/*
 * Thread-identity checks and the worker count. Before the game thread id is set, every thread
 * counts as the game thread. Without a render thread, or while it is suspended, every thread
 * counts as the render thread.
 */
#include "HAL/ThreadingBase.h"
#include "CoreGlobals.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformTLS.h"
#include "HAL/PlatformThread.h"

uint32 LoadingThreadId = 0;
std::atomic<FPlatformThread*> RenderThreadObject{nullptr};
std::atomic<int32> RenderThreadSuspended{0};

bool OnGameThread()
{
    if (!GIsGameThreadIdInitialized)
    {
        return true;
    }
    const uint32 CurrentThreadId = FPlatformTLS::GetCurrentThreadId();
    // The loading thread also counts as the game thread.
    return CurrentThreadId == GameThreadId || CurrentThreadId == LoadingThreadId;
}

bool OnLoadingThread()
{
    return LoadingThreadId != 0 && FPlatformTLS::GetCurrentThreadId() == LoadingThreadId;
}

bool OnRenderThread()
{
    FPlatformThread* RenderThread = RenderThreadObject.load();
    if (RenderThread == nullptr || RenderThreadSuspended.load() != 0)
    {
        return true;
    }
    return FPlatformTLS::GetCurrentThreadId() == RenderThread->GetId();
}

int32 GetWorkerThreadCountForCores(int32 NumberOfCores)
{
    // One core is left free, with a cap of 4 and a floor of 1: 8 cores give 4, 3 cores give 2, and
    // 1 core gives 0, raised to 1.
    const int32 Count = NumberOfCores - 1 < 4 ? NumberOfCores - 1 : 4;
    return Count < 1 ? 1 : Count;
}

int32 GetWorkerThreadCount()
{
    return GetWorkerThreadCountForCores(FPlatformMisc::NumberOfCores());
}
