// A 4x4 single-precision matrix, row-major, used with row vectors: a point P maps to
// P.X*row0 + P.Y*row1 + P.Z*row2 + row3, a direction omits row3. Rows 0 to 2 are the
// X, Y and Z axes (scaled by any scale) and row 3 is the origin.
#pragma once

#include "CoreTypes.h"
#include "Math/Axis.h"
#include "Math/Vector.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"

struct alignas(16) FMatrix
{
    float M[4][4];

    static const FMatrix Identity;

    // Leaves the elements uninitialised, like the other math value types.
    FMatrix() = default;

    // Rows 0 to 3 from three axes and an origin; column 3 becomes (0, 0, 0, 1).
    FMatrix(const FVector& InX, const FVector& InY, const FVector& InZ, const FVector& InW);

    constexpr FMatrix(float M00, float M01, float M02, float M03,
                      float M10, float M11, float M12, float M13,
                      float M20, float M21, float M22, float M23,
                      float M30, float M31, float M32, float M33)
        : M{ { M00, M01, M02, M03 }, { M10, M11, M12, M13 }, { M20, M21, M22, M23 }, { M30, M31, M32, M33 } }
    {
    }

    void SetIdentity() { *this = Identity; }

    // This matrix followed by Other (row vectors: V * (this * Other)).
    FMatrix operator*(const FMatrix& Other) const;
    FMatrix& operator*=(const FMatrix& Other) { *this = *this * Other; return *this; }

    bool operator==(const FMatrix& Other) const;
    bool operator!=(const FMatrix& Other) const { return !(*this == Other); }
    // Every element within Tolerance of Other's.
    bool Equals(const FMatrix& Other, float Tolerance = 1.e-4f) const;

    // A point: rows 0 to 2 weighted by its coordinates, plus row 3.
    FVector TransformPosition(const FVector& V) const;
    // A direction: rows 0 to 2 weighted by its coordinates.
    FVector TransformVector(const FVector& V) const;

    FMatrix GetTransposed() const;

    float Determinant() const;
    // The inverse; the identity when the 3x3 block is nearly zero or the determinant is 0.
    FMatrix Inverse() const;

    // Lengths of rows 0 to 2 (first three elements); rows longer than sqrt(Tolerance)
    // are normalised in place, shorter ones are left alone and report 0.
    FVector ExtractAxisScales(float Tolerance = 1.e-8f);

    // The first three elements of the axis row; the zero vector for EAxis::None.
    FVector GetAxisRow(EAxis::Type Axis) const;

    FVector GetOrigin() const { return FVector(M[3][0], M[3][1], M[3][2]); }

    // Rotator of a rotation matrix; the angles are not normalised.
    FRotator ToRotator() const;
    // Quaternion of a scale-free rotation matrix; not normalised.
    FQuat ToQuat() const;

    // Rotation matrix of a quaternion, zero translation.
    static FMatrix FromQuat(const FQuat& Q);

    // Rotations whose named axis points along the given direction.
    static FMatrix FromX(const FVector& XAxis);
    static FMatrix FromY(const FVector& YAxis);
    static FMatrix FromZ(const FVector& ZAxis);

    // Rotations whose first-named axis points along the first direction and whose
    // second-named axis lies in the plane of both.
    static FMatrix FromXY(const FVector& XAxis, const FVector& YAxis);
    static FMatrix FromXZ(const FVector& XAxis, const FVector& ZAxis);
    static FMatrix FromYX(const FVector& YAxis, const FVector& XAxis);
    static FMatrix FromYZ(const FVector& YAxis, const FVector& ZAxis);
    static FMatrix FromZX(const FVector& ZAxis, const FVector& XAxis);
    static FMatrix FromZY(const FVector& ZAxis, const FVector& YAxis);
};

static_assert(sizeof(FMatrix) == 64, "FMatrix is sixteen floats");
static_assert(alignof(FMatrix) == 16, "FMatrix is 16-byte aligned");

inline constexpr FMatrix FMatrix::Identity(1.f, 0.f, 0.f, 0.f,
                                           0.f, 1.f, 0.f, 0.f,
                                           0.f, 0.f, 1.f, 0.f,
                                           0.f, 0.f, 0.f, 1.f);
