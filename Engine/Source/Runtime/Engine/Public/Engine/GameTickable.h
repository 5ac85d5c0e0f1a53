// Objects outside the actor world that tick once per world tick. Every instance joins the
// process-wide list on construction and leaves it on destruction; the world tick visits the
// list in order.
#pragma once

#include "Containers/Array.h"

class FGameTickable
{
public:
    FGameTickable();
    virtual ~FGameTickable();
    FGameTickable(const FGameTickable&) = delete;
    FGameTickable& operator=(const FGameTickable&) = delete;

    virtual void Tick(float DeltaTime) = 0;
    virtual bool IsTickable() const = 0;
    // Ticked in paused frames too.
    virtual bool IsTickableWhenPaused() const { return false; }

    // The live tickable objects in the order they were made. Game thread only.
    static const TArray<FGameTickable*>& GetTickableObjects();
};
