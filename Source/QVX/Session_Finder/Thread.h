// The worker base of the session finder: a platform thread that runs the object's Run.
#pragma once

#include "CoreTypes.h"

#include "Win32Kernel.h"

class Thread
{
public:
    Thread() = default;
    // Closes the thread handle; neither stops nor waits for the thread.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // The body, on the new thread.
    virtual void Run() = 0;

    // Creates the thread, running at once; false (logged) when it could not be created.
    bool Start();
    // Waits without time-out until the thread has ended; at once when it never started.
    void Wait();

    uint32 Get_Id() const { return m_Id; }
    HANDLE Get_Handle() const { return m_Handle; }

private:
    static DWORD Entry(LPVOID Parameter);

    uint32 m_Id = 0;
    HANDLE m_Handle = nullptr;
};
