// FBox: an axis-aligned box. A box whose IsValid flag is 0 is empty, whatever Min and Max hold.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Math/Vector.h"

struct FMatrix;
struct FTransform;

struct FBox
{
    FVector Min;
    FVector Max;
    uint8 IsValid;

    // The zero invalid box: Min = Max = (0, 0, 0).
    constexpr FBox() : Min(0.f, 0.f, 0.f), Max(0.f, 0.f, 0.f), IsValid(0) {}
    constexpr FBox(const FVector& InMin, const FVector& InMax) : Min(InMin), Max(InMax), IsValid(1) {}

    // The box around the points; no points give the zero invalid box.
    explicit FBox(const TArray<FVector>& Points);
    FBox(const FVector* Points, int32 Count);

    // Grows the box to hold Point; an invalid box becomes the box of that single point.
    FBox& operator+=(const FVector& Point);

    FORCEINLINE FVector GetCenter() const { return FVector((Min + Max) * 0.5f); }
    FORCEINLINE FVector GetExtent() const { return (Max - Min) * 0.5f; }

    // The axis-aligned box around the eight transformed corners (not around the transformed
    // contents); an invalid box gives the zero invalid box.
    FBox TransformBy(const FMatrix& M) const;
    FBox TransformBy(const FTransform& Transform) const;
};

static_assert(sizeof(FBox) == 28, "FBox is two vectors and a byte flag");
