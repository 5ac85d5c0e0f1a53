// FTwoVectors: a pair of vectors handled as one value (a lower and an upper
// curve value, for example).
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"

struct FTwoVectors
{
    FVector v1;
    FVector v2;

    constexpr FTwoVectors() : v1(0.f, 0.f, 0.f), v2(0.f, 0.f, 0.f) {}
    constexpr FTwoVectors(const FVector& In1, const FVector& In2) : v1(In1), v2(In2) {}

    // Components 0..2 are v1's X, Y, Z and 3..5 are v2's.
    FORCEINLINE float& operator[](int32 Index) { return Index < 3 ? v1[Index] : v2[Index - 3]; }
    FORCEINLINE float operator[](int32 Index) const { return Index < 3 ? v1[Index] : v2[Index - 3]; }

    FORCEINLINE bool operator==(const FTwoVectors& Other) const { return v1 == Other.v1 && v2 == Other.v2; }
    FORCEINLINE bool operator!=(const FTwoVectors& Other) const { return !(*this == Other); }
};

static_assert(sizeof(FTwoVectors) == 24, "FTwoVectors is two FVectors");
