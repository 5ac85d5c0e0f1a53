// FVector2D: a single-precision 2D vector.
#pragma once

#include "CoreTypes.h"

class FArchive;
class UPackageMap;

struct FVector2D
{
    float X;
    float Y;

    static const FVector2D ZeroVector;

    // Leaves both components uninitialised. Use the two-argument constructor or ZeroVector when a
    // known value is needed.
    FVector2D() = default;
    constexpr FVector2D(float InX, float InY) : X(InX), Y(InY) {}

    FORCEINLINE FVector2D operator+(const FVector2D& V) const { return FVector2D(X + V.X, Y + V.Y); }
    FORCEINLINE FVector2D operator-(const FVector2D& V) const { return FVector2D(X - V.X, Y - V.Y); }
    // Multiplies component by component, so (2, 3) * (4, 5) is (8, 15). The dot product is
    // operator|.
    FORCEINLINE FVector2D operator*(const FVector2D& V) const { return FVector2D(X * V.X, Y * V.Y); }
    FORCEINLINE FVector2D operator*(float Scale) const { return FVector2D(X * Scale, Y * Scale); }
    // Multiplies by the reciprocal, so a Scale of 0 gives infinite or NaN components; nothing
    // checks for it.
    FORCEINLINE FVector2D operator/(float Scale) const
    {
        const float RScale = 1.f / Scale;
        return FVector2D(X * RScale, Y * RScale);
    }
    FORCEINLINE FVector2D operator-() const { return FVector2D(-X, -Y); }
    // Dot product.
    FORCEINLINE float operator|(const FVector2D& V) const { return X * V.X + Y * V.Y; }
    // The Z component of the 3D cross product.
    FORCEINLINE float operator^(const FVector2D& V) const { return X * V.Y - Y * V.X; }
    FORCEINLINE FVector2D& operator+=(const FVector2D& V) { X += V.X; Y += V.Y; return *this; }
    FORCEINLINE FVector2D& operator-=(const FVector2D& V) { X -= V.X; Y -= V.Y; return *this; }
    FORCEINLINE FVector2D& operator*=(float Scale) { X *= Scale; Y *= Scale; return *this; }

    // Exact float comparison. Use Equals when rounding may differ.
    FORCEINLINE bool operator==(const FVector2D& V) const { return X == V.X && Y == V.Y; }
    FORCEINLINE bool operator!=(const FVector2D& V) const { return !(*this == V); }
    bool Equals(const FVector2D& V, float Tolerance = 1.e-4f) const;

    // Relies on Y being stored right after X: Index 0 is X and 1 is Y. Nothing checks the range,
    // so only 0 and 1 are valid.
    FORCEINLINE float& operator[](int32 Index) { return (&X)[Index]; }
    FORCEINLINE float operator[](int32 Index) const { return (&X)[Index]; }

    FORCEINLINE float SizeSquared() const { return X * X + Y * Y; }
    float Size() const;
    FORCEINLINE bool IsZero() const { return X == 0.f && Y == 0.f; }
    bool IsNearlyZero(float Tolerance = 1.e-4f) const;
    // The unit vector; zero when the squared length is below 1e-8.
    FVector2D GetSafeNormal() const;

    // Network form: X, Y as full floats (64 bits). Always true; bOutSuccess untouched.
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);

    friend FArchive& operator<<(FArchive& Ar, FVector2D& V);
};

static_assert(sizeof(FVector2D) == 8, "FVector2D is two floats");

// Lets the scale come first, so 2.f * V equals V * 2.f.
FORCEINLINE FVector2D operator*(float Scale, const FVector2D& V) { return V * Scale; }
