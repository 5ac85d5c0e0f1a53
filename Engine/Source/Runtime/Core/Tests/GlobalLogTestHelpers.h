// Puts the process-wide log in the state a test of it expects. The log keeps its master
// thread and its held-back lines across tests: the first thread to use it becomes the master
// (a pool thread, in some orders), and lines written by other threads, or while no device
// was installed, wait for the next flush, which would hand them to the test's devices.
#pragma once

#include "Misc/LogRedirector.h"

// Makes the calling thread the master thread; the held-back lines go to the any-thread
// devices installed now (none, normally), so the test's devices never see them.
inline void ResetGlobalLogForTest()
{
    GetGlobalLog()->SetCurrentThreadAsMaster();
}
