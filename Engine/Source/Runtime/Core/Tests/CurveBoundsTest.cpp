/*
 * Checks the value range that FindCurveIntervalBounds and FindSegmentBounds report for one curve
 * segment between two keys. The start key's mode picks the case. Linear, constant and the cast
 * mode value are bounded by the two key values alone, while the curve modes also count the turning
 * points of the cubic Hermite segment. Vector, color and two-vector keys are bounded one component
 * at a time. Most expectations come from a unit segment with values 0 and tangents 3, whose
 * extremes are ±0.288675.
 */
#include <gtest/gtest.h>

#include "Math/InterpCurvePoint.h"

TEST(CurveBounds, LinearAndConstantKeepEndValues)
{
    const EInterpCurveMode Modes[] = { CIM_Linear, CIM_Constant, (EInterpCurveMode)9 };
    for (EInterpCurveMode Mode : Modes)
    {
        // Tangents of 50 would carry a curve far past 3, so exact bounds of 1 and 3 show they are
        // ignored here; End's curve mode plays no part.
        const FInterpCurvePointFloat Start(0.f, 1.f, 50.f, 50.f, Mode);
        const FInterpCurvePointFloat End(1.f, 3.f, -50.f, -50.f, CIM_CurveUser);
        float Lo = 2.f;
        float Hi = 2.f;
        FindCurveIntervalBounds(Start, End, Lo, Hi);
        EXPECT_EQ(Lo, 1.f) << (int)Mode;
        EXPECT_EQ(Hi, 3.f) << (int)Mode;
    }
}

TEST(CurveBounds, CurveSegmentFindsInteriorExtremes)
{
    const EInterpCurveMode Modes[] = { CIM_CurveAuto, CIM_CurveUser, CIM_CurveBreak, CIM_CurveAutoClamped };
    for (EInterpCurveMode Mode : Modes)
    {
        // Here H(t) = 6t^3 - 9t^2 + 3t, and H'(t) is zero at t = 0.5 ∓ 0.288675, where H is
        // +0.288675 and -0.288675.
        const FInterpCurvePointFloat Start(0.f, 0.f, 3.f, 3.f, Mode);
        const FInterpCurvePointFloat End(1.f, 0.f, 3.f, 3.f, CIM_Linear);
        float Lo = 0.f;
        float Hi = 0.f;
        FindCurveIntervalBounds(Start, End, Lo, Hi);
        EXPECT_NEAR(Lo, -0.288675f, 1e-4f) << (int)Mode;
        EXPECT_NEAR(Hi, 0.288675f, 1e-4f) << (int)Mode;
    }

    // The mirrored segment has a negative leading coefficient; its extremes count too.
    float Lo = 0.f;
    float Hi = 0.f;
    FindCurveIntervalBounds(FInterpCurvePointFloat(0.f, 0.f, -3.f, -3.f, CIM_CurveUser), FInterpCurvePointFloat(1.f, 0.f, -3.f, -3.f, CIM_CurveUser), Lo, Hi);
    EXPECT_NEAR(Lo, -0.288675f, 1e-4f);
    EXPECT_NEAR(Hi, 0.288675f, 1e-4f);

    // A zero leading coefficient leaves a single extreme at the middle: H(0.5) = 0.25.
    FindSegmentBounds(Lo, Hi, 0.f, 1.f, 0.f, 0.f, -1.f, 1.f, true);
    // Lo was -0.288675 before the call and is now 0, so FindSegmentBounds sets the bounds from
    // this segment instead of widening them; key values 0 with tangents 1 and -1 give H(t) = t -
    // t^2.
    EXPECT_FLOAT_EQ(Lo, 0.f);
    EXPECT_FLOAT_EQ(Hi, 0.25f);

    // Tangents scale with the segment length: over two seconds the bulge doubles.
    FindSegmentBounds(Lo, Hi, 0.f, 3.f, 2.f, 0.f, 3.f, 4.f, true);
    // Each tangent 3 is multiplied by the length 2, which doubles 0.288675 to 0.57735.
    EXPECT_NEAR(Lo, -0.57735f, 1e-4f);
    EXPECT_NEAR(Hi, 0.57735f, 1e-4f);
}

TEST(CurveBounds, DegenerateAndMonotonicSegments)
{
    float Lo;
    float Hi;
    // A zero-length segment scales the tangents away.
    FindSegmentBounds(Lo, Hi, 1.f, 100.f, 5.f, 2.f, -100.f, 5.f, true);
    EXPECT_EQ(Lo, 1.f);
    EXPECT_EQ(Hi, 2.f);
    // A smooth rise whose derivative has its roots outside the segment.
    FindSegmentBounds(Lo, Hi, 0.f, 1.f, 0.f, 1.f, 1.f, 1.f, true);
    // Values 0 and 1 with unit tangents give H(t) = t, so the ends are the bounds.
    EXPECT_EQ(Lo, 0.f);
    EXPECT_EQ(Hi, 1.f);
    // Flat tangents on a rise put the derivative's roots exactly on the ends.
    FindSegmentBounds(Lo, Hi, 0.f, 0.f, 0.f, 1.f, 0.f, 1.f, true);
    // H(t) = 3t^2 - 2t^3 and H'(t) = 6t(1 - t); exact equality shows that roots at the ends add
    // nothing past the end values.
    EXPECT_EQ(Lo, 0.f);
    EXPECT_EQ(Hi, 1.f);
}

TEST(CurveBounds, ComponentsAreBoundedOnTheirOwn)
{
    // Only Start's leave tangent and End's arrive tangent shape X, which gives the scalar bulge; Y
    // and Z have flat tangents and keep their key values.
    const FInterpCurvePointVector Start(0.f, FVector(0.f, 5.f, 1.f), FVector(0.f), FVector(3.f, 0.f, 0.f), CIM_CurveUser);
    const FInterpCurvePointVector End(1.f, FVector(0.f, 7.f, 1.f), FVector(3.f, 0.f, 0.f), FVector(0.f), CIM_CurveUser);
    FVector Lo(0.f, 6.f, 1.f);
    FVector Hi(0.f, 6.f, 1.f);
    FindCurveIntervalBounds(Start, End, Lo, Hi);
    EXPECT_NEAR(Lo.X, -0.288675f, 1e-4f);
    EXPECT_NEAR(Hi.X, 0.288675f, 1e-4f);
    EXPECT_EQ(Lo.Y, 5.f);
    EXPECT_EQ(Hi.Y, 7.f);
    EXPECT_EQ(Lo.Z, 1.f);
    EXPECT_EQ(Hi.Z, 1.f);

    // Only v2.Z has tangents, so only it widens around its value 1.
    const FInterpCurvePointTwoVectors TStart(0.f, FTwoVectors(FVector(0.f), FVector(1.f)), FTwoVectors(), FTwoVectors(FVector(0.f), FVector(0.f, 0.f, 3.f)), CIM_CurveAuto);
    const FInterpCurvePointTwoVectors TEnd(1.f, FTwoVectors(FVector(0.f), FVector(1.f)), FTwoVectors(FVector(0.f), FVector(0.f, 0.f, 3.f)), FTwoVectors(), CIM_Linear);
    FTwoVectors TLo(FVector(0.f), FVector(1.f));
    FTwoVectors THi(FVector(0.f), FVector(1.f));
    FindCurveIntervalBounds(TStart, TEnd, TLo, THi);
    EXPECT_EQ(TLo.v1, FVector(0.f));
    EXPECT_EQ(THi.v1, FVector(0.f));
    EXPECT_NEAR(TLo.v2.Z, 1.f - 0.288675f, 1e-4f);
    EXPECT_NEAR(THi.v2.Z, 1.f + 0.288675f, 1e-4f);
    EXPECT_EQ(TLo.v2.X, 1.f);

    // R keeps its end values 0 and 1, while A bulges from tangents 3.
    const FInterpCurvePointLinearColor CStart(0.f, FLinearColor(0.f, 0.f, 0.f, 0.f), FLinearColor(0.f, 0.f, 0.f, 0.f), FLinearColor(0.f, 0.f, 0.f, 3.f), CIM_CurveUser);
    const FInterpCurvePointLinearColor CEnd(1.f, FLinearColor(1.f, 0.f, 0.f, 0.f), FLinearColor(0.f, 0.f, 0.f, 3.f), FLinearColor(0.f, 0.f, 0.f, 0.f), CIM_CurveUser);
    FLinearColor CLo(0.f, 0.f, 0.f, 0.f);
    FLinearColor CHi(0.f, 0.f, 0.f, 0.f);
    FindCurveIntervalBounds(CStart, CEnd, CLo, CHi);
    EXPECT_EQ(CHi.R, 1.f);
    EXPECT_EQ(CLo.R, 0.f);
    EXPECT_NEAR(CLo.A, -0.288675f, 1e-4f);
    EXPECT_NEAR(CHi.A, 0.288675f, 1e-4f);

    FVector2D Lo2(0.f, 0.f);
    FVector2D Hi2(0.f, 0.f);
    FindCurveIntervalBounds(FInterpCurvePointVector2D(0.f, FVector2D(0.f, 0.f), FVector2D(0.f, 0.f), FVector2D(0.f, -3.f), CIM_CurveBreak),
        FInterpCurvePointVector2D(1.f, FVector2D(0.f, 0.f), FVector2D(0.f, -3.f), FVector2D(0.f, 0.f), CIM_CurveBreak), Lo2, Hi2);
    EXPECT_EQ(Lo2.X, 0.f);
    EXPECT_NEAR(Lo2.Y, -0.288675f, 1e-4f);
    EXPECT_NEAR(Hi2.Y, 0.288675f, 1e-4f);
}
