// FVector4: four single-precision components, 16-byte aligned.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"

class FArchive;

struct alignas(16) FVector4
{
    float X;
    float Y;
    float Z;
    float W;

    // W defaults to 1 while X, Y and Z default to 0, so FVector4() is (0, 0, 0, 1).
    constexpr FVector4(float InX = 0.f, float InY = 0.f, float InZ = 0.f, float InW = 1.f) : X(InX), Y(InY), Z(InZ), W(InW) {}
    // Not explicit, so an FVector converts implicitly wherever an FVector4 is expected and gets W
    // = 1.
    constexpr FVector4(const FVector& V, float InW = 1.f) : X(V.X), Y(V.Y), Z(V.Z), W(InW) {}

    FORCEINLINE float& operator[](int32 Index) { return (&X)[Index]; }
    FORCEINLINE float operator[](int32 Index) const { return (&X)[Index]; }

    // The arithmetic includes W. For example, adding two vectors that each have W = 1 gives W = 2.
    FORCEINLINE FVector4 operator+(const FVector4& V) const { return FVector4(X + V.X, Y + V.Y, Z + V.Z, W + V.W); }
    FORCEINLINE FVector4 operator-(const FVector4& V) const { return FVector4(X - V.X, Y - V.Y, Z - V.Z, W - V.W); }
    FORCEINLINE FVector4 operator*(const FVector4& V) const { return FVector4(X * V.X, Y * V.Y, Z * V.Z, W * V.W); }
    FORCEINLINE FVector4 operator*(float Scale) const { return FVector4(X * Scale, Y * Scale, Z * Scale, W * Scale); }
    FORCEINLINE FVector4 operator-() const { return FVector4(-X, -Y, -Z, -W); }
    FORCEINLINE bool operator==(const FVector4& V) const { return X == V.X && Y == V.Y && Z == V.Z && W == V.W; }
    FORCEINLINE bool operator!=(const FVector4& V) const { return !(*this == V); }

    // Drops W without dividing by it.
    FORCEINLINE FVector ToVector() const { return FVector(X, Y, Z); }

    friend FArchive& operator<<(FArchive& Ar, FVector4& V);
};

static_assert(sizeof(FVector4) == 16 && alignof(FVector4) == 16, "FVector4 is four aligned floats");

// Dot3 ignores W and Dot4 includes it. For (1, 2, 3, 1) with (1, 1, 1, 1), Dot3 gives 6 and Dot4
// gives 7.
FORCEINLINE float Dot3(const FVector4& A, const FVector4& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
FORCEINLINE float Dot4(const FVector4& A, const FVector4& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W; }
