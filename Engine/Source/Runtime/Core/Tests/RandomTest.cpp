/*
 * Tests FMath's seeded random helpers and several geometry helpers against fixed or hand-computed
 * values. Every random test first reseeds with RandInit, so the sequence is the same on every run.
 * The bounding-box test reseeds twice and replays three FRand draws, so it depends on
 * RandomPointInBoundingBox consuming that same stream. The geometry cases include degenerate
 * inputs: zero-length and zero-size shapes, parallel and skew segments, collinear points and a
 * zero normal.
 */
#include <gtest/gtest.h>

#include "Math/MathUtility.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/Box.h"
#include "Containers/Array.h"

#include <cmath>

TEST(RandomHelpers, RandHasFifteenBitRange)
{
    FMath::RandInit(1);
    // The classic 15-bit sequence from seed 1.
    const int32 Expected[] = { 41, 18467, 6334, 26500, 19169 };
    for (int32 E : Expected)
    {
        EXPECT_EQ(FMath::Rand(), E);
    }

    // Over 200000 draws, every value must lie in 0..32767, and both the lowest 16 and the highest
    // 16 values must appear, so the whole 15-bit range is reached.
    bool bSawLow = false;
    bool bSawHigh = false;
    for (int32 I = 0; I < 200000; ++I)
    {
        const int32 R = FMath::Rand();
        ASSERT_GE(R, 0);
        ASSERT_LE(R, 32767);
        bSawLow |= R < 16;
        bSawHigh |= R > 32767 - 16;
    }
    EXPECT_TRUE(bSawLow);
    EXPECT_TRUE(bSawHigh);

    // 32767 / 32767 is exactly 1 in single precision.
    EXPECT_EQ(32767.f * 3.0518509e-5f, 1.f);
}

TEST(RandomHelpers, RandRangeCoversBothEnds)
{
    FMath::RandInit(7);
    bool bSeen[4] = {};
    for (int32 I = 0; I < 1000; ++I)
    {
        // Both ends are inclusive: 1000 draws from 3..6 must hit all four values.
        const int32 R = FMath::RandRange(3, 6);
        ASSERT_GE(R, 3);
        ASSERT_LE(R, 6);
        bSeen[R - 3] = true;
    }
    EXPECT_TRUE(bSeen[0] && bSeen[1] && bSeen[2] && bSeen[3]);
    // An inverted range (5, 2) is expected to return its first bound, 5.
    EXPECT_EQ(FMath::RandRange(5, 2), 5);
}

TEST(RandomHelpers, RandomPointInBoundingBox)
{
    FBox Point(FVector(1.f, 2.f, 3.f), FVector(1.f, 2.f, 3.f));
    // A zero-size box can only yield its single corner.
    EXPECT_EQ(FMath::RandomPointInBoundingBox(Point), FVector(1.f, 2.f, 3.f));

    // Draws go to Z, then Y, then X.
    FMath::RandInit(99);
    const float RZ = FMath::FRand();
    const float RY = FMath::FRand();
    const float RX = FMath::FRand();
    // Reseeding with 99 replays the same three draws, so each coordinate is predictable: Min plus
    // draw times extent. For Y that is 10 + RY * (20 - 10).
    FMath::RandInit(99);
    const FBox Box(FVector(0.f, 10.f, -4.f), FVector(2.f, 20.f, 4.f));
    const FVector P = FMath::RandomPointInBoundingBox(Box);
    EXPECT_FLOAT_EQ(P.X, 0.f + RX * 2.f);
    EXPECT_FLOAT_EQ(P.Y, 10.f + RY * 10.f);
    EXPECT_FLOAT_EQ(P.Z, -4.f + RZ * 8.f);
}

TEST(RandomHelpers, RandomUnitVectorInCone)
{
    const FVector Dir(0.f, 3.f, 4.f);
    // A zero half-angle gives exactly the normalised direction, (0, 0.6, 0.8) for (0, 3, 4).
    EXPECT_EQ(FMath::RandomUnitVectorInCone(Dir, 0.f), Dir.GetSafeNormal());

    FMath::RandInit(3);
    const FVector Unit = Dir.GetSafeNormal();
    const float HalfAngles[] = { 0.1f, 0.7f, 2.5f };
    for (float HalfAngle : HalfAngles)
    {
        for (int32 I = 0; I < 500; ++I)
        {
            const FVector V = FMath::RandomUnitVectorInCone(Dir, HalfAngle);
            ASSERT_NEAR(V.Size(), 1.f, 1e-4f);
            // Rounding can push the dot product just past ±1, where acos returns NaN and the
            // comparison would fail. The clamp prevents that.
            const float Angle = std::acos(FMath::Clamp(V | Unit, -1.f, 1.f));
            ASSERT_LT(Angle, HalfAngle + 1e-3f) << HalfAngle;
        }
    }
    // A zero direction yields the zero vector rather than a normalised one.
    EXPECT_EQ(FMath::RandomUnitVectorInCone(FVector(0.f, 0.f, 0.f), 0.5f), FVector(0.f, 0.f, 0.f));
}

TEST(GeometryHelpers, NearestPointAndDistanceToSegment)
{
    struct FCase { FVector2D Point; FVector2D Expected; };
    const FCase Cases[] = {
        { FVector2D(5.f, 5.f), FVector2D(5.f, 0.f) },
        { FVector2D(-3.f, 1.f), FVector2D(0.f, 0.f) },
        { FVector2D(12.f, 4.f), FVector2D(10.f, 0.f) },
    };
    for (const FCase& C : Cases)
    {
        // (-3, 1) projects before the start and clamps to (0, 0). (12, 4) lies past the end and
        // clamps to (10, 0).
        EXPECT_EQ(FMath::NearestPointOnSegment2D(C.Point, FVector2D(0.f, 0.f), FVector2D(10.f, 0.f)), C.Expected) << C.Point.X;
    }
    // A degenerate segment gives its start.
    EXPECT_EQ(FMath::NearestPointOnSegment2D(FVector2D(4.f, 4.f), FVector2D(1.f, 1.f), FVector2D(1.f, 1.f)), FVector2D(1.f, 1.f));

    EXPECT_FLOAT_EQ(FMath::DistanceToSegment(FVector(0.f, 0.f, 5.f), FVector(-1.f, 0.f, 0.f), FVector(1.f, 0.f, 0.f)), 5.f);
    EXPECT_FLOAT_EQ(FMath::DistanceToSegmentSquared(FVector(0.f, 0.f, 5.f), FVector(-1.f, 0.f, 0.f), FVector(1.f, 0.f, 0.f)), 25.f);
    // (4, 0, 3) lies beyond the end (1, 0, 0), so the distance is measured to that end: 3² + 3² =
    // 18.
    EXPECT_FLOAT_EQ(FMath::DistanceToSegmentSquared(FVector(4.f, 0.f, 3.f), FVector(-1.f, 0.f, 0.f), FVector(1.f, 0.f, 0.f)), 18.f);
}

TEST(GeometryHelpers, ClosestPointsBetweenSegments)
{
    FVector P1;
    FVector P2;
    FMath::ClosestPointsBetweenSegments(FVector(-1.f, 0.f, 0.f), FVector(1.f, 0.f, 0.f), FVector(0.f, -1.f, 0.f), FVector(0.f, 1.f, 0.f), P1, P2);
    EXPECT_TRUE(P1.Equals(FVector(0.f, 0.f, 0.f)));
    EXPECT_TRUE(P2.Equals(FVector(0.f, 0.f, 0.f)));

    // Skew segments one unit apart in Z.
    FMath::ClosestPointsBetweenSegments(FVector(-1.f, 0.f, 0.f), FVector(3.f, 0.f, 0.f), FVector(2.f, -1.f, 1.f), FVector(2.f, 1.f, 1.f), P1, P2);
    // The second segment crosses x = 2 at y = 0, so the closest pair lies directly above (2, 0,
    // 0).
    EXPECT_TRUE(P1.Equals(FVector(2.f, 0.f, 0.f)));
    EXPECT_TRUE(P2.Equals(FVector(2.f, 0.f, 1.f)));

    // Parallel overlap: the first start and its projection onto the second.
    FMath::ClosestPointsBetweenSegments(FVector(0.f, 0.f, 0.f), FVector(4.f, 0.f, 0.f), FVector(-2.f, 1.f, 0.f), FVector(6.f, 1.f, 0.f), P1, P2);
    EXPECT_TRUE(P1.Equals(FVector(0.f, 0.f, 0.f)));
    EXPECT_TRUE(P2.Equals(FVector(0.f, 1.f, 0.f)));

    // Ends clamp: the second segment lies beyond the first's end.
    FMath::ClosestPointsBetweenSegments(FVector(0.f, 0.f, 0.f), FVector(1.f, 0.f, 0.f), FVector(3.f, -1.f, 0.f), FVector(3.f, 1.f, 0.f), P1, P2);
    EXPECT_TRUE(P1.Equals(FVector(1.f, 0.f, 0.f)));
    EXPECT_TRUE(P2.Equals(FVector(3.f, 0.f, 0.f)));
}

TEST(GeometryHelpers, PointsAreCoplanar)
{
    TArray<FVector> Points;
    Points.Add(FVector(0.f, 0.f, 0.f));
    Points.Add(FVector(1.f, 0.f, 0.f));
    Points.Add(FVector(1.f, 1.f, 0.f));
    // The first three points span z = 0. The fourth point at z = 0.01 fails a 0.001 tolerance but
    // passes 0.1.
    EXPECT_TRUE(FMath::PointsAreCoplanar(Points, 0.f));
    Points.Add(FVector(0.f, 1.f, 0.01f));
    EXPECT_FALSE(FMath::PointsAreCoplanar(Points, 0.001f));
    EXPECT_TRUE(FMath::PointsAreCoplanar(Points, 0.1f));

    // Collinear first points give no plane: every set passes.
    TArray<FVector> Collinear;
    Collinear.Add(FVector(0.f, 0.f, 0.f));
    Collinear.Add(FVector(1.f, 0.f, 0.f));
    Collinear.Add(FVector(2.f, 0.f, 0.f));
    Collinear.Add(FVector(0.f, 0.f, 50.f));
    EXPECT_TRUE(FMath::PointsAreCoplanar(Collinear, 0.001f));
}

TEST(GeometryHelpers, ReflectAndRotate)
{
    // The normal (0, 2, 0) is not unit length. The result (1, 1, 0) shows it is normalised first;
    // used raw, it would give (1, 7, 0).
    EXPECT_TRUE(FMath::ReflectVector(FVector(1.f, -1.f, 0.f), FVector(0.f, 2.f, 0.f)).Equals(FVector(1.f, 1.f, 0.f)));
    // A zero normal leaves the vector unchanged.
    EXPECT_EQ(FMath::ReflectVector(FVector(1.f, -1.f, 0.f), FVector(0.f, 0.f, 0.f)), FVector(1.f, -1.f, 0.f));

    EXPECT_TRUE(FVector(1.f, 0.f, 0.f).RotateAngleAxis(90.f, FVector(0.f, 0.f, 1.f)).Equals(FVector(0.f, 1.f, 0.f)));
    EXPECT_TRUE(FVector(0.f, 1.f, 0.f).RotateAngleAxis(90.f, FVector(1.f, 0.f, 0.f)).Equals(FVector(0.f, 0.f, 1.f)));
    // A half turn about Y negates X and Z and keeps Y.
    EXPECT_TRUE(FVector(1.f, 2.f, 3.f).RotateAngleAxis(180.f, FVector(0.f, 1.f, 0.f)).Equals(FVector(-1.f, 2.f, -3.f)));
}
