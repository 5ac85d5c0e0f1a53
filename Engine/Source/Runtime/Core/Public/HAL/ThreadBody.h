// The work a thread runs: Init on the new thread before its creator continues, then Run,
// then Exit. Stop asks a running body to finish early.
#pragma once

#include "CoreTypes.h"

class FThreadBody
{
public:
    // False ends the thread before Run (exit code 1).
    virtual bool Init() { return true; }
    // The thread's work; its result is the thread's exit code.
    virtual uint32 Run() = 0;
    // Called from another thread to make Run return soon.
    virtual void Stop() {}
    // Called on the thread after Run.
    virtual void Exit() {}
    virtual ~FThreadBody() {}
};
