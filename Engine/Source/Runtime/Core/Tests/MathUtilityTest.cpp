/*
 * Pins the behaviour of FMath helpers on edge inputs: clamp argument order, rounding direction,
 * inverse-square-root precision, exclusive tolerances, angle unwinding, integer logs, grid
 * snapping and the seeded fraction generator.
 */
#include <gtest/gtest.h>

#include "Math/MathUtility.h"

#include <cstring>

TEST(MathUtility, ClampTakesLowThenValueThenHigh)
{
    // Arguments are value, low, high.
    EXPECT_EQ(FMath::Clamp(-2, 0, 5), 0);
    EXPECT_EQ(FMath::Clamp(3, 0, 5), 3);
    EXPECT_EQ(FMath::Clamp(9, 0, 5), 5);
    // A reversed range gives Lo for small values and Hi otherwise.
    EXPECT_EQ(FMath::Clamp(-1.f, 1.f, -1.f), 1.f);
    EXPECT_EQ(FMath::Clamp(2.f, 1.f, -1.f), -1.f);
    // NaN fails both comparisons and ends at Hi.
    EXPECT_EQ(FMath::Clamp(NAN, 0.f, 1.f), 1.f);
}

TEST(MathUtility, Rounding)
{
    // Round sends halves toward positive infinity (-2.5 gives -2), Floor toward negative infinity
    // and Trunc toward zero.
    struct FCase { float In; int32 Floor; int32 Round; int32 Trunc; int32 Ceil; };
    const FCase Cases[] = {
        { 1.5f, 1, 2, 1, 2 },
        { -1.5f, -2, -1, -1, -1 },
        { -0.4f, -1, 0, 0, 0 },
        { 2.49f, 2, 2, 2, 3 },
        { -2.5f, -3, -2, -2, -2 },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FMath::FloorToInt(C.In), C.Floor) << C.In;
        EXPECT_EQ(FMath::RoundToInt(C.In), C.Round) << C.In;
        EXPECT_EQ(FMath::TruncToInt(C.In), C.Trunc) << C.In;
        EXPECT_EQ(FMath::CeilToInt(C.In), C.Ceil) << C.In;
    }
    EXPECT_FLOAT_EQ(FMath::Fractional(-1.25f), -0.25f);
    // Fractional keeps the sign (-1.25 gives -0.25), while Frac is x - floor(x) = -1.25 + 2 =
    // 0.75.
    EXPECT_FLOAT_EQ(FMath::Frac(-1.25f), 0.75f);
}

TEST(MathUtility, InvSqrtIsRefinedEstimate)
{
    const float Values[] = { 1.f, 2.f, 4.f, 0.01f, 12345.f, 1e-6f };
    for (float V : Values)
    {
        const float Exact = 1.f / std::sqrt(V);
        // The bare estimate is good to about 12 bits, the refined one to about 22.
        EXPECT_NEAR(FMath::InvSqrt(V), Exact, Exact * 1e-6f) << V;
        EXPECT_NEAR(FMath::InvSqrtEst(V), Exact, Exact * 4e-4f) << V;
    }
}

TEST(MathUtility, NearlyEqualIsStrict)
{
    EXPECT_TRUE(FMath::IsNearlyEqual(1.f, 1.f + 5e-9f));
    // The bound is exclusive: a difference equal to the tolerance counts as not equal.
    EXPECT_FALSE(FMath::IsNearlyEqual(1.f, 1.5f, 0.5f));
    EXPECT_TRUE(FMath::IsNearlyEqual(1.f, 1.49f, 0.5f));
    EXPECT_TRUE(FMath::IsNearlyZero(-9e-5f, KINDA_SMALL_NUMBER));
    // 1e-4 fails while 9e-5 passes, so this bound is exclusive too.
    EXPECT_FALSE(FMath::IsNearlyZero(1e-4f, KINDA_SMALL_NUMBER));
}

TEST(MathUtility, AnglesAndLogs)
{
    EXPECT_FLOAT_EQ(FMath::UnwindDegrees(540.f), 180.f);
    // 540 and -190 each move by one full turn.
    EXPECT_FLOAT_EQ(FMath::UnwindDegrees(-190.f), 170.f);
    EXPECT_NEAR(FMath::UnwindRadians(3.f * PI), PI, 1e-5f);
    EXPECT_FLOAT_EQ(FMath::RadiansToDegrees(HALF_PI), 90.f);
    EXPECT_EQ(FMath::CeilLogTwo(1), 0u);
    // CeilLogTwo(5) is 3 because 8 is the first power of two at or above 5.
    EXPECT_EQ(FMath::CeilLogTwo(5), 3u);
    EXPECT_EQ(FMath::FloorLog2(5), 2u);
    EXPECT_EQ(FMath::RoundUpToPowerOfTwo(17), 32u);
    EXPECT_FLOAT_EQ(FMath::GridSnap(14.f, 10.f), 10.f);
    // Snaps to the nearest multiple, so -16 / 10 = -1.6 rounds to -2; a grid of 0 returns the
    // value unchanged.
    EXPECT_FLOAT_EQ(FMath::GridSnap(-16.f, 10.f), -20.f);
    EXPECT_FLOAT_EQ(FMath::GridSnap(7.3f, 0.f), 7.3f);
}

TEST(MathUtility, SeededFractionSequence)
{
    // Seed is shared state, so it is saved here and restored at the end for other tests.
    const int32 Saved = FMath::GetSRandSeed();
    FMath::SetSRandSeed(0);
    EXPECT_EQ(FMath::SRand(), 1663851.f / 8388608.f);
    // Each call advances the seed, which is why it differs from 0 after one draw.
    EXPECT_EQ(FMath::GetSRandSeed(), 907633515);
    EXPECT_NEAR(FMath::SRand(), 0.8683035f, 1e-6f);
    EXPECT_NEAR(FMath::SRand(), 0.1034437f, 1e-6f);

    // The same seed repeats the same fractions, all in [0, 1).
    FMath::SetSRandSeed(-12345);
    float First[64];
    for (float& F : First)
    {
        F = FMath::SRand();
        EXPECT_GE(F, 0.f);
        EXPECT_LT(F, 1.f);
    }
    FMath::SetSRandSeed(-12345);
    for (float F : First)
    {
        EXPECT_EQ(FMath::SRand(), F);
    }
    // Restores the saved seed so tests that run later see an untouched sequence.
    FMath::SetSRandSeed(Saved);
}
