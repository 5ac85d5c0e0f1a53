// Conversion buffers between 8-bit, UTF-16 and UTF-8 text. Each lives on the stack for
// one expression or scope: up to 128 units (terminator included) stay in the object, longer
// texts go to the heap. The converted text is valid until the buffer is destroyed.
#pragma once

#include "CoreTypes.h"

// 8-bit to UTF-16; bytes of 128 and above become '?'. A null source gives null and 0.
class FAnsiToWide
{
public:
    explicit FAnsiToWide(const ANSICHAR* Source);
    ~FAnsiToWide();
    FAnsiToWide(const FAnsiToWide&) = delete;
    FAnsiToWide& operator=(const FAnsiToWide&) = delete;

    FORCEINLINE const TCHAR* Get() const { return Converted; }
    // Characters, terminator not counted.
    FORCEINLINE int32 Length() const { return ConvertedLength; }

private:
    TCHAR Inline[128];
    TCHAR* Heap = nullptr;
    TCHAR* Converted = nullptr;
    int32 ConvertedLength = 0;
};

// UTF-8 to UTF-16 (see Misc/Utf8Decoding.h): undecodable bytes become '?', code points
// above 0xFFFF a surrogate pair. Built from a byte count (no terminator expected, none
// written) or from a terminated string (terminated, the terminator not counted). A null
// source gives null and 0.
class FUtf8ToWide
{
public:
    explicit FUtf8ToWide(const ANSICHAR* Source);
    FUtf8ToWide(const ANSICHAR* Source, int32 ByteCount);
    ~FUtf8ToWide();
    FUtf8ToWide(const FUtf8ToWide&) = delete;
    FUtf8ToWide& operator=(const FUtf8ToWide&) = delete;

    FORCEINLINE const TCHAR* Get() const { return Converted; }
    // UTF-16 units, terminator not counted.
    FORCEINLINE int32 Length() const { return ConvertedLength; }

private:
    void Init(const uint8* Bytes, int32 ByteCount, bool bTerminated);

    TCHAR Inline[128];
    TCHAR* Heap = nullptr;
    TCHAR* Converted = nullptr;
    int32 ConvertedLength = 0;
};

// UTF-16 to 8-bit; code units of 128 and above become '?'. A null source gives null and 0.
class FWideToAnsi
{
public:
    explicit FWideToAnsi(const TCHAR* Source);
    // Converts exactly Count characters and terminates them.
    FWideToAnsi(const TCHAR* Source, int32 Count);
    ~FWideToAnsi();
    FWideToAnsi(const FWideToAnsi&) = delete;
    FWideToAnsi& operator=(const FWideToAnsi&) = delete;

    FORCEINLINE const ANSICHAR* Get() const { return Converted; }
    FORCEINLINE int32 Length() const { return ConvertedLength; }

private:
    void Init(const TCHAR* Source, int32 Count);

    ANSICHAR Inline[128];
    ANSICHAR* Heap = nullptr;
    ANSICHAR* Converted = nullptr;
    int32 ConvertedLength = 0;
};

// UTF-16 to UTF-8: a surrogate pair becomes one four-byte sequence, a lone surrogate its
// three-byte form; the units 0xFFFE and 0xFFFF become '?'. SourceLength units are
// counted in Length(); ExtraCount more units (normally 1, the terminator) are converted
// after them. The text is terminated only when the terminator is among the converted units.
class FWideToUtf8
{
public:
    FWideToUtf8(const TCHAR* Source, int32 SourceLength, int32 ExtraCount);
    ~FWideToUtf8();
    FWideToUtf8(const FWideToUtf8&) = delete;
    FWideToUtf8& operator=(const FWideToUtf8&) = delete;

    FORCEINLINE const ANSICHAR* Get() const { return Converted; }
    // Bytes of the first SourceLength units.
    FORCEINLINE int32 Length() const { return ConvertedLength; }

    // Bytes that Count units take in UTF-8.
    static int32 CountBytes(const TCHAR* Source, int32 Count);

private:
    ANSICHAR Inline[128];
    ANSICHAR* Heap = nullptr;
    ANSICHAR* Converted = nullptr;
    int32 ConvertedLength = 0;
};
