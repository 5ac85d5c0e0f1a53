// Segment queries, coplanarity, reflection, rotation about an axis and the
// random points and directions built on FMath::FRand.
#include "Math/MathUtility.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/Rotator.h"
#include "Math/Box.h"
#include "Containers/Array.h"

namespace
{
    // Start when the point projects before the segment, End when beyond it; a
    // degenerate segment gives Start.
    template <typename VectorType>
    VectorType NearestPointOnSegment(const VectorType& Point, const VectorType& StartPoint, const VectorType& EndPoint)
    {
        // Projects the point onto the segment and clamps the projection to the ends. Example:
        // Start (0,0,0), End (10,0,0), Point (4,3,0) gives Dot1 = 40 and Dot2 = 100, so the result
        // is Start + Segment * 0.4 = (4,0,0).
        const VectorType Segment = EndPoint - StartPoint;
        const VectorType VectToPoint = Point - StartPoint;

        const float Dot1 = VectToPoint | Segment;
        if (Dot1 <= 0.f)
        {
            return StartPoint;
        }
        // If Dot2 is at most Dot1, the projection is at or past the end. With Dot1 already
        // positive, this also keeps Dot2 non-zero before the division below.
        const float Dot2 = Segment | Segment;
        if (Dot2 <= Dot1)
        {
            return EndPoint;
        }
        return StartPoint + Segment * (Dot1 / Dot2);
    }
}

// Applies the axis-angle rotation matrix to this vector. The matrix is only a rotation when Axis
// is unit length; with any other length the result is scaled and skewed. Example: (1,0,0) turned
// 90 degrees about (0,0,1) gives S = 1 and C = 0, which yields (0,1,0).
FVector FVector::RotateAngleAxis(float AngleDeg, const FVector& Axis) const
{
    float S;
    float C;
    FMath::SinCos(&S, &C, FMath::DegreesToRadians(AngleDeg));

    const float XX = Axis.X * Axis.X;
    const float YY = Axis.Y * Axis.Y;
    const float ZZ = Axis.Z * Axis.Z;
    const float XY = Axis.X * Axis.Y;
    const float YZ = Axis.Y * Axis.Z;
    const float ZX = Axis.Z * Axis.X;
    const float XS = Axis.X * S;
    const float YS = Axis.Y * S;
    const float ZS = Axis.Z * S;
    const float OMC = 1.f - C;

    return FVector(
        (OMC * XX + C) * X + (OMC * XY - ZS) * Y + (OMC * ZX + YS) * Z,
        (OMC * XY + ZS) * X + (OMC * YY + C) * Y + (OMC * YZ - XS) * Z,
        (OMC * ZX - YS) * X + (OMC * YZ + XS) * Y + (OMC * ZZ + C) * Z);
}

FVector2D FMath::NearestPointOnSegment2D(const FVector2D& Point, const FVector2D& StartPoint, const FVector2D& EndPoint)
{
    return NearestPointOnSegment(Point, StartPoint, EndPoint);
}

float FMath::DistanceToSegment(const FVector& Point, const FVector& StartPoint, const FVector& EndPoint)
{
    // Shares the clamped nearest point with the squared form and takes the root only here; callers
    // that only compare distances can skip that step.
    return Sqrt(DistanceToSegmentSquared(Point, StartPoint, EndPoint));
}

float FMath::DistanceToSegmentSquared(const FVector& Point, const FVector& StartPoint, const FVector& EndPoint)
{
    const FVector Closest = NearestPointOnSegment(Point, StartPoint, EndPoint);
    return (Point - Closest).SizeSquared();
}

void FMath::ClosestPointsBetweenSegments(const FVector& A1, const FVector& B1, const FVector& A2, const FVector& B2, FVector& OutP1, FVector& OutP2)
{
    const FVector S1 = B1 - A1;
    const FVector S2 = B2 - A2;
    const FVector S3 = A1 - A2;

    const float Dot11 = S1 | S1;
    const float Dot22 = S2 | S2;
    const float Dot12 = S1 | S2;
    const float Dot13 = S1 | S3;
    const float Dot23 = S2 | S3;

    // The parameters along each segment are kept as fractions N / D so that the
    // clamps to the segment ends need no division.
    const float D = Dot11 * Dot22 - Dot12 * Dot12;
    float N1;
    float D1 = D;
    float N2;
    float D2 = D;

    if (D < KINDA_SMALL_NUMBER)
    {
        // Nearly parallel: start from the first segment's start.
        N1 = 0.f;
        D1 = 1.f;
        N2 = Dot23;
        D2 = Dot22;
    }
    else
    {
        N1 = Dot12 * Dot23 - Dot22 * Dot13;
        N2 = Dot11 * Dot23 - Dot12 * Dot13;
        // Clamps the first segment's parameter to [0, 1] (N1 between 0 and D1). Then it recomputes
        // the second segment's parameter as the closest point to that fixed end.
        if (N1 < 0.f)
        {
            N1 = 0.f;
            N2 = Dot23;
            D2 = Dot22;
        }
        else if (N1 > D1)
        {
            N1 = D1;
            N2 = Dot23 + Dot12;
            D2 = Dot22;
        }
    }

    // If the second parameter has left [0, 1], it is clamped. The first parameter is then solved
    // again against the clamped point and clamped once more, so both points end up on their
    // segments.
    if (N2 < 0.f)
    {
        N2 = 0.f;
        const float E = -Dot13;
        if (E < 0.f)
        {
            N1 = 0.f;
        }
        else if (E > Dot11)
        {
            N1 = D1;
        }
        else
        {
            N1 = E;
            D1 = Dot11;
        }
    }
    else if (N2 > D2)
    {
        N2 = D2;
        const float E = Dot12 - Dot13;
        if (E < 0.f)
        {
            N1 = 0.f;
        }
        else if (E > Dot11)
        {
            N1 = D1;
        }
        else
        {
            N1 = E;
            D1 = Dot11;
        }
    }

    // A near-zero numerator is taken as parameter 0. This avoids dividing by a zero denominator,
    // for example when the second segment has zero length and both N2 and D2 are 0.
    const float T1 = Abs(N1) < KINDA_SMALL_NUMBER ? 0.f : N1 / D1;
    const float T2 = Abs(N2) < KINDA_SMALL_NUMBER ? 0.f : N2 / D2;

    OutP1 = A1 + S1 * T1;
    OutP2 = A2 + S2 * T2;
}

bool FMath::PointsAreCoplanar(const TArray<FVector, FHeapAllocator>& Points, float Tolerance)
{
    // Three or fewer points always lie in a plane.
    if (Points.Num() < 4)
    {
        return true;
    }

    // Collinear first points give a zero normal, and then every set passes.
    const FVector Normal = ((Points[2] - Points[0]) ^ (Points[1] - Points[0])).GetSafeNormal();
    for (int32 Index = 3; Index < Points.Num(); ++Index)
    {
        // The dot product with the unit normal is the signed distance of the point from the plane
        // through Points[0].
        if (Abs((Points[Index] - Points[0]) | Normal) > Tolerance)
        {
            return false;
        }
    }
    return true;
}

FVector FMath::ReflectVector(const FVector& Direction, const FVector& SurfaceNormal)
{
    const FVector N = SurfaceNormal.GetSafeNormal();
    // Removes the normal component twice, mirroring the direction across the surface. If the safe
    // normal comes back zero, Direction is returned unchanged.
    return Direction - N * (2.f * (Direction | N));
}

FVector FMath::RandomPointInBoundingBox(const FBox& Box)
{
    // Drawn Z first, then Y, then X.
    const float RandZ = FRand();
    const float RandY = FRand();
    const float RandX = FRand();
    return FVector(
        Box.Min.X + RandX * (Box.Max.X - Box.Min.X),
        Box.Min.Y + RandY * (Box.Max.Y - Box.Min.Y),
        Box.Min.Z + RandZ * (Box.Max.Z - Box.Min.Z));
}

FVector FMath::RandomUnitVectorInCone(const FVector& Dir, float ConeHalfAngle)
{
    // The negated test also sends a NaN half angle to this branch, not just zero or negative ones.
    if (!(ConeHalfAngle > 0.f))
    {
        return Dir.GetSafeNormal();
    }

    // Angle around the cone axis, uniform over a full turn of 2π radians.
    const float Theta = FRand() * 6.2831855f;
    // acos of a uniform value spreads points evenly over the sphere; the remainder
    // folds the tilt into [0, half angle).
    float Phi = acosf(Clamp(2.f * FRand() - 1.f, -1.f, 1.f));
    // ConeHalfAngle is used in radians here, because Phi comes from acosf.
    Phi = Fmod(Phi, ConeHalfAngle);

    FVector ConeAxis;
    FVector TiltAxis;
    FVector UnusedZ;
    // The first axis lies along Dir and the second is perpendicular to it. Tilting about the
    // second axis moves Dir off the cone axis, and the spin about the first then sets where around
    // the cone it ends up.
    Dir.ToOrientationRotator().GetAxes(ConeAxis, TiltAxis, UnusedZ);

    // 0.31830987 is 1/π, so this factor is 180/π; RotateAngleAxis expects degrees.
    const float ToDegrees = 180.f * 0.31830987f;
    FVector Result = Dir.RotateAngleAxis(Phi * ToDegrees, TiltAxis);
    Result = Result.RotateAngleAxis(Theta * ToDegrees, ConeAxis);
    return Result.GetSafeNormal();
}
