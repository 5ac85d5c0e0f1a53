// The basic value types that the object system's package reflects ("Vector", "Rotator",
// "Transform", ...). The math types of Core are reflected as they are; the value types that
// only the reflection needs are declared here with the layout their structures describe.
#pragma once

#include "UObject/CoreNet.h"

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Math/Box.h"
#include "Math/BoxSphereBounds.h"
#include "Math/IntPoint.h"
#include "Math/InterpCurvePoint.h"
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector4.h"
#include "Misc/DateTime.h"
#include "Misc/Guid.h"
#include "Misc/Timespan.h"
#include "Math/TwoVectors.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/Color.h"
#include "UObject/ObjectMacros.h"
#include "UObject/StringAssetReference.h"

class FArchive;
class UPackageMap;
class UScriptStruct;
class UStruct;

// A plane: the normal (X, Y, Z) and the distance W.
struct alignas(16) FPlane : public FVector
{
    float W = 0.f;

    FPlane() : FVector(0.f, 0.f, 0.f) {}
    FPlane(float InX, float InY, float InZ, float InW) : FVector(InX, InY, InZ), W(InW) {}

    bool operator==(const FPlane& Other) const { return X == Other.X && Y == Other.Y && Z == Other.Z && W == Other.W; }

    // Each component rounded to the nearest integer (halves up) and sent as int16.
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);
};

struct FIntVector
{
    int32 X = 0;
    int32 Y = 0;
    int32 Z = 0;
};

struct FPackedNormal
{
    uint8 X = 0;
    uint8 Y = 0;
    uint8 Z = 0;
    uint8 W = 0;
};

struct FOrientedBox
{
    FVector Center{0.f, 0.f, 0.f};
    FVector AxisX{1.f, 0.f, 0.f};
    FVector AxisY{0.f, 1.f, 0.f};
    FVector AxisZ{0.f, 0.f, 1.f};
    float ExtentX = 1.f;
    float ExtentY = 1.f;
    float ExtentZ = 1.f;
};

struct FRandomStream
{
    int32 InitialSeed = 0;
    int32 Seed = 0;
};

struct FFloatInterval
{
    float Min = 0.f;
    float Max = 0.f;
};

struct FInt32Interval
{
    int32 Min = 0;
    int32 Max = 0;
};

// The kind of a range bound.
enum class ERangeBoundTypes : uint8
{
    Exclusive = 0,
    Inclusive = 1,
    Open = 2,
};

struct FFloatRangeBound
{
    ERangeBoundTypes Type = ERangeBoundTypes::Open;
    float Value = 0.f;
};

struct FFloatRange
{
    FFloatRangeBound LowerBound;
    FFloatRangeBound UpperBound;

    bool IsEmpty() const;
    // False when either range is empty; open bounds never keep two ranges apart.
    bool OverlapsWith(const FFloatRange& Other) const;
};

struct FInt32RangeBound
{
    ERangeBoundTypes Type = ERangeBoundTypes::Open;
    int32 Value = 0;
};

struct FInt32Range
{
    FInt32RangeBound LowerBound;
    FInt32RangeBound UpperBound;
};

// A string asset reference whose target is a class.
struct FStringClassReference : public FStringAssetReference
{
    using FStringAssetReference::FStringAssetReference;
    FStringClassReference() = default;
};

struct FInterpCurveFloat
{
    TArray<FInterpCurvePointFloat> Points;
};
struct FInterpCurveVector2D
{
    TArray<FInterpCurvePointVector2D> Points;
};
struct FInterpCurveVector
{
    TArray<FInterpCurvePointVector> Points;
};
struct FInterpCurveTwoVectors
{
    TArray<FInterpCurvePointTwoVectors> Points;
};
struct FInterpCurveLinearColor
{
    TArray<FInterpCurvePointLinearColor> Points;
};

// The structure of a struct property whose structure could not be found.
struct FFallbackStruct
{
};

// The structure object of the object system's package by name ("Vector"); built on first
// request. Null for a name that is not one of the core structures.
UScriptStruct* GetCoreStruct(const TCHAR* Name);
// The structure "FallbackStruct".
UScriptStruct* GetFallbackStruct();
// Builds every core structure (from "Vector" to "FallbackStruct") and puts each, in that
// order, in front of Owner's Children; returns the number linked.
int32 LinkCoreStructs(UStruct* Owner);

// The core enumerations that members of the core structures hold, as property types: their
// byte properties link to the enumerations of the same names.
VT_REFLECTED_ENUM(EInterpCurveMode)
VT_REFLECTED_ENUM(ERangeBoundTypes)

// The core structures as property types.
VT_REFLECTED_STRUCT(FVector)
VT_REFLECTED_STRUCT(FVector2D)
VT_REFLECTED_STRUCT(FVector4)
VT_REFLECTED_STRUCT(FPlane)
VT_REFLECTED_STRUCT(FQuat)
VT_REFLECTED_STRUCT(FRotator)
VT_REFLECTED_STRUCT(FMatrix)
VT_REFLECTED_STRUCT(FTransform)
VT_REFLECTED_STRUCT(FBox)
VT_REFLECTED_STRUCT(FBoxSphereBounds)
VT_REFLECTED_STRUCT(FOrientedBox)
VT_REFLECTED_STRUCT(FTwoVectors)
VT_REFLECTED_STRUCT(FIntPoint)
VT_REFLECTED_STRUCT(FIntVector)
VT_REFLECTED_STRUCT(FColor)
VT_REFLECTED_STRUCT(FLinearColor)
VT_REFLECTED_STRUCT(FPackedNormal)
VT_REFLECTED_STRUCT(FGuid)
VT_REFLECTED_STRUCT(FDateTime)
VT_REFLECTED_STRUCT(FTimespan)
VT_REFLECTED_STRUCT(FNetworkGUID)
VT_REFLECTED_STRUCT(FRandomStream)
VT_REFLECTED_STRUCT(FFloatInterval)
VT_REFLECTED_STRUCT(FInt32Interval)
VT_REFLECTED_STRUCT(FFloatRangeBound)
VT_REFLECTED_STRUCT(FFloatRange)
VT_REFLECTED_STRUCT(FInt32RangeBound)
VT_REFLECTED_STRUCT(FInt32Range)
VT_REFLECTED_STRUCT(FStringAssetReference)
VT_REFLECTED_STRUCT(FStringClassReference)
VT_REFLECTED_STRUCT(FInterpCurvePointFloat)
VT_REFLECTED_STRUCT(FInterpCurvePointVector2D)
VT_REFLECTED_STRUCT(FInterpCurvePointVector)
VT_REFLECTED_STRUCT(FInterpCurvePointTwoVectors)
VT_REFLECTED_STRUCT(FInterpCurvePointLinearColor)
VT_REFLECTED_STRUCT(FInterpCurveFloat)
VT_REFLECTED_STRUCT(FInterpCurveVector2D)
VT_REFLECTED_STRUCT(FInterpCurveVector)
VT_REFLECTED_STRUCT(FInterpCurveTwoVectors)
VT_REFLECTED_STRUCT(FInterpCurveLinearColor)
VT_REFLECTED_STRUCT(FFallbackStruct)
