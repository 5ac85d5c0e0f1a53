// Drives a bit reader over arbitrary bytes with a sequence of reads taken from the input and
// checks every result against a plain model of the bit stream: the reader must never read
// outside its buffer, must fail exactly when a read runs past its end, and must deliver the
// stream's bits in order. Strings, packed integers and the net forms of the math types are
// read as well; they only have to fail cleanly.
//
// Input: byte 0 is the number of operations, then two bytes per operation (operation, size),
// then the stream's bytes; the last byte's top three bits cut the stream's bit count.
#include "Containers/String.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Serialization/BitReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
    [[noreturn]] void Fail(const char* What)
    {
        std::fprintf(stderr, "bit reader fault: %s\n", What);
        std::abort();
    }

    // The stream as one bool per bit, and the model's read position and error state.
    struct FModel
    {
        std::vector<uint8_t> Bits;
        int64_t Pos = 0;
        bool bError = false;

        bool BitAt(int64_t Index) const { return Bits[size_t(Index)] != 0; }
    };

    void Append(FModel& Model, const uint8_t* Data, int64_t CountBits)
    {
        for (int64_t Index = 0; Index < CountBits; ++Index)
        {
            Model.Bits.push_back(uint8_t((Data[Index >> 3] >> (Index & 7)) & 1));
        }
    }

    // The model's answer to SerializeBits: the bits, or an error with every bit 0.
    void ExpectBits(FModel& Model, const uint8_t* Got, int64_t CountBits)
    {
        const bool bFits = !Model.bError && Model.Pos + CountBits <= int64_t(Model.Bits.size());
        for (int64_t Index = 0; Index < CountBits; ++Index)
        {
            const bool bGot = ((Got[Index >> 3] >> (Index & 7)) & 1) != 0;
            const bool bExpected = bFits && Model.BitAt(Model.Pos + Index);
            if (bGot != bExpected)
            {
                Fail("SerializeBits delivered a wrong bit");
            }
        }
        for (int64_t Index = CountBits; Index < ((CountBits + 7) & ~int64_t(7)); ++Index)
        {
            if ((Got[Index >> 3] >> (Index & 7)) & 1)
            {
                Fail("SerializeBits set a bit past the count");
            }
        }
        if (bFits)
        {
            Model.Pos += CountBits;
        }
        else
        {
            Model.bError = true;
        }
    }

    void CheckState(FBitReader& Reader, const FModel& Model)
    {
        if (Reader.HasError() != Model.bError)
        {
            Fail("error state differs from the model");
        }
        if (Reader.GetNumBits() != int64_t(Model.Bits.size()))
        {
            Fail("bit count differs from the model");
        }
        if (!Model.bError && Reader.GetPosBits() != Model.Pos)
        {
            Fail("position differs from the model");
        }
        if (Reader.GetPosBits() < 0 || Reader.GetPosBits() > Reader.GetNumBits())
        {
            Fail("position outside the stream");
        }
    }

    // Reads that only have to fail cleanly; afterwards the model takes the reader's position.
    void FreeRead(FBitReader& Reader, FModel& Model, uint8_t Kind)
    {
        switch (Kind % 7)
        {
        case 0: { FString Text; Reader << Text; break; }
        case 1: { uint32 Value = 0; Reader.SerializePackedInt(Value); break; }
        case 2: { FVector Value; bool bOk = false; Value.NetSerialize(Reader, nullptr, bOk); break; }
        case 3: { FRotator Value; bool bOk = false; Value.NetSerialize(Reader, nullptr, bOk); break; }
        case 4: { FQuat Value; bool bOk = false; Value.NetSerialize(Reader, nullptr, bOk); break; }
        case 5: { FVector2D Value; bool bOk = false; Value.NetSerialize(Reader, nullptr, bOk); break; }
        default: { float Value = 0; int64 Big = 0; Reader << Value << Big; break; }
        }
        if (Reader.GetPosBits() < Model.Pos || Reader.GetPosBits() > Reader.GetNumBits())
        {
            Fail("a read moved the position backwards or past the end");
        }
        Model.Pos = Reader.GetPosBits();
        Model.bError = Reader.HasError();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2 || Size > (1 << 16))
    {
        return 0;
    }
    const size_t OpCount = Data[0];
    if (1 + OpCount * 2 > Size)
    {
        return 0;
    }
    const uint8_t* Ops = Data + 1;
    const uint8_t* Stream = Ops + OpCount * 2;
    const size_t StreamBytes = Size - 1 - OpCount * 2;
    int64_t StreamBits = int64_t(StreamBytes) * 8;
    if (StreamBytes > 0)
    {
        StreamBits -= Stream[StreamBytes - 1] >> 5;
    }

    FBitReader Reader(Stream, StreamBits);
    FModel Model;
    Append(Model, Stream, StreamBits);
    FBitReaderSavepoint Savepoint(Reader);
    int64_t SavepointPos = 0;

    uint8_t Scratch[64];
    for (size_t Op = 0; Op < OpCount; ++Op)
    {
        const uint8_t Kind = Ops[Op * 2];
        const uint8_t Arg = Ops[Op * 2 + 1];
        switch (Kind % 8)
        {
        case 0: // bits
        {
            const int64_t Count = Arg % (sizeof(Scratch) * 8 + 1);
            std::memset(Scratch, 0xA5, sizeof(Scratch));
            Reader.SerializeBits(Scratch, Count);
            ExpectBits(Model, Scratch, Count);
            break;
        }
        case 1: // bytes
        {
            const int64_t Count = Arg % (sizeof(Scratch) + 1);
            std::memset(Scratch, 0x5A, sizeof(Scratch));
            Reader.Serialize(Scratch, Count);
            ExpectBits(Model, Scratch, Count * 8);
            break;
        }
        case 2: // a value below a maximum
        {
            const uint32 Max = Arg < 8 ? uint32(Arg) : (Arg < 128 ? uint32(Arg) * 977u : 0xFFFFFFFFu - Arg);
            const uint32 Value = Reader.TakeIntBelow(Max);
            if (!Reader.HasError() && Max >= 1 && Value >= Max)
            {
                Fail("TakeIntBelow answered a value not below its maximum");
            }
            Model.Pos = Reader.GetPosBits();
            Model.bError = Reader.HasError();
            break;
        }
        case 3: // one bit
        {
            Scratch[0] = Reader.TakeBit();
            ExpectBits(Model, Scratch, 1);
            break;
        }
        case 4: // a sub-reader over the next bits
        {
            const int64_t Count = Arg < 200 ? int64_t(Arg) : int64_t(Arg) * 64;
            FBitReader Sub;
            const bool bFits = !Model.bError && Model.Pos + Count <= int64_t(Model.Bits.size());
            Sub.ResetFrom(Reader, Count);
            if (bFits)
            {
                if (Sub.HasError() || Sub.GetNumBits() != Count)
                {
                    Fail("ResetFrom refused bits that were there");
                }
                for (int64_t Index = 0; Index < Count; ++Index)
                {
                    if (Sub.TakeBit() != (Model.BitAt(Model.Pos + Index) ? 1 : 0))
                    {
                        Fail("ResetFrom copied a wrong bit");
                    }
                }
                Model.Pos += Count;
            }
            else
            {
                if (!Sub.HasError() || Sub.GetNumBits() != 0)
                {
                    Fail("ResetFrom accepted bits that were not there");
                }
                Model.bError = true;
            }
            break;
        }
        case 5: // more data, whole bytes onto a whole-byte stream
        {
            if ((Model.Bits.size() & 7) == 0)
            {
                const size_t Count = Arg % 16;
                const uint8_t* From = Stream + (StreamBytes > Count ? StreamBytes - Count : 0);
                const size_t Have = StreamBytes < Count ? StreamBytes : Count;
                Reader.AppendData(From, int64_t(Have) * 8);
                Append(Model, From, int64_t(Have) * 8);
            }
            break;
        }
        case 6: // the bits read since the savepoint
        {
            if (Arg & 1)
            {
                Savepoint = FBitReaderSavepoint(Reader);
                SavepointPos = Reader.GetPosBits();
                break;
            }
            TArray<uint8> Copy;
            Savepoint.CopyReadBits(Reader, Copy);
            const int64_t Count = Reader.GetPosBits() - SavepointPos;
            if (Count > 0)
            {
                if (Copy.Num() != int32((Count + 7) >> 3))
                {
                    Fail("CopyReadBits gave a wrong byte count");
                }
                for (int64_t Index = 0; Index < ((Count + 7) & ~int64_t(7)); ++Index)
                {
                    const bool bGot = ((Copy[int32(Index >> 3)] >> (Index & 7)) & 1) != 0;
                    const bool bExpected = Index < Count && Model.BitAt(SavepointPos + Index);
                    if (bGot != bExpected)
                    {
                        Fail("CopyReadBits copied a wrong bit");
                    }
                }
            }
            break;
        }
        default:
            FreeRead(Reader, Model, Arg);
            break;
        }
        CheckState(Reader, Model);
        if (Reader.AtEnd() != (Model.bError || Model.Pos >= int64_t(Model.Bits.size())))
        {
            Fail("AtEnd differs from the model");
        }
    }
    return 0;
}
