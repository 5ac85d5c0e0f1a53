// The rotation matrix of a rotator: rows 0 to 2 are the rotated X, Y and Z axes, zero
// translation.
#pragma once

#include "Math/Matrix.h"
#include "Math/Rotator.h"

struct FRotatorMatrix : public FMatrix
{
    explicit FRotatorMatrix(const FRotator& Rot);
};
