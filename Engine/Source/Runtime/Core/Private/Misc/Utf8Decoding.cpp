/*
 * Decodes UTF-8 one code point at a time and stores the results as UTF-16, either appended to an
 * FString or held in a converter object. Utf8DecodeCodePoint is the only decoder.
 * Utf8ConvertedLength runs it once to count units, and FUtf8ToWide::Init runs it again to fill a
 * buffer of exactly that size, in inline storage when it fits and on the heap otherwise.
 */
#include "Misc/Utf8Decoding.h"

#include "Containers/String.h"
#include "Containers/StringConv.h"
#include "HAL/Memory.h"

namespace
{
    FORCEINLINE bool IsContinuation(const uint8* Byte, const uint8* End)
    {
        return Byte < End && (*Byte & 0xC0) == 0x80;
    }

    // True when the Count bytes after the lead byte are all continuation bytes.
    bool HasContinuations(const uint8* Lead, const uint8* End, int32 Count)
    {
        for (int32 Index = 1; Index <= Count; ++Index)
        {
            if (!IsContinuation(Lead + Index, End))
            {
                return false;
            }
        }
        return true;
    }
}

uint32 Utf8DecodeCodePoint(const uint8*& Cursor, const uint8* End)
{
    const uint8* Lead = Cursor;
    const uint32 B0 = *Lead;
    // The cursor moves past the lead byte before any check, so each failed sequence below consumes
    // only that byte and the next call starts at the byte after it.
    ++Cursor;
    if (B0 < 0x80)
    {
        return B0;
    }
    // 0x80 to 0xBF is a continuation byte with no lead before it.
    if (B0 < 0xC0)
    {
        return '?';
    }
    if (B0 < 0xE0)
    {
        if (HasContinuations(Lead, End, 1))
        {
            // Example: C3 A9 gives (3 << 6) | 0x29 = 0xE9. Values below 0x80 are overlong
            // encodings and are refused, so C0 80 yields two '?'.
            const uint32 Value = ((B0 & 0x1F) << 6) | (Lead[1] & 0x3F);
            if (Value >= 0x80)
            {
                Cursor = Lead + 2;
                return Value;
            }
        }
        return '?';
    }
    if (B0 < 0xF0)
    {
        if (HasContinuations(Lead, End, 2))
        {
            const uint32 Value = ((B0 & 0x0F) << 12) | ((Lead[1] & 0x3F) << 6) | (Lead[2] & 0x3F);
            const bool bRefusedSurrogate = Value == 0xD800 || Value == 0xDB7F || Value == 0xDB80 || Value == 0xDBFF
                || Value == 0xDC00 || Value == 0xDF80 || Value == 0xDFFF;
            // Three-byte results must be at least 0x800, since anything smaller is overlong, and
            // at most 0xFFFD; the seven listed values are refused as well.
            if (Value >= 0x800 && Value <= 0xFFFD && !bRefusedSurrogate)
            {
                Cursor = Lead + 3;
                return Value;
            }
        }
        return '?';
    }
    if (B0 < 0xF8)
    {
        if (HasContinuations(Lead, End, 3))
        {
            const uint32 Value = ((B0 & 0x07) << 18) | ((Lead[1] & 0x3F) << 12) | ((Lead[2] & 0x3F) << 6) | (Lead[3] & 0x3F);
            // Example: F0 9F 98 80 gives 0x1F600. Results outside 0x10000 to 0x10FFFF are refused.
            if (Value >= 0x10000 && Value <= 0x10FFFF)
            {
                Cursor = Lead + 4;
                return Value;
            }
        }
        return '?';
    }
    // Five- and six-byte forms are consumed whole but never decoded.
    const int32 Count = B0 < 0xFC ? 4 : 5;
    if (HasContinuations(Lead, End, Count))
    {
        Cursor = Lead + 1 + Count;
    }
    return '?';
}

namespace
{
    // Stores one code point as one unit or, above 0xFFFF, as a surrogate pair.
    FORCEINLINE TCHAR* StoreCodePoint(TCHAR* Out, uint32 CodePoint)
    {
        if (CodePoint > 0xFFFF)
        {
            // Example: 0x1F600 minus 0x10000 is 0xF600, which gives the high unit 0xD83D and the
            // low unit 0xDE00.
            CodePoint -= 0x10000;
            *Out++ = TCHAR(0xD800 + (CodePoint >> 10));
            *Out++ = TCHAR(0xDC00 + (CodePoint & 0x3FF));
        }
        else
        {
            *Out++ = TCHAR(CodePoint);
        }
        return Out;
    }
}

int32 Utf8ConvertedLength(const uint8* Bytes, int32 ByteCount)
{
    const uint8* Cursor = Bytes;
    // A negative byte count is treated as empty input.
    const uint8* End = Bytes + (ByteCount > 0 ? ByteCount : 0);
    int32 Units = 0;
    while (Cursor < End)
    {
        Units += Utf8DecodeCodePoint(Cursor, End) > 0xFFFF ? 2 : 1;
    }
    return Units;
}

void Utf8AppendToString(const uint8* Bytes, int32 ByteCount, FString& Out)
{
    const uint8* Cursor = Bytes;
    const uint8* End = Bytes + (ByteCount > 0 ? ByteCount : 0);
    // Every byte gives at most one UTF-16 unit, so the string grows once.
    if (ByteCount > 0)
    {
        Out.Reserve(Out.Len() + ByteCount);
    }
    while (Cursor < End)
    {
        const uint32 CodePoint = Utf8DecodeCodePoint(Cursor, End);
        // A decoded zero ends the text, so bytes after a zero byte are not appended.
        if (CodePoint == 0)
        {
            break;
        }
        TCHAR Units[2];
        const TCHAR* UnitsEnd = StoreCodePoint(Units, CodePoint);
        for (const TCHAR* Unit = Units; Unit < UnitsEnd; ++Unit)
        {
            Out.AppendChar(*Unit);
        }
    }
}

FUtf8ToWide::FUtf8ToWide(const ANSICHAR* Source)
{
    if (Source == nullptr)
    {
        return;
    }
    int32 Count = 0;
    while (Source[Count] != 0)
    {
        ++Count;
    }
    // The terminated form counts bytes up to the zero and asks Init to write a terminator after
    // the text.
    Init(reinterpret_cast<const uint8*>(Source), Count, true);
}

FUtf8ToWide::FUtf8ToWide(const ANSICHAR* Source, int32 ByteCount)
{
    if (Source == nullptr)
    {
        return;
    }
    // The counted form converts exactly the given bytes, embedded zeros included, and writes no
    // terminator.
    Init(reinterpret_cast<const uint8*>(Source), ByteCount > 0 ? ByteCount : 0, false);
}

void FUtf8ToWide::Init(const uint8* Bytes, int32 ByteCount, bool bTerminated)
{
    // The counting pass and the writing pass decode the same bytes the same way, so Needed is the
    // exact number of units written.
    ConvertedLength = Utf8ConvertedLength(Bytes, ByteCount);
    const int32 Needed = ConvertedLength + (bTerminated ? 1 : 0);
    if (Needed > int32(ARRAY_COUNT(Inline)))
    {
        Heap = static_cast<TCHAR*>(FMemory::Malloc(SIZE_T(Needed) * sizeof(TCHAR)));
    }
    // Relies on Heap being null unless it was allocated just above.
    Converted = Heap ? Heap : Inline;

    TCHAR* Out = Converted;
    const uint8* Cursor = Bytes;
    const uint8* End = Bytes + ByteCount;
    while (Cursor < End)
    {
        Out = StoreCodePoint(Out, Utf8DecodeCodePoint(Cursor, End));
    }
    if (bTerminated)
    {
        *Out = 0;
    }
}

// Only heap storage is freed; inline storage goes away with the object.
FUtf8ToWide::~FUtf8ToWide()
{
    if (Heap)
    {
        FMemory::Free(Heap);
    }
}
