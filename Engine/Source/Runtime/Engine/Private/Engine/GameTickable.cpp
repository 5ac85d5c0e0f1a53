/*
 * Keeps one process-wide list of FGameTickable objects: the constructor adds each, the destructor
 * removes it, and GetTickableObjects returns that list.
 */
#include "Engine/GameTickable.h"

namespace
{
    TArray<FGameTickable*>& TickableObjects()
    {
        static TArray<FGameTickable*> Objects;
        return Objects;
    }
}

FGameTickable::FGameTickable()
{
    TickableObjects().Add(this);
}

FGameTickable::~FGameTickable()
{
    TickableObjects().Remove(this);
}

const TArray<FGameTickable*>& FGameTickable::GetTickableObjects()
{
    return TickableObjects();
}
