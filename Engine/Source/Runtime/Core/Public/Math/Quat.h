// FQuat: a rotation quaternion (X, Y, Z, W), expected to be of unit length when used as a
// rotation. A * B applies B first, then A (Hamilton product).
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"
#include "Math/Rotator.h"

class FArchive;
class UPackageMap;
struct FMatrix;

struct alignas(16) FQuat
{
    float X;
    float Y;
    float Z;
    float W;

    // (0, 0, 0, 1).
    static const FQuat Identity;

    FQuat() = default;
    constexpr FQuat(float InX, float InY, float InZ, float InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
    // The rotation of a rotation matrix (defined with the matrix code).
    explicit FQuat(const FMatrix& M);

    // Hamilton product: the rotation Q first, then this one.
    FQuat operator*(const FQuat& Q) const;
    FORCEINLINE FQuat operator*(float Scale) const { return FQuat(X * Scale, Y * Scale, Z * Scale, W * Scale); }
    FORCEINLINE FQuat operator+(const FQuat& Q) const { return FQuat(X + Q.X, Y + Q.Y, Z + Q.Z, W + Q.W); }
    FORCEINLINE FQuat operator-(const FQuat& Q) const { return FQuat(X - Q.X, Y - Q.Y, Z - Q.Z, W - Q.W); }
    // Four-component dot product.
    FORCEINLINE float operator|(const FQuat& Q) const { return X * Q.X + Y * Q.Y + Z * Q.Z + W * Q.W; }
    FORCEINLINE bool operator==(const FQuat& Q) const { return X == Q.X && Y == Q.Y && Z == Q.Z && W == Q.W; }
    FORCEINLINE bool operator!=(const FQuat& Q) const { return !(*this == Q); }
    // Every component within Tolerance of Q's (a quaternion and its negation differ).
    bool Equals(const FQuat& Q, float Tolerance = 1.e-4f) const;

    FORCEINLINE float SizeSquared() const { return X * X + Y * Y + Z * Z + W * W; }
    float Size() const;
    // Normalises in place; a squared length at or below 1e-8 gives the identity.
    void Normalize();
    FQuat GetNormalized() const;
    // The conjugate: the inverse rotation of a unit quaternion.
    FORCEINLINE FQuat Inverse() const { return FQuat(-X, -Y, -Z, W); }

    // V turned by this unit quaternion, and by its inverse.
    FVector RotateVector(const FVector& V) const;
    FVector UnrotateVector(const FVector& V) const;

    // Normalised rotator of this rotation; ±90 pitch past a |Z·X − W·Y| of 0.4999995.
    FRotator ToRotator() const;
    FVector ToEuler() const;
    static FQuat FromEuler(const FVector& Euler);

    // The shortest rotation that turns unit direction A into unit direction B.
    static FQuat RotationBetween(const FVector& A, const FVector& B);
    // Spherical interpolation along the shorter arc; the result is not normalised.
    static FQuat Slerp(const FQuat& Quat1, const FQuat& Quat2, float Alpha);

    // Network form: the normalised quaternion with W >= 0 as X, Y, Z floats (96 bits);
    // W is rebuilt on load. Saving normalises this quaternion in place. Always true; sets
    // bOutSuccess.
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);

    friend FArchive& operator<<(FArchive& Ar, FQuat& Q);
};

static_assert(sizeof(FQuat) == 16 && alignof(FQuat) == 16, "FQuat is four aligned floats");
