// The navigation octree's entry points that scene components call when they move or change
// mobility. A world's navigation system owns the octree; while a world has none (no
// navigation system is built yet), a refresh finds nothing to update and the lock guards
// nothing.
#pragma once

#include "CoreTypes.h"

class UWorld;
class USceneComponent;

struct FNavOctreeIndex
{
    // Whether components refresh their octree entry when their transform changes.
    static bool bUpdateOnComponentChange;

    // Refreshes the component's entry in its world's navigation octree.
    static void RefreshComponent(USceneComponent* Component);

    // Holds the navigation system of a world still while a component changes in ways the
    // octree records (mobility); octree updates queued meanwhile run when it ends.
    class FScopedLock
    {
    public:
        explicit FScopedLock(UWorld* InWorld);
        ~FScopedLock();
        FScopedLock(const FScopedLock&) = delete;
        FScopedLock& operator=(const FScopedLock&) = delete;

    private:
        UWorld* World;
    };
};
