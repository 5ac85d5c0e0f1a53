// The work a thread runs: Init on the new thread before its creator continues, then Run,
// then Exit. Stop asks a running body to finish early. A body that can also be advanced a
// step at a time offers a tick interface; only such a body can run when multithreading is
// off, ticked once per frame by the game thread.
#pragma once

#include "CoreTypes.h"

class FThreadTickInterface
{
public:
    virtual ~FThreadTickInterface() {}
    // One step of the body's work, called once per frame on the game thread.
    virtual void Tick() = 0;
};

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
    // Null when the body can only run on a thread of its own.
    virtual FThreadTickInterface* GetTickInterface() { return nullptr; }
    virtual ~FThreadBody() {}
};
