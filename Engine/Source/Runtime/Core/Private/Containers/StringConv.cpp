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
    FORCEINLINE int32 Utf8BytesOf(TCHAR Unit)
    {
        if (Unit < 0x80 || Unit >= 0xFFFE)
        {
            return 1;
        }
        return Unit < 0x800 ? 2 : 3;
    }
}

int32 FWideToUtf8::CountBytes(const TCHAR* Source, int32 Count)
{
    int32 Bytes = 0;
    for (int32 Index = 0; Index < Count; ++Index)
    {
        Bytes += Utf8BytesOf(Source[Index]);
    }
    return Bytes;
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
    ConvertedLength = CountBytes(Source, SourceLength);
    // The extra units are sized by what they really take, so an extra unit that is not
    // the terminator cannot overrun the buffer.
    const int32 Needed = ConvertedLength + CountBytes(Source + SourceLength, ExtraCount);
    if (Needed > int32(ARRAY_COUNT(Inline)))
    {
        Heap = static_cast<ANSICHAR*>(FMemory::Malloc(SIZE_T(Needed)));
    }
    Converted = Heap ? Heap : Inline;

    uint8* Out = reinterpret_cast<uint8*>(Converted);
    const int32 Units = SourceLength + ExtraCount;
    for (int32 Index = 0; Index < Units; ++Index)
    {
        const uint32 Unit = Source[Index];
        if (Unit < 0x80)
        {
            *Out++ = uint8(Unit);
        }
        else if (Unit < 0x800)
        {
            *Out++ = uint8(0xC0 | (Unit >> 6));
            *Out++ = uint8(0x80 | (Unit & 0x3F));
        }
        else if (Unit >= 0xFFFE)
        {
            *Out++ = '?';
        }
        else
        {
            *Out++ = uint8(0xE0 | (Unit >> 12));
            *Out++ = uint8(0x80 | ((Unit >> 6) & 0x3F));
            *Out++ = uint8(0x80 | (Unit & 0x3F));
        }
    }
}

FWideToUtf8::~FWideToUtf8()
{
    if (Heap)
    {
        FMemory::Free(Heap);
    }
}
