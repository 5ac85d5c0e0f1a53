// The view a camera gives: where it is, where it looks and how wide.
#pragma once

#include "CoreTypes.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

struct FMinimalViewInfo
{
    FVector Location = FVector(0.f);
    FRotator Rotation = FRotator(0.f, 0.f, 0.f);
    // Horizontal field of view in degrees.
    float FOV = 90.f;
    // Width over height.
    float AspectRatio = 1.33333333f;
    bool bConstrainAspectRatio = false;
};
