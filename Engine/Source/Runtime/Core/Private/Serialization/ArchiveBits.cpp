/*
 * Copies Count bits from one byte buffer to another at any bit offsets. Bit 0 is the least
 * significant bit of byte 0, and destination bits outside the copied run keep their values.
 */
#include "Serialization/ArchiveBits.h"

#include "HAL/Memory.h"

void CopyBits(uint8* Dest, int64 DestBit, const uint8* Src, int64 SrcBit, int64 Count)
{
    if (Count <= 0)
    {
        return;
    }

    // When both offsets fall on a byte boundary, whole bytes go through one memcpy and only the
    // final partial byte needs masking.
    if (((DestBit | SrcBit) & 7) == 0)
    {
        const int64 WholeBytes = Count >> 3;
        FMemory::Memcpy(Dest + (DestBit >> 3), Src + (SrcBit >> 3), SIZE_T(WholeBytes));
        const int64 TailBits = Count & 7;
        if (TailBits != 0)
        {
            const uint8 Mask = uint8((1u << TailBits) - 1);
            uint8& Last = Dest[(DestBit >> 3) + WholeBytes];
            Last = uint8((Last & ~Mask) | (Src[(SrcBit >> 3) + WholeBytes] & Mask));
        }
        return;
    }

    // One destination byte (or its part) per step.
    while (Count > 0)
    {
        const int32 DestShift = int32(DestBit & 7);
        const int32 SrcShift = int32(SrcBit & 7);
        // Each step fills the rest of the current destination byte. For example, DestBit 3, SrcBit
        // 5, Count 10 first copies 5 bits, 3 of them from the next source byte, then copies the
        // remaining 5 into the following destination byte.
        int32 StepBits = 8 - DestShift;
        if (StepBits > Count)
        {
            StepBits = int32(Count);
        }
        const uint8* SrcByte = Src + (SrcBit >> 3);
        uint32 Bits = uint32(SrcByte[0]) >> SrcShift;
        // Touch the next source byte only when the step reaches into it.
        if (SrcShift + StepBits > 8)
        {
            Bits |= uint32(SrcByte[1]) << (8 - SrcShift);
        }
        const uint32 Mask = (1u << StepBits) - 1;
        uint8& Out = Dest[DestBit >> 3];
        Out = uint8((Out & ~(Mask << DestShift)) | ((Bits & Mask) << DestShift));
        DestBit += StepBits;
        SrcBit += StepBits;
        Count -= StepBits;
    }
}
