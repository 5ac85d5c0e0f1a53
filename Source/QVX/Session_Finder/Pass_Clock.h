// What the finder's workers do between two passes of their loops: sleep 100 ms. Tests put
// in a clock that holds each worker until it is allowed its next pass, so that pass counts
// are exact.
#pragma once

#include "CoreTypes.h"

#include <atomic>

enum class Session_Worker : uint8
{
    Advertiser,
    Auditor,
};

class Pass_Clock
{
public:
    virtual ~Pass_Clock() = default;
    // Called by a worker after each pass; returns when the next pass may begin or, without
    // delay, once bRunning is clear and Wake was called.
    virtual void Between_Passes(Session_Worker Worker, const std::atomic<bool>& bRunning);
    // The worker's running flag was just cleared.
    virtual void Wake(Session_Worker Worker) {}
};

// The clock of both workers; the sleeping clock unless a test set another. Set it only
// while no worker runs; null restores the sleeping clock.
Pass_Clock& Get_Pass_Clock();
void Set_Pass_Clock(Pass_Clock* Clock);
