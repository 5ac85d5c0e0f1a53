// Reusable auto-reset events. Events are handed out and taken back as they are, never reset
// and never destroyed, so a returned event that was left triggered comes out triggered.
#pragma once

#include "CoreTypes.h"

class FEvent;

struct FEventPool
{
    // An idle event, or a new auto-reset one when none is idle; null only when no event
    // could be made.
    static FEvent* Get();
    // Keeps the event for a later Get. Null is ignored.
    static void Return(FEvent* Event);
};

// Holds an event from the pool for the life of the scope. Hand Get() to the thread that will
// trigger it; the destructor waits for that trigger (no time-out, counted in the thread's
// wait tally) and gives the event back.
class FEventWaitScope
{
public:
    FEventWaitScope();
    ~FEventWaitScope();

    FEventWaitScope(const FEventWaitScope&) = delete;
    FEventWaitScope& operator=(const FEventWaitScope&) = delete;

    FEvent* Get() const { return Event; }

private:
    FEvent* Event;
};
