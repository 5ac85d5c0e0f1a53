// The out-of-line transform operations, written on whole 4-lane registers: quaternion
// products as one broadcast-swizzle-sign sum per input lane, reciprocals as the hardware
// estimate plus Newton-Raphson steps instead of divisions. Every result keeps the fourth
// lanes of translation and scale at 0.
#include "Math/Transform.h"
#include "Math/MathUtility.h"

#include <emmintrin.h>

namespace
{
    FORCEINLINE __m128 Splat(float F) { return _mm_set1_ps(F); }

    template <int32 Lane>
    FORCEINLINE __m128 Replicate(__m128 V) { return _mm_shuffle_ps(V, V, _MM_SHUFFLE(Lane, Lane, Lane, Lane)); }

    FORCEINLINE __m128 Abs(__m128 V) { return _mm_andnot_ps(_mm_set1_ps(-0.f), V); }

    // The lanes X, Y, Z kept, W cleared.
    FORCEINLINE __m128 ClearW(__m128 V)
    {
        const __m128 Mask = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
        return _mm_and_ps(V, Mask);
    }

    // True when every lane of A is <= the same lane of B.
    FORCEINLINE bool AllLessOrEqual(__m128 A, __m128 B) { return _mm_movemask_ps(_mm_cmple_ps(A, B)) == 0xF; }

    // Conjugate (-X, -Y, -Z, W): the inverse of a unit quaternion.
    FORCEINLINE __m128 Conjugate(__m128 Q) { return _mm_mul_ps(Q, _mm_setr_ps(-1.f, -1.f, -1.f, 1.f)); }

    // Hamilton product A * B (B applied first).
    __m128 QuatMultiply(__m128 A, __m128 B)
    {
        __m128 Result = _mm_mul_ps(B, Replicate<3>(A));

        __m128 Term = _mm_mul_ps(_mm_shuffle_ps(B, B, _MM_SHUFFLE(0, 1, 2, 3)), Replicate<0>(A));
        Term = _mm_mul_ps(Term, _mm_setr_ps(1.f, -1.f, 1.f, -1.f));
        Result = _mm_add_ps(Result, Term);

        Term = _mm_mul_ps(_mm_shuffle_ps(B, B, _MM_SHUFFLE(1, 0, 3, 2)), Replicate<1>(A));
        Term = _mm_mul_ps(Term, _mm_setr_ps(1.f, 1.f, -1.f, -1.f));
        Result = _mm_add_ps(Result, Term);

        Term = _mm_mul_ps(_mm_shuffle_ps(B, B, _MM_SHUFFLE(2, 3, 0, 1)), Replicate<2>(A));
        Term = _mm_mul_ps(Term, _mm_setr_ps(-1.f, 1.f, 1.f, -1.f));
        Result = _mm_add_ps(Result, Term);
        return Result;
    }

    // Q * V * Q^-1 with V taken as the quaternion (X, Y, Z, 0).
    FORCEINLINE __m128 QuatRotate(__m128 Q, __m128 V)
    {
        return QuatMultiply(QuatMultiply(Q, ClearW(V)), Conjugate(Q));
    }

    // Q^-1 * V * Q: the inverse rotation of a unit quaternion.
    FORCEINLINE __m128 QuatUnrotate(__m128 Q, __m128 V)
    {
        return QuatMultiply(QuatMultiply(Conjugate(Q), ClearW(V)), Q);
    }

    // Lane by lane 0 where |S| <= Tolerance, otherwise 1/S from the hardware estimate and
    // two Newton-Raphson steps; the fourth lane is always 0.
    __m128 SafeReciprocal(__m128 S, float Tolerance)
    {
        __m128 R = _mm_rcp_ps(S);
        for (int32 Step = 0; Step < 2; ++Step)
        {
            const __m128 RSquared = _mm_mul_ps(R, R);
            R = _mm_sub_ps(_mm_add_ps(R, R), _mm_mul_ps(S, RSquared));
        }
        const __m128 bUsable = _mm_cmpgt_ps(Abs(S), Splat(Tolerance));
        return ClearW(_mm_and_ps(R, bUsable));
    }

    FORCEINLINE float Dot4(__m128 A, __m128 B)
    {
        alignas(16) float L[4];
        _mm_store_ps(L, _mm_mul_ps(A, B));
        return L[0] + L[1] + L[2] + L[3];
    }

    FORCEINLINE FVector ToVector(__m128 V)
    {
        alignas(16) float L[4];
        _mm_store_ps(L, V);
        return FVector(L[0], L[1], L[2]);
    }
}

FQuat FTransform::GetRotation() const
{
    FQuat Q;
    _mm_store_ps(&Q.X, Rotation);
    return Q;
}

FVector FTransform::GetTranslation() const
{
    return ToVector(Translation);
}

FVector FTransform::GetScale3D() const
{
    return ToVector(Scale3D);
}

FVector FTransform::TransformPosition(const FVector& V) const
{
    const __m128 Scaled = _mm_mul_ps(Scale3D, _mm_setr_ps(V.X, V.Y, V.Z, 0.f));
    return ToVector(_mm_add_ps(QuatRotate(Rotation, Scaled), Translation));
}

FVector FTransform::TransformVector(const FVector& V) const
{
    const __m128 Scaled = _mm_mul_ps(Scale3D, _mm_setr_ps(V.X, V.Y, V.Z, 0.f));
    return ToVector(QuatRotate(Rotation, Scaled));
}

bool FTransform::NearlyEquals(const FTransform& Other, float Tolerance) const
{
    const __m128 T = Splat(Tolerance);

    if (!AllLessOrEqual(Abs(_mm_sub_ps(Rotation, Other.Rotation)), T)
        && !AllLessOrEqual(Abs(_mm_add_ps(Rotation, Other.Rotation)), T))
    {
        return false;
    }

    if (!AllLessOrEqual(Abs(_mm_sub_ps(Translation, Other.Translation)), T))
    {
        return false;
    }

    alignas(16) float D[4];
    _mm_store_ps(D, _mm_sub_ps(Scale3D, Other.Scale3D));
    const float ScaleDistSquared = D[0] * D[0] + D[1] * D[1] + D[2] * D[2];
    return ScaleDistSquared <= Tolerance * Tolerance;
}

FTransform FTransform::GetRelativeTransform(const FTransform& Other) const
{
    if (FMath::Abs(1.f - Dot4(Other.Rotation, Other.Rotation)) > 0.01f)
    {
        return Identity;
    }

    const __m128 InvScale = SafeReciprocal(Other.Scale3D, SMALL_NUMBER);

    FTransform Result;
    Result.Scale3D = _mm_mul_ps(Scale3D, InvScale);
    const __m128 Delta = ClearW(_mm_sub_ps(Translation, Other.Translation));
    Result.Translation = _mm_mul_ps(QuatUnrotate(Other.Rotation, Delta), InvScale);
    Result.Rotation = QuatMultiply(Conjugate(Other.Rotation), Rotation);
    return Result;
}

FTransform FTransform::GetReverseRelativeTransform(const FTransform& Other) const
{
    const __m128 InvScale = SafeReciprocal(Scale3D, 0.f);

    FTransform Result;
    Result.Scale3D = _mm_mul_ps(InvScale, Other.Scale3D);
    Result.Rotation = QuatMultiply(Other.Rotation, Conjugate(Rotation));
    const __m128 Moved = _mm_mul_ps(Result.Scale3D, QuatRotate(Result.Rotation, Translation));
    Result.Translation = ClearW(_mm_sub_ps(Other.Translation, Moved));
    return Result;
}

void FTransform::MakeRelativeTo(const FTransform& Parent)
{
    const __m128 InvScale = SafeReciprocal(Parent.Scale3D, 0.f);

    Scale3D = _mm_mul_ps(Scale3D, InvScale);
    const __m128 Delta = ClearW(_mm_sub_ps(Translation, Parent.Translation));
    Translation = _mm_mul_ps(QuatUnrotate(Parent.Rotation, Delta), InvScale);
    Rotation = QuatMultiply(Conjugate(Parent.Rotation), Rotation);
}

void FTransform::SetFromMatrix(const FMatrix& InMatrix)
{
    FMatrix Axes = InMatrix;
    FVector Scale = Axes.ExtractAxisScales(SMALL_NUMBER);

    // A mirroring matrix: the mirror is always put on the X axis.
    if (InMatrix.Determinant() < 0.f)
    {
        Scale.X = -Scale.X;
        Axes.M[0][0] = -Axes.M[0][0];
        Axes.M[0][1] = -Axes.M[0][1];
        Axes.M[0][2] = -Axes.M[0][2];
        Axes.M[0][3] = -Axes.M[0][3];
    }

    const FQuat Q(Axes);
    Scale3D = _mm_setr_ps(Scale.X, Scale.Y, Scale.Z, 0.f);
    Translation = _mm_setr_ps(InMatrix.M[3][0], InMatrix.M[3][1], InMatrix.M[3][2], 0.f);

    // Normalise with the estimate plus one Newton-Raphson step.
    const __m128 RawRotation = _mm_setr_ps(Q.X, Q.Y, Q.Z, Q.W);
    const float SquareSum = Dot4(RawRotation, RawRotation);
    if (SquareSum >= SMALL_NUMBER)
    {
        const float R = FMath::InvSqrtEst(SquareSum);
        const float Factor = R * (1.5f - 0.5f * SquareSum * (R * R));
        Rotation = _mm_mul_ps(RawRotation, Splat(Factor));
    }
    else
    {
        Rotation = Identity.Rotation;
    }
}

FMatrix FTransform::ToScaledMatrix() const
{
    FMatrix Result = FMatrix::FromQuat(GetRotation());
    alignas(16) float S[4];
    alignas(16) float T[4];
    _mm_store_ps(S, Scale3D);
    _mm_store_ps(T, Translation);
    for (int32 Row = 0; Row < 3; ++Row)
    {
        Result.M[Row][0] *= S[Row];
        Result.M[Row][1] *= S[Row];
        Result.M[Row][2] *= S[Row];
    }
    Result.M[3][0] = T[0];
    Result.M[3][1] = T[1];
    Result.M[3][2] = T[2];
    Result.M[3][3] = 1.f;
    return Result;
}
