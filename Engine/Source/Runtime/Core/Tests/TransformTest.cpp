/*
 * Tests FTransform, which holds a rotation quaternion, a translation and a 3D scale as three
 * 16-byte SIMD vectors. The checks cover how it maps points (scale, then rotation, then
 * translation), the tolerances of NearlyEquals, and relative and reverse-relative transforms,
 * including degenerate scales and an unnormalised parent rotation. They also cover conversion to
 * and from scaled matrices, including mirroring and a zero axis. Parent and Child are shared
 * non-uniform fixtures. Several checks require the unused fourth lane of the translation and scale
 * vectors to stay zero.
 */
#include "Math/Transform.h"
#include "Math/RotationMatrix.h"
#include "Math/MathUtility.h"

#include <gtest/gtest.h>

namespace
{
    ::testing::AssertionResult VectorsNear(const FVector& A, const FVector& B, float Tolerance)
    {
        // Each axis is compared separately against the same absolute tolerance, so this is a
        // per-axis box test, not a distance test.
        if (FMath::Abs(A.X - B.X) <= Tolerance && FMath::Abs(A.Y - B.Y) <= Tolerance && FMath::Abs(A.Z - B.Z) <= Tolerance)
        {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "(" << A.X << ", " << A.Y << ", " << A.Z << ") vs ("
            << B.X << ", " << B.Y << ", " << B.Z << ")";
    }

    float FourthLane(__m128 V)
    {
        alignas(16) float L[4];
        // _mm_store_ps needs a 16-byte aligned destination, hence the alignas. Lane 3 is the slot
        // after X, Y and Z.
        _mm_store_ps(L, V);
        return L[3];
    }

    // Parent's scale (2, 0.5, 3) is non-uniform, so composing through it is not exact in this
    // representation. Tests that need exact round trips build a uniform-scale copy instead.
    const FTransform Parent(FRotator(10.f, 70.f, -30.f).Quaternion(), FVector(5.f, -3.f, 2.f), FVector(2.f, 0.5f, 3.f));
    const FTransform Child(FRotator(-40.f, 15.f, 80.f).Quaternion(), FVector(-1.f, 4.f, 7.f), FVector(1.5f, 1.f, 0.25f));
}

TEST(Transform, LayoutAndIdentity)
{
    static_assert(sizeof(FTransform) == 48 && alignof(FTransform) == 16);
    EXPECT_EQ(FTransform::Identity.GetRotation(), FQuat(0.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(FTransform::Identity.GetTranslation(), FVector(0.f, 0.f, 0.f));
    EXPECT_EQ(FTransform::Identity.GetScale3D(), FVector(1.f, 1.f, 1.f));
    EXPECT_EQ(FourthLane(FTransform::Identity.Scale3D), 0.f);
    EXPECT_EQ(FourthLane(FTransform::Identity.Translation), 0.f);
}

TEST(Transform, MapsScaleThenRotationThenTranslation)
{
    // A quarter turn about Z, scale (2, 3, 4), translation (10, 0, 0).
    const float H = FMath::Sqrt(0.5f);
    const FTransform T(FQuat(0.f, 0.f, H, H), FVector(10.f, 0.f, 0.f), FVector(2.f, 3.f, 4.f));
    // Worked example: (1, 1, 1) is scaled to (2, 3, 4), the quarter turn maps (x, y) to (-y, x)
    // giving (-3, 2, 4), and the translation gives (7, 2, 4). TransformVector skips the
    // translation, so it stays at (-3, 2, 4).
    EXPECT_TRUE(VectorsNear(T.TransformPosition(FVector(1.f, 1.f, 1.f)), FVector(7.f, 2.f, 4.f), 1e-5f));
    EXPECT_TRUE(VectorsNear(T.TransformVector(FVector(1.f, 1.f, 1.f)), FVector(-3.f, 2.f, 4.f), 1e-5f));
    // The matrix of the transform maps points the same way.
    const FVector P(0.3f, -2.f, 1.5f);
    EXPECT_TRUE(VectorsNear(Child.ToScaledMatrix().TransformPosition(P), Child.TransformPosition(P), 1e-4f));
}

TEST(Transform, NearlyEquals)
{
    // A tolerance that is exact in binary, so that "exactly the tolerance" is exact.
    const float T = 0.25f;
    FTransform Negated = Child;
    // Negating all four lanes gives -q, which is the same rotation stored differently.
    Negated.Rotation = _mm_sub_ps(_mm_setzero_ps(), Child.Rotation);

    const FTransform Base(FQuat(0.f, 0.f, 0.f, 1.f), FVector(0.f, 0.f, 0.f), FVector(1.f, 1.f, 1.f));
    struct FCase { const char* Name; FTransform Other; bool bExpected; };
    // Base is the identity and T is 0.25. An offset of exactly T passes, so the translation check
    // is inclusive. For scale, one lane off by T passes but two lanes each off by T fail, so scale
    // is not judged lane by lane.
    const FCase Cases[] = {
        { "same", Base, true },
        { "translation off by exactly the tolerance", FTransform(FQuat(0.f, 0.f, 0.f, 1.f), FVector(0.f, T, 0.f)), true },
        { "translation off by twice the tolerance", FTransform(FQuat(0.f, 0.f, 0.f, 1.f), FVector(0.f, 0.f, 2.f * T)), false },
        { "scale off by the tolerance in one lane", FTransform(FQuat(0.f, 0.f, 0.f, 1.f), FVector(0.f), FVector(1.f, 1.f, 1.f + T)), true },
        { "scale off by (t, t, 0)", FTransform(FQuat(0.f, 0.f, 0.f, 1.f), FVector(0.f), FVector(1.f + T, 1.f + T, 1.f)), false },
        { "rotation off", FTransform(FRotator(0.f, 90.f, 0.f).Quaternion(), FVector(0.f)), false },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(Base.NearlyEquals(C.Other, T), C.bExpected) << C.Name;
    }
    // A quaternion and its negation are the same rotation.
    EXPECT_TRUE(Child.NearlyEquals(Negated, 1e-4f));
    EXPECT_FALSE(Child.NearlyEquals(Parent, 1e-4f));
}

TEST(Transform, RelativeTransformComposesBack)
{
    // Child relative to Parent, applied and then Parent, gives Child again.
    const FTransform Relative = Child.GetRelativeTransform(Parent);
    // The points include the origin, so the translation part of the composition is tested on its
    // own.
    const FVector Points[] = { FVector(0.f, 0.f, 0.f), FVector(1.f, 2.f, 3.f), FVector(-4.f, 0.5f, 1.f) };
    // Uniform-scale parent so that the composition is exact in this representation.
    const FTransform UniformParent(FRotator(10.f, 70.f, -30.f).Quaternion(), FVector(5.f, -3.f, 2.f), FVector(2.f, 2.f, 2.f));
    const FTransform RelativeToUniform = Child.GetRelativeTransform(UniformParent);
    for (const FVector& P : Points)
    {
        // The relative transform is applied first and the parent second, mirroring Child =
        // Relative then Parent.
        EXPECT_TRUE(VectorsNear(UniformParent.TransformPosition(RelativeToUniform.TransformPosition(P)), Child.TransformPosition(P), 1e-4f));
    }
    // Relative to the identity: the transform itself.
    EXPECT_TRUE(Child.GetRelativeTransform(FTransform::Identity).NearlyEquals(Child, 1e-5f));
    // The in-place form gives the same result for a well-formed parent.
    FTransform InPlace = Child;
    // The expected value is Relative, which was computed against the non-uniform Parent. This
    // checks only that the two forms agree, not that they compose back.
    InPlace.MakeRelativeTo(Parent);
    EXPECT_TRUE(InPlace.NearlyEquals(Relative, 1e-5f));
    // Relative operations must leave the fourth lanes at zero.
    EXPECT_EQ(FourthLane(Relative.Translation), 0.f);
    EXPECT_EQ(FourthLane(Relative.Scale3D), 0.f);
}

TEST(Transform, RelativeToUnnormalisedRotationIsIdentity)
{
    // Squared length 1.02: beyond the 0.01 allowance.
    const float K = FMath::Sqrt(1.02f);
    const FTransform Skewed(FQuat(0.f, 0.f, 0.f, K), FVector(1.f, 2.f, 3.f));
    // Beyond the allowance the fallback is the full identity: translation and scale are reset too,
    // not just the rotation.
    const FTransform Result = Child.GetRelativeTransform(Skewed);
    EXPECT_EQ(Result.GetRotation(), FQuat(0.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(Result.GetTranslation(), FVector(0.f, 0.f, 0.f));
    EXPECT_EQ(Result.GetScale3D(), FVector(1.f, 1.f, 1.f));
    // Within the allowance the relative transform is computed.
    const FTransform Slight(FQuat(0.f, 0.f, 0.f, FMath::Sqrt(1.005f)), FVector(1.f, 2.f, 3.f));
    // Squared length 1.005 is within the allowance. The expected translation is (-1, 4, 7) minus
    // (1, 2, 3), which is (-2, 2, 4); the wide tolerance absorbs the slightly long quaternion.
    EXPECT_TRUE(VectorsNear(Child.GetRelativeTransform(Slight).GetTranslation(), FVector(-2.f, 2.f, 4.f), 3e-2f));
}

TEST(Transform, ZeroAndTinyScales)
{
    const FTransform A(FQuat(0.f, 0.f, 0.f, 1.f), FVector(4.f, 6.f, 8.f), FVector(3.f, 3.f, 3.f));

    // Relative transform: scales at or below 1e-8 count as zero.
    const FTransform Flat(FQuat(0.f, 0.f, 0.f, 1.f), FVector(0.f), FVector(2.f, 1e-9f, 0.f));
    // Worked example: X scale is 3 / 2 = 1.5 and X translation is 4 / 2 = 2. A Y scale of 1e-9 and
    // a Z scale of 0 both fall under the 1e-8 cutoff, so those axes come out 0.
    const FTransform R = A.GetRelativeTransform(Flat);
    EXPECT_TRUE(VectorsNear(R.GetScale3D(), FVector(1.5f, 0.f, 0.f), 1e-6f));
    EXPECT_TRUE(VectorsNear(R.GetTranslation(), FVector(2.f, 0.f, 0.f), 1e-6f));

    // In place and reverse: only exact zeros count; 1e-9 inverts to about 1e9.
    FTransform InPlace = A;
    InPlace.MakeRelativeTo(Flat);
    EXPECT_EQ(InPlace.GetScale3D().Z, 0.f);
    // The tolerance is relative because floats near 3e9 are spaced hundreds apart. The value is 3
    // / 1e-9.
    EXPECT_NEAR(InPlace.GetScale3D().Y, 3e9f, 3e9f * 1e-5f);
    EXPECT_NEAR(InPlace.GetTranslation().Y, 6e9f, 6e9f * 1e-5f);
    EXPECT_EQ(InPlace.GetTranslation().Z, 0.f);

    // The reverse form treats the scale like MakeRelativeTo: 3 / 2 in X, 3 / 1e-9 in Y, and 0 only
    // for the exact zero in Z.
    const FTransform Reverse = Flat.GetReverseRelativeTransform(A);
    EXPECT_EQ(Reverse.GetScale3D().Z, 0.f);
    EXPECT_NEAR(Reverse.GetScale3D().Y, 3e9f, 3e9f * 1e-5f);
    EXPECT_NEAR(Reverse.GetScale3D().X, 1.5f, 1e-6f);
}

TEST(Transform, ReverseRelativeTransform)
{
    // The inverse of A followed by B: B composed with A's inverse maps A's images to B's.
    const FTransform A(FRotator(20.f, -50.f, 10.f).Quaternion(), FVector(1.f, 2.f, 3.f), FVector(2.f, 2.f, 2.f));
    const FTransform B(FRotator(-5.f, 30.f, 60.f).Quaternion(), FVector(-4.f, 0.f, 9.f), FVector(0.5f, 0.5f, 0.5f));
    const FTransform R = A.GetReverseRelativeTransform(B);
    const FVector Points[] = { FVector(0.f, 0.f, 0.f), FVector(1.f, -1.f, 2.f) };
    for (const FVector& P : Points)
    {
        // R applied after A must land where B does, which is what "B composed with A's inverse"
        // means.
        EXPECT_TRUE(VectorsNear(R.TransformPosition(A.TransformPosition(P)), B.TransformPosition(P), 1e-4f));
    }
    EXPECT_EQ(FourthLane(R.Translation), 0.f);
    // With itself: the identity.
    EXPECT_TRUE(A.GetReverseRelativeTransform(A).NearlyEquals(FTransform::Identity, 1e-5f));
}

TEST(Transform, MatrixRoundTrip)
{
    // The last case has pitch 89, close to vertical, and scales from 0.1 to 10, which stresses the
    // extraction.
    const FTransform Cases[] = { Parent, Child, FTransform::Identity,
        FTransform(FRotator(89.f, -179.f, 45.f).Quaternion(), FVector(100.f, -200.f, 0.5f), FVector(0.1f, 10.f, 1.f)) };
    for (const FTransform& T : Cases)
    {
        const FMatrix M = T.ToScaledMatrix();
        // The last column holds (0, 0, 0, 1) and the translation sits in the fourth row. That is
        // why M[3][0] = 7 becomes translation X below.
        EXPECT_EQ(M.M[0][3], 0.f);
        EXPECT_EQ(M.M[3][3], 1.f);
        FTransform Back;
        Back.SetFromMatrix(M);
        EXPECT_TRUE(Back.NearlyEquals(T, 1e-4f));
        // The constructor taking a matrix must agree with SetFromMatrix.
        EXPECT_TRUE(FTransform(M).NearlyEquals(T, 1e-4f));
    }
}

TEST(Transform, FromMirroringMatrixPutsMirrorOnX)
{
    // Mirror Y: determinant -1.
    FMatrix MirrorY = FMatrix::Identity;
    // Determinant -1 cannot come from positive scales and a rotation. The conversion puts -1 on
    // the X scale and adds a half turn about Z. As a check, (x, y, z) becomes (-x, y, z) and then
    // (x, -y, z), which matches the mirror.
    MirrorY.M[1][1] = -1.f;
    MirrorY.M[3][0] = 7.f;
    const FTransform T(MirrorY);
    EXPECT_EQ(T.GetScale3D(), FVector(-1.f, 1.f, 1.f));
    EXPECT_EQ(T.GetTranslation(), FVector(7.f, 0.f, 0.f));
    // A half turn about Z, either sign.
    const FQuat Q = T.GetRotation();
    // q and -q are the same rotation, so only the magnitude of Z is checked.
    EXPECT_NEAR(FMath::Abs(Q.Z), 1.f, 1e-6f);
    EXPECT_NEAR(Q.X, 0.f, 1e-6f);
    EXPECT_NEAR(Q.Y, 0.f, 1e-6f);
    EXPECT_NEAR(Q.W, 0.f, 1e-6f);
    // It still maps points as the matrix does.
    const FVector P(1.f, 2.f, 3.f);
    EXPECT_TRUE(VectorsNear(T.TransformPosition(P), MirrorY.TransformPosition(P), 1e-5f));
}

TEST(Transform, FromMatrixWithZeroAxis)
{
    FMatrix M = FRotatorMatrix(FRotator(30.f, 45.f, 60.f));
    // Zeroing the third row removes the Z axis, so the Z scale must come out 0. The remaining axes
    // keep a scale of 1.
    M.M[2][0] = M.M[2][1] = M.M[2][2] = 0.f;
    const FTransform T(M);
    EXPECT_EQ(T.GetScale3D().Z, 0.f);
    EXPECT_NEAR(T.GetScale3D().X, 1.f, 1e-6f);
    // With an axis missing, the rotation comes back as identity rather than the rotator's
    // 30/45/60.
    EXPECT_EQ(T.GetRotation(), FQuat(0.f, 0.f, 0.f, 1.f));
}
