/*
 * Converts null-terminated text between ANSICHAR and TCHAR, and encodes TCHAR text as UTF-8. Each
 * converter does all its work in the constructor. It leaves Converted pointing at its inline
 * array, or at an FMemory::Malloc buffer that the destructor frees when the text is too long for
 * the array. ConvertedLength holds the output length without any terminator. The UTF-8 path runs
 * one encoder twice: first with no output to count the bytes, then to write them.
 */
#include "Containers/StringConv.h"

#include "HAL/Memory.h"
#include "Misc/CharStringOps.h"

FAnsiToWide::FAnsiToWide(const ANSICHAR* Source)
{
    if (Source == nullptr)
    {
        return;
    }
    const int32 Length = FCharStringOps::Strlen(Source);
    // Needed adds the terminator, so a 10-character source needs 11 TCHARs. Both sizes passed to
    // Convert are Needed, so the terminator is copied as well.
    const int32 Needed = Length + 1;
    if (Needed > int32(ARRAY_COUNT(Inline)))
    {
        Heap = static_cast<TCHAR*>(FMemory::Malloc(SIZE_T(Needed) * sizeof(TCHAR)));
    }
    Converted = Heap ? Heap : Inline;
    FPlatformStringOps::Convert(Converted, Needed, Source, Needed);
    ConvertedLength = Length;
}

FAnsiToWide::~FAnsiToWide()
{
    if (Heap)
    {
        FMemory::Free(Heap);
    }
}

FWideToAnsi::FWideToAnsi(const TCHAR* Source)
{
    if (Source)
    {
        Init(Source, FCharStringOps::Strlen(Source));
    }
}

FWideToAnsi::FWideToAnsi(const TCHAR* Source, int32 Count)
{
    if (Source)
    {
        // A negative Count is treated as 0, which gives an empty string rather than a negative
        // size.
        Init(Source, Count > 0 ? Count : 0);
    }
}

void FWideToAnsi::Init(const TCHAR* Source, int32 Count)
{
    const int32 Needed = Count + 1;
    if (Needed > int32(ARRAY_COUNT(Inline)))
    {
        Heap = static_cast<ANSICHAR*>(FMemory::Malloc(SIZE_T(Needed)));
    }
    Converted = Heap ? Heap : Inline;
    FPlatformStringOps::Convert(Converted, Count, Source, Count);
    // Only Count units go through Convert, so the terminator is written by hand into the extra
    // slot that Needed reserved.
    Converted[Count] = 0;
    ConvertedLength = Count;
}

FWideToAnsi::~FWideToAnsi()
{
    if (Heap)
    {
        FMemory::Free(Heap);
    }
}

namespace
{
    FORCEINLINE bool IsSurrogatePairAt(const TCHAR* Source, int32 Index, int32 Count)
    {
        // True only when a high surrogate (D800–DBFF) at Index is followed by a low surrogate
        // (DC00–DFFF). The Index + 1 < Count test keeps that look-ahead inside the range.
        return Index + 1 < Count && Source[Index] >= 0xD800 && Source[Index] <= 0xDBFF
            && Source[Index + 1] >= 0xDC00 && Source[Index + 1] <= 0xDFFF;
    }

    // Encodes Count units; a surrogate pair inside them becomes one four-byte sequence.
    // With a null Out only the bytes are counted.
    int32 EncodeUtf8(const TCHAR* Source, int32 Count, uint8* Out)
    {
        int32 Bytes = 0;
        for (int32 Index = 0; Index < Count; ++Index)
        {
            const uint32 Unit = Source[Index];
            uint8 Encoded[4];
            int32 Length;
            if (Unit < 0x80)
            {
                Encoded[0] = uint8(Unit);
                Length = 1;
            }
            else if (Unit < 0x800)
            {
                // For example, 0xE9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
                Encoded[0] = uint8(0xC0 | (Unit >> 6));
                Encoded[1] = uint8(0x80 | (Unit & 0x3F));
                Length = 2;
            }
            else if (Unit >= 0xFFFE)
            {
                // Units FFFE and FFFF are each written as a single '?'.
                Encoded[0] = '?';
                Length = 1;
            }
            else if (IsSurrogatePairAt(Source, Index, Count))
            {
                // For example, D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600, written as four bytes. Index then moves past the low unit.
                const uint32 CodePoint = 0x10000 + ((Unit - 0xD800) << 10) + (uint32(Source[Index + 1]) - 0xDC00);
                Encoded[0] = uint8(0xF0 | (CodePoint >> 18));
                Encoded[1] = uint8(0x80 | ((CodePoint >> 12) & 0x3F));
                Encoded[2] = uint8(0x80 | ((CodePoint >> 6) & 0x3F));
                Encoded[3] = uint8(0x80 | (CodePoint & 0x3F));
                Length = 4;
                ++Index;
            }
            else
            {
                // Any other unit from 0x800 up, including a surrogate without its partner, becomes
                // three bytes.
                Encoded[0] = uint8(0xE0 | (Unit >> 12));
                Encoded[1] = uint8(0x80 | ((Unit >> 6) & 0x3F));
                Encoded[2] = uint8(0x80 | (Unit & 0x3F));
                Length = 3;
            }
            if (Out)
            {
                for (int32 Byte = 0; Byte < Length; ++Byte)
                {
                    *Out++ = Encoded[Byte];
                }
            }
            Bytes += Length;
        }
        return Bytes;
    }
}

int32 FWideToUtf8::CountBytes(const TCHAR* Source, int32 Count)
{
    return EncodeUtf8(Source, Count, nullptr);
}

FWideToUtf8::FWideToUtf8(const TCHAR* Source, int32 SourceLength, int32 ExtraCount)
{
    if (SourceLength < 0)
    {
        SourceLength = 0;
    }
    if (ExtraCount < 0)
    {
        ExtraCount = 0;
    }
    // ConvertedLength covers only the SourceLength units. The bytes for the ExtraCount units
    // follow them in the buffer but are not counted in the length.
    ConvertedLength = CountBytes(Source, SourceLength);
    // The extra units are sized by what they really take, so an extra unit that is not
    // the terminator cannot overrun the buffer. A pair is joined only within one of the
    // two ranges, so the counts and the bytes written always agree.
    const int32 Needed = ConvertedLength + CountBytes(Source + SourceLength, ExtraCount);
    if (Needed > int32(ARRAY_COUNT(Inline)))
    {
        Heap = static_cast<ANSICHAR*>(FMemory::Malloc(SIZE_T(Needed)));
    }
    Converted = Heap ? Heap : Inline;

    uint8* Out = reinterpret_cast<uint8*>(Converted);
    EncodeUtf8(Source, SourceLength, Out);
    // The extra units are written directly after the ConvertedLength bytes of the main text.
    EncodeUtf8(Source + SourceLength, ExtraCount, Out + ConvertedLength);
}

FWideToUtf8::~FWideToUtf8()
{
    if (Heap)
    {
        FMemory::Free(Heap);
    }
}
