// The out-of-line matrix operations: determinant and inverse, axis scales, conversions
// between rotation matrices, rotators and quaternions, and the rotation builders. The
// arithmetic follows a fixed order so that results are reproducible to the bit; every
// normalisation in the builders goes through FMath::InvSqrt.
#include "Math/Matrix.h"
#include "Math/RotationMatrix.h"
#include "Math/MathUtility.h"

namespace
{
    // Degrees to radians and back, with the single-precision constants the rotator code uses.
    FORCEINLINE float DegToRad(float Deg) { return Deg * 3.1415927f * 0.0055555557f; }
    // Multiplies by 180 and then by 1/pi, just as DegToRad multiplies by pi and then by 1/180;
    // folding either pair into one constant could change the last bit.
    FORCEINLINE float RadToDeg(float Rad) { return Rad * 180.f * 0.31830987f; }

    // The unit vector through FMath::InvSqrt; exactly unit vectors are kept bit for bit and
    // vectors below 1e-8 squared length become zero.
    FVector SafeNormal(const FVector& V)
    {
        const float SquareSum = V.X * V.X + V.Y * V.Y + V.Z * V.Z;
        // An exactly unit input is returned untouched, so normalising an axis twice never drifts.
        if (SquareSum == 1.f)
        {
            return V;
        }
        // Below 1e-8 squared length the result is zero, and a builder fed such an axis then
        // produces zero rows.
        if (SquareSum < SMALL_NUMBER)
        {
            return FVector(0.f, 0.f, 0.f);
        }
        // For (3,4,0) the sum is 25, Scale is about 0.2 and the result is (0.6, 0.8, 0).
        const float Scale = FMath::InvSqrt(SquareSum);
        return FVector(V.X * Scale, V.Y * Scale, V.Z * Scale);
    }

    // The helper direction for crossing: world up unless the primary axis is nearly vertical.
    FORCEINLINE FVector UpFor(const FVector& Primary)
    {
        // A nearly vertical primary axis would make its cross product with world up almost zero,
        // so X takes up's place; Primary (0,0,1) gets (1,0,0).
        return FMath::Abs(Primary.Z) < 0.9999f ? FVector(0.f, 0.f, 1.f) : FVector(1.f, 0.f, 0.f);
    }

    // The second direction of a two-axis builder, replaced by Up when it is parallel to the
    // primary axis.
    FORCEINLINE FVector SecondDirection(const FVector& Primary, const FVector& Second)
    {
        const FVector N = SafeNormal(Second);
        // True when the normalised second direction is parallel or opposite to Primary within
        // 1e-8; a zero Second normalises to zero, gives |0 - 1| = 1 and is returned as it is.
        if (FMath::Abs(FMath::Abs(Primary | N) - 1.f) < SMALL_NUMBER)
        {
            return UpFor(Primary);
        }
        return N;
    }

    FMatrix FromAxes(const FVector& X, const FVector& Y, const FVector& Z)
    {
        return FMatrix(X.X, X.Y, X.Z, 0.f,
                       Y.X, Y.Y, Y.Z, 0.f,
                       Z.X, Z.Y, Z.Z, 0.f,
                       0.f, 0.f, 0.f, 1.f);
    }
}

// Each vector becomes one row and InW the translation row; the fourth column is set to 0, 0, 0, 1
// whatever the inputs.
FMatrix::FMatrix(const FVector& InX, const FVector& InY, const FVector& InZ, const FVector& InW)
    : M{ { InX.X, InX.Y, InX.Z, 0.f }, { InY.X, InY.Y, InY.Z, 0.f }, { InZ.X, InZ.Y, InZ.Z, 0.f }, { InW.X, InW.Y, InW.Z, 1.f } }
{
}

// Row r of the result is row r of this matrix times Other, so with row vectors the product applies
// this matrix first and Other second.
FMatrix FMatrix::operator*(const FMatrix& Other) const
{
    FMatrix Result;
    for (int32 Row = 0; Row < 4; ++Row)
    {
        for (int32 Col = 0; Col < 4; ++Col)
        {
            Result.M[Row][Col] = M[Row][0] * Other.M[0][Col] + M[Row][1] * Other.M[1][Col]
                               + M[Row][2] * Other.M[2][Col] + M[Row][3] * Other.M[3][Col];
        }
    }
    return Result;
}

// Exact comparison of all sixteen entries; any NaN entry makes the matrices unequal.
bool FMatrix::operator==(const FMatrix& Other) const
{
    for (int32 Row = 0; Row < 4; ++Row)
    {
        for (int32 Col = 0; Col < 4; ++Col)
        {
            if (M[Row][Col] != Other.M[Row][Col])
            {
                return false;
            }
        }
    }
    return true;
}

bool FMatrix::Equals(const FMatrix& Other, float Tolerance) const
{
    for (int32 Row = 0; Row < 4; ++Row)
    {
        for (int32 Col = 0; Col < 4; ++Col)
        {
            if (!(FMath::Abs(M[Row][Col] - Other.M[Row][Col]) <= Tolerance))
            {
                return false;
            }
        }
    }
    return true;
}

// Row-vector convention: the result is V times rows 0 to 2 plus row 3; the fourth column is
// ignored, so there is no perspective divide.
FVector FMatrix::TransformPosition(const FVector& V) const
{
    return FVector(V.X * M[0][0] + V.Y * M[1][0] + V.Z * M[2][0] + M[3][0],
                   V.X * M[0][1] + V.Y * M[1][1] + V.Z * M[2][1] + M[3][1],
                   V.X * M[0][2] + V.Y * M[1][2] + V.Z * M[2][2] + M[3][2]);
}

FVector FMatrix::TransformVector(const FVector& V) const
{
    return FVector(V.X * M[0][0] + V.Y * M[1][0] + V.Z * M[2][0],
                   V.X * M[0][1] + V.Y * M[1][1] + V.Z * M[2][1],
                   V.X * M[0][2] + V.Y * M[1][2] + V.Z * M[2][2]);
}

FMatrix FMatrix::GetTransposed() const
{
    FMatrix Result;
    for (int32 Row = 0; Row < 4; ++Row)
    {
        for (int32 Col = 0; Col < 4; ++Col)
        {
            Result.M[Row][Col] = M[Col][Row];
        }
    }
    return Result;
}

float FMatrix::Determinant() const
{
    // Expansion along column 0 with the 2x2 minors of the lower rows.
    const float A = M[2][2] * M[3][3] - M[2][3] * M[3][2];
    const float B = M[1][2] * M[3][3] - M[1][3] * M[3][2];
    const float C = M[1][2] * M[2][3] - M[1][3] * M[2][2];
    const float D = M[0][2] * M[3][3] - M[0][3] * M[3][2];
    const float E = M[0][2] * M[2][3] - M[0][3] * M[2][2];
    const float F = M[0][2] * M[1][3] - M[0][3] * M[1][2];

    // Each bracket is a 3x3 minor built from column 1 and the column 2 and 3 minors above, and the
    // signs alternate down column 0.
    return M[0][0] * (M[1][1] * A - M[2][1] * B + M[3][1] * C)
         - M[1][0] * (M[0][1] * A - M[2][1] * D + M[3][1] * E)
         + M[2][0] * (M[0][1] * B - M[1][1] * D + M[3][1] * F)
         - M[3][0] * (M[0][1] * C - M[1][1] * E + M[2][1] * F);
}

FMatrix FMatrix::Inverse() const
{
    // When all nine entries of the upper 3x3 block are below 1e-8 in magnitude, Identity is
    // returned without computing the determinant.
    bool bBlockNearlyZero = true;
    for (int32 Row = 0; Row < 3 && bBlockNearlyZero; ++Row)
    {
        for (int32 Col = 0; Col < 3; ++Col)
        {
            if (!(FMath::Abs(M[Row][Col]) < SMALL_NUMBER))
            {
                bBlockNearlyZero = false;
                break;
            }
        }
    }
    if (bBlockNearlyZero)
    {
        return Identity;
    }

    const float Det = Determinant();
    // Only an exactly zero determinant returns Identity; a tiny non-zero one is still inverted.
    if (Det == 0.f)
    {
        return Identity;
    }

    // Adjugate from the 2x2 minors of rows 0-1 (S) and rows 2-3 (C), scaled by one reciprocal.
    const float S0 = M[0][0] * M[1][1] - M[1][0] * M[0][1];
    const float S1 = M[0][0] * M[1][2] - M[1][0] * M[0][2];
    const float S2 = M[0][0] * M[1][3] - M[1][0] * M[0][3];
    const float S3 = M[0][1] * M[1][2] - M[1][1] * M[0][2];
    const float S4 = M[0][1] * M[1][3] - M[1][1] * M[0][3];
    const float S5 = M[0][2] * M[1][3] - M[1][2] * M[0][3];

    const float C5 = M[2][2] * M[3][3] - M[3][2] * M[2][3];
    const float C4 = M[2][1] * M[3][3] - M[3][1] * M[2][3];
    const float C3 = M[2][1] * M[3][2] - M[3][1] * M[2][2];
    const float C2 = M[2][0] * M[3][3] - M[3][0] * M[2][3];
    const float C1 = M[2][0] * M[3][2] - M[3][0] * M[2][2];
    const float C0 = M[2][0] * M[3][1] - M[3][0] * M[2][1];

    const float RDet = 1.f / Det;
    FMatrix R;
    R.M[0][0] = ( M[1][1] * C5 - M[1][2] * C4 + M[1][3] * C3) * RDet;
    R.M[0][1] = (-M[0][1] * C5 + M[0][2] * C4 - M[0][3] * C3) * RDet;
    R.M[0][2] = ( M[3][1] * S5 - M[3][2] * S4 + M[3][3] * S3) * RDet;
    R.M[0][3] = (-M[2][1] * S5 + M[2][2] * S4 - M[2][3] * S3) * RDet;
    R.M[1][0] = (-M[1][0] * C5 + M[1][2] * C2 - M[1][3] * C1) * RDet;
    R.M[1][1] = ( M[0][0] * C5 - M[0][2] * C2 + M[0][3] * C1) * RDet;
    R.M[1][2] = (-M[3][0] * S5 + M[3][2] * S2 - M[3][3] * S1) * RDet;
    R.M[1][3] = ( M[2][0] * S5 - M[2][2] * S2 + M[2][3] * S1) * RDet;
    R.M[2][0] = ( M[1][0] * C4 - M[1][1] * C2 + M[1][3] * C0) * RDet;
    R.M[2][1] = (-M[0][0] * C4 + M[0][1] * C2 - M[0][3] * C0) * RDet;
    R.M[2][2] = ( M[3][0] * S4 - M[3][1] * S2 + M[3][3] * S0) * RDet;
    R.M[2][3] = (-M[2][0] * S4 + M[2][1] * S2 - M[2][3] * S0) * RDet;
    R.M[3][0] = (-M[1][0] * C3 + M[1][1] * C1 - M[1][2] * C0) * RDet;
    R.M[3][1] = ( M[0][0] * C3 - M[0][1] * C1 + M[0][2] * C0) * RDet;
    R.M[3][2] = (-M[3][0] * S3 + M[3][1] * S1 - M[3][2] * S0) * RDet;
    R.M[3][3] = ( M[2][0] * S3 - M[2][1] * S1 + M[2][2] * S0) * RDet;
    return R;
}

// Normalises rows 0 to 2 in place and returns their former lengths; a row whose squared length is
// at or below Tolerance stays unchanged and reports 0. A row (0,0,2) becomes (0,0,1) with scale 2.
FVector FMatrix::ExtractAxisScales(float Tolerance)
{
    float Scales[3];
    for (int32 Row = 0; Row < 3; ++Row)
    {
        const float SquareSum = M[Row][0] * M[Row][0] + M[Row][1] * M[Row][1] + M[Row][2] * M[Row][2];
        if (SquareSum > Tolerance)
        {
            const float Scale = FMath::Sqrt(SquareSum);
            const float RScale = 1.f / Scale;
            M[Row][0] *= RScale;
            M[Row][1] *= RScale;
            M[Row][2] *= RScale;
            Scales[Row] = Scale;
        }
        else
        {
            Scales[Row] = 0.f;
        }
    }
    return FVector(Scales[0], Scales[1], Scales[2]);
}

FVector FMatrix::GetAxisRow(EAxis::Type Axis) const
{
    switch (Axis)
    {
    case EAxis::X: return FVector(M[0][0], M[0][1], M[0][2]);
    case EAxis::Y: return FVector(M[1][0], M[1][1], M[1][2]);
    case EAxis::Z: return FVector(M[2][0], M[2][1], M[2][2]);
    default:       return FVector(0.f, 0.f, 0.f);
    }
}

// Pitch is the elevation of the X row above the XY plane and yaw is its heading; an X row of
// (0,1,0) gives pitch 0 and yaw 90.
FRotator FMatrix::ToRotator() const
{
    const FVector XAxis = GetAxisRow(EAxis::X);
    const FVector YAxis = GetAxisRow(EAxis::Y);
    const FVector ZAxis = GetAxisRow(EAxis::Z);

    FRotator Rot(RadToDeg(FMath::Atan2(XAxis.Z, FMath::Sqrt(XAxis.X * XAxis.X + XAxis.Y * XAxis.Y))),
                 RadToDeg(FMath::Atan2(XAxis.Y, XAxis.X)),
                 0.f);

    // The Y axis of the rotation without roll; the roll is the turn of the real Y and Z
    // axes about X relative to it.
    const FVector SYAxis = FRotatorMatrix(Rot).GetAxisRow(EAxis::Y);
    // Without roll, the real Y row equals SYAxis, the two dot products are 0 and 1, and atan2
    // gives 0.
    Rot.Roll = RadToDeg(FMath::Atan2(ZAxis | SYAxis, YAxis | SYAxis));
    return Rot;
}

FQuat FMatrix::ToQuat() const
{
    return FQuat(*this);
}

FQuat::FQuat(const FMatrix& Mat)
{
    const auto& M = Mat.M;

    // A (nearly) zero axis has no defined rotation.
    for (int32 Row = 0; Row < 3; ++Row)
    {
        // Any such row returns the identity before the trace is read.
        if (FMath::Abs(M[Row][0]) < KINDA_SMALL_NUMBER && FMath::Abs(M[Row][1]) < KINDA_SMALL_NUMBER
            && FMath::Abs(M[Row][2]) < KINDA_SMALL_NUMBER)
        {
            *this = FQuat(0.f, 0.f, 0.f, 1.f);
            return;
        }
    }

    const float Trace = M[0][0] + M[1][1] + M[2][2];
    // 1 / InvS is sqrt(Trace + 1), so W = sqrt(Trace + 1) / 2; the identity matrix has trace 3,
    // which gives W 1 and X, Y and Z 0.
    if (Trace > 0.f)
    {
        const float InvS = FMath::InvSqrt(Trace + 1.f);
        W = 0.5f * (1.f / InvS);
        const float S = 0.5f * InvS;
        X = (M[1][2] - M[2][1]) * S;
        Y = (M[2][0] - M[0][2]) * S;
        Z = (M[0][1] - M[1][0]) * S;
        return;
    }

    int32 I = 0;
    if (M[1][1] > M[0][0])
    {
        I = 1;
    }
    if (M[2][2] > M[I][I])
    {
        I = 2;
    }
    const int32 J = (I + 1) % 3;
    const int32 K = (J + 1) % 3;

    const float InvS = FMath::InvSqrt(M[I][I] - M[J][J] - M[K][K] + 1.f);
    float Q[3];
    Q[I] = 0.5f * (1.f / InvS);
    const float S = 0.5f * InvS;
    W = (M[J][K] - M[K][J]) * S;
    Q[J] = (M[I][J] + M[J][I]) * S;
    Q[K] = (M[I][K] + M[K][I]) * S;
    X = Q[0];
    Y = Q[1];
    Z = Q[2];
}

// Uses Q as given, without normalising; a unit Q gives a pure rotation with zero translation, and
// the identity quaternion gives the identity matrix.
FMatrix FMatrix::FromQuat(const FQuat& Q)
{
    const float X2 = Q.X + Q.X;
    const float Y2 = Q.Y + Q.Y;
    const float Z2 = Q.Z + Q.Z;
    const float XX = Q.X * X2;
    const float XY = Q.X * Y2;
    const float XZ = Q.X * Z2;
    const float YY = Q.Y * Y2;
    const float YZ = Q.Y * Z2;
    const float ZZ = Q.Z * Z2;
    const float WX = Q.W * X2;
    const float WY = Q.W * Y2;
    const float WZ = Q.W * Z2;

    return FMatrix(1.f - (YY + ZZ), XY + WZ, XZ - WY, 0.f,
                   XY - WZ, 1.f - (XX + ZZ), YZ + WX, 0.f,
                   XZ + WY, YZ - WX, 1.f - (XX + YY), 0.f,
                   0.f, 0.f, 0.f, 1.f);
}

// Y is the helper direction crossed with X, and Z = X ^ Y: an X of (1,0,0) gives Y (0,1,0) and Z
// (0,0,1), the identity rotation.
FMatrix FMatrix::FromX(const FVector& XAxis)
{
    const FVector X = SafeNormal(XAxis);
    const FVector Y = SafeNormal(UpFor(X) ^ X);
    // X and Y are unit and perpendicular here, so Z needs no normalising.
    const FVector Z = X ^ Y;
    return FromAxes(X, Y, Z);
}

FMatrix FMatrix::FromY(const FVector& YAxis)
{
    const FVector Y = SafeNormal(YAxis);
    const FVector Z = SafeNormal(UpFor(Y) ^ Y);
    const FVector X = Y ^ Z;
    return FromAxes(X, Y, Z);
}

// FromZ of (0,0,1) uses (1,0,0) as the helper and gives X (0,-1,0) and Y (1,0,0), still a
// right-handed set.
FMatrix FMatrix::FromZ(const FVector& ZAxis)
{
    const FVector Z = SafeNormal(ZAxis);
    const FVector X = SafeNormal(UpFor(Z) ^ Z);
    const FVector Y = Z ^ X;
    return FromAxes(X, Y, Z);
}

// The first axis is kept as given after normalising; the second only picks the plane and is
// rebuilt perpendicular. X (1,0,0) with Y (1,1,0) gives Z (0,0,1) and Y (0,1,0).
FMatrix FMatrix::FromXY(const FVector& XAxis, const FVector& YAxis)
{
    const FVector X = SafeNormal(XAxis);
    const FVector N = SecondDirection(X, YAxis);
    const FVector Z = SafeNormal(X ^ N);
    const FVector Y = Z ^ X;
    return FromAxes(X, Y, Z);
}

// The cross order in each two-axis builder keeps the result right-handed: here N ^ X gives Y and X
// ^ Y gives Z, so X (1,0,0) with Z (0,0,1) gives the identity.
FMatrix FMatrix::FromXZ(const FVector& XAxis, const FVector& ZAxis)
{
    const FVector X = SafeNormal(XAxis);
    const FVector N = SecondDirection(X, ZAxis);
    const FVector Y = SafeNormal(N ^ X);
    const FVector Z = X ^ Y;
    return FromAxes(X, Y, Z);
}

FMatrix FMatrix::FromYX(const FVector& YAxis, const FVector& XAxis)
{
    const FVector Y = SafeNormal(YAxis);
    const FVector N = SecondDirection(Y, XAxis);
    const FVector Z = SafeNormal(N ^ Y);
    const FVector X = Y ^ Z;
    return FromAxes(X, Y, Z);
}

FMatrix FMatrix::FromYZ(const FVector& YAxis, const FVector& ZAxis)
{
    const FVector Y = SafeNormal(YAxis);
    const FVector N = SecondDirection(Y, ZAxis);
    const FVector X = SafeNormal(Y ^ N);
    const FVector Z = X ^ Y;
    return FromAxes(X, Y, Z);
}

FMatrix FMatrix::FromZX(const FVector& ZAxis, const FVector& XAxis)
{
    const FVector Z = SafeNormal(ZAxis);
    const FVector N = SecondDirection(Z, XAxis);
    const FVector Y = SafeNormal(Z ^ N);
    const FVector X = Y ^ Z;
    return FromAxes(X, Y, Z);
}

FMatrix FMatrix::FromZY(const FVector& ZAxis, const FVector& YAxis)
{
    const FVector Z = SafeNormal(ZAxis);
    const FVector N = SecondDirection(Z, YAxis);
    const FVector X = SafeNormal(N ^ Z);
    const FVector Y = Z ^ X;
    return FromAxes(X, Y, Z);
}

// Rows are the rotated X, Y and Z axes; row 0 depends only on pitch and yaw, and roll turns rows 1
// and 2 about it. Yaw 90 alone gives a row 0 close to (0,1,0).
FRotatorMatrix::FRotatorMatrix(const FRotator& Rot)
{
    const float P = DegToRad(Rot.Pitch);
    const float Y = DegToRad(Rot.Yaw);
    const float R = DegToRad(Rot.Roll);
    const float SP = FMath::Sin(P), CP = FMath::Cos(P);
    const float SY = FMath::Sin(Y), CY = FMath::Cos(Y);
    const float SR = FMath::Sin(R), CR = FMath::Cos(R);

    M[0][0] = CP * CY;
    M[0][1] = CP * SY;
    M[0][2] = SP;
    M[0][3] = 0.f;

    M[1][0] = SR * SP * CY - CR * SY;
    M[1][1] = SR * SP * SY + CR * CY;
    M[1][2] = -SR * CP;
    M[1][3] = 0.f;

    M[2][0] = -(CR * SP * CY + SR * SY);
    M[2][1] = CY * SR - CR * SP * SY;
    M[2][2] = CR * CP;
    M[2][3] = 0.f;

    M[3][0] = 0.f;
    M[3][1] = 0.f;
    M[3][2] = 0.f;
    M[3][3] = 1.f;
}
