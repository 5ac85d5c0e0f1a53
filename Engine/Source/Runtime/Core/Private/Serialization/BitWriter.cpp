/*
 * Writes bit-granular data into a zero-filled byte buffer, with Num bits written out of a capacity
 * of Max. Every write first calls AllowAppend, which confirms there is room, grows Max when
 * resizing is allowed, or sets the error flag. SerializeInt and AppendIntUnclamped use the
 * low-bit-first, stop-early integer coding that FBitReader::SerializeInt reads.
 * FBitWriterSavepoint::Rollback truncates the writer to a saved Num, clears the bits written after
 * it and restores the saved error state.
 */
#include "Serialization/BitWriter.h"

#include "HAL/Memory.h"
#include "Serialization/ArchiveBits.h"

namespace
{
    // Buffers are TArrays of bytes: their size must stay a positive int32.
    constexpr int64 MaxBufferBits = int64(0x7FFFFFFF) * 8;

    // Bits that Max - 1 needs (0 for Max of 0 or 1).
    FORCEINLINE int64 BitsForMax(uint32 Max)
    {
        // Max 5 gives 32 - clz(4) = 3; the guard keeps clz away from 0, where it is undefined.
        return Max <= 1 ? 0 : 32 - __builtin_clz(Max - 1);
    }
}

// Capacity clamps as in the reader, and the buffer starts zeroed at (Max+7)/8 bytes.
FBitWriter::FBitWriter(int64 InMaxBits, bool bInAllowResize)
    : Num(0)
    , Max(InMaxBits < 0 ? 0 : (InMaxBits > MaxBufferBits ? MaxBufferBits : InMaxBits))
    , bAllowResize(bInAllowResize)
{
    Buffer.AddZeroed(int32((Max + 7) >> 3));
    MarkAsBitWriter();
}

void FBitWriter::MarkAsBitWriter()
{
    SetIsSaving(true);
    SetIsPersistent(true);
    SetEngineVersionWord(int32(uint32(GetEngineVersionWord()) | ENGINE_VERSION_BIT_STREAM));
}

void FBitWriter::Reset()
{
    ResetState();
    Num = 0;
    // A writer made for zero bits has no buffer at all.
    if (Buffer.Num() > 0)
    {
        // Clears every byte, so old bits cannot show through once Num is back at 0.
        FMemory::Memzero(Buffer.GetData(), SIZE_T(Buffer.Num()));
    }
    MarkAsBitWriter();
}

bool FBitWriter::AllowAppend(int64 LengthBits)
{
    if (LengthBits < 0)
    {
        SetError();
        return false;
    }
    if (Num + LengthBits <= Max)
    {
        return true;
    }
    // On failure Num and Max stay as they were.
    if (!bAllowResize || Num + LengthBits > MaxBufferBits)
    {
        SetError();
        return false;
    }
    // Doubles the capacity but takes at least what is needed, capped at MaxBufferBits; Max 100 and
    // Num 90 plus 30 bits gives 200, and Max 0 plus 5 bits gives 5.
    int64 NewMax = 2 * Max;
    if (NewMax < Num + LengthBits)
    {
        NewMax = Num + LengthBits;
    }
    if (NewMax > MaxBufferBits)
    {
        NewMax = MaxBufferBits;
    }
    Max = NewMax;
    const int32 NewBytes = int32((Max + 7) >> 3);
    if (NewBytes > Buffer.Num())
    {
        Buffer.AddZeroed(NewBytes - Buffer.Num());
    }
    return true;
}

void FBitWriter::SerializeBits(void* Src, int64 LengthBits)
{
    if (!AllowAppend(LengthBits))
    {
        return;
    }
    if (LengthBits == 1)
    {
        // Only the lowest bit of Src's first byte is used.
        WriteBitAt(Num, (static_cast<const uint8*>(Src)[0] & 1) != 0);
    }
    else
    {
        CopyBits(Buffer.GetData(), Num, static_cast<const uint8*>(Src), 0, LengthBits);
    }
    Num += LengthBits;
}

void FBitWriter::Serialize(void* Src, int64 LengthBytes)
{
    SerializeBits(Src, LengthBytes * 8);
}

void FBitWriter::SerializeInt(uint32& Value, uint32 ValueMax)
{
    // Reserves the most bits the value could take, even if fewer are written.
    if (!AllowAppend(BitsForMax(ValueMax)))
    {
        return;
    }
    // Out-of-range values are stored as ValueMax-1; ValueMax 0 or 1 writes no bits.
    const uint32 Clamped = ValueMax == 0 ? 0 : (Value < ValueMax ? Value : ValueMax - 1);
    uint64 Accumulated = 0;
    // Uses the reader's stopping rule, so both sides agree on the bit count: with ValueMax 5,
    // Value 4 writes 0,0,1.
    for (uint64 Mask = 1; Accumulated + Mask < ValueMax; Mask <<= 1)
    {
        const bool bBit = (Clamped & Mask) != 0;
        WriteBitAt(Num++, bBit);
        if (bBit)
        {
            Accumulated += Mask;
        }
    }
}

void FBitWriter::AppendBit(bool bBit)
{
    if (!AllowAppend(1))
    {
        return;
    }
    WriteBitAt(Num++, bBit);
}

void FBitWriter::AppendIntUnclamped(uint32 Value, uint32 ValueMax)
{
    // Value is not clamped. The do-while writes at least one bit, and the bits above where it
    // stops are dropped: ValueMax 5 and Value 7 write 1,1, which reads back as 3.
    if (!AllowAppend(BitsForMax(ValueMax)) || ValueMax <= 1)
    {
        return;
    }
    uint64 Accumulated = 0;
    uint64 Mask = 1;
    do
    {
        const bool bBit = (Value & Mask) != 0;
        WriteBitAt(Num++, bBit);
        if (bBit)
        {
            Accumulated += Mask;
        }
        Mask <<= 1;
    } while (Accumulated + Mask < ValueMax);
}

void FBitWriterSavepoint::Rollback(FBitWriter& Writer) const
{
    // Rollback never moves Num forward.
    const int64 Position = Num < Writer.Num ? Num : Writer.Num;
    uint8* Data = Writer.Buffer.GetData();
    if ((Position & 7) != 0)
    {
        // Keeps only the low Position&7 bits of the partial byte; Position 11 masks byte 1 with
        // 0x07.
        Data[Position >> 3] &= uint8((1u << (Position & 7)) - 1);
    }
    // Then zeroes the whole bytes after it up to the written end; Position 11 and Num 30 clear
    // bytes 2 and 3.
    const int64 FirstWhole = (Position + 7) >> 3;
    const int64 End = (Writer.Num + 7) >> 3;
    if (End > FirstWhole)
    {
        FMemory::Memzero(Data + FirstWhole, SIZE_T(End - FirstWhole));
    }
    if (bError)
    {
        Writer.SetError();
    }
    else
    {
        Writer.ClearError();
    }
    Writer.Num = Position;
}
