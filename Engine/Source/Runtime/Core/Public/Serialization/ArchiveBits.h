// Bit copying shared by the bit archives. Bit i of a stream is bit (i AND 7) of byte i / 8,
// least significant bit first.
#pragma once

#include "CoreTypes.h"

// Copies Count bits from Src at bit SrcBit to Dest at bit DestBit; the other bits of Dest
// are left untouched. The ranges must not overlap.
void CopyBits(uint8* Dest, int64 DestBit, const uint8* Src, int64 SrcBit, int64 Count);
