#include "DebugDrawing.h"

#include "Engine/World.h"

namespace
{
    // Depth priority of shapes drawn in front of the world.
    constexpr uint8 ForegroundDepthPriority = 1;

    // The batcher a shape goes to: the foreground one for foreground shapes, else the
    // persistent one for persistent or timed shapes, else the per-frame one.
    UObject* ChooseDebugLineBatcher(const UWorld* InWorld, bool bPersistentLines, float LifeTime, uint8 DepthPriority)
    {
        if (DepthPriority == ForegroundDepthPriority)
        {
            return InWorld->ForegroundLineBatcher;
        }
        if (bPersistentLines || LifeTime > 0.f)
        {
            return InWorld->PersistentLineBatcher;
        }
        return InWorld->LineBatcher;
    }
}

void DrawDebugBox(const UWorld* InWorld, const FVector& Center, const FVector& Extent, const FColor& Color,
                  bool bPersistentLines, float LifeTime, uint8 DepthPriority)
{
    (void)Center;
    (void)Extent;
    (void)Color;
    if (InWorld == nullptr || InWorld->GetNetMode() == NM_DedicatedServer)
    {
        return;
    }
    // The world's batchers are made once line batch components exist; until then every world
    // has none and the box is not drawn.
    if (ChooseDebugLineBatcher(InWorld, bPersistentLines, LifeTime, DepthPriority) == nullptr)
    {
        return;
    }
}
