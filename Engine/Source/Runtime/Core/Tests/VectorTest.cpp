/*
 * Tests FVector and FVector2D. It covers cross (^) and dot (|) products, safe normalisation with
 * its squared-length threshold of 1e-8, Normalize leaving small vectors unchanged,
 * MakePerpendicularAxes for axis-aligned and arbitrary directions, and ToOrientationRotator, which
 * gives pitch and yaw with zero roll.
 */
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/Rotator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    // Raw bytes are compared, so +0 and -0 differ; it is used where a result must be
    // bit-identical, not just close.
    bool SameBits(const FVector& A, const FVector& B) { return std::memcmp(&A, &B, sizeof(FVector)) == 0; }
}

TEST(Vector, CrossProductIsRightHanded)
{
    const FVector X(1.f, 0.f, 0.f), Y(0.f, 1.f, 0.f), Z(0.f, 0.f, 1.f);
    EXPECT_EQ(X ^ Y, Z);
    EXPECT_EQ(Y ^ Z, X);
    EXPECT_EQ(Z ^ X, Y);
    EXPECT_EQ(Y ^ X, -Z);
    // The dot product here is 4 - 10 + 18, which is 12.
    EXPECT_EQ(FVector(1.f, 2.f, 3.f) | FVector(4.f, -5.f, 6.f), 12.f);
}

TEST(Vector, SafeNormal)
{
    // Unit-length inputs come back bit for bit (no approximate reciprocal applied).
    const FVector Units[] = { FVector(1.f, 0.f, 0.f), FVector(0.f, -1.f, 0.f), FVector(0.f, 0.f, 1.f) };
    for (const FVector& V : Units)
    {
        EXPECT_TRUE(SameBits(V.GetSafeNormal(), V));
    }

    // Below 1e-8 squared length: the zero vector.
    const FVector Tiny[] = { FVector(9.e-5f, 0.f, 0.f), FVector(5.e-5f, 5.e-5f, 5.e-5f), FVector(0.f) };
    // The squared lengths are 8.1e-9, 7.5e-9 and 0, all under 1e-8. By contrast, 2e-4 squared is
    // 4e-8, which passes.
    for (const FVector& V : Tiny)
    {
        EXPECT_TRUE(V.GetSafeNormal().IsZero()) << V.X << " " << V.Y << " " << V.Z;
    }

    // The length is 5, so the result is (3/5, 0, -4/5).
    const FVector N = FVector(3.f, 0.f, -4.f).GetSafeNormal();
    EXPECT_TRUE(N.Equals(FVector(0.6f, 0.f, -0.8f), 1.e-5f));
    EXPECT_NEAR(N.Size(), 1.f, 1.e-5f);

    // Just above the threshold still normalises.
    EXPECT_NEAR(FVector(2.e-4f, 0.f, 0.f).GetSafeNormal().X, 1.f, 1.e-5f);
}

TEST(Vector, NormalizeInPlace)
{
    FVector Tiny(1.e-5f, -1.e-5f, 0.f);
    const FVector Before = Tiny;
    // The squared length is 2e-10, below the threshold, so Normalize returns false and leaves
    // every bit unchanged.
    EXPECT_FALSE(Tiny.Normalize());
    EXPECT_TRUE(SameBits(Tiny, Before));

    FVector V(0.f, 10.f, 0.f);
    EXPECT_TRUE(V.Normalize());
    EXPECT_TRUE(V.Equals(FVector(0.f, 1.f, 0.f), 1.e-6f));

    FVector2D V2(0.f, -5.f);
    EXPECT_TRUE(V2.GetSafeNormal().Equals(FVector2D(0.f, -1.f), 1.e-6f));
    // The 2D threshold matches: 1e-5 squared is 1e-10, which gives zero.
    EXPECT_TRUE(FVector2D(1.e-5f, 0.f).GetSafeNormal().IsZero());
}

TEST(Vector, MakePerpendicularAxes)
{
    struct FCase { FVector N; FVector Axis1; FVector Axis2; };
    // In each case Axis1 ^ Axis2 equals -N; for example, X ^ (-Y) = -Z when N = Z. That is why the
    // sign of Axis2 flips between +Z and -Z.
    const FCase Cases[] = {
        { FVector(0.f, 0.f, 1.f), FVector(1.f, 0.f, 0.f), FVector(0.f, -1.f, 0.f) },
        { FVector(1.f, 0.f, 0.f), FVector(0.f, 0.f, 1.f), FVector(0.f, 1.f, 0.f) },
        { FVector(0.f, 0.f, -1.f), FVector(1.f, 0.f, 0.f), FVector(0.f, 1.f, 0.f) },
    };
    for (const FCase& C : Cases)
    {
        FVector A1, A2;
        C.N.MakePerpendicularAxes(A1, A2);
        EXPECT_TRUE(A1.Equals(C.Axis1, 1.e-6f)) << A1.X << " " << A1.Y << " " << A1.Z;
        EXPECT_TRUE(A2.Equals(C.Axis2, 1.e-6f)) << A2.X << " " << A2.Y << " " << A2.Z;
    }

    // Any unit direction: both axes unit length and the three mutually perpendicular.
    const FVector Directions[] = {
        FVector(1.f, 1.f, 1.f), FVector(-0.2f, 0.9f, 0.3f), FVector(0.1f, -0.1f, 0.99f), FVector(0.7f, 0.7f, -0.1f),
    };
    for (const FVector& D : Directions)
    {
        const FVector N = D.GetSafeNormal();
        FVector A1, A2;
        N.MakePerpendicularAxes(A1, A2);
        EXPECT_NEAR(A1.Size(), 1.f, 1.e-4f);
        EXPECT_NEAR(A2.Size(), 1.f, 1.e-4f);
        // The three dot products check mutual perpendicularity. The unit lengths above rule out a
        // degenerate zero axis passing these checks.
        EXPECT_NEAR(A1 | N, 0.f, 1.e-5f);
        EXPECT_NEAR(A2 | N, 0.f, 1.e-5f);
        EXPECT_NEAR(A1 | A2, 0.f, 1.e-5f);
    }
}

TEST(Vector, ToOrientationRotator)
{
    struct FCase { FVector V; FRotator Expected; };
    // The zero vector gives the zero rotator. For (1, 0, -1), pitch is atan2(-1, 1), which is -45.
    const FCase Cases[] = {
        { FVector(0.f), FRotator(0.f, 0.f, 0.f) },
        { FVector(5.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f) },
        { FVector(0.f, 2.f, 0.f), FRotator(0.f, 90.f, 0.f) },
        { FVector(-1.f, 0.f, 0.f), FRotator(0.f, 180.f, 0.f) },
        { FVector(0.f, -3.f, 0.f), FRotator(0.f, -90.f, 0.f) },
        { FVector(0.f, 0.f, 1.f), FRotator(90.f, 0.f, 0.f) },
        { FVector(1.f, 0.f, -1.f), FRotator(-45.f, 0.f, 0.f) },
        { FVector(1.f, 1.f, 0.f), FRotator(0.f, 45.f, 0.f) },
    };
    for (const FCase& C : Cases)
    {
        const FRotator R = C.V.ToOrientationRotator();
        EXPECT_NEAR(R.Pitch, C.Expected.Pitch, 1.e-4f) << C.V.X << " " << C.V.Y << " " << C.V.Z;
        EXPECT_NEAR(R.Yaw, C.Expected.Yaw, 1.e-4f) << C.V.X << " " << C.V.Y << " " << C.V.Z;
        // Roll must be exactly 0 for every case, since a direction carries no roll.
        EXPECT_EQ(R.Roll, 0.f);
    }

    // A rotator's direction leads back to its pitch and yaw.
    const FRotator Rotators[] = { FRotator(30.f, -120.f, 0.f), FRotator(-60.f, 170.f, 0.f), FRotator(89.f, 10.f, 0.f) };
    for (const FRotator& R : Rotators)
    {
        // A pitch of 89 lies next to the vertical, where yaw is least stable, and it must still
        // round-trip within 1e-3.
        const FRotator Back = R.ToDirection().ToOrientationRotator();
        EXPECT_TRUE(Back.Equals(R, 1.e-3f)) << R.Pitch << " " << R.Yaw;
    }
}
