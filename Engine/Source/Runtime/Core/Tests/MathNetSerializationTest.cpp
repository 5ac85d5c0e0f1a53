/*
 * Checks how rotators, vectors and quaternions write themselves to a bit stream and read back
 * through NetSerialize. Each test writes into an FBitWriter, inspects its bits or size, and then
 * decodes the same buffer with an FBitReader over exactly that many bits. Rotators compress each
 * angle to a flag bit plus an optional 16-bit step, vectors are raw floats, and quaternions go out
 * as three floats after the sender normalises them.
 */
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    // Bit I of a writer's buffer (least significant bit first).
    bool BitAt(const FBitWriter& Writer, int64 Index)
    {
        // Byte Index >> 3, bit Index & 7: index 10 is bit 2 of byte 1.
        return (Writer.GetData()[Index >> 3] >> (Index & 7)) & 1;
    }

    // Gathers Count bits from Start, the first bit becoming the least significant, so a field
    // written low bit first reads back as its number.
    uint32 BitsAt(const FBitWriter& Writer, int64 Start, int32 Count)
    {
        uint32 Value = 0;
        for (int32 I = 0; I < Count; ++I)
        {
            Value |= uint32(BitAt(Writer, Start + I)) << I;
        }
        return Value;
    }

    // Writes Value, decodes the same bits into a fresh T, and checks the reader consumed exactly
    // what was written; OutBits, when given, receives the written size.
    template <typename T>
    T RoundTrip(T Value, int64* OutBits = nullptr)
    {
        FBitWriter Writer(0, true);
        bool bSuccess = true;
        EXPECT_TRUE(Value.NetSerialize(Writer, nullptr, bSuccess));
        EXPECT_FALSE(Writer.HasError());
        if (OutBits)
        {
            *OutBits = Writer.GetNumBits();
        }
        FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
        T Out;
        // Filler bytes ensure any field the reader forgets to set cannot accidentally equal a zero
        // or default expectation.
        std::memset(&Out, 0x7f, sizeof(Out));
        EXPECT_TRUE(Out.NetSerialize(Reader, nullptr, bSuccess));
        EXPECT_FALSE(Reader.HasError());
        EXPECT_EQ(Reader.GetBitsLeft(), 0);
        return Out;
    }
}

// t = Angle * 65536 / 360, rounded with halves going up, then wrapped modulo 65536: 359.999 gives
// t = 65535.82, which rounds to 65536 and wraps to 0; -1.5 rounds to -1 and wraps to 65535.
TEST(MathNetSerialization, AngleToShortRoundsHalvesUpAndWraps)
{
    // An angle whose scaled value t is exactly 0.5 (and -0.5, 1.5, -1.5).
    const float HalfStep = 0.5f * 360.f / 65536.f;
    struct FCase { float Angle; uint16 Expected; };
    const FCase Cases[] = {
        { 0.f, 0 },
        { 90.f, 16384 },
        { 180.f, 32768 },
        { -90.f, 49152 },
        { 270.f, 49152 },
        { 359.999f, 0 },
        { 360.f, 0 },
        { 450.f, 16384 },
        { HalfStep, 1 },
        { -HalfStep, 0 },
        { 3.f * HalfStep, 2 },
        { -3.f * HalfStep, 65535 },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FRotator::AngleToShort(C.Angle), C.Expected) << C.Angle;
    }

    // The inverse scales by 360 / 65536, so every result lies in [0, 360).
    EXPECT_EQ(FRotator::ShortToAngle(0), 0.f);
    EXPECT_EQ(FRotator::ShortToAngle(16384), 90.f);
    EXPECT_EQ(FRotator::ShortToAngle(49152), 270.f);
    EXPECT_LT(FRotator::ShortToAngle(65535), 360.f);
}

// Order is pitch, yaw, roll; each is a flag bit, and only a set flag is followed by 16 bits of the
// angle's step.
TEST(MathNetSerialization, RotatorLayout)
{
    {
        FBitWriter Writer(0, true);
        FRotator Zero(0.f, 0.f, 0.f);
        bool bSuccess = false;
        EXPECT_TRUE(Zero.NetSerialize(Writer, nullptr, bSuccess));
        EXPECT_TRUE(bSuccess);
        ASSERT_EQ(Writer.GetNumBits(), 3);
        EXPECT_EQ(BitsAt(Writer, 0, 3), 0u);
    }
    {
        FBitWriter Writer(0, true);
        FRotator Yaw90(0.f, 90.f, 0.f);
        bool bSuccess = false;
        Yaw90.NetSerialize(Writer, nullptr, bSuccess);
        ASSERT_EQ(Writer.GetNumBits(), 19);
        EXPECT_FALSE(BitAt(Writer, 0));
        EXPECT_TRUE(BitAt(Writer, 1));
        EXPECT_EQ(BitsAt(Writer, 2, 16), 16384u);
        EXPECT_FALSE(BitAt(Writer, 18));
    }
}

TEST(MathNetSerialization, RotatorRoundTrips)
{
    // Bits = 3 + 16 per nonzero step: three nonzero angles give 51, and 359.999 rounds to step 0
    // so sends only flags; the 0.0055 tolerance is one step, 360 / 65536.
    struct FCase { FRotator In; int64 Bits; FRotator Out; };
    const FCase Cases[] = {
        { FRotator(0.f, 0.f, 0.f), 3, FRotator(0.f, 0.f, 0.f) },
        { FRotator(0.f, 90.f, 0.f), 19, FRotator(0.f, 90.f, 0.f) },
        { FRotator(-90.f, 0.f, 0.f), 19, FRotator(270.f, 0.f, 0.f) },
        { FRotator(0.f, 359.999f, 0.f), 3, FRotator(0.f, 0.f, 0.f) },
        { FRotator(45.f, -180.f, 10.f), 51, FRotator(45.f, 180.f, 10.f) },
    };
    for (const FCase& C : Cases)
    {
        int64 Bits = 0;
        const FRotator Out = RoundTrip(C.In, &Bits);
        EXPECT_EQ(Bits, C.Bits) << C.In.Pitch << " " << C.In.Yaw << " " << C.In.Roll;
        EXPECT_NEAR(Out.Pitch, C.Out.Pitch, 0.0055f);
        EXPECT_NEAR(Out.Yaw, C.Out.Yaw, 0.0055f);
        EXPECT_NEAR(Out.Roll, C.Out.Roll, 0.0055f);
        // Decoded angles come from ShortToAngle, so a negative input like -180 arrives as 180.
        EXPECT_GE(Out.Yaw, 0.f);
        EXPECT_LT(Out.Yaw, 360.f);
    }
}

TEST(MathNetSerialization, RotatorFromTruncatedStreamFailsCleanly)
{
    // The flag says a short follows, but only five more bits are there.
    const uint8 Data[1] = { 0x02 };
    // Seven bits: bit 0 clear (no pitch), bit 1 set (yaw follows), leaving too few for 16 bits.
    FBitReader Reader(Data, 7);
    FRotator R(1.f, 2.f, 3.f);
    bool bSuccess = false;
    R.NetSerialize(Reader, nullptr, bSuccess);
    EXPECT_TRUE(Reader.HasError());
    // Even after the failed read, Yaw must stay in the decoded [0, 360) range.
    EXPECT_GE(R.Yaw, 0.f);
    EXPECT_LT(R.Yaw, 360.f);
}

TEST(MathNetSerialization, VectorsAreBitExact)
{
    const float Inf = std::numeric_limits<float>::infinity();
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const FVector Cases[] = {
        FVector(1.f, -2.5f, 3.25e7f), FVector(-0.f, 0.f, 1.e-40f), FVector(NaN, Inf, -Inf),
    };
    for (const FVector& V : Cases)
    {
        int64 Bits = 0;
        const FVector Out = RoundTrip(V, &Bits);
        // Three 32-bit floats with no compression; memcmp proves negative zero, the denormal,
        // infinities and the NaN bit pattern all survive.
        EXPECT_EQ(Bits, 96);
        EXPECT_EQ(std::memcmp(&Out, &V, sizeof(FVector)), 0);
    }

    int64 Bits = 0;
    const FVector2D V2(NaN, -7.5f);
    const FVector2D Out2 = RoundTrip(V2, &Bits);
    EXPECT_EQ(Bits, 64);
    EXPECT_EQ(std::memcmp(&Out2, &V2, sizeof(FVector2D)), 0);

    // Vectors leave the success flag alone.
    FBitWriter Writer(0, true);
    FVector V(1.f, 2.f, 3.f);
    bool bSuccess = false;
    EXPECT_TRUE(V.NetSerialize(Writer, nullptr, bSuccess));
    EXPECT_FALSE(bSuccess);
}

TEST(MathNetSerialization, VectorHonoursByteSwappingOnLoad)
{
    // Big-endian 1.0f, 2.0f, -0.5f.
    const uint8 Data[12] = { 0x3F, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xBF, 0x00, 0x00, 0x00 };
    FBitReader Reader(Data, 96);
    // Must be set before NetSerialize; the expected values show each of the three floats is
    // swapped.
    Reader.SetByteSwapping(true);
    FVector V(0.f);
    bool bSuccess = true;
    V.NetSerialize(Reader, nullptr, bSuccess);
    EXPECT_FALSE(Reader.HasError());
    EXPECT_EQ(V, FVector(1.f, 2.f, -0.5f));
}

TEST(MathNetSerialization, QuatSendsUnitFormWithNonNegativeW)
{
    struct FCase { FQuat In; FQuat Sent; };
    const float H = 0.70710677f;
    // Sender normalises and, if W is negative, negates all four: a zero quaternion becomes the
    // identity, (0,0,0,-2) becomes (0,0,0,1), and (1,2,2,4) divided by length 5 gives
    // (0.2,0.4,0.4,0.8).
    const FCase Cases[] = {
        { FQuat(0.f, 0.f, 0.f, 0.f), FQuat(0.f, 0.f, 0.f, 1.f) },
        { FQuat(0.f, 0.f, H, -H), FQuat(0.f, 0.f, -H, H) },
        { FQuat(0.f, 0.f, 0.f, -2.f), FQuat(0.f, 0.f, 0.f, 1.f) },
        { FQuat(1.f, 2.f, 2.f, 4.f), FQuat(0.2f, 0.4f, 0.4f, 0.8f) },
    };
    for (const FCase& C : Cases)
    {
        FQuat Sender = C.In;
        FBitWriter Writer(0, true);
        bool bSuccess = false;
        EXPECT_TRUE(Sender.NetSerialize(Writer, nullptr, bSuccess));
        EXPECT_TRUE(bSuccess);
        // 96 bits is three floats, so W is not sent and the receiver rebuilds it.
        EXPECT_EQ(Writer.GetNumBits(), 96);
        // The sender's copy keeps the normalised, W >= 0 form.
        EXPECT_TRUE(Sender.Equals(C.Sent, 1.e-5f)) << Sender.X << " " << Sender.Y << " " << Sender.Z << " " << Sender.W;

        FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
        // Nines make any component the reader leaves unset fail the comparison.
        FQuat Received(9.f, 9.f, 9.f, 9.f);
        Received.NetSerialize(Reader, nullptr, bSuccess);
        EXPECT_FALSE(Reader.HasError());
        EXPECT_TRUE(Received.Equals(C.Sent, 1.e-4f)) << Received.X << " " << Received.Y << " " << Received.Z << " " << Received.W;
    }
}

// X² + Y² = 1.28 exceeds 1, so no W fits; the reader sets W to 0 and rescales: 0.8 / sqrt(1.28) =
// 0.7071.
TEST(MathNetSerialization, QuatRenormalisesAnOverlongVectorPart)
{
    FBitWriter Writer(0, true);
    float X = 0.8f, Y = 0.8f, Z = 0.f;
    Writer << X << Y << Z;

    FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
    FQuat Q(0.f, 0.f, 0.f, 1.f);
    bool bSuccess = false;
    Q.NetSerialize(Reader, nullptr, bSuccess);
    EXPECT_TRUE(bSuccess);
    EXPECT_EQ(Q.W, 0.f);
    EXPECT_NEAR(Q.X, 0.70710677f, 1.e-5f);
    EXPECT_NEAR(Q.Y, 0.70710677f, 1.e-5f);
    EXPECT_EQ(Q.Z, 0.f);
}
