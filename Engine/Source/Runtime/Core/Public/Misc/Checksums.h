// CRC-32 based hashes of text.
//
// The case-insensitive hashes key names, sets and maps: they start at 0, are not inverted
// at the end and run every upper-cased character through the most-significant-bit-first
// table of polynomial 0x04C11DB7 with a right-shifting update. The wide form consumes the
// low and then the high byte of each code unit, so the two forms hash the same letters
// differently. The case-sensitive forms are the usual reflected CRC-32 (polynomial
// 0xEDB88320, start 0xFFFFFFFF, final inversion) over every character taken as a 32-bit
// little-endian value.
//
// The memory checksums are the reflected CRC-32 (polynomial 0xEDB88320, as zlib computes it)
// and the legacy most-significant-bit-first CRC-32 (polynomial 0x04C11DB7). Both chain: the
// checksum of A followed by B is the checksum of B with the checksum of A as previous value.
#pragma once

#include "CoreTypes.h"

struct FChecksums
{
    // CrcTableMsb[i] is the CRC of i shifted into the top byte (CrcTableMsb[1] = 0x04C11DB7).
    static const uint32 CrcTableMsb[256];
    // The reflected table of polynomial 0xEDB88320 (CrcTableLsb[128] = 0xEDB88320).
    static const uint32 CrcTableLsb[256];

    // A null text hashes like the empty text.
    static uint32 AnsiStringHashIgnoreCase(const ANSICHAR* Text);
    static uint32 StringHashIgnoreCase(const TCHAR* Text);
    static uint32 AnsiStringCrc32(const ANSICHAR* Text);
    static uint32 StringCrc32(const TCHAR* Text);

    // CRC-32 of Length bytes (a negative length counts as 0); 0 bytes give Previous back.
    static uint32 MemCrcReflected(const void* Data, int32 Length, uint32 Previous = 0);
    static uint32 MemCrcLegacy(const void* Data, int32 Length, uint32 Previous = 0);
    // The reflected CRC-32 of a terminated text, each character taken as a 32-bit
    // little-endian value. A null text counts as empty.
    static uint32 StrCrcReflected(const TCHAR* Text, uint32 Previous = 0);
};
