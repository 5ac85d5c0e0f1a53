// An integer point or size (X, Y).
#pragma once

#include "CoreTypes.h"

// A pair of 32-bit integers X and Y, both zero by default, compared member by member for equality.
struct FIntPoint
{
    int32 X = 0;
    int32 Y = 0;

    constexpr FIntPoint() = default;
    constexpr FIntPoint(int32 InX, int32 InY) : X(InX), Y(InY) {}

    constexpr bool operator==(const FIntPoint& Other) const { return X == Other.X && Y == Other.Y; }
    constexpr bool operator!=(const FIntPoint& Other) const { return !(*this == Other); }
};
