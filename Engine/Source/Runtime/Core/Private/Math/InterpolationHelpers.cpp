// Frame-rate independent moves toward a target, the angle clamp and turn, and
// the clamped tangent of automatic curve keys.
//
// The early-out rules differ on purpose between the forms (a zero speed versus
// a non-positive speed, 1e-8 versus 1e-4 for the squared distance); callers
// rely on each of them, so keep them as they are.
#include "Math/MathUtility.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/Rotator.h"
#include "Math/Color.h"

namespace
{
    // The share of the remaining distance covered in one call: DeltaTime times InterpSpeed clamped
    // to [0, 1], so a long frame lands on the target instead of passing it; DeltaTime 0.5 with
    // speed 5 gives 1.
    FORCEINLINE float InterpAlpha(float DeltaTime, float InterpSpeed)
    {
        return FMath::Clamp(DeltaTime * InterpSpeed, 0.f, 1.f);
    }

    FORCEINLINE FRotator NormalizedRotator(const FRotator& R)
    {
        return FRotator(FRotator::NormalizeAxis(R.Pitch), FRotator::NormalizeAxis(R.Yaw), FRotator::NormalizeAxis(R.Roll));
    }
}

// Moves a fixed fraction of what remains on each call, so the steps shrink near the target:
// Current 0, Target 10, DeltaTime 0.1 and speed 2 give alpha 0.2 and a result of 2, and the next
// call from 2 gives 3.6.
float FMath::FInterpTo(float Current, float Target, float DeltaTime, float InterpSpeed)
{
    // Only an exactly zero speed snaps here; a negative speed falls through, InterpAlpha clamps
    // the product to 0, and Current comes back unchanged.
    if (InterpSpeed == 0.f)
    {
        return Target;
    }
    const float Dist = Target - Current;
    if (Square(Dist) < SMALL_NUMBER)
    {
        return Target;
    }
    return Current + Dist * InterpAlpha(DeltaTime, InterpSpeed);
}

float FMath::FInterpTo_Constant(float Current, float Target, float DeltaTime, float InterpSpeed)
{
    const float Dist = Target - Current;
    if (Square(Dist) < SMALL_NUMBER)
    {
        return Target;
    }
    const float Step = InterpSpeed * DeltaTime;
    // Step caps the move at InterpSpeed * DeltaTime per call: from 0 toward 10 with speed 3 and
    // DeltaTime 0.5, each call adds 1.5 and the seventh adds only the 1 left.
    return Current + Clamp(Dist, -Step, Step);
}

FVector FMath::VInterpTo(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed)
{
    if (InterpSpeed <= 0.f)
    {
        return Target;
    }
    const FVector Dist = Target - Current;
    if (Dist.SizeSquared() < KINDA_SMALL_NUMBER)
    {
        return Target;
    }
    return Current + Dist * InterpAlpha(DeltaTime, InterpSpeed);
}

// Delta scaled by 1 / DeltaM is the unit direction, which is then scaled by MaxStep: from (0,0,0)
// toward (3,4,0) with speed 2 and DeltaTime 1, DeltaM is 5 and the result is (1.2, 1.6, 0).
FVector FMath::VInterpTo_Constant(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed)
{
    const FVector Delta = Target - Current;
    const float DeltaM = Sqrt(Delta.SizeSquared());
    const float MaxStep = InterpSpeed * DeltaTime;
    // The division runs only when DeltaM > MaxStep > 0, so it never divides by zero; a zero or
    // negative step keeps Current, where VInterpTo would snap.
    if (DeltaM > MaxStep)
    {
        if (MaxStep > 0.f)
        {
            return Current + Delta * (1.f / DeltaM) * MaxStep;
        }
        return Current;
    }
    return Target;
}

FVector2D FMath::Vector2DInterpTo(const FVector2D& Current, const FVector2D& Target, float DeltaTime, float InterpSpeed)
{
    if (InterpSpeed <= 0.f)
    {
        return Target;
    }
    const FVector2D Dist = Target - Current;
    if (Dist.SizeSquared() < KINDA_SMALL_NUMBER)
    {
        return Target;
    }
    return Current + Dist * InterpAlpha(DeltaTime, InterpSpeed);
}

FVector2D FMath::Vector2DInterpTo_Constant(const FVector2D& Current, const FVector2D& Target, float DeltaTime, float InterpSpeed)
{
    const FVector2D Delta = Target - Current;
    const float DeltaM = Sqrt(Delta.SizeSquared());
    const float MaxStep = InterpSpeed * DeltaTime;
    if (DeltaM > MaxStep)
    {
        if (MaxStep > 0.f)
        {
            return Current + Delta * (1.f / DeltaM) * MaxStep;
        }
        return Current;
    }
    return Target;
}

// The difference is wrapped before scaling so each axis turns the short way: yaw 170 toward -170
// has a raw difference of -340, wrapped to 20, and alpha 0.25 moves the yaw to 175.
FRotator FMath::RInterpTo(const FRotator& Current, const FRotator& Target, float DeltaTime, float InterpSpeed)
{
    // These checks come before the speed test, so a zero DeltaTime keeps Current even when the
    // speed is not positive.
    if (DeltaTime == 0.f || Current == Target)
    {
        return Current;
    }
    if (InterpSpeed <= 0.f)
    {
        return Target;
    }
    const FRotator Delta = NormalizedRotator(Target - Current);
    if (Abs(FRotator::NormalizeAxis(Delta.Pitch)) < KINDA_SMALL_NUMBER
        && Abs(FRotator::NormalizeAxis(Delta.Yaw)) < KINDA_SMALL_NUMBER
        && Abs(FRotator::NormalizeAxis(Delta.Roll)) < KINDA_SMALL_NUMBER)
    {
        return Target;
    }
    return NormalizedRotator(Current + Delta * InterpAlpha(DeltaTime, InterpSpeed));
}

FRotator FMath::RInterpTo_Constant(const FRotator& Current, const FRotator& Target, float DeltaTime, float InterpSpeed)
{
    if (DeltaTime == 0.f || Current == Target)
    {
        return Current;
    }
    if (InterpSpeed <= 0.f)
    {
        return Target;
    }
    const float Step = InterpSpeed * DeltaTime;
    const FRotator Delta = NormalizedRotator(Target - Current);
    // Each axis is clamped on its own, so axes with small differences finish first: Delta (5, 40,
    // 0) with a step of 10 moves by (5, 10, 0).
    const FRotator Move(Clamp(Delta.Pitch, -Step, Step), Clamp(Delta.Yaw, -Step, Step), Clamp(Delta.Roll, -Step, Step));
    return NormalizedRotator(Current + Move);
}

FLinearColor FMath::CInterpTo(const FLinearColor& Current, const FLinearColor& Target, float DeltaTime, float InterpSpeed)
{
    if (InterpSpeed <= 0.f)
    {
        return Target;
    }
    const float DR = Target.R - Current.R;
    const float DG = Target.G - Current.G;
    const float DB = Target.B - Current.B;
    const float DA = Target.A - Current.A;
    // The four channels count as one distance, tested unsquared against 1e-4, and then all move by
    // the same alpha: from (0,0,0,1) toward (1,1,1,1) with alpha 0.25 gives (0.25, 0.25, 0.25, 1).
    const float Dist = Sqrt(DR * DR + DG * DG + DB * DB + DA * DA);
    if (Dist < KINDA_SMALL_NUMBER)
    {
        return Target;
    }
    const float Alpha = InterpAlpha(DeltaTime, InterpSpeed);
    return FLinearColor(Current.R + DR * Alpha, Current.G + DG * Alpha, Current.B + DB * Alpha, Current.A + DA * Alpha);
}

float FMath::ClampAngle(float AngleDegrees, float MinAngleDegrees, float MaxAngleDegrees)
{
    // The range runs from the minimum toward increasing angles up to the maximum,
    // so it is described by its centre and half width.
    const float MaxDelta = FRotator::ClampAxis(MaxAngleDegrees - MinAngleDegrees) * 0.5f;
    // With min 270 and max 90, the width is ClampAxis(-180) = 180, MaxDelta is 90 and the centre
    // is ClampAxis(360) = 0, so the allowed range runs from -90 to 90 through 0.
    const float RangeCenter = FRotator::ClampAxis(MinAngleDegrees + MaxDelta);
    const float DeltaFromCenter = FRotator::NormalizeAxis(AngleDegrees - RangeCenter);

    // DeltaFromCenter is wrapped into a half turn each side of the centre, so an angle outside the
    // range goes to the nearer edge: 200 lies -160 from centre 0 and becomes -90.
    if (DeltaFromCenter > MaxDelta)
    {
        return FRotator::NormalizeAxis(RangeCenter + MaxDelta);
    }
    if (DeltaFromCenter < -MaxDelta)
    {
        return FRotator::NormalizeAxis(RangeCenter - MaxDelta);
    }
    return FRotator::NormalizeAxis(AngleDegrees);
}

float FMath::TurnTowards(float Current, float Desired, float DeltaRate)
{
    if (DeltaRate == 0.f)
    {
        return FRotator::ClampAxis(Current);
    }

    // Both angles are brought into [0, 360) first, so the branches below compare plain
    // differences; the sign of DeltaRate is dropped and only its size limits the turn.
    float C = FRotator::ClampAxis(Current);
    const float D = FRotator::ClampAxis(Desired);
    const float Rate = Abs(DeltaRate);

    if (C > D)
    {
        // A difference below 180 means the direct way is shorter; a difference of exactly 180
        // takes the wrap-around way.
        if (C - D < 180.f)
        {
            C -= Min(C - D, Rate);
        }
        else
        {
            // Current 350 and Desired 10 give a difference of 340, which takes this branch and
            // turns up by min(20, Rate); a rate of 30 reaches 370, which the final ClampAxis wraps
            // to 10.
            C += Min(D + 360.f - C, Rate);
        }
    }
    else
    {
        if (D - C < 180.f)
        {
            C += Min(D - C, Rate);
        }
        else
        {
            C -= Min(C + 360.f - D, Rate);
        }
    }
    return FRotator::ClampAxis(C);
}

float FMath::ClampCurveTangent(float PrevValue, float PrevTime, float CurValue, float CurTime, float NextValue, float NextTime)
{
    const float PrevToNextTime = Max(KINDA_SMALL_NUMBER, NextTime - PrevTime);
    const float PrevToCurTime = Max(KINDA_SMALL_NUMBER, CurTime - PrevTime);
    const float CurToNextTime = Max(KINDA_SMALL_NUMBER, NextTime - CurTime);

    const float PrevToCur = CurValue - PrevValue;
    const float CurToNext = NextValue - CurValue;
    const float PrevToNext = NextValue - PrevValue;

    // An extreme or flat key keeps the curve from overshooting only with a flat tangent.
    if ((PrevToCur >= 0.f && CurToNext <= 0.f) || (PrevToCur <= 0.f && CurToNext >= 0.f))
    {
        return 0.f;
    }

    const float PrevToNextTangent = PrevToNext / PrevToNextTime;
    const float CurToNextTangent = CurToNext / CurToNextTime;
    const float PrevToCurTangent = PrevToCur / PrevToCurTime;

    // Where the key lies between its neighbours in value; PrevToNext is non-zero here
    // because both halves move the same way.
    const float Alpha = PrevToCur / PrevToNext;
    const float InvThird = 3.003003f;

    // Starts from the slope through both neighbours and flattens it only near either end: keys
    // (0,0), (1,1) and (2,10) give a chord slope of 5, Alpha 0.1 and PrevToCurTangent 1, so T1 is
    // about 5 - 0.7 * 4 = 2.2.
    float Result = PrevToNextTangent;
    if (Alpha < 0.333f)
    {
        const float T1 = PrevToNextTangent + (1.f - Alpha * InvThird) * (PrevToCurTangent - PrevToNextTangent);
        // Min for a rising curve and Max for a falling one both keep the flatter tangent.
        Result = PrevToNext > 0.f ? Min(Result, T1) : Max(Result, T1);
    }
    if (Alpha > 0.667f)
    {
        const float T2 = PrevToNextTangent + (Alpha - 0.667f) * InvThird * (CurToNextTangent - PrevToNextTangent);
        Result = PrevToNext > 0.f ? Min(Result, T2) : Max(Result, T2);
    }
    return Result;
}
