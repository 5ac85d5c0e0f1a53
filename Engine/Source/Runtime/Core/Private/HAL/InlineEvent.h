// The event used when multithreading is off: Wait never blocks, since no other thread
// could trigger it.
#pragma once

#include "HAL/Event.h"

class FInlineEvent final : public FEvent
{
public:
    bool Create(bool bIsManualReset = false) override;
    void Trigger() override;
    void Reset() override;
    // Returns true at once, leaving the event triggered exactly when it is manual-reset.
    bool Wait(uint32 WaitTime = WaitForever, bool bIgnoreThreadIdleStats = false) override;

    bool IsTriggered() const { return bTriggered; }
    bool IsManualReset() const { return bManualReset; }

private:
    bool bTriggered = false;
    bool bManualReset = false;
};
