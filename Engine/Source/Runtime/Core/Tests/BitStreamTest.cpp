// Bit writer and reader: bit order, odd bit counts, bounded integers, capacity and
// growth, savepoints, and reads past the end.
#include "CoreTestHelpers.h"

#include "Serialization/ArchiveBits.h"
#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // The first Count bits of a writer as '0'/'1' in stream order.
    std::string BitString(const FBitWriter& Writer)
    {
        std::string Out;
        for (int64 Index = 0; Index < Writer.GetNumBits(); ++Index)
        {
            // Bits are read lowest first within each byte: stream bit 9 is bit 1 of byte 1.
            Out += (Writer.GetData()[Index >> 3] >> (Index & 7)) & 1 ? '1' : '0';
        }
        return Out;
    }
}

TEST(BitStream, RoundTripOfMixedOddWidths)
{
    // A writer made with no capacity and growth allowed takes any amount of data.
    FBitWriter Writer(0, true);
    uint8 Three = 0b101;
    Writer.SerializeBits(&Three, 3);
    Writer.AppendBit(true);
    uint32 Bounded = 17;
    Writer.SerializeInt(Bounded, 20);
    uint8 Odd[2] = { 0xA5, 0x5A };
    Writer.SerializeBits(Odd, 13);
    int32 Word = -123456;
    FString Text(TEXT("bits"));
    Writer << Word << Text;
    uint32 Packed = 300;
    Writer.SerializePackedInt(Packed);
    Writer.AppendIntUnclamped(6, 8);
    ASSERT_FALSE(Writer.HasError());
    // `SerializeInt` with a maximum of 20 takes 5 bits, and the string takes nine bytes. The
    // packed 300 takes 16 bits, and the value below 8 takes 3.
    EXPECT_EQ(Writer.GetNumBits(), 3 + 1 + 5 + 13 + 32 + 8 * (4 + 5) + 16 + 3);
    EXPECT_NE(Writer.GetEngineVersionWord() & int32(ENGINE_VERSION_BIT_STREAM), 0);

    // The reader is limited to the writer's bit count, not its byte count, so `AtEnd` is true
    // right after the last written bit.
    FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
    uint8 ThreeBack = 0xFF;
    Reader.SerializeBits(&ThreeBack, 3);
    EXPECT_EQ(ThreeBack, 0b101);
    EXPECT_EQ(Reader.TakeBit(), 1);
    EXPECT_EQ(Reader.TakeIntBelow(20), 17u);
    uint8 OddBack[2] = { 0xFF, 0xFF };
    Reader.SerializeBits(OddBack, 13);
    EXPECT_EQ(OddBack[0], 0xA5);
    EXPECT_EQ(OddBack[1], 0x1A) << "bits above the 13th are cleared";
    int32 WordBack = 0;
    FString TextBack;
    Reader << WordBack << TextBack;
    EXPECT_EQ(WordBack, -123456);
    EXPECT_TEXT_EQ(TextBack, Text);
    uint32 PackedBack = 0;
    Reader.SerializePackedInt(PackedBack);
    EXPECT_EQ(PackedBack, 300u);
    EXPECT_EQ(Reader.TakeIntBelow(8), 6u);
    EXPECT_FALSE(Reader.HasError());
    EXPECT_TRUE(Reader.AtEnd());
    EXPECT_EQ(Reader.GetBitsLeft(), 0);
}

TEST(BitStream, BoundedIntegerLayouts)
{
    struct FCase
    {
        uint32 Value;
        uint32 Max;
        bool bUnclamped;
        const char* Bits;
        uint32 ReadBack;
    };
    // As the rows show, bits go out lowest first and stop once the next bit could only reach
    // `Max`. For 1 below 5: bit 1 is written as 1, bit 2 as 0, and bit 4 would give 5, so the
    // output is "10". Unclamped 7 below 5 writes the low bits 1 and 1 and stops where a reader
    // would, so it reads back as 3.
    const FCase Cases[] = {
        { 4, 5, false, "001", 4 },
        { 1, 5, false, "10", 1 },
        { 7, 5, false, "001", 4 },      // clamped to Max - 1
        { 7, 5, true, "11", 3 },        // low bits only, where a reader stops
        { 0, 1, false, "", 0 },
        { 9, 1, true, "", 0 },
        { 0, 0, false, "", 0 },
        { 255, 256, false, "11111111", 255 },
        { 0xFFFFFFFEu, 0xFFFFFFFFu, false, "01111111111111111111111111111111", 0xFFFFFFFEu },
        { 0x80000000u, 0xFFFFFFFFu, true, "00000000000000000000000000000001", 0x80000000u },
    };
    for (const FCase& C : Cases)
    {
        FBitWriter Writer(64, false);
        if (C.bUnclamped)
        {
            Writer.AppendIntUnclamped(C.Value, C.Max);
        }
        else
        {
            uint32 Value = C.Value;
            Writer.SerializeInt(Value, C.Max);
        }
        EXPECT_EQ(BitString(Writer), std::string(C.Bits)) << C.Value << " below " << C.Max;

        // The reader must use exactly the bits written, neither more nor fewer.
        FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
        EXPECT_EQ(Reader.TakeIntBelow(C.Max), C.ReadBack) << C.Value << " below " << C.Max;
        EXPECT_FALSE(Reader.HasError());
        EXPECT_EQ(Reader.GetBitsLeft(), 0);
    }
}

TEST(BitStream, CapacityAndGrowth)
{
    // A fixed writer of 8 bits fails on the ninth bit, keeps its count at 8, and adds nothing
    // after an error.
    FBitWriter Fixed(8, false);
    uint8 Byte = 0xFF;
    Fixed.Serialize(&Byte, 1);
    EXPECT_FALSE(Fixed.HasError());
    Fixed.AppendBit(true);
    EXPECT_TRUE(Fixed.HasError());
    EXPECT_EQ(Fixed.GetNumBits(), 8);
    uint32 Value = 3;
    Fixed.SerializeInt(Value, 4);
    EXPECT_EQ(Fixed.GetNumBits(), 8);
    EXPECT_EQ(Fixed.GetBuffer()->Num(), 1);

    FBitWriter Growing(8, true);
    Growing.Serialize(&Byte, 1);
    // The ninth bit doubles the capacity from 8 to 16.
    Growing.AppendBit(true);
    EXPECT_FALSE(Growing.HasError());
    EXPECT_EQ(Growing.GetMaxBits(), 16);
    EXPECT_EQ(Growing.GetNumBits(), 9);
    uint8 Big[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    // 80 more bits need 89 in all, more than doubling to 32 gives, so capacity grows to exactly
    // 89.
    Growing.Serialize(Big, 10);
    EXPECT_EQ(Growing.GetMaxBits(), 89) << "grows to the need when doubling is not enough";
    EXPECT_FALSE(Growing.HasError());

    // `Reset` empties the writer but keeps it saving, and clears the byte it had written.
    Growing.Reset();
    EXPECT_EQ(Growing.GetNumBits(), 0);
    EXPECT_TRUE(Growing.IsSaving());
    EXPECT_EQ(Growing.GetData()[0], 0);
}

TEST(BitStream, ReaderFailuresReturnZerosAndKeepIntegers)
{
    const uint8 Data[2] = { 0xFF, 0x03 };
    // Asking for 11 of 10 bits fails as a whole: the output is zeroed, the position stays 0, and
    // the failed reader reports that it is at the end.
    FBitReader Reader(Data, 10);
    uint8 Out[2] = { 0xEE, 0xEE };
    Reader.SerializeBits(Out, 11);
    EXPECT_TRUE(Reader.HasError());
    EXPECT_EQ(Out[0], 0);
    EXPECT_EQ(Out[1], 0);
    EXPECT_EQ(Reader.GetPosBits(), 0);
    EXPECT_TRUE(Reader.AtEnd());
    EXPECT_EQ(Reader.TakeBit(), 0);
    uint32 Kept = 77;
    // A read on a failed reader leaves the integer's old value in place.
    Reader.SerializeInt(Kept, 1000);
    EXPECT_EQ(Kept, 77u);

    // A bounded integer that runs out of bits fails the reader.
    FBitReader Short(Data, 3);
    Short.TakeIntBelow(1000);
    EXPECT_TRUE(Short.HasError());

    // A forged string length inside a packet fails without a large allocation.
    FBitWriter Packet(0, true);
    // A length field far larger than the single byte after it.
    int32 Forged = 0x7FFFFFFF;
    Packet << Forged;
    uint8 Some = 'a';
    Packet << Some;
    FBitReader PacketReader(Packet.GetData(), Packet.GetNumBits());
    FString Text(TEXT("same"));
    PacketReader << Text;
    EXPECT_TRUE(PacketReader.HasError());
    EXPECT_TEXT_EQ(Text, FString(TEXT("same")));
}

TEST(BitStream, ResetFromAndAppendData)
{
    const uint8 Data[3] = { 0xF0, 0x0F, 0xAA };
    FBitReader Source(Data, 24);
    Source.TakeBit();
    Source.TakeBit();
    Source.TakeBit();
    Source.TakeBit();

    FBitReader Part;
    // After 4 bits, the next 12 are the upper nibble of `0xF0` (1111) and the byte `0x0F` read
    // lowest first (11110000). The part therefore holds `0xFF`, `0x00`, and the source moves to
    // bit 16.
    Part.ResetFrom(Source, 12);
    EXPECT_FALSE(Part.HasError());
    EXPECT_EQ(Part.GetNumBits(), 12);
    EXPECT_EQ(Part.GetData()[0], 0xFF);
    EXPECT_EQ(Part.GetData()[1], 0x00);
    EXPECT_EQ(Source.GetPosBits(), 16);

    // An empty part (a bunch without payload) has no buffer at all; taking it reads nothing.
    FBitReader Empty;
    Empty.ResetFrom(Source, 0);
    EXPECT_FALSE(Empty.HasError());
    EXPECT_FALSE(Source.HasError());
    EXPECT_EQ(Empty.GetNumBits(), 0);
    EXPECT_EQ(Source.GetPosBits(), 16);
    Empty.SerializeBits(nullptr, 0);
    EXPECT_FALSE(Empty.HasError());
    EXPECT_TRUE(Empty.AtEnd());

    // A writer made for zero bits has no buffer either; resetting it clears nothing.
    FBitWriter EmptyWriter(0);
    EmptyWriter.Reset();
    EXPECT_FALSE(EmptyWriter.HasError());
    EXPECT_EQ(EmptyWriter.GetNumBits(), 0);

    // A count from the data beyond what the source still holds fails both and sizes nothing.
    FBitReader Forged;
    // 2^40 bits are far more than the 8 the source has left.
    Forged.ResetFrom(Source, int64(1) << 40);
    EXPECT_TRUE(Forged.HasError());
    EXPECT_TRUE(Source.HasError());
    EXPECT_EQ(Forged.GetNumBits(), 0);

    FBitReader Growing(Data, 8);
    // The 16 appended bits hold `0x0F` and `0xAA`, so the third byte read back is `0xAA`.
    Growing.AppendData(Data + 1, 16);
    EXPECT_EQ(Growing.GetNumBits(), 24);
    EXPECT_EQ(Growing.GetNumBytes(), 3);
    uint8 Out[3] = {};
    Growing.Serialize(Out, 3);
    EXPECT_EQ(Out[2], 0xAA);
    EXPECT_FALSE(Growing.HasError());
}

TEST(BitStream, WriterSavepoints)
{
    FBitWriter Writer(0, true);
    for (int32 Index = 0; Index < 13; ++Index)
    {
        Writer.AppendBit(true);
    }
    // The savepoint records the 13-bit position; the 30 bits after it reach 43 bits across bytes 0
    // to 5.
    const FBitWriterSavepoint Mark(Writer);
    uint8 Ones[4] = { 0xFF, 0xFF, 0xFF, 0xFF };
    Writer.SerializeBits(Ones, 30);
    ASSERT_EQ(Writer.GetNumBits(), 43);
    Writer.SetError();

    // Rolling back restores the count, clears the error and zeroes every bit after the mark, so
    // byte 1 keeps only bits 8 to 12 (`0x1F`).
    Mark.Rollback(Writer);
    EXPECT_EQ(Writer.GetNumBits(), 13);
    EXPECT_FALSE(Writer.HasError());
    EXPECT_EQ(Writer.GetData()[0], 0xFF);
    EXPECT_EQ(Writer.GetData()[1], 0x1F) << "bits 13 to 15 cleared";
    for (int32 Index = 2; Index < 6; ++Index)
    {
        EXPECT_EQ(Writer.GetData()[Index], 0) << Index;
    }

    // Rewriting a header in place: the old header's bits must not leak into the new one.
    FBitWriter Packet(0, true);
    const FBitWriterSavepoint Start(Packet);
    uint32 Header = 0xFF;
    // 255 below 256 takes 8 bits, and the payload byte ends the packet at 16 bits, where `End` is
    // taken.
    Packet.SerializeInt(Header, 256);
    uint8 Payload = 0x3C;
    Packet << Payload;
    const FBitWriterSavepoint End(Packet);
    Start.Reposition(Packet);
    Header = 0x01;
    Packet.SerializeInt(Header, 256);
    // Moving back to `End` restores the 16-bit count and leaves the payload as written.
    End.Reposition(Packet);
    EXPECT_EQ(Packet.GetNumBits(), 16);
    EXPECT_EQ(Packet.GetData()[0], 0x01);
    EXPECT_EQ(Packet.GetData()[1], 0x3C);
}

TEST(BitStream, ReaderSavepointCopiesReadBits)
{
    const uint8 Data[3] = { 0xFF, 0xFF, 0xFF };
    FBitReader Reader(Data, 24);
    Reader.TakeBit();
    // The mark is taken after 1 bit, so copies start from bit 1.
    const FBitReaderSavepoint Mark(Reader);
    TArray<uint8> Copied;
    Mark.CopyReadBits(Reader, Copied);
    EXPECT_EQ(Copied.Num(), 0) << "nothing read yet";

    for (int32 Index = 0; Index < 10; ++Index)
    {
        Reader.TakeBit();
    }
    Copied = { 9, 9, 9, 9 };
    // The copy replaces the earlier contents with the 10 bits read since the mark: 8 set bits in
    // the first byte and 2 in the second (`0x03`).
    Mark.CopyReadBits(Reader, Copied);
    ASSERT_EQ(Copied.Num(), 2);
    EXPECT_EQ(Copied[0], 0xFF);
    EXPECT_EQ(Copied[1], 0x03) << "bits 10 to 15 are 0";
}

TEST(BitStream, CopyBitsKeepsNeighbouringBits)
{
    // Every source offset, destination offset and length over two bytes, against a bit-by-bit copy.
    const uint8 Source[4] = { 0x5A, 0xC3, 0x96, 0x3C };
    for (int32 SrcBit = 0; SrcBit < 8; ++SrcBit)
    {
        for (int32 DestBit = 0; DestBit < 8; ++DestBit)
        {
            for (int32 Count = 0; Count <= 20; ++Count)
            {
                // The destination pattern has both set and clear bits next to the copied range. 7
                // + 20 = 27 bits at most are touched, which fits in four bytes. `CopyBits` must
                // change only the `Count` target bits, matching the bit-by-bit result.
                uint8 Dest[4] = { 0xE7, 0x18, 0xE7, 0x18 };
                uint8 Expected[4] = { 0xE7, 0x18, 0xE7, 0x18 };
                for (int32 Bit = 0; Bit < Count; ++Bit)
                {
                    const int32 From = SrcBit + Bit;
                    const int32 To = DestBit + Bit;
                    const bool bSet = (Source[From >> 3] >> (From & 7)) & 1;
                    Expected[To >> 3] = uint8((Expected[To >> 3] & ~(1 << (To & 7))) | (bSet << (To & 7)));
                }
                CopyBits(Dest, DestBit, Source, SrcBit, Count);
                for (int32 Index = 0; Index < 4; ++Index)
                {
                    ASSERT_EQ(Dest[Index], Expected[Index]) << SrcBit << " " << DestBit << " " << Count << " byte " << Index;
                }
            }
        }
    }
}
