/*
 * Checks the engine's smoothing helpers against hand-worked values. The proportional "InterpTo"
 * forms move a share of the remaining gap equal to DeltaTime times Speed, and the "_Constant"
 * forms move a fixed DeltaTime times Speed; each has float, vector, 2D vector, rotator and colour
 * variants. It also checks luminance weights, angle clamping, turning toward a heading and curve
 * tangent clamping, mostly through case tables that print their inputs on failure.
 */
#include <gtest/gtest.h>

#include "Math/MathUtility.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/Rotator.h"
#include "Math/Color.h"

TEST(Interpolation, FloatForms)
{
    // The share is DeltaTime*Speed = 0.1*5 = 0.5, so 0 moves half of the way to 10.
    EXPECT_FLOAT_EQ(FMath::FInterpTo(0.f, 10.f, 0.1f, 5.f), 5.f);
    // DeltaTime*Speed = 5 is above 1, so the result lands on the target instead of overshooting to
    // 50.
    EXPECT_EQ(FMath::FInterpTo(0.f, 10.f, 1.f, 5.f), 10.f);
    // A speed of 0 jumps straight to the target rather than freezing.
    EXPECT_EQ(FMath::FInterpTo(0.f, 10.f, 0.1f, 0.f), 10.f);
    // A negative speed clamps the fraction to 0 and stays put.
    EXPECT_EQ(FMath::FInterpTo(0.f, 10.f, 0.1f, -1.f), 0.f);
    // A remaining gap of 0.00005 snaps to the exact target.
    EXPECT_EQ(FMath::FInterpTo(1.f, 1.00005f, 0.01f, 1.f), 1.00005f);

    float Value = 0.f;
    // Each call adds 1*3 = 3 and stops at 10: 3, 6, 9, then 10 instead of 12, then stays there.
    const float Expected[] = { 3.f, 6.f, 9.f, 10.f, 10.f };
    for (float E : Expected)
    {
        Value = FMath::FInterpTo_Constant(Value, 10.f, 1.f, 3.f);
        EXPECT_FLOAT_EQ(Value, E);
    }
    // Moving down by 0.5*4 = 2 from 10 gives 8, so the step works in either direction.
    EXPECT_FLOAT_EQ(FMath::FInterpTo_Constant(10.f, 0.f, 0.5f, 4.f), 8.f);
    EXPECT_EQ(FMath::FInterpTo_Constant(5.f, 5.00009f, 0.f, 0.f), 5.00009f);
}

TEST(Interpolation, VectorForms)
{
    const FVector From(0.f, 0.f, 0.f);
    const FVector To(10.f, 0.f, 0.f);
    EXPECT_EQ(FMath::VInterpTo(From, To, 0.1f, 0.f), To);
    // Unlike the float form above, a negative speed here returns the target.
    EXPECT_EQ(FMath::VInterpTo(From, To, 0.1f, -2.f), To);
    EXPECT_TRUE(FMath::VInterpTo(From, To, 0.1f, 5.f).Equals(FVector(5.f, 0.f, 0.f)));
    // Squared distance below 1e-4 snaps.
    EXPECT_EQ(FMath::VInterpTo(From, FVector(0.009f, 0.f, 0.f), 0.001f, 1.f), FVector(0.009f, 0.f, 0.f));

    // The distance to (3,4) is 5 and the step is 1*2.5 = 2.5, so the point moves half way along
    // the line.
    EXPECT_TRUE(FMath::VInterpTo_Constant(From, FVector(3.f, 4.f, 0.f), 1.f, 2.5f).Equals(FVector(1.5f, 2.f, 0.f)));
    EXPECT_EQ(FMath::VInterpTo_Constant(From, FVector(3.f, 4.f, 0.f), 1.f, 5.f), FVector(3.f, 4.f, 0.f));
    // A constant step of zero stays at the start, the opposite of the proportional form's snap at
    // speed 0.
    EXPECT_EQ(FMath::VInterpTo_Constant(From, To, 1.f, 0.f), From);
    EXPECT_EQ(FMath::VInterpTo_Constant(To, To, 1.f, 0.f), To);

    const FVector2D From2(0.f, 0.f);
    const FVector2D To2(0.f, 8.f);
    EXPECT_EQ(FMath::Vector2DInterpTo(From2, To2, 0.1f, 0.f), To2);
    // 8 * 0.25 * 2 = 4 along Y.
    EXPECT_TRUE(FMath::Vector2DInterpTo(From2, To2, 0.25f, 2.f).Equals(FVector2D(0.f, 4.f)));
    EXPECT_TRUE(FMath::Vector2DInterpTo_Constant(From2, To2, 1.f, 3.f).Equals(FVector2D(0.f, 3.f)));
    EXPECT_EQ(FMath::Vector2DInterpTo_Constant(From2, To2, 1.f, 0.f), From2);
    EXPECT_EQ(FMath::Vector2DInterpTo_Constant(From2, To2, 1.f, 9.f), To2);
}

TEST(Interpolation, RotatorForms)
{
    const FRotator Current(0.f, 170.f, 0.f);
    const FRotator Target(0.f, -170.f, 0.f);
    // The short way across 180: the difference is +20.
    const FRotator Half = FMath::RInterpTo(Current, Target, 0.5f, 1.f);
    // A share of 0.5*1 of +20 gives 170 + 10 = 180.
    EXPECT_NEAR(Half.Yaw, 180.f, 1e-3f);
    EXPECT_EQ(FMath::RInterpTo(Current, Target, 0.f, 1.f), Current);
    EXPECT_EQ(FMath::RInterpTo(Current, Target, 0.5f, 0.f), Target);
    EXPECT_EQ(FMath::RInterpTo(Current, FRotator(0.f, 170.00005f, 0.f), 0.5f, 1.f), FRotator(0.f, 170.00005f, 0.f));

    const FRotator Step = FMath::RInterpTo_Constant(Current, Target, 1.f, 5.f);
    EXPECT_NEAR(Step.Yaw, 175.f, 1e-3f);
    // From 175, a step of 10 reaches 185, which comes back normalized as -175, exactly the target.
    const FRotator Across = FMath::RInterpTo_Constant(Step, Target, 1.f, 10.f);
    EXPECT_NEAR(Across.Yaw, -175.f, 1e-3f);
    EXPECT_EQ(FMath::RInterpTo_Constant(Current, Target, 0.f, 5.f), Current);
    EXPECT_EQ(FMath::RInterpTo_Constant(Current, Target, 1.f, -5.f), Target);
    // Each axis moves at most 4 on its own (pitch 10 to 6, yaw 0 to 4, roll -10 to -6) instead of
    // sharing one step along the combined direction.
    const FRotator Mixed = FMath::RInterpTo_Constant(FRotator(10.f, 0.f, -10.f), FRotator(0.f, 90.f, 0.f), 1.f, 4.f);
    EXPECT_NEAR(Mixed.Pitch, 6.f, 1e-4f);
    EXPECT_NEAR(Mixed.Yaw, 4.f, 1e-4f);
    EXPECT_NEAR(Mixed.Roll, -6.f, 1e-4f);
}

TEST(Interpolation, ColorInterpolatesAlphaToo)
{
    const FLinearColor From(0.f, 0.f, 0.f, 0.f);
    const FLinearColor To(1.f, 0.5f, 0.f, 1.f);
    // The 0.5 share applies to every channel including alpha: G goes from 0 toward 0.5 and reaches
    // 0.25.
    const FLinearColor Half = FMath::CInterpTo(From, To, 0.5f, 1.f);
    EXPECT_FLOAT_EQ(Half.R, 0.5f);
    EXPECT_FLOAT_EQ(Half.G, 0.25f);
    EXPECT_FLOAT_EQ(Half.B, 0.f);
    EXPECT_FLOAT_EQ(Half.A, 0.5f);
    const FLinearColor Snap = FMath::CInterpTo(From, To, 0.5f, -1.f);
    EXPECT_EQ(Snap.R, 1.f);
    EXPECT_EQ(Snap.A, 1.f);
}

TEST(Interpolation, LinearColorLuminance)
{
    struct FCase { FLinearColor Color; float Expected; };
    // The weights are 0.3, 0.59 and 0.11 on R, G and B, so (2, 1, 0.5) gives 0.6 + 0.59 + 0.055 =
    // 1.245.
    const FCase Cases[] = {
        { FLinearColor(1.f, 0.f, 0.f, 1.f), 0.3f },
        { FLinearColor(0.f, 1.f, 0.f, 1.f), 0.59f },
        { FLinearColor(0.f, 0.f, 1.f, 1.f), 0.11f },
        { FLinearColor(1.f, 1.f, 1.f, 1.f), 1.f },
        // Alpha plays no part; channels above 1 and below 0 are weighed as they are.
        { FLinearColor(0.f, 0.f, 0.f, 7.f), 0.f },
        { FLinearColor(2.f, 1.f, 0.5f, 0.f), 1.245f },
        { FLinearColor(-1.f, 0.f, 1.f, 1.f), -0.19f },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_FLOAT_EQ(C.Color.GetLuminance(), C.Expected) << C.Color.R << ", " << C.Color.G << ", " << C.Color.B << ", " << C.Color.A;
    }
    // Equal intensity: green reads brightest, blue darkest.
    EXPECT_GT(FLinearColor(0.f, 0.5f, 0.f).GetLuminance(), FLinearColor(0.5f, 0.f, 0.f).GetLuminance());
    EXPECT_GT(FLinearColor(0.5f, 0.f, 0.f).GetLuminance(), FLinearColor(0.f, 0.f, 0.5f).GetLuminance());
}

TEST(Interpolation, ClampAngle)
{
    struct FCase { float Angle; float Min; float Max; float Expected; };
    // Angles wrap to -180..180 first: 400 becomes 40, which is inside, and 200 becomes -160, which
    // goes to the nearer bound -45. Results stay in that range, so 270 is reported as -90.
    const FCase Cases[] = {
        { 30.f, -45.f, 45.f, 30.f },
        { 100.f, -45.f, 45.f, 45.f },
        { -100.f, -45.f, 45.f, -45.f },
        { 200.f, -45.f, 45.f, -45.f },
        { 400.f, -45.f, 45.f, 40.f },
        // A range from 270 to 90 is the half circle through 0.
        { 180.f, 270.f, 90.f, 90.f },
        { 10.f, 270.f, 90.f, 10.f },
        { 135.f, 270.f, 90.f, 90.f },
        { 225.f, 270.f, 90.f, -90.f },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_NEAR(FMath::ClampAngle(C.Angle, C.Min, C.Max), C.Expected, 1e-4f) << C.Angle << " in " << C.Min << ".." << C.Max;
    }
}

TEST(Interpolation, TurnTowards)
{
    struct FCase { float Current; float Desired; float Rate; float Expected; };
    // The turn takes the shorter way across 0/360, and the sign of the rate is ignored. A rate of
    // 0 still normalizes -30 to 330.
    const FCase Cases[] = {
        { 350.f, 10.f, 5.f, 355.f },
        { 350.f, 10.f, 50.f, 10.f },
        { 10.f, 350.f, 5.f, 5.f },
        { 10.f, 350.f, -5.f, 5.f },
        { 10.f, 40.f, 5.f, 15.f },
        { 40.f, 10.f, 50.f, 10.f },
        { -30.f, 0.f, 0.f, 330.f },
        // Exactly 180 apart turns across the seam.
        { 90.f, 270.f, 10.f, 80.f },
        { 270.f, 90.f, 10.f, 280.f },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_NEAR(FMath::TurnTowards(C.Current, C.Desired, C.Rate), C.Expected, 1e-4f) << C.Current << " -> " << C.Desired;
    }
}

TEST(Interpolation, ClampCurveTangent)
{
    // The arguments are previous, current and next value, each followed by its time. A current key
    // above both neighbours gets a flat tangent.
    EXPECT_EQ(FMath::ClampCurveTangent(0.f, 0.f, 5.f, 1.f, 0.f, 2.f), 0.f);
    EXPECT_EQ(FMath::ClampCurveTangent(2.f, 0.f, 2.f, 1.f, 5.f, 2.f), 0.f);
    // A key midway between its neighbours keeps the neighbour slope.
    EXPECT_FLOAT_EQ(FMath::ClampCurveTangent(0.f, 0.f, 1.f, 1.f, 2.f, 2.f), 1.f);

    // Near the next key in value the tangent bends toward the flatter last side.
    const float Rising = FMath::ClampCurveTangent(0.f, 0.f, 9.f, 1.f, 10.f, 2.f);
    EXPECT_LT(Rising, 5.f);
    EXPECT_GT(Rising, 0.f);
    // The neighbour slope is (10 - 0) / 2 = 5, and 9 lies 0.9 of the way up. Past two thirds, the
    // tangent blends toward the last side's slope of 1 with weight (0.9 - 0.667) * 3.003 ≈ 0.7,
    // giving about 2.2.
    EXPECT_NEAR(Rising, 5.f + (0.9f - 0.667f) * 3.003003f * (1.f - 5.f), 1e-4f);

    // Near the previous key, mirrored for a falling curve.
    const float Falling = FMath::ClampCurveTangent(10.f, 0.f, 9.f, 1.f, 0.f, 2.f);
    EXPECT_GT(Falling, -5.f);
    // The first side's slope (9 - 10) / 1 = -1 gets weight 1 - 0.1 * 3.003 ≈ 0.7, giving about
    // -2.2.
    EXPECT_NEAR(Falling, -5.f + (1.f - 0.1f * 3.003003f) * (-1.f + 5.f), 1e-4f);

    for (float Cur = 0.5f; Cur < 10.f; Cur += 0.5f)
    {
        // For every current value from 0.5 to 9.5, the tangent stays at or below the neighbour
        // slope 10 / 3.
        EXPECT_LE(FMath::ClampCurveTangent(0.f, 0.f, Cur, 1.f, 10.f, 3.f), 10.f / 3.f + 1e-5f) << Cur;
    }

    // Coincident times are floored, never divided by zero.
    EXPECT_TRUE(FMath::IsFinite(FMath::ClampCurveTangent(0.f, 1.f, 1.f, 1.f, 2.f, 1.f)));
}
