// FQuat: products, the rotator conversion with its gimbal-lock branches, the shortest
// rotation between two directions, spherical interpolation and the network form.
#include "Math/Quat.h"
#include "Math/MathUtility.h"
#include "Serialization/Archive.h"

const FQuat FQuat::Identity(0.f, 0.f, 0.f, 1.f);

FQuat FQuat::operator*(const FQuat& Q) const
{
    return FQuat(
        W * Q.X + X * Q.W + Y * Q.Z - Z * Q.Y,
        W * Q.Y - X * Q.Z + Y * Q.W + Z * Q.X,
        W * Q.Z + X * Q.Y - Y * Q.X + Z * Q.W,
        W * Q.W - X * Q.X - Y * Q.Y - Z * Q.Z);
}

bool FQuat::Equals(const FQuat& Q, float Tolerance) const
{
    return FMath::Abs(X - Q.X) <= Tolerance && FMath::Abs(Y - Q.Y) <= Tolerance
        && FMath::Abs(Z - Q.Z) <= Tolerance && FMath::Abs(W - Q.W) <= Tolerance;
}

float FQuat::Size() const { return FMath::Sqrt(X * X + Y * Y + Z * Z + W * W); }

void FQuat::Normalize()
{
    const float SquareSum = X * X + Y * Y + Z * Z + W * W;
    if (SquareSum > SMALL_NUMBER)
    {
        const float Scale = FMath::InvSqrt(SquareSum);
        X *= Scale;
        Y *= Scale;
        Z *= Scale;
        W *= Scale;
    }
    else
    {
        *this = Identity;
    }
}

FQuat FQuat::GetNormalized() const
{
    FQuat Q(*this);
    Q.Normalize();
    return Q;
}

FVector FQuat::RotateVector(const FVector& V) const
{
    // q v q* expanded: V + 2W (Q x V) + 2 Q x (Q x V).
    const FVector Q(X, Y, Z);
    const FVector T = (Q ^ V) * 2.f;
    return V + T * W + (Q ^ T);
}

FVector FQuat::UnrotateVector(const FVector& V) const
{
    return Inverse().RotateVector(V);
}

FRotator FQuat::ToRotator() const
{
    const float RadToDeg = 57.295776f;
    // Past these thresholds the pitch is taken as exactly +-90 and yaw and roll share
    // the remaining angle; atan2 of the regular branch is unreliable there.
    const float SingularityThreshold = 0.4999995f;
    const float SingularityTest = Z * X - W * Y;

    FRotator R;
    R.Yaw = FMath::Atan2(2.f * (W * Z + X * Y), 1.f - 2.f * (Y * Y + Z * Z)) * RadToDeg;
    if (SingularityTest < -SingularityThreshold)
    {
        R.Pitch = 270.f;
        R.Roll = -R.Yaw - 2.f * FMath::Atan2(X, W) * RadToDeg;
    }
    else if (SingularityTest > SingularityThreshold)
    {
        R.Pitch = 90.f;
        R.Roll = R.Yaw - 2.f * FMath::Atan2(X, W) * RadToDeg;
    }
    else
    {
        R.Pitch = asinf(FMath::Clamp(2.f * SingularityTest, -1.f, 1.f)) * RadToDeg;
        R.Roll = FMath::Atan2(-2.f * (W * X + Y * Z), 1.f - 2.f * (X * X + Y * Y)) * RadToDeg;
    }
    R.Pitch = FRotator::NormalizeAxis(R.Pitch);
    R.Yaw = FRotator::NormalizeAxis(R.Yaw);
    R.Roll = FRotator::NormalizeAxis(R.Roll);
    return R;
}

FVector FQuat::ToEuler() const
{
    return ToRotator().ToEuler();
}

FQuat FQuat::FromEuler(const FVector& Euler)
{
    return FRotator::FromEuler(Euler).Quaternion();
}

FQuat FQuat::RotationBetween(const FVector& A, const FVector& B)
{
    const FVector Cross = A ^ B;
    const float CrossMag = FMath::Sqrt(Cross.SizeSquared());

    if (CrossMag >= KINDA_SMALL_NUMBER)
    {
        float Angle = asinf(FMath::Clamp(CrossMag, -1.f, 1.f));
        if ((A | B) < 0.f)
        {
            Angle = 3.1415927f - Angle;
        }
        const float SinHalf = FMath::Sin(0.5f * Angle);
        const float CosHalf = FMath::Cos(0.5f * Angle);
        const float InvMag = 1.f / CrossMag;
        return FQuat(InvMag * Cross.X * SinHalf, InvMag * Cross.Y * SinHalf, InvMag * Cross.Z * SinHalf, CosHalf);
    }

    if ((A | B) > -KINDA_SMALL_NUMBER)
    {
        // Parallel: no rotation.
        return Identity;
    }

    // Opposite: a half turn about any axis perpendicular to the longer input.
    FVector Axis = A.SizeSquared() > B.SizeSquared() ? A : B;
    Axis.Normalize();
    FVector Axis1, Axis2;
    Axis.MakePerpendicularAxes(Axis1, Axis2);
    return FQuat(Axis1.X, Axis1.Y, Axis1.Z, 0.f);
}

FQuat FQuat::Slerp(const FQuat& Quat1, const FQuat& Quat2, float Alpha)
{
    const float RawCosom = Quat1 | Quat2;
    const float Cosom = FMath::Abs(RawCosom);

    float Scale0, Scale1;
    if (Cosom < 0.9999f)
    {
        const float Omega = acosf(FMath::Clamp(Cosom, -1.f, 1.f));
        const float InvSin = 1.f / FMath::Sin(Omega);
        Scale0 = FMath::Sin((1.f - Alpha) * Omega) * InvSin;
        Scale1 = FMath::Sin(Alpha * Omega) * InvSin;
    }
    else
    {
        // Nearly equal: linear weights avoid dividing by a vanishing sine.
        Scale0 = 1.f - Alpha;
        Scale1 = Alpha;
    }

    // The shorter of the two arcs between q and -q.
    if (RawCosom < 0.f)
    {
        Scale1 = -Scale1;
    }

    return FQuat(
        Scale0 * Quat1.X + Scale1 * Quat2.X,
        Scale0 * Quat1.Y + Scale1 * Quat2.Y,
        Scale0 * Quat1.Z + Scale1 * Quat2.Z,
        Scale0 * Quat1.W + Scale1 * Quat2.W);
}

bool FQuat::NetSerialize(FArchive& Ar, UPackageMap* /*Map*/, bool& bOutSuccess)
{
    if (Ar.IsSaving())
    {
        // Send the unit quaternion with W >= 0 so that W can be rebuilt from X, Y, Z.
        const float SquareSum = X * X + Y * Y + Z * Z + W * W;
        if (SquareSum <= SMALL_NUMBER)
        {
            *this = Identity;
        }
        else
        {
            const float Scale = FMath::InvSqrt(SquareSum);
            X *= Scale;
            Y *= Scale;
            Z *= Scale;
            W *= Scale;
            if (W < 0.f)
            {
                X = -X;
                Y = -Y;
                Z = -Z;
                W = -W;
            }
        }
    }

    Ar << X << Y << Z;

    if (Ar.IsLoading())
    {
        const float XYZSquared = X * X + Y * Y + Z * Z;
        const float WSquared = 1.f - XYZSquared;
        if (WSquared >= 0.f)
        {
            W = FMath::Sqrt(WSquared);
        }
        else
        {
            // Rounding put the vector part past unit length: renormalise it, W is 0.
            const float Scale = FMath::InvSqrt(XYZSquared);
            X *= Scale;
            Y *= Scale;
            Z *= Scale;
            W = 0.f;
        }
    }

    bOutSuccess = true;
    return true;
}

FArchive& operator<<(FArchive& Ar, FQuat& Q)
{
    return Ar << Q.X << Q.Y << Q.Z << Q.W;
}
