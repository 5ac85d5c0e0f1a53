// Packed vectors: exact wire bits of the scaled and fixed-point forms, rounding, clamping,
// non-finite input, damaged input, and the reflected quantized structs.
#include "EngineTestSupport.h"

#include "Net/NetSerialization.h"
#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"
#include "Serialization/MemoryArchive.h"
#include "UObject/ScriptStruct.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace
{
    // Lists the written bits in write order. Bit Index is bit Index & 7 of byte Index >> 3, so
    // each field reads lowest bit first.
    std::string WrittenBits(const FBitWriter& Writer)
    {
        std::string Bits;
        for (int64 Index = 0; Index < Writer.GetNumBits(); ++Index)
        {
            Bits += ((Writer.GetData()[Index >> 3] >> (Index & 7)) & 1) != 0 ? '1' : '0';
        }
        return Bits;
    }

    template <class TQuantized>
    struct FRoundTrip
    {
        // NetSerialize's out flag, which is false when the value was clamped or not finite.
        bool bWriteSuccess = false;
        bool bReadSuccess = false;
        int64 NumBits = 0;
        std::string Bits;
        FVector Decoded{0.0f, 0.0f, 0.0f};
    };

    template <class TQuantized>
    FRoundTrip<TQuantized> RoundTrip(const FVector& Value)
    {
        FRoundTrip<TQuantized> Result;
        FBitWriter Writer(0, true);
        TQuantized Sent(Value);
        // NetSerialize returns true even when bWriteSuccess reports a clamp.
        EXPECT_TRUE(Sent.NetSerialize(Writer, nullptr, Result.bWriteSuccess));
        Result.NumBits = Writer.GetNumBits();
        Result.Bits = WrittenBits(Writer);
        FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
        // Starts at 7, 7, 7 so a decode that writes nothing would show up.
        TQuantized Received(FVector(7.0f, 7.0f, 7.0f));
        EXPECT_TRUE(Received.NetSerialize(Reader, nullptr, Result.bReadSuccess));
        EXPECT_FALSE(Reader.HasError());
        // The read must consume exactly the bits that were written.
        EXPECT_EQ(Reader.GetBitsLeft(), 0);
        Result.Decoded = Received;
        return Result;
    }

    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const float Infinity = std::numeric_limits<float>::infinity();
}

TEST(PackedVector, ScaledVectorWireBits)
{
    const auto Small = RoundTrip<FVector_NetQuantize>(FVector(1.0f, 2.0f, 3.0f));
    // The header 10000 is 1, read lowest bit first, and gives 3-bit fields. Each field holds the
    // value plus a bias of 4: 5 is 101, 6 is 011 and 7 is 111.
    EXPECT_EQ(Small.Bits, "10000" "101" "011" "111");
    EXPECT_TRUE(Small.bWriteSuccess);
    EXPECT_EQ(Small.Decoded, FVector(1.0f, 2.0f, 3.0f));

    // Zero: BitsMinusOne 0 in 5 bits, then three 2-bit fields of value 2.
    const auto Zero = RoundTrip<FVector_NetQuantize>(FVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Zero.Bits, "00000" "01" "01" "01");
    EXPECT_EQ(Zero.Decoded, FVector(0.0f, 0.0f, 0.0f));
}

TEST(PackedVector, RoundingClampingAndNonFiniteInput)
{
    struct FCase
    {
        const char* Name;
        int32 Kind; // 1, 10, 100: scaled vector of that scale; 0: fixed-point vector
        FVector In;
        FVector Expected;
        bool bSuccess;
        int64 NumBits;
    };
    // Scaled values round halves up as floor(x + 0.5), so -0.5 gives 0 and -2.5 gives -2. Clamped
    // 1-scale cases use 21-bit fields covering -1048576 to 1048575, report failure and cost 5 + 3
    // × 21 = 68 bits. Non-finite input sends zero in 11 bits (5 + 3 × 2), and fixed-point vectors
    // use 16 bits per axis.
    const FCase Cases[] = {
        {"halves round up", 1, FVector(0.5f, -0.5f, 1.5f), FVector(1.0f, 0.0f, 2.0f), true, -1},
        {"negative halves", 1, FVector(-1.5f, -2.5f, 2.5f), FVector(-1.0f, -2.0f, 3.0f), true, -1},
        {"beyond 20 bits", 1, FVector(2000000.0f, 0.0f, 0.0f), FVector(1048575.0f, 0.0f, 0.0f), false, 5 + 3 * 21},
        {"below 20 bits", 1, FVector(0.0f, -2000000.0f, 0.0f), FVector(0.0f, -1048576.0f, 0.0f), false, 5 + 3 * 21},
        {"tenths", 10, FVector(0.05f, 0.04f, 0.0f), FVector(0.1f, 0.0f, 0.0f), true, -1},
        {"NaN as zero", 100, FVector(NaN, 1.0f, 1.0f), FVector(0.0f, 0.0f, 0.0f), false, 11},
        {"infinity as zero", 10, FVector(1.0f, -Infinity, 1.0f), FVector(0.0f, 0.0f, 0.0f), false, 11},
        {"beyond an int", 100, FVector(1.0e10f, -1.0e10f, 0.0f),
         FVector(float(1073741823) * 0.01f, float(-1073741824) * 0.01f, 0.0f), false, 5 + 3 * 31},
        {"unit normal", 0, FVector(1.0f, 0.0f, -1.0f), FVector(1.0f, 0.0f, -1.0f), true, 48},
        {"normal clamped", 0, FVector(2.0f, 0.0f, 0.0f), FVector(1.0f, 0.0f, 0.0f), false, 48},
        {"normal NaN", 0, FVector(NaN, 0.0f, 0.0f), FVector(-32768.0f * (1.0f / 32767.0f), 0.0f, 0.0f), false, 48},
    };
    for (const FCase& C : Cases)
    {
        bool bSuccess = false;
        int64 NumBits = 0;
        FVector Decoded(0.0f, 0.0f, 0.0f);
        switch (C.Kind)
        {
        case 1: { const auto R = RoundTrip<FVector_NetQuantize>(C.In); bSuccess = R.bWriteSuccess; NumBits = R.NumBits; Decoded = R.Decoded; break; }
        case 10: { const auto R = RoundTrip<FVector_NetQuantize10>(C.In); bSuccess = R.bWriteSuccess; NumBits = R.NumBits; Decoded = R.Decoded; break; }
        case 100: { const auto R = RoundTrip<FVector_NetQuantize100>(C.In); bSuccess = R.bWriteSuccess; NumBits = R.NumBits; Decoded = R.Decoded; break; }
        default: { const auto R = RoundTrip<FVector_NetQuantizeNormal>(C.In); bSuccess = R.bWriteSuccess; NumBits = R.NumBits; Decoded = R.Decoded; break; }
        }
        EXPECT_EQ(bSuccess, C.bSuccess) << C.Name;
        EXPECT_EQ(Decoded, C.Expected) << C.Name << ": " << Decoded.X << " " << Decoded.Y << " " << Decoded.Z;
        if (C.NumBits >= 0)
        {
            EXPECT_EQ(NumBits, C.NumBits) << C.Name;
        }
    }
}

TEST(PackedVector, FixedPointWireValues)
{
    FBitWriter Writer(0, true);
    FVector Value(1.0f, 0.0f, -1.0f);
    EXPECT_TRUE(SerializeFixedPointVector(Value, Writer));
    ASSERT_EQ(Writer.GetNumBits(), 48);
    FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
    // Fixed point maps v to v × 32767 + 32768, so 1 gives 65535, 0 gives 32768 and -1 gives 1. A
    // raw 0, as sent for NaN, decodes to -32768 / 32767.
    EXPECT_EQ(Reader.TakeIntBelow(65536), 65535u);
    EXPECT_EQ(Reader.TakeIntBelow(65536), 32768u);
    EXPECT_EQ(Reader.TakeIntBelow(65536), 1u);
}

// Every in-range value decodes to its nearest hundredth (halves up), whatever its width.
TEST(PackedVector, HundredthsRoundTripAcrossWidths)
{
    std::mt19937 Random(7);
    std::uniform_real_distribution<float> Magnitude(-1000.0f, 1000.0f);
    for (int32 Index = 0; Index < 2000; ++Index)
    {
        // Scales from 2^0 down to 2^-19 cover both wide and narrow widths. The fixed seed keeps
        // the run repeatable.
        const float Scale = std::ldexp(1.0f, -int32(Random() % 20));
        const FVector In(Magnitude(Random) * Scale, Magnitude(Random) * Scale, Magnitude(Random) * Scale);
        const auto R = RoundTrip<FVector_NetQuantize100>(In);
        ASSERT_TRUE(R.bWriteSuccess);
        for (int32 Axis = 0; Axis < 3; ++Axis)
        {
            const float Hundredths = In[Axis] * 100.0f;
            // Rounded in double so the + 0.5 adds no float error before floor. The comparison is
            // exact.
            const float Expected = float(int32(std::floor(double(Hundredths) + 0.5))) * 0.01f;
            ASSERT_EQ(R.Decoded[Axis], Expected) << In[Axis];
        }
    }
}

// A reader that runs dry reports success and leaves its error flag; an archive that is no bit
// reader cannot push the width beyond its bound.
TEST(PackedVector, DamagedInputNeverReadsOutOfBounds)
{
    FBitReader Empty(nullptr, 3);
    FVector_NetQuantize10 Value(5.0f, 5.0f, 5.0f);
    bool bSuccess = false;
    EXPECT_TRUE(Value.NetSerialize(Empty, nullptr, bSuccess));
    EXPECT_TRUE(bSuccess);
    EXPECT_TRUE(Empty.HasError());
    // An empty read gives a header of 0 and 2-bit fields of 0. Subtracting the bias of 2 gives -2
    // tenths, so each axis decodes to -0.2.
    EXPECT_EQ(FVector(Value), FVector(-0.2f, -0.2f, -0.2f));

    TArray<uint8> Bytes;
    for (int32 Index = 0; Index < 16; ++Index)
    {
        Bytes.Add(0xFF);
    }
    // All-ones bytes make every value read its maximum, including the width field.
    FMemoryReader Bytewise(Bytes);
    FVector Read(0.0f, 0.0f, 0.0f);
    // The call still returns true; HasError is what reports the damaged input.
    EXPECT_TRUE((ReadScaledVector<100, 30>(Read, Bytewise)));
    EXPECT_TRUE(Bytewise.HasError());
}

TEST(PackedVector, QuantizedStructsAreReflectedVectors)
{
    StartObjectSystemForEngineTests();
    const char* const Names[] = {"Vector_NetQuantize", "Vector_NetQuantize10", "Vector_NetQuantize100", "Vector_NetQuantizeNormal"};
    for (int32 Index = 0; Index < 4; ++Index)
    {
        UScriptStruct* Struct = VtReflection::FindReflectedStruct(*FString(Names[Index]));
        ASSERT_NE(Struct, nullptr) << Names[Index];
        EXPECT_EQ(Utf8(Struct->GetName()), Names[Index]);
        // Same parent and size as FVector: the quantized structs add no data, only native net
        // serialization.
        EXPECT_EQ(Struct->GetSuperStruct(), GetCoreStruct(TEXT("Vector"))) << Names[Index];
        EXPECT_TRUE(Struct->HasAllStructFlags(STRUCT_NetSerializeNative | STRUCT_ZeroConstructor)) << Names[Index];
        EXPECT_EQ(Struct->GetStructureSize(), int32(sizeof(FVector))) << Names[Index];
    }
}
