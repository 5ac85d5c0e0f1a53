/*
 * Computes axis-aligned boxes and bounding spheres from points and maps them through matrices. A
 * box grows point by point through operator+=, whose first point on a box with IsValid unset sets
 * both corners; the point constructors and the sphere constructor build on that. Matrices are
 * applied in row-vector form by TransformByRows, with row 3 as a translation added only to points.
 * Box transforms map all eight corners, bounds transforms map the origin and eight extent offsets
 * and scale the radius, and the FTransform overloads forward their scaled matrix.
 */
#include "Math/Box.h"

#include "Math/BoxSphereBounds.h"
#include "Math/MathUtility.h"
#include "Math/Matrix.h"
#include "Math/Sphere.h"
#include "Math/Transform.h"

FBox::FBox(const TArray<FVector>& Points)
    : FBox(Points.GetData(), Points.Num())
{
}

FBox::FBox(const FVector* Points, int32 Count)
    : FBox()
{
    // With Count zero or less the box is left as FBox() made it.
    for (int32 Index = 0; Index < Count; ++Index)
    {
        *this += Points[Index];
    }
}

FBox& FBox::operator+=(const FVector& Point)
{
    if (!IsValid)
    {
        Min = Max = Point;
        IsValid = 1;
        return *this;
    }
    Min = FVector(FMath::Min(Min.X, Point.X), FMath::Min(Min.Y, Point.Y), FMath::Min(Min.Z, Point.Z));
    Max = FVector(FMath::Max(Max.X, Point.X), FMath::Max(Max.Y, Point.Y), FMath::Max(Max.Z, Point.Z));
    return *this;
}

FSphere::FSphere(const FVector* Points, int32 Count)
    : Center(0.f, 0.f, 0.f), W(0.f)
{
    if (Count <= 0)
    {
        return;
    }
    const FBox Box(Points, Count);
    // The centre is the box midpoint, not that of the smallest enclosing sphere: points (0,0,0)
    // and (2,0,0) give centre (1,0,0) and radius 1 × 1.001.
    Center = (Box.Min + Box.Max) * 0.5f;
    float LargestSquared = 0.f;
    for (int32 Index = 0; Index < Count; ++Index)
    {
        LargestSquared = FMath::Max(LargestSquared, (Points[Index] - Center).SizeSquared());
    }
    // Enlarged by 0.1 % so that the points lie safely inside.
    W = FMath::Sqrt(LargestSquared) * 1.001f;
}

namespace
{
    // P.X·row0 + P.Y·row1 + P.Z·row2, plus row3 for a point.
    FORCEINLINE FVector TransformByRows(const FMatrix& M, const FVector& P, bool bIsPoint)
    {
        FVector Result(
            P.X * M.M[0][0] + P.Y * M.M[1][0] + P.Z * M.M[2][0],
            P.X * M.M[0][1] + P.Y * M.M[1][1] + P.Z * M.M[2][1],
            P.X * M.M[0][2] + P.Y * M.M[1][2] + P.Z * M.M[2][2]);
        if (bIsPoint)
        {
            Result = FVector(Result.X + M.M[3][0], Result.Y + M.M[3][1], Result.Z + M.M[3][2]);
        }
        return Result;
    }

    FORCEINLINE FVector ComponentMin(const FVector& A, const FVector& B)
    {
        return FVector(FMath::Min(A.X, B.X), FMath::Min(A.Y, B.Y), FMath::Min(A.Z, B.Z));
    }

    FORCEINLINE FVector ComponentMax(const FVector& A, const FVector& B)
    {
        return FVector(FMath::Max(A.X, B.X), FMath::Max(A.Y, B.Y), FMath::Max(A.Z, B.Z));
    }
}

FBox FBox::TransformBy(const FMatrix& M) const
{
    if (!IsValid)
    {
        return FBox();
    }
    FBox Result;
    for (int32 Corner = 0; Corner < 8; ++Corner)
    {
        // Bit 2 of Corner picks X, bit 1 Y and bit 0 Z, so corner 0 is Min and corner 7 is Max;
        // all eight are mapped because a rotation can make any of them extreme.
        const FVector Point((Corner & 4) ? Max.X : Min.X, (Corner & 2) ? Max.Y : Min.Y, (Corner & 1) ? Max.Z : Min.Z);
        const FVector Transformed = TransformByRows(M, Point, true);
        if (Corner == 0)
        {
            Result.Min = Result.Max = Transformed;
        }
        else
        {
            Result.Min = ComponentMin(Result.Min, Transformed);
            Result.Max = ComponentMax(Result.Max, Transformed);
        }
    }
    Result.IsValid = 1;
    return Result;
}

FBoxSphereBounds FBoxSphereBounds::TransformBy(const FMatrix& M) const
{
    FBoxSphereBounds Result;
    Result.Origin = TransformByRows(M, Origin, true);
    Result.BoxExtent = FVector(0.f, 0.f, 0.f);
    for (int32 Corner = 0; Corner < 8; ++Corner)
    {
        const FVector Offset(
            (Corner & 4) ? BoxExtent.X : -BoxExtent.X,
            (Corner & 2) ? BoxExtent.Y : -BoxExtent.Y,
            (Corner & 1) ? BoxExtent.Z : -BoxExtent.Z);
        // Offsets are mapped as directions, without translation; corners c and 7 - c are opposite
        // offsets, so each component's maximum is at least zero and starting the extent at zero
        // changes nothing.
        Result.BoxExtent = ComponentMax(Result.BoxExtent, TransformByRows(M, Offset, false));
    }
    // Squared lengths of the first three rows, the scale along each axis; the largest is used so
    // the sphere still covers the box under non-uniform scale, e.g. a row scale of (2, 1, 1)
    // doubles the radius.
    const float AxisX = M.M[0][0] * M.M[0][0] + M.M[0][1] * M.M[0][1] + M.M[0][2] * M.M[0][2];
    const float AxisY = M.M[1][0] * M.M[1][0] + M.M[1][1] * M.M[1][1] + M.M[1][2] * M.M[1][2];
    const float AxisZ = M.M[2][0] * M.M[2][0] + M.M[2][1] * M.M[2][1] + M.M[2][2] * M.M[2][2];
    Result.SphereRadius = FMath::Sqrt(FMath::Max3(AxisX, AxisY, AxisZ)) * SphereRadius;
    return Result;
}

// A transform maps boxes and bounds exactly as its scaled matrix does.
FBox FBox::TransformBy(const FTransform& Transform) const
{
    return TransformBy(Transform.ToScaledMatrix());
}

FBoxSphereBounds FBoxSphereBounds::TransformBy(const FTransform& Transform) const
{
    return TransformBy(Transform.ToScaledMatrix());
}
