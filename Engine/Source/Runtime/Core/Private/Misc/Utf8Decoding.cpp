#include "Misc/Utf8Decoding.h"

#include "Containers/String.h"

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
    ++Cursor;
    if (B0 < 0x80)
    {
        return B0;
    }
    if (B0 < 0xC0)
    {
        return '?';
    }
    if (B0 < 0xE0)
    {
        if (HasContinuations(Lead, End, 1))
        {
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

void Utf8AppendToString(const uint8* Bytes, int32 ByteCount, FString& Out)
{
    const uint8* Cursor = Bytes;
    const uint8* End = Bytes + (ByteCount > 0 ? ByteCount : 0);
    while (Cursor < End)
    {
        const uint32 CodePoint = Utf8DecodeCodePoint(Cursor, End);
        if (CodePoint == 0)
        {
            break;
        }
        Out.AppendChar(CodePoint <= 0xFFFF ? TCHAR(CodePoint) : TCHAR('?'));
    }
}
