// Packed vectors on the wire. Rounding follows the float arithmetic the peers share: a
// value s becomes the integer nearest s with halves rounded up, computed as 2s + 0.5 in
// single precision, converted to the nearest (even) integer and halved with an arithmetic
// shift. Values too large for a 32-bit integer saturate and count as clamped.
#include "Net/NetSerialization.h"

#include "Serialization/Archive.h"
#include "UObject/CoreStructs.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

#include <cmath>
#include <xmmintrin.h>

namespace
{
    // The integer nearest S, halves rounded up; false when S lies beyond what a 32-bit
    // integer holds after doubling (Out then saturates on S's side, NaN on the negative side).
    bool RoundHalfUp(float S, int32& Out)
    {
        // Doubling plus a half, then rounding to nearest even and halving, rounds halves up: S =
        // 2.5 gives 5.5, converted to 6, shifted to 3; S = -2.5 gives -4.5, converted to -4,
        // shifted to -2.
        const float Twice = S + S + 0.5f;
        // 2^31 is the first float the conversion cannot hold; the negated test below catches NaN,
        // since every comparison with NaN is false.
        if (Twice >= 2147483648.0f)
        {
            Out = INT32_MAX >> 1;
            return false;
        }
        if (!(Twice >= -2147483648.0f))
        {
            Out = INT32_MIN >> 1;
            return false;
        }
        // The conversion follows the current SSE rounding mode, which is nearest-even by default;
        // for S = 0.75, Twice is 2.0, converted to 2, shifted to 1.
        Out = _mm_cvtss_si32(_mm_set_ss(Twice)) >> 1;
        return true;
    }

    // Number of bits up to and including the highest set bit; 0 for 0.
    int32 BitLength(uint32 Value)
    {
        int32 Bits = 0;
        while (Value != 0)
        {
            ++Bits;
            Value >>= 1;
        }
        return Bits;
    }

    // A bounded integer read: below Max, or 0 with the archive failed. Bit readers keep to
    // the bound themselves; other archives read four bytes that might not.
    uint32 ReadBounded(FArchive& Ar, uint32 Max)
    {
        uint32 Value = 0;
        Ar.SerializeInt(Value, Max);
        if (Value >= Max)
        {
            Ar.SetError();
            Value = 0;
        }
        return Value;
    }

    template <uint32 Scale>
    float Unscale(int32 Value)
    {
        // The branch is chosen at compile time, and the wire integer is multiplied by the inverse
        // of the scale, so 123 at scale 10 becomes 12.3.
        if constexpr (Scale == 1)
        {
            return float(Value);
        }
        else if constexpr (Scale == 10)
        {
            return float(Value) * 0.1f;
        }
        else
        {
            static_assert(Scale == 100, "scaled vectors use a scale of 1, 10 or 100");
            return float(Value) * 0.01f;
        }
    }
}

template <uint32 Scale, int32 MaxBits>
bool WriteScaledVector(const FVector& Value, FArchive& Ar)
{
    static_assert(MaxBits >= 1 && MaxBits <= 30, "the biased components must fit 31 bits");
    if (!std::isfinite(Value.X) || !std::isfinite(Value.Y) || !std::isfinite(Value.Z))
    {
        // A non-finite input still writes a zero vector so the reader stays in step with the
        // stream, but the call reports failure.
        WriteScaledVector<Scale, MaxBits>(FVector(0.0f, 0.0f, 0.0f), Ar);
        return false;
    }

    bool bClamped = false;
    int32 Components[3];
    for (int32 Axis = 0; Axis < 3; ++Axis)
    {
        const float Scaled = Scale == 1 ? Value[Axis] : Value[Axis] * float(Scale);
        bClamped |= !RoundHalfUp(Scaled, Components[Axis]);
    }

    // Magnitudes are taken in int64 so negating the saturated lower value cannot overflow; the
    // largest is at most 2^30, which fits the uint32 cast.
    int64 Largest = 0;
    for (const int32 Component : Components)
    {
        const int64 Magnitude = Component < 0 ? -int64(Component) : int64(Component);
        Largest = Magnitude > Largest ? Magnitude : Largest;
    }
    int32 Bits = BitLength(uint32(Largest));
    // At least one bit is sent even for a zero vector; above MaxBits, the component clamp below
    // takes over.
    Bits = Bits < 1 ? 1 : (Bits > MaxBits ? MaxBits : Bits);

    uint32 BitsMinusOne = uint32(Bits - 1);
    // Bits minus one travels first, bounded by MaxBits, so the reader can rebuild the bias and the
    // per-component bound.
    Ar.SerializeInt(BitsMinusOne, uint32(MaxBits));

    // Worked case at scale 10, input (12.34, -5, 0): the components are 123, -50 and 0, the
    // largest is 123 and Bits is 7, so BitsMinusOne 6 is written, Bias is 128, Max is 256, and the
    // wire values are 251, 78 and 128.
    const int64 Bias = int64(1) << Bits;
    const int64 Max = int64(1) << (Bits + 1);
    for (const int32 Component : Components)
    {
        int64 Biased = int64(Component) + Bias;
        // Only reachable when Bits was capped at MaxBits: at scale 1, a component of 2,000,000 has
        // 21 bits, is capped to 20, biases to 3,048,576 and is stored as 2,097,151, which reads
        // back as 1,048,575.
        if (Biased >= Max)
        {
            Biased = Max - 1;
            bClamped = true;
        }
        else if (Biased < 0)
        {
            Biased = 0;
            bClamped = true;
        }
        uint32 Wire = uint32(Biased);
        Ar.SerializeInt(Wire, uint32(Max));
    }
    return !bClamped;
}

template <uint32 Scale, int32 MaxBits>
bool ReadScaledVector(FVector& Value, FArchive& Ar)
{
    const uint32 BitsMinusOne = ReadBounded(Ar, uint32(MaxBits));
    // BitsMinusOne + 1 is the writer's Bits, so Bias and Max mirror it: reading 6 gives Bias 128
    // and Max 256, and wire 251 decodes to 123.
    const int64 Bias = int64(1) << (BitsMinusOne + 1);
    const uint32 Max = uint32(int64(1) << (BitsMinusOne + 2));
    for (int32 Axis = 0; Axis < 3; ++Axis)
    {
        const uint32 Wire = ReadBounded(Ar, Max);
        Value[Axis] = Unscale<Scale>(int32(int64(Wire) - Bias));
    }
    // Reports success regardless; a malformed stream shows up as an error that ReadBounded sets on
    // the archive.
    return true;
}

// These three scale and bit-width pairs are the only instantiations, and they match the
// NetSerialize callers below.
template bool WriteScaledVector<1, 20>(const FVector&, FArchive&);
template bool WriteScaledVector<10, 24>(const FVector&, FArchive&);
template bool WriteScaledVector<100, 30>(const FVector&, FArchive&);
template bool ReadScaledVector<1, 20>(FVector&, FArchive&);
template bool ReadScaledVector<10, 24>(FVector&, FArchive&);
template bool ReadScaledVector<100, 30>(FVector&, FArchive&);

bool WriteFixedPointFloat(float Value, FArchive& Ar)
{
    int32 Rounded = 0;
    // The rounding result is not needed, because saturated values fall outside 0..65535 after the
    // offset and are clamped below; for 0.5, 16383.5 rounds to 16384 and Delta is 49152.
    RoundHalfUp(Value * 32767.0f, Rounded);
    int64 Delta = int64(Rounded) + 32768;
    bool bClamped = false;
    if (Delta > 65535)
    {
        Delta = 65535;
        bClamped = true;
    }
    else if (Delta < 0 || std::isnan(Value))
    {
        Delta = 0;
        bClamped = true;
    }
    // Input 1.0 maps to 65535 and -1.0 maps to 1, while 0 holds -32768/32767, just below -1.
    uint32 Wire = uint32(Delta);
    Ar.SerializeInt(Wire, 65536);
    return !bClamped;
}

bool ReadFixedPointFloat(float& Value, FArchive& Ar)
{
    const uint32 Wire = ReadBounded(Ar, 65536);
    // Decoding 49152 gives 16384/32767, about 0.50002.
    Value = float(int32(Wire) - 32768) * (1.0f / 32767.0f);
    return true;
}

bool SerializeFixedPointVector(FVector& Value, FArchive& Ar)
{
    if (Ar.IsSaving())
    {
        // All three axes are written even after one clamps, so the stream layout never depends on
        // the values.
        bool bSuccess = true;
        bSuccess &= WriteFixedPointFloat(Value.X, Ar);
        bSuccess &= WriteFixedPointFloat(Value.Y, Ar);
        bSuccess &= WriteFixedPointFloat(Value.Z, Ar);
        return bSuccess;
    }
    ReadFixedPointFloat(Value.X, Ar);
    ReadFixedPointFloat(Value.Y, Ar);
    ReadFixedPointFloat(Value.Z, Ar);
    return true;
}

bool FVector_NetQuantize::NetSerialize(FArchive& Ar, UPackageMap* /*Map*/, bool& bOutSuccess)
{
    // bOutSuccess carries the writer's clamping result, and loads always report success through
    // it.
    bOutSuccess = Ar.IsSaving() ? WriteScaledVector<1, 20>(*this, Ar) : ReadScaledVector<1, 20>(*this, Ar);
    return true;
}

bool FVector_NetQuantize10::NetSerialize(FArchive& Ar, UPackageMap* /*Map*/, bool& bOutSuccess)
{
    bOutSuccess = Ar.IsSaving() ? WriteScaledVector<10, 24>(*this, Ar) : ReadScaledVector<10, 24>(*this, Ar);
    return true;
}

bool FVector_NetQuantize100::NetSerialize(FArchive& Ar, UPackageMap* /*Map*/, bool& bOutSuccess)
{
    bOutSuccess = Ar.IsSaving() ? WriteScaledVector<100, 30>(*this, Ar) : ReadScaledVector<100, 30>(*this, Ar);
    return true;
}

bool FVector_NetQuantizeNormal::NetSerialize(FArchive& Ar, UPackageMap* /*Map*/, bool& bOutSuccess)
{
    bOutSuccess = SerializeFixedPointVector(*this, Ar);
    return true;
}

// ---------------------------------------------------------------------------------------
// Reflection: each struct continues the core structure "Vector" and adds no member.

#define VT_QUANTIZED_VECTOR_TRAITS(TStruct)                                                 \
    template <>                                                                             \
    struct TStructOpsTypeTraits<TStruct> : TStructOpsTypeTraitsBase<TStruct>                \
    {                                                                                       \
        static constexpr bool bZeroConstructor = true;                                      \
    };

// Get builds the script struct once on first use, under /Script/Engine with the core Vector struct
// as parent and no members of its own, and caches it; the registrant hands Get and a
// heap-allocated ops object to reflection.
#define VT_IMPLEMENT_QUANTIZED_VECTOR(TStruct)                                              \
    template <>                                                                             \
    struct VtReflection::TReflectedStructRegistration<TStruct>                              \
    {                                                                                       \
        static constexpr const TCHAR* Name = ::VtReflection::TReflectedStruct<TStruct>::Name; \
        static inline UScriptStruct* Cache = nullptr;                                       \
        static UScriptStruct* Get()                                                         \
        {                                                                                   \
            if (Cache == nullptr)                                                           \
            {                                                                               \
                static const FClassDeclarations NoMembers;                                  \
                Cache = ::VtReflection::BuildReflectedStruct(TEXT("/Script/Engine"), Name,  \
                    GetCoreStruct(TEXT("Vector")), STRUCT_Native, int32(sizeof(TStruct)),   \
                    int32(alignof(TStruct)), NoMembers);                                    \
            }                                                                               \
            return Cache;                                                                   \
        }                                                                                   \
    };                                                                                      \
    static ::VtReflection::FReflectedStructRegistrant VtStructRegistrant_##TStruct(        \
        ::VtReflection::TReflectedStruct<TStruct>::Name, TEXT("/Script/Engine"),            \
        &::VtReflection::TReflectedStructRegistration<TStruct>::Get, new TNativeStructOps<TStruct>());

// The traits mark each struct as zero-constructible, so a zeroed block is a valid default value.
VT_QUANTIZED_VECTOR_TRAITS(FVector_NetQuantize)
VT_QUANTIZED_VECTOR_TRAITS(FVector_NetQuantize10)
VT_QUANTIZED_VECTOR_TRAITS(FVector_NetQuantize100)
VT_QUANTIZED_VECTOR_TRAITS(FVector_NetQuantizeNormal)

VT_IMPLEMENT_QUANTIZED_VECTOR(FVector_NetQuantize)
VT_IMPLEMENT_QUANTIZED_VECTOR(FVector_NetQuantize10)
VT_IMPLEMENT_QUANTIZED_VECTOR(FVector_NetQuantize100)
VT_IMPLEMENT_QUANTIZED_VECTOR(FVector_NetQuantizeNormal)
