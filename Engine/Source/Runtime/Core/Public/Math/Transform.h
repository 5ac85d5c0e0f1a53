// FTransform: rotation, translation and 3D scale held in three 4-float SSE registers so
// that its operations run lane-wise. A point P maps to Rotate(Rotation, Scale3D * P) +
// Translation: scale first, then rotation, then translation. The fourth lanes of
// Translation and Scale3D are always 0; the lane-wise comparisons and products rely on it.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"
#include "Math/Quat.h"
#include "Math/Matrix.h"

#include <xmmintrin.h>

struct alignas(16) FTransform
{
    // X, Y, Z, W of a unit quaternion.
    __m128 Rotation;
    // X, Y, Z, 0.
    __m128 Translation;
    // X, Y, Z, 0.
    __m128 Scale3D;

    // Rotation (0, 0, 0, 1), translation 0, scale 1.
    static const FTransform Identity;

    constexpr FTransform()
        : Rotation{ 0.f, 0.f, 0.f, 1.f }, Translation{ 0.f, 0.f, 0.f, 0.f }, Scale3D{ 1.f, 1.f, 1.f, 0.f }
    {
    }
    FTransform(const FQuat& InRotation, const FVector& InTranslation, const FVector& InScale3D = FVector(1.f, 1.f, 1.f))
        : Rotation(_mm_setr_ps(InRotation.X, InRotation.Y, InRotation.Z, InRotation.W))
        , Translation(_mm_setr_ps(InTranslation.X, InTranslation.Y, InTranslation.Z, 0.f))
        , Scale3D(_mm_setr_ps(InScale3D.X, InScale3D.Y, InScale3D.Z, 0.f))
    {
    }
    explicit FTransform(const FMatrix& InMatrix) { SetFromMatrix(InMatrix); }

    FQuat GetRotation() const;
    FVector GetTranslation() const;
    FVector GetScale3D() const;
    void SetRotation(const FQuat& InRotation) { Rotation = _mm_setr_ps(InRotation.X, InRotation.Y, InRotation.Z, InRotation.W); }
    void SetTranslation(const FVector& V) { Translation = _mm_setr_ps(V.X, V.Y, V.Z, 0.f); }
    void SetScale3D(const FVector& V) { Scale3D = _mm_setr_ps(V.X, V.Y, V.Z, 0.f); }

    // A point: scaled, rotated, then translated.
    FVector TransformPosition(const FVector& V) const;
    // A direction: scaled and rotated.
    FVector TransformVector(const FVector& V) const;

    // Rotation and translation lane by lane within Tolerance (the rotation may also match
    // negated); the scale by squared distance within Tolerance squared.
    bool NearlyEquals(const FTransform& Other, float Tolerance = 1.e-4f) const;

    // This transform relative to Other: applying the result and then Other gives this one.
    // The identity when Other's rotation is not normalised.
    FTransform GetRelativeTransform(const FTransform& Other) const;
    // The inverse of this transform followed by Other.
    FTransform GetReverseRelativeTransform(const FTransform& Other) const;
    // Replaces this transform by its relative transform with respect to Parent (no
    // normalisation test; only exact zero scales are treated as zero).
    void MakeRelativeTo(const FTransform& Parent);

    // Rotation, translation and scale of a matrix; a mirroring matrix gets a negative X scale.
    void SetFromMatrix(const FMatrix& InMatrix);
    // The matrix of this transform, scale included.
    FMatrix ToScaledMatrix() const;
};

inline constexpr FTransform FTransform::Identity{};

static_assert(sizeof(FTransform) == 48, "FTransform is three 4-float lanes");
static_assert(alignof(FTransform) == 16, "FTransform is 16-byte aligned");
