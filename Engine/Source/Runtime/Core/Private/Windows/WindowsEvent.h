// An event over one OS event object.
#pragma once

#include "HAL/Event.h"
#include "Win32Kernel.h"

class FWindowsEvent final : public FEvent
{
public:
    ~FWindowsEvent() override;

    // An unnamed, initially non-signalled OS event; false when the OS refuses.
    bool Create(bool bIsManualReset = false) override;
    void Trigger() override;
    void Reset() override;
    bool Wait(uint32 WaitTime = WaitForever, bool bIgnoreThreadIdleStats = false) override;

private:
    HANDLE Event = nullptr;
};
