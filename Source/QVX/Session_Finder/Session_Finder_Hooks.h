// Test access to the finder's process-wide state, for tests that drive the workers pass by
// pass. Call on the game thread.
#pragma once

#include "WinSock2.h"

namespace Session_Finder_Hooks
{
    // The event the running auditor's socket sets when a datagram waits; invalid when no
    // auditor runs. Waiting on it does not reset it.
    WSAEVENT Auditor_Event();
    // Sorting key and order back to their initial 0.
    void Reset_Sorting();
}
