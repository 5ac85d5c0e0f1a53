// Packed vectors on the wire: the compact bit forms in which replication sends vectors instead
// of three 32-bit floats, and the quantized vector structs that choose one form each.
//
// The scaled integer vector rounds each component times Scale (1, 10 or 100) to an integer
// and sends all three with one shared width that fits the largest (at most MaxBits bits plus
// a sign bit). The fixed-point form sends a value in [-1, 1] in 16 bits. Both run over the
// bit archives' bounded integers (SerializeInt), so they need FBitWriter / FBitReader.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"
#include "UObject/ObjectMacros.h"

class FArchive;
class UPackageMap;

// Sends Value as a scaled vector. False when a component was not finite (the zero vector is
// sent instead) or had to be clamped to the range MaxBits allows. Scale is 1, 10 or 100 with
// MaxBits 20, 24 or 30.
template <uint32 Scale, int32 MaxBits>
bool WriteScaledVector(const FVector& Value, FArchive& Ar);
// Reads a scaled vector into Value. Always true: a reader error shows only in the archive's
// error flag (every component then reads as -2 / Scale).
template <uint32 Scale, int32 MaxBits>
bool ReadScaledVector(FVector& Value, FArchive& Ar);

// One value of [-1, 1] in 16 bits; false when it had to be clamped (NaN included).
bool WriteFixedPointFloat(float Value, FArchive& Ar);
bool ReadFixedPointFloat(float& Value, FArchive& Ar);
// X, Y and Z as fixed-point floats (48 bits); when saving, false if any had to be clamped.
bool SerializeFixedPointVector(FVector& Value, FArchive& Ar);

// Whole units, components from -1,048,576 to 1,048,575.
struct FVector_NetQuantize : public FVector
{
    FVector_NetQuantize() = default;
    FVector_NetQuantize(const FVector& Value) : FVector(Value) {}
    FVector_NetQuantize(float InX, float InY, float InZ) : FVector(InX, InY, InZ) {}

    // Saving: bOutSuccess tells whether the vector went out unclamped. Loading: true.
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);
};

// Tenths, components of about +-1,677,721.6.
struct FVector_NetQuantize10 : public FVector
{
    FVector_NetQuantize10() = default;
    FVector_NetQuantize10(const FVector& Value) : FVector(Value) {}
    FVector_NetQuantize10(float InX, float InY, float InZ) : FVector(InX, InY, InZ) {}

    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);
};

// Hundredths, components of about +-10,737,418.24.
struct FVector_NetQuantize100 : public FVector
{
    FVector_NetQuantize100() = default;
    FVector_NetQuantize100(const FVector& Value) : FVector(Value) {}
    FVector_NetQuantize100(float InX, float InY, float InZ) : FVector(InX, InY, InZ) {}

    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);
};

// Components of [-1, 1] in steps of 1/32767: unit vectors.
struct FVector_NetQuantizeNormal : public FVector
{
    FVector_NetQuantizeNormal() = default;
    FVector_NetQuantizeNormal(const FVector& Value) : FVector(Value) {}
    FVector_NetQuantizeNormal(float InX, float InY, float InZ) : FVector(InX, InY, InZ) {}

    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);
};

VT_REFLECTED_STRUCT(FVector_NetQuantize)
VT_REFLECTED_STRUCT(FVector_NetQuantize10)
VT_REFLECTED_STRUCT(FVector_NetQuantize100)
VT_REFLECTED_STRUCT(FVector_NetQuantizeNormal)
