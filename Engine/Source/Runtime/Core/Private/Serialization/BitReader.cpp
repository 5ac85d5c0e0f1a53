/*
 * Reads bit-granular data from a byte buffer the reader owns. Num is the bit count and Pos is the
 * read cursor, and both are kept small enough that the rounded-up byte size fits a positive int32.
 * Every read goes through SerializeBits or SerializeInt, and TakeBit and TakeIntBelow wrap them. A
 * read past Num sets the archive error flag, and later reads then return nothing. ResetFrom
 * refills the reader from another reader's stream, and FBitReaderSavepoint copies out the bits
 * read since a saved Pos.
 */
#include "Serialization/BitReader.h"

#include "HAL/Memory.h"
#include "Serialization/ArchiveBits.h"

namespace
{
    // Largest bit count whose byte size fits a positive int32: 0x7FFFFFFF bytes times 8.
    constexpr int64 MaxBufferBits = int64(0x7FFFFFFF) * 8;
}

// Negative counts become 0 and oversized counts clamp to MaxBufferBits; for example, CountBits 13
// gives Bytes 2.
FBitReader::FBitReader(const uint8* Src, int64 CountBits)
    : Num(CountBits < 0 ? 0 : (CountBits > MaxBufferBits ? MaxBufferBits : CountBits))
    , Pos(0)
{
    SetIsLoading(true);
    SetIsPersistent(true);
    // Marks the archive as a bit stream by setting ENGINE_VERSION_BIT_STREAM in the engine version
    // word.
    SetEngineVersionWord(int32(uint32(GetEngineVersionWord()) | ENGINE_VERSION_BIT_STREAM));
    const int32 Bytes = int32((Num + 7) >> 3);
    if (Src)
    {
        // Copies Bytes bytes, so Src must hold at least that many.
        Buffer.Append(Src, Bytes);
    }
    else
    {
        Buffer.AddZeroed(Bytes);
    }
}

void FBitReader::ResetFrom(FBitReader& Source, int64 CountBits)
{
    Pos = 0;
    ClearError();
    Buffer.Empty();
    if (CountBits < 0 || CountBits > Source.GetBitsLeft() || Source.HasError())
    {
        // A count taken from the data that the source cannot deliver.
        Num = 0;
        // Both readers fail, so the source stops too and this reader has nothing to read.
        Source.SetError();
        SetError();
        return;
    }
    Num = CountBits;
    Buffer.AddZeroed(int32((Num + 7) >> 3));
    // Advances the source's Pos by Num and fills the zeroed buffer from bit 0.
    Source.SerializeBits(Buffer.GetData(), Num);
}

void FBitReader::AppendData(const uint8* Src, int64 CountBits)
{
    if (CountBits <= 0)
    {
        return;
    }
    // The buffer is cut back to Num's whole bytes and the new bytes are appended after them; Num
    // 16 with CountBits 10 keeps 2 bytes, appends 2 and gives Num 26.
    const int64 Kept = Num >> 3;
    if (Kept * 8 + CountBits > MaxBufferBits)
    {
        SetError();
        return;
    }
    Buffer.SetNum(int32(Kept));
    Buffer.Append(Src, int32((CountBits + 7) >> 3));
    Num += CountBits;
}

void FBitReader::SerializeBits(void* Dest, int64 LengthBits)
{
    if (LengthBits < 0)
    {
        SetError();
        return;
    }
    if (LengthBits == 0)
    {
        // Nothing to read; Dest may be the null data of an empty buffer.
        return;
    }
    // Zeroes the rounded-up byte count first, so a failed read leaves zeros; LengthBits 10 clears
    // 2 bytes.
    FMemory::Memzero(Dest, SIZE_T((LengthBits + 7) >> 3));
    if (HasError())
    {
        return;
    }
    // An overlong read copies nothing and leaves Pos where it was.
    if (Pos + LengthBits > Num)
    {
        SetError();
        return;
    }
    // Bits are numbered from the low end of each byte: Pos 11 reads bit 3 of byte 1.
    if (LengthBits == 1)
    {
        if (Buffer[int32(Pos >> 3)] & (1u << (Pos & 7)))
        {
            static_cast<uint8*>(Dest)[0] |= 1;
        }
    }
    else
    {
        CopyBits(static_cast<uint8*>(Dest), 0, Buffer.GetData(), Pos, LengthBits);
    }
    Pos += LengthBits;
}

void FBitReader::Serialize(void* Dest, int64 LengthBytes)
{
    // Not byte-aligned: it reads LengthBytes*8 bits from the current bit Pos.
    SerializeBits(Dest, LengthBytes * 8);
}

void FBitReader::SerializeInt(uint32& Value, uint32 ValueMax)
{
    if (HasError())
    {
        return;
    }
    uint32 Result = 0;
    if (ValueMax >= 2)
    {
        // Reads bits from the low end until Result+Mask would reach ValueMax. With ValueMax 5 and
        // bits 1,1 it stops at 3 after two bits, and with bits 0,0 it reads a third. The 64-bit
        // Mask cannot overflow near 2^32.
        for (uint64 Mask = 1; uint64(Result) + Mask < ValueMax; Mask <<= 1)
        {
            // Running out partway sets the error but still stores the partial Result.
            if (Pos >= Num)
            {
                SetError();
                break;
            }
            if (Buffer[int32(Pos >> 3)] & (1u << (Pos & 7)))
            {
                Result |= uint32(Mask);
            }
            ++Pos;
        }
    }
    Value = Result;
}

bool FBitReader::AtEnd()
{
    // Also true on error, so read loops end.
    return HasError() || Pos >= Num;
}

uint8 FBitReader::TakeBit()
{
    uint8 Bit = 0;
    SerializeBits(&Bit, 1);
    return Bit;
}

uint32 FBitReader::TakeIntBelow(uint32 ValueMax)
{
    uint32 Value = 0;
    SerializeInt(Value, ValueMax);
    return Value;
}

void FBitReaderSavepoint::CopyReadBits(const FBitReader& Reader, TArray<uint8>& Out) const
{
    // Bits the reader has consumed since this savepoint's Pos.
    const int64 CountBits = Reader.Pos - Pos;
    const int64 CountBytes = (CountBits + 7) >> 3;
    if (CountBytes <= 0)
    {
        return;
    }
    Out.Reset();
    Out.AddUninitialized(int32(CountBytes));
    // Clears the final byte, the only one that may be partly filled when CountBits is not a
    // multiple of 8.
    Out[int32(CountBytes - 1)] = 0;
    CopyBits(Out.GetData(), 0, Reader.Buffer.GetData(), Pos, CountBits);
}
