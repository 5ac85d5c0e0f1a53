// Bounds of curve segments. A cubic Hermite segment can pass beyond its end
// values only at a zero of its derivative, a quadratic, so each component
// checks the end values and the derivative's roots inside the segment.
#include "Math/InterpCurvePoint.h"
#include "Math/MathUtility.h"

namespace
{
    // The Hermite segment at fraction X with tangents already scaled to the segment.
    FORCEINLINE float HermiteAt(float X, float P0, float T0, float P1, float T1)
    {
        // Cubic Hermite basis: X = 0 gives P0 and X = 1 gives P1, with the tangents shaping the
        // curve in between.
        const float X2 = X * X;
        const float X3 = X2 * X;
        return (2.f * X3 - 3.f * X2 + 1.f) * P0 + (X3 - 2.f * X2 + X) * T0 + (X3 - X2) * T1 + (-2.f * X3 + 3.f * X2) * P1;
    }

    FORCEINLINE void WidenAtRoot(float& OutMin, float& OutMax, float X, float StartIn, float Diff, float EndIn,
        float P0, float T0, float P1, float T1)
    {
        // Maps the root from a fraction of the segment to input units. Only roots strictly inside
        // the input range widen the bounds, so a zero or negative Diff never adds anything.
        const float T = StartIn + Diff * X;
        // Roots on the ends are already bounded by the end values.
        if (StartIn < T && T < EndIn)
        {
            const float V = HermiteAt(X, P0, T0, P1, T1);
            OutMin = FMath::Min(OutMin, V);
            OutMax = FMath::Max(OutMax, V);
        }
    }

    template <typename PointType, typename ValueType, int32 NumComponents, typename AccessorType>
    void FindBoundsPerComponent(const PointType& Start, const PointType& End, ValueType& CurrentMin, ValueType& CurrentMax, AccessorType Component)
    {
        // The start point's mode alone decides whether the segment is treated as a curve, for
        // every component.
        const bool bCurve = IsCurveInterpMode(Start.InterpMode);
        for (int32 Index = 0; Index < NumComponents; ++Index)
        {
            float SegmentMin;
            float SegmentMax;
            FindSegmentBounds(SegmentMin, SegmentMax,
                Component(Start.OutVal, Index), Component(Start.LeaveTangent, Index), Start.InVal,
                Component(End.OutVal, Index), Component(End.ArriveTangent, Index), End.InVal, bCurve);
            // References obtained through the accessor, so the running bounds are updated in
            // place.
            float& Lo = Component(CurrentMin, Index);
            float& Hi = Component(CurrentMax, Index);
            Lo = FMath::Min(Lo, SegmentMin);
            Hi = FMath::Max(Hi, SegmentMax);
        }
    }

    struct FIndexedComponent
    {
        template <typename T> float& operator()(T& Value, int32 Index) const { return Value[Index]; }
        template <typename T> float operator()(const T& Value, int32 Index) const { return Value[Index]; }
    };

    struct FColorComponent
    {
        // Index 0 to 2 map to R, G, B; any other index maps to A.
        float& operator()(FLinearColor& C, int32 Index) const { return Index == 0 ? C.R : Index == 1 ? C.G : Index == 2 ? C.B : C.A; }
        float operator()(const FLinearColor& C, int32 Index) const { return Index == 0 ? C.R : Index == 1 ? C.G : Index == 2 ? C.B : C.A; }
    };
}

void FindSegmentBounds(float& OutMin, float& OutMax, float StartValue, float StartLeaveTangent, float StartIn,
    float EndValue, float EndArriveTangent, float EndIn, bool bCurve)
{
    const float P0 = StartValue;
    const float P1 = EndValue;
    // The end values always bound the segment, so they start the range; for non-curve modes they
    // are the whole answer.
    OutMin = FMath::Min(P0, P1);
    OutMax = FMath::Max(P0, P1);
    if (!bCurve)
    {
        return;
    }

    const float Diff = EndIn - StartIn;
    // Tangents are per unit of input, so they are scaled by the segment's input length before
    // being used in the fraction-based Hermite form.
    const float T0 = StartLeaveTangent * Diff;
    const float T1 = EndArriveTangent * Diff;

    // The derivative is proportional to A x^2 + B x + C.
    const float A = 6.f * P0 + 3.f * T0 + 3.f * T1 - 6.f * P1;
    const float B = -6.f * P0 - 4.f * T0 - 2.f * T1 + 6.f * P1;
    const float C = T0;

    if (A == 0.f)
    {
        // A linear derivative has at most one zero.
        if (B != 0.f)
        {
            // Example: P0 = P1 = 0, T0 = 1, T1 = -1 and a segment of length 1 give A = 0, B = -2,
            // C = 1. The root is 0.5, where the curve reaches 0.25, so the maximum rises from 0 to
            // 0.25.
            WidenAtRoot(OutMin, OutMax, -C / B, StartIn, Diff, EndIn, P0, T0, P1, T1);
        }
        return;
    }

    const float Discriminant = B * B - 4.f * A * C;
    // A zero discriminant gives a double root where the derivative keeps its sign, so no extreme
    // is missed by skipping it.
    if (Discriminant > 0.f)
    {
        // Either sign of A: a falling leading coefficient has extremes just the same.
        const float R = FMath::Sqrt(Discriminant);
        const float K = 1.f / (2.f * A);
        WidenAtRoot(OutMin, OutMax, (R - B) * K, StartIn, Diff, EndIn, P0, T0, P1, T1);
        WidenAtRoot(OutMin, OutMax, (-B - R) * K, StartIn, Diff, EndIn, P0, T0, P1, T1);
    }
}

void FindCurveIntervalBounds(const FInterpCurvePointFloat& Start, const FInterpCurvePointFloat& End, float& CurrentMin, float& CurrentMax)
{
    float SegmentMin;
    float SegmentMax;
    FindSegmentBounds(SegmentMin, SegmentMax, Start.OutVal, Start.LeaveTangent, Start.InVal,
        End.OutVal, End.ArriveTangent, End.InVal, IsCurveInterpMode(Start.InterpMode));
    // Merges into the caller's running range, which is expected to be set up already; for example,
    // start from the first point's value so that no outer bound leaks in.
    CurrentMin = FMath::Min(CurrentMin, SegmentMin);
    CurrentMax = FMath::Max(CurrentMax, SegmentMax);
}

void FindCurveIntervalBounds(const FInterpCurvePointVector& Start, const FInterpCurvePointVector& End, FVector& CurrentMin, FVector& CurrentMax)
{
    // Template arguments give the number of components bounded: 3 here, 2, 6 and 4 in the
    // overloads below.
    FindBoundsPerComponent<FInterpCurvePointVector, FVector, 3>(Start, End, CurrentMin, CurrentMax, FIndexedComponent());
}

void FindCurveIntervalBounds(const FInterpCurvePointVector2D& Start, const FInterpCurvePointVector2D& End, FVector2D& CurrentMin, FVector2D& CurrentMax)
{
    FindBoundsPerComponent<FInterpCurvePointVector2D, FVector2D, 2>(Start, End, CurrentMin, CurrentMax, FIndexedComponent());
}

void FindCurveIntervalBounds(const FInterpCurvePointTwoVectors& Start, const FInterpCurvePointTwoVectors& End, FTwoVectors& CurrentMin, FTwoVectors& CurrentMax)
{
    FindBoundsPerComponent<FInterpCurvePointTwoVectors, FTwoVectors, 6>(Start, End, CurrentMin, CurrentMax, FIndexedComponent());
}

void FindCurveIntervalBounds(const FInterpCurvePointLinearColor& Start, const FInterpCurvePointLinearColor& End, FLinearColor& CurrentMin, FLinearColor& CurrentMax)
{
    FindBoundsPerComponent<FInterpCurvePointLinearColor, FLinearColor, 4>(Start, End, CurrentMin, CurrentMax, FColorComponent());
}
