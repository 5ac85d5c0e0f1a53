// The frame clock: written once per frame by the engine object on the game thread, read
// by every system that ticks.
#pragma once

#include "CoreTypes.h"

struct FApplicationClock
{
    // Seconds on the platform clock at the current frame.
    static double CurrentTime;
    // CurrentTime as it stood when the current frame's update began.
    static double LastTime;
    // The current frame's time step; 1/30 before the first update.
    static double DeltaTime;
    // The step of fixed-step mode ("UseFixedTimeStep"): 1/30.
    static double FixedDeltaTime;
};
