// FMath: the scalar helpers every math type builds on, plus the interpolation,
// angle, geometry and random helpers that work on the vector types.
//
// Everything is single precision and follows the C library's float functions;
// nothing here allocates. The vector-typed helpers are only declared here (the
// vector types are forward declared) so that this header stays light.
#pragma once

#include "CoreTypes.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <xmmintrin.h>

#undef PI
#define PI                 (3.1415926535897932f)
#define INV_PI             (0.31830988618f)
#define HALF_PI            (1.57079632679f)
#define SMALL_NUMBER       (1.e-8f)
#define KINDA_SMALL_NUMBER (1.e-4f)
#define BIG_NUMBER         (3.4e+38f)
#define EULERS_NUMBER      (2.71828182845904523536f)
#define MAX_FLT            (3.402823466e+38F)
#define DELTA              (0.00001f)

struct FVector;
struct FVector2D;
struct FRotator;
struct FLinearColor;
struct FBox;
class FHeapAllocator;
template <typename, typename> class TArray;
class FString;

struct FMath
{
    // Evaluates one line of arithmetic typed by a user (+ - * / %, the prefixes - + @ and
    // parentheses); false, with OutValue untouched and a log line, when the text is not a
    // valid expression.
    static bool EvalExpression(FString InStr, float& OutValue);

    // ---- Basic scalar helpers ----

    template <class T> static constexpr FORCEINLINE T Abs(const T A) { return (A >= (T)0) ? A : -A; }
    template <class T> static constexpr FORCEINLINE T Sign(const T A) { return (A > (T)0) ? (T)1 : ((A < (T)0) ? (T)-1 : (T)0); }
    template <class T> static constexpr FORCEINLINE T Max(const T A, const T B) { return (A >= B) ? A : B; }
    template <class T> static constexpr FORCEINLINE T Min(const T A, const T B) { return (A <= B) ? A : B; }
    template <class T> static constexpr FORCEINLINE T Max3(const T A, const T B, const T C) { return Max(Max(A, B), C); }
    template <class T> static constexpr FORCEINLINE T Min3(const T A, const T B, const T C) { return Min(Min(A, B), C); }
    template <class T> static constexpr FORCEINLINE T Square(const T A) { return A * A; }

    // Lo when X < Lo, else X when X < Hi, else Hi (so a NaN X gives Hi).
    template <class T> static constexpr FORCEINLINE T Clamp(const T X, const T Lo, const T Hi)
    {
        return X < Lo ? Lo : (X < Hi ? X : Hi);
    }

    template <class T, class U> static constexpr FORCEINLINE T Lerp(const T& A, const T& B, const U& Alpha)
    {
        return (T)(A + Alpha * (B - A));
    }

    template <class T> static constexpr FORCEINLINE bool IsPowerOfTwo(T Value) { return ((Value & (Value - 1)) == (T)0); }

    template <class T> static constexpr FORCEINLINE T DivideAndRoundUp(T Dividend, T Divisor) { return (Dividend + Divisor - 1) / Divisor; }

    // ---- C library wrappers ----

    static FORCEINLINE float Sqrt(float Value) { return sqrtf(Value); }
    static FORCEINLINE float Sin(float Value) { return sinf(Value); }
    static FORCEINLINE float Cos(float Value) { return cosf(Value); }
    static FORCEINLINE float Tan(float Value) { return tanf(Value); }
    static FORCEINLINE float Asin(float Value) { return asinf(Value < -1.f ? -1.f : (Value < 1.f ? Value : 1.f)); }
    static FORCEINLINE float Acos(float Value) { return acosf(Value < -1.f ? -1.f : (Value < 1.f ? Value : 1.f)); }
    static FORCEINLINE float Atan(float Value) { return atanf(Value); }
    static FORCEINLINE float Atan2(float Y, float X) { return atan2f(Y, X); }
    static FORCEINLINE float Exp(float Value) { return expf(Value); }
    static FORCEINLINE float Loge(float Value) { return logf(Value); }
    static FORCEINLINE float Log2(float Value) { return log2f(Value); }
    static FORCEINLINE float LogX(float Base, float Value) { return Loge(Value) / Loge(Base); }
    static FORCEINLINE float Pow(float A, float B) { return powf(A, B); }
    // The C library's floating remainder: the result has the sign of X.
    static FORCEINLINE float Fmod(float X, float Y) { return fmodf(X, Y); }
    static FORCEINLINE void SinCos(float* ScalarSin, float* ScalarCos, float Value)
    {
        *ScalarSin = sinf(Value);
        *ScalarCos = cosf(Value);
    }

    // The processor's approximate reciprocal square root refined by one
    // Newton-Raphson step: 0.5 * r * (3 - x * r * r).
    static FORCEINLINE float InvSqrt(float F)
    {
        const float R = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(F)));
        return 0.5f * R * (3.0f - F * R * R);
    }
    // The bare hardware estimate (about 12 bits).
    static FORCEINLINE float InvSqrtEst(float F) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(F))); }

    // ---- Rounding ----

    static FORCEINLINE int32 TruncToInt(float F) { return (int32)F; }
    static FORCEINLINE float TruncToFloat(float F) { return truncf(F); }
    static FORCEINLINE int32 FloorToInt(float F) { return (int32)floorf(F); }
    static FORCEINLINE float FloorToFloat(float F) { return floorf(F); }
    static FORCEINLINE int32 CeilToInt(float F) { return (int32)ceilf(F); }
    static FORCEINLINE float CeilToFloat(float F) { return ceilf(F); }
    // Halves round toward positive infinity: floor(F + 0.5).
    static FORCEINLINE int32 RoundToInt(float F) { return FloorToInt(F + 0.5f); }
    static FORCEINLINE float RoundToFloat(float F) { return FloorToFloat(F + 0.5f); }
    // F minus its integer part, with the sign of F.
    static FORCEINLINE float Fractional(float F) { return F - TruncToFloat(F); }
    // F minus its floor, in [0, 1).
    static FORCEINLINE float Frac(float F) { return F - FloorToFloat(F); }

    static FORCEINLINE bool IsNaN(float F) { return std::isnan(F); }
    static FORCEINLINE bool IsFinite(float F) { return std::isfinite(F); }
    static FORCEINLINE bool IsNegativeFloat(float F) { uint32 Bits; std::memcpy(&Bits, &F, 4); return (Bits & 0x80000000u) != 0; }

    static FORCEINLINE bool IsNearlyEqual(float A, float B, float ErrorTolerance = SMALL_NUMBER)
    {
        return Abs(A - B) < ErrorTolerance;
    }
    static FORCEINLINE bool IsNearlyZero(float Value, float ErrorTolerance = SMALL_NUMBER)
    {
        return Abs(Value) < ErrorTolerance;
    }

    static FORCEINLINE uint32 FloorLog2(uint32 Value) { return Value == 0 ? 0 : 31u - (uint32)__builtin_clz(Value); }
    static FORCEINLINE uint32 CountLeadingZeros(uint32 Value) { return Value == 0 ? 32u : (uint32)__builtin_clz(Value); }
    static FORCEINLINE uint32 CeilLogTwo(uint32 Arg) { return Arg <= 1 ? 0 : FloorLog2(Arg - 1) + 1; }
    static FORCEINLINE uint32 RoundUpToPowerOfTwo(uint32 Arg) { return 1u << CeilLogTwo(Arg); }

    // ---- Angles ----

    static constexpr FORCEINLINE float RadiansToDegrees(float Rad) { return Rad * (180.f / PI); }
    static constexpr FORCEINLINE float DegreesToRadians(float Deg) { return Deg * (PI / 180.f); }

    // Brings an angle into [-180, 180] degrees.
    static float UnwindDegrees(float A);
    // Brings an angle into [-PI, PI] radians.
    static float UnwindRadians(float A);

    // Snaps Location to the nearest multiple of Grid; a zero grid keeps Location.
    static FORCEINLINE float GridSnap(float Location, float Grid)
    {
        return Grid == 0.f ? Location : FloorToFloat((Location + 0.5f * Grid) / Grid) * Grid;
    }

    // ---- Random numbers ----

    // Our own generator with the classic 15-bit range: 0..32767. It starts
    // from seed 1 and is shared by the whole process.
    static int32 Rand();
    static void RandInit(int32 Seed);
    // Rand() / 32767: from 0 to 1 inclusive.
    static float FRand();
    // An integer in [Min, Max] (Min when the range is empty).
    static int32 RandRange(int32 Min, int32 Max);
    static float FRandRange(float InMin, float InMax);
    static bool RandBool();

    // The process-wide seeded fraction in [0, 1).
    static float SRand();
    static void SetSRandSeed(int32 Seed);
    static int32 GetSRandSeed();

    // ---- Interpolation and angle helpers ----

    static float FInterpTo(float Current, float Target, float DeltaTime, float InterpSpeed);
    static float FInterpTo_Constant(float Current, float Target, float DeltaTime, float InterpSpeed);
    static FVector VInterpTo(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed);
    static FVector VInterpTo_Constant(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed);
    static FVector2D Vector2DInterpTo(const FVector2D& Current, const FVector2D& Target, float DeltaTime, float InterpSpeed);
    static FVector2D Vector2DInterpTo_Constant(const FVector2D& Current, const FVector2D& Target, float DeltaTime, float InterpSpeed);
    static FRotator RInterpTo(const FRotator& Current, const FRotator& Target, float DeltaTime, float InterpSpeed);
    static FRotator RInterpTo_Constant(const FRotator& Current, const FRotator& Target, float DeltaTime, float InterpSpeed);
    static FLinearColor CInterpTo(const FLinearColor& Current, const FLinearColor& Target, float DeltaTime, float InterpSpeed);

    static float ClampAngle(float AngleDegrees, float MinAngleDegrees, float MaxAngleDegrees);
    static float TurnTowards(float Current, float Desired, float DeltaRate);
    static float ClampCurveTangent(float PrevValue, float PrevTime, float CurValue, float CurTime, float NextValue, float NextTime);

    // ---- Geometry and random vectors ----

    static FVector2D NearestPointOnSegment2D(const FVector2D& Point, const FVector2D& StartPoint, const FVector2D& EndPoint);
    static float DistanceToSegment(const FVector& Point, const FVector& StartPoint, const FVector& EndPoint);
    static float DistanceToSegmentSquared(const FVector& Point, const FVector& StartPoint, const FVector& EndPoint);
    static void ClosestPointsBetweenSegments(const FVector& A1, const FVector& B1, const FVector& A2, const FVector& B2, FVector& OutP1, FVector& OutP2);
    static bool PointsAreCoplanar(const TArray<FVector, FHeapAllocator>& Points, float Tolerance = 0.1f);
    static FVector ReflectVector(const FVector& Direction, const FVector& SurfaceNormal);
    static FVector RandomPointInBoundingBox(const FBox& Box);
    static FVector RandomUnitVectorInCone(const FVector& Dir, float ConeHalfAngle);
};
