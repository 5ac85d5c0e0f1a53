// FRotator: an orientation as Pitch, Yaw and Roll in degrees. Positive yaw turns X toward
// +Y about Z, positive pitch lifts the direction toward +Z, roll turns about the direction.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"

class FArchive;
class UPackageMap;
struct FQuat;

struct FRotator
{
    float Pitch;
    float Yaw;
    float Roll;

    static const FRotator ZeroRotator;

    FRotator() = default;
    explicit constexpr FRotator(float InF) : Pitch(InF), Yaw(InF), Roll(InF) {}
    constexpr FRotator(float InPitch, float InYaw, float InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}
    // The rotator of a quaternion, the same as FQuat::ToRotator.
    explicit FRotator(const FQuat& Quat);

    FORCEINLINE FRotator operator+(const FRotator& R) const { return FRotator(Pitch + R.Pitch, Yaw + R.Yaw, Roll + R.Roll); }
    FORCEINLINE FRotator operator-(const FRotator& R) const { return FRotator(Pitch - R.Pitch, Yaw - R.Yaw, Roll - R.Roll); }
    FORCEINLINE FRotator operator*(float Scale) const { return FRotator(Pitch * Scale, Yaw * Scale, Roll * Scale); }
    FORCEINLINE FRotator& operator+=(const FRotator& R) { Pitch += R.Pitch; Yaw += R.Yaw; Roll += R.Roll; return *this; }
    FORCEINLINE FRotator& operator-=(const FRotator& R) { Pitch -= R.Pitch; Yaw -= R.Yaw; Roll -= R.Roll; return *this; }
    FORCEINLINE bool operator==(const FRotator& R) const { return Pitch == R.Pitch && Yaw == R.Yaw && Roll == R.Roll; }
    FORCEINLINE bool operator!=(const FRotator& R) const { return !(*this == R); }
    // Every normalised angle within Tolerance degrees of R's (wrapping at 180).
    bool Equals(const FRotator& R, float Tolerance = 1.e-4f) const;
    FORCEINLINE bool IsZero() const { return Pitch == 0.f && Yaw == 0.f && Roll == 0.f; }

    // The X axis of the rotation matrix: (cos P cos Y, cos P sin Y, sin P).
    FVector ToDirection() const;
    // V turned by this rotation.
    FVector Rotate(const FVector& V) const;
    // V turned by the inverse of this rotation.
    FVector Unrotate(const FVector& V) const;
    // The quaternion of the same rotation.
    FQuat Quaternion() const;
    // (Roll, Pitch, Yaw) in X, Y, Z.
    FVector ToEuler() const;
    // Pitch = Euler.Y, Yaw = Euler.Z, Roll = Euler.X.
    static FRotator FromEuler(const FVector& Euler);

    // The rows of the rotation matrix (X, Y and Z axes).
    void GetAxes(FVector& XAxis, FVector& YAxis, FVector& ZAxis) const;

    // Angle in [0, 360).
    static float ClampAxis(float Angle);
    // Angle in (-180, 180].
    static float NormalizeAxis(float Angle);
    FRotator GetNormalized() const;
    void Normalize();

    // 16-bit angle: round(Angle * 65536 / 360) with halves up, wrapped to 16 bits.
    static uint16 AngleToShort(float Angle);
    // Angle in [0, 360) of a 16-bit angle.
    static float ShortToAngle(uint16 Value);

    // Network form: per angle a 1-bit "non-zero" flag, then the 16-bit angle when set.
    // Loaded angles are in [0, 360). Always true; sets bOutSuccess.
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);

    friend FArchive& operator<<(FArchive& Ar, FRotator& R);
};

static_assert(sizeof(FRotator) == 12, "FRotator is three floats");
