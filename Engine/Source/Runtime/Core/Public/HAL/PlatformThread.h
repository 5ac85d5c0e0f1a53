// A thread object that runs an FThreadBody.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Delegates/MulticastDelegate.h"

class FThreadBody;

enum class EThreadPriority : int32
{
    Normal = 0,
    AboveNormal = 1,
    BelowNormal = 2,
};

class FPlatformThread
{
public:
    // The one way the program makes threads: a started OS thread running Body or, when
    // multithreading is off, an inline thread that TickInlineThreads advances once per frame
    // (null when Body has no tick interface). The thread is entered in the thread registry
    // until it is destroyed. Null when the thread could not be started; Body is not deleted.
    static FPlatformThread* Create(FThreadBody* Body, const TCHAR* Name, uint32 StackSize = 0,
                                   EThreadPriority Priority = EThreadPriority::Normal,
                                   uint64 AffinityMask = 0xFFFFFFFFFFFFFFFFull);

    virtual void SetPriority(EThreadPriority NewPriority) = 0;
    // True suspends the thread, false resumes it.
    virtual void Suspend(bool bShouldPause = true) = 0;
    // Asks the body to stop; with bShouldWait, waits for the thread to end. The thread
    // object lets go of the OS thread either way.
    virtual bool Kill(bool bShouldWait = false) = 0;
    virtual void WaitUntilDone() = 0;
    virtual uint32 GetId() const = 0;
    virtual FString GetName() const = 0;
    // Broadcasts the destroyed delegate.
    virtual ~FPlatformThread();
    // Returns once the body's Init has run on the new thread. A null name gives the
    // default name. An affinity mask with every bit set leaves the OS affinity alone.
    virtual bool Start(FThreadBody* Body, const TCHAR* Name, uint32 StackSize = 0, EThreadPriority Priority = EThreadPriority::Normal,
                       uint64 AffinityMask = 0xFFFFFFFFFFFFFFFFull) = 0;

    // Broadcast when this thread object is destroyed; per-thread singletons hang their
    // destroy functions on it.
    FMulticastDelegate<void()>& OnDestroyed() { return DestroyedDelegate; }

private:
    FMulticastDelegate<void()> DestroyedDelegate;
};
