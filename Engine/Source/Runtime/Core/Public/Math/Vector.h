// FVector: a single-precision 3D vector (X forward, Y right, Z up).
#pragma once

#include "CoreTypes.h"

class FArchive;
class UPackageMap;
struct FRotator;

struct FVector
{
    float X;
    float Y;
    float Z;

    // The process-wide (0, 0, 0).
    static const FVector ZeroVector;

    // Leaves the components uninitialised, like a plain float.
    FVector() = default;
    explicit constexpr FVector(float InF) : X(InF), Y(InF), Z(InF) {}
    constexpr FVector(float InX, float InY, float InZ) : X(InX), Y(InY), Z(InZ) {}

    FORCEINLINE FVector operator+(const FVector& V) const { return FVector(X + V.X, Y + V.Y, Z + V.Z); }
    FORCEINLINE FVector operator-(const FVector& V) const { return FVector(X - V.X, Y - V.Y, Z - V.Z); }
    FORCEINLINE FVector operator*(const FVector& V) const { return FVector(X * V.X, Y * V.Y, Z * V.Z); }
    FORCEINLINE FVector operator/(const FVector& V) const { return FVector(X / V.X, Y / V.Y, Z / V.Z); }
    FORCEINLINE FVector operator*(float Scale) const { return FVector(X * Scale, Y * Scale, Z * Scale); }
    // Multiplies by the reciprocal, as the engine always has.
    FORCEINLINE FVector operator/(float Scale) const
    {
        const float RScale = 1.f / Scale;
        return FVector(X * RScale, Y * RScale, Z * RScale);
    }
    FORCEINLINE FVector operator-() const { return FVector(-X, -Y, -Z); }
    // Cross product.
    FORCEINLINE FVector operator^(const FVector& V) const
    {
        return FVector(Y * V.Z - Z * V.Y, Z * V.X - X * V.Z, X * V.Y - Y * V.X);
    }
    // Dot product.
    FORCEINLINE float operator|(const FVector& V) const { return X * V.X + Y * V.Y + Z * V.Z; }

    FORCEINLINE FVector& operator+=(const FVector& V) { X += V.X; Y += V.Y; Z += V.Z; return *this; }
    FORCEINLINE FVector& operator-=(const FVector& V) { X -= V.X; Y -= V.Y; Z -= V.Z; return *this; }
    FORCEINLINE FVector& operator*=(const FVector& V) { X *= V.X; Y *= V.Y; Z *= V.Z; return *this; }
    FORCEINLINE FVector& operator*=(float Scale) { X *= Scale; Y *= Scale; Z *= Scale; return *this; }
    FORCEINLINE FVector& operator/=(float Scale)
    {
        const float RScale = 1.f / Scale;
        X *= RScale; Y *= RScale; Z *= RScale;
        return *this;
    }

    FORCEINLINE bool operator==(const FVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
    FORCEINLINE bool operator!=(const FVector& V) const { return !(*this == V); }
    // Every component within Tolerance of V's.
    bool Equals(const FVector& V, float Tolerance = 1.e-4f) const;

    FORCEINLINE float& operator[](int32 Index) { return (&X)[Index]; }
    FORCEINLINE float operator[](int32 Index) const { return (&X)[Index]; }

    static FORCEINLINE FVector CrossProduct(const FVector& A, const FVector& B) { return A ^ B; }
    static FORCEINLINE float DotProduct(const FVector& A, const FVector& B) { return A | B; }

    FORCEINLINE float SizeSquared() const { return X * X + Y * Y + Z * Z; }
    float Size() const;
    FORCEINLINE float SizeSquared2D() const { return X * X + Y * Y; }
    float Size2D() const;
    FORCEINLINE bool IsZero() const { return X == 0.f && Y == 0.f && Z == 0.f; }
    // Every component within Tolerance of zero.
    bool IsNearlyZero(float Tolerance = 1.e-4f) const;

    // The unit vector: this one when its squared length is exactly 1, zero when the
    // squared length is below 1e-8.
    FVector GetSafeNormal() const;
    // Normalises in place when the squared length exceeds 1e-8; false (unchanged) otherwise.
    bool Normalize();

    // The rotator whose direction is this vector (roll 0); zero for the zero vector.
    FRotator ToOrientationRotator() const;
    // Two axes perpendicular to this unit vector and to each other.
    void MakePerpendicularAxes(FVector& Axis1, FVector& Axis2) const;
    // This vector turned about the unit Axis by AngleDeg degrees (defined with the
    // geometry helpers).
    FVector RotateAngleAxis(float AngleDeg, const FVector& Axis) const;

    // Network form: X, Y, Z as full floats (96 bits). Always true; bOutSuccess untouched.
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);

    friend FArchive& operator<<(FArchive& Ar, FVector& V);
};

static_assert(sizeof(FVector) == 12, "FVector is three floats");

FORCEINLINE FVector operator*(float Scale, const FVector& V) { return V * Scale; }
