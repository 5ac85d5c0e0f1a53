/*
 * Wraps a platform thread. Start hands the object to CreateThread through the static Entry, which
 * calls the virtual Run on the new thread. Wait blocks on the handle, and the destructor only
 * closes it.
 */
#include "Session_Finder/Thread.h"

#include "Session_Finder/Socket/Socket.h"

Thread::~Thread()
{
    if (m_Handle != nullptr)
    {
        CloseHandle(m_Handle);
        m_Handle = nullptr;
    }
}

DWORD Thread::Entry(LPVOID Parameter)
{
    // Parameter is the this that Start passed in, and the thread's exit code is always 0.
    static_cast<Thread*>(Parameter)->Run();
    return 0;
}

bool Thread::Start()
{
    DWORD Id = 0;
    m_Handle = CreateThread(nullptr, 0, &Thread::Entry, this, 0, &Id);
    if (m_Handle == nullptr)
    {
        VT_LOG(LogSession_Finder, Warning, TEXT("Cannot create a worker thread: error %u"), static_cast<uint32>(GetLastError()));
        return false;
    }
    m_Id = Id;
    return true;
}

void Thread::Wait()
{
    if (m_Handle != nullptr)
    {
        WaitForSingleObject(m_Handle, INFINITE);
    }
}
