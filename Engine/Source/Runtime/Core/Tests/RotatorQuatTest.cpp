/*
 * Checks the rotator and quaternion math against hand-worked values and against each other: axis
 * clamping and normalizing, the direction each of pitch, yaw and roll turns, agreement of Rotate
 * and Unrotate with the rotation matrix and the quaternion, the order a quaternion product applies
 * its operands, conversion back to a rotator including the pinned-pitch branches, the Euler vector
 * layout, RotationBetween and Slerp. The shared sample rotators and vectors drive the loops, and
 * NearVector turns a tolerance comparison into an assertion that prints both vectors when it
 * fails.
 */
#include "Math/Quat.h"
#include "Math/RotationMatrix.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Covers zero, negative pitch, yaw past 180 and 360, roll near 180 and pitch close to 90.
    const FRotator SampleRotators[] = {
        FRotator(0.f, 0.f, 0.f),   FRotator(30.f, 45.f, 60.f),   FRotator(-75.f, 170.f, -20.f),
        FRotator(10.f, -135.f, 179.f), FRotator(89.f, 300.f, 5.f), FRotator(-30.f, 0.f, 90.f),
    };
    const FVector SampleVectors[] = {
        FVector(1.f, 0.f, 0.f), FVector(0.f, 1.f, 0.f), FVector(0.f, 0.f, 1.f), FVector(3.f, -2.f, 7.5f),
    };

    ::testing::AssertionResult NearVector(const FVector& A, const FVector& B, float Tolerance)
    {
        if (A.Equals(B, Tolerance))
        {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "(" << A.X << ", " << A.Y << ", " << A.Z << ") vs ("
                                             << B.X << ", " << B.Y << ", " << B.Z << ")";
    }
}

TEST(RotatorQuat, ClampAndNormalizeAxis)
{
    struct FCase { float In; float Clamped; float Normalized; };
    // ClampAxis maps into [0, 360) and NormalizeAxis into (-180, 180]; e.g. 181 clamps to 181 and
    // normalizes to 181 - 360 = -179, -180 becomes 180 in both, and 725.5 - 720 gives 5.5.
    const FCase Cases[] = {
        { 0.f, 0.f, 0.f },       { 360.f, 0.f, 0.f },      { -90.f, 270.f, -90.f },
        { 180.f, 180.f, 180.f }, { -180.f, 180.f, 180.f }, { 181.f, 181.f, -179.f },
        { 540.f, 180.f, 180.f }, { -720.f, 0.f, 0.f },     { 725.5f, 5.5f, 5.5f },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FRotator::ClampAxis(C.In), C.Clamped) << C.In;
        EXPECT_EQ(FRotator::NormalizeAxis(C.In), C.Normalized) << C.In;
    }
}

TEST(RotatorQuat, AxisConvention)
{
    // Yaw turns X toward +Y and pitch turns it toward +Z.
    EXPECT_TRUE(NearVector(FRotator(0.f, 90.f, 0.f).ToDirection(), FVector(0.f, 1.f, 0.f), 1.e-6f));
    EXPECT_TRUE(NearVector(FRotator(90.f, 0.f, 0.f).ToDirection(), FVector(0.f, 0.f, 1.f), 1.e-6f));
    EXPECT_TRUE(NearVector(FRotator(0.f, 180.f, 0.f).ToDirection(), FVector(-1.f, 0.f, 0.f), 1.e-6f));

    // Roll R at zero pitch and yaw: Y -> (0, cos R, -sin R), Z -> (0, sin R, cos R).
    const FRotator Roll30(0.f, 0.f, 30.f);
    // Cos and sin of 30 degrees, about 0.866 and 0.5.
    const float C = std::cos(30.f * 3.14159265f / 180.f), S = std::sin(30.f * 3.14159265f / 180.f);
    EXPECT_TRUE(NearVector(Roll30.Rotate(FVector(0.f, 1.f, 0.f)), FVector(0.f, C, -S), 1.e-6f));
    EXPECT_TRUE(NearVector(Roll30.Rotate(FVector(0.f, 0.f, 1.f)), FVector(0.f, S, C), 1.e-6f));
    // Roll turns about X, so X itself is unchanged.
    EXPECT_TRUE(NearVector(Roll30.Rotate(FVector(1.f, 0.f, 0.f)), FVector(1.f, 0.f, 0.f), 1.e-6f));
}

TEST(RotatorQuat, RotateUnrotateAndTheRotationMatrixAgree)
{
    for (const FRotator& R : SampleRotators)
    {
        const FRotatorMatrix M(R);
        // The matrix's X row is the rotator's forward direction.
        EXPECT_TRUE(NearVector(M.GetAxisRow(EAxis::X), R.ToDirection(), 1.e-6f));
        const FQuat Q = R.Quaternion();
        // A rotator always yields a unit quaternion, up to rounding.
        EXPECT_NEAR(Q.SizeSquared(), 1.f, 1.e-5f);
        for (const FVector& V : SampleVectors)
        {
            const FVector Rotated = R.Rotate(V);
            EXPECT_TRUE(NearVector(R.Unrotate(Rotated), V, 1.e-4f)) << R.Pitch << " " << R.Yaw << " " << R.Roll;
            // A rotation keeps lengths.
            EXPECT_NEAR(Rotated.Size(), V.Size(), 1.e-4f);
            // Row-vector convention: V * M.
            const FVector ByMatrix = M.GetAxisRow(EAxis::X) * V.X + M.GetAxisRow(EAxis::Y) * V.Y + M.GetAxisRow(EAxis::Z) * V.Z;
            EXPECT_TRUE(NearVector(Rotated, ByMatrix, 1.e-5f));
            // The quaternion describes the same rotation.
            EXPECT_TRUE(NearVector(Q.RotateVector(V), Rotated, 1.e-4f)) << R.Pitch << " " << R.Yaw << " " << R.Roll;
            EXPECT_TRUE(NearVector(Q.UnrotateVector(Rotated), V, 1.e-4f));
        }
    }
}

TEST(RotatorQuat, ProductAppliesRightOperandFirst)
{
    const FQuat A = FRotator(0.f, 90.f, 0.f).Quaternion();
    const FQuat B = FRotator(90.f, 0.f, 0.f).Quaternion();
    const FVector V(1.f, 0.f, 0.f);
    // Pitch up first (X -> Z), yaw leaves Z alone.
    EXPECT_TRUE(NearVector((A * B).RotateVector(V), FVector(0.f, 0.f, 1.f), 1.e-5f));
    // Yaw first (X -> Y), pitch about Y leaves Y alone.
    EXPECT_TRUE(NearVector((B * A).RotateVector(V), FVector(0.f, 1.f, 0.f), 1.e-5f));
    for (const FVector& W : SampleVectors)
    {
        // The same order rule holds for every sample vector: A * B rotates by B, then by A.
        EXPECT_TRUE(NearVector((A * B).RotateVector(W), A.RotateVector(B.RotateVector(W)), 1.e-5f));
    }
}

TEST(RotatorQuat, QuaternionToRotatorRoundTrip)
{
    EXPECT_EQ(FQuat::Identity.ToRotator(), FRotator(0.f, 0.f, 0.f));

    struct FCase { FRotator In; FRotator Expected; };
    // Angles come back normalized into (-180, 180]: yaw 270 gives -90, 190 gives -170 and roll
    // -200 gives 160; pitch 89.9 is still below the pinned branch.
    const FCase Cases[] = {
        { FRotator(0.f, 270.f, 0.f), FRotator(0.f, -90.f, 0.f) },
        { FRotator(30.f, 45.f, 60.f), FRotator(30.f, 45.f, 60.f) },
        { FRotator(-75.f, 190.f, -200.f), FRotator(-75.f, -170.f, 160.f) },
        { FRotator(89.9f, 10.f, 20.f), FRotator(89.9f, 10.f, 20.f) },
        { FRotator(-89.9f, -10.f, 0.f), FRotator(-89.9f, -10.f, 0.f) },
        { FRotator(0.f, 0.f, 180.f), FRotator(0.f, 0.f, 180.f) },
    };
    for (const FCase& C : Cases)
    {
        const FRotator Out = C.In.Quaternion().ToRotator();
        // 0.02 degrees absorbs the rounding of the round trip.
        EXPECT_TRUE(Out.Equals(C.Expected, 0.02f)) << Out.Pitch << " " << Out.Yaw << " " << Out.Roll;
        // Building a rotator from a quaternion gives exactly the ToRotator result.
        EXPECT_TRUE(FRotator(C.In.Quaternion()).Equals(Out, 0.f));
    }
}

TEST(RotatorQuat, GimbalLockBranches)
{
    // At exactly +-90 pitch the pitch is pinned and the rotation still matches.
    const FRotator Locked[] = { FRotator(90.f, 30.f, 0.f), FRotator(-90.f, 30.f, 0.f), FRotator(90.f, -60.f, 40.f), FRotator(-90.f, 120.f, -15.f) };
    for (const FRotator& R : Locked)
    {
        const FQuat Q = R.Quaternion();
        const FRotator Out = Q.ToRotator();
        // The yaw and roll that come back may differ from R's, so the rotation is compared by its
        // effect on vectors instead.
        EXPECT_EQ(Out.Pitch, R.Pitch > 0.f ? 90.f : -90.f);
        for (const FVector& V : SampleVectors)
        {
            EXPECT_TRUE(NearVector(Out.Rotate(V), Q.RotateVector(V), 1.e-3f)) << R.Pitch << " " << R.Yaw << " " << R.Roll;
        }
    }

    // The threshold itself (Z * X - W * Y = 0.4999995) still takes the regular branch; the
    // next float above it is pinned.
    const float Threshold = 0.4999995f;
    // The constructor takes X, Y, Z, W, so X = Threshold, Z = 1 and Y = W = 0 make Z * X - W * Y
    // exactly Threshold.
    const float Regular = FQuat(Threshold, 0.f, 1.f, 0.f).ToRotator().Pitch;
    EXPECT_LT(Regular, 90.f);
    EXPECT_GT(Regular, 89.8f);
    EXPECT_EQ(FQuat(std::nextafter(Threshold, 1.f), 0.f, 1.f, 0.f).ToRotator().Pitch, 90.f);
    EXPECT_EQ(FQuat(-std::nextafter(Threshold, 1.f), 0.f, 1.f, 0.f).ToRotator().Pitch, -90.f);
    // The negative threshold is likewise not pinned.
    EXPECT_GT(FQuat(-Threshold, 0.f, 1.f, 0.f).ToRotator().Pitch, -90.f);
}

TEST(RotatorQuat, EulerVectors)
{
    const FRotator R(10.f, 20.f, 30.f);
    // The Euler vector holds roll, pitch, yaw: (10, 20, 30) becomes (30, 10, 20).
    EXPECT_EQ(R.ToEuler(), FVector(30.f, 10.f, 20.f));
    EXPECT_EQ(FRotator::FromEuler(FVector(30.f, 10.f, 20.f)), R);
    EXPECT_TRUE(FQuat::FromEuler(R.ToEuler()).Equals(R.Quaternion(), 0.f));
    EXPECT_TRUE(NearVector(R.Quaternion().ToEuler(), R.ToEuler(), 1.e-3f));
}

TEST(RotatorQuat, RotationBetween)
{
    const FVector X(1.f, 0.f, 0.f);
    EXPECT_EQ(FQuat::RotationBetween(X, X), FQuat::Identity);
    // X to -X is a half turn about Z.
    EXPECT_EQ(FQuat::RotationBetween(X, -X), FQuat(0.f, 0.f, 1.f, 0.f));
    // Opposite directions along Z build the axis from (1, 0, 0).
    EXPECT_EQ(FQuat::RotationBetween(FVector(0.f, 0.f, 1.f), FVector(0.f, 0.f, -1.f)), FQuat(1.f, 0.f, 0.f, 0.f));

    struct FCase { FVector A; FVector B; };
    const FCase Cases[] = {
        { FVector(1.f, 0.f, 0.f), FVector(0.f, 1.f, 0.f) },
        { FVector(1.f, 0.f, 0.f), FVector(-1.f, 1.f, 0.f) },   // obtuse
        { FVector(0.f, 0.f, 1.f), FVector(1.f, 1.f, -1.f) },   // obtuse, off-axis
        { FVector(1.f, 2.f, 3.f), FVector(-3.f, 1.f, 0.5f) },
        { FVector(0.f, 1.f, 0.f), FVector(0.01f, -1.f, 0.f) }, // almost opposite
    };
    for (const FCase& C : Cases)
    {
        const FVector A = C.A.GetSafeNormal();
        const FVector B = C.B.GetSafeNormal();
        const FQuat Q = FQuat::RotationBetween(A, B);
        EXPECT_NEAR(Q.SizeSquared(), 1.f, 1.e-4f);
        // A non-negative W keeps the turn at 180 degrees or less.
        EXPECT_GE(Q.W, 0.f);
        EXPECT_TRUE(NearVector(Q.RotateVector(A), B, 1.e-3f));
        // Shortest: the axis is perpendicular to both directions.
        EXPECT_NEAR(FVector(Q.X, Q.Y, Q.Z) | A, 0.f, 1.e-4f);
    }
}

TEST(RotatorQuat, Slerp)
{
    const FQuat Q1 = FRotator(0.f, 0.f, 0.f).Quaternion();
    const FQuat Q2 = FRotator(0.f, 90.f, 0.f).Quaternion();

    // The endpoints return the inputs themselves.
    EXPECT_TRUE(FQuat::Slerp(Q1, Q2, 0.f).Equals(Q1, 1.e-6f));
    EXPECT_TRUE(FQuat::Slerp(Q1, Q2, 1.f).Equals(Q2, 1.e-6f));
    EXPECT_TRUE(FQuat::Slerp(Q1, Q2, 0.5f).Equals(FRotator(0.f, 45.f, 0.f).Quaternion(), 1.e-5f));
    EXPECT_NEAR(FQuat::Slerp(Q1, Q2, 0.3f).SizeSquared(), 1.f, 1.e-5f);

    // A negative dot product goes the shorter way, to -Q2.
    const FQuat NegQ2 = Q2 * -1.f;
    EXPECT_TRUE(FQuat::Slerp(Q1, NegQ2, 1.f).Equals(Q2, 1.e-6f));
    EXPECT_TRUE(FQuat::Slerp(Q1, NegQ2, 0.5f).Equals(FRotator(0.f, 45.f, 0.f).Quaternion(), 1.e-5f));

    // Nearly equal inputs blend linearly; the midpoint is a little shorter than unit.
    const FQuat A = FRotator(0.f, 0.f, 0.f).Quaternion();
    const FQuat B = FRotator(0.f, 1.5f, 0.f).Quaternion();
    // Yaw 1.5 degrees keeps the dot product above 0.9999, which is the case checked here.
    ASSERT_GE(A | B, 0.9999f);
    const FQuat Mid = FQuat::Slerp(A, B, 0.5f);
    // The result is the plain component-wise average, not renormalized.
    EXPECT_EQ(Mid, FQuat(0.5f * A.X + 0.5f * B.X, 0.5f * A.Y + 0.5f * B.Y, 0.5f * A.Z + 0.5f * B.Z, 0.5f * A.W + 0.5f * B.W));
    EXPECT_LT(Mid.SizeSquared(), 1.f);
}
