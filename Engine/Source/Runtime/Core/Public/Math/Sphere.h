// FSphere: a center and a radius W.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"

struct FSphere
{
    FVector Center;
    float W;

    FSphere() = default;
    constexpr FSphere(const FVector& InCenter, float InW) : Center(InCenter), W(InW) {}

    // The sphere about the center of the points' box whose radius, enlarged by 0.1 %, reaches
    // every point; no points give the all-zero sphere.
    FSphere(const FVector* Points, int32 Count);
};

static_assert(sizeof(FSphere) == 16, "FSphere is a vector and a radius");
