// The keys of interpolation curves and the per-segment bounds step that a
// curve's owner folds over consecutive keys to find the curve's value range.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/TwoVectors.h"
#include "Math/Color.h"

enum EInterpCurveMode : uint8
{
    CIM_Linear = 0,
    CIM_CurveAuto = 1,
    CIM_Constant = 2,
    CIM_CurveUser = 3,
    CIM_CurveBreak = 4,
    CIM_CurveAutoClamped = 5,
};

// Curve keys are evaluated as cubic Hermite segments; linear, constant and
// unknown modes are not.
FORCEINLINE bool IsCurveInterpMode(uint8 Mode)
{
    return Mode == CIM_CurveAuto || Mode == CIM_CurveUser || Mode == CIM_CurveBreak || Mode == CIM_CurveAutoClamped;
}

template <typename T>
struct TInterpCurvePoint
{
    float InVal;
    T OutVal;
    T ArriveTangent;
    T LeaveTangent;
    EInterpCurveMode InterpMode;

    TInterpCurvePoint() = default;
    TInterpCurvePoint(float In, const T& Out, const T& InArriveTangent, const T& InLeaveTangent, EInterpCurveMode InInterpMode)
        : InVal(In), OutVal(Out), ArriveTangent(InArriveTangent), LeaveTangent(InLeaveTangent), InterpMode(InInterpMode)
    {
    }
};

typedef TInterpCurvePoint<float> FInterpCurvePointFloat;
typedef TInterpCurvePoint<FVector> FInterpCurvePointVector;
typedef TInterpCurvePoint<FVector2D> FInterpCurvePointVector2D;
typedef TInterpCurvePoint<FTwoVectors> FInterpCurvePointTwoVectors;
typedef TInterpCurvePoint<FLinearColor> FInterpCurvePointLinearColor;

// The minimum and maximum of one component over the segment from StartIn to
// EndIn. Only a curve segment can leave its end values.
void FindSegmentBounds(float& OutMin, float& OutMax, float StartValue, float StartLeaveTangent, float StartIn,
    float EndValue, float EndArriveTangent, float EndIn, bool bCurve);

// Widens CurrentMin and CurrentMax, component by component, by the values the
// segment from Start to End takes.
void FindCurveIntervalBounds(const FInterpCurvePointFloat& Start, const FInterpCurvePointFloat& End, float& CurrentMin, float& CurrentMax);
void FindCurveIntervalBounds(const FInterpCurvePointVector& Start, const FInterpCurvePointVector& End, FVector& CurrentMin, FVector& CurrentMax);
void FindCurveIntervalBounds(const FInterpCurvePointVector2D& Start, const FInterpCurvePointVector2D& End, FVector2D& CurrentMin, FVector2D& CurrentMax);
void FindCurveIntervalBounds(const FInterpCurvePointTwoVectors& Start, const FInterpCurvePointTwoVectors& End, FTwoVectors& CurrentMin, FTwoVectors& CurrentMax);
void FindCurveIntervalBounds(const FInterpCurvePointLinearColor& Start, const FInterpCurvePointLinearColor& End, FLinearColor& CurrentMin, FLinearColor& CurrentMax);
