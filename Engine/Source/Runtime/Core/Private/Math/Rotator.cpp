// FRotator: the rotation matrix rows of a rotator, its quaternion, and the 16-bit angle
// form used on the network.
#include "Math/Rotator.h"
#include "Math/Quat.h"
#include "Math/MathUtility.h"
#include "Serialization/Archive.h"

#include <xmmintrin.h>

const FRotator FRotator::ZeroRotator(0.f, 0.f, 0.f);

namespace
{
    // Degrees to radians as deg * pi * (1/180), multiplied in that order.
    FORCEINLINE float DegreesToRadiansScaled(float Deg) { return Deg * 3.1415927f * 0.0055555557f; }
}

// Delegates to FQuat::ToRotator and assigns the whole result over this rotator.
FRotator::FRotator(const FQuat& Quat)
{
    *this = Quat.ToRotator();
}

bool FRotator::Equals(const FRotator& R, float Tolerance) const
{
    // Each difference is wrapped into (-180, 180] before the tolerance test, so 359 and -1 compare
    // equal: their difference of 360 normalises to 0.
    return FMath::Abs(NormalizeAxis(Pitch - R.Pitch)) <= Tolerance
        && FMath::Abs(NormalizeAxis(Yaw - R.Yaw)) <= Tolerance
        && FMath::Abs(NormalizeAxis(Roll - R.Roll)) <= Tolerance;
}

void FRotator::GetAxes(FVector& XAxis, FVector& YAxis, FVector& ZAxis) const
{
    // Angles are stored in degrees; each is converted once, and its sine and cosine are shared by
    // all three rows.
    const float P = DegreesToRadiansScaled(Pitch);
    const float Ya = DegreesToRadiansScaled(Yaw);
    const float R = DegreesToRadiansScaled(Roll);
    const float SP = FMath::Sin(P), CP = FMath::Cos(P);
    const float SY = FMath::Sin(Ya), CY = FMath::Cos(Ya);
    const float SR = FMath::Sin(R), CR = FMath::Cos(R);

    // X is the forward direction, the same vector ToDirection gives; zero angles produce the rows
    // (1,0,0), (0,1,0) and (0,0,1).
    XAxis = FVector(CP * CY, CP * SY, SP);
    YAxis = FVector(SR * SP * CY - CR * SY, SR * SP * SY + CR * CY, -SR * CP);
    ZAxis = FVector(-(CR * SP * CY + SR * SY), CY * SR - CR * SP * SY, CR * CP);
}

FVector FRotator::ToDirection() const
{
    // Roll does not change the forward vector, so only pitch and yaw are converted; Yaw 90 with
    // Pitch 0 gives about (0,1,0).
    const float P = DegreesToRadiansScaled(Pitch);
    const float Ya = DegreesToRadiansScaled(Yaw);
    const float CP = FMath::Cos(P);
    return FVector(CP * FMath::Cos(Ya), CP * FMath::Sin(Ya), FMath::Sin(P));
}

FVector FRotator::Rotate(const FVector& V) const
{
    FVector XAxis, YAxis, ZAxis;
    GetAxes(XAxis, YAxis, ZAxis);
    // Summing the axes weighted by V's components multiplies V by the rotation matrix.
    return XAxis * V.X + YAxis * V.Y + ZAxis * V.Z;
}

FVector FRotator::Unrotate(const FVector& V) const
{
    FVector XAxis, YAxis, ZAxis;
    GetAxes(XAxis, YAxis, ZAxis);
    // Dot products with the same axes apply the transposed matrix, which undoes Rotate because the
    // three axes are orthonormal.
    return FVector(V | XAxis, V | YAxis, V | ZAxis);
}

FQuat FRotator::Quaternion() const
{
    // Half angles in radians.
    const float HalfDegToRad = 0.008726646f;
    // Each angle is halved as it is converted because quaternion components use half-angle sines
    // and cosines; zero angles give (0,0,0,1).
    const float P = Pitch * HalfDegToRad;
    const float Ya = Yaw * HalfDegToRad;
    const float R = Roll * HalfDegToRad;
    const float SP = FMath::Sin(P), CP = FMath::Cos(P);
    const float SY = FMath::Sin(Ya), CY = FMath::Cos(Ya);
    const float SR = FMath::Sin(R), CR = FMath::Cos(R);

    FQuat Q;
    Q.X = CR * SP * SY - SR * CP * CY;
    Q.Y = -CR * SP * CY - SR * CP * SY;
    Q.Z = CR * CP * SY - SR * SP * CY;
    Q.W = CR * CP * CY + SR * SP * SY;
    return Q;
}

FVector FRotator::ToEuler() const
{
    // Roll comes first: Pitch 10, Yaw 20, Roll 30 becomes (30, 10, 20).
    return FVector(Roll, Pitch, Yaw);
}

FRotator FRotator::FromEuler(const FVector& Euler)
{
    return FRotator(Euler.Y, Euler.Z, Euler.X);
}

float FRotator::ClampAxis(float Angle)
{
    // The remainder keeps the dividend's sign, so negative angles need one more turn.
    Angle = FMath::Fmod(Angle, 360.f);
    // The result lies in [0, 360): -90 has remainder -90 and becomes 270, and 720 becomes 0.
    if (Angle < 0.f)
    {
        Angle += 360.f;
    }
    return Angle;
}

float FRotator::NormalizeAxis(float Angle)
{
    Angle = ClampAxis(Angle);
    // Folds [0, 360) into (-180, 180]: 270 becomes -90, while exactly 180 stays 180.
    if (Angle > 180.f)
    {
        Angle -= 360.f;
    }
    return Angle;
}

FRotator FRotator::GetNormalized() const
{
    // The copy is normalised, so this rotator is left unchanged.
    FRotator R(*this);
    R.Normalize();
    return R;
}

void FRotator::Normalize()
{
    Pitch = NormalizeAxis(Pitch);
    Yaw = NormalizeAxis(Yaw);
    Roll = NormalizeAxis(Roll);
}

uint16 FRotator::AngleToShort(float Angle)
{
    // floor(t + 0.5) as the nearest integer (ties to even) of 2t + 0.5, halved with an
    // arithmetic shift, so that halves round up for either sign.
    const float T = Angle * 65536.f * (1.f / 360.f);
    const int32 Twice = _mm_cvtss_si32(_mm_set_ss(T + T + 0.5f));
    // Keeping the low 16 bits wraps whole turns: 360 gives T = 65536, which becomes 0, and -90
    // gives -16384, which becomes 49152.
    return uint16((Twice >> 1) & 0xFFFF);
}

float FRotator::ShortToAngle(uint16 Value)
{
    // Maps 0..65535 onto [0, 360), so decoded angles are never negative: 49152 becomes 270.
    return float(Value) * 360.f * (1.f / 65536.f);
}

bool FRotator::NetSerialize(FArchive& Ar, UPackageMap* /*Map*/, bool& bOutSuccess)
{
    uint16 Shorts[3] = { AngleToShort(Pitch), AngleToShort(Yaw), AngleToShort(Roll) };
    for (uint16& Short : Shorts)
    {
        // Each angle costs one flag bit, plus 16 bits only when its quantised value is non-zero.
        uint8 bNonZero = Short != 0 ? 1 : 0;
        Ar.SerializeBits(&bNonZero, 1);
        if (bNonZero & 1)
        {
            Ar << Short;
        }
        else
        {
            // When loading, the array still holds this rotator's own quantised values, so a
            // cleared flag must set zero explicitly.
            Short = 0;
        }
    }
    // Only a loading archive writes back, so saving never changes this rotator even though it is
    // quantised to shorts.
    if (Ar.IsLoading())
    {
        Pitch = ShortToAngle(Shorts[0]);
        Yaw = ShortToAngle(Shorts[1]);
        Roll = ShortToAngle(Shorts[2]);
    }
    bOutSuccess = true;
    return true;
}

FArchive& operator<<(FArchive& Ar, FRotator& R)
{
    // Full floats in Pitch, Yaw, Roll order, with none of the quantisation NetSerialize uses.
    return Ar << R.Pitch << R.Yaw << R.Roll;
}
