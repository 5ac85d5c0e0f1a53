#include "Math/Matrix.h"
#include "Math/RotationMatrix.h"
#include "Math/MathUtility.h"

#include <gtest/gtest.h>

namespace
{
    ::testing::AssertionResult MatricesNear(const FMatrix& A, const FMatrix& B, float Tolerance)
    {
        for (int32 Row = 0; Row < 4; ++Row)
        {
            for (int32 Col = 0; Col < 4; ++Col)
            {
                if (!(FMath::Abs(A.M[Row][Col] - B.M[Row][Col]) <= Tolerance))
                {
                    return ::testing::AssertionFailure() << "element [" << Row << "][" << Col << "] is "
                        << A.M[Row][Col] << ", expected " << B.M[Row][Col];
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult VectorsNear(const FVector& A, const FVector& B, float Tolerance)
    {
        if (FMath::Abs(A.X - B.X) <= Tolerance && FMath::Abs(A.Y - B.Y) <= Tolerance && FMath::Abs(A.Z - B.Z) <= Tolerance)
        {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "(" << A.X << ", " << A.Y << ", " << A.Z << ") vs ("
            << B.X << ", " << B.Y << ", " << B.Z << ")";
    }

    // A rotation, a non-uniform scale and a translation, with a non-trivial last column so
    // that the full 4x4 inverse is exercised.
    const FMatrix General(2.f, 0.5f, -1.f, 0.1f,
                          0.f, 3.f, 1.f, 0.f,
                          1.f, -2.f, 4.f, 0.2f,
                          5.f, 6.f, -7.f, 1.f);
}

TEST(Matrix, LayoutAndIdentity)
{
    static_assert(sizeof(FMatrix) == 64 && alignof(FMatrix) == 16);
    const FMatrix M = FMatrix::Identity;
    for (int32 Row = 0; Row < 4; ++Row)
    {
        for (int32 Col = 0; Col < 4; ++Col)
        {
            EXPECT_EQ(M.M[Row][Col], Row == Col ? 1.f : 0.f);
        }
    }
}

TEST(Matrix, RowVectorConvention)
{
    // Rows are the axes and row 3 the origin: a point takes the origin, a direction does not.
    const FMatrix M(FVector(0.f, 1.f, 0.f), FVector(-1.f, 0.f, 0.f), FVector(0.f, 0.f, 2.f), FVector(10.f, 20.f, 30.f));
    EXPECT_EQ(M.TransformPosition(FVector(1.f, 2.f, 3.f)), FVector(8.f, 21.f, 36.f));
    EXPECT_EQ(M.TransformVector(FVector(1.f, 2.f, 3.f)), FVector(-2.f, 1.f, 6.f));

    // Products compose left to right: V * (A * B) = (V * A) * B.
    const FMatrix AB = M * General;
    const FVector P(0.5f, -1.5f, 2.f);
    EXPECT_TRUE(VectorsNear(AB.TransformPosition(P), General.TransformPosition(M.TransformPosition(P)), 1e-4f));
}

TEST(Matrix, Determinant)
{
    EXPECT_EQ(FMatrix::Identity.Determinant(), 1.f);
    // A row swap flips the sign; the value checks the expansion against a hand computation.
    const FMatrix Swapped(0.f, 1.f, 0.f, 0.f,
                          1.f, 0.f, 0.f, 0.f,
                          0.f, 0.f, 1.f, 0.f,
                          0.f, 0.f, 0.f, 1.f);
    EXPECT_EQ(Swapped.Determinant(), -1.f);
    const FMatrix Upper(2.f, 7.f, 1.f, 3.f,
                        0.f, 3.f, 5.f, 1.f,
                        0.f, 0.f, 4.f, 9.f,
                        0.f, 0.f, 0.f, 0.5f);
    EXPECT_EQ(Upper.Determinant(), 12.f);
    EXPECT_EQ(Upper.GetTransposed().Determinant(), 12.f);
    // det(A * B) = det(A) * det(B).
    EXPECT_NEAR((General * Upper).Determinant(), General.Determinant() * 12.f, 1e-2f);
}

TEST(Matrix, InverseOfRegularMatrices)
{
    const FMatrix Cases[] = {
        General,
        FRotatorMatrix(FRotator(30.f, 45.f, 60.f)),
        FMatrix(FVector(4.f, 0.f, 0.f), FVector(0.f, 0.25f, 0.f), FVector(0.f, 0.f, -2.f), FVector(1.f, 2.f, 3.f)),
    };
    for (const FMatrix& M : Cases)
    {
        EXPECT_TRUE(MatricesNear(M * M.Inverse(), FMatrix::Identity, 1e-5f));
        EXPECT_TRUE(MatricesNear(M.Inverse() * M, FMatrix::Identity, 1e-5f));
    }
    // A pure rotation inverts to its transpose.
    const FMatrix Rot = FRotatorMatrix(FRotator(-20.f, 110.f, 5.f));
    EXPECT_TRUE(MatricesNear(Rot.Inverse(), Rot.GetTransposed(), 1e-6f));
}

TEST(Matrix, InverseOfDegenerateMatricesIsIdentity)
{
    FMatrix Zero;
    for (auto& Row : Zero.M)
    {
        for (float& E : Row)
        {
            E = 0.f;
        }
    }
    // The 3x3 block below 1e-8 everywhere, even with a sizeable translation.
    FMatrix TinyBlock = Zero;
    TinyBlock.M[0][0] = 9e-9f;
    TinyBlock.M[1][1] = -9e-9f;
    TinyBlock.M[2][2] = 9e-9f;
    TinyBlock.M[3][0] = 100.f;
    TinyBlock.M[3][3] = 1.f;
    // A column of zeros: the determinant evaluates to exactly 0.
    FMatrix ZeroColumn = General;
    for (int32 Row = 0; Row < 4; ++Row)
    {
        ZeroColumn.M[Row][1] = 0.f;
    }
    // Two equal rows.
    FMatrix EqualRows = General;
    for (int32 Col = 0; Col < 4; ++Col)
    {
        EqualRows.M[2][Col] = EqualRows.M[0][Col];
    }

    const FMatrix Cases[] = { Zero, ZeroColumn, EqualRows };
    for (const FMatrix& M : Cases)
    {
        ASSERT_EQ(M.Determinant(), 0.f);
        EXPECT_EQ(M.Inverse(), FMatrix::Identity);
    }
    // The near-zero block is caught before the determinant, which is tiny but not 0 here.
    ASSERT_NE(TinyBlock.Determinant(), 0.f);
    EXPECT_EQ(TinyBlock.Inverse(), FMatrix::Identity);

    // A small but regular block is inverted, not replaced.
    FMatrix Small = FMatrix::Identity;
    Small.M[0][0] = Small.M[1][1] = Small.M[2][2] = 1e-3f;
    EXPECT_NEAR(Small.Inverse().M[0][0], 1000.f, 1e-2f);
}

TEST(Matrix, ExtractAxisScales)
{
    FMatrix M(FVector(3.f, 0.f, 4.f), FVector(0.f, 0.f, 0.f), FVector(0.f, -2.f, 0.f), FVector(7.f, 8.f, 9.f));
    M.M[0][3] = 0.25f;
    const FVector Scales = M.ExtractAxisScales(1e-8f);
    EXPECT_EQ(Scales, FVector(5.f, 0.f, 2.f));
    EXPECT_TRUE(VectorsNear(M.GetAxisRow(EAxis::X), FVector(0.6f, 0.f, 0.8f), 1e-7f));
    EXPECT_EQ(M.GetAxisRow(EAxis::Y), FVector(0.f, 0.f, 0.f));
    EXPECT_EQ(M.GetAxisRow(EAxis::Z), FVector(0.f, -1.f, 0.f));
    // Column 3 and row 3 untouched.
    EXPECT_EQ(M.M[0][3], 0.25f);
    EXPECT_EQ(M.GetOrigin(), FVector(7.f, 8.f, 9.f));

    // A row at or below the tolerance is left exactly as it was.
    FMatrix Tiny = FMatrix::Identity;
    Tiny.M[1][0] = 1e-5f;
    Tiny.M[1][1] = 0.f;
    EXPECT_EQ(Tiny.ExtractAxisScales(1e-8f).Y, 0.f);
    EXPECT_EQ(Tiny.M[1][0], 1e-5f);
}

TEST(Matrix, GetAxisRow)
{
    struct FCase { EAxis::Type Axis; FVector Expected; };
    const FCase Cases[] = {
        { EAxis::X, FVector(2.f, 0.5f, -1.f) },
        { EAxis::Y, FVector(0.f, 3.f, 1.f) },
        { EAxis::Z, FVector(1.f, -2.f, 4.f) },
        { EAxis::None, FVector(0.f, 0.f, 0.f) },
        { (EAxis::Type)7, FVector(0.f, 0.f, 0.f) },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(General.GetAxisRow(C.Axis), C.Expected) << (int)C.Axis;
    }
}

TEST(Matrix, RotatorMatrixFollowsTheAxisConvention)
{
    // Yaw turns X toward +Y, pitch lifts it toward +Z, roll turns Y toward -Z.
    EXPECT_TRUE(VectorsNear(FRotatorMatrix(FRotator(0.f, 90.f, 0.f)).GetAxisRow(EAxis::X), FVector(0.f, 1.f, 0.f), 1e-6f));
    EXPECT_TRUE(VectorsNear(FRotatorMatrix(FRotator(90.f, 0.f, 0.f)).GetAxisRow(EAxis::X), FVector(0.f, 0.f, 1.f), 1e-6f));
    const FRotatorMatrix Roll(FRotator(0.f, 0.f, 30.f));
    EXPECT_TRUE(VectorsNear(Roll.GetAxisRow(EAxis::Y), FVector(0.f, FMath::Cos(PI / 6.f), -0.5f), 1e-6f));
    EXPECT_TRUE(VectorsNear(Roll.GetAxisRow(EAxis::Z), FVector(0.f, 0.5f, FMath::Cos(PI / 6.f)), 1e-6f));
    EXPECT_EQ(Roll.GetOrigin(), FVector(0.f, 0.f, 0.f));
    EXPECT_EQ(Roll.M[3][3], 1.f);
}

TEST(Matrix, ToRotatorRoundTrips)
{
    const FRotator Cases[] = {
        FRotator(30.f, 45.f, 60.f),
        FRotator(0.f, 0.f, 0.f),
        FRotator(-80.f, -170.f, 120.f),
        FRotator(10.f, 179.f, -179.f),
    };
    for (const FRotator& R : Cases)
    {
        const FRotator Back = FRotatorMatrix(R).ToRotator();
        EXPECT_NEAR(Back.Pitch, R.Pitch, 1e-3f);
        EXPECT_NEAR(Back.Yaw, R.Yaw, 1e-3f);
        EXPECT_NEAR(Back.Roll, R.Roll, 1e-3f);
    }
    // Out-of-range angles come back in atan2's range, not normalised further.
    const FRotator Wrapped = FRotatorMatrix(FRotator(0.f, 270.f, 0.f)).ToRotator();
    EXPECT_NEAR(Wrapped.Yaw, -90.f, 1e-3f);
}

TEST(Matrix, QuaternionOfRotationMatrix)
{
    // Positive trace.
    EXPECT_EQ(FQuat(FMatrix::Identity), FQuat(0.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(FMatrix::Identity.ToQuat(), FQuat(0.f, 0.f, 0.f, 1.f));

    // Half turns take the diagonal branch with i = 2, 0 and 1.
    struct FCase { FMatrix M; FQuat Expected; };
    const FCase Cases[] = {
        { FMatrix(-1.f, 0.f, 0.f, 0.f, 0.f, -1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f), FQuat(0.f, 0.f, 1.f, 0.f) },
        { FMatrix(1.f, 0.f, 0.f, 0.f, 0.f, -1.f, 0.f, 0.f, 0.f, 0.f, -1.f, 0.f, 0.f, 0.f, 0.f, 1.f), FQuat(1.f, 0.f, 0.f, 0.f) },
        { FMatrix(-1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, -1.f, 0.f, 0.f, 0.f, 0.f, 1.f), FQuat(0.f, 1.f, 0.f, 0.f) },
    };
    for (const FCase& C : Cases)
    {
        const FQuat Q(C.M);
        EXPECT_TRUE(Q.Equals(C.Expected, 1e-3f)) << Q.X << " " << Q.Y << " " << Q.Z << " " << Q.W;
    }

    // Agreement with the rotator's own quaternion, up to sign, for both branches.
    const FRotator Rotators[] = { FRotator(30.f, 45.f, 60.f), FRotator(10.f, 170.f, -150.f), FRotator(-60.f, -100.f, 175.f) };
    for (const FRotator& R : Rotators)
    {
        const FQuat FromMatrix{ FRotatorMatrix(R) };
        const FQuat Direct = R.Quaternion();
        const float Sign = (FromMatrix | Direct) < 0.f ? -1.f : 1.f;
        EXPECT_TRUE(FromMatrix.Equals(Direct * Sign, 1e-3f));
        EXPECT_TRUE(MatricesNear(FMatrix::FromQuat(FromMatrix), FRotatorMatrix(R), 1e-3f));
    }

    // A (nearly) zero axis row gives the identity.
    FMatrix NoY = FRotatorMatrix(FRotator(30.f, 45.f, 60.f));
    NoY.M[1][0] = 9e-5f;
    NoY.M[1][1] = -9e-5f;
    NoY.M[1][2] = 0.f;
    EXPECT_EQ(FQuat(NoY), FQuat(0.f, 0.f, 0.f, 1.f));
}

TEST(Matrix, FromQuat)
{
    // A quarter turn about Z maps X to Y.
    const float H = FMath::Sqrt(0.5f);
    const FMatrix M = FMatrix::FromQuat(FQuat(0.f, 0.f, H, H));
    EXPECT_TRUE(MatricesNear(M, FMatrix(0.f, 1.f, 0.f, 0.f, -1.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f), 1e-6f));
    EXPECT_EQ(FMatrix::FromQuat(FQuat(0.f, 0.f, 0.f, 1.f)), FMatrix::Identity);
}

TEST(Matrix, SingleAxisBuilders)
{
    // The named axis follows the (normalised) direction and the result is orthonormal.
    const FVector Directions[] = { FVector(3.f, 4.f, 0.f), FVector(0.f, 0.f, 2.f), FVector(-1.f, 2.f, -3.f), FVector(0.f, 0.f, -1.f) };
    for (const FVector& D : Directions)
    {
        const FVector N = D.GetSafeNormal();
        struct FBuilt { FMatrix M; EAxis::Type Axis; };
        const FBuilt Built[] = { { FMatrix::FromX(D), EAxis::X }, { FMatrix::FromY(D), EAxis::Y }, { FMatrix::FromZ(D), EAxis::Z } };
        for (const FBuilt& B : Built)
        {
            EXPECT_TRUE(VectorsNear(B.M.GetAxisRow(B.Axis), N, 1e-5f));
            EXPECT_TRUE(MatricesNear(B.M * B.M.GetTransposed(), FMatrix::Identity, 1e-5f));
            EXPECT_NEAR(B.M.Determinant(), 1.f, 1e-5f);
        }
    }

    // A vertical X axis uses (1, 0, 0) as up.
    const FMatrix Vertical = FMatrix::FromX(FVector(0.f, 0.f, 1.f));
    EXPECT_EQ(Vertical.GetAxisRow(EAxis::Y), FVector(0.f, -1.f, 0.f));
    EXPECT_EQ(Vertical.GetAxisRow(EAxis::Z), FVector(1.f, 0.f, 0.f));
    // A level X axis keeps Z up.
    EXPECT_TRUE(VectorsNear(FMatrix::FromX(FVector(0.f, 5.f, 0.f)).GetAxisRow(EAxis::Z), FVector(0.f, 0.f, 1.f), 1e-6f));
}

TEST(Matrix, TwoAxisBuilders)
{
    const FVector A(1.f, 1.f, 0.2f);
    const FVector B(-0.3f, 1.f, 2.f);
    struct FCase { FMatrix M; EAxis::Type First; EAxis::Type Second; };
    const FCase Cases[] = {
        { FMatrix::FromXY(A, B), EAxis::X, EAxis::Y },
        { FMatrix::FromXZ(A, B), EAxis::X, EAxis::Z },
        { FMatrix::FromYX(A, B), EAxis::Y, EAxis::X },
        { FMatrix::FromYZ(A, B), EAxis::Y, EAxis::Z },
        { FMatrix::FromZX(A, B), EAxis::Z, EAxis::X },
        { FMatrix::FromZY(A, B), EAxis::Z, EAxis::Y },
    };
    const FVector PlaneNormal = (A ^ B).GetSafeNormal();
    for (const FCase& C : Cases)
    {
        // The first axis along A, the second in the plane of A and B on B's side, a proper rotation.
        EXPECT_TRUE(VectorsNear(C.M.GetAxisRow(C.First), A.GetSafeNormal(), 1e-5f)) << (int)C.First << (int)C.Second;
        EXPECT_NEAR(C.M.GetAxisRow(C.Second) | PlaneNormal, 0.f, 1e-5f) << (int)C.First << (int)C.Second;
        EXPECT_GT(C.M.GetAxisRow(C.Second) | B, 0.f) << (int)C.First << (int)C.Second;
        EXPECT_TRUE(MatricesNear(C.M * C.M.GetTransposed(), FMatrix::Identity, 1e-5f));
        EXPECT_NEAR(C.M.Determinant(), 1.f, 1e-5f);
    }
}

TEST(Matrix, TwoAxisBuildersWithDegenerateSecondDirection)
{
    // Parallel (or opposite) second direction: up takes its place, as FromX would.
    const FVector X(2.f, 0.f, 0.f);
    EXPECT_TRUE(MatricesNear(FMatrix::FromXY(X, FVector(5.f, 0.f, 0.f)), FMatrix::FromXY(X, FVector(0.f, 0.f, 1.f)), 1e-6f));
    EXPECT_TRUE(MatricesNear(FMatrix::FromXY(X, FVector(-5.f, 0.f, 0.f)), FMatrix::FromXY(X, FVector(0.f, 0.f, 1.f)), 1e-6f));
    EXPECT_NEAR(FMatrix::FromXY(X, X).Determinant(), 1.f, 1e-6f);

    // A zero second direction yields a degenerate matrix, not a made-up rotation.
    const FMatrix Degenerate = FMatrix::FromXY(X, FVector(0.f, 0.f, 0.f));
    EXPECT_EQ(Degenerate.GetAxisRow(EAxis::X), FVector(1.f, 0.f, 0.f));
    EXPECT_TRUE(Degenerate.GetAxisRow(EAxis::Z).IsZero());
    EXPECT_TRUE(Degenerate.GetAxisRow(EAxis::Y).IsZero());
    EXPECT_EQ(Degenerate.Determinant(), 0.f);
}
