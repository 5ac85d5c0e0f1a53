// The core ticker: per-frame and periodic callbacks, run by the engine loop once per frame.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Delegates/Delegate.h"

// Takes the frame's delta seconds; answers true to run again after its delay.
typedef FSingleDelegate<bool(float)> FTickerDelegate;

// Entries wait in a heap ordered by fire time (earliest on top), in seconds of the
// ticker's own accumulated time. Used on the game thread only; nothing here locks.
class FCoreTicker
{
public:
    // The process-wide ticker, built on first use and destroyed at exit.
    static FCoreTicker& Get();

    FCoreTicker() = default;
    FCoreTicker(const FCoreTicker&) = delete;
    FCoreTicker& operator=(const FCoreTicker&) = delete;

    // Runs Delegate (the entry keeps its own copy) once DelaySeconds have passed, and again
    // every DelaySeconds while it answers true; a delay of 0 runs it on every tick.
    // Returns the delegate's handle.
    uint64 AddTicker(const FTickerDelegate& Delegate, float DelaySeconds);

    // Removes every entry that carries Handle. Callable from inside a callback, the
    // callback's own entry included: an entry removed while its tick runs is dropped after
    // its callback returns, whatever it answers, and a due entry not yet run is skipped.
    void RemoveTicker(uint64 Handle);

    // Advances the time by DeltaSeconds, takes out every entry whose fire time is reached
    // and runs the bound ones with DeltaSeconds, earliest first; those answering true go
    // back with fire time = delay + current time, the others are destroyed. Entries added
    // by a callback wait for a later tick, even with a delay of 0.
    void Tick(float DeltaSeconds);

private:
    struct FElement
    {
        double FireTime;
        float DelaySeconds;
        FTickerDelegate Delegate;
        // Set by RemoveTicker while the element waits in a running tick's due list.
        bool bRemoved;
    };

    void PushElement(FElement&& Element);
    FElement PopEarliest();
    void SiftUp(int32 Index);
    void SiftDown(int32 Index);

    double CurrentTime = 0.0;
    TArray<FElement> Elements;
    // The due list of the running tick, or null between ticks.
    TArray<FElement>* TickingElements = nullptr;
};
