// Debug shapes drawn into a world for a while. Each function turns its shape into lines for
// one of the world's line batchers and draws nothing on a dedicated server, without a world,
// or when that batcher does not exist (until line batch components exist, it never does).
#pragma once

#include "CoreTypes.h"
#include "Math/Color.h"
#include "Math/Vector.h"

class UWorld;

// An axis-aligned box Center ± Extent. A negative or zero LifeTime takes the batcher's default;
// a non-persistent box with it lasts one frame.
void DrawDebugBox(const UWorld* InWorld, const FVector& Center, const FVector& Extent, const FColor& Color,
                  bool bPersistentLines = false, float LifeTime = -1.f, uint8 DepthPriority = 0);
