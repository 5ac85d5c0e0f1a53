// An integer rectangle from Min (inclusive) to Max (exclusive).
#pragma once

#include "CoreTypes.h"
#include "Math/IntPoint.h"

// Two integer corner points whose coordinate differences give the width and height; equality
// requires both corners to match exactly.
struct FIntRect
{
    FIntPoint Min;
    FIntPoint Max;

    constexpr FIntRect() = default;
    constexpr FIntRect(int32 X0, int32 Y0, int32 X1, int32 Y1) : Min(X0, Y0), Max(X1, Y1) {}
    constexpr FIntRect(FIntPoint InMin, FIntPoint InMax) : Min(InMin), Max(InMax) {}

    // Nothing keeps Min below Max, so a flipped rectangle gives a negative size: Min.X 5 and Max.X
    // 2 give a width of -3.
    constexpr int32 Width() const { return Max.X - Min.X; }
    constexpr int32 Height() const { return Max.Y - Min.Y; }

    constexpr bool operator==(const FIntRect& Other) const { return Min == Other.Min && Max == Other.Max; }
    constexpr bool operator!=(const FIntRect& Other) const { return !(*this == Other); }
};
