/*
 * Checks the axis-aligned box and sphere built around point sets, and how boxes and box-sphere
 * bounds are carried through a transform. RowMatrix puts the images of the X, Y and Z axes in the
 * first three rows and the translation in the last, so a point P maps to P.X*X + P.Y*Y + P.Z*Z +
 * Origin. The expected results are worked out by hand from the transformed corners. The last test
 * ties FTransform to its scaled matrix, so both overloads of TransformBy must agree.
 */
#include "Math/Box.h"
#include "Math/BoxSphereBounds.h"
#include "Math/MathUtility.h"
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/Sphere.h"
#include "Math/Transform.h"

#include <gtest/gtest.h>

namespace
{
    // Compares each component within an absolute tolerance; callers widen it where rounded
    // trigonometric constants pile up error.
    void ExpectVector(const FVector& Actual, const FVector& Expected, float Tolerance = 1.e-5f)
    {
        EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
        EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
        EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
    }
}

TEST(Box, AroundPoints)
{
    // A null pointer with a zero count gives the invalid box, with Min and Max left at zero rather
    // than at extreme starting values.
    const FBox Empty(nullptr, 0);
    EXPECT_EQ(Empty.IsValid, 0);
    EXPECT_EQ(Empty.Min, FVector(0.f, 0.f, 0.f));
    EXPECT_EQ(Empty.Max, FVector(0.f, 0.f, 0.f));

    // A single point far from the origin must not be widened to include the origin.
    const FVector Single(5.f, 6.f, 7.f);
    const FBox One(&Single, 1);
    EXPECT_EQ(One.IsValid, 1);
    EXPECT_EQ(One.Min, Single);
    EXPECT_EQ(One.Max, Single);

    TArray<FVector> Points;
    Points.Add(FVector(1.f, -2.f, 3.f));
    Points.Add(FVector(-4.f, 5.f, 10.f));
    Points.Add(FVector(2.f, 0.f, -6.f));
    // Each bound is taken per axis over all points: Min.X = min(1, -4, 2) = -4 and Max.Z = max(3,
    // 10, -6) = 10.
    const FBox Several(Points);
    EXPECT_EQ(Several.IsValid, 1);
    EXPECT_EQ(Several.Min, FVector(-4.f, -2.f, -6.f));
    EXPECT_EQ(Several.Max, FVector(2.f, 5.f, 10.f));

    // Braces are needed because with parentheses this line would declare a function returning FBox
    // instead of building a box from an empty array.
    const FBox FromEmptyArray{TArray<FVector>()};
    EXPECT_EQ(FromEmptyArray.IsValid, 0);
}

TEST(Sphere, AroundPoints)
{
    const FSphere Empty(nullptr, 0);
    EXPECT_EQ(Empty.Center, FVector(0.f, 0.f, 0.f));
    EXPECT_EQ(Empty.W, 0.f);

    const FVector Single(3.f, -1.f, 2.f);
    const FSphere One(&Single, 1);
    EXPECT_EQ(One.Center, Single);
    EXPECT_EQ(One.W, 0.f);

    const FVector Pair[] = { FVector(0.f, 0.f, 0.f), FVector(2.f, 0.f, 0.f) };
    const FSphere Two(Pair, 2);
    EXPECT_EQ(Two.Center, FVector(1.f, 0.f, 0.f));
    // The points span a box from 0 to 2 on X, so the center is (1, 0, 0) and the distance to
    // either point is 1; the expected radius is that distance enlarged by 1.001.
    EXPECT_FLOAT_EQ(Two.W, 1.001f);

    // The center is the box center, not the mean: the three points cluster at one end.
    const FVector Cluster[] = { FVector(0.f, 0.f, 0.f), FVector(0.f, 0.f, 0.f), FVector(4.f, 0.f, 0.f), FVector(0.f, 2.f, 0.f) };
    const FSphere Skewed(Cluster, 4);
    ExpectVector(Skewed.Center, FVector(2.f, 1.f, 0.f));
    // The box of the points runs from (0,0,0) to (4,2,0), giving center (2,1,0); each point then
    // lies sqrt(4 + 1) = sqrt(5) away, and that is scaled by 1.001 as before.
    EXPECT_FLOAT_EQ(Skewed.W, FMath::Sqrt(5.f) * 1.001f);
}

namespace
{
    FMatrix RowMatrix(const FVector& X, const FVector& Y, const FVector& Z, const FVector& Origin)
    {
        return FMatrix(X.X, X.Y, X.Z, 0.f, Y.X, Y.Y, Y.Z, 0.f, Z.X, Z.Y, Z.Z, 0.f, Origin.X, Origin.Y, Origin.Z, 1.f);
    }
}

TEST(Box, TransformByMatrix)
{
    const FVector Translation(10.f, 20.f, 30.f);
    const FMatrix Translate = RowMatrix(FVector(1.f, 0.f, 0.f), FVector(0.f, 1.f, 0.f), FVector(0.f, 0.f, 1.f), Translation);

    // An invalid box stays the zero invalid box rather than becoming a box at the translation.
    const FBox Invalid = FBox().TransformBy(Translate);
    EXPECT_EQ(Invalid.IsValid, 0);
    EXPECT_EQ(Invalid.Min, FVector(0.f, 0.f, 0.f));
    EXPECT_EQ(Invalid.Max, FVector(0.f, 0.f, 0.f));

    const FBox Box(FVector(-1.f, -2.f, -3.f), FVector(1.f, 2.f, 3.f));
    const FBox Moved = Box.TransformBy(Translate);
    EXPECT_EQ(Moved.IsValid, 1);
    // Only the last row acts here: (-1,-2,-3) + (10,20,30) = (9,18,27) and (1,2,3) + (10,20,30) =
    // (11,22,33).
    EXPECT_EQ(Moved.Min, FVector(9.f, 18.f, 27.f));
    EXPECT_EQ(Moved.Max, FVector(11.f, 22.f, 33.f));

    // 90 degrees about Z with a mirror on Z: the box of the corners, not of the matrix rows.
    const FMatrix Turn = RowMatrix(FVector(0.f, 1.f, 0.f), FVector(-1.f, 0.f, 0.f), FVector(0.f, 0.f, -2.f), FVector(0.f, 0.f, 0.f));
    // Each corner (x, y, z) maps to (-y, x, -2z); with x in [0,1], y in [0,2] and z in [0,3] that
    // gives X in [-2,0], Y in [0,1] and Z in [-6,0].
    const FBox Turned = FBox(FVector(0.f, 0.f, 0.f), FVector(1.f, 2.f, 3.f)).TransformBy(Turn);
    ExpectVector(Turned.Min, FVector(-2.f, 0.f, -6.f));
    ExpectVector(Turned.Max, FVector(0.f, 1.f, 0.f));

    // Rotating by 45 degrees grows the box to hold the corners.
    const float C = 0.70710678f;
    const FMatrix Diagonal = RowMatrix(FVector(C, C, 0.f), FVector(-C, C, 0.f), FVector(0.f, 0.f, 1.f), FVector(0.f, 0.f, 0.f));
    // A corner maps to ((x - y)C, (x + y)C, z), so the corners (1,-1) and (1,1) reach 2C, about
    // 1.414, beyond the original half-size of 1.
    const FBox Grown = FBox(FVector(-1.f, -1.f, -1.f), FVector(1.f, 1.f, 1.f)).TransformBy(Diagonal);
    ExpectVector(Grown.Min, FVector(-2.f * C, -2.f * C, -1.f));
    ExpectVector(Grown.Max, FVector(2.f * C, 2.f * C, 1.f));
}

TEST(BoxSphereBounds, TransformByMatrix)
{
    // The origin is off the axes, so translation and rotation of the center both show; the radius
    // sqrt(3) is the half-diagonal of the unit extent.
    const FBoxSphereBounds Unit(FVector(1.f, 0.f, 0.f), FVector(1.f, 1.f, 1.f), 1.7320508f);
    const float C = 0.70710678f;
    struct FCase
    {
        const char* Name;
        FMatrix M;
        FVector ExpectedOrigin;
        FVector ExpectedExtent;
        float ExpectedRadius;
    };
    // The rotated origin is 1*(C, C, 0) plus the translation (0, 0, 5), and each new extent sums
    // the absolute row entries times the old extents, e.g. C + C = 2C on X; in these cases the
    // radius is scaled by the largest absolute axis scale: 1, 3 and 4.
    const FCase Cases[] = {
        { "rotation of 45 degrees about Z",
          RowMatrix(FVector(C, C, 0.f), FVector(-C, C, 0.f), FVector(0.f, 0.f, 1.f), FVector(0.f, 0.f, 5.f)),
          FVector(C, C, 5.f), FVector(2.f * C, 2.f * C, 1.f), 1.7320508f },
        { "scale (2, 3, 1)",
          RowMatrix(FVector(2.f, 0.f, 0.f), FVector(0.f, 3.f, 0.f), FVector(0.f, 0.f, 1.f), FVector(0.f, 0.f, 0.f)),
          FVector(2.f, 0.f, 0.f), FVector(2.f, 3.f, 1.f), 3.f * 1.7320508f },
        { "negative scale (-4, 1, -1)",
          RowMatrix(FVector(-4.f, 0.f, 0.f), FVector(0.f, 1.f, 0.f), FVector(0.f, 0.f, -1.f), FVector(0.f, 0.f, 0.f)),
          FVector(-4.f, 0.f, 0.f), FVector(4.f, 1.f, 1.f), 4.f * 1.7320508f },
    };
    for (const FCase& Case : Cases)
    {
        // SCOPED_TRACE attaches the case name to any failure inside the loop.
        SCOPED_TRACE(Case.Name);
        const FBoxSphereBounds Result = Unit.TransformBy(Case.M);
        ExpectVector(Result.Origin, Case.ExpectedOrigin);
        ExpectVector(Result.BoxExtent, Case.ExpectedExtent);
        EXPECT_NEAR(Result.SphereRadius, Case.ExpectedRadius, 1.e-5f);
    }
}

TEST(Box, TransformByTransformMatchesItsScaledMatrix)
{
    // A quarter turn about Z, a non-uniform scale and a translation.
    const FQuat Turn(0.f, 0.f, 0.70710678f, 0.70710678f);
    const FTransform Transform(Turn, FVector(5.f, -3.f, 2.f), FVector(2.f, 1.f, 3.f));
    const FMatrix Scaled = Transform.ToScaledMatrix();

    const FBox Box(FVector(-1.f, -2.f, 0.f), FVector(1.f, 2.f, 1.f));
    const FBox ByTransform = Box.TransformBy(Transform);
    const FBox ByMatrix = Box.TransformBy(Scaled);
    EXPECT_EQ(ByTransform.IsValid, 1);
    ExpectVector(ByTransform.Min, ByMatrix.Min);
    ExpectVector(ByTransform.Max, ByMatrix.Max);
    // The x extent of 2 is scaled by 2 and turned onto y; the y extent of 4 onto x.
    ExpectVector(ByTransform.Max - ByTransform.Min, FVector(4.f, 4.f, 3.f), 1.e-4f);

    const FBoxSphereBounds Bounds(FVector(1.f, 0.f, 0.f), FVector(1.f, 2.f, 0.5f), 3.f);
    const FBoxSphereBounds BoundsByTransform = Bounds.TransformBy(Transform);
    const FBoxSphereBounds BoundsByMatrix = Bounds.TransformBy(Scaled);
    ExpectVector(BoundsByTransform.Origin, BoundsByMatrix.Origin);
    ExpectVector(BoundsByTransform.BoxExtent, BoundsByMatrix.BoxExtent);
    EXPECT_NEAR(BoundsByTransform.SphereRadius, BoundsByMatrix.SphereRadius, 1.e-5f);
    // The radius of 3 grows by the largest scale component, 3, giving 9.
    EXPECT_NEAR(BoundsByTransform.SphereRadius, 9.f, 1.e-4f);
}
