// The synchronisation event: created manual- or auto-reset; Wait answers true when the
// event was signalled within the time-out.
#pragma once

#include "CoreTypes.h"

class FEvent
{
public:
    // Wait time meaning "no time-out".
    static constexpr uint32 WaitForever = 0xFFFFFFFFu;

    // Makes the event, initially not signalled. A manual-reset event stays signalled until
    // Reset; an auto-reset one is cleared by the wait it releases.
    virtual bool Create(bool bIsManualReset = false) = 0;
    virtual void Trigger() = 0;
    virtual void Reset() = 0;
    // Milliseconds to wait (WaitForever: no limit). Unless bIgnoreThreadIdleStats, the time
    // spent waiting is added to the calling thread's wait tally.
    virtual bool Wait(uint32 WaitTime = WaitForever, bool bIgnoreThreadIdleStats = false) = 0;
    virtual ~FEvent() {}
};
