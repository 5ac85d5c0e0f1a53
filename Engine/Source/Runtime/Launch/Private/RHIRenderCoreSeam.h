// Stand-ins for the render hardware interface and the rendering thread, under the names the
// engine loop calls, until those modules exist. Only the null back end exists: nothing is
// drawn. There is no rendering thread: every render command runs at once on the calling
// thread, fences are complete as soon as they are begun, and a flush has nothing to wait
// for. The real modules replace this file; the engine loop keeps its calls.
#pragma once

#include "CoreTypes.h"

// Whether a rendering thread is wanted (no "ONETHREAD", multithreading allowed, two cores).
extern bool GUseRenderingThread;
// Set while the null back end serves the process.
extern bool GNullRenderInterfaceInUse;

// The null back end with the switch "nullrhi" or while a commandlet runs. Without it the
// platform back end would be chosen; none exists, so that is reported and the process ends
// (forced exit).
void CreateRenderInterface();
// The null back end stays until the process ends.
void DestroyRenderInterface();

// No rendering thread is started; render commands keep running inline.
void LaunchRenderThread();
void HaltRenderThread();
// Returns once every render command queued before it has run: at once.
void FlushRenderingCommands();

// Runs a render command's body; without a rendering thread that is at once, here.
template <typename CommandBody>
void EnqueueRenderCommand(CommandBody&& Body)
{
    Body();
}

class FRenderCommandFence
{
public:
    // Marks the point in the render commands issued so far.
    void BeginFence() {}
    // True once every command before the fence has run.
    bool IsFenceComplete() const { return true; }
    // Blocks until the fence is complete.
    void Wait(bool bProcessGameThreadTasks = false) const {}
};

// Objects whose deletion waits for the rendering thread to be done with them.
class FPendingCleanupObjects
{
public:
    ~FPendingCleanupObjects() = default;
};

// The objects queued for clean-up since the last call; the caller deletes them one frame
// later. None is ever queued here.
FPendingCleanupObjects* TakePendingCleanupObjects();

// The back end's per-frame calls, made on the rendering thread (here: inline).
void RHITick(float DeltaSeconds);
void RHIBeginFrame();
void RHIEndFrame();
void RHIPushEvent(const TCHAR* Name);
void RHIPopEvent();
// Deletes the graphics resources whose last reference went away.
void FlushPendingDeleteRHIResources();
// Executes what the immediate command list holds and waits for its work.
void ImmediateFlushCommandList();
// Latches the command-list executor's settings for the frame.
void LatchCommandListSettings();
