// What the engine object sees of the engine loop that drives it.
#pragma once

#include "CoreTypes.h"

class IEngineLoop
{
public:
    virtual ~IEngineLoop() = default;

    // 0 on success, 1 on failure.
    virtual int32 Initialize() = 0;
    // One frame of the whole program on the game thread.
    virtual void RunFrame() = 0;
    // Deletes the rendering layer's objects whose deletion waited for the last frame.
    virtual void ClearPendingCleanupObjects() = 0;
};
