// FVector and FVector2D operations that need the C library's float functions.
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/Vector4.h"
#include "Math/Rotator.h"
#include "Math/MathUtility.h"
#include "Serialization/Archive.h"

const FVector FVector::ZeroVector(0.f, 0.f, 0.f);
const FVector2D FVector2D::ZeroVector(0.f, 0.f);

namespace
{
    // Radians to degrees as rad * 180 * (1/pi) in single precision.
    FORCEINLINE float RadiansToDegreesScaled(float Rad) { return Rad * 180.f * 0.31830987f; }
}

bool FVector::Equals(const FVector& V, float Tolerance) const
{
    // Each component is tested separately, a box rather than a sphere: (1,1,1) is within tolerance
    // 1 of zero.
    return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance && FMath::Abs(Z - V.Z) <= Tolerance;
}

float FVector::Size() const { return FMath::Sqrt(X * X + Y * Y + Z * Z); }

float FVector::Size2D() const { return FMath::Sqrt(X * X + Y * Y); }

bool FVector::IsNearlyZero(float Tolerance) const
{
    return FMath::Abs(X) <= Tolerance && FMath::Abs(Y) <= Tolerance && FMath::Abs(Z) <= Tolerance;
}

FVector FVector::GetSafeNormal() const
{
    const float SquareSum = X * X + Y * Y + Z * Z;
    // An exact unit length returns the vector as is, without a square root. Squared lengths below
    // SMALL_NUMBER return ZeroVector instead of scaling by a huge factor.
    if (SquareSum == 1.f)
    {
        return *this;
    }
    if (SquareSum < SMALL_NUMBER)
    {
        return ZeroVector;
    }
    const float Scale = FMath::InvSqrt(SquareSum);
    return FVector(X * Scale, Y * Scale, Z * Scale);
}

bool FVector::Normalize()
{
    const float SquareSum = X * X + Y * Y + Z * Z;
    // Unlike GetSafeNormal, a too-short vector is left untouched and false is returned; exactly
    // SMALL_NUMBER counts as too short here.
    if (SquareSum > SMALL_NUMBER)
    {
        const float Scale = FMath::InvSqrt(SquareSum);
        X *= Scale;
        Y *= Scale;
        Z *= Scale;
        return true;
    }
    return false;
}

FRotator FVector::ToOrientationRotator() const
{
    FRotator R;
    // Yaw comes from Y over X and pitch from Z over the horizontal length, so (1,1,0) gives Yaw 45
    // and Pitch 0; a direction fixes no roll, so roll is 0.
    R.Yaw = RadiansToDegreesScaled(FMath::Atan2(Y, X));
    R.Pitch = RadiansToDegreesScaled(FMath::Atan2(Z, FMath::Sqrt(X * X + Y * Y)));
    R.Roll = 0.f;
    return R;
}

void FVector::MakePerpendicularAxes(FVector& Axis1, FVector& Axis2) const
{
    const float NX = FMath::Abs(X);
    const float NY = FMath::Abs(Y);
    const float NZ = FMath::Abs(Z);

    // Start from the world axis least aligned with this one.
    if (NZ > NX && NZ > NY)
    {
        // Z is used only when it dominates, so the starting axis is never the dominant one and
        // stays far from parallel to this vector: for (0,0,1) it is (1,0,0).
        Axis1 = FVector(1.f, 0.f, 0.f);
    }
    else
    {
        Axis1 = FVector(0.f, 0.f, 1.f);
    }

    // Subtracting the component along this vector leaves Axis1 perpendicular; the projection is
    // exact only when this vector has unit length.
    Axis1 = (Axis1 - *this * (Axis1 | *this)).GetSafeNormal();
    Axis2 = Axis1 ^ *this;
}

bool FVector::NetSerialize(FArchive& Ar, UPackageMap* /*Map*/, bool& /*bOutSuccess*/)
{
    // Three full floats with no quantisation, unlike FRotator's network form.
    Ar << X << Y << Z;
    return true;
}

FArchive& operator<<(FArchive& Ar, FVector& V)
{
    return Ar << V.X << V.Y << V.Z;
}

bool FVector2D::Equals(const FVector2D& V, float Tolerance) const
{
    return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance;
}

float FVector2D::Size() const { return FMath::Sqrt(X * X + Y * Y); }

bool FVector2D::IsNearlyZero(float Tolerance) const
{
    return FMath::Abs(X) <= Tolerance && FMath::Abs(Y) <= Tolerance;
}

FVector2D FVector2D::GetSafeNormal() const
{
    const float SquareSum = X * X + Y * Y;
    // Same shortcuts as the 3D version: an exact unit length returns unchanged, and a tiny length
    // returns ZeroVector.
    if (SquareSum == 1.f)
    {
        return *this;
    }
    if (SquareSum < SMALL_NUMBER)
    {
        return ZeroVector;
    }
    const float Scale = FMath::InvSqrt(SquareSum);
    return FVector2D(X * Scale, Y * Scale);
}

bool FVector2D::NetSerialize(FArchive& Ar, UPackageMap* /*Map*/, bool& /*bOutSuccess*/)
{
    Ar << X << Y;
    return true;
}

FArchive& operator<<(FArchive& Ar, FVector2D& V)
{
    return Ar << V.X << V.Y;
}

FArchive& operator<<(FArchive& Ar, FVector4& V)
{
    return Ar << V.X << V.Y << V.Z << V.W;
}
