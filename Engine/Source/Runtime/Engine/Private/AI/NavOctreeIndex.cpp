#include "AI/NavOctreeIndex.h"

#include "Components/SceneComponent.h"
#include "Engine/World.h"

bool FNavOctreeIndex::bUpdateOnComponentChange = true;

void FNavOctreeIndex::RefreshComponent(USceneComponent* Component)
{
    UWorld* World = Component != nullptr ? Component->GetWorld() : nullptr;
    if (World == nullptr || World->NavigationSystem == nullptr)
    {
        return;
    }
    // A navigation system keeps its octree; it is built with navigation itself.
}

FNavOctreeIndex::FScopedLock::FScopedLock(UWorld* InWorld)
    : World(InWorld)
{
}

FNavOctreeIndex::FScopedLock::~FScopedLock()
{
    World = nullptr;
}
